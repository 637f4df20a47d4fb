// The testbed's renderer: the engine's drawing interface in immediate-mode OpenGL,
// plus points, screen and world text and boxes for the scenes' own overlays.
#ifndef TESTBED_DEBUG_DRAW_H
#define TESTBED_DEBUG_DRAW_H

#include <cstdarg>

#include "collision/pvAABB.h"
#include "collision/shapes/pvPolygonShape.h"
#include "common/pvDraw.h"

/// Receives every text line instead of the screen while installed with SetTextSink.
/// Tests read what scenes print through it.
class TextSink {
  public:
    virtual ~TextSink() {}
    /// A screen line at pixel (x, y) from the top-left of the drawing area.
    virtual void ScreenText(int32 x, int32 y, const char* text) = 0;
    /// A line anchored at a world point.
    virtual void WorldText(const pvVec2& p, const char* text) = 0;
};

/// Routes all text to sink (null: back to the screen). Not owned.
void SetTextSink(TextSink* sink);

/// Receives every drawing operation instead of OpenGL while installed with SetDrawSink.
/// Tests read what scenes draw through it; operations a sink does not override are dropped.
class DrawSink {
  public:
    virtual ~DrawSink() {}
    /// An outline (solid false) or a filled polygon with its outline (solid true).
    virtual void Polygon(const pvVec2* vertices, int32 vertexCount, const pvColor& color, bool solid) {
        PV_NOT_USED(vertices);
        PV_NOT_USED(vertexCount);
        PV_NOT_USED(color);
        PV_NOT_USED(solid);
    }
    /// An outline or a filled circle; axis is the radius line of a filled one, zero otherwise.
    virtual void Circle(const pvVec2& center, float32 radius, const pvVec2& axis, const pvColor& color, bool solid) {
        PV_NOT_USED(center);
        PV_NOT_USED(radius);
        PV_NOT_USED(axis);
        PV_NOT_USED(color);
        PV_NOT_USED(solid);
    }
    virtual void Segment(const pvVec2& p1, const pvVec2& p2, const pvColor& color) {
        PV_NOT_USED(p1);
        PV_NOT_USED(p2);
        PV_NOT_USED(color);
    }
    virtual void Transform(const pvTransform& xf) { PV_NOT_USED(xf); }
    /// A point of size pixels.
    virtual void Point(const pvVec2& p, float32 size, const pvColor& color) {
        PV_NOT_USED(p);
        PV_NOT_USED(size);
        PV_NOT_USED(color);
    }
    virtual void Box(const pvAABB& aabb, const pvColor& color) {
        PV_NOT_USED(aabb);
        PV_NOT_USED(color);
    }
};

/// Routes all drawing except text to sink (null: back to OpenGL). Not owned.
void SetDrawSink(DrawSink* sink);

/// Draws in world coordinates under the projection the shell sets. Holds no GL state
/// between calls: each operation sets the colour it needs, and the filled operations
/// switch blending on and off themselves.
class DebugDraw : public pvDraw {
  public:
    /// Longest text line kept, in characters; longer lines are cut there.
    enum { maxTextLength = 127 };

    /// Closed outline through the vertices; nothing for fewer than 1 vertex.
    void DrawPolygon(const pvVec2* vertices, int32 vertexCount, const pvColor& color) override;
    /// Half-bright, half-transparent fill and an opaque outline.
    void DrawSolidPolygon(const pvVec2* vertices, int32 vertexCount, const pvColor& color) override;
    /// 16-segment outline.
    void DrawCircle(const pvVec2& center, float32 radius, const pvColor& color) override;
    /// 16-segment fill and outline with a radius line along axis.
    void DrawSolidCircle(const pvVec2& center, float32 radius, const pvVec2& axis,
                         const pvColor& color) override;
    /// One line p1-p2.
    void DrawSegment(const pvVec2& p1, const pvVec2& p2, const pvColor& color) override;
    /// Red x axis and green y axis, 0.4 long, from the frame's origin.
    void DrawTransform(const pvTransform& xf) override;

    /// One point of size pixels; the point size is back at 1 afterwards.
    void DrawPoint(const pvVec2& p, float32 size, const pvColor& color);
    /// Text at pixel (x, y) measured from the top-left corner, printf-formatted.
    void DrawString(int x, int y, const char* format, ...) __attribute__((format(printf, 4, 5)));
    /// Text anchored at a world point, printf-formatted.
    void DrawString(const pvVec2& p, const char* format, ...) __attribute__((format(printf, 3, 4)));
    /// Closed outline of the box.
    void DrawAABB(const pvAABB& aabb, const pvColor& color);
    /// Closed outline of the polygon's vertices placed by xf (its skin radius is not drawn).
    void DrawPolygonShape(const pvPolygonShape& polygon, const pvTransform& xf, const pvColor& color);
};

/// Fills buffer (of capacity bytes, at least 1) with the formatted text, cut to fit and
/// always terminated. Returns the length written.
int32 FormatText(char* buffer, int32 capacity, const char* format, va_list args);

#endif
