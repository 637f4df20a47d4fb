// The arithmetic of the shell, kept free of any window or GL call so that it can be
// tested on its own: the drawing viewport, the visible world rectangle, the mapping
// from window pixels to world points, the zoom steps and the list-selection wrap.
#ifndef TESTBED_SHELL_LOGIC_H
#define TESTBED_SHELL_LOGIC_H

#include "common/pvMath.h"

/// Width in pixels of the control panel docked at the right edge of the window.
constexpr int32 kPanelWidth = 210;

/// Half-height of the visible world rectangle, in metres, at zoom 1.
constexpr float32 kViewHalfHeight = 25.0f;

/// A rectangle of window pixels: origin (from the bottom-left, as GL counts) and size.
struct Viewport {
    int32 x = 0;
    int32 y = 0;
    int32 width = 1;
    int32 height = 1;
};

/// The part of a window of windowWidth x windowHeight pixels that the panel leaves free:
/// the full height, the width minus kPanelWidth. Both sizes are at least 1 pixel, so a
/// collapsed window never yields a division by zero in the view.
Viewport DrawingViewport(int32 windowWidth, int32 windowHeight);

/// Half-extents (ex, ey) of the visible world rectangle: ey = 25 * zoom and
/// ex = ey * width / height of the viewport.
pvVec2 ViewExtents(const Viewport& viewport, float32 zoom);

/// The visible world rectangle centred on center: lower = center - extents,
/// upper = center + extents (the orthographic projection's left/bottom and right/top).
void ViewBounds(const pvVec2& center, float32 zoom, const Viewport& viewport, pvVec2* lower, pvVec2* upper);

/// World point under window pixel (x, y), origin top-left as freeglut reports it:
/// u = x / width, v = (height - y) / height interpolate between lower and upper.
pvVec2 ScreenToWorld(int32 x, int32 y, const pvVec2& center, float32 zoom, const Viewport& viewport);

/// Window pixel (origin top-left, fractional) of a world point; the inverse of ScreenToWorld.
pvVec2 WorldToScreen(const pvVec2& world, const pvVec2& center, float32 zoom, const Viewport& viewport);

/// Key 'z': the view widens by 10 %, up to zoom 20.
float32 ZoomOutStep(float32 zoom);
/// Key 'x': the view narrows by 10 %, down to zoom 0.02.
float32 ZoomInStep(float32 zoom);
/// Mouse wheel: direction > 0 divides the zoom by 1.1, otherwise multiplies it; no limits.
float32 WheelZoom(float32 zoom, int32 direction);

/// Key '[': the row before selection, wrapping below 0 to count - 1 (count > 0).
int32 PreviousSelection(int32 selection, int32 count);
/// Key ']': the row after selection, wrapping at count to 0 (count > 0).
int32 NextSelection(int32 selection, int32 count);
/// Clamps a row index into [0, count - 1]; 0 when count is 0.
int32 ClampSelection(int32 selection, int32 count);

/// Special keys: arrows (and F1, which pans left) move center by 0.5 world units, Home
/// resets zoom to 1 and center to (0, 20). Returns false, changing nothing, for any other key.
bool ApplySpecialKey(int32 key, pvVec2* center, float32* zoom);

/// True when the modifier set (freeglut's active-modifier bits) is exactly Shift.
bool IsShiftOnly(int32 modifiers);

#endif
