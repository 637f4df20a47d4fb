// "Car" driven with its keys as the shell passes them: over the terrain and back, the
// brake, the suspension frequency keys and the view that follows the chassis.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "SceneTestSupport.h"
#include "collision/shapes/pvEdgeShape.h"
#include "dynamics/joints/pvRevoluteJoint.h"
#include "dynamics/joints/pvWheelJoint.h"
#include "tests/CarDemo.h"

namespace {

// Each test builds its own SceneDriver, so no key press or motion carries over from one test to
// the next. The tests press keys, advance frames and then read the joints and bodies straight from
// the scene's members, reached through an unchecked cast that is valid only for a driver opened on
// "Car". Layout checks run before the first frame, while positions are still exact. The driving
// tests loop until the chassis reaches a given x, with a cap on frames so that a stuck car fails
// instead of hanging the run.
Car* CarScene(SceneDriver& driver) { return static_cast<Car*>(driver.scene()); }

TEST(Car, TheCarHangsOnTwoSprungWheelsAndOnlyTheRearOneHasAMotor) {
    SceneDriver driver("Car");
    ASSERT_NE(driver.scene(), nullptr);
    Car* car = CarScene(driver);
    EXPECT_FLOAT_EQ(car->m_hz, 4.0f);
    EXPECT_FLOAT_EQ(car->m_zeta, 0.7f);
    EXPECT_FLOAT_EQ(car->m_speed, 50.0f);

    struct Case {
        const char* name;
        pvWheelJoint* spring;
        pvBody* wheel;
        pvVec2 position;
        bool motor;
        float32 maxTorque;
    } cases[] = {
        {"rear", car->m_spring1, car->m_wheel1, pvVec2(-1.0f, 0.35f), true, 20.0f},
        {"front", car->m_spring2, car->m_wheel2, pvVec2(1.0f, 0.4f), false, 10.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.spring->GetBodyA(), car->m_car);
        EXPECT_EQ(c.spring->GetBodyB(), c.wheel);
        // Exact comparison works here because nothing has been stepped yet. The joint's anchor
        // must coincide with the wheel's centre, or the wheel would turn about an off-centre
        // point.
        EXPECT_EQ(c.wheel->GetPosition(), c.position);
        EXPECT_EQ(c.spring->GetAnchorB(), c.position);
        EXPECT_EQ(c.spring->GetLocalAxisA(), pvVec2(0.0f, 1.0f));
        EXPECT_EQ(c.spring->IsMotorEnabled(), c.motor);
        EXPECT_FLOAT_EQ(c.spring->GetMaxMotorTorque(), c.maxTorque);
        EXPECT_FLOAT_EQ(c.spring->GetMotorSpeed(), 0.0f);
        EXPECT_FLOAT_EQ(c.spring->GetSpringFrequencyHz(), 4.0f);
        EXPECT_FLOAT_EQ(c.spring->GetSpringDampingRatio(), 0.7f);
        const pvFixture* tyre = c.wheel->GetFixtureList();
        EXPECT_FLOAT_EQ(tyre->GetShape()->m_radius, 0.4f);
        EXPECT_FLOAT_EQ(tyre->GetFriction(), 0.9f);
    }
    EXPECT_EQ(car->m_car->GetPosition(), pvVec2(0.0f, 1.0f));
    EXPECT_EQ(car->m_car->GetFixtureList()->GetType(), pvShape::e_polygon);

    // The terrain: 26 edges of friction 0.6 ending in a wall at x = 300.
    std::vector<pvBody*> bodies = BodiesInCreationOrder(driver.world());
    // Bodies are picked by creation order: index 0 is taken by a body made before the terrain, so
    // the terrain is index 1. Creating another body earlier in the scene would shift this index.
    pvBody* ground = bodies[1];
    int edges = 0;
    float32 farthest = -1e9f;
    for (const pvFixture* f = ground->GetFixtureList(); f != nullptr; f = f->GetNext()) {
        ASSERT_EQ(f->GetType(), pvShape::e_edge);
        EXPECT_FLOAT_EQ(f->GetFriction(), 0.6f);
        auto* edge = static_cast<const pvEdgeShape*>(f->GetShape());
        farthest = pvMax(farthest, pvMax(edge->m_vertex1.x, edge->m_vertex2.x));
        ++edges;
    }
    EXPECT_EQ(edges, 1 + 20 + 5);
    EXPECT_FLOAT_EQ(farthest, 300.0f);

    // Seesaw limited to 8 degrees either way; bridge of 20 planks on 21 hinges.
    int revolutes = 0, limited = 0;
    for (pvJoint* j = driver.world()->GetJointList(); j != nullptr; j = j->GetNext()) {
        // The world's joint list also holds the car's two wheel joints, which must be passed over
        // before the cast below.
        if (j->GetType() != e_revoluteJoint) {
            continue;
        }
        ++revolutes;
        auto* hinge = static_cast<pvRevoluteJoint*>(j);
        if (hinge->IsLimitEnabled()) {
            ++limited;
            // The limits are in radians: 8 × π / 180 = 0.13962634.
            EXPECT_FLOAT_EQ(hinge->GetLowerLimit(), -0.13962634f);
            EXPECT_FLOAT_EQ(hinge->GetUpperLimit(), 0.13962634f);
            // No frame has run, so this spin comes from the scene's construction and not from a
            // load.
            EXPECT_GT(hinge->GetBodyB()->GetAngularVelocity(), 0.0f) << "the seesaw starts rocking";
        }
    }
    // Twenty planks have 19 hinges between them and one more at each end, which gives 21; the
    // seesaw adds the other one.
    EXPECT_EQ(revolutes, 1 + 21);
    EXPECT_EQ(limited, 1);
    EXPECT_EQ(driver.world()->GetBodyCount(), 2 + 1 + 20 + 5 + 3);
}

TEST(Car, FrequencyKeysChangeBothSpringsAndNeverGoBelowZero) {
    SceneDriver driver("Car");
    Car* car = CarScene(driver);
    driver.Frame();
    // The text is filled by running a frame, and the lines below index it directly, so a shorter
    // list has to end the test here.
    ASSERT_GE(driver.text.lines.size(), 2u);
    EXPECT_EQ(driver.text.lines[0].text, "Keys: left = a, brake = s, right = d, hz down = q, hz up = e");
    EXPECT_EQ(driver.text.lines[0].y, 30);
    EXPECT_EQ(driver.text.lines[1].text, "frequency = 4 hz, damping ratio = 0.7");

    // Starting from 4 Hz, each press takes off 1 Hz. The fifth press comes at 0 and must leave it
    // there.
    const float32 down[] = {3.0f, 2.0f, 1.0f, 0.0f, 0.0f};
    for (float32 hz : down) {
        driver.Press('q');
        EXPECT_FLOAT_EQ(car->m_hz, hz);
        EXPECT_FLOAT_EQ(car->m_spring1->GetSpringFrequencyHz(), hz);
        EXPECT_FLOAT_EQ(car->m_spring2->GetSpringFrequencyHz(), hz);
    }
    driver.Frame();
    EXPECT_EQ(driver.text.lines[1].text, "frequency = 0 hz, damping ratio = 0.7");

    // Without a spring the wheels slide up their axes until they meet the chassis.
    driver.Frames(120);
    EXPECT_GT(car->m_spring1->GetJointTranslation(), 0.1f);

    // Two presses from 0 must give exactly 2. Had the extra press at the bottom been stored as -1,
    // the result here would be 1.
    driver.Press('e');
    driver.Press('e');
    EXPECT_FLOAT_EQ(car->m_spring1->GetSpringFrequencyHz(), 2.0f);
    EXPECT_FLOAT_EQ(car->m_spring2->GetSpringFrequencyHz(), 2.0f);
    driver.Frame();
    EXPECT_EQ(driver.text.lines[1].text, "frequency = 2 hz, damping ratio = 0.7");
    EXPECT_FLOAT_EQ(car->m_spring1->GetSpringDampingRatio(), 0.7f);
}

TEST(Car, DrivesRightOverTheWholeTerrainToTheWallWithTheViewFollowing) {
    SceneDriver driver("Car");
    Car* car = CarScene(driver);
    // Set to a value of the test's own, so that any write to y by the scene shows up at the end.
    driver.settings.viewCenter.y = 7.5f;
    driver.Press('d');
    // A negative speed turns the wheel clockwise, which rolls the car to the right.
    EXPECT_FLOAT_EQ(car->m_spring1->GetMotorSpeed(), -50.0f);

    float32 lowest = 1e9f;
    int frame = 0;
    // The loop stops 10 m short of the wall at x = 300. If the cap of 1800 runs out first, the
    // check after the loop reports how far the car got.
    for (; frame < 1800 && car->m_car->GetPosition().x < 290.0f; ++frame) {
        // Read before the frame, because the scene centres the view and then steps; the position
        // after the frame would already have moved on.
        float32 x = car->m_car->GetPosition().x;
        driver.Frame();
        EXPECT_EQ(driver.settings.viewCenter.x, x) << "the view is centred on the car before the step";
        lowest = pvMin(lowest, car->m_car->GetPosition().y);
    }
    EXPECT_LT(frame, 1800) << "the car reached x = " << car->m_car->GetPosition().x;
    EXPECT_GT(lowest, -4.0f) << "the car never fell off the terrain";
    EXPECT_FLOAT_EQ(driver.settings.viewCenter.y, 7.5f) << "only x follows the car";

    // The key's motor speed is still set, so the car keeps driving against the wall during these
    // frames.
    driver.Frames(300);
    EXPECT_LT(car->m_car->GetPosition().x, 300.0f) << "the wall stops it";
    EXPECT_GT(car->m_car->GetPosition().y, 0.0f);
}

TEST(Car, DrivesForwardThenBackAcrossTheHills) {
    SceneDriver driver("Car");
    Car* car = CarScene(driver);
    driver.Press('d');
    driver.Frames(480);
    float32 turn = car->m_car->GetPosition().x;
    EXPECT_GT(turn, 80.0f) << "well into the hills";

    driver.Press('a');
    EXPECT_FLOAT_EQ(car->m_spring1->GetMotorSpeed(), 50.0f);
    // It brakes from full speed, turns and climbs back over both big hills.
    float32 lowest = 1e9f;
    // Starts at the turning point, so the strict comparison after the loop holds only if the car
    // went further right after the key was pressed.
    float32 farthest = turn;
    int frame = 0;
    for (; frame < 1200 && car->m_car->GetPosition().x > 15.0f; ++frame) {
        driver.Frame();
        lowest = pvMin(lowest, car->m_car->GetPosition().y);
        farthest = pvMax(farthest, car->m_car->GetPosition().x);
    }
    EXPECT_LT(frame, 1200) << "the car got back only to x = " << car->m_car->GetPosition().x;
    EXPECT_GT(farthest, turn) << "it kept rolling right while the motor turned it round";
    EXPECT_GT(lowest, -4.0f);
    // Checked at the moment the loop ends, to tell driving back from merely rolling to a halt near
    // x = 15.
    EXPECT_LT(car->m_car->GetLinearVelocity().x, -1.0f) << "still driving left";
}

TEST(Car, BrakeHoldsTheRearWheelAndStopsTheCar) {
    SceneDriver driver("Car");
    Car* car = CarScene(driver);
    driver.Press('d');
    driver.Frames(60);
    // The rest proves nothing about braking unless the car is really moving, so a slow start ends
    // the test.
    ASSERT_GT(car->m_car->GetLinearVelocity().x, 3.0f);
    driver.Press('s');
    // A motor with a target speed of zero works as a brake: it resists turning with up to its
    // maximum torque.
    EXPECT_FLOAT_EQ(car->m_spring1->GetMotorSpeed(), 0.0f);
    EXPECT_FALSE(car->m_spring2->IsMotorEnabled()) << "the front wheel has no brake";
    driver.Frames(240);
    // Both speeds are needed: a locked wheel could still slide along with the car, and a car at
    // rest could have a spinning wheel.
    EXPECT_NEAR(car->m_spring1->GetJointSpeed(), 0.0f, 0.05f);
    EXPECT_NEAR(car->m_car->GetLinearVelocity().x, 0.0f, 0.05f);
    EXPECT_LT(car->m_car->GetPosition().x, 20.0f) << "stopped on the flat before the hills";
}

}  // namespace
