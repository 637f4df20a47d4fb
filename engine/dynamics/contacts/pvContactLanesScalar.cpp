// The coloured solver's contact and joint kernels on plain floats, one lane at a time: the
// reference path, and the serial path of every instruction path for constraints that
// share bodies.
#include "dynamics/contacts/pvContactLanes.h"
#include "dynamics/contacts/pvJointLanes.h"

#include <cmath>

namespace {

// One float; the comparisons and selections of the wide paths become plain ones.
struct pvScalarLane {
    // One float per operation lets the serial functions below start at every lane of a batch, not
    // only at multiples of a register width.
    static constexpr int32 width = 1;
    typedef bool Mask;

    float32 v;

    // Reads a single float, so p needs no more than a float's own alignment. The wide paths use
    // aligned register loads here and cannot start at an arbitrary lane.
    static pvScalarLane Load(const float32* p) { return {*p}; }
    static void Store(float32* p, pvScalarLane a) { *p = a.v; }
    static pvScalarLane Zero() { return {0.0f}; }

    friend pvScalarLane operator+(pvScalarLane a, pvScalarLane b) { return {a.v + b.v}; }
    friend pvScalarLane operator-(pvScalarLane a, pvScalarLane b) { return {a.v - b.v}; }
    friend pvScalarLane operator*(pvScalarLane a, pvScalarLane b) { return {a.v * b.v}; }
    friend pvScalarLane operator/(pvScalarLane a, pvScalarLane b) { return {a.v / b.v}; }
    // Flips the sign of zero as well: +0 becomes -0, whereas 0 - a would give +0. The wide paths
    // match this by toggling the sign bit.
    friend pvScalarLane operator-(pvScalarLane a) { return {-a.v}; }
    static pvScalarLane Sqrt(pvScalarLane a) { return {std::sqrt(a.v)}; }
    static pvScalarLane Set(float32 x) { return {x}; }

    // The second operand wins unless the comparison holds, so operand order matters for NaN and
    // for zeros of opposite sign: Min(NaN, 1) is 1, but Min(1, NaN) is NaN. Swapping the operands
    // or using std::min, which returns its first argument on a tie, would part from the wide
    // paths.
    static pvScalarLane Min(pvScalarLane a, pvScalarLane b) { return {a.v < b.v ? a.v : b.v}; }
    static pvScalarLane Max(pvScalarLane a, pvScalarLane b) { return {a.v > b.v ? a.v : b.v}; }
    static Mask GreaterEqual(pvScalarLane a, pvScalarLane b) { return a.v >= b.v; }
    static Mask Greater(pvScalarLane a, pvScalarLane b) { return a.v > b.v; }
    static Mask Less(pvScalarLane a, pvScalarLane b) { return a.v < b.v; }
    // Any nonzero integer counts as true here, but the wide paths use the bits themselves as the
    // mask, so stored masks must be 0 or -1 to mean the same on every path.
    static Mask LoadMask(const int32* p) { return *p != 0; }
    static Mask And(Mask a, Mask b) { return a && b; }
    static Mask Or(Mask a, Mask b) { return a || b; }
    // Both a and b are computed before the choice is made, as on the wide paths, so a kernel
    // cannot use Select to skip an operation.
    static pvScalarLane Select(Mask m, pvScalarLane a, pvScalarLane b) { return m ? a : b; }

    static void Gather(const float32* velocities, const int32* index, pvScalarLane* x, pvScalarLane* y,
                       pvScalarLane* w) {
        // Each body takes three consecutive floats, so index 5 reads floats 15, 16 and 17. There
        // is no check for a negative index, unlike in Scatter.
        const float32* p = velocities + 3 * index[0];
        x->v = p[0];
        y->v = p[1];
        w->v = p[2];
    }

    static void Scatter(float32* velocities, const int32* store, pvScalarLane x, pvScalarLane y,
                        pvScalarLane w) {
        // A negative store index means the lane's result is dropped and the body keeps its
        // velocity.
        if (store[0] >= 0) {
            float32* p = velocities + 3 * store[0];
            p[0] = x.v;
            p[1] = y.v;
            p[2] = w.v;
        }
    }
};

const pvLaneKernels k_scalarKernels = LaneKernels<pvScalarLane>();
const pvJointLaneKernels k_scalarJointKernels = JointLaneKernels<pvScalarLane>();

}  // namespace

// The tables have internal linkage, so other files reach them through these pointers. They are set
// unconditionally and are never null, unlike those of the SSE2 and AVX2 files.
const pvLaneKernels* const pv_scalarLaneKernels = &k_scalarKernels;
const pvJointLaneKernels* const pv_scalarJointKernels = &k_scalarJointKernels;

// Runs the one-lane kernel on one constraint after another, so a later lane can build on
// velocities that an earlier one changed. That is what makes batches whose constraints share
// bodies workable here.
void pvWarmStartSerial(pvContactBatch* batches, int32 count, float32* velocities) {
    for (int32 i = 0; i < count; ++i) {
        pvContactBatch* batch = batches + i;
        // Used lanes are packed at the front: the first negative constraint ends the batch, and
        // anything after it is ignored.
        for (int32 lane = 0; lane < pv_batchLanes && batch->constraint[lane] >= 0; ++lane) {
            // The point count is a template argument, so it is picked per lane; every count other
            // than 2 takes the one-point kernel.
            if (batch->pointCount[lane] == 2) {
                WarmStartLanes<pvScalarLane, 2>(batch, lane, velocities);
            } else {
                WarmStartLanes<pvScalarLane, 1>(batch, lane, velocities);
            }
        }
    }
}

// Walks batches and lanes in the same order as pvWarmStartSerial. With shared bodies that order
// affects the result, so reordering lanes changes the outcome.
void pvSolveSerial(pvContactBatch* batches, int32 count, float32* velocities) {
    for (int32 i = 0; i < count; ++i) {
        pvContactBatch* batch = batches + i;
        for (int32 lane = 0; lane < pv_batchLanes && batch->constraint[lane] >= 0; ++lane) {
            if (batch->pointCount[lane] == 2) {
                SolveLanes<pvScalarLane, 2>(batch, lane, velocities);
            } else {
                SolveLanes<pvScalarLane, 1>(batch, lane, velocities);
            }
        }
    }
}

// Carries the caller's minSeparation through every batch and returns the result; with a count of 0
// it comes back unchanged.
float32 pvSolvePositionsSerial(const pvPositionBatch* batches, int32 count, float32* positions,
                               const pvLaneRotations& rotations, float32 minSeparation) {
    for (int32 i = 0; i < count; ++i) {
        const pvPositionBatch* batch = batches + i;
        // Starts uninitialised for each batch, so entries that no correction wrote hold no
        // meaningful value.
        alignas(32) float32 separations[2][pv_batchLanes];
        for (int32 lane = 0; lane < pv_batchLanes && batch->constraint[lane] >= 0; ++lane) {
            switch (batch->kind[lane]) {
                case pv_circlesPosition:
                    CorrectPositionLanes<pvScalarLane, pv_circlesPosition>(batch, lane, positions, rotations,
                                                                           separations);
                    break;
                case pv_facePosition1:
                    CorrectPositionLanes<pvScalarLane, pv_facePosition1>(batch, lane, positions, rotations,
                                                                         separations);
                    break;
                // Every kind other than circles and face 1 lands here, so a new kind needs its own
                // case above.
                default:
                    CorrectPositionLanes<pvScalarLane, pv_facePosition2>(batch, lane, positions, rotations,
                                                                         separations);
                    break;
            }
        }
        // Folded in once per batch, after all its lanes are corrected, with the running minimum
        // passed in and taken back.
        minSeparation = ReduceSeparations(batch, separations, minSeparation);
    }
    return minSeparation;
}
