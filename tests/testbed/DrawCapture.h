// Collects what scenes draw, in place of OpenGL.
#ifndef TESTS_TESTBED_DRAW_CAPTURE_H
#define TESTS_TESTBED_DRAW_CAPTURE_H

#include <cmath>
#include <vector>

#include "DebugDraw.h"

/// True when two colours agree to within rounding of their literals.
inline bool SameColor(const pvColor& a, const pvColor& b) {
    // The tolerance applies to each channel separately: 0.5 matches 0.50005 but not 0.501. Only
    // red, green and blue are compared.
    return std::fabs(a.r - b.r) < 1e-4f && std::fabs(a.g - b.g) < 1e-4f && std::fabs(a.b - b.b) < 1e-4f;
}

/// Installs itself as the renderer's draw sink for its lifetime and keeps every operation.
class DrawCapture : public DrawSink {
  public:
    // Holds its own copy of the vertices, so it stays usable after the caller's array is gone.
    struct PolygonCall {
        std::vector<pvVec2> vertices;
        pvColor color;
        bool solid;
    };
    struct CircleCall {
        pvVec2 center;
        float32 radius;
        pvColor color;
        bool solid;
    };
    struct SegmentCall {
        pvVec2 p1, p2;
        pvColor color;
    };
    struct PointCall {
        pvVec2 p;
        float32 size;
        pvColor color;
    };
    struct BoxCall {
        pvAABB aabb;
        pvColor color;
    };

    // The sink is registered by address, so the object has to stay where it was constructed while
    // scenes draw.
    DrawCapture() { SetDrawSink(this); }
    // Resets the sink to null instead of restoring an earlier one, so the lifetimes of two
    // captures should not overlap.
    ~DrawCapture() override { SetDrawSink(nullptr); }

    void Polygon(const pvVec2* vertices, int32 vertexCount, const pvColor& color, bool solid) override {
        // The pointer pair copies exactly vertexCount vertices; a count of zero records an empty
        // polygon.
        polygons.push_back({std::vector<pvVec2>(vertices, vertices + vertexCount), color, solid});
    }
    void Circle(const pvVec2& center, float32 radius, const pvVec2& axis, const pvColor& color, bool solid) override {
        // The axis is dropped, so a test cannot check a circle's orientation from the record.
        PV_NOT_USED(axis);
        circles.push_back({center, radius, color, solid});
    }
    void Segment(const pvVec2& p1, const pvVec2& p2, const pvColor& color) override {
        segments.push_back({p1, p2, color});
    }
    void Point(const pvVec2& p, float32 size, const pvColor& color) override { points.push_back({p, size, color}); }
    void Box(const pvAABB& aabb, const pvColor& color) override { boxes.push_back({aabb, color}); }

    // Operations pile up across frames until this is called, so call it before a frame whose
    // drawing is to be examined alone. The capture stays installed as the sink.
    void Clear() {
        polygons.clear();
        circles.clear();
        segments.clear();
        points.clear();
        boxes.clear();
    }

    /// The outlines (not fills) drawn in this colour.
    std::vector<PolygonCall> Outlines(const pvColor& color) const {
        // Returns copies in drawing order, which remain valid after Clear(). A filled polygon of
        // the same colour is left out.
        std::vector<PolygonCall> out;
        for (const PolygonCall& c : polygons) {
            if (!c.solid && SameColor(c.color, color)) {
                out.push_back(c);
            }
        }
        return out;
    }
    /// The points drawn in this colour and size.
    std::vector<pvVec2> PointsOf(const pvColor& color, float32 size) const {
        std::vector<pvVec2> out;
        for (const PointCall& c : points) {
            // The size is compared exactly, unlike the colour, so pass the same value the scene
            // draws with.
            if (c.size == size && SameColor(c.color, color)) {
                out.push_back(c.p);
            }
        }
        return out;
    }
    /// The segments drawn in this colour.
    std::vector<SegmentCall> SegmentsOf(const pvColor& color) const {
        // An empty result means nothing was drawn in this colour since the last Clear().
        std::vector<SegmentCall> out;
        for (const SegmentCall& c : segments) {
            if (SameColor(c.color, color)) {
                out.push_back(c);
            }
        }
        return out;
    }

    // Each kind of operation has its own list in call order; the order between different kinds,
    // such as a point drawn before a segment, is not recorded.
    std::vector<PolygonCall> polygons;
    std::vector<CircleCall> circles;
    std::vector<SegmentCall> segments;
    std::vector<PointCall> points;
    std::vector<BoxCall> boxes;
};

#endif
