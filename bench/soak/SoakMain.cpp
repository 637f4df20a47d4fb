// pivex-soak: runs the soak world for a number of steps and checks after every cycle that what
// the cycle made is gone: the world's block allocator back at the container's own blocks after
// every cycle, and the engine's heap blocks and the process heap, once every load has run once,
// back at one level after every cycle.
//
//   pivex-soak [--steps N (100000)] [--cycle N (100 steps)] [--seed N (1)]
//
// Exits with 1 when a level moved or a consistency check failed.
#include <malloc.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Soak.h"

namespace {

// Bytes of the process heap in use (glibc's own count of allocated chunks).
long long HeapInUse() {
    struct mallinfo2 info = mallinfo2();
    return static_cast<long long>(info.uordblks) + static_cast<long long>(info.hblkhd);
}

}  // namespace

int main(int argc, char** argv) {
    long steps = 100000;
    long cycleSteps = 100;
    unsigned long seed = 1;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--steps") == 0) steps = std::strtol(argv[i + 1], nullptr, 10);
        else if (std::strcmp(argv[i], "--cycle") == 0) cycleSteps = std::strtol(argv[i + 1], nullptr, 10);
        else if (std::strcmp(argv[i], "--seed") == 0) seed = std::strtoul(argv[i + 1], nullptr, 10);
        else {
            std::fprintf(stderr, "usage: pivex-soak [--steps N] [--cycle N] [--seed N]\n");
            return 2;
        }
    }
    if (cycleSteps < 2 || steps < cycleSteps) {
        std::fprintf(stderr, "pivex-soak: need --cycle >= 2 and --steps >= --cycle\n");
        return 2;
    }
    const long cycles = steps / cycleSteps;
    // The containers that grow to the largest load (block allocator chunks, tree nodes, pair
    // buffers, the pair set) may grow while the loads are met for the first time; once every
    // load has run, each cycle must end at the same level.
    const long warmUp = cycles < SoakRun::kPeriod ? cycles : SoakRun::kPeriod;

    SoakRun run(static_cast<uint32_t>(seed));
    const SoakLevels empty = run.Levels();
    SoakLevels base = empty;
    long long heapAfterWarmUp = 0, heapMax = 0, heapFirst = 0, heapLast = 0;
    int32 heapBlocksAfterWarmUp = 0;
    long bodiesMade = 0, jointsMade = 0;
    int peakContacts = 0, peakBodies = 0;
    bool ok = true;

    std::printf("%8s %8s %12s %12s %14s %9s %9s\n", "cycle", "steps", "world blocks", "heap blocks", "heap bytes",
                "contacts", "bodies");
    const auto start = std::chrono::steady_clock::now();
    for (long c = 0; c < cycles; ++c) {
        const SoakCycleStats stats = run.RunCycle(static_cast<int32>(cycleSteps));
        const SoakLevels now = run.Levels();
        const long long heap = HeapInUse();
        bodiesMade += stats.bodiesMade;
        jointsMade += stats.jointsMade;
        if (stats.peakContacts > peakContacts) peakContacts = stats.peakContacts;
        if (stats.peakBodies > peakBodies) peakBodies = stats.peakBodies;
        if (c == 0) {
            base = now;
            heapFirst = heap;
        }
        if (c == warmUp - 1) {
            heapAfterWarmUp = heap;
            heapBlocksAfterWarmUp = now.heapBlocks;
        }
        if (heap > heapMax) heapMax = heap;
        heapLast = heap;

        const bool levelsBack = now.worldBlocks == empty.worldBlocks && now.bodies == empty.bodies &&
                                now.joints == 0 && now.contacts == empty.contacts && now.proxies == empty.proxies;
        const bool heapHeld = c < warmUp || (heap == heapAfterWarmUp && now.heapBlocks == heapBlocksAfterWarmUp);
        if (!levelsBack || !heapHeld || !stats.consistent || !stats.finite) {
            std::printf("cycle %ld: %s%s%s%s\n", c, levelsBack ? "" : "levels moved; ", heapHeld ? "" : "heap grew; ",
                        stats.consistent ? "" : "world inconsistent; ", stats.finite ? "" : "a body went non-finite");
            ok = false;
        }
        if (c == 0 || (c + 1) % (cycles / 10 > 0 ? cycles / 10 : 1) == 0 || c == cycles - 1) {
            std::printf("%8ld %8ld %12d %12d %14lld %9d %9d\n", c + 1, (c + 1) * cycleSteps, now.worldBlocks,
                        now.heapBlocks, heap, stats.peakContacts, stats.peakBodies);
        }
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    std::printf("\nsteps %ld in %ld cycles of %ld, %.1f s (%.1f us per step)\n", cycles * cycleSteps, cycles,
                cycleSteps, seconds, 1e6 * seconds / static_cast<double>(cycles * cycleSteps));
    std::printf("made %ld bodies and %ld joints; at most %d contacts and %d bodies at once\n", bodiesMade, jointsMade,
                peakContacts, peakBodies);
    std::printf("world blocks after every cycle: %d (the container alone: %d)\n", base.worldBlocks, empty.worldBlocks);
    std::printf("engine heap blocks: %d after cycle 1, %d after every cycle from cycle %ld on\n", base.heapBlocks,
                heapBlocksAfterWarmUp, warmUp);
    std::printf("heap bytes in use: %lld after cycle 1, %lld after every cycle from cycle %ld on (%lld at most, %lld at the end)\n",
                heapFirst, heapAfterWarmUp, warmUp, heapMax, heapLast);
    std::printf("%s\n", ok ? "pivex-soak: every cycle returned to the same level" : "pivex-soak: FAILED");
    return ok ? 0 : 1;
}
