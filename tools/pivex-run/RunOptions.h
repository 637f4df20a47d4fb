// The arguments of pivex-run:
//   pivex-run --scene TITLE [--frames N] [options]   a scene of the testbed's list
//   pivex-run DOCUMENT.json [--steps N] [options]     a scene document
//   pivex-run --list                                  the list's titles and keys
// options: --hz HZ, --vel-iters N, --pos-iters N, --no-sleep, --out FILE, --trace FILE.
#ifndef PIVEX_RUN_RUN_OPTIONS_H
#define PIVEX_RUN_RUN_OPTIONS_H

#include <cstdint>
#include <string>

#include "common/pvSettings.h"

/// Steps a run takes when neither --steps nor --frames is given.
constexpr int64_t kDefaultRunSteps = 600;
/// Largest step count accepted.
constexpr int64_t kMaxRunSteps = 1000000000000ll;

struct RunOptions {
    std::string scene;     ///< --scene title
    std::string document;  ///< the document path (the one argument that is not an option)
    bool list = false;     ///< --list
    bool help = false;     ///< --help or -h
    int64_t steps = kDefaultRunSteps;  ///< --steps or --frames (the same for either kind of run)
    float32 hertz = 60.0f;             ///< --hz, 1..10000
    int32 velocityIterations = 8;      ///< --vel-iters, 1..10000
    int32 positionIterations = 3;      ///< --pos-iters, 0..10000
    bool sleep = true;                 ///< false with --no-sleep
    std::string out;                   ///< --out: the final world as a scene document
    std::string trace;                 ///< --trace: per-step body positions as CSV
};

/// Parses the arguments (argv[0] is the program). Values follow their option as the next
/// argument or after '='. False with *error for an unknown option, a missing, malformed or
/// out-of-range value, a second document, both or neither of --scene and a document
/// (unless --list or --help), or --list with a run.
bool ParseRunOptions(int argc, const char* const* argv, RunOptions* options, std::string* error);

/// The usage text printed for --help and after a bad argument.
const char* RunUsage();

#endif
