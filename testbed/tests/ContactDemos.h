// Scenes that show what user code can do with contacts: destroy bodies from the points
// captured in a step, react to a sensor, split a body when an impulse is large, let a
// body pass a platform from below, and carry bodies along a belt with a tangent speed.
// None of them changes the world inside a callback: the world is locked there, so the
// callbacks only record, and the changes happen after the step.
#ifndef TESTBED_CONTACT_DEMOS_H
#define TESTBED_CONTACT_DEMOS_H

#include "../Test.h"
#include "SceneGround.h"
#include "collision/shapes/pvCircleShape.h"
#include "collision/shapes/pvEdgeShape.h"
#include "collision/shapes/pvPolygonShape.h"
#include "dynamics/contacts/pvContact.h"
#include "dynamics/pvBody.h"
#include "dynamics/pvFixture.h"

/// Six bodies of two sizes fall onto each other; after every step the lighter body of each
/// contact point captured in that step is destroyed (at most six a step, never the bomb).
class CollisionProcessing : public Test {
  public:
    enum { e_maxNuke = 6 };

    CollisionProcessing() {
        CreateEdgeGround(m_world, pvVec2(-50.0f, 0.0f), pvVec2(50.0f, 0.0f));

        pvVec2 vertices[3];
        pvPolygonShape polygon;
        pvCircleShape circle;

        vertices[0].Set(-1.0f, 0.0f);
        vertices[1].Set(1.0f, 0.0f);
        vertices[2].Set(0.0f, 2.0f);
        polygon.Set(vertices, 3);
        CreateBodyAtRandom(&polygon);

        vertices[0] *= 2.0f;
        vertices[1] *= 2.0f;
        vertices[2] *= 2.0f;
        polygon.Set(vertices, 3);
        CreateBodyAtRandom(&polygon);

        polygon.SetAsBox(1.0f, 0.5f);
        CreateBodyAtRandom(&polygon);

        polygon.SetAsBox(2.0f, 1.0f);
        CreateBodyAtRandom(&polygon);

        circle.m_radius = 1.0f;
        CreateBodyAtRandom(&circle);

        circle.m_radius = 2.0f;
        CreateBodyAtRandom(&circle);
    }

    void Step(Settings* settings) override {
        Test::Step(settings);

        // The points were captured while the world was locked; bodies can only be
        // destroyed now. Collect first, so no destroyed body is looked at again.
        pvBody* nuke[e_maxNuke];
        int32 nukeCount = 0;
        for (int32 i = 0; i < m_pointCount; ++i) {
            ContactPointInfo* point = m_points + i;
            pvBody* body1 = point->fixtureA->GetBody();
            pvBody* body2 = point->fixtureB->GetBody();
            float32 mass1 = body1->GetMass();
            float32 mass2 = body2->GetMass();
            if (mass1 > 0.0f && mass2 > 0.0f) {
                nuke[nukeCount++] = mass2 > mass1 ? body1 : body2;
                if (nukeCount == e_maxNuke) {
                    break;
                }
            }
        }

        // Each body once, in the order it was first reached: the order of destruction
        // decides which broad-phase ids later proxies get, so it must not depend on
        // where the bodies happen to lie in memory.
        for (int32 i = 0; i < nukeCount; ++i) {
            pvBody* body = nuke[i];
            bool seen = false;
            for (int32 j = 0; j < i; ++j) {
                seen = seen || nuke[j] == body;
            }
            if (!seen && body != m_bomb) {
                m_world->DestroyBody(body);
            }
        }
    }

    static Test* Create() { return new CollisionProcessing; }

  private:
    /// A dynamic body with the shape (density 1) at x = 10 r - 5, y = 33 r + 2; y is drawn first.
    void CreateBodyAtRandom(const pvShape* shape) {
        float32 y = 33.0f * randomFloat(0.0f, 1.0f) + 2.0f;
        float32 x = 10.0f * randomFloat(0.0f, 1.0f) - 5.0f;

        pvBodyDef bd;
        bd.type = pv_dynamicBody;
        bd.position.Set(x, y);
        pvBody* body = m_world->CreateBody(&bd);
        body->CreateFixture(shape, 1.0f);
    }
};

/// Seven balls fall past a circular sensor; those that overlap it are pulled toward its centre.
class SensorTest : public Test {
  public:
    enum { e_count = 7 };

    SensorTest() {
        {
            pvBody* ground = CreateStandardGround(m_world);

            pvCircleShape circle;
            circle.m_radius = 5.0f;
            circle.m_p.Set(0.0f, 10.0f);

            pvFixtureDef fd;
            fd.shape = &circle;
            fd.isSensor = true;
            m_sensor = ground->CreateFixture(&fd);
        }

        pvCircleShape shape;
        shape.m_radius = 1.0f;

        for (int32 i = 0; i < e_count; ++i) {
            pvBodyDef bd;
            bd.type = pv_dynamicBody;
            bd.position.Set(-10.0f + 3.0f * float32(i), 20.0f);
            bd.userData = m_touching + i;

            m_touching[i] = false;
            m_bodies[i] = m_world->CreateBody(&bd);
            m_bodies[i]->CreateFixture(&shape, 1.0f);
        }
    }

    void BeginContact(pvContact* contact) override { MarkTouching(contact, true); }

    void EndContact(pvContact* contact) override { MarkTouching(contact, false); }

    void Step(Settings* settings) override {
        Test::Step(settings);

        // The pull is applied here, outside the step, and acts in the next one.
        for (int32 i = 0; i < e_count; ++i) {
            if (!m_touching[i]) {
                continue;
            }

            pvBody* body = m_bodies[i];
            pvBody* ground = m_sensor->GetBody();

            const pvCircleShape* circle = static_cast<const pvCircleShape*>(m_sensor->GetShape());
            pvVec2 center = ground->GetWorldPoint(circle->m_p);

            pvVec2 position = body->GetPosition();

            pvVec2 d = center - position;
            if (d.LengthSquared() < pv_epsilon * pv_epsilon) {
                continue;
            }

            d.Normalize();
            pvVec2 force = 100.0f * d;
            body->ApplyForce(force, position);
        }
    }

    static Test* Create() { return new SensorTest; }

    pvFixture* m_sensor;
    pvBody* m_bodies[e_count];
    bool m_touching[e_count];

  private:
    /// The touching flag of the ball that owns the fixture, null for any other body (the
    /// bomb, the ground, or a body whose user data is not one of this scene's flags).
    bool* TouchingFlagOf(pvFixture* fixture) {
        void* userData = fixture->GetBody()->GetUserData();
        for (int32 i = 0; i < e_count; ++i) {
            if (userData == m_touching + i) {
                return m_touching + i;
            }
        }
        return nullptr;
    }

    void MarkTouching(pvContact* contact, bool touching) {
        pvFixture* fixtureA = contact->GetFixtureA();
        pvFixture* fixtureB = contact->GetFixtureB();
        bool* flag = nullptr;
        if (fixtureA == m_sensor) {
            flag = TouchingFlagOf(fixtureB);
        } else if (fixtureB == m_sensor) {
            flag = TouchingFlagOf(fixtureA);
        }
        if (flag != nullptr) {
            *flag = touching;
        }
    }
};

/// A body of two squares that splits into two bodies when a contact impulse exceeds 40;
/// both pieces go on with the velocity the whole body had.
class Breakable : public Test {
  public:
    Breakable() {
        CreateStandardGround(m_world);

        pvBodyDef bd;
        bd.type = pv_dynamicBody;
        bd.position.Set(0.0f, 40.0f);
        bd.angle = 0.25f * pv_pi;
        m_body1 = m_world->CreateBody(&bd);

        m_shape1.SetAsBox(0.5f, 0.5f, pvVec2(-0.5f, 0.0f), 0.0f);
        m_piece1 = m_body1->CreateFixture(&m_shape1, 1.0f);

        m_shape2.SetAsBox(0.5f, 0.5f, pvVec2(0.5f, 0.0f), 0.0f);
        m_piece2 = m_body1->CreateFixture(&m_shape2, 1.0f);

        m_velocity.SetZero();
        m_angularVelocity = 0.0f;
        m_break = false;
        m_broke = false;
    }

    /// Asks for the split when any contact of the world took a normal impulse above 40; the
    /// world is locked here, so the split itself waits for the next frame.
    void PostSolve(pvContact* contact, const pvContactImpulse* impulse) override {
        PV_NOT_USED(contact);
        if (m_broke) {
            return;
        }

        // Only the first count entries are valid.
        int32 count = pvClamp(impulse->count, 0, int32(pv_maxManifoldPoints));
        float32 maxImpulse = 0.0f;
        for (int32 i = 0; i < count; ++i) {
            maxImpulse = pvMax(maxImpulse, impulse->normalImpulses[i]);
        }

        if (maxImpulse > 40.0f) {
            m_break = true;
        }
    }

    /// Splits off the second square as a body of its own; the velocity each piece gets is
    /// that of its centre on the whole body as it moved before the impact.
    void Break() {
        pvBody* body1 = m_piece1->GetBody();
        pvVec2 center = body1->GetWorldCenter();

        body1->DestroyFixture(m_piece2);
        m_piece2 = nullptr;

        pvBodyDef bd;
        bd.type = pv_dynamicBody;
        bd.position = body1->GetPosition();
        bd.angle = body1->GetAngle();

        pvBody* body2 = m_world->CreateBody(&bd);
        m_piece2 = body2->CreateFixture(&m_shape2, 1.0f);

        pvVec2 center1 = body1->GetWorldCenter();
        pvVec2 center2 = body2->GetWorldCenter();

        pvVec2 velocity1 = m_velocity + pvCross(m_angularVelocity, center1 - center);
        pvVec2 velocity2 = m_velocity + pvCross(m_angularVelocity, center2 - center);

        body1->SetAngularVelocity(m_angularVelocity);
        body1->SetLinearVelocity(velocity1);

        body2->SetAngularVelocity(m_angularVelocity);
        body2->SetLinearVelocity(velocity2);
    }

    void Step(Settings* settings) override {
        if (m_break) {
            Break();
            m_broke = true;
            m_break = false;
        }

        // Cached before every step, so the split can use the velocity from before the impact.
        if (!m_broke) {
            m_velocity = m_body1->GetLinearVelocity();
            m_angularVelocity = m_body1->GetAngularVelocity();
        }

        Test::Step(settings);
    }

    static Test* Create() { return new Breakable; }

    pvBody* m_body1;
    pvVec2 m_velocity;
    float32 m_angularVelocity;
    pvPolygonShape m_shape1;
    pvPolygonShape m_shape2;
    pvFixture* m_piece1;
    pvFixture* m_piece2;

    bool m_broke;
    bool m_break;
};

/// A platform that a ball passes through from below and lands on from above: its contact
/// is switched off for the step whenever the ball's centre is below the platform's top.
class OneSidedPlatform : public Test {
  public:
    OneSidedPlatform() {
        CreateEdgeGround(m_world, pvVec2(-20.0f, 0.0f), pvVec2(20.0f, 0.0f));

        {
            pvBodyDef bd;
            bd.position.Set(0.0f, 10.0f);
            pvBody* body = m_world->CreateBody(&bd);

            pvPolygonShape shape;
            shape.SetAsBox(3.0f, 0.5f);
            m_platform = body->CreateFixture(&shape, 0.0f);

            m_bottom = 10.0f - 0.5f;
            m_top = 10.0f + 0.5f;
        }

        {
            pvBodyDef bd;
            bd.type = pv_dynamicBody;
            bd.position.Set(0.0f, 12.0f);
            pvBody* body = m_world->CreateBody(&bd);

            m_radius = 0.5f;
            pvCircleShape shape;
            shape.m_radius = m_radius;
            m_character = body->CreateFixture(&shape, 20.0f);

            body->SetLinearVelocity(pvVec2(0.0f, -50.0f));
        }
    }

    void PreSolve(pvContact* contact, const pvManifold* oldManifold) override {
        Test::PreSolve(contact, oldManifold);

        pvFixture* fixtureA = contact->GetFixtureA();
        pvFixture* fixtureB = contact->GetFixtureB();

        if (fixtureA != m_platform && fixtureA != m_character) {
            return;
        }
        if (fixtureB != m_platform && fixtureB != m_character) {
            return;
        }

        // Three linear slops of tolerance, so a ball resting on the top keeps its contact.
        pvVec2 position = m_character->GetBody()->GetPosition();
        if (position.y < m_top + m_radius - 3.0f * pv_linearSlop) {
            contact->SetEnabled(false);
        }
    }

    void Step(Settings* settings) override {
        Test::Step(settings);
        PrintLine("Press: (c) create a shape, (d) destroy a shape.");
    }

    static Test* Create() { return new OneSidedPlatform; }

    float32 m_radius, m_top, m_bottom;
    pvFixture* m_platform;
    pvFixture* m_character;
};

/// Boxes dropped on a belt whose surface moves at 5 m/s to the right; they ride to its
/// end and fall off.
class ConveyorBelt : public Test {
  public:
    enum { e_count = 5 };

    /// Surface speed of the belt (m/s, to the right along its top).
    static constexpr float32 k_beltSpeed = 5.0f;

    ConveyorBelt() {
        CreateEdgeGround(m_world, pvVec2(-20.0f, 0.0f), pvVec2(20.0f, 0.0f));

        {
            pvBodyDef bd;
            bd.position.Set(-5.0f, 5.0f);
            pvBody* body = m_world->CreateBody(&bd);

            pvPolygonShape shape;
            shape.SetAsBox(10.0f, 0.5f);

            pvFixtureDef fd;
            fd.shape = &shape;
            fd.friction = 0.8f;
            m_platform = body->CreateFixture(&fd);
        }

        pvPolygonShape shape;
        shape.SetAsBox(0.5f, 0.5f);
        for (int32 i = 0; i < e_count; ++i) {
            pvBodyDef bd;
            bd.type = pv_dynamicBody;
            bd.position.Set(-10.0f + 2.0f * float32(i), 7.0f);
            pvBody* body = m_world->CreateBody(&bd);
            body->CreateFixture(&shape, 20.0f);
        }
    }

    void PreSolve(pvContact* contact, const pvManifold* oldManifold) override {
        Test::PreSolve(contact, oldManifold);

        // The solver drives the relative sliding speed along the contact tangent toward the
        // tangent speed. Swapping the fixtures turns both the normal and the relative
        // velocity around, so the same speed carries a body the same way whichever fixture
        // the belt is.
        if (contact->GetFixtureA() == m_platform || contact->GetFixtureB() == m_platform) {
            contact->SetTangentSpeed(k_beltSpeed);
        }
    }

    static Test* Create() { return new ConveyorBelt; }

    pvFixture* m_platform;
};

#endif
