// Broad-phase update of a 10k-proxy scene in which a tenth of the proxies leave their
// fat boxes every step: the moves plus UpdatePairs, as one world step would do them.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "collision/pvBroadPhase.h"

namespace {

struct StepRng {
    uint32_t state = 0x9E3779B9u;
    uint32_t Next() {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    }
    float Uniform(float lo, float hi) { return lo + (hi - lo) * static_cast<float>(Next() >> 8) / 16777216.0f; }
};

struct CountPairs {
    int64_t pairs = 0;
    void AddPair(void*, void*) { ++pairs; }
};

void BM_BroadPhaseUpdate(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const int moving = n / 10;
    StepRng rng;

    const float side = 4.0f * std::sqrt(static_cast<float>(n));
    std::vector<pvAABB> boxes(n);
    std::vector<int32> ids(n);
    pvBroadPhase broadPhase;
    for (int i = 0; i < n; ++i) {
        pvVec2 p(rng.Uniform(0.0f, side), rng.Uniform(0.0f, side));
        boxes[i].lowerBound = p;
        boxes[i].upperBound = p + pvVec2(rng.Uniform(0.5f, 2.0f), rng.Uniform(0.5f, 2.0f));
        ids[i] = broadPhase.CreateProxy(boxes[i], nullptr);
    }
    CountPairs count;
    broadPhase.UpdatePairs(&count);
    count.pairs = 0;

    // A different tenth moves each step; 0.3 m alternating left and right always leaves
    // the fat box.
    int first = 0;
    float step = 0.3f;
    for (auto _ : state) {
        step = -step;
        pvVec2 d(step, 0.0f);
        for (int k = 0; k < moving; ++k) {
            int i = (first + k) % n;
            boxes[i].lowerBound += d;
            boxes[i].upperBound += d;
            broadPhase.MoveProxy(ids[i], boxes[i], d);
        }
        first = (first + moving) % n;
        broadPhase.UpdatePairs(&count);
    }
    state.SetItemsProcessed(state.iterations() * moving);
    state.counters["pairs/step"] =
        benchmark::Counter(static_cast<double>(count.pairs) / static_cast<double>(state.iterations()));
}

}  // namespace

BENCHMARK(BM_BroadPhaseUpdate)->Arg(10000)->Unit(benchmark::kMicrosecond);
