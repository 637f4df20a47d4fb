// The broad-phase's proxy operations and its move and pair buffers.
#include "collision/pvBroadPhase.h"

#include <cstring>

namespace {

const int32 kInitialBufferCapacity = 16;

}  // namespace

pvBroadPhase::pvBroadPhase() {
    m_proxyCount = 0;

    m_pairCapacity = kInitialBufferCapacity;
    m_pairCount = 0;
    m_pairBuffer = static_cast<pvPair*>(pvAlloc(m_pairCapacity * static_cast<int32>(sizeof(pvPair))));

    m_moveCapacity = kInitialBufferCapacity;
    m_moveCount = 0;
    m_moveBuffer = static_cast<int32*>(pvAlloc(m_moveCapacity * static_cast<int32>(sizeof(int32))));

    m_queryProxyId = e_nullProxy;
}

pvBroadPhase::~pvBroadPhase() {
    pvFree(m_moveBuffer);
    pvFree(m_pairBuffer);
}

int32 pvBroadPhase::CreateProxy(const pvAABB& aabb, void* userData) {
    int32 proxyId = m_tree.CreateProxy(aabb, userData);
    ++m_proxyCount;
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
        BufferMove(proxyId);
    }
}

void pvBroadPhase::TouchProxy(int32 proxyId) {
    BufferMove(proxyId);
}

void pvBroadPhase::BufferMove(int32 proxyId) {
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
    // Holes are left in place; the update skips them.
    for (int32 i = 0; i < m_moveCount; ++i) {
        if (m_moveBuffer[i] == proxyId) {
            m_moveBuffer[i] = e_nullProxy;
        }
    }
}

bool pvBroadPhase::QueryCallback(int32 proxyId) {
    // A proxy does not pair with itself.
    if (proxyId == m_queryProxyId) {
        return true;
    }

    if (m_pairCount == m_pairCapacity) {
        pvPair* oldBuffer = m_pairBuffer;
        m_pairCapacity *= 2;
        m_pairBuffer = static_cast<pvPair*>(pvAlloc(m_pairCapacity * static_cast<int32>(sizeof(pvPair))));
        std::memcpy(m_pairBuffer, oldBuffer, static_cast<size_t>(m_pairCount) * sizeof(pvPair));
        pvFree(oldBuffer);
    }

    m_pairBuffer[m_pairCount].proxyIdA = pvMin(proxyId, m_queryProxyId);
    m_pairBuffer[m_pairCount].proxyIdB = pvMax(proxyId, m_queryProxyId);
    ++m_pairCount;

    return true;
}
