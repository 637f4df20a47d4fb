// Contacts and the contact manager: which kind a pair of shapes gets and in which
// fixture order, pair rejection, material mixing, sensors, and the begin, end,
// pre-solve and post-solve events.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "dynamics/StepTestScenes.h"
#include "dynamics/contacts/pvChainAndCircleContact.h"
#include "dynamics/contacts/pvChainAndPolygonContact.h"
#include "dynamics/contacts/pvCircleContact.h"
#include "dynamics/contacts/pvEdgeAndCircleContact.h"
#include "dynamics/contacts/pvEdgeAndPolygonContact.h"
#include "dynamics/contacts/pvPolygonAndCircleContact.h"
#include "dynamics/contacts/pvPolygonContact.h"

using namespace steptest;

namespace {

// Builds small worlds with a few bodies, steps them, and checks which contacts appear, what they
// hold and what a listener hears. A zero-length step finds and updates contacts without moving
// anything, so placed positions stay exact; tests of motion use steps of 1/60 s. Event tests
// attach an EventLog before the first step and read its codes: B for begin, E for end, P for
// pre-solve and S for post-solve. Clearing the log between phases ties each expected string to one
// phase. Every case builds its own world, so no state passes from one case to the next.
enum Kind { kCircle, kEdge, kPolygon, kChain };

// Adds one shape of the kind around the origin of the body; all of them overlap each other there.
pvFixture* AddKind(pvBody* body, Kind kind) {
    // The edge and the chain cover the same line from -1 to 1, and the chain has just two
    // vertices. That makes a single segment, which is why the kind test can expect child index 0
    // on both sides.
    switch (kind) {
        case kCircle:
            return AddCircle(body, 0.5f);
        case kEdge:
            return AddEdge(body, pvVec2(-1.0f, 0.0f), pvVec2(1.0f, 0.0f));
        case kPolygon:
            return AddBox(body, 0.5f, 0.5f);
        case kChain:
            return AddChain(body, {pvVec2(-1.0f, 0.0f), pvVec2(1.0f, 0.0f)});
    }
    return nullptr;
}

// Finds the concrete class by trying one cast after another, since the contact is only held
// through its base type. The first match wins, so a class derived from one tested earlier would be
// reported under the earlier name.
const char* KindName(const pvContact* c) {
    pvContact* m = const_cast<pvContact*>(c);
    if (dynamic_cast<pvCircleContact*>(m)) return "circle";
    if (dynamic_cast<pvPolygonAndCircleContact*>(m)) return "polygon-circle";
    if (dynamic_cast<pvPolygonContact*>(m)) return "polygon";
    if (dynamic_cast<pvEdgeAndCircleContact*>(m)) return "edge-circle";
    if (dynamic_cast<pvEdgeAndPolygonContact*>(m)) return "edge-polygon";
    if (dynamic_cast<pvChainAndCircleContact*>(m)) return "chain-circle";
    if (dynamic_cast<pvChainAndPolygonContact*>(m)) return "chain-polygon";
    return "unknown";
}

}  // namespace

TEST(ContactKinds, EveryShapePairGetsItsKindWithTheKindsFixtureOrder) {
    struct Case {
        const char* name;
        Kind first;        // created first (lower proxy id)
        Kind second;       // created second
        // When this is null the test stops after checking for an empty contact list, so the two
        // types below are not compared in those rows.
        const char* kind;  // nullptr: no contact
        pvShape::Type typeA;
        pvShape::Type typeB;
    } cases[] = {
        {"circle-circle", kCircle, kCircle, "circle", pvShape::e_circle, pvShape::e_circle},
        {"polygon then circle", kPolygon, kCircle, "polygon-circle", pvShape::e_polygon, pvShape::e_circle},
        {"circle then polygon", kCircle, kPolygon, "polygon-circle", pvShape::e_polygon, pvShape::e_circle},
        {"polygon-polygon", kPolygon, kPolygon, "polygon", pvShape::e_polygon, pvShape::e_polygon},
        {"edge then circle", kEdge, kCircle, "edge-circle", pvShape::e_edge, pvShape::e_circle},
        {"circle then edge", kCircle, kEdge, "edge-circle", pvShape::e_edge, pvShape::e_circle},
        {"edge then polygon", kEdge, kPolygon, "edge-polygon", pvShape::e_edge, pvShape::e_polygon},
        {"polygon then edge", kPolygon, kEdge, "edge-polygon", pvShape::e_edge, pvShape::e_polygon},
        {"chain then circle", kChain, kCircle, "chain-circle", pvShape::e_chain, pvShape::e_circle},
        {"circle then chain", kCircle, kChain, "chain-circle", pvShape::e_chain, pvShape::e_circle},
        {"chain then polygon", kChain, kPolygon, "chain-polygon", pvShape::e_chain, pvShape::e_polygon},
        {"polygon then chain", kPolygon, kChain, "chain-polygon", pvShape::e_chain, pvShape::e_polygon},
        {"edge-edge", kEdge, kEdge, nullptr, pvShape::e_edge, pvShape::e_edge},
        {"edge then chain", kEdge, kChain, nullptr, pvShape::e_edge, pvShape::e_chain},
        {"chain then edge", kChain, kEdge, nullptr, pvShape::e_chain, pvShape::e_edge},
        {"chain-chain", kChain, kChain, nullptr, pvShape::e_chain, pvShape::e_chain},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each pair runs with both bodies dynamic and with either one static, so the fixture order
        // is shown to follow the shape types and not the body types or the creation order.
        for (int staticSide = 0; staticSide < 3; ++staticSide) {
            SCOPED_TRACE(staticSide);
            // 0: both dynamic; 1: the first body static; 2: the second body static.
            pvWorld world(pvVec2(0.0f, 0.0f));
            pvBody* b1 =
                MakeBody(&world, staticSide == 1 ? pv_staticBody : pv_dynamicBody, pvVec2(0.0f, 0.0f));
            // The 0.1 offset keeps the centres of two circles apart, so the direction between them
            // is defined, while every pair that should touch still overlaps.
            pvBody* b2 =
                MakeBody(&world, staticSide == 2 ? pv_staticBody : pv_dynamicBody, pvVec2(0.0f, 0.1f));
            pvFixture* f1 = AddKind(b1, c.first);
            pvFixture* f2 = AddKind(b2, c.second);

            // With zero time the pair is found and its manifold is filled, but the bodies do not
            // push each other apart before the checks.
            world.Step(0.0f, 8, 3);

            if (c.kind == nullptr) {
                EXPECT_EQ(0, world.GetContactCount());
                EXPECT_EQ(nullptr, world.GetContactList());
                continue;
            }
            ASSERT_EQ(1, world.GetContactCount());
            pvContact* contact = world.GetContactList();
            ASSERT_NE(nullptr, contact);
            EXPECT_STREQ(c.kind, KindName(contact));
            EXPECT_EQ(c.typeA, contact->GetFixtureA()->GetType());
            EXPECT_EQ(c.typeB, contact->GetFixtureB()->GetType());
            // Either assignment passes here, because the two type checks above already fix the
            // order for mixed pairs. For two shapes of the same type the order is left open, and
            // this only ensures that both fixtures take part.
            EXPECT_TRUE((contact->GetFixtureA() == f1 && contact->GetFixtureB() == f2) ||
                        (contact->GetFixtureA() == f2 && contact->GetFixtureB() == f1));
            EXPECT_EQ(0, contact->GetChildIndexA());
            EXPECT_EQ(0, contact->GetChildIndexB());
            EXPECT_TRUE(contact->IsTouching());
            EXPECT_GT(contact->GetManifold()->pointCount, 0);

            // Both bodies list the contact, each edge pointing at the other body.
            ASSERT_NE(nullptr, b1->GetContactList());
            ASSERT_NE(nullptr, b2->GetContactList());
            // The world holds exactly one contact, so it must be the head of each body's list.
            EXPECT_EQ(contact, b1->GetContactList()->contact);
            EXPECT_EQ(contact, b2->GetContactList()->contact);
            EXPECT_EQ(b2, b1->GetContactList()->other);
            EXPECT_EQ(b1, b2->GetContactList()->other);
        }
    }
}

// Four vertices make three segments: 0 from -3 to -1, 1 from -1 to 1 and 2 from 1 to 3. The index
// of the segment must appear as child index A, because the chain is fixture A, while the box has
// only child 0.
TEST(ContactKinds, ChainContactsKeepTheSegmentIndexOnTheChainSide) {
    pvWorld world(pvVec2(0.0f, 0.0f));
    pvBody* ground = MakeBody(&world, pv_staticBody, pvVec2(0.0f, 0.0f));
    pvFixture* chain =
        AddChain(ground, {pvVec2(-3.0f, 0.0f), pvVec2(-1.0f, 0.0f), pvVec2(1.0f, 0.0f), pvVec2(3.0f, 0.0f)});
    // The box spans 0.5 to 1.5 in x, so it covers the joint at 1 and stays 1.5 away from the end
    // of segment 0. Its bottom lies at 0.4 - 0.5 = -0.1, below the chain line, so it overlaps both
    // segments.
    pvBody* box = MakeBody(&world, pv_dynamicBody, pvVec2(1.0f, 0.4f));
    pvFixture* boxFixture = AddBox(box, 0.5f, 0.5f);

    world.Step(0.0f, 8, 3);

    // The box straddles the joint of segments 1 and 2; segment 0 is out of reach.
    std::vector<int32> segments;
    for (pvContact* c = world.GetContactList(); c; c = c->GetNext()) {
        EXPECT_EQ(chain, c->GetFixtureA());
        EXPECT_EQ(boxFixture, c->GetFixtureB());
        EXPECT_EQ(0, c->GetChildIndexB());
        EXPECT_STREQ("chain-polygon", KindName(c));
        segments.push_back(c->GetChildIndexA());
    }
    // The order of the contact list is not what this test checks, so the indices are sorted before
    // comparing.
    std::sort(segments.begin(), segments.end());
    EXPECT_EQ((std::vector<int32>{1, 2}), segments);
}

TEST(ContactManager, RejectsPairsTheBodiesOrTheFilterForbid) {
    struct Case {
        const char* name;
        pvBodyType typeA, typeB;
        // Puts both fixtures on the first body; typeB is then ignored.
        bool sameBody;
        // Without a shared group, each category must meet the other side's mask. 0xFFFD lacks the
        // bit of value 2, so A refuses B's category 2; 0xFFFE lacks the bit of value 1, so B
        // refuses A's category 1. One refusal is enough.
        uint16 categoryA, maskA, categoryB, maskB;
        // Equal non-zero groups decide alone: -3 with -3 rejects despite full masks, and 4 with 4
        // accepts despite masks of 0. Groups -3 and -4 are both negative but differ, so the masks
        // decide.
        int16 groupA, groupB;
        bool expectContact;
    } cases[] = {
        {"dynamic-dynamic", pv_dynamicBody, pv_dynamicBody, false, 1, 0xFFFF, 1, 0xFFFF, 0, 0, true},
        {"dynamic-static", pv_dynamicBody, pv_staticBody, false, 1, 0xFFFF, 1, 0xFFFF, 0, 0, true},
        {"kinematic-dynamic", pv_kinematicBody, pv_dynamicBody, false, 1, 0xFFFF, 1, 0xFFFF, 0, 0, true},
        {"static-static", pv_staticBody, pv_staticBody, false, 1, 0xFFFF, 1, 0xFFFF, 0, 0, false},
        {"kinematic-static", pv_kinematicBody, pv_staticBody, false, 1, 0xFFFF, 1, 0xFFFF, 0, 0, false},
        {"kinematic-kinematic", pv_kinematicBody, pv_kinematicBody, false, 1, 0xFFFF, 1, 0xFFFF, 0, 0, false},
        {"two fixtures of one body", pv_dynamicBody, pv_dynamicBody, true, 1, 0xFFFF, 1, 0xFFFF, 0, 0, false},
        {"mask of A rejects B", pv_dynamicBody, pv_dynamicBody, false, 1, 0xFFFD, 2, 0xFFFF, 0, 0, false},
        {"mask of B rejects A", pv_dynamicBody, pv_dynamicBody, false, 1, 0xFFFF, 2, 0xFFFE, 0, 0, false},
        {"shared negative group", pv_dynamicBody, pv_dynamicBody, false, 1, 0xFFFF, 1, 0xFFFF, -3, -3, false},
        {"shared positive group beats masks", pv_dynamicBody, pv_dynamicBody, false, 1, 0, 1, 0, 4, 4, true},
        {"different groups use masks", pv_dynamicBody, pv_dynamicBody, false, 1, 0xFFFF, 1, 0xFFFF, -3, -4,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pvWorld world(pvVec2(0.0f, 0.0f));
        pvBody* a = MakeBody(&world, c.typeA, pvVec2(0.0f, 0.0f));
        // Two boxes of half width 0.5 set 0.3 apart overlap by 0.7, so a missing contact can only
        // come from the body types or the filter.
        pvBody* b = c.sameBody ? a : MakeBody(&world, c.typeB, pvVec2(0.3f, 0.0f));
        pvPolygonShape box;
        box.SetAsBox(0.5f, 0.5f);
        pvFixtureDef fd;
        fd.shape = &box;
        fd.density = 1.0f;
        fd.filter.categoryBits = c.categoryA;
        fd.filter.maskBits = c.maskA;
        fd.filter.groupIndex = c.groupA;
        // One definition serves both fixtures. Its three filter fields must be rewritten between
        // the two calls, while shape and density carry over.
        a->CreateFixture(&fd);
        fd.filter.categoryBits = c.categoryB;
        fd.filter.maskBits = c.maskB;
        fd.filter.groupIndex = c.groupB;
        b->CreateFixture(&fd);

        world.Step(kHz60, 8, 3);
        EXPECT_EQ(c.expectContact ? 1 : 0, world.GetContactCount());
    }
}

TEST(ContactManager, NullFilterLetsFilteredPairsCollide) {
    pvWorld world(pvVec2(0.0f, 0.0f));
    world.SetContactFilter(nullptr);
    pvBody* a = MakeBody(&world, pv_dynamicBody, pvVec2(0.0f, 0.0f));
    pvBody* b = MakeBody(&world, pv_dynamicBody, pvVec2(0.3f, 0.0f));
    pvPolygonShape box;
    box.SetAsBox(0.5f, 0.5f);
    pvFixtureDef fd;
    fd.shape = &box;
    // A shared negative group is rejected by the default filter, as the table above shows with -3.
    // The contact expected below therefore depends on the null filter.
    fd.filter.groupIndex = -1;
    a->CreateFixture(&fd);
    b->CreateFixture(&fd);

    world.Step(0.0f, 8, 3);
    EXPECT_EQ(1, world.GetContactCount());
}

TEST(ContactManager, RefilteringDestroysAContactTheFilterNowRejects) {
    pvWorld world(pvVec2(0.0f, 0.0f));
    pvBody* a = MakeBody(&world, pv_dynamicBody, pvVec2(0.0f, 0.0f));
    pvBody* b = MakeBody(&world, pv_dynamicBody, pvVec2(0.3f, 0.0f));
    AddBox(a, 0.5f, 0.5f);
    pvFixture* fb = AddBox(b, 0.5f, 0.5f);
    EventLog log;
    world.SetContactListener(&log);

    world.Step(0.0f, 8, 3);
    ASSERT_EQ(1, world.GetContactCount());
    ASSERT_EQ(1, log.Count('B'));

    pvFilter filter = fb->GetFilterData();
    // Both fixtures need the same negative group. After this first change alone the groups would
    // differ, and the decision would fall back to the masks.
    filter.groupIndex = -2;
    fb->SetFilterData(filter);
    pvFilter filterA = a->GetFixtureList()->GetFilterData();
    filterA.groupIndex = -2;
    a->GetFixtureList()->SetFilterData(filterA);

    world.Step(0.0f, 8, 3);
    EXPECT_EQ(0, world.GetContactCount());
    // The pair was touching when it was rejected, so its removal must be reported just like a
    // separation. The boxes themselves never moved apart.
    EXPECT_EQ(1, log.Count('E'));
}

// Traced for the first row: sqrt(0.2 * 0.8) = 0.4 for friction and max(0.1, 0.5) = 0.5 for
// restitution. A frictionless side gives sqrt(0 * 0.9) = 0, so it makes the whole contact
// frictionless.
TEST(ContactMaterial, FrictionIsTheGeometricMeanAndRestitutionTheLarger) {
    struct Case {
        const char* name;
        float32 frictionA, frictionB, restitutionA, restitutionB;
        float32 friction, restitution;
    } cases[] = {
        {"0.2 and 0.8", 0.2f, 0.8f, 0.1f, 0.5f, 0.4f, 0.5f},
        {"equal", 0.6f, 0.6f, 0.3f, 0.3f, 0.6f, 0.3f},
        {"frictionless side", 0.0f, 0.9f, 0.0f, 0.0f, 0.0f, 0.0f},
        {"larger restitution on A", 1.0f, 0.25f, 0.9f, 0.2f, 0.5f, 0.9f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pvWorld world(pvVec2(0.0f, 0.0f));
        pvBody* a = MakeBody(&world, pv_dynamicBody, pvVec2(0.0f, 0.0f));
        pvBody* b = MakeBody(&world, pv_dynamicBody, pvVec2(0.3f, 0.0f));
        Material ma, mb;
        ma.friction = c.frictionA;
        ma.restitution = c.restitutionA;
        mb.friction = c.frictionB;
        mb.restitution = c.restitutionB;
        pvFixture* fa = AddBox(a, 0.5f, 0.5f, ma);
        AddCircle(b, 0.5f, mb);
        world.Step(0.0f, 8, 3);

        pvContact* contact = world.GetContactList();
        ASSERT_NE(nullptr, contact);
        // Friction goes through a square root and gets a small tolerance; restitution is just one
        // of the two inputs.
        EXPECT_NEAR(c.friction, contact->GetFriction(), 1e-6f);
        EXPECT_FLOAT_EQ(c.restitution, contact->GetRestitution());

        // The mix is taken once, when the contact is made.
        fa->SetFriction(0.0f);
        // Mixing again would raise restitution to 1 in every row and drop friction to 0, so a
        // repeated mix could not go unnoticed.
        fa->SetRestitution(1.0f);
        world.Step(kHz60, 8, 3);
        // The same pointer must still be listed, because a contact made anew would rightly take
        // the changed materials and spoil the comparison.
        ASSERT_EQ(contact, world.GetContactList());
        EXPECT_NEAR(c.friction, contact->GetFriction(), 1e-6f);
        EXPECT_FLOAT_EQ(c.restitution, contact->GetRestitution());
    }
}

TEST(ContactEvents, BeginOnceThenPreAndPostSolveEveryTouchingStepThenEndOnSeparation) {
    pvWorld world(pvVec2(0.0f, -10.0f));
    EventLog log;
    world.SetContactListener(&log);
    MakeGroundBox(&world);
    pvBody* box = MakeBody(&world, pv_dynamicBody, pvVec2(0.0f, 2.0f));
    AddBox(box, 0.5f, 0.5f);
    // A sleeping pair is frozen and hears nothing; keep it awake.
    box->SetSleepingAllowed(false);

    int32 touchingSteps = 0;
    for (int i = 0; i < 120; ++i) {
        // Events past this index belong to the current step, so the log can keep growing for the
        // totals checked after the loop.
        size_t before = log.events.size();
        world.Step(kHz60, 8, 3);
        int32 pre = 0, post = 0;
        for (size_t k = before; k < log.events.size(); ++k) {
            pre += log.events[k].kind == 'P' ? 1 : 0;
            post += log.events[k].kind == 'S' ? 1 : 0;
            if (log.events[k].kind == 'P') {
                EXPECT_GT(log.events[k].pointCount, 0);
            }
        }
        if (CountTouching(&world) > 0) {
            ++touchingSteps;
            // These are lower bounds because a continuous impact can update and solve the same
            // contact again within one step.
            EXPECT_GE(pre, 1) << "step " << i;
            EXPECT_GE(post, 1) << "step " << i;
        }
    }
    // The box bottom starts 1.5 above the ground and lands after about sqrt(2 * 1.5 / 10) = 0.55
    // s, or 33 steps. Some 87 of the 120 steps remain for touching, well above the limit.
    EXPECT_GT(touchingSteps, 60);
    EXPECT_EQ(1, log.Count('B'));
    EXPECT_EQ(0, log.Count('E'));
    ASSERT_EQ('B', log.events.front().kind);

    // Lift the box far away: the boxes no longer overlap, the contact dies and reports its end.
    box->SetTransform(pvVec2(0.0f, 20.0f), 0.0f);
    // Cleared after the move, so the end event must come from the step and not from SetTransform.
    log.Clear();
    world.Step(kHz60, 8, 3);
    EXPECT_EQ("E", log.Kinds());
    EXPECT_EQ(0, world.GetContactCount());
}

TEST(ContactEvents, ShapesApartWithinTheFatBoxesKeepAContactWithoutPoints) {
    pvWorld world(pvVec2(0.0f, 0.0f));
    EventLog log;
    world.SetContactListener(&log);
    MakeGroundBox(&world);
    pvBody* box = MakeBody(&world, pv_dynamicBody, pvVec2(0.0f, 0.5f));
    AddBox(box, 0.5f, 0.5f);

    world.Step(0.0f, 8, 3);
    // Zero time leaves nothing to solve, so pre-solve is heard but post-solve is not.
    ASSERT_EQ("BP", log.Kinds());
    pvContact* contact = world.GetContactList();
    ASSERT_NE(nullptr, contact);

    // 5 cm up: beyond the skins, inside the fat boxes' margin.
    box->SetTransform(pvVec2(0.0f, 0.55f), 0.0f);
    log.Clear();
    world.Step(0.0f, 8, 3);
    EXPECT_EQ("E", log.Kinds());
    // The same pointer shows that the contact outlived the end of touching: an end event does not
    // mean the contact is gone, only that it lost its points.
    ASSERT_EQ(contact, world.GetContactList());
    EXPECT_FALSE(contact->IsTouching());
    EXPECT_EQ(0, contact->GetManifold()->pointCount);

    // Further steps apart report nothing more; destroying the untouching contact reports nothing.
    log.Clear();
    world.Step(0.0f, 8, 3);
    // Far enough for the fat boxes to part, so this step removes the contact. Its end was already
    // reported when touching stopped, and a second report would break the pairing of begin and
    // end.
    box->SetTransform(pvVec2(0.0f, 10.0f), 0.0f);
    world.Step(0.0f, 8, 3);
    EXPECT_EQ("", log.Kinds());
    EXPECT_EQ(0, world.GetContactCount());
}

TEST(ContactEvents, DestroyingATouchingContactReportsEndWhileTheContactIsAlive) {
    struct Case {
        const char* name;
        bool destroyFixture;  // else the whole body
    } cases[] = {{"destroy body", false}, {"destroy fixture", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pvWorld world(pvVec2(0.0f, 0.0f));
        EventLog log;
        world.SetContactListener(&log);
        MakeGroundBox(&world);
        pvBody* box = MakeBody(&world, pv_dynamicBody, pvVec2(0.0f, 0.5f));
        pvFixture* f = AddBox(box, 0.5f, 0.5f);
        world.Step(0.0f, 8, 3);
        ASSERT_EQ(1, CountTouching(&world));

        // No step follows, so the end event must be raised inside the destroy call itself.
        log.Clear();
        if (c.destroyFixture) {
            box->DestroyFixture(f);
        } else {
            world.DestroyBody(box);
        }
        // The listener read the contact's manifold; under the sanitizer a freed contact would fail here.
        EXPECT_EQ("E", log.Kinds());
        EXPECT_EQ(0, world.GetContactCount());
    }
}

TEST(ContactEvents, ContactsAreUpdatedInContactListOrder) {
    pvWorld world(pvVec2(0.0f, 0.0f));
    EventLog log;
    world.SetContactListener(&log);
    MakeGroundBox(&world);
    for (int i = 0; i < 6; ++i) {
        // Bodies stand 2 apart and are 1 wide, so they touch the ground but not each other, which
        // gives six contacts. Circles alternate with boxes so that updating grouped by contact
        // kind would show up as a different order.
        pvBody* b = MakeBody(&world, pv_dynamicBody, pvVec2(-5.0f + 2.0f * i, 0.5f));
        if (i % 2) {
            AddCircle(b, 0.5f);
        } else {
            AddBox(b, 0.5f, 0.5f);
        }
    }
    world.Step(0.0f, 8, 3);

    std::vector<pvContact*> listOrder;
    for (pvContact* c = world.GetContactList(); c; c = c->GetNext()) {
        listOrder.push_back(c);
    }
    std::vector<pvContact*> beginOrder;
    for (const EventLog::Event& e : log.events) {
        if (e.kind == 'B') {
            beginOrder.push_back(e.contact);
        }
    }
    ASSERT_EQ(6u, listOrder.size());
    // Each contact logs its begin when it is updated, so equal pointer sequences prove that
    // updates follow the list.
    EXPECT_EQ(listOrder, beginOrder);
}

TEST(ContactEvents, ContactDisabledInPreSolveIsNotSolvedAndIsEnabledAgainByTheNextUpdate) {
    pvWorld world(pvVec2(0.0f, -10.0f));
    EventLog log;
    // The log switches off each contact it hears about in pre-solve. This has to be repeated every
    // step, because each update enables the contact again before calling the listener.
    log.disableAll = true;
    world.SetContactListener(&log);
    MakeGroundBox(&world);
    pvBody* box = MakeBody(&world, pv_dynamicBody, pvVec2(0.0f, 0.5f));
    AddBox(box, 0.5f, 0.5f);

    // Never solved, the box falls as if there were no ground.
    for (int i = 0; i < 30; ++i) {
        world.Step(kHz60, 8, 3);
    }
    EXPECT_LT(box->GetPosition().y, 0.0f);
    // Free fall for 30 steps of 1/60 s gives -10 * 0.5 = -5, and the box sinks about 1.3 from 0.5
    // to roughly -0.8. Any support from the ground would leave it slower than the limit.
    EXPECT_LT(box->GetLinearVelocity().y, -4.9f);
    ASSERT_NE(nullptr, world.GetContactList());
    // The last pre-solve cleared the flag and no update has run since, so it can still be read
    // after the step.
    EXPECT_FALSE(world.GetContactList()->IsEnabled());

    log.disableAll = false;
    world.Step(kHz60, 8, 3);
    ASSERT_NE(nullptr, world.GetContactList());
    EXPECT_TRUE(world.GetContactList()->IsEnabled());
}

TEST(ContactEvents, TangentSpeedSetInPreSolveCarriesABoxLikeAConveyor) {
    pvWorld world(pvVec2(0.0f, -10.0f));
    EventLog log;
    // The log writes this speed into the contact during pre-solve, before the solver uses it.
    log.tangentSpeed = 2.0f;
    world.SetContactListener(&log);
    Material m;
    m.friction = 0.8f;
    pvBody* ground = MakeGroundBox(&world, 40.0f, m);
    pvBody* box = MakeBody(&world, pv_dynamicBody, pvVec2(0.0f, 0.5f));
    AddBox(box, 0.5f, 0.5f, m);

    for (int i = 0; i < 120; ++i) {
        world.Step(kHz60, 8, 3);
    }
    pvContact* contact = world.GetContactList();
    ASSERT_NE(nullptr, contact);
    // Ground is fixture A, so the surface moves along the tangent (n.y, -n.x) = (1, 0).
    ASSERT_EQ(ground, contact->GetFixtureA()->GetBody());
    // Friction mixes to sqrt(0.8 * 0.8) = 0.8 and can accelerate the box by 0.8 * 10 = 8 per
    // second. It reaches 2 after about 0.25 s, or 15 steps, long before the 120 are over.
    EXPECT_NEAR(2.0f, box->GetLinearVelocity().x, 0.01f);
    EXPECT_EQ(2.0f, contact->GetTangentSpeed());
}

TEST(ContactSensors, SensorsReportOverlapWithoutPointsPreSolveOrResponse) {
    struct Case {
        const char* name;
        bool sensorOnWall;
        bool circleMover;
    } cases[] = {
        {"static sensor, circle passes", true, true},
        {"static sensor, box passes", true, false},
        {"sensor circle passes a solid wall", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pvWorld world(pvVec2(0.0f, 0.0f));
        EventLog log;
        world.SetContactListener(&log);
        Material wallMaterial, moverMaterial;
        wallMaterial.isSensor = c.sensorOnWall;
        // Exactly one side is a sensor in each case, so the other stays solid and one sensor alone
        // must suppress the response.
        moverMaterial.isSensor = !c.sensorOnWall;
        pvBody* wall = MakeBody(&world, pv_staticBody, pvVec2(0.0f, 0.0f));
        AddBox(wall, 1.0f, 1.0f, wallMaterial);
        pvBody* mover = MakeBody(&world, pv_dynamicBody, pvVec2(-3.0f, 0.0f));
        if (c.circleMover) {
            AddCircle(mover, 0.25f, moverMaterial);
        } else {
            AddBox(mover, 0.25f, 0.25f, moverMaterial);
        }
        // The mover overlaps the wall while its centre is between -1.25 and 1.25, from about 0.58
        // s to 1.42 s. The run lasts 2 s and ends near x = 3, so both the begin and the end fall
        // inside it.
        mover->SetLinearVelocity(pvVec2(3.0f, 0.0f));

        for (int i = 0; i < 120; ++i) {
            world.Step(kHz60, 8, 3);
            for (pvContact* contact = world.GetContactList(); contact; contact = contact->GetNext()) {
                EXPECT_EQ(0, contact->GetManifold()->pointCount);
            }
        }
        EXPECT_EQ("BE", log.Kinds());
        // Compared exactly, since even a tiny contact impulse would change the speed.
        EXPECT_EQ(3.0f, mover->GetLinearVelocity().x);
        EXPECT_GT(mover->GetPosition().x, 2.0f);
    }
}

TEST(ContactSensors, OverlapChangesOfASensorDoNotWakeASleepingBody) {
    pvWorld world(pvVec2(0.0f, 0.0f));
    EventLog log;
    world.SetContactListener(&log);
    pvBody* sleeper = MakeBody(&world, pv_dynamicBody, pvVec2(0.0f, 0.0f));
    AddBox(sleeper, 0.5f, 0.5f);
    pvBody* scanner = MakeBody(&world, pv_kinematicBody, pvVec2(-2.0f, 0.0f));
    Material sensor;
    sensor.isSensor = true;
    AddBox(scanner, 0.5f, 0.5f, sensor);
    scanner->SetLinearVelocity(pvVec2(1.0f, 0.0f));

    // Creating the contact wakes both bodies; put the sleeper back to sleep once it exists.
    int steps = 0;
    // The contact appears once the fat boxes meet, a little before the shapes do at scanner x =
    // -1, which is 1 s into the run. The limit of 120 steps ends the loop if no contact is ever
    // made.
    while (world.GetContactCount() == 0 && steps < 120) {
        world.Step(kHz60, 8, 3);
        ++steps;
    }
    ASSERT_EQ(1, world.GetContactCount());
    // Touching must not have begun yet, or the begin event would fall before the body is put to
    // sleep and go untested.
    ASSERT_EQ("", log.Kinds());
    sleeper->SetAwake(false);

    // Four more seconds at speed 1 carry the scanner past x = 1, where the overlap ends, so both
    // changes happen while the body sleeps.
    for (int i = 0; i < 240; ++i) {
        world.Step(kHz60, 8, 3);
        EXPECT_FALSE(sleeper->IsAwake()) << "step " << i;
    }
    EXPECT_EQ("BE", log.Kinds());
    EXPECT_EQ(0.0f, sleeper->GetPosition().x);
}

namespace {

// Turns a sensor into a solid fixture from inside BeginContact, while the world is stepping.
class SensorSwitcher : public pvContactListener {
public:
    void BeginContact(pvContact* contact) override {
        // Either side may be the sensor, because the fixture order depends on the shape types. The
        // change stays on the fixture, so later contacts find it solid.
        if (contact->GetFixtureA()->IsSensor()) {
            contact->GetFixtureA()->SetSensor(false);
        }
        if (contact->GetFixtureB()->IsSensor()) {
            contact->GetFixtureB()->SetSensor(false);
        }
    }
};

// The world is given the address of the scene's own listener, so a scene must stay where it was
// built and must not be copied. Two scenes share nothing, which lets them be stepped side by side.
struct SensorScene {
    pvWorld world{pvVec2(0.0f, -10.0f)};
    SensorSwitcher listener;
    pvBody* ball = nullptr;

    SensorScene() {
        world.SetContactListener(&listener);
        pvBodyDef groundDef;
        pvBody* ground = world.CreateBody(&groundDef);
        pvPolygonShape box;
        box.SetAsBox(5.0f, 0.5f);
        pvFixtureDef sensorDef;
        sensorDef.shape = &box;
        sensorDef.isSensor = true;
        ground->CreateFixture(&sensorDef);

        pvBodyDef ballDef;
        ballDef.type = pv_dynamicBody;
        // The ground's top is at 0.5 and the ball's radius is 0.5, so the ball starts 0.2 above
        // contact and should come to rest near y = 1.0.
        ballDef.position.Set(0.3f, 1.2f);
        ball = world.CreateBody(&ballDef);
        pvCircleShape circle;
        circle.m_radius = 0.5f;
        ball->CreateFixture(&circle, 1.0f);
    }
};

}  // namespace

// Guards the island search against a touching contact without points: a sensor switched
// off inside BeginContact left one, and the solver read an unset manifold.
TEST(ContactEvents, SensorSwitchedOffInBeginContactStepsDeterministically) {
    // Both scenes are built alike and get the same steps, so any difference must come from
    // something other than their inputs, such as memory that was never set.
    SensorScene a, b;
    for (int32 i = 0; i < 120; ++i) {
        a.world.Step(1.0f / 60.0f, 8, 3);
        b.world.Step(1.0f / 60.0f, 8, 3);
        // Compared without tolerance at every step, so the first step that differs is the one
        // reported.
        ASSERT_EQ(a.ball->GetPosition(), b.ball->GetPosition()) << "step " << i;
        ASSERT_EQ(a.ball->GetLinearVelocity(), b.ball->GetLinearVelocity()) << "step " << i;
    }
    // Once solid, the ground holds the ball up.
    EXPECT_GT(a.ball->GetPosition().y, 0.9f);
    EXPECT_TRUE(std::isfinite(a.ball->GetPosition().y));
}
