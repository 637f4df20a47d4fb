// World AABB queries and ray casts, checked against brute force over every
// fixture child of a small random scene.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "collision/shapes/pvChainShape.h"
#include "collision/shapes/pvCircleShape.h"
#include "collision/shapes/pvEdgeShape.h"
#include "collision/shapes/pvPolygonShape.h"
#include "dynamics/pvBody.h"
#include "dynamics/pvFixture.h"
#include "dynamics/pvWorld.h"

namespace {

// Checks what the world reports for box queries and ray casts against answers worked out directly
// from the shapes. QueryScene builds a random but seeded scene, and AllChildren flattens it into
// pairs of fixture and child index, the unit in which the world reports. The scene tests loop over
// those pairs to get the expected hits, then run the same query through a collecting callback,
// whose return value also steers the search. Results are compared as multisets, since the order of
// reports is not fixed but their number per fixture is. The remaining tests put one body in a
// world of their own, where the answer can be worked out by hand.
typedef std::pair<pvFixture*, int32> Child;

// A scene of circles, boxes, edges and one chain on static and dynamic bodies that
// never stepped, so every fat box is the shape's box widened by pv_aabbExtension.
class QueryScene : public ::testing::Test {
protected:
    QueryScene() : world(pvVec2(0.0f, 0.0f)) {
        // The fixed seed repeats the scene from run to run of one build. The standard leaves the
        // distributions' algorithm and the order of argument evaluation open, so another compiler
        // may place things differently, and no expectation may rely on particular coordinates.
        std::mt19937 rng(20240611u);
        std::uniform_real_distribution<float> coord(-20.0f, 20.0f);
        std::uniform_real_distribution<float> size(0.2f, 1.5f);
        std::uniform_real_distribution<float> angle(-3.0f, 3.0f);

        for (int i = 0; i < 60; ++i) {
            pvBodyDef bd;
            // The same remainder picks the shape below, so edges are static while circles and
            // boxes are dynamic, 20 of each.
            bd.type = (i % 3 == 0) ? pv_staticBody : pv_dynamicBody;
            bd.position.Set(coord(rng), coord(rng));
            bd.angle = angle(rng);
            pvBody* body = world.CreateBody(&bd);
            switch (i % 3) {
                case 0: {
                    pvEdgeShape edge;
                    // The ends lie on opposite sides of the body's origin, so the edge is at least
                    // 0.4 long and never degenerate.
                    edge.Set(pvVec2(-size(rng), 0.0f), pvVec2(size(rng), 0.3f));
                    body->CreateFixture(&edge, 0.0f);
                } break;
                case 1: {
                    pvCircleShape circle;
                    circle.m_radius = size(rng);
                    // The offset centre makes the circle's world position depend on the body's
                    // angle too.
                    circle.m_p.Set(0.2f, -0.1f);
                    body->CreateFixture(&circle, 1.0f);
                } break;
                default: {
                    pvPolygonShape box;
                    box.SetAsBox(size(rng), size(rng), pvVec2(0.1f, 0.2f), 0.3f);
                    body->CreateFixture(&box, 1.0f);
                } break;
            }
        }

        pvBodyDef bd;
        pvBody* ground = world.CreateBody(&bd);
        pvVec2 vs[6] = {pvVec2(-25, -25), pvVec2(-10, -22), pvVec2(0, -24),
                        pvVec2(10, -21), pvVec2(25, -25), pvVec2(25, 0)};
        // The one shape in the scene with several children, one per segment, so a single fixture
        // can be reported more than once.
        pvChainShape chain;
        chain.CreateChain(vs, 6);
        ground->CreateFixture(&chain, 0.0f);
    }

    std::vector<Child> AllChildren() {
        std::vector<Child> children;
        for (pvBody* b = world.GetBodyList(); b; b = b->GetNext()) {
            for (pvFixture* f = b->GetFixtureList(); f; f = f->GetNext()) {
                for (int32 i = 0; i < f->GetShape()->GetChildCount(); ++i) {
                    children.push_back(Child(f, i));
                }
            }
        }
        return children;
    }

    // Rebuilds the box the world should hold for a child. The query test compares results without
    // tolerance, so this must stay in step with how the world widens its boxes.
    static pvAABB FatBox(const Child& child) {
        pvAABB box;
        child.first->GetShape()->ComputeAABB(&box, child.first->GetBody()->GetTransform(), child.second);
        pvVec2 r(pv_aabbExtension, pv_aabbExtension);
        box.lowerBound = box.lowerBound - r;
        box.upperBound = box.upperBound + r;
        return box;
    }

    // The test framework constructs a new QueryScene for each test, so none sees another's world.
    pvWorld world;
};

class CollectQuery : public pvQueryCallback {
public:
    bool ReportFixture(pvFixture* fixture) override {
        fixtures.push_back(fixture);
        // The fixture is stored before the limit is tested: with limit 1 the first report gives 1
        // < 1, which is false and ends the query with one entry.
        return fixtures.size() < limit;
    }
    std::vector<pvFixture*> fixtures;
    // The largest size_t, in effect no limit.
    size_t limit = static_cast<size_t>(-1);
};

class CollectRay : public pvRayCastCallback {
public:
    enum Mode { e_continue, e_clip, e_stop, e_ignore };

    explicit CollectRay(Mode mode) : m_mode(mode) {}

    // The return value controls the rest of the cast: 1 keeps the full length, the fraction cuts
    // the ray at this hit, 0 ends it, and -1 passes over this fixture without shortening the ray.
    float32 ReportFixture(pvFixture* fixture, const pvVec2& point, const pvVec2& normal, float32 fraction) override {
        hits.push_back({fixture, point, normal, fraction});
        switch (m_mode) {
            case e_continue:
                return 1.0f;
            case e_clip:
                return fraction;
            case e_stop:
                return 0.0f;
            default:
                return -1.0f;
        }
    }

    struct Hit {
        pvFixture* fixture;
        pvVec2 point;
        pvVec2 normal;
        float32 fraction;
    };
    // Kept in the order reported, which need not be the order along the ray.
    std::vector<Hit> hits;

private:
    Mode m_mode;
};

}  // namespace

TEST_F(QueryScene, QueryAABBReportsExactlyTheChildrenWhoseFatBoxesOverlap) {
    std::mt19937 rng(7u);
    std::uniform_real_distribution<float> coord(-25.0f, 25.0f);
    std::uniform_real_distribution<float> size(0.0f, 8.0f);
    std::vector<Child> children = AllChildren();

    for (int q = 0; q < 200; ++q) {
        SCOPED_TRACE(q);
        pvAABB box;
        box.lowerBound.Set(coord(rng), coord(rng));
        box.upperBound = box.lowerBound + pvVec2(size(rng), size(rng));

        CollectQuery callback;
        world.QueryAABB(&callback, box);

        // A multiset, because a box over two chain segments must yield the chain's fixture twice;
        // a plain set would hide a lost or doubled report.
        std::multiset<pvFixture*> expected;
        for (const Child& child : children) {
            if (pvTestOverlap(FatBox(child), box)) expected.insert(child.first);
        }
        std::multiset<pvFixture*> reported(callback.fixtures.begin(), callback.fixtures.end());
        EXPECT_EQ(reported, expected);
    }
}

TEST_F(QueryScene, QueryStopsWhenTheCallbackReturnsFalse) {
    pvAABB everything;
    everything.lowerBound.Set(-100.0f, -100.0f);
    // Bodies lie within 20 of the origin and the chain within 25, so this box covers every child.
    everything.upperBound.Set(100.0f, 100.0f);
    CollectQuery all;
    world.QueryAABB(&all, everything);
    EXPECT_EQ(all.fixtures.size(), AllChildren().size());

    CollectQuery first;
    first.limit = 1;
    world.QueryAABB(&first, everything);
    EXPECT_EQ(first.fixtures.size(), 1u);
}

TEST(WorldQuery, BoxTouchingOnlyTheFatMarginStillReportsTheFixture) {
    pvWorld world(pvVec2(0.0f, 0.0f));
    pvBodyDef bd;
    pvBody* body = world.CreateBody(&bd);
    pvCircleShape circle;
    circle.m_radius = 1.0f;
    pvFixture* fixture = body->CreateFixture(&circle, 0.0f);

    // The circle's tight box ends at x = 1 and each query box starts to the right of it, so only
    // the margin can cause a report. The middle case needs touching boxes to count as overlapping.
    // The fixed values 1.05 and 1.2 suit only a pv_aabbExtension between 0.05 and 0.2.
    struct Case {
        const char* name;
        float32 lowerX;
        size_t reports;
    } cases[] = {
        {"inside the margin", 1.05f, 1},
        {"on the margin's edge", 1.0f + pv_aabbExtension, 1},
        {"beyond the margin", 1.2f, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pvAABB box;
        box.lowerBound.Set(c.lowerX, -0.1f);
        box.upperBound.Set(c.lowerX + 1.0f, 0.1f);
        CollectQuery callback;
        world.QueryAABB(&callback, box);
        ASSERT_EQ(callback.fixtures.size(), c.reports);
        if (c.reports) {
            EXPECT_EQ(callback.fixtures[0], fixture);
        }
    }
}

TEST_F(QueryScene, RayCastMatchesBruteForceInEveryMode) {
    std::mt19937 rng(99u);
    std::uniform_real_distribution<float> coord(-26.0f, 26.0f);
    std::vector<Child> children = AllChildren();

    for (int r = 0; r < 200; ++r) {
        SCOPED_TRACE(r);
        pvVec2 p1(coord(rng), coord(rng));
        pvVec2 p2(coord(rng), coord(rng));

        // Brute force: every child hit by the full segment.
        pvRayCastInput input;
        input.p1 = p1;
        input.p2 = p2;
        input.maxFraction = 1.0f;
        std::multiset<pvFixture*> expected;
        // Above any possible fraction, so the first hit replaces it.
        float32 closest = 2.0f;
        for (const Child& child : children) {
            pvRayCastOutput output;
            if (child.first->RayCast(&output, input, child.second)) {
                expected.insert(child.first);
                closest = std::min(closest, output.fraction);
            }
        }

        // Neither mode shortens the ray, so both must report every child the full segment hits.
        for (CollectRay::Mode mode : {CollectRay::e_continue, CollectRay::e_ignore}) {
            CollectRay all(mode);
            world.RayCast(&all, p1, p2);
            std::multiset<pvFixture*> reported;
            for (const auto& hit : all.hits) {
                reported.insert(hit.fixture);
                // The point lies on the segment at the reported fraction.
                pvVec2 onRay = (1.0f - hit.fraction) * p1 + hit.fraction * p2;
                EXPECT_NEAR(hit.point.x, onRay.x, 1e-4f);
                EXPECT_NEAR(hit.point.y, onRay.y, 1e-4f);
                EXPECT_NEAR(hit.normal.Length(), 1.0f, 1e-5f);
            }
            EXPECT_EQ(reported, expected);
        }

        CollectRay clip(CollectRay::e_clip);
        world.RayCast(&clip, p1, p2);
        if (expected.empty()) {
            EXPECT_TRUE(clip.hits.empty());
        } else {
            ASSERT_FALSE(clip.hits.empty());
            // Once the ray is cut at a hit, farther children drop out, so the last report is the
            // closest. The comparison is exact: clipping must not alter the computed fraction.
            EXPECT_EQ(clip.hits.back().fraction, closest);
            // Each report is closer than the one before.
            for (size_t i = 1; i < clip.hits.size(); ++i) {
                // Equality is allowed because two children can be hit at the same fraction.
                EXPECT_LE(clip.hits[i].fraction, clip.hits[i - 1].fraction);
            }
        }

        CollectRay stop(CollectRay::e_stop);
        world.RayCast(&stop, p1, p2);
        // One report even when the ray crosses several children; which one comes first is left
        // open.
        EXPECT_EQ(stop.hits.size(), expected.empty() ? 0u : 1u);
    }
}

TEST(WorldRayCast, ReportsTheHitPointAndNormalInWorldCoordinates) {
    pvWorld world(pvVec2(0.0f, 0.0f));
    pvBodyDef bd;
    bd.position.Set(5.0f, 0.0f);
    // An eighth of a turn points a corner of the box at the ray's start.
    bd.angle = 0.25f * pv_pi;
    pvBody* body = world.CreateBody(&bd);
    pvPolygonShape box;
    box.SetAsBox(1.0f, 1.0f);
    body->CreateFixture(&box, 0.0f);

    CollectRay ray(CollectRay::e_continue);
    world.RayCast(&ray, pvVec2(0.0f, 0.0f), pvVec2(10.0f, 0.0f));
    ASSERT_EQ(ray.hits.size(), 1u);
    // The diamond's left corner sits at x = 5 - sqrt(2); polygon ray casts ignore the skin.
    EXPECT_NEAR(ray.hits[0].point.x, 5.0f - std::sqrt(2.0f), 1e-4f);
    EXPECT_NEAR(ray.hits[0].point.y, 0.0f, 1e-5f);
    EXPECT_NEAR(ray.hits[0].fraction, (5.0f - std::sqrt(2.0f)) / 10.0f, 1e-5f);
    // The ray meets the corner where two faces join, so either face's normal is acceptable and
    // only its leftward direction is checked.
    EXPECT_LT(ray.hits[0].normal.x, 0.0f);

    // A ray that starts inside the box does not report it.
    CollectRay inside(CollectRay::e_continue);
    world.RayCast(&inside, pvVec2(5.0f, 0.0f), pvVec2(10.0f, 0.0f));
    EXPECT_TRUE(inside.hits.empty());
}
