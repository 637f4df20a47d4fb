// The abstract debug-drawing interface that the application implements. The engine
// calls it with world coordinates when asked to draw its state.
#ifndef PV_DRAW_H
#define PV_DRAW_H

#include "common/pvMath.h"

/// An opaque colour; each component in [0, 1].
struct pvColor {
    pvColor() {}
    pvColor(float32 rIn, float32 gIn, float32 bIn) : r(rIn), g(gIn), b(bIn) {}
    void Set(float32 rIn, float32 gIn, float32 bIn) {
        r = rIn;
        g = gIn;
        b = bIn;
    }

    float32 r, g, b;
};

/// Receives drawing calls in world coordinates; the flag word selects what the world draws.
class pvDraw {
public:
    /// Categories of world data to draw.
    enum {
        shapeBit = 0x0001,        ///< fixture shapes
        jointBit = 0x0002,        ///< joints
        aabbBit = 0x0004,         ///< broad-phase fat AABBs of the proxies
        pairBit = 0x0008,         ///< broad-phase pairs
        centerOfMassBit = 0x0010  ///< body centre-of-mass frames
    };

    /// Starts with no flags set, so nothing is drawn.
    pvDraw();
    virtual ~pvDraw() {}

    /// Replaces the flag word.
    void SetFlags(uint32 flags);
    /// The flag word.
    uint32 GetFlags() const;
    /// Sets the given bits.
    void AppendFlags(uint32 flags);
    /// Clears the given bits.
    void ClearFlags(uint32 flags);

    /// Closed outline through the vertices.
    virtual void DrawPolygon(const pvVec2* vertices, int32 vertexCount, const pvColor& color) = 0;
    /// Filled polygon.
    virtual void DrawSolidPolygon(const pvVec2* vertices, int32 vertexCount, const pvColor& color) = 0;
    /// Circle outline.
    virtual void DrawCircle(const pvVec2& center, float32 radius, const pvColor& color) = 0;
    /// Filled circle with a radius line along axis (a unit direction fixed to the body).
    virtual void DrawSolidCircle(const pvVec2& center, float32 radius, const pvVec2& axis, const pvColor& color) = 0;
    /// Line segment.
    virtual void DrawSegment(const pvVec2& p1, const pvVec2& p2, const pvColor& color) = 0;
    /// A frame: its origin and its two axes.
    virtual void DrawTransform(const pvTransform& xf) = 0;

protected:
    uint32 m_drawFlags;
};

#endif
