// Distance, rope and pulley joints in a stepped world: lengths kept, springs at their
// frequency, ropes that only pull, and pulleys that trade one side's length for the other's.
#include <cmath>
#include <vector>

#include "JointTestSupport.h"

using namespace jointtest;

namespace {

using Distance = JointWorld;
using Rope = JointWorld;

// [SECTION] Distance

TEST_F(Distance, StiffKeepsItsLengthWhileSwinging) {
    // The bob starts level with the anchor, 2 m to its side. The sideways kick therefore points
    // straight along the rod, and the joint has to cancel it entirely instead of turning it into
    // swing.
    struct Case {
        const char* name;
        float32 dampingRatio;  // ignored without a frequency
        pvVec2 kick;
    } cases[] = {
        {"released", 0.0f, pvVec2(0.0f, 0.0f)},
        {"kicked sideways", 0.0f, pvVec2(8.0f, 0.0f)},
        {"damping without frequency", 0.7f, pvVec2(8.0f, 0.0f)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Reset();
        pvVec2 anchor(0.0f, 10.0f);
        pvBody* bob = Box(pvVec2(2.0f, 10.0f), 0.25f, 0.25f);
        bob->SetLinearVelocity(c.kick);
        pvDistanceJointDef dd;
        dd.Initialize(ground, bob, anchor, bob->GetPosition());
        // frequencyHz keeps its default, which makes the joint rigid. Initialize has already set
        // the length to the current distance of 2.
        dd.dampingRatio = c.dampingRatio;
        auto* joint = static_cast<pvDistanceJoint*>(world->CreateJoint(&dd));
        EXPECT_FLOAT_EQ(joint->GetLength(), 2.0f);

        float32 lowest = 10.0f;
        // Four seconds of simulated time, checked after each step so that a brief stretch cannot
        // hide behind a good final state.
        for (int32 i = 0; i < 240; ++i) {
            world->Step(1.0f / 60.0f, 8, 3);
            ASSERT_NEAR(pvDistance(joint->GetAnchorA(), joint->GetAnchorB()), 2.0f, 2.0f * pv_linearSlop);
            // The lowest point of the circle is y = 10 - 2 = 8. Recording the minimum guards
            // against a bob that keeps its distance simply because it never moved.
            lowest = pvMin(lowest, bob->GetPosition().y);
        }
        // It really swung down to the bottom of its circle.
        EXPECT_LT(lowest, 8.1f);
    }
}

// The bob is released 0.3 m beyond the rest length with no damping, and the period is measured
// from the times at which the stretch passes zero upwards.
TEST_F(Distance, SoftOscillatesAtItsFrequency) {
    WithoutGravity();
    // Much finer than the usual step, so that the time step distorts the measured period little
    // even at 2 Hz.
    const float32 dt = 1.0f / 240.0f;
    for (float32 hz : {0.5f, 1.0f, 2.0f}) {
        SCOPED_TRACE(hz);
        Reset();
        pvBody* bob = Ball(pvVec2(3.3f, 0.0f), 0.25f);
        pvDistanceJointDef dd;
        dd.Initialize(ground, bob, pvVec2(0.0f, 0.0f), bob->GetPosition());
        // Must follow Initialize, which would overwrite it with the current distance of 3.3. The
        // difference of 0.3 is what sets the spring in motion.
        dd.length = 3.0f;
        dd.frequencyHz = hz;
        dd.dampingRatio = 0.0f;
        auto* joint = static_cast<pvDistanceJoint*>(world->CreateJoint(&dd));

        std::vector<float32> stretch;
        // About three and a half periods: 7 s for 0.5 Hz, 1.75 s for 2 Hz. Starting fully
        // stretched, the upward crossings fall near 0.75, 1.75 and 2.75 periods.
        int32 steps = static_cast<int32>(3.5f / hz / dt);
        for (int32 i = 0; i < steps; ++i) {
            world->Step(dt, 8, 3);
            stretch.push_back(pvDistance(joint->GetAnchorA(), joint->GetAnchorB()) - 3.0f);
        }
        std::vector<float32> crossings;
        for (size_t i = 1; i < stretch.size(); ++i) {
            // Strict on one side only, so a sample of exactly zero is not counted twice.
            if (stretch[i - 1] < 0.0f && stretch[i] >= 0.0f) crossings.push_back(static_cast<float32>(i) * dt);
        }
        // With fewer than two crossings the division below would be by zero or worse. Three
        // crossings span two periods, hence size - 1.
        ASSERT_GE(crossings.size(), 2u);
        float32 period = (crossings.back() - crossings.front()) / static_cast<float32>(crossings.size() - 1);
        EXPECT_NEAR(period, 1.0f / hz, 0.04f / hz);
    }
}

TEST_F(Distance, RigidCorrectionIsClampedPerIteration) {
    WithoutGravity();
    pvBody* bob = Ball(pvVec2(2.3f, 0.0f), 0.25f);
    pvDistanceJointDef dd;
    dd.bodyA = ground;
    dd.bodyB = bob;
    dd.length = 2.0f;
    // The ball is at rest without gravity and the steps below use no velocity iterations, so the
    // position correction alone can move it.
    auto* joint = static_cast<pvDistanceJoint*>(world->CreateJoint(&dd));

    // Position iterations alone: the 0.3 m error is removed 0.2 m at a time.
    const float32 expected[] = {2.1f, 2.0f, 2.0f};
    for (float32 length : expected) {
        world->Step(1.0f / 60.0f, 0, 1);
        EXPECT_NEAR(pvDistance(joint->GetAnchorA(), joint->GetAnchorB()), length, 1e-5f);
    }
}

// With both anchors at the origin there is no direction to push in, although the joint is 1 m
// short of its length. The small starting velocity shows that the joint leaves the motion alone,
// as opposed to stopping the body.
TEST_F(Distance, CoincidentAnchorsApplyNothing) {
    WithoutGravity();
    pvBody* bob = Ball(pvVec2(0.0f, 0.0f), 0.25f);
    bob->SetLinearVelocity(pvVec2(0.0f, 0.12f));
    pvDistanceJointDef dd;
    dd.bodyA = ground;
    dd.bodyB = bob;
    dd.length = 1.0f;
    auto* joint = static_cast<pvDistanceJoint*>(world->CreateJoint(&dd));
    world->Step(1.0f / 60.0f, 8, 3);
    EXPECT_EQ(bob->GetLinearVelocity(), pvVec2(0.0f, 0.12f));
    // The argument is the inverse time step, which turns the impulse of a 1/60 s step into a
    // force.
    EXPECT_EQ(joint->GetReactionForce(60.0f), pvVec2(0.0f, 0.0f));
}

// [SECTION] Rope

TEST_F(Rope, NeverStretchesBeyondItsLengthByMoreThanTheSlop) {
    // All three start closer than 3 m to the anchor at (0, 10), so each begins slack. Thrown down
    // at 30 m/s, the bob covers 0.5 m a step and uses up its 2 m of slack in about four steps.
    struct Case {
        const char* name;
        pvVec2 start;
        pvVec2 velocity;
    } cases[] = {
        {"dropped slack beside the anchor", pvVec2(1.0f, 10.0f), pvVec2(0.0f, 0.0f)},
        {"thrown down", pvVec2(0.0f, 9.0f), pvVec2(0.0f, -30.0f)},
        {"thrown sideways", pvVec2(0.0f, 8.0f), pvVec2(25.0f, 5.0f)},
    };
    const float32 maxLength = 3.0f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Reset();
        pvBody* bob = Box(c.start, 0.2f, 0.2f);
        bob->SetLinearVelocity(c.velocity);
        pvRopeJointDef rd;
        rd.bodyA = ground;
        rd.bodyB = bob;
        // The ground body sits unrotated at the origin, so its local coordinates equal world
        // coordinates.
        rd.localAnchorA = pvVec2(0.0f, 10.0f);
        rd.localAnchorB = pvVec2(0.0f, 0.0f);
        rd.maxLength = maxLength;
        auto* joint = static_cast<pvRopeJoint*>(world->CreateJoint(&rd));

        float32 longest = 0.0f;
        for (int32 i = 0; i < 240; ++i) {
            world->Step(1.0f / 60.0f, 8, 3);
            float32 length = pvDistance(joint->GetAnchorA(), joint->GetAnchorB());
            // Only an upper bound: unlike the distance joint, a rope may be shorter than its
            // length at any time.
            ASSERT_LE(length, maxLength + pv_linearSlop);
            longest = pvMax(longest, length);
        }
        // The rope went taut.
        EXPECT_GT(longest, maxLength - pv_linearSlop);
    }
}

// The bob moves towards the anchor, from 3 m to 3 - 2 * 30/60 = 2 m, well inside the 5 m limit.
// The velocity is compared exactly, so even a tiny impulse would be noticed.
TEST_F(Rope, SlackNeverPushes) {
    WithoutGravity();
    pvBody* bob = Ball(pvVec2(3.0f, 0.0f), 0.2f);
    bob->SetLinearVelocity(pvVec2(-2.0f, 0.0f));
    pvRopeJointDef rd;
    rd.bodyA = ground;
    rd.bodyB = bob;
    rd.localAnchorA.SetZero();
    rd.localAnchorB.SetZero();
    rd.maxLength = 5.0f;
    auto* joint = static_cast<pvRopeJoint*>(world->CreateJoint(&rd));
    Run(30);
    EXPECT_EQ(bob->GetLinearVelocity(), pvVec2(-2.0f, 0.0f));
    EXPECT_NEAR(bob->GetPosition().x, 2.0f, 1e-4f);
    EXPECT_EQ(joint->GetLimitState(), e_inactiveLimit);
    EXPECT_EQ(joint->GetReactionForce(60.0f), pvVec2(0.0f, 0.0f));
}

TEST_F(Rope, SlackStopsTheAnchorsExactlyAtTheMaximumLength) {
    WithoutGravity();
    // 3.9 m apart, separating at 6 m/s: the gap to 4 m closes within the first step.
    pvBody* bob = Ball(pvVec2(3.9f, 0.0f), 0.2f);
    // 6 m/s for 1/60 s is 0.1 m, exactly the remaining gap. The first step may therefore keep the
    // full speed, and only the second, with no slack left, has to bring it to zero. Stopping the
    // bob early would leave it short of 4 m.
    bob->SetLinearVelocity(pvVec2(6.0f, 0.0f));
    pvRopeJointDef rd;
    rd.bodyA = ground;
    rd.bodyB = bob;
    rd.localAnchorA.SetZero();
    rd.localAnchorB.SetZero();
    rd.maxLength = 4.0f;
    world->CreateJoint(&rd);
    world->Step(1.0f / 60.0f, 8, 3);
    EXPECT_NEAR(bob->GetPosition().x, 4.0f, 1e-4f);
    EXPECT_NEAR(bob->GetLinearVelocity().x, 6.0f, 1e-4f);  // (4 - 3.9) * 60
    world->Step(1.0f / 60.0f, 8, 3);
    EXPECT_NEAR(bob->GetPosition().x, 4.0f, 1e-4f);
    EXPECT_NEAR(bob->GetLinearVelocity().x, 0.0f, 1e-4f);
}

TEST_F(Rope, DefaultPullsTheAnchorsTogether) {
    WithoutGravity();
    // Anchors (-1, 0) on the ground and (1, 0) on the ball start 1 m apart in line.
    pvBody* ball = Ball(pvVec2(-3.0f, 0.0f), 0.2f);
    pvRopeJointDef rd;
    rd.bodyA = ground;
    rd.bodyB = ball;
    // The default maximum length is 0, so a 1 m separation already exceeds it and the rope is at
    // its limit from the first step.
    auto* joint = static_cast<pvRopeJoint*>(world->CreateJoint(&rd));
    world->Step(1.0f / 60.0f, 8, 3);
    EXPECT_EQ(joint->GetLimitState(), e_atUpperLimit);
    Run(10);
    EXPECT_LT(pvDistance(joint->GetAnchorA(), joint->GetAnchorB()), pv_linearSlop);
    // The ball's anchor lies 1 m to its right, so it meets the ground's anchor at x = -1 when the
    // centre is at -2.
    EXPECT_NEAR(ball->GetPosition().x, -2.0f, pv_linearSlop);
    EXPECT_NEAR(ball->GetPosition().y, 0.0f, 1e-5f);
}

TEST_F(Rope, CoincidentAnchorsKeepNoImpulse) {
    WithoutGravity();
    pvBody* bob = Ball(pvVec2(0.0f, 0.0f), 0.2f);
    bob->SetLinearVelocity(pvVec2(0.1f, 0.0f));
    pvRopeJointDef rd;
    rd.bodyA = ground;
    rd.bodyB = bob;
    rd.localAnchorA.SetZero();
    rd.localAnchorB.SetZero();
    // Length and limit are both 0, so the rope counts as neither clearly slack nor stretched;
    // without a direction it must still leave the velocity untouched and report no force.
    rd.maxLength = 0.0f;
    auto* joint = static_cast<pvRopeJoint*>(world->CreateJoint(&rd));
    world->Step(1.0f / 60.0f, 8, 3);
    EXPECT_EQ(joint->GetReactionForce(60.0f), pvVec2(0.0f, 0.0f));
    EXPECT_EQ(bob->GetLinearVelocity(), pvVec2(0.1f, 0.0f));
}

// [SECTION] Pulley

class Pulley : public JointWorld {
protected:
    // Hangs both boxes 5 m below their wheels in the current world, so call it after Reset. Each
    // box is 1 m by 1 m, which makes its mass equal to its density.
    pvPulleyJoint* Hang(float32 densityA, float32 densityB, float32 ratio) {
        a = Box(pvVec2(-2.0f, 5.0f), 0.5f, 0.5f, densityA);
        b = Box(pvVec2(2.0f, 5.0f), 0.5f, 0.5f, densityB);
        pvPulleyJointDef pd;
        pd.Initialize(a, b, pvVec2(-2.0f, 10.0f), pvVec2(2.0f, 10.0f), a->GetPosition(), b->GetPosition(), ratio);
        return static_cast<pvPulleyJoint*>(world->CreateJoint(&pd));
    }
    pvBody* a = nullptr;
    pvBody* b = nullptr;
};

TEST_F(Pulley, KeepsLengthAPlusRatioTimesLengthBConstant) {
    struct Case {
        const char* name;
        float32 densityA, densityB, ratio;
    } cases[] = {
        {"heavier B, ratio 1", 1.0f, 3.0f, 1.0f},
        {"heavier A, ratio 1", 2.0f, 1.0f, 1.0f},
        {"ratio 2", 1.0f, 4.0f, 2.0f},
        {"ratio one half", 3.0f, 1.0f, 0.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Reset();
        pvPulleyJoint* joint = Hang(c.densityA, c.densityB, c.ratio);
        // Both ropes start at 5 m, so the constant is 15 for ratio 2 and 7.5 for ratio one half.
        const float32 constant = 5.0f + c.ratio * 5.0f;
        EXPECT_FLOAT_EQ(joint->GetLengthA() + c.ratio * joint->GetLengthB(), constant);
        float32 startB = joint->GetCurrentLengthB();
        // One second is enough for clear motion yet ends before a rising box reaches its wheel.
        for (int32 i = 0; i < 60; ++i) {
            world->Step(1.0f / 60.0f, 8, 3);
            ASSERT_NEAR(joint->GetCurrentLengthA() + c.ratio * joint->GetCurrentLengthB(), constant, 0.01f);
            // The bodies hang straight below their wheels.
            ASSERT_NEAR(a->GetPosition().x, -2.0f, 1e-3f);
            ASSERT_NEAR(b->GetPosition().x, 2.0f, 1e-3f);
        }
        // Rules out a pulley that keeps the sum constant merely by holding still.
        EXPECT_GT(std::fabs(joint->GetCurrentLengthB() - startB), 0.5f);
        // The reference lengths stay those of the definition.
        EXPECT_FLOAT_EQ(joint->GetLengthA(), 5.0f);
        EXPECT_FLOAT_EQ(joint->GetLengthB(), 5.0f);
        EXPECT_EQ(joint->GetRatio(), c.ratio);
        EXPECT_EQ(joint->GetGroundAnchorA(), pvVec2(-2.0f, 10.0f));
        EXPECT_EQ(joint->GetGroundAnchorB(), pvVec2(2.0f, 10.0f));
    }
}

// For 1:3 the formulas give aB = 10 * (1 - 3) / (3 + 1) = -5, so B sinks, A rises, and T = 1 * (10
// + 5) = 15. The balanced case has r mA = mB = 2, hence no acceleration and T = 10.
TEST_F(Pulley, AccelerationAndTensionMatchAnIdealMachine) {
    // Side A lengthens r times as fast as side B shortens, and side B's rope carries r times
    // side A's tension T. With masses mA, mB: B rises with aB = g (r mA - mB) / (mB + r^2 mA),
    // A descends with r aB, and T = mA (g - r aB).
    struct Case {
        const char* name;
        float32 densityA, densityB, ratio;
    } cases[] = {
        {"Atwood 1:3", 1.0f, 3.0f, 1.0f},
        {"ratio 2", 5.0f, 1.0f, 2.0f},
        {"balanced by the ratio", 1.0f, 2.0f, 2.0f},
    };
    const float32 g = 10.0f;
    for (const Case& c : cases) {
        // Warm starting changes only where the solver begins, so both settings must reach the same
        // accelerations and tension.
        for (bool warm : {true, false}) {
            SCOPED_TRACE(::testing::Message() << c.name << (warm ? ", warm starting" : ", cold starting"));
            Reset();
            // The flag belongs to the world, so it has to be set after Reset has made a new one.
            world->SetWarmStarting(warm);
            pvPulleyJoint* joint = Hang(c.densityA, c.densityB, c.ratio);
            float32 mA = a->GetMass(), mB = b->GetMass(), r = c.ratio;
            float32 accB = g * (r * mA - mB) / (mB + r * r * mA);
            float32 accA = r * accB;
            // Exactly one second from rest, so the final speeds equal the accelerations in number.
            Run(60);
            EXPECT_NEAR(a->GetLinearVelocity().y, -accA * 1.0f, 0.01f * g);
            EXPECT_NEAR(b->GetLinearVelocity().y, accB * 1.0f, 0.01f * g);
            // The reaction reads the accumulated impulse along side B's direction (from its wheel
            // down to the body), so it reports side A's tension pointing away from the wheel.
            float32 tensionA = mA * (g - accA);
            pvVec2 force = joint->GetReactionForce(60.0f);
            EXPECT_NEAR(force.x, 0.0f, 1e-3f);
            EXPECT_NEAR(force.y, -tensionA, 0.01f * tensionA);
        }
    }
}

}  // namespace
