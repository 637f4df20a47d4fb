// Golden state checksums of the benchmark scenes: each scene is built and run for its
// warm-up and measured steps, then the hash of every body's position, angle and
// velocities is compared with the value recorded when the scene was first measured.
// Optimisations must leave these values alone; they change only together with a
// note here saying why the results had to change.
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <ostream>
#include <string>
#include <tuple>

#include <gtest/gtest.h>

#include "BenchScene.h"
#include "PivexChecksum.h"
#include "dynamics/contacts/pvColoredContactSolver.h"
#include "dynamics/pvContactManager.h"
#include "pivex.h"

namespace {

std::string Hex(uint64_t v) {
    char buf[32];
    std::snprintf(buf, sizeof(buf), "%016" PRIx64, v);
    return buf;
}

uint64_t RunScene(SceneKind kind, int measuredSteps, PivexSolver solver = PivexSolver::sequential,
                  int threads = 1) {
    std::unique_ptr<BenchScene> scene = CreatePivexScene(kind, solver, threads);
    scene->WarmUp();
    for (int i = 0; i < measuredSteps; ++i) {
        scene->Step();
    }
    return scene->Checksum();
}

struct GoldenCase {
    const char* name;
    SceneKind kind;
    int measuredSteps;  // the full measured run of pivex-bench, so the values match its --checksum
    int bodies;         // including the ground
    int joints;
    uint64_t golden;
};

// Recorded goldens; they equal what `pivex-bench --checksum` prints. History of changes
// (newest first, each saying why the results had to change):
// - first recording, with the engine's own tests all passing.
const GoldenCase kGoldenCases[] = {
    {"pyramid20", SceneKind::pyramid20, 600, 211, 0, 0x421d4c7f96376dc2ull},
    {"pyramid100", SceneKind::pyramid100, 300, 5051, 0, 0x18bf270da46709cdull},
    {"tumbler", SceneKind::tumbler, 600, 802, 1, 0xce6f29534a37e2aeull},
    {"rain", SceneKind::rain, 600, 2001, 0, 0xb04e7da9d01272edull},
    {"joint_chains", SceneKind::jointChains, 300, 2001, 2000, 0x460ef5e888df2a75ull},
};

void PrintTo(const GoldenCase& c, std::ostream* os) { *os << c.name; }

class SceneGolden : public ::testing::TestWithParam<GoldenCase> {};

TEST_P(SceneGolden, EndsInTheRecordedState) {
    const GoldenCase& c = GetParam();
    std::unique_ptr<BenchScene> scene = CreatePivexScene(c.kind);
    scene->WarmUp();
    EXPECT_EQ(scene->BodyCount(), c.bodies);
    EXPECT_EQ(scene->JointCount(), c.joints);
    for (int i = 0; i < c.measuredSteps; ++i) {
        scene->Step();
    }
    EXPECT_EQ(Hex(scene->Checksum()), Hex(c.golden));
}

INSTANTIATE_TEST_SUITE_P(Scenes, SceneGolden, ::testing::ValuesIn(kGoldenCases),
                         [](const ::testing::TestParamInfo<GoldenCase>& info) { return std::string(info.param.name); });

// The coloured solver's goldens, recorded when it was written; the same on every instruction
// path. History of changes (newest first, each saying why the results had to change):
// - joint_chains: the hinges are coloured and solved colour after colour in lanes, before the
//   other joints (the order of the velocity iterations changed).
// - first recording.
const GoldenCase kColoredGoldenCases[] = {
    {"pyramid20", SceneKind::pyramid20, 600, 211, 0, 0xb3609b5dbf84dccfull},
    {"pyramid100", SceneKind::pyramid100, 300, 5051, 0, 0xe318480309c47185ull},
    {"tumbler", SceneKind::tumbler, 600, 802, 1, 0xa44cff1eed81b686ull},
    {"rain", SceneKind::rain, 600, 2001, 0, 0x83e5d8c0ecd4b7b5ull},
    {"joint_chains", SceneKind::jointChains, 300, 2001, 2000, 0xf2606d96dfc28f1dull},
};

struct LanePathCase {
    const char* name;
    pvLanePath path;
};
const LanePathCase kLanePaths[] = {
    {"scalar", pv_scalarLanes}, {"sse2", pv_sse2Lanes}, {"avx2", pv_avx2Lanes}};

// With worker threads the coloured solver splits a colour into parts of at least this many batches;
// small enough here that every scene's larger colours are split, and split unevenly.
constexpr int32 kTestBatchesPerTask = 3;

const int kThreadCounts[] = {1, 2, 4};

class ColoredSceneGolden : public ::testing::TestWithParam<std::tuple<GoldenCase, LanePathCase, int>> {};

TEST_P(ColoredSceneGolden, EndsInTheRecordedStateOnEveryInstructionPathWithAnyThreadCount) {
    const GoldenCase& c = std::get<0>(GetParam());
    const LanePathCase& lanes = std::get<1>(GetParam());
    const int threads = std::get<2>(GetParam());
    if (!pvHasLanePath(lanes.path)) {
        GTEST_SKIP() << "no " << lanes.name << " path in this build or on this processor";
    }
    const pvLanePath before = pvGetLanePath();
    ASSERT_TRUE(pvSetLanePath(lanes.path));
    pvSetMinBatchesPerTask(kTestBatchesPerTask);
    pvSetAlwaysParallel(true);
    uint64_t checksum = RunScene(c.kind, c.measuredSteps, PivexSolver::colored, threads);
    pvSetAlwaysParallel(false);
    pvSetMinBatchesPerTask(0);
    pvSetLanePath(before);
    EXPECT_EQ(Hex(checksum), Hex(c.golden));
}

INSTANTIATE_TEST_SUITE_P(Scenes, ColoredSceneGolden,
                         ::testing::Combine(::testing::ValuesIn(kColoredGoldenCases),
                                            ::testing::ValuesIn(kLanePaths), ::testing::ValuesIn(kThreadCounts)),
                         [](const ::testing::TestParamInfo<std::tuple<GoldenCase, LanePathCase, int>>& info) {
                             return std::string(std::get<0>(info.param).name) + "_" +
                                    std::get<1>(info.param).name + "_" +
                                    std::to_string(std::get<2>(info.param)) + "threads";
                         });

// The sequential solver with worker threads (the narrow phase in parallel) ends in its goldens too.
class ThreadedSceneGolden : public ::testing::TestWithParam<std::tuple<GoldenCase, int>> {};

TEST_P(ThreadedSceneGolden, EndsInTheRecordedState) {
    const GoldenCase& c = std::get<0>(GetParam());
    pvSetAlwaysParallel(true);
    uint64_t checksum = RunScene(c.kind, c.measuredSteps, PivexSolver::sequential, std::get<1>(GetParam()));
    pvSetAlwaysParallel(false);
    EXPECT_EQ(Hex(checksum), Hex(c.golden));
}

INSTANTIATE_TEST_SUITE_P(Scenes, ThreadedSceneGolden,
                         ::testing::Combine(::testing::ValuesIn(kGoldenCases), ::testing::Values(2, 4)),
                         [](const ::testing::TestParamInfo<std::tuple<GoldenCase, int>>& info) {
                             return std::string(std::get<0>(info.param).name) + "_" +
                                    std::to_string(std::get<1>(info.param)) + "threads";
                         });

// The hanging chains hold with either solver: the sequential solver's joints end at most 7.24 mm
// apart (its figure when the coloured solver began to colour joints), the coloured solver's at
// most 7.2 mm.
TEST(SceneStability, JointChainsHoldTheirLinksWithBothSolvers) {
    struct Case {
        const char* name;
        PivexSolver solver;
        double maxGap;
    } cases[] = {{"sequential", PivexSolver::sequential, 0.00725},
                 {"coloured", PivexSolver::colored, 0.0072}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<BenchScene> scene = CreatePivexScene(SceneKind::jointChains, c.solver);
        scene->WarmUp();
        for (int i = 0; i < 300; ++i) {
            scene->Step();
        }
        const SceneFigures figures = scene->Figures();
        ASSERT_EQ(figures.count, 1);
        EXPECT_STREQ(figures.figures[0].name, "max_joint_gap");
        EXPECT_GT(figures.figures[0].value, 0.0);
        EXPECT_LE(figures.figures[0].value, c.maxGap);
    }
}

// Two fresh worlds in one process must not influence each other (shared tables, counters).
TEST(SceneChecksum, RepeatedRunInOneProcessGivesTheSameState) {
    uint64_t first = RunScene(SceneKind::pyramid20, 30);
    uint64_t second = RunScene(SceneKind::pyramid20, 30);
    EXPECT_EQ(Hex(first), Hex(second));
}

// The hash must see every component of the state, down to one unit in the last place.
TEST(SceneChecksum, OneUlpInAnyStateComponentChangesTheChecksum) {
    struct Case {
        const char* name;
        void (*nudge)(pvBody* body);
    } cases[] = {
        {"position x", [](pvBody* b) { b->SetTransform(pvVec2(std::nextafter(1.0f, 2.0f), 2.0f), 0.5f); }},
        {"position y", [](pvBody* b) { b->SetTransform(pvVec2(1.0f, std::nextafter(2.0f, 3.0f)), 0.5f); }},
        {"angle", [](pvBody* b) { b->SetTransform(pvVec2(1.0f, 2.0f), std::nextafter(0.5f, 1.0f)); }},
        {"velocity x", [](pvBody* b) { b->SetLinearVelocity(pvVec2(std::nextafter(3.0f, 4.0f), 4.0f)); }},
        {"velocity y", [](pvBody* b) { b->SetLinearVelocity(pvVec2(3.0f, std::nextafter(4.0f, 5.0f))); }},
        {"angular velocity", [](pvBody* b) { b->SetAngularVelocity(std::nextafter(5.0f, 6.0f)); }},
    };

    // The nudged body sits in the middle of the body list, between two others.
    auto build = [](pvWorld* world) {
        pvBodyDef bd;
        bd.type = pv_dynamicBody;
        world->CreateBody(&bd);
        bd.position.Set(1.0f, 2.0f);
        bd.angle = 0.5f;
        bd.linearVelocity.Set(3.0f, 4.0f);
        bd.angularVelocity = 5.0f;
        pvBody* body = world->CreateBody(&bd);
        bd = pvBodyDef();
        bd.type = pv_dynamicBody;
        world->CreateBody(&bd);
        return body;
    };

    pvWorld reference(pvVec2(0.0f, -10.0f));
    build(&reference);
    const uint64_t base = PivexStateChecksum(reference);

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pvWorld world(pvVec2(0.0f, -10.0f));
        pvBody* body = build(&world);
        EXPECT_EQ(Hex(PivexStateChecksum(world)), Hex(base));
        c.nudge(body);
        EXPECT_NE(Hex(PivexStateChecksum(world)), Hex(base));
    }
}

}  // namespace
