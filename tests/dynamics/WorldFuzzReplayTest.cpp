// Replays the world fuzzer's inputs as ordinary tests: the seed corpus, and every input that
// once crashed the engine or broke an invariant (fuzz/regressions, each named after what broke).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "WorldFuzzDriver.h"

namespace {

std::vector<std::filesystem::path> InputsIn(const char* folder) {
    std::vector<std::filesystem::path> files;
    const std::filesystem::path dir = std::filesystem::path(PV_WORLD_FUZZ_DIR) / folder;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        if (entry.is_regular_file()) files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    return files;
}

void ReplayAll(const char* folder) {
    const std::vector<std::filesystem::path> files = InputsIn(folder);
    ASSERT_FALSE(files.empty()) << "no inputs in " << folder;
    for (const auto& file : files) {
        SCOPED_TRACE(file.filename().string());
        std::ifstream in(file, std::ios::binary);
        const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const std::string failure =
            pvRunWorldProgram(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
        EXPECT_EQ(failure, "");
    }
}

}  // namespace

// Every input the fuzzer once failed on runs clean: each guards one fixed fault.
TEST(WorldFuzzReplay, RegressionInputsRunClean) {
    ReplayAll("regressions");
}

// The seed corpus runs clean, so the fuzzer starts from programs that pass.
TEST(WorldFuzzReplay, SeedCorpusRunsClean) {
    ReplayAll("corpus");
}
