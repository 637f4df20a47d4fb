// Every benchmark scene, saved after its warm-up and 100 more steps and restored from memory and
// from a file, goes on for 200 steps exactly as the original does.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "BenchScene.h"
#include "PivexChecksum.h"
#include "dynamics/SnapshotSupport.h"
#include "pivex.h"

// Found by the test framework next to SceneInfo.
void PrintTo(const SceneInfo& info, std::ostream* os) { *os << info.name; }

namespace {

// The largest scene takes ten times longer per step than the others: in the sanitizer build,
// where every step is many times slower, it runs a shorter stretch on each side of the snapshot.
int FramesFor(SceneKind kind, int frames) {
#if PV_ASAN
    if (kind == SceneKind::pyramid100) return frames / 4;
#else
    (void)kind;
#endif
    return frames;
}

class SceneSnapshot : public ::testing::TestWithParam<SceneInfo> {};

TEST_P(SceneSnapshot, RestoredCopiesContinueBitForBit) {
    const SceneInfo& info = GetParam();
    std::unique_ptr<BenchScene> scene = CreatePivexScene(info.kind);
    pvWorld* world = PivexSceneWorld(scene.get());
    ASSERT_NE(nullptr, world);
    scene->WarmUp();
    for (int i = 0; i < FramesFor(info.kind, 100); ++i) scene->Step();

    snapshottest::ExpectRestoredCopiesContinueAlike(world, info.name, 0, FramesFor(info.kind, 200),
                                                    [](pvWorld* w, int) { w->Step(1.0f / 60.0f, 8, 3); });
}

INSTANTIATE_TEST_SUITE_P(Scenes, SceneSnapshot, ::testing::ValuesIn(kSceneInfos),
                         [](const ::testing::TestParamInfo<SceneInfo>& info) { return std::string(info.param.name); });

}  // namespace
