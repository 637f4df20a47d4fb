// internal: not part of the public API
// The world's consistency check. Every walk is bounded by the recorded counts, so a list
// broken into a cycle is reported instead of looping.
#include "dynamics/pvWorldCheck.h"

#include <unordered_set>

#include "collision/pvBroadPhase.h"
#include "dynamics/contacts/pvContact.h"
#include "dynamics/joints/pvGearJoint.h"
#include "dynamics/joints/pvJoint.h"
#include "dynamics/pvBody.h"
#include "dynamics/pvFixture.h"
#include "dynamics/pvWorld.h"

namespace {

// Returns from the enclosing function on the first failure, so it fits only functions that return
// a message string. The do/while wrapper makes it one statement that takes a semicolon and nests
// under an if. Since a failed check ends the walk, later lines may rely on what earlier checks
// established.
#define PV_CHECK(condition, message) \
    do {                             \
        if (!(condition)) return message; \
    } while (0)

}  // namespace

// Runs in four passes whose order matters: bodies with their fixtures and proxies, then joints,
// then contacts, then the edge lists of each body. Each of the first three fills a set of the
// addresses it walked, and later passes look a pointer up there before relying on the object
// behind it. Moving the last pass forward would leave it testing against incomplete sets.
const char* pvWorldCheck::Check(const pvWorld& world) {
    const pvContactManager& cm = world.m_contactManager;
    const pvBroadPhase& bp = cm.m_broadPhase;

    // Bodies and their fixtures.
    std::unordered_set<const pvBody*> bodies;
    // Addresses of the proxy records found through the fixtures; the contact pass looks up its two
    // proxies here.
    std::unordered_set<const pvFixtureProxy*> proxies;
    int32 proxyCount = 0;
    const pvBody* prevBody = nullptr;
    for (const pvBody* b = world.m_bodyList; b; b = b->m_next) {
        // Tested before the insert: with a count of 3, three bodies pass and a fourth node fails,
        // which is also how a cycle ends.
        PV_CHECK(static_cast<int32>(bodies.size()) < world.m_bodyCount, "body list longer than the body count");
        // prevBody is still null at the head, so this also demands that the first body has no
        // predecessor.
        PV_CHECK(b->m_prev == prevBody, "body list back link broken");
        PV_CHECK(b->m_world == &world, "body of another world in the list");
        PV_CHECK(b->m_type == pv_staticBody || b->m_type == pv_kinematicBody || b->m_type == pv_dynamicBody,
                 "body of no known type");
        bodies.insert(b);
        prevBody = b;

        int32 fixtureCount = 0;
        for (const pvFixture* f = b->m_fixtureList; f; f = f->m_next) {
            PV_CHECK(fixtureCount < b->m_fixtureCount, "fixture list longer than the fixture count");
            ++fixtureCount;
            PV_CHECK(f->m_body == b, "fixture names another body");
            PV_CHECK(f->m_shape != nullptr, "fixture without a shape");
            // An inactive body keeps its fixtures but must have no proxies in the broad phase, so
            // 0 is expected there instead of one per child.
            const int32 expected = b->IsActive() ? f->ChildCount() : 0;
            PV_CHECK(f->m_proxyCount == expected, "fixture proxy count differs from its live children");
            for (int32 i = 0; i < f->m_proxyCount; ++i) {
                const pvFixtureProxy* proxy = f->m_proxies + i;
                PV_CHECK(proxy->fixture == f && proxy->childIndex == i, "proxy record names another child");
                // Must come before the user data and fat box are read, since both are looked up by
                // this id.
                PV_CHECK(bp.IsProxy(proxy->proxyId), "proxy id is not a leaf of the tree");
                PV_CHECK(bp.GetUserData(proxy->proxyId) == proxy, "tree leaf names another proxy");
                const pvAABB& fat = bp.GetFatAABB(proxy->proxyId);
                PV_CHECK(fat.IsValid(), "fat box not finite");
                // Containment is required only of a finite box; a fixture box that is not finite
                // is passed over, while the fat box itself must be finite in every case.
                if (proxy->aabb.IsValid()) {
                    PV_CHECK(fat.Contains(proxy->aabb), "fat box does not hold the fixture's box");
                }
                // The proxy follows the body: its fat box holds the child where the body is now.
                pvAABB now;
                f->m_shape->ComputeAABB(&now, b->m_transform, i);
                if (now.IsValid()) {
                    PV_CHECK(fat.Contains(now), "fat box does not hold the fixture where its body is (stale proxy)");
                }
                proxies.insert(proxy);
                ++proxyCount;
            }
        }
        PV_CHECK(fixtureCount == b->m_fixtureCount, "fixture count differs from the list");
    }
    PV_CHECK(static_cast<int32>(bodies.size()) == world.m_bodyCount, "body count differs from the list");
    // Each proxy counted above is the user data of its own leaf, so no two share one. Equal totals
    // therefore mean the broad phase holds no proxy that belongs to no listed fixture.
    PV_CHECK(proxyCount == bp.GetProxyCount(), "broad-phase proxy count differs from the fixtures");
    PV_CHECK(bp.CheckTree(), "broad-phase tree inconsistent");

    // Joints.
    std::unordered_set<const pvJoint*> joints;
    const pvJoint* prevJoint = nullptr;
    for (const pvJoint* j = world.m_jointList; j; j = j->m_next) {
        PV_CHECK(static_cast<int32>(joints.size()) < world.m_jointCount, "joint list longer than the joint count");
        PV_CHECK(j->m_prev == prevJoint, "joint list back link broken");
        // Compares addresses only, so a pointer to a destroyed body is reported without being
        // followed.
        PV_CHECK(bodies.count(j->m_bodyA) == 1 && bodies.count(j->m_bodyB) == 1, "joint on a body not in the world");
        // Each edge names the body at the opposite end: edge A holds body B, and edge B holds body
        // A.
        PV_CHECK(j->m_edgeA.joint == j && j->m_edgeA.other == j->m_bodyB, "joint edge A names the wrong ends");
        PV_CHECK(j->m_edgeB.joint == j && j->m_edgeB.other == j->m_bodyA, "joint edge B names the wrong ends");
        joints.insert(j);
        prevJoint = j;
    }
    PV_CHECK(static_cast<int32>(joints.size()) == world.m_jointCount, "joint count differs from the list");
    // A separate loop, because a gear may couple joints that come later in the list; the set has
    // to be complete first. The set has no fixed order, so with several broken joints the one
    // reported may vary.
    for (const pvJoint* j : joints) {
        if (j->m_type == e_gearJoint) {
            const pvGearJoint* gear = static_cast<const pvGearJoint*>(j);
            PV_CHECK(joints.count(gear->GetJoint1()) == 1 && joints.count(gear->GetJoint2()) == 1,
                     "gear joint couples a destroyed joint");
        }
        int32 links = 0;
        const pvGearLink* prevLink = nullptr;
        for (const pvGearLink* link = j->m_gearLinks; link; link = link->next) {
            // A gear couples two joints, so 2 links per joint is a sufficient bound: with 3
            // joints, six links pass and a seventh fails.
            PV_CHECK(links++ < 2 * world.m_jointCount, "gear link list longer than the joints");
            PV_CHECK(link->prev == prevLink, "gear link back link broken");
            // The set lookup comes first and short-circuits, so the type is read only from a joint
            // known to be in the world.
            PV_CHECK(joints.count(link->gear) == 1 && link->gear->m_type == e_gearJoint, "gear link names no gear joint");
            const pvGearJoint* gear = static_cast<const pvGearJoint*>(link->gear);
            PV_CHECK(gear->GetJoint1() == j || gear->GetJoint2() == j, "gear link names a gear of other joints");
            prevLink = link;
        }
    }

    // Contacts.
    std::unordered_set<const pvContact*> contacts;
    const pvContact* prevContact = nullptr;
    for (const pvContact* c = cm.m_contactList; c; c = c->m_next) {
        PV_CHECK(static_cast<int32>(contacts.size()) < cm.m_contactCount, "contact list longer than the contact count");
        PV_CHECK(c->m_prev == prevContact, "contact list back link broken");
        const pvFixture* fA = c->m_fixtureA;
        const pvFixture* fB = c->m_fixtureB;
        PV_CHECK(fA != nullptr && fB != nullptr, "contact without fixtures");
        const pvBody* bA = fA->m_body;
        const pvBody* bB = fB->m_body;
        PV_CHECK(bodies.count(bA) == 1 && bodies.count(bB) == 1, "contact on a body not in the world");
        PV_CHECK(bA != bB, "contact between fixtures of one body");
        PV_CHECK(c->m_nodeA.contact == c && c->m_nodeA.other == bB, "contact edge A names the wrong ends");
        PV_CHECK(c->m_nodeB.contact == c && c->m_nodeB.other == bA, "contact edge B names the wrong ends");
        // Both child indices must be in range before they are used to index the proxy arrays
        // below.
        PV_CHECK(c->m_indexA >= 0 && c->m_indexA < fA->m_proxyCount, "contact child A has no live proxy");
        PV_CHECK(c->m_indexB >= 0 && c->m_indexB < fB->m_proxyCount, "contact child B has no live proxy");
        PV_CHECK(proxies.count(fA->m_proxies + c->m_indexA) == 1 && proxies.count(fB->m_proxies + c->m_indexB) == 1,
                 "contact proxy of a fixture not in the world");
        // The contact keeps its own copy of each proxy id, which must still match the one the
        // fixture's proxy has now.
        PV_CHECK(c->m_proxyIdA == fA->m_proxies[c->m_indexA].proxyId, "contact proxy A is stale");
        PV_CHECK(c->m_proxyIdB == fB->m_proxies[c->m_indexB].proxyId, "contact proxy B is stale");
        PV_CHECK(cm.HasContact(c->m_proxyIdA, c->m_proxyIdB), "contact missing from the pair set");
        PV_CHECK(c->m_manifold.pointCount >= 0 && c->m_manifold.pointCount <= pv_maxManifoldPoints,
                 "manifold point count out of range");
        contacts.insert(c);
        prevContact = c;
    }
    PV_CHECK(static_cast<int32>(contacts.size()) == cm.m_contactCount, "contact count differs from the list");

    // Every body's edges and touching list.
    for (const pvBody* b : bodies) {
        int32 touching = 0;
        int32 edges = 0;
        const pvContactEdge* prevEdge = nullptr;
        for (const pvContactEdge* ce = b->m_contactList; ce; ce = ce->next) {
            // The two bodies of a contact differ, as checked above, so a body has at most one edge
            // per contact and the contact count bounds the list.
            PV_CHECK(edges++ < cm.m_contactCount, "body contact edges longer than the contact list");
            PV_CHECK(ce->prev == prevEdge, "body contact edge back link broken");
            PV_CHECK(contacts.count(ce->contact) == 1, "body contact edge names a destroyed contact");
            const pvContact* c = ce->contact;
            const bool isA = c->m_fixtureA->m_body == b;
            PV_CHECK(isA || c->m_fixtureB->m_body == b, "body contact edge names a contact of other bodies");
            // The edge must be the very node embedded in the contact for this body's side, not
            // merely one with equal contents.
            PV_CHECK(ce == (isA ? &c->m_nodeA : &c->m_nodeB), "body contact edge is not the contact's own");
            if (c->IsTouching()) ++touching;
            prevEdge = ce;
        }
        int32 listed = 0;
        // The step to the next link runs after the checks in the loop body, so a contact is known
        // to be live before its link is followed. The cast only satisfies LinkOf's parameter; the
        // link is just read.
        for (const pvContact* c = b->m_touchingList; c; c = pvContact::LinkOf(const_cast<pvContact*>(c), b)->next) {
            PV_CHECK(listed++ < cm.m_contactCount, "touching list longer than the contact list");
            PV_CHECK(contacts.count(c) == 1, "touching list names a destroyed contact");
            PV_CHECK(c->IsTouching(), "touching list holds a contact that does not touch");
            PV_CHECK(c->m_fixtureA->m_body == b || c->m_fixtureB->m_body == b, "touching list holds another body's contact");
        }
        // A static body must have an empty touching list however many of its contacts touch. For
        // other bodies the lengths must agree: five edges of which two touch require exactly two
        // entries.
        PV_CHECK(listed == (b->m_type == pv_staticBody ? 0 : touching), "touching list differs from the touching contacts");

        int32 jointEdges = 0;
        const pvJointEdge* prevJointEdge = nullptr;
        for (const pvJointEdge* je = b->m_jointList; je; je = je->next) {
            PV_CHECK(jointEdges++ < 2 * world.m_jointCount, "body joint edges longer than the joints");
            PV_CHECK(je->prev == prevJointEdge, "body joint edge back link broken");
            PV_CHECK(joints.count(je->joint) == 1, "body joint edge names a destroyed joint");
            const pvJoint* j = je->joint;
            // Checks address and side together: edge A may hang only on body A's list, and edge B
            // only on body B's.
            PV_CHECK((je == &j->m_edgeA && j->m_bodyA == b) || (je == &j->m_edgeB && j->m_bodyB == b),
                     "body joint edge is not the joint's own");
            prevJointEdge = je;
        }
    }
    return nullptr;
}

// Tests each proxy's fat box directly instead of descending the tree, so the result does not
// depend on the tree's structure. Children count separately: a fixture with three children, two of
// them overlapping, adds 2.
int32 pvWorldCheck::CountOverlappingProxies(const pvWorld& world, const pvAABB& aabb) {
    const pvBroadPhase& bp = world.m_contactManager.m_broadPhase;
    int32 count = 0;
    for (const pvBody* b = world.m_bodyList; b; b = b->m_next) {
        for (const pvFixture* f = b->m_fixtureList; f; f = f->m_next) {
            for (int32 i = 0; i < f->m_proxyCount; ++i) {
                if (pvTestOverlap(bp.GetFatAABB(f->m_proxies[i].proxyId), aabb)) ++count;
            }
        }
    }
    return count;
}

bool pvWorldCheck::ContactProxiesOverlap(const pvWorld& world, const pvContact& contact) {
    const pvBroadPhase& bp = world.m_contactManager.m_broadPhase;
    // An id that is no longer a leaf has no box to compare, so it yields false before the overlap
    // test.
    if (!bp.IsProxy(contact.m_proxyIdA) || !bp.IsProxy(contact.m_proxyIdB)) return false;
    return bp.TestOverlap(contact.m_proxyIdA, contact.m_proxyIdB);
}

int32 pvWorldCheck::LiveBlocks(const pvWorld& world) {
    return world.m_blockAllocator.GetBlockCount();
}
