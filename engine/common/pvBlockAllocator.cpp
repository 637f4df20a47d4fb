/*
 * Serves small requests from free lists, one per block size class, and passes requests above
 * pv_maxBlockSize to pvAlloc. When a class's list is empty, Allocate takes a new chunk, cuts it
 * into equal blocks and links them. Blocks carry no header, so the caller must give Free the size
 * it asked for. A freed block returns to its list; chunks themselves are released only by Clear
 * and the destructor.
 */
#include "common/pvBlockAllocator.h"

#include <cstring>
#include <new>

// One record per chunk; blocks is both its first block and the address that pvFree needs.
struct pvChunk {
    int32 blockSize;
    pvBlock* blocks;
};

// Laid over the first bytes of a free block, so the lists need no storage of their own, and
// freeing a block overwrites the start of its old contents.
struct pvBlock {
    pvBlock* next;
};

namespace {

// Sizes must stay in ascending order and end at pv_maxBlockSize: BuildLookup moves up at most one
// class per byte of size.
const int32 s_blockSizes[pv_blockSizeCount] = {
    16,   // 0
    32,   // 1
    64,   // 2
    96,   // 3
    128,  // 4
    160,  // 5
    192,  // 6
    224,  // 7
    256,  // 8
    320,  // 9
    384,  // 10
    448,  // 11
    512,  // 12
    640,  // 13
};

// Maps a request size 0..640 to the smallest class that holds it; shared by all allocators
// and filled by the first one constructed.
uint8 s_blockSizeLookup[pv_maxBlockSize + 1];
bool s_blockSizeLookupInitialized = false;

// Size 16 still fits class 0; at 17 the test moves j to 1, which then serves 17 to 32.
void BuildLookup() {
    int32 j = 0;
    for (int32 i = 1; i <= pv_maxBlockSize; ++i) {
        pvAssert(j < pv_blockSizeCount);
        if (i > s_blockSizes[j]) {
            ++j;
        }
        s_blockSizeLookup[i] = static_cast<uint8>(j);
    }
    s_blockSizeLookup[0] = 0;
}

}  // namespace

pvBlockAllocator::pvBlockAllocator() {
    pvAssert(pv_blockSizeCount < 256);

    m_chunkSpace = pv_chunkArrayIncrement;
    m_chunkCount = 0;
    m_blockCount = 0;
    m_chunks = static_cast<pvChunk*>(pvAlloc(m_chunkSpace * static_cast<int32>(sizeof(pvChunk))));
    std::memset(static_cast<void*>(m_chunks), 0, static_cast<size_t>(m_chunkSpace) * sizeof(pvChunk));
    for (int32 i = 0; i < pv_blockSizeCount; ++i) {
        m_freeLists[i] = nullptr;
    }

    if (!s_blockSizeLookupInitialized) {
        BuildLookup();
        s_blockSizeLookupInitialized = true;
    }
}

pvBlockAllocator::~pvBlockAllocator() {
    for (int32 i = 0; i < m_chunkCount; ++i) {
        // Some blocks may still be poisoned, so the whole chunk is opened before it goes back to
        // pvFree.
        PV_UNPOISON(m_chunks[i].blocks, pv_chunkSize);
        pvFree(m_chunks[i].blocks);
    }
    pvFree(m_chunks);
}

// Rounds a request up to its class, so 100 gives 128. Unlike Allocate, it fills the table itself
// if no constructor has done so yet.
int32 pvBlockAllocator::GetBlockSize(int32 size) {
    pvAssert(0 < size && size <= pv_maxBlockSize);
    if (!s_blockSizeLookupInitialized) {
        BuildLookup();
        s_blockSizeLookupInitialized = true;
    }
    return s_blockSizes[s_blockSizeLookup[size]];
}

void* pvBlockAllocator::Allocate(int32 size) {
    pvAssert(size >= 0);
    if (size <= 0) {
        return nullptr;
    }
    // Counts blocks handed out of either kind, pooled or from pvAlloc; Free takes both off again.
    ++m_blockCount;
    if (size > pv_maxBlockSize) {
        return pvAlloc(size);
    }

    int32 index = s_blockSizeLookup[size];
    pvAssert(0 <= index && index < pv_blockSizeCount);

    if (m_freeLists[index] != nullptr) {
        pvBlock* block = m_freeLists[index];
        // The block is poisoned while free; open it before its next pointer is read.
        PV_UNPOISON(block, s_blockSizes[index]);
        m_freeLists[index] = block->next;
        return block;
    }

    // Only the chunk records move to the larger array. The chunks stay where they are, so pointers
    // already handed out remain valid.
    if (m_chunkCount == m_chunkSpace) {
        pvChunk* oldChunks = m_chunks;
        m_chunkSpace += pv_chunkArrayIncrement;
        m_chunks = static_cast<pvChunk*>(pvAlloc(m_chunkSpace * static_cast<int32>(sizeof(pvChunk))));
        std::memcpy(static_cast<void*>(m_chunks), oldChunks, static_cast<size_t>(m_chunkCount) * sizeof(pvChunk));
        std::memset(static_cast<void*>(m_chunks + m_chunkCount), 0, pv_chunkArrayIncrement * sizeof(pvChunk));
        pvFree(oldChunks);
    }

    pvChunk* chunk = m_chunks + m_chunkCount;
    chunk->blocks = static_cast<pvBlock*>(pvAlloc(pv_chunkSize));
    int32 blockSize = s_blockSizes[index];
    chunk->blockSize = blockSize;
    int32 blockCount = pv_chunkSize / blockSize;
    pvAssert(blockCount * blockSize <= pv_chunkSize);
    char* base = reinterpret_cast<char*>(chunk->blocks);
    for (int32 i = 0; i < blockCount - 1; ++i) {
        pvBlock* block = reinterpret_cast<pvBlock*>(base + blockSize * i);
        block->next = reinterpret_cast<pvBlock*>(base + blockSize * (i + 1));
    }
    pvBlock* last = reinterpret_cast<pvBlock*>(base + blockSize * (blockCount - 1));
    last->next = nullptr;

    // The list for this class was empty on this path, so overwriting its head loses nothing. The
    // first block goes to the caller and the list starts at the second. The link is read here,
    // before the poisoning below.
    m_freeLists[index] = chunk->blocks->next;
    ++m_chunkCount;

    // Everything but the block handed out is free: the other blocks and the unused tail.
    PV_POISON(base + blockSize, pv_chunkSize - blockSize);
    return chunk->blocks;
}

// The size picks the list. One from another class would file the block under the wrong size, and a
// later Allocate could hand it out as larger than it is.
void pvBlockAllocator::Free(void* p, int32 size) {
    pvAssert(size >= 0);
    if (size <= 0) {
        return;
    }
    if (size > pv_maxBlockSize) {
        if (p != nullptr) --m_blockCount;
        pvFree(p);
        return;
    }
    pvAssert(p != nullptr);
    if (p == nullptr) {
        return;
    }
    --m_blockCount;

    int32 index = s_blockSizeLookup[size];
    pvAssert(0 <= index && index < pv_blockSizeCount);

#if PV_ASSERTS_ON
    // The block must lie in a chunk of its own class.
    int32 blockSize = s_blockSizes[index];
    bool found = false;
    for (int32 i = 0; i < m_chunkCount; ++i) {
        pvChunk* chunk = m_chunks + i;
        char* begin = reinterpret_cast<char*>(chunk->blocks);
        char* q = static_cast<char*>(p);
        if (chunk->blockSize != blockSize) {
            // A chunk of another class must not overlap the block at all; a chunk of the same
            // class must contain it whole.
            pvAssert(q + blockSize <= begin || begin + pv_chunkSize <= q);
        } else if (begin <= q && q + blockSize <= begin + pv_chunkSize) {
            found = true;
        }
    }
    pvAssert(found);
#endif

    pvBlock* block = static_cast<pvBlock*>(p);
    // The block goes to the front, so the next Allocate of this class returns it first. The link
    // has to be written before the block is poisoned.
    block->next = m_freeLists[index];
    m_freeLists[index] = block;
    PV_POISON(block, s_blockSizes[index]);
}

// Every pooled block handed out becomes invalid at once. The record array keeps its grown capacity
// for reuse, and the list heads must be reset because they point into freed chunks.
void pvBlockAllocator::Clear() {
    for (int32 i = 0; i < m_chunkCount; ++i) {
        PV_UNPOISON(m_chunks[i].blocks, pv_chunkSize);
        pvFree(m_chunks[i].blocks);
    }
    m_chunkCount = 0;
    m_blockCount = 0;
    std::memset(static_cast<void*>(m_chunks), 0, static_cast<size_t>(m_chunkSpace) * sizeof(pvChunk));
    for (int32 i = 0; i < pv_blockSizeCount; ++i) {
        m_freeLists[i] = nullptr;
    }
}
