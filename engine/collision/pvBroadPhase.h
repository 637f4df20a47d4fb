// The broad-phase: one dynamic tree plus a buffer of the proxies created, moved or
// touched since the last update. UpdatePairs queries the tree with each buffered
// proxy's fat box and reports every overlapping pair once, in ascending id order.
#ifndef PV_BROAD_PHASE_H
#define PV_BROAD_PHASE_H

#include <algorithm>
#include <cstdint>

#include "collision/pvDynamicTree.h"

/// A candidate pair of proxies, proxyIdA < proxyIdB.
struct pvPair {
    int32 proxyIdA;
    int32 proxyIdB;
};

/// Orders pairs by proxyIdA, then proxyIdB.
inline bool pvPairLessThan(const pvPair& pair1, const pvPair& pair2) {
    if (pair1.proxyIdA < pair2.proxyIdA) {
        return true;
    }
    if (pair1.proxyIdA == pair2.proxyIdA) {
        return pair1.proxyIdB < pair2.proxyIdB;
    }
    return false;
}

/// Finds the proxy pairs whose fat boxes overlap, among the proxies that moved.
class pvBroadPhase {
public:
    enum {
        e_nullProxy = -1
    };

    /// An empty broad-phase with move and pair buffers of 16 entries each.
    pvBroadPhase();

    /// Frees its buffers and the tree.
    ~pvBroadPhase();

    pvBroadPhase(const pvBroadPhase&) = delete;
    pvBroadPhase& operator=(const pvBroadPhase&) = delete;

    /// Creates a proxy (fat box = aabb widened by pv_aabbExtension) and buffers it for
    /// the next update; returns its id.
    int32 CreateProxy(const pvAABB& aabb, void* userData);

    /// Destroys a proxy; its entries in the move buffer are dropped.
    void DestroyProxy(int32 proxyId);

    /// Moves a proxy (see pvDynamicTree::MoveProxy); buffers it only if it was reinserted.
    void MoveProxy(int32 proxyId, const pvAABB& aabb, const pvVec2& displacement);

    /// Buffers a proxy so that the next update queries it although it did not move.
    void TouchProxy(int32 proxyId);

    /// The proxy's fat box.
    const pvAABB& GetFatAABB(int32 proxyId) const { return m_tree.GetFatAABB(proxyId); }

    /// The proxy's user pointer.
    void* GetUserData(int32 proxyId) const { return m_tree.GetUserData(proxyId); }

    /// True when the fat boxes of the two proxies overlap (touching counts).
    bool TestOverlap(int32 proxyIdA, int32 proxyIdB) const {
        return pvTestOverlap(m_tree.GetFatAABB(proxyIdA), m_tree.GetFatAABB(proxyIdB));
    }

    /// Number of live proxies.
    int32 GetProxyCount() const { return m_proxyCount; }

    /// Reports each distinct pair of overlapping fat boxes with at least one buffered
    /// proxy exactly once, through callback->AddPair(userDataA, userDataB), in ascending
    /// (proxyIdA, proxyIdB) order; then empties the move buffer. The callback must not
    /// call UpdatePairs.
    template <typename T>
    void UpdatePairs(T* callback);

    /// Forwards to the tree's Query: callback->QueryCallback(proxyId) -> bool.
    template <typename T>
    void Query(T* callback, const pvAABB& aabb) const {
        m_tree.Query(callback, aabb);
    }

    /// Forwards to the tree's RayCast: callback->RayCastCallback(subInput, proxyId) -> float32.
    template <typename T>
    void RayCast(T* callback, const pvRayCastInput& input) const {
        m_tree.RayCast(callback, input);
    }

    /// Whether proxyId names a live proxy (a leaf of the tree).
    bool IsProxy(int32 proxyId) const { return m_tree.IsLeaf(proxyId); }

    /// The tree's structural check (pvDynamicTree::CheckInvariants), in every build.
    bool CheckTree() const { return m_tree.CheckInvariants(); }

    /// Height of the tree.
    int32 GetTreeHeight() const { return m_tree.GetHeight(); }

    /// Largest child height difference in the tree.
    int32 GetTreeBalance() const { return m_tree.GetMaxBalance(); }

    /// Total node perimeter over root perimeter; 0 for an empty tree.
    float32 GetTreeQuality() const { return m_tree.GetAreaRatio(); }

private:
    // A world snapshot saves and restores the move buffer and the tree as they are.
    friend struct pvSnapshotState;

    void BufferMove(int32 proxyId);
    void UnBufferMove(int32 proxyId);

    /// Clears m_symmetricQueries for good when the proxy's fat box has a NaN bound.
    void CheckFatAABB(int32 proxyId);

    /// Sorts the collected pair keys in ascending order.
    void SortPairs();

    /// Collects the pairs of a buffered proxy with every proxy whose fat box overlaps its own.
    void QueryPairs(int32 queryProxyId);

    pvDynamicTree m_tree;

    int32 m_proxyCount;

    /// Each buffered proxy once, in buffering order; holes (e_nullProxy) are skipped.
    int32* m_moveBuffer;
    int32 m_moveCapacity;
    int32 m_moveCount;

    /// One byte per proxy id: 1 while the proxy is in the move buffer.
    uint8* m_moved;
    int32 m_movedCapacity;

    /// True while no fat box with a NaN bound has entered the tree. Then every node's box holds
    /// its leaves' boxes, so two proxies' queries find each other or neither, and a pair of two
    /// buffered proxies needs to be collected by one of the two queries only. A NaN bound can
    /// get lost in a union, so after one the pairs are collected from both queries.
    bool m_symmetricQueries;

    /// The pairs found by the queries, each as (proxyIdA << 32 | proxyIdB) with proxyIdA < proxyIdB,
    /// so that the ascending order of the keys is the order of the pairs.
    std::uint64_t* m_pairBuffer;
    int32 m_pairCapacity;
    int32 m_pairCount;

    /// Second buffer of the pair sort; null until a sort needs it.
    std::uint64_t* m_pairScratch;
    int32 m_pairScratchCapacity;
};

template <typename T>
void pvBroadPhase::UpdatePairs(T* callback) {
    m_pairCount = 0;

    // Query the tree with the fat box of every buffered proxy.
    for (int32 i = 0; i < m_moveCount; ++i) {
        if (m_moveBuffer[i] != e_nullProxy) {
            QueryPairs(m_moveBuffer[i]);
        }
    }

    // The callback may buffer proxies for the next update.
    for (int32 i = 0; i < m_moveCount; ++i) {
        if (m_moveBuffer[i] != e_nullProxy) {
            m_moved[m_moveBuffer[i]] = 0;
        }
    }
    m_moveCount = 0;

    SortPairs();

    // Each pair was collected once; equal neighbours are still skipped so that the report
    // cannot repeat a pair whatever the queries found.
    int32 i = 0;
    while (i < m_pairCount) {
        const std::uint64_t primaryPair = m_pairBuffer[i];
        void* userDataA = m_tree.GetUserData(static_cast<int32>(primaryPair >> 32));
        void* userDataB = m_tree.GetUserData(static_cast<int32>(primaryPair & 0xffffffffu));

        callback->AddPair(userDataA, userDataB);
        ++i;

        while (i < m_pairCount && m_pairBuffer[i] == primaryPair) {
            ++i;
        }
    }
}

#endif
