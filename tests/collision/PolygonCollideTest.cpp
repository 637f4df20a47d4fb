/*
 * Tests polygon collision from the clipping step up to world-space contact points and the matching
 * of contacts between two manifolds. Fixed configurations pin down exact local points and feature
 * ids, since those ids are what pvGetPointStates later uses to recognise a contact. The choice of
 * reference polygon is checked against a separate double-precision face search. World manifold
 * tests feed the output of the collision routines into pvWorldManifold::Initialize with the same
 * transforms and radii, because a manifold holds only local data.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "collision/pvCollision.h"
#include "collision/shapes/pvCircleShape.h"
#include "collision/shapes/pvPolygonShape.h"

namespace {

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

const uint8 V = pvContactFeature::e_vertex;
const uint8 F = pvContactFeature::e_face;

// A plain aggregate, so table rows can brace-initialise it. The order is both indices, then both
// types: {2, 0, F, V} is face 2 of A against vertex 0 of B.
struct Feature {
    uint8 indexA, indexB, typeA, typeB;
};

void ExpectFeature(const pvContactID& id, const Feature& f) {
    EXPECT_EQ(id.cf.indexA, f.indexA);
    EXPECT_EQ(id.cf.indexB, f.indexB);
    EXPECT_EQ(id.cf.typeA, f.typeA);
    EXPECT_EQ(id.cf.typeB, f.typeB);
}

// The index 7 for A differs from the 9 that the tests pass as the clipping vertex, so an id
// carried over from the input can be told from one made at the crossing.
pvClipVertex Clip(float32 x, float32 y, uint8 indexB) {
    pvClipVertex c;
    c.v.Set(x, y);
    c.id.key = 0;
    c.id.cf.indexA = 7;
    c.id.cf.indexB = indexB;
    c.id.cf.typeA = F;
    c.id.cf.typeB = V;
    return c;
}

// The largest separation of any face of P against R, by exhaustive search in double precision.
double MaxFaceSeparation(const pvPolygonShape& P, const pvTransform& xfP, const pvPolygonShape& R,
                         const pvTransform& xfR) {
    // Starts below any real separation so that the first face always replaces it. A positive
    // result means some face of P separates the shapes; a negative one is the overlap along P's
    // best face.
    double best = -1e300;
    for (int32 i = 0; i < P.m_count; ++i) {
        double nx = double(xfP.q.c) * P.m_normals[i].x - double(xfP.q.s) * P.m_normals[i].y;
        double ny = double(xfP.q.s) * P.m_normals[i].x + double(xfP.q.c) * P.m_normals[i].y;
        double vx = double(xfP.q.c) * P.m_vertices[i].x - double(xfP.q.s) * P.m_vertices[i].y + xfP.p.x;
        double vy = double(xfP.q.s) * P.m_vertices[i].x + double(xfP.q.c) * P.m_vertices[i].y + xfP.p.y;
        // For one face the nearest vertex of R decides, so the smallest signed distance is kept
        // here and the largest of these is taken over the faces.
        double least = 1e300;
        for (int32 j = 0; j < R.m_count; ++j) {
            double rx = double(xfR.q.c) * R.m_vertices[j].x - double(xfR.q.s) * R.m_vertices[j].y + xfR.p.x;
            double ry = double(xfR.q.s) * R.m_vertices[j].x + double(xfR.q.c) * R.m_vertices[j].y + xfR.p.y;
            least = std::min(least, (rx - vx) * nx + (ry - vy) * ny);
        }
        best = std::max(best, least);
    }
    return best;
}

// Both keys are set whatever the count, so a slot past pointCount still holds a key. The rows with
// a count of 0 or 1 thus also check that such slots are ignored.
pvManifold WithKeys(int32 count, uint32 key0, uint32 key1) {
    pvManifold m;
    m.pointCount = count;
    m.points[0].id.key = key0;
    m.points[1].id.key = key1;
    return m;
}

}  // namespace

TEST(ClipSegmentToLine, KeepsInsidePointsInOrderAndAddsTheCrossing) {
    pvClipVertex in[2] = {Clip(0.0f, 0.0f, 3), Clip(2.0f, 0.0f, 4)};
    // A point is inside when dot(normal, v) - offset is at most 0. For the second row the
    // distances are -0.5 and 1.5, so the crossing lies 0.5 / 2 = 0.25 of the way along, at x =
    // 0.5.
    struct Case {
        const char* name;
        pvVec2 normal;
        float32 offset;
        int32 count;
        float32 x0, x1;
    } cases[] = {
        {"both inside", pvVec2(1.0f, 0.0f), 5.0f, 2, 0.0f, 2.0f},
        {"second outside", pvVec2(1.0f, 0.0f), 0.5f, 2, 0.0f, 0.5f},
        {"both outside", pvVec2(1.0f, 0.0f), -1.0f, 0, 0.0f, 0.0f},
        {"second on the line counts as inside", pvVec2(1.0f, 0.0f), 2.0f, 2, 0.0f, 2.0f},
        {"first on the line counts as inside", pvVec2(-1.0f, 0.0f), 0.0f, 2, 0.0f, 2.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pvClipVertex out[2];
        int32 n = pvClipSegmentToLine(out, in, c.normal, c.offset, 9);
        ASSERT_EQ(n, c.count);
        if (n == 2) {
            EXPECT_FLOAT_EQ(out[0].v.x, c.x0);
            EXPECT_FLOAT_EQ(out[1].v.x, c.x1);
            EXPECT_EQ(out[0].id.key, in[0].id.key);
        }
    }

    // With the first point outside, the kept second point comes first, then the crossing,
    // whose feature is (vertexIndexA, vertex) against (first input's indexB, face).
    pvClipVertex out[2];
    // The distances are 1.5 for the first point and -0.5 for the second, so the crossing is 0.75
    // of the way from x = 0 to x = 2, at 1.5.
    int32 n = pvClipSegmentToLine(out, in, pvVec2(-1.0f, 0.0f), -1.5f, 9);
    ASSERT_EQ(n, 2);
    EXPECT_EQ(out[0].id.key, in[1].id.key);
    EXPECT_FLOAT_EQ(out[1].v.x, 1.5f);
    ExpectFeature(out[1].id, Feature{9, 3, V, F});
}

TEST(CollidePolygons, KnownConfigurationsGiveTheirFeatureIds) {
    pvPolygonShape unit = Box(0.5f, 0.5f);
    // A small diamond whose two lower faces are equally anti-parallel to a horizontal face.
    pvVec2 diamondPoints[4] = {pvVec2(0.01f, 0.0f), pvVec2(0.0f, 0.01f), pvVec2(-0.01f, 0.0f), pvVec2(0.0f, -0.01f)};
    pvPolygonShape diamond;
    diamond.Set(diamondPoints, 4);
    // The expected ids name diamond vertices 2 and 3, so the order in which Set stores the points
    // has to be confirmed before they mean anything.
    ASSERT_EQ(diamond.m_vertices[3], pvVec2(0.0f, -0.01f));
    struct Point {
        pvVec2 localPoint;
        Feature feature;
    };
    // In the offset row A's side plane is at x = 0.5, pushed out by the combined radius 0.02 to
    // 0.52. In B's frame that is 0.52 - 0.8 = -0.28, and the id names A's vertex 2 against B's
    // face 0. In the corner row A's corner is at about (0.130, 0.695), some 0.005 past B's bottom
    // at 0.69. Points are stored in the frame of the polygon that is not the reference.
    struct Case {
        const char* name;
        const pvPolygonShape* b;
        pvTransform xfA, xfB;
        pvManifold::Type type;
        pvVec2 localNormal, localPoint;
        int32 pointCount;
        Point points[2];
    } cases[] = {
        {"face to face, equal separations keep A as reference", &unit, At(0.0f, 0.0f), At(0.0f, 0.99f),
         pvManifold::e_faceA, pvVec2(0.0f, 1.0f), pvVec2(0.0f, 0.5f), 2,
         {{pvVec2(-0.5f, -0.5f), {2, 0, F, V}}, {pvVec2(0.5f, -0.5f), {2, 1, F, V}}}},
        {"offset boxes, side plane cuts the incident edge", &unit, At(0.0f, 0.0f), At(0.8f, 0.99f),
         pvManifold::e_faceA, pvVec2(0.0f, 1.0f), pvVec2(0.0f, 0.5f), 2,
         {{pvVec2(-0.5f, -0.5f), {2, 0, F, V}}, {pvVec2(-0.28f, -0.5f), {2, 0, V, F}}}},
        {"corner of A into the face of B: B is reference, features swapped", &unit, At(0.0f, 0.0f, 0.6f),
         At(0.13f, 1.19f), pvManifold::e_faceB, pvVec2(0.0f, -1.0f), pvVec2(0.0f, -0.5f), 1,
         {{pvVec2(0.5f, 0.5f), {2, 0, V, F}}, {pvVec2(), {0, 0, 0, 0}}}},
        {"equally anti-parallel incident faces: the first one wins", &diamond, At(0.0f, 0.0f), At(0.0f, 0.505f),
         pvManifold::e_faceA, pvVec2(0.0f, 1.0f), pvVec2(0.0f, 0.5f), 2,
         {{pvVec2(-0.01f, 0.0f), {2, 2, F, V}}, {pvVec2(0.0f, -0.01f), {2, 3, F, V}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pvManifold m;
        pvCollidePolygons(&m, &unit, c.xfA, c.b, c.xfB);
        ASSERT_EQ(m.pointCount, c.pointCount);
        EXPECT_EQ(m.type, c.type);
        EXPECT_NEAR(m.localNormal.x, c.localNormal.x, 1e-6f);
        EXPECT_NEAR(m.localNormal.y, c.localNormal.y, 1e-6f);
        EXPECT_NEAR(m.localPoint.x, c.localPoint.x, 1e-6f);
        EXPECT_NEAR(m.localPoint.y, c.localPoint.y, 1e-6f);
        // Only the filled points are compared; the second entry of the one-point row is a
        // placeholder.
        for (int32 i = 0; i < c.pointCount; ++i) {
            SCOPED_TRACE(i);
            EXPECT_NEAR(m.points[i].localPoint.x, c.points[i].localPoint.x, 1e-5f);
            EXPECT_NEAR(m.points[i].localPoint.y, c.points[i].localPoint.y, 1e-5f);
            ExpectFeature(m.points[i].id, c.points[i].feature);
        }
    }
}

TEST(CollidePolygons, ReferenceSwitchesToBOnlyWhenClearlyBetter) {
    // A small box A tilted by theta under a wide plank B: B's bottom face sees A's
    // corner, while A's tilted top face sees the plank's far corner and so separates
    // more deeply as theta grows. B becomes the reference only past the hysteresis
    // sepB > 0.98 sepA + 0.001, i.e. from theta of about 0.00075 on.
    pvPolygonShape a = Box(0.5f, 0.5f);
    pvPolygonShape b = Box(2.0f, 0.5f);
    int faceA = 0, faceB = 0;
    // Tilts run from 0 to 0.004 in steps of 0.0001, so the switch near 0.00075 falls between two
    // steps, with several on each side.
    for (int i = 0; i <= 40; ++i) {
        float32 theta = 0.0001f * float32(i);
        SCOPED_TRACE(testing::Message() << "theta " << theta);
        pvTransform xfA = At(0.0f, 0.0f, theta);
        // This is the height of A's upper right corner after the tilt. Placing B's bottom 0.005
        // below it holds B's separation at -0.005 for every theta, while A's falls by about 1.5 *
        // theta. At theta = 0.001 A has about -0.0065, giving a threshold near -0.0054, which B
        // beats.
        float32 top = 0.5f * (std::cos(theta) + std::sin(theta));
        pvTransform xfB = At(0.0f, top + 0.5f - 0.005f);
        double sepA = MaxFaceSeparation(a, xfA, b, xfB);
        double sepB = MaxFaceSeparation(b, xfB, a, xfA);
        double margin = sepB - (0.98 * sepA + 0.001);
        if (std::fabs(margin) < 2e-5) {
            continue;  // too close to the boundary to call in single precision
        }
        pvManifold m;
        pvCollidePolygons(&m, &a, xfA, &b, xfB);
        ASSERT_GE(m.pointCount, 1);
        EXPECT_EQ(m.type, margin > 0.0 ? pvManifold::e_faceB : pvManifold::e_faceA);
        (m.type == pvManifold::e_faceA ? faceA : faceB) += 1;
    }
    // These counts keep the test from passing when the loop has skipped its cases or seen only one
    // of the two outcomes.
    EXPECT_GT(faceA, 3);
    EXPECT_GT(faceB, 3);
}

TEST(WorldManifold, PointsLieMidwayBetweenTheSurfaces) {
    pvPolygonShape unit = Box(0.5f, 0.5f);
    pvManifold m;
    pvCollidePolygons(&m, &unit, At(0.0f, 0.0f), &unit, At(0.0f, 0.99f));
    ASSERT_EQ(m.pointCount, 2);
    pvWorldManifold wm;
    wm.Initialize(&m, At(0.0f, 0.0f), unit.m_radius, At(0.0f, 0.99f), unit.m_radius);
    EXPECT_NEAR(wm.normal.x, 0.0f, 1e-6f);
    EXPECT_NEAR(wm.normal.y, 1.0f, 1e-6f);
    // Surfaces at y = 0.5 + 0.01 (A) and 0.49 - 0.01 (B): midway is 0.495.
    EXPECT_NEAR(wm.points[0].x, -0.5f, 1e-6f);
    EXPECT_NEAR(wm.points[0].y, 0.495f, 1e-6f);
    EXPECT_NEAR(wm.points[1].x, 0.5f, 1e-6f);
    EXPECT_NEAR(wm.points[1].y, 0.495f, 1e-6f);

    // With B as reference the world normal still points from A to B.
    pvCollidePolygons(&m, &unit, At(0.0f, 0.0f, 0.6f), &unit, At(0.13f, 1.19f));
    ASSERT_EQ(m.type, pvManifold::e_faceB);
    // The manifold's own normal is B's downward face normal (0, -1), so Initialize has to reverse
    // it to get the upward result expected here.
    wm.Initialize(&m, At(0.0f, 0.0f, 0.6f), unit.m_radius, At(0.13f, 1.19f), unit.m_radius);
    EXPECT_NEAR(wm.normal.x, 0.0f, 1e-6f);
    EXPECT_NEAR(wm.normal.y, 1.0f, 1e-6f);
}

TEST(WorldManifold, CircleCasesAndEmptyManifold) {
    pvCircleShape circle;
    circle.m_radius = 0.5f;
    circle.m_p.SetZero();
    pvManifold m;

    // With centres 0.8 apart, A's surface is at y = 0.5 and B's at 0.8 - 0.5 = 0.3, which puts the
    // midpoint at 0.4. Coincident centres give no direction, so a fixed normal is used; the
    // surface points (0.5, 0) and (-0.5, 0) then average to the origin.
    struct Case {
        const char* name;
        pvVec2 pB;
        pvVec2 normal;
        pvVec2 point;
    } cases[] = {
        {"apart along y", pvVec2(0.0f, 0.8f), pvVec2(0.0f, 1.0f), pvVec2(0.0f, 0.4f)},
        {"coincident centres use (1, 0)", pvVec2(0.0f, 0.0f), pvVec2(1.0f, 0.0f), pvVec2(0.0f, 0.0f)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pvCollideCircles(&m, &circle, At(0.0f, 0.0f), &circle, At(c.pB.x, c.pB.y));
        ASSERT_EQ(m.pointCount, 1);
        pvWorldManifold wm;
        wm.Initialize(&m, At(0.0f, 0.0f), 0.5f, At(c.pB.x, c.pB.y), 0.5f);
        EXPECT_NEAR(wm.normal.x, c.normal.x, 1e-6f);
        EXPECT_NEAR(wm.normal.y, c.normal.y, 1e-6f);
        EXPECT_NEAR(wm.points[0].x, c.point.x, 1e-6f);
        EXPECT_NEAR(wm.points[0].y, c.point.y, 1e-6f);
    }

    // An empty manifold leaves the record as it was.
    pvCollideCircles(&m, &circle, At(0.0f, 0.0f), &circle, At(5.0f, 0.0f));
    ASSERT_EQ(m.pointCount, 0);
    pvWorldManifold wm;
    // These values could not come from this configuration, so any write by Initialize would be
    // noticed.
    wm.normal.Set(7.0f, 8.0f);
    wm.points[0].Set(9.0f, 10.0f);
    wm.Initialize(&m, At(0.0f, 0.0f), 0.5f, At(5.0f, 0.0f), 0.5f);
    EXPECT_EQ(wm.normal, pvVec2(7.0f, 8.0f));
    EXPECT_EQ(wm.points[0], pvVec2(9.0f, 10.0f));
}

TEST(PointStates, MatchPointsByKey) {
    // s1 describes the points of m1 and s2 those of m2. In the first row key 5 is gone from m2 and
    // is removed, key 7 is in both and persists although its slot changes, and key 9 is new and is
    // added. Slots without a point get the null state.
    struct Case {
        const char* name;
        pvManifold m1, m2;
        pvPointState s1[2], s2[2];
    } cases[] = {
        {"one persists, one leaves, one arrives", WithKeys(2, 5, 7), WithKeys(2, 7, 9),
         {pv_removeState, pv_persistState}, {pv_persistState, pv_addState}},
        {"all new", WithKeys(0, 0, 0), WithKeys(1, 3, 0), {pv_nullState, pv_nullState},
         {pv_addState, pv_nullState}},
        {"all gone", WithKeys(2, 1, 2), WithKeys(0, 0, 0), {pv_removeState, pv_removeState},
         {pv_nullState, pv_nullState}},
        {"swapped order persists", WithKeys(2, 1, 2), WithKeys(2, 2, 1), {pv_persistState, pv_persistState},
         {pv_persistState, pv_persistState}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The starting values are states that no row expects in that array: add never occurs in
        // s1, nor remove in s2. A slot left unwritten, even one that should become null, therefore
        // fails.
        pvPointState s1[2] = {pv_addState, pv_addState}, s2[2] = {pv_removeState, pv_removeState};
        pvGetPointStates(s1, s2, &c.m1, &c.m2);
        EXPECT_EQ(s1[0], c.s1[0]);
        EXPECT_EQ(s1[1], c.s1[1]);
        EXPECT_EQ(s2[0], c.s2[0]);
        EXPECT_EQ(s2[1], c.s2[1]);
    }
}
