// Contact creation from broad-phase pairs, the per-step collide pass and
// contact destruction.
#include "dynamics/pvContactManager.h"

#include <cstring>
#include <new>

#include "collision/pvProxyPairSet.h"
#include "common/pvThreadPool.h"
#include "common/pvTimer.h"
#include "dynamics/contacts/pvContact.h"
#include "dynamics/pvBody.h"
#include "dynamics/pvFixture.h"
#include "dynamics/pvWorldCallbacks.h"

namespace {

// A hint that the memory will be read soon; it never changes what the program computes.
inline void pvPrefetch(const void* p) {
#if defined(__GNUC__) || defined(__clang__)
    __builtin_prefetch(p);
#else
    (void)p;
#endif
}

// The whole record of a contact of the usual kinds.
inline void PrefetchContact(const pvContact* c) {
    const char* p = reinterpret_cast<const char*>(c);
    for (size_t offset = 0; offset < sizeof(pvContact); offset += 64) {
        pvPrefetch(p + offset);
    }
    pvPrefetch(p + sizeof(pvContact) - 1);
}

}  // namespace

pvContactManager::pvContactManager() {
    m_contactList = nullptr;
    m_contactCount = 0;
    m_contactsMade = 0;
    m_contactFilter = &pv_defaultFilter;
    m_contactListener = &pv_defaultListener;
    m_allocator = nullptr;

    m_toiCandidates = nullptr;
    m_toiCandidateCount = 0;
    m_toiCandidateCapacity = 0;
    m_toiCandidatesHead = nullptr;
    m_tasks = nullptr;

    m_pairSet = new (pvAlloc(static_cast<int32>(sizeof(pvProxyPairSet)))) pvProxyPairSet;

    m_newPairs = nullptr;
    m_newPairCount = 0;
    m_newPairCapacity = 0;
}

pvContactManager::~pvContactManager() {
    pvFree(m_toiCandidates);
    m_pairSet->~pvProxyPairSet();
    pvFree(m_pairSet);
    pvFree(m_newPairs);
}

bool pvContactManager::HasContact(int32 proxyIdA, int32 proxyIdB) const {
    return m_pairSet->Contains(pvProxyPairSet::Key(proxyIdA, proxyIdB));
}

bool pvContactManager::IsTOICandidate(const pvContact* c) {
    if (c->m_flags & pvContact::toiFlag) {
        return true;
    }
    // The bodies are asked first: they are at hand through the contact's edges, and most
    // contacts (two plain dynamic bodies) are settled without reading the fixtures.
    const pvBody* bA = c->m_nodeB.other;
    const pvBody* bB = c->m_nodeA.other;
    bool collideA = bA->IsBullet() || bA->GetType() != pv_dynamicBody;
    bool collideB = bB->IsBullet() || bB->GetType() != pv_dynamicBody;
    if (collideA == false && collideB == false) {
        return false;
    }
    return c->m_fixtureA->IsSensor() == false && c->m_fixtureB->IsSensor() == false;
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

    if (c->IsTouching()) {
        if (m_contactListener) {
            m_contactListener->EndContact(c);
        }
        c->UnlinkTouching();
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

    bool erased = m_pairSet->Erase(pvProxyPairSet::Key(c->m_proxyIdA, c->m_proxyIdB));
    pvAssert(erased);
    (void)erased;

    pvContact::Destroy(c, m_allocator);
    --m_contactCount;
}

namespace {

// Fewer contacts than this are not worth handing to other threads.
constexpr int32 kMinParallelContacts = 256;

// What the parallel narrow phase found for a contact: not evaluated, or evaluated (its boxes
// overlap) and then touching or not. The serial pass reads this byte instead of the contact's
// manifold, which another core wrote.
constexpr uint8 kEvaluated = 1;
constexpr uint8 kEvaluatedTouching = 3;

}  // namespace

struct pvContactManager::NarrowPhase {
    pvContactManager* manager;
    pvContact** contacts;
    pvManifold* oldManifolds;
    uint8* states;
    int32 count;
    int32 taskCount;
};

void pvContactManager::EvaluateContacts(void* narrowPhase, int32 task) {
    NarrowPhase* np = static_cast<NarrowPhase*>(narrowPhase);
    const int32 first = static_cast<int32>(static_cast<int64_t>(np->count) * task / np->taskCount);
    const int32 end = static_cast<int32>(static_cast<int64_t>(np->count) * (task + 1) / np->taskCount);
    const pvBroadPhase& broadPhase = np->manager->m_broadPhase;
    for (int32 i = first; i < end; ++i) {
        pvContact* c = np->contacts[i];
        if (i + 1 < end) {
            PrefetchContact(np->contacts[i + 1]);
        }
        // What the serial pass will find for most contacts: no sensor, boxes overlapping.
        bool evaluate = c->m_fixtureA->IsSensor() == false && c->m_fixtureB->IsSensor() == false &&
                        broadPhase.TestOverlap(c->m_proxyIdA, c->m_proxyIdB);
        uint8 state = 0;
        if (evaluate) {
            c->EvaluateManifold(np->oldManifolds + i);
            state = c->m_manifold.pointCount > 0 ? kEvaluatedTouching : kEvaluated;
        }
        np->states[i] = state;
    }
}

int32 pvContactManager::EvaluateAhead(pvContact*** contacts, pvManifold** oldManifolds, uint8** states) {
    const int32 capacity = m_contactCount;
    const int64_t contactBytes = static_cast<int64_t>(capacity) * static_cast<int64_t>(sizeof(pvContact*));
    const int64_t manifoldBytes = static_cast<int64_t>(capacity) * static_cast<int64_t>(sizeof(pvManifold));
    const int64_t size = contactBytes + manifoldBytes + capacity + 2 * pv_scratchAlignment;
    if (size > pv_maxScratchSize) {
        return 0;
    }
    char* base = static_cast<char*>(m_narrowPhaseScratch.Reserve(static_cast<int32>(size)));
    *contacts = reinterpret_cast<pvContact**>(base);
    *oldManifolds = reinterpret_cast<pvManifold*>(base + contactBytes);
    *states = reinterpret_cast<uint8*>(base + contactBytes + manifoldBytes);

    // The contacts the serial pass will update unless a callback changes something first.
    int32 count = 0;
    for (pvContact* c = m_contactList; c; c = c->GetNext()) {
        const pvBody* bodyA = c->m_nodeB.other;
        const pvBody* bodyB = c->m_nodeA.other;
        bool activeA = bodyA->IsAwake() && bodyA->GetType() != pv_staticBody;
        bool activeB = bodyB->IsAwake() && bodyB->GetType() != pv_staticBody;
        if (activeA || activeB) {
            (*contacts)[count++] = c;
        }
    }

    NarrowPhase np;
    np.manager = this;
    np.contacts = *contacts;
    np.oldManifolds = *oldManifolds;
    np.states = *states;
    np.count = count;
    np.taskCount = pvMin(m_tasks->taskCount, pvMax(count / (kMinParallelContacts / 2), 1));
    m_tasks->Run(&EvaluateContacts, &np, np.taskCount);
    return count;
}

void pvContactManager::Collide(bool forgetImpacts) {
    // The default listener does nothing: calling it would only cost the calls.
    pvContactListener* listener = m_contactListener == &pv_defaultListener ? nullptr : m_contactListener;
    m_toiCandidateCount = 0;

    // With threads, the manifolds are evaluated ahead; the pass below goes through the list as
    // always, with its filter and listener calls in its order, and takes each evaluated manifold
    // where the contact is still updated as it was when evaluated (and otherwise puts the old one
    // back first), so that the results do not depend on the threads.
    pvContact** aheadContacts = nullptr;
    pvManifold* aheadOld = nullptr;
    uint8* aheadStates = nullptr;
    int32 aheadCount = 0;
    const bool threaded = m_tasks != nullptr && m_tasks->taskCount > 1 && m_contactCount >= kMinParallelContacts;
    const bool parallel = threaded && m_narrowPhaseChoice.ChooseParallel();
    pvTimer timer;
    if (parallel) {
        aheadCount = EvaluateAhead(&aheadContacts, &aheadOld, &aheadStates);
    }
    int32 ahead = 0;

    pvContact* c = m_contactList;
    while (c) {
        if (c->m_next != nullptr) {
            PrefetchContact(c->m_next);
        }

        // The manifold before the one evaluated ahead, if this contact's was.
        const pvManifold* oldManifold = nullptr;
        uint8 aheadState = 0;
        if (ahead < aheadCount && aheadContacts[ahead] == c) {
            aheadState = aheadStates[ahead];
            if (aheadState != 0) {
                oldManifold = aheadOld + ahead;
            }
            ++ahead;
        }

        if (forgetImpacts) {
            c->m_flags &= ~pvContact::toiFlag;
            c->m_toiCount = 0;
            c->m_toi = 1.0f;
        }

        // Each edge names the body at its other end, so the bodies come without the fixtures.
        pvBody* bodyA = c->m_nodeB.other;
        pvBody* bodyB = c->m_nodeA.other;
        pvAssert(bodyA == c->GetFixtureA()->GetBody() && bodyB == c->GetFixtureB()->GetBody());

        if (c->m_flags & pvContact::filterFlag) {
            pvFixture* fixtureA = c->GetFixtureA();
            pvFixture* fixtureB = c->GetFixtureB();
            if (oldManifold != nullptr) {
                // The filter and EndContact see the contact as it was.
                c->m_manifold = *oldManifold;
                oldManifold = nullptr;
            }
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
            if (oldManifold != nullptr) {
                c->m_manifold = *oldManifold;
            }
            if (IsTOICandidate(c)) {
                PushTOICandidate(c);
            }
            c = c->GetNext();
            continue;
        }

        pvAssert(c->m_proxyIdA == c->GetFixtureA()->m_proxies[c->m_indexA].proxyId);
        pvAssert(c->m_proxyIdB == c->GetFixtureB()->m_proxies[c->m_indexB].proxyId);
        // An evaluated contact's boxes overlapped, and nothing has moved them since.
        bool overlap = oldManifold != nullptr || m_broadPhase.TestOverlap(c->m_proxyIdA, c->m_proxyIdB);

        if (overlap == false) {
            pvContact* cNuke = c;
            c = cNuke->GetNext();
            Destroy(cNuke);
            continue;
        }

        if (oldManifold != nullptr && (c->m_fixtureA->IsSensor() || c->m_fixtureB->IsSensor())) {
            // A listener made a fixture a sensor since: the contact is updated as a sensor's.
            c->m_manifold = *oldManifold;
            oldManifold = nullptr;
        }
        if (oldManifold != nullptr) {
            c->FinishUpdate(listener, *oldManifold, aheadState == kEvaluatedTouching, false);
        } else {
            c->Update(listener);
        }
        if (IsTOICandidate(c)) {
            PushTOICandidate(c);
        }
        c = c->GetNext();
    }

    if (threaded) {
        m_narrowPhaseChoice.Measured(parallel, timer.GetMilliseconds(), m_contactCount);
    }

    // The continuous pass searches from the list head, so the candidates are kept newest last.
    for (int32 i = 0, j = m_toiCandidateCount - 1; i < j; ++i, --j) {
        pvContact* t = m_toiCandidates[i];
        m_toiCandidates[i] = m_toiCandidates[j];
        m_toiCandidates[j] = t;
    }
    m_toiCandidatesHead = m_contactList;
}

namespace {

bool g_alwaysParallel = false;

}  // namespace

void pvSetAlwaysParallel(bool always) {
    g_alwaysParallel = always;
}

bool pvParallelChoice::ChooseParallel() {
    if (g_alwaysParallel) {
        return true;
    }
    ++m_passes;
    // Each way is timed until it has a figure, then the slower one again every so often, since
    // the scene and the machine's load change.
    if (m_serialTime < 0.0f) {
        return false;
    }
    if (m_parallelTime < 0.0f) {
        return true;
    }
    const bool faster = m_parallelTime < m_serialTime;
    return (m_passes % kRetryPasses == 0) ? !faster : faster;
}

void pvParallelChoice::Measured(bool parallel, float32 milliseconds, int32 items) {
    // Per item, so that a growing scene does not favour the way timed when it was small; a new
    // figure counts for a quarter, so one slow pass (the system took the core) does not decide.
    const float32 perItem = milliseconds / static_cast<float32>(pvMax(items, 1));
    float32& figure = parallel ? m_parallelTime : m_serialTime;
    figure = figure < 0.0f ? perItem : 0.75f * figure + 0.25f * perItem;
}

// Takes the broad-phase's pairs in their order, so that the lookups can be asked for ahead.
struct pvContactManager::PairCollector {
    pvContactManager* manager;

    void AddPair(void* proxyUserDataA, void* proxyUserDataB) {
        manager->BufferNewPair(static_cast<pvFixtureProxy*>(proxyUserDataA),
                               static_cast<pvFixtureProxy*>(proxyUserDataB));
    }
};

void pvContactManager::BufferNewPair(pvFixtureProxy* proxyA, pvFixtureProxy* proxyB) {
    if (m_newPairCount == m_newPairCapacity) {
        int32 capacity = m_newPairCapacity > 0 ? 2 * m_newPairCapacity : 128;
        pvFixtureProxy** pairs =
            static_cast<pvFixtureProxy**>(pvAlloc(2 * capacity * static_cast<int32>(sizeof(pvFixtureProxy*))));
        if (m_newPairCount > 0) {
            std::memcpy(pairs, m_newPairs, static_cast<size_t>(2 * m_newPairCount) * sizeof(pvFixtureProxy*));
        }
        pvFree(m_newPairs);
        m_newPairs = pairs;
        m_newPairCapacity = capacity;
    }
    m_newPairs[2 * m_newPairCount] = proxyA;
    m_newPairs[2 * m_newPairCount + 1] = proxyB;
    ++m_newPairCount;
}

namespace {

// How many pairs ahead FindNewContacts asks for the memory of the existence lookup.
const int32 kPairLookahead = 8;

}  // namespace

void pvContactManager::FindNewContacts() {
    // The same calls in the same order as with AddPair as the broad-phase's callback. Only the
    // moment of the existence lookups changes, and their outcome cannot: every reported pair is
    // distinct, so a contact made for one pair does not answer the lookup of another.
    m_newPairCount = 0;
    PairCollector collector = {this};
    m_broadPhase.UpdatePairs(&collector);

    pvFixtureProxy** pairs = m_newPairs;
    const int32 count = m_newPairCount;
    for (int32 i = 0; i < count && i < kPairLookahead; ++i) {
        m_pairSet->Prefetch(pvProxyPairSet::Key(pairs[2 * i]->proxyId, pairs[2 * i + 1]->proxyId));
    }
    for (int32 i = 0; i < count; ++i) {
        if (i + kPairLookahead < count) {
            int32 j = i + kPairLookahead;
            m_pairSet->Prefetch(pvProxyPairSet::Key(pairs[2 * j]->proxyId, pairs[2 * j + 1]->proxyId));
        }
        pvFixtureProxy* proxyA = pairs[2 * i];
        pvFixtureProxy* proxyB = pairs[2 * i + 1];
        const std::uint64_t key = pvProxyPairSet::Key(proxyA->proxyId, proxyB->proxyId);
        if (m_pairSet->Contains(key) == false) {
            AddNewPair(proxyA, proxyB, key);
        }
    }
}

void pvContactManager::AddPair(void* proxyUserDataA, void* proxyUserDataB) {
    pvFixtureProxy* proxyA = static_cast<pvFixtureProxy*>(proxyUserDataA);
    pvFixtureProxy* proxyB = static_cast<pvFixtureProxy*>(proxyUserDataB);

    // Most reported pairs already have a contact, and the proxy ids alone tell. The lookup comes
    // before the one-body test, which it cannot contradict: no contact joins fixtures of one body.
    const std::uint64_t key = pvProxyPairSet::Key(proxyA->proxyId, proxyB->proxyId);
    if (m_pairSet->Contains(key)) {
        return;
    }
    AddNewPair(proxyA, proxyB, key);
}

void pvContactManager::AddNewPair(pvFixtureProxy* proxyA, pvFixtureProxy* proxyB, std::uint64_t key) {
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

    // The kind may have swapped the fixtures; the proxy ids follow them.
    if (c->GetFixtureA() == fixtureA) {
        c->m_proxyIdA = proxyA->proxyId;
        c->m_proxyIdB = proxyB->proxyId;
    } else {
        c->m_proxyIdA = proxyB->proxyId;
        c->m_proxyIdB = proxyA->proxyId;
    }
    m_pairSet->Insert(key);

    fixtureA = c->GetFixtureA();
    fixtureB = c->GetFixtureB();
    bodyA = fixtureA->GetBody();
    bodyB = fixtureB->GetBody();

    c->m_sequence = m_contactsMade++;
    LinkContact(c, bodyA, bodyB);

    bodyA->SetAwake(true);
    bodyB->SetAwake(true);

    ++m_contactCount;
}

void pvContactManager::LinkContact(pvContact* c, pvBody* bodyA, pvBody* bodyB) {
    // Newest first in the world's list and in both bodies' lists.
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
}

