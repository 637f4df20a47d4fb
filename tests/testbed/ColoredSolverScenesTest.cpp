// The stacking and stress scenes with the panel's "Coloured Solver" switch on: the switch
// reaches the world, the profile says which solver ran, and each scene ends in its
// recorded state on every instruction path of the coloured solver.
#include <gtest/gtest.h>

#include <cctype>
#include <cinttypes>
#include <cstdio>
#include <string>
#include <tuple>

#include "SceneTestSupport.h"
#include "dynamics/contacts/pvColoredContactSolver.h"

namespace {

constexpr int kHashFrames = 300;

struct SceneGolden {
    const char* title;
    uint64_t hash;  // after kHashFrames frames at the default settings with the coloured solver
};

// Recorded when the coloured solver was written; the same on every instruction path. Where the
// colours rise along every body's contacts without wrapping round (the columns of "Vertical Stack"
// and "SphereStack", the loose circles of "Confined"), each body meets its contacts in island order,
// and the hashes are those of the sequential order in scene_hashes.txt. History of changes (newest
// first, each saying why the results had to change):
// - first recording.
const SceneGolden kStackingGoldens[] = {
    {"Pyramid", 0xb29a0c5a96634fdaull},
    {"Vertical Stack", 0x38536768a2949cc4ull},
    {"SphereStack", 0xda1797f096997379ull},
    {"Tiles", 0xf04d9befe3f99195ull},
    {"Tumbler", 0x862ed16ef5f757b8ull},
    {"Confined", 0x902dca9c47fa0dc3ull},
    {"Add Pair Stress Test", 0x90465e62bf09e58aull},
};

struct LanePathCase {
    const char* name;
    pvLanePath path;
};
const LanePathCase kLanePaths[] = {
    {"scalar", pv_scalarLanes}, {"sse2", pv_sse2Lanes}, {"avx2", pv_avx2Lanes}};

std::string Hex(uint64_t v) {
    char buf[32];
    std::snprintf(buf, sizeof(buf), "%016" PRIx64, v);
    return buf;
}

class ColoredStackingScene : public ::testing::TestWithParam<std::tuple<SceneGolden, LanePathCase>> {};

TEST_P(ColoredStackingScene, EndsInTheRecordedStateOnEveryInstructionPath) {
    const SceneGolden& golden = std::get<0>(GetParam());
    const LanePathCase& lanes = std::get<1>(GetParam());
    if (!pvHasLanePath(lanes.path)) {
        GTEST_SKIP() << "no " << lanes.name << " path in this build or on this processor";
    }
    const pvLanePath before = pvGetLanePath();
    ASSERT_TRUE(pvSetLanePath(lanes.path));
    SceneDriver driver(golden.title);
    ASSERT_NE(driver.scene(), nullptr) << golden.title;
    driver.settings.coloredSolver = 1;
    driver.Frames(kHashFrames);
    pvSetLanePath(before);
    EXPECT_EQ(driver.world()->GetSolverOrder(), pv_coloredOrder);
    EXPECT_EQ(Hex(SceneStateHash(driver.world())), Hex(golden.hash)) << golden.title;
}

INSTANTIATE_TEST_SUITE_P(Stacking, ColoredStackingScene,
                         ::testing::Combine(::testing::ValuesIn(kStackingGoldens),
                                            ::testing::ValuesIn(kLanePaths)),
                         [](const ::testing::TestParamInfo<std::tuple<SceneGolden, LanePathCase>>& info) {
                             std::string name;
                             for (const char* c = std::get<0>(info.param).title; *c != '\0'; ++c) {
                                 if (std::isalnum(static_cast<unsigned char>(*c))) {
                                     name += *c;
                                 }
                             }
                             return name + "_" + std::get<1>(info.param).name;
                         });

// The switch follows the panel on every frame, and only the coloured solver adds a line to the
// eight timing lines of the profile.
TEST(ColoredSolverSwitch, FollowsThePanelEachFrameAndTheProfileNamesTheColouredSolver) {
    SceneDriver driver("Pyramid");
    ASSERT_NE(driver.scene(), nullptr);
    driver.settings.drawProfile = 1;

    driver.Frame();
    EXPECT_EQ(driver.world()->GetSolverOrder(), pv_sequentialOrder);
    EXPECT_FALSE(driver.Printed("solver = "));
    EXPECT_TRUE(driver.Printed("broad-phase [ave] (max) = "));

    driver.settings.coloredSolver = 1;
    driver.Frame();
    EXPECT_EQ(driver.world()->GetSolverOrder(), pv_coloredOrder);
    EXPECT_TRUE(driver.Printed("solver = coloured"));

    driver.settings.coloredSolver = 0;
    driver.Frame();
    EXPECT_EQ(driver.world()->GetSolverOrder(), pv_sequentialOrder);
    EXPECT_FALSE(driver.Printed("solver = "));
}

// The thread control beside the switch sets the world's threads each frame, and the profile's
// solver line says how many run.
TEST(ColoredSolverSwitch, ThreadCountFollowsThePanelAndTheProfileShowsIt) {
    SceneDriver driver("Pyramid");
    ASSERT_NE(driver.scene(), nullptr);
    driver.settings.drawProfile = 1;

    driver.settings.threadCount = 4;
    driver.Frame();
    EXPECT_EQ(driver.world()->GetThreadCount(), 4);
    EXPECT_TRUE(driver.Printed("solver = sequential, 4 threads"));

    driver.settings.coloredSolver = 1;
    driver.settings.threadCount = 2;
    driver.Frame();
    EXPECT_EQ(driver.world()->GetThreadCount(), 2);
    EXPECT_TRUE(driver.Printed("solver = coloured, 2 threads"));

    driver.settings.threadCount = 1;
    driver.Frame();
    EXPECT_EQ(driver.world()->GetThreadCount(), 1);
    EXPECT_TRUE(driver.Printed("solver = coloured"));
    EXPECT_FALSE(driver.Printed("solver = coloured,"));
}

}  // namespace
