// The default contact filter and how the world applies filters to pairs.
#include <gtest/gtest.h>

#include "collision/shapes/pvPolygonShape.h"
#include "dynamics/contacts/pvContact.h"
#include "dynamics/pvBody.h"
#include "dynamics/pvFixture.h"
#include "dynamics/pvWorld.h"
#include "dynamics/pvWorldCallbacks.h"

namespace {

// One row of the rule table. Two tests read the same rows: one asks the filter object directly,
// the other runs a world step, so a new row is checked at both levels. The expected answer holds
// for the pair in either order.
struct FilterCase {
    const char* name;
    pvFilter a, b;
    bool collide;
};

pvFilter MakeFilter(uint16 category, uint16 mask, int16 group) {
    pvFilter f;
    f.categoryBits = category;
    f.maskBits = mask;
    f.groupIndex = group;
    return f;
}

// An equal, non-zero group decides alone: group 3 collides although both masks are zero, and group
// -2 refuses although both masks are full. In the remaining rows each mask must accept the other's
// category. With A's mask 0xFFFD and B's category 0x0002 the AND is 0, so the pair is refused even
// though B's mask accepts A.
const FilterCase kFilterCases[] = {
    {"defaults collide", pvFilter(), pvFilter(), true},
    {"shared positive group overrides masks", MakeFilter(0x0002, 0x0000, 3), MakeFilter(0x0004, 0x0000, 3), true},
    {"shared negative group overrides masks", MakeFilter(0x0001, 0xFFFF, -2), MakeFilter(0x0001, 0xFFFF, -2),
     false},
    {"different negative groups use masks", MakeFilter(0x0001, 0xFFFF, -2), MakeFilter(0x0001, 0xFFFF, -3), true},
    {"negative and zero group use masks", MakeFilter(0x0001, 0xFFFF, -2), MakeFilter(0x0001, 0xFFFF, 0), true},
    {"A's mask rejects B's category", MakeFilter(0x0001, 0xFFFD, 0), MakeFilter(0x0002, 0xFFFF, 0), false},
    {"B's mask rejects A's category", MakeFilter(0x0001, 0xFFFF, 0), MakeFilter(0x0002, 0xFFFE, 0), false},
    {"masks accept each other", MakeFilter(0x0001, 0x0002, 0), MakeFilter(0x0002, 0x0001, 0), true},
    {"top category bit", MakeFilter(0x8000, 0xFFFF, 0), MakeFilter(0x0001, 0x8000, 0), true},
    {"zero category never collides", MakeFilter(0x0000, 0xFFFF, 0), MakeFilter(0x0001, 0xFFFF, 0), false},
    {"different positive groups use masks", MakeFilter(0x0001, 0x0000, 1), MakeFilter(0x0001, 0x0000, 2),
     false},
};

// The box has half-extents of 1, so it is 2 by 2 and centred on the body. Tests that put bodies at
// x = 0 and x = 1 rely on this to get overlapping boxes.
pvFixture* AddBox(pvBody* body, const pvFilter& filter) {
    pvPolygonShape box;
    box.SetAsBox(1.0f, 1.0f);
    pvFixtureDef fd;
    fd.shape = &box;
    fd.density = 1.0f;
    fd.filter = filter;
    return body->CreateFixture(&fd);
}

pvBody* MakeBody(pvWorld* world, pvBodyType type, const pvVec2& position) {
    pvBodyDef bd;
    bd.type = type;
    bd.position = position;
    return world->CreateBody(&bd);
}

}  // namespace

// Both fixtures sit on one body and the world is never stepped: the body is only there to own
// fixtures, and the filter is called directly.
TEST(ContactFilter, DefaultRuleTable) {
    pvWorld world(pvVec2(0.0f, 0.0f));
    pvBody* body = MakeBody(&world, pv_dynamicBody, pvVec2(0.0f, 0.0f));
    for (const FilterCase& c : kFilterCases) {
        SCOPED_TRACE(c.name);
        pvFixture* fa = AddBox(body, c.a);
        pvFixture* fb = AddBox(body, c.b);
        // The rule is symmetric.
        EXPECT_EQ(pv_defaultFilter.ShouldCollide(fa, fb), c.collide);
        EXPECT_EQ(pv_defaultFilter.ShouldCollide(fb, fa), c.collide);
        // Removing both fixtures leaves the body empty for the next row.
        body->DestroyFixture(fa);
        body->DestroyFixture(fb);
    }
}

// The boxes span -1 to 1 and 0 to 2 in x, so they overlap and only the filter can prevent a
// contact. A fresh world for each row keeps contacts of one row out of the count of the next.
TEST(ContactFilter, WorldPairsOnlyWhatTheDefaultFilterAccepts) {
    for (const FilterCase& c : kFilterCases) {
        SCOPED_TRACE(c.name);
        pvWorld world(pvVec2(0.0f, 0.0f));
        pvBody* a = MakeBody(&world, pv_dynamicBody, pvVec2(0.0f, 0.0f));
        pvBody* b = MakeBody(&world, pv_dynamicBody, pvVec2(1.0f, 0.0f));
        AddBox(a, c.a);
        AddBox(b, c.b);
        // A step of zero length is enough to find the pair, and it leaves the bodies where they
        // were put.
        world.Step(0.0f, 8, 3);
        EXPECT_EQ(world.GetContactCount(), c.collide ? 1 : 0);
    }
}

// Both boxes share group -1, which the default rule refuses. The single contact with a null filter
// therefore shows that no rule was applied at all.
TEST(ContactFilter, NullFilterLetsEveryPairCollideAndACustomFilterDecides) {
    // Counts its calls so that the test can tell a refusal from a pair that was never offered.
    struct Never : pvContactFilter {
        bool ShouldCollide(pvFixture*, pvFixture*) override {
            ++calls;
            return false;
        }
        int calls = 0;
    } never;
    struct Case {
        const char* name;
        pvContactFilter* filter;
        int32 contacts;
    } cases[] = {
        {"null filter ignores even a shared negative group", nullptr, 1},
        {"custom filter refuses", &never, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pvWorld world(pvVec2(0.0f, 0.0f));
        world.SetContactFilter(c.filter);
        pvBody* a = MakeBody(&world, pv_dynamicBody, pvVec2(0.0f, 0.0f));
        pvBody* b = MakeBody(&world, pv_dynamicBody, pvVec2(1.0f, 0.0f));
        AddBox(a, MakeFilter(0x0001, 0xFFFF, -1));
        AddBox(b, MakeFilter(0x0001, 0xFFFF, -1));
        world.Step(0.0f, 8, 3);
        EXPECT_EQ(world.GetContactCount(), c.contacts);
    }
    // Without this check, zero contacts would also pass if the world had never consulted the
    // filter.
    EXPECT_GT(never.calls, 0);
}

// The boxes overlap and carry default filters, which accept each other, so the body types alone
// decide the count. At least one of the two bodies must be dynamic.
TEST(ContactFilter, TwoNonDynamicBodiesNeverPair) {
    struct Case {
        const char* name;
        pvBodyType a, b;
        int32 contacts;
    } cases[] = {
        {"static-static", pv_staticBody, pv_staticBody, 0},
        {"static-kinematic", pv_staticBody, pv_kinematicBody, 0},
        {"kinematic-kinematic", pv_kinematicBody, pv_kinematicBody, 0},
        {"kinematic-dynamic", pv_kinematicBody, pv_dynamicBody, 1},
        {"static-dynamic", pv_staticBody, pv_dynamicBody, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pvWorld world(pvVec2(0.0f, 0.0f));
        AddBox(MakeBody(&world, c.a, pvVec2(0.0f, 0.0f)), pvFilter());
        AddBox(MakeBody(&world, c.b, pvVec2(1.0f, 0.0f)), pvFilter());
        world.Step(0.0f, 8, 3);
        EXPECT_EQ(world.GetContactCount(), c.contacts);
    }
}

TEST(ContactFilter, ChangingTheFilterDropsOrRestoresThePairAtTheNextStep) {
    pvWorld world(pvVec2(0.0f, 0.0f));
    pvBody* a = MakeBody(&world, pv_dynamicBody, pvVec2(0.0f, 0.0f));
    pvBody* b = MakeBody(&world, pv_dynamicBody, pvVec2(1.0f, 0.0f));
    AddBox(a, pvFilter());
    pvFixture* fb = AddBox(b, pvFilter());
    world.Step(0.0f, 8, 3);
    ASSERT_EQ(world.GetContactCount(), 1);

    // The contact is only flagged now; the next collide pass destroys it.
    fb->SetFilterData(MakeFilter(0x0002, 0xFFFE, 0));
    EXPECT_EQ(world.GetContactCount(), 1);
    // The new filter can be read back at once, while the contact made under the old one still
    // exists.
    EXPECT_EQ(fb->GetFilterData().categoryBits, 0x0002);
    world.Step(0.0f, 8, 3);
    EXPECT_EQ(world.GetContactCount(), 0);

    // Restoring the filter lets the broad-phase pair the proxies again although nothing moved.
    fb->SetFilterData(pvFilter());
    world.Step(1.0f / 60.0f, 8, 3);
    EXPECT_EQ(world.GetContactCount(), 1);
}
