// internal: not part of the public API
// A block of heap memory kept from one step to the next for the coloured solver's
// per-island arrays, whose size follows the largest island. Served afresh from the heap
// every step, arrays of a few megabytes make the C library grow and trim its heap
// every step; kept here, they cost nothing after the first steps.
#ifndef PV_SCRATCH_BUFFER_H
#define PV_SCRATCH_BUFFER_H

#include "common/pvSettings.h"

/// Memory for scratch arrays, reused by whoever asks next. Holds no state of the simulation:
/// every user overwrites what it takes before reading it.
class pvScratchBuffer {
  public:
    pvScratchBuffer() : m_memory(nullptr), m_capacity(0) {}
    ~pvScratchBuffer() { pvFree(m_memory); }

    pvScratchBuffer(const pvScratchBuffer&) = delete;
    pvScratchBuffer& operator=(const pvScratchBuffer&) = delete;

    /// At least size bytes (0 to pv_maxScratchSize), aligned to pv_scratchAlignment; valid until
    /// the next Reserve. The contents are not kept when the block grows; it never shrinks.
    void* Reserve(int32 size);

    /// Bytes held.
    int32 GetCapacity() const { return m_capacity; }

  private:
    void* m_memory;  ///< from pvAlloc, pv_scratchAlignment bytes more than m_capacity
    int32 m_capacity;
};

/// Alignment of the memory pvScratchBuffer::Reserve returns (the widest SIMD register).
#define pv_scratchAlignment 32

/// The largest block pvScratchBuffer::Reserve serves.
#define pv_maxScratchSize (0x7fffffff - pv_scratchAlignment)

#endif
