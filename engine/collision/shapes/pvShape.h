// The shape interface: the geometry of a fixture in its body's frame, and the mass
// record that shapes compute.
#ifndef PV_SHAPE_H
#define PV_SHAPE_H

#include "collision/pvAABB.h"
#include "common/pvBlockAllocator.h"
#include "common/pvMath.h"

/// Mass properties of a shape or body.
struct pvMassData {
    float32 mass;   ///< kg
    pvVec2 center;  ///< centre of mass in the body frame
    float32 I;      ///< rotational inertia about the body origin (not the centre of mass)
};

/// Abstract shape. Every query takes the body transform, so a shape knows nothing of bodies.
class pvShape {
public:
    /// Shape kinds; e_typeCount is their number.
    enum Type { e_circle = 0, e_edge = 1, e_polygon = 2, e_chain = 3, e_typeCount = 4 };

    virtual ~pvShape() {}

    /// A copy of the concrete shape placed in a block of allocator; the owner destroys it by
    /// running its destructor and freeing the block with the concrete shape's size.
    virtual pvShape* Clone(pvBlockAllocator* allocator) const = 0;

    /// Children of the shape: one segment each for chains, 1 for every other kind.
    virtual int32 GetChildCount() const = 0;

    /// True when the world point p lies inside the shape placed at xf (boundary counts as inside).
    virtual bool TestPoint(const pvTransform& xf, const pvVec2& p) const = 0;

    /// Casts a world-space ray against one child placed at xf; fills output and returns true on a hit.
    virtual bool RayCast(pvRayCastOutput* output, const pvRayCastInput& input, const pvTransform& xf,
                         int32 childIndex) const = 0;

    /// The world-space box of one child placed at xf.
    virtual void ComputeAABB(pvAABB* aabb, const pvTransform& xf, int32 childIndex) const = 0;

    /// Mass, centre of mass and inertia about the body origin for a density in kg/m^2.
    virtual void ComputeMass(pvMassData* massData, float32 density) const = 0;

    /// The shape kind.
    Type GetType() const { return m_type; }

    Type m_type;
    float32 m_radius;  ///< skin radius (m): the circle's radius, a thin rounding layer otherwise
};

#endif
