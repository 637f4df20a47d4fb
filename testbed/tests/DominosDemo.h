// A chain-reaction machine: a pendulum sets off a row of dominoes on a shelf above a
// ramp and a hinged see-saw plank, whose far end is tied to a trigger beside a hinged
// bucket of balls with a lid.
#ifndef TESTBED_DOMINOS_DEMO_H
#define TESTBED_DOMINOS_DEMO_H

#include "../Test.h"
#include "StackingDemos.h"
#include "collision/shapes/pvCircleShape.h"
#include "collision/shapes/pvPolygonShape.h"
#include "dynamics/joints/pvDistanceJoint.h"
#include "dynamics/joints/pvRevoluteJoint.h"
#include "dynamics/pvBody.h"
#include "dynamics/pvFixture.h"

/// Falling dominoes, a see-saw plank, a pendulum and a bucket with a lid, linked by four
/// hinges and one rod; the scene only builds the machine.
class Dominos : public Test {
  public:
    enum { e_dominoCount = 10 };

    Dominos() {
        pvBody* b1 = CreateStandardGround(m_world);

        // The shelf the dominoes stand on.
        {
            pvPolygonShape shape;
            shape.SetAsBox(6.0f, 0.25f);

            pvBodyDef bd;
            bd.position.Set(-1.5f, 10.0f);
            pvBody* shelf = m_world->CreateBody(&bd);
            shelf->CreateFixture(&shape, 0.0f);
        }

        {
            pvPolygonShape shape;
            shape.SetAsBox(0.1f, 1.0f);

            pvFixtureDef fd;
            fd.shape = &shape;
            fd.density = 20.0f;
            fd.friction = 0.1f;

            for (int32 i = 0; i < e_dominoCount; ++i) {
                pvBodyDef bd;
                bd.type = pv_dynamicBody;
                bd.position.Set(-6.0f + float32(i), 11.25f);
                pvBody* body = m_world->CreateBody(&bd);
                body->CreateFixture(&fd);
            }
        }

        // The ramp under the shelf.
        {
            pvPolygonShape shape;
            shape.SetAsBox(7.0f, 0.25f, pvVec2(0.0f, 0.0f), 0.3f);

            pvBodyDef bd;
            bd.position.Set(1.0f, 6.0f);
            pvBody* ramp = m_world->CreateBody(&bd);
            ramp->CreateFixture(&shape, 0.0f);
        }

        // The post that carries the pendulum.
        pvBody* b2 = nullptr;
        {
            pvPolygonShape shape;
            shape.SetAsBox(0.25f, 1.5f);

            pvBodyDef bd;
            bd.position.Set(-7.0f, 4.0f);
            b2 = m_world->CreateBody(&bd);
            b2->CreateFixture(&shape, 0.0f);
        }

        // The see-saw plank.
        pvBody* b3 = nullptr;
        {
            pvPolygonShape shape;
            shape.SetAsBox(6.0f, 0.125f);

            pvBodyDef bd;
            bd.type = pv_dynamicBody;
            bd.position.Set(-0.9f, 1.0f);
            bd.angle = -0.15f;

            b3 = m_world->CreateBody(&bd);
            b3->CreateFixture(&shape, 10.0f);
        }

        pvRevoluteJointDef jd;
        pvVec2 anchor;

        anchor.Set(-2.0f, 1.0f);
        jd.Initialize(b1, b3, anchor);
        // The hinged bodies keep colliding with what they hang on, from here on.
        jd.collideConnected = true;
        m_world->CreateJoint(&jd);

        // The pendulum weight, held out level from its hinge.
        pvBody* b4 = nullptr;
        {
            pvPolygonShape shape;
            shape.SetAsBox(0.25f, 0.25f);

            pvBodyDef bd;
            bd.type = pv_dynamicBody;
            bd.position.Set(-10.0f, 15.0f);
            b4 = m_world->CreateBody(&bd);
            b4->CreateFixture(&shape, 10.0f);
        }

        anchor.Set(-7.0f, 15.0f);
        jd.Initialize(b2, b4, anchor);
        m_world->CreateJoint(&jd);

        // The bucket: a bottom and two walls.
        pvBody* b5 = nullptr;
        {
            pvBodyDef bd;
            bd.type = pv_dynamicBody;
            bd.position.Set(6.5f, 3.0f);
            b5 = m_world->CreateBody(&bd);

            pvPolygonShape shape;
            pvFixtureDef fd;
            fd.shape = &shape;
            fd.density = 10.0f;
            fd.friction = 0.1f;

            shape.SetAsBox(1.0f, 0.1f, pvVec2(0.0f, -0.9f), 0.0f);
            b5->CreateFixture(&fd);

            shape.SetAsBox(0.1f, 1.0f, pvVec2(-0.9f, 0.0f), 0.0f);
            b5->CreateFixture(&fd);

            shape.SetAsBox(0.1f, 1.0f, pvVec2(0.9f, 0.0f), 0.0f);
            b5->CreateFixture(&fd);
        }

        anchor.Set(6.0f, 2.0f);
        jd.Initialize(b1, b5, anchor);
        m_world->CreateJoint(&jd);

        // The bucket's lid.
        pvBody* b6 = nullptr;
        {
            pvPolygonShape shape;
            shape.SetAsBox(1.0f, 0.1f);

            pvBodyDef bd;
            bd.type = pv_dynamicBody;
            bd.position.Set(6.5f, 4.1f);
            b6 = m_world->CreateBody(&bd);
            b6->CreateFixture(&shape, 30.0f);
        }

        anchor.Set(7.5f, 4.0f);
        jd.Initialize(b5, b6, anchor);
        m_world->CreateJoint(&jd);

        // The trigger beside the bucket.
        pvBody* b7 = nullptr;
        {
            pvPolygonShape shape;
            shape.SetAsBox(0.1f, 1.0f);

            pvBodyDef bd;
            bd.type = pv_dynamicBody;
            bd.position.Set(7.4f, 1.0f);

            b7 = m_world->CreateBody(&bd);
            b7->CreateFixture(&shape, 10.0f);
        }

        // A rigid rod from the plank's right end to the trigger's foot.
        {
            pvDistanceJointDef djd;
            djd.bodyA = b3;
            djd.bodyB = b7;
            djd.localAnchorA.Set(6.0f, 0.0f);
            djd.localAnchorB.Set(0.0f, -1.0f);
            pvVec2 d = djd.bodyB->GetWorldPoint(djd.localAnchorB) - djd.bodyA->GetWorldPoint(djd.localAnchorA);
            djd.length = d.Length();
            m_world->CreateJoint(&djd);
        }

        // A row of balls in the bucket, touching each other.
        {
            const float32 radius = 0.2f;

            pvCircleShape shape;
            shape.m_radius = radius;

            for (int32 i = 0; i < 4; ++i) {
                pvBodyDef bd;
                bd.type = pv_dynamicBody;
                bd.position.Set(5.9f + 2.0f * radius * float32(i), 2.4f);
                pvBody* body = m_world->CreateBody(&bd);
                body->CreateFixture(&shape, 10.0f);
            }
        }
    }

    static Test* Create() { return new Dominos; }
};

#endif
