// A small car on sprung wheel joints driving over a long terrain with hills, a seesaw,
// a plank bridge over a gap, a stack of boxes and a ramp; the view follows the car.
#ifndef TESTBED_CAR_DEMO_H
#define TESTBED_CAR_DEMO_H

#include "../Test.h"
#include "collision/shapes/pvCircleShape.h"
#include "collision/shapes/pvEdgeShape.h"
#include "collision/shapes/pvPolygonShape.h"
#include "dynamics/joints/pvRevoluteJoint.h"
#include "dynamics/joints/pvWheelJoint.h"
#include "dynamics/pvBody.h"
#include "dynamics/pvFixture.h"

/// A car whose rear wheel motor is driven by 'a', 's' and 'd'; 'q' and 'e' soften and
/// stiffen the suspension.
class Car : public Test {
  public:
    // Lays the track from left to right, then sets the car near x = 0: flat from -20 to 20, hills
    // to 120, flat with the seesaw to 160, bridge to 200, flat with the boxes to 240, ramp to 250,
    // landing strip from 260 to 300. The later blocks repeat these positions as plain numbers, so
    // a change to a ground segment must be carried into them by hand. Keyboard and Step use the
    // pointers set here without a null check.
    Car() {
        // Set before the joints are made, because both wheel joint definitions read m_hz and
        // m_zeta.
        m_hz = 4.0f;
        m_zeta = 0.7f;
        m_speed = 50.0f;

        // Declared outside the block because the seesaw and both ends of the bridge are joined to
        // it.
        pvBody* ground = nullptr;
        {
            pvBodyDef bd;
            ground = m_world->CreateBody(&bd);

            pvEdgeShape shape;
            pvFixtureDef fd;
            fd.shape = &shape;
            fd.density = 0.0f;
            fd.friction = 0.6f;

            // One shape and one definition serve every segment, rewritten between calls, so this
            // relies on CreateFixture keeping its own copy of the shape.
            shape.Set(pvVec2(-20.0f, 0.0f), pvVec2(20.0f, 0.0f));
            ground->CreateFixture(&fd);

            // Rolling hills: the height table walked twice, one segment every 5 m.
            const float32 hs[10] = {0.25f, 1.0f, 4.0f, 0.0f, 0.0f, -1.0f, -2.0f, -2.0f, -1.25f, 0.0f};
            // x and y1 carry the end of one segment into the next, so the surface has no breaks:
            // (20, 0) to (25, 0.25), then to (30, 1). The table ends at 0, so the last hill meets
            // the flat at x = 120 without a step.
            float32 x = 20.0f, y1 = 0.0f;
            const float32 dx = 5.0f;
            for (int32 i = 0; i < 20; ++i) {
                float32 y2 = hs[i % 10];
                shape.Set(pvVec2(x, y1), pvVec2(x + dx, y2));
                ground->CreateFixture(&fd);
                y1 = y2;
                x += dx;
            }

            shape.Set(pvVec2(x, 0.0f), pvVec2(x + 40.0f, 0.0f));
            ground->CreateFixture(&fd);

            // The bridge below spans the 40 m gap from 160 to 200.
            x += 80.0f;
            shape.Set(pvVec2(x, 0.0f), pvVec2(x + 40.0f, 0.0f));
            ground->CreateFixture(&fd);

            x += 40.0f;
            shape.Set(pvVec2(x, 0.0f), pvVec2(x + 10.0f, 5.0f));
            ground->CreateFixture(&fd);

            // The ramp is 10 m long but x moves 20, which leaves a jump from the lip at (250, 5)
            // to the landing at (260, 0).
            x += 20.0f;
            shape.Set(pvVec2(x, 0.0f), pvVec2(x + 40.0f, 0.0f));
            ground->CreateFixture(&fd);

            // A wall 20 m high at x = 300 closes the track.
            x += 40.0f;
            shape.Set(pvVec2(x, 0.0f), pvVec2(x, 20.0f));
            ground->CreateFixture(&fd);
        }

        // Seesaw, limited to 8 degrees either way and set rocking.
        {
            pvBodyDef bd;
            bd.type = pv_dynamicBody;
            bd.position.Set(140.0f, 1.0f);
            pvBody* body = m_world->CreateBody(&bd);

            pvPolygonShape box;
            box.SetAsBox(10.0f, 0.25f);
            body->CreateFixture(&box, 1.0f);

            pvRevoluteJointDef jd;
            jd.Initialize(ground, body, body->GetPosition());
            // Joint angles are in radians: 8 degrees is about 0.14.
            jd.lowerAngle = -8.0f * pv_pi / 180.0f;
            jd.upperAngle = 8.0f * pv_pi / 180.0f;
            jd.enableLimit = true;
            m_world->CreateJoint(&jd);

            // The plank has mass 10 and a moment of inertia of about 333, so this starts it
            // turning at roughly 0.3 rad/s.
            body->ApplyAngularImpulse(100.0f);
        }

        // Plank bridge over the gap.
        {
            const int32 plankCount = 20;
            pvPolygonShape shape;
            shape.SetAsBox(1.0f, 0.125f);

            pvFixtureDef fd;
            fd.shape = &shape;
            fd.density = 1.0f;
            fd.friction = 0.6f;

            pvRevoluteJointDef jd;

            pvBody* prevBody = ground;
            for (int32 i = 0; i < plankCount; ++i) {
                pvBodyDef bd;
                bd.type = pv_dynamicBody;
                // Planks are 2 m wide with centres at 161, 163 up to 199, and sit half their
                // thickness below zero, so their tops are level with the road.
                bd.position.Set(161.0f + 2.0f * float32(i), -0.125f);
                pvBody* body = m_world->CreateBody(&bd);
                body->CreateFixture(&fd);

                // Each hinge lies on the left edge of its plank, where the previous one ends; the
                // first, at x = 160, holds the ground.
                jd.Initialize(prevBody, body, pvVec2(160.0f + 2.0f * float32(i), -0.125f));
                m_world->CreateJoint(&jd);

                prevBody = body;
            }

            // Closes the row at x = 200; without this hinge the bridge would hang from its left
            // end only.
            jd.Initialize(prevBody, ground, pvVec2(160.0f + 2.0f * float32(plankCount), -0.125f));
            m_world->CreateJoint(&jd);
        }

        // A stack of light boxes to drive into.
        {
            pvPolygonShape box;
            box.SetAsBox(0.5f, 0.5f);

            for (int32 i = 0; i < 5; ++i) {
                pvBodyDef bd;
                bd.type = pv_dynamicBody;
                bd.position.Set(230.0f, 0.5f + float32(i));
                pvBody* body = m_world->CreateBody(&bd);
                body->CreateFixture(&box, 0.5f);
            }
        }

        // The car.
        {
            pvPolygonShape chassis;
            pvVec2 vertices[6];
            // A convex outline listed counter-clockwise; the long slope from (1.5, 0) to (0, 0.9)
            // faces right, the car's front.
            vertices[0].Set(-1.5f, -0.5f);
            vertices[1].Set(1.5f, -0.5f);
            vertices[2].Set(1.5f, 0.0f);
            vertices[3].Set(0.0f, 0.9f);
            vertices[4].Set(-1.15f, 0.9f);
            vertices[5].Set(-1.5f, 0.2f);
            chassis.Set(vertices, 6);

            pvCircleShape circle;
            circle.m_radius = 0.4f;

            pvBodyDef bd;
            bd.type = pv_dynamicBody;
            bd.position.Set(0.0f, 1.0f);
            m_car = m_world->CreateBody(&bd);
            m_car->CreateFixture(&chassis, 1.0f);

            pvFixtureDef fd;
            fd.shape = &circle;
            fd.density = 1.0f;
            fd.friction = 0.9f;

            bd.position.Set(-1.0f, 0.35f);
            m_wheel1 = m_world->CreateBody(&bd);
            m_wheel1->CreateFixture(&fd);

            bd.position.Set(1.0f, 0.4f);
            m_wheel2 = m_world->CreateBody(&bd);
            m_wheel2->CreateFixture(&fd);

            pvWheelJointDef jd;
            pvVec2 axis(0.0f, 1.0f);

            // Anchored at the wheel's centre, so the wheel spins about itself while the spring
            // lets it move along the vertical axis.
            jd.Initialize(m_car, m_wheel1, m_wheel1->GetPosition(), axis);
            jd.motorSpeed = 0.0f;
            jd.maxMotorTorque = 20.0f;
            // With a target speed of 0, the running motor acts as a brake until a key is pressed,
            // limited to the torque above.
            jd.enableMotor = true;
            jd.frequencyHz = m_hz;
            jd.dampingRatio = m_zeta;
            m_spring1 = static_cast<pvWheelJoint*>(m_world->CreateJoint(&jd));

            // The front wheel rolls free: braking holds only the rear one.
            jd.Initialize(m_car, m_wheel2, m_wheel2->GetPosition(), axis);
            jd.motorSpeed = 0.0f;
            jd.maxMotorTorque = 10.0f;
            // jd still holds the rear wheel's settings, so the motor has to be turned off
            // explicitly.
            jd.enableMotor = false;
            jd.frequencyHz = m_hz;
            jd.dampingRatio = m_zeta;
            m_spring2 = static_cast<pvWheelJoint*>(m_world->CreateJoint(&jd));
        }
    }

    void Keyboard(unsigned char key) override {
        switch (key) {
            case 'a':
                // Positive speed turns the wheel counter-clockwise, which rolls the car left. The
                // speed stays set until another drive key changes it.
                m_spring1->SetMotorSpeed(m_speed);
                break;

            case 's':
                m_spring1->SetMotorSpeed(0.0f);
                break;

            case 'd':
                m_spring1->SetMotorSpeed(-m_speed);
                break;

            case 'q':
                // Stops at 0 so the frequency can't go negative: from 4, a fifth press changes
                // nothing. Both springs get the same value.
                m_hz = pvMax(0.0f, m_hz - 1.0f);
                m_spring1->SetSpringFrequencyHz(m_hz);
                m_spring2->SetSpringFrequencyHz(m_hz);
                break;

            case 'e':
                m_hz += 1.0f;
                m_spring1->SetSpringFrequencyHz(m_hz);
                m_spring2->SetSpringFrequencyHz(m_hz);
                break;
        }
    }

    void Step(Settings* settings) override {
        PrintLine("Keys: left = a, brake = s, right = d, hz down = q, hz up = e");
        PrintLine("frequency = %g hz, damping ratio = %g", double(m_hz), double(m_zeta));

        // Only x follows the car; the height of the view stays where the user put it.
        settings->viewCenter.x = m_car->GetPosition().x;
        // Runs after the view centre is set, so the frame uses it; the car position read above is
        // the one the previous step left.
        Test::Step(settings);
    }

    static Test* Create() { return new Car; }

    // The bodies and joints belong to m_world; these are plain pointers into it.
    pvBody* m_car;
    pvBody* m_wheel1;
    pvBody* m_wheel2;

    float32 m_hz;
    float32 m_zeta;
    // Wheel speed in rad/s, with the sign chosen by the key; 50 on a 0.4 m wheel is 20 m/s without
    // slip.
    float32 m_speed;
    // The rear joint, the one Keyboard drives; m_spring2 is the front one and only has its
    // frequency changed.
    pvWheelJoint* m_spring1;
    pvWheelJoint* m_spring2;
};

#endif
