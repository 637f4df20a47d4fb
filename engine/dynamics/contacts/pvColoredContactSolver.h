// internal: not part of the public API
// The coloured contact solver: an island's contacts solved by the sequential-impulse
// method of the sequential solver (warm starting, restitution, friction, the two-point
// block solver, the non-linear position correction), only in another order. The
// contacts are coloured so that no two of one colour share a dynamic body; colour after
// colour, the contacts of a colour are solved eight, four or one at a time in the lanes
// of the widest instruction path the processor has (AVX2, SSE2 or plain floats), all of
// which give the same bits. Contacts that find no colour (those of a body in very many
// contacts, such as a tumbler's frame) are solved last, one after another, in island
// order. The joints have a coloured solver of their own (pvColoredJointSolver.h, which also
// gives the order of a whole island).
#ifndef PV_COLORED_CONTACT_SOLVER_H
#define PV_COLORED_CONTACT_SOLVER_H

#include "common/pvScratchBuffer.h"
#include "common/pvThreadPool.h"
#include "dynamics/contacts/pvConstraintColoring.h"
#include "dynamics/contacts/pvContactBatch.h"
#include "dynamics/contacts/pvContactConstraints.h"

class pvBody;

/// The instruction paths of the coloured solver's contact kernels.
enum pvLanePath {
    pv_scalarLanes = 0,  ///< one float at a time
    pv_sse2Lanes = 1,    ///< four lanes of SSE2
    pv_avx2Lanes = 2     ///< eight lanes of AVX2 (without FMA)
};

/// True when this build and this processor can run path.
bool pvHasLanePath(pvLanePath path);

/// The path the coloured solver runs on: the widest one available unless pvSetLanePath chose
/// another. Process-wide, like the engine's other tables.
pvLanePath pvGetLanePath();

/// Runs every later coloured solve on path; returns false, changing nothing, for a path that
/// pvHasLanePath refuses. For tests and measurements: every path gives the same results.
bool pvSetLanePath(pvLanePath path);

/// With threads, a colour of an island is split over them only into parts of at least this many
/// batches of eight contacts.
#define pv_defaultMinBatchesPerTask 96

/// Sets that least part (values below 1 restore the default). Process-wide; for tests and
/// measurements: the split never changes the results.
void pvSetMinBatchesPerTask(int32 batches);

/// Solves the contacts of one island in colour order, on the island's position and velocity arrays;
/// called by the island as the sequential contact solver is.
class pvColoredContactSolver {
  public:
    /// False for an island too large for one scratch block (some four million contacts); the
    /// island then takes the sequential solver.
    static bool CanSolve(int32 contactCount, int32 bodyCount);

    /// Colours the island's contacts and builds their constraints. bodies are the island's bodies
    /// (def->bodyCount of them). The solver's arrays are placed in scratch (def->allocator is not
    /// used), which must outlive the solver and serve nobody else meanwhile.
    pvColoredContactSolver(const pvContactSolverDef* def, pvBody** bodies, pvScratchBuffer* scratch);

    pvColoredContactSolver(const pvColoredContactSolver&) = delete;
    pvColoredContactSolver& operator=(const pvColoredContactSolver&) = delete;

    /// Splits the batches of each colour over the tasks of tasks from now on (null, the default, or
    /// a single task: everything on the calling thread). The constraints of one colour share no
    /// dynamic body, so the split does not change the results.
    void SetTasks(const pvTaskSystem* tasks) { m_tasks = tasks; }

    /// World normals, arms, effective masses and restitution targets, then the lanes' batches.
    void InitializeVelocityConstraints();
    /// Applies the impulses carried over from the previous step, colour after colour.
    void WarmStart();
    /// One velocity iteration: colour after colour, then the serial contacts.
    void SolveVelocityConstraints();
    /// Writes the accumulated impulses back into the velocity constraints and the manifolds.
    void StoreImpulses();
    /// One position iteration in the same order; true when no point overlaps more than three
    /// linear slops.
    bool SolvePositionConstraints();

    /// The velocity constraints in island contact order (for the contact reports).
    const pvContactVelocityConstraint* GetVelocityConstraints() const { return m_velocityConstraints; }

    /// Colours in use, not counting the serial contacts.
    int32 GetColorCount() const { return m_colorCount; }

  private:
    struct Segment;
    struct ColorPass;
    static void RunColorPass(void* pass, int32 task);
    /// Runs one warm-start, velocity or position pass over colour c, split over the tasks when it
    /// is large enough; returns the smaller of minSeparation and the pass's separations.
    float32 SolveColor(int32 what, int32 c, float32 minSeparation);
    /// Batches [first, end) of the segments' batches taken one after another, each through its
    /// segment's kernel; returns the smaller of minSeparation and the position kernels' separations.
    float32 RunSegments(const Segment* segments, int32 segmentCount, int32 first, int32 end,
                        float32 minSeparation);

    /// Fills velocity batches from the listed contacts; returns the index after the last one filled.
    int32 Pack(const int32* contacts, int32 count, int32 batch);
    /// Fills position batches from the listed contacts; returns the index after the last one filled.
    int32 PackPositions(const int32* contacts, int32 count, int32 batch);

    pvTimeStep m_step;
    pvPosition* m_positions;
    pvVelocity* m_velocities;
    pvContact** m_contacts;
    int32 m_count;
    int32 m_bodyCount;

    pvContactPositionConstraint* m_positionConstraints;  ///< in island order
    pvContactVelocityConstraint* m_velocityConstraints;  ///< in island order
    pvCachedRotation* m_rotations;                       ///< one per island body
    pvLaneRotationCache* m_laneRotations;                ///< the position kernels', one per island body
    /// Per island body: dynamic. Only these are written back, and only these keep contacts of one
    /// colour apart.
    bool* m_movable;

    int32 m_colorCount;
    /// Island contact indices by colour, island order within a colour, the serial ones last.
    int32* m_contactOrder;
    /// Colour c's contacts are m_contactOrder[m_contactStart[c]] up to m_contactStart[c + 1];
    /// the serial ones start at m_contactStart[m_colorCount].
    int32 m_contactStart[pv_maxConstraintColors + 2];

    int32* m_list;  ///< scratch for laying out the batches
    pvContactBatch* m_batches;
    int32 m_batchCapacity;
    /// Colour c's two-point batches are [m_twoPointStart[c], m_onePointStart[c]), its one-point
    /// batches [m_onePointStart[c], m_twoPointStart[c + 1]); the serial batches follow up to
    /// m_batchCount.
    int32 m_twoPointStart[pv_maxConstraintColors + 1];
    int32 m_onePointStart[pv_maxConstraintColors];
    int32 m_batchCount;

    pvPositionBatch* m_positionBatches;
    int32 m_positionBatchCapacity;
    /// Colour c's position batches of kind k start at m_positionStart[c][k], those of the next kind
    /// (or colour) where they end; the serial ones start at m_positionStart[m_colorCount][0] and
    /// end at m_positionBatchCount.
    int32 m_positionStart[pv_maxConstraintColors + 1][pv_positionKindCount];
    int32 m_positionBatchCount;

    const pvLaneKernels* m_kernels;
    const pvTaskSystem* m_tasks;
};

#endif
