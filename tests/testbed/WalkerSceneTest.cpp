// "Orvand's Walker": the linkage as built, and its walk under the motor keys.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "SceneTestSupport.h"
#include "dynamics/joints/pvRevoluteJoint.h"
#include "tests/WalkerDemo.h"

namespace {

Orvand* WalkerScene(SceneDriver& driver) { return static_cast<Orvand*>(driver.scene()); }

/// How far the chassis moves along x over a number of frames.
float32 Walk(SceneDriver& driver, int frames) {
    float32 start = WalkerScene(driver)->m_chassis->GetPosition().x;
    driver.Frames(frames);
    return WalkerScene(driver)->m_chassis->GetPosition().x - start;
}

TEST(Orvand, SixLegsOnTheCrankAmongFortyPebbles) {
    SceneDriver driver("Orvand's Walker");
    ASSERT_NE(driver.scene(), nullptr);
    Orvand* walker = WalkerScene(driver);
    EXPECT_EQ(driver.world()->GetBodyCount(), 1 + 55);

    int counts[11] = {};
    for (pvJoint* j = driver.world()->GetJointList(); j != nullptr; j = j->GetNext()) {
        ++counts[j->GetType()];
    }
    EXPECT_EQ(counts[e_revoluteJoint], 1 + 6);
    EXPECT_EQ(counts[e_distanceJoint], 24);
    EXPECT_EQ(driver.world()->GetJointCount(), 31);

    EXPECT_EQ(walker->m_offset, pvVec2(0.0f, 8.0f));
    EXPECT_EQ(walker->m_chassis->GetPosition(), pvVec2(0.0f, 8.8f));
    EXPECT_EQ(walker->m_motorJoint->GetBodyA(), walker->m_wheel);
    EXPECT_EQ(walker->m_motorJoint->GetBodyB(), walker->m_chassis);
    EXPECT_TRUE(walker->m_motorJoint->IsMotorEnabled());
    EXPECT_FLOAT_EQ(walker->m_motorJoint->GetMotorSpeed(), 2.0f);
    EXPECT_FLOAT_EQ(walker->m_motorJoint->GetMaxMotorTorque(), 400.0f);
    EXPECT_FLOAT_EQ(walker->m_wheel->GetAngle(), -2.0943952f) << "the last leg pair was built a third turn back";

    // Every part of the machine is in group -1, so the parts never touch one another;
    // the ground and the pebbles are in group 0 and meet them.
    int machineFixtures = 0;
    for (pvBody* b = driver.world()->GetBodyList(); b != nullptr; b = b->GetNext()) {
        for (pvFixture* f = b->GetFixtureList(); f != nullptr; f = f->GetNext()) {
            bool pebble = f->GetType() == pvShape::e_circle && f->GetShape()->m_radius == 0.25f;
            bool machine = b->GetType() == pv_dynamicBody && !pebble;
            EXPECT_EQ(f->GetFilterData().groupIndex, machine ? -1 : 0);
            machineFixtures += machine ? 1 : 0;
        }
    }
    EXPECT_EQ(machineFixtures, 2 + 12);

    driver.Frame();
    ASSERT_FALSE(driver.text.lines.empty());
    EXPECT_EQ(driver.text.lines[0].text, "Keys: left = a, brake = s, right = d, toggle motor = m");
    EXPECT_EQ(driver.text.lines[0].y, 30);
}

TEST(Orvand, WalksTheWayItsMotorTurnsAndStopsWithIt) {
    SceneDriver driver("Orvand's Walker");
    Orvand* walker = WalkerScene(driver);

    // The motor starts at +2 rad/s, which walks it to the right.
    driver.Frames(60);
    EXPECT_GT(Walk(driver, 480), 10.0f);
    EXPECT_NEAR(walker->m_motorJoint->GetJointSpeed(), 2.0f, 0.2f);

    driver.Press('s');
    EXPECT_FLOAT_EQ(walker->m_motorJoint->GetMotorSpeed(), 0.0f);
    driver.Frames(60);
    EXPECT_LT(std::fabs(Walk(driver, 240)), 1.5f) << "held by the motor, it rocks in place";
    EXPECT_NEAR(walker->m_motorJoint->GetJointSpeed(), 0.0f, 0.5f);

    driver.Press('a');
    EXPECT_FLOAT_EQ(walker->m_motorJoint->GetMotorSpeed(), -2.0f);
    driver.Frames(60);
    EXPECT_LT(Walk(driver, 480), -10.0f);

    driver.Press('d');
    EXPECT_FLOAT_EQ(walker->m_motorJoint->GetMotorSpeed(), 2.0f);
    driver.Frames(60);
    EXPECT_GT(Walk(driver, 480), 10.0f);
}

TEST(Orvand, WithTheMotorOffTheCrankTurnsFreelyAndTheWalkerStops) {
    SceneDriver driver("Orvand's Walker");
    Orvand* walker = WalkerScene(driver);
    driver.Frames(300);

    driver.Press('m');
    EXPECT_FALSE(walker->m_motorJoint->IsMotorEnabled());
    // Speed keys still store a speed, which takes effect once the motor is back on.
    driver.Press('a');
    EXPECT_FLOAT_EQ(walker->m_motorJoint->GetMotorSpeed(), -2.0f);
    EXPECT_FALSE(walker->m_motorJoint->IsMotorEnabled());
    driver.Frames(300);
    EXPECT_LT(std::fabs(Walk(driver, 120)), 1.0f) << "nothing drives the legs";
    EXPECT_LT(std::fabs(walker->m_motorJoint->GetMotorTorque(60.0f)), 1e-3f);

    driver.Press('m');
    EXPECT_TRUE(walker->m_motorJoint->IsMotorEnabled());
    driver.Frames(60);
    EXPECT_LT(Walk(driver, 480), -10.0f) << "back on, it walks the way the stored speed says";
}

}  // namespace
