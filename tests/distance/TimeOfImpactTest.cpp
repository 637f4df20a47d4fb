#include <gtest/gtest.h>

#include <cmath>

#include "collision/pvDistance.h"
#include "collision/pvTimeOfImpact.h"
#include "collision/shapes/pvCircleShape.h"
#include "collision/shapes/pvPolygonShape.h"
#include "distance/ConvexOracle.h"

namespace {

const float32 k_tolerance = 0.25f * pv_linearSlop;

pvSweep Sweep(pvVec2 c0, pvVec2 c, float32 a0 = 0.0f, float32 a = 0.0f, pvVec2 localCenter = pvVec2(0.0f, 0.0f)) {
    pvSweep s;
    s.localCenter = localCenter;
    s.c0 = c0;
    s.c = c;
    s.a0 = a0;
    s.a = a;
    s.alpha0 = 0.0f;
    return s;
}

pvSweep Still(pvVec2 c, float32 a = 0.0f) { return Sweep(c, c, a, a); }

pvTOIInput Input(const pvShape& a, const pvSweep& sweepA, const pvShape& b, const pvSweep& sweepB,
                 float32 tMax = 1.0f) {
    pvTOIInput input;
    input.proxyA.Set(&a, 0);
    input.proxyB.Set(&b, 0);
    input.sweepA = sweepA;
    input.sweepB = sweepB;
    input.tMax = tMax;
    return input;
}

pvTOIOutput Toi(const pvTOIInput& input) {
    pvTOIOutput out;
    pvTimeOfImpact(&out, input);
    return out;
}

// Distance of the two cores (no radii) when both sweeps are placed at time t.
float32 DistanceAt(const pvTOIInput& input, float32 t) {
    pvDistanceInput d;
    d.proxyA = input.proxyA;
    d.proxyB = input.proxyB;
    input.sweepA.GetTransform(&d.transformA, t);
    input.sweepB.GetTransform(&d.transformB, t);
    d.useRadii = false;
    pvSimplexCache cache;
    cache.count = 0;
    pvDistanceOutput out;
    pvDistance(&out, &cache, d);
    return out.distance;
}

pvPolygonShape Box(float32 hx, float32 hy) {
    pvPolygonShape p;
    p.SetAsBox(hx, hy);
    return p;
}

pvCircleShape Circle(float32 r) {
    pvCircleShape c;
    c.m_radius = r;
    c.m_p.SetZero();
    return c;
}

}  // namespace

TEST(TimeOfImpact, StartStatesAndSeparatedSweeps) {
    pvPolygonShape big = Box(1.0f, 1.0f);
    pvPolygonShape small = Box(0.5f, 0.5f);
    struct Case {
        const char* name;
        pvSweep sweepB;
        float32 tMax;
        pvTOIOutput::State state;
        float32 t;
    } cases[] = {
        {"overlapping at the start", Still(pvVec2(1.2f, 0.0f)), 1.0f, pvTOIOutput::e_overlapped, 0.0f},
        {"within target and tolerance at the start", Still(pvVec2(1.505f, 0.0f)), 1.0f, pvTOIOutput::e_touching,
         0.0f},
        {"passing far above", Sweep(pvVec2(-5.0f, 3.0f), pvVec2(5.0f, 3.0f)), 1.0f, pvTOIOutput::e_separated, 1.0f},
        {"separated reports tMax", Sweep(pvVec2(-5.0f, 3.0f), pvVec2(5.0f, 3.0f)), 0.5f,
         pvTOIOutput::e_separated, 0.5f},
        {"would hit only after tMax", Sweep(pvVec2(5.0f, 0.0f), pvVec2(-5.0f, 0.0f)), 0.2f,
         pvTOIOutput::e_separated, 0.2f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pvTOIOutput out = Toi(Input(big, Still(pvVec2(0.0f, 0.0f)), small, c.sweepB, c.tMax));
        EXPECT_EQ(out.state, c.state);
        EXPECT_EQ(out.t, c.t);
    }
}

TEST(TimeOfImpact, FastSquareStopsAtTargetSeparationFromStaticBox) {
    pvPolygonShape ground = Box(5.0f, 0.5f);
    pvPolygonShape bullet = Box(0.1f, 0.1f);
    pvTOIInput input = Input(ground, Still(pvVec2(0.0f, 0.0f)), bullet,
                             Sweep(pvVec2(0.3f, 10.0f), pvVec2(0.2f, -10.0f), 0.0f, 0.2f));
    pvTOIOutput out = Toi(input);
    ASSERT_EQ(out.state, pvTOIOutput::e_touching);
    EXPECT_GT(out.t, 0.0f);
    EXPECT_LT(out.t, 1.0f);
    // Both radii are 0.01, so the target is max(0.005, 0.02 - 0.015) = 0.005.
    EXPECT_NEAR(DistanceAt(input, out.t), 0.005f, k_tolerance);
}

TEST(TimeOfImpact, CirclesStopAtTheirRadiiLessThreeSlops) {
    pvCircleShape a = Circle(0.5f), b = Circle(0.5f);
    pvTOIInput input = Input(a, Still(pvVec2(0.0f, 0.0f)), b, Sweep(pvVec2(5.0f, 0.0f), pvVec2(-5.0f, 0.0f)));

    int32 calls = pv_toiCalls, iters = pv_toiIters, rootIters = pv_toiRootIters;
    pvTOIOutput out = Toi(input);
    ASSERT_EQ(out.state, pvTOIOutput::e_touching);
    // Target 1 - 0.015 = 0.985 between the centres, reached at t = (5 - 0.985) / 10.
    EXPECT_NEAR(out.t, 0.4015f, k_tolerance / 10.0f);
    EXPECT_NEAR(DistanceAt(input, out.t), 0.985f, k_tolerance);

    // One outer round; the root search misses with its first bisection and lands
    // with the secant step on the linear separation.
    EXPECT_EQ(pv_toiCalls, calls + 1);
    EXPECT_EQ(pv_toiIters, iters + 1);
    EXPECT_EQ(pv_toiRootIters, rootIters + 1);
    EXPECT_GE(pv_toiMaxIters, 1);
    EXPECT_GE(pv_toiMaxRootIters, 1);
}

TEST(TimeOfImpact, RootFoundAtTheFirstBisectionCountsNoRootIteration) {
    pvCircleShape a = Circle(0.5f), b = Circle(0.5f);
    // The centres are 0.985 apart at t = 0.5 exactly.
    float32 x0 = 0.985f + 4.0f;
    pvTOIInput input = Input(a, Still(pvVec2(0.0f, 0.0f)), b, Sweep(pvVec2(x0, 0.0f), pvVec2(x0 - 8.0f, 0.0f)));
    int32 rootIters = pv_toiRootIters;
    pvTOIOutput out = Toi(input);
    ASSERT_EQ(out.state, pvTOIOutput::e_touching);
    EXPECT_NEAR(out.t, 0.5f, 1e-6f);
    EXPECT_EQ(pv_toiRootIters, rootIters);
}

TEST(TimeOfImpact, LargeSweepAnglesAreNormalisedFirst) {
    // Near 1e5 rad floats are 0.0078 apart, so interpolating such angles directly
    // would jitter the plank; shifted by whole turns first, the sweep behaves like
    // its equivalent in [0, 2 pi).
    pvPolygonShape ground = Box(3.0f, 0.5f);
    pvPolygonShape plank = Box(1.0f, 0.1f);
    struct Case {
        const char* name;
        float32 a0;
    } cases[] = {
        {"100 rad", 100.0f},
        {"1e5 rad", 1.0e5f},
        {"-1e5 rad", -1.0e5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pvSweep big = Sweep(pvVec2(0.0f, 3.0f), pvVec2(0.0f, -1.0f), c.a0, c.a0 + 0.7f);
        pvSweep reduced = big;
        reduced.Normalize();
        ASSERT_GE(reduced.a0, 0.0f);
        ASSERT_LT(reduced.a0, 2.0f * pv_pi);
        pvTOIOutput atBig = Toi(Input(ground, Still(pvVec2(0.0f, 0.0f)), plank, big));
        pvTOIOutput atReduced = Toi(Input(ground, Still(pvVec2(0.0f, 0.0f)), plank, reduced));
        ASSERT_EQ(atBig.state, pvTOIOutput::e_touching);
        ASSERT_EQ(atReduced.state, pvTOIOutput::e_touching);
        EXPECT_NEAR(atBig.t, atReduced.t, 1e-6f);
    }
}

// Dense sampling of both sweeps against the reported time: the result may never
// come after the first sampled touch beyond the tolerance, and the shapes may
// never overlap at the reported time (fixed seed). Pure translations may be long
// (separation along a fixed axis is then exact); rotating sweeps move about as far
// as a body does in one step, as the world calls it. Over long rotating sweeps the
// test of the axis at tMax alone can miss a grazing pass, a known limit of
// conservative advancement.
TEST(TimeOfImpactProperty, NeverLaterThanSampledFirstTouchAndNeverOverlapping) {
    oracle::Random rng(77);
    const int k_samples = 2000;
    int touching = 0, separated = 0, failed = 0;
    for (int k = 0; k < 600; ++k) {
        pvPolygonShape polyA = oracle::RandomPolygon(rng);
        pvPolygonShape polyB = oracle::RandomPolygon(rng);
        pvCircleShape circle = Circle(float32(rng.Uniform(0.05, 0.5)));
        const pvShape* shapeB = (k % 5 == 4) ? static_cast<const pvShape*>(&circle) : &polyB;
        bool rotating = (k % 2) == 1;

        // A drifts (and turns a little); B crosses A's neighbourhood (turning as it goes).
        pvVec2 cA(float32(rng.Uniform(-0.5, 0.5)), float32(rng.Uniform(-0.5, 0.5)));
        pvVec2 dA(float32(rng.Uniform(-0.5, 0.5)), float32(rng.Uniform(-0.5, 0.5)));
        float32 aA = float32(rng.Uniform(-3.0, 3.0));
        double angle = rng.Uniform(0.0, 6.283185307);
        double reach = rotating ? rng.Uniform(1.0, 2.0) : rng.Uniform(3.5, 6.0);
        double miss = rotating ? 0.5 : 1.5;
        pvVec2 start(float32(reach * std::cos(angle)), float32(reach * std::sin(angle)));
        pvVec2 end(float32(-reach * std::cos(angle) + rng.Uniform(-miss, miss)),
                   float32(-reach * std::sin(angle) + rng.Uniform(-miss, miss)));
        float32 aB = float32(rng.Uniform(-3.0, 3.0));
        float32 turnA = rotating ? float32(rng.Uniform(-0.15, 0.15)) : 0.0f;
        float32 turnB = rotating ? float32(rng.Uniform(-0.3, 0.3)) : 0.0f;

        pvTOIInput input = Input(polyA, Sweep(cA, cA + dA, aA, aA + turnA, polyA.m_centroid), *shapeB,
                                 Sweep(start, end, aB, aB + turnB));

        float32 target = pvMax(pv_linearSlop, input.proxyA.m_radius + input.proxyB.m_radius - 3.0f * pv_linearSlop);

        auto oracleDistance = [&input](double t) {
            pvTransform xfA, xfB;
            input.sweepA.GetTransform(&xfA, float32(t));
            input.sweepB.GetTransform(&xfB, float32(t));
            return oracle::ConvexDistance(oracle::Place(xfA, input.proxyA.m_vertices, input.proxyA.m_count),
                                          oracle::Place(xfB, input.proxyB.m_vertices, input.proxyB.m_count));
        };
        if (oracleDistance(0.0) < target + 0.1) {
            continue;
        }

        double firstTouch = 2.0;  // none
        for (int i = 1; i <= k_samples; ++i) {
            double t = double(i) / k_samples;
            if (oracleDistance(t) < target - k_tolerance) {
                firstTouch = t;
                break;
            }
        }

        pvTOIOutput out = Toi(input);
        SCOPED_TRACE(testing::Message() << "case " << k << " state " << out.state << " t " << out.t << " first touch "
                                        << firstTouch);
        switch (out.state) {
            case pvTOIOutput::e_touching:
                ++touching;
                EXPECT_LE(out.t, firstTouch + 1e-6);
                EXPECT_NEAR(oracleDistance(out.t), target, k_tolerance + 1e-4);
                break;
            case pvTOIOutput::e_separated:
                ++separated;
                EXPECT_EQ(out.t, 1.0f);
                EXPECT_EQ(firstTouch, 2.0);
                break;
            case pvTOIOutput::e_failed:
                ++failed;
                EXPECT_LE(out.t, firstTouch + 1e-6);
                EXPECT_GT(oracleDistance(out.t), 0.0);
                break;
            default:
                ADD_FAILURE() << "unexpected state";
                break;
        }
    }
    EXPECT_GT(touching, 200);
    EXPECT_GT(separated, 10);
}
