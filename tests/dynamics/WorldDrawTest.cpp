// The world's debug drawing: what each flag draws, in which order, geometry and colour.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "collision/shapes/pvChainShape.h"
#include "collision/shapes/pvCircleShape.h"
#include "collision/shapes/pvEdgeShape.h"
#include "collision/shapes/pvPolygonShape.h"
#include "common/pvDraw.h"
#include "dynamics/joints/pvDistanceJoint.h"
#include "dynamics/joints/pvMouseJoint.h"
#include "dynamics/joints/pvPulleyJoint.h"
#include "dynamics/joints/pvRevoluteJoint.h"
#include "dynamics/pvBody.h"
#include "dynamics/pvFixture.h"
#include "dynamics/pvWorld.h"

namespace {

// Records every call as a kind, its points, its radius and its colour.
class RecordingDraw : public pvDraw {
public:
    // Fields that a callback has no value for hold filler: radius is 0 for polygons, segments and
    // transforms, and xf is the identity for anything but a transform. A transform has an empty
    // points list, so check the kind before indexing points.
    struct Call {
        std::string kind;
        std::vector<pvVec2> points;
        float32 radius;
        pvColor color;
        pvTransform xf;
    };

    void DrawPolygon(const pvVec2* vertices, int32 vertexCount, const pvColor& color) override {
        // The vertices are copied because the pointer belongs to the caller, while the tests read
        // the record after DrawDebugData has returned.
        Add("polygon", std::vector<pvVec2>(vertices, vertices + vertexCount), 0.0f, color);
    }
    void DrawSolidPolygon(const pvVec2* vertices, int32 vertexCount, const pvColor& color) override {
        Add("solidPolygon", std::vector<pvVec2>(vertices, vertices + vertexCount), 0.0f, color);
    }
    void DrawCircle(const pvVec2& center, float32 radius, const pvColor& color) override {
        Add("circle", {center}, radius, color);
    }
    void DrawSolidCircle(const pvVec2& center, float32 radius, const pvVec2& axis, const pvColor& color) override {
        // The second point is the axis, a direction and not a position, so it is compared with a
        // rotated unit vector and has no translation in it.
        Add("solidCircle", {center, axis}, radius, color);
    }
    void DrawSegment(const pvVec2& p1, const pvVec2& p2, const pvColor& color) override {
        Add("segment", {p1, p2}, 0.0f, color);
    }
    void DrawTransform(const pvTransform& xf) override {
        // This entry is built by hand because Add would set xf to the identity. The black colour
        // is filler, since the callback receives none.
        Call call;
        call.kind = "transform";
        call.radius = 0.0f;
        call.color = pvColor(0.0f, 0.0f, 0.0f);
        call.xf = xf;
        calls.push_back(call);
    }

    // Reduces the record to its kinds in call order, so one comparison checks the count, the order
    // and the type of the calls.
    std::vector<std::string> Kinds() const {
        std::vector<std::string> kinds;
        for (const Call& c : calls) kinds.push_back(c.kind);
        return kinds;
    }

    // Entries pile up across draws, so a test that draws twice with the same recorder must clear
    // this first or it will count the earlier calls again.
    std::vector<Call> calls;

private:
    void Add(const char* kind, const std::vector<pvVec2>& points, float32 radius, const pvColor& color) {
        Call call;
        call.kind = kind;
        call.points = points;
        call.radius = radius;
        call.color = color;
        call.xf.SetIdentity();
        calls.push_back(call);
    }
};

// The comparison is exact: the drawn channel must be the same float as the literal, with no
// tolerance. Red, green and blue are the channels checked.
void ExpectColor(const pvColor& actual, float32 r, float32 g, float32 b) {
    EXPECT_EQ(actual.r, r);
    EXPECT_EQ(actual.g, g);
    EXPECT_EQ(actual.b, b);
}

// The tolerance is absolute and per component, because points that go through a rotation pick up
// rounding error.
void ExpectNear(const pvVec2& actual, const pvVec2& expected) {
    EXPECT_NEAR(actual.x, expected.x, 1e-5f);
    EXPECT_NEAR(actual.y, expected.y, 1e-5f);
}

pvBody* MakeBody(pvWorld* world, pvBodyType type, const pvVec2& position, float32 angle = 0.0f) {
    pvBodyDef bd;
    bd.type = type;
    bd.position = position;
    bd.angle = angle;
    return world->CreateBody(&bd);
}

// The density of 1 gives a dynamic body real mass, so a circle placed off the origin also moves
// the centre of mass. The centre-of-mass test depends on this.
pvFixture* AddCircle(pvBody* body, float32 radius, const pvVec2& center = pvVec2(0.0f, 0.0f)) {
    pvCircleShape circle;
    circle.m_radius = radius;
    circle.m_p = center;
    return body->CreateFixture(&circle, 1.0f);
}

}  // namespace

// Sets up two fixtures, a joint and a contact, so there is something to draw in every category. An
// empty record then means that drawing was off, not that the world was bare.
TEST(WorldDraw, NothingWithoutADrawOrWithOnlyThePairFlag) {
    pvWorld world(pvVec2(0.0f, 0.0f));
    pvBody* body = MakeBody(&world, pv_dynamicBody, pvVec2(0.0f, 0.0f));
    AddCircle(body, 1.0f);
    pvBody* other = MakeBody(&world, pv_dynamicBody, pvVec2(1.0f, 0.0f));
    AddCircle(other, 1.0f);
    pvDistanceJointDef jd;
    jd.Initialize(body, other, body->GetPosition(), other->GetPosition());
    // Joined bodies do not collide by default. Without this the joint would suppress the contact
    // and the count check below would fail.
    jd.collideConnected = true;
    world.CreateJoint(&jd);
    // A step of zero length finds contacts without moving anything. The centres are 1 apart and
    // the radii add up to 2, so the circles overlap.
    world.Step(0.0f, 8, 3);
    ASSERT_EQ(world.GetContactCount(), 1);

    world.DrawDebugData();  // no draw installed: nothing happens

    RecordingDraw draw;
    world.SetDebugDraw(&draw);
    world.DrawDebugData();  // flags 0
    // The contact checked above gives this flag a real pair to work on, so the empty record shows
    // that the flag draws nothing.
    draw.SetFlags(pvDraw::pairBit);
    world.DrawDebugData();
    EXPECT_TRUE(draw.calls.empty());
}

// The table fixes the precedence of the colours. Inactive wins over type and sleep, then static
// and kinematic keep their own colour, and sleep turns just a dynamic body grey. A sleeping
// kinematic body is therefore still 0.5, 0.5, 0.9.
TEST(WorldDraw, FixtureColourFollowsTheBodyState) {
    struct Case {
        const char* name;
        pvBodyType type;
        bool active;
        bool awake;
        float32 r, g, b;
    } cases[] = {
        {"awake dynamic", pv_dynamicBody, true, true, 0.9f, 0.7f, 0.7f},
        {"sleeping dynamic", pv_dynamicBody, true, false, 0.6f, 0.6f, 0.6f},
        {"static", pv_staticBody, true, true, 0.5f, 0.9f, 0.5f},
        {"kinematic", pv_kinematicBody, true, true, 0.5f, 0.5f, 0.9f},
        {"sleeping kinematic", pv_kinematicBody, true, false, 0.5f, 0.5f, 0.9f},
        {"inactive dynamic", pv_dynamicBody, false, true, 0.5f, 0.5f, 0.3f},
        {"inactive static", pv_staticBody, false, true, 0.5f, 0.5f, 0.3f},
        {"inactive sleeping kinematic", pv_kinematicBody, false, false, 0.5f, 0.5f, 0.3f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh world for each case keeps the record to a single fixture, so index 0 is the body
        // under test.
        pvWorld world(pvVec2(0.0f, 0.0f));
        pvBodyDef bd;
        bd.type = c.type;
        bd.active = c.active;
        bd.awake = c.awake;
        pvBody* body = world.CreateBody(&bd);
        AddCircle(body, 1.0f);

        RecordingDraw draw;
        draw.SetFlags(pvDraw::shapeBit);
        world.SetDebugDraw(&draw);
        world.DrawDebugData();
        // Stops the test before the index below could run past the end of an empty record.
        ASSERT_EQ(draw.calls.size(), 1u);
        ExpectColor(draw.calls[0].color, c.r, c.g, c.b);
    }
}

// The body sits at (1, 2), turned a quarter turn, so local (x, y) lands at (1 - y, 2 + x). The
// circle centre (1, 0) is drawn at (1, 3), and the edge runs from (1, 2) to (1, 4).
TEST(WorldDraw, ShapesAreDrawnWithTheBodyTransform) {
    pvWorld world(pvVec2(0.0f, 0.0f));
    pvBody* body = MakeBody(&world, pv_staticBody, pvVec2(1.0f, 2.0f), 0.5f * pv_pi);
    pvTransform xf = body->GetTransform();

    pvCircleShape circle;
    circle.m_radius = 0.5f;
    circle.m_p.Set(1.0f, 0.0f);
    pvEdgeShape edge;
    edge.Set(pvVec2(0.0f, 0.0f), pvVec2(2.0f, 0.0f));
    // The ghost vertex is set and flagged so that drawing it would show up as an extra or a longer
    // segment.
    edge.m_vertex0.Set(-1.0f, 0.0f);
    edge.m_hasVertex0 = true;
    pvPolygonShape triangle;
    pvVec2 tri[3] = {pvVec2(0, 0), pvVec2(1, 0), pvVec2(0, 1)};
    triangle.Set(tri, 3);
    pvVec2 vs[4] = {pvVec2(0, 0), pvVec2(1, 0), pvVec2(2, 1), pvVec2(3, 1)};
    pvChainShape chain;
    chain.CreateChain(vs, 4);

    // Created in reverse so that the list order (newest first) is circle, edge, triangle, chain.
    body->CreateFixture(&chain, 0.0f);
    body->CreateFixture(&triangle, 0.0f);
    body->CreateFixture(&edge, 0.0f);
    body->CreateFixture(&circle, 0.0f);

    RecordingDraw draw;
    draw.SetFlags(pvDraw::shapeBit);
    world.SetDebugDraw(&draw);
    world.DrawDebugData();

    // A chain of n vertices: n - 1 segments, each followed by a circle at its start; none at the last vertex.
    std::vector<std::string> expectedKinds = {"solidCircle", "segment", "solidPolygon", "segment", "circle",
                                              "segment",     "circle",  "segment",      "circle"};
    // The indices used below rest on this order: 0 is the circle, 1 the edge, 2 the triangle, and
    // 3 to 8 are the chain.
    ASSERT_EQ(draw.Kinds(), expectedKinds);

    const RecordingDraw::Call& c = draw.calls[0];
    ExpectNear(c.points[0], pvMul(xf, circle.m_p));
    EXPECT_EQ(c.radius, 0.5f);
    ExpectNear(c.points[1], xf.q.GetXAxis());  // the axis shows the rotation

    // The edge's ghost vertex is not drawn.
    ExpectNear(draw.calls[1].points[0], pvMul(xf, pvVec2(0.0f, 0.0f)));
    ExpectNear(draw.calls[1].points[1], pvMul(xf, pvVec2(2.0f, 0.0f)));

    ASSERT_EQ(draw.calls[2].points.size(), 3u);
    // The expected points come from the shape and not from tri, because Set may store the vertices
    // in a different order from the one given.
    for (int i = 0; i < 3; ++i) {
        ExpectNear(draw.calls[2].points[i], pvMul(xf, triangle.m_vertices[i]));
    }

    // Segments are at 3, 5 and 7 and their circles at 4, 6 and 8. For i = 2 the segment ends at
    // vs[3], local (3, 1), which is drawn at (0, 5).
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const RecordingDraw::Call& segment = draw.calls[3 + 2 * i];
        const RecordingDraw::Call& mark = draw.calls[4 + 2 * i];
        ExpectNear(segment.points[0], pvMul(xf, vs[i]));
        ExpectNear(segment.points[1], pvMul(xf, vs[i + 1]));
        ExpectNear(mark.points[0], pvMul(xf, vs[i]));
        // The mark has a fixed radius of its own and takes the static body's colour, the same as
        // the chain's fixture.
        EXPECT_EQ(mark.radius, 0.05f);
        ExpectColor(mark.color, 0.5f, 0.9f, 0.5f);
    }
}

// The two bodies differ in being active and in position, so a box drawn for the wrong one would
// miss the corners checked here.
TEST(WorldDraw, BoxesAreTheFatBoxesOfLiveProxiesOnly) {
    pvWorld world(pvVec2(0.0f, 0.0f));
    pvBody* active = MakeBody(&world, pv_dynamicBody, pvVec2(0.0f, 0.0f));
    AddCircle(active, 1.0f);
    pvBodyDef bd;
    bd.type = pv_dynamicBody;
    bd.active = false;
    bd.position.Set(5.0f, 0.0f);
    pvBody* inactive = world.CreateBody(&bd);
    AddCircle(inactive, 1.0f);

    RecordingDraw draw;
    draw.SetFlags(pvDraw::aabbBit);
    world.SetDebugDraw(&draw);
    world.DrawDebugData();

    // The inactive body has no proxies, so it has no box.
    ASSERT_EQ(draw.Kinds(), (std::vector<std::string>{"polygon"}));
    const RecordingDraw::Call& box = draw.calls[0];
    ExpectColor(box.color, 0.9f, 0.3f, 0.9f);
    // The drawn box is the enlarged one kept by the broad phase: the circle's radius of 1 plus the
    // margin on every side. No step is needed, as the proxy exists once the fixture is created.
    float32 e = 1.0f + pv_aabbExtension;
    ASSERT_EQ(box.points.size(), 4u);
    // Corners run counter-clockwise from the lower left.
    ExpectNear(box.points[0], pvVec2(-e, -e));
    ExpectNear(box.points[1], pvVec2(e, -e));
    ExpectNear(box.points[2], pvVec2(e, e));
    ExpectNear(box.points[3], pvVec2(-e, e));

    // With shapes on as well, the inactive body's fixture is drawn but still has no box.
    draw.calls.clear();
    draw.SetFlags(pvDraw::shapeBit | pvDraw::aabbBit);
    world.DrawDebugData();
    // Both circles come before the box, so shapes are finished for all bodies before the first box
    // is drawn.
    EXPECT_EQ(draw.Kinds(), (std::vector<std::string>{"solidCircle", "solidCircle", "polygon"}));
}

TEST(WorldDraw, CentreOfMassFrameSitsAtTheWorldCentre) {
    pvWorld world(pvVec2(0.0f, 0.0f));
    pvBody* body = MakeBody(&world, pv_dynamicBody, pvVec2(1.0f, 1.0f), 0.3f);
    AddCircle(body, 0.5f, pvVec2(2.0f, 0.0f));
    // Guards the test's value: if the two points were equal, a frame wrongly drawn at the body's
    // origin would pass too. Here the centre is near (2.91, 1.59) while the origin is (1, 1).
    ASSERT_NE(body->GetWorldCenter(), body->GetPosition());

    RecordingDraw draw;
    draw.SetFlags(pvDraw::centerOfMassBit);
    world.SetDebugDraw(&draw);
    world.DrawDebugData();
    ASSERT_EQ(draw.Kinds(), (std::vector<std::string>{"transform"}));
    // The frame mixes two sources, the position of the mass centre and the rotation of the body,
    // and both must match exactly.
    EXPECT_EQ(draw.calls[0].xf.p, body->GetWorldCenter());
    EXPECT_EQ(draw.calls[0].xf.q.s, body->GetTransform().q.s);
    EXPECT_EQ(draw.calls[0].xf.q.c, body->GetTransform().q.c);
}

TEST(WorldDraw, JointsAreDrawnByKind) {
    pvWorld world(pvVec2(0.0f, 0.0f));
    pvBody* a = MakeBody(&world, pv_dynamicBody, pvVec2(0.0f, 0.0f));
    pvBody* b = MakeBody(&world, pv_dynamicBody, pvVec2(4.0f, 0.0f));
    AddCircle(a, 0.5f);
    AddCircle(b, 0.5f);

    struct Case {
        const char* name;
        // A plain function pointer is enough because the lambdas capture nothing. It lets each
        // case fill its own definition type.
        pvJoint* (*make)(pvWorld*, pvBody*, pvBody*);
        int segments;
    } cases[] = {
        {"distance: anchor to anchor",
         [](pvWorld* w, pvBody* a, pvBody* b) {
             // The anchors are 0.5 in from the body origins at x = 0 and x = 4, so a line drawn
             // between origins would be caught.
             pvDistanceJointDef jd;
             jd.Initialize(a, b, pvVec2(0.5f, 0.0f), pvVec2(3.5f, 0.0f));
             return w->CreateJoint(&jd);
         },
         1},
        {"revolute: origins through anchors",
         [](pvWorld* w, pvBody* a, pvBody* b) {
             pvRevoluteJointDef jd;
             // Both anchors start at the shared point (2, 1), so the middle segment has no length.
             // It is still drawn and counted, which makes three.
             jd.Initialize(a, b, pvVec2(2.0f, 1.0f));
             return w->CreateJoint(&jd);
         },
         3},
        {"pulley: ground anchors and ropes",
         [](pvWorld* w, pvBody* a, pvBody* b) {
             pvPulleyJointDef jd;
             jd.Initialize(a, b, pvVec2(0.0f, 5.0f), pvVec2(4.0f, 5.0f), pvVec2(0.0f, 0.5f), pvVec2(4.0f, 0.5f),
                           1.0f);
             return w->CreateJoint(&jd);
         },
         3},
        {"mouse: nothing",
         [](pvWorld* w, pvBody* a, pvBody* b) {
             pvMouseJointDef jd;
             jd.bodyA = a;
             jd.bodyB = b;
             jd.target = b->GetPosition();
             jd.maxForce = 10.0f;
             return w->CreateJoint(&jd);
         },
         0},
    };

    RecordingDraw draw;
    draw.SetFlags(pvDraw::jointBit);
    world.SetDebugDraw(&draw);
    // One joint exists at a time, because each is destroyed at the end of its pass. A leftover
    // joint would add its segments to the next count.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pvJoint* joint = c.make(&world, a, b);
        ASSERT_NE(joint, nullptr);
        draw.calls.clear();
        world.DrawDebugData();
        ASSERT_EQ(draw.calls.size(), static_cast<size_t>(c.segments));
        for (const auto& call : draw.calls) {
            EXPECT_EQ(call.kind, "segment");
            ExpectColor(call.color, 0.5f, 0.8f, 0.8f);
        }
        // The anchors are read from the live joint. No step is taken, so the bodies remain where
        // they were created.
        pvVec2 p1 = joint->GetAnchorA();
        pvVec2 p2 = joint->GetAnchorB();
        if (c.segments == 1) {
            ExpectNear(draw.calls[0].points[0], p1);
            ExpectNear(draw.calls[0].points[1], p2);
        } else if (joint->GetType() == e_revoluteJoint) {
            // Expected lines are (0, 0) to (2, 1), then anchor to anchor, then (4, 0) to (2, 1).
            ExpectNear(draw.calls[0].points[0], a->GetPosition());
            ExpectNear(draw.calls[0].points[1], p1);
            ExpectNear(draw.calls[1].points[0], p1);
            ExpectNear(draw.calls[1].points[1], p2);
            ExpectNear(draw.calls[2].points[0], b->GetPosition());
            ExpectNear(draw.calls[2].points[1], p2);
        } else if (joint->GetType() == e_pulleyJoint) {
            // These repeat the ground anchors given in the table and must change with them. The
            // first two segments are the ropes and the third joins the ground anchors.
            pvVec2 s1(0.0f, 5.0f), s2(4.0f, 5.0f);
            ExpectNear(draw.calls[0].points[0], s1);
            ExpectNear(draw.calls[0].points[1], p1);
            ExpectNear(draw.calls[1].points[0], s2);
            ExpectNear(draw.calls[1].points[1], p2);
            ExpectNear(draw.calls[2].points[0], s1);
            ExpectNear(draw.calls[2].points[1], s2);
        }
        world.DestroyJoint(joint);
    }
}

TEST(WorldDraw, CategoriesAreDrawnInOrderShapesJointsBoxesCentres) {
    pvWorld world(pvVec2(0.0f, 0.0f));
    pvBody* a = MakeBody(&world, pv_dynamicBody, pvVec2(0.0f, 0.0f));
    pvBody* b = MakeBody(&world, pv_dynamicBody, pvVec2(4.0f, 0.0f));
    AddCircle(a, 0.5f);
    AddCircle(b, 0.5f);
    pvDistanceJointDef jd;
    jd.Initialize(a, b, a->GetPosition(), b->GetPosition());
    world.CreateJoint(&jd);

    RecordingDraw draw;
    // The pair flag is on as well but adds no call: two circles, one joint, two boxes and two
    // frames make seven.
    draw.SetFlags(pvDraw::shapeBit | pvDraw::jointBit | pvDraw::aabbBit | pvDraw::pairBit |
                  pvDraw::centerOfMassBit);
    world.SetDebugDraw(&draw);
    world.DrawDebugData();
    EXPECT_EQ(draw.Kinds(), (std::vector<std::string>{"solidCircle", "solidCircle", "segment", "polygon", "polygon",
                                                      "transform", "transform"}));
    // Bodies are visited newest first.
    ExpectNear(draw.calls[0].points[0], b->GetPosition());
    // Index 3 is the first box, and its first point is the lower left corner. An x near 4 shows
    // that it belongs to b, the newest body.
    ExpectNear(draw.calls[3].points[0], pvVec2(4.0f - 0.5f - pv_aabbExtension, -0.5f - pv_aabbExtension));
}
