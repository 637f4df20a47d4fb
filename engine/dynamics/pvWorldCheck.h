// internal: not part of the public API
// A consistency check of a whole world for tests and fuzzers: the body, joint and contact
// lists with their counts, every body's contact, touching and joint edges, the gear links,
// the broad-phase tree and its proxies against the fixtures. It reads the world and never
// changes it, so it can run between any two public calls.
#ifndef PV_WORLD_CHECK_H
#define PV_WORLD_CHECK_H

#include "collision/pvAABB.h"

class pvContact;
class pvWorld;

class pvWorldCheck {
  public:
    /// Null when the world is consistent, otherwise a short description of the first broken
    /// invariant (a string literal).
    static const char* Check(const pvWorld& world);

    /// The proxies whose fat box overlaps aabb, counted over the fixtures one by one (what a
    /// QueryAABB that returns true throughout must report).
    static int32 CountOverlappingProxies(const pvWorld& world, const pvAABB& aabb);

    /// Whether the fat boxes of a contact's two proxies overlap, as they must for a touching
    /// contact with a moving body right after the collide pass.
    static bool ContactProxiesOverlap(const pvWorld& world, const pvContact& contact);

    /// Blocks of the world's block allocator that are handed out and not yet freed.
    static int32 LiveBlocks(const pvWorld& world);
};

#endif
