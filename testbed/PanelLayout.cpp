/*
 * Computes the panel's geometry at compile time as a chain of offsets, each section starting where
 * the one above it ends, so changing one height shifts everything below it. PanelItemRect turns an
 * item into a rectangle in panel pixels, and the click helpers add the panel's left edge to get
 * window pixels. Nothing here keeps state, so calls can come in any order.
 */
#include "PanelLayout.h"

#include "ShellLogic.h"

namespace {

// One row holds a framed control of the default 13-pixel font: 13 + 2 * 3 padding,
// plus 4 pixels to the next row.
constexpr int32 kMargin = 8;
constexpr int32 kFrameHeight = 19;
constexpr int32 kRowPitch = 23;
constexpr int32 kListHeight = 156;
constexpr int32 kGroupInset = 8;
constexpr int32 kInnerWidth = kPanelWidth - 2 * kMargin;
// Two buttons share a row with an 8-pixel gap between them, hence the 8 taken off before halving.
constexpr int32 kHalfWidth = (kInnerWidth - 8) / 2;

constexpr int32 kListTop = kMargin + 20;
constexpr int32 kSeparatorTop = kListTop + kListHeight + 6;
constexpr int32 kSpinnerTop = kSeparatorTop + 8;
constexpr int32 kSwitchTop = kSpinnerTop + 3 * kRowPitch;
constexpr int32 kGroupTop = kSwitchTop + 4 * kRowPitch + 4;
// Leaves 20 pixels under the group's top edge before the first check box: 363 + 20 = 383.
constexpr int32 kGroupFirstRow = kGroupTop + 20;
constexpr int32 kGroupBottom = kGroupFirstRow + 10 * kRowPitch + 2;
constexpr int32 kButtonTop = kGroupBottom + 8;
constexpr int32 kButtonHeight = 22;
constexpr int32 kGraphsTop = kButtonTop + 2 * (kButtonHeight + 4);
constexpr int32 kContentBottom = kGraphsTop + kFrameHeight + kMargin;

// Relies on the enumerator order: both ranges must stay contiguous, and DrawGroup, which lies
// between them, is not a check box.
bool IsCheckBox(PanelItem item) {
    return (item >= PanelItem::Sleep && item <= PanelItem::SubStepping) ||
           (item >= PanelItem::Shapes && item <= PanelItem::Profile);
}

}  // namespace

PanelRect PanelItemRect(PanelItem item) {
    int32 index = int32(item);
    switch (item) {
        case PanelItem::TestsLabel:
            return {kMargin, kMargin, kInnerWidth, 13};
        case PanelItem::TestList:
            return {kMargin, kListTop, kInnerWidth, kListHeight};
        case PanelItem::Separator:
            return {kMargin, kSeparatorTop, kInnerWidth, 1};
        case PanelItem::VelIters:
        case PanelItem::PosIters:
        case PanelItem::Hertz:
            return {kMargin, kSpinnerTop + (index - int32(PanelItem::VelIters)) * kRowPitch, 118,
                    kFrameHeight};
        case PanelItem::Sleep:
        case PanelItem::WarmStarting:
        case PanelItem::TimeOfImpact:
        case PanelItem::SubStepping:
            return {kMargin, kSwitchTop + (index - int32(PanelItem::Sleep)) * kRowPitch, kInnerWidth,
                    kFrameHeight};
        case PanelItem::DrawGroup:
            return {kMargin, kGroupTop, kInnerWidth, kGroupBottom - kGroupTop};
        case PanelItem::Pause:
            return {kMargin, kButtonTop, kHalfWidth, kButtonHeight};
        case PanelItem::SingleStep:
            return {kMargin + kHalfWidth + 8, kButtonTop, kHalfWidth, kButtonHeight};
        case PanelItem::Restart:
            return {kMargin, kButtonTop + kButtonHeight + 4, kHalfWidth, kButtonHeight};
        case PanelItem::Quit:
            return {kMargin + kHalfWidth + 8, kButtonTop + kButtonHeight + 4, kHalfWidth, kButtonHeight};
        case PanelItem::ProfileGraphs:
            return {kMargin, kGraphsTop, kInnerWidth, kFrameHeight};
        case PanelItem::Count:
            break;
        // An item without a case of its own also lands here, so a new enumerator needs one.
        // Statistics, eight after Shapes, gets y = 383 + 8 * 23 = 567.
        default:
            // The ten draw check boxes.
            return {kMargin + kGroupInset, kGroupFirstRow + (index - int32(PanelItem::Shapes)) * kRowPitch,
                    kInnerWidth - 2 * kGroupInset, kFrameHeight};
    }
    return {0, 0, 0, 0};
}

int32 PanelContentHeight() { return kContentBottom; }

void PanelClickPoint(PanelItem item, int32 windowWidth, int32* x, int32* y) {
    PanelRect r = PanelItemRect(item);
    int32 left = windowWidth - kPanelWidth;
    // The box is a square as high as the row at its left end, so half the height is also the
    // horizontal offset to its middle.
    if (IsCheckBox(item)) {
        *x = left + r.x + r.height / 2;
    } else {
        *x = left + r.x + r.width / 2;
    }
    *y = r.y + r.height / 2;
}

void PanelListRowClickPoint(int32 row, int32 windowWidth, int32* x, int32* y) {
    const int32 framePadding = 3;
    // 13 pixels of text plus 4 of spacing. Subtracting 2 below centres on the text rather than the
    // pitch: row 2 gives 28 + 3 + 34 + 8 - 2 = 71. The row is not range-checked; from row 9 (y =
    // 190) the point falls below the list, which ends at 184.
    const int32 rowPitch = 17;
    PanelRect r = PanelItemRect(PanelItem::TestList);
    *x = windowWidth - kPanelWidth + r.x + r.width / 2;
    *y = r.y + framePadding + row * rowPitch + rowPitch / 2 - 2;
}
