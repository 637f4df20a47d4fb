// Property tests of the polygon hull and mass against independent computations.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "collision/shapes/pvPolygonShape.h"
#include "ShapeTestSupport.h"

namespace {

bool SamePoint(const pvVec2& a, const pvVec2& b) {
    return a.x == b.x && a.y == b.y;
}

// Brute-force hull edges: a directed edge a->b between distinct points is a hull edge when
// every point lies left of it or on the closed segment a-b. Exact for small-integer points.
std::vector<std::pair<pvVec2, pvVec2>> HullEdges(const std::vector<pvVec2>& pts) {
    std::vector<std::pair<pvVec2, pvVec2>> edges;
    for (const pvVec2& a : pts) {
        for (const pvVec2& b : pts) {
            if (SamePoint(a, b)) {
                continue;
            }
            bool all = true;
            for (const pvVec2& k : pts) {
                double c = DCross(DSub(D(b), D(a)), DSub(D(k), D(a)));
                if (c < 0) {
                    all = false;
                } else if (c == 0) {
                    double t = (static_cast<double>(k.x) - a.x) * (static_cast<double>(b.x) - a.x) +
                               (static_cast<double>(k.y) - a.y) * (static_cast<double>(b.y) - a.y);
                    double len2 = DCross(DVec{0, 0}, DVec{0, 0}) +
                                  (static_cast<double>(b.x) - a.x) * (static_cast<double>(b.x) - a.x) +
                                  (static_cast<double>(b.y) - a.y) * (static_cast<double>(b.y) - a.y);
                    if (t < 0 || t > len2) {
                        all = false;  // collinear but beyond the segment: a-b is not maximal
                    }
                }
                if (!all) {
                    break;
                }
            }
            bool duplicate = false;
            for (auto& e : edges) {
                duplicate = duplicate || (SamePoint(e.first, a) && SamePoint(e.second, b));
            }
            if (all && !duplicate) {
                edges.push_back({a, b});
            }
        }
    }
    return edges;
}

void ExpectHullMatchesBruteForce(const std::vector<pvVec2>& pts) {
    pvPolygonShape p;
    p.Set(pts.data(), static_cast<int32>(pts.size()));
    std::vector<pvVec2> used(pts.begin(), pts.begin() + std::min<size_t>(pts.size(), 8));
    auto edges = HullEdges(used);

    ASSERT_EQ(p.m_count, static_cast<int32>(edges.size()));
    // The walk starts at the rightmost point, the lower one on ties.
    pvVec2 start = used[0];
    for (const pvVec2& q : used) {
        if (q.x > start.x || (q.x == start.x && q.y < start.y)) {
            start = q;
        }
    }
    EXPECT_TRUE(SamePoint(p.m_vertices[0], start));
    for (int32 i = 0; i < p.m_count; ++i) {
        pvVec2 a = p.m_vertices[i];
        pvVec2 b = p.m_vertices[(i + 1) % p.m_count];
        bool found = false;
        for (auto& e : edges) {
            found = found || (SamePoint(e.first, a) && SamePoint(e.second, b));
        }
        EXPECT_TRUE(found) << "edge " << i << " (" << a.x << "," << a.y << ")->(" << b.x << "," << b.y << ")";
        pvVec2 e = b - a;
        pvVec2 n = p.m_normals[i];
        EXPECT_NEAR(n.Length(), 1.0f, 1e-6f);
        EXPECT_NEAR(pvDot(n, e), 0.0f, 1e-5f * e.Length());
        EXPECT_LT(pvCross(e, n), 0.0f);  // outward: right of the edge, the interior is on its left
    }
    if (p.m_count >= 3) {
        EXPECT_TRUE(p.Validate());
    }
}

// Shoelace area, centroid and polar moment about the origin, in double precision.
struct Shoelace {
    double area, cx, cy, inertia;
};

Shoelace ShoelaceOf(const pvPolygonShape& p) {
    Shoelace s{0, 0, 0, 0};
    for (int32 i = 0; i < p.m_count; ++i) {
        DVec a = D(p.m_vertices[i]), b = D(p.m_vertices[(i + 1) % p.m_count]);
        double c = DCross(a, b);
        s.area += 0.5 * c;
        s.cx += (a.x + b.x) * c / 6.0;
        s.cy += (a.y + b.y) * c / 6.0;
        s.inertia += c * (a.x * a.x + a.x * b.x + b.x * b.x + a.y * a.y + a.y * b.y + b.y * b.y) / 12.0;
    }
    s.cx /= s.area;
    s.cy /= s.area;
    return s;
}

}  // namespace

TEST(PolygonHull, MatchesBruteForceOnRandomPoints) {
    TestRandom rng(1234);
    for (int32 iter = 0; iter < 500; ++iter) {
        SCOPED_TRACE(iter);
        int32 n = rng.Int(3, 10);
        std::vector<pvVec2> pts;
        for (int32 i = 0; i < n; ++i) {
            // Quarter-unit grid: exact cross products, many collinear and duplicate points.
            pts.push_back(pvVec2(0.25f * static_cast<float32>(rng.Int(-6, 6)), 0.25f * static_cast<float32>(rng.Int(-6, 6))));
        }
        std::vector<pvVec2> used(pts.begin(), pts.begin() + std::min<int32>(n, 8));
        bool allSame = std::all_of(used.begin(), used.end(), [&](const pvVec2& q) { return SamePoint(q, used[0]); });
        if (allSame) {
            continue;
        }
        ExpectHullMatchesBruteForce(pts);
    }
}

TEST(PolygonHull, MatchesBruteForceOnScatteredPoints) {
    TestRandom rng(42);
    for (int32 iter = 0; iter < 500; ++iter) {
        SCOPED_TRACE(iter);
        int32 n = rng.Int(3, 8);
        std::vector<pvVec2> pts;
        for (int32 i = 0; i < n; ++i) {
            pts.push_back(rng.Vec(-3, 3));
        }
        ExpectHullMatchesBruteForce(pts);
    }
}

// Guards the hull walk: rounding on these near-collinear points sends it round a cycle that
// never returns to the start, so an unbounded walk would run past its eight entries.
TEST(PolygonHull, WalkThatCannotCloseFallsBackToTheBox) {
    const pvVec2 pts[] = {{-35.0133896f, -8.37117481f}, {-21.1890316f, -0.220435604f}, {-25.1449318f, -2.55280519f},
                          {-24.2928982f, -2.05045199f}, {-33.9145203f, -7.72328806f}, {-33.5227013f, -7.49227476f},
                          {-31.7117786f, -6.42456865f}};
    pvPolygonShape p;
    p.Set(pts, 7);
    ASSERT_EQ(p.m_count, 4);
    EXPECT_EQ(p.m_vertices[0], pvVec2(-1, -1));
    EXPECT_EQ(p.m_vertices[2], pvVec2(1, 1));
    EXPECT_EQ(p.m_centroid, pvVec2(0, 0));
}

// Point sets chosen to upset the walk: near-collinear runs off by one unit in the last place,
// repeated points, huge and tiny magnitudes. Whatever happens, the hull stays within the
// points used, takes its vertices from them (or is the fallback box) and has finite data.
TEST(PolygonHull, AdversarialPointSetsKeepTheHullBoundedAndFinite) {
    TestRandom rng(777);
    int32 fallbacks = 0;
    for (int32 iter = 0; iter < 20000; ++iter) {
        int32 count = rng.Int(3, 12);
        int32 n = std::min(count, 8);
        std::vector<pvVec2> pts;
        int32 mode = iter % 5;
        float32 scale = mode == 4 ? 1e-3f : (mode == 3 ? 1e5f : 50.0f);
        pvVec2 origin = rng.Vec(-scale, scale);
        pvVec2 dir(rng.Float(-1, 1), rng.Float(-1, 1));
        for (int32 i = 0; i < count; ++i) {
            pvVec2 q = origin + (scale * rng.Float(-0.2f, 0.2f)) * dir;
            if (mode == 1) {
                q.x = std::nextafter(q.x, rng.Int(0, 1) ? 1e30f : -1e30f);
            } else if (mode == 2 && i > 0 && rng.Int(0, 1) == 0) {
                q = pts[rng.Int(0, i - 1)];
            }
            pts.push_back(q);
        }
        pvPolygonShape p;
        p.Set(pts.data(), count);
        ASSERT_GE(p.m_count, 2);
        bool fromInput = p.m_count <= n;
        for (int32 i = 0; i < p.m_count; ++i) {
            bool found = false;
            for (int32 j = 0; j < n; ++j) {
                found = found || SamePoint(p.m_vertices[i], pts[j]);
            }
            fromInput = fromInput && found;
            ASSERT_TRUE(p.m_normals[i].IsValid());
        }
        if (!fromInput) {
            ++fallbacks;
            ASSERT_EQ(p.m_count, 4) << "iteration " << iter;
            ASSERT_EQ(p.m_vertices[0], pvVec2(-1, -1));
            ASSERT_EQ(p.m_vertices[2], pvVec2(1, 1));
        }
        ASSERT_TRUE(p.m_centroid.IsValid()) << "iteration " << iter;
        pvMassData md;
        p.ComputeMass(&md, 1);
        ASSERT_TRUE(pvIsValid(md.mass) && md.center.IsValid() && pvIsValid(md.I)) << "iteration " << iter;
        ASSERT_GE(md.mass, 0.0f);
    }
    EXPECT_GT(fallbacks, 0);  // the sets do reach the cut-off
}

TEST(PolygonHull, NonFinitePointsDoNotHangTheWalk) {
    const float32 nan = std::numeric_limits<float32>::quiet_NaN();
    const float32 inf = std::numeric_limits<float32>::infinity();
    const std::vector<pvVec2> sets[] = {
        {{nan, 0}, {1, 0}, {0, 1}},
        {{0, 0}, {1, nan}, {0, 1}, {2, 2}},
        {{inf, 0}, {-inf, 0}, {0, inf}},
        {{nan, nan}, {nan, nan}, {nan, nan}, {nan, nan}, {nan, nan}, {nan, nan}, {nan, nan}, {nan, nan}},
    };
    for (const auto& pts : sets) {
        pvPolygonShape p;
        p.Set(pts.data(), static_cast<int32>(pts.size()));
        EXPECT_GE(p.m_count, 2);
        EXPECT_LE(p.m_count, pv_maxPolygonVertices);
    }
}

TEST(PolygonMass, MatchesShoelaceFormulasOnRandomPolygons) {
    TestRandom rng(2024);
    int32 checked = 0;
    for (int32 iter = 0; iter < 1000; ++iter) {
        SCOPED_TRACE(iter);
        pvVec2 offset = iter % 2 == 0 ? pvVec2(0, 0) : rng.Vec(-20, 20);
        float32 size = rng.Float(0.1f, 5);
        int32 n = rng.Int(3, 8);
        pvVec2 pts[8];
        for (int32 i = 0; i < n; ++i) {
            pts[i] = offset + size * rng.Vec(-1, 1);
        }
        pvPolygonShape p;
        p.Set(pts, n);
        Shoelace s = ShoelaceOf(p);
        if (p.m_count < 3 || s.area < 1e-2 * size * size) {
            continue;  // slivers are left to the flat-hull tests
        }
        ++checked;
        float32 density = rng.Float(0.1f, 10);
        pvMassData md;
        p.ComputeMass(&md, density);

        double scale = size + std::fabs(offset.x) + std::fabs(offset.y);
        EXPECT_NEAR(md.mass, density * s.area, 1e-4 * density * s.area);
        EXPECT_NEAR(md.center.x, s.cx, 1e-5 * scale);
        EXPECT_NEAR(md.center.y, s.cy, 1e-5 * scale);
        EXPECT_NEAR(md.I, density * s.inertia, 1e-4 * density * s.inertia);
        // The shape's centroid is a fan about the origin, so its rounding grows with the
        // distance from the origin; it is held to the oracle near the origin only.
        if (offset.x == 0.0f && offset.y == 0.0f) {
            EXPECT_NEAR(p.m_centroid.x, s.cx, 1e-5 * scale);
            EXPECT_NEAR(p.m_centroid.y, s.cy, 1e-5 * scale);
            // The centroid lies inside the polygon.
            pvTransform identity;
            identity.SetIdentity();
            EXPECT_TRUE(p.TestPoint(identity, p.m_centroid));
        }
    }
    EXPECT_GT(checked, 500);
}
