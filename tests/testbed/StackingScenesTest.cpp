// The scene list and the stacking and stress scenes, built and stepped without a window.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Test.h"
#include "TestRegistry.h"
#include "TextCapture.h"
#include "collision/shapes/pvCircleShape.h"
#include "collision/shapes/pvPolygonShape.h"
#include "dynamics/joints/pvRevoluteJoint.h"
#include "dynamics/pvBody.h"
#include "dynamics/pvFixture.h"
#include "tests/StackingDemos.h"

namespace {

// Builds each scene directly and checks it without a window: its layout at creation, the text it
// prints and where its bodies are after some frames. A test constructs a scene, reads its world
// through Count or CreationOrder, then steps it with RunFrames and the settings from
// QuietSettings. A TextCapture, where a test needs one, is declared before the scene so that it
// outlives it and receives what the scene prints. Tests that predict random positions seed
// std::srand, make the draws themselves, and seed again with the same value before the scene
// draws.
Settings QuietSettings() {
    Settings s;
    s.drawShapes = 0;
    s.drawJoints = 0;
    return s;
}

// The text line goes back to 30 before every step, so each frame prints from the same height. The
// settings are passed by pointer and reused, so a change such as s.pause = 1 between two calls
// holds for all later frames.
void RunFrames(Test* test, Settings* s, int frames) {
    for (int i = 0; i < frames; ++i) {
        test->SetTextLine(30);
        test->Step(s);
    }
}

// Kinematic bodies fall into neither body count, though their fixtures are still added to
// fixtureCount.
struct BodyCensus {
    int dynamicCount = 0;
    int staticCount = 0;
    int fixtureCount = 0;
};

BodyCensus Count(pvWorld* world) {
    BodyCensus c;
    for (pvBody* b = world->GetBodyList(); b != nullptr; b = b->GetNext()) {
        if (b->GetType() == pv_dynamicBody) {
            ++c.dynamicCount;
        } else if (b->GetType() == pv_staticBody) {
            ++c.staticCount;
        }
        // Fixtures are counted outside the type check, so this total covers the whole world.
        for (pvFixture* f = b->GetFixtureList(); f != nullptr; f = f->GetNext()) {
            ++c.fixtureCount;
        }
    }
    return c;
}

// Bodies in creation order (the world lists them newest first).
std::vector<pvBody*> CreationOrder(pvWorld* world) {
    std::vector<pvBody*> bodies;
    for (pvBody* b = world->GetBodyList(); b != nullptr; b = b->GetNext()) {
        // Inserting at the front turns the newest-first list round. Index 0 is then the oldest
        // body, the harness's ground, and a scene's own bodies follow from index 1. Each insertion
        // moves the whole vector, which is acceptable for a few hundred bodies.
        bodies.insert(bodies.begin(), b);
    }
    return bodies;
}

TEST(Registry, ListsTheFiftyOneScenesInDisplayOrderAndEndsWithAnEmptyRow) {
    // The complete scene list, in display order.
    const char* full[] = {"Top-down car race", "Hovercar suspension", "Sticky projectiles", "Trajectories",
                          "Conveyor belts", "Ray-Cast", "Conveyor Belt", "Gears", "Convex Hull",
                          "Varying Restitution", "Tumbler", "Tiles", "Dump Shell", "Cantilever",
                          "Character Collision", "Edge Test", "Body Types", "Shape Editing", "Car",
                          "Apply Force", "Prismatic", "Vertical Stack", "SphereStack", "Revolute", "Pulleys",
                          "Polygon Shapes", "Web", "RopeJoint", "One-Sided Platform", "Pinball", "Bullet Test",
                          "Continuous Test", "Time of Impact", "Confined", "Pyramid", "Orvand's Walker",
                          "Edge Shapes", "PolyCollision", "Bridge", "Breakable", "Chain", "Collision Filtering",
                          "Collision Processing", "Compound Shapes", "Distance Test", "Dominos", "Dynamic Tree",
                          "Sensor Test", "Slider Crank", "Varying Friction", "Add Pair Stress Test"};
    const int32 fullCount = int32(sizeof(full) / sizeof(full[0]));
    ASSERT_EQ(fullCount, 51);
    // This has to be an ASSERT: the loop below indexes the table up to fullCount, and a shorter
    // table would be read past its end.
    ASSERT_EQ(CountTestEntries(g_testEntries), fullCount);
    for (int32 i = 0; i < fullCount; ++i) {
        SCOPED_TRACE(i);
        EXPECT_STREQ(g_testEntries[i].name, full[i]);
        EXPECT_NE(g_testEntries[i].createFcn, nullptr);
    }
    // The row after the last scene, index 51, has neither name nor factory. CountTestEntries
    // depends on that row to stop.
    EXPECT_EQ(g_testEntries[fullCount].name, nullptr);
    EXPECT_EQ(g_testEntries[fullCount].createFcn, nullptr);
}

TEST(Registry, CountingStopsAtTheFirstRowWithoutAFactory) {
    // Row "c" has a name but no factory, so the count ends at 2 and "d" is not reached although it
    // is complete. The factory decides, not the name.
    TestEntry rows[] = {
        {"a", Pyramid::Create}, {"b", Pyramid::Create}, {"c", nullptr}, {"d", Pyramid::Create}};
    EXPECT_EQ(CountTestEntries(rows), 2);
    TestEntry empty[] = {{nullptr, nullptr}};
    EXPECT_EQ(CountTestEntries(empty), 0);
}

TEST(Registry, EveryFactoryMakesAFreshInstanceWithItsOwnWorld) {
    TextCapture text;
    for (int32 i = 0; i < CountTestEntries(g_testEntries); ++i) {
        SCOPED_TRACE(g_testEntries[i].name);
        // Inside a TEST body the plain name Test means googletest's own base class, so the scene
        // base class needs the leading ::.
        std::unique_ptr<::Test> a(g_testEntries[i].createFcn());
        std::unique_ptr<::Test> b(g_testEntries[i].createFcn());
        ASSERT_NE(a, nullptr);
        ASSERT_NE(b, nullptr);
        EXPECT_NE(a.get(), b.get());
        EXPECT_NE(a->GetWorld(), b->GetWorld());
        // Scenes may place bodies at random, so only the number of bodies is compared between the
        // two instances, not their positions.
        EXPECT_EQ(a->GetWorld()->GetBodyCount(), b->GetWorld()->GetBodyCount());
    }
}

TEST(Pyramid, Holds210BoxesInRowsOfTwentyDownToOne) {
    Pyramid scene;
    BodyCensus c = Count(scene.GetWorld());
    // 20 + 19 + ... + 1 = 210.
    EXPECT_EQ(c.dynamicCount, 210);
    EXPECT_EQ(c.staticCount, 2) << "the harness's ground body and the scene's edge";
    std::vector<pvBody*> bodies = CreationOrder(scene.GetWorld());
    // The checks below index up to bodies[211], so a wrong size must end the test here. Indices 0
    // and 1 are the two static bodies and the boxes begin at 2.
    ASSERT_EQ(bodies.size(), 212u);
    // Row 0 starts at (-7, 0.75); the single box of row 19 sits at x + 19 deltaX.
    EXPECT_FLOAT_EQ(bodies[2]->GetPosition().x, -7.0f);
    EXPECT_FLOAT_EQ(bodies[2]->GetPosition().y, 0.75f);
    EXPECT_FLOAT_EQ(bodies[3]->GetPosition().x, -7.0f + 1.125f);
    // Boxes in a row are 1.125 apart and each higher row starts half of that, 0.5625, further
    // right. For row 19 this gives x = -7 + 10.6875 = 3.6875 and y = 0.75 + 23.75 = 24.5. The
    // tolerance leaves room for rounding over the 19 rows.
    EXPECT_NEAR(bodies[211]->GetPosition().x, -7.0f + 19.0f * 0.5625f, 1e-4f);
    EXPECT_NEAR(bodies[211]->GetPosition().y, 0.75f + 19.0f * 1.25f, 1e-4f);
    for (size_t i = 2; i < bodies.size(); ++i) {
        const pvFixture* f = bodies[i]->GetFixtureList();
        ASSERT_EQ(f->GetType(), pvShape::e_polygon);
        EXPECT_FLOAT_EQ(f->GetDensity(), 5.0f);
    }
}

TEST(Tiles, ReportsTwoThousandTwoHundredTenFixturesAndTheMinimumTreeHeight) {
    TextCapture text;
    Tiles scene;
    // 2000 ground tiles and 210 pyramid boxes. Each fixture has one proxy in the broad phase,
    // hence the same number from GetProxyCount below.
    EXPECT_EQ(scene.GetFixtureCount(), 2210);
    EXPECT_EQ(Count(scene.GetWorld()).dynamicCount, 210);
    EXPECT_EQ(scene.GetWorld()->GetProxyCount(), 2210);
    // A binary tree with n leaves has 2n - 1 nodes. For 2210 leaves that is 4419, which lies
    // between 2^12 = 4096 and 2^13 = 8192, so the result is 13. One leaf gives log2(1) = 0, and
    // two leaves give log2(3), rounded up to 2.
    EXPECT_EQ(Tiles::MinimumTreeHeight(2210), 13) << "ceil(log2(4419))";
    EXPECT_EQ(Tiles::MinimumTreeHeight(1), 0);
    EXPECT_EQ(Tiles::MinimumTreeHeight(2), 2);

    Settings s = QuietSettings();
    scene.SetTextLine(30);
    scene.Step(&s);
    // Exactly two lines are expected, and the checks below read both by index.
    ASSERT_EQ(text.lines.size(), 2u);
    EXPECT_EQ(text.lines[0].text.substr(0, 21), "dynamic tree height =");
    // Only the fixed parts of the lines are compared. The creation time differs from run to run,
    // and the actual tree height depends on how the tree was balanced.
    EXPECT_NE(text.lines[0].text.find(", min = 13"), std::string::npos) << text.lines[0].text;
    EXPECT_EQ(text.lines[1].text.substr(0, 14), "create time = ");
    EXPECT_NE(text.lines[1].text.find(" ms, fixture count = 2210"), std::string::npos) << text.lines[1].text;
    // One line step of 15 below the starting line of 30.
    EXPECT_EQ(text.lines[1].y, 45);
}

TEST(Tiles, TilesFormOneStaticBodyOfUnitBoxesUnderTheOrigin) {
    Tiles scene;
    pvBody* ground = nullptr;
    for (pvBody* b = scene.GetWorld()->GetBodyList(); b != nullptr; b = b->GetNext()) {
        // The harness's ground body is static too but has no fixtures, so asking for a fixture
        // list singles out the body that carries the tiles.
        if (b->GetType() == pv_staticBody && b->GetFixtureList() != nullptr) {
            ground = b;
        }
    }
    ASSERT_NE(ground, nullptr);
    EXPECT_FLOAT_EQ(ground->GetPosition().y, -0.5f);
    int tiles = 0;
    pvAABB bounds;
    // Lower and upper bounds start inverted, so the first Combine takes over the tile's box whole.
    // Starting from zero would wrongly force the origin into the result.
    bounds.lowerBound.Set(1e9f, 1e9f);
    bounds.upperBound.Set(-1e9f, -1e9f);
    for (pvFixture* f = ground->GetFixtureList(); f != nullptr; f = f->GetNext()) {
        ++tiles;
        pvAABB box;
        f->GetShape()->ComputeAABB(&box, ground->GetTransform(), 0);
        bounds.Combine(box);
    }
    EXPECT_EQ(tiles, 2000);
    // A polygon's bounding box is widened by its skin radius, so each edge may lie that far
    // outside the tile, plus a little for rounding.
    const float32 skin = pv_polygonRadius + 1e-4f;
    // The bounds span 200 in x and 10 in y. With unit tiles that is 200 * 10 = 2000, matching the
    // count above, so the block has no holes or overlaps if each tile sits on the grid.
    EXPECT_NEAR(bounds.lowerBound.x, -100.5f, skin);
    EXPECT_NEAR(bounds.upperBound.x, 99.5f, skin);
    EXPECT_NEAR(bounds.upperBound.y, 0.0f, skin);
    EXPECT_NEAR(bounds.lowerBound.y, -10.0f, skin);
}

TEST(VerticalStack, FiveColumnsOfSixteenBoxesCarryTheirIndices) {
    VerticalStack scene;
    // In order of column index, not from left to right: the middle column is column 0.
    const float32 xs[] = {0.0f, -10.0f, -5.0f, 5.0f, 10.0f};
    std::set<int32> seen;
    int boxes = 0;
    for (pvBody* b = scene.GetWorld()->GetBodyList(); b != nullptr; b = b->GetNext()) {
        if (b->GetType() != pv_dynamicBody) {
            continue;
        }
        ++boxes;
        ASSERT_NE(b->GetUserData(), nullptr);
        int32 n = *static_cast<int32*>(b->GetUserData());
        seen.insert(n);
        // Indices run up a column before moving to the next. For n = 37 the column is 2 and the
        // row 5, so the box is expected at x = -5 and y = 0.752 + 5 * 1.54 = 8.452.
        int32 column = n / 16, row = n % 16;
        EXPECT_FLOAT_EQ(b->GetPosition().x, xs[column]) << n;
        EXPECT_FLOAT_EQ(b->GetPosition().y, 0.752f + 1.54f * float32(row)) << n;
        EXPECT_FLOAT_EQ(b->GetFixtureList()->GetFriction(), 0.3f);
        EXPECT_FLOAT_EQ(b->GetFixtureList()->GetDensity(), 1.0f);
    }
    // 80 boxes with 80 different indices, lowest 0 and highest 79, together mean that each index
    // from 0 to 79 occurs exactly once.
    EXPECT_EQ(boxes, 80);
    EXPECT_EQ(seen.size(), 80u);
    EXPECT_EQ(*seen.begin(), 0);
    EXPECT_EQ(*seen.rbegin(), 79);
}

TEST(VerticalStack, CommaTwiceLeavesOnlyTheSecondBullet) {
    TextCapture text;
    VerticalStack scene;
    // Counted before the first launch, so bodies + 1 after two launches shows that the second
    // launch removed the first bullet.
    int32 bodies = scene.GetWorld()->GetBodyCount();
    scene.Keyboard(',');
    pvBody* first = scene.GetBullet();
    ASSERT_NE(first, nullptr);
    Settings s = QuietSettings();
    RunFrames(&scene, &s, 2);
    // From here on the pointer in first must not be followed, since its body is gone from the
    // world.
    scene.Keyboard(',');
    pvBody* second = scene.GetBullet();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(scene.GetWorld()->GetBodyCount(), bodies + 1);
    EXPECT_TRUE(second->IsBullet());
    EXPECT_FLOAT_EQ(second->GetPosition().x, -31.0f);
    EXPECT_FLOAT_EQ(second->GetPosition().y, 5.0f);
    EXPECT_FLOAT_EQ(second->GetLinearVelocity().x, 400.0f);
    const pvFixture* f = second->GetFixtureList();
    EXPECT_FLOAT_EQ(f->GetShape()->m_radius, 0.25f);
    EXPECT_FLOAT_EQ(f->GetDensity(), 20.0f);
    EXPECT_FLOAT_EQ(f->GetRestitution(), 0.05f);

    scene.Keyboard('q');
    EXPECT_EQ(scene.GetWorld()->GetBodyCount(), bodies + 1) << "other keys make nothing";

    // Clearing drops the lines of the earlier frames, so the check below sees the text of a single
    // frame. The prompt is the last line that frame prints.
    text.Clear();
    RunFrames(&scene, &s, 1);
    ASSERT_FALSE(text.lines.empty());
    EXPECT_EQ(text.lines.back().text, "Press: (,) to launch a bullet.");
}

TEST(VerticalStack, BulletDoesNotPassThroughTheStacks) {
    TextCapture text;
    VerticalStack scene;
    Settings s = QuietSettings();
    // The stacks get 120 frames to settle before the bullet hits them.
    RunFrames(&scene, &s, 120);
    scene.Keyboard(',');
    // A body this fast can pass a thin shape between two discrete steps. Being marked as a bullet
    // makes the solver look for contacts along its path, which is what this run depends on.
    RunFrames(&scene, &s, 60);
    // Stopped by the first column at x = -10 (or thrown back), never beyond the wall at 20.
    EXPECT_LT(scene.GetBullet()->GetPosition().x, 20.0f);
}

TEST(SphereStack, TenCirclesAreThrownDownAtFiftyMetresPerSecond) {
    TextCapture text;
    SphereStack scene;
    std::vector<pvBody*> bodies = CreationOrder(scene.GetWorld());
    ASSERT_EQ(bodies.size(), 12u);
    for (int i = 0; i < 10; ++i) {
        // The first two entries are the ground body of the harness and that of the scene, so
        // circle i is at index i + 2. The last circle, i = 9, starts at y = 4 + 27 = 31.
        pvBody* b = bodies[size_t(i) + 2];
        SCOPED_TRACE(i);
        EXPECT_FLOAT_EQ(b->GetPosition().x, 0.0f);
        EXPECT_FLOAT_EQ(b->GetPosition().y, 4.0f + 3.0f * float32(i));
        EXPECT_FLOAT_EQ(b->GetLinearVelocity().y, -50.0f);
        EXPECT_FLOAT_EQ(b->GetFixtureList()->GetShape()->m_radius, 1.0f);
    }
    Settings s = QuietSettings();
    RunFrames(&scene, &s, 240);
    for (size_t i = 2; i < bodies.size(); ++i) {
        // A circle of radius 1 resting on ground at height 0 has its centre near y = 1. The limit
        // of 0.5 tolerates some overlap from the hard landing but catches a circle that broke
        // through.
        EXPECT_GT(bodies[i]->GetPosition().y, 0.5f) << "no circle falls through the ground";
    }
}

TEST(Tumbler, AMotorTurnsTheClosedBoxAndOneSmallBoxArrivesPerFrame) {
    TextCapture text;
    Tumbler scene;
    ASSERT_NE(scene.m_joint, nullptr);
    EXPECT_TRUE(scene.m_joint->IsMotorEnabled());
    // 0.05 pi is about 0.157 radians per second, one full turn in 40 seconds.
    EXPECT_FLOAT_EQ(scene.m_joint->GetMotorSpeed(), 0.05f * pv_pi);
    pvBody* frame = scene.m_joint->GetBodyB();
    // The frame has to stay awake for the motor to keep turning it.
    EXPECT_FALSE(frame->IsSleepingAllowed());
    int walls = 0;
    for (pvFixture* f = frame->GetFixtureList(); f != nullptr; f = f->GetNext()) {
        ++walls;
        EXPECT_FLOAT_EQ(f->GetDensity(), 5.0f);
    }
    EXPECT_EQ(walls, 4);

    Settings s = QuietSettings();
    RunFrames(&scene, &s, 3);
    EXPECT_EQ(scene.GetCount(), 3);
    // Paused frames add boxes too.
    s.pause = 1;
    RunFrames(&scene, &s, 2);
    EXPECT_EQ(scene.GetCount(), 5);
    // The turning frame is dynamic as well, so it counts as one beside the five small boxes.
    EXPECT_EQ(Count(scene.GetWorld()).dynamicCount, 1 + 5);
}

TEST(Tumbler, StopsAddingBoxesAfterThe800th) {
    TextCapture text;
    Tumbler scene;
    Settings s = QuietSettings();
    RunFrames(&scene, &s, 1);
    // Setting the counter directly saves stepping through hundreds of frames. One box really
    // exists by now; the next two frames bring the count to 799 and 800, and the remaining three
    // add nothing.
    scene.m_count = 798;
    RunFrames(&scene, &s, 5);
    EXPECT_EQ(scene.GetCount(), 800);
    EXPECT_EQ(Count(scene.GetWorld()).dynamicCount, 1 + 1 + 2) << "frame, first box, the last two";
}

TEST(Confined, CirclesNeverLeaveTheClosedRoomEvenWhenThrownHard) {
    TextCapture text;
    // The circles get random centres, so a fixed seed keeps the run repeatable.
    std::srand(5);
    Confined scene;
    EXPECT_FLOAT_EQ(scene.GetWorld()->GetGravity().y, 0.0f);
    const pvVec2 throws[] = {pvVec2(300.0f, 170.0f),   pvVec2(-250.0f, 0.0f), pvVec2(0.0f, 400.0f),
                             pvVec2(-120.0f, -310.0f), pvVec2(90.0f, -90.0f), pvVec2(0.0f, 0.0f)};
    for (const pvVec2& v : throws) {
        scene.Keyboard('c');
        // The world lists its newest body first, so the head of the list is the circle the key
        // press has just made.
        scene.GetWorld()->GetBodyList()->SetLinearVelocity(v);
    }
    Settings s = QuietSettings();
    for (int frame = 0; frame < 600; ++frame) {
        // Stepping one frame at a time lets the limits be checked after each of the 600 frames. A
        // circle that left and came back would otherwise go unnoticed.
        RunFrames(&scene, &s, 1);
        int circles = 0;
        for (pvBody* b = scene.GetWorld()->GetBodyList(); b != nullptr; b = b->GetNext()) {
            if (b->GetType() != pv_dynamicBody) {
                continue;
            }
            ++circles;
            pvVec2 p = b->GetPosition();
            // The limits apply to the centre, not the rim, so a circle may press into a wall for a
            // moment without failing the test.
            ASSERT_GT(p.x, -10.0f) << "frame " << frame;
            ASSERT_LT(p.x, 10.0f) << "frame " << frame;
            ASSERT_GT(p.y, 0.0f) << "frame " << frame;
            ASSERT_LT(p.y, 20.0f) << "frame " << frame;
        }
        // Without this count a circle missing from the world would pass, as the checks above look
        // only at those still listed.
        ASSERT_EQ(circles, 6);
    }
    ASSERT_FALSE(text.lines.empty());
    EXPECT_EQ(text.lines.back().text, "Press 'c' to create a circle.");
}

TEST(Confined, ACircleAtRestStaysPutWithoutGravity) {
    TextCapture text;
    Confined scene;
    scene.Keyboard('c');
    pvBody* circle = scene.GetWorld()->GetBodyList();
    pvVec2 start = circle->GetPosition();
    Settings s = QuietSettings();
    // A single circle has nothing to collide with and no gravity to pull it, so any movement would
    // come from the solver or the scene itself.
    RunFrames(&scene, &s, 120);
    EXPECT_FLOAT_EQ(circle->GetPosition().x, start.x);
    EXPECT_FLOAT_EQ(circle->GetPosition().y, start.y);
    EXPECT_FLOAT_EQ(circle->GetFixtureList()->GetFriction(), 0.0f);
    EXPECT_FLOAT_EQ(circle->GetFixtureList()->GetDensity(), 1.0f);
}

TEST(Confined, CircleCentreDrawsYBeforeX) {
    std::srand(123);
    // These draws repeat what the scene is expected to do, y first. Swapping the two statements
    // would swap the numbers and fail the test.
    float32 y = 3.0f + randomFloat();
    float32 x = randomFloat();
    // Seeding again restarts the same sequence. The prediction holds only while the scene draws no
    // random number before the key press.
    std::srand(123);
    Confined scene;
    scene.Keyboard('c');
    pvBody* circle = scene.GetWorld()->GetBodyList();
    ASSERT_EQ(circle->GetType(), pv_dynamicBody);
    EXPECT_FLOAT_EQ(circle->GetPosition().x, x);
    EXPECT_FLOAT_EQ(circle->GetPosition().y, y);
    EXPECT_FLOAT_EQ(circle->GetFixtureList()->GetShape()->m_radius, 2.0f);
}

TEST(AddPair, FourHundredTinyCirclesInACloudAndAFastHeavyBox) {
    std::srand(77);
    // The first circle uses the first two numbers after the seed, y before x, so the scene must
    // not draw anything earlier.
    float32 firstY = randomFloat(4.0f, 6.0f);
    float32 firstX = randomFloat(-6.0f, 0.0f);
    std::srand(77);
    TextCapture text;
    AddPair scene;
    EXPECT_FLOAT_EQ(scene.GetWorld()->GetGravity().y, 0.0f);
    std::vector<pvBody*> bodies = CreationOrder(scene.GetWorld());
    // The harness's ground body, the 400 circles and the box. The scene adds no ground of its own,
    // which is why the circles start at index 1.
    ASSERT_EQ(bodies.size(), 1u + 400u + 1u);
    EXPECT_FLOAT_EQ(bodies[1]->GetPosition().x, firstX) << "y is drawn before x";
    EXPECT_FLOAT_EQ(bodies[1]->GetPosition().y, firstY);
    for (size_t i = 1; i <= 400; ++i) {
        const pvBody* b = bodies[i];
        ASSERT_EQ(b->GetFixtureList()->GetType(), pvShape::e_circle);
        EXPECT_FLOAT_EQ(b->GetFixtureList()->GetShape()->m_radius, 0.1f);
        EXPECT_GE(b->GetPosition().x, -6.0f);
        EXPECT_LE(b->GetPosition().x, 0.0f);
        EXPECT_GE(b->GetPosition().y, 4.0f);
        EXPECT_LE(b->GetPosition().y, 6.0f);
    }
    pvBody* box = bodies.back();
    EXPECT_TRUE(box->IsBullet());
    EXPECT_FLOAT_EQ(box->GetPosition().x, -40.0f);
    EXPECT_FLOAT_EQ(box->GetLinearVelocity().x, 150.0f);

    // The box sweeps through the cloud within a second and makes many new pairs.
    Settings s = QuietSettings();
    // Contacts come and go as the cloud scatters, so the highest count over the run is kept rather
    // than the one at the end.
    int32 mostContacts = 0;
    for (int i = 0; i < 60; ++i) {
        RunFrames(&scene, &s, 1);
        mostContacts = pvMax(mostContacts, scene.GetWorld()->GetContactCount());
    }
    // The circles start at x between -6 and 0, so a box beyond 0 has crossed the whole width of
    // the cloud from its start at -40.
    EXPECT_GT(box->GetPosition().x, 0.0f);
    EXPECT_GT(mostContacts, 100);
}

}  // namespace
