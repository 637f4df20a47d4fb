// "Top-down car race": a car seen from above on a track loaded from racetrack.json. Gravity
// is off; each step the scene gives every tyre its own grip (lateral impulse, drive force,
// drag, angular damping) and steers the front tyres by moving their joint limits. Fixtures
// named "water" slow the tyres that touch them, bodies named "barrel" are held on the ground
// by friction joints, and the view follows the car.
#ifndef TESTBED_TOPDOWN_CAR_RACE_TRACK_H
#define TESTBED_TOPDOWN_CAR_RACE_TRACK_H

#include <set>
#include <vector>

#include "../Test.h"
#include "collision/shapes/pvPolygonShape.h"
#include "dynamics/contacts/pvContact.h"
#include "dynamics/joints/pvFrictionJoint.h"
#include "dynamics/joints/pvRevoluteJoint.h"
#include "dynamics/pvBody.h"
#include "dynamics/pvFixture.h"
#include "pvJson.h"

/// Bits of the race car's control state.
enum {
    TDC_LEFT = 0x1,
    TDC_RIGHT = 0x2,
    TDC_UP = 0x4,
    TDC_DOWN = 0x8,
};

/// Kinds of fixture user data in the race scene.
enum {
    FUD_GROUND_AREA = 0,
    FUD_CAR_TIRE = 1,
};

/// Base of the race scene's fixture user data; deleted through this class.
class FixtureUserDataR {
  public:
    explicit FixtureUserDataR(int type) : m_type(type) {}
    virtual ~FixtureUserDataR() {}
    virtual int getType() { return m_type; }

  protected:
    int m_type;
};

/// Marks a tyre's fixture.
class CarTireFUDR : public FixtureUserDataR {
  public:
    CarTireFUDR() : FixtureUserDataR(FUD_CAR_TIRE) {}
};

/// A ground area (the track's "water"): what it does to the grip of a tyre on it.
class GroundAreaFUDR : public FixtureUserDataR {
  public:
    GroundAreaFUDR(float32 tractionFactor, float32 dragFactor)
        : FixtureUserDataR(FUD_GROUND_AREA), m_tractionFactor(tractionFactor), m_dragFactor(dragFactor) {}

    float32 m_tractionFactor;
    float32 m_dragFactor;
};

/// Frees the user data of every fixture the world destroys with its body. Joints are
/// handled as the harness handles them, so a mouse joint destroyed with its body is forgotten.
class MyDestructionListenerR : public DestructionListener {
  public:
    void SayGoodbye(pvFixture* fixture) override {
        delete static_cast<FixtureUserDataR*>(fixture->GetUserData());
        fixture->SetUserData(nullptr);
    }
    using DestructionListener::SayGoodbye;
};

/// One tyre: its body and its grip, which depends on the ground areas it touches.
class TDRTire {
  public:
    /// A dynamic body at the origin with a 1 x 2.5 box (density 1) whose fixture is marked a tyre.
    explicit TDRTire(pvWorld* world) {
        pvBodyDef bd;
        bd.type = pv_dynamicBody;
        m_body = world->CreateBody(&bd);

        pvPolygonShape shape;
        shape.SetAsBox(0.5f, 1.25f);
        pvFixture* fixture = m_body->CreateFixture(&shape, 1.0f);
        fixture->SetUserData(new CarTireFUDR);

        m_body->SetUserData(this);
    }

    void setCharacteristics(float32 maxForwardSpeed, float32 maxBackwardSpeed, float32 maxDriveForce,
                            float32 maxLateralImpulse) {
        m_maxForwardSpeed = maxForwardSpeed;
        m_maxBackwardSpeed = maxBackwardSpeed;
        m_maxDriveForce = maxDriveForce;
        m_maxLateralImpulse = maxLateralImpulse;
    }

    void addGroundArea(GroundAreaFUDR* ga) {
        m_groundAreas.insert(ga);
        updateTraction();
    }
    void removeGroundArea(GroundAreaFUDR* ga) {
        m_groundAreas.erase(ga);
        updateTraction();
    }

    /// Traction and drag from the strongest of the areas touched; 1 and 1 on plain ground.
    void updateTraction() {
        if (m_groundAreas.empty()) {
            m_traction = 1.0f;
            m_drag = 1.0f;
            return;
        }
        m_traction = 0.0f;
        m_drag = 1.0f;
        for (GroundAreaFUDR* ga : m_groundAreas) {
            m_traction = pvMax(m_traction, ga->m_tractionFactor);
            m_drag = pvMax(m_drag, ga->m_dragFactor);
        }
    }

    /// Velocity across the tyre (along its local x axis).
    pvVec2 getLateralVelocity() const {
        pvVec2 right = m_body->GetWorldVector(pvVec2(1.0f, 0.0f));
        return pvDot(right, m_body->GetLinearVelocity()) * right;
    }
    /// Velocity along the tyre (its local y axis).
    pvVec2 getForwardVelocity() const {
        pvVec2 forward = m_body->GetWorldVector(pvVec2(0.0f, 1.0f));
        return pvDot(forward, m_body->GetLinearVelocity()) * forward;
    }

    /// Angular damping and rolling drag.
    void updateFriction() {
        m_body->ApplyAngularImpulse(0.1f * m_traction * m_body->GetInertia() * -m_body->GetAngularVelocity());

        pvVec2 forwardVelocity = getForwardVelocity();
        float32 speed = forwardVelocity.Length();
        if (speed >= pv_epsilon) {
            pvVec2 direction = (1.0f / speed) * forwardVelocity;
            float32 dragMagnitude = -0.25f * speed;
            m_body->ApplyForce(m_traction * m_drag * dragMagnitude * direction, m_body->GetWorldCenter());
        }
    }

    /// Drive force towards the speed the pedals ask for, and the grip that kills sideways sliding.
    void updateDrive(int controlState) {
        float32 desiredSpeed = 0.0f;
        switch (controlState & (TDC_UP | TDC_DOWN)) {
            case TDC_UP:
                desiredSpeed = m_maxForwardSpeed;
                break;
            case TDC_DOWN:
                desiredSpeed = m_maxBackwardSpeed;
                break;
            default:
                break;
        }

        pvVec2 forward = m_body->GetWorldVector(pvVec2(0.0f, 1.0f));
        float32 currentSpeed = pvDot(getForwardVelocity(), forward);

        float32 force = 0.0f;
        if ((controlState & (TDC_UP | TDC_DOWN)) != 0) {
            if (desiredSpeed > currentSpeed) {
                force = m_maxDriveForce;
            } else if (desiredSpeed < currentSpeed) {
                force = -0.5f * m_maxDriveForce;
            }
        }

        pvVec2 driveImpulse = LimitLength((force / 60.0f) * forward, m_maxLateralImpulse);

        pvVec2 lateralImpulse = m_body->GetMass() * -getLateralVelocity();
        lateralImpulse = LimitLength(lateralImpulse, m_maxLateralImpulse * pvMax(0.5f, currentSpeed / 60.0f));

        pvVec2 impulse = LimitLength(lateralImpulse + driveImpulse, m_maxLateralImpulse);
        m_body->ApplyLinearImpulse(m_traction * impulse, m_body->GetWorldCenter());
    }

    /// v shortened to maxLength when longer.
    static pvVec2 LimitLength(const pvVec2& v, float32 maxLength) {
        float32 length = v.Length();
        return length > maxLength ? (maxLength / length) * v : v;
    }

    pvBody* m_body;
    float32 m_maxForwardSpeed = 300.0f;
    float32 m_maxBackwardSpeed = -40.0f;
    float32 m_maxDriveForce = 950.0f;
    float32 m_maxLateralImpulse = 9.0f;
    std::set<GroundAreaFUDR*> m_groundAreas;
    float32 m_traction = 1.0f;
    float32 m_drag = 1.0f;
};

/// The car: a body with four tyres on revolute joints whose limits steer the front pair.
class TDRCar {
  public:
    /// Largest steering angle (35 degrees, rad).
    static constexpr float32 lockAngle = 0.6108652f;
    /// Largest steering change per step (320 degrees per second at 60 steps, rad).
    static constexpr float32 turnPerStep = 0.09308422f;

    explicit TDRCar(pvWorld* world) {
        pvBodyDef bd;
        bd.type = pv_dynamicBody;
        bd.angularDamping = 5.0f;
        m_body = world->CreateBody(&bd);

        pvVec2 vertices[8];
        vertices[0].Set(1.5f, 0.0f);
        vertices[1].Set(3.0f, 2.5f);
        vertices[2].Set(2.8f, 5.5f);
        vertices[3].Set(1.0f, 10.0f);
        vertices[4].Set(-1.0f, 10.0f);
        vertices[5].Set(-2.8f, 5.5f);
        vertices[6].Set(-3.0f, 2.5f);
        vertices[7].Set(-1.5f, 0.0f);
        pvPolygonShape shape;
        shape.Set(vertices, 8);
        m_body->CreateFixture(&shape, 0.1f);

        // Every tyre hangs on a joint whose limits are closed on one angle.
        pvRevoluteJointDef jd;
        jd.bodyA = m_body;
        jd.enableLimit = true;
        jd.lowerAngle = 0.0f;
        jd.upperAngle = 0.0f;
        jd.localAnchorB.SetZero();

        const float32 maxForwardSpeed = 300.0f;
        const float32 maxBackwardSpeed = -40.0f;
        const float32 backTireMaxDriveForce = 950.0f;
        const float32 frontTireMaxDriveForce = 400.0f;
        const float32 maxLateralImpulse = 9.0f;

        struct Place {
            pvVec2 anchor;
            float32 driveForce;
        } places[4] = {
            {pvVec2(-3.0f, 0.75f), backTireMaxDriveForce},
            {pvVec2(3.0f, 0.75f), backTireMaxDriveForce},
            {pvVec2(-3.0f, 8.5f), frontTireMaxDriveForce},
            {pvVec2(3.0f, 8.5f), frontTireMaxDriveForce},
        };
        pvRevoluteJoint* joints[4];
        for (int i = 0; i < 4; ++i) {
            TDRTire* tire = new TDRTire(world);
            tire->setCharacteristics(maxForwardSpeed, maxBackwardSpeed, places[i].driveForce, maxLateralImpulse);
            jd.bodyB = tire->m_body;
            jd.localAnchorA = places[i].anchor;
            joints[i] = static_cast<pvRevoluteJoint*>(world->CreateJoint(&jd));
            m_tires.push_back(tire);
        }
        m_frontLeftJoint = joints[2];
        m_frontRightJoint = joints[3];
    }

    /// Destroys the tyres' bodies (the world's destruction listener frees their fixture data).
    ~TDRCar() {
        for (TDRTire* tire : m_tires) {
            m_body->GetWorld()->DestroyBody(tire->m_body);
            delete tire;
        }
    }

    void update(int controlState) {
        for (TDRTire* tire : m_tires) {
            tire->updateFriction();
        }
        for (TDRTire* tire : m_tires) {
            tire->updateDrive(controlState);
        }

        float32 desiredAngle = 0.0f;
        switch (controlState & (TDC_LEFT | TDC_RIGHT)) {
            case TDC_LEFT:
                desiredAngle = lockAngle;
                break;
            case TDC_RIGHT:
                desiredAngle = -lockAngle;
                break;
            default:
                break;
        }
        float32 angleNow = m_frontLeftJoint->GetJointAngle();
        float32 angleToTurn = pvClamp(desiredAngle - angleNow, -turnPerStep, turnPerStep);
        float32 newAngle = angleNow + angleToTurn;
        m_frontLeftJoint->SetLimits(newAngle, newAngle);
        m_frontRightJoint->SetLimits(newAngle, newAngle);
    }

    pvBody* m_body;
    std::vector<TDRTire*> m_tires;
    pvRevoluteJoint* m_frontLeftJoint;
    pvRevoluteJoint* m_frontRightJoint;
};

/// The race: the track document, the car, and a camera that follows it.
class kavo_TopdownCarRaceTrack : public Test {
  public:
    kavo_TopdownCarRaceTrack() {
        {
            pvJson json;
            pvWorld* track = json.readFromFile("racetrack.json");
            if (track != nullptr) {
                delete m_world;
                m_world = track;
                m_world->SetContactListener(this);
                m_world->SetDebugDraw(&m_debugDraw);
                pvBodyDef bd;
                m_groundBody = m_world->CreateBody(&bd);
            }
            // Without the document the base world stays: an empty plane.

            std::vector<pvBody*> barrels;
            json.getBodiesByName("barrel", barrels);
            for (pvBody* barrel : barrels) {
                pvFrictionJointDef jd;
                jd.bodyA = m_groundBody;
                jd.bodyB = barrel;
                jd.localAnchorA.SetZero();
                jd.localAnchorB.SetZero();
                jd.maxForce = 400.0f;
                jd.maxTorque = 400.0f;
                jd.collideConnected = true;
                m_world->CreateJoint(&jd);
            }

            std::vector<pvFixture*> water;
            json.getFixturesByName("water", water);
            for (pvFixture* fixture : water) {
                fixture->SetUserData(new GroundAreaFUDR(1.0f, 30.0f));
            }
        }

        m_world->SetGravity(pvVec2(0.0f, 0.0f));
        m_raceListener.m_test = this;
        m_world->SetDestructionListener(&m_raceListener);

        m_car = new TDRCar(m_world);
        m_controlState = 0;
    }

    /// Frees the car and then every remaining body, so that the destruction listener frees
    /// the user data of every fixture left (the ground areas).
    ~kavo_TopdownCarRaceTrack() override {
        delete m_car;
        m_car = nullptr;
        while (pvBody* body = m_world->GetBodyList()) {
            if (body == m_groundBody) {
                m_groundBody = nullptr;
            }
            m_world->DestroyBody(body);
        }
    }

    void Keyboard(unsigned char key) override {
        switch (key) {
            case 'a':
                m_controlState |= TDC_LEFT;
                break;
            case 'd':
                m_controlState |= TDC_RIGHT;
                break;
            case 'w':
                m_controlState |= TDC_UP;
                break;
            case 's':
                m_controlState |= TDC_DOWN;
                break;
            default:
                break;
        }
    }

    void KeyboardUp(unsigned char key) override {
        switch (key) {
            case 'a':
                m_controlState &= ~TDC_LEFT;
                break;
            case 'd':
                m_controlState &= ~TDC_RIGHT;
                break;
            case 'w':
                m_controlState &= ~TDC_UP;
                break;
            case 's':
                m_controlState &= ~TDC_DOWN;
                break;
            default:
                break;
        }
    }

    void BeginContact(pvContact* contact) override { handleContact(contact, true); }
    void EndContact(pvContact* contact) override { handleContact(contact, false); }

    void Step(Settings* settings) override {
        m_car->update(m_controlState);

        Test::Step(settings);

        pvVec2 lookAt = m_car->m_body->GetPosition() + 0.25f * m_car->m_body->GetLinearVelocity();
        settings->viewCenter = 0.9f * settings->viewCenter + 0.1f * lookAt;

        PrintLine("Press w/a/s/d to control the car");
        PrintLine("Speed: %.2f", double(GetCarSpeed()));
    }

    /// The car body's speed along its own forward axis, unsigned.
    float32 GetCarSpeed() const {
        pvVec2 forward = m_car->m_body->GetWorldVector(pvVec2(0.0f, 1.0f));
        return pvAbs(pvDot(forward, m_car->m_body->GetLinearVelocity()));
    }

    TDRCar* GetCar() { return m_car; }
    int GetControlState() const { return m_controlState; }

    static Test* Create() { return new kavo_TopdownCarRaceTrack; }

  private:
    /// A tyre meeting or leaving a ground area updates the tyre's grip.
    void handleContact(pvContact* contact, bool began) {
        auto* a = static_cast<FixtureUserDataR*>(contact->GetFixtureA()->GetUserData());
        auto* b = static_cast<FixtureUserDataR*>(contact->GetFixtureB()->GetUserData());
        if (a == nullptr || b == nullptr) {
            return;
        }
        pvFixture* tireFixture = nullptr;
        GroundAreaFUDR* area = nullptr;
        if (a->getType() == FUD_CAR_TIRE && b->getType() == FUD_GROUND_AREA) {
            tireFixture = contact->GetFixtureA();
            area = static_cast<GroundAreaFUDR*>(b);
        } else if (a->getType() == FUD_GROUND_AREA && b->getType() == FUD_CAR_TIRE) {
            tireFixture = contact->GetFixtureB();
            area = static_cast<GroundAreaFUDR*>(a);
        } else {
            return;
        }
        auto* tire = static_cast<TDRTire*>(tireFixture->GetBody()->GetUserData());
        if (began) {
            tire->addGroundArea(area);
        } else {
            tire->removeGroundArea(area);
        }
    }

    int m_controlState;
    MyDestructionListenerR m_raceListener;
    TDRCar* m_car;
};

#endif
