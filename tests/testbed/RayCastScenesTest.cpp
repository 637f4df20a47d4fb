// The ray-cast and query scenes driven as the shell drives them, without a window: what
// they draw and print is checked against brute force in double precision over the bodies
// they hold.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "DrawCapture.h"
#include "SceneTestSupport.h"
#include "broadphase/BoxOracle.h"
#include "collision/shapes/pvCircleShape.h"
#include "collision/shapes/pvEdgeShape.h"
#include "collision/shapes/pvPolygonShape.h"
#include "distance/ConvexOracle.h"
#include "dynamics/pvFixture.h"
#include "tests/RayCastDemos.h"

namespace {

using oracle::Point;

// The tests pick the scene's own calls out of the captured drawing by these exact colours. If a
// colour changes in the scene but not here, the filtered lists come back empty and the count
// checks fail.
const pvColor kHitColor(0.4f, 0.9f, 0.4f);
const pvColor kRayColor(0.8f, 0.8f, 0.8f);
const pvColor kNormalColor(0.9f, 0.9f, 0.4f);
const pvColor kHighlight(0.95f, 0.95f, 0.6f);

/// A scene of the list by title, run with its drawing captured.
struct DrawnScene {
    explicit DrawnScene(const char* title) : driver(title) {}

    // The capture is emptied first, so after the call it holds the drawing of this one frame. The
    // tests compare the number of points, segments and outlines per frame and would otherwise
    // count older frames too.
    void Frame() {
        draw.Clear();
        driver.Frame();
    }

    // Declared before the driver, so the capture exists before the scene is created and is
    // destroyed after it. Keep this order.
    DrawCapture draw;
    SceneDriver driver;
};

// [SECTION] Ray oracle

struct Ray {
    // The end points stand for the fractions 0 and 1: the point at fraction t is p1 + t * (p2 -
    // p1).
    Point p1, p2;
};

/// First parameter in [0, 1] at which the ray crosses segment a-b, or -1.
double RaySegment(const Ray& ray, Point a, Point b) {
    // Solves p1 + t * d = a + s * e. Crossing both sides with e removes s, and crossing them with
    // d removes t. For the ray (0,0)-(10,0) and the segment (5,-1)-(5,1), denom is 20 and both
    // numerators are 10, so t = s = 0.5 and the crossing is at (5,0).
    Point d = oracle::Sub(ray.p2, ray.p1);
    Point e = oracle::Sub(b, a);
    double denom = oracle::Cross(d, e);
    // A parallel segment counts as a miss, even when it lies on the ray's own line. The test also
    // keeps the divisions below away from zero.
    if (denom == 0.0) {
        return -1.0;
    }
    Point ap = oracle::Sub(a, ray.p1);
    double t = oracle::Cross(ap, e) / denom;
    double s = oracle::Cross(ap, d) / denom;
    // t must lie on the ray and s on the segment. Both ends are included, so a ray through a
    // shared corner hits both sides that meet there.
    if (t < 0.0 || t > 1.0 || s < 0.0 || s > 1.0) {
        return -1.0;
    }
    return t;
}

/// First parameter in [0, 1] at which the ray enters the circle, or -1 (also when it starts inside).
double RayCircle(const Ray& ray, Point c, double r) {
    // Solves |m + t * d|^2 = r^2, that is a*t^2 + 2*b*t + k = 0, with b already halved. For the
    // ray (0,0)-(10,0) and a circle of radius 1 at (5,0): a = 100, b = -50, k = 24, disc = 100 and
    // t = (50 - 10) / 100 = 0.4, the point (4,0).
    Point d = oracle::Sub(ray.p2, ray.p1);
    Point m = oracle::Sub(ray.p1, c);
    double a = oracle::Dot(d, d);
    double b = oracle::Dot(m, d);
    double k = oracle::Dot(m, m) - r * r;
    // k is the squared distance from the ray's start to the centre less r squared, so it is
    // negative just when the ray starts inside the circle.
    if (k < 0.0) {
        return -1.0;
    }
    double disc = b * b - a * k;
    if (disc < 0.0) {
        return -1.0;
    }
    // The smaller root is the entry point. The larger one need not be tried: with k >= 0 both
    // roots have the same sign, so when the entry lies behind the start, the exit does not lie
    // ahead of it.
    double t = (-b - std::sqrt(disc)) / a;
    return t >= 0.0 && t <= 1.0 ? t : -1.0;
}

/// The fixture's shape in world coordinates: vertices of a polygon or edge, or a circle.
struct WorldShape {
    std::vector<Point> vertices;
    bool circle = false;
    Point center{0.0, 0.0};
    double radius = 0.0;
};

// Moves the shape by the body's current transform, so the result holds until the body next moves.
// Call it after the frame whose drawing is being checked.
WorldShape Place(const pvFixture* fixture) {
    const pvTransform& xf = fixture->GetBody()->GetTransform();
    WorldShape w;
    switch (fixture->GetType()) {
        case pvShape::e_circle: {
            const pvCircleShape* c = static_cast<const pvCircleShape*>(fixture->GetShape());
            w.circle = true;
            w.center = oracle::Place(xf, c->m_p);
            w.radius = c->m_radius;
        } break;
        case pvShape::e_polygon: {
            const pvPolygonShape* p = static_cast<const pvPolygonShape*>(fixture->GetShape());
            // Only the corners are stored. The radius of a polygon or edge shape is left out of
            // WorldShape, and GapToQueryCentre reads it from the fixture itself.
            w.vertices = oracle::Place(xf, p->m_vertices, p->m_count);
        } break;
        case pvShape::e_edge: {
            const pvEdgeShape* e = static_cast<const pvEdgeShape*>(fixture->GetShape());
            w.vertices = {oracle::Place(xf, e->m_vertex1), oracle::Place(xf, e->m_vertex2)};
        } break;
        // Any other shape type comes back with no vertices and with circle false, so a scene that
        // gains such a shape needs its own case here.
        default:
            break;
    }
    return w;
}

/// Where the ray first meets the fixture, as a fraction, or -1. A ray that starts inside a
/// solid shape does not hit it.
double RayFixture(const Ray& ray, const pvFixture* fixture) {
    WorldShape w = Place(fixture);
    if (w.circle) {
        return RayCircle(ray, w.center, w.radius);
    }
    // Without this test a ray that starts inside a polygon would report the side through which it
    // leaves. An edge has two vertices and no inside, hence the size check.
    if (w.vertices.size() >= 3 && oracle::InsideConvex(ray.p1, w.vertices)) {
        return -1.0;
    }
    double best = -1.0;
    for (auto& s : oracle::Segments(w.vertices)) {
        double t = RaySegment(ray, s.first, s.second);
        // A ray through a convex polygon crosses one side going in and another coming out. The
        // smallest fraction is the entry; best < 0 means that nothing has been found yet.
        if (t >= 0.0 && (best < 0.0 || t < best)) {
            best = t;
        }
    }
    return best;
}

// The fixture still belongs to its world, so a Hit must not outlive the body. The tests build the
// list anew for each frame.
struct Hit {
    const pvFixture* fixture;
    double fraction;
    Point point;
};

/// Every fixture the ray truly hits, nearest first, except those `ignore` rejects.
template <typename Ignore>
std::vector<Hit> AllHits(pvWorld* world, const Ray& ray, Ignore ignore) {
    std::vector<Hit> hits;
    for (const pvBody* b = world->GetBodyList(); b != nullptr; b = b->GetNext()) {
        for (const pvFixture* f = b->GetFixtureList(); f != nullptr; f = f->GetNext()) {
            if (ignore(f)) {
                continue;
            }
            double t = RayFixture(ray, f);
            if (t >= 0.0) {
                Point d = oracle::Sub(ray.p2, ray.p1);
                hits.push_back({f, t, {ray.p1.x + t * d.x, ray.p1.y + t * d.y}});
            }
        }
    }
    // The order of hits with equal fractions is unspecified. That does no harm to the checks for
    // the nearest hit, since MatchHit compares positions and such hits lie at the same point of
    // the ray.
    std::sort(hits.begin(), hits.end(), [](const Hit& a, const Hit& b) { return a.fraction < b.fraction; });
    return hits;
}

double Gap(const pvVec2& a, Point b) { return std::hypot(double(a.x) - b.x, double(a.y) - b.y); }

/// Index of the hit drawn at p, or -1.
int MatchHit(const std::vector<Hit>& hits, const pvVec2& p) {
    // Drawn points are float32 and the oracle works in double, hence the tolerance. The list is
    // sorted nearest first, so where two hits lie within the tolerance of p the nearer one is
    // returned; index 0 therefore means "the nearest hit".
    for (size_t i = 0; i < hits.size(); ++i) {
        if (Gap(p, hits[i].point) < 1e-3) {
            return int(i);
        }
    }
    return -1;
}

// Must repeat the scene's own ray: 11 long from (0, 10). Pointing straight down it ends at (0, -1)
// and so meets the ground line y = 0 at the fraction 10/11, about 0.909.
Ray RayCastRay(float32 angle) {
    pvVec2 p1(0.0f, 10.0f);
    pvVec2 p2 = p1 + 11.0f * pvVec2(std::cos(angle), std::sin(angle));
    return {{p1.x, p1.y}, {p2.x, p2.y}};
}

// [SECTION] Shared drop shapes

TEST(DropScenes, DropShapesAreTheTableOfTriangleThinTriangleOctagonBoxAndCircle) {
    for (const char* title : {"Ray-Cast", "Edge Shapes", "Polygon Shapes"}) {
        SCOPED_TRACE(title);
        SceneDriver driver(title);
        // The cast relies on all three scenes in the list deriving from ShapeDropTest; a title
        // added here must name such a scene too.
        ShapeDropTest* scene = static_cast<ShapeDropTest*>(driver.scene());
        EXPECT_EQ(scene->m_bodyIndex, 0);
        for (pvBody* b : scene->m_bodies) {
            ASSERT_EQ(b, nullptr);
        }
        struct Shape {
            int index;
            std::vector<pvVec2> vertices;
        } shapes[] = {
            {0, {pvVec2(-0.5f, 0.0f), pvVec2(0.5f, 0.0f), pvVec2(0.0f, 1.5f)}},
            {1, {pvVec2(-0.1f, 0.0f), pvVec2(0.1f, 0.0f), pvVec2(0.0f, 1.5f)}},
            // The octagon: half a side 0.20710677, the upper corners at b + s = 0.70710677.
            {2,
             {pvVec2(0.20710677f, 0.0f), pvVec2(0.5f, 0.29289322f), pvVec2(0.5f, 0.70710677f),
              pvVec2(0.20710677f, 1.0f), pvVec2(-0.20710677f, 1.0f), pvVec2(-0.5f, 0.70710677f),
              pvVec2(-0.5f, 0.29289322f), pvVec2(-0.20710677f, 0.0f)}},
            {3, {pvVec2(-0.5f, -0.5f), pvVec2(0.5f, -0.5f), pvVec2(0.5f, 0.5f), pvVec2(-0.5f, 0.5f)}},
        };
        for (const Shape& shape : shapes) {
            SCOPED_TRACE(shape.index);
            const pvPolygonShape& p = scene->m_polygons[shape.index];
            ASSERT_EQ(size_t(p.m_count), shape.vertices.size());
            // Each expected corner is looked up anywhere in the polygon, because the shape may
            // store its vertices from another starting corner. With equal counts and distinct
            // corners, finding each one proves that the two sets are the same.
            for (const pvVec2& v : shape.vertices) {
                bool found = false;
                for (int32 i = 0; i < p.m_count; ++i) {
                    found = found || (std::fabs(p.m_vertices[i].x - v.x) < 1e-6f && std::fabs(p.m_vertices[i].y - v.y) < 1e-6f);
                }
                EXPECT_TRUE(found) << v.x << ", " << v.y;
            }
        }
        EXPECT_FLOAT_EQ(scene->m_circle.m_radius, 0.5f);
        EXPECT_FLOAT_EQ(scene->m_circle.m_p.x, 0.0f);
    }
}

TEST(DropScenes, EachSceneDropsItsOwnKindOfBodyFromItsOwnRandomDraws) {
    struct Case {
        const char* title;
        pvBodyType type;
        float32 density;
        bool fixedHeight;  // "Polygon Shapes" drops from y = 10 and draws only x and the angle
        float32 xLo, xHi, yLo, yHi;
    } cases[] = {
        {"Ray-Cast", pv_staticBody, 0.0f, false, -10.0f, 10.0f, 0.0f, 20.0f},
        {"Edge Shapes", pv_dynamicBody, 20.0f, false, -10.0f, 10.0f, 10.0f, 20.0f},
        {"Polygon Shapes", pv_dynamicBody, 1.0f, true, -2.0f, 2.0f, 10.0f, 10.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        SceneDriver driver(c.title);
        ShapeDropTest* scene = static_cast<ShapeDropTest*>(driver.scene());
        for (int32 k = 0; k < 5; ++k) {
            SCOPED_TRACE(k);
            // The test makes the same draws as the scene's key handler and then seeds again, so
            // that the handler sees the same numbers. Order and count matter: "Polygon Shapes"
            // draws x and then the angle, so a draw for y here would make the test expect the
            // third number as the angle instead of the second.
            std::srand(100 + unsigned(k));
            float32 x = randomFloat(c.xLo, c.xHi);
            float32 y = c.fixedHeight ? 10.0f : randomFloat(c.yLo, c.yHi);
            float32 angle = randomFloat(-pv_pi, pv_pi);
            std::srand(100 + unsigned(k));
            driver.Press(static_cast<unsigned char>('1' + k));

            pvBody* body = scene->m_bodies[k];
            ASSERT_NE(body, nullptr);
            EXPECT_EQ(scene->m_bodyIndex, k + 1);
            EXPECT_EQ(body->GetType(), c.type);
            EXPECT_FLOAT_EQ(body->GetPosition().x, x);
            EXPECT_FLOAT_EQ(body->GetPosition().y, y);
            EXPECT_FLOAT_EQ(body->GetAngle(), angle);
            // k = 4 is key '5', the circle, which alone has angular damping. Keys '1' to '4' match
            // the polygon indices 0 to 3.
            EXPECT_FLOAT_EQ(body->GetAngularDamping(), k == 4 ? 0.02f : 0.0f);
            const pvFixture* f = body->GetFixtureList();
            ASSERT_NE(f, nullptr);
            EXPECT_EQ(f->GetNext(), nullptr);
            EXPECT_EQ(f->GetType(), k == 4 ? pvShape::e_circle : pvShape::e_polygon);
            if (k < 4) {
                const pvPolygonShape* shape = static_cast<const pvPolygonShape*>(f->GetShape());
                EXPECT_EQ(shape->m_count, scene->m_polygons[k].m_count);
            }
            EXPECT_FLOAT_EQ(f->GetFriction(), 0.3f);
            EXPECT_FLOAT_EQ(f->GetDensity(), c.density);
            if (std::string(c.title) == "Ray-Cast") {
                ASSERT_NE(body->GetUserData(), nullptr);
                // The user data points to the shape's index and is not the index itself, so the
                // pointer is non-null even for index 0. BodiesOfKeyOneAreNeverHit uses this to
                // tell dropped bodies from the ground.
                EXPECT_EQ(*static_cast<int32*>(body->GetUserData()), k);
            }
        }
    }
}

TEST(DropScenes, DDestroysTheLowestOccupiedSlotAndTheRingReusesItsSlotsAfter256Drops) {
    for (const char* title : {"Ray-Cast", "Edge Shapes", "Polygon Shapes"}) {
        SCOPED_TRACE(title);
        SceneDriver driver(title);
        ShapeDropTest* scene = static_cast<ShapeDropTest*>(driver.scene());
        // The scenes hold bodies of their own, such as the ground, before anything is dropped. All
        // counts below are relative to this one.
        const int32 empty = driver.world()->GetBodyCount();

        driver.Press('d');
        EXPECT_EQ(driver.world()->GetBodyCount(), empty) << "nothing to destroy";

        driver.Press('2');
        driver.Press('3');
        driver.Press('4');
        driver.Frame();
        pvBody* second = scene->m_bodies[1];
        driver.Press('d');
        EXPECT_EQ(driver.world()->GetBodyCount(), empty + 2);
        EXPECT_EQ(scene->m_bodies[0], nullptr);
        EXPECT_EQ(scene->m_bodies[1], second);
        driver.Press('d');
        EXPECT_EQ(scene->m_bodies[1], nullptr);
        EXPECT_NE(scene->m_bodies[2], nullptr);
        EXPECT_EQ(driver.world()->GetBodyCount(), empty + 1);
        driver.Frame();

        // Slots 0 and 1 are free again, but the ring goes on at slot 3 and wraps after 255.
        for (int32 i = 0; i < 254; ++i) {
            driver.Press('5');
        }
        // Of the 254 drops, 253 fill slots 3 to 255 and the last wraps round to slot 0, so the
        // next slot is 1. With the body left in slot 2 that makes 255 dropped bodies.
        EXPECT_EQ(scene->m_bodyIndex, 1);
        EXPECT_EQ(driver.world()->GetBodyCount(), empty + 255);
        driver.Press('5');
        driver.Press('5');
        // The first of these two drops fills the free slot 1 and brings the count to 256. The
        // second finds slot 2 occupied and replaces its body, so the count stays there and the
        // index moves on to 3.
        EXPECT_EQ(scene->m_bodyIndex, 3);
        EXPECT_EQ(driver.world()->GetBodyCount(), empty + 256) << "slot 2's body was replaced";
        EXPECT_EQ(scene->m_bodies[2]->GetFixtureList()->GetType(), pvShape::e_circle) << "it held the octagon";
        driver.Frame();
    }
}

// [SECTION] Ray-Cast

struct ModeCase {
    const char* name;
    int presses;  // of 'm' from the start
    const char* line;
};
// The order must match the scene's mode values: the number of presses is also compared with
// m_mode, and MCyclesTheModesAndTheRayTurnsOnlyWhileTheWorldRuns indexes this table by frame.
const ModeCase kModes[] = {
    {"closest", 0, "Ray-cast mode: closest - find closest fixture along the ray"},
    {"any", 1, "Ray-cast mode: any - check for obstruction"},
    {"multiple", 2, "Ray-cast mode: multiple - gather multiple fixtures"},
};

TEST(RayCastScene, EveryModeReportsWhatBruteForceFindsAlongTheTurningRay) {
    for (const ModeCase& mode : kModes) {
        SCOPED_TRACE(mode.name);
        DrawnScene s("Ray-Cast");
        RayCast* scene = static_cast<RayCast*>(s.driver.scene());
        // Keys '1' ... '5' in turn: every fifth body is a triangle that the rays ignore.
        std::vector<int> shapeOfSlot;
        // Seventy drops give fourteen bodies of each shape. They stay below the 256 slots of the
        // ring, so drop i is still in slot i and shapeOfSlot can be indexed by slot.
        for (int i = 0; i < 70; ++i) {
            s.driver.Press(static_cast<unsigned char>('1' + i % 5));
            shapeOfSlot.push_back(i % 5);
        }
        for (int i = 0; i < mode.presses; ++i) {
            s.driver.Press('m');
        }
        EXPECT_EQ(int(scene->m_mode), mode.presses);

        // Finds the slot that holds the fixture's body and tells whether it was dropped with key
        // '1'. The ground is in no slot, so it falls through to false and can be hit.
        auto ignored = [&](const pvFixture* f) {
            for (size_t i = 0; i < shapeOfSlot.size(); ++i) {
                if (scene->m_bodies[i] == f->GetBody()) {
                    return shapeOfSlot[i] == 0;
                }
            }
            return false;
        };
        auto none = [](const pvFixture*) { return false; };

        // These counters guard against a test that passes because nothing happened: a ray that met
        // no shapes would satisfy the checks inside the loop in every frame.
        int framesWithHits = 0, framesWithThreeOrMore = 0, framesSavedByTheFilter = 0;
        const int frames = 480;  // two of the ray's turns of sixty degrees
        for (int frame = 0; frame < frames; ++frame) {
            // Read the angle before the frame, because the frame casts with this angle and then
            // turns it for the next one. Read afterwards, the oracle's ray would be a step ahead
            // of the drawn one.
            Ray ray = RayCastRay(scene->m_angle);
            s.Frame();
            ASSERT_GE(s.driver.text.lines.size(), 2u);
            EXPECT_EQ(s.driver.text.lines[0].text, "Press 1-5 to drop stuff, m to change the mode");
            EXPECT_EQ(s.driver.text.lines[1].text, mode.line);

            std::vector<Hit> hits = AllHits(s.driver.world(), ray, ignored);
            std::vector<Hit> unfiltered = AllHits(s.driver.world(), ray, none);
            // The filter changes the closest hit just when the nearest shape on the ray is one of
            // the ignored triangles, so these are the frames that really put it to the test.
            if (!unfiltered.empty() && ignored(unfiltered[0].fixture)) {
                ++framesSavedByTheFilter;
            }
            std::vector<pvVec2> drawn = s.draw.PointsOf(kHitColor, 5.0f);
            std::vector<DrawCapture::SegmentCall> normals = s.draw.SegmentsOf(kNormalColor);
            ASSERT_EQ(normals.size(), drawn.size()) << "frame " << frame;
            for (size_t i = 0; i < normals.size(); ++i) {
                pvVec2 n = normals[i].p2 - normals[i].p1;
                EXPECT_NEAR(n.Length(), 0.5f, 1e-4f);
                // A normal that faces the ray has a dot product with its direction of at most
                // zero. The small allowance covers grazing hits, where the product is close to
                // zero.
                EXPECT_LE(n.x * (ray.p2.x - ray.p1.x) + n.y * (ray.p2.y - ray.p1.y), 1e-4)
                    << "the normal faces the ray";
            }

            framesWithHits += hits.empty() ? 0 : 1;
            framesWithThreeOrMore += hits.size() >= 3 ? 1 : 0;
            if (mode.presses == 0) {
                ASSERT_EQ(drawn.size(), hits.empty() ? 0u : 1u) << "frame " << frame;
                if (!hits.empty()) {
                    EXPECT_EQ(MatchHit(hits, drawn[0]), 0) << "the nearest hit, frame " << frame;
                }
            } else if (mode.presses == 1) {
                ASSERT_EQ(drawn.size(), hits.empty() ? 0u : 1u) << "frame " << frame;
                if (!hits.empty()) {
                    // This mode stops at whichever hit it meets first, which need not be the
                    // nearest. Any index in the list will do, but -1 would mean that the point
                    // lies on no fixture.
                    EXPECT_GE(MatchHit(hits, drawn[0]), 0) << "a true hit, frame " << frame;
                }
            } else {
                // The scene gathers at most three hits: with five fixtures on the ray three points
                // are drawn, with two fixtures two. Which three they are is left open, so each is
                // checked to be a true hit and to appear once.
                ASSERT_EQ(drawn.size(), std::min<size_t>(hits.size(), 3)) << "frame " << frame;
                std::vector<int> matched;
                for (const pvVec2& p : drawn) {
                    int m = MatchHit(hits, p);
                    EXPECT_GE(m, 0) << "a true hit, frame " << frame;
                    EXPECT_EQ(std::count(matched.begin(), matched.end(), m), 0) << "each hit once";
                    matched.push_back(m);
                }
            }
            // Without a hit, or always in the multiple mode, the whole ray is drawn.
            bool wholeRay = false;
            // In the other two modes a hit cuts the drawn ray short at the hit point, so no
            // segment in the ray's colour reaches ray.p2.
            for (const DrawCapture::SegmentCall& seg : s.draw.SegmentsOf(kRayColor)) {
                wholeRay = wholeRay || Gap(seg.p2, ray.p2) < 1e-4;
            }
            EXPECT_EQ(wholeRay, hits.empty() || mode.presses == 2) << "frame " << frame;
        }
        EXPECT_GT(framesWithHits, frames / 2) << "the scene is full enough to test anything";
        EXPECT_GT(framesWithThreeOrMore, 10);
        EXPECT_GT(framesSavedByTheFilter, 0) << "a triangle of key '1' was in front at some time";
    }
}

TEST(RayCastScene, BodiesOfKeyOneAreNeverHit) {
    DrawnScene s("Ray-Cast");
    RayCast* scene = static_cast<RayCast*>(s.driver.scene());
    for (int i = 0; i < 200; ++i) {
        s.driver.Press('1');
    }
    int crossings = 0;
    auto none = [](const pvFixture*) { return false; };
    for (const ModeCase& mode : kModes) {
        SCOPED_TRACE(mode.name);
        for (int frame = 0; frame < 360; ++frame) {
            Ray ray = RayCastRay(scene->m_angle);
            s.Frame();
            for (const Hit& h : AllHits(s.driver.world(), ray, none)) {
                // The oracle runs unfiltered here and counts the crossings with bodies that carry
                // user data, that is the triangles. It proves that the ray had something to
                // ignore.
                crossings += h.fixture->GetBody()->GetUserData() != nullptr ? 1 : 0;
            }
            for (const pvVec2& p : s.draw.PointsOf(kHitColor, 5.0f)) {
                EXPECT_NEAR(p.y, 0.0f, 1e-4f) << "only the ground is hit, frame " << frame;
            }
        }
        // Moves the scene on to the mode of the next table entry. The scene starts in the closest
        // mode, so mode and table stay in step.
        s.driver.Press('m');
    }
    EXPECT_GT(crossings, 100) << "the ray did pass through the triangles";
}

TEST(RayCastScene, MCyclesTheModesAndTheRayTurnsOnlyWhileTheWorldRuns) {
    SceneDriver driver("Ray-Cast");
    RayCast* scene = static_cast<RayCast*>(driver.scene());
    EXPECT_EQ(scene->m_mode, RayCast::e_closest);
    EXPECT_EQ(scene->m_angle, 0.0f);
    // The four frames show closest, any, multiple and closest again. The key is pressed after each
    // frame, so the fourth press leaves the scene in the any mode.
    for (int i = 0; i < 4; ++i) {
        driver.Frame();
        EXPECT_EQ(driver.text.lines[1].text, kModes[i % 3].line);
        driver.Press('m');
    }
    EXPECT_EQ(scene->m_mode, RayCast::e_any);

    float32 angle = scene->m_angle;
    // The ray turns by 0.004363323 rad, a quarter of a degree, in each step; four frames make one
    // degree.
    EXPECT_NEAR(angle, 4.0f * 0.004363323f, 1e-6f);
    driver.settings.pause = 1;
    driver.Frames(3);
    EXPECT_EQ(scene->m_angle, angle) << "paused";
    EXPECT_EQ(driver.text.lines[0].text, "****PAUSED****");
    // The request is used up by one frame: the next Frame turns the ray by one step, and the one
    // after it leaves the angle alone because the pause still holds.
    driver.settings.singleStep = 1;
    driver.Frame();
    EXPECT_EQ(scene->m_angle, angle + rayTurnPerStep) << "a single step turns it once";
    driver.Frame();
    EXPECT_EQ(scene->m_angle, angle + rayTurnPerStep);
}

// [SECTION] Edge Shapes

TEST(EdgeShapesScene, GroundIsEightyEdgesAlongTwoCosinesOfXOverTenPi) {
    SceneDriver driver("Edge Shapes");
    int edges = 0;
    for (const pvBody* b = driver.world()->GetBodyList(); b != nullptr; b = b->GetNext()) {
        for (const pvFixture* f = b->GetFixtureList(); f != nullptr; f = f->GetNext()) {
            ASSERT_EQ(f->GetType(), pvShape::e_edge);
            EXPECT_EQ(b->GetType(), pv_staticBody);
            const pvEdgeShape* e = static_cast<const pvEdgeShape*>(f->GetShape());
            EXPECT_NEAR(e->m_vertex2.x - e->m_vertex1.x, 0.5f, 1e-5f);
            for (const pvVec2& v : {e->m_vertex1, e->m_vertex2}) {
                // The curve is 2 * cos(pi * x / 10): height 2 at x = 0, 0 at x = 5 and -2 at x =
                // 10. Eighty edges, each 0.5 wide, cover the 40 units from x = -20 to x = 20.
                EXPECT_NEAR(v.y, 2.0 * std::cos(v.x / 10.0 * 3.14159265358979), 1e-5);
                EXPECT_GE(v.x, -20.0f);
                EXPECT_LE(v.x, 20.0001f);
            }
            ++edges;
        }
    }
    EXPECT_EQ(edges, 80);
}

TEST(EdgeShapesScene, TheDownwardRayStopsAtTheNearestShapeOrGroundAsBruteForceFinds) {
    DrawnScene s("Edge Shapes");
    EdgeShapes* scene = static_cast<EdgeShapes*>(s.driver.scene());
    auto none = [](const pvFixture*) { return false; };
    int bodyHits = 0, groundHits = 0;
    // Shapes keep falling in while the ray sweeps: half a turn and a little more.
    for (int frame = 0; frame < 900; ++frame) {
        // Thirty shapes fall in, one every 20 frames, with the keys '1' to '5' in turn. The last
        // 300 frames sweep over what has landed.
        if (frame % 20 == 0 && frame < 600) {
            s.driver.Press(static_cast<unsigned char>('1' + (frame / 20) % 5));
        }
        float32 a = scene->m_angle;
        pvVec2 p1(0.0f, 10.0f);
        // Taking the absolute value of the sine keeps the ray below its start through the whole
        // turn: at a = pi/2 and at a = 3*pi/2 alike it ends at (0, -15).
        pvVec2 p2 = p1 + pvVec2(25.0f * std::cos(a), -25.0f * std::fabs(std::sin(a)));
        Ray ray{{p1.x, p1.y}, {p2.x, p2.y}};
        s.Frame();
        ASSERT_EQ(s.driver.text.lines.size(), 1u);
        EXPECT_EQ(s.driver.text.lines[0].text, "Press 1-5 to drop stuff");

        for (const DrawCapture::SegmentCall& seg : s.draw.SegmentsOf(kRayColor)) {
            EXPECT_EQ(seg.p1.y, 10.0f);
            EXPECT_LE(seg.p2.y, 10.0f) << "the ray never points upwards, frame " << frame;
        }
        // The hits are gathered after the frame, from the bodies as the step has left them.
        // Falling shapes move between frames, so positions taken before it would not match the
        // drawn point within MatchHit's tolerance.
        std::vector<Hit> hits = AllHits(s.driver.world(), ray, none);
        std::vector<pvVec2> drawn = s.draw.PointsOf(kHitColor, 5.0f);
        ASSERT_EQ(drawn.size(), hits.empty() ? 0u : 1u) << "frame " << frame;
        if (!hits.empty()) {
            EXPECT_EQ(MatchHit(hits, drawn[0]), 0) << "frame " << frame;
            // Only the ground is made of edges; the dropped shapes are polygons and circles.
            bool ground = hits[0].fixture->GetType() == pvShape::e_edge;
            (ground ? groundHits : bodyHits) += 1;
        }
    }
    EXPECT_GT(groundHits, 100);
    EXPECT_GT(bodyHits, 20);
}

// [SECTION] Polygon Shapes

/// Distance from the query circle's centre to the fixture's shape, less the shape's radius.
double GapToQueryCentre(const pvFixture* f) {
    // The centre must match the scene's query circle, whose radius of 2 the caller subtracts
    // afterwards. A circle of radius 0.5 at (0, 3.5) is 2.4 away, so the gap is 1.9 and then -0.1:
    // it overlaps.
    const Point centre{0.0, 1.1};
    WorldShape w = Place(f);
    if (w.circle) {
        return oracle::Length(oracle::Sub(w.center, centre)) - w.radius;
    }
    return oracle::DistanceToSet(centre, w.vertices) - f->GetShape()->m_radius;
}

/// True when the drawn highlight is this fixture's outline.
bool IsOutlineOf(const DrawCapture& draw, size_t index, bool circle, const pvFixture* f) {
    // The index refers to draw.circles when `circle` is true and to draw.polygons otherwise.
    // Vertices are compared in order from the same first corner, so this relies on the outline
    // being drawn in the order in which the shape stores them.
    WorldShape w = Place(f);
    if (circle != w.circle) {
        return false;
    }
    if (circle) {
        const DrawCapture::CircleCall& c = draw.circles[index];
        return Gap(c.center, w.center) < 1e-5 && std::fabs(c.radius - w.radius) < 1e-6;
    }
    const DrawCapture::PolygonCall& p = draw.polygons[index];
    if (p.vertices.size() != w.vertices.size()) {
        return false;
    }
    for (size_t i = 0; i < w.vertices.size(); ++i) {
        if (Gap(p.vertices[i], w.vertices[i]) > 1e-5) {
            return false;
        }
    }
    return true;
}

TEST(PolyShapesScene, HighlightsExactlyTheFixturesThatOverlapTheCircleAtMostFourCounted) {
    DrawnScene s("Polygon Shapes");
    PolyShapes* scene = static_cast<PolyShapes*>(s.driver.scene());
    const double queryRadius = 2.0;
    int framesChecked = 0, framesAtTheCap = 0, framesWithRejectedBoxes = 0;
    for (int frame = 0; frame < 700; ++frame) {
        // Two shapes first, which settle alone; then a heap that outgrows the cap.
        if (frame == 0 || frame == 30 || (frame >= 200 && frame < 500 && frame % 10 == 0)) {
            s.driver.Press(static_cast<unsigned char>('1' + (frame / 10) % 5));
        }
        if (frame == 600) {
            s.driver.Press('a');
        }
        s.Frame();
        ASSERT_EQ(s.driver.text.lines.size(), 3u);
        EXPECT_EQ(s.driver.text.lines[0].text, "Press 1-5 to drop stuff");
        EXPECT_EQ(s.driver.text.lines[1].text, "Press 'a' to (de)activate some bodies");
        EXPECT_EQ(s.driver.text.lines[2].text, "Press 'd' to destroy a body");

        // Brute force over every active fixture; frames with a shape right at the circle's
        // edge are skipped, where rounding may decide either way.
        std::vector<const pvFixture*> overlapping;
        bool ambiguous = false;
        bool groundOverlaps = false;
        int rejected = 0;
        // The bounding box of the query circle: centre (0, 1.1) plus and minus the radius of 2. It
        // serves to find fixtures whose box passes a coarse test while the shape itself is outside
        // the circle.
        pvAABB query;
        query.lowerBound.Set(-2.0f, -0.9f);
        query.upperBound.Set(2.0f, 3.1f);
        for (const pvBody* b = s.driver.world()->GetBodyList(); b != nullptr; b = b->GetNext()) {
            // Inactive bodies must not be found by the query, so the brute force leaves them out
            // as well. From frame 600 on this concerns the even slots.
            if (!b->IsActive()) {
                continue;
            }
            for (const pvFixture* f = b->GetFixtureList(); f != nullptr; f = f->GetNext()) {
                double gap = GapToQueryCentre(f) - queryRadius;
                // The flag concerns the whole frame: one shape within 1e-4 of the circle's edge is
                // enough to skip the exact comparison, because it could also change which fixtures
                // fit under the cap.
                ambiguous = ambiguous || std::fabs(gap) < 1e-4;
                if (gap < 0.0) {
                    if (f->GetType() == pvShape::e_edge) {
                        groundOverlaps = true;
                    } else {
                        overlapping.push_back(f);
                    }
                } else if (boxoracle::Overlaps(f->GetAABB(0), query)) {
                    ++rejected;
                }
            }
        }
        ASSERT_TRUE(groundOverlaps) << "the ground edge crosses the circle and is counted, not drawn";

        // The highlights: outlines in the highlight colour.
        std::vector<std::pair<size_t, bool>> drawn;
        for (size_t i = 0; i < s.draw.polygons.size(); ++i) {
            // The bodies' normal drawing is in the same capture. Being an outline and having the
            // highlight colour together mark a call as a highlight.
            if (!s.draw.polygons[i].solid && SameColor(s.draw.polygons[i].color, kHighlight)) {
                drawn.push_back({i, false});
            }
        }
        for (size_t i = 0; i < s.draw.circles.size(); ++i) {
            if (!s.draw.circles[i].solid && SameColor(s.draw.circles[i].color, kHighlight)) {
                drawn.push_back({i, true});
            }
        }
        // The cap holds whatever the rounding decides, so it is checked before the ambiguous
        // frames are skipped.
        ASSERT_LE(drawn.size(), 4u);
        if (ambiguous) {
            continue;
        }
        ++framesChecked;
        framesWithRejectedBoxes += rejected > 0 ? 1 : 0;

        std::vector<const pvFixture*> shown;
        for (const auto& d : drawn) {
            const pvFixture* match = nullptr;
            for (const pvFixture* f : overlapping) {
                if (IsOutlineOf(s.draw, d.first, d.second, f)) {
                    match = f;
                }
            }
            ASSERT_NE(match, nullptr) << "a highlight of a fixture that does not overlap, frame " << frame;
            // Each fixture may be highlighted once. Without this check, one overlapping fixture
            // drawn twice could make up for another that was missed.
            EXPECT_EQ(std::count(shown.begin(), shown.end(), match), 0);
            shown.push_back(match);
        }
        // Four are counted, the ground among them when the query met it in time.
        size_t counted = overlapping.size() + 1;
        // With three overlapping shapes and the ground, four are counted and all three outlines
        // must appear. With five shapes there are six candidates for four places: four outlines
        // are drawn if the ground was not among those counted, and three if it was.
        if (counted <= 4) {
            EXPECT_EQ(shown.size(), overlapping.size()) << "every overlapping fixture, frame " << frame;
        } else {
            ++framesAtTheCap;
            EXPECT_GE(shown.size(), 3u) << "frame " << frame;
        }
        if (frame > 600) {
            for (const pvFixture* f : shown) {
                // Slots are stepped by two to visit the even ones, which key 'a' switched off at
                // frame 600. Empty slots hold null and cannot equal a fixture's body.
                for (int32 i = 0; i < ShapeDropTest::e_maxBodies; i += 2) {
                    EXPECT_NE(f->GetBody(), scene->m_bodies[i]) << "inactive bodies are not found";
                }
            }
        }
    }
    EXPECT_GT(framesChecked, 600);
    EXPECT_GT(framesAtTheCap, 100);
    EXPECT_GT(framesWithRejectedBoxes, 100) << "boxes that meet the query box but not the circle";

    const pvColor queryColor(0.4f, 0.7f, 0.8f);
    // The capture still holds the last frame of the loop, so this looks for the query circle in
    // that single frame.
    int queryCircles = 0;
    for (const DrawCapture::CircleCall& c : s.draw.circles) {
        if (SameColor(c.color, queryColor)) {
            ++queryCircles;
            EXPECT_FLOAT_EQ(c.radius, 2.0f);
            EXPECT_FLOAT_EQ(c.center.y, 1.1f);
        }
    }
    EXPECT_EQ(queryCircles, 1);
}

TEST(PolyShapesScene, ATogglesTheActiveStateOfTheBodiesInEvenSlots) {
    SceneDriver driver("Polygon Shapes");
    PolyShapes* scene = static_cast<PolyShapes*>(driver.scene());
    for (int i = 0; i < 7; ++i) {
        driver.Press('4');
    }
    // Leaves an empty slot among the even ones, so the toggle has to pass over a null entry. Of
    // the bodies left, those in slots 2, 4 and 6 are switched off and those in 1, 3 and 5 stay
    // active.
    driver.Press('d');  // slot 0 is empty now
    driver.Frames(2);
    driver.Press('a');
    for (int32 i = 1; i < 7; ++i) {
        EXPECT_EQ(scene->m_bodies[i]->IsActive(), i % 2 == 1) << i;
    }
    driver.Frames(2);
    driver.Press('a');
    for (int32 i = 1; i < 7; ++i) {
        EXPECT_TRUE(scene->m_bodies[i]->IsActive()) << i;
    }
}

// [SECTION] Dynamic Tree

/// Entry fraction of the ray into the box as the box's own ray cast defines it: a ray that
/// starts inside the box does not hit it. -1 for a miss.
double RayBoxEntry(const pvRayCastInput& ray, const pvAABB& box) {
    const pvVec2& p = ray.p1;
    // The comparisons are strict, so a ray that starts exactly on the box's border is not inside
    // it and goes on to the segment test.
    bool inside = box.lowerBound.x < p.x && p.x < box.upperBound.x && box.lowerBound.y < p.y && p.y < box.upperBound.y;
    if (inside) {
        return -1.0;
    }
    return boxoracle::SegmentEntry(ray.p1, ray.p2, ray.maxFraction, box);
}

/// Checks the last frame of the tree scene against brute force over its actors.
void CheckTreeFrame(DynamicTreeTest* scene, const DrawCapture& draw, const TextCapture& text) {
    const pvColor white(0.9f, 0.9f, 0.9f), rayAndQuery(0.9f, 0.6f, 0.6f), rayOnly(0.6f, 0.9f, 0.6f),
        queryOnly(0.6f, 0.6f, 0.9f);

    const DynamicTreeTest::Actor* nearest = nullptr;
    // Starts beyond 1, the fraction of the ray's end, so the first box entered replaces it.
    double nearestFraction = 2.0;
    int live = 0;
    for (const DynamicTreeTest::Actor& a : scene->m_actors) {
        // A destroyed actor keeps its place in the array with a null proxy. It must not keep an
        // old overlap mark, and it is neither cast against nor drawn.
        if (a.proxyId == pv_nullNode) {
            EXPECT_FALSE(a.overlap);
            continue;
        }
        ++live;
        // The tree stores an enlarged box around each actor's own box. A query may therefore
        // report actors whose own box lies outside the query box, and the next check demands that
        // the scene has sorted those out.
        EXPECT_TRUE(boxoracle::Inside(a.aabb, scene->m_tree.GetFatAABB(a.proxyId)));
        EXPECT_EQ(a.overlap, boxoracle::Overlaps(a.aabb, scene->m_queryAABB));
        // New boxes have their lower corner in [-15, 15] x [0, 30]; moved ones their centre.
        pvVec2 c = a.aabb.GetCenter();
        EXPECT_GE(c.x, -15.0f);
        // A new box is one unit wide, so a lower corner at x = 15 puts its centre at 15.5. The
        // same half unit gives 30.5 as the upper limit for y.
        EXPECT_LE(c.x, 15.5f);
        EXPECT_GE(c.y, 0.0f);
        EXPECT_LE(c.y, 30.5f);
        double t = RayBoxEntry(scene->m_rayCastInput, a.aabb);
        // With equal fractions the actor that comes first in the array stays the nearest. The
        // scene's ray actor is then compared by address, not by fraction alone.
        if (t >= 0.0 && t < nearestFraction) {
            nearest = &a;
            nearestFraction = t;
        }
    }
    EXPECT_EQ(scene->m_rayActor, nearest);
    if (nearest != nullptr && scene->m_rayActor != nullptr) {
        EXPECT_NEAR(scene->m_rayActor->fraction, nearestFraction, 1e-5);
        EXPECT_NEAR(scene->m_rayCastOutput.fraction, nearestFraction, 1e-5);
    }

    // Drawn: the live actors' boxes in their colours, then the query box.
    ASSERT_EQ(draw.boxes.size(), size_t(live) + 1);
    size_t k = 0;
    for (const DynamicTreeTest::Actor& a : scene->m_actors) {
        if (a.proxyId == pv_nullNode) {
            continue;
        }
        // k advances for live actors only, which pairs each with its own drawn box. The scene has
        // to draw them in array order, with the query box last.
        const DrawCapture::BoxCall& box = draw.boxes[k++];
        EXPECT_TRUE(boxoracle::SameBox(box.aabb, a.aabb));
        bool ray = &a == nearest;
        // Four cases: hit by the ray and overlapping, hit only, overlapping only, or neither. The
        // ray's actor can also lie in the query box, so the combined case must be tested first.
        pvColor expected = ray && a.overlap ? rayAndQuery : ray ? rayOnly : a.overlap ? queryOnly : white;
        EXPECT_TRUE(SameColor(box.color, expected));
    }
    EXPECT_TRUE(boxoracle::SameBox(draw.boxes.back().aabb, scene->m_queryAABB));
    std::vector<pvVec2> hit = draw.PointsOf(pvColor(0.2f, 0.2f, 0.9f), 6.0f);
    ASSERT_EQ(hit.size(), nearest != nullptr ? 1u : 0u);
    if (nearest != nullptr) {
        const pvRayCastInput& r = scene->m_rayCastInput;
        EXPECT_NEAR(hit[0].x, r.p1.x + nearestFraction * (r.p2.x - r.p1.x), 1e-4);
        EXPECT_NEAR(hit[0].y, r.p1.y + nearestFraction * (r.p2.y - r.p1.y), 1e-4);
    }

    ASSERT_EQ(text.lines.size(), 1u);
    EXPECT_EQ(text.lines[0].text, "dynamic tree height = " + std::to_string(scene->m_tree.ComputeHeight()));
    EXPECT_TRUE(scene->m_tree.CheckInvariants());
}

TEST(DynamicTreeScene, StartsWithTheSame128BoxesEveryTimeWithTheQueryBoxAndTheRay) {
    // The generator is left in two different states before the two scenes are created. They can
    // only come out equal if the scene seeds it itself.
    std::srand(5);
    std::unique_ptr<DynamicTreeTest> a(static_cast<DynamicTreeTest*>(DynamicTreeTest::Create()));
    std::srand(77);
    std::rand();
    std::unique_ptr<DynamicTreeTest> b(static_cast<DynamicTreeTest*>(DynamicTreeTest::Create()));
    for (int32 i = 0; i < DynamicTreeTest::e_actorCount; ++i) {
        EXPECT_TRUE(boxoracle::SameBox(a->m_actors[i].aabb, b->m_actors[i].aabb)) << i;
        EXPECT_NE(a->m_actors[i].proxyId, pv_nullNode);
        pvVec2 size = a->m_actors[i].aabb.upperBound - a->m_actors[i].aabb.lowerBound;
        EXPECT_NEAR(size.x, 1.0f, 1e-5f);
        EXPECT_NEAR(size.y, 1.0f, 1e-5f);
    }
    // The first box comes from the generator seeded with 888, x drawn first.
    std::srand(888);
    // The two draws are separate statements because x must come first; as arguments of a single
    // call their order would be unspecified.
    float32 x = randomFloat(-15.0f, 15.0f);
    float32 y = randomFloat(0.0f, 30.0f);
    EXPECT_EQ(a->m_actors[0].aabb.lowerBound.x, x);
    EXPECT_EQ(a->m_actors[0].aabb.lowerBound.y, y);
    EXPECT_TRUE(boxoracle::SameBox(a->m_queryAABB, boxoracle::Box(-3.0f, 11.0f, 5.0f, 21.0f)));
    EXPECT_EQ(a->m_rayCastInput.p1.x, -5.0f);
    EXPECT_EQ(a->m_rayCastInput.p1.y, 20.0f);
    EXPECT_EQ(a->m_rayCastInput.p2.x, 7.0f);
    EXPECT_EQ(a->m_rayCastInput.p2.y, 11.0f);
    EXPECT_FALSE(a->m_automated);
}

TEST(DynamicTreeScene, QueryAndRayAgreeWithBruteForceAfterRandomChanges) {
    DrawnScene s("Dynamic Tree");
    DynamicTreeTest* scene = static_cast<DynamicTreeTest*>(s.driver.scene());
    s.Frame();
    CheckTreeFrame(scene, s.draw, s.driver.text);

    struct Step {
        const char* keys;
        int frames;
    } steps[] = {
        {"mmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmm", 1},
        {"dddddddddddddddddddd", 1},
        {"cccc", 1},
        {"a", 40},  // 32 random changes per frame
        {"a", 1},
        {"mmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmm", 1},
    };
    int rayActors = 0, overlapping = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.keys);
        // Each key is followed by a frame and a full check, so a failure shows up at the change
        // that caused it. Starting from 128 live actors, twenty 'd' and four 'c' leave 112, so
        // later steps also meet empty entries.
        for (const char* k = step.keys; *k != '\0'; ++k) {
            s.driver.Press(static_cast<unsigned char>(*k));
            s.Frame();
            CheckTreeFrame(scene, s.draw, s.driver.text);
        }
        // Key 'a' switches the automatic changes on and, in the step after, off again. The frames
        // here run on without keys, and the counters are taken from them alone.
        for (int i = 0; i < step.frames; ++i) {
            s.Frame();
            CheckTreeFrame(scene, s.draw, s.driver.text);
            rayActors += scene->m_rayActor != nullptr ? 1 : 0;
            for (const DynamicTreeTest::Actor& a : scene->m_actors) {
                overlapping += a.overlap ? 1 : 0;
            }
        }
    }
    EXPECT_GT(rayActors, 20);
    EXPECT_GT(overlapping, 100);
    EXPECT_EQ(s.driver.scene()->GetStepCount(), 0) << "the world is never stepped";
}

TEST(DynamicTreeScene, KeysCreateDestroyAndMoveOneProxyAtATime) {
    SceneDriver driver("Dynamic Tree");
    DynamicTreeTest* scene = static_cast<DynamicTreeTest*>(driver.scene());
    auto liveCount = [scene] {
        int n = 0;
        for (const DynamicTreeTest::Actor& a : scene->m_actors) {
            n += a.proxyId != pv_nullNode ? 1 : 0;
        }
        return n;
    };
    std::vector<pvAABB> before;
    for (const DynamicTreeTest::Actor& a : scene->m_actors) {
        before.push_back(a.aabb);
    }
    driver.Press('c');
    // With all 128 actors live there is no free entry, so the key must change nothing; the loop
    // below checks that no box was altered either.
    EXPECT_EQ(liveCount(), 128) << "every actor already has a proxy";
    for (int32 i = 0; i < DynamicTreeTest::e_actorCount; ++i) {
        EXPECT_TRUE(boxoracle::SameBox(before[size_t(i)], scene->m_actors[i].aabb));
    }

    for (int i = 0; i < 64; ++i) {
        driver.Press('d');
    }
    EXPECT_EQ(liveCount(), 64);
    driver.Press('c');
    EXPECT_EQ(liveCount(), 65);

    int moved = 0;
    before.clear();
    for (const DynamicTreeTest::Actor& a : scene->m_actors) {
        before.push_back(a.aabb);
    }
    driver.Press('m');
    for (int32 i = 0; i < DynamicTreeTest::e_actorCount; ++i) {
        // Counts the boxes that differ from the copy taken just before the key, and exactly one
        // may differ. Entries without a proxy are compared as well, so a change to a destroyed
        // actor would be noticed.
        moved += boxoracle::SameBox(before[size_t(i)], scene->m_actors[i].aabb) ? 0 : 1;
    }
    EXPECT_EQ(moved, 1);

    // Paused: the scene draws the same, and the base frame is not run at all.
    driver.settings.pause = 1;
    driver.Frame();
    // In the ray-cast scene the pause adds a "****PAUSED****" line at the top. Here the tree's
    // height stays the only line, which shows that the base frame was not run.
    ASSERT_EQ(driver.text.lines.size(), 1u);
    EXPECT_EQ(driver.text.lines[0].text.rfind("dynamic tree height = ", 0), 0u);
}

}  // namespace
