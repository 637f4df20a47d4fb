// Contact manifolds: the records that describe how two shapes touch, the
// narrow-phase routines that compute them, the segment clipper they share, the
// comparison of two manifolds into point states and the overlap test of two shapes.
#ifndef PV_COLLISION_H
#define PV_COLLISION_H

#include "collision/pvAABB.h"
#include "common/pvMath.h"

class pvShape;
class pvCircleShape;
class pvEdgeShape;
class pvPolygonShape;

/// The features of the two shapes that meet at a contact point: a vertex or a face (edge) of each.
struct pvContactFeature {
    enum Type {
        e_vertex = 0,
        e_face = 1
    };

    uint8 indexA;  ///< vertex or face number on shape A
    uint8 indexB;  ///< vertex or face number on shape B
    uint8 typeA;   ///< e_vertex or e_face
    uint8 typeB;   ///< e_vertex or e_face
};

/// Identifies a contact point across steps; two points are the same contact when their keys are equal.
union pvContactID {
    pvContactFeature cf;
    uint32 key;  ///< the four feature bytes as one number
};

/// One contact point of a manifold; localPoint's frame depends on the manifold type.
struct pvManifoldPoint {
    pvVec2 localPoint;       ///< e_circles: centre of circle B; e_faceA: point on B; e_faceB: point on A (local)
    float32 normalImpulse;   ///< written by the contact solver; the collide routines leave it alone
    float32 tangentImpulse;  ///< written by the contact solver; the collide routines leave it alone
    pvContactID id;          ///< the features that produced the point
};

/// How two shapes touch, in the shapes' local frames: up to two points, a normal and a reference point.
struct pvManifold {
    enum Type {
        e_circles = 0,  ///< localPoint: circle centre (or vertex) of A; no normal
        e_faceA = 1,    ///< reference face on A: localNormal and localPoint in A's frame
        e_faceB = 2     ///< reference face on B: localNormal and localPoint in B's frame
    };

    pvManifoldPoint points[pv_maxManifoldPoints];  ///< the contact points
    pvVec2 localNormal;                             ///< reference-face normal (not used for e_circles)
    pvVec2 localPoint;                              ///< point on the reference face or circle centre of A
    Type type;
    int32 pointCount;  ///< number of valid points, 0..2
};

/// A manifold turned into world coordinates.
struct pvWorldManifold {
    /// Fills normal and points from a manifold and the shapes' transforms and skin radii; writes nothing when the manifold has no points.
    void Initialize(const pvManifold* manifold, const pvTransform& xfA, float32 radiusA, const pvTransform& xfB,
                    float32 radiusB);

    pvVec2 normal;                         ///< world normal pointing from A to B
    pvVec2 points[pv_maxManifoldPoints];  ///< world contact points, midway between the two surfaces
};

/// What happened to a contact point between two manifolds.
enum pvPointState {
    pv_nullState = 0,     ///< no point
    pv_addState = 1,      ///< the point is new
    pv_persistState = 2,  ///< the point continues
    pv_removeState = 3    ///< the point went away
};

/// Compares the keys of two manifolds: state1 tells what became of manifold 1's points (persist or remove), state2 where manifold 2's points came from (persist or add); unused slots are null.
void pvGetPointStates(pvPointState state1[pv_maxManifoldPoints], pvPointState state2[pv_maxManifoldPoints],
                      const pvManifold* manifold1, const pvManifold* manifold2);

/// A vertex of a segment being clipped, with its feature id.
struct pvClipVertex {
    pvVec2 v;
    pvContactID id;
};

/// Clips the segment vIn against the half-plane dot(normal, x) <= offset; returns how many vertices (0..2) were written to vOut. A created intersection gets the id (vertexIndexA, vertex; first input's indexB, face).
int32 pvClipSegmentToLine(pvClipVertex vOut[2], const pvClipVertex vIn[2], const pvVec2& normal, float32 offset,
                          int32 vertexIndexA);

// [SECTION] Narrow phase. Each routine clears pointCount and fills the manifold
// only when the shapes are within the sum of their skin radii.

/// Circle A against circle B.
void pvCollideCircles(pvManifold* manifold, const pvCircleShape* circleA, const pvTransform& xfA,
                      const pvCircleShape* circleB, const pvTransform& xfB);

/// Polygon A against circle B; the manifold is always e_faceA.
void pvCollidePolygonAndCircle(pvManifold* manifold, const pvPolygonShape* polygonA, const pvTransform& xfA,
                               const pvCircleShape* circleB, const pvTransform& xfB);

/// Edge A against circle B; a circle that belongs to a neighbouring edge's interior gets no contact.
void pvCollideEdgeAndCircle(pvManifold* manifold, const pvEdgeShape* edgeA, const pvTransform& xfA,
                            const pvCircleShape* circleB, const pvTransform& xfB);

/// Polygon A against polygon B; A is the reference face unless B separates clearly more.
void pvCollidePolygons(pvManifold* manifold, const pvPolygonShape* polygonA, const pvTransform& xfA,
                       const pvPolygonShape* polygonB, const pvTransform& xfB);

/// Edge A (with its neighbours) against polygon B, with a fixed contact radius of 2 * pv_polygonRadius.
void pvCollideEdgeAndPolygon(pvManifold* manifold, const pvEdgeShape* edgeA, const pvTransform& xfA,
                             const pvPolygonShape* polygonB, const pvTransform& xfB);

/// True when child indexA of shape A and child indexB of shape B, with their skin radii, are closer than 10 * pv_epsilon.
bool pvTestOverlap(const pvShape* shapeA, int32 indexA, const pvShape* shapeB, int32 indexB, const pvTransform& xfA,
                   const pvTransform& xfB);

#endif
