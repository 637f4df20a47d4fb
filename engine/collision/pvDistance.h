// Distance between two convex shapes (GJK on the Minkowski difference), with a
// simplex cache for warm starts and global work counters.
#ifndef PV_DISTANCE_H
#define PV_DISTANCE_H

#include "common/pvMath.h"

class pvShape;

/// A convex shape for the distance routine: a vertex list plus a radius. It points into the shape's
/// vertex storage (or its own buffer for an edge or chain segment), so it must not outlive the shape.
struct pvDistanceProxy {
    pvDistanceProxy() : m_buffer{pvVec2(0.0f, 0.0f), pvVec2(0.0f, 0.0f)}, m_vertices(nullptr), m_count(0), m_radius(0.0f) {}
    /// A copy of a proxy whose vertices live in its own buffer points at the copy's buffer.
    pvDistanceProxy(const pvDistanceProxy& other) { *this = other; }
    pvDistanceProxy& operator=(const pvDistanceProxy& other) {
        m_buffer[0] = other.m_buffer[0];
        m_buffer[1] = other.m_buffer[1];
        m_vertices = other.m_vertices == other.m_buffer ? m_buffer : other.m_vertices;
        m_count = other.m_count;
        m_radius = other.m_radius;
        return *this;
    }

    /// Takes child index of a shape: a circle is its centre, an edge or chain segment its two vertices, a polygon its vertex list.
    void Set(const pvShape* shape, int32 index);

    /// The index of the vertex farthest along d; the first maximum wins.
    int32 GetSupport(const pvVec2& d) const;

    int32 GetVertexCount() const { return m_count; }

    /// Vertex i, 0 <= i < GetVertexCount().
    const pvVec2& GetVertex(int32 index) const {
        pvAssert(0 <= index && index < m_count);
        return m_vertices[index];
    }

    pvVec2 m_buffer[2];        ///< holds an edge's or chain segment's two vertices
    const pvVec2* m_vertices;  ///< the vertex list
    int32 m_count;
    float32 m_radius;  ///< skin radius
};

/// The simplex of a previous call, handed to the next call for the same pair; count 0 means none.
/// A cache with a count above 3 or a vertex index beyond its proxy is ignored (as count 0).
struct pvSimplexCache {
    float32 metric;  ///< length or area of the simplex when it was stored
    uint16 count;
    uint8 indexA[3];  ///< vertex indices on proxy A
    uint8 indexB[3];  ///< vertex indices on proxy B
};

/// Input of pvDistance; with useRadii the proxies' radii are taken off the distance.
struct pvDistanceInput {
    pvDistanceProxy proxyA;
    pvDistanceProxy proxyB;
    pvTransform transformA;
    pvTransform transformB;
    bool useRadii;
};

/// Output of pvDistance.
struct pvDistanceOutput {
    pvVec2 pointA;     ///< closest point on A (world)
    pvVec2 pointB;     ///< closest point on B (world)
    float32 distance;  ///< 0 when the shapes overlap
    int32 iterations;  ///< number of support-point searches
};

/// Closest points and distance of two convex proxies. The cache is read (when its count is not 0) and
/// rewritten; set its count to 0 before the first call for a pair.
void pvDistance(pvDistanceOutput* output, pvSimplexCache* cache, const pvDistanceInput& input);

/// Number of pvDistance calls since program start (never reset by the engine).
extern int32 pv_gjkCalls;
/// Total support-point iterations over all pvDistance calls.
extern int32 pv_gjkIters;
/// Largest iteration count of a single pvDistance call.
extern int32 pv_gjkMaxIters;

#endif
