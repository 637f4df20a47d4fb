/*
 * Runs the circle, polygon-circle and edge-circle collision routines over tables of placements and
 * checks the local-frame manifold each one writes. Every table states where the circle's centre
 * should lie, and the loop then builds body transforms that put it there, so offsets and rotations
 * are exercised while the expected numbers stay simple. The point count is asserted first, because
 * the type, local point, normal and feature id are compared only for rows that expect a contact.
 * Rows expecting no contact carry filler in those columns.
 */
#include <gtest/gtest.h>

#include "collision/pvCollision.h"
#include "collision/shapes/pvCircleShape.h"
#include "collision/shapes/pvEdgeShape.h"
#include "collision/shapes/pvPolygonShape.h"

namespace {

pvCircleShape Circle(float32 radius, pvVec2 center = pvVec2(0.0f, 0.0f)) {
    pvCircleShape c;
    c.m_radius = radius;
    c.m_p = center;
    return c;
}

pvTransform At(float32 x, float32 y, float32 angle = 0.0f) {
    pvTransform xf;
    xf.Set(pvVec2(x, y), angle);
    return xf;
}

// Both indices come before both types, so Feature(2, 1, F, V) reads as face 2 of A against vertex
// 1 of B. Swapping the middle two arguments still compiles, since all four are uint8.
pvContactFeature Feature(uint8 indexA, uint8 indexB, uint8 typeA, uint8 typeB) {
    pvContactFeature f;
    f.indexA = indexA;
    f.indexB = indexB;
    f.typeA = typeA;
    f.typeB = typeB;
    return f;
}

void ExpectFeature(const pvContactID& id, const pvContactFeature& f) {
    EXPECT_EQ(id.cf.indexA, f.indexA);
    EXPECT_EQ(id.cf.indexB, f.indexB);
    EXPECT_EQ(id.cf.typeA, f.typeA);
    EXPECT_EQ(id.cf.typeB, f.typeB);
}

void ExpectVec(const pvVec2& v, float32 x, float32 y, float32 tol = 1e-6f) {
    EXPECT_NEAR(v.x, x, tol);
    EXPECT_NEAR(v.y, y, tol);
}

const uint8 V = pvContactFeature::e_vertex;
const uint8 F = pvContactFeature::e_face;

}  // namespace

TEST(ContactID, KeyCoversTheFourFeatureBytes) {
    pvContactID a, b;
    // Clearing the keys first means that a byte which the feature did not cover would hold a known
    // zero in both ids. The comparisons below therefore depend only on the four feature bytes.
    a.key = 0;
    b.key = 0;
    a.cf = Feature(2, 1, F, V);
    b.cf = Feature(2, 1, F, V);
    EXPECT_EQ(sizeof(pvContactID), 4u);
    EXPECT_EQ(a.key, b.key);
    b.cf.typeB = F;
    EXPECT_NE(a.key, b.key);
}

TEST(CollideCircles, TouchesUpToTheSumOfRadiiInclusive) {
    struct Case {
        const char* name;
        pvTransform xfB;
        int32 pointCount;
    } cases[] = {
        {"centres exactly 1 apart", At(1.0f, 0.0f), 1},
        {"centres 1.0001 apart", At(1.0001f, 0.0f), 0},
        {"overlapping", At(0.3f, 0.4f), 1},
        {"coincident", At(0.0f, 0.0f), 1},
    };
    // Each local centre cancels its body's offset: A's is (0.25, -0.5) + (-0.25, 0.5) = (0, 0) in
    // world space. The radii add up to 1, so a row touches when its B centre is at most 1 from the
    // origin; (0.3, 0.4) is 0.5 away.
    pvCircleShape a = Circle(0.5f, pvVec2(0.25f, -0.5f)), b = Circle(0.5f, pvVec2(-0.25f, 0.5f));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pvManifold m;
        // Offsetting both centres inside their bodies keeps the world centres where the case says.
        pvCollideCircles(&m, &a, At(-0.25f, 0.5f), &b, pvTransform(c.xfB.p + pvVec2(0.25f, -0.5f), c.xfB.q));
        ASSERT_EQ(m.pointCount, c.pointCount);
        if (c.pointCount == 1) {
            EXPECT_EQ(m.type, pvManifold::e_circles);
            EXPECT_EQ(m.localPoint, a.m_p);
            EXPECT_EQ(m.localNormal, pvVec2(0.0f, 0.0f));
            // The manifold keeps both centres in their own body frames. A world position would
            // show up here, because neither local centre is zero.
            EXPECT_EQ(m.points[0].localPoint, b.m_p);
            EXPECT_EQ(m.points[0].id.key, 0u);
        }
    }
}

TEST(CollidePolygonAndCircle, RegionsOfTheNearestFace) {
    pvPolygonShape box;
    box.SetAsBox(1.0f, 1.0f);  // radius 0.01
    // The reach is the circle's radius plus the box's 0.01. In the face region 0.3 + 0.01 covers a
    // separation of 0.3 but not 0.32. From the corner (1, 1) to (1.3, 1.4) is 0.5, which 0.6 +
    // 0.01 covers and 0.48 + 0.01 does not. The expected localPoint is the middle of the face in
    // the face rows, such as (1, 0), and the corner itself in the corner rows.
    struct Case {
        const char* name;
        pvVec2 center;
        float32 radius;
        int32 pointCount;
        pvVec2 localNormal;
        pvVec2 localPoint;
    } cases[] = {
        {"centre inside takes the face of greatest separation", pvVec2(0.2f, 0.7f), 0.1f, 1, pvVec2(0.0f, 1.0f),
         pvVec2(0.0f, 1.0f)},
        {"centre inside, equal separations keep the first face", pvVec2(0.0f, 0.0f), 0.1f, 1, pvVec2(0.0f, -1.0f),
         pvVec2(0.0f, -1.0f)},
        {"face region", pvVec2(1.3f, 0.2f), 0.3f, 1, pvVec2(1.0f, 0.0f), pvVec2(1.0f, 0.0f)},
        {"face region out of reach", pvVec2(1.32f, 0.2f), 0.3f, 0, pvVec2(), pvVec2()},
        {"corner region normal runs from the corner to the centre", pvVec2(1.3f, 1.4f), 0.6f, 1, pvVec2(0.6f, 0.8f),
         pvVec2(1.0f, 1.0f)},
        {"corner region out of reach", pvVec2(1.3f, 1.4f), 0.48f, 0, pvVec2(), pvVec2()},
        {"other corner of the face", pvVec2(1.3f, -1.4f), 0.6f, 1, pvVec2(0.6f, -0.8f), pvVec2(1.0f, -1.0f)},
        {"separating face exits early", pvVec2(5.0f, 0.0f), 1.0f, 0, pvVec2(), pvVec2()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pvCircleShape circle = Circle(c.radius);
        pvManifold m;
        // Rotate the polygon's body and place the circle so that its centre in the polygon frame is c.center.
        pvTransform xfA = At(2.0f, -1.0f, 0.5f);
        pvTransform xfB = At(0.0f, 0.0f);
        // The circle's m_p is left at zero, so its body position is also its world centre.
        xfB.p = pvMul(xfA, c.center);
        pvCollidePolygonAndCircle(&m, &box, xfA, &circle, xfB);
        ASSERT_EQ(m.pointCount, c.pointCount);
        if (c.pointCount == 1) {
            EXPECT_EQ(m.type, pvManifold::e_faceA);
            // The corner normals come from a centre that has been through two rotated frames,
            // hence a looser tolerance than for localPoint.
            ExpectVec(m.localNormal, c.localNormal.x, c.localNormal.y, 1e-5f);
            ExpectVec(m.localPoint, c.localPoint.x, c.localPoint.y, 1e-6f);
            EXPECT_EQ(m.points[0].localPoint, circle.m_p);
            EXPECT_EQ(m.points[0].id.key, 0u);
        }
    }
}

TEST(CollideEdgeAndCircle, RegionsAndNeighbourOwnership) {
    // The reach is 0.49 + 0.01 = 0.5. Beyond an end, a neighbour takes the contact when the centre
    // projects back onto it: from (-2, 0) to (0, 0), the centre offset (-0.3, 0.2) has dot product
    // -0.6 with the edge direction, so no point is made. For a neighbour starting at (1, -2) the
    // direction is (-1, 2) and the dot product is 0.7, so the vertex keeps the contact. The
    // expected indexA is 0 for vertex 1, 1 for vertex 2 and 0 for the face.
    struct Case {
        const char* name;
        bool hasVertex0;
        pvVec2 vertex0;
        bool hasVertex3;
        pvVec2 vertex3;
        pvVec2 center;
        int32 pointCount;
        pvManifold::Type type;
        pvVec2 localPoint;
        pvVec2 localNormal;
        uint8 indexA, typeA;
    } cases[] = {
        {"before vertex 1 without neighbour", false, pvVec2(), false, pvVec2(), pvVec2(-0.3f, 0.2f), 1,
         pvManifold::e_circles, pvVec2(0.0f, 0.0f), pvVec2(0.0f, 0.0f), 0, V},
        {"before vertex 1, inside the previous edge's reach", true, pvVec2(-2.0f, 0.0f), false, pvVec2(),
         pvVec2(-0.3f, 0.2f), 0, pvManifold::e_circles, pvVec2(), pvVec2(), 0, V},
        {"before vertex 1, previous edge turns away", true, pvVec2(1.0f, -2.0f), false, pvVec2(),
         pvVec2(-0.3f, 0.2f), 1, pvManifold::e_circles, pvVec2(0.0f, 0.0f), pvVec2(0.0f, 0.0f), 0, V},
        {"before vertex 1 out of reach", false, pvVec2(), false, pvVec2(), pvVec2(-0.4f, 0.4f), 0,
         pvManifold::e_circles, pvVec2(), pvVec2(), 0, V},
        {"past vertex 2 without neighbour", false, pvVec2(), false, pvVec2(), pvVec2(2.2f, -0.3f), 1,
         pvManifold::e_circles, pvVec2(2.0f, 0.0f), pvVec2(0.0f, 0.0f), 1, V},
        {"past vertex 2, inside the next edge's reach", false, pvVec2(), true, pvVec2(4.0f, 0.0f),
         pvVec2(2.2f, -0.3f), 0, pvManifold::e_circles, pvVec2(), pvVec2(), 0, V},
        {"above the face", false, pvVec2(), false, pvVec2(), pvVec2(1.5f, 0.4f), 1, pvManifold::e_faceA,
         pvVec2(0.0f, 0.0f), pvVec2(0.0f, 1.0f), 0, F},
        {"below the face flips the normal", true, pvVec2(-2.0f, 0.0f), true, pvVec2(4.0f, 0.0f),
         pvVec2(0.5f, -0.4f), 1, pvManifold::e_faceA, pvVec2(0.0f, 0.0f), pvVec2(0.0f, -1.0f), 0, F},
        {"face out of reach", false, pvVec2(), false, pvVec2(), pvVec2(1.5f, 0.52f), 0, pvManifold::e_faceA,
         pvVec2(), pvVec2(), 0, F},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pvEdgeShape edge;  // radius 0.01
        edge.Set(pvVec2(0.0f, 0.0f), pvVec2(2.0f, 0.0f));
        edge.m_vertex0 = c.vertex0;
        edge.m_hasVertex0 = c.hasVertex0;
        edge.m_vertex3 = c.vertex3;
        edge.m_hasVertex3 = c.hasVertex3;
        pvCircleShape circle = Circle(0.49f, pvVec2(0.1f, 0.1f));

        pvTransform xfA = At(-3.0f, 1.0f, 1.0f);
        // The circle's centre lands at c.center in the edge's frame.
        pvTransform xfB = At(0.0f, 0.0f, -0.3f);
        // A world centre is the rotated m_p plus the body position, so the position is found by
        // subtracting the rotated m_p.
        xfB.p = pvMul(xfA, c.center) - pvMul(xfB.q, circle.m_p);

        pvManifold m;
        // Filling the key with ones makes any feature byte the routine fails to write differ from
        // the small expected values, including the zero expected in indexB.
        m.points[0].id.key = 0xFFFFFFFFu;
        pvCollideEdgeAndCircle(&m, &edge, xfA, &circle, xfB);
        ASSERT_EQ(m.pointCount, c.pointCount);
        if (c.pointCount == 1) {
            EXPECT_EQ(m.type, c.type);
            // Face contacts report vertex 1 as their reference point wherever the circle lies
            // along the edge: a centre at x = 1.5 still expects (0, 0).
            ExpectVec(m.localPoint, c.localPoint.x, c.localPoint.y);
            if (c.type == pvManifold::e_faceA) {
                ExpectVec(m.localNormal, c.localNormal.x, c.localNormal.y);
            }
            EXPECT_EQ(m.points[0].localPoint, circle.m_p);
            ExpectFeature(m.points[0].id, Feature(c.indexA, 0, c.typeA, V));
        }
    }
}
