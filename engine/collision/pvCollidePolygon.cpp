// Polygon against polygon: separating-axis search on both polygons' faces, a
// reference face with hysteresis, and clipping of the incident edge.
#include "collision/pvCollision.h"

#include "collision/pvClipSegment.h"
#include "collision/pvPolygonSeparation.h"
#include "collision/shapes/pvPolygonShape.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// The face of poly1 turned most toward poly2's centroid; the first such face wins.
PV_FORCE_INLINE int32 pvFaceTowardCentroid(const pvPolygonShape* poly1, const pvTransform& xf1,
                                           const pvPolygonShape* poly2, const pvTransform& xf2) {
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
    return edge;
}

// The hill climb of pvFindMaxSeparation from face edge of a polygon of count1 faces, over
// the separations given by separationOf(face). Both implementations share it, so they
// take the same decisions on the same values.
template <typename SeparationOf>
PV_FORCE_INLINE float32 pvClimbToMaxSeparation(int32* edgeIndex, int32 count1, int32 edge, float32 stopAbove,
                                               SeparationOf separationOf) {
    // The climb never ends below a separation it has seen, so when the first face
    // already separates by more than stopAbove the caller, which only needs to know
    // that the polygons are apart, gets that face at once.
    float32 s = separationOf(edge);
    if (s > stopAbove) {
        *edgeIndex = edge;
        return s;
    }

    int32 prevEdge = edge - 1 >= 0 ? edge - 1 : count1 - 1;
    float32 sPrev = separationOf(prevEdge);

    int32 nextEdge = edge + 1 < count1 ? edge + 1 : 0;
    float32 sNext = separationOf(nextEdge);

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

        s = separationOf(edge);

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

// The separations the scalar climb visits, evaluated on demand (a functor rather than a
// lambda so that the evaluation inlines into every step of the climb).
struct pvSeparationOfFace {
    const pvPolygonShape* poly1;
    const pvTransform* xf1;
    const pvPolygonShape* poly2;
    const pvTransform* xf2;
    PV_FORCE_INLINE float32 operator()(int32 face) const { return pvEdgeSeparation(poly1, *xf1, face, poly2, *xf2); }
};

#if defined(__SSE2__)
static_assert(sizeof(pvVec2) == 2 * sizeof(float32), "points are loaded as packed pairs of floats");

// The x and the y coordinates of the four points p[0..3].
PV_FORCE_INLINE void pvLoadTransposed4(const pvVec2* p, __m128* x, __m128* y) {
    __m128 p01 = _mm_loadu_ps(&p[0].x);
    __m128 p23 = _mm_loadu_ps(&p[2].x);
    *x = _mm_shuffle_ps(p01, p23, _MM_SHUFFLE(2, 0, 2, 0));
    *y = _mm_shuffle_ps(p01, p23, _MM_SHUFFLE(3, 1, 3, 1));
}

// All four lanes set to lane i of v.
template <int i>
PV_FORCE_INLINE __m128 pvSplat(__m128 v) {
    return _mm_shuffle_ps(v, v, _MM_SHUFFLE(i, i, i, i));
}

// mask ? a : b, lane by lane, for masks of all ones or all zeros.
PV_FORCE_INLINE __m128 pvSelect(__m128 mask, __m128 a, __m128 b) {
    return _mm_or_ps(_mm_and_ps(mask, a), _mm_andnot_ps(mask, b));
}

// Four vertices of poly2 in its own frame and placed in the world, transposed; the
// world points are pvMul(xf2, v), lane by lane.
struct pvVertexGroup4 {
    __m128 localX, localY;
    __m128 worldX, worldY;
};

PV_FORCE_INLINE pvVertexGroup4 pvLoadVertexGroup4(const pvVec2* vertices, const pvTransform& xf) {
    const __m128 c = _mm_set1_ps(xf.q.c);
    const __m128 s = _mm_set1_ps(xf.q.s);
    pvVertexGroup4 g;
    pvLoadTransposed4(vertices, &g.localX, &g.localY);
    g.worldX = _mm_add_ps(_mm_sub_ps(_mm_mul_ps(c, g.localX), _mm_mul_ps(s, g.localY)), _mm_set1_ps(xf.p.x));
    g.worldY = _mm_add_ps(_mm_add_ps(_mm_mul_ps(s, g.localX), _mm_mul_ps(c, g.localY)), _mm_set1_ps(xf.p.y));
    return g;
}

// The depth search of pvEdgeSeparation, one face per lane, over vertex i of the group: the
// vertex replaces the deepest so far only when its depth is strictly less, so the first of
// equal depths stays and a NaN depth never wins; minps(a, b) is a < b ? a : b, the scalar
// update of minDot. The world point of the deepest vertex is carried instead of its index.
template <int i>
PV_FORCE_INLINE void pvDeepenWithVertex(const pvVertexGroup4& g, __m128 normalX, __m128 normalY, __m128* minDot,
                                        __m128* deepX, __m128* deepY) {
    __m128 dot = _mm_add_ps(_mm_mul_ps(pvSplat<i>(g.localX), normalX), _mm_mul_ps(pvSplat<i>(g.localY), normalY));
    __m128 deeper = _mm_cmplt_ps(dot, *minDot);
    *minDot = _mm_min_ps(dot, *minDot);
    *deepX = pvSelect(deeper, pvSplat<i>(g.worldX), *deepX);
    *deepY = pvSelect(deeper, pvSplat<i>(g.worldY), *deepY);
}

// The first count (1..4) vertices of the group, in order.
PV_FORCE_INLINE void pvDeepenWithGroup(const pvVertexGroup4& g, int32 count, __m128 normalX, __m128 normalY,
                                       __m128* minDot, __m128* deepX, __m128* deepY) {
    pvDeepenWithVertex<0>(g, normalX, normalY, minDot, deepX, deepY);
    if (count > 1) {
        pvDeepenWithVertex<1>(g, normalX, normalY, minDot, deepX, deepY);
    }
    if (count > 2) {
        pvDeepenWithVertex<2>(g, normalX, normalY, minDot, deepX, deepY);
    }
    if (count > 3) {
        pvDeepenWithVertex<3>(g, normalX, normalY, minDot, deepX, deepY);
    }
}

// pvEdgeSeparation for the four faces whose normals and first vertices start at normals1 and
// vertices1, one face per lane. Every lane performs exactly the scalar operations in the
// scalar order (no contraction: the build has no FMA).
PV_FORCE_INLINE __m128 pvEdgeSeparation4(const pvVec2* normals1, const pvVec2* vertices1, const pvTransform& xf1,
                                         const pvVec2* vertices2, int32 count2, const pvTransform& xf2) {
    const __m128 c1 = _mm_set1_ps(xf1.q.c);
    const __m128 s1 = _mm_set1_ps(xf1.q.s);
    const __m128 c2 = _mm_set1_ps(xf2.q.c);
    const __m128 s2 = _mm_set1_ps(xf2.q.s);
    const __m128 negS2 = _mm_set1_ps(-xf2.q.s);

    __m128 nx, ny;
    pvLoadTransposed4(normals1, &nx, &ny);

    // normal1World = pvMul(xf1.q, n), normal1 = pvMulT(xf2.q, normal1World).
    __m128 worldX = _mm_sub_ps(_mm_mul_ps(c1, nx), _mm_mul_ps(s1, ny));
    __m128 worldY = _mm_add_ps(_mm_mul_ps(s1, nx), _mm_mul_ps(c1, ny));
    __m128 localX = _mm_add_ps(_mm_mul_ps(c2, worldX), _mm_mul_ps(s2, worldY));
    __m128 localY = _mm_add_ps(_mm_mul_ps(negS2, worldX), _mm_mul_ps(c2, worldY));

    // v2 = pvMul(xf2, vertices2[index]) of the deepest vertex, which is vertex 0 unless a later
    // one is strictly less deep than the least so far, starting from pv_maxFloat.
    pvVertexGroup4 group = pvLoadVertexGroup4(vertices2, xf2);
    __m128 minDot = _mm_set1_ps(pv_maxFloat);
    __m128 v2x = pvSplat<0>(group.worldX);
    __m128 v2y = pvSplat<0>(group.worldY);
    pvDeepenWithGroup(group, count2, localX, localY, &minDot, &v2x, &v2y);
    if (count2 > 4) {
        group = pvLoadVertexGroup4(vertices2 + 4, xf2);
        pvDeepenWithGroup(group, count2 - 4, localX, localY, &minDot, &v2x, &v2y);
    }

    // v1 = pvMul(xf1, vertices1[edge]), then pvDot(v2 - v1, normal1World).
    __m128 ax, ay;
    pvLoadTransposed4(vertices1, &ax, &ay);
    __m128 v1x = _mm_add_ps(_mm_sub_ps(_mm_mul_ps(c1, ax), _mm_mul_ps(s1, ay)), _mm_set1_ps(xf1.p.x));
    __m128 v1y = _mm_add_ps(_mm_add_ps(_mm_mul_ps(s1, ax), _mm_mul_ps(c1, ay)), _mm_set1_ps(xf1.p.y));
    return _mm_add_ps(_mm_mul_ps(_mm_sub_ps(v2x, v1x), worldX), _mm_mul_ps(_mm_sub_ps(v2y, v1y), worldY));
}

// All faces of poly1, four at a time. Lanes past m_count read the polygon's unused (zeroed or
// stale, always initialised) array slots and are never looked at.
PV_FORCE_INLINE void pvPolygonFaceSeparationsSse2(float32 separations[pv_maxPolygonVertices],
                                                  const pvPolygonShape* poly1, const pvTransform& xf1,
                                                  const pvPolygonShape* poly2, const pvTransform& xf2) {
    static_assert(pv_maxPolygonVertices == 8, "the faces are taken in two groups of four");
    const pvVec2* vertices2 = poly2->m_vertices;
    int32 count2 = poly2->m_count;
    _mm_storeu_ps(separations,
                  pvEdgeSeparation4(poly1->m_normals, poly1->m_vertices, xf1, vertices2, count2, xf2));
    if (poly1->m_count > 4) {
        _mm_storeu_ps(separations + 4, pvEdgeSeparation4(poly1->m_normals + 4, poly1->m_vertices + 4, xf1,
                                                         vertices2, count2, xf2));
    }
}
#endif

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

void pvPolygonFaceSeparationsScalar(float32 separations[pv_maxPolygonVertices], const pvPolygonShape* poly1,
                                    const pvTransform& xf1, const pvPolygonShape* poly2,
                                    const pvTransform& xf2) {
    for (int32 i = 0; i < poly1->m_count; ++i) {
        separations[i] = pvEdgeSeparation(poly1, xf1, i, poly2, xf2);
    }
}

void pvPolygonFaceSeparations(float32 separations[pv_maxPolygonVertices], const pvPolygonShape* poly1,
                              const pvTransform& xf1, const pvPolygonShape* poly2, const pvTransform& xf2) {
#if defined(__SSE2__)
    pvPolygonFaceSeparationsSse2(separations, poly1, xf1, poly2, xf2);
#else
    pvPolygonFaceSeparationsScalar(separations, poly1, xf1, poly2, xf2);
#endif
}

float32 pvFindMaxSeparationScalar(int32* edgeIndex, const pvPolygonShape* poly1, const pvTransform& xf1,
                                  const pvPolygonShape* poly2, const pvTransform& xf2, float32 stopAbove) {
    int32 edge = pvFaceTowardCentroid(poly1, xf1, poly2, xf2);
    return pvClimbToMaxSeparation(edgeIndex, poly1->m_count, edge, stopAbove,
                                  pvSeparationOfFace{poly1, &xf1, poly2, &xf2});
}

float32 pvFindMaxSeparation(int32* edgeIndex, const pvPolygonShape* poly1, const pvTransform& xf1,
                            const pvPolygonShape* poly2, const pvTransform& xf2, float32 stopAbove) {
#if defined(__SSE2__)
    // All faces at once cost little more than one face alone, and their evaluation runs
    // beside the centroid search instead of after it; the climb then reads the faces it
    // visits from the table. Its decisions are the scalar ones on the same values. A NaN
    // separation may carry another payload than the scalar one (payloads follow operand
    // order, which the compiler picks for either code); only comparisons read it.
    float32 separations[pv_maxPolygonVertices];
    pvPolygonFaceSeparationsSse2(separations, poly1, xf1, poly2, xf2);
    int32 edge = pvFaceTowardCentroid(poly1, xf1, poly2, xf2);
    return pvClimbToMaxSeparation(edgeIndex, poly1->m_count, edge, stopAbove,
                                  [&](int32 face) { return separations[face]; });
#else
    return pvFindMaxSeparationScalar(edgeIndex, poly1, xf1, poly2, xf2, stopAbove);
#endif
}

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

    int32 np = pvClipSegmentToLineInline(clipPoints1, incidentEdge, -tangent, sideOffset1, iv1);
    if (np < 2) {
        return;
    }

    np = pvClipSegmentToLineInline(clipPoints2, clipPoints1, tangent, sideOffset2, iv2);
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
