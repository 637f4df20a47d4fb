// "Top-down car race" and its track: the committed racetrack.json against its design, the
// car's pedals, steering and tyre grip, water and barrels, the scene without a document,
// and a scripted driver that laps the committed track.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "RaceTrackDesign.h"
#include "SceneTestSupport.h"
#include "ToolsTestSupport.h"
#include "collision/shapes/pvChainShape.h"
#include "dynamics/joints/pvFrictionJoint.h"
#include "dynamics/joints/pvMouseJoint.h"
#include "pvJson.h"
#include "tests/TopdownCarRaceTrack.h"

namespace {

const char kTrackPath[] = TESTBED_DATA_DIR "/racetrack.json";

/// The centre line with a point at least every metre, for distance and containment checks.
std::vector<pvVec2> DenseCenterline() {
    std::vector<pvVec2> line = RaceTrackCenterline();
    std::vector<pvVec2> dense;
    for (size_t i = 0; i < line.size(); ++i) {
        pvVec2 a = line[i];
        pvVec2 b = line[(i + 1) % line.size()];
        int32 parts = int32(std::ceil(pvDistance(a, b)));
        for (int32 k = 0; k < parts; ++k) {
            dense.push_back(a + (float32(k) / float32(parts)) * (b - a));
        }
    }
    return dense;
}

/// Distance from p to the closed centre line.
float32 DistanceToCenterline(const std::vector<pvVec2>& line, const pvVec2& p) {
    float32 best = 1e30f;
    for (size_t i = 0; i < line.size(); ++i) {
        pvVec2 a = line[i];
        pvVec2 ab = line[(i + 1) % line.size()] - a;
        float32 t = pvClamp(pvDot(p - a, ab) / pvDot(ab, ab), 0.0f, 1.0f);
        best = pvMin(best, pvDistance(p, a + t * ab));
    }
    return best;
}

kavo_TopdownCarRaceTrack* Race(SceneDriver& driver) {
    return static_cast<kavo_TopdownCarRaceTrack*>(driver.scene());
}

/// The car's velocity along its own forward axis, signed.
float32 ForwardSpeed(TDRCar* car) {
    pvVec2 forward = car->m_body->GetWorldVector(pvVec2(0.0f, 1.0f));
    return pvDot(forward, car->m_body->GetLinearVelocity());
}

/// The race scene created in a directory that holds no racetrack.json (an empty plane).
struct PlaneRace {
    PlaneRace() {
        ScopedWorkingDirectory in(empty.Path());
        testing::internal::CaptureStdout();
        driver.reset(new SceneDriver(new kavo_TopdownCarRaceTrack));
        output = testing::internal::GetCapturedStdout();
    }
    ScratchDirectory empty;
    std::unique_ptr<SceneDriver> driver;
    std::string output;
};

// [SECTION] The track document

TEST(RaceTrackDocument, TheCommittedFileIsWhatTheGeneratorWrites) {
    EXPECT_TRUE(ReadWholeFile(kTrackPath) == RaceTrackDocument())
        << "testbed/data/racetrack.json differs from the design; regenerate it with "
           "build/tools/racetrack/racetrack testbed/data/racetrack.json";
}

TEST(RaceTrackDocument, TheGeneratorWritesAFileTheReaderTakesBack) {
    ScratchDirectory dir;
    std::string path = dir.File("track.json");
    ASSERT_TRUE(WriteRaceTrack(path.c_str()));
    EXPECT_EQ(ReadWholeFile(path), RaceTrackDocument());
    testing::internal::CaptureStdout();
    EXPECT_FALSE(WriteRaceTrack(dir.File("no such folder/track.json").c_str()));
    EXPECT_EQ(testing::internal::GetCapturedStdout().rfind("Could not open file ", 0), 0u);
}

TEST(RaceTrackDocument, HoldsClosedWallsPuddlesAcrossTheLineBarrelsAndAClearStart) {
    testing::internal::CaptureStdout();
    pvJson json;
    std::unique_ptr<pvWorld> world(json.readFromFile(kTrackPath));
    testing::internal::GetCapturedStdout();
    ASSERT_NE(world, nullptr);
    std::vector<pvVec2> line = DenseCenterline();
    EXPECT_GE(RaceTrackLapLength(), 300.0f);

    // Both walls are closed chains on either side of the centre line.
    struct Wall {
        const char* name;
        float32 side;
    } walls[] = {{"outer wall", -1.0f}, {"inner wall", 1.0f}};
    for (const Wall& w : walls) {
        SCOPED_TRACE(w.name);
        pvFixture* fixture = json.getFixtureByName(w.name);
        ASSERT_NE(fixture, nullptr);
        ASSERT_EQ(fixture->GetType(), pvShape::e_chain);
        const auto* chain = static_cast<const pvChainShape*>(fixture->GetShape());
        ASSERT_GT(chain->m_count, 3);
        EXPECT_TRUE(chain->m_vertices[0] == chain->m_vertices[chain->m_count - 1]) << "closed";
        for (int32 i = 0; i < chain->m_count; ++i) {
            EXPECT_NEAR(DistanceToCenterline(line, chain->m_vertices[i]), kRaceTrackHalfWidth, 0.05f) << i;
        }
    }

    // Every puddle is a sensor that reaches over both walls where it lies.
    std::vector<pvFixture*> water;
    json.getFixturesByName("water", water);
    EXPECT_GE(water.size(), 3u);
    EXPECT_EQ(water.size(), size_t(kRaceTrackPuddleCount));
    for (pvFixture* puddle : water) {
        EXPECT_TRUE(puddle->IsSensor());
        int crossings = 0;
        for (size_t i = 0; i < line.size(); ++i) {
            pvVec2 along = line[(i + 1) % line.size()] - line[i];
            along.Normalize();
            pvVec2 left(-along.y, along.x);
            pvVec2 nearInner = line[i] + (kRaceTrackHalfWidth - 0.1f) * left;
            pvVec2 nearOuter = line[i] - (kRaceTrackHalfWidth - 0.1f) * left;
            if (puddle->TestPoint(line[i]) && puddle->TestPoint(nearInner) && puddle->TestPoint(nearOuter)) {
                ++crossings;
            }
        }
        EXPECT_GT(crossings, 0) << "the puddle spans the track";
    }

    // Barrels stand on the track, beside the line a car drives.
    std::vector<pvBody*> barrels;
    json.getBodiesByName("barrel", barrels);
    EXPECT_GE(barrels.size(), 10u);
    for (pvBody* barrel : barrels) {
        EXPECT_EQ(barrel->GetType(), pv_dynamicBody);
        float32 d = DistanceToCenterline(line, barrel->GetPosition());
        EXPECT_LT(d + barrel->GetFixtureList()->GetShape()->m_radius, kRaceTrackHalfWidth);
        EXPECT_GT(d, 6.0f);
    }

    // The start: the car is built at the origin, heading along the line, where nothing solid stands.
    EXPECT_TRUE(line[0] == pvVec2(0.0f, 0.0f));
    EXPECT_GT(line[1].y, 0.0f);
    for (pvBody* b = world->GetBodyList(); b != nullptr; b = b->GetNext()) {
        for (pvFixture* f = b->GetFixtureList(); f != nullptr; f = f->GetNext()) {
            for (int32 c = 0; c < f->GetShape()->GetChildCount(); ++c) {
                pvAABB box = f->GetAABB(c);
                pvAABB car;
                car.lowerBound.Set(-4.0f, -2.0f);
                car.upperBound.Set(4.0f, 12.0f);
                EXPECT_TRUE(f->IsSensor() || !pvTestOverlap(box, car)) << json.getFixtureName(f);
            }
        }
    }
    EXPECT_LE(world->GetGravity().LengthSquared(), 0.0f);
}

// [SECTION] The scene

TEST(RaceScene, LoadsTheTrackHoldsBarrelsByFrictionAndMarksTheWater) {
    SceneDriver driver("Top-down car race");
    ASSERT_NE(driver.scene(), nullptr);
    pvWorld* world = driver.world();
    EXPECT_EQ(world->GetGravity().x, 0.0f);
    EXPECT_EQ(world->GetGravity().y, 0.0f);

    int frictionJoints = 0;
    for (pvJoint* j = world->GetJointList(); j != nullptr; j = j->GetNext()) {
        if (j->GetType() != e_frictionJoint) {
            continue;
        }
        ++frictionJoints;
        auto* fj = static_cast<pvFrictionJoint*>(j);
        EXPECT_EQ(fj->GetBodyA(), driver.scene()->GetGroundBody());
        EXPECT_EQ(fj->GetBodyB()->GetType(), pv_dynamicBody);
        EXPECT_FLOAT_EQ(fj->GetMaxForce(), 400.0f);
        EXPECT_FLOAT_EQ(fj->GetMaxTorque(), 400.0f);
        EXPECT_TRUE(fj->GetCollideConnected());
        EXPECT_TRUE(fj->GetLocalAnchorB() == pvVec2(0.0f, 0.0f));
    }
    EXPECT_EQ(frictionJoints, kRaceTrackBarrelCount);

    int areas = 0;
    for (pvBody* b = world->GetBodyList(); b != nullptr; b = b->GetNext()) {
        for (pvFixture* f = b->GetFixtureList(); f != nullptr; f = f->GetNext()) {
            auto* data = static_cast<FixtureUserDataR*>(f->GetUserData());
            if (data != nullptr && data->getType() == FUD_GROUND_AREA) {
                ++areas;
                auto* area = static_cast<GroundAreaFUDR*>(data);
                EXPECT_FLOAT_EQ(area->m_tractionFactor, 1.0f);
                EXPECT_FLOAT_EQ(area->m_dragFactor, 30.0f);
                EXPECT_TRUE(f->IsSensor());
            }
        }
    }
    EXPECT_EQ(areas, kRaceTrackPuddleCount);

    // The car: a body and four tyres on limited revolute joints, built at the origin.
    TDRCar* car = Race(driver)->GetCar();
    ASSERT_EQ(car->m_tires.size(), 4u);
    const float32 driveForces[] = {950.0f, 950.0f, 400.0f, 400.0f};
    for (size_t i = 0; i < 4; ++i) {
        TDRTire* tire = car->m_tires[i];
        EXPECT_EQ(tire->m_body->GetUserData(), tire);
        EXPECT_FLOAT_EQ(tire->m_maxDriveForce, driveForces[i]);
        EXPECT_FLOAT_EQ(tire->m_maxForwardSpeed, 300.0f);
        EXPECT_FLOAT_EQ(tire->m_maxBackwardSpeed, -40.0f);
        auto* data = static_cast<FixtureUserDataR*>(tire->m_body->GetFixtureList()->GetUserData());
        ASSERT_NE(data, nullptr);
        EXPECT_EQ(data->getType(), FUD_CAR_TIRE);
    }
    EXPECT_TRUE(car->m_body->GetPosition() == pvVec2(0.0f, 0.0f));
    EXPECT_FLOAT_EQ(car->m_body->GetAngularDamping(), 5.0f);

    driver.Frame();
    EXPECT_TRUE(driver.Printed("Press w/a/s/d to control the car"));
    char line[32];
    std::snprintf(line, sizeof(line), "Speed: %.2f", double(Race(driver)->GetCarSpeed()));
    EXPECT_EQ(driver.text.lines.back().text, line);
}

TEST(RaceScene, WDrivesForwardAndSBackwardTowardMinusForty) {
    PlaneRace race;
    SceneDriver& driver = *race.driver;
    TDRCar* car = Race(driver)->GetCar();
    driver.Frames(30);  // the tyres settle on their joints

    // Forward: the speed grows every step, far past the backward limit (towards 300, which
    // the engine's largest move per step, 120 m/s at 60 Hz, keeps out of reach).
    driver.Press('w');
    float32 previous = ForwardSpeed(car);
    for (int i = 0; i < 40; ++i) {
        driver.Frame();
        float32 now = ForwardSpeed(car);
        ASSERT_GT(now, previous) << "frame " << i;
        previous = now;
    }
    EXPECT_GT(previous, 40.0f);
    EXPECT_GT(car->m_body->GetPosition().y, 20.0f) << "the car drives towards its nose (+y)";
    char line[32];
    std::snprintf(line, sizeof(line), "Speed: %.2f", double(Race(driver)->GetCarSpeed()));
    EXPECT_TRUE(driver.Printed(line)) << line;

    // Both pedals ask for speed 0: the car brakes to a stop and stays there.
    driver.Press('s');
    driver.Frames(240);
    EXPECT_NEAR(ForwardSpeed(car), 0.0f, 1.0f);
    driver.Release('w');

    // Backward: the speed settles at the backward limit of -40.
    // The drive force switches at -40 each step, so the speed dithers round it by a step's worth.
    driver.Frames(300);
    float32 lowest = 0.0f, highest = -100.0f, sum = 0.0f;
    for (int i = 0; i < 60; ++i) {
        driver.Frame();
        lowest = pvMin(lowest, ForwardSpeed(car));
        highest = pvMax(highest, ForwardSpeed(car));
        sum += ForwardSpeed(car);
    }
    EXPECT_NEAR(sum / 60.0f, -40.0f, 1.0f);
    EXPECT_GT(lowest, -42.5f);
    EXPECT_LT(highest, -37.5f);
    driver.Release('s');
}

TEST(RaceScene, WithNoPedalTheCarOnlyCoastsUnderDrag) {
    PlaneRace race;
    SceneDriver& driver = *race.driver;
    TDRCar* car = Race(driver)->GetCar();
    driver.Frames(30);
    driver.Hold('w', 30);
    float32 speed = ForwardSpeed(car);
    ASSERT_GT(speed, 10.0f);
    // Drag alone: 0.25 per unit of speed on each tyre, about 1 N s/m on a car of some 15 kg.
    driver.Frames(60);
    float32 coasted = ForwardSpeed(car);
    EXPECT_LT(coasted, speed);
    EXPECT_GT(coasted, 0.8f * speed) << "no brake force acts";
}

TEST(RaceScene, SteeringTurnsTheFrontTyresAtMost320DegreesPerSecondUpTo35) {
    PlaneRace race;
    SceneDriver& driver = *race.driver;
    TDRCar* car = Race(driver)->GetCar();
    const float32 lock = 0.6108652f;
    const float32 rate = 0.09308422f;

    driver.Frames(30);  // the tyres settle on their joints
    struct Case {
        unsigned char key;
        float32 sign;
    } cases[] = {{'a', 1.0f}, {'d', -1.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        // Each step's new limit is the tyre's angle before the step moved by at most the rate.
        auto turnFor = [&](int frames) {
            for (int i = 0; i < frames; ++i) {
                float32 before = car->m_frontLeftJoint->GetJointAngle();
                driver.Frame();
                float32 limit = car->m_frontLeftJoint->GetLowerLimit();
                EXPECT_EQ(car->m_frontLeftJoint->GetUpperLimit(), limit);
                EXPECT_EQ(car->m_frontRightJoint->GetLowerLimit(), limit);
                EXPECT_EQ(car->m_frontRightJoint->GetUpperLimit(), limit);
                EXPECT_LE(std::fabs(limit - before), rate + 1e-6f) << "frame " << i;
                EXPECT_LE(std::fabs(limit), lock + 1e-6f);
            }
        };
        driver.Press(c.key);
        turnFor(5);
        EXPECT_GT(c.sign * car->m_frontLeftJoint->GetLowerLimit(), 0.4f) << "turning at full rate";
        EXPECT_LT(c.sign * car->m_frontLeftJoint->GetLowerLimit(), lock);
        turnFor(10);
        EXPECT_NEAR(car->m_frontLeftJoint->GetLowerLimit(), c.sign * lock, 1e-3f) << "full lock";
        EXPECT_NEAR(car->m_frontLeftJoint->GetJointAngle(), c.sign * lock, 2e-2f);
        // The rear tyres never steer.
        EXPECT_EQ(static_cast<pvRevoluteJoint*>(car->m_tires[0]->m_body->GetJointList()->joint)->GetLowerLimit(),
                  0.0f);

        driver.Release(c.key);
        turnFor(15);
        EXPECT_NEAR(car->m_frontLeftJoint->GetLowerLimit(), 0.0f, 1e-3f) << "straight again";
    }

    // Left and right together steer straight.
    driver.Press('a');
    driver.Press('d');
    driver.Frames(10);
    EXPECT_NEAR(car->m_frontLeftJoint->GetLowerLimit(), 0.0f, 1e-3f);
}

TEST(RaceScene, ATyreInWaterGetsDragThirtyAndLeavingRestoresOne) {
    SceneDriver driver("Top-down car race");
    TDRCar* car = Race(driver)->GetCar();
    TDRTire* rearLeft = car->m_tires[0];
    // Straight up the start straight through the first puddle (at y = 45, 8 m long).
    driver.Press('w');
    bool wet = false, dryAgain = false;
    for (int frame = 0; frame < 600 && !dryAgain; ++frame) {
        driver.Frame();
        if (driver.scene()->GetStepCount() > 20) {
            driver.Release('w');  // coast through at a modest speed
        }
        float32 y = rearLeft->m_body->GetPosition().y;
        if (rearLeft->m_drag == 30.0f) {
            wet = true;
            EXPECT_FLOAT_EQ(rearLeft->m_traction, 1.0f);
            EXPECT_EQ(rearLeft->m_groundAreas.size(), 1u);
            EXPECT_GT(y, 41.0f - 1.5f);
            EXPECT_LT(y, 49.0f + 1.5f);
        } else {
            EXPECT_FLOAT_EQ(rearLeft->m_drag, 1.0f);
            EXPECT_TRUE(rearLeft->m_groundAreas.empty());
            dryAgain = wet;
        }
    }
    EXPECT_TRUE(wet) << "the tyre reached the puddle";
    EXPECT_TRUE(dryAgain) << "and left it";
}

TEST(RaceScene, AHitBarrelSlidesToRestHeldByItsFrictionJoint) {
    SceneDriver driver("Top-down car race");
    pvBody* barrel = nullptr;
    for (pvJoint* j = driver.world()->GetJointList(); j != nullptr; j = j->GetNext()) {
        if (j->GetType() == e_frictionJoint) {
            barrel = j->GetBodyB();
        }
    }
    ASSERT_NE(barrel, nullptr);
    // Shoved along the track, where it has room to slide.
    std::vector<pvVec2> line = DenseCenterline();
    pvVec2 start = barrel->GetPosition();
    size_t nearest = 0;
    for (size_t i = 0; i < line.size(); ++i) {
        nearest = pvDistance(line[i], start) < pvDistance(line[nearest], start) ? i : nearest;
    }
    pvVec2 along = line[(nearest + 1) % line.size()] - line[nearest];
    along.Normalize();
    const float32 speed = 6.0f;
    barrel->SetLinearVelocity(speed * along);
    driver.Frames(60);
    EXPECT_LT(barrel->GetLinearVelocity().Length(), 1e-3f) << "at rest";
    // 400 N of friction stops it as steps of 1/60 s do: v^2 / 2a less half a step's travel.
    float32 deceleration = 400.0f / barrel->GetMass();
    float32 slide = speed * speed / (2.0f * deceleration) - 0.5f * speed / 60.0f;
    EXPECT_NEAR(pvDistance(barrel->GetPosition(), start), slide, 0.05f * slide);
}

TEST(RaceScene, WithoutTheDocumentTheCarDrivesOnAnEmptyPlane) {
    PlaneRace race;
    EXPECT_EQ(race.output, "Could not open file racetrack.json for reading\n");
    SceneDriver& driver = *race.driver;
    EXPECT_EQ(driver.world()->GetBodyCount(), 1 + 1 + 4) << "the ground body, the car and its tyres";
    EXPECT_EQ(driver.world()->GetJointCount(), 4);
    EXPECT_EQ(driver.world()->GetGravity().y, 0.0f);
    driver.Hold('w', 60);
    EXPECT_GT(Race(driver)->GetCar()->m_body->GetPosition().y, 10.0f);
    EXPECT_TRUE(driver.Printed("Press w/a/s/d to control the car"));

    // A document that is no JSON at all is reported and leaves the plane too.
    ScratchDirectory broken;
    std::ofstream(broken.File("racetrack.json")) << "{ \"body\" : [ ";
    ScopedWorkingDirectory in(broken.Path());
    testing::internal::CaptureStdout();
    SceneDriver second(new kavo_TopdownCarRaceTrack);
    std::string output = testing::internal::GetCapturedStdout();
    EXPECT_EQ(output.rfind("Failed to parse racetrack.json\n", 0), 0u) << output;
    EXPECT_EQ(second.world()->GetBodyCount(), 6);
}

TEST(RaceScene, TheViewFollowsTheCar) {
    PlaneRace race;
    SceneDriver& driver = *race.driver;
    driver.settings.viewCenter.Set(0.0f, 20.0f);
    pvBody* car = Race(driver)->GetCar()->m_body;
    driver.Hold('w', 40);
    // Lagging behind a fast car, ahead of the point it left.
    EXPECT_GT(driver.settings.viewCenter.y, 25.0f);
    EXPECT_LT(driver.settings.viewCenter.y, car->GetPosition().y + 0.25f * car->GetLinearVelocity().y);
    // Both pedals brake it to a stop; then the view comes to rest on it.
    driver.Press('w');
    driver.Press('s');
    driver.Frames(300);
    EXPECT_GT(car->GetPosition().y, 50.0f);
    EXPECT_LT(pvDistance(driver.settings.viewCenter, car->GetPosition()), 0.1f);
}

TEST(RaceScene, AMouseJointDestroyedWithItsBodyIsForgotten) {
    SceneDriver driver("Top-down car race");
    ::Test* scene = driver.scene();
    scene->LaunchBomb(pvVec2(0.0f, -20.0f), pvVec2(0.0f, 0.0f));
    scene->MouseDown(pvVec2(0.0f, -20.0f));
    ASSERT_NE(scene->GetMouseJoint(), nullptr);
    driver.Frames(2);
    // A new bomb destroys the old one with the joint that held it.
    scene->LaunchBomb(pvVec2(5.0f, -20.0f), pvVec2(0.0f, 0.0f));
    EXPECT_EQ(scene->GetMouseJoint(), nullptr);
    scene->MouseUp(pvVec2(0.0f, -20.0f));
    driver.Frames(2);
}

// [SECTION] A lap

// A driver that looks a little way down the centre line, steers towards that point and
// keeps to a modest speed, through water and past barrels, until it has come round to the
// start again. It may take no more than a minute of simulated time, and the car must stay
// between the walls all the way.
TEST(RaceLap, AScriptedDriverCompletesALapOfTheCommittedTrack) {
    SceneDriver driver("Top-down car race");
    TDRCar* car = Race(driver)->GetCar();
    const std::vector<pvVec2> line = DenseCenterline();
    const size_t n = line.size();
    const size_t lookAhead = 14;
    const float32 cruise = 16.0f;
    const int maxSteps = 3600;

    size_t progress = 0;  // centre-line points passed, counted over the whole lap
    float32 driven = 0.0f;
    pvVec2 last = car->m_body->GetWorldPoint(pvVec2(0.0f, 5.0f));
    bool left = false, right = false, throttle = false;
    int steps = 0;
    for (; steps < maxSteps && progress < n + 1; ++steps) {
        pvVec2 middle = car->m_body->GetWorldPoint(pvVec2(0.0f, 5.0f));
        // Advance along the line while the next point is nearer than the current one.
        while (pvDistance(middle, line[(progress + 1) % n]) < pvDistance(middle, line[progress % n])) {
            ++progress;
        }
        pvVec2 target = line[(progress + lookAhead) % n];
        pvVec2 toTarget = car->m_body->GetLocalPoint(target) - pvVec2(0.0f, 5.0f);
        float32 heading = std::atan2(-toTarget.x, toTarget.y);  // positive: the target is to the left

        bool wantLeft = heading > 0.03f;
        bool wantRight = heading < -0.03f;
        bool wantThrottle = ForwardSpeed(car) < cruise;
        auto pedal = [&](bool want, bool* held, unsigned char key) {
            if (want != *held) {
                want ? driver.Press(key) : driver.Release(key);
                *held = want;
            }
        };
        pedal(wantLeft, &left, 'a');
        pedal(wantRight, &right, 'd');
        pedal(wantThrottle, &throttle, 'w');

        driver.Frame();

        pvVec2 now = car->m_body->GetWorldPoint(pvVec2(0.0f, 5.0f));
        driven += pvDistance(now, last);
        last = now;
        ASSERT_LT(DistanceToCenterline(line, now), kRaceTrackHalfWidth - 2.0f) << "left the track at step " << steps;
    }
    EXPECT_GE(progress, n + 1) << "lap not completed in " << maxSteps << " steps";
    EXPECT_GE(driven, 300.0f) << "a lap is at least 300 m";
    std::printf("lap: %d steps (%.1f s), %.1f m driven\n", steps, double(steps) / 60.0, double(driven));
}

}  // namespace
