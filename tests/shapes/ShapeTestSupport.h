// Helpers shared by the shape tests: a seeded generator and a few double-precision oracles.
#ifndef PV_SHAPE_TEST_SUPPORT_H
#define PV_SHAPE_TEST_SUPPORT_H

#include <cmath>
#include <cstdint>

#include "common/pvMath.h"

/// Small deterministic generator (xorshift64*), the same on every platform.
class TestRandom {
public:
    explicit TestRandom(uint64_t seed) : m_state(seed * 0x9E3779B97F4A7C15ull + 1) {}

    uint64_t Next() {
        m_state ^= m_state >> 12;
        m_state ^= m_state << 25;
        m_state ^= m_state >> 27;
        return m_state * 0x2545F4914F6CDD1Dull;
    }

    /// Uniform in [lo, hi).
    float32 Float(float32 lo, float32 hi) {
        double u = static_cast<double>(Next() >> 11) * (1.0 / 9007199254740992.0);
        return static_cast<float32>(lo + (hi - lo) * u);
    }

    int32 Int(int32 lo, int32 hi) {  // [lo, hi]
        return lo + static_cast<int32>(Next() % static_cast<uint64_t>(hi - lo + 1));
    }

    pvVec2 Vec(float32 lo, float32 hi) {
        float32 x = Float(lo, hi);
        float32 y = Float(lo, hi);
        return pvVec2(x, y);
    }

private:
    uint64_t m_state;
};

/// A 2-D point in double precision.
struct DVec {
    double x, y;
};

inline DVec D(const pvVec2& v) {
    return DVec{v.x, v.y};
}
inline double DCross(DVec a, DVec b) {
    return a.x * b.y - a.y * b.x;
}
inline DVec DSub(DVec a, DVec b) {
    return DVec{a.x - b.x, a.y - b.y};
}

/// Intersection of the ray p1 + t (p2 - p1) with the segment a-b, in double precision.
/// Returns false when they do not meet or are parallel; otherwise t and the segment parameter s.
inline bool RaySegment(DVec p1, DVec p2, DVec a, DVec b, double* t, double* s) {
    DVec d = DSub(p2, p1);
    DVec e = DSub(b, a);
    double den = DCross(d, e);
    if (den == 0.0) {
        return false;
    }
    DVec w = DSub(a, p1);
    *t = DCross(w, e) / den;
    *s = DCross(w, d) / den;
    return true;
}

/// A random transform with position in [-range, range]^2 and any angle.
inline pvTransform RandomTransform(TestRandom& rng, float32 range) {
    pvTransform xf;
    xf.Set(rng.Vec(-range, range), rng.Float(-pv_pi, pv_pi));
    return xf;
}

#endif
