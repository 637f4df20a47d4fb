// A walking linkage: a motorised crank on a chassis drives six legs, each two triangles
// held to each other and to the crank by soft distance joints and hinged to the chassis.
#ifndef TESTBED_WALKER_DEMO_H
#define TESTBED_WALKER_DEMO_H

#include "../Test.h"
#include "collision/shapes/pvCircleShape.h"
#include "collision/shapes/pvEdgeShape.h"
#include "collision/shapes/pvPolygonShape.h"
#include "dynamics/joints/pvDistanceJoint.h"
#include "dynamics/joints/pvRevoluteJoint.h"
#include "dynamics/pvBody.h"
#include "dynamics/pvFixture.h"

/// The walker among pebbles between two walls; 'a' and 'd' turn the crank one way or
/// the other, 's' holds it, 'm' switches the motor on and off.
class Orvand : public Test {
  public:
    Orvand() {
        m_offset.Set(0.0f, 8.0f);
        m_motorSpeed = 2.0f;
        m_motorOn = true;
        pvVec2 pivot(0.0f, 0.8f);

        // Floor and two walls.
        {
            pvBodyDef bd;
            pvBody* ground = m_world->CreateBody(&bd);

            pvEdgeShape shape;
            shape.Set(pvVec2(-50.0f, 0.0f), pvVec2(50.0f, 0.0f));
            ground->CreateFixture(&shape, 0.0f);

            shape.Set(pvVec2(-50.0f, 0.0f), pvVec2(-50.0f, 10.0f));
            ground->CreateFixture(&shape, 0.0f);

            shape.Set(pvVec2(50.0f, 0.0f), pvVec2(50.0f, 10.0f));
            ground->CreateFixture(&shape, 0.0f);
        }

        // Pebbles to walk over.
        for (int32 i = 0; i < 40; ++i) {
            pvCircleShape shape;
            shape.m_radius = 0.25f;

            pvBodyDef bd;
            bd.type = pv_dynamicBody;
            bd.position.Set(-40.0f + 2.0f * float32(i), 0.5f);

            pvBody* body = m_world->CreateBody(&bd);
            body->CreateFixture(&shape, 1.0f);
        }

        // The machine's parts share a negative group, so they never touch each other.
        {
            pvPolygonShape shape;
            shape.SetAsBox(2.5f, 1.0f);

            pvFixtureDef fd;
            fd.density = 1.0f;
            fd.shape = &shape;
            fd.filter.groupIndex = -1;
            pvBodyDef bd;
            bd.type = pv_dynamicBody;
            bd.position = pivot + m_offset;
            m_chassis = m_world->CreateBody(&bd);
            m_chassis->CreateFixture(&fd);
        }

        {
            pvCircleShape shape;
            shape.m_radius = 1.6f;

            pvFixtureDef fd;
            fd.density = 1.0f;
            fd.shape = &shape;
            fd.filter.groupIndex = -1;
            pvBodyDef bd;
            bd.type = pv_dynamicBody;
            bd.position = pivot + m_offset;
            m_wheel = m_world->CreateBody(&bd);
            m_wheel->CreateFixture(&fd);
        }

        {
            pvRevoluteJointDef jd;
            jd.Initialize(m_wheel, m_chassis, pivot + m_offset);
            jd.collideConnected = false;
            jd.motorSpeed = m_motorSpeed;
            jd.maxMotorTorque = 400.0f;
            jd.enableMotor = m_motorOn;
            m_motorJoint = static_cast<pvRevoluteJoint*>(m_world->CreateJoint(&jd));
        }

        pvVec2 wheelAnchor = pivot + pvVec2(0.0f, -0.8f);

        // Three pairs of legs, each pair built against the crank turned a further 120
        // degrees, so that the pairs step one after the other.
        const float32 thirdTurn = 120.0f * pv_pi / 180.0f;
        CreateLeg(-1.0f, wheelAnchor);
        CreateLeg(1.0f, wheelAnchor);

        m_wheel->SetTransform(m_wheel->GetPosition(), thirdTurn);
        CreateLeg(-1.0f, wheelAnchor);
        CreateLeg(1.0f, wheelAnchor);

        m_wheel->SetTransform(m_wheel->GetPosition(), -thirdTurn);
        CreateLeg(-1.0f, wheelAnchor);
        CreateLeg(1.0f, wheelAnchor);
    }

    /// One leg on side s (-1 left, 1 right): two triangles tied by four soft distance
    /// joints, to each other and to the crank, and hinged to the chassis.
    void CreateLeg(float32 s, const pvVec2& wheelAnchor) {
        pvVec2 p1(5.4f * s, -6.1f);
        pvVec2 p2(7.2f * s, -1.2f);
        pvVec2 p3(4.3f * s, -1.9f);
        pvVec2 p4(3.1f * s, 0.8f);
        pvVec2 p5(6.0f * s, 1.5f);
        pvVec2 p6(2.5f * s, 3.7f);

        pvFixtureDef fd1, fd2;
        fd1.filter.groupIndex = -1;
        fd2.filter.groupIndex = -1;
        fd1.density = 1.0f;
        fd2.density = 1.0f;

        // Both mirror images wind the same way.
        pvPolygonShape poly1, poly2;
        if (s > 0.0f) {
            pvVec2 vertices[3];

            vertices[0] = p1;
            vertices[1] = p2;
            vertices[2] = p3;
            poly1.Set(vertices, 3);

            vertices[0].SetZero();
            vertices[1] = p5 - p4;
            vertices[2] = p6 - p4;
            poly2.Set(vertices, 3);
        } else {
            pvVec2 vertices[3];

            vertices[0] = p1;
            vertices[1] = p3;
            vertices[2] = p2;
            poly1.Set(vertices, 3);

            vertices[0].SetZero();
            vertices[1] = p6 - p4;
            vertices[2] = p5 - p4;
            poly2.Set(vertices, 3);
        }

        fd1.shape = &poly1;
        fd2.shape = &poly2;

        pvBodyDef bd1, bd2;
        bd1.type = pv_dynamicBody;
        bd2.type = pv_dynamicBody;
        bd1.position = m_offset;
        bd2.position = p4 + m_offset;

        bd1.angularDamping = 10.0f;
        bd2.angularDamping = 10.0f;

        pvBody* body1 = m_world->CreateBody(&bd1);
        pvBody* body2 = m_world->CreateBody(&bd2);

        body1->CreateFixture(&fd1);
        body2->CreateFixture(&fd2);

        pvDistanceJointDef djd;

        // Springs stiff and damped enough to act as the leg's rods.
        djd.dampingRatio = 0.5f;
        djd.frequencyHz = 10.0f;

        djd.Initialize(body1, body2, p2 + m_offset, p5 + m_offset);
        m_world->CreateJoint(&djd);

        djd.Initialize(body1, body2, p3 + m_offset, p4 + m_offset);
        m_world->CreateJoint(&djd);

        djd.Initialize(body1, m_wheel, p3 + m_offset, wheelAnchor + m_offset);
        m_world->CreateJoint(&djd);

        djd.Initialize(body2, m_wheel, p6 + m_offset, wheelAnchor + m_offset);
        m_world->CreateJoint(&djd);

        pvRevoluteJointDef rjd;
        rjd.Initialize(body2, m_chassis, p4 + m_offset);
        m_world->CreateJoint(&rjd);
    }

    void Keyboard(unsigned char key) override {
        switch (key) {
            case 'a':
                m_motorJoint->SetMotorSpeed(-m_motorSpeed);
                break;

            case 's':
                m_motorJoint->SetMotorSpeed(0.0f);
                break;

            case 'd':
                m_motorJoint->SetMotorSpeed(m_motorSpeed);
                break;

            case 'm':
                m_motorJoint->EnableMotor(!m_motorJoint->IsMotorEnabled());
                break;
        }
    }

    void Step(Settings* settings) override {
        PrintLine("Keys: left = a, brake = s, right = d, toggle motor = m");
        Test::Step(settings);
    }

    static Test* Create() { return new Orvand; }

    pvVec2 m_offset;
    pvBody* m_chassis;
    pvBody* m_wheel;
    pvRevoluteJoint* m_motorJoint;
    bool m_motorOn;
    float32 m_motorSpeed;
};

#endif
