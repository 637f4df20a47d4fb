// internal: not part of the public API
// A set of unordered proxy pairs, each held as one 64-bit key (smaller id in the high
// half), in an open-addressing table with linear probing. Erasing shifts the following
// entries back, so the table never fills with tombstones. The hash only decides where
// a key sits, never what the set contains: membership is exact.
#ifndef PV_PROXY_PAIR_SET_H
#define PV_PROXY_PAIR_SET_H

#include <cstdint>
#include <cstring>

#include "common/pvSettings.h"

class pvProxyPairSet {
  public:
    /// The key of the pair {proxyIdA, proxyIdB}; both ids must be non-negative.
    static std::uint64_t Key(int32 proxyIdA, int32 proxyIdB) {
        std::uint32_t a = static_cast<std::uint32_t>(proxyIdA);
        std::uint32_t b = static_cast<std::uint32_t>(proxyIdB);
        return a < b ? (static_cast<std::uint64_t>(a) << 32) | b : (static_cast<std::uint64_t>(b) << 32) | a;
    }

    /// An empty set with room for 16 keys before it grows.
    pvProxyPairSet() {
        m_count = 0;
        m_capacity = 0;
        m_shift = 0;
        m_keys = nullptr;
        Rehash(kInitialCapacity);
    }

    ~pvProxyPairSet() { pvFree(m_keys); }

    pvProxyPairSet(const pvProxyPairSet&) = delete;
    pvProxyPairSet& operator=(const pvProxyPairSet&) = delete;

    /// Number of keys in the set.
    int32 GetCount() const { return m_count; }

    /// Number of slots; a power of two, at least twice the count.
    int32 GetCapacity() const { return m_capacity; }

    /// True when the key is in the set.
    bool Contains(std::uint64_t key) const {
        for (int32 i = Slot(key);; i = (i + 1) & (m_capacity - 1)) {
            std::uint64_t k = m_keys[i];
            if (k == key) {
                return true;
            }
            if (k == kEmpty) {
                return false;
            }
        }
    }

    /// Asks for the memory that a lookup of the key reads first; changes nothing.
    void Prefetch(std::uint64_t key) const {
#if defined(__GNUC__) || defined(__clang__)
        __builtin_prefetch(m_keys + Slot(key));
#else
        (void)key;
#endif
    }

    /// Adds the key; returns false (and changes nothing) when it was already there.
    bool Insert(std::uint64_t key) {
        pvAssert(key != kEmpty);
        // Grow at half load, so that probe runs stay short.
        if (2 * (m_count + 1) > m_capacity) {
            Rehash(2 * m_capacity);
        }
        int32 i = Slot(key);
        while (m_keys[i] != kEmpty) {
            if (m_keys[i] == key) {
                return false;
            }
            i = (i + 1) & (m_capacity - 1);
        }
        m_keys[i] = key;
        ++m_count;
        return true;
    }

    /// Removes the key; returns false when it was not there.
    bool Erase(std::uint64_t key) {
        const int32 mask = m_capacity - 1;
        int32 i = Slot(key);
        while (m_keys[i] != key) {
            if (m_keys[i] == kEmpty) {
                return false;
            }
            i = (i + 1) & mask;
        }

        // Close the hole: a later key of the run moves into it unless its own slot lies
        // cyclically after the hole (then it is still reachable from there).
        int32 hole = i;
        for (int32 j = (hole + 1) & mask; m_keys[j] != kEmpty; j = (j + 1) & mask) {
            int32 home = Slot(m_keys[j]);
            if (((j - home) & mask) >= ((j - hole) & mask)) {
                m_keys[hole] = m_keys[j];
                hole = j;
            }
        }
        m_keys[hole] = kEmpty;
        --m_count;
        return true;
    }

  private:
    static constexpr std::uint64_t kEmpty = ~static_cast<std::uint64_t>(0);
    static constexpr int32 kInitialCapacity = 32;

    int32 Slot(std::uint64_t key) const {
        // Fibonacci hashing: the high bits of the product mix both ids.
        return static_cast<int32>((key * 0x9E3779B97F4A7C15ull) >> m_shift);
    }

    void Rehash(int32 capacity) {
        std::uint64_t* oldKeys = m_keys;
        int32 oldCapacity = m_capacity;

        int32 bits = 0;
        while ((1 << bits) < capacity) {
            ++bits;
        }
        m_capacity = 1 << bits;
        m_shift = 64 - bits;
        m_keys = static_cast<std::uint64_t*>(pvAlloc(m_capacity * static_cast<int32>(sizeof(std::uint64_t))));
        std::memset(m_keys, 0xff, static_cast<size_t>(m_capacity) * sizeof(std::uint64_t));

        for (int32 i = 0; i < oldCapacity; ++i) {
            std::uint64_t key = oldKeys[i];
            if (key != kEmpty) {
                int32 j = Slot(key);
                while (m_keys[j] != kEmpty) {
                    j = (j + 1) & (m_capacity - 1);
                }
                m_keys[j] = key;
            }
        }
        if (oldKeys != nullptr) {
            pvFree(oldKeys);
        }
    }

    std::uint64_t* m_keys;
    int32 m_count;
    int32 m_capacity;
    int32 m_shift;
};

#endif
