// The velocity iterations on a lone stack of boxes. Every contact of a stack shares a body
// with the one solved before it, so each waits for the last to finish: the time per contact
// and iteration is the length of one contact's dependency chain, the floor at which a scene
// whose solving order is one long chain (a settled pyramid) runs.
#include <benchmark/benchmark.h>

#include "pivex.h"

namespace {

void BM_VelocityChain(benchmark::State& state) {
    const int boxes = static_cast<int>(state.range(0));
    const int32 velocityIterations = 8;

    pvWorld world(pvVec2(0.0f, -10.0f));
    world.SetAllowSleeping(false);
    pvBodyDef groundDef;
    pvBody* ground = world.CreateBody(&groundDef);
    pvEdgeShape edge;
    edge.Set(pvVec2(-20.0f, 0.0f), pvVec2(20.0f, 0.0f));
    ground->CreateFixture(&edge, 0.0f);

    pvPolygonShape box;
    box.SetAsBox(0.5f, 0.5f);
    pvFixtureDef fixtureDef;
    fixtureDef.shape = &box;
    fixtureDef.density = 5.0f;
    fixtureDef.friction = 0.6f;
    for (int i = 0; i < boxes; ++i) {
        pvBodyDef bodyDef;
        bodyDef.type = pv_dynamicBody;
        bodyDef.position.Set(0.0f, 0.5f + static_cast<float32>(i));
        world.CreateBody(&bodyDef)->CreateFixture(&fixtureDef);
    }
    for (int i = 0; i < 10; ++i) {
        world.Step(1.0f / 60.0f, velocityIterations, 3);
    }

    double velocityMs = 0.0;
    for (auto _ : state) {
        world.Step(1.0f / 60.0f, velocityIterations, 3);
        velocityMs += world.GetProfile().solveVelocity;
    }

    // The stack must still stand (one touching contact per box) for the figure to mean a chain.
    int touching = 0;
    for (pvContact* c = world.GetContactList(); c != nullptr; c = c->GetNext()) {
        touching += c->IsTouching() ? 1 : 0;
    }
    if (touching != boxes) {
        state.SkipWithError("the stack fell: the contacts no longer form one chain");
        return;
    }
    double contactIterations =
        static_cast<double>(state.iterations()) * velocityIterations * static_cast<double>(touching);
    state.counters["velocity ns/contact/iteration"] = benchmark::Counter(velocityMs * 1.0e6 / contactIterations);
}

// A 40-box stack stands well past the 300 steps timed here.
BENCHMARK(BM_VelocityChain)->Arg(40)->Iterations(300)->Unit(benchmark::kMicrosecond);

}  // namespace
