// The contact manager owns the broad-phase and the world's contact list: it
// turns new broad-phase pairs into contacts, updates every contact once per
// step and destroys contacts whose boxes separated or whose filter says no.
#ifndef PV_CONTACT_MANAGER_H
#define PV_CONTACT_MANAGER_H

#include <cstdint>

#include "collision/pvBroadPhase.h"
#include "collision/pvCollision.h"
#include "common/pvScratchBuffer.h"

class pvBlockAllocator;
class pvBody;
class pvContact;
class pvContactFilter;
class pvContactListener;
class pvProxyPairSet;
struct pvTaskSystem;
struct pvFixtureProxy;

/// Whether a pass of the step pays for running on worker threads: both ways give the same bits,
/// and which is faster depends on the machine (how dear moving data between cores is) and on the
/// scene (how much work each item is), so each way is timed and the faster one taken.
class pvParallelChoice {
  public:
    /// True when the next pass should run in parallel.
    bool ChooseParallel();
    /// The time the pass took over items, the way ChooseParallel chose.
    void Measured(bool parallel, float32 milliseconds, int32 items);

    /// Passes between two tries of the way that was slower.
    static const int32 kRetryPasses = 64;

  private:
    float32 m_serialTime = -1.0f;    ///< smoothed milliseconds per item; negative: not timed yet
    float32 m_parallelTime = -1.0f;  ///< likewise in parallel
    uint32 m_passes = 0;
};

/// With true, every pass that can run in parallel does, whatever the timings say (process-wide;
/// for tests, which must see the parallel ways, and for measurements). False by default.
void pvSetAlwaysParallel(bool always);

/// Broad-phase, contact list, contact filter and contact listener of one world.
class pvContactManager {
  public:
    /// Empty contact list, the default filter and the default listener; no allocator yet.
    pvContactManager();

    /// Frees the candidate buffer of the continuous pass and the set of paired proxies.
    ~pvContactManager();

    pvContactManager(const pvContactManager&) = delete;
    pvContactManager& operator=(const pvContactManager&) = delete;

    /// Broad-phase pair callback; each argument is a fixture proxy. Creates a contact unless the
    /// pair already has one, lies on one body, or is rejected by the body pair or the filter.
    void AddPair(void* proxyUserDataA, void* proxyUserDataB);

    /// Treats the pairs of the proxies that moved since the last search as AddPair would, one by
    /// one in the broad-phase's order.
    void FindNewContacts();

    /// Reports EndContact if the contact was touching, unlinks it and releases it.
    void Destroy(pvContact* c);

    /// Updates every contact of the list in order: re-filters flagged contacts, destroys those
    /// whose fat boxes no longer overlap, skips frozen ones (no awake non-static body).
    /// With forgetImpacts every contact also drops its cached time of impact and its count of
    /// impact events, as at the start of a fresh continuous pass. The contacts left in the list
    /// that the continuous pass may handle become its candidates (see m_toiCandidates).
    void Collide(bool forgetImpacts = false);

    /// Whether the continuous pass can take an impact from this contact: it has a cached impact,
    /// or it has no sensor and a bullet or a body that is not dynamic.
    static bool IsTOICandidate(const pvContact* c);

    /// The continuous pass's time of impact of a contact, as a fraction of the step: the cached one,
    /// or one computed now and cached (the bodies' sweeps are first brought to a common start).
    /// False when the pass skips the contact: disabled, out of impact events, a sensor's, or
    /// neither body able to move or to collide continuously. Defined with the continuous pass.
    static bool ImpactTime(pvContact* c, float32* alpha);

    /// Appends a contact to the candidates, growing their buffer when it is full.
    void PushTOICandidate(pvContact* c);

    /// True when a contact of the list joins the two broad-phase proxies (in either order).
    bool HasContact(int32 proxyIdA, int32 proxyIdB) const;

    pvBroadPhase m_broadPhase;
    pvContact* m_contactList;
    int32 m_contactCount;
    /// Contacts made so far: the next contact's creation order.
    std::uint64_t m_contactsMade;
    pvContactFilter* m_contactFilter;      ///< may be null: every pair collides
    pvContactListener* m_contactListener;  ///< may be null: no events
    pvBlockAllocator* m_allocator;         ///< the world's block allocator

    /// The contacts the continuous pass searches, chosen by the last collide pass, in reverse list
    /// order (the newest last); the buffer is kept between steps.
    pvContact** m_toiCandidates;
    int32 m_toiCandidateCount;
    int32 m_toiCandidateCapacity;
    /// The list head when the candidates were chosen: contacts in front of it came later.
    pvContact* m_toiCandidatesHead;

    /// Where Collide evaluates manifolds in parallel (the world's; null: on the calling thread).
    const pvTaskSystem* m_tasks;

  private:
    friend struct pvSnapshotState;

    struct PairCollector;
    struct NarrowPhase;
    static void EvaluateContacts(void* narrowPhase, int32 task);

    /// The manifolds of the contacts that are awake now, evaluated in parallel ahead of the
    /// serial pass of Collide, which uses them where nothing changed in between. Returns how many
    /// contacts *contacts lists, in list order; (*oldManifolds)[i] is the manifold contact i had
    /// before, and (*states)[i] says whether it was evaluated (not for a sensor's or boxes apart)
    /// and then touching.
    int32 EvaluateAhead(pvContact*** contacts, pvManifold** oldManifolds, uint8** states);

    /// AddPair's work for a pair that has no contact yet; key is the pair's key in m_pairSet.
    void AddNewPair(pvFixtureProxy* proxyA, pvFixtureProxy* proxyB, std::uint64_t key);

    /// Puts a contact at the head of the world's contact list and of both bodies' contact lists
    /// (bodyA is the body of its fixture A).
    void LinkContact(pvContact* c, pvBody* bodyA, pvBody* bodyB);

    /// Appends a pair reported by the broad-phase to m_newPairs.
    void BufferNewPair(pvFixtureProxy* proxyA, pvFixtureProxy* proxyB);

    /// The proxy pair of every contact of the list, so that AddPair finds an existing contact
    /// without walking the bodies' contact lists. A contact lives only while both of its proxies
    /// do, so a proxy id stands for one fixture child for the contact's whole life.
    pvProxyPairSet* m_pairSet;

    /// The pairs of one FindNewContacts, two fixture proxies each; the buffer is kept between calls.
    pvFixtureProxy** m_newPairs;
    int32 m_newPairCount;     ///< pairs
    int32 m_newPairCapacity;  ///< pairs

    /// The arrays of EvaluateAhead, kept between steps.
    pvScratchBuffer m_narrowPhaseScratch;
    /// Whether Collide evaluates ahead in parallel.
    pvParallelChoice m_narrowPhaseChoice;
};

#endif
