// The testbed's own command-line options, for scripts and for looking at saved worlds:
//   --scene TITLE         start on the list row with this title
//   --scene-file PATH     start on a viewer of a scene document (not a list row)
//   --frames N            run N frames before --screenshot and --exit act
//   --screenshot FILE     write a PNG of the drawing area after frame N
//   --exit                end the program after frame N
// Everything else (freeglut's own -display, -geometry, ...) goes to freeglut.
#ifndef TESTBED_COMMAND_LINE_H
#define TESTBED_COMMAND_LINE_H

#include <string>
#include <vector>

#include "common/pvSettings.h"

struct TestEntry;

/// Largest --frames value.
constexpr int32 kMaxScriptFrames = 100000000;

struct ShellOptions {
    std::string scene;       ///< --scene title, "" when not given
    std::string sceneFile;   ///< --scene-file path, "" when not given
    int32 frames = 0;        ///< --frames, 0 when not given
    std::string screenshot;  ///< --screenshot path, "" when not given
    bool exitAfter = false;  ///< --exit
    bool help = false;       ///< --help or -h
    int32 sceneRow = -1;     ///< row of --scene in the list, -1 without it
    /// The program name and every argument that is not the testbed's, in order, for freeglut.
    std::vector<std::string> passOn;

    /// True when a frame count was asked for: the frame loop then runs without waiting.
    bool Scripted() const { return frames > 0; }
};

/// Parses the arguments (argv[0] is the program). Options take their value as the next
/// argument or after '='. False with *error for an unknown "--" option, a missing or bad
/// value, a title not in entries, --scene with --scene-file, --screenshot or --exit
/// without --frames, or --frames without either.
bool ParseShellOptions(int argc, const char* const* argv, const TestEntry* entries, ShellOptions* options,
                       std::string* error);

/// The usage text printed for --help and after a bad argument.
const char* ShellUsage();

#endif
