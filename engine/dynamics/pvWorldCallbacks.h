// The interfaces through which a world talks to user code: destruction
// notices, contact filtering, contact events, AABB queries and ray casts, plus
// the impulse record handed to PostSolve and the two process-wide defaults.
#ifndef PV_WORLD_CALLBACKS_H
#define PV_WORLD_CALLBACKS_H

#include "common/pvSettings.h"

struct pvVec2;
struct pvManifold;
class pvFixture;
class pvJoint;
class pvContact;

/// Told about joints and fixtures that the world destroys implicitly: the joints and
/// fixtures of a destroyed body, and a gear joint whose coupled joint is destroyed.
/// Explicit destructions (DestroyJoint, DestroyFixture) of the object itself are not announced.
/// The world is locked while it is told (see pvWorld): it refuses structural changes from here.
class pvDestructionListener {
public:
    virtual ~pvDestructionListener() {}

    /// Called just before the world destroys this joint implicitly.
    virtual void SayGoodbye(pvJoint* joint) = 0;

    /// Called just before the world destroys this fixture with its body.
    virtual void SayGoodbye(pvFixture* fixture) = 0;
};

/// Decides whether two fixtures may form a contact. Override for custom rules. It is asked with
/// the world locked (in a step, and in SetTransform's search for new pairs).
class pvContactFilter {
public:
    virtual ~pvContactFilter() {}

    /// Default rule on the two filters: a shared non-zero group index collides exactly when it
    /// is positive; otherwise each mask must accept the other's category.
    virtual bool ShouldCollide(pvFixture* fixtureA, pvFixture* fixtureB);
};

/// The impulses the solver applied at a contact's points in one solve; count is 1 or 2.
struct pvContactImpulse {
    float32 normalImpulses[pv_maxManifoldPoints];
    float32 tangentImpulses[pv_maxManifoldPoints];
    int32 count;
};

/// Hears contact events during a step, and EndContact also from DestroyBody, DestroyFixture,
/// SetType and SetActive. The world is locked meanwhile: structural changes are refused, so
/// defer them until the call returns. Every operation does nothing by default.
class pvContactListener {
public:
    virtual ~pvContactListener() {}

    /// Two fixtures began to touch (for sensors: began to overlap).
    virtual void BeginContact(pvContact* contact) { PV_NOT_USED(contact); }

    /// Two fixtures stopped touching, or a touching contact is being destroyed.
    virtual void EndContact(pvContact* contact) { PV_NOT_USED(contact); }

    /// A touching non-sensor contact is about to be solved; the contact may be disabled for
    /// this step. oldManifold is the manifold before this update.
    virtual void PreSolve(pvContact* contact, const pvManifold* oldManifold) {
        PV_NOT_USED(contact);
        PV_NOT_USED(oldManifold);
    }

    /// A contact was solved; impulse holds the impulses applied at its points. Not called for the
    /// contacts of an island whose solution overflowed and was discarded (see pvWorld::Step).
    virtual void PostSolve(pvContact* contact, const pvContactImpulse* impulse) {
        PV_NOT_USED(contact);
        PV_NOT_USED(impulse);
    }
};

/// Receives the fixtures whose fat broad-phase boxes overlap a world query box; the world is
/// locked while it runs.
class pvQueryCallback {
public:
    virtual ~pvQueryCallback() {}

    /// Return false to stop the query. A fixture may be reported once per overlapping child.
    virtual bool ReportFixture(pvFixture* fixture) = 0;
};

/// Receives the fixtures hit by a world ray cast, in the broad-phase tree's order; the world is
/// locked while it runs.
class pvRayCastCallback {
public:
    virtual ~pvRayCastCallback() {}

    /// point and normal are in world coordinates, fraction along the ray from point 1.
    /// Return 0 to stop, a negative value to ignore this fixture, the fraction to clip the
    /// ray to this hit, or 1 to go on unclipped.
    virtual float32 ReportFixture(pvFixture* fixture, const pvVec2& point, const pvVec2& normal,
                                  float32 fraction) = 0;
};

/// The filter every new contact manager starts with (the default rule).
extern pvContactFilter pv_defaultFilter;

/// The listener every new contact manager starts with (it ignores every event).
extern pvContactListener pv_defaultListener;

#endif
