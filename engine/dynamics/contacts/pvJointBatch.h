// internal: not part of the public API
// Joint constraints of the coloured solver, eight to a batch in the lanes of a
// structure-of-arrays record, and the kernels that solve them: one set per instruction path
// (scalar, SSE2, AVX2), compiled beside the contact kernels of that path, each lane doing
// exactly the operations of the scalar path, so that every path gives the same bits.
//
// The lanes hold the point constraint of a revolute joint without limit and motor: the
// warm start and the velocity iteration of pvRevoluteJoint, term by term in the same order.
//
// Plain data and declarations only, as pvContactBatch.h: the AVX2 kernels are compiled with
// AVX2 enabled, and no inline function of the engine may be compiled there.
#ifndef PV_JOINT_BATCH_H
#define PV_JOINT_BATCH_H

#include "dynamics/contacts/pvContactBatch.h"

/// Up to eight point constraints (revolute joints without limit and motor) that share no dynamic
/// body. Empty lanes (joint -1) have zero masses and arms on body 0 and write nothing back; a body
/// without mass is read but never written (store -1).
struct alignas(32) pvJointBatch {
    int32 indexA[pv_batchLanes], indexB[pv_batchLanes];  ///< island indices of the bodies read
    int32 storeA[pv_batchLanes], storeB[pv_batchLanes];  ///< island indices written back, or -1
    int32 joint[pv_batchLanes];                          ///< the island joint of each lane, or -1
    float32 invMassA[pv_batchLanes], invIA[pv_batchLanes];
    float32 invMassB[pv_batchLanes], invIB[pv_batchLanes];
    float32 rAx[pv_batchLanes], rAy[pv_batchLanes];  ///< anchor relative to A's centre, at the step's start
    float32 rBx[pv_batchLanes], rBy[pv_batchLanes];  ///< the same for B
    /// The point rows of the mass matrix K (k12 is both off-diagonal entries) and the inverse of
    /// its determinant, or 0 for a singular K, as the two-by-two solve takes it.
    float32 k11[pv_batchLanes], k12[pv_batchLanes], k22[pv_batchLanes], invDet[pv_batchLanes];
    float32 impulseX[pv_batchLanes], impulseY[pv_batchLanes];  ///< accumulated point impulse
    /// The motor impulse (zero without a motor) and the limit impulse (zero unless a snapshot
    /// left one), which the warm start adds to the angular impulses as the joint does.
    float32 motorImpulse[pv_batchLanes], impulseZ[pv_batchLanes];
};

/// The joint kernels of one instruction path; velocities as for pvLaneKernels.
struct pvJointLaneKernels {
    /// Applies the batches' accumulated impulses once.
    void (*warmStart)(pvJointBatch* batches, int32 count, float32* velocities);
    /// One velocity iteration.
    void (*solveVelocities)(pvJointBatch* batches, int32 count, float32* velocities);
};

/// The joint kernels of each path; null where this build could not compile the path.
extern const pvJointLaneKernels* const pv_scalarJointKernels;
extern const pvJointLaneKernels* const pv_sse2JointKernels;
extern const pvJointLaneKernels* const pv_avx2JointKernels;

#endif
