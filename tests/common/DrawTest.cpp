/*
 * Exercises the parts of pvDraw that work without a renderer: the flag word that selects what gets
 * drawn, and the colour type. A subclass with empty callbacks stands in for a real drawer, so each
 * test can create one cheaply and go straight to the flag methods it inherits.
 */
#include <gtest/gtest.h>

#include "common/pvDraw.h"

namespace {

class NullDraw : public pvDraw {
public:
    void DrawPolygon(const pvVec2*, int32, const pvColor&) override {}
    void DrawSolidPolygon(const pvVec2*, int32, const pvColor&) override {}
    void DrawCircle(const pvVec2&, float32, const pvColor&) override {}
    void DrawSolidCircle(const pvVec2&, float32, const pvVec2&, const pvColor&) override {}
    void DrawSegment(const pvVec2&, const pvVec2&, const pvColor&) override {}
    void DrawTransform(const pvTransform&) override {}
};

}  // namespace

TEST(Draw, FlagBitsHaveTheirValues) {
    EXPECT_EQ(pvDraw::shapeBit, 1);
    EXPECT_EQ(pvDraw::jointBit, 2);
    EXPECT_EQ(pvDraw::aabbBit, 4);
    EXPECT_EQ(pvDraw::pairBit, 8);
    EXPECT_EQ(pvDraw::centerOfMassBit, 16);
}

TEST(Draw, FlagWordStartsEmptyAndFollowsSetAppendClear) {
    struct Case {
        const char* name;
        uint32 start;
        uint32 append;
        uint32 clear;
        uint32 result;
    } cases[] = {
        {"append 4 then clear 1 on 3", 3, 4, 1, 6},
        {"append existing bit", 1, 1, 0, 1},
        {"clear absent bit", 2, 0, 1, 2},
        {"clear everything", 31, 0, 31, 0},
        {"append and clear same bit", 0, 8, 8, 0},
    };
    NullDraw fresh;
    EXPECT_EQ(fresh.GetFlags(), 0u);
    // Each row gets a new object, so no bits carry over. Append runs before clear: in the first
    // row 3 | 4 gives 7, and removing bit 1 leaves 6. In the last row the reverse order would end
    // at 8 instead of 0.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NullDraw draw;
        draw.SetFlags(c.start);
        EXPECT_EQ(draw.GetFlags(), c.start);
        draw.AppendFlags(c.append);
        draw.ClearFlags(c.clear);
        EXPECT_EQ(draw.GetFlags(), c.result);
    }
}

TEST(Draw, ColorHoldsRedGreenBlueInOrder) {
    pvColor color(0.25f, 0.5f, 0.75f);
    EXPECT_EQ(color.r, 0.25f);
    EXPECT_EQ(color.g, 0.5f);
    EXPECT_EQ(color.b, 0.75f);
    color.Set(1.0f, 0.0f, 0.5f);
    EXPECT_EQ(color.r, 1.0f);
    EXPECT_EQ(color.g, 0.0f);
    EXPECT_EQ(color.b, 0.5f);
    static_assert(sizeof(pvColor) == 3 * sizeof(float32), "no alpha component");
}
