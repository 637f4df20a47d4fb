// internal: not part of the public API
// The coloured solver's contact kernels, written once over a lane type V and compiled
// once per instruction path (pvContactLanesScalar.cpp, pvContactLanesSse2.cpp,
// pvContactLanesAvx2.cpp). V holds V::width floats and offers only operations that
// are exact in IEEE arithmetic, lane by lane: +, -, *, negation, the comparisons,
// Min(a, b) = a < b ? a : b, Max(a, b) = a > b ? a : b, bitwise selection, and moving
// values between memory and lanes. Every lane therefore computes exactly what the
// scalar path computes for its constraint, and the paths agree bit for bit.
//
// The formulas are those of the sequential solver, term by term in the same order, so
// that a constraint solved alone gives the sequential solver's bits.
//
// Everything here has internal linkage: each kernel file gets its own copy, compiled for
// its own instruction set. Include this header only from those files, after defining V.
#ifndef PV_CONTACT_LANES_H
#define PV_CONTACT_LANES_H

#include "dynamics/contacts/pvContactBatch.h"

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#endif

#if defined(__GNUC__) || defined(__clang__)
#define PV_LANE_INLINE inline __attribute__((always_inline))
#else
#define PV_LANE_INLINE inline
#endif

namespace {

#if defined(__SSE2__) || defined(_M_X64)
/// Four bodies' velocities into four lanes. Bodies are three floats apart: the pair (v.x, v.y)
/// moves as one 64-bit half, w alone.
PV_LANE_INLINE void pvGatherFour(const float32* velocities, const int32* index, __m128* x, __m128* y, __m128* w) {
    const float32* p0 = velocities + 3 * index[0];
    const float32* p1 = velocities + 3 * index[1];
    const float32* p2 = velocities + 3 * index[2];
    const float32* p3 = velocities + 3 * index[3];
    __m128 xy01 = _mm_loadh_pi(_mm_loadl_pi(_mm_setzero_ps(), reinterpret_cast<const __m64*>(p0)),
                               reinterpret_cast<const __m64*>(p1));
    __m128 xy23 = _mm_loadh_pi(_mm_loadl_pi(_mm_setzero_ps(), reinterpret_cast<const __m64*>(p2)),
                               reinterpret_cast<const __m64*>(p3));
    *x = _mm_shuffle_ps(xy01, xy23, _MM_SHUFFLE(2, 0, 2, 0));
    *y = _mm_shuffle_ps(xy01, xy23, _MM_SHUFFLE(3, 1, 3, 1));
    __m128 w01 = _mm_unpacklo_ps(_mm_load_ss(p0 + 2), _mm_load_ss(p1 + 2));
    __m128 w23 = _mm_unpacklo_ps(_mm_load_ss(p2 + 2), _mm_load_ss(p3 + 2));
    *w = _mm_movelh_ps(w01, w23);
}

/// Four lanes back to their bodies, skipping the lanes whose store index is -1.
PV_LANE_INLINE void pvScatterFour(float32* velocities, const int32* store, __m128 x, __m128 y, __m128 w) {
    __m128 xy01 = _mm_unpacklo_ps(x, y);
    __m128 xy23 = _mm_unpackhi_ps(x, y);
    __m128 w1 = _mm_shuffle_ps(w, w, _MM_SHUFFLE(1, 1, 1, 1));
    __m128 w2 = _mm_movehl_ps(w, w);
    __m128 w3 = _mm_shuffle_ps(w, w, _MM_SHUFFLE(3, 3, 3, 3));
    if (store[0] >= 0) {
        float32* p = velocities + 3 * store[0];
        _mm_storel_pi(reinterpret_cast<__m64*>(p), xy01);
        _mm_store_ss(p + 2, w);
    }
    if (store[1] >= 0) {
        float32* p = velocities + 3 * store[1];
        _mm_storeh_pi(reinterpret_cast<__m64*>(p), xy01);
        _mm_store_ss(p + 2, w1);
    }
    if (store[2] >= 0) {
        float32* p = velocities + 3 * store[2];
        _mm_storel_pi(reinterpret_cast<__m64*>(p), xy23);
        _mm_store_ss(p + 2, w2);
    }
    if (store[3] >= 0) {
        float32* p = velocities + 3 * store[3];
        _mm_storeh_pi(reinterpret_cast<__m64*>(p), xy23);
        _mm_store_ss(p + 2, w3);
    }
}

#endif

/// The velocities of both bodies of every lane, on local copies.
template <class V>
struct pvLaneBodies {
    V vAx, vAy, wA;
    V vBx, vBy, wB;
};

template <class V>
PV_LANE_INLINE void LoadBodies(pvLaneBodies<V>* b, const pvContactBatch* batch, int32 lane,
                               const float32* velocities) {
    V::Gather(velocities, batch->indexA + lane, &b->vAx, &b->vAy, &b->wA);
    V::Gather(velocities, batch->indexB + lane, &b->vBx, &b->vBy, &b->wB);
}

template <class V>
PV_LANE_INLINE void StoreBodies(const pvLaneBodies<V>& b, const pvContactBatch* batch, int32 lane,
                                float32* velocities) {
    V::Scatter(velocities, batch->storeA + lane, b.vAx, b.vAy, b.wA);
    V::Scatter(velocities, batch->storeB + lane, b.vBx, b.vBy, b.wB);
}

/// The masses and the normal of every lane.
template <class V>
struct pvLaneFrame {
    V mA, iA, mB, iB;
    V nx, ny;  ///< normal, from A to B
    V tx, ty;  ///< tangent: the normal turned a quarter clockwise, (n.y, -n.x)
};

template <class V>
PV_LANE_INLINE void LoadFrame(pvLaneFrame<V>* f, const pvContactBatch* batch, int32 lane) {
    f->mA = V::Load(batch->invMassA + lane);
    f->iA = V::Load(batch->invIA + lane);
    f->mB = V::Load(batch->invMassB + lane);
    f->iB = V::Load(batch->invIB + lane);
    f->nx = V::Load(batch->normalX + lane);
    f->ny = V::Load(batch->normalY + lane);
    f->tx = f->ny;
    f->ty = -f->nx;
}

/// The arms of one point of every lane.
template <class V>
struct pvLaneArms {
    V rAx, rAy, rBx, rBy;
};

template <class V>
PV_LANE_INLINE pvLaneArms<V> LoadArms(const pvBatchPoint& p, int32 lane) {
    pvLaneArms<V> r;
    r.rAx = V::Load(p.rAx + lane);
    r.rAy = V::Load(p.rAy + lane);
    r.rBx = V::Load(p.rBx + lane);
    r.rBy = V::Load(p.rBy + lane);
    return r;
}

/// vA -= mA P, wA -= iA cross(rA, P), vB += mB P, wB += iB cross(rB, P).
template <class V>
PV_LANE_INLINE void ApplyImpulse(pvLaneBodies<V>* b, const pvLaneFrame<V>& f, const pvLaneArms<V>& r, V Px, V Py) {
    b->vAx = b->vAx - f.mA * Px;
    b->vAy = b->vAy - f.mA * Py;
    b->wA = b->wA - f.iA * (r.rAx * Py - r.rAy * Px);
    b->vBx = b->vBx + f.mB * Px;
    b->vBy = b->vBy + f.mB * Py;
    b->wB = b->wB + f.iB * (r.rBx * Py - r.rBy * Px);
}

/// The relative velocity at a point: vB + cross(wB, rB) - vA - cross(wA, rA).
template <class V>
PV_LANE_INLINE void RelativeVelocity(const pvLaneBodies<V>& b, const pvLaneArms<V>& r, V* dvx, V* dvy) {
    *dvx = ((b.vBx + (-b.wB) * r.rBy) - b.vAx) - (-b.wA) * r.rAy;
    *dvy = ((b.vBy + b.wB * r.rBx) - b.vAy) - b.wA * r.rAx;
}

/// Friction at one point, within the Coulomb cone of its accumulated normal impulse.
template <class V>
PV_LANE_INLINE void SolveFriction(pvLaneBodies<V>* b, const pvLaneFrame<V>& f, pvBatchPoint* p, V friction,
                                  V tangentSpeed, int32 lane) {
    pvLaneArms<V> r = LoadArms<V>(*p, lane);
    V dvx, dvy;
    RelativeVelocity(*b, r, &dvx, &dvy);

    V vt = dvx * f.tx + dvy * f.ty;
    vt = vt - tangentSpeed;
    V lambda = V::Load(p->tangentMass + lane) * (-vt);

    V maxFriction = friction * V::Load(p->normalImpulse + lane);
    V oldImpulse = V::Load(p->tangentImpulse + lane);
    V newImpulse = V::Max(-maxFriction, V::Min(oldImpulse + lambda, maxFriction));
    lambda = newImpulse - oldImpulse;
    V::Store(p->tangentImpulse + lane, newImpulse);

    ApplyImpulse(b, f, r, lambda * f.tx, lambda * f.ty);
}

/// The normal impulse of a one-point constraint; it may only push.
template <class V>
PV_LANE_INLINE void SolveNormalOnePoint(pvLaneBodies<V>* b, const pvLaneFrame<V>& f, pvBatchPoint* p, int32 lane) {
    pvLaneArms<V> r = LoadArms<V>(*p, lane);
    V dvx, dvy;
    RelativeVelocity(*b, r, &dvx, &dvy);

    V vn = dvx * f.nx + dvy * f.ny;
    vn = vn - V::Load(p->velocityBias + lane);
    V lambda = (-V::Load(p->normalMass + lane)) * vn;

    V oldImpulse = V::Load(p->normalImpulse + lane);
    V newImpulse = V::Max(oldImpulse + lambda, V::Zero());
    lambda = newImpulse - oldImpulse;
    V::Store(p->normalImpulse + lane, newImpulse);

    ApplyImpulse(b, f, r, lambda * f.nx, lambda * f.ny);
}

/// Both normal impulses of a two-point constraint at once: the accumulated impulses x >= 0 with
/// vn = K x + b >= 0 and x_i vn_i = 0, from the first of the four complementarity cases that holds
/// (both push, only point 1, only point 2, neither). When none holds, nothing changes.
template <class V>
PV_LANE_INLINE void SolveNormalBlock(pvLaneBodies<V>* b, const pvLaneFrame<V>& f, pvContactBatch* batch,
                                     int32 lane) {
    typedef typename V::Mask Mask;
    pvBatchPoint* p1 = batch->points + 0;
    pvBatchPoint* p2 = batch->points + 1;
    pvLaneArms<V> r1 = LoadArms<V>(*p1, lane);
    pvLaneArms<V> r2 = LoadArms<V>(*p2, lane);

    V ax = V::Load(p1->normalImpulse + lane);
    V ay = V::Load(p2->normalImpulse + lane);

    V dv1x, dv1y, dv2x, dv2y;
    RelativeVelocity(*b, r1, &dv1x, &dv1y);
    RelativeVelocity(*b, r2, &dv2x, &dv2y);
    V vn1 = dv1x * f.nx + dv1y * f.ny;
    V vn2 = dv2x * f.nx + dv2y * f.ny;

    V k11 = V::Load(batch->k11 + lane);
    V k12 = V::Load(batch->k12 + lane);
    V k22 = V::Load(batch->k22 + lane);

    // Relative to the accumulated impulses: b = vn - bias - K a.
    V bx = vn1 - V::Load(p1->velocityBias + lane);
    V by = vn2 - V::Load(p2->velocityBias + lane);
    bx = bx - (k11 * ax + k12 * ay);
    by = by - (k12 * ax + k22 * ay);

    const V zero = V::Zero();

    // Case 1: both points push.
    V x1x = -(V::Load(batch->m11 + lane) * bx + V::Load(batch->m21 + lane) * by);
    V x1y = -(V::Load(batch->m12 + lane) * bx + V::Load(batch->m22 + lane) * by);
    Mask holds1 = V::And(V::GreaterEqual(x1x, zero), V::GreaterEqual(x1y, zero));

    // Case 2: only point 1 pushes; point 2 separates.
    V x2x = (-V::Load(p1->normalMass + lane)) * bx;
    V vn2Case2 = k12 * x2x + by;
    Mask holds2 = V::And(V::GreaterEqual(x2x, zero), V::GreaterEqual(vn2Case2, zero));

    // Case 3: only point 2 pushes; point 1 separates.
    V x3y = (-V::Load(p2->normalMass + lane)) * by;
    V vn1Case3 = k12 * x3y + bx;
    Mask holds3 = V::And(V::GreaterEqual(x3y, zero), V::GreaterEqual(vn1Case3, zero));

    // Case 4: both separate.
    Mask holds4 = V::And(V::GreaterEqual(bx, zero), V::GreaterEqual(by, zero));

    V xx = V::Select(holds1, x1x, V::Select(holds2, x2x, zero));
    V xy = V::Select(holds1, x1y, V::Select(holds2, zero, V::Select(holds3, x3y, zero)));
    Mask solved = V::Or(V::Or(holds1, holds2), V::Or(holds3, holds4));

    V dx = xx - ax;
    V dy = xy - ay;
    V P1x = dx * f.nx;
    V P1y = dx * f.ny;
    V P2x = dy * f.nx;
    V P2y = dy * f.ny;

    pvLaneBodies<V> moved;
    moved.vAx = b->vAx - f.mA * (P1x + P2x);
    moved.vAy = b->vAy - f.mA * (P1y + P2y);
    moved.wA = b->wA - f.iA * ((r1.rAx * P1y - r1.rAy * P1x) + (r2.rAx * P2y - r2.rAy * P2x));
    moved.vBx = b->vBx + f.mB * (P1x + P2x);
    moved.vBy = b->vBy + f.mB * (P1y + P2y);
    moved.wB = b->wB + f.iB * ((r1.rBx * P1y - r1.rBy * P1x) + (r2.rBx * P2y - r2.rBy * P2x));

    b->vAx = V::Select(solved, moved.vAx, b->vAx);
    b->vAy = V::Select(solved, moved.vAy, b->vAy);
    b->wA = V::Select(solved, moved.wA, b->wA);
    b->vBx = V::Select(solved, moved.vBx, b->vBx);
    b->vBy = V::Select(solved, moved.vBy, b->vBy);
    b->wB = V::Select(solved, moved.wB, b->wB);
    V::Store(p1->normalImpulse + lane, V::Select(solved, xx, ax));
    V::Store(p2->normalImpulse + lane, V::Select(solved, xy, ay));
}

/// One velocity iteration of V::width lanes from lane on: friction first (the normal impulse
/// matters most, so it is solved last), then the normal impulses.
template <class V, int32 kPoints>
PV_LANE_INLINE void SolveLanes(pvContactBatch* batch, int32 lane, float32* velocities) {
    pvLaneBodies<V> b;
    LoadBodies(&b, batch, lane, velocities);
    pvLaneFrame<V> f;
    LoadFrame(&f, batch, lane);
    V friction = V::Load(batch->friction + lane);
    V tangentSpeed = V::Load(batch->tangentSpeed + lane);

    SolveFriction(&b, f, batch->points + 0, friction, tangentSpeed, lane);
    if (kPoints == 2) {
        SolveFriction(&b, f, batch->points + 1, friction, tangentSpeed, lane);
        SolveNormalBlock(&b, f, batch, lane);
    } else {
        SolveNormalOnePoint(&b, f, batch->points + 0, lane);
    }

    StoreBodies(b, batch, lane, velocities);
}

/// The accumulated impulses of kPoints points applied once: P = normal impulse n + tangent impulse t.
template <class V, int32 kPoints>
PV_LANE_INLINE void WarmStartLanes(pvContactBatch* batch, int32 lane, float32* velocities) {
    pvLaneBodies<V> b;
    LoadBodies(&b, batch, lane, velocities);
    pvLaneFrame<V> f;
    LoadFrame(&f, batch, lane);

    for (int32 j = 0; j < kPoints; ++j) {
        const pvBatchPoint& p = batch->points[j];
        pvLaneArms<V> r = LoadArms<V>(p, lane);
        V normalImpulse = V::Load(p.normalImpulse + lane);
        V tangentImpulse = V::Load(p.tangentImpulse + lane);
        V Px = normalImpulse * f.nx + tangentImpulse * f.tx;
        V Py = normalImpulse * f.ny + tangentImpulse * f.ty;
        b.wA = b.wA - f.iA * (r.rAx * Py - r.rAy * Px);
        b.vAx = b.vAx - f.mA * Px;
        b.vAy = b.vAy - f.mA * Py;
        b.wB = b.wB + f.iB * (r.rBx * Py - r.rBy * Px);
        b.vBx = b.vBx + f.mB * Px;
        b.vBy = b.vBy + f.mB * Py;
    }

    StoreBodies(b, batch, lane, velocities);
}

template <class V, int32 kPoints>
void SolveBatches(pvContactBatch* batches, int32 count, float32* velocities) {
    for (int32 i = 0; i < count; ++i) {
        for (int32 lane = 0; lane < pv_batchLanes; lane += V::width) {
            SolveLanes<V, kPoints>(batches + i, lane, velocities);
        }
    }
}

/// The lanes of a batch share one point count, and lane 0 always holds a constraint.
template <class V>
void WarmStartBatches(pvContactBatch* batches, int32 count, float32* velocities) {
    for (int32 i = 0; i < count; ++i) {
        for (int32 lane = 0; lane < pv_batchLanes; lane += V::width) {
            if (batches[i].pointCount[0] == 2) {
                WarmStartLanes<V, 2>(batches + i, lane, velocities);
            } else {
                WarmStartLanes<V, 1>(batches + i, lane, velocities);
            }
        }
    }
}

}  // namespace

#endif
