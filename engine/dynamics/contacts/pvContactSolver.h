// internal: not part of the public API
// Sequential-impulse solver for the contacts of one island: per-point effective
// masses and restitution targets, warm starting, friction and normal impulses
// with a two-point block solver, and non-linear position correction.
#ifndef PV_CONTACT_SOLVER_H
#define PV_CONTACT_SOLVER_H

#include "collision/pvCollision.h"
#include "common/pvMath.h"
#include "dynamics/pvTimeStep.h"

class pvContact;
class pvContactSolver;
class pvStackAllocator;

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

/// Velocity state of one contact point.
struct pvVelocityConstraintPoint {
    pvVec2 rA;               ///< contact point relative to A's centre of mass
    pvVec2 rB;               ///< contact point relative to B's centre of mass
    float32 normalImpulse;   ///< accumulated, never negative
    float32 tangentImpulse;  ///< accumulated friction impulse
    float32 normalMass;      ///< inverse of the effective mass along the normal (0 if not positive)
    float32 tangentMass;     ///< inverse of the effective mass along the tangent (0 if not positive)
    float32 velocityBias;    ///< restitution target speed
};

/// Velocity constraint of one contact.
struct pvContactVelocityConstraint {
    pvVelocityConstraintPoint points[pv_maxManifoldPoints];
    pvVec2 normal;
    pvMat22 normalMass;  ///< inverse of K
    pvMat22 K;           ///< two-point normal mass matrix
    int32 indexA;
    int32 indexB;
    float32 invMassA, invMassB;
    float32 invIA, invIB;
    float32 friction;
    float32 restitution;
    float32 tangentSpeed;
    int32 pointCount;    ///< drops from 2 to 1 when the two points are nearly redundant
    int32 contactIndex;  ///< index into the solver's contact array
};

/// Position constraint of one contact, rebuilt from the manifold's local data.
struct pvContactPositionConstraint {
    pvVec2 localPoints[pv_maxManifoldPoints];
    pvVec2 localNormal;
    pvVec2 localPoint;
    int32 indexA;
    int32 indexB;
    float32 invMassA, invMassB;
    pvVec2 localCenterA, localCenterB;
    float32 invIA, invIB;
    pvManifold::Type type;
    float32 radiusA, radiusB;
    int32 pointCount;  ///< the manifold's count; never reduced
    bool centredA;     ///< A's points here are all at its centre of mass, so A's rotation does not enter
    bool centredB;     ///< the same for B
};

/// What the contact solver is built from.
struct pvContactSolverDef {
    pvTimeStep step;
    pvContact** contacts;
    int32 count;
    pvPosition* positions;
    pvVelocity* velocities;
    int32 bodyCount;  ///< entries of positions and velocities
    pvStackAllocator* allocator;
    pvContactSolverPasses* passes = nullptr;  ///< replaces the solver's own passes when not null
};

/// The rotation of one island body for the angle whose bit pattern is angleBits. Sine and
/// cosine are evaluated again only when the angle changed, so a body touched by several
/// contacts, or not moved by a correction, does not pay for them twice.
struct pvCachedRotation {
    uint32 angleBits;
    pvRot q;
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
