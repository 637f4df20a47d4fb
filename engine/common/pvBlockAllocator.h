// Small-object allocator: fixed-size blocks carved from 16 KiB chunks, one free
// list per size class. Used for bodies, fixtures, shape clones, contacts and joints.
#ifndef PV_BLOCK_ALLOCATOR_H
#define PV_BLOCK_ALLOCATOR_H

#include "common/pvSettings.h"

/// Bytes of one chunk.
#define pv_chunkSize 16384
/// Largest request served from a chunk; larger ones go to pvAlloc.
#define pv_maxBlockSize 640
/// Number of block size classes (16, 32, 64, 96, 128, 160, 192, 224, 256, 320, 384, 448, 512, 640).
#define pv_blockSizeCount 14
/// Records by which the chunk array grows (also its initial capacity).
#define pv_chunkArrayIncrement 128

struct pvBlock;
struct pvChunk;

/// Serves small blocks from per-class free lists. Blocks go back to their free list on Free
/// and to the system only on Clear or destruction. Under AddressSanitizer, free blocks are
/// poisoned, so touching a freed block is reported.
class pvBlockAllocator {
public:
    pvBlockAllocator();
    /// Returns every chunk to the system.
    ~pvBlockAllocator();

    pvBlockAllocator(const pvBlockAllocator&) = delete;
    pvBlockAllocator& operator=(const pvBlockAllocator&) = delete;

    /// A block of at least size bytes; size 0 gives null, sizes above 640 come from pvAlloc.
    void* Allocate(int32 size);

    /// Returns a block; size must be the size it was allocated with. Size 0 does nothing.
    void Free(void* p, int32 size);

    /// Returns every chunk to the system; all blocks handed out before become invalid.
    void Clear();

    /// Chunks currently in use.
    int32 GetChunkCount() const { return m_chunkCount; }
    /// Blocks handed out and not yet freed, those above 640 bytes included; 0 after Clear.
    int32 GetBlockCount() const { return m_blockCount; }
    /// Records the chunk array can hold before it grows by 128.
    int32 GetChunkSpace() const { return m_chunkSpace; }

    /// Size of the class that serves a request of size bytes (1..640).
    static int32 GetBlockSize(int32 size);

private:
    pvChunk* m_chunks;
    int32 m_chunkCount;
    int32 m_chunkSpace;
    int32 m_blockCount;
    pvBlock* m_freeLists[pv_blockSizeCount];
};

#endif
