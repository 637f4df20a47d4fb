/*
 * Exercises the GJK distance query in three steps: what a proxy takes from a shape, what the
 * solver returns and caches for pairs worked out by hand, and how its answers compare with the
 * brute-force oracle over random pairs. Small helpers turn two placed shapes into a query input
 * and run it with the caller's simplex cache or an empty one. A cache carries state between
 * queries, so its count must be set before the first one, and each run rewrites it. A polygon's
 * proxy points into the shape itself, so shapes must outlive the inputs built from them.
 */
#include <gtest/gtest.h>

#include "collision/pvDistance.h"
#include "collision/shapes/pvChainShape.h"
#include "collision/shapes/pvCircleShape.h"
#include "collision/shapes/pvEdgeShape.h"
#include "collision/shapes/pvPolygonShape.h"
#include "distance/ConvexOracle.h"

namespace {

pvCircleShape Circle(float32 radius, pvVec2 center = pvVec2(0.0f, 0.0f)) {
    pvCircleShape c;
    c.m_radius = radius;
    c.m_p = center;
    return c;
}

// Takes half extents: Box(1, 0.5) is 2 wide and 1 high, centred on the local origin.
pvPolygonShape Box(float32 hx, float32 hy) {
    pvPolygonShape p;
    p.SetAsBox(hx, hy);
    return p;
}

pvTransform At(float32 x, float32 y, float32 angle = 0.0f) {
    pvTransform xf;
    xf.Set(pvVec2(x, y), angle);
    return xf;
}

// Uses child 0 of both shapes. Returning the input by value relies on proxies staying valid when
// copied, which CopyOfBufferedProxyPointsAtItsOwnBuffer checks.
pvDistanceInput Input(const pvShape& a, const pvTransform& xfA, const pvShape& b, const pvTransform& xfB,
                      bool useRadii) {
    pvDistanceInput input;
    input.proxyA.Set(&a, 0);
    input.proxyB.Set(&b, 0);
    input.transformA = xfA;
    input.transformB = xfB;
    input.useRadii = useRadii;
    return input;
}

pvDistanceOutput Solve(const pvDistanceInput& input, pvSimplexCache* cache) {
    pvDistanceOutput output;
    pvDistance(&output, cache, input);
    return output;
}

pvDistanceOutput Solve(const pvDistanceInput& input) {
    pvSimplexCache cache;
    // A count of zero means there is no simplex to start from, so the fields left unset do not
    // matter.
    cache.count = 0;
    return Solve(input, &cache);
}

}  // namespace

TEST(DistanceProxy, TakesTheVerticesAndRadiusOfEachShapeKind) {
    pvCircleShape circle = Circle(0.7f, pvVec2(1.0f, 2.0f));
    pvPolygonShape box = Box(1.0f, 2.0f);
    pvEdgeShape edge;
    edge.Set(pvVec2(-1.0f, 0.5f), pvVec2(3.0f, 0.25f));
    // Set by hand so that the expected radius does not depend on the edge's default.
    edge.m_radius = 0.03f;

    struct Case {
        const char* name;
        const pvShape* shape;
        int32 count;
        float32 radius;
        pvVec2 first, last;
    } cases[] = {
        {"circle is its centre", &circle, 1, 0.7f, pvVec2(1.0f, 2.0f), pvVec2(1.0f, 2.0f)},
        {"polygon is its vertex list", &box, 4, pv_polygonRadius, pvVec2(-1.0f, -2.0f), pvVec2(-1.0f, 2.0f)},
        {"edge is its segment", &edge, 2, 0.03f, pvVec2(-1.0f, 0.5f), pvVec2(3.0f, 0.25f)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pvDistanceProxy proxy;
        proxy.Set(c.shape, 0);
        ASSERT_EQ(proxy.GetVertexCount(), c.count);
        EXPECT_EQ(proxy.m_radius, c.radius);
        EXPECT_EQ(proxy.GetVertex(0), c.first);
        EXPECT_EQ(proxy.GetVertex(c.count - 1), c.last);
    }
}

// Child i of a chain spans vertices i and i + 1. A loop of 4 stores 5 vertices, the last repeating
// the first, so child 3 runs from (0, 1) back to (0, 0) without wrapping its index.
TEST(DistanceProxy, LastChildOfLoopUsesTheRepeatedFirstVertex) {
    pvVec2 v[4] = {pvVec2(0.0f, 0.0f), pvVec2(1.0f, 0.0f), pvVec2(1.0f, 1.0f), pvVec2(0.0f, 1.0f)};
    pvChainShape loop;
    loop.CreateLoop(v, 4);
    ASSERT_EQ(loop.m_count, 5);

    pvDistanceProxy proxy;
    proxy.Set(&loop, 3);
    ASSERT_EQ(proxy.GetVertexCount(), 2);
    EXPECT_EQ(proxy.GetVertex(0), loop.m_vertices[3]);
    EXPECT_EQ(proxy.GetVertex(1), loop.m_vertices[4]);
    EXPECT_EQ(proxy.GetVertex(1), v[0]);
    EXPECT_EQ(proxy.m_radius, loop.m_radius);
}

// Guards against a copied chain or edge proxy pointing at the buffer of the proxy it was copied from.
TEST(DistanceProxy, CopyOfBufferedProxyPointsAtItsOwnBuffer) {
    pvEdgeShape edge;
    edge.Set(pvVec2(-1.0f, 0.0f), pvVec2(1.0f, 0.0f));
    pvDistanceInput input;
    {
        // The source proxy dies at the end of this block, so a copy still pointing at its buffer
        // would dangle by the time the checks below read it.
        pvDistanceProxy local;
        local.Set(&edge, 0);
        input.proxyA = local;
        pvDistanceProxy copy(local);
        EXPECT_EQ(copy.m_vertices, copy.m_buffer);
    }
    EXPECT_EQ(input.proxyA.m_vertices, input.proxyA.m_buffer);
    EXPECT_EQ(input.proxyA.GetVertex(1), pvVec2(1.0f, 0.0f));

    // The opposite case: a polygon's proxy refers to the shape's own vertex array, and a copy must
    // keep that pointer instead of switching to its own buffer.
    pvPolygonShape box = Box(1.0f, 1.0f);
    pvDistanceProxy polygonProxy;
    polygonProxy.Set(&box, 0);
    pvDistanceProxy polygonCopy = polygonProxy;
    EXPECT_EQ(polygonCopy.m_vertices, box.m_vertices);
}

// Pins the tie rule, since the chosen index decides which simplex is built. For +x the dot
// products are -0.5, 0.5, 0.5, -0.5, so vertex 1 wins because a later equal value does not replace
// it.
TEST(DistanceProxy, SupportTakesTheFirstOfEqualMaxima) {
    pvPolygonShape box = Box(0.5f, 0.5f);  // vertices (-,-) (+,-) (+,+) (-,+)
    pvDistanceProxy proxy;
    proxy.Set(&box, 0);
    struct Case {
        const char* name;
        pvVec2 d;
        int32 index;
    } cases[] = {
        {"+x ties vertices 1 and 2", pvVec2(1.0f, 0.0f), 1},
        {"+y ties vertices 2 and 3", pvVec2(0.0f, 1.0f), 2},
        {"-x ties vertices 0 and 3", pvVec2(-1.0f, 0.0f), 0},
        {"diagonal picks the corner", pvVec2(-1.0f, 1.0f), 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(proxy.GetSupport(c.d), c.index);
    }
}

// The centres are 3 apart, so taking off both radii leaves 3 - 1 - 1 = 1, and each witness point
// moves one radius from its centre towards the other: x = 0 + 1 and x = 3 - 1.
TEST(Distance, UnitCirclesThreeApartWithAndWithoutRadii) {
    pvCircleShape a = Circle(1.0f), b = Circle(1.0f);
    struct Case {
        const char* name;
        bool useRadii;
        float32 distance;
        pvVec2 pointA, pointB;
    } cases[] = {
        {"radii taken off", true, 1.0f, pvVec2(1.0f, 0.0f), pvVec2(2.0f, 0.0f)},
        {"centre to centre", false, 3.0f, pvVec2(0.0f, 0.0f), pvVec2(3.0f, 0.0f)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pvDistanceOutput out = Solve(Input(a, At(0.0f, 0.0f), b, At(3.0f, 0.0f), c.useRadii));
        EXPECT_FLOAT_EQ(out.distance, c.distance);
        EXPECT_FLOAT_EQ(out.pointA.x, c.pointA.x);
        EXPECT_FLOAT_EQ(out.pointA.y, c.pointA.y);
        EXPECT_FLOAT_EQ(out.pointB.x, c.pointB.x);
        EXPECT_FLOAT_EQ(out.pointB.y, c.pointB.y);
    }
}

// The centres are sqrt(1.5² + 0.5²), about 1.58, apart, less than the radii's sum of 2. The
// distance is then exactly zero and both witness points become the midpoint of the centres, (0.75,
// 0.25).
TEST(Distance, OverlappingRoundedShapesMeetAtTheMidpoint) {
    pvCircleShape a = Circle(1.0f), b = Circle(1.0f);
    pvDistanceOutput out = Solve(Input(a, At(0.0f, 0.0f), b, At(1.5f, 0.5f), true));
    EXPECT_EQ(out.distance, 0.0f);
    EXPECT_EQ(out.pointA, out.pointB);
    EXPECT_FLOAT_EQ(out.pointA.x, 0.75f);
    EXPECT_FLOAT_EQ(out.pointA.y, 0.25f);
}

// B's centre (0.7, 0.3) lies inside A, so the shapes overlap even without radii. GJK then ends
// with a triangle around the origin of the difference of the two shapes, which the cache reports
// as a count of 3.
TEST(Distance, OverlappingBoxesEndOnATriangleWithEqualWitnessPoints) {
    pvPolygonShape a = Box(1.0f, 1.0f), b = Box(0.5f, 0.5f);
    pvSimplexCache cache;
    cache.count = 0;
    pvDistanceOutput out = Solve(Input(a, At(0.0f, 0.0f), b, At(0.7f, 0.3f, 0.4f), false), &cache);
    EXPECT_EQ(cache.count, 3);
    EXPECT_EQ(out.pointA, out.pointB);
    EXPECT_EQ(out.distance, 0.0f);
}

TEST(Distance, WarmCacheFinishesInOneIterationAndCountersGrow) {
    pvPolygonShape a = Box(1.0f, 0.5f), b = Box(0.5f, 0.5f);
    pvDistanceInput input = Input(a, At(0.0f, 0.0f), b, At(3.0f, 1.2f, 0.3f), false);
    pvSimplexCache cache;
    cache.count = 0;

    // The counters are globals that other queries advance too, so the test compares growth from
    // here. The maximum is a running one and can only be bounded from below.
    int32 calls = pv_gjkCalls, iters = pv_gjkIters;
    pvDistanceOutput first = Solve(input, &cache);
    EXPECT_EQ(pv_gjkCalls, calls + 1);
    EXPECT_EQ(pv_gjkIters, iters + first.iterations);
    EXPECT_GE(pv_gjkMaxIters, first.iterations);
    // The cold run must take several iterations, otherwise the warm run below would show no
    // saving.
    EXPECT_GT(first.iterations, 1);

    pvDistanceOutput second = Solve(input, &cache);
    EXPECT_EQ(pv_gjkCalls, calls + 2);
    EXPECT_LE(second.iterations, 1);
    EXPECT_FLOAT_EQ(second.distance, first.distance);
}

TEST(Distance, CachedSimplexIsKeptOnlyWhileItsMetricStaysWithinAFactorOfTwo) {
    // Segment A along x against the point B above its middle: the true simplex is the
    // pair (A0, B0), (A1, B0) with metric |w1 - w2| = 2.
    pvEdgeShape edge;
    edge.Set(pvVec2(-1.0f, 0.0f), pvVec2(1.0f, 0.0f));
    pvCircleShape point = Circle(0.0f);
    pvDistanceInput input = Input(edge, At(0.0f, 0.0f), point, At(0.0f, 2.0f), false);

    // The solver recomputes the metric from the cached indices, here 2, and compares it with the
    // stored one. It is dropped above twice the stored value (2 > 2 * 0.99 = 1.98) or below half
    // of it (2 < 4.01 / 2 = 2.005); equality at either limit keeps it.
    struct Case {
        const char* name;
        float32 metric;
        int32 iterations;  // 1: the cached simplex was used; 2: it was dropped and GJK started from (0, 0)
    } cases[] = {
        {"true metric is kept", 2.0f, 1},
        {"doubled exactly is still kept", 1.0f, 1},
        {"more than doubled is dropped", 0.99f, 2},
        {"halved exactly is still kept", 4.0f, 1},
        {"more than halved is dropped", 4.01f, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pvSimplexCache cache;
        cache.count = 2;
        cache.metric = c.metric;
        cache.indexA[0] = 0;
        cache.indexB[0] = 0;
        cache.indexA[1] = 1;
        cache.indexB[1] = 0;
        pvDistanceOutput out = Solve(input, &cache);
        EXPECT_EQ(out.iterations, c.iterations);
        EXPECT_FLOAT_EQ(out.distance, 2.0f);
        EXPECT_EQ(cache.count, 2);
        // The cache is rewritten with the metric of the final simplex, whether the old one was
        // used or dropped.
        EXPECT_FLOAT_EQ(cache.metric, 2.0f);
    }

    // A cached simplex of two equal vertices has a zero metric and is dropped too.
    pvSimplexCache degenerate;
    // Stored and recomputed metrics are both zero, so the factor-of-two rule alone would accept
    // this pair; a separate check for a vanishing metric has to reject it.
    degenerate.count = 2;
    degenerate.metric = 0.0f;
    degenerate.indexA[0] = degenerate.indexA[1] = 0;
    degenerate.indexB[0] = degenerate.indexB[1] = 0;
    EXPECT_EQ(Solve(input, &degenerate).iterations, 2);
}

// A cache whose count or vertex indices do not fit the proxies was only asserted and read past
// the vertex lists in release; it is ignored and the search starts afresh.
TEST(Distance, ACacheThatDoesNotFitTheProxiesIsIgnored) {
    pvPolygonShape a = Box(1.0f, 0.5f), b = Box(0.5f, 0.5f);
    pvDistanceInput input = Input(a, At(0.0f, 0.0f), b, At(3.0f, 1.2f, 0.3f), false);
    pvSimplexCache fresh;
    fresh.count = 0;
    // Reference from a cold start. The comparisons below are exact because an ignored cache must
    // lead through the very same steps.
    const pvDistanceOutput expected = Solve(input, &fresh);
    struct Case {
        const char* name;
        uint16 count;
        uint8 indexA, indexB;
    } cases[] = {
        {"count above three", 200, 0, 0},
        {"index beyond proxy A", 2, 4, 0},
        {"index beyond proxy B", 3, 1, 255},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pvSimplexCache cache;
        cache.metric = 1.0f;
        cache.count = c.count;
        // Every slot first gets indices valid for the boxes, whose vertices are 0 to 3, so that
        // each case has a single thing wrong.
        for (int i = 0; i < 3; ++i) {
            cache.indexA[i] = static_cast<uint8>(i);
            cache.indexB[i] = 0;
        }
        // The case's indices go into the last slot in use: slot 1 for a count of 2, slot 2 for a
        // count of 3. A check of the first slot alone would miss them. For a count of 200 they go
        // into slot 0 and are valid, leaving only the count wrong.
        cache.indexA[c.count > 3 ? 0 : c.count - 1] = c.indexA;
        cache.indexB[c.count > 3 ? 0 : c.count - 1] = c.indexB;
        pvDistanceOutput out = Solve(input, &cache);
        EXPECT_EQ(out.distance, expected.distance);
        EXPECT_EQ(out.pointA, expected.pointA);
        EXPECT_EQ(out.pointB, expected.pointB);
        EXPECT_EQ(out.iterations, expected.iterations);
        EXPECT_LE(cache.count, 3);
    }
}

// GJK against every vertex-edge distance of random convex pairs (fixed seed).
TEST(DistanceProperty, MatchesBruteForceOverRandomConvexPairs) {
    // All draws come from this one generator, so adding or reordering a draw changes every case
    // after it.
    oracle::Random rng(20240601);
    // Counted by the distance without radii, so a pair that overlaps only through its radii counts
    // as separated.
    int overlapping = 0, separated = 0;
    for (int k = 0; k < 3000; ++k) {
        pvPolygonShape polyA = oracle::RandomPolygon(rng);
        pvPolygonShape polyB = oracle::RandomPolygon(rng);
        pvCircleShape circle = Circle(float32(rng.Uniform(0.0, 0.5)));
        pvEdgeShape edge;
        // The first end has a negative x and the second does not, so the edge cannot collapse to a
        // point.
        edge.Set(pvVec2(float32(rng.Uniform(-1.0, 0.0)), float32(rng.Uniform(-1.0, 1.0))),
                 pvVec2(float32(rng.Uniform(0.0, 1.0)), float32(rng.Uniform(-1.0, 1.0))));
        const pvShape* shapeB = &polyB;
        // Kinds 0 and 1 keep the second polygon. As useRadii follows the parity of k, polygon
        // pairs run both ways, circles without radii and edges with them.
        int kind = k % 4;
        if (kind == 2) {
            shapeB = &circle;
        } else if (kind == 3) {
            shapeB = &edge;
        }

        pvTransform xfA = oracle::RandomTransform(rng, 1.0);
        pvTransform xfB = oracle::RandomTransform(rng, 3.0);
        bool useRadii = (k % 2) == 1;
        pvDistanceInput input = Input(polyA, xfA, *shapeB, xfB, useRadii);
        pvDistanceOutput out = Solve(input);

        // The oracle works on the proxies' vertices alone, placed in the world in double
        // precision; radii are accounted for afterwards.
        std::vector<oracle::Point> A = oracle::Place(xfA, input.proxyA.m_vertices, input.proxyA.m_count);
        std::vector<oracle::Point> B = oracle::Place(xfB, input.proxyB.m_vertices, input.proxyB.m_count);
        double expected = oracle::ConvexDistance(A, B);
        double radii = input.proxyA.m_radius + input.proxyB.m_radius;
        SCOPED_TRACE(testing::Message() << "case " << k << " expected " << expected);

        ASSERT_LE(out.iterations, 20);
        if (useRadii) {
            // For example, a distance of 0.5 with radii summing to 0.2 gives 0.3, while one of 0.1
            // is clamped to 0.
            double rounded = std::max(0.0, expected - radii);
            EXPECT_NEAR(out.distance, rounded, 2e-4 + 1e-4 * rounded);
            // Within 1e-3 of touching, rounding may put the solver on either side, so the witness
            // points are checked only outside that band.
            if (rounded > 1e-3) {
                // The witness points lie on the rounded surfaces.
                oracle::Point pA = {out.pointA.x, out.pointA.y}, pB = {out.pointB.x, out.pointB.y};
                EXPECT_NEAR(oracle::DistanceToSet(pA, A), input.proxyA.m_radius, 2e-4);
                EXPECT_NEAR(oracle::DistanceToSet(pB, B), input.proxyB.m_radius, 2e-4);
            } else if (expected - radii < -1e-3) {
                EXPECT_EQ(out.distance, 0.0f);
                EXPECT_EQ(out.pointA, out.pointB);
            }
        } else {
            EXPECT_NEAR(out.distance, expected, 2e-4 + 1e-4 * expected);
            oracle::Point pA = {out.pointA.x, out.pointA.y}, pB = {out.pointB.x, out.pointB.y};
            EXPECT_LT(oracle::DistanceToSet(pA, A), 2e-4);
            EXPECT_LT(oracle::DistanceToSet(pB, B), 2e-4);
            // Both sides come from the solver's own output, so they must agree more closely than
            // either does with the oracle.
            EXPECT_NEAR(oracle::Length(oracle::Sub(pB, pA)), out.distance, 1e-5);
        }
        (expected == 0.0 ? overlapping : separated) += 1;
    }
    // Both outcomes must be well represented for the comparison to mean anything.
    EXPECT_GT(overlapping, 300);
    EXPECT_GT(separated, 300);
}
