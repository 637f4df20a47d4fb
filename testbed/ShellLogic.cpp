/*
 * Maps between window pixels and world points, and works out the next zoom, centre or list row for
 * an input. Both conversions take their rectangle from ViewBounds, which builds it with
 * ViewExtents, so the two directions agree for the same centre, zoom and viewport. Nothing is
 * stored here: the caller keeps the view and the selection and passes them in with each call.
 */
#include "ShellLogic.h"

#include <GL/freeglut_std.h>

Viewport DrawingViewport(int32 windowWidth, int32 windowHeight) {
    Viewport viewport;
    viewport.x = 0;
    viewport.y = 0;
    viewport.width = pvMax(windowWidth - kPanelWidth, 1);
    viewport.height = pvMax(windowHeight, 1);
    return viewport;
}

pvVec2 ViewExtents(const Viewport& viewport, float32 zoom) {
    float32 ratio = float32(viewport.width) / float32(viewport.height);
    return pvVec2(kViewHalfHeight * ratio * zoom, kViewHalfHeight * zoom);
}

void ViewBounds(const pvVec2& center, float32 zoom, const Viewport& viewport, pvVec2* lower, pvVec2* upper) {
    pvVec2 extents = ViewExtents(viewport, zoom);
    *lower = center - extents;
    *upper = center + extents;
}

pvVec2 ScreenToWorld(int32 x, int32 y, const pvVec2& center, float32 zoom, const Viewport& viewport) {
    float32 u = float32(x) / float32(viewport.width);
    // Window y grows downwards and world y upwards, hence the flip. In an 800 x 600 viewport at
    // zoom 1 centred on (0, 20), pixel (400, 0) gives v = 1 and the world point (0, 45).
    float32 v = float32(viewport.height - y) / float32(viewport.height);
    pvVec2 lower, upper;
    ViewBounds(center, zoom, viewport, &lower, &upper);
    return pvVec2((1.0f - u) * lower.x + u * upper.x, (1.0f - v) * lower.y + v * upper.y);
}

pvVec2 WorldToScreen(const pvVec2& world, const pvVec2& center, float32 zoom, const Viewport& viewport) {
    pvVec2 lower, upper;
    ViewBounds(center, zoom, viewport, &lower, &upper);
    // Needs a non-zero zoom, since a rectangle without width would divide by zero.
    float32 u = (world.x - lower.x) / (upper.x - lower.x);
    float32 v = (world.y - lower.y) / (upper.y - lower.y);
    return pvVec2(u * float32(viewport.width), float32(viewport.height) - v * float32(viewport.height));
}

float32 ZoomOutStep(float32 zoom) { return pvMin(1.1f * zoom, 20.0f); }

float32 ZoomInStep(float32 zoom) { return pvMax(0.9f * zoom, 0.02f); }

float32 WheelZoom(float32 zoom, int32 direction) { return direction > 0 ? zoom / 1.1f : zoom * 1.1f; }

int32 PreviousSelection(int32 selection, int32 count) {
    return selection - 1 < 0 ? count - 1 : selection - 1;
}

int32 NextSelection(int32 selection, int32 count) { return selection + 1 >= count ? 0 : selection + 1; }

int32 ClampSelection(int32 selection, int32 count) {
    // An empty list would otherwise give the clamp an upper bound of -1.
    if (count <= 0) {
        return 0;
    }
    return pvClamp(selection, 0, count - 1);
}

bool ApplySpecialKey(int32 key, pvVec2* center, float32* zoom) {
    switch (key) {
        case GLUT_KEY_LEFT:
        case GLUT_KEY_F1:
            center->x -= 0.5f;
            return true;
        case GLUT_KEY_RIGHT:
            center->x += 0.5f;
            return true;
        case GLUT_KEY_UP:
            center->y += 0.5f;
            return true;
        case GLUT_KEY_DOWN:
            center->y -= 0.5f;
            return true;
        case GLUT_KEY_HOME:
            *zoom = 1.0f;
            center->Set(0.0f, 20.0f);
            return true;
        default:
            return false;
    }
}

bool IsShiftOnly(int32 modifiers) { return modifiers == GLUT_ACTIVE_SHIFT; }
