// The pulley and gear scenes, without a window: the quantity each prints is what its
// joints keep constant, and it stays constant while the bodies move and are dragged.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "SceneTestSupport.h"
#include "tests/GearDemos.h"

namespace {

/// Drags the body under `from` to `to` with the mouse over `frames` frames, then lets go.
void Drag(SceneDriver* driver, const pvVec2& from, const pvVec2& to, int frames, void (*check)(SceneDriver*)) {
    driver->scene()->MouseDown(from);
    ASSERT_NE(driver->scene()->GetMouseJoint(), nullptr) << "nothing to grab at " << from.x << ", " << from.y;
    for (int frame = 1; frame <= frames; ++frame) {
        float32 s = float32(frame) / float32(frames);
        driver->scene()->MouseMove(from + s * (to - from));
        driver->Frame();
        check(driver);
    }
    driver->scene()->MouseUp(to);
}

// The position solver leaves a pulley's error below pv_linearSlop, but while the boxes
// accelerate and when the rising box strikes its wheel it lags by a few slops: 10 slops.
const float32 kPulleyTolerance = 10.0f * pv_linearSlop;

void CheckPulley(SceneDriver* driver) {
    auto* joint = static_cast<Pulleys*>(driver->scene())->m_joint1;
    float32 r = joint->GetRatio();
    float32 sum = joint->GetCurrentLengthA() + r * joint->GetCurrentLengthB();
    ASSERT_NEAR(sum, 30.0f, kPulleyTolerance);
    char line[64];
    std::snprintf(line, sizeof(line), "L1 + %4.2f * L2 = %4.2f", double(r), double(sum));
    ASSERT_EQ(driver->text.lines.size(), 1u);
    ASSERT_EQ(driver->text.lines[0].text, line);
}

TEST(Pulleys, TheRopeLengthsKeepTheirSumWhileTheUnequalSidesMove) {
    SceneDriver driver("Pulleys");
    auto* scene = static_cast<Pulleys*>(driver.scene());
    pvPulleyJoint* joint = scene->m_joint1;
    pvBody* left = joint->GetBodyA();
    pvBody* right = joint->GetBodyB();
    EXPECT_FLOAT_EQ(joint->GetRatio(), 1.5f);
    EXPECT_FLOAT_EQ(joint->GetLengthA(), 12.0f);
    EXPECT_FLOAT_EQ(joint->GetLengthB(), 12.0f);
    EXPECT_TRUE(joint->GetCollideConnected());

    driver.Frame();
    EXPECT_EQ(driver.text.lines[0].text, "L1 + 1.50 * L2 = 30.00");

    // The right side pulls 1.5 times as hard, so the left box sinks and the right one
    // rises until it meets its wheel.
    for (int frame = 0; frame < 300; ++frame) {
        driver.Frame();
        CheckPulley(&driver);
    }
    EXPECT_LT(left->GetPosition().y, 10.0f);
    EXPECT_NEAR(right->GetPosition().y + 2.0f, 28.0f, 0.05f) << "the box's top against the wheel's bottom";

    // Pulled down by the mouse, the right box lifts the left one 1.5 times as far.
    float32 leftBefore = left->GetPosition().y, rightBefore = right->GetPosition().y;
    Drag(&driver, right->GetPosition(), right->GetPosition() - pvVec2(0.0f, 6.0f), 120, CheckPulley);
    float32 lowered = rightBefore - right->GetPosition().y;
    EXPECT_GT(lowered, 3.0f);
    EXPECT_NEAR(left->GetPosition().y - leftBefore, 1.5f * lowered, 0.05f);
    for (int frame = 0; frame < 120; ++frame) {
        driver.Frame();
        CheckPulley(&driver);
    }
}

// Each gear joint's position correction removes its whole error every iteration; what
// remains comes from the rack's limit and the mouse pulling against the gears in the same
// iterations. That stays within a slop, except in the step a flung rack strikes its
// limit, when up to about 2.5 linear slops remain for a step: 5 slops (radians and metres).
const float32 kGearTolerance = 5.0f * pv_linearSlop;

void CheckGears(SceneDriver* driver) {
    auto* scene = static_cast<Gears*>(driver->scene());
    float32 r4 = scene->m_joint4->GetRatio();
    float32 r5 = scene->m_joint5->GetRatio();
    float32 sum1 = scene->m_joint1->GetJointAngle() + r4 * scene->m_joint2->GetJointAngle();
    float32 sum2 = scene->m_joint2->GetJointAngle() + r5 * scene->m_joint3->GetJointTranslation();
    ASSERT_NEAR(sum1, 0.0f, kGearTolerance);
    ASSERT_NEAR(sum2, 0.0f, kGearTolerance);
    char line1[64], line2[64];
    std::snprintf(line1, sizeof(line1), "theta1 + %4.2f * theta2 = %4.2f", double(r4), double(sum1));
    std::snprintf(line2, sizeof(line2), "theta2 + %4.2f * delta = %4.2f", double(r5), double(sum2));
    ASSERT_EQ(driver->text.lines.size(), 2u);
    ASSERT_EQ(driver->text.lines[0].text, line1);
    ASSERT_EQ(driver->text.lines[1].text, line2);
}

TEST(Gears, BothPrintedSumsStayAtZeroWhileTheRackFallsAndTheGearsAreDragged) {
    SceneDriver driver("Gears");
    auto* scene = static_cast<Gears*>(driver.scene());
    EXPECT_FLOAT_EQ(scene->m_joint4->GetRatio(), 2.0f);
    EXPECT_FLOAT_EQ(scene->m_joint5->GetRatio(), -0.5f);
    EXPECT_EQ(scene->m_joint4->GetJoint1(), scene->m_joint1);
    EXPECT_EQ(scene->m_joint4->GetJoint2(), scene->m_joint2);
    EXPECT_EQ(scene->m_joint5->GetJoint1(), scene->m_joint2);
    EXPECT_EQ(scene->m_joint5->GetJoint2(), scene->m_joint3);
    EXPECT_EQ(driver.world()->GetJointCount(), 8) << "two hinges and a gear in the first train, three joints and two gears in the second";

    driver.Frame();
    EXPECT_EQ(driver.text.lines[0].text, "theta1 + 2.00 * theta2 = 0.00");
    EXPECT_EQ(driver.text.lines[1].text, "theta2 + -0.50 * delta = -0.00");

    // The rack falls to its lower limit, turning both wheels.
    for (int frame = 0; frame < 180; ++frame) {
        driver.Frame();
        CheckGears(&driver);
    }
    pvPrismaticJoint* rack = scene->m_joint3;
    EXPECT_NEAR(rack->GetJointTranslation(), -5.0f, pv_linearSlop + 1e-5f);
    EXPECT_NEAR(scene->m_joint2->GetJointAngle(), -2.5f, kGearTolerance);
    EXPECT_NEAR(scene->m_joint1->GetJointAngle(), 5.0f, 2.0f * kGearTolerance);

    // Lifting the rack by the mouse turns the wheels back; dragging the small wheel's rim
    // turns everything the other way.
    pvBody* rackBody = rack->GetBodyB();
    Drag(&driver, rackBody->GetPosition(), rackBody->GetPosition() + pvVec2(0.0f, 6.0f), 120, CheckGears);
    EXPECT_GT(rack->GetJointTranslation(), -1.0f);
    pvBody* small = scene->m_joint1->GetBodyB();
    pvVec2 rim = small->GetPosition() + pvVec2(0.0f, 0.8f);
    Drag(&driver, rim, rim + pvVec2(-3.0f, -1.0f), 90, CheckGears);
    for (int frame = 0; frame < 120; ++frame) {
        driver.Frame();
        CheckGears(&driver);
    }
}

TEST(Gears, TheFirstTrainTurnsItsWheelAgainstTheFixedOne) {
    SceneDriver driver("Gears");
    // The gear joint of the first train couples two hinges on the same arm (body A of both).
    pvGearJoint* gear = nullptr;
    for (pvJoint* j = driver.world()->GetJointList(); j != nullptr; j = j->GetNext()) {
        auto* scene = static_cast<Gears*>(driver.scene());
        if (j->GetType() == e_gearJoint && j != scene->m_joint4 && j != scene->m_joint5) {
            gear = static_cast<pvGearJoint*>(j);
        }
    }
    ASSERT_NE(gear, nullptr);
    auto* hinge1 = static_cast<pvRevoluteJoint*>(gear->GetJoint1());
    auto* hinge2 = static_cast<pvRevoluteJoint*>(gear->GetJoint2());
    EXPECT_EQ(hinge1->GetBodyA(), hinge2->GetBodyA());
    EXPECT_EQ(hinge1->GetBodyB()->GetType(), pv_staticBody);
    EXPECT_FLOAT_EQ(gear->GetRatio(), 2.0f);

    // The arm swings down about the fixed wheel; the big wheel rolls round it.
    for (int frame = 0; frame < 300; ++frame) {
        driver.Frame();
        ASSERT_NEAR(hinge1->GetJointAngle() + 2.0f * hinge2->GetJointAngle(), 0.0f, kGearTolerance) << frame;
    }
}

}  // namespace
