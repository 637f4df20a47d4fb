/*
 * Checks how an edge collides with a box, both through the manifold and through the state that
 * pvEPCollider holds after Collide. The manifold tests cover which side is hit, the contact reach,
 * and whether the edge or a box face becomes the reference. The collider tests read the chosen
 * side, normal, limits and transformed polygon directly, which the manifold does not expose.
 * Neighbour vertices matter throughout: they narrow the normals a contact may use, so the same
 * segment can behave differently alone and inside a chain. The edge stays at the identity
 * transform except where the frame change itself is tested.
 */
#include <gtest/gtest.h>

#include "collision/pvCollision.h"
#include "collision/pvEPCollider.h"
#include "collision/shapes/pvEdgeShape.h"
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

pvEdgeShape Edge(pvVec2 v1, pvVec2 v2) {
    pvEdgeShape e;
    e.Set(v1, v2);
    return e;
}

// Builds a chain segment: v1 and v2 are the colliding edge, while v0 and v3 are only its
// neighbours. The argument order follows the chain, so the edge itself is the middle pair. Both
// flags must be set for the neighbours to count.
pvEdgeShape Edge(pvVec2 v0, pvVec2 v1, pvVec2 v2, pvVec2 v3) {
    pvEdgeShape e;
    e.Set(v1, v2);
    e.m_vertex0 = v0;
    e.m_vertex3 = v3;
    e.m_hasVertex0 = true;
    e.m_hasVertex3 = true;
    return e;
}

const uint8 V = pvContactFeature::e_vertex;
const uint8 F = pvContactFeature::e_face;

void ExpectFeature(const pvContactID& id, uint8 indexA, uint8 indexB, uint8 typeA, uint8 typeB) {
    EXPECT_EQ(id.cf.indexA, indexA);
    EXPECT_EQ(id.cf.indexB, indexB);
    EXPECT_EQ(id.cf.typeA, typeA);
    EXPECT_EQ(id.cf.typeB, typeB);
}

}  // namespace

TEST(CollideEdgeAndPolygon, IsolatedEdgeCollidesOnBothSides) {
    // For the edge (-5, 0)-(5, 0), N1 = (0, -1): a box above is on the back side.
    pvEdgeShape edge = Edge(pvVec2(-5.0f, 0.0f), pvVec2(5.0f, 0.0f));
    pvPolygonShape box = Box(0.5f, 0.5f);
    // The reference face runs in opposite directions on the two sides, so localPoint is the edge's
    // second vertex for the box above and its first for the box below. Box vertices 0 and 1 are
    // the bottom corners, 2 and 3 the top ones.
    struct Case {
        const char* name;
        float32 y;
        pvVec2 localNormal;
        pvVec2 localPoint;
        uint8 incident0, incident1;  // box vertices that touch
    } cases[] = {
        {"box above, back side", 0.495f, pvVec2(0.0f, 1.0f), pvVec2(5.0f, 0.0f), 0, 1},
        {"box below, front side", -0.495f, pvVec2(0.0f, -1.0f), pvVec2(-5.0f, 0.0f), 2, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pvManifold m;
        // The box overlaps the edge line by 0.005 and spans x from 0 to 1, far from the edge's
        // ends at -5 and 5. Both touching corners therefore survive the clipping unchanged and
        // keep their vertex ids.
        pvCollideEdgeAndPolygon(&m, &edge, At(0.0f, 0.0f), &box, At(0.5f, c.y));
        ASSERT_EQ(m.pointCount, 2);
        EXPECT_EQ(m.type, pvManifold::e_faceA);
        EXPECT_EQ(m.localNormal, c.localNormal);
        EXPECT_EQ(m.localPoint, c.localPoint);
        ExpectFeature(m.points[0].id, 0, c.incident0, F, V);
        ExpectFeature(m.points[1].id, 0, c.incident1, F, V);
        // With the edge as reference, contact points are stored in the box's frame, which is why
        // they compare directly with its own vertices.
        EXPECT_NEAR(m.points[0].localPoint.x, box.m_vertices[c.incident0].x, 1e-6f);
        EXPECT_NEAR(m.points[0].localPoint.y, box.m_vertices[c.incident0].y, 1e-6f);
    }
}

TEST(CollideEdgeAndPolygon, ContactRadiusIsFixedWhateverTheShapesRadii) {
    // The third and fourth rows are the telling ones. Summed radii of 0.8 would easily bridge a
    // gap of 0.025, and summed radii of 0 would miss one of 0.015, yet the results match those for
    // the default radii.
    struct Case {
        const char* name;
        float32 edgeRadius, polygonRadius;
        float32 gap;
        int32 pointCount;
    } cases[] = {
        {"default radii, gap within 0.02", pv_polygonRadius, pv_polygonRadius, 0.015f, 2},
        {"default radii, gap beyond 0.02", pv_polygonRadius, pv_polygonRadius, 0.025f, 0},
        {"large radii do not widen the reach", 0.5f, 0.3f, 0.025f, 0},
        {"zero radii do not narrow the reach", 0.0f, 0.0f, 0.015f, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pvEdgeShape edge = Edge(pvVec2(-5.0f, 0.0f), pvVec2(5.0f, 0.0f));
        edge.m_radius = c.edgeRadius;
        pvPolygonShape box = Box(0.5f, 0.5f);
        box.m_radius = c.polygonRadius;
        pvManifold m;
        // The box's half height is 0.5, so its bottom lies exactly at the gap above the edge.
        pvCollideEdgeAndPolygon(&m, &edge, At(0.0f, 0.0f), &box, At(0.0f, 0.5f + c.gap));
        EXPECT_EQ(m.pointCount, c.pointCount);
    }
}

// A box sliding along collinear chain segments must not catch on the joint: its
// side face would be the best polygon axis at the joint, but the neighbours keep
// it out of the admissible cone. An isolated edge has no such protection.
TEST(CollideEdgeAndPolygon, ChainCornerDoesNotSnagBox) {
    pvPolygonShape box = Box(0.5f, 0.5f);
    // The box's right face is 0.003 past the joint at x = 1 and its bottom 0.005 deep.
    pvTransform xfB = At(1.003f - 0.5f, 0.5f - 0.005f);
    // For the segment alone the edge separates by -0.005 and the box's right face by 1 - 1.003 =
    // -0.003. That beats the switching threshold 0.98 * -0.005 + 0.001 = -0.0039, so the box face
    // becomes the reference. With neighbours the right face is not admissible and the normal stays
    // (0, 1).
    struct Case {
        const char* name;
        pvEdgeShape edge;
        pvManifold::Type type;
    } cases[] = {
        {"next segment of a straight chain", Edge(pvVec2(0.0f, 0.0f), pvVec2(1.0f, 0.0f), pvVec2(2.0f, 0.0f),
                                                   pvVec2(3.0f, 0.0f)),
         pvManifold::e_faceA},
        {"same segment without neighbours", Edge(pvVec2(1.0f, 0.0f), pvVec2(2.0f, 0.0f)), pvManifold::e_faceB},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pvManifold m;
        pvCollideEdgeAndPolygon(&m, &c.edge, At(0.0f, 0.0f), &box, xfB);
        ASSERT_GE(m.pointCount, 1);
        EXPECT_EQ(m.type, c.type);
        if (c.type == pvManifold::e_faceA) {
            EXPECT_EQ(m.localNormal, pvVec2(0.0f, 1.0f));
        }
    }

    // Straight chain: convex1 (cross product 0 counts) but not convex2; both limits
    // are the collision normal.
    pvEPCollider collider;
    pvManifold m;
    // Calling the collider directly leaves its working state readable afterwards. The box is above
    // the edge, so the back side is chosen and the normal is the upward one.
    collider.Collide(&m, &cases[0].edge, At(0.0f, 0.0f), &box, xfB);
    EXPECT_FALSE(collider.m_front);
    EXPECT_EQ(collider.m_normal, pvVec2(0.0f, 1.0f));
    EXPECT_EQ(collider.m_lowerLimit, collider.m_normal);
    EXPECT_EQ(collider.m_upperLimit, collider.m_normal);
    EXPECT_EQ(collider.m_radius, 2.0f * pv_polygonRadius);
}

TEST(CollideEdgeAndPolygon, PolygonAxisNeedsTheHysteresisMargin) {
    // The box hangs under the edge's right end with its top 0.01 above the edge (edge
    // separation -0.01) and its left face just left of the end vertex; its left face
    // wins only if it separates by more than 0.98 * -0.01 + 0.001 = -0.0088.
    pvEdgeShape edge = Edge(pvVec2(-5.0f, 0.0f), pvVec2(5.0f, 0.0f));
    pvPolygonShape box = Box(0.5f, 0.5f);
    // The two rows sit 0.0004 to either side of the -0.0088 threshold. A change to either
    // hysteresis constant that moves the threshold past one of them flips that row's type.
    struct Case {
        const char* name;
        float32 leftFace;  // x of the box's left face
        pvManifold::Type type;
    } cases[] = {
        {"left face at -0.0084 becomes the reference", 5.0f - 0.0084f, pvManifold::e_faceB},
        {"left face at -0.0092 stays behind the edge axis", 5.0f - 0.0092f, pvManifold::e_faceA},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pvManifold m;
        pvCollideEdgeAndPolygon(&m, &edge, At(0.0f, 0.0f), &box, At(c.leftFace + 0.5f, 0.01f - 0.5f));
        ASSERT_GE(m.pointCount, 1);
        EXPECT_EQ(m.type, c.type);
    }

    // The polygon-face manifold: reference is the box's left face (3) in B's frame,
    // the edge end (5, 0) is the one point kept, in A's frame, features swapped.
    pvManifold m;
    pvCollideEdgeAndPolygon(&m, &edge, At(0.0f, 0.0f), &box, At(5.0f - 0.0084f + 0.5f, 0.01f - 0.5f));
    ASSERT_EQ(m.type, pvManifold::e_faceB);
    // The edge's other end, (-5, 0), lies almost 10 in front of the box's left face, far beyond
    // the contact radius, so only one point remains.
    ASSERT_EQ(m.pointCount, 1);
    EXPECT_EQ(m.localNormal, box.m_normals[3]);
    EXPECT_EQ(m.localPoint, box.m_vertices[3]);
    EXPECT_EQ(m.points[0].localPoint, pvVec2(5.0f, 0.0f));
    ExpectFeature(m.points[0].id, 3, 0, F, V);
}

TEST(EPCollider, NeighbourTableDecidesFrontAndLimits) {
    // Edge (0,0)-(1,0): N1 = (0,-1), the front side is below. Neighbours turn up or down.
    const pvVec2 N1(0.0f, -1.0f);
    pvVec2 up0(-1.0f, 1.0f), down0(-1.0f, -1.0f);  // v0 candidates
    pvVec2 up3(2.0f, 1.0f), down3(2.0f, -1.0f);    // v3 candidates
    const float32 s = 0.70710678f;
    pvPolygonShape box = Box(0.1f, 0.1f);
    // Limits are listed in the edge's frame. A convex neighbour widens the range on the front
    // side: with both turned up, a box below may use normals from (-s, -s) to (s, -s). A concave
    // one widens the back side instead. Where there is no neighbour, the limit on that side is the
    // opposite of the collision normal, while a straight chain yields the normal itself.
    struct Case {
        const char* name;
        bool has0, has3;
        pvVec2 v0, v3;
        pvVec2 centre;
        bool front;
        pvVec2 lower, upper;
    } cases[] = {
        // v0 above-left: cross(e0, e1) = cross((1,-1)/r2, (1,0)) > 0, convex.
        {"both convex, above", true, true, up0, up3, pvVec2(0.5f, 0.15f), false, -N1, -N1},
        {"both convex, below", true, true, up0, up3, pvVec2(0.5f, -0.15f), true, pvVec2(-s, -s), pvVec2(s, -s)},
        {"both concave, below and in front of both neighbours", true, true, down0, down3, pvVec2(0.5f, -0.15f),
         true, N1, N1},
        {"both concave, below but behind the next neighbour", true, true, down0, down3, pvVec2(1.5f, -0.15f),
         false, pvVec2(s, s), pvVec2(-s, s)},
        {"previous only, concave: o1 alone is not enough", true, false, down0, pvVec2(), pvVec2(-0.5f, -0.15f),
         false, N1, pvVec2(-s, s)},
        {"previous only, concave, deep in front", true, false, down0, pvVec2(), pvVec2(-0.5f, -2.0f), true, N1,
         -N1},
        {"previous only, convex, below", true, false, up0, pvVec2(), pvVec2(0.5f, -0.15f), true, pvVec2(-s, -s),
         -N1},
        {"next only, convex, above", false, true, pvVec2(), up3, pvVec2(0.5f, 0.15f), false, -N1, N1},
        {"next only, concave, below and in front", false, true, pvVec2(), down3, pvVec2(0.5f, -0.15f), true, -N1,
         N1},
        {"next only, concave: o1 alone is not enough", false, true, pvVec2(), down3, pvVec2(1.5f, -0.15f), false,
         pvVec2(s, s), N1},
        {"none, above", false, false, pvVec2(), pvVec2(), pvVec2(0.5f, 0.15f), false, N1, N1},
        {"none, below", false, false, pvVec2(), pvVec2(), pvVec2(0.5f, -0.15f), true, -N1, -N1},
    };
    // As an example of the side choice, take both neighbours concave and the box centre at (1.5,
    // -0.15). It is 0.15 in front of the edge, but against the next neighbour's normal (-s, -s)
    // its offset from (1, 0) gives -0.35s. Concave neighbours need every offset to be
    // non-negative, so the back side wins.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pvEdgeShape edge = Edge(pvVec2(0.0f, 0.0f), pvVec2(1.0f, 0.0f));
        edge.m_vertex0 = c.v0;
        edge.m_hasVertex0 = c.has0;
        edge.m_vertex3 = c.v3;
        edge.m_hasVertex3 = c.has3;
        pvEPCollider collider;
        pvManifold m;
        // In the rows at y = 0.15 or -0.15 the box stays 0.05 from the edge's line, beyond the
        // 0.02 reach. The manifold is therefore not examined, and the checks rely on the collider
        // setting its normal and limits before it gives up on a contact.
        collider.Collide(&m, &edge, At(0.0f, 0.0f), &box, At(c.centre.x, c.centre.y));
        EXPECT_EQ(collider.m_front, c.front);
        EXPECT_EQ(collider.m_normal, c.front ? N1 : -N1);
        // The limits may come from normalised diagonal neighbours, so they are compared with a
        // tolerance, whereas the axis-aligned normal above can be compared exactly.
        EXPECT_NEAR(collider.m_lowerLimit.x, c.lower.x, 1e-6f);
        EXPECT_NEAR(collider.m_lowerLimit.y, c.lower.y, 1e-6f);
        EXPECT_NEAR(collider.m_upperLimit.x, c.upper.x, 1e-6f);
        EXPECT_NEAR(collider.m_upperLimit.y, c.upper.y, 1e-6f);
    }
}

TEST(EPCollider, PolygonIsCarriedIntoTheEdgeFrame) {
    pvEdgeShape edge = Edge(pvVec2(-1.0f, 0.0f), pvVec2(1.0f, 0.0f));
    pvPolygonShape box = Box(0.5f, 0.25f);
    pvTransform xfA = At(3.0f, -2.0f, 0.7f);
    pvTransform xfB = At(3.5f, -1.0f, -0.4f);
    pvEPCollider collider;
    pvManifold m;
    collider.Collide(&m, &edge, xfA, &box, xfB);
    // The loop below reads four vertices and normals, so a wrong count has to stop the test here.
    ASSERT_EQ(collider.m_polygonB.count, 4);
    for (int32 i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        // The expected value goes from B's frame to the world and then into A's. The unequal half
        // sizes, 0.5 and 0.25, make mixed-up axes visible.
        pvVec2 expected = pvMulT(xfA, pvMul(xfB, box.m_vertices[i]));
        EXPECT_NEAR(collider.m_polygonB.vertices[i].x, expected.x, 1e-5f);
        EXPECT_NEAR(collider.m_polygonB.vertices[i].y, expected.y, 1e-5f);
        // Normals are directions, so only the rotations apply; using the full transforms would add
        // the body offsets to them.
        pvVec2 n = pvMulT(xfA.q, pvMul(xfB.q, box.m_normals[i]));
        EXPECT_NEAR(collider.m_polygonB.normals[i].x, n.x, 1e-5f);
        EXPECT_NEAR(collider.m_polygonB.normals[i].y, n.y, 1e-5f);
    }
    pvVec2 centroid = pvMulT(xfA, pvMul(xfB, box.m_centroid));
    EXPECT_NEAR(collider.m_centroidB.x, centroid.x, 1e-5f);
    EXPECT_NEAR(collider.m_centroidB.y, centroid.y, 1e-5f);
}
