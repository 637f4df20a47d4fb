// Line segment shape with optional neighbour vertices for smooth collision.
#ifndef PV_EDGE_SHAPE_H
#define PV_EDGE_SHAPE_H

#include "collision/shapes/pvShape.h"

/// The segment m_vertex1-m_vertex2; m_vertex0 and m_vertex3 are the neighbouring vertices,
/// used when the flags say they exist.
class pvEdgeShape : public pvShape {
public:
    /// Radius pv_polygonRadius, all vertices (0, 0), no neighbours.
    pvEdgeShape();

    /// Sets the segment and clears both neighbour flags (neighbour coordinates are kept). A segment
    /// of zero length has no direction to collide with; pvBody::CreateFixture refuses it.
    void Set(const pvVec2& v1, const pvVec2& v2);

    pvShape* Clone(pvBlockAllocator* allocator) const override;
    /// Always 1.
    int32 GetChildCount() const override;
    /// Always false: a segment has no inside.
    bool TestPoint(const pvTransform& xf, const pvVec2& p) const override;
    /// Hits from either side count; the normal faces the ray's start. A zero-length edge never hits.
    bool RayCast(pvRayCastOutput* output, const pvRayCastInput& input, const pvTransform& xf,
                 int32 childIndex) const override;
    /// The segment's box grown by the radius.
    void ComputeAABB(pvAABB* aabb, const pvTransform& xf, int32 childIndex) const override;
    /// Mass 0 and inertia 0, centre at the midpoint.
    void ComputeMass(pvMassData* massData, float32 density) const override;

    pvVec2 m_vertex1, m_vertex2;  ///< the segment
    pvVec2 m_vertex0, m_vertex3;  ///< neighbours before m_vertex1 and after m_vertex2
    bool m_hasVertex0, m_hasVertex3;
};

#endif
