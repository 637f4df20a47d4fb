// internal: not part of the public API
// The constraint records that both contact solvers build from an island's contacts:
// velocity and position constraints, their set-up from the manifolds and the solver
// state, the storing of impulses for the next step's warm start, and the position
// correction of one contact point. The sequential solver (pvContactSolver) and the
// coloured solver (pvColoredContactSolver) differ only in the order in which they solve them.
#ifndef PV_CONTACT_CONSTRAINTS_H
#define PV_CONTACT_CONSTRAINTS_H

#include <cstring>

#include "collision/pvCollision.h"
#include "common/pvMath.h"
#include "dynamics/pvTimeStep.h"

class pvContact;
class pvContactSolverPasses;
class pvStackAllocator;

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

/// What a contact solver is built from.
struct pvContactSolverDef {
    pvTimeStep step;
    pvContact** contacts;
    int32 count;
    pvPosition* positions;
    pvVelocity* velocities;
    int32 bodyCount;  ///< entries of positions and velocities
    pvStackAllocator* allocator;
    /// Replaces the sequential solver's passes when not null (pvStepHooks.h); the coloured
    /// solver has none.
    pvContactSolverPasses* passes = nullptr;
};

/// The rotation of one island body for the angle whose bit pattern is angleBits. Sine and
/// cosine are evaluated again only when the angle changed, so a body touched by several
/// contacts, or not moved by a correction, does not pay for them twice.
struct pvCachedRotation {
    uint32 angleBits;
    pvRot q;
};

/// The set-up both solvers share. A class only so that it may read the bodies' and contacts'
/// solver fields.
class pvContactConstraints {
  public:
    /// Fills constraint slot s from the contact order[s] of def (contact s when order is null):
    /// material, bodies, the manifold's local data and the warm-start impulses (scaled by the
    /// step's dtRatio, or 0 without warm starting). Arms, masses and targets start at 0.
    static void Initialize(const pvContactSolverDef& def, const int32* order,
                           pvContactVelocityConstraint* velocityConstraints,
                           pvContactPositionConstraint* positionConstraints);

    /// World normals, arms, effective masses and restitution targets of count constraints from
    /// the current solver positions and velocities; two nearly redundant points drop to one.
    static void PrepareVelocities(pvContactVelocityConstraint* velocityConstraints,
                                  const pvContactPositionConstraint* positionConstraints, int32 count,
                                  const pvPosition* positions, const pvVelocity* velocities,
                                  pvCachedRotation* rotations);

    /// Every entry becomes the rotation of angle +0: sine +0 and cosine 1 exactly.
    static void ResetRotations(pvCachedRotation* rotations, int32 count);

    /// Writes the accumulated impulses of the first pointCount points of each constraint into
    /// the manifold of its contact, for warm starting the next step.
    static void StoreImpulses(const pvContactVelocityConstraint* velocityConstraints, int32 count,
                              pvContact** contacts);
};

// [SECTION] Position correction of one constraint, shared by both solvers

/// The rotation for angle, evaluated again only when the angle's bits differ from the cached ones.
inline const pvRot& pvCachedRotationOf(pvCachedRotation* cache, float32 angle) {
    uint32 bits;
    std::memcpy(&bits, &angle, sizeof(bits));
    if (bits != cache->angleBits) {
        cache->angleBits = bits;
        cache->q.Set(angle);
    }
    return cache->q;
}

/// True when a body may take the identity for its rotation: its points in the constraint all lie
/// at its centre of mass (centred) and its centre has no zero coordinate, so every rotated vector
/// is zero and is added to a non-zero coordinate, and the identity gives the same bits as the
/// body's own rotation without evaluating sine and cosine.
PV_FORCE_INLINE bool pvTakesIdentity(bool centred, float32 angle, const pvVec2& c) {
    return centred && c.x != 0.0f && c.y != 0.0f && pvIsValid(angle);
}

/// A body's frame at centre c and angle. A body on the identity (atCentre, see pvTakesIdentity)
/// has its local centre (a zero) rotated to a zero, which leaves its non-zero centre unchanged:
/// its frame's origin is the centre itself.
PV_FORCE_INLINE pvTransform pvFrameOf(bool atCentre, pvCachedRotation* cache, float32 angle, const pvVec2& c,
                                      const pvVec2& localCenter) {
    pvTransform xf;
    if (atCentre) {
        xf.q.SetIdentity();
        xf.p = c;
    } else {
        xf.q = pvCachedRotationOf(cache, angle);
        xf.p = c - pvMul(xf.q, localCenter);
    }
    return xf;
}

/// One contact point of a position constraint evaluated at the current transforms.
struct pvPositionSolverManifold {
    /// atCentreA: A takes the identity (pvTakesIdentity) with its frame's origin at its centre,
    /// so each of A's points here is that origin bit for bit; the same for B.
    PV_FORCE_INLINE void Initialize(const pvContactPositionConstraint* pc, const pvTransform& xfA,
                                    const pvTransform& xfB, int32 index, bool atCentreA, bool atCentreB) {
        pvAssert(pc->pointCount > 0);

        switch (pc->type) {
            case pvManifold::e_circles: {
                pvVec2 pointA = atCentreA ? xfA.p : pvMul(xfA, pc->localPoint);
                pvVec2 pointB = atCentreB ? xfB.p : pvMul(xfB, pc->localPoints[0]);
                normal = pointB - pointA;
                normal.Normalize();
                point = 0.5f * (pointA + pointB);
                separation = pvDot(pointB - pointA, normal) - pc->radiusA - pc->radiusB;
            } break;

            case pvManifold::e_faceA: {
                normal = pvMul(xfA.q, pc->localNormal);
                pvVec2 planePoint = pvMul(xfA, pc->localPoint);

                pvVec2 clipPoint = atCentreB ? xfB.p : pvMul(xfB, pc->localPoints[index]);
                separation = pvDot(clipPoint - planePoint, normal) - pc->radiusA - pc->radiusB;
                point = clipPoint;
            } break;

            case pvManifold::e_faceB:
            default: {
                normal = pvMul(xfB.q, pc->localNormal);
                pvVec2 planePoint = pvMul(xfB, pc->localPoint);

                pvVec2 clipPoint = atCentreA ? xfA.p : pvMul(xfA, pc->localPoints[index]);
                separation = pvDot(clipPoint - planePoint, normal) - pc->radiusA - pc->radiusB;
                point = clipPoint;

                // The solver wants the normal from A to B.
                normal = -normal;
            } break;
        }
    }

    pvVec2 normal;
    pvVec2 point;
    float32 separation;
};

/// The state of one position constraint while it is corrected, on local copies of both bodies.
struct pvPositionLane {
    const pvContactPositionConstraint* pc;
    pvVec2 cA, cB;
    float32 aA, aB;
    float32 mA, iA, mB, iB;
    float32 separations[pv_maxManifoldPoints];
};

/// Reads both bodies' positions. With impactBodiesOnlyA, body A moves only when it is one of the
/// two impact bodies of a time-of-impact island.
PV_FORCE_INLINE void pvLoadPositionLane(pvPositionLane* l, const pvContactPositionConstraint* pc,
                                        const pvPosition* positions, bool impactBodiesOnlyA, int32 toiIndexA,
                                        int32 toiIndexB) {
    l->pc = pc;
    int32 indexA = pc->indexA;
    int32 indexB = pc->indexB;
    l->mA = pc->invMassA;
    l->iA = pc->invIA;
    if (impactBodiesOnlyA && indexA != toiIndexA && indexA != toiIndexB) {
        l->mA = 0.0f;
        l->iA = 0.0f;
    }
    l->mB = pc->invMassB;
    l->iB = pc->invIB;

    l->cA = positions[indexA].c;
    l->aA = positions[indexA].a;
    l->cB = positions[indexB].c;
    l->aB = positions[indexB].a;
}

PV_FORCE_INLINE void pvStorePositionLane(const pvPositionLane& l, pvPosition* positions) {
    positions[l.pc->indexA].c = l.cA;
    positions[l.pc->indexA].a = l.aA;
    positions[l.pc->indexB].c = l.cB;
    positions[l.pc->indexB].a = l.aB;
}

/// Non-linear Gauss-Seidel on point j: the transforms follow every point's correction.
PV_FORCE_INLINE void pvCorrectPoint(pvPositionLane* l, int32 j, pvCachedRotation* rotations,
                                    float32 baumgarte) {
    const pvContactPositionConstraint* pc = l->pc;

    const bool atCentreA = pvTakesIdentity(pc->centredA, l->aA, l->cA);
    const bool atCentreB = pvTakesIdentity(pc->centredB, l->aB, l->cB);
    pvTransform xfA = pvFrameOf(atCentreA, rotations + pc->indexA, l->aA, l->cA, pc->localCenterA);
    pvTransform xfB = pvFrameOf(atCentreB, rotations + pc->indexB, l->aB, l->cB, pc->localCenterB);

    pvPositionSolverManifold psm;
    psm.Initialize(pc, xfA, xfB, j, atCentreA, atCentreB);
    pvVec2 normal = psm.normal;
    pvVec2 point = psm.point;
    float32 separation = psm.separation;
    l->separations[j] = separation;

    pvVec2 rA = point - l->cA;
    pvVec2 rB = point - l->cB;

    // Leave a slop of overlap so contacts persist, and limit the push per iteration.
    float32 C = pvClamp(baumgarte * (separation + pv_linearSlop), -pv_maxLinearCorrection, 0.0f);

    float32 rnA = pvCross(rA, normal);
    float32 rnB = pvCross(rB, normal);
    float32 K = l->mA + l->mB + l->iA * rnA * rnA + l->iB * rnB * rnB;

    float32 impulse = K > 0.0f ? -C / K : 0.0f;

    pvVec2 P = impulse * normal;

    l->cA -= l->mA * P;
    l->aA -= l->iA * pvCross(rA, P);

    l->cB += l->mB * P;
    l->aB += l->iB * pvCross(rB, P);
}

/// The smallest separation so far, taken over the lane's points in order.
PV_FORCE_INLINE float32 pvMinSeparation(float32 minSeparation, const pvPositionLane& l) {
    for (int32 j = 0; j < l.pc->pointCount; ++j) {
        minSeparation = pvMin(minSeparation, l.separations[j]);
    }
    return minSeparation;
}

#endif
