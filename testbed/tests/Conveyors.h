// "Conveyor belts": surfaces that move without moving. Each conveyor fixture carries a
// surface speed and the range of outward-normal angles it applies to; before each contact
// is solved, the scene sets the contact's tangent speed to the sum of the speeds of the
// surfaces that face each other there. Two wavy chain belts carry boxes in opposite
// directions; a wheel and a trapezoid drive themselves along by moving their undersides.
#ifndef TESTBED_CONVEYORS_H
#define TESTBED_CONVEYORS_H

#include <cmath>

#include "../Test.h"
#include "collision/shapes/pvChainShape.h"
#include "collision/shapes/pvCircleShape.h"
#include "collision/shapes/pvPolygonShape.h"
#include "dynamics/contacts/pvContact.h"
#include "dynamics/pvBody.h"
#include "dynamics/pvFixture.h"

/// A moving surface: the speed (m/s) of the fixture's surface wherever its outward normal,
/// in the body's frame, points strictly between minAngle and maxAngle (rad).
struct ConveyorSurface {
    float32 minAngle;
    float32 maxAngle;
    float32 surfaceSpeed;
};

/// A self-driving wheel and trapezoid, two belts and a pile of boxes in a closed room.
class kavo_Conveyors : public Test {
  public:
    kavo_Conveyors() {
        // The wheel's and the trapezoid's records cover only surfaces facing down.
        m_wheelSurface = {-0.75f * pv_pi, -0.25f * pv_pi, 0.0f};
        m_trapezoidSurface = {-0.75f * pv_pi, -0.25f * pv_pi, 0.0f};
        m_upperBelt = {-pv_pi, pv_pi, 6.0f};
        m_lowerBelt = {-pv_pi, pv_pi, -4.0f};

        {
            pvBodyDef bd;
            bd.type = pv_dynamicBody;
            bd.position.Set(-5.0f, 10.0f);
            m_wheelBody = m_world->CreateBody(&bd);
            pvCircleShape circle;
            circle.m_radius = 2.0f;
            pvFixtureDef fd;
            fd.shape = &circle;
            fd.density = 1.0f;
            fd.friction = 0.8f;
            fd.userData = &m_wheelSurface;
            m_wheelBody->CreateFixture(&fd);
        }

        pvBody* trapezoid = nullptr;
        {
            pvBodyDef bd;
            bd.type = pv_dynamicBody;
            bd.position.Set(5.0f, 10.0f);
            trapezoid = m_world->CreateBody(&bd);
            pvVec2 vertices[4] = {pvVec2(-2.4f, -2.0f), pvVec2(2.4f, -2.0f), pvVec2(2.0f, 2.0f), pvVec2(-2.0f, 2.0f)};
            pvPolygonShape shape;
            shape.Set(vertices, 4);
            pvFixtureDef fd;
            fd.shape = &shape;
            fd.density = 1.0f;
            fd.friction = 0.8f;
            fd.userData = &m_trapezoidSurface;
            trapezoid->CreateFixture(&fd);
        }

        pvBody* frame = nullptr;
        {
            pvBodyDef bd;
            frame = m_world->CreateBody(&bd);
            pvPolygonShape shape;
            pvFixtureDef fd;
            fd.shape = &shape;
            fd.friction = 0.8f;
            struct Box {
                float32 hx, hy;
                pvVec2 center;
            } room[] = {
                {20.0f, 1.0f, pvVec2(0.0f, 0.0f)},
                {20.0f, 1.0f, pvVec2(0.0f, 40.0f)},
                {1.0f, 20.0f, pvVec2(-20.0f, 20.0f)},
                {1.0f, 20.0f, pvVec2(20.0f, 20.0f)},
            };
            for (const Box& b : room) {
                shape.SetAsBox(b.hx, b.hy, b.center, 0.0f);
                frame->CreateFixture(&fd);
            }
        }

        // Both drive themselves, so neither may fall asleep; the wheel slides on its underside.
        m_wheelBody->SetSleepingAllowed(false);
        m_wheelBody->SetAwake(true);
        trapezoid->SetSleepingAllowed(false);
        trapezoid->SetAwake(true);
        m_wheelBody->SetFixedRotation(true);

        // The belts: open wavy chains, the lower one the upper moved right and down by 10.
        {
            pvVec2 points[30];
            for (int32 i = 0; i < 30; ++i) {
                float32 x = float32(i - 19);
                points[i].Set(x, 30.0f + 0.5f * std::sin(x));
            }
            AddBelt(frame, points, &m_upperBelt);
            for (pvVec2& p : points) {
                p += pvVec2(10.0f, -10.0f);
            }
            AddBelt(frame, points, &m_lowerBelt);
        }

        {
            pvPolygonShape shape;
            shape.SetAsBox(0.4f, 0.5f);
            pvFixtureDef fd;
            fd.shape = &shape;
            fd.density = 3.0f;
            fd.friction = 0.9f;
            for (int32 i = 0; i < 25; ++i) {
                pvBodyDef bd;
                bd.type = pv_dynamicBody;
                bd.position.Set(std::fmod(float32(i), 5.0f) - 18.5f, float32(i) / 6.0f + 32.5f);
                m_world->CreateBody(&bd)->CreateFixture(&fd);
            }
        }
    }

    void Keyboard(unsigned char key) override {
        switch (key) {
            case 'q':
                m_wheelSurface.surfaceSpeed = -5.0f;
                break;
            case 'e':
                m_wheelSurface.surfaceSpeed = 5.0f;
                break;
            case 'a':
                m_trapezoidSurface.surfaceSpeed = -5.0f;
                break;
            case 'd':
                m_trapezoidSurface.surfaceSpeed = 5.0f;
                break;
            case 'w':
                m_wheelBody->ApplyLinearImpulse(pvVec2(0.0f, 150.0f), m_wheelBody->GetWorldCenter());
                break;
            default:
                break;
        }
    }

    void KeyboardUp(unsigned char key) override {
        switch (key) {
            case 'q':
            case 'e':
                m_wheelSurface.surfaceSpeed = 0.0f;
                break;
            case 'a':
            case 'd':
                m_trapezoidSurface.surfaceSpeed = 0.0f;
                break;
            default:
                break;
        }
    }

    /// Sets the tangent speed of every contact from the conveyor surfaces that face each
    /// other there. This replaces the harness's capture of contact points.
    void PreSolve(pvContact* contact, const pvManifold* oldManifold) override {
        PV_NOT_USED(oldManifold);
        pvWorldManifold worldManifold;
        contact->GetWorldManifold(&worldManifold);
        pvVec2 normal = worldManifold.normal;

        float32 speed = 0.0f;
        speed += SurfaceSpeed(contact->GetFixtureA(), normal);
        speed += SurfaceSpeed(contact->GetFixtureB(), -normal);
        contact->SetTangentSpeed(speed);
    }

    void Step(Settings* settings) override {
        PrintLine("Use q/w/e to control circle, a/d to control polygon");
        Test::Step(settings);
    }

    pvBody* GetWheel() { return m_wheelBody; }

    static Test* Create() { return new kavo_Conveyors; }

  private:
    void AddBelt(pvBody* frame, const pvVec2* points, ConveyorSurface* surface) {
        pvChainShape chain;
        chain.CreateChain(points, 30);
        pvFixtureDef fd;
        fd.shape = &chain;
        fd.friction = 0.9f;
        fd.userData = surface;
        frame->CreateFixture(&fd);
    }

    /// The fixture's surface speed where its outward normal is the world vector outward;
    /// 0 for a fixture that is no conveyor or faces another way there.
    static float32 SurfaceSpeed(pvFixture* fixture, const pvVec2& outward) {
        const auto* surface = static_cast<const ConveyorSurface*>(fixture->GetUserData());
        if (surface == nullptr) {
            return 0.0f;
        }
        pvVec2 local = fixture->GetBody()->GetLocalVector(outward);
        float32 angle = std::atan2(local.y, local.x);
        return (surface->minAngle < angle && angle < surface->maxAngle) ? surface->surfaceSpeed : 0.0f;
    }

    ConveyorSurface m_wheelSurface;
    ConveyorSurface m_trapezoidSurface;
    ConveyorSurface m_upperBelt;
    ConveyorSurface m_lowerBelt;
    pvBody* m_wheelBody;
};

#endif
