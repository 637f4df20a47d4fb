// The shell's arithmetic: viewport, visible rectangle, pixel-to-world mapping, zoom
// steps, list wrap, special keys, the bomb modifier and the panel's fixed layout.
#include <GL/freeglut_std.h>
#include <gtest/gtest.h>

#include "PanelLayout.h"
#include "ShellLogic.h"

namespace {

// The drawing area of the start-up window, shared by the tests below.
const Viewport kStartViewport = DrawingViewport(1152, 720);

// The area begins at (0, 0) and gives up kPanelWidth columns on its right.
TEST(ShellView, DrawingAreaIsTheWindowMinusThePanel) {
    struct Case {
        const char* name;
        int32 w, h;
        // Neither side may drop below 1, even when the window is narrower than the panel or has
        // collapsed to zero, because the aspect ratio divides by the height.
        int32 expectW, expectH;
    } cases[] = {
        {"start-up window", 1152, 720, 1152 - kPanelWidth, 720},
        {"wide window", 1920, 1080, 1920 - kPanelWidth, 1080},
        {"window narrower than the panel", 100, 300, 1, 300},
        {"collapsed window", 0, 0, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Viewport v = DrawingViewport(c.w, c.h);
        EXPECT_EQ(v.x, 0);
        EXPECT_EQ(v.y, 0);
        EXPECT_EQ(v.width, c.expectW);
        EXPECT_EQ(v.height, c.expectH);
    }
}

// At the start-up zoom of 4 the half height is 100, so the view reaches from y = -80 to y = 120.
TEST(ShellView, VisibleRectangleHasHalfHeight25TimesZoomAndTheViewportAspect) {
    struct Case {
        const char* name;
        pvVec2 center;
        float32 zoom;
        Viewport viewport;
    } cases[] = {
        {"start-up view", pvVec2(0.0f, 20.0f), 4.0f, kStartViewport},
        {"after a switch", pvVec2(0.0f, 20.0f), 1.0f, kStartViewport},
        {"panned and zoomed in", pvVec2(-7.5f, 3.0f), 0.02f, kStartViewport},
        {"square viewport", pvVec2(1.0f, 2.0f), 2.0f, Viewport{0, 0, 500, 500}},
        {"tall viewport", pvVec2(0.0f, 0.0f), 1.0f, Viewport{0, 0, 300, 900}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pvVec2 lower, upper;
        ViewBounds(c.center, c.zoom, c.viewport, &lower, &upper);
        float32 ey = 25.0f * c.zoom;
        // The width follows from the height: 500 by 500 at zoom 2 gives 50 both ways, while 300 by
        // 900 at zoom 1 gives 25 high and about 8.3 wide.
        float32 ex = ey * float32(c.viewport.width) / float32(c.viewport.height);
        // Size and centre are checked apart, so a failure tells a wrong scale from a wrong offset.
        EXPECT_FLOAT_EQ(upper.y - lower.y, 2.0f * ey);
        EXPECT_FLOAT_EQ(upper.x - lower.x, 2.0f * ex);
        EXPECT_FLOAT_EQ(0.5f * (lower.x + upper.x), c.center.x);
        EXPECT_FLOAT_EQ(0.5f * (lower.y + upper.y), c.center.y);
    }
}

// Screen y grows downwards and world y upwards, so row 0 has to map to upper.y and row v.height to
// lower.y.
TEST(ShellView, ScreenCornersAndCentreMapToTheVisibleRectangle) {
    const pvVec2 center(0.0f, 20.0f);
    const float32 zoom = 1.0f;
    const Viewport& v = kStartViewport;
    pvVec2 lower, upper;
    ViewBounds(center, zoom, v, &lower, &upper);

    struct Case {
        const char* name;
        // Coordinates count pixel edges, not centres: x = v.width lands exactly on upper.x.
        int32 x, y;
        pvVec2 expected;
    } cases[] = {
        {"top-left pixel is the upper-left corner", 0, 0, pvVec2(lower.x, upper.y)},
        {"bottom-left edge is the lower-left corner", 0, v.height, lower},
        {"right edge of the drawing area at the top", v.width, 0, upper},
        {"middle of the drawing area is the centre", v.width / 2, v.height / 2, center},
        // Pixels over the panel map beyond the right edge of the view, on the same line.
        {"over the panel", v.width + v.width / 2, v.height / 2,
         pvVec2(upper.x + 0.5f * (upper.x - lower.x), 20.0f)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The mapping is linear and does not clamp, so one and a half widths across gives half a
        // view width past upper.x.
        pvVec2 p = ScreenToWorld(c.x, c.y, center, zoom, v);
        EXPECT_NEAR(p.x, c.expected.x, 1e-4f);
        EXPECT_NEAR(p.y, c.expected.y, 1e-4f);
    }
}

TEST(ShellView, OnePixelIsFiftyTimesZoomOverTheViewportHeightInWorldUnits) {
    for (float32 zoom : {0.02f, 1.0f, 4.0f, 20.0f}) {
        SCOPED_TRACE(zoom);
        pvVec2 a = ScreenToWorld(100, 200, pvVec2(0.0f, 20.0f), zoom, kStartViewport);
        // One pixel right and one up: the smaller row number must give the larger world y, so both
        // differences are positive.
        pvVec2 b = ScreenToWorld(101, 199, pvVec2(0.0f, 20.0f), zoom, kStartViewport);
        // At zoom 1 a pixel is 50 / 720, about 0.069 units, both across and up.
        float32 perPixel = 50.0f * zoom / 720.0f;
        // The tolerance grows with the zoom, as the coordinates and their rounding errors do.
        EXPECT_NEAR(b.x - a.x, perPixel, 1e-4f * zoom);
        EXPECT_NEAR(b.y - a.y, perPixel, 1e-4f * zoom);
    }
}

TEST(ShellView, WorldToScreenInvertsScreenToWorld) {
    const pvVec2 centers[] = {pvVec2(0.0f, 20.0f), pvVec2(-12.5f, 3.25f)};
    for (const pvVec2& center : centers) {
        for (float32 zoom : {0.5f, 1.0f, 4.0f}) {
            // The grid includes both end values, so the top row and the bottom edge at 720 are
            // covered.
            for (int32 x = 0; x <= 940; x += 94) {
                for (int32 y = 0; y <= 720; y += 90) {
                    pvVec2 world = ScreenToWorld(x, y, center, zoom, kStartViewport);
                    // The result stays fractional, so an error below one pixel is not hidden by
                    // rounding.
                    pvVec2 pixel = WorldToScreen(world, center, zoom, kStartViewport);
                    ASSERT_NEAR(pixel.x, float32(x), 0.01f) << x << "," << y << " zoom " << zoom;
                    ASSERT_NEAR(pixel.y, float32(y), 0.01f) << x << "," << y << " zoom " << zoom;
                }
            }
        }
    }
}

// The shell's right-drag: centre -= (p - lastp), then lastp is taken again.
TEST(ShellView, RightDragKeepsTheGrabbedWorldPointUnderTheCursor) {
    struct Case {
        const char* name;
        int32 x0, y0, x1, y1;
        float32 zoom;
    } cases[] = {
        {"drag right", 400, 300, 520, 300, 1.0f},
        {"drag up-left", 600, 500, 100, 40, 1.0f},
        {"zoomed out", 10, 10, 900, 700, 4.0f},
        {"zoomed in", 300, 300, 301, 302, 0.05f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pvVec2 center(0.0f, 20.0f);
        // Both points must be measured with the same centre, the one from before the move;
        // otherwise their difference would not be the drag distance.
        pvVec2 grabbed = ScreenToWorld(c.x0, c.y0, center, c.zoom, kStartViewport);
        pvVec2 p = ScreenToWorld(c.x1, c.y1, center, c.zoom, kStartViewport);
        // Dragging right by 120 pixels at zoom 1 moves the cursor about 8.33 units, so the centre
        // goes left by as much and the scene follows the cursor.
        center -= p - grabbed;
        // The same pixel read with the new centre gives the grabbed point again. This is why the
        // last point has to be taken anew after each move.
        pvVec2 under = ScreenToWorld(c.x1, c.y1, center, c.zoom, kStartViewport);
        // Scaled by the half height of the view: 0.025 units at zoom 1.
        EXPECT_NEAR(under.x, grabbed.x, 1e-3f * c.zoom * 25.0f);
        EXPECT_NEAR(under.y, grabbed.y, 1e-3f * c.zoom * 25.0f);
    }
}

TEST(ShellZoom, KeysStopAtTheirLimitsWhileTheWheelGoesBeyond) {
    float32 zoom = 1.0f;
    // 200 steps of ten percent would go far past either limit, so the loops end exactly on the
    // clamp.
    for (int i = 0; i < 200; ++i) {
        zoom = ZoomInStep(zoom);
    }
    EXPECT_FLOAT_EQ(zoom, 0.02f) << "'x' narrows the view down to 0.02";

    zoom = 1.0f;
    for (int i = 0; i < 200; ++i) {
        zoom = ZoomOutStep(zoom);
    }
    EXPECT_FLOAT_EQ(zoom, 20.0f) << "'z' widens the view up to 20";

    // Starting on the key limits, five wheel steps reach about 0.0124 and 32.2, which shows that
    // the wheel has no such clamp.
    float32 wheelIn = 0.02f;
    float32 wheelOut = 20.0f;
    for (int i = 0; i < 5; ++i) {
        wheelIn = WheelZoom(wheelIn, 1);
        wheelOut = WheelZoom(wheelOut, -1);
    }
    EXPECT_LT(wheelIn, 0.02f);
    EXPECT_GT(wheelOut, 20.0f);
}

// The keys multiply by 1.1 and 0.9, so one step out and one in does not return: 4 becomes 4.4 and
// then 3.96. Near the limits 19 * 1.1 = 20.9 is cut to 20, and 0.021 * 0.9 = 0.0189 is raised to
// 0.02.
TEST(ShellZoom, OneStepChangesTheZoomByTenPercent) {
    struct Case {
        const char* name;
        float32 (*step)(float32);
        float32 from, expected;
    } cases[] = {
        {"'z' widens", ZoomOutStep, 4.0f, 4.4f},
        {"'x' narrows", ZoomInStep, 4.0f, 3.6f},
        {"'z' near the limit clamps", ZoomOutStep, 19.0f, 20.0f},
        {"'x' near the limit clamps", ZoomInStep, 0.021f, 0.02f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FLOAT_EQ(c.step(c.from), c.expected);
    }
    // The wheel divides by 1.1 to zoom in instead of multiplying by 0.9, so a step each way
    // cancels out.
    EXPECT_FLOAT_EQ(WheelZoom(1.1f, 1), 1.0f);
    EXPECT_FLOAT_EQ(WheelZoom(1.0f, -1), 1.1f);
    EXPECT_FLOAT_EQ(WheelZoom(1.0f, 0), 1.1f) << "any direction but a positive one widens";
}

TEST(ShellSelection, BracketsWrapAroundTheList) {
    struct Case {
        const char* name;
        // Takes the current row and the row count, and returns the new row. With a single row both
        // directions must stay at 0.
        int32 (*move)(int32, int32);
        int32 from, count, expected;
    } cases[] = {
        {"'[' on the first row selects the last", PreviousSelection, 0, 51, 50},
        {"']' on the last row selects the first", NextSelection, 50, 51, 0},
        {"'[' in the middle", PreviousSelection, 7, 51, 6},
        {"']' in the middle", NextSelection, 7, 51, 8},
        {"one row: '[' stays", PreviousSelection, 0, 1, 0},
        {"one row: ']' stays", NextSelection, 0, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.move(c.from, c.count), c.expected);
    }
    // Values below the list become 0 and values above it the last row, here 7 - 1 = 6. An empty
    // list also gives 0, although no such row exists, so the caller has to check the count before
    // using it as an index.
    EXPECT_EQ(ClampSelection(-3, 7), 0);
    EXPECT_EQ(ClampSelection(9, 7), 6);
    EXPECT_EQ(ClampSelection(4, 7), 4);
    EXPECT_EQ(ClampSelection(4, 0), 0);
}

// The step is in world units, so on screen it looks large when zoomed in and small when zoomed
// out.
TEST(ShellKeys, SpecialKeysPanByHalfAUnitWhateverTheZoom) {
    struct Case {
        const char* name;
        int32 key;
        // The expected return value. For a key that is not handled the delta is zero, so the test
        // also shows that centre and zoom stay untouched.
        bool handled;
        pvVec2 delta;
    } cases[] = {
        {"left arrow", GLUT_KEY_LEFT, true, pvVec2(-0.5f, 0.0f)},
        {"F1 pans left like the left arrow", GLUT_KEY_F1, true, pvVec2(-0.5f, 0.0f)},
        {"right arrow", GLUT_KEY_RIGHT, true, pvVec2(0.5f, 0.0f)},
        {"up arrow", GLUT_KEY_UP, true, pvVec2(0.0f, 0.5f)},
        {"down arrow", GLUT_KEY_DOWN, true, pvVec2(0.0f, -0.5f)},
        {"F2 is ignored", GLUT_KEY_F2, false, pvVec2(0.0f, 0.0f)},
        {"page up is ignored", GLUT_KEY_PAGE_UP, false, pvVec2(0.0f, 0.0f)},
        {"end is ignored", GLUT_KEY_END, false, pvVec2(0.0f, 0.0f)},
    };
    for (const Case& c : cases) {
        // Each key runs at both key limits and in between, so a pan scaled by the zoom would fail.
        for (float32 zoom : {0.02f, 1.0f, 20.0f}) {
            SCOPED_TRACE(c.name);
            pvVec2 center(3.0f, 4.0f);
            float32 z = zoom;
            EXPECT_EQ(ApplySpecialKey(c.key, &center, &z), c.handled);
            EXPECT_FLOAT_EQ(center.x, 3.0f + c.delta.x);
            EXPECT_FLOAT_EQ(center.y, 4.0f + c.delta.y);
            EXPECT_FLOAT_EQ(z, zoom);
        }
    }
}

TEST(ShellKeys, HomeResetsZoomAndCentre) {
    // Both start away from their reset values, so a field that Home left alone would show.
    pvVec2 center(-31.0f, 7.0f);
    float32 zoom = 0.3f;
    EXPECT_TRUE(ApplySpecialKey(GLUT_KEY_HOME, &center, &zoom));
    EXPECT_FLOAT_EQ(zoom, 1.0f);
    EXPECT_FLOAT_EQ(center.x, 0.0f);
    EXPECT_FLOAT_EQ(center.y, 20.0f);
}

// The modifiers must equal shift exactly. A test of the shift bit alone would also accept shift
// with ctrl or alt.
TEST(ShellMouse, OnlyShiftAloneMakesALeftPressABombShot) {
    struct Case {
        const char* name;
        int32 modifiers;
        bool bomb;
    } cases[] = {
        {"no modifier", 0, false},
        {"shift", GLUT_ACTIVE_SHIFT, true},
        {"shift and ctrl", GLUT_ACTIVE_SHIFT | GLUT_ACTIVE_CTRL, false},
        {"shift and alt", GLUT_ACTIVE_SHIFT | GLUT_ACTIVE_ALT, false},
        {"ctrl", GLUT_ACTIVE_CTRL, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(IsShiftOnly(c.modifiers), c.bomb);
    }
}

TEST(PanelLayout, ControlsRunTopToBottomInOrderWithoutOverlapInsideThePanel) {
    // Lower edge of the last full row; the next control must not start above it.
    int32 previousBottom = 0;
    for (int32 i = 0; i < int32(PanelItem::Count); ++i) {
        PanelItem item = PanelItem(i);
        SCOPED_TRACE(i);
        PanelRect r = PanelItemRect(item);
        EXPECT_GT(r.width, 0);
        EXPECT_GT(r.height, 0);
        EXPECT_GE(r.x, 0);
        // The rectangle is relative to the panel's left edge, not to the window.
        EXPECT_LE(r.x + r.width, kPanelWidth);
        EXPECT_LE(r.y + r.height, PanelContentHeight());
        if (item == PanelItem::DrawGroup) {
            // The group frame encloses the ten check boxes that follow it.
            for (int32 k = int32(PanelItem::Shapes); k <= int32(PanelItem::Profile); ++k) {
                PanelRect box = PanelItemRect(PanelItem(k));
                // The boxes must start strictly below and right of the frame's corner, while the
                // last may end level with its bottom.
                EXPECT_GT(box.y, r.y);
                EXPECT_LE(box.y + box.height, r.y + r.height);
                EXPECT_GT(box.x, r.x);
            }
            // The frame's own bottom would make the boxes inside it fail the overlap check, so the
            // check resumes just under the title.
            previousBottom = r.y + 14;  // the group's title line
            continue;
        }
        if (item == PanelItem::SingleStep || item == PanelItem::Quit) {
            // Second button of a row of two: right of its neighbour.
            PanelRect left = PanelItemRect(PanelItem(i - 1));
            EXPECT_EQ(r.y, left.y);
            EXPECT_GE(r.x, left.x + left.width);
            // previousBottom stays as the left button set it, and the next row is measured against
            // that.
            continue;
        }
        EXPECT_GE(r.y, previousBottom) << "overlaps the control above";
        previousBottom = r.y + r.height;
    }
    EXPECT_LE(PanelContentHeight(), 720) << "everything fits the start-up window";
}

// Converts panel coordinates to window coordinates at two widths, so a click point tied to the
// start-up width would fail.
TEST(PanelLayout, ClickPointsLieInsideTheirControlsAtTheRightEdge) {
    for (int32 windowWidth : {1152, 1600}) {
        for (int32 i = 0; i < int32(PanelItem::Count); ++i) {
            SCOPED_TRACE(i);
            PanelRect r = PanelItemRect(PanelItem(i));
            int32 x, y;
            PanelClickPoint(PanelItem(i), windowWidth, &x, &y);
            // The panel takes up the rightmost kPanelWidth columns. Only x needs this offset, as
            // the panel starts at the top of the window.
            int32 left = windowWidth - kPanelWidth;
            EXPECT_GE(x, left + r.x);
            // The far edges are excluded: a point at x + width or y + height already belongs to
            // whatever lies beyond the control.
            EXPECT_LT(x, left + r.x + r.width);
            EXPECT_GE(y, r.y);
            EXPECT_LT(y, r.y + r.height);
        }
    }
}

}  // namespace
