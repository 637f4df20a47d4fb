// Brute-force geometry in double precision for checking the distance, overlap and
// time-of-impact routines: no simplex, no support search, only every vertex
// against every edge and every candidate separating axis.
#ifndef PIVEX_TESTS_CONVEX_ORACLE_H
#define PIVEX_TESTS_CONVEX_ORACLE_H

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "collision/shapes/pvPolygonShape.h"
#include "common/pvMath.h"

namespace oracle {

struct Point {
    double x, y;
};

inline Point Sub(Point a, Point b) { return {a.x - b.x, a.y - b.y}; }
inline double Dot(Point a, Point b) { return a.x * b.x + a.y * b.y; }
inline double Cross(Point a, Point b) { return a.x * b.y - a.y * b.x; }
inline double Length(Point a) { return std::sqrt(Dot(a, a)); }

/// A local point placed by a transform, evaluated in double precision.
inline Point Place(const pvTransform& xf, const pvVec2& v) {
    double c = xf.q.c, s = xf.q.s;
    return {c * v.x - s * v.y + xf.p.x, s * v.x + c * v.y + xf.p.y};
}

/// The world vertices of a local vertex list.
inline std::vector<Point> Place(const pvTransform& xf, const pvVec2* vertices, int count) {
    std::vector<Point> out;
    for (int i = 0; i < count; ++i) {
        out.push_back(Place(xf, vertices[i]));
    }
    return out;
}

inline double PointSegmentDistance(Point p, Point a, Point b) {
    Point ab = Sub(b, a);
    double len2 = Dot(ab, ab);
    double t = len2 > 0.0 ? std::clamp(Dot(Sub(p, a), ab) / len2, 0.0, 1.0) : 0.0;
    Point q = {a.x + t * ab.x, a.y + t * ab.y};
    return Length(Sub(p, q));
}

inline bool SegmentsCross(Point a, Point b, Point c, Point d) {
    double d1 = Cross(Sub(b, a), Sub(c, a));
    double d2 = Cross(Sub(b, a), Sub(d, a));
    double d3 = Cross(Sub(d, c), Sub(a, c));
    double d4 = Cross(Sub(d, c), Sub(b, c));
    return ((d1 > 0.0 && d2 < 0.0) || (d1 < 0.0 && d2 > 0.0)) && ((d3 > 0.0 && d4 < 0.0) || (d3 < 0.0 && d4 > 0.0));
}

/// Inside or on a counter-clockwise convex polygon of at least 3 vertices.
inline bool InsideConvex(Point p, const std::vector<Point>& poly) {
    if (poly.size() < 3) {
        return false;
    }
    for (size_t i = 0; i < poly.size(); ++i) {
        Point a = poly[i], b = poly[(i + 1) % poly.size()];
        if (Cross(Sub(b, a), Sub(p, a)) < 0.0) {
            return false;
        }
    }
    return true;
}

/// The segments of a vertex list: none for a point, one for a segment, the closed loop otherwise.
inline std::vector<std::pair<Point, Point>> Segments(const std::vector<Point>& v) {
    std::vector<std::pair<Point, Point>> out;
    if (v.size() == 1) {
        out.push_back({v[0], v[0]});
    } else if (v.size() == 2) {
        out.push_back({v[0], v[1]});
    } else {
        for (size_t i = 0; i < v.size(); ++i) {
            out.push_back({v[i], v[(i + 1) % v.size()]});
        }
    }
    return out;
}

/// Distance between two convex sets (a point, a segment or a counter-clockwise polygon): 0 when
/// they overlap, otherwise the least distance of any vertex of one to any edge of the other.
inline double ConvexDistance(const std::vector<Point>& A, const std::vector<Point>& B) {
    for (Point p : A) {
        if (InsideConvex(p, B)) {
            return 0.0;
        }
    }
    for (Point p : B) {
        if (InsideConvex(p, A)) {
            return 0.0;
        }
    }
    auto segA = Segments(A);
    auto segB = Segments(B);
    for (auto& s : segA) {
        for (auto& t : segB) {
            if (SegmentsCross(s.first, s.second, t.first, t.second)) {
                return 0.0;
            }
        }
    }
    double best = std::numeric_limits<double>::max();
    for (Point p : A) {
        for (auto& t : segB) {
            best = std::min(best, PointSegmentDistance(p, t.first, t.second));
        }
    }
    for (Point p : B) {
        for (auto& s : segA) {
            best = std::min(best, PointSegmentDistance(p, s.first, s.second));
        }
    }
    return best;
}

/// Largest gap between the projections of A and B over the candidate separating axes (both
/// signs of every edge normal and of every vertex-to-vertex direction). Positive: the exact
/// distance of separated sets; zero or negative: they overlap.
inline double MaxAxisSeparation(const std::vector<Point>& A, const std::vector<Point>& B) {
    std::vector<Point> axes;
    auto addEdgeNormals = [&axes](const std::vector<Point>& v) {
        for (auto& s : Segments(v)) {
            Point e = Sub(s.second, s.first);
            double len = Length(e);
            if (len > 0.0) {
                axes.push_back({e.y / len, -e.x / len});
                axes.push_back({-e.y / len, e.x / len});
            }
        }
    };
    addEdgeNormals(A);
    addEdgeNormals(B);
    for (Point a : A) {
        for (Point b : B) {
            Point d = Sub(b, a);
            double len = Length(d);
            if (len > 0.0) {
                axes.push_back({d.x / len, d.y / len});
            }
        }
    }
    double best = -std::numeric_limits<double>::max();
    for (Point n : axes) {
        double maxA = -std::numeric_limits<double>::max();
        double minB = std::numeric_limits<double>::max();
        for (Point a : A) {
            maxA = std::max(maxA, Dot(a, n));
        }
        for (Point b : B) {
            minB = std::min(minB, Dot(b, n));
        }
        best = std::max(best, minB - maxA);
    }
    return best;
}

/// Distance of a point to a convex set (0 inside).
inline double DistanceToSet(Point p, const std::vector<Point>& set) { return ConvexDistance({p}, set); }

/// A small deterministic generator (xorshift), so the cases are the same on every platform.
class Random {
public:
    explicit Random(uint64_t seed) : m_state(seed * 2654435761u + 1u) {}

    /// Uniform in [lo, hi).
    double Uniform(double lo, double hi) {
        m_state ^= m_state << 13;
        m_state ^= m_state >> 7;
        m_state ^= m_state << 17;
        double unit = double(m_state >> 11) * (1.0 / 9007199254740992.0);
        return lo + (hi - lo) * unit;
    }

    /// Uniform integer in [lo, hi].
    int Int(int lo, int hi) { return lo + int(Uniform(0.0, 1.0) * (hi - lo + 1)) % (hi - lo + 1); }

private:
    uint64_t m_state;
};

/// A random convex polygon: 3 to 8 points on an ellipse with random axes, through the hull builder.
inline pvPolygonShape RandomPolygon(Random& rng) {
    int n = rng.Int(3, pv_maxPolygonVertices);
    double a = rng.Uniform(0.2, 1.5), b = rng.Uniform(0.2, 1.5);
    // One angle in each of n equal sectors keeps the polygon well shaped.
    double sector = 2.0 * 3.14159265358979 / n;
    double offset = rng.Uniform(0.0, sector);
    std::vector<double> angles;
    for (int i = 0; i < n; ++i) {
        angles.push_back(offset + sector * (i + rng.Uniform(0.15, 0.85)));
    }
    pvVec2 points[pv_maxPolygonVertices];
    for (int i = 0; i < n; ++i) {
        points[i].Set(float32(a * std::cos(angles[i])), float32(b * std::sin(angles[i])));
    }
    pvPolygonShape shape;
    shape.Set(points, n);
    return shape;
}

/// A random transform with position in [-range, range]^2 and any angle.
inline pvTransform RandomTransform(Random& rng, double range) {
    pvTransform xf;
    xf.Set(pvVec2(float32(rng.Uniform(-range, range)), float32(rng.Uniform(-range, range))),
           float32(rng.Uniform(-3.14159265358979, 3.14159265358979)));
    return xf;
}

}  // namespace oracle

#endif
