// internal: not part of the public API
// Graph colouring of an island's contacts and joints for the coloured solver: constraints
// of one colour share no dynamic body, so they can be solved side by side in any order
// with the same result.
#ifndef PV_CONSTRAINT_COLORING_H
#define PV_CONSTRAINT_COLORING_H

#include "common/pvSettings.h"

/// Colours a constraint may get: one bit each of a 32-bit mask. A constraint whose bodies together
/// are already in every colour goes to the serial path instead; that happens only to constraints
/// of a body in more than this many constraints (a tumbler's frame).
#define pv_maxConstraintColors 32

/// Index of the highest set bit of a non-zero mask.
inline int32 pvHighestBit(uint32 mask) {
#if defined(__GNUC__) || defined(__clang__)
    return 31 - __builtin_clz(mask);
#else
    int32 bit = 31;
    while ((mask & (1u << bit)) == 0u) {
        --bit;
    }
    return bit;
#endif
}

/// Index of the lowest set bit of a non-zero mask.
inline int32 pvLowestBit(uint32 mask) {
#if defined(__GNUC__) || defined(__clang__)
    return __builtin_ctz(mask);
#else
    int32 bit = 0;
    while ((mask & (1u << bit)) == 0u) {
        ++bit;
    }
    return bit;
#endif
}

/// Marks colour for the dynamic ones of the two bodies.
inline void pvMarkColor(uint32* colorMasks, int32 indexA, bool dynamicA, int32 indexB, bool dynamicB,
                        int32 color) {
    if (dynamicA) {
        colorMasks[indexA] |= 1u << color;
    }
    if (dynamicB) {
        colorMasks[indexB] |= 1u << color;
    }
}

/// Colours one constraint between the island bodies indexA and indexB, given the colours each body
/// is in (bit c of colorMasks[i] set when body i is in a constraint of colour c), and marks the
/// colour for the dynamic ones. The colour is the one after the highest colour the two bodies are
/// in (0 when they are in none), or, when that was the last colour, the lowest colour neither is
/// in; -1 when every colour is taken.
///
/// Constraints coloured in island order thus mostly get colours that rise along each body's
/// constraints, and solving colour after colour keeps each body's constraints in island order,
/// as the sequential order has them, except where the colours wrap around. (The lowest free
/// colour alone would alternate two colours along a stack, which stacks badly.) A body that is
/// not dynamic never changes during the solve, so any number of constraints of one colour may
/// share it: it neither blocks a colour nor is marked.
inline int32 pvColorConstraint(uint32* colorMasks, int32 indexA, bool dynamicA, int32 indexB, bool dynamicB) {
    uint32 used = (dynamicA ? colorMasks[indexA] : 0u) | (dynamicB ? colorMasks[indexB] : 0u);
    uint32 free = ~used;
    if (free == 0u) {
        return -1;
    }
    int32 color = 0;
    if (used != 0u) {
        int32 highest = pvHighestBit(used);
        color = highest + 1 < pv_maxConstraintColors ? highest + 1 : pvLowestBit(free);
    }
    pvMarkColor(colorMasks, indexA, dynamicA, indexB, dynamicB, color);
    return color;
}

/// Colours one joint as pvColorConstraint colours a contact, but with the lowest colour neither
/// dynamic body is in; -1 when every colour is taken. A chain of joints in island order thus takes
/// two colours, alternating, and each colour holds half of its joints side by side; colours that
/// rose along the chain would hold one joint each and leave the lanes empty.
inline int32 pvColorJoint(uint32* colorMasks, int32 indexA, bool dynamicA, int32 indexB, bool dynamicB) {
    uint32 used = (dynamicA ? colorMasks[indexA] : 0u) | (dynamicB ? colorMasks[indexB] : 0u);
    uint32 free = ~used;
    if (free == 0u) {
        return -1;
    }
    int32 color = pvLowestBit(free);
    pvMarkColor(colorMasks, indexA, dynamicA, indexB, dynamicB, color);
    return color;
}

#endif
