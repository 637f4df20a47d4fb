// internal: not part of the public API
// Contact velocity and position constraints of the coloured solver, eight to a batch in
// the lanes of structure-of-arrays records, and the kernels that solve them: one set per
// instruction path (scalar, SSE2, AVX2), each lane doing exactly the operations of the
// scalar path, so that every path gives the same bits.
//
// This header is plain data and declarations only: the AVX2 kernels are compiled
// with AVX2 enabled, and no inline function of the engine may be compiled there
// (the linker could keep that copy for every caller).
#ifndef PV_CONTACT_BATCH_H
#define PV_CONTACT_BATCH_H

#include "common/pvSettings.h"

/// Lanes of one batch: the width of the widest path (AVX2, eight floats).
#define pv_batchLanes 8

/// One contact point of every lane of a batch.
struct pvBatchPoint {
    float32 rAx[pv_batchLanes], rAy[pv_batchLanes];  ///< point relative to A's centre of mass
    float32 rBx[pv_batchLanes], rBy[pv_batchLanes];  ///< point relative to B's centre of mass
    float32 normalMass[pv_batchLanes];
    float32 tangentMass[pv_batchLanes];
    float32 velocityBias[pv_batchLanes];
    float32 normalImpulse[pv_batchLanes];   ///< accumulated, never negative
    float32 tangentImpulse[pv_batchLanes];  ///< accumulated friction impulse
};

/// Up to eight contact velocity constraints. Lanes without a constraint (constraint -1) have
/// zero masses and arms and write nothing back. A body without mass (static or kinematic) is read
/// but never written (store -1): the velocities of such bodies do not change, and constraints of
/// one colour may share them.
struct alignas(32) pvContactBatch {
    int32 indexA[pv_batchLanes], indexB[pv_batchLanes];  ///< island indices of the bodies read
    int32 storeA[pv_batchLanes], storeB[pv_batchLanes];  ///< island indices written back, or -1
    int32 constraint[pv_batchLanes];                     ///< the island contact of each lane, or -1
    int32 pointCount[pv_batchLanes];                     ///< 1 or 2
    float32 normalX[pv_batchLanes], normalY[pv_batchLanes];
    float32 friction[pv_batchLanes];
    float32 tangentSpeed[pv_batchLanes];
    float32 invMassA[pv_batchLanes], invIA[pv_batchLanes];
    float32 invMassB[pv_batchLanes], invIB[pv_batchLanes];
    pvBatchPoint points[2];
    float32 k11[pv_batchLanes], k12[pv_batchLanes], k22[pv_batchLanes];  ///< two-point mass matrix K
    float32 m11[pv_batchLanes], m12[pv_batchLanes];                      ///< K's inverse: first column
    float32 m21[pv_batchLanes], m22[pv_batchLanes];                      ///< second column
};

/// The kinds of position batches: what a lane's manifold is and how many points it corrects.
enum pvPositionKind {
    pv_circlesPosition = 0,  ///< a circles manifold: one point, the normal between the two points
    pv_facePosition1 = 1,    ///< a face manifold (of A or of B) with one point
    pv_facePosition2 = 2,    ///< a face manifold with two points, corrected one after the other
    pv_positionKindCount = 3
};

/// Up to eight contact position constraints of one kind (the serial batches mix kinds, lane by
/// lane). Empty lanes (constraint -1) have zero masses and write nothing back; bodies without
/// mass are read but not written (store -1).
struct alignas(32) pvPositionBatch {
    int32 indexA[pv_batchLanes], indexB[pv_batchLanes];  ///< island indices of the bodies read
    int32 storeA[pv_batchLanes], storeB[pv_batchLanes];  ///< island indices written back, or -1
    int32 constraint[pv_batchLanes];                     ///< the island contact of each lane, or -1
    int32 kind[pv_batchLanes];                           ///< pvPositionKind
    int32 faceB[pv_batchLanes];     ///< all bits set when the reference face is B's, else 0
    int32 centredA[pv_batchLanes];  ///< A's points are at its centre of mass (pvTakesIdentity)
    int32 centredB[pv_batchLanes];  ///< the same for B
    float32 localPointsX[2][pv_batchLanes], localPointsY[2][pv_batchLanes];
    float32 localNormalX[pv_batchLanes], localNormalY[pv_batchLanes];
    float32 localPointX[pv_batchLanes], localPointY[pv_batchLanes];
    float32 localCenterAX[pv_batchLanes], localCenterAY[pv_batchLanes];
    float32 localCenterBX[pv_batchLanes], localCenterBY[pv_batchLanes];
    float32 invMassA[pv_batchLanes], invIA[pv_batchLanes];
    float32 invMassB[pv_batchLanes], invIB[pv_batchLanes];
    float32 radiusA[pv_batchLanes], radiusB[pv_batchLanes];
};

/// The rotation of one island body for the angle whose bit pattern is angleBits, as the position
/// kernels keep it (they reevaluate it only when the angle changed).
struct pvLaneRotationCache {
    uint32 angleBits;
    float32 s, c;
};

/// Where the position kernels get their bodies' rotations from: a cache per island body, and the
/// solver's sine and cosine for the angles the cache does not hold (the C library's, as the
/// sequential solver evaluates them), so that no kernel evaluates them itself.
struct pvLaneRotations {
    pvLaneRotationCache* cache;
    void (*sinCos)(float32 angle, float32* s, float32* c);
};

/// The kernels of one instruction path. velocities is the island's pvVelocity array seen as
/// floats, three per body (v.x, v.y, w); positions the pvPosition array likewise (c.x, c.y, a).
struct pvLaneKernels {
    /// Applies the batches' accumulated impulses once.
    void (*warmStart)(pvContactBatch* batches, int32 count, float32* velocities);
    /// One velocity iteration over batches whose lanes all have one point.
    void (*solveOnePoint)(pvContactBatch* batches, int32 count, float32* velocities);
    /// One velocity iteration over batches whose lanes all have two points (block solver).
    void (*solveTwoPoint)(pvContactBatch* batches, int32 count, float32* velocities);
    /// One position iteration over batches of the kind of the index (pvPositionKind); returns the
    /// smaller of minSeparation and every lane's separations, taken lane by lane, point by point.
    float32 (*solvePositions[pv_positionKindCount])(const pvPositionBatch* batches, int32 count,
                                                    float32* positions, const pvLaneRotations& rotations,
                                                    float32 minSeparation);
};

/// The kernels of each path; a path that this build could not compile (no SSE2 or AVX2 code
/// generation for the target) is null.
extern const pvLaneKernels* const pv_scalarLaneKernels;
extern const pvLaneKernels* const pv_sse2LaneKernels;
extern const pvLaneKernels* const pv_avx2LaneKernels;

/// Warm start of lanes that may share bodies (the serial path, the same on every instruction
/// path): lane after lane, in order, each with its own point count, up to the first empty lane.
void pvWarmStartSerial(pvContactBatch* batches, int32 count, float32* velocities);

/// One velocity iteration of the serial path.
void pvSolveSerial(pvContactBatch* batches, int32 count, float32* velocities);

/// One position iteration of the serial path, lane after lane with each lane's own kind; returns
/// the smaller of minSeparation and the separations met.
float32 pvSolvePositionsSerial(const pvPositionBatch* batches, int32 count, float32* positions,
                               const pvLaneRotations& rotations, float32 minSeparation);

#endif
