// Revolute, prismatic and wheel joints in a stepped world, checked against closed-form physics.
#include <cmath>
#include <vector>

#include "JointTestSupport.h"

using namespace jointtest;

namespace {

// Every hinge and slider behaviour holds with both solver orders.
class Revolute : public BothSolvers {};
// googletest names a suite after its fixture class, so each joint kind has its own empty type. A
// new one also needs its own instantiation at the end, since TEST_P bodies run only through one.
class Prismatic : public BothSolvers {};
class Wheel : public BothSolvers {};

// Mean time between upward zero crossings of a sampled signal.
float32 MeanPeriod(const std::vector<float32>& signal, float32 dt) {
    std::vector<float32> crossings;
    for (size_t i = 1; i < signal.size(); ++i) {
        // Strict on the left and inclusive on the right, so a sample of exactly zero counts once:
        // -0.1, 0, 0.1 gives one crossing, not two.
        if (signal[i - 1] < 0.0f && signal[i] >= 0.0f) {
            // Linear interpolation for the moment of the crossing between two samples: -0.01 then
            // 0.03 gives f = 0.25, a quarter step after the first. The test above makes the
            // divisor strictly negative, so it can't be zero.
            float32 f = signal[i - 1] / (signal[i - 1] - signal[i]);
            crossings.push_back((static_cast<float32>(i - 1) + f) * dt);
        }
    }
    // One crossing bounds no full period. The zero returned then lies far from any positive
    // expected period, so the caller's check fails instead of dividing by zero.
    if (crossings.size() < 2) return 0.0f;
    // The intervals between neighbours add up to last minus first, and n crossings enclose n - 1
    // periods.
    return (crossings.back() - crossings.front()) / static_cast<float32>(crossings.size() - 1);
}

// [SECTION] Revolute

TEST_P(Revolute, PendulumSwingsWithTheSmallAnglePeriod) {
    // Used only in the expected period, so it has to agree with the gravity of the fixture's
    // world.
    const float32 g = 10.0f;
    const float32 theta0 = 0.1f;
    const float32 dt = 1.0f / 120.0f;
    for (float32 L : {0.5f, 1.0f, 2.0f}) {
        SCOPED_TRACE(L);
        Reset();
        pvVec2 pivot(0.0f, 10.0f);
        // Starts at rest, theta0 to the right of straight down. The bob is small against L because
        // its own rotational inertia would lengthen the period beyond that of a point mass.
        pvBody* bob = Ball(pivot + pvVec2(L * std::sin(theta0), -L * std::cos(theta0)), 0.05f, 10.0f);
        pvRevoluteJointDef rd;
        rd.Initialize(ground, bob, pivot);
        ASSERT_NE(world->CreateJoint(&rd), nullptr);

        float32 expected = kTwoPi * std::sqrt(L / g);
        std::vector<float32> angle;
        // Released at its positive extreme, the bob crosses zero upwards after 0.75, 1.75, 2.75
        // and 3.75 periods. Running 4.5 periods therefore yields four crossings and three
        // intervals to average.
        int32 steps = static_cast<int32>(4.5f * expected / dt);
        for (int32 i = 0; i < steps; ++i) {
            world->Step(dt, 8, 3);
            pvVec2 d = bob->GetWorldCenter() - pivot;
            // Measured from straight down, so the signal changes sign at the lowest point and
            // stays far from the jump of atan2 at half a turn.
            angle.push_back(std::atan2(d.x, -d.y));
            // The hinge keeps the bob on its circle.
            ASSERT_NEAR(d.Length(), L, 0.01f);
        }
        EXPECT_NEAR(MeanPeriod(angle, dt), expected, 0.02f * expected);
    }
}

TEST_P(Revolute, LimitsStopTheRotation) {
    WithoutGravity();
    struct Case {
        const char* name;
        float32 lower, upper, spin;
        float32 restAngle;
    } cases[] = {
        {"spin into the upper limit", -0.5f, 0.5f, 6.0f, 0.5f},
        {"spin into the lower limit", -0.5f, 0.5f, -6.0f, -0.5f},
        {"asymmetric limits", 0.1f, 1.2f, 3.0f, 1.2f},
        // Limits closer than two angular slops hold the angle at the lower one.
        {"equal limits", 0.3f, 0.31f, 0.0f, 0.3f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Reset();
        pvBody* bar = Box(pvVec2(0.0f, 0.0f), 1.0f, 0.1f);
        bar->SetAngularVelocity(c.spin);
        pvRevoluteJointDef rd;
        // The joint angle is zero in this pose. With the asymmetric limits the bar thus starts
        // below its lower limit of 0.1, and the first step already has to bring it to within two
        // slops of that limit.
        rd.Initialize(ground, bar, bar->GetPosition());
        rd.enableLimit = true;
        rd.lowerAngle = c.lower;
        rd.upperAngle = c.upper;
        auto* joint = static_cast<pvRevoluteJoint*>(world->CreateJoint(&rd));

        for (int32 i = 0; i < 120; ++i) {
            world->Step(1.0f / 60.0f, 8, 3);
            // The case without spin starts at 0, outside its limits of 0.3 to 0.31, and only the
            // position correction moves it in. Its path is not checked, just the angle where it
            // ends.
            if (c.spin != 0.0f) {
                ASSERT_GE(joint->GetJointAngle(), c.lower - 2.0f * pv_angularSlop);
                ASSERT_LE(joint->GetJointAngle(), c.upper + 2.0f * pv_angularSlop);
            }
        }
        EXPECT_NEAR(joint->GetJointAngle(), c.restAngle, pv_angularSlop);
        EXPECT_NEAR(joint->GetJointSpeed(), 0.0f, 1e-3f);
    }
}

TEST_P(Revolute, LimitHoldsABarLoadedWithStackedBoxes) {
    // A bar hinged at its left end, free to turn only a little, carrying three stacks of boxes:
    // joint and contacts in one island, the contacts in several colours.
    pvBody* bar = Box(pvVec2(2.0f, 5.0f), 2.0f, 0.1f, 2.0f);
    pvRevoluteJointDef rd;
    // The anchor is the bar's left end: centre x = 2 minus half width 2. The weight of bar and
    // boxes thus turns it clockwise, towards the negative limit.
    rd.Initialize(ground, bar, pvVec2(0.0f, 5.0f));
    rd.enableLimit = true;
    rd.lowerAngle = -0.05f;
    rd.upperAngle = 0.05f;
    auto* joint = static_cast<pvRevoluteJoint*>(world->CreateJoint(&rd));
    std::vector<pvBody*> boxes;
    for (int32 column = 0; column < 3; ++column) {
        for (int32 row = 0; row < 4; ++row) {
            // The columns stand at x = 1, 2.2 and 3.4, which leaves 0.2 between boxes. The lowest
            // row starts touching the bar (top 5.1 plus half height 0.5 is 5.6); the pitch of 1.05
            // leaves gaps of 0.05 for the upper boxes to fall through.
            boxes.push_back(Box(pvVec2(1.0f + 1.2f * column, 5.6f + 1.05f * row), 0.5f, 0.5f));
        }
    }

    for (int32 i = 0; i < 240; ++i) {
        world->Step(1.0f / 60.0f, 8, 3);
        ASSERT_GE(joint->GetJointAngle(), -0.05f - 2.0f * pv_angularSlop);
        ASSERT_LE(joint->GetJointAngle(), 0.05f + 2.0f * pv_angularSlop);
    }
    // The load keeps the bar on its lower limit, and the stacks stand on it.
    EXPECT_NEAR(joint->GetJointAngle(), -0.05f, pv_angularSlop);
    for (const pvBody* box : boxes) {
        EXPECT_LT(box->GetLinearVelocity().Length(), 0.05f);
        // Measured in the bar's frame because the bar is tilted. A box lying on it has its centre
        // at about 0.1 + 0.5 = 0.6, so a value under 0.5 means it sank in or fell off.
        EXPECT_GT(bar->GetLocalPoint(box->GetPosition()).y, 0.5f);
    }
}

TEST_P(Revolute, EqualLimitsCorrectAtMostEightDegreesPerIteration) {
    WithoutGravity();
    pvBody* bar = Box(pvVec2(0.0f, 0.0f), 1.0f, 0.1f);
    pvRevoluteJointDef rd;
    rd.Initialize(ground, bar, bar->GetPosition());
    rd.enableLimit = true;
    rd.lowerAngle = 1.0f;
    rd.upperAngle = 1.0f;
    auto* joint = static_cast<pvRevoluteJoint*>(world->CreateJoint(&rd));

    // No velocity iterations and one position iteration: each step moves the angle by the clamp.
    float32 previous = joint->GetJointAngle();
    // Eight degrees is about 0.14 rad, so four steps cover about 0.56 of the 1.0 rad error and
    // each one is still cut off by the clamp. From the eighth step on, the remaining error would
    // be smaller than the clamp and the check would no longer fit.
    for (int32 i = 0; i < 4; ++i) {
        world->Step(1.0f / 60.0f, 0, 1);
        float32 angle = joint->GetJointAngle();
        EXPECT_NEAR(angle - previous, pv_maxAngularCorrection, 1e-4f);
        previous = angle;
    }
}

TEST_P(Revolute, MotorReachesItsSpeedOrAcceleratesAtItsTorque) {
    WithoutGravity();
    struct Case {
        const char* name;
        float32 speed, maxTorque;
    } cases[] = {
        {"strong motor", 2.0f, 1000.0f},
        {"strong motor backwards", -3.0f, 1000.0f},
        {"torque limited", 50.0f, 0.5f},
        {"no torque", 2.0f, 0.0f},
    };
    const float32 dt = 1.0f / 60.0f;
    const int32 steps = 30;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Reset();
        pvBody* bar = Box(pvVec2(0.0f, 0.0f), 1.0f, 0.25f);
        pvRevoluteJointDef rd;
        rd.Initialize(ground, bar, bar->GetPosition());
        rd.enableMotor = true;
        rd.motorSpeed = c.speed;
        rd.maxMotorTorque = c.maxTorque;
        auto* joint = static_cast<pvRevoluteJoint*>(world->CreateJoint(&rd));
        Run(steps, dt);

        // Angular speed under a constant torque: w = torque * t / I.
        float32 I = bar->GetInertia();
        // The hinge sits at the bar's centre, so the body's own inertia is the whole resistance.
        // steps * dt is half a second: a torque of 0.5 gives a speed of 0.25 / I.
        float32 limited = c.maxTorque * steps * dt / I;
        // The motor stops accelerating once it reaches its target, so the smaller magnitude wins.
        // copysign keeps the direction for backward motors, and zero torque gives an expected
        // speed of zero.
        float32 expected = std::fabs(c.speed) < limited ? c.speed : std::copysign(limited, c.speed);
        EXPECT_NEAR(joint->GetJointSpeed(), expected, 1e-3f * (1.0f + std::fabs(expected)));
        // The factor leaves room for rounding only. With a maximum of zero the bound is zero too,
        // so that motor must report no torque at all.
        EXPECT_LE(std::fabs(joint->GetMotorTorque(1.0f / dt)), c.maxTorque * 1.0001f);
        // The reaction torque reports only the limit row, which is off.
        EXPECT_EQ(joint->GetReactionTorque(1.0f / dt), 0.0f);
    }
}

TEST_P(Revolute, LimitImpulseIsClearedOnlyByAChange) {
    WithoutGravity();
    pvBody* bar = Box(pvVec2(0.0f, 0.0f), 1.0f, 0.25f);
    pvRevoluteJointDef rd;
    rd.Initialize(ground, bar, bar->GetPosition());
    rd.enableLimit = true;
    rd.lowerAngle = -0.25f;
    rd.upperAngle = 0.25f;
    rd.enableMotor = true;
    rd.motorSpeed = 1.0f;
    rd.maxMotorTorque = 3.0f;
    auto* joint = static_cast<pvRevoluteJoint*>(world->CreateJoint(&rd));
    const float32 inv_dt = 60.0f;
    // At 1 rad/s the 0.25 rad to the limit take about 15 steps, so the bar has long been pressed
    // against it when the torques are read.
    Run(60);

    // The motor presses the bar into the upper limit; the limit pushes back with the motor torque.
    EXPECT_NEAR(joint->GetJointAngle(), 0.25f, pv_angularSlop);
    EXPECT_NEAR(joint->GetMotorTorque(inv_dt), 3.0f, 1e-3f);
    float32 limitTorque = joint->GetReactionTorque(inv_dt);
    EXPECT_NEAR(limitTorque, -3.0f, 0.05f);

    // Setting the values already in force must keep the accumulated impulse. No step runs in
    // between, so the torque has to be exactly equal.
    joint->EnableLimit(true);
    joint->SetLimits(-0.25f, 0.25f);
    EXPECT_EQ(joint->GetReactionTorque(inv_dt), limitTorque);

    // Moving just one of the limits is enough to drop the impulse. The torque is read before the
    // next step, so the zero comes from the setter and not from the solver.
    joint->SetLimits(-0.25f, 0.3f);
    EXPECT_EQ(joint->GetReactionTorque(inv_dt), 0.0f);
    // The bar has 0.05 rad to travel to the new limit, about three steps at motor speed. The limit
    // then carries load again, which gives EnableLimit(false) something to clear.
    Run(30);
    EXPECT_NE(joint->GetReactionTorque(inv_dt), 0.0f);
    joint->EnableLimit(false);
    EXPECT_EQ(joint->GetReactionTorque(inv_dt), 0.0f);
}

// [SECTION] Prismatic

TEST_P(Prismatic, LimitsAndMotorsAlongAVerticalAxis) {
    struct Case {
        const char* name;
        bool motor;
        float32 motorSpeed;
        float32 forceInWeights;  // largest motor force as a multiple of the weight
        float32 lower, upper;
        float32 restTranslation;
    } cases[] = {
        {"falls onto the lower limit", false, 0.0f, 0.0f, -1.0f, 1.0f, -1.0f},
        {"motor lifts onto the upper limit", true, 1.0f, 2.0f, -1.0f, 1.0f, 1.0f},
        {"motor lowers onto the lower limit", true, -1.0f, 2.0f, -0.5f, 1.0f, -0.5f},
        {"equal limits lock the translation", false, 0.0f, 0.0f, 0.5f, 0.5f, 0.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Reset();
        pvBody* slider = Box(pvVec2(0.0f, 5.0f), 0.5f, 0.5f);
        // The 10 is the gravity of the fixture's world, which these tests keep. Forces given in
        // weights make the cases independent of the box's mass.
        float32 weight = slider->GetMass() * 10.0f;
        pvPrismaticJointDef pd;
        pd.Initialize(ground, slider, slider->GetPosition(), pvVec2(0.0f, 1.0f));
        pd.enableLimit = true;
        pd.lowerTranslation = c.lower;
        pd.upperTranslation = c.upper;
        pd.enableMotor = c.motor;
        pd.motorSpeed = c.motorSpeed;
        pd.maxMotorForce = c.forceInWeights * weight;
        auto* joint = static_cast<pvPrismaticJoint*>(world->CreateJoint(&pd));

        for (int32 i = 0; i < 180; ++i) {
            world->Step(1.0f / 60.0f, 8, 3);
            // The slider starts at translation 0, which the equal limits of 0.5 exclude. Widening
            // the range to include 0 lets it travel there: that case may be anywhere from 0 to
            // 0.5, give or take the slop.
            ASSERT_GE(joint->GetJointTranslation(), pvMin(c.lower, 0.0f) - 2.0f * pv_linearSlop);
            ASSERT_LE(joint->GetJointTranslation(), pvMax(c.upper, 0.0f) + 2.0f * pv_linearSlop);
            // No rotation and no sideways drift.
            ASSERT_NEAR(slider->GetAngle(), 0.0f, pv_angularSlop);
            ASSERT_NEAR(slider->GetPosition().x, 0.0f, pv_linearSlop);
        }
        EXPECT_NEAR(joint->GetJointTranslation(), c.restTranslation, 2.0f * pv_linearSlop);
        EXPECT_NEAR(joint->GetJointSpeed(), 0.0f, 0.01f);
        EXPECT_LE(std::fabs(joint->GetMotorForce(60.0f)), c.forceInWeights * weight * 1.0001f);
    }
}

TEST_P(Prismatic, MotorClimbsAtItsSpeedOrSlipsAtItsForce) {
    struct Case {
        const char* name;
        float32 forceInWeights;
        float32 expectedSpeed;  // after one second, from F - m g = m a
    } cases[] = {
        {"strong enough", 3.0f, 1.0f},
        {"half the weight", 0.5f, -5.0f},
        {"no force", 0.0f, -10.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Reset();
        pvBody* slider = Box(pvVec2(0.0f, 50.0f), 0.5f, 0.5f);
        float32 weight = slider->GetMass() * 10.0f;
        pvPrismaticJointDef pd;
        pd.Initialize(ground, slider, slider->GetPosition(), pvVec2(0.0f, 1.0f));
        pd.enableMotor = true;
        pd.motorSpeed = 1.0f;
        pd.maxMotorForce = c.forceInWeights * weight;
        auto* joint = static_cast<pvPrismaticJoint*>(world->CreateJoint(&pd));
        Run(60);
        EXPECT_NEAR(joint->GetJointSpeed(), c.expectedSpeed, 0.01f);
        // At a steady speed the motor only carries the weight, even if it could give three times
        // as much. Otherwise it slips and gives its full force. The exact comparison works because
        // the value is the table's own literal.
        float32 expectedForce = c.expectedSpeed == 1.0f ? weight : c.forceInWeights * weight;
        EXPECT_NEAR(joint->GetMotorForce(60.0f), expectedForce, 0.01f * weight);
    }
}

TEST_P(Prismatic, AxisIsNormalisedAndHoldsAcrossItsDirection) {
    pvBody* slider = Box(pvVec2(0.0f, 5.0f), 0.5f, 0.5f);
    pvPrismaticJointDef pd;
    pd.bodyA = ground;
    pd.bodyB = slider;
    pd.localAnchorA = pvVec2(0.0f, 5.0f);
    // The definition is filled in by hand so that an axis of length 2 reaches the joint directly.
    pd.localAxisA = pvVec2(2.0f, 0.0f);
    auto* joint = static_cast<pvPrismaticJoint*>(world->CreateJoint(&pd));
    EXPECT_EQ(joint->GetLocalAxisA(), pvVec2(1.0f, 0.0f));

    slider->SetLinearVelocity(pvVec2(2.0f, 0.0f));
    Run(60);
    // Free along the axis, held against gravity across it.
    EXPECT_NEAR(joint->GetJointTranslation(), 2.0f, 0.01f);
    EXPECT_NEAR(slider->GetPosition().y, 5.0f, pv_linearSlop);
    EXPECT_NEAR(joint->GetJointSpeed(), 2.0f, 1e-3f);
}

// [SECTION] Wheel

TEST_P(Wheel, SpringHoldsTheLoadAtItsStaticDeflection) {
    for (float32 hz : {2.0f, 4.0f, 8.0f}) {
        SCOPED_TRACE(hz);
        Reset();
        pvBody* load = Box(pvVec2(0.0f, 3.0f), 0.5f, 0.5f);
        pvWheelJointDef wd;
        wd.Initialize(ground, load, load->GetPosition(), pvVec2(0.0f, 1.0f));
        wd.frequencyHz = hz;
        wd.dampingRatio = 0.7f;
        auto* joint = static_cast<pvWheelJoint*>(world->CreateJoint(&wd));
        // Four seconds are enough even for the softest spring: at 2 Hz and damping ratio 0.7 the
        // oscillation shrinks by a factor of e about every 0.11 s.
        Run(240);

        // Spring stiffness k = m w^2, so the load settles at m g / k = g / w^2 below the anchor.
        float32 omega = kTwoPi * hz;
        // The mass cancels out. 2 Hz gives about -0.063 m and 8 Hz about -0.004 m, which is why
        // the tolerance below is relative.
        float32 rest = -10.0f / (omega * omega);
        EXPECT_NEAR(joint->GetJointTranslation(), rest, 0.03f * std::fabs(rest));
        EXPECT_NEAR(load->GetPosition().x, 0.0f, pv_linearSlop);
    }
}

TEST_P(Wheel, WithoutSpringSlidesFreelyAlongItsAxis) {
    pvBody* load = Box(pvVec2(0.0f, 30.0f), 0.5f, 0.5f);
    pvWheelJointDef wd;
    wd.Initialize(ground, load, load->GetPosition(), pvVec2(0.0f, 1.0f));
    wd.frequencyHz = 0.0f;
    auto* joint = static_cast<pvWheelJoint*>(world->CreateJoint(&wd));
    const int32 n = 60;
    const float32 dt = 1.0f / 60.0f;
    Run(n, dt);
    // Semi-implicit Euler free fall: -g dt^2 n (n + 1) / 2.
    float32 fall = -10.0f * dt * dt * n * (n + 1) / 2.0f;
    // For 60 steps the sum gives -5.083 m, while the continuous formula gives -5 m. That gap of
    // 1.7 percent is well over the tolerance, so the discrete form is needed.
    EXPECT_NEAR(joint->GetJointTranslation(), fall, 1e-3f * std::fabs(fall));
    // The axis is vertical, so y is the direction in which only a spring could push. With the
    // spring off it has to be exactly zero.
    EXPECT_EQ(joint->GetReactionForce(1.0f / dt).y, 0.0f);
}

TEST_P(Wheel, MotorSpinsTheWheelWithinItsTorque) {
    WithoutGravity();
    struct Case {
        const char* name;
        float32 speed, maxTorque;
    } cases[] = {{"reaches its speed", -8.0f, 500.0f}, {"torque limited", 50.0f, 0.2f}};
    const float32 dt = 1.0f / 60.0f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Reset();
        pvBody* wheel = Ball(pvVec2(0.0f, 1.0f), 0.5f);
        pvWheelJointDef wd;
        wd.Initialize(ground, wheel, wheel->GetPosition(), pvVec2(0.0f, 1.0f));
        wd.enableMotor = true;
        wd.motorSpeed = c.speed;
        wd.maxMotorTorque = c.maxTorque;
        auto* joint = static_cast<pvWheelJoint*>(world->CreateJoint(&wd));
        Run(60, dt);
        // The 1.0f is the running time in seconds, 60 steps of dt, and has to change with them.
        float32 limited = c.maxTorque * 1.0f / wheel->GetInertia();
        float32 expected = std::fabs(c.speed) < limited ? c.speed : std::copysign(limited, c.speed);
        EXPECT_NEAR(joint->GetJointSpeed(), expected, 1e-3f * (1.0f + std::fabs(expected)));
        EXPECT_LE(std::fabs(joint->GetMotorTorque(1.0f / dt)), c.maxTorque * 1.0001f);
        // Unlike the revolute joint, whose reaction torque leaves the motor out, the wheel joint
        // reports its motor torque here.
        EXPECT_EQ(joint->GetReactionTorque(1.0f / dt), joint->GetMotorTorque(1.0f / dt));
    }
}

TEST_P(Wheel, AxisIsUsedAsGiven) {
    WithoutGravity();
    pvBody* wheel = Ball(pvVec2(0.0f, 1.0f), 0.5f);
    pvWheelJointDef wd;
    wd.bodyA = ground;
    wd.bodyB = wheel;
    wd.localAxisA = pvVec2(0.0f, 2.0f);
    auto* joint = static_cast<pvWheelJoint*>(world->CreateJoint(&wd));
    // The prismatic joint scales the same kind of axis to length 1; this one keeps its length,
    // which then multiplies the translation.
    EXPECT_EQ(joint->GetLocalAxisA(), pvVec2(0.0f, 2.0f));
    // One metre along the axis reads as two.
    EXPECT_NEAR(joint->GetJointTranslation(), 2.0f, 1e-6f);
}

}  // namespace

// Runs each test of the suite once per solver order, with SolverOrderName supplying the suffix
// that tells the two runs apart.
INSTANTIATE_TEST_SUITE_P(Solvers, Revolute, ::testing::Values(pv_sequentialOrder, pv_coloredOrder),
                         SolverOrderName);
INSTANTIATE_TEST_SUITE_P(Solvers, Prismatic, ::testing::Values(pv_sequentialOrder, pv_coloredOrder),
                         SolverOrderName);
INSTANTIATE_TEST_SUITE_P(Solvers, Wheel, ::testing::Values(pv_sequentialOrder, pv_coloredOrder),
                         SolverOrderName);
