// The timed run shared by the benchmark's programs.
#include "BenchRun.h"

#include <unistd.h>

#include <chrono>

#include "HeapCounter.h"

// Measures one scene and passes on the outcome as raw bytes: RunScene fills a zeroed record and
// sets ok last, and WriteRunResult sends its memory image, so the reader needs the same struct
// layout.
RunResult RunScene(const SceneInfo& info, const std::function<std::unique_ptr<BenchScene>()>& build) {
    RunResult r{};
    // Reset before the build, so the peak also covers construction and warm-up.
    ResetHeapPeak();
    {
        std::unique_ptr<BenchScene> scene = build();
        if (!scene) {
            return r;
        }
        scene->WarmUp();

        PhaseTimes phases;
        bool hasPhases = true;
        auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < info.measuredSteps; ++i) {
            scene->Step();
            hasPhases = scene->AddPhases(&phases);
        }
        auto end = std::chrono::steady_clock::now();

        std::chrono::duration<double, std::milli> block = end - start;
        r.msPerStep = block.count() / info.measuredSteps;
        r.hasPhases = hasPhases;
        // These stay sums over the measured steps, whereas msPerStep is an average.
        r.phases = phases;
        r.figures = scene->Figures();
        r.checksum = scene->Checksum();
        r.bodyCount = scene->BodyCount();
        r.jointCount = scene->JointCount();
    }
    r.heapPeakBytes = HeapPeakBytes();
    r.ok = true;
    return r;
}

bool WriteRunResult(int fd, const RunResult& result) {
    const char* p = reinterpret_cast<const char*>(&result);
    size_t left = sizeof(result);
    while (left > 0) {
        // write may take only part of the record, so p and left advance by n until nothing
        // remains.
        ssize_t n = write(fd, p, left);
        if (n <= 0) {
            return false;
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
    return true;
}
