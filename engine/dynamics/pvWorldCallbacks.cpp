#include "dynamics/pvWorldCallbacks.h"

#include "dynamics/pvFixture.h"

pvContactFilter pv_defaultFilter;
pvContactListener pv_defaultListener;

// A shared group overrides the category and mask bits, so that parts of one
// ragdoll (negative group) never touch while everything else filters normally.
bool pvContactFilter::ShouldCollide(pvFixture* fixtureA, pvFixture* fixtureB) {
    const pvFilter& filterA = fixtureA->GetFilterData();
    const pvFilter& filterB = fixtureB->GetFilterData();

    if (filterA.groupIndex == filterB.groupIndex && filterA.groupIndex != 0) {
        return filterA.groupIndex > 0;
    }

    return (filterA.maskBits & filterB.categoryBits) != 0 && (filterA.categoryBits & filterB.maskBits) != 0;
}
