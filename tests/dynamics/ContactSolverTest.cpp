// The contact solver seen through the world: warm-start scaling, restitution and
// its threshold, collisions against closed-form momentum results, the position
// correction law, and the merging of nearly redundant points; each with both solver
// orders.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "dynamics/StepTestScenes.h"

using namespace steptest;

namespace {

// Box of half-size 0.5 resting on the ground; returns its contact after settling.
pvContact* SettleBox(pvWorld* world, pvBody** boxOut, float32 dt, int32 steps) {
    // The ground must exist before the first step, since the box starts with its lower face at y =
    // 0 and has to be held from the beginning rather than dropped.
    MakeGroundBox(world);
    pvBody* box = MakeBody(world, pv_dynamicBody, pvVec2(0.0f, 0.5f));
    AddBox(box, 0.5f, 0.5f);
    // A box at rest could otherwise fall asleep during a long settling run, and the step a caller
    // measures afterwards would no longer solve its contact.
    box->SetSleepingAllowed(false);
    for (int i = 0; i < steps; ++i) {
        world->Step(dt, 8, 3);
    }
    *boxOut = box;
    // The ground and the box are the one pair in this scene, so the head of the list is their
    // contact. Callers check it for null before use, and the pointer belongs to the world, so it
    // must not outlive it.
    return world->GetContactList();
}

// Each suite runs with both solver orders; World() is a world under the given gravity solved in
// the order of the instance.
class SolverOrderTest : public ::testing::TestWithParam<pvSolverOrder> {
  protected:
    std::unique_ptr<pvWorld> World(const pvVec2& gravity) {
        std::unique_ptr<pvWorld> world(new pvWorld(gravity));
        world->SetSolverOrder(GetParam());
        return world;
    }
};

// These classes add nothing to the fixture; they give each group of tests its own suite name.
// GoogleTest instantiates parameters per suite, so a new class here also needs its own
// INSTANTIATE_TEST_SUITE_P line below, or its tests do not run.
class ContactSolverWarmStart : public SolverOrderTest {};
class ContactSolverRestitution : public SolverOrderTest {};
class ContactSolverPosition : public SolverOrderTest {};
class ContactSolverBlock : public SolverOrderTest {};

}  // namespace

INSTANTIATE_TEST_SUITE_P(Solvers, ContactSolverWarmStart, ::testing::ValuesIn(kBothSolverOrders),
                         SolverOrderName);
INSTANTIATE_TEST_SUITE_P(Solvers, ContactSolverRestitution, ::testing::ValuesIn(kBothSolverOrders),
                         SolverOrderName);
INSTANTIATE_TEST_SUITE_P(Solvers, ContactSolverPosition, ::testing::ValuesIn(kBothSolverOrders),
                         SolverOrderName);
INSTANTIATE_TEST_SUITE_P(Solvers, ContactSolverBlock, ::testing::ValuesIn(kBothSolverOrders),
                         SolverOrderName);

// Settles a box at dt0, copies its impulses, then takes one step of dt1 without velocity
// iterations, so that nothing alters what warm starting put in. An impulse is force times time, so
// the expected factor is dt1 / dt0: going from 1/30 to 1/60 gives 0.5.
TEST_P(ContactSolverWarmStart, CarriedImpulsesAreScaledByTheRatioOfTimeSteps) {
    struct Case {
        const char* name;
        float32 dt0;      // steps before
        int32 zeroSteps;  // steps of length 0 in between
        float32 dt1;      // the step with no velocity iterations
        bool warmStarting;
        float32 ratio;  // expected factor on the stored impulses
    } cases[] = {
        {"1/30 then 1/60 halves", 1.0f / 30.0f, 0, 1.0f / 60.0f, true, 0.5f},
        {"1/60 then 1/30 doubles", 1.0f / 60.0f, 0, 1.0f / 30.0f, true, 2.0f},
        {"equal steps keep", 1.0f / 60.0f, 0, 1.0f / 60.0f, true, 1.0f},
        {"zero steps between use the last positive step", 1.0f / 30.0f, 3, 1.0f / 60.0f, true, 0.5f},
        {"warm starting off starts from zero", 1.0f / 60.0f, 0, 1.0f / 60.0f, false, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<pvWorld> owner = World(pvVec2(0.0f, -10.0f));
        pvWorld& world = *owner;
        pvBody* box = nullptr;
        pvContact* contact = SettleBox(&world, &box, c.dt0, 90);
        // ASSERT leaves the whole test function, so a failure here also skips the remaining cases;
        // the contact is dereferenced right below.
        ASSERT_NE(nullptr, contact);
        ASSERT_EQ(2, contact->GetManifold()->pointCount);

        for (int i = 0; i < c.zeroSteps; ++i) {
            // A step of length 0 must neither clear the impulses nor become the base of the ratio.
            // After three of them the factor is still (1/60) / (1/30) = 0.5.
            world.Step(0.0f, 8, 3);
        }
        // Copied by value because the measured step overwrites the manifold. The copy is taken
        // after the zero steps, so it also shows that they left impulses in place.
        float32 before[2] = {contact->GetManifold()->points[0].normalImpulse,
                             contact->GetManifold()->points[1].normalImpulse};
        // Without a real load the comparison below would hold trivially, as any ratio times zero
        // is zero.
        EXPECT_GT(before[0] + before[1], 0.0f);

        // With no velocity iterations the stored impulses are exactly the warm-start impulses.
        world.SetWarmStarting(c.warmStarting);
        // Attached after settling, so the log holds the events of the measured step alone and a
        // single PostSolve entry can be expected.
        EventLog log;
        world.SetContactListener(&log);
        world.Step(c.dt1, 0, 3);
        // The same contact object must survive the step; a newly created one would have no
        // impulses to carry over.
        ASSERT_EQ(contact, world.GetContactList());
        ASSERT_EQ(2, contact->GetManifold()->pointCount);
        for (int j = 0; j < 2; ++j) {
            float32 expected = c.ratio * before[j];
            // The tolerance scales with the old impulse and not with the expected one, which is 0
            // when warm starting is off and would leave no room at all.
            EXPECT_NEAR(expected, contact->GetManifold()->points[j].normalImpulse, 1e-5f * before[j]);
        }
        // PostSolve reports the same impulses.
        ASSERT_EQ(1, log.Count('S'));
        for (const EventLog::Event& e : log.events) {
            if (e.kind == 'S') {
                ASSERT_EQ(2, e.impulseCount);
                EXPECT_EQ(contact->GetManifold()->points[0].normalImpulse, e.normalImpulse[0]);
                EXPECT_EQ(contact->GetManifold()->points[1].normalImpulse, e.normalImpulse[1]);
            }
        }
    }
}

// With warm starting off each step begins from zero impulses, so the eight velocity iterations
// have to build up the full supporting impulse again every time.
TEST_P(ContactSolverWarmStart, ImpulsesAreStillStoredWithWarmStartingOff) {
    std::unique_ptr<pvWorld> owner = World(pvVec2(0.0f, -10.0f));
    pvWorld& world = *owner;
    world.SetWarmStarting(false);
    pvBody* box = nullptr;
    pvContact* contact = SettleBox(&world, &box, kHz60, 60);
    ASSERT_NE(nullptr, contact);
    // The resting box needs its weight times the step as normal impulse.
    float32 total =
        contact->GetManifold()->points[0].normalImpulse + contact->GetManifold()->points[1].normalImpulse;
    // Gravity adds 10 * dt of downward speed per step, and the two points together must cancel it,
    // which takes mass * 10 / 60. The 5 percent margin allows for an iterative solution and for
    // the box not being perfectly still.
    EXPECT_NEAR(box->GetMass() * 10.0f * kHz60, total, 0.05f * box->GetMass() * 10.0f * kHz60);
}

TEST_P(ContactSolverRestitution, OnlyApproachSpeedsAboveOneMetrePerSecondRebound) {
    struct Case {
        const char* name;
        float32 speed;
        float32 restitution;
        float32 expectedAfter;  // velocity along x after the impact
    } cases[] = {
        {"slow impact sticks", 0.5f, 1.0f, 0.0f},
        {"just under the threshold sticks", 0.99f, 1.0f, 0.0f},
        {"exactly at the threshold sticks", 1.0f, 1.0f, 0.0f},
        {"above the threshold rebounds", 1.5f, 1.0f, -1.5f},
        {"fast elastic rebound", 5.0f, 1.0f, -5.0f},
        {"half restitution", 4.0f, 0.5f, -2.0f},
        {"no restitution", 4.0f, 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<pvWorld> owner = World(pvVec2(0.0f, 0.0f));
        pvWorld& world = *owner;
        // Both circles share this material, so mixing the two restitutions by maximum or by mean
        // gives back the value of the case.
        Material m;
        m.friction = 0.0f;
        m.restitution = c.restitution;
        pvBody* post = MakeBody(&world, pv_staticBody, pvVec2(0.0f, 0.0f));
        AddCircle(post, 0.5f, m);
        // The centres are 1.2 apart and the radii add up to 1, leaving a gap of 0.2. The slowest
        // ball, at 0.5 m/s, crosses it in 0.4 s, well within the 60 steps run below.
        pvBody* ball = MakeBody(&world, pv_dynamicBody, pvVec2(-1.2f, 0.0f));
        AddCircle(ball, 0.5f, m);
        ball->SetLinearVelocity(pvVec2(c.speed, 0.0f));

        for (int i = 0; i < 60; ++i) {
            world.Step(kHz60, 8, 3);
        }
        EXPECT_NEAR(c.expectedAfter, ball->GetLinearVelocity().x, 1e-4f);
        EXPECT_NEAR(0.0f, ball->GetLinearVelocity().y, 1e-6f);
    }
}

TEST_P(ContactSolverRestitution, HeadOnCollisionsConserveMomentumWithTheGivenRestitution) {
    struct Case {
        const char* name;
        float32 density1, density2;
        float32 v1, v2;
        float32 restitution;
    } cases[] = {
        {"equal elastic circles exchange velocities", 1.0f, 1.0f, 5.0f, 0.0f, 1.0f},
        {"equal elastic circles moving toward each other", 1.0f, 1.0f, 3.0f, -2.0f, 1.0f},
        {"light hits heavy", 1.0f, 3.0f, 4.0f, 0.0f, 1.0f},
        {"heavy hits light", 5.0f, 1.0f, 4.0f, 0.0f, 1.0f},
        {"half elastic", 1.0f, 2.0f, 6.0f, 0.0f, 0.5f},
        {"perfectly inelastic", 2.0f, 1.0f, 3.0f, 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<pvWorld> owner = World(pvVec2(0.0f, 0.0f));
        pvWorld& world = *owner;
        Material m1, m2;
        m1.friction = m2.friction = 0.0f;
        m1.restitution = m2.restitution = c.restitution;
        m1.density = c.density1;
        m2.density = c.density2;
        // The gap is 1 m and the slowest approach in the table is 3 m/s, so contact comes after
        // about 20 of the 60 steps and the velocities are read well after the impact.
        pvBody* b1 = MakeBody(&world, pv_dynamicBody, pvVec2(-2.0f, 0.0f));
        AddCircle(b1, 0.5f, m1);
        pvBody* b2 = MakeBody(&world, pv_dynamicBody, pvVec2(0.0f, 0.0f));
        AddCircle(b2, 0.5f, m2);
        b1->SetLinearVelocity(pvVec2(c.v1, 0.0f));
        b2->SetLinearVelocity(pvVec2(c.v2, 0.0f));

        for (int i = 0; i < 60; ++i) {
            world.Step(kHz60, 8, 3);
        }

        // One-dimensional impact with coefficient e (approach speed above the threshold).
        double M1 = b1->GetMass(), M2 = b2->GetMass();
        double p = M1 * c.v1 + M2 * c.v2;
        double approach = c.v1 - c.v2;
        double e = c.restitution;
        // Follows from conserved momentum and a separation speed of e times the approach speed.
        // For "light hits heavy", masses 1:3 and speed 4 give (4 - 3 * 4) / 4 = -2 for the first
        // and (4 + 4) / 4 = 2 for the second.
        double v1After = (p - M2 * e * approach) / (M1 + M2);
        double v2After = (p + M1 * e * approach) / (M1 + M2);
        EXPECT_NEAR(v1After, b1->GetLinearVelocity().x, 1e-3);
        EXPECT_NEAR(v2After, b2->GetLinearVelocity().x, 1e-3);
        // The impact line runs through both centres and there is no friction, so nothing can turn
        // the circles.
        EXPECT_NEAR(0.0, b1->GetAngularVelocity(), 1e-6);
        EXPECT_NEAR(0.0, b2->GetAngularVelocity(), 1e-6);
    }
}

TEST_P(ContactSolverPosition, OverlapIsCorrectedByAFifthAtMostTwentyCentimetresPerIteration) {
    struct Case {
        const char* name;
        float32 overlap;
        int32 iterations;
    } cases[] = {
        {"overlap under the slop is left alone", 0.004f, 3},
        {"small overlap", 0.05f, 1},
        {"small overlap, until within tolerance", 0.05f, 10},
        {"medium overlap, three iterations", 0.5f, 3},
        {"deep overlap is clamped", 1.5f, 1},
        {"deep overlap, several clamped iterations", 1.5f, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<pvWorld> owner = World(pvVec2(0.0f, 0.0f));
        pvWorld& world = *owner;
        // Only the discrete correction is measured here.
        world.SetContinuousPhysics(false);
        // A static post cannot move, so the ball takes the whole correction and its x alone
        // measures it.
        pvBody* post = MakeBody(&world, pv_staticBody, pvVec2(0.0f, 0.0f));
        AddCircle(post, 1.0f);
        // Both radii are 1, so the circles just touch at a centre distance of 2.
        float32 x0 = 2.0f - c.overlap;
        pvBody* ball = MakeBody(&world, pv_dynamicBody, pvVec2(x0, 0.0f));
        AddCircle(ball, 1.0f);

        // With no gravity and no initial velocity, a single step can move the ball through
        // position correction alone.
        world.Step(kHz60, 8, c.iterations);

        // Oracle: each iteration removes 0.2 of (overlap - slop), at most 0.2, and the
        // iterations stop once the overlap measured before a correction is within 3 slops.
        double x = x0;
        for (int i = 0; i < c.iterations; ++i) {
            double s = x - 2.0;
            // Separation s is negative while overlapping. An overlap of 0.05 gives 0.2 * -0.045 =
            // -0.009, so x goes from 1.95 to 1.959. An overlap of 0.004 gives a positive value,
            // cut to 0. An overlap of 1.5 gives -0.299, cut to -0.2; its fourth iteration, at s =
            // -0.9, is the first below the limit with -0.179.
            double correction = std::min(0.0, std::max(-0.2, 0.2 * (s + 0.005)));
            x -= correction;
            // Tested after the correction but on the separation measured before it, so the last
            // iteration still moves the ball. From an overlap of 0.05 the loop ends in the eighth
            // of the ten iterations.
            if (s >= -0.015) {
                break;
            }
        }
        EXPECT_NEAR(x, ball->GetPosition().x, 2e-5);
        EXPECT_EQ(0.0f, ball->GetPosition().y);
        // The correction moves positions, not velocities.
        EXPECT_EQ(0.0f, ball->GetLinearVelocity().x);
    }
}

// Equal centres leave no direction to push along. The pair still counts as touching, but the ball
// must stay exactly where it is; the exact comparisons would also fail on a NaN from normalising a
// zero vector.
TEST_P(ContactSolverPosition, CoincidentCircleCentresGetNoCorrection) {
    std::unique_ptr<pvWorld> owner = World(pvVec2(0.0f, 0.0f));
    pvWorld& world = *owner;
    pvBody* post = MakeBody(&world, pv_staticBody, pvVec2(1.0f, 2.0f));
    AddCircle(post, 0.5f);
    pvBody* ball = MakeBody(&world, pv_dynamicBody, pvVec2(1.0f, 2.0f));
    AddCircle(ball, 0.5f);

    for (int i = 0; i < 10; ++i) {
        world.Step(kHz60, 8, 3);
    }
    EXPECT_EQ(1, CountTouching(&world));
    EXPECT_EQ(1.0f, ball->GetPosition().x);
    EXPECT_EQ(2.0f, ball->GetPosition().y);
    EXPECT_EQ(0.0f, ball->GetLinearVelocity().x);
    EXPECT_EQ(0.0f, ball->GetLinearVelocity().y);
}

// Two points very close together under a tall body give almost the same constraint twice, which
// makes their joint 2x2 system nearly singular. The solver then drops to one point, which shows in
// the PostSolve count, while the contact's manifold keeps both.
TEST_P(ContactSolverBlock, NearlyRedundantPointsAreSolvedAsOneButReportedManifoldKeepsTwo) {
    struct Case {
        const char* name;
        float32 halfWidth;
        int32 expectedCount;
    } cases[] = {
        {"needle: points 8 mm apart under a 2 m body", 0.004f, 1},
        {"ordinary box", 0.5f, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<pvWorld> owner = World(pvVec2(0.0f, -10.0f));
        pvWorld& world = *owner;
        EventLog log;
        world.SetContactListener(&log);
        MakeGroundBox(&world);
        // Half the height is 1 in both cases, so the lower face starts at y = 0 and the first step
        // already has a contact; just the width differs.
        pvBody* needle = MakeBody(&world, pv_dynamicBody, pvVec2(0.0f, 1.0f));
        AddBox(needle, c.halfWidth, 1.0f);

        world.Step(kHz60, 8, 3);
        pvContact* contact = world.GetContactList();
        ASSERT_NE(nullptr, contact);
        EXPECT_EQ(2, contact->GetManifold()->pointCount);
        ASSERT_EQ(1, log.Count('S'));
        for (const EventLog::Event& e : log.events) {
            if (e.kind == 'S') {
                EXPECT_EQ(c.expectedCount, e.impulseCount);
                // No impulse is stored before the first step, so a positive value comes from
                // solving the remaining point or points against gravity.
                EXPECT_GT(e.normalImpulse[0], 0.0f);
            }
        }
    }
}
