// internal: not part of the public API
// Hooks that replace two of the time step's fast paths with other implementations: the contact
// solver's passes (which the engine runs on constraints laid out in solving order, neighbours
// side by side) and the continuous pass's search for the earliest impact (which the engine runs
// over candidate contacts chosen by the collide pass). A test installs plain versions written
// in the straightforward order and checks that the results are the same bit for bit. A world
// has no hooks unless one is installed.
#ifndef PV_STEP_HOOKS_H
#define PV_STEP_HOOKS_H

#include "common/pvSettings.h"

class pvContact;
class pvContactSolverPasses;
class pvWorld;

/// The continuous pass's search for the earliest impact done another way.
class pvImpactSearch {
  public:
    virtual ~pvImpactSearch() {}
    /// The contact with the earliest impact among the world's contacts (the list from its head)
    /// if that impact comes before *minAlpha, which is then lowered to it; otherwise null. The
    /// impact times must come from pvContactManager::ImpactTime, the first contact winning ties.
    virtual pvContact* FindEarliest(pvContact* contactList, float32* minAlpha) = 0;
};

/// The replacements a world uses; a null member keeps the engine's own path.
struct pvStepHooks {
    pvContactSolverPasses* contactSolver = nullptr;
    pvImpactSearch* impactSearch = nullptr;
};

/// Installs hooks on a world (null removes them). The hooks are not owned and must outlive their
/// use; install them between steps.
void pvSetStepHooks(pvWorld* world, const pvStepHooks* hooks);

#endif
