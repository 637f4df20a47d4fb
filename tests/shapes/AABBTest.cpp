/*
 * Checks the axis-aligned box: its measures, validity, union, containment, overlap and ray cast.
 * Box and Ray build the inputs, and most tests run a table of named cases whose name is put in the
 * trace, so a failure shows which row broke. Shared boundaries count as contact throughout, and
 * the tables place values just on and just past them. The ray cast is tested twice, first on
 * hand-computed rays and then on random ones against an independent intersection with the four
 * sides.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "collision/pvAABB.h"
#include "ShapeTestSupport.h"

namespace {

// Takes the corners as given without sorting them, which lets the validity test build inverted
// boxes.
pvAABB Box(float32 lx, float32 ly, float32 ux, float32 uy) {
    pvAABB b;
    b.lowerBound.Set(lx, ly);
    b.upperBound.Set(ux, uy);
    return b;
}

// The ray covers p1 to p1 + maxFraction * (p2 - p1), so fractions are in units of the distance
// from p1 to p2 and may exceed 1.
pvRayCastInput Ray(pvVec2 p1, pvVec2 p2, float32 maxFraction) {
    pvRayCastInput input;
    input.p1 = p1;
    input.p2 = p2;
    input.maxFraction = maxFraction;
    return input;
}

}  // namespace

TEST(AABB, CenterExtentsAndPerimeter) {
    // The center is ((-1 + 3) / 2, (2 + 3) / 2) = (1, 2.5). Extents are half sizes, (2, 0.5),
    // while the perimeter uses full sizes: 2 * (4 + 1) = 10.
    pvAABB b = Box(-1.0f, 2.0f, 3.0f, 3.0f);
    EXPECT_EQ(b.GetCenter(), pvVec2(1.0f, 2.5f));
    EXPECT_EQ(b.GetExtents(), pvVec2(2.0f, 0.5f));
    EXPECT_EQ(b.GetPerimeter(), 10.0f);

    pvAABB point = Box(4.0f, 4.0f, 4.0f, 4.0f);
    EXPECT_EQ(point.GetExtents(), pvVec2(0.0f, 0.0f));
    EXPECT_EQ(point.GetPerimeter(), 0.0f);
}

TEST(AABB, IsValidNeedsOrderedFiniteBounds) {
    const float32 inf = std::numeric_limits<float32>::infinity();
    const float32 nan = std::numeric_limits<float32>::quiet_NaN();
    // Equal bounds are valid, so a box may shrink to a point. One inverted axis or one non-finite
    // number is enough to make it invalid.
    struct Case {
        const char* name;
        pvAABB box;
        bool valid;
    } cases[] = {
        {"ordinary", Box(0, 0, 1, 1), true},
        {"single point", Box(2, 2, 2, 2), true},
        {"inverted x", Box(1, 0, 0, 1), false},
        {"inverted y", Box(0, 1, 1, 0), false},
        {"nan bound", Box(0, nan, 1, 1), false},
        {"infinite bound", Box(-inf, 0, 1, 1), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.box.IsValid(), c.valid);
    }
}

TEST(AABB, CombineTakesComponentwiseBounds) {
    pvAABB a = Box(0, 0, 1, 1);
    pvAABB b = Box(-2, 0.5f, 0.5f, 3);
    pvAABB c;
    c.Combine(a, b);
    EXPECT_EQ(c.lowerBound, pvVec2(-2, 0));
    EXPECT_EQ(c.upperBound, pvVec2(1, 3));

    // The one-argument form grows the box in place and must agree with the two-argument form.
    a.Combine(b);
    EXPECT_EQ(a.lowerBound, c.lowerBound);
    EXPECT_EQ(a.upperBound, c.upperBound);
    EXPECT_TRUE(a.Contains(b));
}

TEST(AABB, ContainsCountsSharedBoundariesAsInside) {
    pvAABB outer = Box(0, 0, 4, 4);
    // Containment is not strict: a box contains itself, and an edge lying on the outer boundary is
    // still inside, but 0.001 beyond it is not.
    struct Case {
        const char* name;
        pvAABB inner;
        bool contained;
    } cases[] = {
        {"strictly inside", Box(1, 1, 2, 2), true},
        {"itself", Box(0, 0, 4, 4), true},
        {"touches lower-left", Box(0, 0, 1, 1), true},
        {"touches upper-right", Box(3, 3, 4, 4), true},
        {"sticks out left", Box(-0.001f, 1, 2, 2), false},
        {"sticks out top", Box(1, 1, 2, 4.001f), false},
        {"encloses", Box(-1, -1, 5, 5), false},
        {"disjoint", Box(5, 5, 6, 6), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(outer.Contains(c.inner), c.contained);
    }
}

TEST(AABB, OverlapCountsTouchingBoxes) {
    pvAABB a = Box(0, 0, 1, 1);
    struct Case {
        const char* name;
        pvAABB b;
        bool overlap;
    } cases[] = {
        {"overlapping", Box(0.5f, 0.5f, 2, 2), true},
        {"contained", Box(0.2f, 0.2f, 0.3f, 0.3f), true},
        {"touching right edge", Box(1, 0, 2, 1), true},
        {"touching top edge", Box(0, 1, 1, 2), true},
        {"touching corner", Box(1, 1, 2, 2), true},
        {"gap on x", Box(1.0001f, 0, 2, 1), false},
        {"gap on y", Box(0, -2, 1, -0.0001f), false},
        {"apart diagonally", Box(2, 2, 3, 3), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(pvTestOverlap(a, c.b), c.overlap);
        // Swapping the arguments must not change the answer.
        EXPECT_EQ(pvTestOverlap(c.b, a), c.overlap);
    }
}

TEST(AABB, RayCastFixedCases) {
    pvAABB box = Box(0, 0, 1, 1);
    // Fraction and normal are compared only on a hit, so the zeros in the rows that miss are
    // fillers. In "maxFraction beyond p2" the ray starts 2 below the box and p2 is 1 away, giving
    // fraction 2, which the limit of 3 allows. The diagonal ray enters both slabs at 0.5, exactly
    // at the corner (0, 0), and the x side's normal is expected. A ray starting inside counts as a
    // miss, but one starting on the boundary and heading in hits at 0.
    struct Case {
        const char* name;
        pvRayCastInput input;
        bool hit;
        float32 fraction;
        pvVec2 normal;
    } cases[] = {
        {"vertical from below", Ray({0.5f, -1}, {0.5f, 1}, 1), true, 0.5f, {0, -1}},
        {"starts inside", Ray({0.5f, 0.5f}, {0.5f, 2}, 1), false, 0, {0, 0}},
        {"from the right", Ray({3, 0.5f}, {-1, 0.5f}, 1), true, 0.5f, {1, 0}},
        {"from above", Ray({0.25f, 2}, {0.25f, 0}, 1), true, 0.5f, {0, 1}},
        {"from the left, diagonal", Ray({-1, -0.5f}, {1, 0.5f}, 1), true, 0.5f, {-1, 0}},
        {"stops short", Ray({0.5f, -1}, {0.5f, 1}, 0.4f), false, 0, {0, 0}},
        {"reaches at maxFraction", Ray({0.5f, -1}, {0.5f, 1}, 0.5f), true, 0.5f, {0, -1}},
        {"maxFraction beyond p2", Ray({0.5f, -2}, {0.5f, -1}, 3), true, 2, {0, -1}},
        {"parallel outside", Ray({-1, 2}, {2, 2}, 1), false, 0, {0, 0}},
        {"parallel along the slab", Ray({-1, 0.5f}, {2, 0.5f}, 1), true, 1.0f / 3.0f, {-1, 0}},
        {"pointing away", Ray({0.5f, -1}, {0.5f, -2}, 1), false, 0, {0, 0}},
        {"passes beside", Ray({-1, 1.5f}, {2, 1.2f}, 1), false, 0, {0, 0}},
        {"zero length outside", Ray({2, 2}, {2, 2}, 1), false, 0, {0, 0}},
        {"zero length inside", Ray({0.5f, 0.5f}, {0.5f, 0.5f}, 1), false, 0, {0, 0}},
        {"starts on the boundary", Ray({0, 0.5f}, {1, 0.5f}, 1), true, 0, {-1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pvRayCastOutput out;
        bool hit = box.RayCast(&out, c.input);
        // Stops at a wrong hit result, since `out` is meaningful only when both sides agree on a
        // hit.
        ASSERT_EQ(hit, c.hit);
        if (hit) {
            EXPECT_NEAR(out.fraction, c.fraction, 1e-6f);
            EXPECT_EQ(out.normal, c.normal);
        }
    }
}

// Compares the slab test with an exact intersection of the ray and the four sides.
TEST(AABB, RayCastMatchesSideIntersectionsOnRandomRays) {
    // The fixed seed gives the same rays on each run, so a reported iteration can be reproduced.
    TestRandom rng(20240611);
    int32 hits = 0, misses = 0;
    for (int32 iter = 0; iter < 4000; ++iter) {
        pvVec2 lower = rng.Vec(-5, 5);
        pvAABB box;
        box.lowerBound = lower;
        box.upperBound = lower + pvVec2(rng.Float(0.2f, 4), rng.Float(0.2f, 4));
        pvRayCastInput input = Ray(rng.Vec(-10, 10), rng.Vec(-10, 10), rng.Float(0.1f, 1.5f));

        DVec lo = D(box.lowerBound), up = D(box.upperBound);
        DVec p1 = D(input.p1), p2 = D(input.p2);
        const double margin = 1e-4;
        // The box is widened by the margin, so starts just outside a side are skipped along with
        // those inside.
        bool inside = lo.x - margin < p1.x && p1.x < up.x + margin && lo.y - margin < p1.y && p1.y < up.y + margin;
        if (inside) {
            continue;  // starting inside (or too close to a side to call) is covered by the fixed cases
        }
        // The sides run counterclockwise from the bottom, each with its outward normal.
        struct Side {
            DVec a, b;
            pvVec2 normal;
        } sides[4] = {
            {{lo.x, lo.y}, {up.x, lo.y}, {0, -1}},
            {{up.x, lo.y}, {up.x, up.y}, {1, 0}},
            {{up.x, up.y}, {lo.x, up.y}, {0, 1}},
            {{lo.x, up.y}, {lo.x, lo.y}, {-1, 0}},
        };
        // Stands for "no side hit". It exceeds any maxFraction used here (at most 1.5), so an
        // untouched value becomes an expected miss.
        double best = 1e300;
        pvVec2 bestNormal(0, 0);
        bool ambiguous = false;
        for (const Side& side : sides) {
            // `t` is the position along the ray and `s` the position along the side, which spans 0
            // to 1. Sides behind the start have a negative t and are dropped.
            double t, s;
            if (!RaySegment(p1, p2, side.a, side.b, &t, &s) || t < 0) {
                continue;
            }
            // Near a corner, rounding decides which side is hit or whether one is hit at all. This
            // is checked before the range of s, so near misses just past the end count too.
            if (std::fabs(s) < 1e-4 || std::fabs(s - 1) < 1e-4) {
                ambiguous = true;  // through a corner
            }
            if (s >= 0 && s <= 1 && t < best) {
                best = t;
                bestNormal = side.normal;
            }
        }
        // A hit right at the end of the ray could also go either way in float32, so it is not
        // judged.
        if (ambiguous || std::fabs(best - input.maxFraction) < 1e-4) {
            continue;
        }
        bool expectHit = best <= input.maxFraction;

        pvRayCastOutput out;
        bool hit = box.RayCast(&out, input);
        ASSERT_EQ(hit, expectHit) << "iteration " << iter;
        if (hit) {
            ++hits;
            // The tolerance grows with the fraction, as the rounding error does.
            EXPECT_NEAR(out.fraction, best, 1e-4 * (1 + best));
            EXPECT_EQ(out.normal, bestNormal);
        } else {
            ++misses;
        }
    }
    // Guards against a run in which nearly all rays were skipped or all fell on one side.
    EXPECT_GT(hits, 200);
    EXPECT_GT(misses, 200);
}
