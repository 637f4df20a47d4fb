// Scenes in which the user removes or restores joints while the world runs: a square
// of four boxes held by soft distance joints, and a hanging chain whose end a rope
// joint holds or lets go.
#ifndef TESTBED_WEB_ROPE_DEMOS_H
#define TESTBED_WEB_ROPE_DEMOS_H

#include "../Test.h"
#include "StackingDemos.h"
#include "collision/shapes/pvPolygonShape.h"
#include "dynamics/joints/pvDistanceJoint.h"
#include "dynamics/joints/pvRevoluteJoint.h"
#include "dynamics/joints/pvRopeJoint.h"
#include "dynamics/pvBody.h"
#include "dynamics/pvFixture.h"

/// Four boxes tied to the ground and to each other by eight soft distance joints;
/// 'b' removes a body (its joints go with it), 'j' removes a joint.
class Web : public Test {
  public:
    enum { e_bodyCount = 4, e_jointCount = 8 };

    Web() {
        pvBody* ground = CreateStandardGround(m_world);

        {
            pvPolygonShape shape;
            shape.SetAsBox(0.5f, 0.5f);

            const pvVec2 positions[e_bodyCount] = {pvVec2(-5.0f, 5.0f), pvVec2(5.0f, 5.0f), pvVec2(5.0f, 15.0f),
                                                   pvVec2(-5.0f, 15.0f)};
            for (int32 i = 0; i < e_bodyCount; ++i) {
                pvBodyDef bd;
                bd.type = pv_dynamicBody;
                bd.position = positions[i];
                m_bodies[i] = m_world->CreateBody(&bd);
                m_bodies[i]->CreateFixture(&shape, 5.0f);
            }
        }

        {
            struct Link {
                pvBody* bodyA;
                pvBody* bodyB;
                pvVec2 localAnchorA;
                pvVec2 localAnchorB;
            };
            // Four strings from the corners of a 20 x 20 frame to the outer corners of the
            // boxes, and four around the square between the boxes' inner sides.
            const Link links[e_jointCount] = {
                {ground, m_bodies[0], pvVec2(-10.0f, 0.0f), pvVec2(-0.5f, -0.5f)},
                {ground, m_bodies[1], pvVec2(10.0f, 0.0f), pvVec2(0.5f, -0.5f)},
                {ground, m_bodies[2], pvVec2(10.0f, 20.0f), pvVec2(0.5f, 0.5f)},
                {ground, m_bodies[3], pvVec2(-10.0f, 20.0f), pvVec2(-0.5f, 0.5f)},
                {m_bodies[0], m_bodies[1], pvVec2(0.5f, 0.0f), pvVec2(-0.5f, 0.0f)},
                {m_bodies[1], m_bodies[2], pvVec2(0.0f, 0.5f), pvVec2(0.0f, -0.5f)},
                {m_bodies[2], m_bodies[3], pvVec2(-0.5f, 0.0f), pvVec2(0.5f, 0.0f)},
                {m_bodies[3], m_bodies[0], pvVec2(0.0f, -0.5f), pvVec2(0.0f, 0.5f)},
            };

            pvDistanceJointDef jd;
            jd.frequencyHz = 2.0f;
            jd.dampingRatio = 0.0f;
            for (int32 i = 0; i < e_jointCount; ++i) {
                const Link& link = links[i];
                jd.bodyA = link.bodyA;
                jd.bodyB = link.bodyB;
                jd.localAnchorA = link.localAnchorA;
                jd.localAnchorB = link.localAnchorB;
                pvVec2 d = link.bodyB->GetWorldPoint(link.localAnchorB) - link.bodyA->GetWorldPoint(link.localAnchorA);
                jd.length = d.Length();
                m_joints[i] = m_world->CreateJoint(&jd);
            }
        }
    }

    void Keyboard(unsigned char key) override {
        switch (key) {
            case 'b':
                for (int32 i = 0; i < e_bodyCount; ++i) {
                    if (m_bodies[i] != nullptr) {
                        // The world tells JointDestroyed of every joint that goes with the body.
                        m_world->DestroyBody(m_bodies[i]);
                        m_bodies[i] = nullptr;
                        break;
                    }
                }
                break;

            case 'j':
                for (int32 i = 0; i < e_jointCount; ++i) {
                    if (m_joints[i] != nullptr) {
                        m_world->DestroyJoint(m_joints[i]);
                        m_joints[i] = nullptr;
                        break;
                    }
                }
                break;
        }
    }

    void Step(Settings* settings) override {
        Test::Step(settings);
        PrintLine("This demonstrates a soft distance joint.");
        PrintLine("Press: (b) to delete a body, (j) to delete a joint");
    }

    void JointDestroyed(pvJoint* joint) override {
        for (int32 i = 0; i < e_jointCount; ++i) {
            if (m_joints[i] == joint) {
                m_joints[i] = nullptr;
                break;
            }
        }
    }

    static Test* Create() { return new Web; }

    pvBody* m_bodies[e_bodyCount];
    pvJoint* m_joints[e_jointCount];
};

/// A chain of ten links hinged to the ground, the last one a heavy box; 'j' adds or
/// removes a rope joint that keeps the heavy box within the chain's length of the hinge.
class RopeJoint : public Test {
  public:
    enum { e_linkCount = 10 };

    RopeJoint() {
        m_rope = nullptr;

        pvBody* ground = CreateStandardGround(m_world);

        {
            pvPolygonShape shape;
            shape.SetAsBox(0.5f, 0.125f);

            pvFixtureDef fd;
            fd.shape = &shape;
            fd.density = 20.0f;
            fd.friction = 0.2f;
            fd.filter.categoryBits = 0x0001;
            // Everything but category 2, so the heavy box never touches the links.
            fd.filter.maskBits = 0xFFFD;

            pvRevoluteJointDef jd;
            jd.collideConnected = false;

            const float32 y = 15.0f;
            m_ropeDef.localAnchorA.Set(0.0f, y);

            pvBody* prevBody = ground;
            for (int32 i = 0; i < e_linkCount; ++i) {
                pvBodyDef bd;
                bd.type = pv_dynamicBody;
                bd.position.Set(0.5f + float32(i), y);
                if (i == e_linkCount - 1) {
                    shape.SetAsBox(1.5f, 1.5f);
                    fd.density = 100.0f;
                    fd.filter.categoryBits = 0x0002;
                    bd.position.Set(float32(i), y);
                    bd.angularDamping = 0.4f;
                }

                pvBody* body = m_world->CreateBody(&bd);
                body->CreateFixture(&fd);

                jd.Initialize(prevBody, body, pvVec2(float32(i), y));
                m_world->CreateJoint(&jd);

                prevBody = body;
            }

            m_ropeDef.localAnchorB.SetZero();
            // Nine link lengths from the hinge to the heavy box, plus a little slack.
            const float32 extraLength = 0.01f;
            m_ropeDef.maxLength = float32(e_linkCount - 1) + extraLength;
            m_ropeDef.bodyA = ground;
            m_ropeDef.bodyB = prevBody;
        }

        m_rope = m_world->CreateJoint(&m_ropeDef);
    }

    void Keyboard(unsigned char key) override {
        if (key != 'j') {
            return;
        }
        if (m_rope != nullptr) {
            m_world->DestroyJoint(m_rope);
            m_rope = nullptr;
        } else {
            m_rope = m_world->CreateJoint(&m_ropeDef);
        }
    }

    void Step(Settings* settings) override {
        Test::Step(settings);
        PrintLine("Press (j) to toggle the rope joint.");
        if (m_rope != nullptr) {
            PrintLine("Rope ON");
        } else {
            PrintLine("Rope OFF");
        }
    }

    static Test* Create() { return new RopeJoint; }

    pvRopeJointDef m_ropeDef;
    pvJoint* m_rope;
};

#endif
