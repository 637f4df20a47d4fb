// Scenes of the coupling joints, each printing the quantity its joints keep constant: two
// boxes on a block and tackle, and gear trains of hinges and a rack.
#ifndef TESTBED_GEAR_DEMOS_H
#define TESTBED_GEAR_DEMOS_H

#include "../Test.h"
#include "SceneGround.h"
#include "collision/shapes/pvCircleShape.h"
#include "collision/shapes/pvPolygonShape.h"
#include "dynamics/joints/pvGearJoint.h"
#include "dynamics/joints/pvPrismaticJoint.h"
#include "dynamics/joints/pvPulleyJoint.h"
#include "dynamics/joints/pvRevoluteJoint.h"
#include "dynamics/pvBody.h"
#include "dynamics/pvFixture.h"

/// Two equal boxes hang from two pulley wheels with ratio 1.5, so the left box sinks and
/// the right one rises; the line printed stays at 30.
class Pulleys : public Test {
  public:
    Pulleys() {
        const float32 y = 16.0f;
        const float32 L = 12.0f;
        const float32 a = 1.0f;
        const float32 b = 2.0f;

        pvBody* ground = nullptr;
        {
            pvBodyDef bd;
            ground = m_world->CreateBody(&bd);

            // The two wheels; there is no floor.
            pvCircleShape circle;
            circle.m_radius = 2.0f;

            circle.m_p.Set(-10.0f, y + b + L);
            ground->CreateFixture(&circle, 0.0f);

            circle.m_p.Set(10.0f, y + b + L);
            ground->CreateFixture(&circle, 0.0f);
        }

        {
            pvPolygonShape shape;
            shape.SetAsBox(a, b);

            pvBodyDef bd;
            bd.type = pv_dynamicBody;

            bd.position.Set(-10.0f, y);
            pvBody* body1 = m_world->CreateBody(&bd);
            body1->CreateFixture(&shape, 5.0f);

            bd.position.Set(10.0f, y);
            pvBody* body2 = m_world->CreateBody(&bd);
            body2->CreateFixture(&shape, 5.0f);

            // Each rope runs from the top of its box to the centre of its wheel.
            pvPulleyJointDef pulleyDef;
            pvVec2 anchor1(-10.0f, y + b);
            pvVec2 anchor2(10.0f, y + b);
            pvVec2 groundAnchor1(-10.0f, y + b + L);
            pvVec2 groundAnchor2(10.0f, y + b + L);
            pulleyDef.Initialize(body1, body2, groundAnchor1, groundAnchor2, anchor1, anchor2, 1.5f);

            m_joint1 = static_cast<pvPulleyJoint*>(m_world->CreateJoint(&pulleyDef));
        }
    }

    void Step(Settings* settings) override {
        Test::Step(settings);

        float32 ratio = m_joint1->GetRatio();
        float32 L = m_joint1->GetCurrentLengthA() + ratio * m_joint1->GetCurrentLengthB();
        PrintLine("L1 + %4.2f * L2 = %4.2f", double(ratio), double(L));
    }

    static Test* Create() { return new Pulleys; }

    pvPulleyJoint* m_joint1;
};

/// Gear joints couple hinges and a slider: a small and a big wheel mesh, and the big
/// wheel drives a rack. The printed sums stay near 0 however the parts are dragged.
class Gears : public Test {
  public:
    Gears() {
        pvBody* ground = CreateEdgeGround(m_world, pvVec2(50.0f, 0.0f), pvVec2(-50.0f, 0.0f));

        // A wheel geared to a fixed wheel through a shared arm; nothing of it is kept.
        {
            pvCircleShape circle1;
            circle1.m_radius = 1.0f;

            pvPolygonShape box;
            box.SetAsBox(0.5f, 5.0f);

            pvCircleShape circle2;
            circle2.m_radius = 2.0f;

            pvBodyDef bd1;
            bd1.type = pv_staticBody;
            bd1.position.Set(10.0f, 9.0f);
            pvBody* body1 = m_world->CreateBody(&bd1);
            body1->CreateFixture(&circle1, 5.0f);

            pvBodyDef bd2;
            bd2.type = pv_dynamicBody;
            bd2.position.Set(10.0f, 8.0f);
            pvBody* body2 = m_world->CreateBody(&bd2);
            body2->CreateFixture(&box, 5.0f);

            pvBodyDef bd3;
            bd3.type = pv_dynamicBody;
            bd3.position.Set(10.0f, 6.0f);
            pvBody* body3 = m_world->CreateBody(&bd3);
            body3->CreateFixture(&circle2, 5.0f);

            pvRevoluteJointDef jd1;
            jd1.Initialize(body2, body1, bd1.position);
            pvJoint* joint1 = m_world->CreateJoint(&jd1);

            pvRevoluteJointDef jd2;
            jd2.Initialize(body2, body3, bd3.position);
            pvJoint* joint2 = m_world->CreateJoint(&jd2);

            pvGearJointDef jd4;
            jd4.bodyA = body1;
            jd4.bodyB = body3;
            jd4.joint1 = joint1;
            jd4.joint2 = joint2;
            jd4.ratio = circle2.m_radius / circle1.m_radius;
            m_world->CreateJoint(&jd4);
        }

        // A small wheel meshing with a big wheel, which drives an upright rack.
        {
            pvCircleShape circle1;
            circle1.m_radius = 1.0f;

            pvCircleShape circle2;
            circle2.m_radius = 2.0f;

            pvPolygonShape box;
            box.SetAsBox(0.5f, 5.0f);

            pvBodyDef bd1;
            bd1.type = pv_dynamicBody;
            bd1.position.Set(-3.0f, 12.0f);
            pvBody* body1 = m_world->CreateBody(&bd1);
            body1->CreateFixture(&circle1, 5.0f);

            // Filled by hand: the same as Initialize at the wheel's centre.
            pvRevoluteJointDef jd1;
            jd1.bodyA = ground;
            jd1.bodyB = body1;
            jd1.localAnchorA = ground->GetLocalPoint(bd1.position);
            jd1.localAnchorB = body1->GetLocalPoint(bd1.position);
            jd1.referenceAngle = body1->GetAngle() - ground->GetAngle();
            m_joint1 = static_cast<pvRevoluteJoint*>(m_world->CreateJoint(&jd1));

            pvBodyDef bd2;
            bd2.type = pv_dynamicBody;
            bd2.position.Set(0.0f, 12.0f);
            pvBody* body2 = m_world->CreateBody(&bd2);
            body2->CreateFixture(&circle2, 5.0f);

            pvRevoluteJointDef jd2;
            jd2.Initialize(ground, body2, bd2.position);
            m_joint2 = static_cast<pvRevoluteJoint*>(m_world->CreateJoint(&jd2));

            pvBodyDef bd3;
            bd3.type = pv_dynamicBody;
            bd3.position.Set(2.5f, 12.0f);
            pvBody* body3 = m_world->CreateBody(&bd3);
            body3->CreateFixture(&box, 5.0f);

            pvPrismaticJointDef jd3;
            jd3.Initialize(ground, body3, bd3.position, pvVec2(0.0f, 1.0f));
            jd3.lowerTranslation = -5.0f;
            jd3.upperTranslation = 5.0f;
            jd3.enableLimit = true;
            m_joint3 = static_cast<pvPrismaticJoint*>(m_world->CreateJoint(&jd3));

            pvGearJointDef jd4;
            jd4.bodyA = body1;
            jd4.bodyB = body2;
            jd4.joint1 = m_joint1;
            jd4.joint2 = m_joint2;
            jd4.ratio = circle2.m_radius / circle1.m_radius;
            m_joint4 = static_cast<pvGearJoint*>(m_world->CreateJoint(&jd4));

            pvGearJointDef jd5;
            jd5.bodyA = body2;
            jd5.bodyB = body3;
            jd5.joint1 = m_joint2;
            jd5.joint2 = m_joint3;
            jd5.ratio = -1.0f / circle2.m_radius;
            m_joint5 = static_cast<pvGearJoint*>(m_world->CreateJoint(&jd5));
        }
    }

    void Step(Settings* settings) override {
        Test::Step(settings);

        float32 ratio = m_joint4->GetRatio();
        float32 value = m_joint1->GetJointAngle() + ratio * m_joint2->GetJointAngle();
        PrintLine("theta1 + %4.2f * theta2 = %4.2f", double(ratio), double(value));

        ratio = m_joint5->GetRatio();
        value = m_joint2->GetJointAngle() + ratio * m_joint3->GetJointTranslation();
        PrintLine("theta2 + %4.2f * delta = %4.2f", double(ratio), double(value));
    }

    static Test* Create() { return new Gears; }

    pvRevoluteJoint* m_joint1;
    pvRevoluteJoint* m_joint2;
    pvPrismaticJoint* m_joint3;
    pvGearJoint* m_joint4;
    pvGearJoint* m_joint5;
};

#endif
