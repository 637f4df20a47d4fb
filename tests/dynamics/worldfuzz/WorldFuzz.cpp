// Fuzz target for the engine's public API: the input is a world program (see
// WorldFuzzDriver.h); a failed invariant stops the run like a crash, so the input is kept.
#include <cstdio>
#include <cstdlib>

#include "WorldFuzzDriver.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string failure = pvRunWorldProgram(data, size);
    if (!failure.empty()) {
        std::fprintf(stderr, "world program failed: %s\n", failure.c_str());
        std::abort();
    }
    return 0;
}
