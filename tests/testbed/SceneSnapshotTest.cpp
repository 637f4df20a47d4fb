// Every scene of the list, stepped through its world (no drawing, no scene logic) for 100 frames,
// saved and restored from memory and from a file, goes on for 200 frames exactly as the original.
// The rows come from the registry, so scenes added to the list are covered as they come.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "SceneTestSupport.h"
#include "dynamics/SnapshotSupport.h"

namespace {

class SceneSnapshot : public ::testing::TestWithParam<int32> {};

TEST_P(SceneSnapshot, RestoredCopiesContinueBitForBit) {
    std::srand(1);
    std::unique_ptr<::Test> test;
    {
        ScopedWorkingDirectory inData(TESTBED_DATA_DIR);
        test.reset(g_testEntries[GetParam()].createFcn());
    }
    pvWorld* world = test->GetWorld();
    for (int frame = 0; frame < 100; ++frame) world->Step(1.0f / 60.0f, 8, 3);

    // The scene's contact listener knows the pointers of its own world only: both worlds go on
    // without it. (Its destruction listener stays for the scene's own clean-up; stepping
    // destroys nothing.)
    world->SetContactListener(nullptr);
    snapshottest::ExpectRestoredCopiesContinueAlike(world, SceneTestName(GetParam()).c_str(), 0, 200,
                                                    [](pvWorld* w, int) { w->Step(1.0f / 60.0f, 8, 3); });
}

std::string SceneName(const ::testing::TestParamInfo<int32>& info) { return SceneTestName(info.param); }

INSTANTIATE_TEST_SUITE_P(Registry, SceneSnapshot, ::testing::Range(0, CountTestEntries(g_testEntries)), SceneName);

}  // namespace
