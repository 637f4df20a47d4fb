// Contact construction through the registry of kinds, and the per-step update
// that recomputes the manifold and reports touching changes.
#include "dynamics/contacts/pvContact.h"

#include "collision/pvCollision.h"
#include "collision/shapes/pvShape.h"
#include "dynamics/contacts/pvChainAndCircleContact.h"
#include "dynamics/contacts/pvChainAndPolygonContact.h"
#include "dynamics/contacts/pvCircleContact.h"
#include "dynamics/contacts/pvEdgeAndCircleContact.h"
#include "dynamics/contacts/pvEdgeAndPolygonContact.h"
#include "dynamics/contacts/pvPolygonAndCircleContact.h"
#include "dynamics/contacts/pvPolygonContact.h"
#include "dynamics/pvBody.h"
#include "dynamics/pvFixture.h"
#include "dynamics/pvWorldCallbacks.h"

// Fills a table of create and destroy functions, indexed by two shape types, on the first Create,
// then builds and destroys contacts through it. On each step Update takes a fresh manifold from
// EvaluateManifold, or a plain overlap test for sensors, and hands the result to FinishUpdate.
// That compares it with the touching bit in m_flags, wakes bodies, relinks the touching lists and
// calls the listener. The touching bit changes together with the list links, so each call of
// LinkTouching is answered by one of UnlinkTouching before the next.
pvContactRegister pvContact::s_registers[pvShape::e_typeCount][pvShape::e_typeCount];
bool pvContact::s_initialized = false;

// A pair not listed here, such as edge against edge, keeps the null createFcn that static storage
// starts with, and Create turns that into a null contact. The type given first is the one the kind
// wants on fixture A.
void pvContact::InitializeRegisters() {
    AddType(pvCircleContact::Create, pvCircleContact::Destroy, pvShape::e_circle, pvShape::e_circle);
    AddType(pvPolygonAndCircleContact::Create, pvPolygonAndCircleContact::Destroy, pvShape::e_polygon,
            pvShape::e_circle);
    AddType(pvPolygonContact::Create, pvPolygonContact::Destroy, pvShape::e_polygon, pvShape::e_polygon);
    AddType(pvEdgeAndCircleContact::Create, pvEdgeAndCircleContact::Destroy, pvShape::e_edge,
            pvShape::e_circle);
    AddType(pvEdgeAndPolygonContact::Create, pvEdgeAndPolygonContact::Destroy, pvShape::e_edge,
            pvShape::e_polygon);
    AddType(pvChainAndCircleContact::Create, pvChainAndCircleContact::Destroy, pvShape::e_chain,
            pvShape::e_circle);
    AddType(pvChainAndPolygonContact::Create, pvChainAndPolygonContact::Destroy, pvShape::e_chain,
            pvShape::e_polygon);
}

// One call serves both orders of a pair: polygon with circle fills [polygon][circle] with primary
// true and [circle][polygon] with primary false, both holding the same two functions.
void pvContact::AddType(pvContactCreateFcn* createFcn, pvContactDestroyFcn* destroyFcn, pvShape::Type type1,
                        pvShape::Type type2) {
    pvAssert(0 <= type1 && type1 < pvShape::e_typeCount);
    pvAssert(0 <= type2 && type2 < pvShape::e_typeCount);

    s_registers[type1][type2].createFcn = createFcn;
    s_registers[type1][type2].destroyFcn = destroyFcn;
    s_registers[type1][type2].primary = true;

    // For equal types both cells are the same one, so a second write would clear primary and make
    // Create swap the fixtures for nothing.
    if (type1 != type2) {
        s_registers[type2][type1].createFcn = createFcn;
        s_registers[type2][type1].destroyFcn = destroyFcn;
        s_registers[type2][type1].primary = false;
    }
}

pvContact* pvContact::Create(pvFixture* fixtureA, int32 indexA, pvFixture* fixtureB, int32 indexB,
                             pvBlockAllocator* allocator) {
    if (s_initialized == false) {
        InitializeRegisters();
        s_initialized = true;
    }

    pvShape::Type type1 = fixtureA->GetShape()->GetType();
    pvShape::Type type2 = fixtureB->GetShape()->GetType();

    pvAssert(0 <= type1 && type1 < pvShape::e_typeCount);
    pvAssert(0 <= type2 && type2 < pvShape::e_typeCount);

    pvContactCreateFcn* createFcn = s_registers[type1][type2].createFcn;
    if (createFcn == nullptr) {
        return nullptr;
    }

    // The kind expects its first shape type on fixture A; swap the pair when it came the other way.
    if (s_registers[type1][type2].primary) {
        return createFcn(fixtureA, indexA, fixtureB, indexB, allocator);
    }
    // The contact's fixture A is now the caller's fixtureB, and the child indices are swapped with
    // it. A caller must read the order back from the contact instead of assuming its own.
    return createFcn(fixtureB, indexB, fixtureA, indexA, allocator);
}

void pvContact::Destroy(pvContact* contact, pvBlockAllocator* allocator) {
    pvAssert(s_initialized);

    pvFixture* fixtureA = contact->m_fixtureA;
    pvFixture* fixtureB = contact->m_fixtureB;

    // Sensor contacts hold no points, so destroying one wakes nobody.
    if (contact->m_manifold.pointCount > 0) {
        fixtureA->GetBody()->SetAwake(true);
        fixtureB->GetBody()->SetAwake(true);
    }

    pvShape::Type typeA = fixtureA->GetShape()->GetType();
    pvShape::Type typeB = fixtureB->GetShape()->GetType();

    pvAssert(0 <= typeA && typeA < pvShape::e_typeCount);
    pvAssert(0 <= typeB && typeB < pvShape::e_typeCount);

    // Either order of the types finds the right function, because AddType stores it in both cells.
    // The fixtures and their shapes must still exist here, since the kind is looked up through
    // them.
    pvContactDestroyFcn* destroyFcn = s_registers[typeA][typeB].destroyFcn;
    destroyFcn(contact, allocator);
}

pvContact::pvContact(pvFixture* fixtureA, int32 indexA, pvFixture* fixtureB, int32 indexB) {
    // The touching bit starts clear, so the first update that finds a touch counts as a beginning
    // and links the contact.
    m_flags = enabledFlag;

    m_fixtureA = fixtureA;
    m_fixtureB = fixtureB;

    m_indexA = indexA;
    m_indexB = indexB;

    // The contact manager sets them once the kind has settled the fixture order.
    m_proxyIdA = -1;
    m_proxyIdB = -1;

    // Only the point count matters; the rest is zeroed so that the first update copies defined values.
    m_manifold = pvManifold();
    m_manifold.pointCount = 0;

    m_prev = nullptr;
    m_next = nullptr;

    m_nodeA.contact = nullptr;
    m_nodeA.prev = nullptr;
    m_nodeA.next = nullptr;
    m_nodeA.other = nullptr;

    // LinkOf tells the two sides apart by m_nodeB.other, so the nodes must be filled in before the
    // contact can enter a touching list.
    m_nodeB.contact = nullptr;
    m_nodeB.prev = nullptr;
    m_nodeB.next = nullptr;
    m_nodeB.other = nullptr;

    m_touchingA.prev = nullptr;
    m_touchingA.next = nullptr;
    m_touchingB.prev = nullptr;
    m_touchingB.next = nullptr;
    // LinkTouching sorts by this number, so the real one has to be set before the first touch.
    m_sequence = 0;

    m_toiCount = 0;
    m_toi = 1.0f;

    // Mixed once, here: frictions 0.2 and 0.8 give 0.4, restitutions 0.1 and 0.5 give 0.5.
    m_friction = pvMixFriction(m_fixtureA->GetFriction(), m_fixtureB->GetFriction());
    m_restitution = pvMixRestitution(m_fixtureA->GetRestitution(), m_fixtureB->GetRestitution());

    m_tangentSpeed = 0.0f;
}

void pvContact::GetWorldManifold(pvWorldManifold* worldManifold) const {
    const pvBody* bodyA = m_fixtureA->GetBody();
    const pvBody* bodyB = m_fixtureB->GetBody();
    const pvShape* shapeA = m_fixtureA->GetShape();
    const pvShape* shapeB = m_fixtureB->GetShape();

    worldManifold->Initialize(&m_manifold, bodyA->GetTransform(), shapeA->m_radius, bodyB->GetTransform(),
                              shapeB->m_radius);
}

// A body's contact list is newest first and only ever loses contacts between insertions at
// its head, so the touching contacts keep its order when sorted by falling creation order.
// Static bodies keep no touching list: the island search never leaves them, and a ground
// that many bodies rest on would make every insertion walk a long list.
void pvContact::LinkTouching() {
    pvBody* bodies[2] = {m_fixtureA->GetBody(), m_fixtureB->GetBody()};
    for (pvBody* body : bodies) {
        if (body->m_type == pv_staticBody) {
            continue;
        }
        pvContact* prev = nullptr;
        pvContact* next = body->m_touchingList;
        // Steps past the newer contacts: with 9, 7, 3 in the list and this one numbered 5, it
        // stops with prev at 7 and next at 3.
        while (next != nullptr && next->m_sequence > m_sequence) {
            prev = next;
            next = LinkOf(next, body)->next;
        }
        pvTouchingLink* link = LinkOf(this, body);
        link->prev = prev;
        link->next = next;
        if (prev != nullptr) {
            LinkOf(prev, body)->next = this;
        } else {
            body->m_touchingList = this;
        }
        if (next != nullptr) {
            LinkOf(next, body)->prev = this;
        }
    }
}

// By membership, not by type: a body turned static still holds the contacts it had linked
// until they are destroyed.
void pvContact::UnlinkTouching() {
    pvBody* bodies[2] = {m_fixtureA->GetBody(), m_fixtureB->GetBody()};
    for (pvBody* body : bodies) {
        pvTouchingLink* link = LinkOf(this, body);
        // A linked contact has a predecessor or is the head; one that is neither was never linked
        // on this body, as with a static body, and must leave its list alone.
        if (link->prev == nullptr && body->m_touchingList != this) {
            continue;
        }
        if (link->prev != nullptr) {
            LinkOf(link->prev, body)->next = link->next;
        } else {
            body->m_touchingList = link->next;
        }
        if (link->next != nullptr) {
            LinkOf(link->next, body)->prev = link->prev;
        }
        // Cleared links keep the membership test above true for later calls, so unlinking again
        // does nothing.
        link->prev = nullptr;
        link->next = nullptr;
    }
}

void pvContact::Update(pvContactListener* listener) {
    pvManifold oldManifold;
    // One sensor fixture is enough to make the whole contact a sensor contact.
    if (m_fixtureA->IsSensor() || m_fixtureB->IsSensor()) {
        oldManifold = m_manifold;
        const pvShape* shapeA = m_fixtureA->GetShape();
        const pvShape* shapeB = m_fixtureB->GetShape();
        bool touching = pvTestOverlap(shapeA, m_indexA, shapeB, m_indexB, m_fixtureA->GetBody()->GetTransform(),
                                      m_fixtureB->GetBody()->GetTransform());

        // Sensors never have manifold points.
        m_manifold.pointCount = 0;
        FinishUpdate(listener, oldManifold, touching, true);
        return;
    }
    EvaluateManifold(&oldManifold);
    FinishUpdate(listener, oldManifold, m_manifold.pointCount > 0, false);
}

void pvContact::EvaluateManifold(pvManifold* oldManifold) {
    *oldManifold = m_manifold;
    // Overwrites m_manifold, so the old one had to be copied out first.
    Evaluate(&m_manifold, m_fixtureA->GetBody()->GetTransform(), m_fixtureB->GetBody()->GetTransform());

    // Carry the impulses of points that persist (same feature key) for warm starting.
    for (int32 i = 0; i < m_manifold.pointCount; ++i) {
        pvManifoldPoint* mp2 = m_manifold.points + i;
        // A point without a match in the old manifold starts from zero. If the old keys 3 and 7
        // held impulses 2 and 5, new points 7 and 9 start with 5 and 0.
        mp2->normalImpulse = 0.0f;
        mp2->tangentImpulse = 0.0f;
        uint32 id2 = mp2->id.key;

        for (int32 j = 0; j < oldManifold->pointCount; ++j) {
            const pvManifoldPoint* mp1 = oldManifold->points + j;
            if (mp1->id.key == id2) {
                mp2->normalImpulse = mp1->normalImpulse;
                mp2->tangentImpulse = mp1->tangentImpulse;
                break;
            }
        }
    }
}

// Changes body lists and calls user code, so unlike EvaluateManifold it must not run for several
// contacts at once. The flags and lists are settled before the first listener call, so callbacks
// see the new state.
void pvContact::FinishUpdate(pvContactListener* listener, const pvManifold& oldManifold, bool touching, bool sensor) {
    // A contact disabled by the listener in the previous step takes part again.
    m_flags |= enabledFlag;

    // Must be read before the bit is rewritten below, as every later decision compares the old
    // state with the new.
    bool wasTouching = (m_flags & touchingFlag) == touchingFlag;
    if (sensor == false && touching != wasTouching) {
        m_fixtureA->GetBody()->SetAwake(true);
        m_fixtureB->GetBody()->SetAwake(true);
    }

    if (touching) {
        m_flags |= touchingFlag;
    } else {
        m_flags &= ~touchingFlag;
    }
    if (touching != wasTouching) {
        if (touching) {
            LinkTouching();
        } else {
            UnlinkTouching();
        }
    }

    if (wasTouching == false && touching == true && listener) {
        listener->BeginContact(this);
    }

    if (wasTouching == true && touching == false && listener) {
        listener->EndContact(this);
    }

    // Runs on each update while touching, not only on a change, and after BeginContact. As the
    // enabled bit was set at the top, a SetEnabled(false) made here lasts until the next update.
    if (sensor == false && touching && listener) {
        listener->PreSolve(this, &oldManifold);
    }
}
