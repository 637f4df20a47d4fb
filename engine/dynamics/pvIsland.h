// internal: not part of the public API
// An island: the awake bodies connected by touching contacts and joints that are
// solved together, with their per-body solver positions and velocities. Built by
// the world for the discrete step and for each time-of-impact event.
#ifndef PV_ISLAND_H
#define PV_ISLAND_H

#include "common/pvMath.h"
#include "dynamics/pvBody.h"
#include "dynamics/pvTimeStep.h"

class pvContact;
class pvContactListener;
class pvJoint;
class pvScratchBuffer;
class pvStackAllocator;
struct pvTaskSystem;
class pvContactSolverPasses;
struct pvContactVelocityConstraint;

/// Bodies, contacts and joints of one island and their solver state. All arrays come from the
/// world's stack allocator and are released in reverse order by the destructor.
class pvIsland {
  public:
    /// Allocates bodies, contacts, joints, velocities and positions, in that order.
    pvIsland(int32 bodyCapacity, int32 contactCapacity, int32 jointCapacity, pvStackAllocator* allocator,
             pvContactListener* listener);
    ~pvIsland();

    pvIsland(const pvIsland&) = delete;
    pvIsland& operator=(const pvIsland&) = delete;

    /// Empties the island; the arrays are kept for the next seed.
    void Clear() {
        m_bodyCount = 0;
        m_contactCount = 0;
        m_jointCount = 0;
    }

    /// One discrete step: integrate velocities, solve joints and contacts, integrate positions,
    /// correct positions, report impulses and put the island to sleep when it has rested long enough.
    /// The constraints are solved in the given order (pvWorld::SetSolverOrder).
    void Solve(pvProfile* profile, const pvTimeStep& step, const pvVec2& gravity, bool allowSleep,
               pvSolverOrder order);

    /// The rest of a step after an impact: push the two impact bodies clear, then solve velocities
    /// and integrate every island body over the sub-step.
    void SolveTOI(const pvTimeStep& subStep, int32 toiIndexA, int32 toiIndexB);

    /// Moves every body by its solver velocity over h, within the per-step motion limits.
    void IntegratePositions(float32 h);

    /// Copies the solver positions and velocities into the bodies and their transforms. A solution
    /// that is not finite, moves a body beyond pv_maxCoordinate or leaves a joint with a
    /// reaction that is not finite (the solver overflowed on extreme input) is not stored: every
    /// body is put back at the start of its sweep, at rest, and false is returned.
    bool StoreBodies();

    /// Clears the impulses of the island's contacts and joints, so that an overflowed solution
    /// is not carried into the next step's warm start.
    void ClearImpulses();

    /// The step of an island without contacts or joints: integration only.
    void MoveUnconstrained(const pvTimeStep& step, bool allowSleep);

    /// Sleep timers of the island's bodies; the whole island sleeps once all rested long enough.
    void UpdateSleep(float32 h, bool positionSolved);

    /// Appends a body; its island index becomes its position in the island.
    void Add(pvBody* body) {
        pvAssert(m_bodyCount < m_bodyCapacity);
        body->m_islandIndex = m_bodyCount;
        m_bodies[m_bodyCount] = body;
        ++m_bodyCount;
    }

    /// Appends a body at index, which must be its island index already and the next position; the
    /// body is not written (islands solved at the same time may share it).
    void AddPlaced(pvBody* body, int32 index) {
        pvAssert(m_bodyCount < m_bodyCapacity && index == m_bodyCount && body->m_islandIndex == index);
        (void)index;
        m_bodies[m_bodyCount++] = body;
    }

    void Add(pvContact* contact) {
        pvAssert(m_contactCount < m_contactCapacity);
        m_contacts[m_contactCount++] = contact;
    }

    void Add(pvJoint* joint) {
        pvAssert(m_jointCount < m_jointCapacity);
        m_joints[m_jointCount++] = joint;
    }

    /// Tells the listener, for each island contact i in order, the impulses its velocity constraint
    /// accumulated: constraints[slotOfContact[i]], or constraints[i] when slotOfContact is null.
    void Report(const pvContactVelocityConstraint* constraints, const int32* slotOfContact);

    pvStackAllocator* m_allocator;
    pvContactListener* m_listener;
    /// Replaces the contact solver's passes when not null (see pvStepHooks.h); null by default.
    pvContactSolverPasses* m_contactPasses;
    /// Memory the coloured solver lays its arrays out in; the world's, set after construction.
    /// Islands solved in sequential order need none.
    pvScratchBuffer* m_scratch;
    /// Where the coloured solver splits the colours of a large island; null: on the calling thread.
    const pvTaskSystem* m_tasks;
    /// Bodies [0, m_sharedStaticCount) are static bodies that islands solved at the same time share:
    /// they are read and never written (the world does their part afterwards). 0 by default.
    int32 m_sharedStaticCount;

    pvBody** m_bodies;
    pvContact** m_contacts;
    pvJoint** m_joints;

    pvPosition* m_positions;
    pvVelocity* m_velocities;

    int32 m_bodyCount;
    int32 m_jointCount;
    int32 m_contactCount;

    int32 m_bodyCapacity;
    int32 m_contactCapacity;
    int32 m_jointCapacity;

  private:
    template <class ContactSolver>
    struct JointsAndContacts;

    /// Steps 2 to 6 of a discrete island step with either contact solver: set-up, warm start, velocity
    /// iterations, position integration and correction; true when the positions were solved.
    /// *stored is false when StoreBodies discarded a solution that was not finite.
    template <class Solver>
    bool SolveConstraints(Solver* solver, pvProfile* profile, const pvTimeStep& step, bool* stored);

    /// True when the velocity iterations may go in waves (SolveJointVelocitiesInWaves): the island
    /// has joints and no contacts, and no gear joint (whose bodies reach beyond its own two).
    bool CanSolveJointsInWaves() const;
    /// The velocity iterations of an island of joints only, with the results of the plain loop
    /// bit for bit: a joint's solve in one iteration is moved ahead of the solves it shares no
    /// body with, so that the processor can overlap solves of neighbouring iterations.
    void SolveJointVelocitiesInWaves(const pvSolverData& data, int32 iterations);
};

#endif
