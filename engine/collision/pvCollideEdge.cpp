// Edge against circle and edge against polygon. Both take the edge's neighbour
// vertices into account so that shapes slide over the joints of chains.
#include "collision/pvCollision.h"

#include "collision/pvEPCollider.h"
#include "collision/shapes/pvCircleShape.h"
#include "collision/shapes/pvEdgeShape.h"
#include "collision/shapes/pvPolygonShape.h"

// [SECTION] Edge and circle

namespace {

// One circle contact at the edge's vertex P (feature vertex indexA of the edge, vertex 0 of
// the circle).
void SetVertexContact(pvManifold* manifold, const pvVec2& P, uint8 indexA, const pvVec2& circleCenter) {
    pvContactFeature cf;
    cf.indexA = indexA;
    cf.indexB = 0;
    cf.typeA = pvContactFeature::e_vertex;
    cf.typeB = pvContactFeature::e_vertex;
    manifold->pointCount = 1;
    manifold->type = pvManifold::e_circles;
    // No face takes part in a vertex contact, so the normal stays zero. The contact is described
    // by two points instead, each in its own shape's frame: the edge vertex here and the circle
    // centre in points[0].
    manifold->localNormal.SetZero();
    manifold->localPoint = P;
    // The whole key is cleared before the feature fields are written, so nothing from an earlier
    // contact remains in the id.
    manifold->points[0].id.key = 0;
    manifold->points[0].id.cf = cf;
    manifold->points[0].localPoint = circleCenter;
}

}  // namespace

// Works in the edge's frame and sorts the circle centre by its projection on the segment: at or
// before the first vertex, at or past the second, or strictly between them. The end regions give a
// vertex contact unless a neighbouring edge takes the circle; the middle gives a face contact.
void pvCollideEdgeAndCircle(pvManifold* manifold, const pvEdgeShape* edgeA, const pvTransform& xfA,
                            const pvCircleShape* circleB, const pvTransform& xfB) {
    // Set first, because each early return below relies on it to report no contact.
    manifold->pointCount = 0;

    // The circle centre in the edge's frame.
    pvVec2 Q = pvMulT(xfA, pvMul(xfB, circleB->m_p));

    pvVec2 A = edgeA->m_vertex1, B = edgeA->m_vertex2;
    pvVec2 e = B - A;

    // Barycentric coordinates of Q's projection on the segment.
    float32 u = pvDot(e, B - Q);
    // u and v are not divided by the squared length; their sum is pvDot(e, e). With A = (0, 0), B
    // = (4, 0) and Q = (1, 2), u = 12 and v = 4, and the two add up to 16.
    float32 v = pvDot(e, Q - A);

    // Compared squared with squared distances, which avoids a square root. A circle at exactly
    // this distance still counts as touching.
    float32 radius = edgeA->m_radius + circleB->m_radius;

    pvContactFeature cf;
    cf.indexB = 0;
    cf.typeB = pvContactFeature::e_vertex;

    // Region A.
    if (v <= 0.0f) {
        // An edge whose two vertices coincide also lands here, since e = 0 makes v zero.
        pvVec2 P = A;
        pvVec2 d = Q - P;
        float32 dd = pvDot(d, d);
        if (dd > radius * radius) {
            return;
        }

        // The circle lies in the previous edge's interior: that edge reports the contact.
        if (edgeA->m_hasVertex0) {
            pvVec2 A1 = edgeA->m_vertex0;
            pvVec2 B1 = A;
            pvVec2 e1 = B1 - A1;
            // Positive when Q projects before the shared vertex along the previous edge. With
            // m_vertex0 = (-4, 0), A = (0, 0) and Q = (-1, 1), e1 = (4, 0) and u1 = 4, so this
            // edge stays silent. At exactly 0 the contact is kept here.
            float32 u1 = pvDot(e1, B1 - Q);
            if (u1 > 0.0f) {
                return;
            }
        }

        // Feature index 0 stands for m_vertex1; region B passes 1 for m_vertex2.
        SetVertexContact(manifold, P, 0, circleB->m_p);
        return;
    }

    // Region B.
    if (u <= 0.0f) {
        pvVec2 P = B;
        pvVec2 d = Q - P;
        float32 dd = pvDot(d, d);
        if (dd > radius * radius) {
            return;
        }

        // The circle lies in the next edge's interior: that edge reports the contact.
        if (edgeA->m_hasVertex3) {
            pvVec2 B2 = edgeA->m_vertex3;
            pvVec2 A2 = B;
            pvVec2 e2 = B2 - A2;
            // The mirror of the test in region A: positive when Q projects past the shared vertex
            // along the next edge.
            float32 v2 = pvDot(e2, Q - A2);
            if (v2 > 0.0f) {
                return;
            }
        }

        SetVertexContact(manifold, P, 1, circleB->m_p);
        return;
    }

    // Region AB.
    float32 den = pvDot(e, e);
    // A segment too short to give a direction (its squared length is 0 or underflows) acts as
    // its first vertex.
    if (!(den > 0.0f)) {
        // Both conditions are written as negations so that NaN input takes this branch too, and
        // then leaves without a contact because its distance comparison fails.
        pvVec2 d = Q - A;
        if (!(pvDot(d, d) <= radius * radius)) {
            return;
        }
        SetVertexContact(manifold, A, 0, circleB->m_p);
        return;
    }
    // Dividing by den turns u and v into weights that sum to 1. For the numbers above, (12 * A + 4
    // * B) / 16 = (1, 0), the point of the segment closest to Q.
    pvVec2 P = (1.0f / den) * (u * A + v * B);
    pvVec2 d = Q - P;
    float32 dd = pvDot(d, d);
    if (dd > radius * radius) {
        return;
    }

    // Starts as the left perpendicular of the edge and is flipped when the circle is on the right,
    // so the edge collides from both sides. A centre exactly on the line keeps the left normal.
    pvVec2 n(-e.y, e.x);
    if (pvDot(n, Q - A) < 0.0f) {
        n.Set(-n.x, -n.y);
    }
    n.Normalize();

    cf.indexA = 0;
    cf.typeA = pvContactFeature::e_face;
    manifold->pointCount = 1;
    manifold->type = pvManifold::e_faceA;
    manifold->localNormal = n;
    // Any point of the face would fix its line together with the normal; A is used.
    manifold->localPoint = A;
    manifold->points[0].id.key = 0;
    manifold->points[0].id.cf = cf;
    manifold->points[0].localPoint = circleB->m_p;
}

// [SECTION] Edge and polygon

void pvEPCollider::Collide(pvManifold* manifold, const pvEdgeShape* edgeA, const pvTransform& xfA,
                           const pvPolygonShape* polygonB, const pvTransform& xfB) {
    // Maps polygon B's frame into the edge's frame, where the rest of the work is done.
    m_xf = pvMulT(xfA, xfB);

    m_centroidB = pvMul(m_xf, polygonB->m_centroid);

    // The neighbour vertices are copied unconditionally but have a meaning only when their flags
    // are set.
    m_v0 = edgeA->m_vertex0;
    m_v1 = edgeA->m_vertex1;
    m_v2 = edgeA->m_vertex2;
    m_v3 = edgeA->m_vertex3;

    bool hasVertex0 = edgeA->m_hasVertex0;
    bool hasVertex3 = edgeA->m_hasVertex3;

    pvVec2 edge1 = m_v2 - m_v1;
    edge1.Normalize();
    // The right-hand perpendicular of the direction v1 to v2. For an edge from (0, 0) to (4, 0) it
    // is (0, -1), so a centroid at (2, -1) gives offset1 = 1 and lies in front.
    m_normal1.Set(edge1.y, -edge1.x);
    float32 offset1 = pvDot(m_normal1, m_centroidB - m_v1);
    float32 offset0 = 0.0f, offset2 = 0.0f;
    bool convex1 = false, convex2 = false;
    m_normal0.SetZero();
    m_normal2.SetZero();

    // Is there a preceding edge? A straight joint (cross product 0) counts as convex.
    if (hasVertex0) {
        pvVec2 edge0 = m_v1 - m_v0;
        edge0.Normalize();
        m_normal0.Set(edge0.y, -edge0.x);
        convex1 = pvCross(edge0, edge1) >= 0.0f;
        offset0 = pvDot(m_normal0, m_centroidB - m_v0);
    }

    // Is there a following edge? Here only a strict left turn is convex.
    if (hasVertex3) {
        pvVec2 edge2 = m_v3 - m_v2;
        edge2.Normalize();
        m_normal2.Set(edge2.y, -edge2.x);
        convex2 = pvCross(edge1, edge2) > 0.0f;
        offset2 = pvDot(m_normal2, m_centroidB - m_v2);
    }

    // Which side the polygon is on, and the cone of normals the neighbours admit.
    if (hasVertex0 && hasVertex3) {
        if (convex1 && convex2) {
            // At convex joints, being in front of one of the edges is enough to be in front of the
            // chain. The cone then spans the neighbours' normals. From behind, both limits equal
            // m_normal and the cone shrinks to that direction.
            m_front = offset0 >= 0.0f || offset1 >= 0.0f || offset2 >= 0.0f;
            if (m_front) {
                m_normal = m_normal1;
                m_lowerLimit = m_normal0;
                m_upperLimit = m_normal2;
            } else {
                m_normal = -m_normal1;
                m_lowerLimit = -m_normal1;
                m_upperLimit = -m_normal1;
            }
        } else if (convex1) {
            // A non-convex joint demands more: the centroid must be in front of both edges that
            // form it. On the front that joint's limit is the edge's own normal.
            m_front = offset0 >= 0.0f || (offset1 >= 0.0f && offset2 >= 0.0f);
            if (m_front) {
                m_normal = m_normal1;
                m_lowerLimit = m_normal0;
                m_upperLimit = m_normal1;
            } else {
                // Seen from behind, the limits change ends: the lower one now belongs to the v2
                // side and the upper one to the v1 side. The non-convex joint at v2 is convex from
                // here, so its neighbour's normal widens the cone.
                m_normal = -m_normal1;
                m_lowerLimit = -m_normal2;
                m_upperLimit = -m_normal1;
            }
        } else if (convex2) {
            m_front = offset2 >= 0.0f || (offset0 >= 0.0f && offset1 >= 0.0f);
            if (m_front) {
                m_normal = m_normal1;
                m_lowerLimit = m_normal1;
                m_upperLimit = m_normal2;
            } else {
                m_normal = -m_normal1;
                m_lowerLimit = -m_normal1;
                m_upperLimit = -m_normal0;
            }
        } else {
            // With both joints non-convex the centroid must be in front of all three edges. The
            // cone is closed on the front and opens to both negated neighbour normals behind.
            m_front = offset0 >= 0.0f && offset1 >= 0.0f && offset2 >= 0.0f;
            if (m_front) {
                m_normal = m_normal1;
                m_lowerLimit = m_normal1;
                m_upperLimit = m_normal1;
            } else {
                m_normal = -m_normal1;
                m_lowerLimit = -m_normal2;
                m_upperLimit = -m_normal0;
            }
        }
    } else if (hasVertex0) {
        if (convex1) {
            m_front = offset0 >= 0.0f || offset1 >= 0.0f;
            if (m_front) {
                m_normal = m_normal1;
                m_lowerLimit = m_normal0;
                // There is no neighbour at v2, so that side gets the opposite of m_normal as its
                // limit, which admits every normal on that side; see the cone test in
                // ComputePolygonSeparation.
                m_upperLimit = -m_normal1;
            } else {
                m_normal = -m_normal1;
                m_lowerLimit = m_normal1;
                m_upperLimit = -m_normal1;
            }
        } else {
            m_front = offset0 >= 0.0f && offset1 >= 0.0f;
            if (m_front) {
                m_normal = m_normal1;
                m_lowerLimit = m_normal1;
                m_upperLimit = -m_normal1;
            } else {
                m_normal = -m_normal1;
                m_lowerLimit = m_normal1;
                m_upperLimit = -m_normal0;
            }
        }
    } else if (hasVertex3) {
        if (convex2) {
            m_front = offset1 >= 0.0f || offset2 >= 0.0f;
            if (m_front) {
                m_normal = m_normal1;
                // Here v1 is the free end, so the lower limit is the unrestricted one in front,
                // and the upper limit behind.
                m_lowerLimit = -m_normal1;
                m_upperLimit = m_normal2;
            } else {
                m_normal = -m_normal1;
                m_lowerLimit = -m_normal1;
                m_upperLimit = m_normal1;
            }
        } else {
            m_front = offset1 >= 0.0f && offset2 >= 0.0f;
            if (m_front) {
                m_normal = m_normal1;
                m_lowerLimit = -m_normal1;
                m_upperLimit = m_normal1;
            } else {
                m_normal = -m_normal1;
                m_lowerLimit = -m_normal2;
                m_upperLimit = m_normal1;
            }
        }
    } else {
        // An isolated edge takes its side from its own line alone, and both limits are left
        // unrestricted.
        m_front = offset1 >= 0.0f;
        if (m_front) {
            m_normal = m_normal1;
            m_lowerLimit = -m_normal1;
            m_upperLimit = -m_normal1;
        } else {
            m_normal = -m_normal1;
            m_lowerLimit = m_normal1;
            m_upperLimit = m_normal1;
        }
    }

    // Polygon B in frame A.
    m_polygonB.count = polygonB->m_count;
    for (int32 i = 0; i < polygonB->m_count; ++i) {
        // Vertices take the full transform, normals only the rotation. The separation methods and
        // the clipping read these copies.
        m_polygonB.vertices[i] = pvMul(m_xf, polygonB->m_vertices[i]);
        m_polygonB.normals[i] = pvMul(m_xf.q, polygonB->m_normals[i]);
    }

    // The collider's own contact radius; the shapes' radii are not read.
    m_radius = 2.0f * pv_polygonRadius;

    manifold->pointCount = 0;

    pvAssert(m_polygonB.count > 0);
    if (m_polygonB.count <= 0) {
        return;
    }

    // Both separation methods depend on m_normal, m_radius and m_polygonB, and the polygon one
    // also on the limits, so they can run only after the setup above. A negative separation is an
    // overlap.
    pvEPAxis edgeAxis = ComputeEdgeSeparation();

    // A separating edge axis means no contact.
    if (edgeAxis.separation > m_radius) {
        return;
    }

    // The type stays e_unknown when the cone rejects every polygon normal; the edge axis is then
    // used.
    pvEPAxis polygonAxis = ComputePolygonSeparation();
    if (polygonAxis.type != pvEPAxis::e_unknown && polygonAxis.separation > m_radius) {
        return;
    }

    // The edge axis stays primary unless the polygon axis is clearly better
    // (by 2 % and 0.001 m), so the choice does not flicker between steps.
    const float32 k_relativeTol = 0.98f;
    const float32 k_absoluteTol = 0.001f;

    // For an edge separation of -0.010 the bar is 0.98 * -0.010 + 0.001 = -0.0088: a polygon
    // separation of -0.009 keeps the edge axis, while -0.008 switches to the polygon.
    pvEPAxis primaryAxis;
    if (polygonAxis.type == pvEPAxis::e_unknown) {
        primaryAxis = edgeAxis;
    } else if (polygonAxis.separation > k_relativeTol * edgeAxis.separation + k_absoluteTol) {
        primaryAxis = polygonAxis;
    } else {
        primaryAxis = edgeAxis;
    }

    pvClipVertex ie[2];
    pvReferenceFace rf;
    if (primaryAxis.type == pvEPAxis::e_edgeA) {
        manifold->type = pvManifold::e_faceA;

        // The incident edge of B: the most anti-parallel to the edge normal.
        int32 bestIndex = 0;
        float32 bestValue = pvDot(m_normal, m_polygonB.normals[0]);
        for (int32 i = 1; i < m_polygonB.count; ++i) {
            float32 value = pvDot(m_normal, m_polygonB.normals[i]);
            if (value < bestValue) {
                bestValue = value;
                bestIndex = i;
            }
        }

        int32 i1 = bestIndex;
        // The last face wraps round to vertex 0.
        int32 i2 = i1 + 1 < m_polygonB.count ? i1 + 1 : 0;

        ie[0].v = m_polygonB.vertices[i1];
        ie[0].id.cf.indexA = 0;
        ie[0].id.cf.indexB = uint8(i1);
        ie[0].id.cf.typeA = pvContactFeature::e_face;
        ie[0].id.cf.typeB = pvContactFeature::e_vertex;

        ie[1].v = m_polygonB.vertices[i2];
        ie[1].id.cf.indexA = 0;
        ie[1].id.cf.indexB = uint8(i2);
        ie[1].id.cf.typeA = pvContactFeature::e_face;
        ie[1].id.cf.typeB = pvContactFeature::e_vertex;

        if (m_front) {
            rf.i1 = 0;
            rf.i2 = 1;
            rf.va = m_v1;
            rf.vb = m_v2;
            rf.normal = m_normal1;
        } else {
            // From behind, the vertices swap along with the normal. The side normals are derived
            // from rf.normal, so without the swap they would point inward and the clipping would
            // discard the wrong part.
            rf.i1 = 1;
            rf.i2 = 0;
            rf.va = m_v2;
            rf.vb = m_v1;
            rf.normal = -m_normal1;
        }
    } else {
        manifold->type = pvManifold::e_faceB;

        ie[0].v = m_v1;
        ie[0].id.cf.indexA = 0;
        ie[0].id.cf.indexB = uint8(primaryAxis.index);
        ie[0].id.cf.typeA = pvContactFeature::e_vertex;
        ie[0].id.cf.typeB = pvContactFeature::e_face;

        ie[1].v = m_v2;
        ie[1].id.cf.indexA = 0;
        ie[1].id.cf.indexB = uint8(primaryAxis.index);
        ie[1].id.cf.typeA = pvContactFeature::e_vertex;
        ie[1].id.cf.typeB = pvContactFeature::e_face;

        // The polygon's face is the reference and the edge itself is the segment to be clipped.
        // These vertices are the transformed copies, in the same frame as m_v1 and m_v2.
        rf.i1 = primaryAxis.index;
        rf.i2 = rf.i1 + 1 < m_polygonB.count ? rf.i1 + 1 : 0;
        rf.va = m_polygonB.vertices[rf.i1];
        rf.vb = m_polygonB.vertices[rf.i2];
        rf.normal = m_polygonB.normals[rf.i1];
    }

    // The side normals point outward along the face. For normal (0, -1), va = (0, 0) and vb = (4,
    // 0) they are (-1, 0) and (1, 0) with offsets 0 and 4, which keeps 0 <= x <= 4.
    rf.sideNormal1.Set(rf.normal.y, -rf.normal.x);
    rf.sideNormal2 = -rf.sideNormal1;
    rf.sideOffset1 = pvDot(rf.sideNormal1, rf.va);
    rf.sideOffset2 = pvDot(rf.sideNormal2, rf.vb);

    // Clip the incident segment to the reference face's side planes.
    pvClipVertex clipPoints1[2];
    pvClipVertex clipPoints2[2];
    int32 np;

    // A segment wholly outside the plane leaves no point, and one that only touches it with an end
    // leaves one. Either case ends without a contact.
    np = pvClipSegmentToLine(clipPoints1, ie, rf.sideNormal1, rf.sideOffset1, rf.i1);
    if (np < pv_maxManifoldPoints) {
        return;
    }

    // Clips what the first plane left, so the order of the two output arrays matters.
    np = pvClipSegmentToLine(clipPoints2, clipPoints1, rf.sideNormal2, rf.sideOffset2, rf.i2);
    if (np < pv_maxManifoldPoints) {
        return;
    }

    if (primaryAxis.type == pvEPAxis::e_edgeA) {
        manifold->localNormal = rf.normal;
        manifold->localPoint = rf.va;
    } else {
        // Read from the polygon itself rather than from m_polygonB, because an e_faceB manifold
        // stores its face in B's own frame.
        manifold->localNormal = polygonB->m_normals[rf.i1];
        manifold->localPoint = polygonB->m_vertices[rf.i1];
    }

    int32 pointCount = 0;
    for (int32 i = 0; i < pv_maxManifoldPoints; ++i) {
        // Clipping only bounded the segment sideways; a point may still be too far from the face.
        // Kept points are packed, so the second clip point can end up in points[0].
        float32 separation = pvDot(rf.normal, clipPoints2[i].v - rf.va);

        if (separation <= m_radius) {
            pvManifoldPoint* cp = manifold->points + pointCount;

            if (primaryAxis.type == pvEPAxis::e_edgeA) {
                // The contact point is stored in the frame of the shape that does not own the
                // reference face: here it goes back to B's frame, while in the other branch it is
                // already in the edge's.
                cp->localPoint = pvMulT(m_xf, clipPoints2[i].v);
                cp->id = clipPoints2[i].id;
            } else {
                // The features always name the edge (A) first.
                cp->localPoint = clipPoints2[i].v;
                cp->id.cf.typeA = clipPoints2[i].id.cf.typeB;
                cp->id.cf.typeB = clipPoints2[i].id.cf.typeA;
                cp->id.cf.indexA = clipPoints2[i].id.cf.indexB;
                cp->id.cf.indexB = clipPoints2[i].id.cf.indexA;
            }

            ++pointCount;
        }
    }

    // Can still be 0 here, although the type, normal and reference point have been filled in.
    manifold->pointCount = pointCount;
}

// Takes the polygon vertex that reaches furthest against m_normal. With m_normal = (0, -1), m_v1 =
// (0, 0) and vertices at y = 0.1 and y = -0.9, the distances are -0.1 and 0.9, so the separation
// is -0.1.
pvEPAxis pvEPCollider::ComputeEdgeSeparation() const {
    pvEPAxis axis;
    axis.type = pvEPAxis::e_edgeA;
    axis.index = m_front ? 0 : 1;
    axis.separation = pv_maxFloat;

    for (int32 i = 0; i < m_polygonB.count; ++i) {
        float32 s = pvDot(m_normal, m_polygonB.vertices[i] - m_v1);
        if (s < axis.separation) {
            axis.separation = s;
        }
    }

    return axis;
}

// Looks for the polygon face with the largest separation from the edge, among the faces whose
// normals the cone admits.
pvEPAxis pvEPCollider::ComputePolygonSeparation() const {
    pvEPAxis axis;
    axis.type = pvEPAxis::e_unknown;
    axis.index = -1;
    axis.separation = -pv_maxFloat;

    // Tells the cone's two sides apart: normals leaning towards perp are held to m_upperLimit, the
    // others to m_lowerLimit. It points towards v2 in front and towards v1 behind, which is why
    // Collide exchanges the limits.
    pvVec2 perp(-m_normal.y, m_normal.x);

    for (int32 i = 0; i < m_polygonB.count; ++i) {
        // Negated so that it points from the edge towards the polygon, as m_normal does, and can
        // be compared with the limits.
        pvVec2 n = -m_polygonB.normals[i];

        float32 s1 = pvDot(n, m_polygonB.vertices[i] - m_v1);
        float32 s2 = pvDot(n, m_polygonB.vertices[i] - m_v2);
        // The edge is only as far from the face as its nearer end.
        float32 s = pvMin(s1, s2);

        // Tested before the cone, since a gap along a rejected normal still proves the shapes
        // apart. The first such face is returned, not necessarily the widest gap, and Collide then
        // stops.
        if (s > m_radius) {
            // No collision.
            axis.type = pvEPAxis::e_edgeB;
            axis.index = i;
            axis.separation = s;
            return axis;
        }

        // Only normals inside the cone the neighbours admit may separate; this is
        // what keeps a polygon from catching on an inner chain vertex.
        if (pvDot(n, perp) >= 0.0f) {
            // With unit normals, a limit of -m_normal makes the left side pvDot(n, m_normal) + 1,
            // which is not negative, so nothing is skipped. A limit equal to m_normal makes it
            // pvDot(n, m_normal) - 1: a perpendicular n gives -1 and is skipped, and only nearly
            // parallel ones pass.
            if (pvDot(n - m_upperLimit, m_normal) < -pv_angularSlop) {
                continue;
            }
        } else {
            if (pvDot(n - m_lowerLimit, m_normal) < -pv_angularSlop) {
                continue;
            }
        }

        // The strict comparison lets the lowest index win a tie.
        if (s > axis.separation) {
            axis.type = pvEPAxis::e_edgeB;
            axis.index = i;
            axis.separation = s;
        }
    }

    return axis;
}

void pvCollideEdgeAndPolygon(pvManifold* manifold, const pvEdgeShape* edgeA, const pvTransform& xfA,
                             const pvPolygonShape* polygonB, const pvTransform& xfB) {
    // The collider holds the working state of a single call, so nothing carries over between
    // calls.
    pvEPCollider collider;
    collider.Collide(manifold, edgeA, xfA, polygonB, xfB);
}
