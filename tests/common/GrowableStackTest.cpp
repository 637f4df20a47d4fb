/*
 * Drives a stack that starts in storage inside the object and moves to the heap once that is full.
 * The tests push past each capacity limit and then pop, so values stored before and after a move
 * are both read back.
 */
#include <gtest/gtest.h>

#include "common/pvGrowableStack.h"

TEST(GrowableStack, OutgrowingInlineStorageMovesToHeapAndPopsInReverse) {
    pvGrowableStack<int32, 256> stack;
    for (int32 i = 0; i < 256; ++i) {
        stack.Push(i);
    }
    EXPECT_TRUE(stack.UsesInlineStorage());
    EXPECT_EQ(stack.GetCapacity(), 256);

    // The 257th value no longer fits the 256 inline slots, so the capacity doubles to 512.
    stack.Push(256);
    EXPECT_FALSE(stack.UsesInlineStorage());
    EXPECT_EQ(stack.GetCapacity(), 512);
    EXPECT_EQ(stack.GetCount(), 257);

    for (int32 i = 256; i >= 0; --i) {
        ASSERT_EQ(stack.Pop(), i);
    }
    EXPECT_EQ(stack.GetCount(), 0);
}

TEST(GrowableStack, RepeatedGrowthKeepsEveryValue) {
    struct Item {
        int32 a;
        float32 b;
    };
    pvGrowableStack<Item, 2> stack;
    for (int32 i = 0; i < 100; ++i) {
        stack.Push(Item{i, 0.5f * static_cast<float32>(i)});
    }
    // Doubling from 2 passes 4, 8, 16, 32 and 64, and 128 is the first capacity that holds 100
    // items.
    EXPECT_EQ(stack.GetCapacity(), 128);
    for (int32 i = 99; i >= 50; --i) {
        Item item = stack.Pop();
        ASSERT_EQ(item.a, i);
        ASSERT_EQ(item.b, 0.5f * static_cast<float32>(i));
    }
    // Pushing after pops reuses the storage without growing.
    for (int32 i = 50; i < 128; ++i) {
        stack.Push(Item{i, 0.0f});
    }
    EXPECT_EQ(stack.GetCapacity(), 128);
    EXPECT_EQ(stack.GetCount(), 128);
    EXPECT_EQ(stack.Pop().a, 127);
}

#if PV_ASSERTS_ON
TEST(GrowableStackDeathTest, PopOfEmptyStackIsCaught) {
    typedef pvGrowableStack<int32, 4> SmallStack;
    EXPECT_DEATH(
        {
            SmallStack stack;
            stack.Push(1);
            stack.Pop();
            stack.Pop();
        },
        "assertion failed");
}
#endif
