// The scratch buffer: grows by half again as much as asked for, so that an island that
// keeps growing does not reallocate every step.
#include "common/pvScratchBuffer.h"

#include <cstdint>

void* pvScratchBuffer::Reserve(int32 size) {
    pvAssert(size >= 0 && size <= pv_maxScratchSize);
    if (size > m_capacity) {
        pvFree(m_memory);
        int64_t grown = static_cast<int64_t>(size) + size / 2;
        m_capacity = static_cast<int32>(grown <= pv_maxScratchSize ? grown : size);
        m_memory = pvAlloc(m_capacity + pv_scratchAlignment);
    }
    std::uintptr_t address = reinterpret_cast<std::uintptr_t>(m_memory);
    address = (address + pv_scratchAlignment - 1) & ~static_cast<std::uintptr_t>(pv_scratchAlignment - 1);
    return reinterpret_cast<void*>(address);
}
