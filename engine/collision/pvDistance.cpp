// GJK distance on the Minkowski difference B - A with a simplex of at most three
// vertices, warm-started from a cache of the previous simplex.
#include "collision/pvDistance.h"

#include "collision/shapes/pvChainShape.h"
#include "collision/shapes/pvCircleShape.h"
#include "collision/shapes/pvEdgeShape.h"
#include "collision/shapes/pvPolygonShape.h"

// Running totals over the calls of pvDistance: calls made, support steps taken, and the largest
// step count of a single call. They feed nothing back into the search.
int32 pv_gjkCalls = 0;
int32 pv_gjkIters = 0;
int32 pv_gjkMaxIters = 0;

// Reduces a shape to a vertex list and a skin radius, which is all that GJK needs. For circles and
// polygons m_vertices points into the shape itself, so the shape must outlive the proxy; edges and
// chains copy their two end points into m_buffer instead. Only chains use index.
void pvDistanceProxy::Set(const pvShape* shape, int32 index) {
    switch (shape->GetType()) {
        case pvShape::e_circle: {
            const pvCircleShape* circle = static_cast<const pvCircleShape*>(shape);
            m_vertices = &circle->m_p;
            m_count = 1;
            m_radius = circle->m_radius;
        } break;

        case pvShape::e_polygon: {
            const pvPolygonShape* polygon = static_cast<const pvPolygonShape*>(shape);
            m_vertices = polygon->m_vertices;
            m_count = polygon->m_count;
            m_radius = polygon->m_radius;
        } break;

        case pvShape::e_edge: {
            const pvEdgeShape* edge = static_cast<const pvEdgeShape*>(shape);
            m_buffer[0] = edge->m_vertex1;
            m_buffer[1] = edge->m_vertex2;
            m_vertices = m_buffer;
            m_count = 2;
            m_radius = edge->m_radius;
        } break;

        case pvShape::e_chain: {
            const pvChainShape* chain = static_cast<const pvChainShape*>(shape);
            pvAssert(0 <= index && index < chain->m_count);
            m_buffer[0] = chain->m_vertices[index];
            // The segment after the last vertex runs back to vertex 0: with 4 vertices, index 3
            // gives the segment from vertex 3 to vertex 0.
            m_buffer[1] = index + 1 < chain->m_count ? chain->m_vertices[index + 1] : chain->m_vertices[0];
            m_vertices = m_buffer;
            m_count = 2;
            m_radius = chain->m_radius;
        } break;

        default:
            pvAssert(false);
            break;
    }
}

// Linear scan for the vertex farthest along d, given in the proxy's local frame. Only comparisons
// matter, so d need not have unit length. The strict test keeps the first of equal values: dot
// products 2, 5, 5 return index 1. Vertex 0 is read unconditionally, so the proxy must not be
// empty.
int32 pvDistanceProxy::GetSupport(const pvVec2& d) const {
    int32 bestIndex = 0;
    float32 bestValue = pvDot(m_vertices[0], d);
    for (int32 i = 1; i < m_count; ++i) {
        float32 value = pvDot(m_vertices[i], d);
        if (value > bestValue) {
            bestIndex = i;
            bestValue = value;
        }
    }
    return bestIndex;
}

namespace {

// One vertex of the simplex on B - A, kept together with the two shape vertices it came from so
// that the result can be mapped back onto both shapes.
struct pvSimplexVertex {
    pvVec2 wA;  ///< support point of A (world)
    pvVec2 wB;  ///< support point of B (world)
    pvVec2 w;   ///< wB - wA
    float32 a;  ///< barycentric coordinate of the closest point
    // Vertex numbers in the two proxies. The cache and the test for repeated vertices identify a
    // vertex by this pair, not by its coordinates.
    int32 indexA;
    int32 indexB;
};

// The current simplex. The live vertices are packed into the first m_count slots, and the solvers
// drop those that do not support the closest point and set the weights of the rest.
// GetSearchDirection and GetWitnessPoints rely on that reduction having been done.
struct pvSimplex {
    // Rebuilds the cached simplex from its vertex numbers with the current transforms, so a cache
    // stays useful after the shapes have moved. It leaves at least one vertex in the simplex.
    void ReadCache(const pvSimplexCache* cache, const pvDistanceProxy* proxyA, const pvTransform& transformA,
                   const pvDistanceProxy* proxyB, const pvTransform& transformB) {
        // A cache that cannot belong to these proxies (a caller's error) is not read: the
        // search starts afresh.
        m_count = cache->count <= 3 ? cache->count : 0;
        for (int32 i = 0; i < m_count; ++i) {
            if (cache->indexA[i] >= proxyA->m_count || cache->indexB[i] >= proxyB->m_count) {
                // Zeroing the count also ends this loop, so one bad index discards the whole
                // cache.
                m_count = 0;
            }
        }
        pvSimplexVertex* vertices = &m_v1;
        for (int32 i = 0; i < m_count; ++i) {
            pvSimplexVertex* v = vertices + i;
            v->indexA = cache->indexA[i];
            v->indexB = cache->indexB[i];
            v->wA = pvMul(transformA, proxyA->GetVertex(v->indexA));
            v->wB = pvMul(transformB, proxyB->GetVertex(v->indexB));
            v->w = v->wB - v->wA;
            // Provisional weight: the solvers set it for two or three vertices, and a single
            // vertex is used without reading it.
            v->a = 0.0f;
        }

        // A simplex that grew or shrank a lot since it was cached belongs to another
        // configuration; starting afresh is cheaper than repairing it.
        if (m_count > 1) {
            float32 metric1 = cache->metric;
            float32 metric2 = GetMetric();
            // With a cached length of 2, new lengths from 1 to 4 are kept. The triangle metric is
            // signed, so a clockwise triangle falls under pv_epsilon and is discarded as well.
            if (metric2 < 0.5f * metric1 || 2.0f * metric1 < metric2 || metric2 < pv_epsilon) {
                m_count = 0;
            }
        }

        // Reached with an empty cache as well as a rejected one. The pair (0, 0) is an arbitrary
        // start that exists in any non-empty proxy.
        if (m_count == 0) {
            pvSimplexVertex* v = vertices + 0;
            v->indexA = 0;
            v->indexB = 0;
            v->wA = pvMul(transformA, proxyA->GetVertex(0));
            v->wB = pvMul(transformB, proxyB->GetVertex(0));
            v->w = v->wB - v->wA;
            v->a = 1.0f;
            m_count = 1;
        }
    }

    void WriteCache(pvSimplexCache* cache) const {
        cache->metric = GetMetric();
        cache->count = uint16(m_count);
        const pvSimplexVertex* vertices = &m_v1;
        for (int32 i = 0; i < m_count; ++i) {
            // The casts to uint8 keep the number intact only for proxies of at most 256 vertices.
            cache->indexA[i] = uint8(vertices[i].indexA);
            cache->indexB[i] = uint8(vertices[i].indexB);
        }
    }

    // Returns an unnormalised direction from the simplex toward the origin. For a segment it is
    // the perpendicular on the origin's side: w1 = (1, -1) and w2 = (1, 1) give e12 = (0, 2), sgn
    // = 2 and the direction (-2, 0).
    pvVec2 GetSearchDirection() const {
        switch (m_count) {
            case 1:
                return -m_v1.w;
            case 2: {
                pvVec2 e12 = m_v2.w - m_v1.w;
                float32 sgn = pvCross(e12, -m_v1.w);
                if (sgn > 0.0f) {
                    // The origin is left of e12.
                    return pvCross(1.0f, e12);
                }
                return pvCross(e12, 1.0f);
            }
            default:
                return pvVec2_zero;
        }
    }

    // Applies the same weights to the points of A and of B. Because each w is wB - wA, the
    // difference of the two results is the simplex point closest to the origin.
    void GetWitnessPoints(pvVec2* pA, pvVec2* pB) const {
        switch (m_count) {
            case 1:
                *pA = m_v1.wA;
                *pB = m_v1.wB;
                break;
            case 2:
                *pA = m_v1.a * m_v1.wA + m_v2.a * m_v2.wA;
                *pB = m_v1.a * m_v1.wB + m_v2.a * m_v2.wB;
                break;
            // A triangle is left when it contains the origin, so both points coincide; copying pA
            // makes the distance exactly zero instead of a rounding residue.
            case 3:
                *pA = m_v1.a * m_v1.wA + m_v2.a * m_v2.wA + m_v3.a * m_v3.wA;
                *pB = *pA;
                break;
            default:
                pvAssert(false);
                pA->SetZero();
                pB->SetZero();
                break;
        }
    }

    float32 GetMetric() const {
        switch (m_count) {
            case 2:
                return pvDistance(m_v1.w, m_v2.w);
            case 3:
                // Twice the signed area, positive for counter-clockwise vertices.
                return pvCross(m_v2.w - m_v1.w, m_v3.w - m_v1.w);
            default:
                return 0.0f;
        }
    }

    // Closest point of the segment w1-w2 to the origin, by the signs of the
    // barycentric coordinates of the origin's projection.
    void Solve2() {
        pvVec2 w1 = m_v1.w;
        pvVec2 w2 = m_v2.w;
        pvVec2 e12 = w2 - w1;

        // w1 region
        float32 d12_2 = -pvDot(w1, e12);
        if (d12_2 <= 0.0f) {
            m_v1.a = 1.0f;
            m_count = 1;
            return;
        }

        // w2 region
        float32 d12_1 = pvDot(w2, e12);
        if (d12_1 <= 0.0f) {
            m_v2.a = 1.0f;
            m_count = 1;
            // A lone survivor must sit in the first slot. Its weight is set before the copy so
            // that it moves along.
            m_v1 = m_v2;
            return;
        }

        // Interior of the segment.
        float32 d12 = d12_1 + d12_2;
        // Both parts are positive here, so the divisor is too. For w1 = (-1, 1) and w2 = (3, 1),
        // d12_1 = 12 and d12_2 = 4 give weights 0.75 and 0.25, hence the closest point (0, 1).
        m_v1.a = d12_1 / d12;
        m_v2.a = d12_2 / d12;
        m_count = 2;
    }

    // Closest point of the triangle w1-w2-w3 to the origin: vertex, edge and
    // interior regions tested in a fixed order, the first that applies wins.
    void Solve3() {
        pvVec2 w1 = m_v1.w;
        pvVec2 w2 = m_v2.w;
        pvVec2 w3 = m_v3.w;

        pvVec2 e12 = w2 - w1;
        float32 d12_1 = pvDot(w2, e12);
        float32 d12_2 = -pvDot(w1, e12);

        pvVec2 e13 = w3 - w1;
        float32 d13_1 = pvDot(w3, e13);
        float32 d13_2 = -pvDot(w1, e13);

        pvVec2 e23 = w3 - w2;
        float32 d23_1 = pvDot(w3, e23);
        float32 d23_2 = -pvDot(w2, e23);

        // Multiplying by the signed area makes the signs below independent of the winding: d123_3
        // <= 0 means that the origin is on or beyond edge w1-w2, and likewise for the other two
        // edges.
        float32 n123 = pvCross(e12, e13);
        float32 d123_1 = n123 * pvCross(w2, w3);
        float32 d123_2 = n123 * pvCross(w3, w1);
        float32 d123_3 = n123 * pvCross(w1, w2);

        // w1 region
        if (d12_2 <= 0.0f && d13_2 <= 0.0f) {
            m_v1.a = 1.0f;
            m_count = 1;
            return;
        }

        // e12
        if (d12_1 > 0.0f && d12_2 > 0.0f && d123_3 <= 0.0f) {
            float32 d12 = d12_1 + d12_2;
            m_v1.a = d12_1 / d12;
            m_v2.a = d12_2 / d12;
            m_count = 2;
            return;
        }

        // e13
        if (d13_1 > 0.0f && d13_2 > 0.0f && d123_2 <= 0.0f) {
            float32 d13 = d13_1 + d13_2;
            m_v1.a = d13_1 / d13;
            m_v3.a = d13_2 / d13;
            m_count = 2;
            // Closes the gap left by w2, since a two-vertex simplex is read from the first two
            // slots.
            m_v2 = m_v3;
            return;
        }

        // w2 region
        if (d12_1 <= 0.0f && d23_2 <= 0.0f) {
            m_v2.a = 1.0f;
            m_count = 1;
            m_v1 = m_v2;
            return;
        }

        // w3 region
        if (d13_1 <= 0.0f && d23_1 <= 0.0f) {
            m_v3.a = 1.0f;
            m_count = 1;
            m_v1 = m_v3;
            return;
        }

        // e23
        if (d23_1 > 0.0f && d23_2 > 0.0f && d123_1 <= 0.0f) {
            float32 d23 = d23_1 + d23_2;
            m_v2.a = d23_1 / d23;
            m_v3.a = d23_2 / d23;
            m_count = 2;
            // w3 takes the place of the dropped w1, so the order becomes w3, w2. That is harmless
            // because the solvers and the search direction work for either winding.
            m_v1 = m_v3;
            return;
        }

        // The origin is inside the triangle.
        float32 d123 = d123_1 + d123_2 + d123_3;
        // For w1 = (-1, -1), w2 = (2, -1), w3 = (-1, 2), n123 is 9 and each product is 27, so
        // every weight is 1/3.
        m_v1.a = d123_1 / d123;
        m_v2.a = d123_2 / d123;
        m_v3.a = d123_3 / d123;
        m_count = 3;
    }

    // These are also addressed as an array starting at m_v1, so they must stay adjacent and in
    // this order.
    pvSimplexVertex m_v1, m_v2, m_v3;
    int32 m_count;
};

}  // namespace

// Alternates between reducing the simplex to the part nearest the origin and adding the support
// vertex in the direction of the origin. The cache is both read and rewritten, so its count must
// be set before the first call; zero means a fresh start.
void pvDistance(pvDistanceOutput* output, pvSimplexCache* cache, const pvDistanceInput& input) {
    ++pv_gjkCalls;

    const pvDistanceProxy* proxyA = &input.proxyA;
    const pvDistanceProxy* proxyB = &input.proxyB;
    pvAssert(proxyA->m_count > 0 && proxyB->m_count > 0);

    pvTransform transformA = input.transformA;
    pvTransform transformB = input.transformB;

    pvSimplex simplex;
    simplex.ReadCache(cache, proxyA, transformA, proxyB, transformB);

    pvSimplexVertex* vertices = &simplex.m_v1;
    const int32 k_maxIters = 20;

    // The support pairs of the last simplex: meeting one again means no progress.
    int32 saveA[3], saveB[3];
    int32 saveCount = 0;

    int32 iter = 0;
    while (iter < k_maxIters) {
        // Saved before solving, because the solver may drop a vertex. Comparing with the full set
        // also catches a dropped vertex coming back, which would otherwise make the search cycle.
        saveCount = simplex.m_count;
        for (int32 i = 0; i < saveCount; ++i) {
            saveA[i] = vertices[i].indexA;
            saveB[i] = vertices[i].indexB;
        }

        switch (simplex.m_count) {
            case 1:
                break;
            case 2:
                simplex.Solve2();
                break;
            case 3:
                simplex.Solve3();
                break;
            default:
                pvAssert(false);
                break;
        }

        // The origin is inside the triangle: the shapes overlap.
        if (simplex.m_count == 3) {
            break;
        }

        pvVec2 d = simplex.GetSearchDirection();

        // The origin lies on the simplex (up to rounding); the shapes are treated as touching.
        if (d.LengthSquared() < pv_epsilon * pv_epsilon) {
            break;
        }

        // At most two vertices are live here, so the new one fits in the third slot. It does not
        // count until m_count is raised below.
        pvSimplexVertex* vertex = vertices + simplex.m_count;
        // The farthest point of B - A along d is B's farthest along d minus A's farthest along -d.
        // The directions are rotated into each proxy's frame because the vertices are stored
        // there.
        vertex->indexA = proxyA->GetSupport(pvMulT(transformA.q, -d));
        vertex->wA = pvMul(transformA, proxyA->GetVertex(vertex->indexA));
        vertex->indexB = proxyB->GetSupport(pvMulT(transformB.q, d));
        vertex->wB = pvMul(transformB, proxyB->GetVertex(vertex->indexB));
        vertex->w = vertex->wB - vertex->wA;
        vertex->a = 0.0f;

        // Counted before the duplicate test: two circles with distinct centres report one
        // iteration, whose only pair (0, 0) is a repeat.
        ++iter;
        ++pv_gjkIters;

        bool duplicate = false;
        for (int32 i = 0; i < saveCount; ++i) {
            if (vertex->indexA == saveA[i] && vertex->indexB == saveB[i]) {
                duplicate = true;
                break;
            }
        }
        // Leaving without raising m_count keeps the solved simplex and its weights for the witness
        // points.
        if (duplicate) {
            break;
        }

        ++simplex.m_count;
    }

    pv_gjkMaxIters = pvMax(pv_gjkMaxIters, iter);

    simplex.GetWitnessPoints(&output->pointA, &output->pointB);
    output->distance = pvDistance(output->pointA, output->pointB);
    output->iterations = iter;

    // Stored before the radii are applied, as the cache describes only the simplex of the shapes
    // without their skins.
    simplex.WriteCache(cache);

    if (input.useRadii) {
        float32 rA = proxyA->m_radius;
        float32 rB = proxyB->m_radius;

        // The second test keeps the normal below from being built from a near-zero vector when
        // both radii are zero. With a distance of 5 and radii 1 and 2, the points move inward by 1
        // and 2 and the distance becomes 2.
        if (output->distance > rA + rB && output->distance > pv_epsilon) {
            // Apart: move the witness points onto the rounded surfaces.
            output->distance -= rA + rB;
            // Taken while both points are still unmoved, since both shifts use this one direction.
            pvVec2 normal = output->pointB - output->pointA;
            normal.Normalize();
            output->pointA += rA * normal;
            output->pointB -= rB * normal;
        } else {
            // The rounded shapes overlap: report the midpoint with distance 0.
            pvVec2 p = 0.5f * (output->pointA + output->pointB);
            output->pointA = p;
            output->pointB = p;
            output->distance = 0.0f;
        }
    }
}
