/*
 * Checks an edge shape's construction, its neighbour flags, bounding box, mass and ray casts.
 * Fixed cases pin down the boundary behaviour, such as end points, parallel rays and degenerate
 * edges, and a random test then compares the shape with a segment intersection computed in double
 * precision. In both, the normal is expected on the side the ray comes from, whichever way the
 * edge runs. Each test sets up its own edge and transform, so the tests do not depend on one
 * another.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "collision/shapes/pvEdgeShape.h"
#include "ShapeTestSupport.h"

namespace {

pvTransform Identity() {
    pvTransform xf;
    xf.SetIdentity();
    return xf;
}

}  // namespace

TEST(Edge, ConstructsWithSkinRadiusAndNoNeighbours) {
    pvEdgeShape e;
    EXPECT_EQ(e.GetType(), pvShape::e_edge);
    EXPECT_EQ(e.m_radius, pv_polygonRadius);
    EXPECT_FALSE(e.m_hasVertex0);
    EXPECT_FALSE(e.m_hasVertex3);
    EXPECT_EQ(e.m_vertex0, pvVec2(0, 0));
    EXPECT_EQ(e.m_vertex3, pvVec2(0, 0));
    EXPECT_EQ(e.GetChildCount(), 1);
}

TEST(Edge, SetClearsNeighbourFlagsButKeepsTheirCoordinates) {
    pvEdgeShape e;
    e.m_vertex0.Set(-5, 1);
    e.m_vertex3.Set(5, 1);
    e.m_hasVertex0 = true;
    e.m_hasVertex3 = true;
    // The neighbours are filled in beforehand so that a reset would show. Because their
    // coordinates outlive Set, only the flags tell whether they are meant to be used.
    e.Set(pvVec2(-1, 0), pvVec2(1, 0));
    EXPECT_EQ(e.m_vertex1, pvVec2(-1, 0));
    EXPECT_EQ(e.m_vertex2, pvVec2(1, 0));
    EXPECT_FALSE(e.m_hasVertex0);
    EXPECT_FALSE(e.m_hasVertex3);
    EXPECT_EQ(e.m_vertex0, pvVec2(-5, 1));
    EXPECT_EQ(e.m_vertex3, pvVec2(5, 1));
}

TEST(Edge, HasNoInsideAndNoMass) {
    pvEdgeShape e;
    e.Set(pvVec2(0, 0), pvVec2(2, 0));
    EXPECT_FALSE(e.TestPoint(Identity(), pvVec2(1, 0)));
    EXPECT_FALSE(e.TestPoint(Identity(), pvVec2(0, 0)));
    pvMassData md;
    // The density is non-zero, so the zero mass comes from the shape having no area. The centre is
    // still defined, as the midpoint of the two ends.
    e.ComputeMass(&md, 5);
    EXPECT_EQ(md.mass, 0.0f);
    EXPECT_EQ(md.I, 0.0f);
    EXPECT_EQ(md.center, pvVec2(1, 0));
}

TEST(Edge, AabbIncludesTheSkinRadius) {
    pvEdgeShape e;
    e.Set(pvVec2(0, 0), pvVec2(2, 1));
    pvTransform xf;
    // The half turn and shift take (0, 0) to (1, 1) and (2, 1) to (-1, 0). The tight box is
    // therefore x -1 to 1 and y 0 to 1, and the extra 0.01 is the skin radius.
    xf.Set(pvVec2(1, 1), pv_pi);
    pvAABB box;
    e.ComputeAABB(&box, xf, 0);
    EXPECT_NEAR(box.lowerBound.x, -1.01f, 1e-5f);
    EXPECT_NEAR(box.lowerBound.y, -0.01f, 1e-5f);
    EXPECT_NEAR(box.upperBound.x, 1.01f, 1e-5f);
    EXPECT_NEAR(box.upperBound.y, 1.01f, 1e-5f);
}

TEST(Edge, RayCastFixedCases) {
    pvTransform rotated;
    rotated.Set(pvVec2(0, 0), 0.5f * pv_pi);  // the edge (-1,0)-(1,0) becomes (0,-1)-(0,1)
    // Swapping the vertices leaves the normal unchanged, as the first and third rows show. The end
    // point counts as a hit, while collinear rays and zero-length edges are misses. A ray starting
    // on the edge hits at fraction 0 with the normal against its direction.
    struct Case {
        const char* name;
        pvVec2 v1, v2;
        pvTransform xf;
        pvVec2 p1, p2;
        float32 maxFraction;
        bool hit;
        float32 fraction;
        pvVec2 normal;
    } cases[] = {
        {"from below", {-1, 0}, {1, 0}, Identity(), {0, -1}, {0, 1}, 1, true, 0.5f, {0, -1}},
        {"from above faces the start", {-1, 0}, {1, 0}, Identity(), {0.5f, 2}, {0.5f, -2}, 1, true, 0.5f, {0, 1}},
        {"reversed edge from below", {1, 0}, {-1, 0}, Identity(), {0, -1}, {0, 1}, 1, true, 0.5f, {0, -1}},
        {"rotated into world", {-1, 0}, {1, 0}, rotated, {-2, 0.5f}, {2, 0.5f}, 1, true, 0.5f, {-1, 0}},
        {"rotated, from the right", {-1, 0}, {1, 0}, rotated, {2, 0}, {-2, 0}, 1, true, 0.5f, {1, 0}},
        {"beyond the end", {-1, 0}, {1, 0}, Identity(), {1.5f, -1}, {1.5f, 1}, 1, false, 0, {0, 0}},
        {"at the end point", {-1, 0}, {1, 0}, Identity(), {1, -1}, {1, 1}, 1, true, 0.5f, {0, -1}},
        {"stops short", {-1, 0}, {1, 0}, Identity(), {0, -1}, {0, 1}, 0.49f, false, 0, {0, 0}},
        {"behind the start", {-1, 0}, {1, 0}, Identity(), {0, 1}, {0, 2}, 1, false, 0, {0, 0}},
        {"parallel", {-1, 0}, {1, 0}, Identity(), {-2, 0.5f}, {2, 0.5f}, 1, false, 0, {0, 0}},
        {"collinear", {-1, 0}, {1, 0}, Identity(), {-2, 0}, {2, 0}, 1, false, 0, {0, 0}},
        {"zero-length edge", {0.5f, 0}, {0.5f, 0}, Identity(), {0.5f, -1}, {0.5f, 1}, 1, false, 0, {0, 0}},
        {"starts on the edge", {-1, 0}, {1, 0}, Identity(), {0, 0}, {0, 1}, 1, true, 0, {0, -1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pvEdgeShape e;
        e.Set(c.v1, c.v2);
        pvRayCastInput input{c.p1, c.p2, c.maxFraction};
        pvRayCastOutput out;
        bool hit = e.RayCast(&out, input, c.xf, 0);
        ASSERT_EQ(hit, c.hit);
        if (hit) {
            EXPECT_NEAR(out.fraction, c.fraction, 1e-6f);
            EXPECT_NEAR(out.normal.x, c.normal.x, 1e-6f);
            EXPECT_NEAR(out.normal.y, c.normal.y, 1e-6f);
        }
    }
}

// Segment-segment intersection in double precision against the shape, under random transforms.
TEST(Edge, RayCastMatchesSegmentIntersectionOnRandomRays) {
    TestRandom rng(5);
    int32 hits = 0, misses = 0;
    for (int32 iter = 0; iter < 4000; ++iter) {
        pvEdgeShape e;
        e.Set(rng.Vec(-3, 3), rng.Vec(-3, 3));
        pvTransform xf = RandomTransform(rng, 4);
        pvRayCastInput input{rng.Vec(-8, 8), rng.Vec(-8, 8), rng.Float(0.1f, 1.5f)};

        DVec a = D(pvMul(xf, e.m_vertex1)), b = D(pvMul(xf, e.m_vertex2));
        DVec p1 = D(input.p1), p2 = D(input.p2);
        double t, s;
        bool meets = RaySegment(p1, p2, a, b, &t, &s);
        // t is the position along the ray and s along the edge. Values near a limit are skipped
        // because float rounding could tip them either way. The check of meets comes first so that
        // t and s are read only when an intersection was found.
        if (!meets || std::fabs(s) < 1e-4 || std::fabs(s - 1) < 1e-4 || std::fabs(t) < 1e-4 ||
            std::fabs(t - input.maxFraction) < 1e-4) {
            continue;
        }
        bool expectHit = t >= 0 && t <= input.maxFraction && s >= 0 && s <= 1;

        pvRayCastOutput out;
        bool hit = e.RayCast(&out, input, xf, 0);
        ASSERT_EQ(hit, expectHit) << "iteration " << iter;
        if (hit) {
            ++hits;
            EXPECT_NEAR(out.fraction, t, 1e-4);
            // Unit, perpendicular to the edge and facing the ray's start.
            DVec edge = DSub(b, a);
            double len = std::sqrt(edge.x * edge.x + edge.y * edge.y);
            EXPECT_NEAR(out.normal.Length(), 1.0f, 1e-5f);
            // Dividing by the edge length makes the tolerance one on the angle, so long edges are
            // not judged more strictly than short ones.
            EXPECT_NEAR((out.normal.x * edge.x + out.normal.y * edge.y) / len, 0, 1e-4);
            DVec hitPoint{p1.x + t * (p2.x - p1.x), p1.y + t * (p2.y - p1.y)};
            DVec back = DSub(p1, hitPoint);
            // A positive dot product means the normal faces the start. Rays with t near 0 were
            // skipped above, so back is not vanishingly short unless the ray itself is.
            EXPECT_GT(out.normal.x * back.x + out.normal.y * back.y, 0);
        } else {
            ++misses;
        }
    }
    // Ensures that the skipped rays leave enough of both outcomes to make the comparison
    // meaningful.
    EXPECT_GT(hits, 200);
    EXPECT_GT(misses, 200);
}
