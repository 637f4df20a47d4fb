// internal: not part of the public API
// The body of pvClipSegmentToLine, inline so that the narrow phases that clip twice per
// touching pair can have it compiled into their own code; pvClipSegmentToLine calls it.
#ifndef PV_CLIP_SEGMENT_H
#define PV_CLIP_SEGMENT_H

#include "collision/pvCollision.h"

/// pvClipSegmentToLine, inlined: the same vertices, ids and bits.
PV_FORCE_INLINE int32 pvClipSegmentToLineInline(pvClipVertex vOut[2], const pvClipVertex vIn[2],
                                                const pvVec2& normal, float32 offset, int32 vertexIndexA) {
    int32 count = 0;

    float32 distance0 = pvDot(normal, vIn[0].v) - offset;
    float32 distance1 = pvDot(normal, vIn[1].v) - offset;

    if (distance0 <= 0.0f) {
        vOut[count++] = vIn[0];
    }
    if (distance1 <= 0.0f) {
        vOut[count++] = vIn[1];
    }

    // The points lie on opposite sides: add the crossing, which is a new feature
    // (vertex of the clipping face against the incident face).
    if (distance0 * distance1 < 0.0f) {
        float32 interp = distance0 / (distance0 - distance1);
        vOut[count].v = vIn[0].v + interp * (vIn[1].v - vIn[0].v);
        vOut[count].id.cf.indexA = uint8(vertexIndexA);
        vOut[count].id.cf.indexB = vIn[0].id.cf.indexB;
        vOut[count].id.cf.typeA = pvContactFeature::e_vertex;
        vOut[count].id.cf.typeB = pvContactFeature::e_face;
        ++count;
    }

    return count;
}

#endif
