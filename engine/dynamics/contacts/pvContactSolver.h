// internal: not part of the public API
// Sequential-impulse solver for the contacts of one island in island order: per-point
// effective masses and restitution targets, warm starting, friction and normal impulses
// with a two-point block solver, and non-linear position correction. The constraint
// records and their set-up are shared with the coloured solver (pvContactConstraints.h).
#ifndef PV_CONTACT_SOLVER_H
#define PV_CONTACT_SOLVER_H

#include "dynamics/contacts/pvContactConstraints.h"

class pvContactSolver;

/// The solver's passes done another way, on the solver's own records (which stay laid out in
/// solving order; m_slotOfContact finds a contact's). Lets a test run islands with a plain
/// implementation in island order and compare the results with the engine's (pvStepHooks.h).
class pvContactSolverPasses {
  public:
    virtual ~pvContactSolverPasses() {}
    virtual void InitializeVelocityConstraints(pvContactSolver* solver) = 0;
    virtual void WarmStart(pvContactSolver* solver) = 0;
    virtual void SolveVelocityConstraints(pvContactSolver* solver) = 0;
    virtual void StoreImpulses(pvContactSolver* solver) = 0;
    virtual bool SolvePositionConstraints(pvContactSolver* solver) = 0;
    virtual bool SolveTOIPositionConstraints(pvContactSolver* solver, int32 toiIndexA, int32 toiIndexB) = 0;
};

/// Solves the contacts of one island on the island's position and velocity arrays. With passes in
/// its definition, the public passes below hand over to them.
class pvContactSolver {
  public:
    /// Allocates the constraint arrays from the stack allocator (position first, velocity second).
    explicit pvContactSolver(pvContactSolverDef* def);
    /// Frees the constraint arrays in reverse order.
    ~pvContactSolver();

    pvContactSolver(const pvContactSolver&) = delete;
    pvContactSolver& operator=(const pvContactSolver&) = delete;

    /// World normals, arms, effective masses and restitution targets from the current solver state.
    void InitializeVelocityConstraints();
    /// Applies the impulses carried over from the previous step.
    void WarmStart();
    /// One iteration: friction first, then normal impulses (block solver for two points).
    void SolveVelocityConstraints();
    /// Writes the accumulated impulses back into the contacts' manifolds.
    void StoreImpulses();

    /// One position iteration; true when no point overlaps more than three linear slops.
    bool SolvePositionConstraints();
    /// Position iteration of a time-of-impact island: body A of a constraint moves only when it is
    /// one of the two impact bodies; true when no point overlaps more than 1.5 linear slops.
    bool SolveTOIPositionConstraints(int32 toiIndexA, int32 toiIndexB);

    /// The position iteration both passes share; returns the smallest separation seen. With
    /// impactBodiesOnlyA, body A of a constraint moves only when it is toiIndexA or toiIndexB.
    float32 SolvePositions(float32 baumgarte, bool impactBodiesOnlyA, int32 toiIndexA, int32 toiIndexB);

    /// Chooses the solving order (m_order) so that neighbouring constraints rarely share a body,
    /// keeping every body's sequence of constraints in island order.
    void OrderConstraints();

    /// The velocity constraint of the island's contact contactIndex.
    const pvContactVelocityConstraint* GetVelocityConstraint(int32 contactIndex) const {
        return m_velocityConstraints + m_slotOfContact[contactIndex];
    }

    pvTimeStep m_step;
    pvPosition* m_positions;
    pvVelocity* m_velocities;
    pvStackAllocator* m_allocator;
    pvContactPositionConstraint* m_positionConstraints;  ///< in solving order
    pvContactVelocityConstraint* m_velocityConstraints;  ///< in solving order
    pvCachedRotation* m_rotations;  ///< one per island body
    int32* m_order;                 ///< per solving position: the island's contact index
    int32* m_slotOfContact;         ///< per island contact: its solving position
    bool* m_independentOfNext;      ///< per solving position: shares no changing body with the next
    pvContact** m_contacts;
    pvContactSolverPasses* m_passes;  ///< null: the solver's own passes
    bool m_plain;  ///< every tangent speed and restitution target is +0, so the iterations skip them
    int m_count;
    int32 m_bodyCount;
};

#endif
