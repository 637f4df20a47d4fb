// The contact manager's lookup of existing contacts by proxy pair, and the island search's
// walk over touching contacts, stay in step with the contacts themselves while fixtures and
// bodies come and go, switch activity and type, and are refiltered: checked against
// brute-force walks of the world's contacts, proxies and body contact lists.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "collision/shapes/pvChainShape.h"
#include "collision/shapes/pvCircleShape.h"
#include "collision/shapes/pvEdgeShape.h"
#include "collision/shapes/pvPolygonShape.h"
#include "dynamics/contacts/pvContact.h"
#include "dynamics/pvBody.h"
#include "dynamics/pvFixture.h"
#include "dynamics/pvWorld.h"

namespace {

typedef std::pair<int32, int32> IdPair;

IdPair Ordered(int32 a, int32 b) { return IdPair(std::min(a, b), std::max(a, b)); }

struct AllProxies {
    std::vector<int32> ids;
    bool QueryCallback(int32 proxyId) {
        ids.push_back(proxyId);
        return true;
    }
};

// Walks everything the hard way: the live proxies of the broad-phase, the world's contact
// list and every body's contact edges. Each contact joins two live proxies, no proxy pair has
// two contacts, the bodies' edges hold exactly the world's contacts, and the lookup answers
// yes for exactly the pairs of live proxies that have a contact.
void ExpectLookupMatchesContacts(const pvWorld& world) {
    const pvContactManager& manager = world.GetContactManager();
    const pvBroadPhase& broadPhase = manager.m_broadPhase;

    pvAABB everywhere;
    everywhere.lowerBound.Set(-1e6f, -1e6f);
    everywhere.upperBound.Set(1e6f, 1e6f);
    AllProxies all;
    broadPhase.Query(&all, everywhere);
    ASSERT_EQ(static_cast<int32>(all.ids.size()), broadPhase.GetProxyCount());

    std::map<std::pair<const pvFixture*, int32>, int32> idOf;
    for (int32 id : all.ids) {
        const pvFixtureProxy* proxy = static_cast<const pvFixtureProxy*>(broadPhase.GetUserData(id));
        ASSERT_EQ(proxy->proxyId, id);
        idOf[std::make_pair(static_cast<const pvFixture*>(proxy->fixture), proxy->childIndex)] = id;
    }

    std::set<IdPair> contactPairs;
    std::set<const pvContact*> listed;
    for (const pvContact* c = world.GetContactList(); c; c = c->GetNext()) {
        auto a = idOf.find(std::make_pair(c->GetFixtureA(), c->GetChildIndexA()));
        auto b = idOf.find(std::make_pair(c->GetFixtureB(), c->GetChildIndexB()));
        ASSERT_TRUE(a != idOf.end() && b != idOf.end()) << "a contact outlived a proxy";
        ASSERT_TRUE(contactPairs.insert(Ordered(a->second, b->second)).second) << "two contacts for one pair";
        listed.insert(c);
    }
    ASSERT_EQ(static_cast<int32>(listed.size()), world.GetContactCount());

    std::multiset<const pvContact*> onBodies;
    for (const pvBody* body = world.GetBodyList(); body; body = body->GetNext()) {
        for (const pvContactEdge* e = body->GetContactList(); e; e = e->next) {
            onBodies.insert(e->contact);
        }
    }
    for (const pvContact* c : listed) {
        ASSERT_EQ(onBodies.count(c), 2u);
    }
    ASSERT_EQ(onBodies.size(), 2 * listed.size());

    for (size_t i = 0; i < all.ids.size(); ++i) {
        for (size_t j = i + 1; j < all.ids.size(); ++j) {
            IdPair pair = Ordered(all.ids[i], all.ids[j]);
            ASSERT_EQ(manager.HasContact(pair.first, pair.second), contactPairs.count(pair) == 1)
                << pair.first << " " << pair.second;
            ASSERT_EQ(manager.HasContact(pair.second, pair.first), contactPairs.count(pair) == 1);
        }
    }
}

struct Rng {
    explicit Rng(uint32_t seed) : state(seed) {}
    uint32_t Next() {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    }
    int Below(int n) { return static_cast<int>(Next() % static_cast<uint32_t>(n)); }
    float Uniform(float lo, float hi) {
        return lo + (hi - lo) * static_cast<float>(Next() >> 8) / 16777216.0f;
    }
    uint32_t state;
};

pvFixture* AddRandomFixture(pvBody* body, Rng& rng) {
    pvFixtureDef fd;
    fd.density = 1.0f;
    pvPolygonShape box;
    pvCircleShape circle;
    pvEdgeShape edge;
    int kind = rng.Below(6);
    if (kind == 0) {
        // An edge pairs with the ground's chain and edge through no contact kind.
        edge.Set(pvVec2(rng.Uniform(-0.8f, 0.0f), 0.0f),
                 pvVec2(rng.Uniform(0.2f, 0.8f), rng.Uniform(-0.3f, 0.3f)));
        fd.shape = &edge;
    } else if (kind < 3) {
        circle.m_radius = rng.Uniform(0.2f, 0.6f);
        circle.m_p.Set(rng.Uniform(-0.5f, 0.5f), rng.Uniform(-0.5f, 0.5f));
        fd.shape = &circle;
    } else {
        box.SetAsBox(rng.Uniform(0.2f, 0.7f), rng.Uniform(0.2f, 0.7f),
                     pvVec2(rng.Uniform(-0.5f, 0.5f), rng.Uniform(-0.5f, 0.5f)), rng.Uniform(0.0f, 3.0f));
        fd.shape = &box;
    }
    return body->CreateFixture(&fd);
}

pvBody* AddRandomBody(pvWorld* world, Rng& rng) {
    pvBodyDef bd;
    bd.type = pv_dynamicBody;
    bd.position.Set(rng.Uniform(-4.0f, 4.0f), rng.Uniform(0.5f, 6.0f));
    bd.angle = rng.Uniform(0.0f, 6.0f);
    pvBody* body = world->CreateBody(&bd);
    int fixtures = 1 + rng.Below(3);
    for (int i = 0; i < fixtures; ++i) {
        AddRandomFixture(body, rng);
    }
    return body;
}

std::vector<pvBody*> Bodies(pvWorld* world, const pvBody* except) {
    std::vector<pvBody*> bodies;
    for (pvBody* b = world->GetBodyList(); b; b = b->GetNext()) {
        if (b != except) {
            bodies.push_back(b);
        }
    }
    return bodies;
}

std::vector<pvFixture*> Fixtures(pvBody* body) {
    std::vector<pvFixture*> fixtures;
    for (pvFixture* f = body->GetFixtureList(); f; f = f->GetNext()) {
        fixtures.push_back(f);
    }
    return fixtures;
}

template <typename T>
T Pick(const std::vector<T>& items, Rng& rng) {
    return items[static_cast<size_t>(rng.Below(static_cast<int>(items.size())))];
}

// The edits the random tests make between steps.
enum class Edit {
    addBody,
    destroyBody,
    addFixture,
    destroyFixture,
    toggleActive,
    setType,
    refilter,
    toggleSensor,
    move
};

// Makes edit on body, one of the world's bodies other than the ground (bodyCount of them), with
// the test's random numbers. A body is destroyed only while more than keepBodies remain, a
// fixture only while more than keepFixtures remain on its body.
void ApplyEdit(pvWorld* world, pvBody* body, size_t bodyCount, Edit edit, Rng& rng, size_t keepBodies,
               size_t keepFixtures) {
    std::vector<pvFixture*> fixtures = Fixtures(body);
    switch (edit) {
        case Edit::addBody:
            AddRandomBody(world, rng);
            break;
        case Edit::destroyBody:
            if (bodyCount > keepBodies) {
                world->DestroyBody(body);
            }
            break;
        case Edit::addFixture:
            AddRandomFixture(body, rng);
            break;
        case Edit::destroyFixture:
            if (fixtures.size() > keepFixtures && !fixtures.empty()) {
                body->DestroyFixture(Pick(fixtures, rng));
            }
            break;
        case Edit::toggleActive:
            body->SetActive(!body->IsActive());
            break;
        case Edit::setType: {
            const std::vector<pvBodyType> types = {pv_staticBody, pv_kinematicBody, pv_dynamicBody};
            body->SetType(Pick(types, rng));
        } break;
        case Edit::refilter:
            if (!fixtures.empty()) {
                pvFilter filter;
                filter.groupIndex = static_cast<int16>(rng.Below(2) ? -1 : 0);
                filter.maskBits = static_cast<uint16>(rng.Below(4) == 0 ? 0x0000 : 0xFFFF);
                Pick(fixtures, rng)->SetFilterData(filter);
            }
            break;
        case Edit::toggleSensor:
            if (!fixtures.empty()) {
                pvFixture* f = Pick(fixtures, rng);
                f->SetSensor(!f->IsSensor());
            }
            break;
        case Edit::move:
            body->SetTransform(pvVec2(rng.Uniform(-4.0f, 4.0f), rng.Uniform(0.5f, 6.0f)),
                               rng.Uniform(0.0f, 6.0f));
            break;
    }
}

// The contacts the islands of the last step solved, in solving order, found the slow way: a
// depth-first search from every awake, active, non-static body in body order over the bodies'
// whole contact lists, taking each enabled, touching, non-sensor contact with points once.
// Static bodies stop the search and may join later islands. (For worlds without joints.)
std::vector<const pvContact*> IslandContactsTheSlowWay(pvWorld* world) {
    std::vector<const pvContact*> order;
    std::set<const pvContact*> taken;
    std::set<const pvBody*> reached;
    for (pvBody* seed = world->GetBodyList(); seed; seed = seed->GetNext()) {
        if (reached.count(seed) || !seed->IsAwake() || !seed->IsActive() ||
            seed->GetType() == pv_staticBody) {
            continue;
        }
        std::vector<pvBody*> stack(1, seed);
        std::vector<const pvBody*> inIsland(1, seed);
        reached.insert(seed);
        while (!stack.empty()) {
            pvBody* b = stack.back();
            stack.pop_back();
            if (b->GetType() == pv_staticBody) {
                continue;
            }
            for (pvContactEdge* e = b->GetContactList(); e; e = e->next) {
                const pvContact* c = e->contact;
                if (taken.count(c) || !c->IsEnabled() || !c->IsTouching() || c->GetFixtureA()->IsSensor() ||
                    c->GetFixtureB()->IsSensor() || c->GetManifold()->pointCount == 0) {
                    continue;
                }
                taken.insert(c);
                order.push_back(c);
                if (reached.insert(e->other).second) {
                    stack.push_back(e->other);
                    inIsland.push_back(e->other);
                }
            }
        }
        for (const pvBody* b : inIsland) {
            if (b->GetType() == pv_staticBody) {
                reached.erase(b);
            }
        }
    }
    return order;
}

// Records the contacts in the order the islands report them; disables every third contact
// it is asked about before solving, so that disabled contacts are among those skipped.
class SolveOrderRecorder : public pvContactListener {
  public:
    void PreSolve(pvContact* contact, const pvManifold*) override {
        if (++m_asked % 3 == 0) {
            contact->SetEnabled(false);
        }
    }
    void PostSolve(pvContact* contact, const pvContactImpulse*) override { solved.push_back(contact); }
    void BeginContact(pvContact*) override { ++begun; }
    void EndContact(pvContact*) override { ++ended; }

    std::vector<const pvContact*> solved;
    int begun = 0;
    int ended = 0;

  private:
    int m_asked = 0;
};

}  // namespace

// A crowded little world under random edits between steps. The ground carries a chain loop
// (one proxy per edge) and an edge, and some moving bodies carry edges too, so multi-child
// fixtures and pairs without a contact kind (edge against chain or edge) are among the pairs. After every
// edit and every step the lookup must match the brute-force walk; proxy ids freed by one edit are reused by
// the next creation, so a key left behind would show up as a contact that is not there.
TEST(ContactLookup, StaysConsistentUnderRandomEdits) {
    struct Case {
        const char* name;
        uint32_t seed;
        int edits;
    } cases[] = {
        {"seed 1", 1u, 160},
        {"seed 2", 77u, 160},
        {"seed 3", 2024u, 160},
    };

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rng rng(c.seed);
        pvWorld world(pvVec2(0.0f, -10.0f));

        pvBodyDef groundDef;
        pvBody* ground = world.CreateBody(&groundDef);
        pvVec2 loop[6] = {pvVec2(-6.0f, 0.0f), pvVec2(6.0f, 0.0f),  pvVec2(6.0f, 4.0f),
                          pvVec2(3.0f, 8.0f),  pvVec2(-3.0f, 8.0f), pvVec2(-6.0f, 4.0f)};
        pvChainShape chain;
        chain.CreateLoop(loop, 6);
        ground->CreateFixture(&chain, 0.0f);
        pvEdgeShape edge;
        edge.Set(pvVec2(-5.0f, 1.0f), pvVec2(5.0f, 1.5f));
        ground->CreateFixture(&edge, 0.0f);

        for (int i = 0; i < 12; ++i) {
            AddRandomBody(&world, rng);
        }

        int contactsSeen = 0;
        for (int edit = 0; edit < c.edits; ++edit) {
            std::vector<pvBody*> bodies = Bodies(&world, ground);
            pvBody* body = bodies.empty() ? nullptr : Pick(bodies, rng);
            // Eight edits and, for the other two draws, a few steps.
            const Edit edits[8] = {Edit::addBody,        Edit::destroyBody,  Edit::addFixture,
                                   Edit::destroyFixture, Edit::toggleActive, Edit::setType,
                                   Edit::refilter,       Edit::move};
            int what = rng.Below(10);
            if (body == nullptr) {
                AddRandomBody(&world, rng);
            } else if (what < 8) {
                ApplyEdit(&world, body, bodies.size(), edits[what], rng, 4, 0);
            } else {
                for (int s = 0; s < 1 + rng.Below(4); ++s) {
                    world.Step(1.0f / 60.0f, 8, 3);
                }
            }
            ExpectLookupMatchesContacts(world);
            if (::testing::Test::HasFatalFailure()) {
                FAIL() << "after edit " << edit << " (kind " << what << ")";
            }
            contactsSeen += world.GetContactCount();
        }
        // The edits kept contacts around to be checked.
        EXPECT_GT(contactsSeen, 10 * c.edits);
    }
}

// Deactivating a body destroys its proxies before its contacts; their lookup keys must go
// with the contacts all the same, or the reused proxy ids of the next fixtures would be taken
// for pairs that already have a contact.
TEST(ContactLookup, DeactivatedBodyLeavesNoKeysForReusedProxyIds) {
    pvWorld world(pvVec2(0.0f, 0.0f));
    pvBodyDef bd;
    bd.type = pv_dynamicBody;
    pvBody* a = world.CreateBody(&bd);
    pvBody* b = world.CreateBody(&bd);
    pvPolygonShape box;
    box.SetAsBox(1.0f, 1.0f);
    a->CreateFixture(&box, 1.0f);
    b->CreateFixture(&box, 1.0f);
    world.Step(1.0f / 60.0f, 8, 3);
    ASSERT_EQ(world.GetContactCount(), 1);

    a->SetActive(false);
    b->SetActive(false);
    EXPECT_EQ(world.GetContactCount(), 0);
    ExpectLookupMatchesContacts(world);

    // Two new bodies take the freed proxy ids and must get their contact.
    pvBody* c = world.CreateBody(&bd);
    pvBody* d = world.CreateBody(&bd);
    c->CreateFixture(&box, 1.0f);
    d->CreateFixture(&box, 1.0f);
    world.Step(1.0f / 60.0f, 8, 3);
    EXPECT_EQ(world.GetContactCount(), 1);
    ExpectLookupMatchesContacts(world);

    // And the old pair gets its contact back when both wake up again.
    a->SetActive(true);
    b->SetActive(true);
    world.Step(1.0f / 60.0f, 8, 3);
    EXPECT_EQ(world.GetContactCount(), 6);
    ExpectLookupMatchesContacts(world);
}

// The island search walks only the touching contacts of each body, which must stay those of
// the body's contact list in its order while contacts begin and end touching, are created and
// destroyed with fixtures and bodies, and fixtures turn into sensors: the islands must solve
// exactly the contacts, in exactly the order, of a search over the whole lists. (Continuous
// collision is off, so that every contact reported belongs to the islands of the step.)
TEST(IslandSearch, SolvesTheTouchingContactsInContactListOrderUnderRandomEdits) {
    const uint32_t seeds[] = {5u, 99u, 4242u};
    for (uint32_t seed : seeds) {
        SCOPED_TRACE(seed);
        Rng rng(seed);
        pvWorld world(pvVec2(0.0f, -10.0f));
        world.SetContinuousPhysics(false);
        world.SetAllowSleeping(false);
        SolveOrderRecorder recorder;
        world.SetContactListener(&recorder);

        pvBodyDef groundDef;
        pvBody* ground = world.CreateBody(&groundDef);
        // An open box of a chain, so that the bodies stay and pile up.
        pvVec2 box[4] = {pvVec2(-6.0f, 12.0f), pvVec2(-6.0f, 0.0f), pvVec2(6.0f, 0.0f), pvVec2(6.0f, 12.0f)};
        pvChainShape walls;
        walls.CreateChain(box, 4);
        ground->CreateFixture(&walls, 0.0f);
        for (int i = 0; i < 16; ++i) {
            AddRandomBody(&world, rng);
        }

        size_t solvedInAll = 0;
        for (int edit = 0; edit < 120; ++edit) {
            std::vector<pvBody*> bodies = Bodies(&world, ground);
            // Eight edits, or none for the other four draws: steps only.
            const Edit edits[8] = {Edit::addBody,        Edit::destroyBody,  Edit::addFixture,
                                   Edit::destroyFixture, Edit::toggleActive, Edit::setType,
                                   Edit::toggleSensor,   Edit::move};
            pvBody* body = Pick(bodies, rng);
            int what = rng.Below(12);
            if (what < 8) {
                ApplyEdit(&world, body, bodies.size(), edits[what], rng, 8, 1);
            }
            for (int s = 0; s < 1 + rng.Below(3); ++s) {
                recorder.solved.clear();
                world.Step(1.0f / 60.0f, 8, 3);
                ASSERT_EQ(recorder.solved, IslandContactsTheSlowWay(&world)) << "after edit " << edit;
                solvedInAll += recorder.solved.size();
            }
        }
        // The bodies piled up in the box and kept touching and parting, so there were islands
        // to compare and touching lists to keep.
        EXPECT_GT(solvedInAll, 500u);
        EXPECT_GT(recorder.begun, 100);
        EXPECT_GT(recorder.ended, 100);
    }
}
