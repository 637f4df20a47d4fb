// The showcase scenes after the race: "Hovercar suspension", "Sticky projectiles" and
// "Conveyor belts", driven headless through their keys and frames as the shell drives them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "SceneTestSupport.h"
#include "collision/shapes/pvEdgeShape.h"
#include "collision/shapes/pvPolygonShape.h"
#include "dynamics/contacts/pvContact.h"
#include "dynamics/joints/pvWeldJoint.h"
#include "tests/Conveyors.h"
#include "tests/HovercarSuspension.h"
#include "tests/StickyProjectiles.h"

namespace {

// The cast is unchecked, so Scene must be the class that the driver's title string creates. A
// mismatched pair compiles and then reads the wrong object.
template <class Scene>
Scene* As(SceneDriver& driver) {
    return static_cast<Scene*>(driver.scene());
}

/// Number of the world's joints of one kind.
int JointCount(pvWorld* world, pvJointType type) {
    int count = 0;
    for (pvJoint* j = world->GetJointList(); j != nullptr; j = j->GetNext()) {
        count += j->GetType() == type ? 1 : 0;
    }
    return count;
}

// [SECTION] Hovercar suspension

/// Height of the ground's edge run under x (the hovercar's ground is the only edge body).
float32 GroundUnder(pvWorld* world, float32 x) {
    for (pvBody* b = world->GetBodyList(); b != nullptr; b = b->GetNext()) {
        for (pvFixture* f = b->GetFixtureList(); f != nullptr; f = f->GetNext()) {
            if (f->GetType() != pvShape::e_edge) {
                continue;
            }
            const auto* edge = static_cast<const pvEdgeShape*>(f->GetShape());
            // Both ends are inclusive, so an x on a shared vertex matches either neighbour, and
            // both give that vertex's height. The test relies on vertex1 being the left end.
            if (edge->m_vertex1.x <= x && x <= edge->m_vertex2.x) {
                // Linear interpolation along the edge: from (0, 1) to (1, 2), x = 0.25 gives t =
                // 0.25 and a height of 1.25.
                float32 t = (x - edge->m_vertex1.x) / (edge->m_vertex2.x - edge->m_vertex1.x);
                return edge->m_vertex1.y + t * (edge->m_vertex2.y - edge->m_vertex1.y);
            }
        }
    }
    // No edge spans x. The huge negative value makes the height computed by the callers enormous,
    // so their upper bounds fail instead of passing by accident.
    return -1e30f;
}

/// Destroys every dynamic body but the hovercar, leaving the suspension alone with the ground,
/// and moves the car to the middle of an edge: a ray straight down through the point where two
/// edges meet can miss both by rounding, and with nothing pushing it the car stays at x = 0.
void RemoveLooseBoxes(SceneDriver& driver) {
    pvBody* car = As<kavo_HovercarSuspension>(driver)->GetHovercar();
    pvBody* b = driver.world()->GetBodyList();
    while (b != nullptr) {
        // The successor is read first because DestroyBody frees b and its list link with it.
        pvBody* next = b->GetNext();
        if (b->GetType() == pv_dynamicBody && b != car) {
            driver.world()->DestroyBody(b);
        }
        b = next;
    }
    // Edges run between whole x values, so 0.5 is the middle of the one from 0 to 1. The height is
    // kept and the tilt reset to zero; SetTransform leaves the velocity as it was.
    car->SetTransform(pvVec2(0.5f, car->GetPosition().y), 0.0f);
}

// Replays the random sequence from the same seed and compares it with the edges the scene built.
// The heights match only if the scene draws one number per point, from left to right, with nothing
// else drawn before them.
TEST(Hovercar, TheGroundIsARunOfEdgesThroughRandomHeightsDrawnLeftToRight) {
    SceneDriver driver("Hovercar suspension");
    std::srand(1);  // as the driver seeded it before the scene was made
    std::vector<float32> heights;
    for (int i = 0; i < 120; ++i) {
        // The heights are compared for exact equality below, so the order of operations matters:
        // divide in double, narrow to float, then double. A draw of 1073741824 gives 0.5 and a
        // height of 1.
        heights.push_back(2.0f * float32(double(std::rand()) / 2147483648.0));
    }
    int edges = 0;
    for (pvBody* b = driver.world()->GetBodyList(); b != nullptr; b = b->GetNext()) {
        for (pvFixture* f = b->GetFixtureList(); f != nullptr; f = f->GetNext()) {
            if (f->GetType() != pvShape::e_edge) {
                continue;
            }
            ++edges;
            const auto* edge = static_cast<const pvEdgeShape*>(f->GetShape());
            // Maps the left end of an edge to its index in heights: x = -60 gives 0, and the last
            // edge, starting at x = 58, gives 118.
            int i = int(edge->m_vertex1.x) + 60;
            ASSERT_GE(i, 0);
            // The limit is 119 and not 120 because the right end reads heights[i + 1]. These are
            // ASSERTs so that a stray edge ends the test before it indexes outside the vector.
            ASSERT_LT(i, 119);
            EXPECT_EQ(edge->m_vertex2.x, edge->m_vertex1.x + 1.0f);
            EXPECT_EQ(edge->m_vertex1.y, heights[size_t(i)]) << i;
            EXPECT_EQ(edge->m_vertex2.y, heights[size_t(i) + 1]) << i;
        }
    }
    EXPECT_EQ(edges, 119) << "points x = -60 ... 59";
}

TEST(Hovercar, SettlesThreeUnitsAboveTheBumpsBelowIt) {
    SceneDriver driver("Hovercar suspension");
    driver.Frame();
    EXPECT_TRUE(driver.Printed("Distance above ground: (out of range)")) << "it starts high and falls";
    // Done after the first frame, so the out-of-range text is checked with the car still at its
    // starting height. From here on nothing but the car rests on the suspension.
    RemoveLooseBoxes(driver);
    pvBody* car = As<kavo_HovercarSuspension>(driver)->GetHovercar();
    // Ten seconds at 60 steps a second, for the fall and the bouncing to die out before heights
    // are sampled.
    driver.Frames(600);
    // Rests a hair under 3: there the spring holds it, above 3 it falls back.
    float32 lowest = 1e9f, highest = -1e9f;
    for (int i = 0; i < 60; ++i) {
        driver.Frame();
        float32 underside = car->GetPosition().y - 0.5f;
        // The ground is looked up again at the car's current x in each frame, so a small sideways
        // drift does not distort the height.
        float32 height = underside - GroundUnder(driver.world(), car->GetPosition().x);
        lowest = pvMin(lowest, height);
        highest = pvMax(highest, height);
    }
    EXPECT_GT(lowest, 2.9f);
    EXPECT_LT(highest, 3.02f);
    EXPECT_LT(std::fabs(car->GetLinearVelocity().y), 0.2f);
    // The accepted resting range runs from 2.9 to 3.02, so the printed number may begin with
    // either 2.9 or 3.0.
    EXPECT_TRUE(driver.Printed("Distance above ground: 2.9") || driver.Printed("Distance above ground: 3.0"))
        << driver.text.lines.back().text;
}

// Here the boxes stay, and whatever lies on the car presses the suspension down by an amount that
// depends on how they fell. The bounds are therefore wide: still held clear of the ground, yet no
// higher than the unloaded car.
TEST(Hovercar, CarriesTheLooseBoxesAFewTenthsLower) {
    SceneDriver driver("Hovercar suspension");
    pvBody* car = As<kavo_HovercarSuspension>(driver)->GetHovercar();
    driver.Frames(600);
    float32 underside = car->GetPosition().y - 0.5f;
    float32 height = underside - GroundUnder(driver.world(), car->GetPosition().x);
    EXPECT_GT(height, 1.0f);
    EXPECT_LT(height, 3.01f);
}

TEST(Hovercar, KeysPushItUpToTenUnitsPerSecond) {
    struct Case {
        const char* name;
        const char* keys;
        float32 vx;  // the horizontal speed it ends with
    } cases[] = {
        {"left", "a", -10.0f},
        {"right", "d", 10.0f},
        {"both cancel", "ad", 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SceneDriver driver("Hovercar suspension");
        RemoveLooseBoxes(driver);
        pvBody* car = As<kavo_HovercarSuspension>(driver)->GetHovercar();
        // Lets the car settle at its hover height first, so that the fall is over before the push
        // is measured.
        driver.Frames(300);
        // The keys are pressed one after another and not released, so for "ad" both are down
        // together during the measurement.
        for (const char* k = c.keys; *k != '\0'; ++k) {
            driver.Press(static_cast<unsigned char>(*k));
        }
        float32 fastest = 0.0f;
        // 50 N on 4 kg accelerates by 12.5 units per second squared and reaches 10 in 0.8 seconds,
        // about 48 frames. The 150 frames leave ample time to hold that speed.
        for (int i = 0; i < 150; ++i) {
            driver.Frame();
            // The absolute value lets one limit serve both directions, and it also records a burst
            // of speed that has faded by the last frame.
            fastest = pvMax(fastest, std::fabs(car->GetLinearVelocity().x));
        }
        EXPECT_NEAR(car->GetLinearVelocity().x, c.vx, 0.25f);
        // Pushed only while slower than 10: one step's push of 50 N on 4 kg past it at most.
        EXPECT_LE(fastest, 10.0f + 50.0f / 4.0f / 60.0f + 1e-3f);
    }

    // Flying upwards gets its own run because it is measured on y and has a different force
    // balance.
    SceneDriver driver("Hovercar suspension");
    RemoveLooseBoxes(driver);
    pvBody* car = As<kavo_HovercarSuspension>(driver)->GetHovercar();
    driver.Frames(300);
    driver.Press('w');
    float32 fastest = 0.0f;
    for (int i = 0; i < 150; ++i) {
        driver.Frame();
        fastest = pvMax(fastest, car->GetLinearVelocity().y);
    }
    EXPECT_GT(fastest, 9.5f);
    // The upward push of 100 N works against 40 N of weight, so one step past the limit adds 60 /
    // 4 / 60 = 0.25.
    EXPECT_LE(fastest, 10.0f + (100.0f - 40.0f) / 4.0f / 60.0f + 1e-3f);
    // At 15 units per second squared the car needs two thirds of a second and 3.3 units to reach
    // 10. The remaining 1.8 seconds add about 18 more, which takes it past 20.
    EXPECT_GT(car->GetPosition().y, 20.0f);
    EXPECT_TRUE(driver.Printed("Distance above ground: (out of range)")) << "far above the ground now";
    driver.Release('w');
    EXPECT_TRUE(driver.Printed("Press a/d to move left/right, w to fly upwards"));
}

// [SECTION] Sticky projectiles

struct StickyScene {
    StickyScene() : driver("Sticky projectiles"), scene(As<kavo_StickyProjectiles>(driver)) {}

    /// Turns the launcher to an angle (it keeps it: its motor holds it still).
    void Aim(float32 angle) {
        pvBody* launcher = scene->GetLauncher();
        launcher->SetTransform(launcher->GetPosition(), angle);
        // Runs a step with the launcher at its new angle before the caller fires.
        driver.Frame();
    }
    // Relies on the shot happening inside Press, without a frame, and on the new arrow being
    // appended to the list. The returned pointer is valid only while the arrow's body exists; in
    // fixture mode that ends when it sticks.
    pvBody* Fire() {
        driver.Press('q');
        return scene->GetFiredArrows().back();
    }
    /// The weld joint that holds an arrow, or null.
    pvWeldJoint* WeldOf(pvBody* arrow) {
        for (pvJoint* j = driver.world()->GetJointList(); j != nullptr; j = j->GetNext()) {
            // Matches the arrow as body B only. A weld created with the arrow as body A would not
            // be found, so the target has to be body A.
            if (j->GetType() == e_weldJoint && j->GetBodyB() == arrow) {
                return static_cast<pvWeldJoint*>(j);
            }
        }
        return nullptr;
    }

    // Must stay declared before scene: members are initialised in declaration order, and scene is
    // obtained from driver.
    SceneDriver driver;
    kavo_StickyProjectiles* scene;
};

TEST(StickyProjectiles, AnArrowFasterThanTheTargetsHardnessIsWeldedAtItsTip) {
    StickyScene s;
    s.driver.Frames(10);
    EXPECT_TRUE(s.driver.Printed("Number of arrows: 0"));
    pvBody* arrow = s.Fire();
    // Read before any step, so neither gravity nor drag has changed the launch speed yet.
    EXPECT_FLOAT_EQ(arrow->GetLinearVelocity().x, 50.0f);
    EXPECT_NE(s.scene->GetLoadedArrow(), arrow) << "a new arrow is loaded";
    int frames = 0;
    // The frame limit keeps an arrow that misses from hanging the test; the ASSERT after the loop
    // then reports it.
    while (s.WeldOf(arrow) == nullptr && frames < 120) {
        s.driver.Frame();
        ++frames;
    }
    pvWeldJoint* weld = s.WeldOf(arrow);
    ASSERT_NE(weld, nullptr) << "it sticks into the static plank (hardness 1)";
    pvBody* plank = weld->GetBodyA();
    EXPECT_EQ(plank->GetType(), pv_staticBody);
    EXPECT_NEAR(plank->GetPosition().x, 0.0f, 1e-6f);
    // The reference angle is body B's angle minus body A's. It has to equal the angle at impact,
    // or the weld would twist the arrow after it sticks.
    EXPECT_NEAR(weld->GetReferenceAngle(), arrow->GetAngle() - plank->GetAngle(), 1e-5f);
    EXPECT_NEAR(weld->GetLocalAnchorB().x, 0.6f, 1e-5f) << "at the tip";
    EXPECT_NEAR(weld->GetLocalAnchorB().y, 0.0f, 1e-5f);
    s.driver.Frames(60);
    EXPECT_LT(arrow->GetLinearVelocity().Length(), 0.05f);
    // A second later the arrow is still welded to the same plank, so the joint has neither been
    // dropped nor replaced by one to another body.
    EXPECT_EQ(s.WeldOf(arrow)->GetBodyA(), plank);
    EXPECT_TRUE(s.driver.Printed("Number of arrows: 1"));
    EXPECT_TRUE(s.driver.Printed("Current stick-in mode: weld joint"));
}

TEST(StickyProjectiles, InFixtureModeTheArrowBecomesPartOfTheTarget) {
    StickyScene s;
    s.driver.Press('m');
    s.driver.Frame();
    EXPECT_TRUE(s.driver.Printed("Current stick-in mode: create new fixture"));
    pvBody* arrow = s.Fire();
    // A copy, taken while the arrow exists. Its body is destroyed when it sticks, so the arrow
    // pointer must not be dereferenced after the loop below.
    pvVec2 fired = arrow->GetPosition();
    // Counted after the shot, because firing also loads a new arrow. From here the merge alone
    // should change the count, by minus one.
    int bodies = s.driver.world()->GetBodyCount();
    pvBody* plank = nullptr;
    for (pvBody* b = s.driver.world()->GetBodyList(); b != nullptr; b = b->GetNext()) {
        if (b->GetType() == pv_staticBody && b->GetPosition().x == 0.0f && b->GetPosition().y == 5.0f) {
            plank = b;
        }
    }
    ASSERT_NE(plank, nullptr);
    // The body count signals the hit, since asking the arrow itself could touch a destroyed body.
    for (int frames = 0; frames < 120 && s.driver.world()->GetBodyCount() == bodies; ++frames) {
        s.driver.Frame();
    }
    EXPECT_EQ(s.driver.world()->GetBodyCount(), bodies - 1) << "the arrow's body is gone";
    EXPECT_TRUE(s.scene->GetFiredArrows().empty()) << "and out of the list that gets flight drag";
    int fixtures = 0;
    for (pvFixture* f = plank->GetFixtureList(); f != nullptr; f = f->GetNext()) {
        ++fixtures;
    }
    // The plank's own fixture plus the one made from the arrow.
    ASSERT_EQ(fixtures, 2);
    const pvFixture* melted = plank->GetFixtureList();  // newest first
    ASSERT_EQ(melted->GetType(), pvShape::e_polygon);
    EXPECT_EQ(melted->GetUserData(), nullptr);
    EXPECT_FLOAT_EQ(melted->GetDensity(), 1.0f);
    const auto* shape = static_cast<const pvPolygonShape*>(melted->GetShape());
    EXPECT_EQ(shape->m_count, 4);
    // Its tip points back along the flight, into the plank, left of the plank's centre.
    pvVec2 tail = plank->GetWorldPoint(shape->m_vertices[0]);
    for (int32 i = 0; i < shape->m_count; ++i) {
        // The vertices are stored in the plank's local frame now, so they are converted to world
        // space before being compared with the firing position.
        pvVec2 v = plank->GetWorldPoint(shape->m_vertices[i]);
        EXPECT_GT(v.x, fired.x);
        EXPECT_LT(v.x, 1.0f);
        tail = v.x < tail.x ? v : tail;
    }
    s.driver.Frames(30);
    EXPECT_TRUE(s.driver.Printed("Number of arrows: 0"));
}

TEST(StickyProjectiles, AHardTargetTurnsAwayASlowerArrowAndTakesAFasterOne) {
    struct Case {
        const char* name;
        int speedUps;  // presses of 'a', each * 1.02
        bool sticks;
    } cases[] = {
        {"50 against hardness 100", 0, false},
        {"over 100 against hardness 100", 40, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StickyScene s;
        // Forty presses multiply 50 by 1.02 to the 40th power, about 2.21, giving roughly 110.
        // That is just over the wall's hardness of 100.
        for (int i = 0; i < c.speedUps; ++i) {
            s.driver.Press('a');
        }
        s.driver.Frame();
        // Checks the premise of the case, so that a changed speed factor shows up here and not as
        // a puzzling weld result.
        EXPECT_EQ(s.scene->GetLaunchSpeed() > 100.0f, c.sticks);
        s.Aim(pv_pi);  // towards the left wall
        pvBody* arrow = s.Fire();
        // Until the arrow stops moving left it has met nothing but the wall.
        int frames = 0;
        // Stops at the first bounce, weld or timeout. Running on would let a rebounding arrow hit
        // something softer and stick there, which says nothing about the wall.
        while (arrow->GetLinearVelocity().x < -1.0f && s.WeldOf(arrow) == nullptr && frames < 60) {
            s.driver.Frame();
            ++frames;
        }
        pvWeldJoint* weld = s.WeldOf(arrow);
        EXPECT_EQ(weld != nullptr, c.sticks);
        if (weld != nullptr) {
            EXPECT_EQ(weld->GetBodyA(), s.driver.scene()->GetGroundBody());
        }
        // At about 110 units per second an arrow covers some 1.8 units in one step, enough to skip
        // through a thin wall unless the collision is continuous.
        EXPECT_GT(arrow->GetWorldPoint(pvVec2(0.6f, 0.0f)).x, -49.5f) << "the tip never went through the wall";
    }
}

TEST(StickyProjectiles, CirclesNeverStick) {
    StickyScene s;
    ::Test* scene = s.driver.scene();
    // The scene has joints of its own before the launch, so the total is compared with this count
    // and not with zero.
    int joints = s.driver.world()->GetJointCount();
    // The impact speed is far above the floor's hardness, so slowness cannot be the reason the
    // bomb does not stick.
    scene->LaunchBomb(pvVec2(-10.0f, 20.0f), pvVec2(0.0f, -60.0f));  // onto the floor (hardness 5)
    s.driver.Frames(60);
    EXPECT_EQ(s.driver.world()->GetJointCount(), joints);
    ASSERT_NE(scene->GetBomb(), nullptr);
    EXPECT_LT(scene->GetBomb()->GetPosition().y, 2.0f) << "it landed";
    EXPECT_EQ(JointCount(s.driver.world(), e_weldJoint), 0);
}

TEST(StickyProjectiles, KeysChangeTheSpeedTheModeAndTheArrowDrawing) {
    StickyScene s;
    s.driver.Press('a');
    s.driver.Frame();
    EXPECT_TRUE(s.driver.Printed("Current launch velocity: 51.0"));
    s.driver.Press('s');
    s.driver.Press('s');
    s.driver.Frame();
    EXPECT_FLOAT_EQ(s.scene->GetLaunchSpeed(), 50.0f * 1.02f * 0.98f * 0.98f);
    // 50 * 1.02 * 0.98 * 0.98 is 48.98, printed with one decimal as 49.0.
    EXPECT_TRUE(s.driver.Printed("Current launch velocity: 49.0"));

    EXPECT_TRUE(s.scene->IsWeldMode());
    s.driver.Press('m');
    EXPECT_FALSE(s.scene->IsWeldMode());

    // The flag is a global that outlives the scene. The second press of w puts it back, so tests
    // that run later see the value they would have seen anyway.
    bool graphic = g_showArrowGraphic;
    s.driver.Press('w');
    EXPECT_EQ(g_showArrowGraphic, !graphic);
    s.driver.Press('w');
    EXPECT_EQ(g_showArrowGraphic, graphic);

    const char* lines[] = {"Use q to fire an arrow", "Use a/s to change the launch velocity",
                           "Use m to toggle stick-in mode", "Use w to toggle arrow draw"};
    s.driver.Frame();
    for (size_t i = 0; i < 4; ++i) {
        // Guards the index below: with too few lines the test ends here and does not read past the
        // vector.
        ASSERT_GT(s.driver.text.lines.size(), i);
        EXPECT_EQ(s.driver.text.lines[i].text, lines[i]);
    }
}

TEST(StickyProjectiles, AWeldedArrowStillFeelsFlightDragAndThePlankMovesUpAndDown) {
    StickyScene s;
    pvBody* arrow = s.Fire();
    s.driver.Frames(60);
    ASSERT_NE(s.WeldOf(arrow), nullptr);
    // A welded arrow stays in the fired list, the one whose members get flight drag; in fixture
    // mode it leaves the list.
    EXPECT_EQ(s.scene->GetFiredArrows().size(), 1u);
    EXPECT_EQ(s.scene->GetFiredArrows()[0], arrow);

    // The kinematic plank follows a slow vertical swing round (40, 50).
    pvBody* plank = nullptr;
    for (pvBody* b = s.driver.world()->GetBodyList(); b != nullptr; b = b->GetNext()) {
        if (b->GetType() == pv_kinematicBody) {
            plank = b;
        }
    }
    ASSERT_NE(plank, nullptr);
    float32 low = 1e9f, high = -1e9f;
    // Long enough for the plank to pass both ends of its swing. The bounds below put each end
    // between 15 and 25 units from the centre at 50.
    for (int i = 0; i < 700; ++i) {
        s.driver.Frame();
        low = pvMin(low, plank->GetPosition().y);
        high = pvMax(high, plank->GetPosition().y);
        // An ASSERT, so that a sideways drift ends the test at once and is not reported for
        // hundreds of frames.
        ASSERT_FLOAT_EQ(plank->GetPosition().x, 40.0f);
    }
    EXPECT_GT(high, 65.0f);
    EXPECT_LT(high, 75.0f);
    EXPECT_LT(low, 35.0f);
    EXPECT_GT(low, 25.0f);
}

// [SECTION] Conveyor belts

/// Over the touching contacts between a belt and a box, the median speed of the box's
/// surface along the belt (the tangent (n.y, -n.x) of the contact normal n, belt to box),
/// for the belt of the given surface speed; count gets the number of such contacts.
float32 MedianSurfaceSpeedOnBelt(pvWorld* world, float32 beltSpeed, int* count) {
    std::vector<float32> speeds;
    for (pvContact* c = world->GetContactList(); c != nullptr; c = c->GetNext()) {
        const pvFixture* belt = c->GetFixtureA();
        // The order of the tests matters: the user data is read as a ConveyorSurface only after
        // the fixture is known to be a chain. The speed can be compared exactly because 6 and -4
        // have exact float values.
        if (!c->IsTouching() || belt->GetType() != pvShape::e_chain ||
            static_cast<const ConveyorSurface*>(belt->GetUserData())->surfaceSpeed != beltSpeed) {
            continue;
        }
        pvWorldManifold m;
        c->GetWorldManifold(&m);
        // For a level belt the normal is (0, 1) and the tangent (1, 0), so a positive speed means
        // to the right. On a wavy stretch the tangent tilts with the surface.
        pvVec2 tangent(m.normal.y, -m.normal.x);
        // Takes the velocity at the contact point and not at the centre, so a tumbling box counts
        // with the speed of the surface that touches the belt.
        speeds.push_back(pvDot(c->GetFixtureB()->GetBody()->GetLinearVelocityFromWorldPoint(m.points[0]), tangent));
    }
    *count = int(speeds.size());
    // Zero is near neither belt's speed, so a belt without boxes fails the caller's check.
    if (speeds.empty()) {
        return 0.0f;
    }
    std::sort(speeds.begin(), speeds.end());
    // The median keeps a few jammed or tumbling boxes from shifting the result. With an even count
    // this is the upper of the two middle values: index 3 of 6.
    return speeds[speeds.size() / 2];
}

/// Mean horizontal velocity of the boxes (density 3) whose centres lie above a belt.
float32 MeanBoxSpeedAbove(pvWorld* world, float32 x0, float32 x1, float32 beltY) {
    float32 sum = 0.0f;
    int count = 0;
    for (pvBody* b = world->GetBodyList(); b != nullptr; b = b->GetNext()) {
        const pvFixture* f = b->GetFixtureList();
        pvVec2 p = b->GetPosition();
        // The density tells the boxes from the other dynamic bodies, and the window of 4 units
        // above beltY keeps out boxes that are still falling from higher up.
        if (b->GetType() == pv_dynamicBody && f != nullptr && f->GetDensity() == 3.0f && x0 < p.x && p.x < x1 &&
            beltY < p.y && p.y < beltY + 4.0f) {
            sum += b->GetLinearVelocity().x;
            ++count;
        }
    }
    // With no box in the window the result is 0, which fails both callers' limits (above 3 and
    // below -1).
    return count > 0 ? sum / float32(count) : 0.0f;
}

// Boxes touching a belt are carried at its surface speed (6 on the upper belt, -4 on the
// lower) along the wavy surface, and the piles on the belts drift the same ways.
TEST(Conveyors, TheBeltsCarryTheBoxesInOppositeDirectionsAtTheirSurfaceSpeeds) {
    SceneDriver driver("Conveyor belts");
    driver.Frames(200);
    int upper = 0;
    EXPECT_NEAR(MedianSurfaceSpeedOnBelt(driver.world(), 6.0f, &upper), 6.0f, 0.1f);
    EXPECT_GE(upper, 5);
    // The limit is well under 6 because this mean includes boxes that lie on other boxes and not
    // on the belt itself.
    EXPECT_GT(MeanBoxSpeedAbove(driver.world(), -19.0f, 9.0f, 29.5f), 3.0f);

    driver.Frames(350);
    int lower = 0;
    EXPECT_NEAR(MedianSurfaceSpeedOnBelt(driver.world(), -4.0f, &lower), -4.0f, 0.1f);
    EXPECT_GE(lower, 5);
    EXPECT_LT(MeanBoxSpeedAbove(driver.world(), 2.0f, 19.0f, 19.5f), -1.0f);
}

TEST(Conveyors, TheWheelAndTheTrapezoidDriveOnTheirUndersides) {
    struct Case {
        const char* name;
        unsigned char key;
        bool wheel;
        float32 speed;
    } cases[] = {
        {"wheel right", 'e', true, 5.0f},
        {"wheel left", 'q', true, -5.0f},
        {"trapezoid right", 'd', false, 5.0f},
        {"trapezoid left", 'a', false, -5.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SceneDriver driver("Conveyor belts");
        pvBody* wheel = As<kavo_Conveyors>(driver)->GetWheel();
        pvBody* trapezoid = nullptr;
        for (pvBody* b = driver.world()->GetBodyList(); b != nullptr; b = b->GetNext()) {
            const pvFixture* f = b->GetFixtureList();
            // The scene is asked for the wheel but not the trapezoid, which is found by its shape:
            // a four-cornered polygon of density 1, where the boxes have density 3.
            if (f != nullptr && f->GetType() == pvShape::e_polygon &&
                static_cast<const pvPolygonShape*>(f->GetShape())->m_count == 4 && f->GetDensity() == 1.0f) {
                trapezoid = b;
            }
        }
        ASSERT_NE(trapezoid, nullptr);
        pvBody* body = c.wheel ? wheel : trapezoid;
        driver.Frames(60);  // both land on the floor
        float32 startX = body->GetPosition().x;
        driver.Hold(c.key, 45);
        EXPECT_NEAR(body->GetLinearVelocity().x, c.speed, 0.3f);
        // The product is positive when the body moved the way it was driven, for either sign: a
        // shift of -3 at speed -5 gives 15.
        EXPECT_GT((body->GetPosition().x - startX) * c.speed, 0.0f);
        // Exact equality is intended. The contact surface does the driving, so the wheel must not
        // turn at all.
        EXPECT_EQ(wheel->GetAngle(), 0.0f) << "the wheel slides on its fixed underside";
        driver.Frames(60);
        EXPECT_NEAR(body->GetLinearVelocity().x, 0.0f, 0.05f) << "released, it stops";
    }
}

TEST(Conveyors, AWheelPushedAgainstAWallDoesNotClimbIt) {
    SceneDriver driver("Conveyor belts");
    pvBody* wheel = As<kavo_Conveyors>(driver)->GetWheel();
    driver.Frames(60);
    // The key stays down while the contacts are inspected, since the tangent speed is expected
    // only while the wheel is driven.
    driver.Press('q');
    driver.Frames(300);
    EXPECT_NEAR(wheel->GetPosition().x, -17.0f, 0.05f) << "against the left wall";
    EXPECT_NEAR(wheel->GetPosition().y, 3.0f, 0.05f) << "still on the floor";
    // Only the contact with the floor below it has the wheel's surface speed.
    int touching = 0;
    for (pvContact* c = driver.world()->GetContactList(); c != nullptr; c = c->GetNext()) {
        if (!c->IsTouching() || (c->GetFixtureA()->GetBody() != wheel && c->GetFixtureB()->GetBody() != wheel)) {
            continue;
        }
        ++touching;
        pvWorldManifold m;
        c->GetWorldManifold(&m);
        // The normal's sign depends on which fixture is A, so its absolute value is used. Near 1
        // means a level surface, near 0 a wall.
        bool floor = std::fabs(m.normal.y) > 0.9f;
        // With surface speed on the wall contact too, friction there would push the wheel up or
        // down the wall.
        EXPECT_EQ(c->GetTangentSpeed(), floor ? -5.0f : 0.0f) << "normal " << m.normal.x << ", " << m.normal.y;
    }
    // Also proves that the loop above checked both kinds of contact and did not pass for lack of
    // any.
    EXPECT_EQ(touching, 2) << "the floor and the wall";
    driver.Release('q');
}

TEST(Conveyors, WJumpsTheWheelAndNoContactPointIsCaptured) {
    SceneDriver driver("Conveyor belts");
    pvBody* wheel = As<kavo_Conveyors>(driver)->GetWheel();
    driver.Frames(60);
    // Contacts must exist for the next line to mean something: the point count is zero despite
    // them, not because nothing touches.
    EXPECT_GT(driver.world()->GetContactCount(), 0);
    EXPECT_EQ(driver.scene()->GetPointCount(), 0);
    float32 vy = wheel->GetLinearVelocity().y;
    driver.Press('w');
    // The jump is an impulse of 150 applied inside Press, so the speed changes by 150 / mass
    // before any step. Subtracting vy removes what was left from resting on the floor.
    EXPECT_NEAR(wheel->GetLinearVelocity().y - vy, 150.0f / wheel->GetMass(), 1e-4f);
    driver.Release('w');
    driver.Frames(10);
    EXPECT_GT(wheel->GetPosition().y, 4.0f);

    // With statistics switched on, the scene's own key help still has to be the first line of
    // text.
    driver.settings.drawStatistics = 1;
    driver.Frame();
    ASSERT_FALSE(driver.text.lines.empty());
    EXPECT_EQ(driver.text.lines[0].text, "Use q/w/e to control circle, a/d to control polygon");
}

}  // namespace
