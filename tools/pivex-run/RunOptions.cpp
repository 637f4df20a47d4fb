/*
 * Turns the command line into a RunOptions, or into a one-line reason why it cannot be run. A
 * single pass over the arguments sets the plain switches at once and keeps numeric values as text.
 * After the pass the numbers are converted and range-checked, and last comes the check that
 * exactly one of scene and document was named, or neither for a listing. The first problem found
 * ends the parse with false and the error text set; the options may then be partly filled and are
 * not meant to be used.
 */
#include "RunOptions.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace {

// Accepts plain decimal digits within low to high, both included, and leaves value untouched on
// failure. The first character must be a digit because strtoll itself would skip leading blanks
// and take a sign.
bool ParseInteger(const std::string& text, int64_t low, int64_t high, int64_t* value) {
    if (text.empty() || !(text[0] >= '0' && text[0] <= '9')) {
        return false;
    }
    // strtoll reports overflow only through errno and does not clear it on success, so it has to
    // be zero beforehand. 99999999999999999999 fails that way, while "10x" fails because end stops
    // at the x.
    errno = 0;
    char* end = nullptr;
    long long v = std::strtoll(text.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || v < low || v > high) {
        return false;
    }
    *value = v;
    return true;
}

// Works as ParseInteger does, for a fraction from 1 to 10000. Requiring a digit or a point first
// turns away "nan", "inf" and signs, which strtof would accept; "1e6" does parse, and then fails
// the upper limit.
bool ParseHertz(const std::string& text, float32* value) {
    if (text.empty() || !((text[0] >= '0' && text[0] <= '9') || text[0] == '.')) {
        return false;
    }
    errno = 0;
    char* end = nullptr;
    float v = std::strtof(text.c_str(), &end);
    if (errno != 0 || *end != '\0' || !std::isfinite(v) || v < 1.0f || v > 10000.0f) {
        return false;
    }
    *value = v;
    return true;
}

// An option that takes a value: "--name value" or "--name=value".
struct Valued {
    const char* name;
    // Where the text goes; not owned. Two names may share a target, as --steps and --frames do,
    // and then the later one on the command line wins.
    std::string* value;
};

}  // namespace

bool ParseRunOptions(int argc, const char* const* argv, RunOptions* options, std::string* error) {
    *options = RunOptions();
    std::string steps, hertz, velIters, posIters;
    // Tells "--steps=" from no option at all: the first is refused as not a number, the second
    // keeps the default.
    bool stepsGiven = false;
    const Valued valued[] = {
        {"--scene", &options->scene}, {"--steps", &steps},        {"--frames", &steps},
        {"--hz", &hertz},             {"--vel-iters", &velIters}, {"--pos-iters", &posIters},
        {"--out", &options->out},     {"--trace", &options->trace},
    };
    bool sceneGiven = false;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            options->help = true;
            continue;
        }
        if (arg == "--list") {
            options->list = true;
            continue;
        }
        if (arg == "--no-sleep") {
            options->sleep = false;
            continue;
        }
        bool matched = false;
        for (const Valued& v : valued) {
            std::string name(v.name);
            if (arg == name) {
                if (i + 1 >= argc) {
                    *error = name + " needs a value";
                    return false;
                }
                *v.value = argv[++i];
            } else if (arg.compare(0, name.size() + 1, name + "=") == 0) {
                *v.value = arg.substr(name.size() + 1);
            } else {
                continue;
            }
            matched = true;
            // Comparing targets instead of names covers --steps and --frames with one test.
            if (v.value == &steps) {
                stepsGiven = true;
            }
            if (v.value == &options->scene) {
                sceneGiven = true;
            }
            break;
        }
        if (matched) {
            continue;
        }
        // A lone "-" is too short to be an option and is taken as a document name.
        if (arg.size() > 1 && arg[0] == '-') {
            *error = "unknown option " + arg;
            return false;
        }
        if (!options->document.empty()) {
            *error = "one document at a time (" + options->document + " and " + arg + ")";
            return false;
        }
        options->document = arg;
    }
    // Help wins over bad numbers and a missing run, but an unknown option or a second document has
    // already failed in the loop.
    if (options->help) {
        return true;
    }

    if (stepsGiven && !ParseInteger(steps, 0, kMaxRunSteps, &options->steps)) {
        *error = "--steps and --frames take a whole number from 0 to " + std::to_string(kMaxRunSteps) + ", not \"" +
                 steps + "\"";
        return false;
    }
    if (!hertz.empty() && !ParseHertz(hertz, &options->hertz)) {
        *error = "--hz takes a number from 1 to 10000, not \"" + hertz + "\"";
        return false;
    }
    // ParseInteger writes 64 bits; the limit of 10000 makes the casts to int32 below lossless.
    int64_t n = 0;
    if (!velIters.empty()) {
        if (!ParseInteger(velIters, 1, 10000, &n)) {
            *error = "--vel-iters takes a whole number from 1 to 10000, not \"" + velIters + "\"";
            return false;
        }
        options->velocityIterations = int32(n);
    }
    if (!posIters.empty()) {
        if (!ParseInteger(posIters, 0, 10000, &n)) {
            *error = "--pos-iters takes a whole number from 0 to 10000, not \"" + posIters + "\"";
            return false;
        }
        options->positionIterations = int32(n);
    }

    bool hasDocument = !options->document.empty();
    // A listing needs no scene or document, so it must return before the checks below, which would
    // answer "nothing to run".
    if (options->list) {
        if (sceneGiven || hasDocument) {
            *error = "--list runs nothing; leave out the scene or document";
            return false;
        }
        return true;
    }
    // Tested before the other two, so an empty title gets its own message even when a document is
    // also given.
    if (sceneGiven && options->scene.empty()) {
        *error = "--scene needs a title";
        return false;
    }
    if (sceneGiven && hasDocument) {
        *error = "give either --scene TITLE or a document, not both";
        return false;
    }
    if (!sceneGiven && !hasDocument) {
        *error = "nothing to run: give --scene TITLE or a document";
        return false;
    }
    return true;
}

// Returns a string literal, so the caller has nothing to free. The defaults and ranges are typed
// into the text and must be changed by hand together with the parser's.
const char* RunUsage() {
    return "usage: pivex-run --scene TITLE [--frames N] [options]\n"
           "       pivex-run DOCUMENT.json [--steps N] [options]\n"
           "       pivex-run --list\n"
           "Runs a scene of the testbed's list (as the testbed steps it, without drawing) or a\n"
           "scene document without a window, then prints the step times and the final state hash.\n"
           "  --steps N, --frames N  steps to take (default 600; 0 only loads)\n"
           "  --hz HZ                steps per simulated second (default 60; 1..10000)\n"
           "  --vel-iters N          velocity iterations per step (default 8)\n"
           "  --pos-iters N          position iterations per step (default 3)\n"
           "  --no-sleep             keep every body awake\n"
           "  --out FILE             write the final world as a scene document\n"
           "  --trace FILE           write every body's position after every step as CSV\n"
           "  --list                 print each scene's title and keys, tab-separated\n"
           "Exit status: 0 done, 1 a document could not be read or a file written, 2 bad arguments.\n";
}
