// Every call that changes the world's structure is refused while the world is locked: inside a
// step, and inside every callback the world makes (contact filter and listener, destruction
// listener, query and ray-cast callbacks), wherever the callback comes from. Each call is tried
// from each callback; the world must come out unchanged by it and consistent.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "dynamics/pvWorldCheck.h"
#include "pivex.h"

namespace {

// A world with something for every callback to report: a ground, a box resting on it, a body
// hinged to the ground, a victim body for the calls to aim at and a doomed body with a joint
// and a fixture for the destruction listener.
class Scene : public pvContactListener, public pvContactFilter, public pvDestructionListener {
  public:
    Scene() : world(pvVec2(0.0f, -10.0f)) {
        // The world is handed the scene's own address three times, so a Scene must stay where it
        // was constructed; a copy's callbacks would still go to the first object.
        world.SetContactListener(this);
        world.SetContactFilter(this);
        world.SetDestructionListener(this);

        pvBodyDef groundDef;
        ground = world.CreateBody(&groundDef);
        pvPolygonShape groundBox;
        groundBox.SetAsBox(20.0f, 1.0f);
        ground->CreateFixture(&groundBox, 0.0f);

        // The ground's top is at y = 1 and this box reaches down to 1.45 - 0.5 = 0.95. The overlap
        // of 0.05 makes the two touch in the very first step, which the contact callbacks below
        // rely on.
        box = Dynamic(pvVec2(0.0f, 1.45f));
        hinged = Dynamic(pvVec2(5.0f, 3.0f));
        pvRevoluteJointDef hinge;
        hinge.Initialize(ground, hinged, pvVec2(5.0f, 4.0f));
        hingeJoint = world.CreateJoint(&hinge);

        victim = Dynamic(pvVec2(-8.0f, 6.0f));
        victimFixture = victim->GetFixtureList();
        // Kept awake so that gravity moves it in any step that really runs. A nested Step that was
        // not refused would then show up in the victim's transform.
        victim->SetSleepingAllowed(false);

        doomed = Dynamic(pvVec2(10.0f, 8.0f));
        pvDistanceJointDef rod;
        // This rod is the second joint in the scene besides the hinge. It goes when `doomed` is
        // destroyed, which is what makes the world report a joint to the destruction listener.
        rod.Initialize(ground, doomed, pvVec2(10.0f, 10.0f), pvVec2(10.0f, 8.0f));
        world.CreateJoint(&rod);
    }

    // Makes a 1 by 1 box of density 1, so its mass is 1. The mass checks and the overlaps worked
    // out below depend on these sizes.
    pvBody* Dynamic(const pvVec2& position) {
        pvBodyDef def;
        def.type = pv_dynamicBody;
        def.position = position;
        pvBody* body = world.CreateBody(&def);
        pvPolygonShape shape;
        shape.SetAsBox(0.5f, 0.5f);
        body->CreateFixture(&shape, 1.0f);
        return body;
    }

    // The callback under test runs `action` the first time it is called.
    enum Hook { filter, begin, end, preSolve, postSolve, goodbyeJoint, goodbyeFixture, none };
    // No callback passes `none` to Fire, so steps taken before Hooked is called only prepare the
    // scene and never run the action.
    Hook hook = none;
    std::function<void()> action;
    bool reached = false;
    bool lockedInside = false;

    void Fire(Hook h) {
        // A step may make the same callback many times; `reached` limits the action to the first
        // one, so the state is read and compared once per scene.
        if (h != hook || reached) return;
        Reach(action);
    }

    // Records that the callback was reached (and whether the world was locked there), then runs
    // the call under test.
    void Reach(const std::function<void()>& inside) {
        // Set before the action runs, so that a callback made from within the action, say by a
        // nested Step, does not start it again.
        reached = true;
        lockedInside = world.IsLocked();
        inside();
    }

    bool ShouldCollide(pvFixture* a, pvFixture* b) override {
        Fire(filter);
        // The default rule gives the answer, so the scene collides the same way whether or not an
        // action ran.
        return pvContactFilter::ShouldCollide(a, b);
    }
    void BeginContact(pvContact*) override { Fire(begin); }
    void EndContact(pvContact*) override { Fire(end); }
    void PreSolve(pvContact*, const pvManifold*) override { Fire(preSolve); }
    void PostSolve(pvContact*, const pvContactImpulse*) override { Fire(postSolve); }
    void SayGoodbye(pvJoint*) override { Fire(goodbyeJoint); }
    void SayGoodbye(pvFixture*) override { Fire(goodbyeFixture); }

    // Declared after `hook` and `action`, and so destroyed before them: a callback made while the
    // world is torn down would still find both alive.
    pvWorld world;
    pvBody* ground;
    pvBody* box;
    pvBody* hinged;
    pvJoint* hingeJoint;
    pvBody* victim;
    pvFixture* victimFixture;
    pvBody* doomed;
};

struct QueryAll : public pvQueryCallback {
    std::function<void()> action;
    bool ReportFixture(pvFixture*) override {
        if (action) {
            action();
            // Dropped only after it has returned, since clearing it from inside would destroy the
            // function while it runs. Later fixtures in the same query are just counted through.
            action = nullptr;
        }
        return true;
    }
};

struct RayAll : public pvRayCastCallback {
    std::function<void()> action;
    float32 ReportFixture(pvFixture*, const pvVec2&, const pvVec2&, float32) override {
        if (action) {
            action();
            action = nullptr;
        }
        return 1.0f;
    }
};

// Where the callback comes from: each runs the scene so that the callback is reached once with
// `inside` as its action.
struct Context {
    const char* name;
    // Does the preparation, arms the hook and then makes the one operation that triggers it.
    // `inside` refers to locals of the test, so it must be run before this returns.
    std::function<void(Scene&, const std::function<void()>&)> run;
};

// A call tried from inside the callback; `refused` tells, after the call returned, whether it
// left the world as it was.
struct Call {
    const char* name;
    std::function<void(Scene&)> attempt;
    // Called while the callback is still running, so it sees the world locked and should only read
    // from it.
    std::function<bool(Scene&)> refused;
};

void Hooked(Scene& s, Scene::Hook hook, const std::function<void()>& inside) {
    // From here on the next matching callback runs `inside`. Call this after any preparing step,
    // or that step would use up the single run.
    s.hook = hook;
    s.action = inside;
}

// Each row is combined with each call of the test. A row may destroy `box` or `doomed`, but it
// must leave `ground`, `victim`, `victimFixture` and `hingeJoint` alive, because the calls use
// them.
const Context contexts[] = {
    {"contact filter in a step's pair search",
     [](Scene& s, const std::function<void()>& inside) {
         // A fixture made since the last step is paired at the start of the next one.
         s.Dynamic(pvVec2(0.0f, 2.2f));
         // The added box spans y 1.7 to 2.7 and the resting one 0.95 to 1.95, so they overlap by
         // 0.25 and form a pair the filter is asked about.
         Hooked(s, Scene::filter, inside);
         s.world.Step(1.0f / 60.0f, 8, 3);
     }},
    {"contact filter in SetTransform's pair search",
     [](Scene& s, const std::function<void()>& inside) {
         // Pairs the fixtures made by the constructor while the hook is still off, leaving the
         // pair search inside SetTransform as the one that reaches the action.
         s.world.Step(1.0f / 60.0f, 8, 3);
         Hooked(s, Scene::filter, inside);
         // At y = 2.4 the hinged box reaches down to 1.9, just under the top of the resting box at
         // about 1.95, which gives a new pair.
         s.hinged->SetTransform(pvVec2(0.0f, 2.4f), 0.0f);
     }},
    {"BeginContact", [](Scene& s, const std::function<void()>& inside) {
         Hooked(s, Scene::begin, inside);
         s.world.Step(1.0f / 60.0f, 8, 3);
     }},
    {"PreSolve", [](Scene& s, const std::function<void()>& inside) {
         Hooked(s, Scene::preSolve, inside);
         s.world.Step(1.0f / 60.0f, 8, 3);
     }},
    {"PostSolve", [](Scene& s, const std::function<void()>& inside) {
         Hooked(s, Scene::postSolve, inside);
         s.world.Step(1.0f / 60.0f, 8, 3);
     }},
    {"EndContact in a step", [](Scene& s, const std::function<void()>& inside) {
         s.world.Step(1.0f / 60.0f, 8, 3);
         // At 200 upwards the box is asked to travel 200 / 60, about 3.3, in one step, far more
         // than the 0.05 it overlaps the ground by.
         s.box->SetLinearVelocity(pvVec2(0.0f, 200.0f));
         Hooked(s, Scene::end, inside);
         // The end of the contact may be noticed a step or more after the box has left, so several
         // steps are allowed; the loop stops as soon as the callback has come.
         for (int32 i = 0; i < 10 && !s.reached; ++i) s.world.Step(1.0f / 60.0f, 8, 3);
     }},
    {"EndContact from DestroyFixture", [](Scene& s, const std::function<void()>& inside) {
         // The step makes the contact touching, without which there would be no end to report.
         // Arming the hook afterwards ties the callback to the call that follows, outside any
         // step. The next three rows work the same way.
         s.world.Step(1.0f / 60.0f, 8, 3);
         Hooked(s, Scene::end, inside);
         s.box->DestroyFixture(s.box->GetFixtureList());
     }},
    {"EndContact from SetType", [](Scene& s, const std::function<void()>& inside) {
         s.world.Step(1.0f / 60.0f, 8, 3);
         Hooked(s, Scene::end, inside);
         s.box->SetType(pv_kinematicBody);
     }},
    {"EndContact from SetActive", [](Scene& s, const std::function<void()>& inside) {
         s.world.Step(1.0f / 60.0f, 8, 3);
         Hooked(s, Scene::end, inside);
         s.box->SetActive(false);
     }},
    {"EndContact from DestroyBody", [](Scene& s, const std::function<void()>& inside) {
         s.world.Step(1.0f / 60.0f, 8, 3);
         Hooked(s, Scene::end, inside);
         // Leaves `s.box` dangling; neither the calls nor the checks after the run read it.
         s.world.DestroyBody(s.box);
     }},
    {"SayGoodbye for a joint", [](Scene& s, const std::function<void()>& inside) {
         Hooked(s, Scene::goodbyeJoint, inside);
         s.world.DestroyBody(s.doomed);
     }},
    {"SayGoodbye for a fixture", [](Scene& s, const std::function<void()>& inside) {
         Hooked(s, Scene::goodbyeFixture, inside);
         s.world.DestroyBody(s.doomed);
     }},
    {"SayGoodbye for a gear joint from DestroyJoint", [](Scene& s, const std::function<void()>& inside) {
         pvBody* wheel = s.Dynamic(pvVec2(-3.0f, 8.0f));
         pvRevoluteJointDef axle;
         axle.Initialize(s.ground, wheel, pvVec2(-3.0f, 8.0f));
         pvJoint* axleJoint = s.world.CreateJoint(&axle);
         pvGearJointDef gear;
         // The gear depends on both hinges, so destroying the axle below takes the gear with it,
         // and that is the joint the listener hears about.
         gear.joint1 = s.hingeJoint;
         gear.joint2 = axleJoint;
         gear.bodyA = s.hinged;
         gear.bodyB = wheel;
         // A failure here only leaves this lambda. The test then stops at its own check that the
         // callback was reached.
         ASSERT_NE(s.world.CreateJoint(&gear), nullptr);
         Hooked(s, Scene::goodbyeJoint, inside);
         s.world.DestroyJoint(axleJoint);
     }},
    {"QueryAABB callback", [](Scene& s, const std::function<void()>& inside) {
         QueryAll query;
         // Query and ray-cast callbacks are not hooks of the scene, so the action goes straight
         // through Reach, which still records the visit and the lock.
         query.action = [&] { s.Reach(inside); };
         pvAABB everywhere;
         everywhere.lowerBound.Set(-100.0f, -100.0f);
         everywhere.upperBound.Set(100.0f, 100.0f);
         s.world.QueryAABB(&query, everywhere);
     }},
    {"RayCast callback", [](Scene& s, const std::function<void()>& inside) {
         RayAll ray;
         ray.action = [&] { s.Reach(inside); };
         // The ray starts outside the ground box, which spans x -20 to 20 and y -1 to 1, and
         // crosses it at y = 0.5, so there is at least one fixture to report.
         s.world.RayCast(&ray, pvVec2(-30.0f, 0.5f), pvVec2(30.0f, 0.5f));
     }},
};

// Returns a copy, so the saved transform does not follow the body when it moves.
pvTransform Snapshot(const pvBody* body) { return body->GetTransform(); }

bool SameTransform(const pvTransform& a, const pvTransform& b) {
    // Compared exactly, without a tolerance: a refused call must not change the transform even by
    // rounding.
    return a.p.x == b.p.x && a.p.y == b.p.y && a.q.s == b.q.s && a.q.c == b.q.c;
}

bool HasFixture(const pvBody* body, const pvFixture* fixture) {
    // Only compares addresses and never reads through `fixture`, so the answer holds even if that
    // fixture has been destroyed.
    for (const pvFixture* f = body->GetFixtureList(); f; f = f->GetNext()) {
        if (f == fixture) return true;
    }
    return false;
}

}  // namespace

TEST(LockedWorld, EveryStructuralCallIsRefusedFromEveryCallback) {
    // State read before the call, compared after it.
    struct Before {
        int32 bodies, joints;
        pvTransform victimTransform;
        float32 victimMass;
        pvBody* created = nullptr;
        pvJoint* createdJoint = nullptr;
        pvFixture* createdFixture = nullptr;
        std::string dumped;
    };
    // Shared by reference with the lambdas in `calls`: an attempt stores its result here and the
    // matching check reads it.
    Before before;

    const Call calls[] = {
        {"CreateBody",
         [&](Scene& s) {
             pvBodyDef def;
             before.created = s.world.CreateBody(&def);
         },
         [&](Scene& s) { return before.created == nullptr && s.world.GetBodyCount() == before.bodies; }},
        {"DestroyBody", [&](Scene& s) { s.world.DestroyBody(s.victim); },
         [&](Scene& s) { return s.world.GetBodyCount() == before.bodies && s.victim->GetWorld() == &s.world; }},
        {"CreateJoint",
         [&](Scene& s) {
             pvWeldJointDef weld;
             weld.Initialize(s.ground, s.victim, pvVec2(-8.0f, 6.0f));
             before.createdJoint = s.world.CreateJoint(&weld);
         },
         [&](Scene& s) { return before.createdJoint == nullptr && s.world.GetJointCount() == before.joints; }},
        {"DestroyJoint", [&](Scene& s) { s.world.DestroyJoint(s.hingeJoint); },
         [&](Scene& s) { return s.world.GetJointCount() == before.joints; }},
        {"CreateFixture",
         [&](Scene& s) {
             pvCircleShape circle;
             circle.m_radius = 0.25f;
             before.createdFixture = s.victim->CreateFixture(&circle, 1.0f);
         },
         [&](Scene&) { return before.createdFixture == nullptr; }},
        {"DestroyFixture", [&](Scene& s) { s.victim->DestroyFixture(s.victimFixture); },
         [&](Scene& s) { return HasFixture(s.victim, s.victimFixture); }},
        {"SetTransform", [&](Scene& s) { s.victim->SetTransform(pvVec2(-9.0f, 7.0f), 1.0f); },
         [&](Scene& s) { return SameTransform(Snapshot(s.victim), before.victimTransform); }},
        {"SetType", [&](Scene& s) { s.victim->SetType(pv_staticBody); },
         [&](Scene& s) { return s.victim->GetType() == pv_dynamicBody; }},
        {"SetActive", [&](Scene& s) { s.victim->SetActive(false); },
         [&](Scene& s) { return s.victim->IsActive(); }},
        {"SetMassData",
         [&](Scene& s) {
             pvMassData data;
             // The victim's mass is 1, so an accepted call would show as 7.
             data.mass = 7.0f;
             data.center.Set(0.1f, 0.0f);
             data.I = 9.0f;
             s.victim->SetMassData(&data);
         },
         [&](Scene& s) { return s.victim->GetMass() == before.victimMass; }},
        {"ResetMassData",
         [&](Scene& s) {
             // The density changes at once; the mass only when the reset is accepted.
             s.victimFixture->SetDensity(5.0f);
             // If accepted, the mass would become 1 x 1 x 5 = 5 instead of the 1 read before.
             s.victim->ResetMassData();
         },
         [&](Scene& s) { return s.victim->GetMass() == before.victimMass; }},
        {"SetFixedRotation", [&](Scene& s) { s.victim->SetFixedRotation(true); },
         [&](Scene& s) { return !s.victim->IsFixedRotation(); }},
        {"Step", [&](Scene& s) { s.world.Step(1.0f / 60.0f, 8, 3); },
         [&](Scene& s) { return s.world.IsLocked() && SameTransform(Snapshot(s.victim), before.victimTransform); }},
        {"Dump",
         [&](Scene& s) {
             // Capturing starts right before Dump and ends right after it, so the text holds only
             // what Dump printed; a refused Dump prints nothing.
             testing::internal::CaptureStdout();
             s.world.Dump();
             before.dumped = testing::internal::GetCapturedStdout();
         },
         [&](Scene&) { return before.dumped.empty(); }},
    };

    for (const Context& context : contexts) {
        for (const Call& call : calls) {
            SCOPED_TRACE(std::string(call.name) + " from " + context.name);
            // A new scene for each combination, because the row and sometimes the call
            // (SetDensity, for one) leave it changed.
            Scene scene;
            bool refused = false;
            context.run(scene, [&] {
                // Clears what the previous combination stored. The state is then read here, inside
                // the callback, because the row has already altered the scene: the first row, for
                // example, has 6 bodies, not 5.
                before = Before();
                before.bodies = scene.world.GetBodyCount();
                before.joints = scene.world.GetJointCount();
                before.victimTransform = Snapshot(scene.victim);
                before.victimMass = scene.victim->GetMass();
                call.attempt(scene);
                // Must be evaluated before the callback returns, as the check for Step expects the
                // lock to be still held.
                refused = call.refused(scene);
            });
            // Fatal, since `refused` and `lockedInside` mean nothing if the action never ran.
            ASSERT_TRUE(scene.reached) << "the callback was never called";
            EXPECT_TRUE(scene.lockedInside);
            EXPECT_TRUE(refused);
            // The operation that made the callback has to release its lock on the way out, even
            // though a nested call was refused meanwhile.
            EXPECT_FALSE(scene.world.IsLocked());
            EXPECT_EQ(pvWorldCheck::Check(scene.world), nullptr);
            // Once the callback has returned the same call is accepted.
            scene.hook = Scene::none;
            // Runs over whatever the row left behind, such as a world without its box or its rod,
            // to show that it can still be stepped.
            scene.world.Step(1.0f / 60.0f, 8, 3);
            EXPECT_EQ(pvWorldCheck::Check(scene.world), nullptr);
        }
    }
}

// Outside every callback the world is unlocked and the same calls go through.
TEST(LockedWorld, CallsBetweenStepsAreAccepted) {
    Scene scene;
    EXPECT_FALSE(scene.world.IsLocked());
    pvBodyDef def;
    pvBody* body = scene.world.CreateBody(&def);
    ASSERT_NE(body, nullptr);
    scene.victim->SetTransform(pvVec2(-9.0f, 7.0f), 1.0f);
    EXPECT_EQ(scene.victim->GetPosition().x, -9.0f);
    scene.world.DestroyBody(body);
    scene.world.DestroyJoint(scene.hingeJoint);
    // The scene starts with two joints, the hinge and the rod. Destroying the hinge leaves the
    // rod, and the body destroyed before it had no joints.
    EXPECT_EQ(scene.world.GetJointCount(), 1);
    EXPECT_EQ(pvWorldCheck::Check(scene.world), nullptr);
}
