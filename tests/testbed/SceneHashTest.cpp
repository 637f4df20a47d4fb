// Golden state hashes of every scene: each runs a fixed number of frames at the default
// settings with no input, and the hash of every body's state must equal the one recorded
// in scene_hashes.txt. A change to the engine or to a scene that alters how a scene moves
// shows up here by the scene's name. After an intended change the table is rewritten by
// scripts/update-scene-hashes.sh, never by hand.
#include <gtest/gtest.h>

#include <cctype>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>

#include "SceneTestSupport.h"

namespace {

constexpr int kHashFrames = 300;

/// The recorded table: title -> hash. Lines are "<16 hex digits> <title>".
std::map<std::string, uint64_t> ReadTable() {
    std::map<std::string, uint64_t> table;
    std::ifstream in(SCENE_HASH_TABLE);
    std::string line;
    while (std::getline(in, line)) {
        if (line.size() < 18 || line[0] == '#') {
            continue;
        }
        table[line.substr(17)] = std::strtoull(line.substr(0, 16).c_str(), nullptr, 16);
    }
    return table;
}

uint64_t RunScene(const char* title) {
    SceneDriver driver(title);
    driver.Frames(kHashFrames);
    return SceneStateHash(driver.world());
}

class SceneHash : public ::testing::TestWithParam<int32> {};

TEST_P(SceneHash, MatchesTheRecordedStateAfterAFixedRun) {
    const char* title = g_testEntries[GetParam()].name;
    uint64_t hash = RunScene(title);

    // The update script collects the table through this variable instead of comparing.
    if (const char* out = std::getenv("PIVEX_WRITE_SCENE_HASHES")) {
        FILE* f = std::fopen(out, "a");
        ASSERT_NE(f, nullptr) << out;
        std::fprintf(f, "%016" PRIx64 " %s\n", hash, title);
        std::fclose(f);
        return;
    }

    std::map<std::string, uint64_t> table = ReadTable();
    auto it = table.find(title);
    ASSERT_NE(it, table.end()) << "no recorded hash for \"" << title
                               << "\"; run scripts/update-scene-hashes.sh after building";
    EXPECT_EQ(hash, it->second) << "\"" << title << "\" moves differently from the recorded run";
}

TEST(SceneHashTable, HoldsOneEntryPerSceneOfTheList) {
    std::map<std::string, uint64_t> table = ReadTable();
    for (const auto& entry : table) {
        EXPECT_GE(SceneRow(entry.first.c_str()), 0) << "\"" << entry.first << "\" is in the table but not in the list";
    }
    EXPECT_EQ(table.size(), size_t(CountTestEntries(g_testEntries)));
}

std::string SceneName(const ::testing::TestParamInfo<int32>& info) { return SceneTestName(info.param); }

INSTANTIATE_TEST_SUITE_P(Registry, SceneHash, ::testing::Range(0, CountTestEntries(g_testEntries)), SceneName);

}  // namespace
