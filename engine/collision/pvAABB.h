// Axis-aligned bounding boxes and the ray-cast records shared by every ray cast
// in the engine.
#ifndef PV_AABB_H
#define PV_AABB_H

#include "common/pvMath.h"

/// A ray segment p1 + t * (p2 - p1) for t in [0, maxFraction].
struct pvRayCastInput {
    pvVec2 p1, p2;
    float32 maxFraction;
};

/// Where a ray hit: the unit surface normal in world coordinates and the ray parameter t.
struct pvRayCastOutput {
    pvVec2 normal;
    float32 fraction;
};

/// An axis-aligned box from lowerBound to upperBound.
struct pvAABB {
    /// True when the bounds are finite and lowerBound <= upperBound on both axes.
    bool IsValid() const;

    /// The centre, half the sum of the bounds.
    pvVec2 GetCenter() const { return 0.5f * (lowerBound + upperBound); }

    /// Half the size along each axis.
    pvVec2 GetExtents() const { return 0.5f * (upperBound - lowerBound); }

    /// 2 * (width + height).
    float32 GetPerimeter() const {
        float32 wx = upperBound.x - lowerBound.x;
        float32 wy = upperBound.y - lowerBound.y;
        return 2.0f * (wx + wy);
    }

    /// Grows this box to enclose aabb as well.
    void Combine(const pvAABB& aabb) {
        lowerBound = pvMin(lowerBound, aabb.lowerBound);
        upperBound = pvMax(upperBound, aabb.upperBound);
    }

    /// Becomes the smallest box that encloses both a and b.
    void Combine(const pvAABB& a, const pvAABB& b) {
        lowerBound = pvMin(a.lowerBound, b.lowerBound);
        upperBound = pvMax(a.upperBound, b.upperBound);
    }

    /// True when aabb lies inside this box; shared boundaries count as inside.
    bool Contains(const pvAABB& aabb) const {
        return lowerBound.x <= aabb.lowerBound.x && lowerBound.y <= aabb.lowerBound.y &&
               aabb.upperBound.x <= upperBound.x && aabb.upperBound.y <= upperBound.y;
    }

    /// Slab test of the ray against the box; a ray that starts inside the box, or whose first
    /// crossing lies beyond maxFraction, reports no hit.
    bool RayCast(pvRayCastOutput* output, const pvRayCastInput& input) const;

    pvVec2 lowerBound;  ///< lower-left corner
    pvVec2 upperBound;  ///< upper-right corner
};

/// True when the boxes overlap; boxes that only touch count as overlapping.
inline bool pvTestOverlap(const pvAABB& a, const pvAABB& b) {
    pvVec2 d1 = b.lowerBound - a.upperBound;
    pvVec2 d2 = a.lowerBound - b.upperBound;
    if (d1.x > 0.0f || d1.y > 0.0f) {
        return false;
    }
    if (d2.x > 0.0f || d2.y > 0.0f) {
        return false;
    }
    return true;
}

#endif
