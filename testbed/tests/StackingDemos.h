// Scenes that load the broad-phase, the narrow phase and the solver with many bodies:
// a pyramid, columns with a bullet, a column of circles, thousands of static tiles, a
// rotating box being filled, circles in a closed room, and a cloud hit by a fast box.
#ifndef TESTBED_STACKING_DEMOS_H
#define TESTBED_STACKING_DEMOS_H

#include <cmath>

#include "../Test.h"
#include "SceneGround.h"
#include "collision/shapes/pvCircleShape.h"
#include "collision/shapes/pvEdgeShape.h"
#include "collision/shapes/pvPolygonShape.h"
#include "common/pvTimer.h"
#include "dynamics/joints/pvRevoluteJoint.h"
#include "dynamics/pvBody.h"
#include "dynamics/pvFixture.h"

/// The 20-row pyramid of unit boxes (density 5): row i holds 20 - i boxes, 210 in all.
/// Returns the number of boxes made.
inline int32 CreateBoxPyramid(pvWorld* world) {
    const int32 rows = 20;
    pvPolygonShape shape;
    shape.SetAsBox(0.5f, 0.5f);

    // Centre of the leftmost box in the current row. At y = 0.75 with a half height of 0.5, the
    // bottom row starts 0.25 above a ground at y = 0 and drops onto it.
    pvVec2 x(-7.0f, 0.75f);
    // The x step is half of deltaY.x (1.125 / 2 = 0.5625), so each box sits centred over the gap
    // between two boxes below. The y step of 1.25 leaves 0.25 between unit-high rows at the start;
    // changing one spacing means changing the other to match.
    pvVec2 deltaX(0.5625f, 1.25f);
    pvVec2 deltaY(1.125f, 0.0f);
    int32 count = 0;
    for (int32 i = 0; i < rows; ++i) {
        pvVec2 y = x;
        // Starting at i rather than 0 drops one box per row: row 0 makes 20, row 19 makes 1, and
        // 20 + 19 + ... + 1 = 210.
        for (int32 j = i; j < rows; ++j) {
            pvBodyDef bd;
            bd.type = pv_dynamicBody;
            bd.position = y;
            pvBody* body = world->CreateBody(&bd);
            body->CreateFixture(&shape, 5.0f);
            ++count;
            y += deltaY;
        }
        x += deltaX;
    }
    return count;
}

/// 210 boxes stacked in a pyramid on the ground.
class Pyramid : public Test {
  public:
    Pyramid() {
        CreateStandardGround(m_world);
        CreateBoxPyramid(m_world);
    }

    static Test* Create() { return new Pyramid; }
};

/// Five columns of 16 boxes; ',' fires a fast bullet into them.
class VerticalStack : public Test {
  public:
    enum { e_columnCount = 5, e_rowCount = 16 };

    VerticalStack() {
        {
            pvBodyDef bd;
            pvBody* ground = m_world->CreateBody(&bd);

            pvEdgeShape shape;
            shape.Set(pvVec2(-40.0f, 0.0f), pvVec2(40.0f, 0.0f));
            ground->CreateFixture(&shape, 0.0f);

            // A wall of height 20 at the right, beyond the last column at x = 10, stands in the
            // path of whatever the bullet knocks or carries that way.
            shape.Set(pvVec2(20.0f, 0.0f), pvVec2(20.0f, 20.0f));
            ground->CreateFixture(&shape, 0.0f);
        }

        // The columns are not in left-to-right order, so box numbers are not either: 0 to 15 stand
        // at x = 0 and 16 to 31 at x = -10.
        const float32 xs[e_columnCount] = {0.0f, -10.0f, -5.0f, 5.0f, 10.0f};

        pvPolygonShape shape;
        shape.SetAsBox(0.5f, 0.5f);

        pvFixtureDef fd;
        fd.shape = &shape;
        fd.density = 1.0f;
        fd.friction = 0.3f;

        for (int32 j = 0; j < e_columnCount; ++j) {
            for (int32 i = 0; i < e_rowCount; ++i) {
                // Numbers the boxes column by column: j = 2, i = 3 gives 2 * 16 + 3 = 35. The
                // largest is 4 * 16 + 15 = 79, the last slot of m_indices.
                int32 n = j * e_rowCount + i;
                m_indices[n] = n;

                pvBodyDef bd;
                bd.type = pv_dynamicBody;
                // Unit boxes 1.54 apart leave gaps of 0.54, so each column first falls together.
                // The lowest box starts with its underside at 0.252.
                bd.position.Set(xs[j], 0.752f + 1.54f * float32(i));
                // The user data points into a member array, not at a local, so the address stays
                // valid as long as this scene object exists.
                bd.userData = m_indices + n;
                pvBody* body = m_world->CreateBody(&bd);
                body->CreateFixture(&fd);
            }
        }

        m_bullet = nullptr;
    }

    void Keyboard(unsigned char key) override {
        if (key != ',') {
            return;
        }
        // At most one bullet exists at a time: the previous one is destroyed before its
        // replacement is made, and the pointer is cleared so that it never names a destroyed body.
        if (m_bullet != nullptr) {
            m_world->DestroyBody(m_bullet);
            m_bullet = nullptr;
        }

        pvCircleShape shape;
        shape.m_radius = 0.25f;

        pvFixtureDef fd;
        fd.shape = &shape;
        // With radius 0.25 this gives a mass of about 20 * 3.14 * 0.0625 = 3.9, against 1 for each
        // stacked box.
        fd.density = 20.0f;
        fd.restitution = 0.05f;

        pvBodyDef bd;
        bd.type = pv_dynamicBody;
        // At a speed of 400 the circle would cover about 6.7 units in a sixtieth of a second, far
        // more than the width of a box, so continuous collision is requested to keep it from
        // skipping past them.
        bd.bullet = true;
        bd.position.Set(-31.0f, 5.0f);

        m_bullet = m_world->CreateBody(&bd);
        m_bullet->CreateFixture(&fd);
        m_bullet->SetLinearVelocity(pvVec2(400.0f, 0.0f));
    }

    void Step(Settings* settings) override {
        Test::Step(settings);
        PrintLine("Press: (,) to launch a bullet.");
    }

    // Null until the first ',' is pressed. A pointer kept by the caller goes stale at the next
    // ',', because that body is then destroyed.
    pvBody* GetBullet() { return m_bullet; }

    static Test* Create() { return new VerticalStack; }

    pvBody* m_bullet;
    int32 m_indices[e_columnCount * e_rowCount];
};

/// Ten circles thrown down onto the ground in one column.
class SphereStack : public Test {
  public:
    enum { e_count = 10 };

    SphereStack() {
        CreateStandardGround(m_world);

        pvCircleShape shape;
        shape.m_radius = 1.0f;

        for (int32 i = 0; i < e_count; ++i) {
            pvBodyDef bd;
            bd.type = pv_dynamicBody;
            // Centres 3 apart with a radius of 1 leave gaps of 1. As all circles get the same
            // downward velocity, they arrive one after another instead of as a touching stack.
            bd.position.Set(0.0f, 4.0f + 3.0f * float32(i));
            m_bodies[i] = m_world->CreateBody(&bd);
            m_bodies[i]->CreateFixture(&shape, 1.0f);
            m_bodies[i]->SetLinearVelocity(pvVec2(0.0f, -50.0f));
        }
    }

    static Test* Create() { return new SphereStack; }

    pvBody* m_bodies[e_count];
};

/// 2000 static tiles in one body under the pyramid; prints the tree height and build time.
class Tiles : public Test {
  public:
    enum { e_rows = 10, e_columns = 200 };

    Tiles() {
        m_fixtureCount = 0;
        // Started before any body exists and read after the pyramid is built, so the time covers
        // the tiles and the boxes together.
        pvTimer timer;

        {
            pvBodyDef bd;
            bd.position.Set(0.0f, -0.5f);
            pvBody* ground = m_world->CreateBody(&bd);

            for (int32 j = 0; j < e_rows; ++j) {
                for (int32 i = 0; i < e_columns; ++i) {
                    // Local to a body at y = -0.5, so row 0 spans world y from -1 to 0 and its top
                    // forms the ground surface. Neighbouring centres are 1 apart, equal to the
                    // tile width, which leaves no gaps.
                    pvVec2 center(-100.0f + float32(i), -float32(j));
                    pvPolygonShape shape;
                    shape.SetAsBox(0.5f, 0.5f, center, 0.0f);
                    ground->CreateFixture(&shape, 0.0f);
                    ++m_fixtureCount;
                }
            }
        }

        // Adding the returned 210 works because each pyramid box has exactly one fixture; the
        // total becomes 2000 + 210 = 2210.
        m_fixtureCount += CreateBoxPyramid(m_world);

        m_createTime = timer.GetMilliseconds();
    }

    void Step(Settings* settings) override {
        // Describes the tree as the previous frame left it.
        int32 height = m_world->GetTreeHeight();
        int32 leafCount = m_world->GetProxyCount();
        int32 minimumHeight = MinimumTreeHeight(leafCount);
        PrintLine("dynamic tree height = %d, min = %d", height, minimumHeight);

        Test::Step(settings);

        PrintLine("create time = %6.2f ms, fixture count = %d", double(m_createTime), m_fixtureCount);
    }

    /// Height of a perfectly balanced tree over leafCount leaves: ceil(log2(2n - 1)).
    static int32 MinimumTreeHeight(int32 leafCount) {
        // A binary tree whose inner nodes all have two children has 2n - 1 nodes for n leaves.
        // leafCount must be at least 1, since 0 would ask for the logarithm of -1.
        float32 nodeCount = 2.0f * float32(leafCount) - 1.0f;
        // Dividing by ln 2 turns the natural logarithm into base 2. For 2210 leaves there are 4419
        // nodes, log2 is about 12.1, and the result is 13.
        return int32(std::ceil(std::log(nodeCount) / 0.6931472f));
    }

    int32 GetFixtureCount() const { return m_fixtureCount; }

    static Test* Create() { return new Tiles; }

    int32 m_fixtureCount;
    float32 m_createTime;
};

/// A motor turns a closed box while small boxes are poured in, one per frame, up to 800.
class Tumbler : public Test {
  public:
    enum { e_count = 800 };

    Tumbler() {
        // This body gets no fixtures; it serves only as the fixed side of the hinge.
        pvBody* ground = nullptr;
        {
            pvBodyDef bd;
            ground = m_world->CreateBody(&bd);
        }

        pvBody* body = nullptr;
        {
            pvBodyDef bd;
            bd.type = pv_dynamicBody;
            bd.allowSleep = false;
            bd.position.Set(0.0f, 10.0f);
            body = m_world->CreateBody(&bd);

            pvPolygonShape shape;
            // The four walls are fixtures of one body, centred on its origin. Their inner faces
            // lie at 9.5 from the centre, and they overlap at the corners, so no small box can
            // slip out there.
            shape.SetAsBox(0.5f, 10.0f, pvVec2(10.0f, 0.0f), 0.0f);
            body->CreateFixture(&shape, 5.0f);
            shape.SetAsBox(0.5f, 10.0f, pvVec2(-10.0f, 0.0f), 0.0f);
            body->CreateFixture(&shape, 5.0f);
            shape.SetAsBox(10.0f, 0.5f, pvVec2(0.0f, 10.0f), 0.0f);
            body->CreateFixture(&shape, 5.0f);
            shape.SetAsBox(10.0f, 0.5f, pvVec2(0.0f, -10.0f), 0.0f);
            body->CreateFixture(&shape, 5.0f);
        }

        {
            pvRevoluteJointDef jd;
            jd.bodyA = ground;
            jd.bodyB = body;
            // The ground body is at the origin, so this anchor is the world point (0, 10), where
            // the box has its centre. The two anchors must coincide at the start for the box to
            // turn about its middle.
            jd.localAnchorA.Set(0.0f, 10.0f);
            jd.localAnchorB.Set(0.0f, 0.0f);
            jd.referenceAngle = 0.0f;
            // In radians per second: 0.05 * pi is 9 degrees per second, or one full turn in 40
            // seconds.
            jd.motorSpeed = 0.05f * pv_pi;
            jd.maxMotorTorque = 1e8f;
            jd.enableMotor = true;
            m_joint = static_cast<pvRevoluteJoint*>(m_world->CreateJoint(&jd));
        }

        m_count = 0;
    }

    void Step(Settings* settings) override {
        Test::Step(settings);

        // One box per frame, paused or not.
        if (m_count < e_count) {
            pvBodyDef bd;
            bd.type = pv_dynamicBody;
            // The same point as the hinge, so new boxes appear in the middle of the drum whatever
            // its current angle.
            bd.position.Set(0.0f, 10.0f);
            pvBody* body = m_world->CreateBody(&bd);

            pvPolygonShape shape;
            shape.SetAsBox(0.125f, 0.125f);
            body->CreateFixture(&shape, 1.0f);

            ++m_count;
        }
    }

    int32 GetCount() const { return m_count; }

    static Test* Create() { return new Tumbler; }

    pvRevoluteJoint* m_joint;
    int32 m_count;
};

/// A closed room without gravity; 'c' drops in another circle.
class Confined : public Test {
  public:
    Confined() {
        {
            pvBodyDef bd;
            pvBody* ground = m_world->CreateBody(&bd);

            pvEdgeShape shape;
            // Floor, left wall, right wall, roof.
            shape.Set(pvVec2(-10.0f, 0.0f), pvVec2(10.0f, 0.0f));
            ground->CreateFixture(&shape, 0.0f);
            shape.Set(pvVec2(-10.0f, 0.0f), pvVec2(-10.0f, 20.0f));
            ground->CreateFixture(&shape, 0.0f);
            shape.Set(pvVec2(10.0f, 0.0f), pvVec2(10.0f, 20.0f));
            ground->CreateFixture(&shape, 0.0f);
            shape.Set(pvVec2(-10.0f, 20.0f), pvVec2(10.0f, 20.0f));
            ground->CreateFixture(&shape, 0.0f);
        }

        m_world->SetGravity(pvVec2(0.0f, 0.0f));
    }

    /// A circle of radius 2 near (0, 3); y is drawn before x.
    void CreateCircle() {
        const float32 radius = 2.0f;
        pvCircleShape shape;
        shape.m_radius = radius;

        pvFixtureDef fd;
        fd.shape = &shape;
        fd.density = 1.0f;
        // Without friction, contacts push only along the line between centres or straight off a
        // wall, so they give the circles no spin.
        fd.friction = 0.0f;

        // Separate statements fix the order of the draws. Two calls inside one argument list could
        // run in either order, and the same random sequence would then give different positions.
        float32 y = 3.0f + randomFloat();
        float32 x = randomFloat();

        pvBodyDef bd;
        bd.type = pv_dynamicBody;
        bd.position.Set(x, y);
        pvBody* body = m_world->CreateBody(&bd);
        body->CreateFixture(&fd);
    }

    void Keyboard(unsigned char key) override {
        if (key == 'c') {
            CreateCircle();
        }
    }

    void Step(Settings* settings) override {
        Test::Step(settings);
        PrintLine("Press 'c' to create a circle.");
    }

    static Test* Create() { return new Confined; }
};

/// 400 tiny circles floating without gravity, swept by a fast heavy box.
class AddPair : public Test {
  public:
    enum { e_count = 400 };

    AddPair() {
        m_world->SetGravity(pvVec2(0.0f, 0.0f));
        {
            pvCircleShape shape;
            shape.m_p.SetZero();
            shape.m_radius = 0.1f;

            for (int32 i = 0; i < e_count; ++i) {
                // y is drawn before x.
                float32 y = randomFloat(4.0f, 6.0f);
                float32 x = randomFloat(-6.0f, 0.0f);

                pvBodyDef bd;
                bd.type = pv_dynamicBody;
                bd.position.Set(x, y);
                pvBody* body = m_world->CreateBody(&bd);
                body->CreateFixture(&shape, 0.01f);
            }
        }

        {
            pvPolygonShape shape;
            shape.SetAsBox(1.5f, 1.5f);
            pvBodyDef bd;
            bd.type = pv_dynamicBody;
            // The box spans y from 3.5 to 6.5 and so covers the whole band of circles, which lies
            // between 3.9 and 6.1. Its front starts at x = -38.5 and reaches the cloud after about
            // 0.2 seconds.
            bd.position.Set(-40.0f, 5.0f);
            bd.bullet = true;
            pvBody* body = m_world->CreateBody(&bd);
            // The box has a mass of 9, while all 400 circles together have about 0.13, so it
            // ploughs through with little loss of speed.
            body->CreateFixture(&shape, 1.0f);
            body->SetLinearVelocity(pvVec2(150.0f, 0.0f));
        }
    }

    static Test* Create() { return new AddPair; }
};

#endif
