// Solid circle shape.
#ifndef PV_CIRCLE_SHAPE_H
#define PV_CIRCLE_SHAPE_H

#include "collision/shapes/pvShape.h"

/// A solid circle of radius m_radius centred at m_p in the body frame.
class pvCircleShape : public pvShape {
public:
    /// Radius 0 at the origin.
    pvCircleShape();

    pvShape* Clone(pvBlockAllocator* allocator) const override;
    /// Always 1.
    int32 GetChildCount() const override;
    /// Points on the circle count as inside.
    bool TestPoint(const pvTransform& xf, const pvVec2& p) const override;
    /// Rays that start inside the circle, or have zero length, report no hit. The normal is of unit
    /// length; at a circle of radius 0 it faces back along the ray.
    bool RayCast(pvRayCastOutput* output, const pvRayCastInput& input, const pvTransform& xf,
                 int32 childIndex) const override;
    void ComputeAABB(pvAABB* aabb, const pvTransform& xf, int32 childIndex) const override;
    /// mass = density * pi * r^2; inertia about the body origin.
    void ComputeMass(pvMassData* massData, float32 density) const override;

    pvVec2 m_p;  ///< centre in the body frame
};

#endif
