// GJK distance per call, cold (empty simplex cache) and warm (the cache of the
// previous call for the same pair), and one time-of-impact query of a fast box.
#include <benchmark/benchmark.h>

#include <cmath>

#include "collision/pvDistance.h"
#include "collision/pvTimeOfImpact.h"
#include "collision/shapes/pvCircleShape.h"
#include "collision/shapes/pvPolygonShape.h"

namespace {

pvTransform At(float32 x, float32 y, float32 angle) {
    pvTransform xf;
    xf.Set(pvVec2(x, y), angle);
    return xf;
}

// The radius is the distance to the corners, which lie 45 degrees apart starting at (radius, 0).
// With 0.5 the flat sides are only about 0.46 from the centre.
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

// range(0): 0 box and box apart, 1 octagon and octagon apart, 2 box and circle apart,
// 3 boxes overlapping. range(1): 0 cold cache, 1 warm cache.
void BM_Distance(benchmark::State& state) {
    pvPolygonShape box;
    box.SetAsBox(0.5f, 0.5f);
    pvPolygonShape octagon = Octagon(0.5f);
    pvCircleShape circle;
    circle.m_radius = 0.5f;
    circle.m_p.SetZero();

    pvDistanceInput input;
    input.transformA = At(0.0f, 0.0f, 0.0f);
    // Turned by 0.4 rad, a box reaches about 0.655 to each side, so B starts near x = 1.045 while
    // A ends at 0.5. The smaller reach of the octagon and the circle leaves them apart as well.
    input.transformB = At(1.7f, 0.6f, 0.4f);
    input.useRadii = true;
    input.proxyA.Set(&box, 0);
    switch (state.range(0)) {
        case 0:
            input.proxyB.Set(&box, 0);
            state.SetLabel("box-box apart");
            break;
        case 1:
            // Replaces the box put in proxyA before the switch.
            input.proxyA.Set(&octagon, 0);
            input.proxyB.Set(&octagon, 0);
            state.SetLabel("octagon-octagon apart");
            break;
        case 2:
            input.proxyB.Set(&circle, 0);
            state.SetLabel("box-circle apart");
            break;
        default:
            input.proxyB.Set(&box, 0);
            // B's centre moves close enough that the point (0.4, 0.3) lies inside both boxes.
            input.transformB = At(0.6f, 0.3f, 0.4f);
            state.SetLabel("box-box overlapping");
            break;
    }
    bool warm = state.range(1) != 0;

    pvSimplexCache cache;
    // The count must be zero before the first call, as no earlier result exists. A warm run
    // therefore has one cold call at its start.
    cache.count = 0;
    pvDistanceOutput output;
    for (auto _ : state) {
        if (!warm) {
            cache.count = 0;
        }
        pvDistance(&output, &cache, input);
        benchmark::DoNotOptimize(output);
    }
}
BENCHMARK(BM_Distance)->ArgsProduct({{0, 1, 2, 3}, {0, 1}});

void BM_TimeOfImpact(benchmark::State& state) {
    pvPolygonShape ground;
    ground.SetAsBox(5.0f, 0.5f);
    pvPolygonShape bullet;
    bullet.SetAsBox(0.25f, 0.25f);

    pvTOIInput input;
    input.proxyA.Set(&ground, 0);
    input.proxyB.Set(&bullet, 0);
    input.sweepA.localCenter.SetZero();
    input.sweepA.c0.SetZero();
    input.sweepA.c.SetZero();
    // Start and end pose are equal, so the ground stays still through the sweep.
    input.sweepA.a0 = input.sweepA.a = 0.0f;
    input.sweepA.alpha0 = 0.0f;
    input.sweepB.localCenter.SetZero();
    input.sweepB.c0.Set(0.2f, 3.0f);
    // The centre falls from y = 3 to y = -3, straight through the ground whose top is at 0.5, so
    // the boxes overlap at neither end. With the half-radian turn they first touch at roughly 0.37
    // of the sweep.
    input.sweepB.c.Set(0.3f, -3.0f);
    input.sweepB.a0 = 0.0f;
    input.sweepB.a = 0.5f;
    input.sweepB.alpha0 = 0.0f;
    input.tMax = 1.0f;

    pvTOIOutput output;
    for (auto _ : state) {
        pvTimeOfImpact(&output, input);
        benchmark::DoNotOptimize(output);
    }
}
BENCHMARK(BM_TimeOfImpact);

}  // namespace
