// internal: not part of the public API
// The coloured solver's joint kernels, written once over the lane type V of the contact
// kernels (see pvContactLanes.h for what V offers and why every path gives the same bits)
// and compiled in the same three files, after pvContactLanes.h.
//
// The formulas are pvRevoluteJoint's for a joint without limit and motor, term by term in
// the same order, so that a joint solved alone gives the sequential solver's bits. The
// position correction is not here: the coloured solver corrects joints in island order (see
// pvColoredJointSolver.h).
#ifndef PV_JOINT_LANES_H
#define PV_JOINT_LANES_H

#include "dynamics/contacts/pvJointBatch.h"

namespace {

/// The masses of every lane, as ApplyImpulse takes them (the normal is not used).
template <class V>
PV_LANE_INLINE pvLaneFrame<V> LoadJointMasses(const pvJointBatch* batch, int32 lane) {
    pvLaneFrame<V> f;
    f.mA = V::Load(batch->invMassA + lane);
    f.iA = V::Load(batch->invIA + lane);
    f.mB = V::Load(batch->invMassB + lane);
    f.iB = V::Load(batch->invIB + lane);
    f.nx = f.ny = f.tx = f.ty = V::Zero();
    return f;
}

template <class V>
PV_LANE_INLINE pvLaneArms<V> LoadJointArms(const pvJointBatch* batch, int32 lane) {
    pvLaneArms<V> r;
    r.rAx = V::Load(batch->rAx + lane);
    r.rAy = V::Load(batch->rAy + lane);
    r.rBx = V::Load(batch->rBx + lane);
    r.rBy = V::Load(batch->rBy + lane);
    return r;
}

/// The accumulated point impulse P applied once; the angular impulses also carry the motor and
/// limit impulses: wA -= iA (cross(rA, P) + motor + z), wB += iB (cross(rB, P) + motor + z).
template <class V>
PV_LANE_INLINE void WarmStartJointLanes(pvJointBatch* batch, int32 lane, float32* velocities) {
    pvLaneBodies<V> b;
    V::Gather(velocities, batch->indexA + lane, &b.vAx, &b.vAy, &b.wA);
    V::Gather(velocities, batch->indexB + lane, &b.vBx, &b.vBy, &b.wB);
    const pvLaneFrame<V> f = LoadJointMasses<V>(batch, lane);
    const pvLaneArms<V> r = LoadJointArms<V>(batch, lane);

    const V Px = V::Load(batch->impulseX + lane);
    const V Py = V::Load(batch->impulseY + lane);
    const V motor = V::Load(batch->motorImpulse + lane);
    const V z = V::Load(batch->impulseZ + lane);

    b.vAx = b.vAx - f.mA * Px;
    b.vAy = b.vAy - f.mA * Py;
    b.wA = b.wA - f.iA * (((r.rAx * Py - r.rAy * Px) + motor) + z);
    b.vBx = b.vBx + f.mB * Px;
    b.vBy = b.vBy + f.mB * Py;
    b.wB = b.wB + f.iB * (((r.rBx * Py - r.rBy * Px) + motor) + z);

    V::Scatter(velocities, batch->storeA + lane, b.vAx, b.vAy, b.wA);
    V::Scatter(velocities, batch->storeB + lane, b.vBx, b.vBy, b.wB);
}

/// One velocity iteration of the point constraint: the impulse that stops the anchors' relative
/// velocity, K^-1 (-Cdot) by the two-by-two solve, accumulated and applied.
template <class V>
PV_LANE_INLINE void SolveJointLanes(pvJointBatch* batch, int32 lane, float32* velocities) {
    pvLaneBodies<V> b;
    V::Gather(velocities, batch->indexA + lane, &b.vAx, &b.vAy, &b.wA);
    V::Gather(velocities, batch->indexB + lane, &b.vBx, &b.vBy, &b.wB);
    const pvLaneFrame<V> f = LoadJointMasses<V>(batch, lane);
    const pvLaneArms<V> r = LoadJointArms<V>(batch, lane);

    V cdotX, cdotY;
    RelativeVelocity(b, r, &cdotX, &cdotY);
    const V bx = -cdotX;
    const V by = -cdotY;

    const V k11 = V::Load(batch->k11 + lane);
    const V k12 = V::Load(batch->k12 + lane);
    const V k22 = V::Load(batch->k22 + lane);
    const V invDet = V::Load(batch->invDet + lane);
    const V ix = invDet * (k22 * bx - k12 * by);
    const V iy = invDet * (k11 * by - k12 * bx);

    V::Store(batch->impulseX + lane, V::Load(batch->impulseX + lane) + ix);
    V::Store(batch->impulseY + lane, V::Load(batch->impulseY + lane) + iy);

    ApplyImpulse(&b, f, r, ix, iy);

    V::Scatter(velocities, batch->storeA + lane, b.vAx, b.vAy, b.wA);
    V::Scatter(velocities, batch->storeB + lane, b.vBx, b.vBy, b.wB);
}

template <class V>
void WarmStartJointBatches(pvJointBatch* batches, int32 count, float32* velocities) {
    for (int32 i = 0; i < count; ++i) {
        for (int32 lane = 0; lane < pv_batchLanes; lane += V::width) {
            WarmStartJointLanes<V>(batches + i, lane, velocities);
        }
    }
}

template <class V>
void SolveJointBatches(pvJointBatch* batches, int32 count, float32* velocities) {
    for (int32 i = 0; i < count; ++i) {
        for (int32 lane = 0; lane < pv_batchLanes; lane += V::width) {
            SolveJointLanes<V>(batches + i, lane, velocities);
        }
    }
}

/// The joint kernels of lane type V.
template <class V>
constexpr pvJointLaneKernels JointLaneKernels() {
    return {&WarmStartJointBatches<V>, &SolveJointBatches<V>};
}

}  // namespace

#endif
