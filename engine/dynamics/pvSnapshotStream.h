// internal: not part of the public API
// The byte streams of a world snapshot: a growing little-endian writer and a bounded reader
// that never reads past its end. Numbers are stored with fixed widths in little-endian byte
// order and floats as their IEEE bit patterns, so a snapshot reads the same on every build.
// Both streams offer the same Field overloads, so that one list of a record's fields serves
// for writing and for reading it.
#ifndef PV_SNAPSHOT_STREAM_H
#define PV_SNAPSHOT_STREAM_H

#include <cstdint>
#include <cstring>

#include "common/pvMath.h"
#include "dynamics/joints/pvJoint.h"

/// Appends fixed-width little-endian values to a buffer from pvAlloc that doubles when full.
class pvSnapshotWriter {
  public:
    pvSnapshotWriter() : m_data(nullptr), m_size(0), m_capacity(0), m_overflow(false) {}
    ~pvSnapshotWriter() { pvFree(m_data); }

    pvSnapshotWriter(const pvSnapshotWriter&) = delete;
    pvSnapshotWriter& operator=(const pvSnapshotWriter&) = delete;

    void U8(uint32 v) {
        uint8* p = Grow(1);
        if (p) p[0] = static_cast<uint8>(v);
    }
    void U16(uint32 v) {
        uint8* p = Grow(2);
        if (p) {
            p[0] = static_cast<uint8>(v);
            p[1] = static_cast<uint8>(v >> 8);
        }
    }
    void U32(uint32 v) {
        uint8* p = Grow(4);
        if (p) {
            for (int32 i = 0; i < 4; ++i) p[i] = static_cast<uint8>(v >> (8 * i));
        }
    }
    void U64(std::uint64_t v) {
        uint8* p = Grow(8);
        if (p) {
            for (int32 i = 0; i < 8; ++i) p[i] = static_cast<uint8>(v >> (8 * i));
        }
    }
    void I32(int32 v) { U32(static_cast<uint32>(v)); }
    void F32(float32 v) {
        uint32 bits;
        std::memcpy(&bits, &v, sizeof(bits));
        U32(bits);
    }
    void Bool(bool v) { U8(v ? 1u : 0u); }

    // The field overloads of the record lists.
    void Field(const float32& v) { F32(v); }
    void Field(const int32& v) { I32(v); }
    void Field(const bool& v) { Bool(v); }
    void Field(const pvVec2& v) {
        F32(v.x);
        F32(v.y);
    }
    void Field(const pvVec3& v) {
        F32(v.x);
        F32(v.y);
        F32(v.z);
    }
    void Field(const pvMat22& m) {
        Field(m.ex);
        Field(m.ey);
    }
    void Field(const pvMat33& m) {
        Field(m.ex);
        Field(m.ey);
        Field(m.ez);
    }
    void Field(const pvRot& q) {
        F32(q.s);
        F32(q.c);
    }
    void Field(const pvLimitState& v) { I32(static_cast<int32>(v)); }

    /// Overwrites 8 bytes written earlier at offset.
    void PatchU64(int32 offset, std::uint64_t v) {
        for (int32 i = 0; i < 8; ++i) m_data[offset + i] = static_cast<uint8>(v >> (8 * i));
    }

    /// Bytes written so far.
    int32 GetSize() const { return m_size; }
    const uint8* GetData() const { return m_data; }

    /// True when the snapshot would exceed the largest size an int32 can count (2 GiB); the
    /// bytes written are then incomplete.
    bool Overflowed() const { return m_overflow; }

    /// Hands the buffer (from pvAlloc) to the caller and leaves the writer empty.
    uint8* Release(int32* size) {
        uint8* data = m_data;
        *size = m_size;
        m_data = nullptr;
        m_size = 0;
        m_capacity = 0;
        return data;
    }

  private:
    uint8* Grow(int32 bytes) {
        if (m_overflow) return nullptr;
        if (m_size > 0x7fffffff - bytes) {
            m_overflow = true;
            return nullptr;
        }
        if (m_size + bytes > m_capacity) {
            int32 capacity = m_capacity > 0 ? m_capacity : 4096;
            while (capacity < m_size + bytes) {
                capacity = capacity > 0x3fffffff ? 0x7fffffff : 2 * capacity;
            }
            uint8* data = static_cast<uint8*>(pvAlloc(capacity));
            if (m_size > 0) std::memcpy(data, m_data, static_cast<size_t>(m_size));
            pvFree(m_data);
            m_data = data;
            m_capacity = capacity;
        }
        uint8* p = m_data + m_size;
        m_size += bytes;
        return p;
    }

    uint8* m_data;
    int32 m_size;
    int32 m_capacity;
    bool m_overflow;
};

/// Reads fixed-width little-endian values from a byte range. The first problem (the end of
/// the range, or a value that no saved world can hold) is recorded and every later read
/// gives 0, so a record is read whole and checked once.
class pvSnapshotReader {
  public:
    pvSnapshotReader(const uint8* data, int32 size) : m_data(data), m_size(size), m_offset(0), m_error(nullptr) {}

    /// True once a read ran past the end or a value was refused.
    bool Failed() const { return m_error != nullptr; }
    /// What went wrong first, or null.
    const char* Error() const { return m_error; }

    /// Records a refused value; the first reason is kept.
    void Fail(const char* what) {
        if (m_error == nullptr) m_error = what;
    }

    /// Bytes left to read.
    int32 Remaining() const { return m_size - m_offset; }

    uint32 U8() {
        const uint8* p = Take(1);
        return p ? p[0] : 0u;
    }
    uint32 U16() {
        const uint8* p = Take(2);
        return p ? static_cast<uint32>(p[0] | (p[1] << 8)) : 0u;
    }
    uint32 U32() {
        const uint8* p = Take(4);
        if (p == nullptr) return 0u;
        uint32 v = 0;
        for (int32 i = 0; i < 4; ++i) v |= static_cast<uint32>(p[i]) << (8 * i);
        return v;
    }
    std::uint64_t U64() {
        const uint8* p = Take(8);
        if (p == nullptr) return 0u;
        std::uint64_t v = 0;
        for (int32 i = 0; i < 8; ++i) v |= static_cast<std::uint64_t>(p[i]) << (8 * i);
        return v;
    }
    int32 I32() { return static_cast<int32>(U32()); }
    float32 F32() {
        uint32 bits = U32();
        float32 v;
        std::memcpy(&v, &bits, sizeof(v));
        return v;
    }
    /// A byte that must be 0 or 1.
    bool Bool() {
        uint32 v = U8();
        if (v > 1u) Fail("a flag that is neither 0 nor 1");
        return v == 1u;
    }

    /// A count of records that each take at least recordBytes: refused when negative or when
    /// the rest of the data could not hold that many, so a count never asks for more memory
    /// than the snapshot itself justifies.
    int32 Count(int32 recordBytes, const char* what) {
        int32 n = I32();
        if (Failed()) return 0;
        if (n < 0 || (recordBytes > 0 && n > Remaining() / recordBytes)) {
            Fail(what);
            return 0;
        }
        return n;
    }

    /// An index into a table of count entries; -1 (with the failure recorded) when out of range.
    int32 Index(int32 count, const char* what) {
        int32 i = I32();
        if (Failed()) return -1;
        if (i < 0 || i >= count) {
            Fail(what);
            return -1;
        }
        return i;
    }

    void Field(float32& v) { v = F32(); }
    void Field(int32& v) { v = I32(); }
    void Field(bool& v) { v = Bool(); }
    void Field(pvVec2& v) {
        v.x = F32();
        v.y = F32();
    }
    void Field(pvVec3& v) {
        v.x = F32();
        v.y = F32();
        v.z = F32();
    }
    void Field(pvMat22& m) {
        Field(m.ex);
        Field(m.ey);
    }
    void Field(pvMat33& m) {
        Field(m.ex);
        Field(m.ey);
        Field(m.ez);
    }
    void Field(pvRot& q) {
        q.s = F32();
        q.c = F32();
    }
    void Field(pvLimitState& v) {
        int32 state = I32();
        if (state < e_inactiveLimit || state > e_equalLimits) {
            Fail("a joint limit state out of range");
            state = e_inactiveLimit;
        }
        v = static_cast<pvLimitState>(state);
    }

  private:
    const uint8* Take(int32 bytes) {
        if (m_error != nullptr) return nullptr;
        if (bytes > m_size - m_offset) {
            Fail("the data ends inside a record");
            return nullptr;
        }
        const uint8* p = m_data + m_offset;
        m_offset += bytes;
        return p;
    }

    const uint8* m_data;
    int32 m_size;
    int32 m_offset;
    const char* m_error;
};

#endif
