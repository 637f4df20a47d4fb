// The scene harness without a window: the frame's time step and pause rules, draw
// flags, profile bookkeeping, text lines, contact capture, the mouse joint and bombs.
// Drawing is switched off (draw flags 0) and text goes to a capture, so no GL call
// reaches the screen.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Test.h"
#include "TextCapture.h"
#include "collision/shapes/pvCircleShape.h"
#include "collision/shapes/pvEdgeShape.h"
#include "collision/shapes/pvPolygonShape.h"
#include "dynamics/joints/pvMouseJoint.h"
#include "dynamics/joints/pvRevoluteJoint.h"
#include "dynamics/pvBody.h"
#include "dynamics/pvFixture.h"

namespace {

/// Settings with every drawing switch off.
Settings QuietSettings() {
    // Only shapes and joints are switched off by hand; the remaining switches keep their defaults.
    // Tests that check text lines turn on drawStatistics or drawProfile themselves.
    Settings s;
    s.drawShapes = 0;
    s.drawJoints = 0;
    return s;
}

/// A scene with a ground edge and one unit box resting on it at x = 0, plus helpers
/// for reaching the harness's state.
class BoxScene : public Test {
  public:
    // After this constructor the world holds three bodies: the harness's own ground body, the
    // edge's body and the box. The counts expected in the statistics test depend on that.
    BoxScene() {
        pvBodyDef gd;
        m_ground = m_world->CreateBody(&gd);
        pvEdgeShape edge;
        edge.Set(pvVec2(-40.0f, 0.0f), pvVec2(40.0f, 0.0f));
        m_ground->CreateFixture(&edge, 0.0f);

        pvBodyDef bd;
        bd.type = pv_dynamicBody;
        // With a half height of 0.5, a centre at y = 0.5 puts the bottom side exactly on the
        // ground edge at y = 0.
        bd.position.Set(0.0f, 0.5f);
        m_box = m_world->CreateBody(&bd);
        pvPolygonShape box;
        box.SetAsBox(0.5f, 0.5f);
        m_box->CreateFixture(&box, 1.0f);
    }

    // Counts joints that vanish along with a destroyed body. The harness's own mouse joint is
    // handled separately and does not arrive here.
    void JointDestroyed(pvJoint* joint) override {
        PV_NOT_USED(joint);
        ++m_jointsDestroyed;
    }

    /// One frame the way the shell runs it.
    void Frame(Settings* s) {
        // Each printed line moves the text position down, so it has to be put back to 30 before
        // every step. Otherwise the lines of one frame would continue below those of the last.
        SetTextLine(30);
        Step(s);
    }

    pvBody* m_ground = nullptr;
    pvBody* m_box = nullptr;
    int m_jointsDestroyed = 0;
};

TEST(HarnessFrame, TimeStepFollowsHertzPauseAndSingleStep) {
    struct Case {
        const char* name;
        float32 hertz;
        int32 pause, singleStep;
        float32 expectedStep;
        int32 singleStepAfter;
    } cases[] = {
        {"running at 60 Hz", 60.0f, 0, 0, 1.0f / 60.0f, 0},
        {"running at 30 Hz", 30.0f, 0, 0, 1.0f / 30.0f, 0},
        {"paused", 60.0f, 1, 0, 0.0f, 0},
        {"paused with a single step consumes it", 60.0f, 1, 1, 1.0f / 60.0f, 0},
        {"a single step is only consumed while paused", 60.0f, 0, 1, 1.0f / 60.0f, 1},
        {"zero hertz", 0.0f, 0, 0, 0.0f, 0},
        {"negative hertz", -5.0f, 0, 0, 0.0f, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Settings s;
        s.hertz = c.hertz;
        s.pause = c.pause;
        s.singleStep = c.singleStep;
        // FrameTimeStep may clear singleStep in the settings it is given, so it is called once per
        // case and the flags are read afterwards.
        EXPECT_FLOAT_EQ(FrameTimeStep(&s), c.expectedStep);
        EXPECT_EQ(s.singleStep, c.singleStepAfter);
        EXPECT_EQ(s.pause, c.pause);
    }
}

TEST(HarnessFrame, DrawFlagsCoverShapesJointsBoxesAndCentresButNeverPairs) {
    struct Case {
        const char* name;
        int32 shapes, joints, aabbs, centers;
        uint32 expected;
    } cases[] = {
        {"defaults", 1, 1, 0, 0, pvDraw::shapeBit | pvDraw::jointBit},
        {"nothing", 0, 0, 0, 0, 0},
        {"boxes only", 0, 0, 1, 0, pvDraw::aabbBit},
        {"centres only", 0, 0, 0, 1, pvDraw::centerOfMassBit},
        {"all", 1, 1, 1, 1, pvDraw::shapeBit | pvDraw::jointBit | pvDraw::aabbBit | pvDraw::centerOfMassBit},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Settings s;
        s.drawShapes = c.shapes;
        s.drawJoints = c.joints;
        s.drawAABBs = c.aabbs;
        s.drawCenterOfMasses = c.centers;
        // Switches that are not world draw flags must not leak into the word.
        s.drawContactPoints = s.drawStatistics = s.drawProfile = 1;
        // The full word is compared, not single bits, so an unexpected extra flag fails the case
        // as well.
        EXPECT_EQ(DrawFlagsFor(s), c.expected);
        EXPECT_EQ(DrawFlagsFor(s) & pvDraw::pairBit, 0u);
    }
}

// Gives every field its own value, base plus its position in the order used by the fields table
// below. A mix-up of two fields then shows as a wrong offset: with base 2, solve is 4 and solveTOI
// is 9.
pvProfile MakeProfile(float32 base) {
    pvProfile p;
    p.step = base;
    p.collide = base + 1.0f;
    p.solve = base + 2.0f;
    p.solveInit = base + 3.0f;
    p.solveVelocity = base + 4.0f;
    p.solvePosition = base + 5.0f;
    p.broadphase = base + 6.0f;
    p.solveTOI = base + 7.0f;
    return p;
}

TEST(HarnessProfile, KeepsPerFieldMaximaAndTotalsAndAveragesOverSteps) {
    pvProfile maximum = MakeProfile(0.0f), total = MakeProfile(0.0f);
    // Start from all zeros.
    float32 pvProfile::*fields[] = {
        &pvProfile::step,          &pvProfile::collide,       &pvProfile::solve,      &pvProfile::solveInit,
        &pvProfile::solveVelocity, &pvProfile::solvePosition, &pvProfile::broadphase, &pvProfile::solveTOI};
    // MakeProfile(0) leaves the values 0 to 7 in the fields, so both accumulators are cleared
    // before anything is added.
    for (auto f : fields) {
        maximum.*f = 0.0f;
        total.*f = 0.0f;
    }
    // The largest base sits in the middle, so keeping just the first or the last profile would
    // fail. The bases add up to 16, and three profiles add three times the offset: for solve, at
    // offset 2, the maximum is 12 and the total is 22.
    const float32 bases[] = {2.0f, 10.0f, 4.0f};
    for (float32 b : bases) {
        AccumulateProfile(MakeProfile(b), &maximum, &total);
    }
    for (size_t i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        float32 offset = float32(i);
        EXPECT_FLOAT_EQ(maximum.*fields[i], 10.0f + offset);
        EXPECT_FLOAT_EQ(total.*fields[i], 16.0f + 3.0f * offset);
        // Three profiles were added but the divisor is 4, so the average must use the step count
        // passed in. For solve that gives 22 / 4 = 5.5.
        EXPECT_FLOAT_EQ(AverageProfile(total, 4).*fields[i], (16.0f + 3.0f * offset) / 4.0f);
        EXPECT_FLOAT_EQ(AverageProfile(total, 0).*fields[i], 0.0f) << "no steps yet: averages read 0";
    }
}

TEST(HarnessBomb, SlingshotVelocityIsThirtyTimesThePullAwayFromTheRelease) {
    struct Case {
        const char* name;
        pvVec2 spawn, release, expected;
    } cases[] = {
        {"pulled one unit left", pvVec2(0.0f, 0.0f), pvVec2(-1.0f, 0.0f), pvVec2(30.0f, 0.0f)},
        {"pulled one unit down", pvVec2(5.0f, 10.0f), pvVec2(5.0f, 9.0f), pvVec2(0.0f, 30.0f)},
        {"released where it started", pvVec2(2.0f, 3.0f), pvVec2(2.0f, 3.0f), pvVec2(0.0f, 0.0f)},
        {"diagonal pull", pvVec2(1.0f, 1.0f), pvVec2(2.0f, 3.0f), pvVec2(-30.0f, -60.0f)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The velocity is 30 times spawn minus release, so the bomb flies opposite to the pull.
        // The diagonal case gives 30 * (1 - 2, 1 - 3) = (-30, -60).
        pvVec2 v = SlingshotVelocity(c.spawn, c.release);
        EXPECT_FLOAT_EQ(v.x, c.expected.x);
        EXPECT_FLOAT_EQ(v.y, c.expected.y);
    }
}

TEST(HarnessStep, PausedFrameStepsWithZeroTimeAndSaysSoFirst) {
    TextCapture text;
    BoxScene scene;
    pvBody* faller = nullptr;
    {
        pvBodyDef bd;
        bd.type = pv_dynamicBody;
        // At x = 5 the circle is well clear of the box, and at y = 10 it has room to fall, so any
        // time that passes shows in its height.
        bd.position.Set(5.0f, 10.0f);
        faller = scene.GetWorld()->CreateBody(&bd);
        pvCircleShape circle;
        circle.m_radius = 0.5f;
        faller->CreateFixture(&circle, 1.0f);
    }
    Settings s = QuietSettings();
    s.pause = 1;
    for (int i = 0; i < 5; ++i) {
        // Clearing the capture on each pass makes lines[0] the first line of this frame and not of
        // an earlier one.
        text.Clear();
        scene.Frame(&s);
        ASSERT_FALSE(text.lines.empty());
        EXPECT_EQ(text.lines[0].text, "****PAUSED****");
        EXPECT_EQ(text.lines[0].x, 5);
        EXPECT_EQ(text.lines[0].y, 30);
    }
    EXPECT_FLOAT_EQ(faller->GetPosition().y, 10.0f);
    // Steps of zero length are not counted, which keeps them out of the divisor for the profile
    // averages.
    EXPECT_EQ(scene.GetStepCount(), 0);
    // Contacts are still updated at a zero time step.
    EXPECT_GT(scene.GetWorld()->GetContactCount(), 0);
}

TEST(HarnessStep, SingleStepAdvancesExactlyOneStepOfOneOverHertz) {
    TextCapture text;
    BoxScene scene;
    pvBodyDef bd;
    bd.type = pv_dynamicBody;
    bd.position.Set(5.0f, 10.0f);
    pvBody* faller = scene.GetWorld()->CreateBody(&bd);
    pvCircleShape circle;
    circle.m_radius = 0.5f;
    faller->CreateFixture(&circle, 1.0f);

    // The same free fall in a world of its own: the oracle.
    pvWorld oracle(pvVec2(0.0f, -10.0f));
    // The twin uses the same body definition and circle under the same gravity of -10. It needs no
    // ground or box, because the circle touches nothing during the steps compared here.
    pvBody* twin = oracle.CreateBody(&bd);
    twin->CreateFixture(&circle, 1.0f);

    Settings s = QuietSettings();
    s.hertz = 30.0f;
    s.pause = 1;
    scene.Frame(&s);
    // The oracle also takes the paused step of zero length, so both worlds have the same history
    // before the real step.
    oracle.Step(0.0f, s.velIters, s.posIters);

    s.singleStep = 1;
    text.Clear();
    // The flag lets one step of 1/30 second through and is cleared by it, while pause stays set.
    // The following frame therefore has a zero time step again.
    scene.Frame(&s);
    oracle.Step(1.0f / 30.0f, s.velIters, s.posIters);
    EXPECT_EQ(s.singleStep, 0);
    EXPECT_EQ(s.pause, 1);
    ASSERT_FALSE(text.lines.empty());
    EXPECT_EQ(text.lines[0].text, "****PAUSED****");
    EXPECT_EQ(scene.GetStepCount(), 1);
    EXPECT_FLOAT_EQ(faller->GetPosition().y, twin->GetPosition().y);
    EXPECT_LT(faller->GetPosition().y, 10.0f);

    float32 afterOne = faller->GetPosition().y;
    scene.Frame(&s);
    EXPECT_FLOAT_EQ(faller->GetPosition().y, afterOne) << "still paused after the single step";
    EXPECT_EQ(scene.GetStepCount(), 1);
}

TEST(HarnessStep, AppliesTheWorldSwitchesEveryFrame) {
    BoxScene scene;
    Settings s = QuietSettings();
    // Each switch is set to the opposite of its default, so a switch that is not forwarded to the
    // world fails its check.
    s.enableSleep = 0;
    s.enableWarmStarting = 0;
    s.enableTimeOfImpact = 0;
    s.enableSubStepping = 1;
    scene.Frame(&s);
    pvWorld* w = scene.GetWorld();
    EXPECT_FALSE(w->GetAllowSleeping());
    EXPECT_FALSE(w->GetWarmStarting());
    EXPECT_FALSE(w->GetContinuousPhysics());
    EXPECT_TRUE(w->GetSubStepping());

    // Fresh settings must bring all four defaults back in the same world, which shows that the
    // switches are written on every frame and not just on the first.
    Settings d = QuietSettings();
    scene.Frame(&d);
    EXPECT_TRUE(w->GetAllowSleeping());
    EXPECT_TRUE(w->GetWarmStarting());
    EXPECT_TRUE(w->GetContinuousPhysics());
    EXPECT_FALSE(w->GetSubStepping());
}

TEST(HarnessStep, StatisticsLinesReportTheWorldsCounts) {
    TextCapture text;
    BoxScene scene;
    Settings s = QuietSettings();
    s.drawStatistics = 1;
    scene.Frame(&s);
    pvWorld* w = scene.GetWorld();
    char expected[128];
    // The expected text is built from the world after the frame, because the contact between box
    // and ground is counted there.
    std::snprintf(expected, sizeof(expected), "bodies/contacts/joints = %d/%d/%d", w->GetBodyCount(),
                  w->GetContactCount(), w->GetJointCount());
    ASSERT_GE(text.lines.size(), 2u);
    EXPECT_EQ(text.lines[0].text, expected);
    // Three bodies are the harness ground, the edge's body and the box; the one contact is the box
    // on the edge, and nothing has made a joint yet.
    EXPECT_EQ(text.lines[0].text, "bodies/contacts/joints = 3/1/0");
    // Only the label, 32 characters long, is compared; the tree figures after it are left open.
    EXPECT_EQ(text.lines[1].text.compare(0, 32, "proxies/height/balance/quality ="), 0) << text.lines[1].text;
    EXPECT_EQ(text.lines[1].y, 45);
}

TEST(HarnessStep, ProfileLinesComeInOrderAndAveragesCountOnlyRealSteps) {
    TextCapture text;
    BoxScene scene;
    Settings s = QuietSettings();
    s.drawProfile = 1;

    // The harness's bookkeeping against sums kept here from the world's own record.
    float32 total = 0.0f, maximum = 0.0f;
    s.pause = 1;
    for (int i = 0; i < 3; ++i) {
        text.Clear();
        scene.Frame(&s);
        // The world's record is read after each frame and added in the same order as in the
        // harness, so both sums round alike. Paused frames count here too: they add to the totals
        // and can set the maximum.
        total += scene.GetWorld()->GetProfile().step;
        maximum = pvMax(maximum, scene.GetWorld()->GetProfile().step);
        int line = text.FindPrefix("step [ave] (max) = ");
        ASSERT_GE(line, 0);
        // The average is printed with a width of six, so zero appears as two blanks and 0.00
        // between the brackets.
        EXPECT_NE(text.lines[line].text.find("[  0.00]"), std::string::npos)
            << "averages read 0 until the first real step: " << text.lines[line].text;
    }
    s.pause = 0;
    for (int i = 0; i < 4; ++i) {
        text.Clear();
        scene.Frame(&s);
        total += scene.GetWorld()->GetProfile().step;
        maximum = pvMax(maximum, scene.GetWorld()->GetProfile().step);
    }
    EXPECT_EQ(scene.GetStepCount(), 4);
    EXPECT_FLOAT_EQ(scene.GetTotalProfile().step, total);
    EXPECT_FLOAT_EQ(scene.GetMaxProfile().step, maximum);

    // This is the printing order, which differs from the field order in the profile test above:
    // solveTOI comes before broad-phase here.
    const char* prefixes[] = {
        "step [ave] (max) = ",       "collide [ave] (max) = ",        "solve [ave] (max) = ",
        "solve init [ave] (max) = ", "solve velocity [ave] (max) = ", "solve position [ave] (max) = ",
        "solveTOI [ave] (max) = ",   "broad-phase [ave] (max) = "};
    // The capture was cleared before the last frame, so exactly one line per profile field
    // remains.
    ASSERT_EQ(text.lines.size(), 8u);
    for (size_t i = 0; i < 8; ++i) {
        SCOPED_TRACE(prefixes[i]);
        EXPECT_EQ(text.lines[i].text.compare(0, std::strlen(prefixes[i]), prefixes[i]), 0)
            << text.lines[i].text;
        // The first line is at 30 and the eighth at 30 + 15 * 7 = 135.
        EXPECT_EQ(text.lines[i].y, 30 + 15 * int32(i));
    }
    char expected[128];
    const pvProfile& p = scene.GetWorld()->GetProfile();
    // The total covers all seven frames, but it is divided by the four real steps, since the three
    // paused frames do not raise the step count.
    std::snprintf(expected, sizeof(expected), "step [ave] (max) = %5.2f [%6.2f] (%6.2f)", double(p.step),
                  double(total / 4.0f), double(maximum));
    EXPECT_EQ(text.lines[0].text, expected);
}

TEST(HarnessText, LinesStartAt30AndAre15PixelsApart) {
    TextCapture text;
    // The leading :: is needed inside a TEST body. The body belongs to a class derived from
    // testing::Test, so a plain Test would name the GoogleTest class and not the scene harness.
    class Printer : public ::Test {
      public:
        void Step(Settings* settings) override {
            PrintLine("first %d", 1);
            ::Test::Step(settings);
            PrintLine("second");
            PrintLine("third");
        }
    } scene;
    Settings s = QuietSettings();
    // Step is called directly here, without the Frame helper, so the starting position has to be
    // set by hand.
    scene.SetTextLine(30);
    scene.Step(&s);
    ASSERT_EQ(text.lines.size(), 3u);
    EXPECT_EQ(text.lines[0].text, "first 1");
    EXPECT_EQ(text.lines[0].y, 30);
    EXPECT_EQ(text.lines[1].y, 45);
    EXPECT_EQ(text.lines[2].y, 60);
    // The position already points at the next free line: 30 plus three lines of 15 gives 75.
    EXPECT_EQ(scene.GetTextLine(), 75);
    for (const auto& line : text.lines) {
        EXPECT_EQ(line.x, 5);
    }
}

// A list title is text, not a format: a '%' in it must neither be interpreted nor read
// arguments that were never passed.
TEST(HarnessText, TitleWithPercentSignIsPrintedLiterally) {
    TextCapture text;
    BoxScene scene;
    // If the title were used as a format, %s and %d would read missing arguments and %n would
    // write through one.
    scene.DrawTitle(5, 15, "100% sure %s %d %n");
    ASSERT_EQ(text.lines.size(), 1u);
    EXPECT_EQ(text.lines[0].text, "100% sure %s %d %n");
    EXPECT_EQ(text.lines[0].x, 5);
    EXPECT_EQ(text.lines[0].y, 15);
}

// Turns a variable argument list into the va_list that FormatText takes, and returns the buffer's
// contents as a string of its own. Each call also checks the returned length.
std::string Format(char* buffer, int32 capacity, const char* format, ...) {
    va_list args;
    va_start(args, format);
    int32 n = FormatText(buffer, capacity, format, args);
    va_end(args);
    // The count must be the length actually stored. This differs from vsnprintf, which reports the
    // length the whole text would have had: 300 for the long text below, of which 127 characters
    // are kept.
    EXPECT_EQ(size_t(n), std::strlen(buffer));
    return buffer;
}

TEST(HarnessText, FormattingIsCutToTheBufferAndAlwaysTerminated) {
    std::string longText(300, 'x');
    char big[DebugDraw::maxTextLength + 1];
    EXPECT_EQ(Format(big, int32(sizeof(big)), "%s", longText.c_str()), std::string(127, 'x'));
    // A capacity of 1 has room for the terminator alone. The buffer starts with a letter, so an
    // empty result proves that the terminator was really written.
    char tiny[1] = {'q'};
    EXPECT_EQ(Format(tiny, 1, "%s", "abc"), "");
    char some[8];
    // The whole text "n=12345678" has ten characters. A capacity of 8 keeps seven of them and the
    // terminator.
    EXPECT_EQ(Format(some, 8, "n=%d", 12345678), "n=12345");
    EXPECT_EQ(Format(some, 8, "%d", 42), "42");

    // A scene line longer than the buffer is cut, not overrun.
    TextCapture text;
    class Long : public ::Test {
      public:
        void Say(const std::string& s) { PrintLine("%s", s.c_str()); }
    } printer;
    printer.Say(longText);
    ASSERT_EQ(text.lines.size(), 1u);
    EXPECT_EQ(text.lines[0].text, std::string(127, 'x'));
}

TEST(HarnessRandom, RandomFloatMapsRandToTheRequestedRange) {
    const unsigned seeds[] = {1u, 42u, 2024u};
    for (unsigned seed : seeds) {
        SCOPED_TRACE(seed);
        // The generator is seeded twice with the same value: the first pass records the raw
        // numbers, the second lets randomFloat draw the same ones. This works only while each call
        // takes exactly one number and nothing else calls rand in between.
        std::srand(seed);
        std::vector<int> raw;
        for (int i = 0; i < 200; ++i) {
            raw.push_back(std::rand());
        }
        std::srand(seed);
        for (int i = 0; i < 200; i += 2) {
            // The mask keeps the low 15 bits, 0 to 32767, so the quotient runs from 0 to 1 with
            // both ends included. That is why the range checks below accept the limits themselves.
            float32 r0 = float32(raw[size_t(i)] & 32767) / 32767.0f;
            float32 r1 = float32(raw[size_t(i) + 1] & 32767) / 32767.0f;
            float32 a = randomFloat();
            float32 b = randomFloat(-6.0f, 0.0f);
            // Without arguments the range is -1 to 1: a quotient of 0 gives -1, 0.5 gives 0 and 1
            // gives 1.
            EXPECT_FLOAT_EQ(a, 2.0f * r0 - 1.0f);
            EXPECT_FLOAT_EQ(b, 6.0f * r1 - 6.0f);
            EXPECT_GE(a, -1.0f);
            EXPECT_LE(a, 1.0f);
            EXPECT_GE(b, -6.0f);
            EXPECT_LE(b, 0.0f);
        }
    }
}

TEST(HarnessContacts, CapturesTheTwoPointsOfABoxRestingOnTheGround) {
    BoxScene scene;
    Settings s = QuietSettings();
    // The box needs some frames in contact before its points count as persisting and carry an
    // impulse from the step before.
    for (int i = 0; i < 30; ++i) {
        scene.Frame(&s);
    }
    ASSERT_EQ(scene.GetPointCount(), 2);
    for (int32 i = 0; i < 2; ++i) {
        const ContactPointInfo& cp = scene.GetPoints()[i];
        SCOPED_TRACE(i);
        EXPECT_EQ(cp.state, pv_persistState);
        // The normal may point up or down, depending on which fixture is A, so only its size along
        // y is checked.
        EXPECT_NEAR(std::fabs(cp.normal.y), 1.0f, 1e-4f);
        EXPECT_NEAR(cp.position.y, 0.0f, 0.02f);
        // The two points lie under the bottom corners, at x = -0.5 and x = 0.5; the absolute value
        // accepts them in either order.
        EXPECT_NEAR(std::fabs(cp.position.x), 0.5f, 0.02f);
        EXPECT_GT(cp.normalImpulse, 0.0f) << "the warm-start impulse of a resting box";
        bool boxInvolved = cp.fixtureA->GetBody() == scene.m_box || cp.fixtureB->GetBody() == scene.m_box;
        EXPECT_TRUE(boxInvolved);
    }
}

TEST(HarnessContacts, CaptureStopsAt2048PointsInOneStep) {
    BoxScene scene;
    // 1100 resting boxes on a long ground: 2200 manifold points in every step.
    pvBodyDef gd;
    pvBody* ground = scene.GetWorld()->CreateBody(&gd);
    pvEdgeShape edge;
    // This edge lies 20 below the scene's own ground, so the added boxes stay away from the box
    // already there. It reaches past the last box, whose centre is at 1.5 * 1099 = 1648.5.
    edge.Set(pvVec2(-10.0f, -20.0f), pvVec2(2000.0f, -20.0f));
    ground->CreateFixture(&edge, 0.0f);
    pvPolygonShape box;
    box.SetAsBox(0.5f, 0.5f);
    for (int i = 0; i < 1100; ++i) {
        pvBodyDef bd;
        bd.type = pv_dynamicBody;
        // Boxes of width 1 set 1.5 apart leave gaps of 0.5, so they touch the ground but not each
        // other, and each adds two points.
        bd.position.Set(1.5f * float32(i), -19.5f);
        scene.GetWorld()->CreateBody(&bd)->CreateFixture(&box, 1.0f);
    }
    Settings s = QuietSettings();
    for (int i = 0; i < 3; ++i) {
        scene.Frame(&s);
    }
    EXPECT_EQ(scene.GetPointCount(), maxContactPoints);
}

TEST(HarnessMouse, PressOnADynamicBodyGrabsItWithAStrongSoftJoint) {
    BoxScene scene;
    Settings s = QuietSettings();
    scene.Frame(&s);
    int32 joints = scene.GetWorld()->GetJointCount();

    // The box covers x from -0.5 to 0.5 and y from 0 to 1, so this point is inside it but off its
    // centre.
    scene.MouseDown(pvVec2(0.2f, 0.6f));
    pvMouseJoint* joint = scene.GetMouseJoint();
    ASSERT_NE(joint, nullptr);
    EXPECT_EQ(scene.GetWorld()->GetJointCount(), joints + 1);
    // The joint is anchored to the harness's own ground body, not to the scene's m_ground.
    EXPECT_EQ(joint->GetBodyA(), scene.GetGroundBody());
    EXPECT_EQ(joint->GetBodyB(), scene.m_box);
    // The limit grows with the mass, so heavy and light bodies can be dragged alike. For this box,
    // with area 1 and density 1, it is 1000, a hundred times its weight under gravity 10.
    EXPECT_FLOAT_EQ(joint->GetMaxForce(), 1000.0f * scene.m_box->GetMass());
    EXPECT_FLOAT_EQ(joint->GetFrequency(), 5.0f);
    EXPECT_FLOAT_EQ(joint->GetDampingRatio(), 0.7f);
    EXPECT_FLOAT_EQ(joint->GetTarget().x, 0.2f);
    EXPECT_FLOAT_EQ(joint->GetTarget().y, 0.6f);
    EXPECT_TRUE(scene.m_box->IsAwake());

    // A second press only moves the remembered pointer; the joint stays.
    scene.MouseDown(pvVec2(10.0f, 10.0f));
    EXPECT_EQ(scene.GetMouseJoint(), joint);
    EXPECT_EQ(scene.GetWorld()->GetJointCount(), joints + 1);

    // Dragging pulls the box up towards the pointer.
    scene.MouseMove(pvVec2(0.2f, 4.0f));
    EXPECT_FLOAT_EQ(joint->GetTarget().y, 4.0f);
    for (int i = 0; i < 60; ++i) {
        scene.Frame(&s);
    }
    // The target is at y = 4, but the joint is a soft spring that lags and sags under the weight.
    // A bound of 2.5 proves a clear lift without fixing the exact path.
    EXPECT_GT(scene.m_box->GetPosition().y, 2.5f);

    scene.MouseUp(pvVec2(0.2f, 4.0f));
    EXPECT_EQ(scene.GetMouseJoint(), nullptr);
    EXPECT_EQ(scene.GetWorld()->GetJointCount(), joints);
}

TEST(HarnessMouse, PressesThatFindNoDynamicBodyGrabNothing) {
    struct Case {
        const char* name;
        pvVec2 point;
    } cases[] = {
        {"empty space", pvVec2(10.0f, 10.0f)},
        {"on the static ground edge", pvVec2(3.0f, 0.0f)},
        {"just outside the box", pvVec2(0.52f, 0.5f)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case gets a new scene, so a joint made by one press could not affect the next.
        BoxScene scene;
        Settings s = QuietSettings();
        scene.Frame(&s);
        // The last point is only 0.02 beyond the box's side at x = 0.5, so the press has to test
        // the shape itself and not just a padded bounding box.
        scene.MouseDown(c.point);
        EXPECT_EQ(scene.GetMouseJoint(), nullptr);
        EXPECT_EQ(scene.GetWorld()->GetJointCount(), 0);
    }
}

TEST(HarnessMouse, DestroyingTheGrabbedBodyClearsTheJointAndReportsOthers) {
    BoxScene scene;
    Settings s = QuietSettings();
    scene.Frame(&s);
    // A second joint on the box, destroyed with it: reported through JointDestroyed.
    pvRevoluteJointDef jd;
    jd.Initialize(scene.m_ground, scene.m_box, pvVec2(0.0f, 0.5f));
    scene.GetWorld()->CreateJoint(&jd);

    scene.MouseDown(pvVec2(0.0f, 0.5f));
    ASSERT_NE(scene.GetMouseJoint(), nullptr);
    // Destroying the body takes both of its joints with it. The mouse joint must clear the
    // harness's pointer, while the revolute joint is the one that raises the counter.
    scene.GetWorld()->DestroyBody(scene.m_box);
    // The body is gone, so the scene's pointer to it must not be used again.
    scene.m_box = nullptr;
    EXPECT_EQ(scene.GetMouseJoint(), nullptr);
    EXPECT_EQ(scene.m_jointsDestroyed, 1);
    EXPECT_EQ(scene.GetWorld()->GetJointCount(), 0);
    // Release afterwards touches no destroyed joint.
    scene.MouseUp(pvVec2(0.0f, 0.5f));
    // One more frame shows that the world still steps after the body and its joints have gone.
    scene.Frame(&s);
}

TEST(HarnessBomb, ShiftDragLaunchesFromTheStartWithThirtyTimesThePull) {
    BoxScene scene;
    Settings s = QuietSettings();
    scene.Frame(&s);
    int32 bodies = scene.GetWorld()->GetBodyCount();

    // The shift press stores the start point, moving only aims, and the release launches from the
    // stored point. The pull of one unit to the left gives 30 * (-10 + 11) = 30 to the right.
    scene.ShiftMouseDown(pvVec2(-10.0f, 20.0f));
    scene.MouseMove(pvVec2(-11.0f, 20.0f));
    EXPECT_EQ(scene.GetBomb(), nullptr) << "nothing flies while aiming";
    scene.MouseUp(pvVec2(-11.0f, 20.0f));

    pvBody* bomb = scene.GetBomb();
    ASSERT_NE(bomb, nullptr);
    EXPECT_EQ(scene.GetWorld()->GetBodyCount(), bodies + 1);
    // No frame runs between release and checks, so position and velocity are still exactly the
    // launch values, untouched by gravity.
    EXPECT_FLOAT_EQ(bomb->GetPosition().x, -10.0f);
    EXPECT_FLOAT_EQ(bomb->GetPosition().y, 20.0f);
    EXPECT_FLOAT_EQ(bomb->GetLinearVelocity().x, 30.0f);
    EXPECT_FLOAT_EQ(bomb->GetLinearVelocity().y, 0.0f);
    EXPECT_EQ(bomb->GetType(), pv_dynamicBody);
    EXPECT_TRUE(bomb->IsBullet());

    pvFixture* f = bomb->GetFixtureList();
    ASSERT_NE(f, nullptr);
    // A null next pointer means the bomb has exactly one fixture, so the checks below cover its
    // whole shape.
    EXPECT_EQ(f->GetNext(), nullptr);
    ASSERT_EQ(f->GetType(), pvShape::e_circle);
    const pvCircleShape* circle = static_cast<const pvCircleShape*>(f->GetShape());
    EXPECT_FLOAT_EQ(circle->m_radius, 0.3f);
    EXPECT_FLOAT_EQ(circle->m_p.x, 0.0f);
    EXPECT_FLOAT_EQ(circle->m_p.y, 0.0f);
    EXPECT_FLOAT_EQ(f->GetDensity(), 20.0f);
    EXPECT_FLOAT_EQ(f->GetFriction(), 0.2f);
    EXPECT_FLOAT_EQ(f->GetRestitution(), 0.0f);

    // A second release without aiming fires nothing.
    scene.MouseUp(pvVec2(0.0f, 0.0f));
    EXPECT_EQ(scene.GetBomb(), bomb);
}

TEST(HarnessBomb, ShiftPressWhileDraggingABodyAimsNothing) {
    BoxScene scene;
    Settings s = QuietSettings();
    scene.Frame(&s);
    scene.MouseDown(pvVec2(0.0f, 0.5f));
    ASSERT_NE(scene.GetMouseJoint(), nullptr);
    // The order matters: the mouse joint already exists, so this press must not store a start
    // point. The release then just lets go of the box.
    scene.ShiftMouseDown(pvVec2(-5.0f, 5.0f));
    scene.MouseUp(pvVec2(-6.0f, 5.0f));
    EXPECT_EQ(scene.GetBomb(), nullptr);
}

TEST(HarnessBomb, ANewLaunchRemovesTheOldBomb) {
    BoxScene scene;
    int32 bodies = scene.GetWorld()->GetBodyCount();
    scene.LaunchBomb(pvVec2(1.0f, 20.0f), pvVec2(0.0f, 0.0f));
    pvBody* first = scene.GetBomb();
    ASSERT_NE(first, nullptr);
    scene.LaunchBomb(pvVec2(2.0f, 20.0f), pvVec2(1.0f, 0.0f));
    // Two launches add one body, not two, because the first bomb is destroyed before the second is
    // made. From here on the pointer in first must not be followed.
    EXPECT_EQ(scene.GetWorld()->GetBodyCount(), bodies + 1);
    EXPECT_FLOAT_EQ(scene.GetBomb()->GetPosition().x, 2.0f);
    int bombs = 0;
    // The whole body list is searched for bullets, since in this scene only bombs are bullets. A
    // forgotten old bomb would be found here even though GetBomb returns the new one.
    for (pvBody* b = scene.GetWorld()->GetBodyList(); b != nullptr; b = b->GetNext()) {
        bombs += b->IsBullet() ? 1 : 0;
    }
    EXPECT_EQ(bombs, 1);
}

TEST(HarnessBomb, RandomLaunchStartsAtHeight30AndAimsAtTheOrigin) {
    BoxScene scene;
    for (unsigned seed : {3u, 11u, 97u}) {
        SCOPED_TRACE(seed);
        // Seeding twice lets the test draw the number that LaunchBomb will draw. The launch must
        // therefore take its x position from the first random number.
        std::srand(seed);
        float32 expectedX = randomFloat(-15.0f, 15.0f);
        std::srand(seed);
        scene.LaunchBomb();
        pvBody* bomb = scene.GetBomb();
        ASSERT_NE(bomb, nullptr);
        EXPECT_FLOAT_EQ(bomb->GetPosition().x, expectedX);
        EXPECT_FLOAT_EQ(bomb->GetPosition().y, 30.0f);
        // The velocity is -5 times the position, so it points at the origin. A start at (6, 30)
        // gives (-30, -150), which would arrive after 0.2 seconds without gravity.
        EXPECT_FLOAT_EQ(bomb->GetLinearVelocity().x, -5.0f * expectedX);
        EXPECT_FLOAT_EQ(bomb->GetLinearVelocity().y, -150.0f);
    }
}

TEST(HarnessLifecycle, NewSceneHasGravityAStaticGroundBodyAndNoBombOrJoint) {
    BoxScene scene;
    pvWorld* w = scene.GetWorld();
    EXPECT_FLOAT_EQ(w->GetGravity().x, 0.0f);
    EXPECT_FLOAT_EQ(w->GetGravity().y, -10.0f);
    ASSERT_NE(scene.GetGroundBody(), nullptr);
    EXPECT_EQ(scene.GetGroundBody()->GetType(), pv_staticBody);
    // The harness ground is a bare anchor for joints. The edge that things rest on belongs to the
    // scene's own m_ground.
    EXPECT_EQ(scene.GetGroundBody()->GetFixtureList(), nullptr);
    EXPECT_EQ(scene.GetBomb(), nullptr);
    EXPECT_EQ(scene.GetMouseJoint(), nullptr);
    EXPECT_EQ(scene.GetStepCount(), 0);
    // A new scene starts at the same text position that Frame restores before each step.
    EXPECT_EQ(scene.GetTextLine(), 30);
    EXPECT_FLOAT_EQ(scene.GetTotalProfile().step, 0.0f);
    EXPECT_FLOAT_EQ(scene.GetMaxProfile().solveTOI, 0.0f);
}

}  // namespace
