// Faults found by fuzzing the public API, each pinned by the smallest world that showed it:
// callbacks that changed the world under a running pass, static bodies that moved, assertions
// that fired (and NaN that spread in release builds) on degenerate or extreme input.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "collision/pvCollision.h"
#include "collision/pvDistance.h"
#include "collision/pvTimeOfImpact.h"
#include "dynamics/pvWorldCheck.h"
#include "pivex.h"

namespace {

const float32 kNaN = std::numeric_limits<float32>::quiet_NaN();

pvBody* AddBox(pvWorld* world, pvBodyType type, const pvVec2& position, float32 hx, float32 hy,
               float32 angle = 0.0f) {
    pvBodyDef def;
    def.type = type;
    def.position = position;
    def.angle = angle;
    pvBody* body = world->CreateBody(&def);
    pvPolygonShape box;
    box.SetAsBox(hx, hy);
    body->CreateFixture(&box, 1.0f);
    return body;
}

bool AllFinite(const pvWorld& world) {
    for (const pvBody* b = world.GetBodyList(); b; b = b->GetNext()) {
        const pvTransform& xf = b->GetTransform();
        if (!xf.p.IsValid() || !std::isfinite(xf.q.s) || !std::isfinite(xf.q.c) || !b->GetLinearVelocity().IsValid() ||
            !std::isfinite(b->GetAngularVelocity())) {
            return false;
        }
    }
    for (const pvJoint* j = world.GetJointList(); j; j = j->GetNext()) {
        if (!j->GetReactionForce(1.0f).IsValid() || !std::isfinite(j->GetReactionTorque(1.0f))) return false;
    }
    return true;
}

}  // namespace

// The step asked the contact filter about new pairs before it locked the world, so a filter that
// destroyed a body was obeyed and the pair search went on over the freed body.
TEST(Robustness, ContactFilterCannotDestroyABodyAtTheStartOfAStep) {
    struct Destroyer : public pvContactFilter {
        pvWorld* world = nullptr;
        int32 calls = 0;
        bool ShouldCollide(pvFixture* a, pvFixture* b) override {
            ++calls;
            world->DestroyBody(a->GetBody());
            world->DestroyBody(b->GetBody());
            return pvContactFilter::ShouldCollide(a, b);
        }
    } filter;
    pvWorld world(pvVec2(0.0f, -10.0f));
    filter.world = &world;
    world.SetContactFilter(&filter);
    AddBox(&world, pv_staticBody, pvVec2(0.0f, 0.0f), 5.0f, 0.5f);
    for (int32 i = 0; i < 4; ++i) AddBox(&world, pv_dynamicBody, pvVec2(0.3f * i, 0.9f + 0.9f * i), 0.5f, 0.5f);

    world.Step(1.0f / 60.0f, 8, 3);
    EXPECT_GT(filter.calls, 0);
    EXPECT_EQ(world.GetBodyCount(), 5);
    EXPECT_EQ(pvWorldCheck::Check(world), nullptr);
}

// A static body never moves: not with velocities in its definition, and not by rounding when the
// continuous pass moves a bullet's sweep to an impact with it (the sweep blend of a body at rest
// is not exact, so the static body's angle crept by an ulp at each impact).
TEST(Robustness, StaticBodiesStayBitForBitWhereTheyArePut) {
    struct Case {
        const char* name;
        float32 angle;
        pvVec2 velocity;
    } cases[] = {{"turned by 1.75 rad", 1.75f, pvVec2(0.0f, 0.0f)},
                 {"turned by 0.3 rad", 0.3f, pvVec2(0.0f, 0.0f)},
                 {"given a velocity in its definition", 0.6f, pvVec2(3.0f, -1.0f)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pvWorld world(pvVec2(0.0f, -10.0f));
        pvBodyDef def;
        def.position.Set(0.5f, 0.15f);
        def.angle = c.angle;
        def.linearVelocity = c.velocity;
        def.angularVelocity = 2.0f;
        pvBody* wall = world.CreateBody(&def);
        pvPolygonShape plate;
        plate.SetAsBox(3.0f, 0.2f);
        wall->CreateFixture(&plate, 0.0f);
        const pvTransform start = wall->GetTransform();

        // Fast bullets from every side, so that the continuous pass stops each at the plate.
        for (int32 i = 0; i < 8; ++i) {
            pvBodyDef bulletDef;
            bulletDef.type = pv_dynamicBody;
            bulletDef.bullet = true;
            const float32 side = (i % 2 == 0) ? 1.0f : -1.0f;
            bulletDef.position.Set(-1.5f + 0.4f * i, 0.15f + side * 4.0f);
            bulletDef.linearVelocity.Set(0.0f, -side * 300.0f);
            pvBody* bullet = world.CreateBody(&bulletDef);
            pvCircleShape circle;
            circle.m_radius = 0.1f;
            bullet->CreateFixture(&circle, 1.0f);
        }
        for (int32 step = 0; step < 60; ++step) {
            world.Step(1.0f / 60.0f, 8, 3);
            ASSERT_EQ(std::memcmp(&wall->GetTransform(), &start, sizeof(pvTransform)), 0) << "after step " << step;
        }
        EXPECT_EQ(wall->GetLinearVelocity().x, 0.0f);
        EXPECT_EQ(wall->GetAngularVelocity(), 0.0f);
    }
}

// A segment without direction against a circle stopped at the collider's assertion (and gave NaN
// in release builds) when the circle was so far away that the projection overflowed, or NaN.
TEST(Robustness, EdgeWithoutLengthAgainstACircleGivesAVertexContactOrNone) {
    pvCircleShape circle;
    circle.m_radius = 0.5f;
    struct Case {
        const char* name;
        pvVec2 vertex;
        pvVec2 circleAt;
        int32 points;
    } cases[] = {
        {"circle over the vertex", pvVec2(0.0f, 0.0f), pvVec2(0.1f, 0.2f), 1},
        {"circle far away", pvVec2(0.0f, 0.0f), pvVec2(3.0f, 0.0f), 0},
        {"projection overflows", pvVec2(-3.0e38f, 0.0f), pvVec2(3.0e38f, 0.0f), 0},
        {"circle at NaN", pvVec2(0.0f, 0.0f), pvVec2(kNaN, 0.0f), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pvEdgeShape edge;
        edge.Set(c.vertex, c.vertex);
        pvTransform xfA, xfB;
        xfA.SetIdentity();
        xfB.Set(c.circleAt, 0.0f);
        pvManifold manifold;
        pvCollideEdgeAndCircle(&manifold, &edge, xfA, &circle, xfB);
        EXPECT_EQ(manifold.pointCount, c.points);
        if (manifold.pointCount == 1) {
            EXPECT_EQ(manifold.type, pvManifold::e_circles);
            EXPECT_TRUE(manifold.localPoint.IsValid());
        }
    }
}

// Absurd time steps scaled the warm start into NaN, which stopped the block solver at its
// assertion that accumulated impulses are not negative, and took NaN into the bodies. The
// island now keeps its start of the step when its solution is not finite.
TEST(Robustness, AbsurdTimeStepsLeaveEveryBodyFinite) {
    pvWorld world(pvVec2(0.0f, -10.0f));
    // Resting boxes would fall asleep and freeze their contacts; these must stay warm-started.
    world.SetAllowSleeping(false);
    AddBox(&world, pv_staticBody, pvVec2(0.0f, -1.0f), 20.0f, 1.0f);
    for (int32 row = 0; row < 6; ++row) {
        for (int32 i = 0; i <= row; ++i) {
            AddBox(&world, pv_dynamicBody, pvVec2(-0.55f * row + 1.1f * i, 6.0f - 1.0f * row), 0.5f, 0.5f);
        }
    }
    pvBody* ground = world.GetBodyList();
    while (ground->GetNext()) ground = ground->GetNext();
    pvBody* lever = AddBox(&world, pv_dynamicBody, pvVec2(8.0f, 3.0f), 6.0f, 0.1f);
    pvRevoluteJointDef hinge;
    hinge.Initialize(ground, lever, pvVec2(2.0f, 3.0f));
    world.CreateJoint(&hinge);

    for (int32 i = 0; i < 60; ++i) world.Step(1.0f / 60.0f, 8, 3);
    const float32 absurd[] = {1.0e30f, 1.0e6f, FLT_MAX, 1.0e-30f, 1.0e20f};
    for (float32 dt : absurd) {
        SCOPED_TRACE(dt);
        world.Step(dt, 8, 3);
        EXPECT_TRUE(AllFinite(world));
        world.Step(1.0f / 60.0f, 8, 3);
        EXPECT_TRUE(AllFinite(world));
        EXPECT_EQ(pvWorldCheck::Check(world), nullptr);
    }
}

// A soft wheel joint whose axis is far from unit length (the axis is used as given) drove its
// body to NaN within one step, and the NaN reached the static body it was attached to. The
// solution is not correct, but it stays finite and within pv_maxCoordinate.
TEST(Robustness, SoftWheelOnALongAxisStaysFinite) {
    struct Case {
        const char* name;
        bool withFixture;
    } cases[] = {{"body without fixtures (mass 1, no rotation)", false}, {"box", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pvWorld world(pvVec2(0.0f, -10.0f));
        world.SetAllowSleeping(false);
        pvBodyDef wallDef;
        wallDef.position.Set(0.0f, 5.0f);
        pvBody* wall = world.CreateBody(&wallDef);
        pvBodyDef bodyDef;
        bodyDef.type = pv_dynamicBody;
        bodyDef.position.Set(0.0f, 0.75f);
        pvBody* body = world.CreateBody(&bodyDef);
        if (c.withFixture) {
            pvPolygonShape box;
            box.SetAsBox(0.5f, 0.5f);
            body->CreateFixture(&box, 1.0f);
        }
        pvWheelJointDef wheel;
        wheel.Initialize(wall, body, pvVec2(16.5645f, 16.5645f), pvVec2(16.5645f, 16.5645f));
        wheel.enableMotor = true;
        wheel.maxMotorTorque = 0.001f;
        wheel.frequencyHz = 1.5f;
        wheel.dampingRatio = 0.002f;
        world.CreateJoint(&wheel);
        const pvTransform start = wall->GetTransform();

        for (int32 i = 0; i < 300; ++i) {
            world.Step(1.0f / 60.0f, 8, 3);
            ASSERT_TRUE(AllFinite(world)) << "after step " << i;
            ASSERT_TRUE(pvIsWithin(body->GetPosition(), pv_maxCoordinate)) << "after step " << i;
        }
        EXPECT_EQ(std::memcmp(&wall->GetTransform(), &start, sizeof(pvTransform)), 0);
    }
}

// The time-of-impact routine stopped at its assertion on the simplex size when a chain lay near
// the largest float (the distance overflowed), and misbehaved for a NaN radius.
TEST(Robustness, TimeOfImpactFailsCleanlyOnInputItCannotMeasure) {
    pvChainShape chain;
    const pvVec2 far[] = {pvVec2(-3.0e38f, 3.0e38f), pvVec2(3.0e38f, -3.0e38f), pvVec2(3.0e38f, 3.0e38f)};
    chain.CreateChain(far, 3);
    pvCircleShape circle;
    circle.m_radius = 0.5f;
    pvCircleShape nanCircle;
    nanCircle.m_radius = kNaN;

    struct Case {
        const char* name;
        const pvShape* shapeA;
        int32 childA;
        const pvShape* shapeB;
        pvVec2 from, to;
        bool expectFailedAtZero;
    } cases[] = {
        {"chain near the largest float", &chain, 0, &circle, pvVec2(0.0f, 10.0f), pvVec2(0.0f, -10.0f), false},
        {"second segment of that chain", &chain, 1, &circle, pvVec2(3.0e38f, 0.0f), pvVec2(-3.0e38f, 0.0f), false},
        {"NaN radius", &circle, 0, &nanCircle, pvVec2(0.0f, 10.0f), pvVec2(0.0f, -10.0f), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pvTOIInput input;
        input.proxyA.Set(c.shapeA, c.childA);
        input.proxyB.Set(c.shapeB, 0);
        input.sweepA.localCenter.SetZero();
        input.sweepA.c0.SetZero();
        input.sweepA.c.SetZero();
        input.sweepA.a0 = input.sweepA.a = 0.0f;
        input.sweepA.alpha0 = 0.0f;
        input.sweepB = input.sweepA;
        input.sweepB.c0 = c.from;
        input.sweepB.c = c.to;
        input.tMax = 1.0f;
        pvTOIOutput output;
        pvTimeOfImpact(&output, input);
        EXPECT_TRUE(std::isfinite(output.t));
        EXPECT_GE(output.t, 0.0f);
        EXPECT_LE(output.t, 1.0f);
        if (c.expectFailedAtZero) {
            EXPECT_EQ(output.state, pvTOIOutput::e_failed);
            EXPECT_EQ(output.t, 0.0f);
        }
    }
}

// A ray through the centre of a circle of radius 0 (or one too small to normalise the normal)
// reported a zero normal.
TEST(Robustness, CircleRayCastNormalIsAlwaysOfUnitLength) {
    struct Case {
        const char* name;
        float32 radius;
    } cases[] = {{"radius 0", 0.0f}, {"radius 1e-9", 1.0e-9f}, {"radius 1", 1.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pvCircleShape circle;
        circle.m_radius = c.radius;
        circle.m_p.Set(2.0f, 0.0f);
        pvTransform xf;
        xf.SetIdentity();
        pvRayCastInput input;
        input.p1.Set(-3.0f, 0.0f);
        input.p2.Set(7.0f, 0.0f);
        input.maxFraction = 1.0f;
        pvRayCastOutput output;
        ASSERT_TRUE(circle.RayCast(&output, input, xf, 0));
        EXPECT_NEAR(output.normal.Length(), 1.0f, 1e-6f);
        EXPECT_LT(output.normal.x, 0.0f) << "the normal faces back along the ray";
    }
}

// Bodies whose state went NaN left NaN boxes in the tree, after which QueryAABB missed finite
// fixtures the box plainly overlapped. The recipes that made NaN bodies are refused or kept
// finite now, and a shape spoilt afterwards through GetShape no longer takes NaN into the tree.
TEST(Robustness, QueryFindsEveryFiniteFixtureWhateverHappenedToOthers) {
    pvWorld world(pvVec2(0.0f, -10.0f));
    std::vector<pvBody*> boxes;
    for (int32 i = 0; i < 12; ++i) {
        boxes.push_back(AddBox(&world, pv_dynamicBody, pvVec2(3.0f * i, 0.0f), 0.5f, 0.5f));
    }
    // What made NaN bodies before: an infinite velocity, a huge spin and a huge step.
    boxes[2]->SetLinearVelocity(pvVec2(std::numeric_limits<float32>::infinity(), 0.0f));
    boxes[3]->SetAngularVelocity(FLT_MAX);
    boxes[4]->ApplyForce(pvVec2(FLT_MAX, FLT_MAX), pvVec2(9.0f, 1.0f));
    world.Step(1.0e30f, 8, 3);
    // A shape spoilt after its fixture was made.
    boxes[5]->GetFixtureList()->GetShape()->m_radius = kNaN;
    for (int32 i = 0; i < 5; ++i) world.Step(1.0f / 60.0f, 8, 3);
    EXPECT_EQ(pvWorldCheck::Check(world), nullptr);

    struct Counter : public pvQueryCallback {
        int32 count = 0;
        bool ReportFixture(pvFixture*) override {
            ++count;
            return true;
        }
    };
    for (const pvBody* box : boxes) {
        if (box == boxes[5]) continue;
        Counter counter;
        pvAABB around;
        around.lowerBound = box->GetPosition() - pvVec2(0.1f, 0.1f);
        around.upperBound = box->GetPosition() + pvVec2(0.1f, 0.1f);
        world.QueryAABB(&counter, around);
        EXPECT_GE(counter.count, 1) << "the box at " << box->GetPosition().x << " was not found";
        EXPECT_EQ(counter.count, pvWorldCheck::CountOverlappingProxies(world, around));
    }
}

// Joints that cannot all hold (a weld and a hinge pinning one bar at different points, a slider
// whose limit fights a hinge on a long lever) drove the bodies to NaN within a few steps. The
// solution is not correct, but every body stays finite, within pv_maxCoordinate, and the world
// consistent.
TEST(Robustness, ConflictingJointsStayFinite) {
    struct Case {
        const char* name;
        float32 lever;        // half length of the bar (m)
        float32 density;      // of the bar
        bool weld;            // a weld at the far end besides the hinge at the near end
        bool limitedSlider;   // a slider from the ground to the far end, limited near zero
    } cases[] = {
        {"weld and hinge at the ends of a bar", 5.0f, 1.0f, true, false},
        {"limited slider on a long lever", 500.0f, 1.0f, false, true},
        {"limited slider on a very long light lever", 1.0e5f, 1.0e-6f, false, true},
        {"all three on a long light lever", 1.0e4f, 1.0e-4f, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pvWorld world(pvVec2(0.0f, -10.0f));
        world.SetAllowSleeping(false);
        pvBodyDef groundDef;
        pvBody* ground = world.CreateBody(&groundDef);
        pvBodyDef def;
        def.type = pv_dynamicBody;
        def.position.Set(c.lever, 10.0f);
        pvBody* bar = world.CreateBody(&def);
        pvPolygonShape box;
        box.SetAsBox(c.lever, 0.1f);
        bar->CreateFixture(&box, c.density);

        pvRevoluteJointDef hinge;
        hinge.Initialize(ground, bar, pvVec2(0.0f, 10.0f));
        ASSERT_NE(world.CreateJoint(&hinge), nullptr);
        if (c.weld) {
            pvWeldJointDef weld;
            weld.Initialize(ground, bar, pvVec2(2.0f * c.lever, 9.0f));
            ASSERT_NE(world.CreateJoint(&weld), nullptr);
        }
        if (c.limitedSlider) {
            pvPrismaticJointDef slider;
            slider.Initialize(ground, bar, pvVec2(2.0f * c.lever, 10.0f), pvVec2(0.0f, 1.0f));
            slider.enableLimit = true;
            slider.lowerTranslation = 0.5f;
            slider.upperTranslation = 0.6f;
            slider.enableMotor = true;
            slider.maxMotorForce = 1.0e6f;
            slider.motorSpeed = -3.0f;
            ASSERT_NE(world.CreateJoint(&slider), nullptr);
        }
        for (int32 i = 0; i < 600; ++i) {
            world.Step(1.0f / 60.0f, 8, 3);
            ASSERT_TRUE(AllFinite(world)) << "after step " << i;
            ASSERT_TRUE(pvIsWithin(bar->GetPosition(), pv_maxCoordinate)) << "after step " << i;
        }
        EXPECT_EQ(pvWorldCheck::Check(world), nullptr);
    }
}

// DestroyFixture reported EndContact while the fixture was out of its body's list but still in
// the broad-phase, so a query or ray cast from the listener reported a fixture about to be freed.
TEST(Robustness, QueriesFromEndContactDoNotSeeTheFixtureBeingDestroyed) {
    struct Listener : public pvContactListener, public pvQueryCallback, public pvRayCastCallback {
        pvWorld* world = nullptr;
        std::vector<const pvFixture*> seen;
        int32 ends = 0;
        void EndContact(pvContact*) override {
            ++ends;
            pvAABB all;
            all.lowerBound.Set(-100.0f, -100.0f);
            all.upperBound.Set(100.0f, 100.0f);
            world->QueryAABB(this, all);
            world->RayCast(this, pvVec2(-100.0f, 0.5f), pvVec2(100.0f, 0.5f));
        }
        bool ReportFixture(pvFixture* fixture) override {
            seen.push_back(fixture);
            return true;
        }
        float32 ReportFixture(pvFixture* fixture, const pvVec2&, const pvVec2&, float32) override {
            seen.push_back(fixture);
            return 1.0f;
        }
    } listener;
    pvWorld world(pvVec2(0.0f, -10.0f));
    listener.world = &world;
    world.SetContactListener(&listener);
    AddBox(&world, pv_staticBody, pvVec2(0.0f, -0.5f), 10.0f, 0.5f);
    pvBody* box = AddBox(&world, pv_dynamicBody, pvVec2(0.0f, 0.49f), 0.5f, 0.5f);
    world.Step(1.0f / 60.0f, 8, 3);
    ASSERT_NE(world.GetContactList(), nullptr);
    ASSERT_TRUE(world.GetContactList()->IsTouching());

    const pvFixture* doomed = box->GetFixtureList();
    box->DestroyFixture(box->GetFixtureList());
    EXPECT_EQ(listener.ends, 1);
    EXPECT_FALSE(listener.seen.empty());
    for (const pvFixture* f : listener.seen) EXPECT_NE(f, doomed);
}
