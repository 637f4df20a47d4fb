// The scratch buffer the coloured solver lays its arrays out in: aligned for the widest
// SIMD registers, grown with room to spare, and reused while requests fit.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "common/pvScratchBuffer.h"

TEST(ScratchBuffer, ServesAlignedMemoryThatGrowsByHalfAgainAndIsReusedWhileRequestsFit) {
    pvScratchBuffer buffer;
    EXPECT_EQ(buffer.GetCapacity(), 0);

    struct Case {
        const char* name;
        int32 size;
        int32 capacity;  // afterwards
        bool sameBlock;  // as the request before (a grown block may happen to start there too)
    } cases[] = {
        {"first request", 1000, 1500, false},
        {"fits", 1500, 1500, true},
        {"smaller", 10, 1500, true},
        {"grows", 1501, 2251, false},
        {"empty request keeps the block", 0, 2251, true},
        {"large", 3000000, 4500000, false},
    };
    void* previous = nullptr;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        void* p = buffer.Reserve(c.size);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % pv_scratchAlignment, 0u);
        EXPECT_EQ(buffer.GetCapacity(), c.capacity);
        if (c.sameBlock) {
            EXPECT_EQ(p, previous);
        }
        // Every byte asked for is usable (the sanitizer build checks the bounds).
        std::memset(p, 0xab, static_cast<size_t>(c.size));
        previous = p;
    }
}
