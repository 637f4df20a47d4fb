// Narrow-phase cost per call: polygon against polygon in the configurations a
// world meets most (resting face to face, a corner in a face, apart), and an edge
// of a chain against a box.
#include <benchmark/benchmark.h>

#include <cmath>

#include "collision/pvCollision.h"
#include "collision/shapes/pvEdgeShape.h"
#include "collision/shapes/pvPolygonShape.h"

namespace {

pvTransform At(float32 x, float32 y, float32 angle) {
    pvTransform xf;
    xf.Set(pvVec2(x, y), angle);
    return xf;
}

pvPolygonShape Octagon(float32 radius) {
    pvVec2 points[8];
    for (int i = 0; i < 8; ++i) {
        float32 angle = 2.0f * pv_pi * float32(i) / 8.0f;
        points[i].Set(radius * std::cos(angle), radius * std::sin(angle));
    }
    pvPolygonShape shape;
    shape.Set(points, 8);
    return shape;
}

// range(0) selects the configuration: 0 boxes resting face to face, 1 a tilted box's
// corner in a face, 2 two octagons overlapping, 3 boxes apart (early out).
void BM_CollidePolygons(benchmark::State& state) {
    pvPolygonShape box;
    box.SetAsBox(0.5f, 0.5f);
    pvPolygonShape octagon = Octagon(0.5f);
    const pvPolygonShape* a = &box;
    const pvPolygonShape* b = &box;
    pvTransform xfA = At(0.0f, 0.0f, 0.0f), xfB;
    switch (state.range(0)) {
        case 0:
            xfB = At(0.1f, 0.995f, 0.0f);
            state.SetLabel("boxes face to face");
            break;
        case 1:
            xfA = At(0.0f, 0.0f, 0.6f);
            xfB = At(0.13f, 1.19f, 0.0f);
            state.SetLabel("corner into face");
            break;
        case 2:
            a = &octagon;
            b = &octagon;
            xfB = At(0.7f, 0.5f, 0.3f);
            state.SetLabel("octagons overlapping");
            break;
        default:
            xfB = At(3.0f, 0.5f, 0.3f);
            state.SetLabel("apart");
            break;
    }
    pvManifold manifold;
    for (auto _ : state) {
        pvCollidePolygons(&manifold, a, xfA, b, xfB);
        benchmark::DoNotOptimize(manifold);
    }
}
BENCHMARK(BM_CollidePolygons)->DenseRange(0, 3);

void BM_CollideEdgeAndPolygon(benchmark::State& state) {
    pvEdgeShape edge;
    edge.Set(pvVec2(0.0f, 0.0f), pvVec2(1.0f, 0.0f));
    edge.m_vertex0.Set(-1.0f, 0.0f);
    edge.m_vertex3.Set(2.0f, 0.0f);
    edge.m_hasVertex0 = true;
    edge.m_hasVertex3 = true;
    pvPolygonShape box;
    box.SetAsBox(0.5f, 0.5f);
    pvTransform xfA = At(0.0f, 0.0f, 0.0f);
    pvTransform xfB = At(0.6f, 0.495f, 0.05f);
    pvManifold manifold;
    for (auto _ : state) {
        pvCollideEdgeAndPolygon(&manifold, &edge, xfA, &box, xfB);
        benchmark::DoNotOptimize(manifold);
    }
}
BENCHMARK(BM_CollideEdgeAndPolygon);

}  // namespace
