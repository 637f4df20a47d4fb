// Dynamic tree: building, moving (every move reinserts) and querying at 1k, 10k and
// 100k proxies. Boxes are spread at a constant density, so a query box meets a
// handful of proxies whatever the tree size.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "collision/pvDynamicTree.h"

namespace {

struct BenchRng {
    uint32_t state = 0x2545F491u;
    float Uniform(float lo, float hi) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return lo + (hi - lo) * static_cast<float>(state >> 8) / 16777216.0f;
    }
};

pvAABB MakeBox(float x, float y, float w, float h) {
    pvAABB b;
    b.lowerBound = pvVec2(x, y);
    b.upperBound = pvVec2(x + w, y + h);
    return b;
}

// n boxes of 0.5 to 2 m in a square whose side grows with sqrt(n).
std::vector<pvAABB> Field(int n, BenchRng& rng) {
    float side = 4.0f * std::sqrt(static_cast<float>(n));
    std::vector<pvAABB> boxes;
    boxes.reserve(n);
    for (int i = 0; i < n; ++i) {
        boxes.push_back(MakeBox(rng.Uniform(0.0f, side), rng.Uniform(0.0f, side), rng.Uniform(0.5f, 2.0f),
                                rng.Uniform(0.5f, 2.0f)));
    }
    return boxes;
}

struct CountQuery {
    int64_t hits = 0;
    bool QueryCallback(int32) {
        ++hits;
        return true;
    }
};

void BM_TreeInsert(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    BenchRng rng;
    std::vector<pvAABB> boxes = Field(n, rng);
    for (auto _ : state) {
        pvDynamicTree tree;
        for (int i = 0; i < n; ++i) {
            benchmark::DoNotOptimize(tree.CreateProxy(boxes[i], nullptr));
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * n);
}

// Every proxy steps 0.3 m, alternately right and left: more than the fat margin and
// the stretch, so each call removes and reinserts a leaf.
void BM_TreeMove(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    BenchRng rng;
    std::vector<pvAABB> boxes = Field(n, rng);
    pvDynamicTree tree;
    std::vector<int32> ids;
    ids.reserve(n);
    for (int i = 0; i < n; ++i) {
        ids.push_back(tree.CreateProxy(boxes[i], nullptr));
    }

    float step = 0.3f;
    int64_t reinserted = 0;
    for (auto _ : state) {
        step = -step;
        pvVec2 d(step, 0.0f);
        for (int i = 0; i < n; ++i) {
            boxes[i].lowerBound += d;
            boxes[i].upperBound += d;
            reinserted += tree.MoveProxy(ids[i], boxes[i], d) ? 1 : 0;
        }
    }
    state.SetItemsProcessed(state.iterations() * n);
    state.counters["reinserted"] =
        benchmark::Counter(static_cast<double>(reinserted) / static_cast<double>(state.iterations() * n));
    state.counters["height"] = tree.GetHeight();
}

// 1000 queries with 2 x 2 m boxes at random places.
void BM_TreeQuery(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    BenchRng rng;
    std::vector<pvAABB> boxes = Field(n, rng);
    pvDynamicTree tree;
    for (int i = 0; i < n; ++i) {
        tree.CreateProxy(boxes[i], nullptr);
    }
    const float side = 4.0f * std::sqrt(static_cast<float>(n));
    std::vector<pvAABB> queries;
    for (int i = 0; i < 1000; ++i) {
        queries.push_back(MakeBox(rng.Uniform(0.0f, side), rng.Uniform(0.0f, side), 2.0f, 2.0f));
    }

    CountQuery count;
    for (auto _ : state) {
        for (const pvAABB& q : queries) {
            tree.Query(&count, q);
        }
    }
    benchmark::DoNotOptimize(count.hits);
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(queries.size()));
    state.counters["hits/query"] =
        benchmark::Counter(static_cast<double>(count.hits) / static_cast<double>(state.iterations() * 1000));
}

}  // namespace

BENCHMARK(BM_TreeInsert)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TreeMove)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TreeQuery)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);
