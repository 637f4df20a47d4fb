// internal: not part of the public API
// The coloured joint solver: an island's joints solved by the sequential-impulse method of
// the joints themselves, only in another order. Revolute joints without limit and motor
// (the common hinge: a point constraint) are coloured so that no two of one colour share a
// dynamic body (the lowest free colour: a chain alternates two); colour after colour, the
// joints of a colour are solved eight, four or one at a time in the lanes of the instruction
// path the contact kernels run on (AVX2, SSE2 or plain floats), all of which give the same
// bits. Their set-up is the joint's own; their warm start and velocity iteration are
// pvRevoluteJoint's, term by term.
//
// Every other joint is solved serially through its own functions, one after another in
// island order: the other kinds, revolute joints with a limit or a motor (whose rows switch
// with the joint's state), and the hinges that find no colour (those of a body in very many
// joints). The position correction of every joint, hinges included, runs in island order
// too: corrected colour after colour, a hanging chain of fifty links, with three position
// iterations, ends twice as far apart at its joints as corrected from its top link down.
//
// The order of one island under the coloured solver (pvColoredIslandSolver):
// - set-up: the contacts' constraints and warm start, then the joint colours' set-up and warm
//   start colour after colour, then each serial joint's set-up and warm start in island order;
// - each velocity iteration: the joint colours, the serial joints, the contact colours, the
//   serial contacts;
// - each position iteration: the contact colours, the serial contacts, then every joint in
//   island order.
#ifndef PV_COLORED_JOINT_SOLVER_H
#define PV_COLORED_JOINT_SOLVER_H

#include "dynamics/contacts/pvColoredContactSolver.h"
#include "dynamics/contacts/pvJointBatch.h"

class pvBody;
class pvJoint;
class pvRevoluteJoint;
class pvStackAllocator;
struct pvSolverData;

/// Solves the joints of one island in colour order, on the island's position and velocity arrays.
class pvColoredJointSolver {
  public:
    /// Colours the island's joints. bodies are the island's bodies (bodyCount of them); the
    /// solver's arrays come from allocator, last in, first out, and are returned by the destructor.
    pvColoredJointSolver(pvJoint** joints, int32 count, pvBody** bodies, int32 bodyCount,
                         pvStackAllocator* allocator);
    ~pvColoredJointSolver();

    pvColoredJointSolver(const pvColoredJointSolver&) = delete;
    pvColoredJointSolver& operator=(const pvColoredJointSolver&) = delete;

    /// Each joint's constraint for the step and its warm start: the coloured hinges colour after
    /// colour, then the serial joints in island order.
    void InitializeVelocityConstraints(const pvSolverData& data);
    /// One velocity iteration: colour after colour, then the serial joints.
    void SolveVelocityConstraints(const pvSolverData& data);
    /// Writes the coloured hinges' accumulated impulses back into the joints.
    void StoreImpulses();
    /// One position iteration, every joint in island order; true when every joint is within
    /// tolerance. Every joint is corrected, even after one reported an error.
    bool SolvePositionConstraints(const pvSolverData& data);

    /// Colours in use, not counting the serial joints.
    int32 GetColorCount() const { return m_colorCount; }
    /// Joints solved in lanes.
    int32 GetLaneJointCount() const { return m_laneCount; }

    /// True for a joint the lanes solve: a revolute joint without limit and motor.
    static bool TakesLanes(const pvJoint* joint);

  private:
    /// The joint's set-up of the step without its warm start (setUp is data with warm starting
    /// off), kept in the joint and copied into lane `lane` of batch.
    void Prepare(pvRevoluteJoint* joint, const pvSolverData& setUp, const pvSolverData& data,
                 pvJointBatch* batch, int32 lane);

    pvJoint** m_joints;
    int32 m_count;
    pvStackAllocator* m_allocator;
    void* m_memory;  ///< from m_allocator, or null when no joint takes the lanes

    int32 m_laneCount;
    int32 m_colorCount;
    /// Island joint indices by colour, island order within a colour; colour c's are
    /// m_order[m_start[c]] up to m_start[c + 1].
    int32* m_order;
    int32 m_start[pv_maxConstraintColors + 1];
    /// The joints solved one after another, in island order.
    int32* m_serial;
    int32 m_serialCount;

    pvJointBatch* m_batches;
    /// Colour c's batches are [m_batchStart[c], m_batchStart[c + 1]).
    int32 m_batchStart[pv_maxConstraintColors + 1];
    bool* m_movable;  ///< per island body: dynamic

    const pvJointLaneKernels* m_kernels;
};

/// The coloured order of one island's joints and contacts (see above), driven by the island as it
/// drives the sequential order.
class pvColoredIslandSolver {
  public:
    pvColoredIslandSolver(pvColoredContactSolver* contacts, pvColoredJointSolver* joints)
        : m_contacts(contacts), m_joints(joints) {}

    void InitializeVelocityConstraints() { m_contacts->InitializeVelocityConstraints(); }
    void WarmStart() { m_contacts->WarmStart(); }
    void InitializeJoints(const pvSolverData& data) { m_joints->InitializeVelocityConstraints(data); }
    void SolveVelocityConstraints(const pvSolverData& data) {
        m_joints->SolveVelocityConstraints(data);
        m_contacts->SolveVelocityConstraints();
    }
    void StoreImpulses() {
        m_joints->StoreImpulses();
        m_contacts->StoreImpulses();
    }
    bool SolvePositionConstraints(const pvSolverData& data) {
        bool contactsOkay = m_contacts->SolvePositionConstraints();
        bool jointsOkay = m_joints->SolvePositionConstraints(data);
        return contactsOkay && jointsOkay;
    }

  private:
    pvColoredContactSolver* m_contacts;
    pvColoredJointSolver* m_joints;
};

#endif
