// Scenes about shape kinds and how they collide: characters of several shapes on edges,
// chains, loops and tiles; bodies on a run of edges with hand-set neighbour vertices; a
// fixture added, removed and made a sensor at run time; bodies of several fixtures; and
// collision groups, categories and masks.
#ifndef TESTBED_SHAPE_DEMOS_H
#define TESTBED_SHAPE_DEMOS_H

#include <cmath>

#include "../Test.h"
#include "SceneGround.h"
#include "collision/shapes/pvChainShape.h"
#include "collision/shapes/pvCircleShape.h"
#include "collision/shapes/pvEdgeShape.h"
#include "collision/shapes/pvPolygonShape.h"
#include "dynamics/joints/pvPrismaticJoint.h"
#include "dynamics/pvBody.h"
#include "dynamics/pvFixture.h"

/// Characters of several shapes over edges, chains, loops and aligned boxes; a small
/// circle is pushed to the left every step.
class CharacterCollision : public Test {
  public:
    CharacterCollision() {
        // A plain ground edge.
        CreateEdgeGround(m_world, pvVec2(-20.0f, 0.0f), pvVec2(20.0f, 0.0f));

        // Collinear edges that know nothing of their neighbours: a polygon may catch on
        // the inner vertices.
        {
            pvBodyDef bd;
            pvBody* ground = m_world->CreateBody(&bd);
            pvEdgeShape shape;
            shape.Set(pvVec2(-8.0f, 1.0f), pvVec2(-6.0f, 1.0f));
            ground->CreateFixture(&shape, 0.0f);
            shape.Set(pvVec2(-6.0f, 1.0f), pvVec2(-4.0f, 1.0f));
            ground->CreateFixture(&shape, 0.0f);
            shape.Set(pvVec2(-4.0f, 1.0f), pvVec2(-2.0f, 1.0f));
            ground->CreateFixture(&shape, 0.0f);
        }

        // An open chain on a tilted body.
        {
            pvBodyDef bd;
            bd.angle = 0.25f * pv_pi;
            pvBody* ground = m_world->CreateBody(&bd);
            pvVec2 vs[4] = {pvVec2(5.0f, 7.0f), pvVec2(6.0f, 8.0f), pvVec2(7.0f, 8.0f), pvVec2(8.0f, 7.0f)};
            pvChainShape shape;
            shape.CreateChain(vs, 4);
            ground->CreateFixture(&shape, 0.0f);
        }

        // Aligned boxes: square and hexagon characters can snag on the seams between them.
        {
            pvBodyDef bd;
            pvBody* ground = m_world->CreateBody(&bd);
            pvPolygonShape shape;
            shape.SetAsBox(1.0f, 1.0f, pvVec2(4.0f, 3.0f), 0.0f);
            ground->CreateFixture(&shape, 0.0f);
            shape.SetAsBox(1.0f, 1.0f, pvVec2(6.0f, 3.0f), 0.0f);
            ground->CreateFixture(&shape, 0.0f);
            shape.SetAsBox(1.0f, 1.0f, pvVec2(8.0f, 3.0f), 0.0f);
            ground->CreateFixture(&shape, 0.0f);
        }

        // A square loop.
        {
            pvBodyDef bd;
            pvBody* ground = m_world->CreateBody(&bd);
            pvVec2 vs[4] = {pvVec2(-1.0f, 3.0f), pvVec2(1.0f, 3.0f), pvVec2(1.0f, 5.0f), pvVec2(-1.0f, 5.0f)};
            pvChainShape shape;
            shape.CreateLoop(vs, 4);
            ground->CreateFixture(&shape, 0.0f);
        }

        // A bumpy loop: smooth on its top and on its inside.
        {
            pvBodyDef bd;
            bd.position.Set(-10.0f, 4.0f);
            pvBody* ground = m_world->CreateBody(&bd);
            pvVec2 vs[10] = {pvVec2(0.0f, 0.0f),  pvVec2(6.0f, 0.0f),  pvVec2(6.0f, 2.0f), pvVec2(4.0f, 1.0f),
                             pvVec2(2.0f, 2.0f),  pvVec2(0.0f, 2.0f),  pvVec2(-2.0f, 2.0f), pvVec2(-4.0f, 3.0f),
                             pvVec2(-6.0f, 2.0f), pvVec2(-6.0f, 0.0f)};
            pvChainShape shape;
            shape.CreateLoop(vs, 10);
            ground->CreateFixture(&shape, 0.0f);
        }

        {
            pvPolygonShape shape;
            shape.SetAsBox(0.5f, 0.5f);
            CreateCharacter(pvVec2(-3.0f, 8.0f), &shape);
        }
        {
            pvPolygonShape shape;
            shape.SetAsBox(0.25f, 0.25f);
            CreateCharacter(pvVec2(-5.0f, 5.0f), &shape);
        }
        {
            // The angle is advanced in single precision, so the hexagon is the same everywhere.
            float32 angle = 0.0f;
            const float32 delta = pv_pi / 3.0f;
            pvVec2 vertices[6];
            for (int32 i = 0; i < 6; ++i) {
                vertices[i].Set(0.5f * std::cos(angle), 0.5f * std::sin(angle));
                angle += delta;
            }
            pvPolygonShape shape;
            shape.Set(vertices, 6);
            CreateCharacter(pvVec2(-5.0f, 8.0f), &shape);
        }
        {
            pvCircleShape shape;
            shape.m_radius = 0.5f;
            CreateCharacter(pvVec2(3.0f, 5.0f), &shape);
        }

        {
            pvBodyDef bd;
            bd.position.Set(-7.0f, 6.0f);
            bd.type = pv_dynamicBody;
            bd.allowSleep = false;
            m_character = m_world->CreateBody(&bd);

            pvCircleShape shape;
            shape.m_radius = 0.25f;
            pvFixtureDef fd;
            fd.shape = &shape;
            fd.density = 20.0f;
            fd.friction = 1.0f;
            m_character->CreateFixture(&fd);
        }
    }

    void Step(Settings* settings) override {
        pvVec2 v = m_character->GetLinearVelocity();
        v.x = -5.0f;
        m_character->SetLinearVelocity(v);

        Test::Step(settings);
        PrintLine("This tests various character collision shapes.");
        PrintLine("Limitation: square and hexagon can snag on aligned boxes.");
        PrintLine("Feature: edge chains have smooth collision inside and out.");
    }

    static Test* Create() { return new CharacterCollision; }

    pvBody* m_character;

  private:
    /// A dynamic, upright, always-awake character: density 20, friction 0.2.
    void CreateCharacter(const pvVec2& position, const pvShape* shape) {
        pvBodyDef bd;
        bd.position = position;
        bd.type = pv_dynamicBody;
        bd.fixedRotation = true;
        bd.allowSleep = false;
        pvBody* body = m_world->CreateBody(&bd);

        pvFixtureDef fd;
        fd.shape = shape;
        fd.density = 20.0f;
        body->CreateFixture(&fd);
    }
};

/// A circle and a box on a run of separate edges whose neighbour vertices are set by hand,
/// so the joints between them are as smooth as a chain's.
class EdgeTest : public Test {
  public:
    EdgeTest() {
        {
            pvBodyDef bd;
            pvBody* ground = m_world->CreateBody(&bd);

            const int32 count = 7;
            const pvVec2 points[count] = {pvVec2(-10.0f, 0.0f), pvVec2(-7.0f, -2.0f), pvVec2(-4.0f, 0.0f),
                                          pvVec2(0.0f, 0.0f),   pvVec2(4.0f, 0.0f),   pvVec2(7.0f, 2.0f),
                                          pvVec2(10.0f, 0.0f)};
            for (int32 k = 0; k + 1 < count; ++k) {
                pvEdgeShape shape;
                shape.Set(points[k], points[k + 1]);
                if (k > 0) {
                    shape.m_hasVertex0 = true;
                    shape.m_vertex0 = points[k - 1];
                }
                if (k + 2 < count) {
                    shape.m_hasVertex3 = true;
                    shape.m_vertex3 = points[k + 2];
                }
                ground->CreateFixture(&shape, 0.0f);
            }
        }

        {
            pvBodyDef bd;
            bd.type = pv_dynamicBody;
            bd.position.Set(-0.5f, 0.6f);
            bd.allowSleep = false;
            pvBody* body = m_world->CreateBody(&bd);
            pvCircleShape shape;
            shape.m_radius = 0.5f;
            body->CreateFixture(&shape, 1.0f);
        }

        {
            pvBodyDef bd;
            bd.type = pv_dynamicBody;
            bd.position.Set(1.0f, 0.6f);
            bd.allowSleep = false;
            pvBody* body = m_world->CreateBody(&bd);
            pvPolygonShape shape;
            shape.SetAsBox(0.5f, 0.5f);
            body->CreateFixture(&shape, 1.0f);
        }
    }

    static Test* Create() { return new EdgeTest; }
};

/// A box body that gains, loses and sensor-switches a circle fixture: 'c', 'd' and 's'.
class ShapeEditing : public Test {
  public:
    ShapeEditing() {
        CreateStandardGround(m_world);

        pvBodyDef bd;
        bd.type = pv_dynamicBody;
        bd.position.Set(0.0f, 10.0f);
        m_body = m_world->CreateBody(&bd);

        pvPolygonShape shape;
        shape.SetAsBox(4.0f, 4.0f, pvVec2(0.0f, 0.0f), 0.0f);
        m_fixture1 = m_body->CreateFixture(&shape, 10.0f);

        m_fixture2 = nullptr;
        m_sensor = false;
    }

    void Keyboard(unsigned char key) override {
        switch (key) {
            case 'c':
                if (m_fixture2 == nullptr) {
                    pvCircleShape shape;
                    shape.m_radius = 3.0f;
                    shape.m_p.Set(0.5f, -4.0f);
                    m_fixture2 = m_body->CreateFixture(&shape, 10.0f);
                    m_body->SetAwake(true);
                }
                break;

            case 'd':
                if (m_fixture2 != nullptr) {
                    m_body->DestroyFixture(m_fixture2);
                    m_fixture2 = nullptr;
                    m_body->SetAwake(true);
                }
                break;

            case 's':
                // The state is remembered across 'd' and 'c', so a new circle may be solid
                // while the line still reads 1.
                if (m_fixture2 != nullptr) {
                    m_sensor = !m_sensor;
                    m_fixture2->SetSensor(m_sensor);
                }
                break;

            default:
                break;
        }
    }

    void Step(Settings* settings) override {
        Test::Step(settings);
        PrintLine("Press: (c) create a shape, (d) destroy a shape.");
        PrintLine("sensor = %d", m_sensor ? 1 : 0);
    }

    static Test* Create() { return new ShapeEditing; }

    pvBody* m_body;
    pvFixture* m_fixture1;
    pvFixture* m_fixture2;
    bool m_sensor;
};

/// Bodies built from two or three fixtures each: pairs of circles, crossed boxes, pairs of
/// triangles and a basket; each moves as one rigid body with the combined mass.
class CompoundShapes : public Test {
  public:
    enum { e_count = 10 };

    CompoundShapes() {
        CreateEdgeGround(m_world, pvVec2(50.0f, 0.0f), pvVec2(-50.0f, 0.0f));

        {
            pvCircleShape circle1;
            circle1.m_radius = 0.5f;
            circle1.m_p.Set(-0.5f, 0.5f);

            pvCircleShape circle2;
            circle2.m_radius = 0.5f;
            circle2.m_p.Set(0.5f, 0.5f);

            CreateColumn(5.0f, 1.05f, true, &circle1, 2.0f, &circle2, 0.0f);
        }

        {
            pvPolygonShape polygon1;
            polygon1.SetAsBox(0.25f, 0.5f);

            pvPolygonShape polygon2;
            polygon2.SetAsBox(0.25f, 0.5f, pvVec2(0.0f, -0.5f), 0.5f * pv_pi);

            CreateColumn(-5.0f, 1.05f, true, &polygon1, 2.0f, &polygon2, 2.0f);
        }

        {
            pvTransform xf1;
            xf1.q.Set(0.3524f * pv_pi);
            xf1.p = xf1.q.GetXAxis();

            pvVec2 vertices[3];

            pvPolygonShape triangle1;
            vertices[0] = pvMul(xf1, pvVec2(-1.0f, 0.0f));
            vertices[1] = pvMul(xf1, pvVec2(1.0f, 0.0f));
            vertices[2] = pvMul(xf1, pvVec2(0.0f, 0.5f));
            triangle1.Set(vertices, 3);

            pvTransform xf2;
            xf2.q.Set(-0.3524f * pv_pi);
            xf2.p = -xf2.q.GetXAxis();

            pvPolygonShape triangle2;
            vertices[0] = pvMul(xf2, pvVec2(-1.0f, 0.0f));
            vertices[1] = pvMul(xf2, pvVec2(1.0f, 0.0f));
            vertices[2] = pvMul(xf2, pvVec2(0.0f, 0.5f));
            triangle2.Set(vertices, 3);

            CreateColumn(0.0f, 2.05f, false, &triangle1, 2.0f, &triangle2, 2.0f);
        }

        {
            pvPolygonShape bottom;
            bottom.SetAsBox(1.5f, 0.15f);

            pvPolygonShape left;
            left.SetAsBox(0.15f, 2.7f, pvVec2(-1.45f, 2.35f), 0.2f);

            pvPolygonShape right;
            right.SetAsBox(0.15f, 2.7f, pvVec2(1.45f, 2.35f), -0.2f);

            pvBodyDef bd;
            bd.type = pv_dynamicBody;
            bd.position.Set(0.0f, 2.0f);
            pvBody* body = m_world->CreateBody(&bd);
            body->CreateFixture(&bottom, 4.0f);
            body->CreateFixture(&left, 4.0f);
            body->CreateFixture(&right, 4.0f);
        }
    }

    static Test* Create() { return new CompoundShapes; }

  private:
    /// e_count bodies of two fixtures, 2.5 apart upwards from height y0, each at
    /// xOffset + randomFloat(-0.1, 0.1); with randomAngle an angle in [-pi, pi] is drawn
    /// after the x offset, otherwise the angle is 0.
    void CreateColumn(float32 xOffset, float32 y0, bool randomAngle, const pvShape* shape1, float32 density1,
                      const pvShape* shape2, float32 density2) {
        for (int32 i = 0; i < e_count; ++i) {
            float32 x = randomFloat(-0.1f, 0.1f);
            float32 angle = randomAngle ? randomFloat(-pv_pi, pv_pi) : 0.0f;
            pvBodyDef bd;
            bd.type = pv_dynamicBody;
            bd.position.Set(x + xOffset, y0 + 2.5f * float32(i));
            bd.angle = angle;
            pvBody* body = m_world->CreateBody(&bd);
            body->CreateFixture(shape1, density1);
            body->CreateFixture(shape2, density2);
        }
    }
};

// Collision groups, categories and masks of "Collision Filtering".
const int16 k_smallGroup = 1;
const int16 k_largeGroup = -1;

const uint16 k_triangleCategory = 0x0002;
const uint16 k_boxCategory = 0x0004;
const uint16 k_circleCategory = 0x0008;

const uint16 k_triangleMask = 0xFFFF;
const uint16 k_boxMask = 0xFFFF ^ k_triangleCategory;
const uint16 k_circleMask = 0xFFFF;

/// A small and a large triangle, box and circle: small shapes (group 1) always collide
/// with each other, large ones (group -1) never do, and otherwise categories and masks
/// decide, so that boxes pass through triangles.
class CollisionFiltering : public Test {
  public:
    CollisionFiltering() {
        {
            pvEdgeShape shape;
            shape.Set(pvVec2(-40.0f, 0.0f), pvVec2(40.0f, 0.0f));

            pvFixtureDef sd;
            sd.shape = &shape;
            sd.friction = 0.3f;

            pvBodyDef bd;
            pvBody* ground = m_world->CreateBody(&bd);
            ground->CreateFixture(&sd);
        }

        // The large shapes keep their kind's category and mask and change only the group.
        pvVec2 vertices[3] = {pvVec2(-1.0f, 0.0f), pvVec2(1.0f, 0.0f), pvVec2(0.0f, 2.0f)};
        pvPolygonShape smallTriangle;
        smallTriangle.Set(vertices, 3);
        CreateFiltered(pvVec2(-5.0f, 2.0f), false, &smallTriangle, 0.0f, k_smallGroup, k_triangleCategory,
                       k_triangleMask);

        for (pvVec2& v : vertices) {
            v *= 2.0f;
        }
        pvPolygonShape largeTriangle;
        largeTriangle.Set(vertices, 3);
        pvBody* triangle = CreateFiltered(pvVec2(-5.0f, 6.0f), true, &largeTriangle, 0.0f, k_largeGroup,
                                          k_triangleCategory, k_triangleMask);

        // A box with the default filter on a slider above the large triangle.
        {
            pvBodyDef bd;
            bd.type = pv_dynamicBody;
            bd.position.Set(-5.0f, 10.0f);
            pvBody* body = m_world->CreateBody(&bd);

            pvPolygonShape p;
            p.SetAsBox(0.5f, 1.0f);
            body->CreateFixture(&p, 1.0f);

            pvPrismaticJointDef jd;
            jd.bodyA = triangle;
            jd.bodyB = body;
            jd.enableLimit = true;
            jd.localAnchorA.Set(0.0f, 4.0f);
            jd.localAnchorB.SetZero();
            jd.localAxisA.Set(0.0f, 1.0f);
            jd.lowerTranslation = -1.0f;
            jd.upperTranslation = 1.0f;
            m_world->CreateJoint(&jd);
        }

        pvPolygonShape smallBox;
        smallBox.SetAsBox(1.0f, 0.5f);
        CreateFiltered(pvVec2(0.0f, 2.0f), false, &smallBox, 0.1f, k_smallGroup, k_boxCategory, k_boxMask);

        pvPolygonShape largeBox;
        largeBox.SetAsBox(2.0f, 1.0f);
        CreateFiltered(pvVec2(0.0f, 6.0f), false, &largeBox, 0.1f, k_largeGroup, k_boxCategory, k_boxMask);

        pvCircleShape smallCircle;
        smallCircle.m_radius = 1.0f;
        CreateFiltered(pvVec2(5.0f, 2.0f), false, &smallCircle, 0.0f, k_smallGroup, k_circleCategory,
                       k_circleMask);

        pvCircleShape largeCircle;
        largeCircle.m_radius = 2.0f;
        CreateFiltered(pvVec2(5.0f, 6.0f), false, &largeCircle, 0.0f, k_largeGroup, k_circleCategory,
                       k_circleMask);
    }

    static Test* Create() { return new CollisionFiltering; }

  private:
    /// A dynamic body with one fixture of density 1 and the given restitution and filter.
    pvBody* CreateFiltered(const pvVec2& position, bool fixedRotation, const pvShape* shape, float32 restitution,
                           int16 group, uint16 category, uint16 mask) {
        pvBodyDef bd;
        bd.type = pv_dynamicBody;
        bd.position = position;
        bd.fixedRotation = fixedRotation;
        pvBody* body = m_world->CreateBody(&bd);

        pvFixtureDef fd;
        fd.shape = shape;
        fd.density = 1.0f;
        fd.restitution = restitution;
        fd.filter.groupIndex = group;
        fd.filter.categoryBits = category;
        fd.filter.maskBits = mask;
        body->CreateFixture(&fd);
        return body;
    }
};

#endif
