// Chain of line segments (open or closed) with optional ghost vertices at its ends.
#ifndef PV_CHAIN_SHAPE_H
#define PV_CHAIN_SHAPE_H

#include "collision/shapes/pvShape.h"

class pvEdgeShape;

/// A chain of segments; child i is the segment from vertex i to vertex i + 1. The shape owns
/// its vertex array (pvAlloc/pvFree); copies get their own array.
class pvChainShape : public pvShape {
public:
    /// Radius pv_polygonRadius, no vertices, no ghost vertices.
    pvChainShape();
    /// Frees the vertex array.
    ~pvChainShape() override;

    /// Deep copy: the copy owns its own vertex array.
    pvChainShape(const pvChainShape& other);
    /// Deep copy; the former vertex array is freed.
    pvChainShape& operator=(const pvChainShape& other);

    /// Frees the vertices and clears the ghost flags, leaving an empty chain.
    void Clear();

    /// A closed loop through count >= 3 vertices (the first is stored again at the end) with
    /// ghost vertices that close it smoothly. Vertices already held are freed first; fewer
    /// than 3 vertices (or null) leave the chain empty.
    void CreateLoop(const pvVec2* vertices, int32 count);

    /// An open chain through count >= 2 vertices, ghost flags cleared (ghost coordinates
    /// kept). Vertices already held are freed first; fewer than 2 vertices (or null) leave the
    /// chain empty.
    void CreateChain(const pvVec2* vertices, int32 count);

    /// Sets the ghost vertex before the first vertex.
    void SetPrevVertex(const pvVec2& prevVertex);
    /// Sets the ghost vertex after the last vertex.
    void SetNextVertex(const pvVec2& nextVertex);

    /// Writes child index as an edge shape with its neighbour vertices; an index outside
    /// 0..GetChildCount()-1 leaves the edge unchanged.
    void GetChildEdge(pvEdgeShape* edge, int32 index) const;

    pvShape* Clone(pvBlockAllocator* allocator) const override;
    /// m_count - 1 segments; 0 for a chain with fewer than 2 vertices.
    int32 GetChildCount() const override;
    /// Always false.
    bool TestPoint(const pvTransform& xf, const pvVec2& p) const override;
    /// Casts against the child's segment with the edge rule.
    bool RayCast(pvRayCastOutput* output, const pvRayCastInput& input, const pvTransform& xf,
                 int32 childIndex) const override;
    /// The child segment's box, without a radius margin.
    void ComputeAABB(pvAABB* aabb, const pvTransform& xf, int32 childIndex) const override;
    /// Mass 0, centre (0, 0), inertia 0.
    void ComputeMass(pvMassData* massData, float32 density) const override;

    pvVec2* m_vertices;  ///< owned, from pvAlloc
    int32 m_count;
    pvVec2 m_prevVertex, m_nextVertex;  ///< ghost vertices
    bool m_hasPrevVertex, m_hasNextVertex;
};

#endif
