// The broad-phase's proxy operations and its move and pair buffers.
#include "collision/pvBroadPhase.h"

#include <algorithm>
#include <cstring>

namespace {

const int32 kInitialBufferCapacity = 16;

// Entries of the pair search's stack kept on the machine stack: enough for any tree that is
// not absurdly unbalanced (the heights of balanced trees grow with the logarithm of the count).
const int32 kQueryStackCapacity = 256;

// Below this many pairs a comparison sort beats the fixed cost of the radix passes.
const int32 kRadixSortMinCount = 64;

}  // namespace

pvBroadPhase::pvBroadPhase() {
    m_proxyCount = 0;

    m_pairCapacity = kInitialBufferCapacity;
    m_pairCount = 0;
    m_pairBuffer =
        static_cast<std::uint64_t*>(pvAlloc(m_pairCapacity * static_cast<int32>(sizeof(std::uint64_t))));

    m_moveCapacity = kInitialBufferCapacity;
    m_moveCount = 0;
    m_moveBuffer = static_cast<int32*>(pvAlloc(m_moveCapacity * static_cast<int32>(sizeof(int32))));

    m_pairScratch = nullptr;
    m_pairScratchCapacity = 0;

    m_movedCapacity = kInitialBufferCapacity;
    m_moved = static_cast<uint8*>(pvAlloc(m_movedCapacity));
    std::memset(m_moved, 0, static_cast<size_t>(m_movedCapacity));

    m_symmetricQueries = true;
}

pvBroadPhase::~pvBroadPhase() {
    pvFree(m_moved);
    pvFree(m_moveBuffer);
    pvFree(m_pairBuffer);
    if (m_pairScratch != nullptr) {
        pvFree(m_pairScratch);
    }
}

int32 pvBroadPhase::CreateProxy(const pvAABB& aabb, void* userData) {
    int32 proxyId = m_tree.CreateProxy(aabb, userData);
    ++m_proxyCount;
    CheckFatAABB(proxyId);
    BufferMove(proxyId);
    return proxyId;
}

void pvBroadPhase::DestroyProxy(int32 proxyId) {
    UnBufferMove(proxyId);
    --m_proxyCount;
    m_tree.DestroyProxy(proxyId);
}

void pvBroadPhase::MoveProxy(int32 proxyId, const pvAABB& aabb, const pvVec2& displacement) {
    bool buffer = m_tree.MoveProxy(proxyId, aabb, displacement);
    if (buffer) {
        CheckFatAABB(proxyId);
        BufferMove(proxyId);
    }
}

void pvBroadPhase::CheckFatAABB(int32 proxyId) {
    const pvAABB& box = m_tree.GetFatAABB(proxyId);
    // A NaN is the one value unequal to itself.
    bool hasNaN = box.lowerBound.x != box.lowerBound.x || box.lowerBound.y != box.lowerBound.y ||
                  box.upperBound.x != box.upperBound.x || box.upperBound.y != box.upperBound.y;
    if (hasNaN) {
        m_symmetricQueries = false;
    }
}

void pvBroadPhase::TouchProxy(int32 proxyId) {
    BufferMove(proxyId);
}

void pvBroadPhase::BufferMove(int32 proxyId) {
    pvAssert(proxyId >= 0);
    if (proxyId >= m_movedCapacity) {
        int32 capacity = 2 * m_movedCapacity;
        while (capacity <= proxyId) {
            capacity *= 2;
        }
        uint8* moved = static_cast<uint8*>(pvAlloc(capacity));
        std::memcpy(moved, m_moved, static_cast<size_t>(m_movedCapacity));
        std::memset(moved + m_movedCapacity, 0, static_cast<size_t>(capacity - m_movedCapacity));
        pvFree(m_moved);
        m_moved = moved;
        m_movedCapacity = capacity;
    }

    // A proxy buffered twice would only be queried twice for the same pairs.
    if (m_moved[proxyId]) {
        return;
    }
    m_moved[proxyId] = 1;

    if (m_moveCount == m_moveCapacity) {
        int32* oldBuffer = m_moveBuffer;
        m_moveCapacity *= 2;
        m_moveBuffer = static_cast<int32*>(pvAlloc(m_moveCapacity * static_cast<int32>(sizeof(int32))));
        std::memcpy(m_moveBuffer, oldBuffer, static_cast<size_t>(m_moveCount) * sizeof(int32));
        pvFree(oldBuffer);
    }

    m_moveBuffer[m_moveCount] = proxyId;
    ++m_moveCount;
}

void pvBroadPhase::UnBufferMove(int32 proxyId) {
    if (m_moved[proxyId] == 0) {
        return;
    }
    m_moved[proxyId] = 0;

    // The hole is left in place; the update skips it.
    for (int32 i = 0; i < m_moveCount; ++i) {
        if (m_moveBuffer[i] == proxyId) {
            m_moveBuffer[i] = e_nullProxy;
            break;
        }
    }
}

void pvBroadPhase::SortPairs() {
    const int32 count = m_pairCount;
    if (count < kRadixSortMinCount) {
        std::sort(m_pairBuffer, m_pairBuffer + count);
        return;
    }

    if (m_pairScratchCapacity < m_pairCapacity) {
        if (m_pairScratch != nullptr) {
            pvFree(m_pairScratch);
        }
        m_pairScratchCapacity = m_pairCapacity;
        m_pairScratch = static_cast<std::uint64_t*>(
            pvAlloc(m_pairScratchCapacity * static_cast<int32>(sizeof(std::uint64_t))));
    }

    // Least significant byte first, each pass a stable counting sort by one byte. A byte that is
    // the same in every key (most of them: ids are small) needs no pass.
    std::uint64_t anyOne = 0;
    std::uint64_t allOne = ~static_cast<std::uint64_t>(0);
    for (int32 i = 0; i < count; ++i) {
        anyOne |= m_pairBuffer[i];
        allOne &= m_pairBuffer[i];
    }
    const std::uint64_t varying = anyOne ^ allOne;

    int32 shifts[8];
    int32 passCount = 0;
    for (int32 b = 0; b < 8; ++b) {
        if ((varying >> (8 * b)) & 0xff) {
            shifts[passCount++] = 8 * b;
        }
    }

    int32 histograms[8][256];
    std::memset(histograms, 0, static_cast<size_t>(passCount) * sizeof(histograms[0]));
    for (int32 i = 0; i < count; ++i) {
        std::uint64_t key = m_pairBuffer[i];
        for (int32 p = 0; p < passCount; ++p) {
            ++histograms[p][(key >> shifts[p]) & 0xff];
        }
    }

    std::uint64_t* from = m_pairBuffer;
    std::uint64_t* to = m_pairScratch;
    for (int32 p = 0; p < passCount; ++p) {
        int32* histogram = histograms[p];
        const int32 shift = shifts[p];

        int32 offset = 0;
        for (int32 d = 0; d < 256; ++d) {
            int32 n = histogram[d];
            histogram[d] = offset;
            offset += n;
        }
        for (int32 i = 0; i < count; ++i) {
            std::uint64_t key = from[i];
            to[histogram[(key >> shift) & 0xff]++] = key;
        }

        std::uint64_t* t = from;
        from = to;
        to = t;
    }

    // The sorted keys may have ended in the scratch buffer: the two swap roles, having the same size.
    if (from != m_pairBuffer) {
        m_pairScratch = m_pairBuffer;
        m_pairBuffer = from;
    }
}

void pvBroadPhase::QueryPairs(int32 queryProxyId) {
    const pvDynamicTree& tree = m_tree;
    const pvTreeNode* nodes = tree.m_nodes;
    const pvAABB box = nodes[queryProxyId].aabb;

    // The same proxies as the tree's Query reports (a leaf counts when it and every node above it
    // overlap the box), in another order: the pairs are sorted afterwards. A child is tested
    // before it is pushed, so the stack never holds more than one node per level plus two.
    int32 root = tree.m_root;
    if (root == pv_nullNode || pvTestOverlap(nodes[root].aabb, box) == false) {
        return;
    }

    int32 inlineStack[kQueryStackCapacity];
    int32* stack = inlineStack;
    const int32 needed = nodes[root].height + 2;
    if (needed > kQueryStackCapacity) {
        stack = static_cast<int32*>(pvAlloc(needed * static_cast<int32>(sizeof(int32))));
    }

    int32 count = 0;
    stack[count++] = root;
    while (count > 0) {
        const int32 nodeId = stack[--count];
        const pvTreeNode* node = nodes + nodeId;

        if (node->IsLeaf()) {
            // A proxy does not pair with itself, and when both proxies of a pair are buffered,
            // only the query of the larger id collects it (see m_symmetricQueries). Every live
            // proxy was buffered when it was made, so its flag exists.
            if (nodeId == queryProxyId) {
                continue;
            }
            pvAssert(nodeId < m_movedCapacity);
            if (m_moved[nodeId] && nodeId > queryProxyId && m_symmetricQueries) {
                continue;
            }

            if (m_pairCount == m_pairCapacity) {
                std::uint64_t* oldBuffer = m_pairBuffer;
                m_pairCapacity *= 2;
                m_pairBuffer = static_cast<std::uint64_t*>(
                    pvAlloc(m_pairCapacity * static_cast<int32>(sizeof(std::uint64_t))));
                std::memcpy(m_pairBuffer, oldBuffer,
                            static_cast<size_t>(m_pairCount) * sizeof(std::uint64_t));
                pvFree(oldBuffer);
            }

            std::uint32_t idA = static_cast<std::uint32_t>(pvMin(nodeId, queryProxyId));
            std::uint32_t idB = static_cast<std::uint32_t>(pvMax(nodeId, queryProxyId));
            m_pairBuffer[m_pairCount++] = (static_cast<std::uint64_t>(idA) << 32) | idB;
            continue;
        }

        pvAssert(count + 2 <= needed);
        const int32 child1 = node->child1;
        const int32 child2 = node->child2;
        if (pvTestOverlap(nodes[child1].aabb, box)) {
            stack[count++] = child1;
        }
        if (pvTestOverlap(nodes[child2].aabb, box)) {
            stack[count++] = child2;
        }
    }

    if (stack != inlineStack) {
        pvFree(stack);
    }
}
