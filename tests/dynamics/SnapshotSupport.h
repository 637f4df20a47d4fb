// The round trip of the snapshot tests: a running world saved, restored into fresh worlds from
// memory and from a file, and all of them stepped on alike must end in the same state.
#ifndef TESTS_DYNAMICS_SNAPSHOT_SUPPORT_H
#define TESTS_DYNAMICS_SNAPSHOT_SUPPORT_H

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "dynamics/StepTestScenes.h"
#include "pivex.h"

namespace snapshottest {

/// The bytes of a snapshot of world (empty, with a test failure, if it cannot be saved).
inline std::vector<uint8_t> SnapshotBytes(const pvWorld* world, pvSnapshotTags* tags = nullptr) {
    pvSnapshot snapshot;
    pvSnapshotError error;
    EXPECT_TRUE(snapshot.Save(world, tags, &error)) << error.message;
    const uint8_t* p = static_cast<const uint8_t*>(snapshot.GetData());
    return std::vector<uint8_t>(p, p + snapshot.GetSize());
}

/// Saves world, restores one copy from memory and one through a file, then steps the original
/// and both copies `frames` times each with step(world, frame) and expects the same bodies
/// (hash) and the same whole state (the bytes of a second snapshot) in all three. A restored
/// copy must also save to exactly the bytes it was restored from.
template <typename Step>
void ExpectRestoredCopiesContinueAlike(pvWorld* world, const char* fileName, int firstFrame, int frames, Step step) {
    pvSnapshot snapshot;
    pvSnapshotError error;
    ASSERT_TRUE(snapshot.Save(world, nullptr, &error)) << error.message;
    const std::string path = std::string(::testing::TempDir()) + "pivex_snapshot_" + fileName + ".bin";
    ASSERT_TRUE(snapshot.WriteFile(path.c_str(), &error)) << error.message;

    std::unique_ptr<pvWorld> fromMemory(snapshot.Restore(nullptr, &error));
    ASSERT_NE(nullptr, fromMemory) << error.message;
    pvSnapshot read;
    ASSERT_TRUE(read.ReadFile(path.c_str(), &error)) << error.message;
    std::remove(path.c_str());
    std::unique_ptr<pvWorld> fromFile(read.Restore(nullptr, &error));
    ASSERT_NE(nullptr, fromFile) << error.message;

    const std::vector<uint8_t> saved(static_cast<const uint8_t*>(snapshot.GetData()),
                                     static_cast<const uint8_t*>(snapshot.GetData()) + snapshot.GetSize());
    EXPECT_TRUE(saved == SnapshotBytes(fromMemory.get())) << "the restored world lost part of the state";
    EXPECT_TRUE(saved == SnapshotBytes(fromFile.get()));

    pvWorld* worlds[3] = {world, fromMemory.get(), fromFile.get()};
    for (pvWorld* w : worlds) {
        for (int frame = firstFrame; frame < firstFrame + frames; ++frame) step(w, frame);
    }
    const uint64_t hash = steptest::StateChecksum(world);
    EXPECT_EQ(hash, steptest::StateChecksum(fromMemory.get()));
    EXPECT_EQ(hash, steptest::StateChecksum(fromFile.get()));
    const std::vector<uint8_t> after = SnapshotBytes(world);
    EXPECT_TRUE(after == SnapshotBytes(fromMemory.get())) << "contacts, joints or the tree differ";
    EXPECT_TRUE(after == SnapshotBytes(fromFile.get()));
}

}  // namespace snapshottest

#endif
