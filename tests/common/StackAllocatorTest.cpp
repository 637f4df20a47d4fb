/*
 * Tests an allocator that hands out memory from one fixed buffer in last-in, first-out order and
 * turns to the heap when a request doesn't fit. Three figures are tracked apart: the rounded
 * buffer use, the bytes requested and the number of live entries. Each block must be freed in
 * reverse order of allocation, and all of them before the allocator is destroyed. Depending on
 * PV_ASSERTS_ON, breaking these rules is expected either to stop the program or to be refused.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "common/pvStackAllocator.h"

namespace {

// The allocator is 100 KiB; keep it off the test's stack.
std::unique_ptr<pvStackAllocator> MakeStack() {
    return std::unique_ptr<pvStackAllocator>(new pvStackAllocator);
}

// Tells buffer memory from heap memory by address. The caller passes the first block allocated
// from an empty stack as bufferStart, since that block sits at offset 0. The addresses are
// compared as integers because ordering pointers into unrelated blocks is unspecified in C++.
bool InBuffer(const void* p, const void* bufferStart) {
    auto a = reinterpret_cast<uintptr_t>(p);
    auto b = reinterpret_cast<uintptr_t>(bufferStart);
    return b <= a && a < b + pv_stackSize;
}

}  // namespace

TEST(StackAllocator, RequestThatDoesNotFitComesFromTheHeap) {
    auto stack = MakeStack();
    void* a = stack->Allocate(60000);
    // 60000 + 50000 exceeds the 102400-byte buffer, so this block goes to the heap. The index
    // stays at 60000, yet the allocation count includes both.
    void* b = stack->Allocate(50000);
    EXPECT_FALSE(InBuffer(b, a));
    EXPECT_EQ(stack->GetAllocation(), 110000);
    EXPECT_EQ(stack->GetMaxAllocation(), 110000);
    EXPECT_EQ(stack->GetIndex(), 60000);
    std::memset(b, 1, 50000);
    std::memset(a, 2, 60000);

    stack->Free(b);
    stack->Free(a);
    EXPECT_EQ(stack->GetIndex(), 0);
    EXPECT_EQ(stack->GetAllocation(), 0);
    EXPECT_EQ(stack->GetEntryCount(), 0);
    // The maximum is a high-water mark, so freeing doesn't lower it.
    EXPECT_EQ(stack->GetMaxAllocation(), 110000);
}

// Sizes 1, 3, 7 and 17 occupy 16 + 16 + 16 + 32 = 80 bytes of the buffer but count as only 28
// requested. The index therefore can't be worked out from the allocation count.
TEST(StackAllocator, BufferOffsetsAreRoundedTo16BytesAndCountsKeepRequestedSizes) {
    struct Case {
        const char* name;
        std::vector<int32> sizes;
        int32 index;       // rounded buffer use
        int32 allocation;  // requested bytes
    } cases[] = {
        {"exact multiples", {16, 32, 48}, 96, 96},
        {"odd sizes", {1, 3, 7, 17}, 16 + 16 + 16 + 32, 28},
        {"zero-size entry takes no space", {0, 12, 0}, 16, 12},
        {"record of 12 bytes after 4", {4, 12}, 32, 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto stack = MakeStack();
        std::vector<void*> ptrs;
        for (int32 size : c.sizes) {
            void* p = stack->Allocate(size);
            ASSERT_NE(p, nullptr);
            EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % pv_stackAlignment, 0u);
            ptrs.push_back(p);
        }
        EXPECT_EQ(stack->GetIndex(), c.index);
        EXPECT_EQ(stack->GetAllocation(), c.allocation);
        // Blocks go back newest first. The condition tests i before decrementing it, which lets an
        // unsigned index reach 0 and stop without wrapping round inside the body.
        for (size_t i = ptrs.size(); i-- > 0;) {
            stack->Free(ptrs[i]);
        }
        EXPECT_EQ(stack->GetIndex(), 0);
        EXPECT_EQ(stack->GetAllocation(), 0);
    }
}

// The fit is decided on rounded sizes. After 102384 bytes, requests of 16 or 10 both take the last
// 16-byte slot, while 17 needs 32 and goes to the heap. A first request of 102385 rounds up to the
// full 102400, so even one more byte has no room.
TEST(StackAllocator, BufferIsUsedUpToItsLastByteBeforeTheHeap) {
    struct Case {
        const char* name;
        int32 first;
        int32 second;
        bool secondInBuffer;
    } cases[] = {
        {"exact fit", 102400 - 16, 16, true},
        {"rounds up into the last slot", 102400 - 16, 10, true},
        {"one byte too many", 102400 - 16, 17, false},
        {"rounded first leaves no room", 102400 - 15, 1, false},
        {"whole buffer then nothing", 102400, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto stack = MakeStack();
        void* a = stack->Allocate(c.first);
        ASSERT_NE(a, nullptr);
        void* b = stack->Allocate(c.second);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(InBuffer(b, a), c.secondInBuffer);
        EXPECT_EQ(stack->GetAllocation(), c.first + c.second);
        stack->Free(b);
        stack->Free(a);
        EXPECT_EQ(stack->GetIndex(), 0);
    }
}

TEST(StackAllocator, NestedArraysKeepTheirContentsAndSpaceIsReused) {
    auto stack = MakeStack();
    const int32 count = pv_maxStackEntries;
    std::vector<int32*> arrays;
    for (int32 i = 0; i < count; ++i) {
        int32 n = 100 + 37 * i;  // some fit, the later ones spill to the heap
        auto* p = static_cast<int32*>(stack->Allocate(n * static_cast<int32>(sizeof(int32))));
        ASSERT_NE(p, nullptr);
        for (int32 k = 0; k < n; ++k) {
            // Each array gets its own number pattern, so a block that overlapped another would
            // show up as wrong values when read back.
            p[k] = i * 1000 + k;
        }
        arrays.push_back(p);
    }
    EXPECT_EQ(stack->GetEntryCount(), count);
    for (int32 i = count - 1; i >= 0; --i) {
        int32 n = 100 + 37 * i;
        for (int32 k = 0; k < n; ++k) {
            // The contents are read just before the block is freed, after the later blocks have
            // gone, so a Free that disturbed an earlier block would be caught.
            ASSERT_EQ(arrays[i][k], i * 1000 + k);
        }
        stack->Free(arrays[i]);
    }
    // The first array also took 100 * 4 = 400 bytes. With the stack empty again, the same request
    // must return the same address.
    void* again = stack->Allocate(400);
    EXPECT_EQ(again, arrays[0]);
    stack->Free(again);
}

#if PV_ASSERTS_ON
TEST(StackAllocatorDeathTest, CallerErrorsAreCaught) {
    EXPECT_DEATH(
        {
            auto stack = MakeStack();
            for (int32 i = 0; i <= pv_maxStackEntries; ++i) {
                // The loop bound is inclusive, so the last pass asks for one entry more than the
                // limit.
                stack->Allocate(8);
            }
        },
        "assertion failed");
    EXPECT_DEATH(
        {
            auto stack = MakeStack();
            void* a = stack->Allocate(8);
            stack->Allocate(8);
            stack->Free(a);  // out of order
        },
        "assertion failed");
    EXPECT_DEATH(
        {
            auto stack = MakeStack();
            int32 local = 0;
            stack->Allocate(8);
            stack->Free(&local);  // not the stack's pointer
        },
        "assertion failed");
    EXPECT_DEATH(
        {
            auto stack = MakeStack();
            int32 local = 0;
            stack->Free(&local);  // nothing live
        },
        "assertion failed");
    EXPECT_DEATH(
        {
            auto stack = MakeStack();
            stack->Allocate(8);  // destroyed with a live entry
        },
        "assertion failed");
}
#else
// With asserts off, an Allocate beyond the entry limit returns null and records nothing, and an
// out-of-order Free changes nothing. The valid frees that follow can then still bring every count
// back to zero.
TEST(StackAllocator, RefusedCallsLeaveTheStackConsistentWithoutAsserts) {
    auto stack = MakeStack();
    std::vector<void*> ptrs;
    for (int32 i = 0; i < pv_maxStackEntries; ++i) {
        ptrs.push_back(stack->Allocate(8));
    }
    EXPECT_EQ(stack->Allocate(8), nullptr);
    EXPECT_EQ(stack->GetEntryCount(), pv_maxStackEntries);
    stack->Free(ptrs[0]);  // out of order: ignored
    EXPECT_EQ(stack->GetEntryCount(), pv_maxStackEntries);
    for (size_t i = ptrs.size(); i-- > 0;) {
        stack->Free(ptrs[i]);
    }
    EXPECT_EQ(stack->GetIndex(), 0);
    EXPECT_EQ(stack->GetAllocation(), 0);
}
#endif
