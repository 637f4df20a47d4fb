// Contact creation from broad-phase pairs, the per-step collide pass and
// contact destruction.
#include "dynamics/pvContactManager.h"

#include "dynamics/contacts/pvContact.h"
#include "dynamics/pvBody.h"
#include "dynamics/pvFixture.h"
#include "dynamics/pvWorldCallbacks.h"

pvContactManager::pvContactManager() {
    m_contactList = nullptr;
    m_contactCount = 0;
    m_contactFilter = &pv_defaultFilter;
    m_contactListener = &pv_defaultListener;
    m_allocator = nullptr;
}

void pvContactManager::Destroy(pvContact* c) {
    pvFixture* fixtureA = c->GetFixtureA();
    pvFixture* fixtureB = c->GetFixtureB();
    pvBody* bodyA = fixtureA->GetBody();
    pvBody* bodyB = fixtureB->GetBody();

    if (m_contactListener && c->IsTouching()) {
        m_contactListener->EndContact(c);
    }

    // Remove from the world's list.
    if (c->m_prev) {
        c->m_prev->m_next = c->m_next;
    }
    if (c->m_next) {
        c->m_next->m_prev = c->m_prev;
    }
    if (c == m_contactList) {
        m_contactList = c->m_next;
    }

    // Remove from body A's list.
    if (c->m_nodeA.prev) {
        c->m_nodeA.prev->next = c->m_nodeA.next;
    }
    if (c->m_nodeA.next) {
        c->m_nodeA.next->prev = c->m_nodeA.prev;
    }
    if (&c->m_nodeA == bodyA->m_contactList) {
        bodyA->m_contactList = c->m_nodeA.next;
    }

    // Remove from body B's list.
    if (c->m_nodeB.prev) {
        c->m_nodeB.prev->next = c->m_nodeB.next;
    }
    if (c->m_nodeB.next) {
        c->m_nodeB.next->prev = c->m_nodeB.prev;
    }
    if (&c->m_nodeB == bodyB->m_contactList) {
        bodyB->m_contactList = c->m_nodeB.next;
    }

    pvContact::Destroy(c, m_allocator);
    --m_contactCount;
}

void pvContactManager::Collide() {
    pvContact* c = m_contactList;
    while (c) {
        pvFixture* fixtureA = c->GetFixtureA();
        pvFixture* fixtureB = c->GetFixtureB();
        int32 indexA = c->GetChildIndexA();
        int32 indexB = c->GetChildIndexB();
        pvBody* bodyA = fixtureA->GetBody();
        pvBody* bodyB = fixtureB->GetBody();

        if (c->m_flags & pvContact::filterFlag) {
            if (bodyB->ShouldCollide(bodyA) == false) {
                pvContact* cNuke = c;
                c = cNuke->GetNext();
                Destroy(cNuke);
                continue;
            }

            if (m_contactFilter && m_contactFilter->ShouldCollide(fixtureA, fixtureB) == false) {
                pvContact* cNuke = c;
                c = cNuke->GetNext();
                Destroy(cNuke);
                continue;
            }

            c->m_flags &= ~pvContact::filterFlag;
        }

        bool activeA = bodyA->IsAwake() && bodyA->GetType() != pv_staticBody;
        bool activeB = bodyB->IsAwake() && bodyB->GetType() != pv_staticBody;

        // A contact without an awake moving body is frozen: it keeps its state until a body wakes.
        if (activeA == false && activeB == false) {
            c = c->GetNext();
            continue;
        }

        int32 proxyIdA = fixtureA->m_proxies[indexA].proxyId;
        int32 proxyIdB = fixtureB->m_proxies[indexB].proxyId;
        bool overlap = m_broadPhase.TestOverlap(proxyIdA, proxyIdB);

        if (overlap == false) {
            pvContact* cNuke = c;
            c = cNuke->GetNext();
            Destroy(cNuke);
            continue;
        }

        c->Update(m_contactListener);
        c = c->GetNext();
    }
}

void pvContactManager::FindNewContacts() { m_broadPhase.UpdatePairs(this); }

void pvContactManager::AddPair(void* proxyUserDataA, void* proxyUserDataB) {
    pvFixtureProxy* proxyA = static_cast<pvFixtureProxy*>(proxyUserDataA);
    pvFixtureProxy* proxyB = static_cast<pvFixtureProxy*>(proxyUserDataB);

    pvFixture* fixtureA = proxyA->fixture;
    pvFixture* fixtureB = proxyB->fixture;

    int32 indexA = proxyA->childIndex;
    int32 indexB = proxyB->childIndex;

    pvBody* bodyA = fixtureA->GetBody();
    pvBody* bodyB = fixtureB->GetBody();

    // Fixtures of one body never touch each other.
    if (bodyA == bodyB) {
        return;
    }

    // The pair may already have a contact; it can be stored in either fixture order.
    for (pvContactEdge* edge = bodyB->m_contactList; edge; edge = edge->next) {
        if (edge->other == bodyA) {
            pvFixture* fA = edge->contact->GetFixtureA();
            pvFixture* fB = edge->contact->GetFixtureB();
            int32 iA = edge->contact->GetChildIndexA();
            int32 iB = edge->contact->GetChildIndexB();

            if (fA == fixtureA && fB == fixtureB && iA == indexA && iB == indexB) {
                return;
            }

            if (fA == fixtureB && fB == fixtureA && iA == indexB && iB == indexA) {
                return;
            }
        }
    }

    // Neither dynamic, or a joint between them forbids it.
    if (bodyB->ShouldCollide(bodyA) == false) {
        return;
    }

    if (m_contactFilter && m_contactFilter->ShouldCollide(fixtureA, fixtureB) == false) {
        return;
    }

    pvContact* c = pvContact::Create(fixtureA, indexA, fixtureB, indexB, m_allocator);
    if (c == nullptr) {
        return;
    }

    // The kind may have swapped the fixtures.
    fixtureA = c->GetFixtureA();
    fixtureB = c->GetFixtureB();
    bodyA = fixtureA->GetBody();
    bodyB = fixtureB->GetBody();

    // Insert into the world's list, newest first.
    c->m_prev = nullptr;
    c->m_next = m_contactList;
    if (m_contactList != nullptr) {
        m_contactList->m_prev = c;
    }
    m_contactList = c;

    // Connect to body A.
    c->m_nodeA.contact = c;
    c->m_nodeA.other = bodyB;

    c->m_nodeA.prev = nullptr;
    c->m_nodeA.next = bodyA->m_contactList;
    if (bodyA->m_contactList != nullptr) {
        bodyA->m_contactList->prev = &c->m_nodeA;
    }
    bodyA->m_contactList = &c->m_nodeA;

    // Connect to body B.
    c->m_nodeB.contact = c;
    c->m_nodeB.other = bodyA;

    c->m_nodeB.prev = nullptr;
    c->m_nodeB.next = bodyB->m_contactList;
    if (bodyB->m_contactList != nullptr) {
        bodyB->m_contactList->prev = &c->m_nodeB;
    }
    bodyB->m_contactList = &c->m_nodeB;

    bodyA->SetAwake(true);
    bodyB->SetAwake(true);

    ++m_contactCount;
}
