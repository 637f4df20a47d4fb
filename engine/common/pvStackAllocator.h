// Scratch allocator for the temporary arrays of one time step, strictly last in, first out.
#ifndef PV_STACK_ALLOCATOR_H
#define PV_STACK_ALLOCATOR_H

#include "common/pvSettings.h"

/// Bytes of the inline buffer (100 KiB).
#define pv_stackSize 102400
/// Live allocations the stack allocator can track.
#define pv_maxStackEntries 32
/// Every buffer offset is a multiple of this, so any engine record is correctly aligned.
#define pv_stackAlignment 16

/// One live allocation.
struct pvStackEntry {
    char* data;
    int32 size;      ///< bytes requested
    bool usedMalloc; ///< true when the memory came from pvAlloc
};

/// A LIFO allocator over a 100 KiB buffer. Sizes are rounded up to 16 bytes inside the
/// buffer (the buffer itself is 16-byte aligned); requests that do not fit are served by
/// pvAlloc. GetAllocation and GetMaxAllocation count the bytes requested, not the rounded ones.
class pvStackAllocator {
public:
    pvStackAllocator();
    /// Every allocation must have been freed (checked by an assertion).
    ~pvStackAllocator();

    pvStackAllocator(const pvStackAllocator&) = delete;
    pvStackAllocator& operator=(const pvStackAllocator&) = delete;

    /// Memory for size bytes, 16-byte aligned; more than 32 live allocations is a caller
    /// error (asserted; null is returned).
    void* Allocate(int32 size);

    /// Releases the most recent live allocation; p must be its pointer (asserted; a
    /// mismatching pointer is otherwise ignored).
    void Free(void* p);

    /// Peak of GetAllocation() since construction, in bytes.
    int32 GetMaxAllocation() const { return m_maxAllocation; }
    /// Bytes currently allocated, buffer and heap together.
    int32 GetAllocation() const { return m_allocation; }
    /// Bytes of the buffer in use (rounded sizes).
    int32 GetIndex() const { return m_index; }
    /// Live allocations.
    int32 GetEntryCount() const { return m_entryCount; }

private:
    alignas(pv_stackAlignment) char m_data[pv_stackSize];
    int32 m_index;
    int32 m_allocation;
    int32 m_maxAllocation;
    pvStackEntry m_entries[pv_maxStackEntries];
    int32 m_entryCount;
};

#endif
