/*
 * Checks a circle's construction, point containment, ray casts, bounding box and mass against
 * values worked out by hand or recomputed in double precision. Circle() and Identity() build the
 * inputs, and the table-driven tests push each row's name with SCOPED_TRACE so that a failure
 * tells which row broke. The random ray test solves the intersection itself and skips rays too
 * close to a hit-or-miss boundary to be decided reliably in float. Each test builds its own
 * shapes, so no state passes between tests.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "collision/shapes/pvCircleShape.h"
#include "ShapeTestSupport.h"

namespace {

pvCircleShape Circle(pvVec2 p, float32 radius) {
    pvCircleShape c;
    c.m_p = p;
    c.m_radius = radius;
    return c;
}

pvTransform Identity() {
    pvTransform xf;
    xf.SetIdentity();
    return xf;
}

}  // namespace

TEST(Circle, ConstructsAsZeroRadiusAtOrigin) {
    pvCircleShape c;
    EXPECT_EQ(c.GetType(), pvShape::e_circle);
    EXPECT_EQ(c.m_radius, 0.0f);
    EXPECT_EQ(c.m_p, pvVec2(0, 0));
    EXPECT_EQ(c.GetChildCount(), 1);
}

TEST(Circle, TestPointCountsTheBoundaryAsInside) {
    pvCircleShape unit = Circle(pvVec2(0, 0), 1);
    pvTransform moved;
    // Rotation comes before translation: the quarter turn takes local (1, 0) to (0, 1), and the
    // shift then gives (10, 1). The other order would give (0, 11).
    moved.Set(pvVec2(10, 0), 0.5f * pv_pi);
    pvCircleShape offset = Circle(pvVec2(1, 0), 0.5f);  // at (10, 1) under moved
    // The "just outside" point has squared length 2 * 0.7072^2 = 1.0003, barely over 1, while
    // (10.45, 1) lies 0.45 from the moved centre, within the radius of 0.5.
    struct Case {
        const char* name;
        const pvCircleShape* shape;
        pvTransform xf;
        pvVec2 point;
        bool inside;
    } cases[] = {
        {"centre", &unit, Identity(), {0, 0}, true},
        {"on the circle", &unit, Identity(), {1, 0}, true},
        {"just outside", &unit, Identity(), {0.7072f, 0.7072f}, false},
        {"offset centre under transform", &offset, moved, {10, 1}, true},
        {"offset, inside edge", &offset, moved, {10.45f, 1}, true},
        {"offset, local position is not world", &offset, moved, {1, 0}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.shape->TestPoint(c.xf, c.point), c.inside);
    }
}

TEST(Circle, RayCastFixedCases) {
    pvCircleShape unit = Circle(pvVec2(0, 0), 1);
    // A fraction is measured in lengths of p1-p2: from -2 to 2 the ray meets the circle after 1 of
    // 4 units, so 0.25. "From above" hits at exactly maxFraction, which makes the limit inclusive,
    // and "reaches beyond p2" travels 2 units in steps of 0.5, giving 4.
    struct Case {
        const char* name;
        pvVec2 p1, p2;
        float32 maxFraction;
        bool hit;
        float32 fraction;
        pvVec2 normal;
    } cases[] = {
        {"through the centre", {-2, 0}, {2, 0}, 1, true, 0.25f, {-1, 0}},
        {"from above", {0, 3}, {0, 1}, 1, true, 1.0f, {0, 1}},
        {"starts inside", {0, 0}, {2, 0}, 1, false, 0, {0, 0}},
        {"stops short", {-2, 0}, {2, 0}, 0.2f, false, 0, {0, 0}},
        {"misses", {-2, 1.5f}, {2, 1.5f}, 1, false, 0, {0, 0}},
        {"pointing away", {-2, 0}, {-4, 0}, 1, false, 0, {0, 0}},
        {"zero length", {-2, 0}, {-2, 0}, 1, false, 0, {0, 0}},
        {"reaches beyond p2", {-3, 0}, {-2.5f, 0}, 5, true, 4, {-1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pvRayCastInput input{c.p1, c.p2, c.maxFraction};
        pvRayCastOutput out;
        bool hit = unit.RayCast(&out, input, Identity(), 0);
        ASSERT_EQ(hit, c.hit);
        if (hit) {
            EXPECT_NEAR(out.fraction, c.fraction, 1e-6f);
            EXPECT_NEAR(out.normal.x, c.normal.x, 1e-6f);
            EXPECT_NEAR(out.normal.y, c.normal.y, 1e-6f);
        }
    }
}

// The first root of |p1 + t d - c| = r, solved in double precision, against the shape.
TEST(Circle, RayCastMatchesQuadraticRootOnRandomRays) {
    TestRandom rng(11);
    int32 hits = 0, misses = 0;
    for (int32 iter = 0; iter < 4000; ++iter) {
        pvCircleShape circle = Circle(rng.Vec(-2, 2), rng.Float(0.1f, 3));
        pvTransform xf = RandomTransform(rng, 5);
        pvRayCastInput input{rng.Vec(-10, 10), rng.Vec(-10, 10), rng.Float(0.1f, 1.5f)};

        pvVec2 cw = pvMul(xf, circle.m_p);
        double cx = cw.x, cy = cw.y, r = circle.m_radius;
        double sx = input.p1.x - cx, sy = input.p1.y - cy;
        double dx = input.p2.x - input.p1.x, dy = input.p2.y - input.p1.y;
        // Coefficients of a t^2 + b t + c = 0. For a unit circle at the origin and a ray from (-2,
        // 0) to (2, 0) they are 16, -16 and 3, so disc is 64 and the first root is (16 - 8) / 32 =
        // 0.25.
        double a = dx * dx + dy * dy, b = 2 * (sx * dx + sy * dy), c = sx * sx + sy * sy - r * r;
        double disc = b * b - 4 * a * c;
        // disc / a equals 4 (r^2 - h^2), with h the distance of the line from the centre, so
        // scaling by a makes the grazing test independent of ray length.
        if (std::fabs(c) < 1e-3 || std::fabs(disc) < 1e-3 * a) {
            continue;  // starts on the circle or grazes it
        }
        bool expectHit = false;
        double t = 0;
        // A start inside the circle has c < 0 and must be reported as a miss, even though the ray
        // would cross the circle on its way out.
        if (c > 0 && disc > 0) {
            t = (-b - std::sqrt(disc)) / (2 * a);
            if (std::fabs(t - input.maxFraction) < 1e-4) {
                continue;
            }
            expectHit = t >= 0 && t <= input.maxFraction;
        }

        pvRayCastOutput out;
        bool hit = circle.RayCast(&out, input, xf, 0);
        ASSERT_EQ(hit, expectHit) << "iteration " << iter;
        if (hit) {
            ++hits;
            EXPECT_NEAR(out.fraction, t, 1e-4);
            // The hit point relative to the centre, divided by r, is the outward unit normal.
            double hx = sx + t * dx, hy = sy + t * dy;
            EXPECT_NEAR(out.normal.x, hx / r, 1e-3);
            EXPECT_NEAR(out.normal.y, hy / r, 1e-3);
        } else {
            ++misses;
        }
    }
    // The skips above could quietly empty the test, so both outcomes must have been compared often
    // enough.
    EXPECT_GT(hits, 200);
    EXPECT_GT(misses, 200);
}

TEST(Circle, AabbIsCentreGrownByRadiusUnderTransform) {
    pvCircleShape c = Circle(pvVec2(1, 0), 0.5f);
    pvTransform xf;
    // The centre goes to (0, 1) + (2, 3) = (2, 4), and 0.5 on each side gives the bounds below.
    xf.Set(pvVec2(2, 3), 0.5f * pv_pi);
    pvAABB box;
    c.ComputeAABB(&box, xf, 0);
    EXPECT_NEAR(box.lowerBound.x, 1.5f, 1e-6f);
    EXPECT_NEAR(box.lowerBound.y, 3.5f, 1e-6f);
    EXPECT_NEAR(box.upperBound.x, 2.5f, 1e-6f);
    EXPECT_NEAR(box.upperBound.y, 4.5f, 1e-6f);
}

TEST(Circle, MassHasInertiaAboutTheBodyOrigin) {
    struct Case {
        const char* name;
        pvVec2 p;
        float32 radius;
        float32 density;
    } cases[] = {
        {"unit at origin", {0, 0}, 1, 1},
        {"offset", {2, -1}, 0.5f, 3},
        {"zero density", {1, 1}, 2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pvCircleShape circle = Circle(c.p, c.radius);
        pvMassData md;
        circle.ComputeMass(&md, c.density);
        double mass = c.density * M_PI * c.radius * c.radius;
        // Parallel-axis rule: r^2 / 2 about the centre plus the squared distance to the origin.
        // The offset row has 0.125 + 5 = 5.125 times its mass.
        double inertia = mass * (0.5 * c.radius * c.radius + c.p.x * c.p.x + c.p.y * c.p.y);
        EXPECT_NEAR(md.mass, mass, 1e-5 * (1 + mass));
        EXPECT_EQ(md.center, c.p);
        EXPECT_NEAR(md.I, inertia, 1e-5 * (1 + inertia));
    }
}
