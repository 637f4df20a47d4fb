// internal: not part of the public API
// The coloured solver's contact kernels, written once over a lane type V and compiled
// once per instruction path (pvContactLanesScalar.cpp, pvContactLanesSse2.cpp,
// pvContactLanesAvx2.cpp). V holds V::width floats and offers only operations that
// are exact in IEEE arithmetic, lane by lane: +, -, *, /, the square root, negation,
// the comparisons, Min(a, b) = a < b ? a : b, Max(a, b) = a > b ? a : b, bitwise
// selection, and moving values between memory and lanes. Every lane therefore computes
// exactly what the scalar path computes for its constraint, and the paths agree bit for
// bit. Sines and cosines come from the solver (pvLaneRotations), never from here.
//
// The formulas are those of the sequential solver, term by term in the same order, so
// that a constraint solved alone gives the sequential solver's bits.
//
// Everything here has internal linkage: each kernel file gets its own copy, compiled for
// its own instruction set. Include this header only from those files, after defining V.
#ifndef PV_CONTACT_LANES_H
#define PV_CONTACT_LANES_H

#include <cstring>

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
PV_LANE_INLINE void pvGatherFour(const float32* velocities, const int32* index, __m128* x, __m128* y,
                                 __m128* w) {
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
PV_LANE_INLINE void ApplyImpulse(pvLaneBodies<V>* b, const pvLaneFrame<V>& f, const pvLaneArms<V>& r, V Px,
                                 V Py) {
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
PV_LANE_INLINE void SolveNormalOnePoint(pvLaneBodies<V>* b, const pvLaneFrame<V>& f, pvBatchPoint* p,
                                        int32 lane) {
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

// [SECTION] Position correction

/// The positions of both bodies of every lane, on local copies.
template <class V>
struct pvLanePositions {
    V cAx, cAy, aA;
    V cBx, cBy, aB;
};

/// x = q v + p for the rotation (s, c) and the origin p, as a transform maps a local point.
template <class V>
PV_LANE_INLINE void TransformPoint(V s, V c, V px, V py, V vx, V vy, V* x, V* y) {
    *x = (c * vx - s * vy) + px;
    *y = (s * vx + c * vy) + py;
}

/// The rotations of one body of each of V::width lanes at its centre (cx, cy) and angle: the
/// identity where the constraint's points sit at the body's centre of mass and the centre has no
/// zero coordinate (every rotated vector is then a zero added to a non-zero coordinate, so the
/// identity gives the same bits as the body's rotation), else the cached rotation of the angle,
/// evaluated again only when the angle's bits changed. Empty lanes get the identity.
template <class V>
PV_LANE_INLINE void LaneRotations(const int32* index, const int32* centred, const int32* constraint, V cx,
                                  V cy, V angle, const pvLaneRotations& rotations, float32* sines,
                                  float32* cosines) {
    alignas(32) float32 x[pv_batchLanes], y[pv_batchLanes], a[pv_batchLanes];
    V::Store(x, cx);
    V::Store(y, cy);
    V::Store(a, angle);
    for (int32 k = 0; k < V::width; ++k) {
        uint32 bits;
        std::memcpy(&bits, a + k, sizeof(bits));
        const bool finite = (bits & 0x7f800000u) != 0x7f800000u;
        if (constraint[k] < 0 || (centred[k] != 0 && x[k] != 0.0f && y[k] != 0.0f && finite)) {
            sines[k] = 0.0f;
            cosines[k] = 1.0f;
            continue;
        }
        pvLaneRotationCache* cache = rotations.cache + index[k];
        if (cache->angleBits != bits) {
            cache->angleBits = bits;
            rotations.sinCos(a[k], &cache->s, &cache->c);
        }
        sines[k] = cache->s;
        cosines[k] = cache->c;
    }
}

/// One position iteration of V::width lanes from lane on, point after point: each point's
/// correction moves the bodies before the next point is measured. The separations go to
/// separations[point][lane].
template <class V, int32 kKind>
PV_LANE_INLINE void CorrectPositionLanes(const pvPositionBatch* b, int32 lane, float32* positions,
                                         const pvLaneRotations& rotations,
                                         float32 (*separations)[pv_batchLanes]) {
    typedef typename V::Mask Mask;
    pvLanePositions<V> p;
    V::Gather(positions, b->indexA + lane, &p.cAx, &p.cAy, &p.aA);
    V::Gather(positions, b->indexB + lane, &p.cBx, &p.cBy, &p.aB);
    const V mA = V::Load(b->invMassA + lane);
    const V iA = V::Load(b->invIA + lane);
    const V mB = V::Load(b->invMassB + lane);
    const V iB = V::Load(b->invIB + lane);
    const V radiusA = V::Load(b->radiusA + lane);
    const V radiusB = V::Load(b->radiusB + lane);
    const V zero = V::Zero();

    const int32 pointCount = kKind == pv_facePosition2 ? 2 : 1;
    for (int32 j = 0; j < pointCount; ++j) {
        // The rotations at the current angles.
        alignas(32) float32 sinA[pv_batchLanes], cosA[pv_batchLanes];
        alignas(32) float32 sinB[pv_batchLanes], cosB[pv_batchLanes];
        LaneRotations<V>(b->indexA + lane, b->centredA + lane, b->constraint + lane, p.cAx, p.cAy, p.aA,
                         rotations, sinA, cosA);
        LaneRotations<V>(b->indexB + lane, b->centredB + lane, b->constraint + lane, p.cBx, p.cBy, p.aB,
                         rotations, sinB, cosB);
        const V sA = V::Load(sinA);
        const V qcA = V::Load(cosA);
        const V sB = V::Load(sinB);
        const V qcB = V::Load(cosB);

        // Frames: the origin is the centre less the rotated local centre.
        const V lcAx = V::Load(b->localCenterAX + lane);
        const V lcAy = V::Load(b->localCenterAY + lane);
        const V lcBx = V::Load(b->localCenterBX + lane);
        const V lcBy = V::Load(b->localCenterBY + lane);
        const V originAx = p.cAx - (qcA * lcAx - sA * lcAy);
        const V originAy = p.cAy - (sA * lcAx + qcA * lcAy);
        const V originBx = p.cBx - (qcB * lcBx - sB * lcBy);
        const V originBy = p.cBy - (sB * lcBx + qcB * lcBy);

        const V localPointX = V::Load(b->localPointX + lane);
        const V localPointY = V::Load(b->localPointY + lane);
        const V clipLocalX = V::Load(b->localPointsX[j] + lane);
        const V clipLocalY = V::Load(b->localPointsY[j] + lane);

        V nx, ny, pointX, pointY, separation;
        if (kKind == pv_circlesPosition) {
            V ax, ay, bx, by;
            TransformPoint(sA, qcA, originAx, originAy, localPointX, localPointY, &ax, &ay);
            TransformPoint(sB, qcB, originBx, originBy, clipLocalX, clipLocalY, &bx, &by);
            const V dx = bx - ax;
            const V dy = by - ay;
            // Normalised unless shorter than epsilon (then left as it is).
            const V length = V::Sqrt(dx * dx + dy * dy);
            const Mask tiny = V::Less(length, V::Set(pv_epsilon));
            const V invLength = V::Set(1.0f) / length;
            nx = V::Select(tiny, dx, dx * invLength);
            ny = V::Select(tiny, dy, dy * invLength);
            pointX = V::Set(0.5f) * (ax + bx);
            pointY = V::Set(0.5f) * (ay + by);
            separation = ((dx * nx + dy * ny) - radiusA) - radiusB;
        } else {
            // The reference face is A's or B's; the clip point is on the other body.
            const Mask faceB = V::LoadMask(b->faceB + lane);
            const V sR = V::Select(faceB, sB, sA);
            const V cR = V::Select(faceB, qcB, qcA);
            const V oRx = V::Select(faceB, originBx, originAx);
            const V oRy = V::Select(faceB, originBy, originAy);
            const V sI = V::Select(faceB, sA, sB);
            const V cI = V::Select(faceB, qcA, qcB);
            const V oIx = V::Select(faceB, originAx, originBx);
            const V oIy = V::Select(faceB, originAy, originBy);
            const V localNormalX = V::Load(b->localNormalX + lane);
            const V localNormalY = V::Load(b->localNormalY + lane);
            const V faceNx = cR * localNormalX - sR * localNormalY;
            const V faceNy = sR * localNormalX + cR * localNormalY;
            V planeX, planeY, clipX, clipY;
            TransformPoint(sR, cR, oRx, oRy, localPointX, localPointY, &planeX, &planeY);
            TransformPoint(sI, cI, oIx, oIy, clipLocalX, clipLocalY, &clipX, &clipY);
            separation = (((clipX - planeX) * faceNx + (clipY - planeY) * faceNy) - radiusA) - radiusB;
            pointX = clipX;
            pointY = clipY;
            // The correction wants the normal from A to B.
            nx = V::Select(faceB, -faceNx, faceNx);
            ny = V::Select(faceB, -faceNy, faceNy);
        }
        V::Store(separations[j] + lane, separation);

        const V rAx = pointX - p.cAx;
        const V rAy = pointY - p.cAy;
        const V rBx = pointX - p.cBx;
        const V rBy = pointY - p.cBy;

        // Leave a slop of overlap so contacts persist, and limit the push per iteration.
        const V C = V::Max(V::Set(-pv_maxLinearCorrection),
                           V::Min(V::Set(pv_baumgarte) * (separation + V::Set(pv_linearSlop)), zero));

        const V rnA = rAx * ny - rAy * nx;
        const V rnB = rBx * ny - rBy * nx;
        const V K = ((mA + mB) + (iA * rnA) * rnA) + (iB * rnB) * rnB;
        const V impulse = V::Select(V::Greater(K, zero), (-C) / K, zero);

        const V Px = impulse * nx;
        const V Py = impulse * ny;
        p.cAx = p.cAx - mA * Px;
        p.cAy = p.cAy - mA * Py;
        p.aA = p.aA - iA * (rAx * Py - rAy * Px);
        p.cBx = p.cBx + mB * Px;
        p.cBy = p.cBy + mB * Py;
        p.aB = p.aB + iB * (rBx * Py - rBy * Px);
    }

    V::Scatter(positions, b->storeA + lane, p.cAx, p.cAy, p.aA);
    V::Scatter(positions, b->storeB + lane, p.cBx, p.cBy, p.aB);
}

/// The smaller of minSeparation and the lanes' separations, lane by lane and point by point:
/// the same order on every path.
inline float32 ReduceSeparations(const pvPositionBatch* b, const float32 (*separations)[pv_batchLanes],
                                 float32 minSeparation) {
    for (int32 lane = 0; lane < pv_batchLanes && b->constraint[lane] >= 0; ++lane) {
        const int32 pointCount = b->kind[lane] == pv_facePosition2 ? 2 : 1;
        for (int32 j = 0; j < pointCount; ++j) {
            float32 s = separations[j][lane];
            minSeparation = minSeparation < s ? minSeparation : s;
        }
    }
    return minSeparation;
}

template <class V, int32 kKind>
float32 SolvePositionBatches(const pvPositionBatch* batches, int32 count, float32* positions,
                             const pvLaneRotations& rotations, float32 minSeparation) {
    for (int32 i = 0; i < count; ++i) {
        alignas(32) float32 separations[2][pv_batchLanes];
        for (int32 lane = 0; lane < pv_batchLanes; lane += V::width) {
            CorrectPositionLanes<V, kKind>(batches + i, lane, positions, rotations, separations);
        }
        minSeparation = ReduceSeparations(batches + i, separations, minSeparation);
    }
    return minSeparation;
}

/// The kernels of lane type V.
template <class V>
constexpr pvLaneKernels LaneKernels() {
    return {&WarmStartBatches<V>,
            &SolveBatches<V, 1>,
            &SolveBatches<V, 2>,
            {&SolvePositionBatches<V, pv_circlesPosition>, &SolvePositionBatches<V, pv_facePosition1>,
             &SolvePositionBatches<V, pv_facePosition2>}};
}

}  // namespace

#endif
