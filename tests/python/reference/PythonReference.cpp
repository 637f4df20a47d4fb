// The C++ side of the Python binding tests: builds a scene with the engine's C++ interface,
// steps it and prints what the Python tests compare their own run with: one line per
// contact event (for the "events" scene) and the final state hash (for pyramid20, the
// benchmark's checksum).
//
//   pivex-python-reference pyramid20|events|machine STEPS
//
// Each scene here has a twin in tests/python/scenes.py, built in the same order with the
// same values through the bindings. Floats are printed as the hex of their bits.
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "BenchScene.h"
#include "PivexChecksum.h"
#include "dynamics/StepTestScenes.h"
#include "pivex.h"

namespace {

constexpr float32 kDt = 1.0f / 60.0f;

uint32_t Bits(float32 f) {
    uint32_t b;
    std::memcpy(&b, &f, sizeof(b));
    return b;
}

// Bodies carry their creation number (from 0) as user data; events name bodies by it.
long Tag(const pvFixture* f) { return reinterpret_cast<intptr_t>(f->GetBody()->GetUserData()); }

class EventLog : public pvContactListener {
  public:
    void BeginContact(pvContact* c) override { std::printf("begin %ld %ld\n", Tag(c->GetFixtureA()), Tag(c->GetFixtureB())); }
    void EndContact(pvContact* c) override { std::printf("end %ld %ld\n", Tag(c->GetFixtureA()), Tag(c->GetFixtureB())); }
    void PreSolve(pvContact* c, const pvManifold* old) override {
        std::printf("pre %ld %ld %d %d\n", Tag(c->GetFixtureA()), Tag(c->GetFixtureB()),
                    static_cast<int>(c->GetManifold()->pointCount), static_cast<int>(old->pointCount));
    }
    void PostSolve(pvContact* c, const pvContactImpulse* impulse) override {
        std::printf("post %ld %ld %d %08" PRIx32 "\n", Tag(c->GetFixtureA()), Tag(c->GetFixtureB()),
                    static_cast<int>(impulse->count), Bits(impulse->normalImpulses[0]));
    }
};

pvBody* AddBody(pvWorld& world, pvBodyType type, pvVec2 position, float32 angle = 0.0f) {
    pvBodyDef bd;
    bd.type = type;
    bd.position = position;
    bd.angle = angle;
    bd.userData = reinterpret_cast<void*>(static_cast<intptr_t>(world.GetBodyCount()));
    return world.CreateBody(&bd);
}

pvFixture* AddFixture(pvBody* body, const pvShape& shape, float32 density, float32 friction = 0.2f,
                      float32 restitution = 0.0f, bool sensor = false) {
    pvFixtureDef fd;
    fd.shape = &shape;
    fd.density = density;
    fd.friction = friction;
    fd.restitution = restitution;
    fd.isSensor = sensor;
    return body->CreateFixture(&fd);
}

pvPolygonShape Box(float32 hx, float32 hy) {
    pvPolygonShape p;
    p.SetAsBox(hx, hy);
    return p;
}

pvCircleShape Circle(float32 r, pvVec2 p = pvVec2(0.0f, 0.0f)) {
    pvCircleShape c;
    c.m_radius = r;
    c.m_p = p;
    return c;
}

// A box, a bouncing ball and a small ball that falls through a sensor onto an edge.
void BuildEvents(pvWorld& world) {
    pvBody* ground = AddBody(world, pv_staticBody, pvVec2(0.0f, 0.0f));
    pvEdgeShape edge;
    edge.Set(pvVec2(-20.0f, 0.0f), pvVec2(20.0f, 0.0f));
    AddFixture(ground, edge, 0.0f);

    AddFixture(AddBody(world, pv_dynamicBody, pvVec2(0.0f, 2.0f)), Box(0.5f, 0.5f), 1.0f, 0.3f);
    AddFixture(AddBody(world, pv_dynamicBody, pvVec2(0.25f, 4.0f)), Circle(0.5f), 1.0f, 0.2f, 0.5f);
    AddFixture(AddBody(world, pv_staticBody, pvVec2(3.0f, 1.5f)), Circle(1.0f), 0.0f, 0.2f, 0.0f, true);
    AddFixture(AddBody(world, pv_dynamicBody, pvVec2(3.0f, 4.0f)), Circle(0.25f), 2.0f);
}

// Every shape kind and every joint kind on one world.
void BuildMachine(pvWorld& world) {
    pvBody* ground = AddBody(world, pv_staticBody, pvVec2(0.0f, 0.0f));
    const pvVec2 loop[] = {pvVec2(-30.0f, 0.0f), pvVec2(30.0f, 0.0f), pvVec2(30.0f, 30.0f), pvVec2(-30.0f, 30.0f)};
    pvChainShape chain;
    chain.CreateLoop(loop, 4);
    AddFixture(ground, chain, 0.0f);
    const pvVec2 ramp[] = {pvVec2(-28.0f, 6.0f), pvVec2(-20.0f, 3.0f), pvVec2(-14.0f, 2.5f)};
    pvChainShape open;
    open.CreateChain(ramp, 3);
    AddFixture(ground, open, 0.0f);

    // Revolute with a motor and a limit, and a prismatic joint with a limit, coupled by a gear.
    pvBody* wheel = AddBody(world, pv_dynamicBody, pvVec2(-10.0f, 10.0f));
    AddFixture(wheel, Circle(1.0f), 1.0f);
    pvRevoluteJointDef rj;
    rj.Initialize(ground, wheel, pvVec2(-10.0f, 10.0f));
    rj.enableMotor = true;
    rj.motorSpeed = 1.5f;
    rj.maxMotorTorque = 50.0f;
    pvJoint* revolute = world.CreateJoint(&rj);

    pvBody* slider = AddBody(world, pv_dynamicBody, pvVec2(-6.0f, 10.0f));
    AddFixture(slider, Box(0.5f, 0.25f), 2.0f);
    pvPrismaticJointDef pj;
    pj.Initialize(ground, slider, pvVec2(-6.0f, 10.0f), pvVec2(0.0f, 1.0f));
    pj.enableLimit = true;
    pj.lowerTranslation = -2.0f;
    pj.upperTranslation = 2.0f;
    pvJoint* prismatic = world.CreateJoint(&pj);

    pvGearJointDef gj;
    gj.bodyA = wheel;
    gj.bodyB = slider;
    gj.joint1 = revolute;
    gj.joint2 = prismatic;
    gj.ratio = 0.5f;
    world.CreateJoint(&gj);

    // A pendulum on a distance spring and a rope.
    pvBody* bob = AddBody(world, pv_dynamicBody, pvVec2(0.0f, 12.0f));
    AddFixture(bob, Circle(0.5f), 1.0f);
    pvDistanceJointDef dj;
    dj.Initialize(ground, bob, pvVec2(2.0f, 20.0f), pvVec2(0.0f, 12.0f));
    dj.frequencyHz = 2.0f;
    dj.dampingRatio = 0.25f;
    world.CreateJoint(&dj);
    pvRopeJointDef ropeDef;
    ropeDef.bodyA = ground;
    ropeDef.bodyB = bob;
    ropeDef.localAnchorA.Set(0.0f, 20.0f);
    ropeDef.localAnchorB.Set(0.0f, 0.0f);
    ropeDef.maxLength = 9.0f;
    world.CreateJoint(&ropeDef);

    // Two boxes on a pulley.
    pvBody* left = AddBody(world, pv_dynamicBody, pvVec2(6.0f, 8.0f));
    AddFixture(left, Box(0.5f, 0.5f), 1.0f);
    pvBody* right = AddBody(world, pv_dynamicBody, pvVec2(10.0f, 8.0f));
    AddFixture(right, Box(0.5f, 0.5f), 2.0f);
    pvPulleyJointDef puj;
    puj.Initialize(left, right, pvVec2(6.0f, 15.0f), pvVec2(10.0f, 15.0f), pvVec2(6.0f, 8.5f), pvVec2(10.0f, 8.5f),
                   1.5f);
    world.CreateJoint(&puj);

    // A cart on a wheel joint, a welded flag on it, friction on a puck, a mouse joint.
    pvBody* cart = AddBody(world, pv_dynamicBody, pvVec2(14.0f, 2.0f));
    const pvVec2 hull[] = {pvVec2(-1.5f, -0.5f), pvVec2(1.5f, -0.5f), pvVec2(1.0f, 0.5f), pvVec2(-1.0f, 0.5f)};
    pvPolygonShape body;
    body.Set(hull, 4);
    AddFixture(cart, body, 1.0f);
    pvBody* tyre = AddBody(world, pv_dynamicBody, pvVec2(14.0f, 1.0f));
    AddFixture(tyre, Circle(0.5f), 1.0f, 0.9f);
    pvWheelJointDef wj;
    wj.Initialize(cart, tyre, pvVec2(14.0f, 1.0f), pvVec2(0.0f, 1.0f));
    wj.enableMotor = true;
    wj.motorSpeed = -4.0f;
    wj.maxMotorTorque = 20.0f;
    wj.frequencyHz = 4.0f;
    world.CreateJoint(&wj);

    pvBody* flag = AddBody(world, pv_dynamicBody, pvVec2(14.0f, 3.0f), 0.25f);
    pvEdgeShape pole;
    pole.Set(pvVec2(0.0f, -0.5f), pvVec2(0.0f, 0.5f));
    AddFixture(flag, pole, 0.0f);
    AddFixture(flag, Box(0.25f, 0.25f), 0.5f);
    pvWeldJointDef wd;
    wd.Initialize(cart, flag, pvVec2(14.0f, 2.5f));
    world.CreateJoint(&wd);

    pvBody* puck = AddBody(world, pv_dynamicBody, pvVec2(20.0f, 0.5f));
    AddFixture(puck, Circle(0.5f), 1.0f);
    puck->SetLinearVelocity(pvVec2(-3.0f, 0.0f));
    pvFrictionJointDef fj;
    fj.Initialize(ground, puck, pvVec2(20.0f, 0.5f));
    fj.maxForce = 2.0f;
    fj.maxTorque = 1.0f;
    world.CreateJoint(&fj);

    pvBody* grabbed = AddBody(world, pv_dynamicBody, pvVec2(24.0f, 5.0f));
    AddFixture(grabbed, Box(0.5f, 0.5f), 1.0f);
    pvMouseJointDef mj;
    mj.bodyA = ground;
    mj.bodyB = grabbed;
    mj.target.Set(24.0f, 5.0f);
    mj.maxForce = 200.0f;
    pvMouseJoint* mouse = static_cast<pvMouseJoint*>(world.CreateJoint(&mj));
    mouse->SetTarget(pvVec2(26.0f, 9.0f));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s pyramid20|events|machine STEPS\n", argv[0]);
        return 2;
    }
    std::string scene = argv[1];
    int steps = std::atoi(argv[2]);

    if (scene == "pyramid20") {
        std::unique_ptr<BenchScene> bench = CreatePivexScene(SceneKind::pyramid20);
        for (int i = 0; i < steps; ++i) bench->Step();
        // The benchmark's own checksum (FNV-1a with its standard offset basis over the same bytes).
        std::printf("bench %016" PRIx64 "\n", bench->Checksum());
        return 0;
    }

    pvWorld world(pvVec2(0.0f, -10.0f));
    EventLog log;
    if (scene == "events") {
        BuildEvents(world);
        world.SetContactListener(&log);
    } else if (scene == "machine") {
        BuildMachine(world);
    } else {
        std::fprintf(stderr, "unknown scene %s\n", scene.c_str());
        return 2;
    }
    for (int i = 0; i < steps; ++i) {
        if (scene == "events") std::printf("step %d\n", i);
        world.Step(kDt, 8, 3);
    }
    std::printf("hash %016" PRIx64 "\n", steptest::StateChecksum(&world));
    return 0;
}
