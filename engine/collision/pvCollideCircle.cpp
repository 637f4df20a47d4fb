// Circle against circle and polygon against circle.
#include "collision/pvCollision.h"

#include "collision/shapes/pvCircleShape.h"
#include "collision/shapes/pvPolygonShape.h"

// Both centres are stored in their own shape's frame and the normal stays zero, so the contact
// direction has to come from the two points once they are transformed.
void pvCollideCircles(pvManifold* manifold, const pvCircleShape* circleA, const pvTransform& xfA,
                      const pvCircleShape* circleB, const pvTransform& xfB) {
    manifold->pointCount = 0;

    pvVec2 pA = pvMul(xfA, circleA->m_p);
    pvVec2 pB = pvMul(xfB, circleB->m_p);

    pvVec2 d = pB - pA;
    float32 distSqr = pvDot(d, d);
    float32 radius = circleA->m_radius + circleB->m_radius;
    // Comparing squares needs no root. Exact touching counts: radii 1 and 2 at distance 3 give 9 >
    // 9, which is false, so a contact is made.
    if (distSqr > radius * radius) {
        return;
    }

    manifold->type = pvManifold::e_circles;
    manifold->localPoint = circleA->m_p;
    manifold->localNormal.SetZero();
    manifold->pointCount = 1;

    manifold->points[0].localPoint = circleB->m_p;
    manifold->points[0].id.key = 0;
}

void pvCollidePolygonAndCircle(pvManifold* manifold, const pvPolygonShape* polygonA, const pvTransform& xfA,
                               const pvCircleShape* circleB, const pvTransform& xfB) {
    manifold->pointCount = 0;

    const int32 vertexCount = polygonA->m_count;
    pvAssert(vertexCount > 0);
    if (vertexCount <= 0) {
        return;
    }

    // The circle centre in the polygon's frame.
    pvVec2 c = pvMul(xfB, circleB->m_p);
    pvVec2 cLocal = pvMulT(xfA, c);

    // The face of largest separation; the first maximum wins.
    int32 normalIndex = 0;
    // Starts below any real separation, so that a deep centre, negative against all faces, still
    // selects a face.
    float32 separation = -pv_maxFloat;
    float32 radius = polygonA->m_radius + circleB->m_radius;
    const pvVec2* vertices = polygonA->m_vertices;
    const pvVec2* normals = polygonA->m_normals;

    for (int32 i = 0; i < vertexCount; ++i) {
        float32 s = pvDot(normals[i], cLocal - vertices[i]);
        if (s > radius) {
            // Early out: a separating face.
            return;
        }
        if (s > separation) {
            separation = s;
            normalIndex = i;
        }
    }

    int32 vertIndex1 = normalIndex;
    int32 vertIndex2 = vertIndex1 + 1 < vertexCount ? vertIndex1 + 1 : 0;
    pvVec2 v1 = vertices[vertIndex1];
    pvVec2 v2 = vertices[vertIndex2];

    // The region tests are skipped here because a centre on a vertex would leave a zero vector to
    // normalize.
    if (separation < pv_epsilon) {
        // The centre is inside the polygon.
        manifold->localNormal = normals[normalIndex];
        manifold->localPoint = 0.5f * (v1 + v2);
    } else {
        // Which Voronoi region of the face holds the centre.
        float32 u1 = pvDot(cLocal - v1, v2 - v1);
        // Only the signs matter, so neither is divided by the length. On a face of length 4 with
        // the centre 1 past v1, u1 = 4 and u2 = 12: between the ends.
        float32 u2 = pvDot(cLocal - v2, v1 - v2);
        if (u1 <= 0.0f) {
            // The face test is too weak at a corner: with radius 1, a centre 0.8 outside both
            // faces of a square passes it, yet its squared distance is 1.28.
            if (pvDistanceSquared(cLocal, v1) > radius * radius) {
                return;
            }
            manifold->localNormal = cLocal - v1;
            manifold->localNormal.Normalize();
            manifold->localPoint = v1;
        } else if (u2 <= 0.0f) {
            if (pvDistanceSquared(cLocal, v2) > radius * radius) {
                return;
            }
            manifold->localNormal = cLocal - v2;
            manifold->localNormal.Normalize();
            manifold->localPoint = v2;
        } else {
            pvVec2 faceCenter = 0.5f * (v1 + v2);
            float32 s = pvDot(cLocal - faceCenter, normals[vertIndex1]);
            if (s > radius) {
                return;
            }
            manifold->localNormal = normals[vertIndex1];
            manifold->localPoint = faceCenter;
        }
    }

    // Set after the last rejection, so the early returns keep pointCount at 0. The vertex regions
    // use this type too, with the normal computed above.
    manifold->type = pvManifold::e_faceA;
    manifold->pointCount = 1;
    manifold->points[0].localPoint = circleB->m_p;
    manifold->points[0].id.key = 0;
}
