// internal: not part of the public API
// Graph colouring of an island's contacts for the coloured solver: constraints of one
// colour share no dynamic body, so they can be solved side by side in any order with
// the same result.
#ifndef PV_CONSTRAINT_COLORING_H
#define PV_CONSTRAINT_COLORING_H

#include "common/pvSettings.h"

/// Colours a constraint may get. A constraint whose bodies together are already in every colour
/// goes to the serial path instead; that happens only to constraints of a body in more than this
/// many constraints (a tumbler's frame).
#define pv_maxConstraintColors 24

/// Colours one constraint between the island bodies indexA and indexB, given the colours each body
/// is in (bit c of colorMasks[i] set when body i is in a constraint of colour c). Returns the lowest
/// colour in [0, pv_maxConstraintColors) that neither body is in and marks it for the dynamic ones,
/// or -1 when there is none. A body that is not dynamic never changes during the solve, so any
/// number of constraints of one colour may share it: it neither blocks a colour nor is marked.
inline int32 pvColorConstraint(uint32* colorMasks, int32 indexA, bool dynamicA, int32 indexB, bool dynamicB) {
    const uint32 allColors = (1u << pv_maxConstraintColors) - 1u;
    uint32 used = (dynamicA ? colorMasks[indexA] : 0u) | (dynamicB ? colorMasks[indexB] : 0u);
    uint32 free = ~used & allColors;
    if (free == 0u) {
        return -1;
    }
    int32 color = 0;
    while ((free & (1u << color)) == 0u) {
        ++color;
    }
    if (dynamicA) {
        colorMasks[indexA] |= 1u << color;
    }
    if (dynamicB) {
        colorMasks[indexB] |= 1u << color;
    }
    return color;
}

#endif
