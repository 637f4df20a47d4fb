/*
 * Serves scratch memory by advancing an offset through the inline buffer, with the heap as
 * fallback. Allocate pushes an entry and Free pops it, so the offset can only be unwound in exact
 * reverse order.
 */
#include "common/pvStackAllocator.h"

#include "common/pvMath.h"

namespace {

int32 RoundUp(int32 size) {
    // Masking works because the alignment is a power of two: 20 becomes 35 & ~15 = 32, while 32
    // stays 32.
    return (size + (pv_stackAlignment - 1)) & ~(pv_stackAlignment - 1);
}

}  // namespace

pvStackAllocator::pvStackAllocator() : m_index(0), m_allocation(0), m_maxAllocation(0), m_entryCount(0) {}

pvStackAllocator::~pvStackAllocator() {
    pvAssert(m_index == 0);
    pvAssert(m_entryCount == 0);
}

void* pvStackAllocator::Allocate(int32 size) {
    pvAssert(size >= 0);
    pvAssert(m_entryCount < pv_maxStackEntries);
    if (m_entryCount >= pv_maxStackEntries || size < 0) {
        return nullptr;
    }

    pvStackEntry* entry = m_entries + m_entryCount;
    entry->size = size;
    // Overflow-safe form of m_index + rounded > pv_stackSize.
    if (size > pv_stackSize - m_index || RoundUp(size) > pv_stackSize - m_index) {
        // Heap entries leave m_index alone, so a later, smaller request can still fit the buffer.
        entry->data = static_cast<char*>(pvAlloc(size));
        entry->usedMalloc = true;
    } else {
        entry->data = m_data + m_index;
        entry->usedMalloc = false;
        m_index += RoundUp(size);
    }

    m_allocation += size;
    m_maxAllocation = pvMax(m_maxAllocation, m_allocation);
    ++m_entryCount;

    return entry->data;
}

void pvStackAllocator::Free(void* p) {
    pvAssert(m_entryCount > 0);
    if (m_entryCount <= 0) {
        return;
    }
    pvStackEntry* entry = m_entries + m_entryCount - 1;
    pvAssert(p == entry->data);
    if (p != entry->data) {
        return;
    }
    if (entry->usedMalloc) {
        pvFree(p);
    } else {
        // Recomputes the amount Allocate added, as the entry keeps only the unrounded size.
        m_index -= RoundUp(entry->size);
    }
    m_allocation -= entry->size;
    --m_entryCount;
}
