// Polygon against polygon: separating-axis search on both polygons' faces, a
// reference face with hysteresis, and clipping of the incident edge.
#include "collision/pvCollision.h"

#include "collision/shapes/pvPolygonShape.h"

namespace {

// Separation of poly1's face edge1 against poly2: the distance of poly2's deepest
// vertex along the face normal, measured from the face.
PV_FORCE_INLINE float32 pvEdgeSeparation(const pvPolygonShape* poly1, const pvTransform& xf1, int32 edge1,
                         const pvPolygonShape* poly2, const pvTransform& xf2) {
    const pvVec2* vertices1 = poly1->m_vertices;
    const pvVec2* normals1 = poly1->m_normals;

    int32 count2 = poly2->m_count;
    const pvVec2* vertices2 = poly2->m_vertices;

    // The face normal in world and in poly2's frame.
    pvVec2 normal1World = pvMul(xf1.q, normals1[edge1]);
    pvVec2 normal1 = pvMulT(xf2.q, normal1World);

    // The deepest vertex of poly2; the first minimum wins.
    int32 index = 0;
    float32 minDot = pv_maxFloat;
    for (int32 i = 0; i < count2; ++i) {
        float32 dot = pvDot(vertices2[i], normal1);
        if (dot < minDot) {
            minDot = dot;
            index = i;
        }
    }

    pvVec2 v1 = pvMul(xf1, vertices1[edge1]);
    pvVec2 v2 = pvMul(xf2, vertices2[index]);
    return pvDot(v2 - v1, normal1World);
}

// The face of poly1 that separates most from poly2, found by a hill climb that
// starts at the face turned toward poly2's centroid. The climb never ends below a
// separation it has seen, so when the first face already separates by more than
// stopAbove that face's separation is returned at once: the caller only needs to
// know that the polygons are apart.
float32 pvFindMaxSeparation(int32* edgeIndex, const pvPolygonShape* poly1, const pvTransform& xf1,
                            const pvPolygonShape* poly2, const pvTransform& xf2, float32 stopAbove) {
    int32 count1 = poly1->m_count;
    const pvVec2* normals1 = poly1->m_normals;

    pvVec2 d = pvMul(xf2, poly2->m_centroid) - pvMul(xf1, poly1->m_centroid);
    pvVec2 dLocal1 = pvMulT(xf1.q, d);

    int32 edge = 0;
    float32 maxDot = -pv_maxFloat;
    for (int32 i = 0; i < count1; ++i) {
        float32 dot = pvDot(normals1[i], dLocal1);
        if (dot > maxDot) {
            maxDot = dot;
            edge = i;
        }
    }

    float32 s = pvEdgeSeparation(poly1, xf1, edge, poly2, xf2);
    if (s > stopAbove) {
        *edgeIndex = edge;
        return s;
    }

    int32 prevEdge = edge - 1 >= 0 ? edge - 1 : count1 - 1;
    float32 sPrev = pvEdgeSeparation(poly1, xf1, prevEdge, poly2, xf2);

    int32 nextEdge = edge + 1 < count1 ? edge + 1 : 0;
    float32 sNext = pvEdgeSeparation(poly1, xf1, nextEdge, poly2, xf2);

    int32 bestEdge;
    float32 bestSeparation;
    int32 increment;
    if (sPrev > s && sPrev > sNext) {
        increment = -1;
        bestEdge = prevEdge;
        bestSeparation = sPrev;
    } else if (sNext > s) {
        increment = 1;
        bestEdge = nextEdge;
        bestSeparation = sNext;
    } else {
        *edgeIndex = edge;
        return s;
    }

    // Walk on while the separation strictly grows; it cannot grow forever.
    for (;;) {
        if (increment == -1) {
            edge = bestEdge - 1 >= 0 ? bestEdge - 1 : count1 - 1;
        } else {
            edge = bestEdge + 1 < count1 ? bestEdge + 1 : 0;
        }

        s = pvEdgeSeparation(poly1, xf1, edge, poly2, xf2);

        if (s > bestSeparation) {
            bestEdge = edge;
            bestSeparation = s;
        } else {
            break;
        }
    }

    *edgeIndex = bestEdge;
    return bestSeparation;
}

// The edge of poly2 most anti-parallel to poly1's reference face, as a world segment.
void pvFindIncidentEdge(pvClipVertex c[2], const pvPolygonShape* poly1, const pvTransform& xf1, int32 edge1,
                        const pvPolygonShape* poly2, const pvTransform& xf2) {
    const pvVec2* normals1 = poly1->m_normals;

    int32 count2 = poly2->m_count;
    const pvVec2* vertices2 = poly2->m_vertices;
    const pvVec2* normals2 = poly2->m_normals;

    pvAssert(0 <= edge1 && edge1 < poly1->m_count);

    // The reference normal in poly2's frame.
    pvVec2 normal1 = pvMulT(xf2.q, pvMul(xf1.q, normals1[edge1]));

    int32 index = 0;
    float32 minDot = pv_maxFloat;
    for (int32 i = 0; i < count2; ++i) {
        float32 dot = pvDot(normal1, normals2[i]);
        if (dot < minDot) {
            minDot = dot;
            index = i;
        }
    }

    int32 i1 = index;
    int32 i2 = i1 + 1 < count2 ? i1 + 1 : 0;

    c[0].v = pvMul(xf2, vertices2[i1]);
    c[0].id.cf.indexA = uint8(edge1);
    c[0].id.cf.indexB = uint8(i1);
    c[0].id.cf.typeA = pvContactFeature::e_face;
    c[0].id.cf.typeB = pvContactFeature::e_vertex;

    c[1].v = pvMul(xf2, vertices2[i2]);
    c[1].id.cf.indexA = uint8(edge1);
    c[1].id.cf.indexB = uint8(i2);
    c[1].id.cf.typeA = pvContactFeature::e_face;
    c[1].id.cf.typeB = pvContactFeature::e_vertex;
}

}  // namespace

void pvCollidePolygons(pvManifold* manifold, const pvPolygonShape* polyA, const pvTransform& xfA,
                       const pvPolygonShape* polyB, const pvTransform& xfB) {
    manifold->pointCount = 0;

    pvAssert(polyA->m_count > 0 && polyB->m_count > 0);
    if (polyA->m_count <= 0 || polyB->m_count <= 0) {
        return;
    }

    float32 totalRadius = polyA->m_radius + polyB->m_radius;

    int32 edgeA = 0;
    float32 separationA = pvFindMaxSeparation(&edgeA, polyA, xfA, polyB, xfB, totalRadius);
    if (separationA > totalRadius) {
        return;
    }

    int32 edgeB = 0;
    float32 separationB = pvFindMaxSeparation(&edgeB, polyB, xfB, polyA, xfA, totalRadius);
    if (separationB > totalRadius) {
        return;
    }

    const pvPolygonShape* poly1;  // reference polygon
    const pvPolygonShape* poly2;  // incident polygon
    pvTransform xf1, xf2;
    int32 edge1;  // reference edge
    bool flip;
    // A stays the reference face unless B is clearly better (by 2 % and 0.001 m),
    // so the choice does not flicker between steps.
    const float32 k_relativeTol = 0.98f;
    const float32 k_absoluteTol = 0.001f;

    pvManifold::Type type;
    if (separationB > k_relativeTol * separationA + k_absoluteTol) {
        poly1 = polyB;
        poly2 = polyA;
        xf1 = xfB;
        xf2 = xfA;
        edge1 = edgeB;
        type = pvManifold::e_faceB;
        flip = true;
    } else {
        poly1 = polyA;
        poly2 = polyB;
        xf1 = xfA;
        xf2 = xfB;
        edge1 = edgeA;
        type = pvManifold::e_faceA;
        flip = false;
    }

    pvClipVertex incidentEdge[2];
    pvFindIncidentEdge(incidentEdge, poly1, xf1, edge1, poly2, xf2);

    int32 count1 = poly1->m_count;
    const pvVec2* vertices1 = poly1->m_vertices;

    int32 iv1 = edge1;
    int32 iv2 = edge1 + 1 < count1 ? edge1 + 1 : 0;

    pvVec2 v11 = vertices1[iv1];
    pvVec2 v12 = vertices1[iv2];

    pvVec2 localTangent = v12 - v11;
    localTangent.Normalize();

    pvVec2 localNormal = pvCross(localTangent, 1.0f);
    pvVec2 planePoint = 0.5f * (v11 + v12);

    pvVec2 tangent = pvMul(xf1.q, localTangent);
    pvVec2 normal = pvCross(tangent, 1.0f);

    v11 = pvMul(xf1, v11);
    v12 = pvMul(xf1, v12);

    // Face offset.
    float32 frontOffset = pvDot(normal, v11);

    // Side offsets, extended by the skin radii.
    float32 sideOffset1 = -pvDot(tangent, v11) + totalRadius;
    float32 sideOffset2 = pvDot(tangent, v12) + totalRadius;

    // Clip the incident edge against the extruded sides of the reference face.
    pvClipVertex clipPoints1[2];
    pvClipVertex clipPoints2[2];

    int32 np = pvClipSegmentToLine(clipPoints1, incidentEdge, -tangent, sideOffset1, iv1);
    if (np < 2) {
        return;
    }

    np = pvClipSegmentToLine(clipPoints2, clipPoints1, tangent, sideOffset2, iv2);
    if (np < 2) {
        return;
    }

    manifold->type = type;
    manifold->localNormal = localNormal;
    manifold->localPoint = planePoint;

    int32 pointCount = 0;
    for (int32 i = 0; i < pv_maxManifoldPoints; ++i) {
        float32 separation = pvDot(normal, clipPoints2[i].v) - frontOffset;

        if (separation <= totalRadius) {
            pvManifoldPoint* cp = manifold->points + pointCount;
            cp->localPoint = pvMulT(xf2, clipPoints2[i].v);
            cp->id = clipPoints2[i].id;
            if (flip) {
                // The features always name polygon A first.
                pvContactFeature cf = cp->id.cf;
                cp->id.cf.indexA = cf.indexB;
                cp->id.cf.indexB = cf.indexA;
                cp->id.cf.typeA = cf.typeB;
                cp->id.cf.typeB = cf.typeA;
            }
            ++pointCount;
        }
    }

    manifold->pointCount = pointCount;
}
