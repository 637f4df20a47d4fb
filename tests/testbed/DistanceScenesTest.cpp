// The distance, manifold and time-of-impact scenes driven as the shell drives them,
// without a window: their printed figures and drawings are checked against geometry
// computed independently in double precision, and the fast bodies of the continuous
// scenes are watched for tunnelling over thousands of steps.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "DrawCapture.h"
#include "SceneTestSupport.h"
#include "distance/ConvexOracle.h"
#include "dynamics/pvFixture.h"
#include "tests/DistanceDemos.h"

namespace {

using oracle::Point;

// Grey that the box and hull scenes draw their shapes in; the tests pick those outlines out of the
// captured drawing by this exact colour.
const pvColor kOutline(0.9f, 0.9f, 0.9f);

/// A scene run with its drawing captured.
struct DrawnScene {
    // Members are built in declaration order, so the capture exists before the driver creates the
    // scene and is destroyed after it.
    explicit DrawnScene(const char* title) : driver(title) {}
    explicit DrawnScene(Test* test) : driver(test) {}

    // The capture is emptied first, so the assertions after a call see that frame's drawing alone
    // and can demand exact numbers of points and outlines.
    void Frame() {
        draw.Clear();
        driver.Frame();
    }

    DrawCapture draw;
    SceneDriver driver;
};

/// World corners of a box with half-widths hx, hy at centre c turned by angle, in double.
std::vector<Point> BoxCorners(double cx, double cy, double angle, double hx, double hy) {
    // Corners run counter-clockwise from the lower left in the box's own frame. The distance test
    // compares drawn vertices with them index by index, so the order matters. Post(), for example,
    // yields (0.3, 0), (0.7, 0), (0.7, 2), (0.3, 2).
    double c = std::cos(angle), s = std::sin(angle);
    std::vector<Point> out;
    const double local[4][2] = {{-hx, -hy}, {hx, -hy}, {hx, hy}, {-hx, hy}};
    for (const auto& l : local) {
        out.push_back({cx + c * l[0] - s * l[1], cy + s * l[0] + c * l[1]});
    }
    return out;
}

/// The number that follows prefix in the line, which must start with it.
double NumberAfter(const std::string& line, const std::string& prefix) {
    // A wrong prefix is reported with the whole line but does not stop the test. Parsing starts
    // right after the prefix and ends at the first character that cannot belong to a number.
    EXPECT_EQ(line.compare(0, prefix.size(), prefix), 0) << line;
    return std::strtod(line.c_str() + prefix.size(), nullptr);
}

/// The body's polygon (its first fixture) in world coordinates.
std::vector<Point> BodyPolygon(const pvBody* body) {
    // The cast is unchecked, so this may be called just for bodies whose first fixture is a
    // polygon, as the plank and the bullet are.
    const pvPolygonShape* p = static_cast<const pvPolygonShape*>(body->GetFixtureList()->GetShape());
    return oracle::Place(body->GetTransform(), p->m_vertices, p->m_count);
}

/// The post of the continuous scenes' ground: box (0.2, 1) centred at (0.5, 1).
std::vector<Point> Post() { return BoxCorners(0.5, 1.0, 0.0, 0.2, 1.0); }

// The attribute lets the compiler check the arguments against the format string, which is
// parameter 1, with the values starting at parameter 2.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...) {
    // Longer results are cut to 255 characters by vsnprintf; the lines built here are far shorter.
    char buffer[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof(buffer), format, args);
    va_end(args);
    return buffer;
}

/// The statistics lines as the counters stand now.
std::vector<std::string> CounterLines() {
    // A group of counters with no calls gives no line, which also keeps the divisions from
    // dividing by zero. Averages are taken in float32 and widened for printf: 7 iterations over 2
    // calls print as 3.5. Root iterations are averaged over time-of-impact calls, not over root
    // searches.
    std::vector<std::string> out;
    if (pv_gjkCalls > 0) {
        out.push_back(Format("gjk calls = %d, ave gjk iters = %3.1f, max gjk iters = %d", pv_gjkCalls,
                             double(float32(pv_gjkIters) / float32(pv_gjkCalls)), pv_gjkMaxIters));
    }
    if (pv_toiCalls > 0) {
        out.push_back(Format("toi calls = %d, ave toi iters = %3.1f, max toi iters = %d", pv_toiCalls,
                             double(float32(pv_toiIters) / float32(pv_toiCalls)), pv_toiMaxIters));
        out.push_back(Format("ave toi root iters = %3.1f, max toi root iters = %d",
                             double(float32(pv_toiRootIters) / float32(pv_toiCalls)), pv_toiMaxRootIters));
    }
    return out;
}

std::vector<std::string> Texts(const TextCapture& text) {
    std::vector<std::string> out;
    for (const TextCapture::Line& l : text.lines) {
        out.push_back(l.text);
    }
    return out;
}

// [SECTION] Distance Test

/// Where shape B is after the moving keys, kept by the test itself.
struct PoseB {
    float32 x, y, angle;

    // Steps are added one at a time in float32, so rounding builds up as it would in a scene that
    // moves its shape by the same steps. A turn is a tenth of pi, or 18 degrees. Other keys, such
    // as the 'x' in the distance test, leave the pose alone.
    void Apply(char key) {
        switch (key) {
            case 'a': x -= 0.1f; break;
            case 'd': x += 0.1f; break;
            case 's': y -= 0.1f; break;
            case 'w': y += 0.1f; break;
            case 'q': angle += 0.31415927f; break;
            case 'e': angle -= 0.31415927f; break;
            default: break;
        }
    }
};

TEST(DistanceTestScene, PrintsTheDistanceOfTheTwoRoundedBoxesAfterEveryKey) {
    DrawnScene s("Distance Test");
    // This must equal the scene's own starting pose, because the test never reads the pose back
    // from the scene. The bar's lower left corner starts near (10.016, 0.059), about 0.061 from
    // the plank's corner at (10, 0).
    PoseB pose{12.017401f, 0.13678508f, -0.0109265f};
    const std::vector<Point> plank = BoxCorners(0.0, -0.2, 0.0, 10.0, 0.2);
    // The oracle measures between the sharp polygons, while the scene prints the distance between
    // their rounded skins, so one radius per shape has to come off.
    const double radii = 2.0 * pv_polygonRadius;

    // From the start: down into the plank, back, turned both ways, along the plank and off it.
    const std::string keys = " swxqeeqaaaaasssqwwedddddwwwaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaqqeeeessss";
    int positive = 0, zero = 0;
    for (char key : keys) {
        SCOPED_TRACE(std::string("after key '") + key + "'");
        // The leading space is not pressed: it checks the starting pose before anything moves.
        if (key != ' ') {
            s.driver.Press(static_cast<unsigned char>(key));
            pose.Apply(key);
        }
        s.Frame();
        ASSERT_EQ(s.driver.text.lines.size(), 2u);
        double printed = NumberAfter(s.driver.text.lines[0].text, "distance = ");
        double iterations = NumberAfter(s.driver.text.lines[1].text, "iterations = ");
        EXPECT_GE(iterations, 1.0);
        EXPECT_LE(iterations, 20.0);

        std::vector<Point> bar = BoxCorners(pose.x, pose.y, pose.angle, 2.0, 0.1);
        double gap = oracle::ConvexDistance(plank, bar);
        // This pose is left out of both tallies below, since neither a zero nor a small positive
        // distance could be called wrong.
        if (std::fabs(gap - radii) < 1e-4) {
            continue;  // touching skins: rounding may decide either way
        }
        double expected = gap > radii ? gap - radii : 0.0;
        // The tolerance has a fixed part for near contact and a part that grows with the distance:
        // at 3 m it is 4e-4.
        EXPECT_NEAR(printed, expected, 1e-4 + 1e-4 * expected);
        (expected > 0.0 ? positive : zero) += 1;

        // The witness points lie on the rounded surfaces, the distance apart.
        std::vector<pvVec2> a = s.draw.PointsOf(pvColor(1.0f, 0.0f, 0.0f), 4.0f);
        std::vector<pvVec2> b = s.draw.PointsOf(pvColor(1.0f, 1.0f, 0.0f), 4.0f);
        ASSERT_EQ(a.size(), 1u);
        ASSERT_EQ(b.size(), 1u);
        // When the skins overlap the expected distance is 0, so the two witness points must
        // coincide.
        EXPECT_NEAR(pvDistance(a[0], b[0]), expected, 1e-4);
        if (expected > 0.0) {
            // DistanceToSet measures to the sharp polygon, so a point on the rounded surface is
            // one radius away from it. With overlapping skins the points need not lie there, hence
            // the condition.
            EXPECT_NEAR(oracle::DistanceToSet({a[0].x, a[0].y}, plank), pv_polygonRadius, 1e-4);
            EXPECT_NEAR(oracle::DistanceToSet({b[0].x, b[0].y}, bar), pv_polygonRadius, 1e-4);
        }

        // The plank is drawn first and the bar second, so index 1 is the shape the keys move.
        // Matching its corners shows that the scene and the test's pose have not drifted apart.
        std::vector<DrawCapture::PolygonCall> outlines = s.draw.Outlines(kOutline);
        ASSERT_EQ(outlines.size(), 2u);
        for (size_t i = 0; i < 4; ++i) {
            EXPECT_NEAR(outlines[1].vertices[i].x, bar[i].x, 1e-4);
            EXPECT_NEAR(outlines[1].vertices[i].y, bar[i].y, 1e-4);
        }
    }
    // Both tallies must be well filled, or the loop could pass having exercised one branch only.
    EXPECT_GT(positive, 10);
    EXPECT_GT(zero, 10);
}

TEST(DistanceTestScene, StartsASmallPositiveDistanceApartAndSTouchesThePlank) {
    SceneDriver driver("Distance Test");
    driver.Frame();
    double start = NumberAfter(driver.text.lines[0].text, "distance = ");
    EXPECT_GT(start, 0.0);
    EXPECT_LT(start, 0.1);
    // One step lowers the bar's near corner from y = 0.059 to about -0.041, beside the plank's end
    // and some 0.016 from it. The sharp shapes are still apart; the printed 0 comes from the skins
    // covering that gap.
    driver.Press('s');
    driver.Frame();
    EXPECT_EQ(driver.text.lines[0].text, "distance = 0");
}

// [SECTION] PolyCollision

TEST(PolyCollisionScene, ShowsTheManifoldPointsOfTheTwoBoxesAsBThePressedKeysMoveIt) {
    DrawnScene s("PolyCollision");
    PoseB pose{19.345284f, 1.5632932f, 1.9160721f};
    const std::vector<Point> a = BoxCorners(0.0, 0.0, 0.0, 0.2, 0.4);
    const double radii = 2.0 * pv_polygonRadius;
    const pvColor pointColor(0.9f, 0.3f, 0.3f);

    s.Frame();
    ASSERT_EQ(s.driver.text.lines.size(), 1u);
    EXPECT_EQ(s.driver.text.lines[0].text, "point count = 0") << "far apart at the start";
    EXPECT_TRUE(s.draw.PointsOf(pointColor, 4.0f).empty());

    // 189 steps of 0.1 bring B from x = 19.345 to about 0.445, still above box A. No frame runs in
    // between; the first frame of the loop below shows the summed result.
    for (int i = 0; i < 189; ++i) {
        s.driver.Press('a');
        pose.Apply('a');
    }
    // Down onto box A and through it, turning on the way, then off to the side.
    const std::string keys = "sssssssqsqsqsqssssssdddde";
    int touching = 0, apart = 0;
    for (char key : keys) {
        SCOPED_TRACE(std::string("after key '") + key + "'");
        s.driver.Press(static_cast<unsigned char>(key));
        pose.Apply(key);
        s.Frame();
        ASSERT_EQ(s.driver.text.lines.size(), 1u);
        double count = NumberAfter(s.driver.text.lines[0].text, "point count = ");
        std::vector<pvVec2> points = s.draw.PointsOf(pointColor, 4.0f);
        // The printed count and the drawn points must come from the same manifold.
        EXPECT_EQ(double(points.size()), count);

        std::vector<Point> b = BoxCorners(pose.x, pose.y, pose.angle, 0.5, 0.5);
        ASSERT_EQ(s.draw.Outlines(kOutline).size(), 2u);
        // A positive value is a gap along the best separating axis, a negative one the depth of
        // overlap. Contact is expected once the gap is below the two skins together, before the
        // sharp boxes meet.
        double separation = oracle::MaxAxisSeparation(a, b);
        if (std::fabs(separation - radii) < 1e-3) {
            continue;
        }
        if (separation > radii) {
            EXPECT_EQ(points.size(), 0u);
            ++apart;
            continue;
        }
        ++touching;
        EXPECT_GE(points.size(), 1u);
        EXPECT_LE(points.size(), 2u);
        // Each point lies between the two surfaces, no farther from either than they overlap.
        double depth = std::max(0.0, -separation) + radii + 1e-3;
        for (const pvVec2& p : points) {
            EXPECT_LE(oracle::DistanceToSet({p.x, p.y}, a), depth);
            EXPECT_LE(oracle::DistanceToSet({p.x, p.y}, b), depth);
        }
    }
    EXPECT_GT(touching, 5);
    EXPECT_GT(apart, 3);
    EXPECT_EQ(s.driver.scene()->GetStepCount(), 0) << "the world is never stepped";
}

// [SECTION] Time of Impact

/// The polygon at fraction t of the sweep, in double precision.
std::vector<Point> Placed(const pvSweep& sweep, float32 t, const pvPolygonShape& shape) {
    pvTransform xf;
    // Fraction 0 is the sweep's start pose (c0, a0) and fraction 1 its end pose (c, a).
    sweep.GetTransform(&xf, t);
    return oracle::Place(xf, shape.m_vertices, shape.m_count);
}

TEST(TimeOfImpactScene, SweepsAreTheListedFloats) {
    SceneDriver driver("Time of Impact");
    TimeOfImpact* scene = static_cast<TimeOfImpact*>(driver.scene());
    // Exact comparison is intended: the time-of-impact results below depend on these inputs, and a
    // value that is merely close could change them.
    EXPECT_EQ(scene->m_sweepA.c0.x, 24.0f);
    EXPECT_EQ(scene->m_sweepA.c.y, -60.0f);
    EXPECT_EQ(scene->m_sweepA.a, 2.95f);
    EXPECT_EQ(scene->m_sweepB.c0.x, 53.474274f);
    EXPECT_EQ(scene->m_sweepB.c0.y, -50.252514f);
    EXPECT_EQ(scene->m_sweepB.c.x, 54.595478f);
    EXPECT_EQ(scene->m_sweepB.c.y, -51.083473f);
    EXPECT_EQ(scene->m_sweepB.a0, 513.36676f);
    EXPECT_EQ(scene->m_sweepB.a, 513.6278f);
    EXPECT_EQ(scene->m_shapeA.m_vertices[2].x, 25.0f);
    EXPECT_EQ(scene->m_shapeB.m_vertices[2].y, 2.5f);
}

TEST(TimeOfImpactScene, PrintsTheRoutinesTimeAndDrawsTheSquareWhereTheRoutineStoppedIt) {
    // The routine is expected to stop the square a small distance short of the slab rather than at
    // contact, within a quarter of that distance either way.
    const double target = pv_linearSlop, tolerance = 0.25 * pv_linearSlop;
    struct Case {
        const char* name;
        bool listed;  // the scene's own sweeps; otherwise square B moves from c0, a0 to c, a
        pvVec2 c0, c;
        float32 a0, a;
        pvTOIOutput::State state;
    } cases[] = {
        // The square passes the slab's far end some 7 m away.
        {"the listed sweeps", true, pvVec2(), pvVec2(), 0.0f, 0.0f, pvTOIOutput::e_separated},
        {"falling onto the slab while turning", false, pvVec2(30.0f, -48.0f), pvVec2(31.0f, -58.0f), 0.3f, 1.2f,
         pvTOIOutput::e_touching},
        {"thrown sideways at a corner", false, pvVec2(55.0f, -62.0f), pvVec2(40.0f, -60.0f), 513.36676f, 520.0f,
         pvTOIOutput::e_touching},
        {"starting inside", false, pvVec2(24.0f, -59.0f), pvVec2(25.0f, -59.0f), 0.0f, 0.0f,
         pvTOIOutput::e_overlapped},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DrawnScene s("Time of Impact");
        TimeOfImpact* scene = static_cast<TimeOfImpact*>(s.driver.scene());
        // The sweeps are replaced before the first frame, so the scene's query already uses them.
        // The slab's sweep and both shapes stay as the scene made them.
        if (!c.listed) {
            scene->m_sweepB.c0 = c.c0;
            scene->m_sweepB.c = c.c;
            scene->m_sweepB.a0 = c.a0;
            scene->m_sweepB.a = c.a;
        }
        int32 calls = pv_toiCalls;
        s.Frame();
        EXPECT_EQ(pv_toiCalls, calls + 1) << "one query per frame; the world has nothing that moves";
        ASSERT_EQ(s.driver.text.lines.size(), 2u);
        // Compared before the test runs its own query, so the counters still stand as the scene's
        // frame left them.
        EXPECT_EQ(s.driver.text.lines[1].text,
                  Format("max toi iters = %d, max root iters = %d", pv_toiMaxIters, pv_toiMaxRootIters));

        // The same query, made here: its state and time are what the scene shows.
        pvTOIInput input;
        input.proxyA.Set(&scene->m_shapeA, 0);
        input.proxyB.Set(&scene->m_shapeB, 0);
        input.sweepA = scene->m_sweepA;
        input.sweepB = scene->m_sweepB;
        // The query covers the whole sweep, so a pair that never comes within reach must end at
        // exactly 1.
        input.tMax = 1.0f;
        pvTOIOutput output;
        pvTimeOfImpact(&output, input);
        EXPECT_EQ(output.state, c.state);
        EXPECT_EQ(s.driver.text.lines[0].text, Format("toi = %g", double(output.t)));
        EXPECT_GE(output.t, 0.0f);
        EXPECT_LE(output.t, 1.0f);

        // Brute force along the sweeps: never within reach before the time found, and at
        // that time the target apart within the tolerance when the state says they touch.
        const pvPolygonShape& a = scene->m_shapeA;
        const pvPolygonShape& b = scene->m_shapeB;
        // The slab is placed once, at fraction 0, and reused for all the times below. That is
        // right just as long as sweep A does not move.
        std::vector<Point> slab = Placed(input.sweepA, 0.0f, a);
        double atTime = oracle::ConvexDistance(slab, Placed(input.sweepB, output.t, b));
        // The 400 samples run from 0 up to just short of the time found: for a time of 0.5 they
        // are 0, 0.00125 and so on to 0.49875. A time of 0 leaves nothing earlier to sample, so
        // the loop is skipped.
        for (int i = 0; output.t > 0.0f && i < 400; ++i) {
            float32 t = output.t * float32(i) / 400.0f;
            ASSERT_GT(oracle::ConvexDistance(slab, Placed(input.sweepB, t, b)), target - tolerance - 1e-5)
                << "within reach before the time found, at " << t;
        }
        // The state decides what the distance at the reported time must be: the target for
        // touching, clearly more than the target for separated, and exactly 0 for overlapped.
        switch (output.state) {
            case pvTOIOutput::e_touching:
                EXPECT_NEAR(atTime, target, tolerance + 1e-5);
                break;
            case pvTOIOutput::e_separated:
                EXPECT_EQ(output.t, 1.0f);
                EXPECT_GT(atTime, target + tolerance);
                break;
            case pvTOIOutput::e_overlapped:
                EXPECT_EQ(output.t, 0.0f);
                EXPECT_EQ(atTime, 0.0);
                break;
            default:
                ADD_FAILURE() << "state " << output.state;
        }

        // Drawn: A, then B at the start, at the time found and at the end.
        struct Drawn {
            const char* name;
            pvColor color;
            const pvSweep* sweep;
            float32 t;
            const pvPolygonShape* shape;
        } drawn[] = {
            {"A", pvColor(0.9f, 0.9f, 0.9f), &input.sweepA, 0.0f, &a},
            {"B at 0", pvColor(0.5f, 0.9f, 0.5f), &input.sweepB, 0.0f, &b},
            {"B at toi", pvColor(0.5f, 0.7f, 0.9f), &input.sweepB, output.t, &b},
            {"B at 1", pvColor(0.9f, 0.5f, 0.5f), &input.sweepB, 1.0f, &b},
        };
        for (const Drawn& d : drawn) {
            SCOPED_TRACE(d.name);
            std::vector<DrawCapture::PolygonCall> outlines = s.draw.Outlines(d.color);
            ASSERT_EQ(outlines.size(), 1u);
            std::vector<Point> expected = Placed(*d.sweep, d.t, *d.shape);
            ASSERT_EQ(outlines[0].vertices.size(), expected.size());
            for (size_t i = 0; i < expected.size(); ++i) {
                EXPECT_NEAR(outlines[0].vertices[i].x, expected[i].x, 1e-3);
                EXPECT_NEAR(outlines[0].vertices[i].y, expected[i].y, 1e-3);
            }
        }
    }
}

// [SECTION] Convex Hull

/// The strict convex hull (no collinear middle points), counter-clockwise, by the monotone chain.
std::vector<Point> StrictHull(std::vector<Point> p) {
    std::sort(p.begin(), p.end(), [](Point a, Point b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
    // Sorting has put equal points side by side, so unique removes all duplicates. Fewer than
    // three remaining points are returned as they are, sorted.
    p.erase(std::unique(p.begin(), p.end(), [](Point a, Point b) { return a.x == b.x && a.y == b.y; }), p.end());
    if (p.size() < 3) {
        return p;
    }
    std::vector<Point> h(2 * p.size());
    size_t k = 0;
    for (size_t i = 0; i < p.size(); ++i) {
        // Lower chain, left to right: the last point is dropped while it does not make a strict
        // left turn. The <= also drops points in the middle of a side: for (0,0), (1,0), (2,0) the
        // cross product is 0 and (1,0) goes.
        while (k >= 2 && oracle::Cross(oracle::Sub(h[k - 1], h[k - 2]), oracle::Sub(p[i], h[k - 2])) <= 0.0) {
            --k;
        }
        h[k++] = p[i];
    }
    // Upper chain, walking back from the second last point. The bound t = k + 1 keeps the lower
    // chain's end from being popped. Corners (0,0), (2,0), (2,2), (0,2) with an extra (1,0) come
    // out as exactly those four.
    for (size_t i = p.size() - 1, t = k + 1; i > 0; --i) {
        while (k >= t && oracle::Cross(oracle::Sub(h[k - 1], h[k - 2]), oracle::Sub(p[i - 1], h[k - 2])) <= 0.0) {
            --k;
        }
        h[k++] = p[i - 1];
    }
    // The upper chain ends on the point the lower one began with, so the repeated last entry is
    // cut off.
    h.resize(k - 1);
    return h;
}

TEST(ConvexHullScene, DrawsAStrictlyConvexHullAroundEveryPointAndGRegeneratesThem) {
    DrawnScene s("Convex Hull");
    ConvexHull* scene = static_cast<ConvexHull*>(s.driver.scene());
    int withSidePoints = 0;
    for (int round = 0; round < 200; ++round) {
        SCOPED_TRACE(round);
        // Copied before the key press, because the scene overwrites its points in place. Round 0
        // presses nothing and so checks the points the scene was created with.
        std::vector<pvVec2> before(scene->m_points, scene->m_points + ConvexHull::e_count);
        if (round > 0) {
            s.driver.Press('g');
            EXPECT_FALSE(std::equal(before.begin(), before.end(), scene->m_points,
                                    [](const pvVec2& a, const pvVec2& b) { return a.x == b.x && a.y == b.y; }))
                << "new points";
        }
        s.Frame();
        ASSERT_EQ(s.driver.text.lines.size(), 1u);
        EXPECT_EQ(s.driver.text.lines[0].text, "Press g to generate a new random convex hull");

        std::vector<Point> points;
        int onSides = 0;
        for (const pvVec2& p : scene->m_points) {
            EXPECT_GE(p.x, -8.0f);
            EXPECT_LE(p.x, 8.0f);
            EXPECT_GE(p.y, -8.0f);
            EXPECT_LE(p.y, 8.0f);
            // The comparison with 8 is exact because a clamped coordinate equals the limit itself.
            // A point in a corner still counts once.
            onSides += std::fabs(p.x) == 8.0f || std::fabs(p.y) == 8.0f ? 1 : 0;
            points.push_back({p.x, p.y});
        }
        // Three or more points on the border make collinear points on a side likely, the case in
        // which a careless hull keeps a middle point.
        withSidePoints += onSides >= 3 ? 1 : 0;

        // The points, each numbered beside it.
        std::vector<pvVec2> drawnPoints = s.draw.PointsOf(pvColor(0.9f, 0.5f, 0.5f), 2.0f);
        ASSERT_EQ(drawnPoints.size(), 8u);
        ASSERT_EQ(s.driver.text.worldLines.size(), 8u);
        for (int32 i = 0; i < 8; ++i) {
            EXPECT_EQ(drawnPoints[size_t(i)].x, scene->m_points[i].x);
            EXPECT_EQ(s.driver.text.worldLines[size_t(i)], std::to_string(i));
            EXPECT_NEAR(s.driver.text.worldPoints[size_t(i)].x, scene->m_points[i].x + 0.05f, 1e-5f);
            EXPECT_NEAR(s.driver.text.worldPoints[size_t(i)].y, scene->m_points[i].y + 0.05f, 1e-5f);
        }

        std::vector<DrawCapture::PolygonCall> outlines = s.draw.Outlines(kOutline);
        ASSERT_EQ(outlines.size(), 1u);
        const std::vector<pvVec2>& hull = outlines[0].vertices;
        ASSERT_GE(hull.size(), 3u);
        ASSERT_LE(hull.size(), 8u);
        size_t n = hull.size();
        for (size_t i = 0; i < n; ++i) {
            Point a{hull[i].x, hull[i].y};
            Point b{hull[(i + 1) % n].x, hull[(i + 1) % n].y};
            Point c{hull[(i + 2) % n].x, hull[(i + 2) % n].y};
            // Two successive edges must turn strictly left, with indices wrapping at the end. This
            // checks counter-clockwise order as well as convexity.
            EXPECT_GT(oracle::Cross(oracle::Sub(b, a), oracle::Sub(c, b)), 0.0) << "convex, no collinear corner";
            for (Point p : points) {
                // Zero is allowed here, since the hull's own corners and points along a side lie
                // on the edge line.
                EXPECT_GE(oracle::Cross(oracle::Sub(b, a), oracle::Sub(p, a)), 0.0) << "every point inside";
            }
        }
        // Exactly the corners of the true hull.
        std::set<std::pair<double, double>> drawnCorners, trueCorners;
        // Convexity and containment would also hold for a polygon larger than needed. Comparing
        // corner sets rules that out, and does so regardless of the starting corner. Equality is
        // exact, so the drawn corners must be unchanged input points.
        for (const pvVec2& v : hull) {
            drawnCorners.insert({v.x, v.y});
        }
        for (Point p : StrictHull(points)) {
            trueCorners.insert({p.x, p.y});
        }
        EXPECT_EQ(drawnCorners, trueCorners);
    }
    EXPECT_GT(withSidePoints, 50) << "clamping puts points on the sides";
}

TEST(ConvexHullScene, ARegeneratesEveryFrameUntilPressedAgain) {
    SceneDriver driver("Convex Hull");
    ConvexHull* scene = static_cast<ConvexHull*>(driver.scene());
    EXPECT_FALSE(scene->m_auto);
    auto points = [scene] { return std::vector<pvVec2>(scene->m_points, scene->m_points + 8); };
    auto same = [](const std::vector<pvVec2>& a, const std::vector<pvVec2>& b) {
        return std::equal(a.begin(), a.end(), b.begin(),
                          [](const pvVec2& p, const pvVec2& q) { return p.x == q.x && p.y == q.y; });
    };
    std::vector<pvVec2> first = points();
    // With the automatic mode off, frames alone must leave the points untouched.
    driver.Frames(3);
    EXPECT_TRUE(same(first, points()));
    driver.Press('a');
    for (int i = 0; i < 3; ++i) {
        std::vector<pvVec2> last = points();
        driver.Frame();
        EXPECT_FALSE(same(last, points()));
    }
    driver.Press('a');
    std::vector<pvVec2> stopped = points();
    driver.Frames(3);
    EXPECT_TRUE(same(stopped, points()));
}

// [SECTION] Continuous Test and Bullet Test

TEST(ContinuousTestScene, TheSpinningPlankNeverPassesThroughTheGroundOrThePost) {
    const std::vector<Point> post = Post();
    int32 lastCalls = 0;
    int landings = 0;
    for (unsigned seed : {1u, 2u, 3u, 4u, 5u}) {
        SCOPED_TRACE(seed);
        // Seeding twice predicts the spin: the first draw gives the expected value, and the same
        // seed is set again so that the scene draws it too. This holds only if the spin is the
        // first random number taken while the scene is created.
        std::srand(seed);
        float32 expectedSpin = randomFloat(-50.0f, 50.0f);
        std::srand(seed);
        SceneDriver driver(ContinuousTest::Create());
        ContinuousTest* scene = static_cast<ContinuousTest*>(driver.scene());
        EXPECT_EQ(scene->m_angularVelocity, expectedSpin);
        EXPECT_EQ(scene->m_body->GetAngularVelocity(), expectedSpin);
        EXPECT_EQ(scene->m_body->GetLinearVelocity().y, -100.0f);
        EXPECT_EQ(scene->m_body->GetPosition().y, 20.0f);

        double lowest = 1e9;
        bool wasAbove = true;
        for (int frame = 0; frame < 600; ++frame) {
            driver.Frame();
            std::vector<Point> plank = BodyPolygon(scene->m_body);
            pvVec2 c = scene->m_body->GetPosition();
            // A small overlap is tolerated, as resting contacts may sink in slightly; 0.05 is far
            // below the post's width of 0.4.
            ASSERT_GT(oracle::MaxAxisSeparation(plank, post), -0.05) << "into the post, frame " << frame;
            // Over the ground's span no corner sinks into it and the plank never gets below
            // it (it may slide off an end and fall past it).
            for (Point p : plank) {
                // The limit stops a little short of the ground's end at 10, where a corner may dip
                // past the edge without having gone through.
                if (std::fabs(p.x) < 9.9) {
                    ASSERT_GT(p.y, -0.05) << "into the ground, frame " << frame;
                    lowest = std::min(lowest, p.y);
                }
            }
            // Over the span the centre must be above the ground both now and in the previous
            // frame, so a plank that turns up underneath fails, whichever way it got there.
            if (std::fabs(c.x) < 10.0f) {
                ASSERT_TRUE(wasAbove && c.y > 0.0f) << "through the ground, frame " << frame;
            }
            wasAbove = c.y > 0.0f;

            // The counters only grow, and the lines print them as they stand.
            ASSERT_GE(pv_gjkCalls, lastCalls);
            lastCalls = pv_gjkCalls;
            std::vector<std::string> lines = Texts(driver.text);
            // The expected lines are built from the counters after the frame, so they match only
            // if the scene prints after its step has finished counting.
            EXPECT_EQ(lines, CounterLines()) << "frame " << frame;
        }
        // A corner below 0.1 over the span counts as a landing. Without this tally the test could
        // pass with planks that never came near the ground.
        landings += lowest < 0.1 ? 1 : 0;
    }
    EXPECT_GE(landings, 2) << "the plank reached the ground in some of the runs";
    EXPECT_GT(pv_toiCalls, 0);
    EXPECT_GT(pv_gjkCalls, pv_toiCalls);
}

TEST(BulletTestScene, TheBulletNeverPassesThroughThePlankOverFiftyLaunches) {
    SceneDriver driver("Bullet Test");
    BulletTest* scene = static_cast<BulletTest*>(driver.scene());
    EXPECT_EQ(scene->m_x, 0.20352793f);
    EXPECT_TRUE(scene->m_bullet->IsBullet());
    EXPECT_EQ(scene->m_bullet->GetPosition().x, 0.20352793f);
    EXPECT_EQ(scene->m_bullet->GetFixtureList()->GetDensity(), 100.0f);

    // The bullet's centre in the plank's frame after the previous frame.
    bool havePrevious = false;
    double previousX = 0.0, previousY = 0.0;
    int launches = 0, framesOnThePlank = 0, toiLines = 0;
    for (int frame = 0; frame < 3000; ++frame) {
        driver.Frame();
        int32 steps = driver.scene()->GetStepCount();
        // The expected 50 launches in 3000 frames correspond to one every 60 steps.
        bool launched = steps % BulletTest::e_launchPeriod == 0;

        const pvTransform& plankXf = scene->m_body->GetTransform();
        // In the plank's own frame the sign of y tells which side the bullet is on, however the
        // plank has moved or tilted.
        pvVec2 local = pvMulT(plankXf, scene->m_bullet->GetPosition());
        std::vector<Point> plank = BodyPolygon(scene->m_body);
        std::vector<Point> bullet = BodyPolygon(scene->m_bullet);
        if (!launched) {
            // Pressed onto the post by a bullet 30 times its mass the plank gives way by a few
            // centimetres at times; sinking by its whole thickness would be passing through.
            ASSERT_GT(oracle::MaxAxisSeparation(bullet, plank), -0.2) << "bullet through the plank, frame " << frame;
            pvVec2 p = scene->m_bullet->GetPosition();
            ASSERT_TRUE(std::fabs(p.x) > 10.0f || p.y > 0.0f) << "bullet through the ground, frame " << frame;
            // Sides are compared only if the bullet was within the plank's length in both frames;
            // beyond its ends it may change sides without crossing.
            if (havePrevious && std::fabs(local.x) < 1.9 && std::fabs(previousX) < 1.9) {
                ASSERT_EQ(local.y > 0.0f, previousY > 0.0) << "the bullet went through the plank, frame " << frame;
                ++framesOnThePlank;
            }
            // Checked on frames without a launch only: on a launch frame the text was printed
            // before the counters were cleared, so the two no longer agree.
            EXPECT_EQ(Texts(driver.text), CounterLines()) << "frame " << frame;
            // The counters run on from the last launch, so this tallies frames by which a
            // time-of-impact query had occurred since then, not frames that made one.
            toiLines += pv_toiCalls > 0 ? 1 : 0;
        } else {
            // Relaunched after printing: the plank back at rest at (0, 4), the bullet over it,
            // every counter at zero.
            ++launches;
            EXPECT_EQ(scene->m_body->GetPosition().x, 0.0f);
            EXPECT_EQ(scene->m_body->GetPosition().y, 4.0f);
            EXPECT_EQ(scene->m_body->GetAngle(), 0.0f);
            EXPECT_EQ(scene->m_body->GetLinearVelocity().y, 0.0f);
            EXPECT_EQ(scene->m_bullet->GetPosition().x, scene->m_x);
            EXPECT_EQ(scene->m_bullet->GetPosition().y, 10.0f);
            EXPECT_EQ(scene->m_bullet->GetLinearVelocity().y, -50.0f);
            EXPECT_GE(scene->m_x, -1.0f);
            EXPECT_LE(scene->m_x, 1.0f);
            const int32 counters[] = {pv_gjkCalls,  pv_gjkIters,    pv_gjkMaxIters,  pv_toiCalls,
                                      pv_toiIters, pv_toiMaxIters, pv_toiRootIters, pv_toiMaxRootIters};
            for (int32 c : counters) {
                EXPECT_EQ(c, 0);
            }
        }
        // A launch moves both bodies at once, so the position before it cannot be compared with
        // the one after it. The frame following a launch therefore skips the side check.
        havePrevious = !launched;
        previousX = local.x;
        previousY = local.y;
    }
    EXPECT_EQ(launches, 50);
    // Guards against the side check being skipped nearly all the time.
    EXPECT_GT(framesOnThePlank, 1000);
    EXPECT_GT(toiLines, 100) << "the bullet's impacts needed time of impact";
}

TEST(BulletTestScene, WhilePausedBeforeTheFirstStepItRelaunchesEveryFrame) {
    SceneDriver driver("Bullet Test");
    BulletTest* scene = static_cast<BulletTest*>(driver.scene());
    // While paused the step count stays at 0, which is a multiple of the launch period, so the
    // launch condition holds again on each frame.
    driver.settings.pause = 1;
    std::set<float32> xs;
    for (int i = 0; i < 4; ++i) {
        driver.Frame();
        xs.insert(scene->m_x);
        EXPECT_EQ(scene->m_bullet->GetPosition().x, scene->m_x);
        EXPECT_EQ(pv_gjkCalls, 0);
        EXPECT_EQ(pv_toiCalls, 0);
    }
    // A set drops repeats, so four entries mean that each relaunch drew a new position.
    EXPECT_EQ(xs.size(), 4u);
    EXPECT_EQ(driver.text.lines[0].text, "****PAUSED****");
    EXPECT_EQ(driver.text.lines.size(), 1u) << "counters at zero print nothing";
}

}  // namespace
