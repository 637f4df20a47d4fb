// internal: not part of the public API
// The edge-versus-polygon collider: one edge with its neighbours against one
// polygon, with the admissible normals restricted so that polygons slide over the
// inner vertices of chains without catching.
#ifndef PV_EP_COLLIDER_H
#define PV_EP_COLLIDER_H

#include "collision/pvCollision.h"

class pvEdgeShape;
class pvPolygonShape;

/// A polygon held in another frame: vertices, outward normals, count.
struct pvTempPolygon {
    pvVec2 vertices[pv_maxPolygonVertices];
    pvVec2 normals[pv_maxPolygonVertices];
    int32 count;
};

/// A candidate separating axis: a face of the edge or of the polygon.
struct pvEPAxis {
    enum Type {
        e_unknown = 0,
        e_edgeA = 1,
        e_edgeB = 2
    };

    Type type;
    int32 index;
    float32 separation;
};

/// The face that the incident segment is clipped against, with its two side planes.
struct pvReferenceFace {
    int32 i1, i2;
    pvVec2 va, vb;
    pvVec2 normal;
    pvVec2 sideNormal1;
    float32 sideOffset1;
    pvVec2 sideNormal2;
    float32 sideOffset2;
};

/// Computes the manifold of an edge (frame A) against a polygon (frame B); everything
/// is worked out in the edge's frame. Lives on the stack of one call.
struct pvEPCollider {
    /// Fills manifold; the contact radius is always 2 * pv_polygonRadius, whatever the shapes' radii.
    void Collide(pvManifold* manifold, const pvEdgeShape* edgeA, const pvTransform& xfA,
                 const pvPolygonShape* polygonB, const pvTransform& xfB);
    /// The edge's own axis (m_normal) and the polygon's least-deep vertex along it.
    pvEPAxis ComputeEdgeSeparation() const;
    /// The best admissible face of the polygon, or at once the first that separates by more than m_radius.
    pvEPAxis ComputePolygonSeparation() const;

    pvTempPolygon m_polygonB;  ///< polygon B in frame A
    pvTransform m_xf;          ///< frame B in frame A
    pvVec2 m_centroidB;        ///< B's centroid in frame A
    pvVec2 m_v0, m_v1, m_v2, m_v3;
    pvVec2 m_normal0, m_normal1, m_normal2;
    pvVec2 m_normal;                    ///< the collision normal candidate, N1 or -N1
    pvVec2 m_lowerLimit, m_upperLimit;  ///< the normals that bound the admissible cone
    float32 m_radius;                   ///< contact radius, 2 * pv_polygonRadius
    bool m_front;                       ///< the polygon is on the front side of the edge
};

#endif
