// The testbed's tools without a window: the profile graphs' ring of frames, numbered
// files that never overwrite, saving a running world and reading it back, the viewer of
// --scene-file, the title-line notice, PNG encoding and the shell's own options.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "CommandLine.h"
#include "ProfileHistory.h"
#include "SceneFiles.h"
#include "SceneTestSupport.h"
#include "Screenshot.h"
#include "ToolsTestSupport.h"
#include "ViewerScene.h"
#include "collision/shapes/pvCircleShape.h"
#include "collision/shapes/pvEdgeShape.h"
#include "collision/shapes/pvPolygonShape.h"
#include "dynamics/joints/pvDistanceJoint.h"
#include "dynamics/joints/pvGearJoint.h"
#include "dynamics/joints/pvPrismaticJoint.h"
#include "dynamics/joints/pvRevoluteJoint.h"
#include "pvJson.h"

namespace {

// [SECTION] Profile history

pvProfile ProfileOf(float32 step, float32 collide, float32 solve, float32 solveTOI) {
    // Value-initialising sets the remaining fields of the profile to zero, so only the four given
    // times can influence a result.
    pvProfile p = {};
    p.step = step;
    p.collide = collide;
    p.solve = solve;
    p.solveTOI = solveTOI;
    return p;
}

/// Adds frames whose step time is the given value and whose other series derive from it.
void AddSteps(ProfileHistory* history, const std::vector<float32>& steps) {
    for (float32 s : steps) {
        // Each series gets its own multiple of the step time, so a mix-up between series shows in
        // the numbers. A step of 8 gives collide 4, solve 2 and draw 16. The body, contact and
        // joint counts are 10, 20 and 3 for every frame.
        history->Add(ProfileOf(s, s / 2.0f, s / 4.0f, 0.0f), 2.0f * s, 10, 20, 3);
    }
}

TEST(ProfileHistory, StatisticsCoverOnlyTheFramesStillHeld) {
    // Each case names the ring's capacity, the step times added in order, the number of frames
    // that must remain, and the expected current, average and maximum.
    struct Case {
        const char* name;
        int32 capacity;
        std::vector<float32> steps;
        int32 count;
        ProfileStats step;  // current, average, maximum
    } cases[] = {
        {"empty", 4, {}, 0, {0.0f, 0.0f, 0.0f}},
        {"one frame", 4, {3.0f}, 1, {3.0f, 3.0f, 3.0f}},
        {"partly filled", 4, {1.0f, 5.0f, 3.0f}, 3, {3.0f, 3.0f, 5.0f}},
        {"exactly full", 4, {1.0f, 2.0f, 3.0f, 6.0f}, 4, {6.0f, 3.0f, 6.0f}},
        // The 9 is pushed out by the last frames: neither maximum nor average keeps it.
        {"wrapped past the peak", 3, {9.0f, 1.0f, 2.0f, 3.0f}, 3, {3.0f, 2.0f, 3.0f}},
        {"wrapped twice", 2, {1.0f, 2.0f, 3.0f, 4.0f, 5.0f}, 2, {5.0f, 4.5f, 5.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new history for each case, so no frames carry over from the one before.
        ProfileHistory history(c.capacity);
        AddSteps(&history, c.steps);
        EXPECT_EQ(history.Count(), c.count);
        ProfileStats s = history.Stats(ProfileSeries::Step);
        EXPECT_FLOAT_EQ(s.current, c.step.current);
        // The average divides by the frames held, not by the capacity: "partly filled" gives (1 +
        // 5 + 3) / 3 = 3 in a ring of four. "Wrapped twice" still holds only 4 and 5, hence 4.5.
        EXPECT_FLOAT_EQ(s.average, c.step.average);
        EXPECT_FLOAT_EQ(s.maximum, c.step.maximum);
        // The other series are kept apart from the step series, frame by frame.
        ProfileStats collide = history.Stats(ProfileSeries::Collide);
        // Every collide time is half its step time, so the maximum must be half as well.
        EXPECT_FLOAT_EQ(collide.maximum, c.step.maximum / 2.0f);
        ProfileStats draw = history.Stats(ProfileSeries::Draw);
        EXPECT_FLOAT_EQ(draw.average, 2.0f * c.step.average);
        // The counts come from the latest frame, and an empty history reports zero for them.
        EXPECT_EQ(history.BodyCount(), c.count > 0 ? 10 : 0);
    }
}

TEST(ProfileHistory, ThePlotsRingHoldsTheFramesOldestFirstFromItsOffset) {
    // The plot reads values[(i + offset) % count]; that walk must give the frames in order.
    for (int32 frames : {0, 2, 5, 7, 12}) {
        SCOPED_TRACE(frames);
        ProfileHistory history(5);
        std::vector<float32> steps;
        for (int32 i = 0; i < frames; ++i) {
            // Frame i carries the value i + 1, so a value tells which frame it came from and none
            // equals the 0 that Value returns when out of range.
            steps.push_back(float32(i + 1));
        }
        AddSteps(&history, steps);
        int32 count = history.Count();
        ASSERT_EQ(count, std::min(frames, 5));
        const float32* ring = history.Ring(ProfileSeries::Step);
        for (int32 i = 0; i < count; ++i) {
            // After 7 frames in a ring of 5 the oldest frame still held is 7 - 5 + 0 + 1 = 3 and
            // the latest is 7.
            float32 expected = float32(frames - count + i + 1);
            // Before the ring wraps the walk stays within the filled part, because the modulus is
            // the count and not the capacity. With no frames the loop body does not run, so there
            // is no division by zero.
            EXPECT_EQ(ring[(i + history.RingOffset()) % count], expected) << i;
            EXPECT_EQ(history.Value(ProfileSeries::Step, i), expected) << i;
        }
        // Indices outside 0 to count - 1 yield 0 instead of reading the ring. With no frames at
        // all this already applies to index 0.
        EXPECT_EQ(history.Value(ProfileSeries::Step, count), 0.0f) << "past the latest frame";
        EXPECT_EQ(history.Value(ProfileSeries::Step, -1), 0.0f);
    }
}

TEST(ProfileHistory, BadTimesCountAsZeroAndClearStartsOver) {
    ProfileHistory history(8);
    const float32 nan = std::numeric_limits<float32>::quiet_NaN();
    const float32 inf = std::numeric_limits<float32>::infinity();
    // Step and draw are negative, collide is not a number and solve is infinite. Each of them is
    // stored as 0 on its own, while the valid solveTOI of 2 in the same frame is kept.
    history.Add(ProfileOf(-1.0f, nan, inf, 2.0f), -0.5f, 1, 2, 3);
    ProfileStats step = history.Stats(ProfileSeries::Step);
    EXPECT_EQ(step.current, 0.0f) << "a clock step backwards";
    // A NaN let into the ring would spoil the average of the whole series for as long as it was
    // held.
    EXPECT_EQ(history.Stats(ProfileSeries::Collide).maximum, 0.0f);
    EXPECT_EQ(history.Stats(ProfileSeries::Solve).maximum, 0.0f);
    EXPECT_EQ(history.Stats(ProfileSeries::SolveTOI).current, 2.0f);
    EXPECT_EQ(history.Stats(ProfileSeries::Draw).current, 0.0f);
    EXPECT_EQ(history.ContactCount(), 2);

    // Clearing also resets the body, contact and joint counts, not only the times.
    history.Clear();
    EXPECT_EQ(history.Count(), 0);
    EXPECT_EQ(history.Stats(ProfileSeries::SolveTOI).maximum, 0.0f);
    EXPECT_EQ(history.JointCount(), 0);
    // A requested capacity of 0 is raised to 1.
    EXPECT_EQ(ProfileHistory(0).Capacity(), 1) << "a ring holds at least one frame";
}

TEST(ProfileHistory, ARunningSceneFillsItFromTheWorldsProfile) {
    SceneDriver driver("Pyramid");
    ProfileHistory history;
    // 20 frames more than the ring holds, so it has wrapped by the time it is checked.
    for (int32 i = 0; i < kProfileHistoryFrames + 20; ++i) {
        driver.Frame();
        history.Add(driver.world()->GetProfile(), 0.0f, driver.world()->GetBodyCount(),
                    driver.world()->GetContactCount(), driver.world()->GetJointCount());
    }
    EXPECT_EQ(history.Count(), kProfileHistoryFrames);
    EXPECT_EQ(history.BodyCount(), driver.world()->GetBodyCount());
    EXPECT_GT(history.ContactCount(), 0) << "the boxes rest on each other";
    // Exact equality is meant: the last Add stored the world's latest profile, and storing must
    // not change the number.
    EXPECT_EQ(history.Stats(ProfileSeries::Step).current, driver.world()->GetProfile().step);
    for (int32 i = 0; i < kProfileSeriesCount; ++i) {
        ProfileStats s = history.Stats(ProfileSeries(i));
        // Real timings differ between machines, so only a relation that holds for any timing can
        // be tested.
        EXPECT_LE(s.average, s.maximum) << ProfileSeriesName(ProfileSeries(i));
    }
}

// [SECTION] Numbered files

TEST(NumberedFiles, NamesCarryAtLeastThreeDigits) {
    EXPECT_EQ(NumberedFileName("pivex-scene-", 1, ".json"), "pivex-scene-001.json");
    EXPECT_EQ(NumberedFileName("pivex-shot-", 42, ".png"), "pivex-shot-042.png");
    // Three digits are a minimum, not a limit: number 1234 is written in full rather than cut.
    EXPECT_EQ(NumberedFileName("pivex-shot-", 1234, ".png"), "pivex-shot-1234.png");
}

TEST(NumberedFiles, EachWriteTakesTheFirstFreeNumberAndNeverOverwrites) {
    ScratchDirectory dir;
    // Everything below writes into this directory, so the test stops at once if it could not be
    // made.
    ASSERT_FALSE(dir.Path().empty());
    std::string name, error;
    ASSERT_TRUE(WriteNumberedFile(dir.Path(), "pivex-shot-", ".png", "first", &name, &error)) << error;
    EXPECT_EQ(name, "pivex-shot-001.png");
    ASSERT_TRUE(WriteNumberedFile(dir.Path(), "pivex-shot-", ".png", "second", &name, &error)) << error;
    EXPECT_EQ(name, "pivex-shot-002.png");
    EXPECT_EQ(ReadWholeFile(dir.File("pivex-shot-001.png")), "first");
    EXPECT_EQ(ReadWholeFile(dir.File("pivex-shot-002.png")), "second");

    // A file someone else left at 003 is kept; a gap at 001 is filled first.
    ASSERT_TRUE(WriteWholeFile(dir.File("pivex-shot-003.png"), "theirs", &error)) << error;
    // Now 002 and 003 exist and 001 is free. The next write takes 001, and the one after that
    // finds 001 to 003 in use and takes 004.
    std::filesystem::remove(dir.File("pivex-shot-001.png"));
    ASSERT_TRUE(WriteNumberedFile(dir.Path(), "pivex-shot-", ".png", "third", &name, &error));
    EXPECT_EQ(name, "pivex-shot-001.png");
    ASSERT_TRUE(WriteNumberedFile(dir.Path(), "pivex-shot-", ".png", "fourth", &name, &error));
    EXPECT_EQ(name, "pivex-shot-004.png");
    // The foreign file must still have its own content after the writer has passed over its
    // number.
    EXPECT_EQ(ReadWholeFile(dir.File("pivex-shot-003.png")), "theirs");
}

TEST(NumberedFiles, AMissingDirectoryIsReportedAndNothingIsWritten) {
    ScratchDirectory dir;
    std::string name, error;
    EXPECT_FALSE(WriteNumberedFile(dir.File("missing"), "pivex-scene-", ".json", "x", &name, &error));
    // The operating system's reason has to reach the message, not just the fact that writing
    // failed.
    EXPECT_NE(error.find("No such file"), std::string::npos) << error;
    EXPECT_FALSE(WriteWholeFile(dir.File("missing/out.png"), "x", &error));
    // Neither call may create the directory it was missing.
    EXPECT_FALSE(FileExists(dir.File("missing")));
}

// [SECTION] Saving a running world

/// True when the text holds a JSON string of exactly eight upper-case hex digits, the
/// compact encoding of a float.
bool HoldsHexFloat(const std::string& text) {
    // Every quote is tried, opening or closing alike. The bound at + 9 < size makes sure that
    // eight digits and the closing quote can be read without leaving the text.
    for (size_t at = text.find('"'); at != std::string::npos && at + 9 < text.size(); at = text.find('"', at + 1)) {
        size_t digits = 0;
        // Counting goes up to nine, so a longer run of digits ends at 9 and fails the test for
        // exactly 8. The text "3F800000" in quotes matches, while "position" stops at its first
        // letter.
        while (digits < 9 && std::isxdigit(static_cast<unsigned char>(text[at + 1 + digits])) &&
               !std::islower(static_cast<unsigned char>(text[at + 1 + digits]))) {
            ++digits;
        }
        if (digits == 8 && text[at + 9] == '"') {
            return true;
        }
    }
    return false;
}

// Every scene of the list: saved while it runs, read back with the same bodies where they
// were, and stepped on without trouble.
TEST(SavedWorld, EverySceneOfTheListLoadsBackWithTheSameBodiesAndRuns) {
    ScratchDirectory dir;
    for (int32 row = 0; row < CountTestEntries(g_testEntries); ++row) {
        const char* title = g_testEntries[row].name;
        SCOPED_TRACE(title);
        SceneDriver driver(title);
        // 30 frames put the bodies in motion, so the saved state differs from the one the scene is
        // built with.
        driver.Frames(30);
        std::string name, error;
        ASSERT_TRUE(SaveWorldDocument(driver.world(), dir.Path(), &name, &error)) << error;
        // All scenes save into the same directory, so the first free number grows with each row:
        // row 0 writes 001 and row 50 writes 051.
        EXPECT_EQ(name, NumberedFileName("pivex-scene-", row + 1, ".json"));

        std::string text = ReadWholeFile(dir.File(name));
        EXPECT_FALSE(HoldsHexFloat(text)) << "readable mode writes numbers, not hex text";
        std::vector<std::string> messages;
        std::unique_ptr<pvWorld> world(ReadWorldDocument(dir.File(name), &messages));
        // The message list may be empty, so it is checked before its first entry is used.
        ASSERT_NE(world, nullptr) << (messages.empty() ? "" : messages[0]);
        EXPECT_EQ(world->GetBodyCount(), driver.world()->GetBodyCount());
        EXPECT_EQ(world->GetJointCount(), driver.world()->GetJointCount());
        // The comparison works on sorted bodies and therefore says nothing about list order. That
        // is checked separately with ListsInOrder.
        EXPECT_EQ(SortedBodies(world.get()), SortedBodies(driver.world()));

        // One second of simulation on the world that was read back, to show that it can go on
        // running.
        for (int32 i = 0; i < 60; ++i) {
            world->Step(1.0f / 60.0f, 8, 3);
        }
        for (const pvBody* b = world->GetBodyList(); b != nullptr; b = b->GetNext()) {
            // A position that is infinite or not a number would mean that the loaded state made
            // the solver blow up.
            ASSERT_TRUE(pvIsValid(b->GetPosition().x) && pvIsValid(b->GetPosition().y));
        }
    }
}

/// A small valid document: a ground body and one box.
std::string BoxDocument() {
    // The world lives only in this function. The returned string is complete before it is
    // destroyed, so callers need not keep a world.
    pvWorld world(pvVec2(0.0f, -10.0f));
    pvBodyDef groundDef;
    pvBody* ground = world.CreateBody(&groundDef);
    pvEdgeShape edge;
    edge.Set(pvVec2(-20.0f, 0.0f), pvVec2(20.0f, 0.0f));
    ground->CreateFixture(&edge, 0.0f);
    pvBodyDef boxDef;
    boxDef.type = pv_dynamicBody;
    // The viewer test relies on this height: after a few frames the box must be below 4.
    boxDef.position.Set(1.5f, 4.0f);
    pvBody* box = world.CreateBody(&boxDef);
    pvPolygonShape shape;
    shape.SetAsBox(1.0f, 0.5f);
    box->CreateFixture(&shape, 1.0f);
    return WorldDocument(&world);
}

/// The three kinds of file --scene-file meets, and one that is no file.
struct DocumentCase {
    // PathOf compares this name to recognise the directory case, so renaming that case means
    // changing both places.
    const char* name;
    const char* file;  ///< created in the scratch directory unless null
    std::string text;
    bool loads;
    std::string firstMessage;  ///< with "DIR" for the scratch directory
};

std::vector<DocumentCase> DocumentCases() {
    // The valid document produces a message too. The tests count on that when they require at
    // least one message from every case.
    return {
        {"valid", "box.json", BoxDocument(), true, "Note: world is set to use warm starting."},
        {"invalid JSON", "bad.json", "{\"body\": [", false, "Failed to parse DIR/bad.json"},
        {"not a scene", "list.json", "[1, 2, 3]", false, "Not a scene document"},
        {"missing", nullptr, "", false, "Could not open file DIR/missing.json for reading"},
        {"a directory", nullptr, "", false, "Could not open file DIR for reading: not a regular file"},
    };
}

std::string PathOf(const ScratchDirectory& dir, const DocumentCase& c) {
    // This case hands over the scratch directory itself as the path, which exists but is no
    // regular file.
    if (std::string(c.name) == "a directory") {
        return dir.Path();
    }
    // A case without a file gets a path at which nothing was written.
    return dir.File(c.file != nullptr ? c.file : "missing.json");
}

std::string WithDirectory(std::string text, const ScratchDirectory& dir) {
    // Only the first "DIR" is replaced, and a text without one comes back unchanged.
    size_t at = text.find("DIR");
    return at == std::string::npos ? text : text.replace(at, 3, dir.Path());
}

TEST(SceneDocument, ReadingCollectsTheReadersMessagesInsteadOfPrintingThem) {
    ScratchDirectory dir;
    for (const DocumentCase& c : DocumentCases()) {
        SCOPED_TRACE(c.name);
        std::string path = PathOf(dir, c);
        if (c.file != nullptr) {
            std::string error;
            ASSERT_TRUE(WriteWholeFile(path, c.text, &error)) << error;
        }
        std::vector<std::string> messages;
        ::testing::internal::CaptureStdout();
        // Standard output is captured around this call alone. Anything the reader still printed
        // would end up in the capture and fail the next check.
        std::unique_ptr<pvWorld> world(ReadWorldDocument(path, &messages));
        EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
        EXPECT_EQ(world != nullptr, c.loads);
        ASSERT_FALSE(messages.empty());
        // Only the beginning is compared, as the parser may add its own details after the file
        // name.
        EXPECT_EQ(messages[0].compare(0, WithDirectory(c.firstMessage, dir).size(), WithDirectory(c.firstMessage, dir)),
                  0)
            << messages[0];
    }
}

/// Bodies with one and two fixtures, hinges, a slider, a distance joint and two gear
/// joints (made last, as they need the joints they couple).
void BuildGearWorld(pvWorld* world) {
    pvBodyDef groundDef;
    pvBody* ground = world->CreateBody(&groundDef);
    pvEdgeShape edge;
    edge.Set(pvVec2(-20.0f, 0.0f), pvVec2(20.0f, 0.0f));
    ground->CreateFixture(&edge, 0.0f);
    pvPolygonShape post;
    // The second fixture on the ground. With only one fixture per body, a reversed fixture order
    // could not be noticed.
    post.SetAsBox(0.2f, 2.0f, pvVec2(-6.0f, 2.0f), 0.0f);
    ground->CreateFixture(&post, 0.0f);

    // The bodies get distinct positions, so each can be told apart in the output of ListsInOrder.
    auto dynamicBody = [world](float32 x, float32 y) {
        pvBodyDef def;
        def.type = pv_dynamicBody;
        def.position.Set(x, y);
        return world->CreateBody(&def);
    };
    pvCircleShape circle;
    circle.m_radius = 1.0f;
    pvPolygonShape box;
    box.SetAsBox(0.5f, 0.25f);

    pvBody* wheel1 = dynamicBody(-3.0f, 6.0f);
    wheel1->CreateFixture(&circle, 1.0f);
    pvBody* wheel2 = dynamicBody(0.0f, 6.0f);
    wheel2->CreateFixture(&circle, 2.0f);
    // The two fixtures differ in shape and density, so their order on the body is visible.
    wheel2->CreateFixture(&box, 3.0f);
    pvBody* slider = dynamicBody(4.0f, 6.0f);
    slider->CreateFixture(&box, 1.0f);

    pvRevoluteJointDef hinge;
    hinge.Initialize(ground, wheel1, wheel1->GetPosition());
    pvJoint* hinge1 = world->CreateJoint(&hinge);
    pvDistanceJointDef distance;
    distance.Initialize(wheel1, slider, wheel1->GetPosition(), slider->GetPosition());
    // Made between the two hinges, so the joint list mixes types. A reader that grouped joints by
    // type would not reproduce the order.
    world->CreateJoint(&distance);
    // The same definition is used again; Initialize replaces its bodies and anchors, so the first
    // hinge must already have been created from it.
    hinge.Initialize(ground, wheel2, wheel2->GetPosition());
    pvJoint* hinge2 = world->CreateJoint(&hinge);
    pvPrismaticJointDef rail;
    rail.Initialize(ground, slider, slider->GetPosition(), pvVec2(1.0f, 0.0f));
    pvJoint* railJoint = world->CreateJoint(&rail);

    // A gear couples two existing joints, here the hinges that hang wheel1 and wheel2 on the
    // ground. Its bodies are the moving ones: bodyA belongs to joint1 and bodyB to joint2.
    pvGearJointDef gear;
    gear.bodyA = wheel1;
    gear.bodyB = wheel2;
    gear.joint1 = hinge1;
    gear.joint2 = hinge2;
    gear.ratio = 2.0f;
    world->CreateJoint(&gear);
    // The second gear shares hinge2 with the first and ties it to the slider's rail, so a hinge
    // and a slider are coupled as well.
    gear.bodyA = wheel2;
    gear.bodyB = slider;
    gear.joint1 = hinge2;
    gear.joint2 = railJoint;
    gear.ratio = 0.5f;
    world->CreateJoint(&gear);
}

/// The world's lists in order: each body with its fixtures, each joint with its bodies
/// and, for a gear joint, the list places of the joints it couples.
std::vector<std::string> ListsInOrder(pvWorld* world) {
    std::vector<std::string> out;
    std::vector<const pvBody*> bodies;
    for (const pvBody* b = world->GetBodyList(); b != nullptr; b = b->GetNext()) {
        bodies.push_back(b);
        // std::to_string writes six decimals, so positions are compared to about a millionth. Bits
        // beyond that do not show here.
        std::string line = "body " + std::to_string(int(b->GetType())) + " " + std::to_string(b->GetPosition().x) +
                           " " + std::to_string(b->GetPosition().y) + ":";
        for (const pvFixture* f = b->GetFixtureList(); f != nullptr; f = f->GetNext()) {
            line += " " + std::to_string(int(f->GetType())) + "/" + std::to_string(f->GetDensity());
        }
        out.push_back(line);
    }
    auto bodyPlace = [&bodies](const pvBody* b) {
        // Pointers differ between two worlds, but places in a list can be compared. A body's place
        // is its distance from the front, so the newest body is 0.
        return std::to_string(std::find(bodies.begin(), bodies.end(), b) - bodies.begin());
    };
    // All joints are collected before any is described. The newest come first, so a gear joint
    // stands ahead of the joints it couples, and their places must already be known.
    std::vector<pvJoint*> joints;
    for (pvJoint* j = world->GetJointList(); j != nullptr; j = j->GetNext()) {
        joints.push_back(j);
    }
    auto jointPlace = [&joints](pvJoint* j) {
        return std::to_string(std::find(joints.begin(), joints.end(), j) - joints.begin());
    };
    for (pvJoint* j : joints) {
        std::string line = "joint " + std::to_string(int(j->GetType())) + " " + bodyPlace(j->GetBodyA()) + "-" +
                           bodyPlace(j->GetBodyB());
        if (j->GetType() == e_gearJoint) {
            pvGearJoint* gear = static_cast<pvGearJoint*>(j);
            // The coupled joints are named by their places, so a gear tied to the wrong joint
            // shows up even if its bodies are right.
            line += " couples " + jointPlace(gear->GetJoint1()) + "," + jointPlace(gear->GetJoint2());
        }
        out.push_back(line);
    }
    return out;
}

TEST(SceneDocument, ReadsBackWithTheWrittenWorldsListsInTheirOrderAndStepsAlike) {
    ScratchDirectory dir;
    pvWorld original(pvVec2(0.0f, -10.0f));
    BuildGearWorld(&original);
    std::string path = dir.File("gears.json");
    std::string error;
    ASSERT_TRUE(WriteWholeFile(path, WorldDocument(&original), &error)) << error;

    std::vector<std::string> messages;
    std::unique_ptr<pvWorld> read(ReadWorldDocument(path, &messages));
    ASSERT_NE(read, nullptr);
    // Equal vectors mean the same bodies, fixtures, joints and gear couplings in the same order.
    EXPECT_EQ(ListsInOrder(read.get()), ListsInOrder(&original));
    // The reader alone builds the lists the other way round; the solver would then visit
    // bodies and contacts in another order and the run would drift apart.
    pvJson plain;
    ::testing::internal::CaptureStdout();
    // Capturing standard output here only keeps the reader's notes out of the test's output; the
    // captured text is dropped.
    std::unique_ptr<pvWorld> reversed(plain.readFromFile(path.c_str()));
    ::testing::internal::GetCapturedStdout();
    ASSERT_NE(reversed, nullptr);
    // Guards the test itself: if the plain reader gave the same order, the equality above would
    // prove nothing about the ordering.
    EXPECT_NE(ListsInOrder(reversed.get()), ListsInOrder(&original));

    for (int i = 0; i < 120; ++i) {
        // Both worlds take the same time step and iteration counts. Any difference after the 120
        // steps must then come from what was read.
        original.Step(1.0f / 60.0f, 8, 3);
        read->Step(1.0f / 60.0f, 8, 3);
    }
    EXPECT_EQ(SceneStateHash(read.get()), SceneStateHash(&original));
}

TEST(SceneDocument, DiagnosticsNameObjectsByTheirPlaceInTheFileAsWritten) {
    ScratchDirectory dir;
    // Two bodies; the first joint names a body that does not exist, the second is sound.
    const std::string text = R"({
        "gravity": {"x": 0, "y": -10}, "allowSleep": true, "autoClearForces": true,
        "body": [ {"type": 0}, {"type": 2, "position": {"x": 0, "y": 3}},
                  {"type": 2, "position": {"x": 1, "y": 3}, "fixture": [ {"friction": "much", "circle": {"radius": 1}} ]} ],
        "joint": [ {"type": "weld", "bodyA": 0, "bodyB": 7}, {"type": "weld", "bodyA": 0, "bodyB": 1} ]
    })";
    std::string path = dir.File("odd.json");
    std::string error;
    ASSERT_TRUE(WriteWholeFile(path, text, &error)) << error;
    pvJson plain;
    ::testing::internal::CaptureStdout();
    // The plain reader's output on the same file serves as the reference for what the messages
    // should say.
    std::unique_ptr<pvWorld> reference(plain.readFromFile(path.c_str()));
    std::string printed = ::testing::internal::GetCapturedStdout();
    ASSERT_NE(reference, nullptr);

    std::vector<std::string> messages;
    std::unique_ptr<pvWorld> read(ReadWorldDocument(path, &messages));
    ASSERT_NE(read, nullptr);
    std::string joined;
    for (const std::string& m : messages) {
        joined += m + "\n";
    }
    // Joined with line ends, the messages must equal the printed text exactly. ReadWorldDocument
    // returns its lists in another order than the plain reader, yet its messages must still count
    // objects as the file does.
    EXPECT_EQ(joined, printed);
    EXPECT_NE(joined.find("joint 0"), std::string::npos) << joined;
    EXPECT_NE(joined.find("body 2"), std::string::npos) << joined;
    // The weld to the body that does not exist is left out, and the sound one after it is still
    // made.
    EXPECT_EQ(read->GetJointCount(), 1);
    EXPECT_EQ(SortedBodies(read.get()), SortedBodies(reference.get()));
}

// [SECTION] The --scene-file viewer

TEST(ViewerScene, ShowsTheDocumentsWorldOrTheReadersMessageOnAnEmptyPlane) {
    ScratchDirectory dir;
    for (const DocumentCase& c : DocumentCases()) {
        SCOPED_TRACE(c.name);
        std::string path = PathOf(dir, c);
        if (c.file != nullptr) {
            std::string error;
            ASSERT_TRUE(WriteWholeFile(path, c.text, &error)) << error;
        }
        // The pointer is kept beside the driver because Loaded and Messages belong to the viewer
        // and not to the general scene.
        ViewerScene* viewer = new ViewerScene(path);
        SceneDriver driver(viewer);
        driver.Frames(3);
        EXPECT_EQ(viewer->Loaded(), c.loads);
        ASSERT_FALSE(viewer->Messages().empty());
        // Every line the reader printed is on screen, in order, from the first text line.
        ASSERT_GE(driver.text.lines.size(), viewer->Messages().size());
        for (size_t i = 0; i < viewer->Messages().size(); ++i) {
            // The messages come before any other text, so message i is also text line i.
            EXPECT_EQ(driver.text.lines[i].text, viewer->Messages()[i]);
            // Lines start at 30 and are 15 apart: the first message is at 30, the second at 45,
            // the third at 60.
            EXPECT_EQ(driver.text.lines[i].y, 30 + 15 * int32(i));
        }
        EXPECT_TRUE(driver.Printed(WithDirectory(c.firstMessage, dir)));
        if (c.loads) {
            // The document has a ground and a box. A third body would mean that the harness's own
            // ground had been added to the loaded world.
            EXPECT_EQ(driver.world()->GetBodyCount(), 2) << "the document's bodies and no more";
            pvBody* box = nullptr;
            for (pvBody* b = driver.world()->GetBodyList(); b != nullptr; b = b->GetNext()) {
                if (b->GetType() == pv_dynamicBody) {
                    box = b;
                }
            }
            ASSERT_NE(box, nullptr);
            EXPECT_LT(box->GetPosition().y, 4.0f) << "the box falls";
            // The harness still needs a ground body, so with a loaded world it must offer a static
            // one without adding any.
            EXPECT_EQ(driver.scene()->GetGroundBody()->GetType(), pv_staticBody);
        } else {
            // Nothing but the ground body every scene starts from.
            ASSERT_EQ(driver.world()->GetBodyCount(), 1);
            EXPECT_EQ(driver.world()->GetBodyList()->GetFixtureList(), nullptr);
        }
    }
}

TEST(ViewerScene, SavingWhatItShowsAndViewingThatAgainAddsNoBody) {
    ScratchDirectory dir;
    SceneDriver scene("Vertical Stack");
    scene.Frames(20);
    std::string first, second, error;
    ASSERT_TRUE(SaveWorldDocument(scene.world(), dir.Path(), &first, &error)) << error;

    SceneDriver viewer(new ViewerScene(dir.File(first)));
    viewer.Frames(5);
    // Saved into the same directory as the first file, which is still there, so this one gets
    // number 002.
    ASSERT_TRUE(SaveWorldDocument(viewer.world(), dir.Path(), &second, &error)) << error;
    EXPECT_EQ(second, "pivex-scene-002.json");
    SceneDriver again(new ViewerScene(dir.File(second)));
    // Two rounds of saving and viewing lie between these worlds. One extra ground body per round
    // would make the count larger by two.
    EXPECT_EQ(again.world()->GetBodyCount(), scene.world()->GetBodyCount());

    // The registry-less factory reads the document set for it, for every restart.
    ViewerScene::SetDocument(dir.File(first));
    std::unique_ptr<::Test> made(ViewerScene::Create());
    // The temporary driver lives until the end of the full expression, so its world is still valid
    // while the two lists are compared.
    EXPECT_EQ(SortedBodies(made->GetWorld()), SortedBodies(SceneDriver(new ViewerScene(dir.File(first))).world()));
}

// [SECTION] Title notice

TEST(TitleNotice, ShowsTheLastTextForThreeSeconds) {
    TitleNotice notice;
    EXPECT_EQ(notice.Text(0), nullptr) << "nothing before the first save";
    notice.Show("Saved pivex-scene-001.json", 1000);
    ASSERT_NE(notice.Text(1000), nullptr);
    EXPECT_STREQ(notice.Text(1000), "Saved pivex-scene-001.json");
    // The notice is shown from the time of Show up to, but not including, kMilliseconds later. The
    // two checks here stand on either side of that limit.
    EXPECT_NE(notice.Text(1000 + TitleNotice::kMilliseconds - 1), nullptr);
    EXPECT_EQ(notice.Text(1000 + TitleNotice::kMilliseconds), nullptr);
    // Shown at 1000 and asked at 999, the age would be -1. A test for "less than the duration"
    // alone would accept it.
    EXPECT_EQ(notice.Text(999), nullptr) << "a clock that went back shows nothing";

    // A second Show replaces the text and restarts the time, so the notice counts from 5000.
    notice.Show("Saved pivex-shot-001.png", 5000);
    EXPECT_STREQ(notice.Text(6000), "Saved pivex-shot-001.png");
    // Near the end of the clock's range the age is still computed without overflow.
    notice.Show("late", std::numeric_limits<int32>::max() - 10);
    EXPECT_STREQ(notice.Text(std::numeric_limits<int32>::max()), "late");
    // From close to the largest value back to the smallest, the difference does not fit into 32
    // bits. A wrapped result could look like a small positive age and bring the notice back.
    EXPECT_EQ(notice.Text(std::numeric_limits<int32>::min()), nullptr);
}

// [SECTION] PNG

TEST(Png, EncodesThePixelsExactlyAndRefusesImagesThatDoNotAddUp) {
    RgbImage image;
    // An odd width gives rows of 21 bytes, so any padding of rows to a multiple of four would
    // disturb the pixels.
    image.width = 7;
    image.height = 3;
    for (int32 i = 0; i < image.width * image.height; ++i) {
        // The three channels follow different formulas, so swapped channels or shifted pixels are
        // noticed. At the last pixel, i = 20, they are 220, 235 and 400, which wraps to 144 in a
        // byte.
        image.pixels.push_back(uint8(i * 11));
        image.pixels.push_back(uint8(255 - i));
        image.pixels.push_back(uint8(i * i));
    }
    std::string png;
    ASSERT_TRUE(EncodePng(image, &png));
    // The eight bytes every PNG file starts with.
    EXPECT_EQ(png.compare(0, 8, "\x89PNG\r\n\x1a\n"), 0);
    RgbImage decoded = DecodePng(png);
    EXPECT_EQ(decoded.width, 7);
    EXPECT_EQ(decoded.height, 3);
    // Compression must not lose anything, so every byte is compared.
    EXPECT_EQ(decoded.pixels, image.pixels) << "rows from the top, as stored";

    RgbImage empty;
    EXPECT_FALSE(EncodePng(empty, &png));
    // The string still held the first image, so a refused image must also clear the output.
    EXPECT_TRUE(png.empty());
    RgbImage short_ = image;
    // 7 * 3 pixels need 63 bytes; with 62 the size no longer matches the pixel data and the image
    // is refused.
    short_.pixels.pop_back();
    EXPECT_FALSE(EncodePng(short_, &png));
}

// [SECTION] The testbed's options

TEST(ShellOptions, AcceptTheScriptingFormsAndPassTheRestToFreeglut) {
    // Values are given both as a separate argument and after an equals sign. The single-dash
    // option belongs to freeglut and stands between the testbed's own, so its value has to be
    // passed on with it.
    std::vector<const char*> argv = {"testbed", "--scene", "Pyramid", "-display", ":5", "--frames=300",
                                     "--screenshot", "out.png", "--exit"};
    ShellOptions options;
    std::string error;
    ASSERT_TRUE(ParseShellOptions(int(argv.size()), argv.data(), g_testEntries, &options, &error)) << error;
    EXPECT_EQ(options.scene, "Pyramid");
    EXPECT_EQ(options.sceneRow, SceneRow("Pyramid"));
    EXPECT_EQ(options.frames, 300);
    EXPECT_EQ(options.screenshot, "out.png");
    EXPECT_TRUE(options.exitAfter);
    EXPECT_TRUE(options.Scripted());
    // The program name stays first, since freeglut expects a complete argument list, and the
    // testbed's own options are gone from it.
    EXPECT_EQ(options.passOn, (std::vector<std::string>{"testbed", "-display", ":5"}));

    std::vector<const char*> plain = {"testbed"};
    ASSERT_TRUE(ParseShellOptions(1, plain.data(), g_testEntries, &options, &error));
    // The same options object is parsed into again, so -1 also shows that the values of the
    // previous call do not survive.
    EXPECT_EQ(options.sceneRow, -1);
    EXPECT_FALSE(options.Scripted());

    std::vector<const char*> viewer = {"testbed", "--scene-file=saved world.json"};
    ASSERT_TRUE(ParseShellOptions(2, viewer.data(), g_testEntries, &options, &error));
    // Everything after the equals sign is the value, including the space.
    EXPECT_EQ(options.sceneFile, "saved world.json");
}

TEST(ShellOptions, RefuseWhatTheyCannotDoWithAReason) {
    // The arguments leave out the program name, which the loop adds. The expected error is only a
    // part of the full message.
    struct Case {
        const char* name;
        std::vector<const char*> args;
        const char* error;
    } cases[] = {
        {"unknown title", {"--scene", "Nope"}, "no scene is titled \"Nope\""},
        {"title missing", {"--scene"}, "--scene needs a value"},
        {"both starts", {"--scene", "Pyramid", "--scene-file", "a.json"}, "cannot be used together"},
        {"empty file name", {"--scene-file="}, "--scene-file needs a file name"},
        {"frames not a number", {"--frames", "ten", "--exit"}, "--frames takes a whole number"},
        {"frames zero", {"--frames", "0", "--exit"}, "--frames takes a whole number"},
        {"frames negative", {"--frames", "-3", "--exit"}, "--frames takes a whole number"},
        {"frames too large", {"--frames", "99999999999", "--exit"}, "--frames takes a whole number"},
        {"exit without frames", {"--exit"}, "give --frames"},
        {"screenshot without frames", {"--screenshot", "a.png"}, "give --frames"},
        {"frames alone", {"--frames", "5"}, "--frames needs --screenshot or --exit"},
        {"typo", {"--scenes", "Pyramid"}, "unknown option --scenes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<const char*> argv = {"testbed"};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        // New options and a new error text for every case, so a message left from the previous one
        // cannot satisfy the check.
        ShellOptions options;
        std::string error;
        // The oversized frame count, 99999999999, does not fit into 32 bits. It must be refused
        // like a word or a zero, not cut down to some other number.
        EXPECT_FALSE(ParseShellOptions(int(argv.size()), argv.data(), g_testEntries, &options, &error));
        // Searching for the characteristic part leaves the rest of the wording free to change.
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
}

}  // namespace
