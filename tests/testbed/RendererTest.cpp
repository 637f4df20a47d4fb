// The OpenGL renderer under a real context: colours, fills, outlines, circles, frames,
// points, boxes and text, read back from the frame buffer.
#include <GL/freeglut.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "DebugDraw.h"
#include "DrawCapture.h"
#include "GlContext.h"

namespace {

// World units are 100 pixels; U(k) is the centre of pixel k, so lines through it light
// exactly that pixel column or row.
constexpr float32 kScale = 100.0f;
// This holds only under the projection from SetView, which maps one world unit to 100 pixels:
// U(100) is 1.005, and that lands at window coordinate 100.5.
float32 U(int pixel) { return (float32(pixel) + 0.5f) / kScale; }

// Rounds to the nearest byte value, so 0.4 gives 102. There is no clamping, so the input has to
// lie in 0 to 1.
int Channel(float32 c) { return int(std::lround(c * 255.0f)); }

::testing::AssertionResult IsColor(const uint8_t* p, int r, int g, int b, int tolerance = 2) {
    // The tolerance is inclusive and applies to each channel separately. Alpha is not compared.
    if (std::abs(p[0] - r) <= tolerance && std::abs(p[1] - g) <= tolerance &&
        std::abs(p[2] - b) <= tolerance) {
        return ::testing::AssertionSuccess();
    }
    // The casts to int make the bytes print as numbers; a uint8_t would be streamed as a
    // character.
    return ::testing::AssertionFailure() << "pixel (" << int(p[0]) << ", " << int(p[1]) << ", " << int(p[2])
                                         << ") is not (" << r << ", " << g << ", " << b << ")";
}

::testing::AssertionResult IsColor(const uint8_t* p, const pvColor& c, int tolerance = 2) {
    return IsColor(p, Channel(c.r), Channel(c.g), Channel(c.b), tolerance);
}

// Exact zero with no tolerance, so even a faint trace of drawing fails. It makes sense only after
// a clear to 0.0.
bool IsBlack(const uint8_t* p) { return p[0] == 0 && p[1] == 0 && p[2] == 0; }

// GoogleTest builds a new fixture object for each test, but OpenGL state belongs to the context
// and outlives it. SetUp therefore sets the view and clears the colour buffer before each body
// runs.
class Renderer : public ::testing::Test {
  protected:
    void SetUp() override {
        // A fatal failure here makes GoogleTest skip the test body, but TearDown still runs, which
        // is why TearDown asks GlReady again before calling OpenGL.
        ASSERT_TRUE(GlReady()) << GlError();
        SetView(kGlWindowWidth, kGlWindowHeight);
        Clear(0.0f);
    }

    void TearDown() override {
        if (GlReady()) {
            // OpenGL records errors silently until they are queried, so this catches a bad call
            // made anywhere in the test body or in the drawing code it used.
            EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
        }
    }

    // Sizes the projection from the viewport, so the scale stays 100 pixels per unit for any size.
    // It leaves GL_MODELVIEW as the current matrix mode, which the screen text test relies on.
    static void SetView(int viewportWidth, int viewportHeight) {
        glViewport(0, 0, viewportWidth, viewportHeight);
        glMatrixMode(GL_PROJECTION);
        // gluOrtho2D multiplies the current matrix, so without this reset a second SetView would
        // stack on the first.
        glLoadIdentity();
        gluOrtho2D(0.0, double(viewportWidth) / kScale, 0.0, double(viewportHeight) / kScale);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
    }

    static void Clear(float32 grey) {
        glClearColor(grey, grey, grey, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
    }

    DebugDraw m_draw;
};

// In bytes this is 204, 102, 255. The three channels differ, so a swapped channel shows up in the
// comparisons.
const pvColor kColor(0.8f, 0.4f, 1.0f);

TEST_F(Renderer, SolidPolygonIsAHalfBrightHalfTransparentFillUnderAnOpaqueOutline) {
    pvVec2 square[4] = {pvVec2(U(100), U(100)), pvVec2(U(200), U(100)), pvVec2(U(200), U(200)),
                        pvVec2(U(100), U(200))};
    struct Case {
        const char* name;
        float32 background;
    } cases[] = {{"over black", 0.0f}, {"over white", 1.0f}};
    // One background is not enough: over black, an opaque fill of a quarter of the colour would
    // look the same as the blended one. Over white the blend gives 0.7, 0.6, 0.75, which an opaque
    // fill would not.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Clear(c.background);
        m_draw.DrawSolidPolygon(square, 4, kColor);
        Frame f = Frame::Read();
        // Fill colour 0.5 * c with alpha 0.5 over the background.
        pvColor expected(0.25f * kColor.r + 0.5f * c.background, 0.25f * kColor.g + 0.5f * c.background,
                         0.25f * kColor.b + 0.5f * c.background);
        EXPECT_TRUE(IsColor(f.At(150, 150), expected));
        // The edge must show the full colour on both backgrounds, so the outline has to cover the
        // fill and must not be blended itself.
        EXPECT_TRUE(IsColor(f.At(100, 150), kColor)) << "left edge";
        EXPECT_TRUE(IsColor(f.At(150, 200), kColor)) << "top edge";
        EXPECT_TRUE(IsColor(f.At(50, 50), pvColor(c.background, c.background, c.background))) << "outside";
        EXPECT_FALSE(glIsEnabled(GL_BLEND)) << "blending is switched off again";
    }
}

TEST_F(Renderer, PolygonOutlineLeavesTheInsideEmpty) {
    // The right angle is at (50, 50) and the long side runs along x + y = 300, so (100, 100), with
    // a sum of 200, is well inside.
    pvVec2 triangle[3] = {pvVec2(U(50), U(50)), pvVec2(U(250), U(50)), pvVec2(U(50), U(250))};
    m_draw.DrawPolygon(triangle, 3, kColor);
    Frame f = Frame::Read();
    EXPECT_TRUE(IsColor(f.At(150, 50), kColor));
    EXPECT_TRUE(IsColor(f.At(50, 150), kColor));
    EXPECT_TRUE(IsBlack(f.At(100, 100)));
}

TEST_F(Renderer, PolygonWithoutVerticesDrawsNothingInEitherPass) {
    // With a count of zero the null pointer must never be read. Both calls share one frame, so a
    // stray pixel from either fails the scan below.
    m_draw.DrawPolygon(nullptr, 0, kColor);
    m_draw.DrawSolidPolygon(nullptr, 0, kColor);
    Frame f = Frame::Read();
    for (int y = 0; y < kGlWindowHeight; ++y) {
        for (int x = 0; x < kGlWindowWidth; ++x) {
            // ASSERT stops at the first lit pixel instead of reporting a failure for each one.
            ASSERT_TRUE(IsBlack(f.At(x, y))) << x << "," << y;
        }
    }
}

TEST_F(Renderer, CircleOutlineStartsOnTheXAxisAndHasNoFill) {
    // A radius of 0.5 is 50 pixels, so the outline crosses row 150 at x = 250 and x = 150. The
    // black samples are at the centre and about 28 pixels from it.
    m_draw.DrawCircle(pvVec2(U(200), U(150)), 0.5f, kColor);
    Frame f = Frame::Read();
    EXPECT_TRUE(IsColor(f.At(250, 150), kColor)) << "vertex 0 at angle 0";
    EXPECT_TRUE(IsColor(f.At(150, 150), kColor)) << "vertex 8 at angle pi";
    EXPECT_TRUE(IsBlack(f.At(200, 150)));
    EXPECT_TRUE(IsBlack(f.At(220, 170)));
}

TEST_F(Renderer, SolidCircleDrawsItsAxisAsARadiusLine) {
    struct Case {
        const char* name;
        pvVec2 axis;
        int lineX, lineY;    // a pixel on the radius line
        int emptyX, emptyY;  // the opposite side: fill only
    } cases[] = {
        {"axis up", pvVec2(0.0f, 1.0f), 200, 175, 200, 125},
        {"axis right", pvVec2(1.0f, 0.0f), 225, 150, 175, 150},
        {"axis left", pvVec2(-1.0f, 0.0f), 175, 150, 225, 150},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Clear(0.0f);
        // The samples lie 25 pixels from the centre, halfway along the radius. For the axis
        // pointing up, (200, 175) is on the line and (200, 125) is opposite it.
        m_draw.DrawSolidCircle(pvVec2(U(200), U(150)), 0.5f, c.axis, kColor);
        Frame f = Frame::Read();
        EXPECT_TRUE(IsColor(f.At(c.lineX, c.lineY), kColor));
        pvColor fill(0.25f * kColor.r, 0.25f * kColor.g, 0.25f * kColor.b);
        // Plain fill on the opposite side shows that the line starts at the centre and is not a
        // full diameter.
        EXPECT_TRUE(IsColor(f.At(c.emptyX, c.emptyY), fill));
        // The outline vertex stays at angle 0 whichever way the axis points.
        EXPECT_TRUE(IsColor(f.At(250, 150), kColor)) << "outline vertex 0";
    }
}

TEST_F(Renderer, TransformShowsARedXAxisAndAGreenYAxisOfLengthPointFour) {
    // The samples lie 30 pixels from the origin at (100, 100). After a quarter turn the x axis
    // points up to (100, 130) and the y axis points left to (70, 100).
    struct Case {
        const char* name;
        float32 angle;
        int redX, redY, greenX, greenY;
    } cases[] = {
        {"unrotated", 0.0f, 130, 100, 100, 130},
        {"quarter turn", 0.5f * pv_pi, 100, 130, 70, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Clear(0.0f);
        pvTransform xf;
        xf.Set(pvVec2(U(100), U(100)), c.angle);
        m_draw.DrawTransform(xf);
        Frame f = Frame::Read();
        EXPECT_TRUE(IsColor(f.At(c.redX, c.redY), 255, 0, 0));
        EXPECT_TRUE(IsColor(f.At(c.greenX, c.greenY), 0, 255, 0));
        // The axes end 40 pixels out.
        int dx = (c.redX - 100) / 30, dy = (c.redY - 100) / 30;
        // dx and dy form the unit step along the red axis. Unrotated they are 1 and 0, so the
        // sample is (145, 100), 5 pixels past the end.
        EXPECT_TRUE(IsBlack(f.At(100 + 45 * dx, 100 + 45 * dy)));
    }
}

TEST_F(Renderer, SegmentAndBoxAreOpaqueLines) {
    m_draw.DrawSegment(pvVec2(U(20), U(20)), pvVec2(U(120), U(20)), kColor);
    pvAABB box;
    box.lowerBound.Set(U(200), U(100));
    box.upperBound.Set(U(300), U(250));
    m_draw.DrawAABB(box, pvColor(0.9f, 0.3f, 0.9f));
    Frame f = Frame::Read();
    EXPECT_TRUE(IsColor(f.At(70, 20), kColor));
    // The row directly above the segment must be black, so the line is one pixel thick and has no
    // softened edge.
    EXPECT_TRUE(IsBlack(f.At(70, 21)));
    // The midpoints of the bottom, right, top and left edges, in that order.
    const int edges[][2] = {{250, 100}, {300, 175}, {250, 250}, {200, 175}};
    for (const auto& e : edges) {
        EXPECT_TRUE(IsColor(f.At(e[0], e[1]), 230, 77, 230)) << e[0] << "," << e[1];
    }
    EXPECT_TRUE(IsBlack(f.At(250, 175))) << "no fill";
}

TEST_F(Renderer, PointHasItsPixelSizeAndLeavesThePointSizeAtOne) {
    m_draw.DrawPoint(pvVec2(U(200), U(150)), 10.0f, pvColor(0.0f, 1.0f, 0.0f));
    GLfloat size = 0.0f;
    glGetFloatv(GL_POINT_SIZE, &size);
    // Point size is context state that persists between draws, so a leftover 10 would enlarge
    // later points.
    EXPECT_FLOAT_EQ(size, 1.0f);
    Frame f = Frame::Read();
    EXPECT_TRUE(IsColor(f.At(200, 150), 0, 255, 0));
    // This sample is 4 pixels out in both directions, about 5.7 along the diagonal, so a round
    // point of radius 5 would miss it while a square one covers it.
    EXPECT_TRUE(IsColor(f.At(196, 154), 0, 255, 0)) << "ten pixels wide";
    EXPECT_TRUE(IsBlack(f.At(208, 150)));
    EXPECT_TRUE(IsBlack(f.At(200, 142)));
}

TEST_F(Renderer, PolygonShapeIsTheOutlineOfItsVerticesPlacedByTheTransform) {
    pvPolygonShape box;
    // The arguments are half extents, so the box is 100 by 50 pixels before the turn. Without the
    // turn, (225, 150) would lie in its empty inside.
    box.SetAsBox(0.5f, 0.25f);
    pvTransform xf;
    xf.Set(pvVec2(U(200), U(150)), 0.5f * pv_pi);
    m_draw.DrawPolygonShape(box, xf, kColor);
    Frame f = Frame::Read();
    // Turned a quarter: 50 pixels wide and 100 high about (200, 150).
    EXPECT_TRUE(IsColor(f.At(225, 150), kColor));
    EXPECT_TRUE(IsColor(f.At(175, 150), kColor));
    EXPECT_TRUE(IsColor(f.At(200, 200), kColor));
    EXPECT_TRUE(IsBlack(f.At(200, 150))) << "an outline";
    EXPECT_TRUE(IsBlack(f.At(240, 150)));
}

TEST_F(Renderer, ADrawSinkTakesEveryOperationInsteadOfOpenGL) {
    {
        // The capture is not passed to m_draw; it takes effect just by existing. The inner braces
        // end its lifetime before the final draw.
        DrawCapture capture;
        pvVec2 square[4] = {pvVec2(U(100), U(100)), pvVec2(U(200), U(100)), pvVec2(U(200), U(200)),
                            pvVec2(U(100), U(200))};
        pvPolygonShape box;
        box.SetAsBox(0.5f, 0.5f);
        pvTransform xf;
        xf.Set(pvVec2(1.0f, 1.0f), 0.0f);
        pvAABB aabb;
        aabb.lowerBound.Set(U(10), U(10));
        aabb.upperBound.Set(U(20), U(20));

        m_draw.DrawPolygon(square, 4, kColor);
        m_draw.DrawSolidPolygon(square, 4, kColor);
        m_draw.DrawCircle(pvVec2(U(200), U(150)), 0.5f, kColor);
        m_draw.DrawSolidCircle(pvVec2(U(200), U(150)), 0.5f, pvVec2(1.0f, 0.0f), kColor);
        m_draw.DrawSegment(pvVec2(U(20), U(20)), pvVec2(U(120), U(20)), kColor);
        m_draw.DrawTransform(xf);
        m_draw.DrawPoint(pvVec2(U(50), U(50)), 7.0f, kColor);
        m_draw.DrawAABB(aabb, kColor);
        m_draw.DrawPolygonShape(box, xf, kColor);

        // DrawPolygonShape arrives as a polygon too, which makes three, stored in call order. The
        // size is asserted first because the checks below index into the list.
        ASSERT_EQ(capture.polygons.size(), 3u);
        EXPECT_FALSE(capture.polygons[0].solid);
        EXPECT_TRUE(capture.polygons[1].solid);
        EXPECT_EQ(capture.polygons[1].vertices.size(), 4u);
        // The box is centred at x = 1.0 with half width 0.5, so its first vertex is at 0.5 in
        // world coordinates.
        EXPECT_FLOAT_EQ(capture.polygons[2].vertices[0].x, 0.5f) << "placed by the transform";
        ASSERT_EQ(capture.circles.size(), 2u);
        EXPECT_FALSE(capture.circles[0].solid);
        EXPECT_TRUE(capture.circles[1].solid);
        // Just the DrawSegment call counts here; the two axes of DrawTransform are not recorded as
        // segments.
        ASSERT_EQ(capture.segments.size(), 1u);
        ASSERT_EQ(capture.points.size(), 1u);
        EXPECT_EQ(capture.points[0].size, 7.0f);
        EXPECT_TRUE(SameColor(capture.points[0].color, kColor));
        ASSERT_EQ(capture.boxes.size(), 1u);

        // Read while the capture is still alive. Checking one pixel in nine is quicker than a full
        // scan, and the 100-pixel fills cannot fall between the samples.
        Frame f = Frame::Read();
        for (int y = 0; y < kGlWindowHeight; y += 3) {
            for (int x = 0; x < kGlWindowWidth; x += 3) {
                ASSERT_TRUE(IsBlack(f.At(x, y))) << x << "," << y;
            }
        }
    }
    // Once the sink is gone the drawing reaches the screen again.
    m_draw.DrawPoint(pvVec2(U(50), U(50)), 7.0f, kColor);
    // The temporary frame lives until the end of the full expression, so the pointer from At is
    // still valid inside IsColor.
    EXPECT_TRUE(IsColor(Frame::Read().At(50, 50), kColor));
}

// The start values lie beyond any pixel, so the first match replaces them all. With no match they
// remain and would satisfy several of the bounds below, so callers check count first.
struct TextExtent {
    int left = 1 << 30, right = -1, top = 1 << 30, bottom = -1, count = 0;
};

// Where pixels of the colour lie, rows counted from the top.
TextExtent FindColor(const Frame& f, int r, int g, int b) {
    TextExtent e;
    for (int row = 0; row < kGlWindowHeight; ++row) {
        for (int x = 0; x < kGlWindowWidth; ++x) {
            const uint8_t* p = f.FromTop(x, row);
            if (std::abs(p[0] - r) <= 3 && std::abs(p[1] - g) <= 3 && std::abs(p[2] - b) <= 3) {
                e.left = std::min(e.left, x);
                e.right = std::max(e.right, x);
                e.top = std::min(e.top, row);
                e.bottom = std::max(e.bottom, row);
                ++e.count;
            }
        }
    }
    return e;
}

TEST_F(Renderer, ScreenTextHangsFromTheTopLeftAndLeavesTheMatricesAlone) {
    GLfloat projection[16], modelview[16], after[16];
    glGetFloatv(GL_PROJECTION_MATRIX, projection);
    glGetFloatv(GL_MODELVIEW_MATRIX, modelview);

    // The y value is the text's baseline counted from the top: glyphs may reach 13 rows above it
    // and 3 below.
    m_draw.DrawString(5, 15, "Title %d", 7);
    Frame f = Frame::Read();
    TextExtent e = FindColor(f, 230, 153, 153);
    ASSERT_GT(e.count, 0);
    EXPECT_GE(e.left, 5);
    EXPECT_LT(e.right, 5 + 7 * 8) << "seven characters of 8 pixels";
    EXPECT_GE(e.top, 15 - 13);
    EXPECT_LE(e.bottom, 15 + 3);

    glGetFloatv(GL_PROJECTION_MATRIX, after);
    for (int i = 0; i < 16; ++i) {
        EXPECT_FLOAT_EQ(after[i], projection[i]);
    }
    glGetFloatv(GL_MODELVIEW_MATRIX, after);
    for (int i = 0; i < 16; ++i) {
        EXPECT_FLOAT_EQ(after[i], modelview[i]);
    }
    GLint mode = 0;
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    // If the projection matrix were left current, later modelview calls would change the wrong
    // matrix.
    EXPECT_EQ(mode, GL_MODELVIEW);
}

TEST_F(Renderer, ScreenTextCountsPixelsOfTheDrawingAreaNotOfTheWholeWindow) {
    // The shell's drawing area is narrower than the window; the left margin stays 5 pixels.
    SetView(kGlWindowWidth / 2, kGlWindowHeight);
    m_draw.DrawString(5, 30, "%s", "M");
    Frame f = Frame::Read();
    TextExtent e = FindColor(f, 230, 153, 153);
    ASSERT_GT(e.count, 0);
    EXPECT_GE(e.left, 5);
    EXPECT_LE(e.left, 6);
    EXPECT_GE(e.top, 30 - 13);
    EXPECT_LE(e.bottom, 33);
}

TEST_F(Renderer, WorldTextIsGreenAtItsWorldPoint) {
    m_draw.DrawString(pvVec2(U(200), U(100)), "p%d", 1);
    Frame f = Frame::Read();
    TextExtent e = FindColor(f, 128, 230, 128);
    ASSERT_GT(e.count, 0);
    EXPECT_GE(e.left, 200);
    EXPECT_LT(e.right, 200 + 2 * 8);
    // Row 100 from the bottom is row 199 from the top; glyphs stand on it.
    EXPECT_LE(e.bottom, kGlWindowHeight - 1 - 100 + 3);
    // With row 199 as the baseline, the glyphs must stay within rows 186 to 202.
    EXPECT_GE(e.top, kGlWindowHeight - 1 - 100 - 13);
}

TEST_F(Renderer, OverlongTextIsCutToTheLineBuffer) {
    std::string text(2000, 'W');
    m_draw.DrawString(5, 100, "%s", text.c_str());
    // Passes 4000 characters through the world text overload. Its pixels are not examined; the
    // call has to return and leave no OpenGL error for TearDown.
    m_draw.DrawString(pvVec2(U(10), U(10)), "%s%s", text.c_str(), text.c_str());
    Frame f = Frame::Read();
    // Some text must still appear, so an overlong line is shortened and not dropped.
    EXPECT_GT(FindColor(f, 230, 153, 153).count, 0);
}

}  // namespace
