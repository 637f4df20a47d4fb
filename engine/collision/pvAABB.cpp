/*
 * The box operations kept out of line: a check on the bounds, and a ray cast that narrows the
 * interval [tmin, tmax] axis by axis and writes its output on a hit alone.
 */
#include "collision/pvAABB.h"

bool pvAABB::IsValid() const {
    pvVec2 d = upperBound - lowerBound;
    bool valid = d.x >= 0.0f && d.y >= 0.0f;
    valid = valid && lowerBound.IsValid() && upperBound.IsValid();
    return valid;
}

bool pvAABB::RayCast(pvRayCastOutput* output, const pvRayCastInput& input) const {
    float32 tmin = -pv_maxFloat;
    float32 tmax = pv_maxFloat;

    pvVec2 p = input.p1;
    pvVec2 d = input.p2 - input.p1;
    pvVec2 absD = pvAbs(d);

    pvVec2 normal(0.0f, 0.0f);

    for (int32 i = 0; i < 2; ++i) {
        if (absD(i) < pv_epsilon) {
            // Parallel to this slab: the ray misses unless it runs inside it.
            if (p(i) < lowerBound(i) || upperBound(i) < p(i)) {
                return false;
            }
        } else {
            float32 t1 = (lowerBound(i) - p(i)) / d(i);
            float32 t2 = (upperBound(i) - p(i)) / d(i);

            // Sign of the normal where the ray enters: -1 at the lower bound, +1 after the swap,
            // when the ray runs towards smaller coordinates.
            float32 s = -1.0f;
            if (t1 > t2) {
                pvSwap(t1, t2);
                s = 1.0f;
            }

            if (t1 > tmin) {
                normal.SetZero();
                normal(i) = s;
                tmin = t1;
            }

            tmax = pvMin(tmax, t2);
            if (tmin > tmax) {
                return false;
            }
        }
    }

    // A negative tmin means the start is inside the box or already past it.
    if (tmin < 0.0f || input.maxFraction < tmin) {
        return false;
    }

    output->fraction = tmin;
    output->normal = normal;
    return true;
}
