#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "collision/pvCollision.h"
#include "collision/pvDistance.h"
#include "collision/shapes/pvChainShape.h"
#include "collision/shapes/pvCircleShape.h"
#include "collision/shapes/pvEdgeShape.h"
#include "collision/shapes/pvPolygonShape.h"
#include "distance/ConvexOracle.h"

namespace {

pvTransform At(float32 x, float32 y, float32 angle = 0.0f) {
    pvTransform xf;
    xf.Set(pvVec2(x, y), angle);
    return xf;
}

std::vector<oracle::Point> WorldVertices(const pvShape& shape, int32 child, const pvTransform& xf) {
    pvDistanceProxy proxy;
    proxy.Set(&shape, child);
    return oracle::Place(xf, proxy.m_vertices, proxy.m_count);
}

}  // namespace

TEST(TestOverlap, RoundedShapesTouchWithinTheirRadii) {
    pvCircleShape circle;
    circle.m_radius = 0.5f;
    circle.m_p.SetZero();
    pvPolygonShape box;
    box.SetAsBox(1.0f, 1.0f);  // radius 0.01
    struct Case {
        const char* name;
        float32 x;
        bool overlap;
    } cases[] = {
        {"cores overlap", 1.2f, true},
        {"within the radii", 1.5f, true},
        {"beyond the radii", 1.52f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(pvTestOverlap(&box, 0, &circle, 0, At(0.0f, 0.0f), At(c.x, 0.3f)), c.overlap);
        EXPECT_EQ(pvTestOverlap(&circle, 0, &box, 0, At(c.x, 0.3f), At(0.0f, 0.0f)), c.overlap);
    }
}

TEST(TestOverlap, ChainChildrenAreTestedOneByOne) {
    pvVec2 v[3] = {pvVec2(0.0f, 0.0f), pvVec2(2.0f, 0.0f), pvVec2(2.0f, 2.0f)};
    pvChainShape chain;
    chain.CreateChain(v, 3);
    pvCircleShape circle;
    circle.m_radius = 0.2f;
    circle.m_p.SetZero();
    // The circle sits on the second segment only.
    pvTransform xfCircle = At(2.1f, 1.0f);
    EXPECT_FALSE(pvTestOverlap(&chain, 0, &circle, 0, At(0.0f, 0.0f), xfCircle));
    EXPECT_TRUE(pvTestOverlap(&chain, 1, &circle, 0, At(0.0f, 0.0f), xfCircle));
}

// pvTestOverlap against a separating-axis test over every edge normal and every
// vertex-to-vertex direction, with the skin radii (fixed seed).
TEST(TestOverlapProperty, AgreesWithSeparatingAxisTest) {
    oracle::Random rng(4242);
    int agree = 0, overlaps = 0;
    for (int k = 0; k < 4000; ++k) {
        pvPolygonShape polyA = oracle::RandomPolygon(rng);
        pvPolygonShape polyB = oracle::RandomPolygon(rng);
        polyA.m_radius = float32(rng.Uniform(0.0, 0.2));
        polyB.m_radius = float32(rng.Uniform(0.0, 0.2));
        pvCircleShape circle;
        circle.m_radius = float32(rng.Uniform(0.05, 0.6));
        circle.m_p.Set(float32(rng.Uniform(-0.5, 0.5)), float32(rng.Uniform(-0.5, 0.5)));
        pvEdgeShape edge;
        edge.Set(pvVec2(float32(rng.Uniform(-1.5, 0.0)), float32(rng.Uniform(-1.0, 1.0))),
                 pvVec2(float32(rng.Uniform(0.0, 1.5)), float32(rng.Uniform(-1.0, 1.0))));
        const pvShape* shapeA = (k % 4 == 3) ? static_cast<const pvShape*>(&edge) : &polyA;
        const pvShape* shapeB = (k % 3 == 2) ? static_cast<const pvShape*>(&circle) : &polyB;

        pvTransform xfA = oracle::RandomTransform(rng, 1.0);
        pvTransform xfB = oracle::RandomTransform(rng, 2.5);

        double gap = oracle::MaxAxisSeparation(WorldVertices(*shapeA, 0, xfA), WorldVertices(*shapeB, 0, xfB)) -
                     (shapeA->m_radius + shapeB->m_radius);
        if (std::fabs(gap) < 1e-4) {
            continue;  // too close to call in single precision
        }
        SCOPED_TRACE(testing::Message() << "case " << k << " gap " << gap);
        bool expected = gap <= 0.0;
        EXPECT_EQ(pvTestOverlap(shapeA, 0, shapeB, 0, xfA, xfB), expected);
        agree += 1;
        overlaps += expected ? 1 : 0;
    }
    EXPECT_GT(overlaps, 500);
    EXPECT_GT(agree - overlaps, 500);
}

// The polygon routine's hill climb against an exhaustive face search: a face that
// separates by more than the radii always means no contact, and cores that
// overlap (by up to 0.2) always give at least one point, with a world normal whose
// separation trails the best face's by no more than the reference hysteresis.
TEST(CollidePolygonsProperty, AgreesWithExhaustiveFaceSearch) {
    oracle::Random rng(99);
    int contacts = 0, separated = 0;
    for (int k = 0; k < 3000; ++k) {
        pvPolygonShape polyA = oracle::RandomPolygon(rng);
        pvPolygonShape polyB = oracle::RandomPolygon(rng);
        pvTransform xfA = oracle::RandomTransform(rng, 1.0);
        pvTransform xfB = oracle::RandomTransform(rng, 2.0);
        std::vector<oracle::Point> A = WorldVertices(polyA, 0, xfA);
        std::vector<oracle::Point> B = WorldVertices(polyB, 0, xfB);

        auto faceSeparation = [](const std::vector<oracle::Point>& P, const std::vector<oracle::Point>& R) {
            double best = -1e300;
            for (size_t i = 0; i < P.size(); ++i) {
                oracle::Point e = oracle::Sub(P[(i + 1) % P.size()], P[i]);
                double len = oracle::Length(e);
                oracle::Point n = {e.y / len, -e.x / len};
                double least = 1e300;
                for (oracle::Point r : R) {
                    least = std::min(least, oracle::Dot(oracle::Sub(r, P[i]), n));
                }
                best = std::max(best, least);
            }
            return best;
        };
        double separation = std::max(faceSeparation(A, B), faceSeparation(B, A));
        double radius = polyA.m_radius + polyB.m_radius;
        SCOPED_TRACE(testing::Message() << "case " << k << " separation " << separation);

        pvManifold m;
        pvCollidePolygons(&m, &polyA, xfA, &polyB, xfB);
        if (separation > radius + 1e-4) {
            EXPECT_EQ(m.pointCount, 0);
            ++separated;
        } else if (separation < -1e-3 && separation > -0.2) {
            // Contacts are found before shapes sink deep; far deeper overlaps (a good part
            // of a shape's size) are outside what the local face search is built for.
            ASSERT_GE(m.pointCount, 1);
            pvWorldManifold wm;
            wm.Initialize(&m, xfA, polyA.m_radius, xfB, polyB.m_radius);
            EXPECT_NEAR(wm.normal.Length(), 1.0f, 1e-5f);
            // The normal is a face normal of one polygon that separates at least as well as any other face.
            auto along = [&wm](const std::vector<oracle::Point>& P) {
                double lo = 1e300, hi = -1e300;
                for (oracle::Point p : P) {
                    double d = p.x * wm.normal.x + p.y * wm.normal.y;
                    lo = std::min(lo, d);
                    hi = std::max(hi, d);
                }
                return std::make_pair(lo, hi);
            };
            auto a = along(A), b = along(B);
            double gapAlongNormal = b.first - a.second;
            // A stays the reference unless B beats it by the hysteresis, so the chosen
            // face may trail the best one by that much.
            EXPECT_GE(gapAlongNormal, (separation - 0.001) / 0.98 - 1e-4);
            ++contacts;
        }
    }
    EXPECT_GT(contacts, 100);
    EXPECT_GT(separated, 300);
}
