// Convex polygon shape of at most pv_maxPolygonVertices vertices.
#ifndef PV_POLYGON_SHAPE_H
#define PV_POLYGON_SHAPE_H

#include "collision/shapes/pvShape.h"

/// A convex polygon, vertices counter-clockwise; m_normals[i] is the outward unit normal of
/// the edge from vertex i to vertex i + 1.
class pvPolygonShape : public pvShape {
public:
    /// Radius pv_polygonRadius, no vertices.
    pvPolygonShape();

    /// Builds the convex hull of the first 8 points. Fewer than 3 points give SetAsBox(1, 1);
    /// collinear or coincident points give zero-length edges with zero normals; a hull of
    /// (near) zero area takes the mean of its vertices as centroid; input whose rounding keeps
    /// the hull walk from closing gives SetAsBox(1, 1). Coordinates so large that the centroid
    /// sums overflow (near 1e13 and beyond) leave a non-finite centroid, which
    /// pvBody::CreateFixture refuses.
    void Set(const pvVec2* points, int32 count);

    /// The box with half-widths hx, hy centred at the origin.
    void SetAsBox(float32 hx, float32 hy);

    /// The box with half-widths hx, hy centred at center and rotated by angle (rad).
    void SetAsBox(float32 hx, float32 hy, const pvVec2& center, float32 angle);

    /// True when the vertices are convex and counter-clockwise (no vertex right of an edge).
    bool Validate() const;

    pvShape* Clone(pvBlockAllocator* allocator) const override;
    /// Always 1.
    int32 GetChildCount() const override;
    /// Points on an edge count as inside.
    bool TestPoint(const pvTransform& xf, const pvVec2& p) const override;
    /// Rays that start inside the polygon report no hit.
    bool RayCast(pvRayCastOutput* output, const pvRayCastInput& input, const pvTransform& xf,
                 int32 childIndex) const override;
    /// The box of the placed vertices grown by the radius.
    void ComputeAABB(pvAABB* aabb, const pvTransform& xf, int32 childIndex) const override;
    /// Mass properties of the solid polygon; a hull of (near) zero area gets mass 0, inertia 0
    /// and the mean of its vertices as centre.
    void ComputeMass(pvMassData* massData, float32 density) const override;

    pvVec2 m_centroid;
    pvVec2 m_vertices[pv_maxPolygonVertices];
    pvVec2 m_normals[pv_maxPolygonVertices];
    int32 m_count;
};

#endif
