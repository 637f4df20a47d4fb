// Contact creation from broad-phase pairs, the per-step collide pass and
// contact destruction.
#include "dynamics/pvContactManager.h"

#include <cstring>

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

    m_toiCandidates = nullptr;
    m_toiCandidateCount = 0;
    m_toiCandidateCapacity = 0;
    m_toiCandidatesHead = nullptr;
}

pvContactManager::~pvContactManager() {
    pvFree(m_toiCandidates);
}

bool pvContactManager::IsTOICandidate(const pvContact* c) {
    if (c->m_flags & pvContact::toiFlag) {
        return true;
    }
    const pvFixture* fA = c->m_fixtureA;
    const pvFixture* fB = c->m_fixtureB;
    if (fA->IsSensor() || fB->IsSensor()) {
        return false;
    }
    const pvBody* bA = fA->GetBody();
    const pvBody* bB = fB->GetBody();
    bool collideA = bA->IsBullet() || bA->GetType() != pv_dynamicBody;
    bool collideB = bB->IsBullet() || bB->GetType() != pv_dynamicBody;
    return collideA || collideB;
}

void pvContactManager::PushTOICandidate(pvContact* c) {
    if (m_toiCandidateCount == m_toiCandidateCapacity) {
        int32 capacity = m_toiCandidateCapacity > 0 ? 2 * m_toiCandidateCapacity : 64;
        pvContact** candidates =
            static_cast<pvContact**>(pvAlloc(capacity * static_cast<int32>(sizeof(pvContact*))));
        if (m_toiCandidateCount > 0) {
            std::memcpy(candidates, m_toiCandidates,
                        static_cast<size_t>(m_toiCandidateCount) * sizeof(pvContact*));
        }
        pvFree(m_toiCandidates);
        m_toiCandidates = candidates;
        m_toiCandidateCapacity = capacity;
    }
    m_toiCandidates[m_toiCandidateCount++] = c;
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

void pvContactManager::Collide(bool forgetImpacts) {
    m_toiCandidateCount = 0;

    pvContact* c = m_contactList;
    while (c) {
        if (forgetImpacts) {
            c->m_flags &= ~pvContact::toiFlag;
            c->m_toiCount = 0;
            c->m_toi = 1.0f;
        }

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
            if (IsTOICandidate(c)) {
                PushTOICandidate(c);
            }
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
        if (IsTOICandidate(c)) {
            PushTOICandidate(c);
        }
        c = c->GetNext();
    }

    // The continuous pass searches from the list head, so the candidates are kept newest last.
    for (int32 i = 0, j = m_toiCandidateCount - 1; i < j; ++i, --j) {
        pvContact* t = m_toiCandidates[i];
        m_toiCandidates[i] = m_toiCandidates[j];
        m_toiCandidates[j] = t;
    }
    m_toiCandidatesHead = m_contactList;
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

    // The pair may already have a contact; it can be stored in either fixture order. Such a
    // contact is in the lists of both bodies, so the two lists are walked side by side and the
    // search ends with the shorter one: a body touching many others costs no more than its partner.
    auto isPair = [&](const pvContact* contact) {
        pvFixture* fA = contact->m_fixtureA;
        pvFixture* fB = contact->m_fixtureB;
        int32 iA = contact->m_indexA;
        int32 iB = contact->m_indexB;
        return (fA == fixtureA && fB == fixtureB && iA == indexA && iB == indexB) ||
               (fA == fixtureB && fB == fixtureA && iA == indexB && iB == indexA);
    };
    pvContactEdge* edgeA = bodyA->m_contactList;
    pvContactEdge* edgeB = bodyB->m_contactList;
    while (edgeA != nullptr && edgeB != nullptr) {
        if (edgeB->other == bodyA && isPair(edgeB->contact)) {
            return;
        }
        if (edgeA->other == bodyB && isPair(edgeA->contact)) {
            return;
        }
        edgeA = edgeA->next;
        edgeB = edgeB->next;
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
