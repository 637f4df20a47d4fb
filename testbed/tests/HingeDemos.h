// Scenes of the hinge and the slider with limits and motors under the keyboard: a
// pendulum, a plank and a ball on revolute joints, a motorised slider on a slope, and a
// crank that drives a piston.
#ifndef TESTBED_HINGE_DEMOS_H
#define TESTBED_HINGE_DEMOS_H

#include "../Test.h"
#include "SceneGround.h"
#include "collision/shapes/pvCircleShape.h"
#include "collision/shapes/pvPolygonShape.h"
#include "dynamics/joints/pvPrismaticJoint.h"
#include "dynamics/joints/pvRevoluteJoint.h"
#include "dynamics/pvBody.h"
#include "dynamics/pvFixture.h"

/// A fast pendulum on a hinge with limits and a motor ('l', 'm'), a big ball, a plank
/// hinged at one end and a small triangle falling onto it.
class Revolute : public Test {
  public:
    Revolute() {
        // The ground becomes body A of the pendulum's and the plank's hinges below, so it has to
        // exist before either joint is set up.
        pvBody* ground = CreateStandardGround(m_world);

        // The pendulum starts swinging at 100 rad/s about (-10, 12), straight into its upper limit.
        {
            pvCircleShape shape;
            shape.m_radius = 0.5f;

            pvBodyDef bd;
            bd.type = pv_dynamicBody;
            bd.position.Set(-10.0f, 20.0f);
            pvBody* body = m_world->CreateBody(&bd);
            body->CreateFixture(&shape, 5.0f);

            const float32 w = 100.0f;
            body->SetAngularVelocity(w);
            // The body starts 8 units straight above the pivot (-10, 12), so a rigid turn at w
            // needs a linear velocity of 8 * w to the left, -800 for w = 100. If the pivot, the
            // position or w changes, this line has to follow, or the joint starts with a velocity
            // error that the solver must remove.
            body->SetLinearVelocity(pvVec2(-8.0f * w, 0.0f));

            pvRevoluteJointDef rjd;
            // Initialize takes the pivot in world coordinates and reads the bodies' present poses,
            // so the body must already be in place. Its pose at this moment counts as joint angle
            // 0.
            rjd.Initialize(ground, body, pvVec2(-10.0f, 12.0f));
            rjd.motorSpeed = 1.0f * pv_pi;
            rjd.maxMotorTorque = 10000.0f;
            // Speed and torque are set although the motor starts switched off, so 'm' only has to
            // flip the switch. A speed of pi rad/s is half a turn per second.
            rjd.enableMotor = false;
            // Measured from the upright start, the pendulum may swing 45 degrees clockwise and 90
            // degrees counter-clockwise. At the upper limit the bob is level with the pivot, on
            // its left.
            rjd.lowerAngle = -0.25f * pv_pi;
            rjd.upperAngle = 0.5f * pv_pi;
            rjd.enableLimit = true;
            // Bodies linked by a joint otherwise skip contacts with each other; this lets the bob
            // hit the ground.
            rjd.collideConnected = true;
            m_joint = static_cast<pvRevoluteJoint*>(m_world->CreateJoint(&rjd));
        }

        {
            pvCircleShape shape;
            shape.m_radius = 3.0f;

            pvBodyDef bd;
            bd.type = pv_dynamicBody;
            bd.position.Set(5.0f, 30.0f);
            m_ball = m_world->CreateBody(&bd);

            pvFixtureDef fd;
            fd.density = 5.0f;
            fd.filter.maskBits = 0x0001;
            fd.shape = &shape;
            m_ball->CreateFixture(&fd);
        }

        // A plank hinged at its right end, free to drop by up to a quarter turn.
        {
            pvPolygonShape shape;
            // The box is centred 10 units left of the body origin, so the origin lies at the
            // plank's right end and doubles as the pivot. In the world the plank covers x = 0 to
            // 20 at y = 10, below both the ball at x = 5 and the triangle near x = 17.
            shape.SetAsBox(10.0f, 0.2f, pvVec2(-10.0f, 0.0f), 0.0f);

            pvBodyDef bd;
            bd.position.Set(20.0f, 10.0f);
            bd.type = pv_dynamicBody;
            bd.bullet = true;
            pvBody* body = m_world->CreateBody(&bd);
            body->CreateFixture(&shape, 2.0f);

            pvRevoluteJointDef rjd;
            rjd.Initialize(ground, body, pvVec2(20.0f, 10.0f));
            // The plank reaches to the left of its pivot, so a positive angle would lower its free
            // end. The upper limit 0 therefore holds it level under load, and the lower limit lets
            // the free end swing up by 45 degrees.
            rjd.lowerAngle = -0.25f * pv_pi;
            rjd.upperAngle = 0.0f * pv_pi;
            rjd.enableLimit = true;
            m_world->CreateJoint(&rjd);
        }

        // A small triangle, given in world coordinates on a body at the origin.
        {
            pvBodyDef bd;
            bd.type = pv_dynamicBody;
            // With the body left at the default position, the vertices serve as world coordinates
            // as they stand. The centre of mass comes from the fixture and lies near (17.45,
            // 36.45), far from the body origin.
            pvBody* body = m_world->CreateBody(&bd);

            const pvVec2 points[3] = {pvVec2(17.63f, 36.31f), pvVec2(17.52f, 36.69f), pvVec2(17.19f, 36.36f)};
            pvPolygonShape polyShape;
            polyShape.Set(points, 3);

            pvFixtureDef polyFixtureDef;
            polyFixtureDef.shape = &polyShape;
            polyFixtureDef.density = 1.0f;
            body->CreateFixture(&polyFixtureDef);
        }
    }

    void Keyboard(unsigned char key) override {
        switch (key) {
            case 'l':
                // Both keys act on the pendulum's joint alone; the plank's limit stays on.
                m_joint->EnableLimit(!m_joint->IsLimitEnabled());
                break;
            case 'm':
                m_joint->EnableMotor(!m_joint->IsMotorEnabled());
                break;
            default:
                break;
        }
    }

    void Step(Settings* settings) override {
        Test::Step(settings);
        PrintLine("Keys: (l) limits, (m) motor");
    }

    static Test* Create() { return new Revolute; }

    pvBody* m_ball;
    pvRevoluteJoint* m_joint;
};

/// A slider driven up a slope at 10 m/s between the limits 0 and 20; 'l' and 'm' toggle
/// the limits and the motor, 's' reverses it.
class Prismatic : public Test {
  public:
    Prismatic() {
        pvBody* ground = CreateStandardGround(m_world);

        pvPolygonShape shape;
        shape.SetAsBox(2.0f, 0.5f);

        pvBodyDef bd;
        bd.type = pv_dynamicBody;
        bd.position.Set(-10.0f, 10.0f);
        // The 4 by 1 box stands upright. The slider locks the relative angle as well, so the box
        // keeps this pose on its way up the slope.
        bd.angle = 0.5f * pv_pi;
        bd.allowSleep = false;
        pvBody* body = m_world->CreateBody(&bd);
        body->CreateFixture(&shape, 5.0f);

        pvVec2 axis(2.0f, 1.0f);
        // The axis becomes about (0.894, 0.447). At unit length, limits and motor speed along it
        // read directly as distance and distance per second.
        axis.Normalize();

        pvPrismaticJointDef pjd;
        // Translation 0 is the body's place at this call, (-10, 10), and not the anchor. The upper
        // limit of 20 therefore ends the travel near (7.9, 18.9).
        pjd.Initialize(ground, body, pvVec2(0.0f, 0.0f), axis);
        pjd.motorSpeed = 10.0f;
        pjd.maxMotorForce = 10000.0f;
        pjd.enableMotor = true;
        pjd.lowerTranslation = 0.0f;
        pjd.upperTranslation = 20.0f;
        pjd.enableLimit = true;
        m_joint = static_cast<pvPrismaticJoint*>(m_world->CreateJoint(&pjd));
    }

    void Keyboard(unsigned char key) override {
        switch (key) {
            case 'l':
                m_joint->EnableLimit(!m_joint->IsLimitEnabled());
                break;
            case 'm':
                m_joint->EnableMotor(!m_joint->IsMotorEnabled());
                break;
            case 's':
                // Left alone, the motor ends up pressing the slider against a limit. Changing the
                // sign from 10 to -10 sends it back to the other one.
                m_joint->SetMotorSpeed(-m_joint->GetMotorSpeed());
                break;
            default:
                break;
        }
    }

    void Step(Settings* settings) override {
        Test::Step(settings);
        PrintLine("Keys: (l) limits, (m) motors, (s) speed");
        // The joint keeps the motor impulse of the last step, and the step rate turns it into a
        // force, so it is read after Test::Step.
        float32 force = m_joint->GetMotorForce(settings->hertz);
        PrintLine("Motor Force = %4.0f", double(force));
    }

    static Test* Create() { return new Prismatic; }

    pvPrismaticJoint* m_joint;
};

/// A motorised crank turns a follower that pushes a piston up and down its slider; the
/// slider's motor at speed 0 acts as friction ('f'), 'm' switches the crank motor.
class SliderCrank : public Test {
  public:
    SliderCrank() {
        pvBody* ground = CreateStandardGround(m_world);

        {
            // Each block hinges its new body to prevBody, and the crank and follower then take its
            // place, so the order of the blocks is the order of the chain.
            pvBody* prevBody = ground;

            // Crank
            {
                pvPolygonShape shape;
                shape.SetAsBox(0.5f, 2.0f);

                pvBodyDef bd;
                bd.type = pv_dynamicBody;
                bd.position.Set(0.0f, 7.0f);
                pvBody* body = m_world->CreateBody(&bd);
                body->CreateFixture(&shape, 2.0f);

                pvRevoluteJointDef rjd;
                // The hinges stand at y = 5, 9 and 17, which makes the crank 4 long and the
                // follower 8. The piston thus travels between 5 + 4 + 8 = 17, where it starts, and
                // 5 - 4 + 8 = 9.
                rjd.Initialize(prevBody, body, pvVec2(0.0f, 5.0f));
                rjd.motorSpeed = 1.0f * pv_pi;
                rjd.maxMotorTorque = 10000.0f;
                rjd.enableMotor = true;
                m_joint1 = static_cast<pvRevoluteJoint*>(m_world->CreateJoint(&rjd));

                prevBody = body;
            }

            // Follower
            {
                pvPolygonShape shape;
                shape.SetAsBox(0.5f, 4.0f);

                pvBodyDef bd;
                bd.type = pv_dynamicBody;
                bd.position.Set(0.0f, 13.0f);
                pvBody* body = m_world->CreateBody(&bd);
                body->CreateFixture(&shape, 2.0f);

                pvRevoluteJointDef rjd;
                rjd.Initialize(prevBody, body, pvVec2(0.0f, 9.0f));
                rjd.enableMotor = false;
                m_world->CreateJoint(&rjd);

                prevBody = body;
            }

            // Piston
            {
                pvPolygonShape shape;
                shape.SetAsBox(1.5f, 1.5f);

                pvBodyDef bd;
                bd.type = pv_dynamicBody;
                bd.fixedRotation = true;
                bd.position.Set(0.0f, 17.0f);
                pvBody* body = m_world->CreateBody(&bd);
                body->CreateFixture(&shape, 2.0f);

                pvRevoluteJointDef rjd;
                rjd.Initialize(prevBody, body, pvVec2(0.0f, 17.0f));
                m_world->CreateJoint(&rjd);

                pvPrismaticJointDef pjd;
                // This is the piston's second joint. The follower's hinge and this vertical slider
                // together turn the crank's circle into a straight stroke; no limit is set, since
                // the links already bound the travel.
                pjd.Initialize(ground, body, pvVec2(0.0f, 17.0f), pvVec2(0.0f, 1.0f));
                pjd.maxMotorForce = 1000.0f;
                pjd.enableMotor = true;
                m_joint2 = static_cast<pvPrismaticJoint*>(m_world->CreateJoint(&pjd));
            }

            // Payload
            {
                pvPolygonShape shape;
                shape.SetAsBox(1.5f, 1.5f);

                pvBodyDef bd;
                bd.type = pv_dynamicBody;
                // The payload has no joint. It drops 3 units, from a lower edge at 21.5 to the
                // piston's top at 18.5.
                bd.position.Set(0.0f, 23.0f);
                pvBody* body = m_world->CreateBody(&bd);
                body->CreateFixture(&shape, 2.0f);
            }
        }
    }

    void Keyboard(unsigned char key) override {
        switch (key) {
            case 'f':
                m_joint2->EnableMotor(!m_joint2->IsMotorEnabled());
                // A sleeping mechanism would not react to the new setting, so body B, here the
                // piston, is woken.
                m_joint2->GetBodyB()->SetAwake(true);
                break;
            case 'm':
                m_joint1->EnableMotor(!m_joint1->IsMotorEnabled());
                m_joint1->GetBodyB()->SetAwake(true);
                break;
            default:
                break;
        }
    }

    void Step(Settings* settings) override {
        Test::Step(settings);
        PrintLine("Keys: (f) toggle friction, (m) toggle motor");
        float32 torque = m_joint1->GetMotorTorque(settings->hertz);
        PrintLine("Motor Torque = %5.0f", double(torque));
    }

    static Test* Create() { return new SliderCrank; }

    pvRevoluteJoint* m_joint1;
    pvPrismaticJoint* m_joint2;
};

#endif
