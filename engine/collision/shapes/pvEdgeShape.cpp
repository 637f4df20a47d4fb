/*
 * Implements a single segment with a thin radius and two optional neighbour vertices. The
 * neighbours are only stored here: the ray, box and mass methods use just m_vertex1 and m_vertex2.
 * Set clears the neighbour flags, so neighbours have to be assigned after it.
 */
#include "collision/shapes/pvEdgeShape.h"

#include <new>

pvEdgeShape::pvEdgeShape() {
    m_type = e_edge;
    m_radius = pv_polygonRadius;
    m_vertex0.SetZero();
    m_vertex1.SetZero();
    m_vertex2.SetZero();
    m_vertex3.SetZero();
    m_hasVertex0 = false;
    m_hasVertex3 = false;
}

void pvEdgeShape::Set(const pvVec2& v1, const pvVec2& v2) {
    m_vertex1 = v1;
    m_vertex2 = v2;
    m_hasVertex0 = false;
    m_hasVertex3 = false;
}

pvShape* pvEdgeShape::Clone(pvBlockAllocator* allocator) const {
    void* mem = allocator->Allocate(sizeof(pvEdgeShape));
    pvEdgeShape* clone = new (mem) pvEdgeShape;
    *clone = *this;
    return clone;
}

int32 pvEdgeShape::GetChildCount() const {
    return 1;
}

bool pvEdgeShape::TestPoint(const pvTransform& xf, const pvVec2& p) const {
    PV_NOT_USED(xf);
    PV_NOT_USED(p);
    return false;
}

// Finds where the ray crosses the edge's infinite line, then checks that the crossing lies between
// the end points. The radius plays no part. For an edge (0, 0)-(2, 0) and a ray from (1, 1) to (1,
// -1), the normal is (0, -1), t = 1 / 2, q = (1, 0) and s = 2 / 4.
bool pvEdgeShape::RayCast(pvRayCastOutput* output, const pvRayCastInput& input, const pvTransform& xf,
                          int32 childIndex) const {
    PV_NOT_USED(childIndex);

    // The ray in the edge's frame.
    pvVec2 p1 = pvMulT(xf.q, input.p1 - xf.p);
    pvVec2 p2 = pvMulT(xf.q, input.p2 - xf.p);
    pvVec2 d = p2 - p1;

    pvVec2 v1 = m_vertex1;
    pvVec2 v2 = m_vertex2;
    pvVec2 e = v2 - v1;
    pvVec2 normal(e.y, -e.x);
    normal.Normalize();

    // Where the ray meets the edge's line: dot(normal, p1 + t d - v1) = 0.
    float32 numerator = pvDot(normal, v1 - p1);
    float32 denominator = pvDot(normal, d);

    // A ray parallel to the edge is a miss, even when it runs along the edge.
    if (denominator == 0.0f) {
        return false;
    }

    float32 t = numerator / denominator;
    if (t < 0.0f || input.maxFraction < t) {
        return false;
    }

    pvVec2 q = p1 + t * d;

    // Is q on the segment?
    float32 rr = pvDot(e, e);
    // Coincident end points would make the division below divide by zero.
    if (rr == 0.0f) {
        return false;
    }

    float32 s = pvDot(q - v1, e) / rr;
    if (s < 0.0f || 1.0f < s) {
        return false;
    }

    output->fraction = t;
    // A positive numerator means the normal points away from the ray's start, so it is flipped;
    // the example reports (0, 1). Only the rotation is applied, since a direction has no position.
    if (numerator > 0.0f) {
        output->normal = -pvMul(xf.q, normal);
    } else {
        output->normal = pvMul(xf.q, normal);
    }
    return true;
}

void pvEdgeShape::ComputeAABB(pvAABB* aabb, const pvTransform& xf, int32 childIndex) const {
    PV_NOT_USED(childIndex);

    pvVec2 v1 = pvMul(xf, m_vertex1);
    pvVec2 v2 = pvMul(xf, m_vertex2);

    pvVec2 lower = pvMin(v1, v2);
    pvVec2 upper = pvMax(v1, v2);

    // The margin is added after the transform, so it is the same on both axes at every angle.
    pvVec2 r(m_radius, m_radius);
    aabb->lowerBound = lower - r;
    aabb->upperBound = upper + r;
}

void pvEdgeShape::ComputeMass(pvMassData* massData, float32 density) const {
    PV_NOT_USED(density);

    massData->mass = 0.0f;
    // With no area there is no mass, yet the midpoint is still given as the centre.
    massData->center = 0.5f * (m_vertex1 + m_vertex2);
    massData->I = 0.0f;
}
