/*
 * Draws debug shapes and text with immediate-mode OpenGL, or hands them to a sink when one is set.
 * Shapes and text have separate sinks, kept in two file-wide pointers, so one kind can be
 * redirected while the other still reaches the screen. Shape calls test their sink before touching
 * OpenGL; text is formatted first, so a sink receives the finished string. World coordinates go
 * through whatever matrices the caller has loaded, and only screen text replaces them for a
 * moment.
 */
#include "DebugDraw.h"

#include <GL/freeglut.h>

#include <cstdio>

namespace {

// Neither pointer is owned: a sink must outlive its use here, and setting null returns to OpenGL
// drawing.
TextSink* g_textSink = nullptr;
DrawSink* g_drawSink = nullptr;

constexpr int32 kCircleSegments = 16;

// Each vertex of the circle is the previous angle plus one increment, so the
// outline and the fill share exactly the same points.
void CircleVertices(const pvVec2& center, float32 radius, pvVec2 out[kCircleSegments]) {
    // With 16 segments the step is 22.5 degrees, so out[4] lies at 90 degrees and out[15] at
    // 337.5. The first point is not repeated, since the line loop and the fan's outline close by
    // themselves.
    const float32 increment = 2.0f * pv_pi / float32(kCircleSegments);
    float32 theta = 0.0f;
    for (int32 i = 0; i < kCircleSegments; ++i) {
        out[i] = center + radius * pvVec2(cosf(theta), sinf(theta));
        theta += increment;
    }
}

void LineLoop(const pvVec2* vertices, int32 count, float32 r, float32 g, float32 b) {
    glColor3f(r, g, b);
    glBegin(GL_LINE_LOOP);
    for (int32 i = 0; i < count; ++i) {
        glVertex2f(vertices[i].x, vertices[i].y);
    }
    glEnd();
}

// Translucent fill at half brightness; the caller draws the outline after it.
void Fill(const pvVec2* vertices, int32 count, const pvColor& color) {
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // Half brightness and half alpha combine: a red of 1.0 over black ends up as 0.5 * 0.5 = 0.25.
    // The triangle fan starts at the first vertex, so the outline must be convex and its vertices
    // in order.
    glColor4f(0.5f * color.r, 0.5f * color.g, 0.5f * color.b, 0.5f);
    glBegin(GL_TRIANGLE_FAN);
    for (int32 i = 0; i < count; ++i) {
        glVertex2f(vertices[i].x, vertices[i].y);
    }
    glEnd();
    glDisable(GL_BLEND);
}

void Characters(const char* text) {
    for (const char* c = text; *c != '\0'; ++c) {
        // Each call moves the raster position on by the glyph's width, so the characters line up
        // without further positioning.
        glutBitmapCharacter(GLUT_BITMAP_8_BY_13, *c);
    }
}

}  // namespace

void SetTextSink(TextSink* sink) { g_textSink = sink; }

void SetDrawSink(DrawSink* sink) { g_drawSink = sink; }

// Returns the number of characters actually stored, without the terminator. A capacity of zero or
// less leaves the buffer untouched.
int32 FormatText(char* buffer, int32 capacity, const char* format, va_list args) {
    if (capacity <= 0) {
        return 0;
    }
    int n = vsnprintf(buffer, size_t(capacity), format, args);
    if (n < 0) {
        // An encoding error: show nothing rather than an undefined buffer.
        buffer[0] = '\0';
        return 0;
    }
    // vsnprintf returns the length the whole text would need, not what fitted: 40 characters into
    // a capacity of 16 give 15 here.
    return pvMin(int32(n), capacity - 1);
}

void DebugDraw::DrawPolygon(const pvVec2* vertices, int32 vertexCount, const pvColor& color) {
    if (g_drawSink != nullptr) {
        g_drawSink->Polygon(vertices, vertexCount, color, false);
        return;
    }
    LineLoop(vertices, vertexCount, color.r, color.g, color.b);
}

void DebugDraw::DrawSolidPolygon(const pvVec2* vertices, int32 vertexCount, const pvColor& color) {
    if (g_drawSink != nullptr) {
        g_drawSink->Polygon(vertices, vertexCount, color, true);
        return;
    }
    Fill(vertices, vertexCount, color);
    // Fill leaves its dimmed, half-transparent colour current, so the full colour is set again for
    // the outline.
    glColor4f(color.r, color.g, color.b, 1.0f);
    glBegin(GL_LINE_LOOP);
    for (int32 i = 0; i < vertexCount; ++i) {
        glVertex2f(vertices[i].x, vertices[i].y);
    }
    glEnd();
}

void DebugDraw::DrawCircle(const pvVec2& center, float32 radius, const pvColor& color) {
    if (g_drawSink != nullptr) {
        // The zero axis fills the parameter that a solid circle uses for its direction; an outline
        // has none.
        g_drawSink->Circle(center, radius, pvVec2(0.0f, 0.0f), color, false);
        return;
    }
    pvVec2 vertices[kCircleSegments];
    CircleVertices(center, radius, vertices);
    LineLoop(vertices, kCircleSegments, color.r, color.g, color.b);
}

void DebugDraw::DrawSolidCircle(const pvVec2& center, float32 radius, const pvVec2& axis,
                                const pvColor& color) {
    if (g_drawSink != nullptr) {
        g_drawSink->Circle(center, radius, axis, color, true);
        return;
    }
    pvVec2 vertices[kCircleSegments];
    CircleVertices(center, radius, vertices);
    Fill(vertices, kCircleSegments, color);
    glColor4f(color.r, color.g, color.b, 1.0f);
    glBegin(GL_LINE_LOOP);
    for (int32 i = 0; i < kCircleSegments; ++i) {
        glVertex2f(vertices[i].x, vertices[i].y);
    }
    glEnd();

    // The line from the centre makes rotation visible; it ends on the circle when axis has unit
    // length.
    pvVec2 p = center + radius * axis;
    glBegin(GL_LINES);
    glVertex2f(center.x, center.y);
    glVertex2f(p.x, p.y);
    glEnd();
}

void DebugDraw::DrawSegment(const pvVec2& p1, const pvVec2& p2, const pvColor& color) {
    if (g_drawSink != nullptr) {
        g_drawSink->Segment(p1, p2, color);
        return;
    }
    glColor3f(color.r, color.g, color.b);
    glBegin(GL_LINES);
    glVertex2f(p1.x, p1.y);
    glVertex2f(p2.x, p2.y);
    glEnd();
}

void DebugDraw::DrawTransform(const pvTransform& xf) {
    if (g_drawSink != nullptr) {
        g_drawSink->Transform(xf);
        return;
    }
    // Both axes are 0.4 world units long, x in red and y in green.
    const float32 axisScale = 0.4f;
    pvVec2 p1 = xf.p;
    pvVec2 p2;

    glBegin(GL_LINES);
    glColor3f(1.0f, 0.0f, 0.0f);
    glVertex2f(p1.x, p1.y);
    p2 = p1 + axisScale * xf.q.GetXAxis();
    glVertex2f(p2.x, p2.y);

    glColor3f(0.0f, 1.0f, 0.0f);
    glVertex2f(p1.x, p1.y);
    p2 = p1 + axisScale * xf.q.GetYAxis();
    glVertex2f(p2.x, p2.y);
    glEnd();
}

void DebugDraw::DrawPoint(const pvVec2& p, float32 size, const pvColor& color) {
    if (g_drawSink != nullptr) {
        g_drawSink->Point(p, size, color);
        return;
    }
    glPointSize(size);
    glBegin(GL_POINTS);
    glColor3f(color.r, color.g, color.b);
    glVertex2f(p.x, p.y);
    glEnd();
    // Point size is OpenGL state that outlasts this call, so it goes back to the default of 1. It
    // cannot be changed between glBegin and glEnd, hence its place outside them.
    glPointSize(1.0f);
}

void DebugDraw::DrawString(int x, int y, const char* format, ...) {
    // The extra byte holds the terminator, so maxTextLength characters fit; longer text is cut.
    char buffer[maxTextLength + 1];
    va_list args;
    va_start(args, format);
    FormatText(buffer, int32(sizeof(buffer)), format, args);
    va_end(args);

    if (g_textSink != nullptr) {
        g_textSink->ScreenText(x, y, buffer);
        return;
    }

    // Pixel coordinates from the top-left corner of the drawing area, which starts at
    // the window's top-left corner; the viewport gives its size.
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);

    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    // Bottom is given as the height and top as 0, which turns y downwards: in an 800 by 600
    // viewport, (0, 0) is the top-left corner.
    gluOrtho2D(0.0, double(viewport[2]), double(viewport[3]), 0.0);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();

    // The colour must come before the raster position, because glRasterPos captures the current
    // colour for the bitmaps that follow.
    glColor3f(0.9f, 0.6f, 0.6f);
    glRasterPos2i(x, y);
    Characters(buffer);

    // The matrices are popped in reverse order, each under its own mode, and modelview is left
    // current for later drawing.
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
}

void DebugDraw::DrawString(const pvVec2& p, const char* format, ...) {
    char buffer[maxTextLength + 1];
    va_list args;
    va_start(args, format);
    FormatText(buffer, int32(sizeof(buffer)), format, args);
    va_end(args);

    if (g_textSink != nullptr) {
        g_textSink->WorldText(p, buffer);
        return;
    }

    // The position goes through the caller's world matrices, so the text follows its point, while
    // the bitmap glyphs keep their pixel size at any zoom.
    glColor3f(0.5f, 0.9f, 0.5f);
    glRasterPos2f(p.x, p.y);
    Characters(buffer);
}

void DebugDraw::DrawAABB(const pvAABB& aabb, const pvColor& color) {
    if (g_drawSink != nullptr) {
        g_drawSink->Box(aabb, color);
        return;
    }
    // The corners run around the box; for (0, 0) to (2, 1) they are (0, 0), (2, 0), (2, 1), (0,
    // 1). Another order would make the loop cross itself.
    pvVec2 corners[4] = {
        pvVec2(aabb.lowerBound.x, aabb.lowerBound.y),
        pvVec2(aabb.upperBound.x, aabb.lowerBound.y),
        pvVec2(aabb.upperBound.x, aabb.upperBound.y),
        pvVec2(aabb.lowerBound.x, aabb.upperBound.y),
    };
    LineLoop(corners, 4, color.r, color.g, color.b);
}

void DebugDraw::DrawPolygonShape(const pvPolygonShape& polygon, const pvTransform& xf, const pvColor& color) {
    pvVec2 vertices[pv_maxPolygonVertices];
    // The count is capped at the size of the local array, so the loop cannot write past it.
    int32 count = pvMin(polygon.m_count, int32(pv_maxPolygonVertices));
    for (int32 i = 0; i < count; ++i) {
        vertices[i] = pvMul(xf, polygon.m_vertices[i]);
    }
    // Going through DrawPolygon gives the sink its turn, and it receives vertices already
    // transformed by xf.
    DrawPolygon(vertices, count, color);
}
