// "Hovercar suspension": a box floats about 3 units over random bumpy ground. Every step a
// ray cast straight down from its underside measures the height; a spring force with
// velocity damping, plus a force that cancels gravity, holds it up. Keys push it sideways
// and upwards.
#ifndef TESTBED_HOVERCAR_SUSPENSION_H
#define TESTBED_HOVERCAR_SUSPENSION_H

#include <GL/gl.h>

#include <cfloat>
#include <cstdlib>

#include "../Test.h"
#include "collision/shapes/pvEdgeShape.h"
#include "collision/shapes/pvPolygonShape.h"
#include "dynamics/pvBody.h"
#include "dynamics/pvFixture.h"

/// Keeps the closest fixture a ray meets; every fixture counts.
class HovercarRayCastClosestCallback : public pvRayCastCallback {
  public:
    // Returning the hit's fraction cuts the ray off at that point, so a later call can only report
    // something nearer and the last point stored is the closest. Fixtures may be reported in any
    // order, so the first hit alone would not do.
    float32 ReportFixture(pvFixture* fixture, const pvVec2& point, const pvVec2& normal,
                          float32 fraction) override {
        PV_NOT_USED(fixture);
        PV_NOT_USED(normal);
        m_hit = true;
        m_point = point;
        return fraction;
    }

    bool m_hit = false;
    // Meaningful only once m_hit is true.
    pvVec2 m_point;
};

/// The hovercar over a run of random edges, with ten loose boxes.
class kavo_HovercarSuspension : public Test {
  public:
    enum {
        HOVER_LEFT = 0x1,
        HOVER_RIGHT = 0x2,
        HOVER_UP = 0x4,
    };

    /// Height the suspension holds the underside at (m).
    static constexpr float32 hoverHeight = 3.0f;

    kavo_HovercarSuspension() {
        {
            pvBodyDef bd;
            pvBody* ground = m_world->CreateBody(&bd);
            pvEdgeShape shape;
            pvVec2 previous(-60.0f, GroundHeight());
            // This makes 119 edges from x = -60 to 59. Each starts where the last one ended, so
            // the ground has no gaps.
            for (int32 x = -59; x <= 59; ++x) {
                pvVec2 next(float32(x), GroundHeight());
                shape.Set(previous, next);
                ground->CreateFixture(&shape, 0.0f);
                previous = next;
            }
        }

        pvFixtureDef fd;
        pvPolygonShape shape;
        // fd holds a pointer to shape, so each SetAsBox below changes what the next CreateFixture
        // builds: first the 4 by 1 hull, then the 1 by 1 boxes.
        fd.shape = &shape;
        fd.density = 1.0f;
        fd.friction = 0.8f;

        {
            pvBodyDef bd;
            bd.type = pv_dynamicBody;
            bd.position.Set(0.0f, 10.0f);
            // With the rotation fixed the hull stays level, so the local down direction used for
            // the ray is also down in the world.
            bd.fixedRotation = true;
            m_hovercarBody = m_world->CreateBody(&bd);
            shape.SetAsBox(2.0f, 0.5f);
            m_hovercarBody->CreateFixture(&fd);
        }

        shape.SetAsBox(0.5f, 0.5f);
        for (int32 i = 0; i < 10; ++i) {
            pvBodyDef bd;
            bd.type = pv_dynamicBody;
            bd.position.Set(0.0f, 15.0f);
            m_world->CreateBody(&bd)->CreateFixture(&fd);
        }

        m_controlState = 0;
    }

    // A key without a bit gives 0, which leaves the state unchanged in both handlers.
    void Keyboard(unsigned char key) override { m_controlState |= ControlBit(key); }
    void KeyboardUp(unsigned char key) override { m_controlState &= ~ControlBit(key); }

    void Step(Settings* settings) override {
        // The ray starts at the underside and is 4.5 long, more than hoverHeight. Between 3 and
        // 4.5 the height is still shown, but no lift acts.
        pvVec2 p1 = m_hovercarBody->GetWorldPoint(pvVec2(0.0f, -0.5f));
        pvVec2 p2 = m_hovercarBody->GetWorldPoint(pvVec2(0.0f, -5.0f));
        glColor3f(1.0f, 1.0f, 1.0f);
        glBegin(GL_LINES);
        glVertex2f(p1.x, p1.y);
        glVertex2f(p2.x, p2.y);
        glEnd();

        HovercarRayCastClosestCallback callback;
        m_world->RayCast(&callback, p1, p2);
        float32 distance = callback.m_hit ? (p1 - callback.m_point).Length() : FLT_MAX;

        const pvVec2 velocity = m_hovercarBody->GetLinearVelocity();
        const pvVec2 center = m_hovercarBody->GetWorldCenter();
        if (callback.m_hit && distance < hoverHeight) {
            // Looking a quarter second ahead damps the spring.
            distance += 0.25f * velocity.y;
            // At a height of 2.5 and rising at 4 m/s, the predicted height is 3.5 and the force 50
            // * (3 - 3.5) = -25, a downward pull. Falling at 4 m/s gives 1.5 and a lift of 75. The
            // readout below shows this predicted height.
            m_hovercarBody->ApplyForce(pvVec2(0.0f, 50.0f * (hoverHeight - distance)), center);
            // With the weight cancelled the spring comes to rest at hoverHeight instead of sagging
            // below it.
            m_hovercarBody->ApplyForce(-m_hovercarBody->GetMass() * m_world->GetGravity(), center);
        }

        pvVec2 control(0.0f, 0.0f);
        // With both keys held the value is 0x3, which matches neither case, so there is no
        // sideways push.
        switch (m_controlState & (HOVER_LEFT | HOVER_RIGHT)) {
            case HOVER_LEFT:
                if (velocity.x > -10.0f) {
                    control.x = -50.0f;
                }
                break;
            case HOVER_RIGHT:
                if (velocity.x < 10.0f) {
                    control.x = 50.0f;
                }
                break;
            default:
                break;
        }
        if ((m_controlState & HOVER_UP) != 0 && velocity.y < 10.0f) {
            control.y = 100.0f;
        }
        // The forces must be in place before Test::Step, which turns them into motion.
        m_hovercarBody->ApplyForce(control, center);

        Test::Step(settings);

        PrintLine("Press a/d to move left/right, w to fly upwards");
        if (distance != FLT_MAX) {
            PrintLine("Distance above ground: %.3f", double(distance));
        } else {
            PrintLine("Distance above ground: (out of range)");
        }
    }

    pvBody* GetHovercar() { return m_hovercarBody; }

    static Test* Create() { return new kavo_HovercarSuspension; }

  private:
    /// 2 r with r uniform in [0, 1) from the standard generator (rand / 2^31).
    static float32 GroundHeight() { return 2.0f * float32(double(std::rand()) / 2147483648.0); }

    static int ControlBit(unsigned char key) {
        switch (key) {
            case 'a':
                return HOVER_LEFT;
            case 'd':
                return HOVER_RIGHT;
            case 'w':
                return HOVER_UP;
            default:
                return 0;
        }
    }

    pvBody* m_hovercarBody;
    // The HOVER_ bits of the keys now held: the key handlers write them and Step reads them.
    int m_controlState;
};

#endif
