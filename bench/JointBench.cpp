// Destroying jointed bodies. Each body of a row is hinged to the one before it; destroying the
// bodies one by one destroys every joint (and, in the second case, the gear joints coupling
// some of them). The cost per body must not depend on how many joints the world holds: the
// time per body stays flat from 4,000 to 16,000 bodies, and the fitted complexity is O(N).
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "pivex.h"

namespace {

// A row of bodies, each hinged to the previous one; with gearEvery > 0, every gearEvery-th pair
// of neighbouring hinges is also coupled by a gear joint.
std::unique_ptr<pvWorld> BuildRow(int count, int gearEvery, std::vector<pvBody*>* bodies) {
    auto world = std::make_unique<pvWorld>(pvVec2(0.0f, 0.0f));
    bodies->clear();
    pvBodyDef groundDef;
    pvBody* previous = world->CreateBody(&groundDef);
    bodies->push_back(previous);
    pvJoint* previousHinge = nullptr;
    for (int i = 0; i < count; ++i) {
        pvBodyDef bodyDef;
        bodyDef.type = pv_dynamicBody;
        bodyDef.position.Set(static_cast<float32>(i + 1), 0.0f);
        pvBody* body = world->CreateBody(&bodyDef);
        pvRevoluteJointDef hingeDef;
        hingeDef.Initialize(previous, body, pvVec2(static_cast<float32>(i) + 0.5f, 0.0f));
        pvJoint* hinge = world->CreateJoint(&hingeDef);
        if (gearEvery > 0 && previousHinge != nullptr && i % gearEvery == 0) {
            pvGearJointDef gearDef;
            gearDef.joint1 = previousHinge;
            gearDef.joint2 = hinge;
            world->CreateJoint(&gearDef);
        }
        bodies->push_back(body);
        previous = body;
        previousHinge = hinge;
    }
    return world;
}

void DestroyRow(benchmark::State& state, int gearEvery) {
    const int count = static_cast<int>(state.range(0));
    std::vector<pvBody*> bodies;
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<pvWorld> world = BuildRow(count, gearEvery, &bodies);
        state.ResumeTiming();

        for (pvBody* body : bodies) {
            world->DestroyBody(body);
        }

        state.PauseTiming();
        if (world->GetJointCount() != 0 || world->GetBodyCount() != 0) {
            state.SkipWithError("bodies or joints were left");
        }
        world.reset();
        state.ResumeTiming();
    }
    state.SetComplexityN(count);
    state.counters["s/body"] = benchmark::Counter(static_cast<double>(count),
                                                   benchmark::Counter::kIsIterationInvariantRate |
                                                       benchmark::Counter::kInvert);
}

void BM_DestroyHingedBodies(benchmark::State& state) { DestroyRow(state, 0); }
void BM_DestroyHingedBodiesWithGears(benchmark::State& state) { DestroyRow(state, 10); }

BENCHMARK(BM_DestroyHingedBodies)
    ->Arg(4000)
    ->Arg(8000)
    ->Arg(16000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);
BENCHMARK(BM_DestroyHingedBodiesWithGears)
    ->Arg(4000)
    ->Arg(8000)
    ->Arg(16000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

}  // namespace
