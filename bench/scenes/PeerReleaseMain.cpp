// pivex-bench-peer-release: one run of one benchmark scene on the comparison engine built in
// release form (scripts/build-peer-release.sh). pivex-bench starts it for each of that engine's
// runs, so that they interleave with the others, and reads the run's record from the pipe it
// passes. Two builds of one C library cannot be linked into one process, and the program holds
// no Pivex either: a build of the library with -ffast-math (scripts/build-peer-release.sh
// --fast-math) switches the processor to flushing subnormal numbers for the whole process.
//
//   pivex-bench-peer-release SCENE FD    writes the run's record (BenchRun.h) to descriptor FD
#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "BenchRun.h"
#include "BenchScene.h"

int main(int argc, char** argv) {
    const SceneInfo* info = argc == 3 ? FindScene(argv[1]) : nullptr;
    char* end = nullptr;
    errno = 0;
    long fd = argc == 3 ? std::strtol(argv[2], &end, 10) : -1;
    if (!info || !end || *end != '\0' || errno != 0 || fd < 0 || fd > 1000000) {
        std::fprintf(stderr,
                     "usage: %s SCENE FD\n"
                     "  runs SCENE once on %s built in release form and writes the record to descriptor FD;\n"
                     "  pivex-bench starts it for its \"%s release\" runs\n",
                     argv[0], kPeerName, kPeerName);
        return 2;
    }
    RunResult result = RunScene(*info, [info] { return CreatePeerScene(info->kind); });
    return WriteRunResult(static_cast<int>(fd), result) ? 0 : 1;
}
