// Independent reference geometry for the tree and broad-phase tests: a small
// deterministic random source and brute-force box and segment tests in double
// precision that share no code with the engine.
#ifndef PIVEX_TESTS_BOX_ORACLE_H
#define PIVEX_TESTS_BOX_ORACLE_H

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "collision/pvAABB.h"

namespace boxoracle {

/// 32-bit xorshift generator: the same sequence on every platform.
struct Rng {
    explicit Rng(uint32_t seed) : state(seed ? seed : 0x9E3779B9u) {}

    uint32_t Next() {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    }

    /// Uniform in [lo, hi).
    float Uniform(float lo, float hi) {
        double u = static_cast<double>(Next() >> 8) / static_cast<double>(1u << 24);
        return static_cast<float>(lo + (hi - lo) * u);
    }

    /// Uniform integer in [0, n).
    int Below(int n) { return static_cast<int>(Next() % static_cast<uint32_t>(n)); }

    uint32_t state;
};

inline pvAABB Box(float x0, float y0, float x1, float y1) {
    pvAABB b;
    b.lowerBound = pvVec2(x0, y0);
    b.upperBound = pvVec2(x1, y1);
    return b;
}

/// A random box with its lower corner in [-extent, extent]^2 and sides in [minSide, maxSide].
inline pvAABB RandomBox(Rng& rng, float extent, float minSide, float maxSide) {
    float x = rng.Uniform(-extent, extent);
    float y = rng.Uniform(-extent, extent);
    return Box(x, y, x + rng.Uniform(minSide, maxSide), y + rng.Uniform(minSide, maxSide));
}

/// The fat box the tree promises for a proxy: margin 0.1 on every side, then the
/// side the proxy moves towards pushed out by twice the displacement.
inline pvAABB FatBox(const pvAABB& b, const pvVec2& displacement) {
    pvAABB f = Box(b.lowerBound.x - 0.1f, b.lowerBound.y - 0.1f, b.upperBound.x + 0.1f, b.upperBound.y + 0.1f);
    float dx = 2.0f * displacement.x;
    float dy = 2.0f * displacement.y;
    (dx < 0.0f ? f.lowerBound.x : f.upperBound.x) += dx;
    (dy < 0.0f ? f.lowerBound.y : f.upperBound.y) += dy;
    return f;
}

/// True when inner lies in outer, shared boundaries included.
inline bool Inside(const pvAABB& inner, const pvAABB& outer) {
    return outer.lowerBound.x <= inner.lowerBound.x && outer.lowerBound.y <= inner.lowerBound.y &&
           inner.upperBound.x <= outer.upperBound.x && inner.upperBound.y <= outer.upperBound.y;
}

/// A box shifted by d.
inline pvAABB Shift(const pvAABB& b, const pvVec2& d) {
    return Box(b.lowerBound.x + d.x, b.lowerBound.y + d.y, b.upperBound.x + d.x, b.upperBound.y + d.y);
}

/// Closed-interval overlap: boxes that share only a boundary overlap.
inline bool Overlaps(const pvAABB& a, const pvAABB& b) {
    return a.lowerBound.x <= b.upperBound.x && b.lowerBound.x <= a.upperBound.x &&
           a.lowerBound.y <= b.upperBound.y && b.lowerBound.y <= a.upperBound.y;
}

inline bool SameBox(const pvAABB& a, const pvAABB& b) {
    return a.lowerBound.x == b.lowerBound.x && a.lowerBound.y == b.lowerBound.y &&
           a.upperBound.x == b.upperBound.x && a.upperBound.y == b.upperBound.y;
}

/// The box grown (margin > 0) or shrunk (margin < 0) on every side.
inline pvAABB Grow(const pvAABB& b, float margin) {
    return Box(b.lowerBound.x - margin, b.lowerBound.y - margin, b.upperBound.x + margin,
               b.upperBound.y + margin);
}

/// First parameter t in [0, maxFraction] at which the segment p1 + t (p2 - p1) is in the
/// closed box, or -1 if it never is. Computed in double precision.
inline double SegmentEntry(const pvVec2& p1, const pvVec2& p2, double maxFraction, const pvAABB& b) {
    double p[2] = {p1.x, p1.y};
    double d[2] = {static_cast<double>(p2.x) - p1.x, static_cast<double>(p2.y) - p1.y};
    double lo[2] = {b.lowerBound.x, b.lowerBound.y};
    double hi[2] = {b.upperBound.x, b.upperBound.y};
    double tmin = 0.0;
    double tmax = maxFraction;
    for (int i = 0; i < 2; ++i) {
        if (d[i] == 0.0) {
            if (p[i] < lo[i] || p[i] > hi[i]) {
                return -1.0;
            }
            continue;
        }
        double t1 = (lo[i] - p[i]) / d[i];
        double t2 = (hi[i] - p[i]) / d[i];
        if (t1 > t2) {
            std::swap(t1, t2);
        }
        tmin = std::max(tmin, t1);
        tmax = std::min(tmax, t2);
        if (tmin > tmax) {
            return -1.0;
        }
    }
    return tmin;
}

/// The bounding box of the segment from p1 to p1 + maxFraction (p2 - p1).
inline pvAABB SegmentBox(const pvVec2& p1, const pvVec2& p2, float maxFraction) {
    float ex = p1.x + maxFraction * (p2.x - p1.x);
    float ey = p1.y + maxFraction * (p2.y - p1.y);
    return Box(std::fmin(p1.x, ex), std::fmin(p1.y, ey), std::fmax(p1.x, ex), std::fmax(p1.y, ey));
}

}  // namespace boxoracle

#endif
