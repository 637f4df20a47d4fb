// One timed run of a benchmark scene and the record it hands back: shared by pivex-bench and
// pivex-bench-peer-release, the program that runs the comparison engine built in release form
// (two builds of one C library cannot live in one process, so pivex-bench starts that program
// for each of those runs).
#ifndef PIVEX_BENCH_RUN_H
#define PIVEX_BENCH_RUN_H

#include <cstdint>
#include <functional>
#include <memory>

#include "BenchScene.h"

/// What one run hands back to pivex-bench: plain data, written through a pipe.
struct RunResult {
    bool ok;
    double msPerStep;
    bool hasPhases;
    PhaseTimes phases;
    SceneFigures figures;
    uint64_t checksum;
    int64_t heapPeakBytes;
    int bodyCount;
    int jointCount;
    long maxRssKiB;  ///< filled in by pivex-bench from the run's resource usage
};

/// Builds the scene with `build` (not timed), runs the warm-up (not timed) and times the
/// measured steps as one block; ok is false when `build` returns null.
RunResult RunScene(const SceneInfo& info, const std::function<std::unique_ptr<BenchScene>()>& build);

/// Writes the whole record to the file descriptor; false when the descriptor refuses it.
bool WriteRunResult(int fd, const RunResult& result);

#endif
