// Islands and the discrete step: integration against closed-form results, damping,
// the per-step motion limits, forces, sleeping, and how static and kinematic
// bodies join islands.
#include <gtest/gtest.h>

#include <cmath>

#include "dynamics/StepTestScenes.h"
#include "dynamics/joints/pvRevoluteJoint.h"

using namespace steptest;

// Pins the integrator to semi-implicit Euler. For the first case, step 1 gives vy = -10 / 60 and y
// = 100 - 10 / 3600, about 99.9972. Moving the body with the old velocity would leave y at 100
// after that step and turn n (n + 1) into n (n - 1) afterwards.
TEST(IslandIntegration, FreeFallFollowsSemiImplicitEulerStepForStep) {
    struct Case {
        const char* name;
        pvVec2 gravity;
        float32 gravityScale;
        float32 dt;
    } cases[] = {
        {"earth at 60 Hz", pvVec2(0.0f, -10.0f), 1.0f, 1.0f / 60.0f},
        {"half gravity at 30 Hz", pvVec2(0.0f, -10.0f), 0.5f, 1.0f / 30.0f},
        {"reversed gravity at 120 Hz", pvVec2(0.0f, -9.8f), -1.0f, 1.0f / 120.0f},
        {"slanted gravity, doubled", pvVec2(3.0f, -9.8f), 2.0f, 1.0f / 60.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pvWorld world(c.gravity);
        pvBody* body = MakeBody(&world, pv_dynamicBody, pvVec2(1.0f, 100.0f));
        AddCircle(body, 0.5f);
        body->SetGravityScale(c.gravityScale);

        // The reference is computed in double and from n directly, not accumulated, so its own
        // rounding stays far below the tolerance.
        const double gx = double(c.gravity.x) * c.gravityScale;
        const double gy = double(c.gravity.y) * c.gravityScale;
        // Widening the float dt, instead of writing 1.0 / 60.0, gives the reference exactly the
        // step length the world receives.
        const double h = c.dt;
        for (int n = 1; n <= 120; ++n) {
            world.Step(c.dt, 8, 3);
            // v_n = n g h and y_n = y_0 + g h^2 n (n + 1) / 2: the new velocity moves the body.
            double vx = n * gx * h, vy = n * gy * h;
            double x = 1.0 + gx * h * h * n * (n + 1) / 2.0;
            double y = 100.0 + gy * h * h * n * (n + 1) / 2.0;
            // The tolerance grows with the value: near y = 100 it is about 0.001, while near zero
            // it is 0.00001.
            ASSERT_NEAR(vx, body->GetLinearVelocity().x, 1e-5 * (1.0 + std::fabs(vx))) << "step " << n;
            ASSERT_NEAR(vy, body->GetLinearVelocity().y, 1e-5 * (1.0 + std::fabs(vy))) << "step " << n;
            ASSERT_NEAR(x, body->GetPosition().x, 1e-5 * (1.0 + std::fabs(x))) << "step " << n;
            ASSERT_NEAR(y, body->GetPosition().y, 1e-5 * (1.0 + std::fabs(y))) << "step " << n;
        }
        EXPECT_TRUE(body->IsAwake());
    }
}

// The three bodies are far enough apart not to touch, so each result comes from the body's own
// type or gravity scale.
TEST(IslandIntegration, GravityScaleZeroFloatsAndStaticAndKinematicBodiesIgnoreGravity) {
    pvWorld world(pvVec2(0.0f, -10.0f));
    pvBody* floating = MakeBody(&world, pv_dynamicBody, pvVec2(0.0f, 5.0f));
    AddCircle(floating, 0.5f);
    floating->SetGravityScale(0.0f);
    pvBody* kinematic = MakeBody(&world, pv_kinematicBody, pvVec2(3.0f, 5.0f));
    AddCircle(kinematic, 0.5f);
    kinematic->SetLinearVelocity(pvVec2(0.0f, 1.0f));
    pvBody* fixed = MakeBody(&world, pv_staticBody, pvVec2(6.0f, 5.0f));
    AddCircle(fixed, 0.5f);

    for (int i = 0; i < 60; ++i) {
        world.Step(kHz60, 8, 3);
    }
    // Exact comparison is possible because a gravity scale of zero adds nothing to a velocity that
    // starts at zero.
    EXPECT_EQ(5.0f, floating->GetPosition().y);
    EXPECT_EQ(0.0f, floating->GetLinearVelocity().y);
    EXPECT_EQ(1.0f, kinematic->GetLinearVelocity().y);
    // Sixty steps at 1 m/s add one metre. The tolerance covers the rounding of sixty additions.
    EXPECT_NEAR(6.0f, kinematic->GetPosition().y, 1e-4f);
    EXPECT_EQ(5.0f, fixed->GetPosition().y);
}

// The expected velocities follow the same recurrence as the step. With damping 0.5 the factor is 1
// - 0.5 / 60 = 0.99167, so after one step vx is 3.9667 and vy under gravity is -0.1667 * 0.99167 =
// -0.1653.
TEST(IslandIntegration, DampingScalesVelocityByOneMinusHTimesDampingClampedAtZero) {
    struct Case {
        const char* name;
        float32 linearDamping;
        float32 angularDamping;
        float32 gravity;
    } cases[] = {
        {"light damping", 0.5f, 0.5f, 0.0f},
        {"strong damping", 10.0f, 2.0f, 0.0f},
        {"light damping under gravity", 0.5f, 0.0f, -10.0f},
        {"damping 60 at 60 Hz stops the body in one step", 60.0f, 60.0f, -10.0f},
        {"damping beyond 1/h still stops, never reverses", 500.0f, 500.0f, -10.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pvWorld world(pvVec2(0.0f, c.gravity));
        pvBodyDef bd;
        bd.type = pv_dynamicBody;
        bd.linearVelocity = pvVec2(4.0f, 0.0f);
        bd.angularVelocity = 3.0f;
        bd.linearDamping = c.linearDamping;
        bd.angularDamping = c.angularDamping;
        pvBody* body = world.CreateBody(&bd);
        AddBox(body, 0.5f, 0.5f);
        // Keeps the body awake for all 30 steps. They last half a second, which is the time after
        // which a body at rest may go to sleep.
        body->SetSleepingAllowed(false);

        const double h = 1.0 / 60.0;
        double vx = 4.0, vy = 0.0, w = 3.0;
        // The lower clamp matters for damping beyond 1/h: with 500 the raw factor is 1 - 500 / 60
        // = -7.33, which would throw the body backwards. Clamped to 0 it stops.
        double linearFactor = std::min(1.0, std::max(0.0, 1.0 - h * c.linearDamping));
        double angularFactor = std::min(1.0, std::max(0.0, 1.0 - h * c.angularDamping));
        for (int n = 1; n <= 30; ++n) {
            world.Step(kHz60, 8, 3);
            vx = vx * linearFactor;
            // Gravity is added before the factor is applied, so with a factor of 0 vy stays at
            // zero even though gravity acts in every step.
            vy = (vy + h * c.gravity) * linearFactor;
            w = w * angularFactor;
            ASSERT_NEAR(vx, body->GetLinearVelocity().x, 1e-5) << "step " << n;
            ASSERT_NEAR(vy, body->GetLinearVelocity().y, 1e-5) << "step " << n;
            ASSERT_NEAR(w, body->GetAngularVelocity(), 1e-5) << "step " << n;
        }
    }
}

TEST(IslandIntegration, MotionPerStepIsClampedToTwoMetresAndAQuarterTurn) {
    struct Case {
        const char* name;
        pvVec2 v;
        float32 w;
        pvVec2 expectedV;
        float32 expectedW;
    } cases[] = {
        {"300 m/s leaves at 120 m/s", pvVec2(300.0f, 0.0f), 0.0f, pvVec2(120.0f, 0.0f), 0.0f},
        {"downward", pvVec2(0.0f, -300.0f), 0.0f, pvVec2(0.0f, -120.0f), 0.0f},
        {"diagonal keeps its direction", pvVec2(300.0f, 400.0f), 0.0f, pvVec2(72.0f, 96.0f), 0.0f},
        {"just under the limit is untouched", pvVec2(119.0f, 0.0f), 0.0f, pvVec2(119.0f, 0.0f), 0.0f},
        {"spin is limited to a quarter turn", pvVec2(0.0f, 0.0f), 200.0f, pvVec2(0.0f, 0.0f), 30.0f * pv_pi},
        {"backward spin too", pvVec2(0.0f, 0.0f), -200.0f, pvVec2(0.0f, 0.0f), -30.0f * pv_pi},
        {"spin under the limit", pvVec2(0.0f, 0.0f), 90.0f, pvVec2(0.0f, 0.0f), 90.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pvWorld world(pvVec2(0.0f, 0.0f));
        pvBody* body = MakeBody(&world, pv_dynamicBody, pvVec2(0.0f, 0.0f));
        AddCircle(body, 0.5f);
        body->SetLinearVelocity(c.v);
        body->SetAngularVelocity(c.w);

        world.Step(kHz60, 8, 3);

        EXPECT_NEAR(c.expectedV.x, body->GetLinearVelocity().x, 1e-3f);
        EXPECT_NEAR(c.expectedV.y, body->GetLinearVelocity().y, 1e-3f);
        EXPECT_NEAR(c.expectedW, body->GetAngularVelocity(), 1e-3f);
        // The clamped velocity must also be the one that moves the body, so a body sent off at 300
        // m/s ends at x = 2, not at x = 5.
        EXPECT_NEAR(c.expectedV.x / 60.0f, body->GetPosition().x, 1e-5f);
        EXPECT_NEAR(c.expectedV.y / 60.0f, body->GetPosition().y, 1e-5f);
        EXPECT_NEAR(c.expectedW / 60.0f, body->GetAngle(), 1e-5f);
    }
}

// A force of 12 on a mass of 2 gives 6 m/s^2, or 0.1 m/s per step. After two steps the velocity is
// 0.1 if the force was cleared and 0.2 if it was kept.
TEST(IslandIntegration, ForcesActForOneStepUnlessAutoClearingIsOff) {
    struct Case {
        const char* name;
        bool autoClear;
        float32 expectedVAfterTwoSteps;
    } cases[] = {
        {"cleared after the step", true, 1.0f / 60.0f * 6.0f},
        {"kept when auto-clearing is off", false, 2.0f / 60.0f * 6.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pvWorld world(pvVec2(0.0f, 0.0f));
        world.SetAutoClearForces(c.autoClear);
        pvBody* body = MakeBody(&world, pv_dynamicBody, pvVec2(0.0f, 0.0f));
        AddBox(body, 0.5f, 0.5f, Material{2.0f, 0.2f, 0.0f, false});  // mass 2
        ASSERT_FLOAT_EQ(2.0f, body->GetMass());
        // Applied once, before the first step, and at the centre of mass so that it causes no
        // spin.
        body->ApplyForce(pvVec2(12.0f, 0.0f), body->GetWorldCenter());

        world.Step(kHz60, 8, 3);
        // The first step is the same in both cases; only the second can show whether the force
        // survived.
        EXPECT_NEAR(6.0f / 60.0f, body->GetLinearVelocity().x, 1e-6f);
        world.Step(kHz60, 8, 3);
        EXPECT_NEAR(c.expectedVAfterTwoSteps, body->GetLinearVelocity().x, 1e-6f);
    }
}

TEST(IslandIntegration, ZeroLengthStepUpdatesContactsButMovesNothing) {
    pvWorld world(pvVec2(0.0f, -10.0f));
    EventLog log;
    world.SetContactListener(&log);
    MakeGroundBox(&world);
    // At 0.45 the box is sunk 0.05 below its resting height of 0.5. A step of real length could
    // push it out and add gravity to its velocity, so the exact comparisons at the end catch
    // either effect.
    pvBody* box = MakeBody(&world, pv_dynamicBody, pvVec2(0.0f, 0.45f));
    AddBox(box, 0.5f, 0.5f);

    for (int i = 0; i < 5; ++i) {
        world.Step(0.0f, 8, 3);
    }
    EXPECT_EQ(1, log.Count('B'));
    EXPECT_EQ(0, log.Count('S'));
    EXPECT_EQ(0.45f, box->GetPosition().y);
    EXPECT_EQ(0.0f, box->GetLinearVelocity().y);
}

namespace {

// Steps until every dynamic body sleeps; returns the number of steps, or -1 if it never happens.
int StepsUntilAsleep(pvWorld* world, int maxSteps) {
    for (int i = 1; i <= maxSteps; ++i) {
        world->Step(kHz60, 8, 3);
        if (AllDynamicAsleep(world)) {
            return i;
        }
    }
    return -1;
}

}  // namespace

// Half a second at 60 Hz is 30 steps, which sets the lower bound; the upper bound of 60 leaves
// room for settling. The two forbidding cases run the full 240 steps, four seconds, before -1 is
// accepted as never.
TEST(IslandSleep, ARestingBodySleepsAfterHalfASecondUnlessSleepIsForbidden) {
    struct Case {
        const char* name;
        bool bodyMaySleep;
        bool worldMaySleep;
        bool sleeps;
    } cases[] = {
        {"sleeps", true, true, true},
        {"body forbids", false, true, false},
        {"world forbids", true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pvWorld world(pvVec2(0.0f, -10.0f));
        world.SetAllowSleeping(c.worldMaySleep);
        MakeGroundBox(&world);
        pvBody* box = MakeBody(&world, pv_dynamicBody, pvVec2(0.0f, 0.5f));
        AddBox(box, 0.5f, 0.5f);
        box->SetSleepingAllowed(c.bodyMaySleep);

        int steps = StepsUntilAsleep(&world, 240);
        if (c.sleeps) {
            // At least 0.5 s below the tolerances; a box put down at rest is there from the start.
            EXPECT_GE(steps, 30);
            EXPECT_LE(steps, 60);
            // The zeros are exact: a sleeping body keeps no remainder of the small velocities that
            // were below the tolerance.
            EXPECT_EQ(0.0f, box->GetLinearVelocity().x);
            EXPECT_EQ(0.0f, box->GetLinearVelocity().y);
            EXPECT_EQ(0.0f, box->GetAngularVelocity());
        } else {
            EXPECT_EQ(-1, steps);
            EXPECT_TRUE(box->IsAwake());
        }
    }
}

TEST(IslandSleep, ForbiddingSleepWakesEverySleepingBody) {
    pvWorld world(pvVec2(0.0f, -10.0f));
    MakeGroundBox(&world);
    pvBody* box = MakeBody(&world, pv_dynamicBody, pvVec2(0.0f, 0.5f));
    AddBox(box, 0.5f, 0.5f);
    // The box must really be asleep first, otherwise the check for being awake would prove
    // nothing.
    ASSERT_GT(StepsUntilAsleep(&world, 240), 0);

    world.SetAllowSleeping(false);
    // No step lies between the call and the check, so the waking has to happen inside the call.
    EXPECT_TRUE(box->IsAwake());
}

// The circle hangs in mid-air with nothing below it and is put to sleep by hand. If it were
// integrated, 30 steps would drop it by about 1.29 metres.
TEST(IslandSleep, ASleepingBodyIsNeitherIntegratedNorWokenByGravity) {
    pvWorld world(pvVec2(0.0f, -10.0f));
    pvBody* body = MakeBody(&world, pv_dynamicBody, pvVec2(0.0f, 3.0f));
    AddCircle(body, 0.5f);
    body->SetAwake(false);
    for (int i = 0; i < 30; ++i) {
        world.Step(kHz60, 8, 3);
    }
    EXPECT_FALSE(body->IsAwake());
    EXPECT_EQ(3.0f, body->GetPosition().y);
}

// The platform's top is at y = 0, so the box starts resting on it. Three seconds are far longer
// than the half second sleep needs, so a box still awake is being kept awake by the platform's
// motion. Box and platform must agree: they stay awake together or sleep together.
TEST(IslandSleep, AMovingKinematicBodyKeepsWhatRestsOnItAwake) {
    struct Case {
        const char* name;
        pvVec2 platformVelocity;
        bool sleeps;
    } cases[] = {
        {"moving platform", pvVec2(1.0f, 0.0f), false},
        {"platform at rest", pvVec2(0.0f, 0.0f), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pvWorld world(pvVec2(0.0f, -10.0f));
        pvBody* platform = MakeBody(&world, pv_kinematicBody, pvVec2(0.0f, -0.5f));
        AddBox(platform, 5.0f, 0.5f);
        platform->SetLinearVelocity(c.platformVelocity);
        Material m;
        m.friction = 0.9f;
        pvBody* box = MakeBody(&world, pv_dynamicBody, pvVec2(0.0f, 0.5f));
        AddBox(box, 0.5f, 0.5f, m);

        for (int i = 0; i < 180; ++i) {
            world.Step(kHz60, 8, 3);
        }
        EXPECT_EQ(!c.sleeps, box->IsAwake());
        EXPECT_EQ(!c.sleeps, platform->IsAwake());
        if (!c.sleeps) {
            // Friction carries the box along.
            EXPECT_NEAR(1.0f, box->GetLinearVelocity().x, 0.01f);
        }
    }
}

// If the static ground linked everything touching it into one island, the restless bottom box of
// pile A would keep pile B awake too. The upper box of pile A may sleep on its own account, so its
// staying awake shows that contacts between dynamic bodies do link them.
TEST(IslandSleep, PilesOnOneStaticGroundFormSeparateIslands) {
    pvWorld world(pvVec2(0.0f, -10.0f));
    MakeGroundBox(&world);
    // Pile A: two boxes; its bottom box may not sleep, so the whole pile stays awake.
    pvBody* a1 = MakeBody(&world, pv_dynamicBody, pvVec2(-5.0f, 0.5f));
    AddBox(a1, 0.5f, 0.5f);
    a1->SetSleepingAllowed(false);
    pvBody* a2 = MakeBody(&world, pv_dynamicBody, pvVec2(-5.0f, 1.5f));
    AddBox(a2, 0.5f, 0.5f);
    // Pile B: two boxes that may sleep.
    pvBody* b1 = MakeBody(&world, pv_dynamicBody, pvVec2(5.0f, 0.5f));
    AddBox(b1, 0.5f, 0.5f);
    pvBody* b2 = MakeBody(&world, pv_dynamicBody, pvVec2(5.0f, 1.5f));
    AddBox(b2, 0.5f, 0.5f);

    for (int i = 0; i < 180; ++i) {
        world.Step(kHz60, 8, 3);
    }
    EXPECT_TRUE(a1->IsAwake());
    EXPECT_TRUE(a2->IsAwake());  // one island with a1
    EXPECT_FALSE(b1->IsAwake());
    EXPECT_FALSE(b2->IsAwake());
}

// The circle's lowest point starts at 3.75 and the box's top is at 1, so it falls 2.75 metres. By
// g h^2 n (n + 1) / 2 that takes about 44 steps, within the 60 allowed.
TEST(IslandSleep, AContactWakesASleepingPileWhenSomethingLandsOnIt) {
    pvWorld world(pvVec2(0.0f, -10.0f));
    MakeGroundBox(&world);
    pvBody* bottom = MakeBody(&world, pv_dynamicBody, pvVec2(0.0f, 0.5f));
    AddBox(bottom, 0.5f, 0.5f);
    ASSERT_GT(StepsUntilAsleep(&world, 240), 0);

    pvBody* dropped = MakeBody(&world, pv_dynamicBody, pvVec2(0.0f, 4.0f));
    AddCircle(dropped, 0.25f);
    bool bottomWoke = false;
    for (int i = 0; i < 60; ++i) {
        world.Step(kHz60, 8, 3);
        // The flag latches, so one step in which the box is awake is enough, whatever its state
        // when the loop ends.
        bottomWoke = bottomWoke || bottom->IsAwake();
    }
    EXPECT_TRUE(bottomWoke);
}

// The boxes end at x = -0.25 and start again at x = 0.25, so they never touch while at rest, and
// the ground does not join islands. The hinge is then the only thing that can link them.
TEST(IslandJoints, AJointTiesBodiesIntoOneIslandThatSleepsAsAWhole) {
    struct Case {
        const char* name;
        bool hinge;
        bool restingBoxSleeps;
    } cases[] = {
        {"separate boxes sleep separately", false, true},
        {"a hinge keeps the resting box awake with its restless partner", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pvWorld world(pvVec2(0.0f, -10.0f));
        MakeGroundBox(&world);
        pvBody* resting = MakeBody(&world, pv_dynamicBody, pvVec2(-0.75f, 0.5f));
        AddBox(resting, 0.5f, 0.5f);
        pvBody* restless = MakeBody(&world, pv_dynamicBody, pvVec2(0.75f, 0.5f));
        AddBox(restless, 0.5f, 0.5f);
        restless->SetSleepingAllowed(false);
        if (c.hinge) {
            pvRevoluteJointDef jd;
            jd.Initialize(resting, restless, pvVec2(0.0f, 1.0f));
            ASSERT_NE(nullptr, world.CreateJoint(&jd));
        }
        for (int i = 0; i < 180; ++i) {
            world.Step(kHz60, 8, 3);
        }
        EXPECT_EQ(!c.restingBoxSleeps, resting->IsAwake());
        EXPECT_TRUE(restless->IsAwake());
    }
}

// The bob hangs one metre below a hinge at the anchor's centre. The anchor is dynamic but has no
// weight of its own, so in either case it moves only if the joint pulls it.
TEST(IslandJoints, AJointToAnInactiveBodyIsNotSolved) {
    struct Case {
        const char* name;
        bool anchorActive;
    } cases[] = {{"active anchor holds the body", true}, {"inactive anchor lets it fall", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pvWorld world(pvVec2(0.0f, -10.0f));
        pvBodyDef bd;
        bd.type = pv_dynamicBody;
        bd.position = pvVec2(0.0f, 10.0f);
        bd.gravityScale = 0.0f;
        bd.active = c.anchorActive;
        pvBody* anchor = world.CreateBody(&bd);
        AddCircle(anchor, 0.2f);
        pvBody* bob = MakeBody(&world, pv_dynamicBody, pvVec2(0.0f, 9.0f));
        AddCircle(bob, 0.2f);
        pvRevoluteJointDef jd;
        jd.Initialize(anchor, bob, pvVec2(0.0f, 10.0f));
        ASSERT_NE(nullptr, world.CreateJoint(&jd));

        for (int i = 0; i < 30; ++i) {
            world.Step(kHz60, 8, 3);
        }
        // Free fall for 30 steps moves the bob by g h^2 n (n + 1) / 2 = 10 / 3600 * 465.
        const float32 fallen = 10.0f / 3600.0f * 465.0f;
        if (c.anchorActive) {
            // The two fall together under the bob's weight alone; the hinge keeps them one metre apart.
            EXPECT_NEAR(1.0f, pvDistance(anchor->GetPosition(), bob->GetPosition()), 0.01f);
        } else {
            // The bob must match undisturbed free fall, 9 - 1.2917 = 7.7083, which leaves no room
            // for even a weak pull from the joint.
            EXPECT_NEAR(9.0f - fallen, bob->GetPosition().y, 1e-4f);
            EXPECT_EQ(10.0f, anchor->GetPosition().y);
        }
    }
}

// The facing sides of the boxes are one metre apart, so the joint is their only link. Both hang in
// the air, where being simulated at all would show as a fall.
TEST(IslandJoints, SleepingJointedBodiesStayPutUntilOneIsWokenThenBothMove) {
    pvWorld world(pvVec2(0.0f, -10.0f));
    pvBody* a = MakeBody(&world, pv_dynamicBody, pvVec2(0.0f, 10.0f));
    AddBox(a, 0.5f, 0.5f);
    pvBody* b = MakeBody(&world, pv_dynamicBody, pvVec2(2.0f, 10.0f));
    AddBox(b, 0.5f, 0.5f);
    pvRevoluteJointDef jd;
    jd.Initialize(a, b, pvVec2(1.0f, 10.0f));
    world.CreateJoint(&jd);
    // Both bodies have to sleep: one left awake would bring the other into its island and wake it.
    a->SetAwake(false);
    b->SetAwake(false);

    for (int i = 0; i < 10; ++i) {
        world.Step(kHz60, 8, 3);
    }
    EXPECT_EQ(10.0f, a->GetPosition().y);
    EXPECT_EQ(10.0f, b->GetPosition().y);

    // Only one body is woken. After a single step the other must be awake and lower as well, so
    // building the island has to follow the joint to a sleeping body before anything is
    // integrated.
    b->SetAwake(true);
    world.Step(kHz60, 8, 3);
    EXPECT_TRUE(a->IsAwake());
    EXPECT_LT(a->GetPosition().y, 10.0f);
    EXPECT_LT(b->GetPosition().y, 10.0f);
}
