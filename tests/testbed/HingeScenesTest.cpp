// The hinge and slider scenes, driven through their keys as the shell drives them,
// without a window: limits hold, motors reach their speeds, the printed values are the
// joints' own.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "SceneTestSupport.h"
#include "tests/HingeDemos.h"

namespace {

std::string Format(const char* format, float32 value) {
    char buffer[64];
    std::snprintf(buffer, sizeof(buffer), format, double(value));
    return buffer;
}

TEST(Revolute, KeysToggleTheLimitAndTheMotorOfThePendulum) {
    SceneDriver driver("Revolute");
    auto* scene = static_cast<Revolute*>(driver.scene());
    pvRevoluteJoint* joint = scene->m_joint;
    EXPECT_TRUE(joint->IsLimitEnabled());
    EXPECT_FALSE(joint->IsMotorEnabled());
    EXPECT_FLOAT_EQ(joint->GetLowerLimit(), -0.25f * pv_pi);
    EXPECT_FLOAT_EQ(joint->GetUpperLimit(), 0.5f * pv_pi);
    EXPECT_FLOAT_EQ(joint->GetMotorSpeed(), pv_pi);
    EXPECT_FLOAT_EQ(joint->GetMaxMotorTorque(), 10000.0f);
    EXPECT_TRUE(joint->GetCollideConnected());
    EXPECT_EQ(scene->m_ball->GetFixtureList()->GetFilterData().maskBits, 0x0001);

    driver.Frame();
    EXPECT_EQ(driver.text.lines.back().text, "Keys: (l) limits, (m) motor");

    struct Case {
        unsigned char key;
        bool limit, motor;
    } cases[] = {{'l', false, false}, {'m', false, true}, {'l', true, true}, {'m', true, false}, {'q', true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        driver.Press(c.key);
        EXPECT_EQ(joint->IsLimitEnabled(), c.limit);
        EXPECT_EQ(joint->IsMotorEnabled(), c.motor);
    }
}

TEST(Revolute, TheLimitStopsTheFastPendulumAndHoldsItAgainstGravity) {
    SceneDriver driver("Revolute");
    auto* scene = static_cast<Revolute*>(driver.scene());
    pvRevoluteJoint* joint = scene->m_joint;
    const float32 upper = joint->GetUpperLimit();

    // The pendulum starts at 0 and swings towards +90 degrees at the fastest a body may
    // move (2 m per step over the 8 m arm, about 0.16 rad per step). The limit acts from
    // the step after it is passed, so the swing can end up to one such step beyond it;
    // from there the hinge works it back and never lets it go further.
    const float32 oneStep = 2.0f / 8.0f;
    float32 deepest = 0.0f;
    float32 last = 0.0f;
    for (int frame = 0; frame < 600; ++frame) {
        driver.Frame();
        float32 angle = joint->GetJointAngle();
        ASSERT_GE(angle, joint->GetLowerLimit() - pv_angularSlop) << "frame " << frame;
        ASSERT_LE(angle, upper + oneStep) << "frame " << frame;
        if (angle > upper + pv_angularSlop) {
            if (deepest > 0.0f) {
                ASSERT_LE(angle, last + 1e-6f) << "frame " << frame << ": pushed further past the limit";
            }
            deepest = pvMax(deepest, angle);
        }
        last = angle;
    }
    EXPECT_GT(deepest, upper) << "the swing did reach the limit";
    EXPECT_LT(last, deepest) << "and was worked back towards it";
    EXPECT_LT(std::fabs(joint->GetJointSpeed()), 1e-3f) << "held at the limit against gravity";

    // Without the limit it falls on round past +90 degrees.
    driver.Press('l');
    driver.Frames(60);
    EXPECT_GT(joint->GetJointAngle(), deepest + 0.3f);
}

TEST(Revolute, TheMotorDrivesThePendulumAtPiRadiansPerSecond) {
    SceneDriver driver("Revolute");
    auto* scene = static_cast<Revolute*>(driver.scene());
    pvRevoluteJoint* joint = scene->m_joint;
    driver.Frames(60);
    driver.Press('l');
    driver.Press('m');

    // The motor acts on the ball's own rotation (inertia 0.49 kg m^2), while the hinge
    // swings it on an 8 m arm (about 250 kg m^2); sequential impulses need many
    // iterations for that ratio. At the panel's default 8 the motor stays at its
    // torque bound without holding its speed, so this raises Vel Iters as a user would.
    driver.settings.velIters = 100;
    driver.Frames(240);
    for (int frame = 0; frame < 120; ++frame) {
        driver.Frame();
        // Within 2 %: what is left after 100 iterations under the pendulum's weight.
        ASSERT_NEAR(joint->GetJointSpeed(), pv_pi, 0.02f * pv_pi) << "frame " << frame;
        ASSERT_LE(std::fabs(joint->GetMotorTorque(60.0f)), 10000.0f * (1.0f + 1e-6f));
    }
}

TEST(Prismatic, TheMotorDrivesTheSliderAtItsSpeedBetweenTheLimits) {
    SceneDriver driver("Prismatic");
    auto* scene = static_cast<Prismatic*>(driver.scene());
    pvPrismaticJoint* joint = scene->m_joint;
    EXPECT_NEAR(joint->GetLocalAxisA().x, 0.89442718f, 1e-6f);
    EXPECT_NEAR(joint->GetLocalAxisA().y, 0.44721359f, 1e-6f);
    EXPECT_FALSE(joint->GetBodyB()->IsSleepingAllowed());

    const float32 slop = pv_linearSlop + 1e-5f;
    struct Phase {
        const char* name;
        unsigned char key;  // pressed before the phase, 0 for none
        float32 speed;      // the motor's speed afterwards
        float32 rest;       // the limit it ends at
    } phases[] = {{"up", 0, 10.0f, 20.0f}, {"reversed", 's', -10.0f, 0.0f}, {"up again", 's', 10.0f, 20.0f}};
    for (const Phase& phase : phases) {
        SCOPED_TRACE(phase.name);
        if (phase.key != 0) {
            driver.Press(phase.key);
        }
        EXPECT_FLOAT_EQ(joint->GetMotorSpeed(), phase.speed);

        // Once under way it covers the next second at the motor's speed.
        driver.Frames(40);
        float32 from = joint->GetJointTranslation();
        driver.Frames(60);
        float32 average = (joint->GetJointTranslation() - from) / 1.0f;
        if (std::fabs(phase.rest - from) > 11.0f) {
            EXPECT_NEAR(average, phase.speed, 0.03f * std::fabs(phase.speed));
        }

        for (int frame = 0; frame < 240; ++frame) {
            driver.Frame();
            float32 t = joint->GetJointTranslation();
            ASSERT_GE(t, joint->GetLowerLimit() - slop) << "frame " << frame;
            ASSERT_LE(t, joint->GetUpperLimit() + slop) << "frame " << frame;
        }
        EXPECT_NEAR(joint->GetJointTranslation(), phase.rest, slop);
        ASSERT_GE(driver.text.lines.size(), 2u);
        EXPECT_EQ(driver.text.lines[0].text, "Keys: (l) limits, (m) motors, (s) speed");
        EXPECT_EQ(driver.text.lines[1].text, Format("Motor Force = %4.0f", joint->GetMotorForce(60.0f)));
        EXPECT_FLOAT_EQ(std::fabs(joint->GetMotorForce(60.0f)), 10000.0f) << "pressing against the limit";
    }

    // Without the limit the motor carries it on past 20.
    driver.Press('l');
    EXPECT_FALSE(joint->IsLimitEnabled());
    driver.Frames(30);
    EXPECT_GT(joint->GetJointTranslation(), 23.0f);
    driver.Press('l');
    EXPECT_TRUE(joint->IsLimitEnabled());

    // Without the motor it slides back down the slope to the lower limit.
    driver.Press('m');
    EXPECT_FALSE(joint->IsMotorEnabled());
    driver.Frames(300);
    EXPECT_NEAR(joint->GetJointTranslation(), 0.0f, slop);
    EXPECT_EQ(driver.text.lines[1].text, "Motor Force =    0");
}

/// Follows the crank through frames: its motor holds pi rad/s whenever it has torque to
/// spare. When the payload, tossed up off the piston, lands on it again, the motor works at
/// its 10000 N m bound and the crank slows; a third of a second later it is back at speed.
/// The motor is solved first in each iteration and the follower, the piston and its slider
/// after it hand back part of each correction, so 8 iterations keep the crank within 5 %.
class CrankPace {
  public:
    explicit CrankPace(pvRevoluteJoint* crank) : m_crank(crank) {}

    void Check() {
        float32 torque = std::fabs(m_crank->GetMotorTorque(60.0f));
        ASSERT_LE(torque, 10000.0f * (1.0f + 1e-6f));
        if (torque >= 10000.0f * (1.0f - 1e-4f)) {
            m_sinceBound = 0;
            return;
        }
        if (++m_sinceBound >= 20) {
            ASSERT_NEAR(m_crank->GetJointSpeed(), pv_pi, 0.05f * pv_pi);
            ++m_atSpeed;
        }
    }
    int FramesAtSpeed() const { return m_atSpeed; }

  private:
    pvRevoluteJoint* m_crank;
    int m_sinceBound = 20;
    int m_atSpeed = 0;
};

TEST(SliderCrank, TheCrankTurnsAtPiAndThePistonStaysWithinItsStroke) {
    SceneDriver driver("Slider Crank");
    auto* scene = static_cast<SliderCrank*>(driver.scene());
    pvRevoluteJoint* crank = scene->m_joint1;
    pvPrismaticJoint* piston = scene->m_joint2;
    EXPECT_TRUE(crank->IsMotorEnabled());
    EXPECT_TRUE(piston->IsMotorEnabled());
    EXPECT_FLOAT_EQ(piston->GetMotorSpeed(), 0.0f);
    EXPECT_TRUE(piston->GetBodyB()->IsFixedRotation());

    // A 4 m crank and an 8 m follower: the piston runs between 0 and 8 m below its start.
    // The joints stretch a few centimetres under the slider's friction and the payload.
    const float32 stretch = 0.1f;
    driver.Frames(60);
    CrankPace withFriction(crank);
    float32 lowest = 0.0f, highest = -8.0f;
    float32 frictionWork = 0.0f;
    for (int frame = 0; frame < 240; ++frame) {
        driver.Frame();
        withFriction.Check();
        float32 t = piston->GetJointTranslation();
        lowest = pvMin(lowest, t);
        highest = pvMax(highest, t);
        frictionWork += std::fabs(crank->GetMotorTorque(60.0f));
        ASSERT_EQ(driver.text.lines.size(), 2u);
        ASSERT_EQ(driver.text.lines[0].text, "Keys: (f) toggle friction, (m) toggle motor");
        ASSERT_EQ(driver.text.lines[1].text, Format("Motor Torque = %5.0f", crank->GetMotorTorque(60.0f)));
    }
    EXPECT_GT(withFriction.FramesAtSpeed(), 120);
    EXPECT_GE(lowest, -8.0f - stretch);
    EXPECT_LT(lowest, -7.9f);
    EXPECT_LE(highest, 0.0f + stretch);
    EXPECT_GT(highest, -0.1f);

    // 'f' takes the friction off the piston: the crank works less for the same turns.
    driver.Press('f');
    EXPECT_FALSE(piston->IsMotorEnabled());
    EXPECT_TRUE(piston->GetBodyB()->IsAwake());
    driver.Frames(60);
    CrankPace withoutFriction(crank);
    float32 freeWork = 0.0f;
    float32 angle0 = crank->GetJointAngle();
    for (int frame = 0; frame < 240; ++frame) {
        driver.Frame();
        withoutFriction.Check();
        freeWork += std::fabs(crank->GetMotorTorque(60.0f));
        ASSERT_EQ(piston->GetMotorForce(60.0f), 0.0f);
        float32 t = piston->GetJointTranslation();
        ASSERT_GE(t, -8.0f - stretch);
        ASSERT_LE(t, 0.0f + stretch);
    }
    EXPECT_EQ(withoutFriction.FramesAtSpeed(), 240) << "never at its bound without friction";
    EXPECT_NEAR((crank->GetJointAngle() - angle0) / 4.0f, pv_pi, 0.01f * pv_pi) << "two turns in four seconds";
    EXPECT_LT(freeWork, 0.8f * frictionWork);

    // 'm' stops driving the crank: it falls behind the motor's pace and the torque line reads 0.
    driver.Press('m');
    EXPECT_FALSE(crank->IsMotorEnabled());
    angle0 = crank->GetJointAngle();
    driver.Frames(240);
    EXPECT_EQ(driver.text.lines[1].text, "Motor Torque =     0");
    EXPECT_LT(std::fabs(crank->GetJointAngle() - angle0), 0.5f * 4.0f * pv_pi);
    driver.Press('m');
    EXPECT_TRUE(crank->IsMotorEnabled());
    driver.Press('f');
    EXPECT_TRUE(piston->IsMotorEnabled());
}

}  // namespace
