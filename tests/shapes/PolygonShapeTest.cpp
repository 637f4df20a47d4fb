/*
 * Checks how a convex polygon is built, from box dimensions or from a point list, and then how it
 * answers point, ray, bounding box and mass queries. The expected vertex lists also fix the order:
 * counter-clockwise, and for hulls starting at the rightmost point, the lower one on ties.
 * Degenerate input gets its own tests, which require finite results instead of a division by zero.
 * A random test compares ray casts with edge crossings found in double precision, and the last
 * test writes vertices directly to exercise Validate on shapes that Set would reorder.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "collision/shapes/pvPolygonShape.h"
#include "ShapeTestSupport.h"

namespace {

pvTransform Identity() {
    pvTransform xf;
    xf.SetIdentity();
    return xf;
}

pvPolygonShape FromPoints(const std::vector<pvVec2>& points) {
    pvPolygonShape p;
    p.Set(points.data(), static_cast<int32>(points.size()));
    return p;
}

// Compares exactly and in order, so a hull with the right points but another starting vertex
// fails. The count is asserted first to keep the index within expected. A failed ASSERT leaves
// only this helper, and the calling test carries on.
void ExpectVertices(const pvPolygonShape& p, const std::vector<pvVec2>& expected) {
    ASSERT_EQ(p.m_count, static_cast<int32>(expected.size()));
    for (int32 i = 0; i < p.m_count; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(p.m_vertices[i], expected[i]);
    }
}

void ExpectIsUnitBox(const pvPolygonShape& p) {
    ExpectVertices(p, {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}});
    EXPECT_EQ(p.m_centroid, pvVec2(0, 0));
}

}  // namespace

TEST(Polygon, ConstructsEmptyWithSkinRadius) {
    pvPolygonShape p;
    EXPECT_EQ(p.GetType(), pvShape::e_polygon);
    EXPECT_EQ(p.m_radius, pv_polygonRadius);
    EXPECT_EQ(p.m_count, 0);
    EXPECT_EQ(p.m_centroid, pvVec2(0, 0));
    EXPECT_EQ(p.GetChildCount(), 1);
}

TEST(Polygon, SetAsBoxGivesCounterClockwiseBoxWithOutwardNormals) {
    pvPolygonShape p;
    p.SetAsBox(2, 1);
    ExpectVertices(p, {{-2, -1}, {2, -1}, {2, 1}, {-2, 1}});
    // Normal i belongs to the edge from vertex i to the next one: edge 0 runs from (-2, -1) to (2,
    // -1) along the bottom and so points to (0, -1).
    const pvVec2 normals[] = {{0, -1}, {1, 0}, {0, 1}, {-1, 0}};
    for (int32 i = 0; i < 4; ++i) {
        EXPECT_EQ(p.m_normals[i], normals[i]);
    }
    EXPECT_EQ(p.m_centroid, pvVec2(0, 0));
    EXPECT_TRUE(p.Validate());
}

TEST(Polygon, SetAsBoxWithCentreAndAngleMovesVerticesAndTurnsNormals) {
    pvPolygonShape p;
    const pvVec2 center(3, -2);
    const float32 angle = 0.6f;
    p.SetAsBox(2, 0.5f, center, angle);
    EXPECT_EQ(p.m_count, 4);
    EXPECT_EQ(p.m_centroid, center);
    pvRot q(angle);
    const pvVec2 local[] = {{-2, -0.5f}, {2, -0.5f}, {2, 0.5f}, {-2, 0.5f}};
    const pvVec2 localNormals[] = {{0, -1}, {1, 0}, {0, 1}, {-1, 0}};
    for (int32 i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        // Vertices are turned and then shifted, but normals are directions and are only turned.
        // Adding the centre to them would spoil their unit length.
        pvVec2 v = pvMul(q, local[i]) + center;
        EXPECT_NEAR(p.m_vertices[i].x, v.x, 1e-6f);
        EXPECT_NEAR(p.m_vertices[i].y, v.y, 1e-6f);
        pvVec2 n = pvMul(q, localNormals[i]);
        EXPECT_NEAR(p.m_normals[i].x, n.x, 1e-6f);
        EXPECT_NEAR(p.m_normals[i].y, n.y, 1e-6f);
    }
    EXPECT_TRUE(p.Validate());
}

TEST(Polygon, BoxMassMatchesClosedForm) {
    // For half-extents hx and hy the inertia about the centre is mass * (hx^2 + hy^2) / 3, here 4
    // * 2 / 3 = 8/3, and moving the box adds mass times squared distance, 4 * 4 = 16. The turned
    // box has mass 8 and inertia 8 * 4.25 / 3 + 8 * 2, about 27.33, since turning a box about its
    // own centre does not change its inertia.
    struct Case {
        const char* name;
        float32 hx, hy;
        pvVec2 center;
        float32 angle;
        float32 density;
        float32 mass;
        float32 inertia;
    } cases[] = {
        {"unit box", 1, 1, {0, 0}, 0, 1, 4, 8.0f / 3.0f},
        {"moved box", 1, 1, {2, 0}, 0, 1, 4, 8.0f / 3.0f + 16},
        {"turned and moved box", 2, 0.5f, {1, 1}, 0.3f, 2, 8, 2 * 2 * (4 * 1 + 1 * 0.25f) * 2 / 3.0f + 8 * 2},
        {"massless", 1, 1, {0, 0}, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pvPolygonShape p;
        p.SetAsBox(c.hx, c.hy, c.center, c.angle);
        pvMassData md;
        p.ComputeMass(&md, c.density);
        EXPECT_NEAR(md.mass, c.mass, 1e-5f * (1 + c.mass));
        EXPECT_NEAR(md.center.x, c.center.x, 1e-5f);
        EXPECT_NEAR(md.center.y, c.center.y, 1e-5f);
        EXPECT_NEAR(md.I, c.inertia, 1e-5f * (1 + c.inertia));
    }
}

TEST(Polygon, SetBuildsHullStartingAtRightmostLowestPoint) {
    // (1, 0) and (1, 1) tie on greatest x and the lower one starts the hull. The interior point
    // (0.5, 0.5) is dropped.
    pvPolygonShape p = FromPoints({{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0.5f, 0.5f}});
    ExpectVertices(p, {{1, 0}, {1, 1}, {0, 1}, {0, 0}});
    const pvVec2 normals[] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};
    for (int32 i = 0; i < 4; ++i) {
        EXPECT_EQ(p.m_normals[i], normals[i]);
    }
    EXPECT_EQ(p.m_centroid, pvVec2(0.5f, 0.5f));
}

TEST(Polygon, SetHullCases) {
    // In the row with nine points, four interior ones fill places five to eight, so (5, 5) comes
    // ninth. Were it counted, it would be rightmost and become vertex 0. Collinear input yields a
    // hull of two vertices, so code using a polygon cannot assume at least three.
    struct Case {
        const char* name;
        std::vector<pvVec2> points;
        std::vector<pvVec2> hull;
    } cases[] = {
        {"clockwise input comes out counter-clockwise",
         {{0, 0}, {0, 2}, {2, 2}, {2, 0}},
         {{2, 0}, {2, 2}, {0, 2}, {0, 0}}},
        {"collinear middle point on a side is dropped",
         {{0, 0}, {1, 0}, {2, 0}, {2, 2}, {0, 2}},
         {{2, 0}, {2, 2}, {0, 2}, {0, 0}}},
        {"collinear middle point on the start side is dropped",
         {{2, 0}, {2, 1}, {2, 2}, {0, 1}},
         {{2, 0}, {2, 2}, {0, 1}}},
        {"duplicates are dropped", {{0, 0}, {1, 0}, {0, 1}, {1, 0}, {0, 0}}, {{1, 0}, {0, 1}, {0, 0}}},
        {"ties on greatest x take the lower point", {{3, 5}, {3, -1}, {0, 2}}, {{3, -1}, {3, 5}, {0, 2}}},
        {"only the first 8 points count",
         {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0.2f, 0.2f}, {0.3f, 0.3f}, {0.4f, 0.4f}, {0.6f, 0.6f}, {5, 5}},
         {{1, 0}, {1, 1}, {0, 1}, {0, 0}}},
        {"eight hull points are all kept",
         {{2, 0}, {1.5f, 1.5f}, {0, 2}, {-1.5f, 1.5f}, {-2, 0}, {-1.5f, -1.5f}, {0, -2}, {1.5f, -1.5f}},
         {{2, 0}, {1.5f, 1.5f}, {0, 2}, {-1.5f, 1.5f}, {-2, 0}, {-1.5f, -1.5f}, {0, -2}, {1.5f, -1.5f}}},
        {"three collinear points keep their ends", {{0, 0}, {1, 1}, {2, 2}}, {{2, 2}, {0, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pvPolygonShape p = FromPoints(c.points);
        ExpectVertices(p, c.hull);
    }
}

TEST(Polygon, FewerThanThreePointsGiveTheTwoByTwoBox) {
    const pvVec2 points[] = {{5, 5}, {6, 7}};
    for (int32 count = 0; count < 3; ++count) {
        SCOPED_TRACE(count);
        pvPolygonShape p;
        // The shape starts as a different box with another centroid, so the test also shows that
        // the fallback replaces the earlier vertices and centroid.
        p.SetAsBox(3, 3, pvVec2(1, 1), 1);
        p.Set(points, count);
        ExpectIsUnitBox(p);
    }
}

// Guards the centroid of a flat hull: the area-weighted formula divides by zero there.
TEST(Polygon, FlatHullGetsFiniteCentroidAndZeroMass) {
    // The expected centroid is the middle of the hull, not the mean of the input: for x values 0,
    // 4, 4 and 1 the mean would be 2.25, but the ends 0 and 4 give 2. The sliver has an area of
    // about 1e-9, which is treated as flat although it is not exactly zero.
    struct Case {
        const char* name;
        std::vector<pvVec2> points;
        pvVec2 centroid;
    } cases[] = {
        {"three collinear points", {{0, 0}, {1, 1}, {2, 2}}, {1, 1}},
        {"coincident points", {{3, 4}, {3, 4}, {3, 4}}, {3, 4}},
        {"collinear with duplicates", {{0, 0}, {4, 0}, {4, 0}, {1, 0}}, {2, 0}},
        {"sliver of rounding size", {{0, 0}, {1, 1e-9f}, {2, 0}}, {1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pvPolygonShape p = FromPoints(c.points);
        ASSERT_TRUE(p.m_centroid.IsValid());
        EXPECT_NEAR(p.m_centroid.x, c.centroid.x, 1e-5f);
        EXPECT_NEAR(p.m_centroid.y, c.centroid.y, 1e-5f);
        for (int32 i = 0; i < p.m_count; ++i) {
            EXPECT_TRUE(p.m_normals[i].IsValid());
        }
        pvMassData md;
        p.ComputeMass(&md, 2);
        // Exact zero is required, for the sliver too, so a tiny leftover area must not leak into
        // mass or inertia. The centre has to stay usable all the same.
        EXPECT_EQ(md.mass, 0.0f);
        EXPECT_EQ(md.I, 0.0f);
        EXPECT_TRUE(md.center.IsValid());
        EXPECT_NEAR(md.center.x, c.centroid.x, 1e-5f);
        EXPECT_NEAR(md.center.y, c.centroid.y, 1e-5f);
    }
}

TEST(Polygon, ZeroLengthEdgeKeepsZeroNormal) {
    // Two distinct points: the hull is a segment there and back, and coincident points a
    // single point twice.
    pvPolygonShape coincident = FromPoints({{1, 1}, {1, 1}, {1, 1}});
    // Both edges have zero length here. Normalizing them by division would give NaN, so their
    // normals must remain (0, 0).
    ASSERT_EQ(coincident.m_count, 2);
    EXPECT_EQ(coincident.m_normals[0], pvVec2(0, 0));
    EXPECT_EQ(coincident.m_normals[1], pvVec2(0, 0));

    pvPolygonShape segment = FromPoints({{0, 0}, {2, 0}, {1, 0}});
    ASSERT_EQ(segment.m_count, 2);
    // The hull starts at (2, 0), so edge 0 runs towards negative x, and its right-hand side is (0,
    // 1). The way back gives the opposite normal.
    EXPECT_EQ(segment.m_normals[0], pvVec2(0, 1));
    EXPECT_EQ(segment.m_normals[1], pvVec2(0, -1));
}

// Guards the accuracy of the centroid of a polygon far from its body origin.
// The mass is computed about the vertex mean, so it keeps its accuracy far from the origin.
TEST(Polygon, MassCentreStaysAccurateFarFromTheOrigin) {
    const pvVec2 offsets[] = {{0, 0}, {100, 0}, {1000, -1000}, {-5000, 3000}};
    for (const pvVec2& o : offsets) {
        SCOPED_TRACE(o.x);
        // A right triangle with legs 1 and 2: centroid at o + (1/3, 2/3).
        pvPolygonShape p = FromPoints({o, o + pvVec2(1, 0), o + pvVec2(0, 2)});
        double cx = static_cast<double>(o.x) + 1.0 / 3.0, cy = static_cast<double>(o.y) + 2.0 / 3.0;
        // The tolerance grows with distance because float spacing does: near 5000 neighbouring
        // floats are about 0.0005 apart, and the farthest offset is allowed about 0.008.
        double tolerance = 1e-6 * (1 + std::fabs(o.x) + std::fabs(o.y));
        pvMassData md;
        p.ComputeMass(&md, 1);
        EXPECT_NEAR(md.mass, 1.0f, 1e-3f);
        EXPECT_NEAR(md.center.x, cx, tolerance);
        EXPECT_NEAR(md.center.y, cy, tolerance);
    }
}

TEST(Polygon, TestPointCountsEdgesAsInside) {
    pvPolygonShape box;
    box.SetAsBox(1, 0.5f);
    pvTransform xf;
    xf.Set(pvVec2(5, 0), 0.5f * pv_pi);  // the box stands upright at (5, 0)
    // Upright, the box spans x 4.5 to 5.5 and y -1 to 1. The last two points swap their answers if
    // the rotation is ignored: (5.4, 0.9) would fall outside and (5.9, 0) inside.
    struct Case {
        const char* name;
        pvTransform xf;
        pvVec2 point;
        bool inside;
    } cases[] = {
        {"centre", Identity(), {0, 0}, true},
        {"on an edge", Identity(), {1, 0}, true},
        {"on a corner", Identity(), {-1, 0.5f}, true},
        {"just outside", Identity(), {0, 0.5001f}, false},
        {"transformed inside", xf, {5.4f, 0.9f}, true},
        {"transformed, outside the turned box", xf, {5.9f, 0}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(box.TestPoint(c.xf, c.point), c.inside);
    }
}

TEST(Polygon, AabbCoversPlacedVerticesPlusRadius) {
    pvPolygonShape p = FromPoints({{0, 0}, {2, 0}, {0, 1}});
    pvTransform xf;
    // The vertices land on (1, 1), (-1, 1) and (1, 0), so the tight box is x -1 to 1 and y 0 to 1
    // before the 0.01 radius is added.
    xf.Set(pvVec2(1, 1), pv_pi);
    pvAABB box;
    p.ComputeAABB(&box, xf, 0);
    EXPECT_NEAR(box.lowerBound.x, -1.01f, 1e-5f);
    EXPECT_NEAR(box.lowerBound.y, -0.01f, 1e-5f);
    EXPECT_NEAR(box.upperBound.x, 1.01f, 1e-5f);
    EXPECT_NEAR(box.upperBound.y, 1.01f, 1e-5f);
}

TEST(Polygon, RayCastFixedCases) {
    pvPolygonShape box;
    box.SetAsBox(1, 1);
    pvTransform turned;
    turned.Set(pvVec2(0, 0), 0.25f * pv_pi);
    // From the left, the ray covers 2 of 6 units before x = -1, hence 1/3, and a limit of 0.3
    // falls just short. The turned box has its upper left side on y - x = sqrt(2). At y = 0.2 that
    // is x = 0.2 - sqrt(2), and measured from -3 over a length of 3 this gives about 0.595.
    struct Case {
        const char* name;
        pvTransform xf;
        pvVec2 p1, p2;
        float32 maxFraction;
        bool hit;
        float32 fraction;
        pvVec2 normal;
    } cases[] = {
        {"from the left", Identity(), {-3, 0}, {3, 0}, 1, true, 1.0f / 3.0f, {-1, 0}},
        {"from above", Identity(), {0.5f, 3}, {0.5f, -1}, 1, true, 0.5f, {0, 1}},
        {"starts inside", Identity(), {0, 0}, {3, 0}, 1, false, 0, {0, 0}},
        {"stops short", Identity(), {-3, 0}, {3, 0}, 0.3f, false, 0, {0, 0}},
        {"misses", Identity(), {-3, 2}, {3, 1.5f}, 1, false, 0, {0, 0}},
        {"parallel outside", Identity(), {-3, 1.5f}, {3, 1.5f}, 1, false, 0, {0, 0}},
        {"turned box, normal in world", turned, {-3, 0.2f}, {0, 0.2f}, 1, true, (3.2f - std::sqrt(2.0f)) / 3,
         {-std::sqrt(0.5f), std::sqrt(0.5f)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pvRayCastInput input{c.p1, c.p2, c.maxFraction};
        pvRayCastOutput out;
        bool hit = box.RayCast(&out, input, c.xf, 0);
        ASSERT_EQ(hit, c.hit);
        if (hit) {
            EXPECT_NEAR(out.fraction, c.fraction, 1e-5f);
            EXPECT_NEAR(out.normal.x, c.normal.x, 1e-5f);
            EXPECT_NEAR(out.normal.y, c.normal.y, 1e-5f);
        }
    }
}

// The first crossing of the ray with the placed polygon's edges, in double precision.
TEST(Polygon, RayCastMatchesEdgeIntersectionsOnRandomPolygons) {
    TestRandom rng(99);
    int32 hits = 0, misses = 0;
    for (int32 iter = 0; iter < 3000; ++iter) {
        pvVec2 points[8];
        int32 n = rng.Int(3, 8);
        for (int32 i = 0; i < n; ++i) {
            points[i] = rng.Vec(-2, 2);
        }
        pvPolygonShape p;
        p.Set(points, n);
        // A hull of two vertices has no interior, so the inside test below would not make sense
        // for it.
        if (p.m_count < 3) {
            continue;
        }
        pvTransform xf = RandomTransform(rng, 3);
        pvRayCastInput input{rng.Vec(-6, 6), rng.Vec(-6, 6), rng.Float(0.1f, 1.5f)};

        DVec p1 = D(input.p1), p2 = D(input.p2);
        std::vector<DVec> w;
        for (int32 i = 0; i < p.m_count; ++i) {
            w.push_back(D(pvMul(xf, p.m_vertices[i])));
        }
        // Inside (or too near the boundary to call) when left of or close to every edge.
        bool inside = true;
        bool nearBoundary = false;
        for (int32 i = 0; i < p.m_count; ++i) {
            DVec a = w[i], b = w[(i + 1) % p.m_count];
            DVec e = DSub(b, a);
            // The cross product divided by the edge length is the signed distance of the start
            // from the edge's line, positive on the left. For counter-clockwise vertices, being
            // left of every edge means being inside.
            double side = DCross(e, DSub(p1, a)) / std::sqrt(e.x * e.x + e.y * e.y);
            inside = inside && side > 0;
            nearBoundary = nearBoundary || std::fabs(side) < 1e-4;
        }
        if (nearBoundary) {
            continue;
        }
        bool expectHit = false;
        bool ambiguous = false;
        // The huge value stands for no crossing yet. If none is found, it also keeps the
        // comparison with maxFraction from marking the ray as ambiguous.
        double best = 1e300;
        int32 bestEdge = -1;
        // A ray that starts inside is expected to miss, so the search for crossings is skipped and
        // expectHit stays false.
        if (!inside) {
            for (int32 i = 0; i < p.m_count; ++i) {
                double t, s;
                if (!RaySegment(p1, p2, w[i], w[(i + 1) % p.m_count], &t, &s) || t < 0) {
                    continue;
                }
                // Passing close to a corner leaves it open which edge is hit, or whether one is
                // hit at all, so the whole ray is dropped even when a nearer crossing exists.
                if (std::fabs(s) < 1e-4 || std::fabs(s - 1) < 1e-4) {
                    ambiguous = true;
                }
                // Edges come in hull order, not ray order, so the smallest t has to be kept. It
                // marks the side where the ray enters.
                if (s >= 0 && s <= 1 && t < best) {
                    best = t;
                    bestEdge = i;
                }
            }
            expectHit = bestEdge >= 0 && best <= input.maxFraction;
            ambiguous = ambiguous || std::fabs(best - input.maxFraction) < 1e-4;
        }
        if (ambiguous) {
            continue;
        }

        pvRayCastOutput out;
        bool hit = p.RayCast(&out, input, xf, 0);
        ASSERT_EQ(hit, expectHit) << "iteration " << iter;
        if (hit) {
            ++hits;
            EXPECT_NEAR(out.fraction, best, 1e-4);
            // bestEdge is valid here, because the assertion above has matched this hit with an
            // expected one. The stored normal is local, so it is turned by the rotation alone
            // before comparing.
            pvVec2 normal = pvMul(xf.q, p.m_normals[bestEdge]);
            EXPECT_NEAR(out.normal.x, normal.x, 1e-5f);
            EXPECT_NEAR(out.normal.y, normal.y, 1e-5f);
        } else {
            ++misses;
        }
    }
    // With several reasons to skip a ray, these counts show that plenty of hits and misses were
    // still compared.
    EXPECT_GT(hits, 200);
    EXPECT_GT(misses, 200);
}

TEST(Polygon, ValidateRejectsClockwiseAndReflexVertices) {
    // At the reflex vertex (1, 0.5) the edges (-1, 0.5) and (1, 1.5) have cross product -1.5 - 0.5
    // = -2, a right turn, which is rejected. The collinear vertex gives 0 and is accepted,
    // although Set would have dropped it.
    struct Case {
        const char* name;
        std::vector<pvVec2> vertices;
        bool valid;
    } cases[] = {
        {"counter-clockwise square", {{0, 0}, {1, 0}, {1, 1}, {0, 1}}, true},
        {"clockwise square", {{0, 0}, {0, 1}, {1, 1}, {1, 0}}, false},
        {"reflex vertex", {{0, 0}, {2, 0}, {1, 0.5f}, {2, 2}, {0, 2}}, false},
        {"collinear vertex on a side", {{0, 0}, {1, 0}, {2, 0}, {2, 2}, {0, 2}}, true},
        {"triangle", {{0, 0}, {1, 0}, {0, 1}}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pvPolygonShape p;
        // Count and vertices are written directly, since Set would build a counter-clockwise hull
        // and remove the very defects being tested. The normals are left unset.
        p.m_count = static_cast<int32>(c.vertices.size());
        for (int32 i = 0; i < p.m_count; ++i) {
            p.m_vertices[i] = c.vertices[i];
        }
        EXPECT_EQ(p.Validate(), c.valid);
    }
}
