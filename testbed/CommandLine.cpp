/*
 * Turns the argument list into a ShellOptions in one left-to-right pass and leaves to freeglut
 * what the testbed does not claim. Each argument is offered to the option names in turn through
 * TakeValue, whose matched flag, separate from its result, tells "not this option" from "this
 * option, but broken". Values are checked as they are read, while rules that relate two options
 * wait until the loop has ended, so the order of options on the command line does not matter. The
 * first problem ends the parse with a message, and options may then be partly filled.
 */
#include "CommandLine.h"

#include <cerrno>
#include <cstdlib>

#include "TestRegistry.h"

namespace {

// "--name" alone takes the next argument as its value; "--name=value" carries it.
bool TakeValue(const std::string& arg, const char* name, int argc, const char* const* argv, int* i,
               std::string* value, bool* matched, std::string* error) {
    std::string option(name);
    // Here the next argument is taken whatever it looks like: "--scene --exit" looks for a scene
    // titled "--exit". Advancing *i makes the caller's loop skip the value.
    if (arg == option) {
        *matched = true;
        if (*i + 1 >= argc) {
            *error = option + " needs a value";
            return false;
        }
        *i += 1;
        *value = argv[*i];
        return true;
    }
    // Including the '=' in the comparison keeps "--scene" from claiming "--scene-file=a.json",
    // whose eighth character is '-'.
    if (arg.compare(0, option.size() + 1, option + "=") == 0) {
        *matched = true;
        *value = arg.substr(option.size() + 1);
        return true;
    }
    *matched = false;
    return true;
}

bool ParseCount(const std::string& text, int32 low, int32 high, int32* value) {
    // strtoll would accept a leading sign or space, so these are refused first.
    if (text.empty() || text[0] == '-' || text[0] == '+' || text[0] == ' ') {
        return false;
    }
    // strtoll sets errno on overflow but does not clear it on success, so an old error would
    // otherwise reject a good number. The end pointer catches trailing text: "12x" stops at 'x'
    // and fails.
    errno = 0;
    char* end = nullptr;
    long long v = std::strtoll(text.c_str(), &end, 10);
    if (errno != 0 || end == text.c_str() || *end != '\0' || v < low || v > high) {
        return false;
    }
    *value = int32(v);
    return true;
}

}  // namespace

bool ParseShellOptions(int argc, const char* const* argv, const TestEntry* entries, ShellOptions* options,
                       std::string* error) {
    *options = ShellOptions();
    // The program name stays first in passOn, where an argv-style reader expects it.
    if (argc > 0) {
        options->passOn.push_back(argv[0]);
    }
    bool framesGiven = false;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        bool matched = false;
        std::string value;
        if (arg == "--help" || arg == "-h") {
            options->help = true;
            continue;
        }
        if (arg == "--exit") {
            options->exitAfter = true;
            continue;
        }
        if (!TakeValue(arg, "--scene", argc, argv, &i, &value, &matched, error)) {
            return false;
        }
        if (matched) {
            options->scene = value;
            // The row is looked up at once, so an unknown title fails here and a successful parse
            // with a title carries a row of at least 0.
            options->sceneRow = FindTestEntry(entries, value.c_str());
            if (options->sceneRow < 0) {
                *error = "no scene is titled \"" + value + "\"";
                return false;
            }
            continue;
        }
        if (!TakeValue(arg, "--scene-file", argc, argv, &i, &value, &matched, error)) {
            return false;
        }
        if (matched) {
            if (value.empty()) {
                *error = "--scene-file needs a file name";
                return false;
            }
            options->sceneFile = value;
            continue;
        }
        if (!TakeValue(arg, "--frames", argc, argv, &i, &value, &matched, error)) {
            return false;
        }
        if (matched) {
            // The lower limit of 1 keeps frames == 0 free to mean "not given", which Scripted()
            // relies on. A repeated option overwrites the earlier value: "--frames 5 --frames 9"
            // runs 9.
            if (!ParseCount(value, 1, kMaxScriptFrames, &options->frames)) {
                *error = "--frames takes a whole number from 1 to " + std::to_string(kMaxScriptFrames) +
                         ", not \"" + value + "\"";
                return false;
            }
            framesGiven = true;
            continue;
        }
        if (!TakeValue(arg, "--screenshot", argc, argv, &i, &value, &matched, error)) {
            return false;
        }
        if (matched) {
            if (value.empty()) {
                *error = "--screenshot needs a file name";
                return false;
            }
            options->screenshot = value;
            continue;
        }
        // Only a double dash is an error. "-geometry 800x600" passes through as two separate
        // arguments, in order.
        if (arg.compare(0, 2, "--") == 0) {
            *error = "unknown option " + arg;
            return false;
        }
        options->passOn.push_back(arg);
    }

    if (!options->scene.empty() && !options->sceneFile.empty()) {
        *error = "--scene and --scene-file cannot be used together";
        return false;
    }
    // Frames and actions require each other: without a count there is no frame to act after, and a
    // count alone would have no effect.
    bool acts = options->exitAfter || !options->screenshot.empty();
    if (acts && !framesGiven) {
        *error = "--screenshot and --exit act after --frames N frames; give --frames";
        return false;
    }
    if (framesGiven && !acts) {
        *error = "--frames needs --screenshot or --exit";
        return false;
    }
    return true;
}

const char* ShellUsage() {
    return "usage: testbed [--scene TITLE | --scene-file PATH] [--frames N [--screenshot FILE] [--exit]]\n"
           "               [freeglut options]\n"
           "  --scene TITLE        start on the scene with this list title (at zoom 1, as a\n"
           "                       pick in the list shows it)\n"
           "  --scene-file PATH    start on a viewer of a scene document (as F2 saves them)\n"
           "  --frames N           run N frames, as fast as they can be drawn, then:\n"
           "  --screenshot FILE    write a PNG of the drawing area as frame N shows it\n"
           "  --exit               end the program (status 0; 1 if the screenshot failed)\n"
           "Keys beside the scene's own: F2 saves the world as pivex-scene-NNN.json, F3 the\n"
           "drawing area as pivex-shot-NNN.png, both in the working directory.\n";
}
