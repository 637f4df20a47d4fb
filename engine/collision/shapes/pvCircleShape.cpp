/*
 * Answers point, ray, box and mass queries for a circle given by a body-frame centre and a radius.
 * The world queries first move the centre by the transform; rotation matters only through that
 * centre.
 */
#include "collision/shapes/pvCircleShape.h"

#include <new>

pvCircleShape::pvCircleShape() {
    m_type = e_circle;
    m_radius = 0.0f;
    m_p.SetZero();
}

pvShape* pvCircleShape::Clone(pvBlockAllocator* allocator) const {
    void* mem = allocator->Allocate(sizeof(pvCircleShape));
    pvCircleShape* clone = new (mem) pvCircleShape;
    *clone = *this;
    return clone;
}

int32 pvCircleShape::GetChildCount() const {
    return 1;
}

bool pvCircleShape::TestPoint(const pvTransform& xf, const pvVec2& p) const {
    pvVec2 center = pvMul(xf, m_p);
    pvVec2 d = p - center;
    return pvDot(d, d) <= m_radius * m_radius;
}

// With s from centre to ray start, the roots satisfy rr t^2 + 2 c t + b = 0. For s = (-3, 0), r =
// (4, 0) and radius 1: b = 8, c = -12, rr = 16, sigma = 16, a = 8, so the fraction is 0.5.
bool pvCircleShape::RayCast(pvRayCastOutput* output, const pvRayCastInput& input, const pvTransform& xf,
                            int32 childIndex) const {
    PV_NOT_USED(childIndex);

    // Solves |s + t d| = r for the smaller root t.
    pvVec2 position = pvMul(xf, m_p);
    pvVec2 s = input.p1 - position;
    float32 b = pvDot(s, s) - m_radius * m_radius;

    pvVec2 r = input.p2 - input.p1;
    float32 c = pvDot(s, r);
    float32 rr = pvDot(r, r);
    float32 sigma = c * c - rr * b;

    if (sigma < 0.0f || rr < pv_epsilon) {
        return false;
    }

    float32 a = -(c + pvSqrt(sigma));

    // Here a is still the root times rr, so the range is scaled too and the division waits for a
    // hit. A start inside the circle makes b negative and thus a negative, which fails this test.
    if (0.0f <= a && a <= input.maxFraction * rr) {
        a /= rr;
        output->fraction = a;
        output->normal = s + a * r;
        // A hit at the centre itself (a circle of radius 0, or one so small that the normal
        // cannot be normalised) faces back along the ray.
        if (output->normal.Normalize() < pv_epsilon) {
            output->normal = -(1.0f / pvSqrt(rr)) * r;
        }
        return true;
    }

    return false;
}

void pvCircleShape::ComputeAABB(pvAABB* aabb, const pvTransform& xf, int32 childIndex) const {
    PV_NOT_USED(childIndex);
    pvVec2 p = pvMul(xf, m_p);
    aabb->lowerBound.Set(p.x - m_radius, p.y - m_radius);
    aabb->upperBound.Set(p.x + m_radius, p.y + m_radius);
}

void pvCircleShape::ComputeMass(pvMassData* massData, float32 density) const {
    massData->mass = density * pv_pi * m_radius * m_radius;
    massData->center = m_p;
    // Half m r^2 about the centre, plus m |m_p|^2 to move the axis to the body origin.
    massData->I = massData->mass * (0.5f * m_radius * m_radius + pvDot(m_p, m_p));
}
