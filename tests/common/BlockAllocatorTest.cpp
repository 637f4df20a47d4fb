/*
 * Checks a pooled allocator from the outside: which block size a request gets, when a new chunk is
 * cut, which address comes back after a free, and how the chunk, block and heap counts move. Each
 * test builds its own allocators, so no chunk or free list carries over from one test to the next.
 * The global heap count is shared, however, and is therefore compared with a reading taken at the
 * start of its test. Misuse is tested by death tests that exist only in builds with assertions on,
 * and stale or early access only in address sanitizer builds.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "common/pvBlockAllocator.h"

namespace {

bool IsAligned(const void* p, uintptr_t alignment) {
    return reinterpret_cast<uintptr_t>(p) % alignment == 0;
}

}  // namespace

TEST(BlockAllocator, ZeroSizeAllocatesNothingAndFreesNothing) {
    pvBlockAllocator allocator;
    EXPECT_EQ(allocator.Allocate(0), nullptr);
    allocator.Free(nullptr, 0);
    int32 local = 7;
    allocator.Free(&local, 0);  // must not touch or list the pointer
    EXPECT_EQ(local, 7);
    EXPECT_EQ(allocator.GetChunkCount(), 0);
}

// Probes both edges of the classes: the largest size that still fits and the first one that spills
// over. For example 64 stays in the 64-byte class, while 65 moves to 96. From 256 up to 512 the
// steps are 64 bytes, and the last step is 128.
TEST(BlockAllocator, SizeClassIsSmallestClassThatHoldsTheRequest) {
    struct Case {
        int32 size;
        int32 blockSize;
    } cases[] = {
        {1, 16},    {16, 16},   {17, 32},   {32, 32},   {33, 64},   {64, 64},   {65, 96},
        {96, 96},   {97, 128},  {128, 128}, {129, 160}, {160, 160}, {161, 192}, {192, 192},
        {193, 224}, {224, 224}, {225, 256}, {256, 256}, {257, 320}, {320, 320}, {321, 384},
        {384, 384}, {385, 448}, {448, 448}, {449, 512}, {512, 512}, {513, 640}, {640, 640},
    };
    pvBlockAllocator allocator;  // builds the table
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        EXPECT_EQ(pvBlockAllocator::GetBlockSize(c.size), c.blockSize);
    }
}

TEST(BlockAllocator, ChunkHoldsWholeBlocksOfItsClassAndAllAreUsable) {
    const int32 classes[] = {16, 32, 64, 96, 128, 160, 192, 224, 256, 320, 384, 448, 512, 640};
    for (int32 blockSize : classes) {
        SCOPED_TRACE(blockSize);
        pvBlockAllocator allocator;
        // Integer division drops a tail too short for another block, so this is the exact number
        // of requests one chunk can serve.
        int32 perChunk = pv_chunkSize / blockSize;
        std::vector<unsigned char*> blocks;
        for (int32 i = 0; i < perChunk; ++i) {
            auto* p = static_cast<unsigned char*>(allocator.Allocate(blockSize));
            ASSERT_NE(p, nullptr);
            EXPECT_TRUE(IsAligned(p, 16));
            // The fill value repeats every 256 blocks, but neighbours always differ. The bytes are
            // read back only after the whole chunk has been filled, so a block that ran into the
            // next one would show up.
            std::memset(p, i & 0xFF, static_cast<size_t>(blockSize));
            blocks.push_back(p);
        }
        EXPECT_EQ(allocator.GetChunkCount(), 1);
        // Blocks come out in address order, each blockSize past the previous one.
        for (int32 i = 1; i < perChunk; ++i) {
            EXPECT_EQ(blocks[i] - blocks[i - 1], blockSize);
        }
        for (int32 i = 0; i < perChunk; ++i) {
            for (int32 b = 0; b < blockSize; ++b) {
                ASSERT_EQ(blocks[i][b], static_cast<unsigned char>(i & 0xFF));
            }
        }
        // The chunk is now used up to its last whole block, so one more request of the class must
        // cut a second chunk.
        allocator.Allocate(blockSize);
        EXPECT_EQ(allocator.GetChunkCount(), 2);
    }
}

// Tests both sides of the limit: 641 bytes leaves the chunk count at 0, while 640 still takes a
// block from a chunk. The size passed to Free matches the request.
TEST(BlockAllocator, RequestsAbove640GoToTheHeap) {
    pvBlockAllocator allocator;
    void* big = allocator.Allocate(641);
    ASSERT_NE(big, nullptr);
    std::memset(big, 0xAB, 641);
    EXPECT_EQ(allocator.GetChunkCount(), 0);
    allocator.Free(big, 641);

    void* largest = allocator.Allocate(640);
    EXPECT_EQ(allocator.GetChunkCount(), 1);
    allocator.Free(largest, 640);
}

TEST(BlockAllocator, FreedBlocksComeBackLastInFirstOutWithinAClass) {
    pvBlockAllocator allocator;
    void* a = allocator.Allocate(24);
    void* b = allocator.Allocate(24);
    ASSERT_NE(a, b);
    allocator.Free(a, 24);
    allocator.Free(b, 24);
    // Both 24-byte requests use the 32-byte class. Block b was freed last, so it is handed out
    // first and a second.
    EXPECT_EQ(allocator.Allocate(24), b);
    EXPECT_EQ(allocator.Allocate(24), a);

    // 17 and 32 share the 32-byte class; a 16-byte request does not.
    void* c = allocator.Allocate(32);
    allocator.Free(c, 32);
    // c is free at this point, so getting a different address shows that the 16-byte class does
    // not draw on the 32-byte list. The request for 17 bytes then finds c still waiting.
    void* d = allocator.Allocate(16);
    EXPECT_NE(d, c);
    EXPECT_EQ(allocator.Allocate(17), c);
}

TEST(BlockAllocator, ChunkArrayGrowsBy128AndKeepsEarlierBlocks) {
    pvBlockAllocator allocator;
    EXPECT_EQ(allocator.GetChunkSpace(), 128);
    const int32 perChunk = pv_chunkSize / 640;  // 25
    std::vector<int32*> firstBlocks;
    for (int32 chunk = 0; chunk < 128; ++chunk) {
        for (int32 i = 0; i < perChunk; ++i) {
            auto* p = static_cast<int32*>(allocator.Allocate(640));
            // Numbers the blocks across all chunks, 25 to a chunk, so the first block of chunk 2
            // holds 50.
            p[0] = chunk * perChunk + i;
            if (i == 0) {
                firstBlocks.push_back(p);
            }
        }
    }
    EXPECT_EQ(allocator.GetChunkCount(), 128);
    // A full array does not grow ahead of need: 128 chunks fit in 128 entries, and only the 129th
    // chunk raises the space to 256.
    EXPECT_EQ(allocator.GetChunkSpace(), 128);

    allocator.Allocate(640);
    EXPECT_EQ(allocator.GetChunkCount(), 129);
    EXPECT_EQ(allocator.GetChunkSpace(), 256);
    for (int32 chunk = 0; chunk < 128; ++chunk) {
        // Reads through pointers taken before the growth, so the blocks must have kept both their
        // addresses and their contents.
        ASSERT_EQ(firstBlocks[chunk][0], chunk * perChunk);
    }
}

TEST(BlockAllocator, ClearReleasesChunksAndStartsAFreshOne) {
    pvBlockAllocator allocator;
    for (int32 i = 0; i < 200; ++i) {
        allocator.Allocate(640);  // 8 chunks
    }
    // The 200 blocks above fill 8 chunks of 25 exactly. This request belongs to another class and
    // so brings the ninth chunk.
    allocator.Allocate(16);
    EXPECT_EQ(allocator.GetChunkCount(), 9);
    allocator.Clear();
    EXPECT_EQ(allocator.GetChunkCount(), 0);
    EXPECT_EQ(allocator.GetChunkSpace(), 128);

    // The free lists are empty too: the next request cuts a new chunk.
    void* p = allocator.Allocate(16);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(allocator.GetChunkCount(), 1);
}

// The block freed in the first allocator must stay invisible to the second, and must still be
// there when the first asks again.
TEST(BlockAllocator, SeparateAllocatorsKeepSeparateFreeLists) {
    pvBlockAllocator first;
    pvBlockAllocator second;
    void* a = first.Allocate(64);
    first.Free(a, 64);
    void* b = second.Allocate(64);
    EXPECT_NE(a, b);
    EXPECT_EQ(first.Allocate(64), a);
}

#if PV_ASSERTS_ON
// The requests for 8 and 600 bytes give the 16-byte and 640-byte classes a chunk each before the
// bad free. In the last case the sizes are close, but 100 belongs to the 128-byte class and 96 to
// its own.
TEST(BlockAllocatorDeathTest, FreeingWithTheWrongSizeIsCaught) {
    struct Case {
        const char* name;
        int32 allocSize;
        int32 freeSize;
    } cases[] = {
        {"16-byte block freed as 640", 16, 640},
        {"640-byte block freed as 16", 640, 16},
        {"100-byte block freed as 96", 100, 96},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_DEATH(
            {
                pvBlockAllocator allocator;
                allocator.Allocate(8);
                allocator.Allocate(600);
                void* p = allocator.Allocate(c.allocSize);
                allocator.Free(p, c.freeSize);
            },
            "assertion failed");
    }
}

// A null pointer is accepted only together with size 0; with a real size it must trip the
// assertion. The local buffer is aligned to 16 bytes, so it is not rejected merely for being
// misaligned.
TEST(BlockAllocatorDeathTest, FreeingAForeignOrNullPointerIsCaught) {
    EXPECT_DEATH(
        {
            pvBlockAllocator allocator;
            allocator.Free(nullptr, 16);
        },
        "assertion failed");
    EXPECT_DEATH(
        {
            pvBlockAllocator allocator;
            allocator.Allocate(16);
            alignas(16) char local[16];
            allocator.Free(local, 16);
        },
        "assertion failed");
}
#endif

// The live count shows in every build what the sanitizer build also enforces: a freed block
// is no longer the caller's, and the next request of its class gets it back.
TEST(BlockAllocator, FreedBlockIsNoLongerCountedAndIsReportedWhenTouched) {
    pvBlockAllocator allocator;
    auto* p = static_cast<int32*>(allocator.Allocate(32));
    EXPECT_EQ(allocator.GetBlockCount(), 1);
    p[2] = 1;
    allocator.Free(p, 32);
    EXPECT_EQ(allocator.GetBlockCount(), 0);
#if PV_ASAN
    // The death statement runs in a child process, so the parent's allocator stays intact for the
    // checks that follow. The volatile pointer keeps the compiler from dropping the read.
    EXPECT_DEATH(
        {
            volatile int32* stale = p;
            int32 value = stale[2];
            PV_NOT_USED(value);
        },
        "use-after-poison");
#endif
    EXPECT_EQ(allocator.Allocate(32), p);
    EXPECT_EQ(allocator.GetBlockCount(), 1);
}

TEST(BlockAllocator, BlocksNotYetHandedOutAreNotCountedAndAreReportedWhenTouched) {
    pvBlockAllocator allocator;
    auto* p = static_cast<char*>(allocator.Allocate(64));
    EXPECT_EQ(allocator.GetBlockCount(), 1);
    EXPECT_EQ(allocator.GetChunkCount(), 1);
#if PV_ASAN
    EXPECT_DEATH(
        {
            volatile char* next = p + 64;  // the second block of the fresh chunk
            char value = next[0];
            PV_NOT_USED(value);
        },
        "use-after-poison");
#endif
    // The second block of the chunk is the next one handed out.
    EXPECT_EQ(allocator.Allocate(64), p + 64);
    EXPECT_EQ(allocator.GetBlockCount(), 2);
    EXPECT_EQ(allocator.GetChunkCount(), 1);
}

TEST(BlockAllocator, ReallocatedBlockIsFullyUsableAndCounted) {
    pvBlockAllocator allocator;
    void* p = allocator.Allocate(640);
    allocator.Free(p, 640);
    // 600 bytes round up to the 640-byte class, so the block just freed is reused.
    void* q = allocator.Allocate(600);
    ASSERT_EQ(p, q);
    EXPECT_EQ(allocator.GetBlockCount(), 1);
    std::memset(q, 0x5A, 640);  // the whole 640-byte block is open again (the sanitizer checks)
    allocator.Free(q, 600);
    EXPECT_EQ(allocator.GetBlockCount(), 0);
}

TEST(BlockAllocator, LiveCountCoversHeapBlocksAndClear) {
    // Taken before the allocator is built, so that its chunk array is counted in the differences
    // below.
    const int32 heapBefore = pvGetAllocationCount();
    pvBlockAllocator allocator;
    void* big = allocator.Allocate(641);
    allocator.Allocate(16);
    allocator.Allocate(100);
    EXPECT_EQ(allocator.GetBlockCount(), 3);
    // The chunk array, two chunks and the large block.
    EXPECT_EQ(pvGetAllocationCount(), heapBefore + 4);
    allocator.Free(big, 641);
    EXPECT_EQ(allocator.GetBlockCount(), 2);
    EXPECT_EQ(pvGetAllocationCount(), heapBefore + 3);
    allocator.Clear();
    EXPECT_EQ(allocator.GetBlockCount(), 0);
    // Clear gives back both chunks but leaves one allocation, the chunk array.
    EXPECT_EQ(pvGetAllocationCount(), heapBefore + 1);
}
