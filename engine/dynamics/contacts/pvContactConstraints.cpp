// Set-up of the contact constraints both solvers share: records from the island's
// contacts, effective masses and restitution targets from the solver state, and the
// impulses handed back to the manifolds.
#include "dynamics/contacts/pvContactConstraints.h"

#include "collision/shapes/pvShape.h"
#include "dynamics/contacts/pvContact.h"
#include "dynamics/pvBody.h"
#include "dynamics/pvFixture.h"

namespace {

// Two contact points whose mass matrix is worse conditioned than this are solved as one
// point: the block solve would be numerically meaningless for nearly redundant points.
const float32 k_maxConditionNumber = 1000.0f;

// True when v is the zero vector (of either sign).
inline bool IsZero(const pvVec2& v) { return v.x == 0.0f && v.y == 0.0f; }

}  // namespace

// Copies what the solvers need out of each contact, its fixtures and its bodies into one velocity
// and one position record per slot, so that PrepareVelocities can later work from the records and
// the solver state alone. It has to run first: PrepareVelocities fills in the arms, masses and
// targets that are only zeroed here, and StoreImpulses finds its way back to the manifolds through
// the contactIndex recorded here. Both output arrays need room for def.count records.
void pvContactConstraints::Initialize(const pvContactSolverDef& def, const int32* order,
                                      pvContactVelocityConstraint* velocityConstraints,
                                      pvContactPositionConstraint* positionConstraints) {
    const pvTimeStep& step = def.step;
    for (int32 slot = 0; slot < def.count; ++slot) {
        // With order {2, 0, 1}, slot 0 is built from contact 2. Both records of a contact share
        // the slot, which is what lets PrepareVelocities pair them by index.
        int32 i = order != nullptr ? order[slot] : slot;
        pvContact* contact = def.contacts[i];

        pvFixture* fixtureA = contact->m_fixtureA;
        pvFixture* fixtureB = contact->m_fixtureB;
        const pvShape* shapeA = fixtureA->GetShape();
        const pvShape* shapeB = fixtureB->GetShape();
        float32 radiusA = shapeA->m_radius;
        float32 radiusB = shapeB->m_radius;
        pvBody* bodyA = fixtureA->GetBody();
        pvBody* bodyB = fixtureB->GetBody();
        pvManifold* manifold = contact->GetManifold();

        int32 pointCount = manifold->pointCount;
        // Callers pass only touching contacts; a manifold without points has no normal or arm to
        // solve with.
        pvAssert(pointCount > 0);

        pvContactVelocityConstraint* vc = velocityConstraints + slot;
        vc->friction = contact->m_friction;
        vc->restitution = contact->m_restitution;
        vc->tangentSpeed = contact->m_tangentSpeed;
        // The island index addresses positions, velocities and the rotation cache alike, so it
        // must already be assigned when this runs.
        vc->indexA = bodyA->m_islandIndex;
        vc->indexB = bodyB->m_islandIndex;
        vc->invMassA = bodyA->m_invMass;
        vc->invMassB = bodyB->m_invMass;
        vc->invIA = bodyA->m_invI;
        vc->invIB = bodyB->m_invI;
        // Holds the index into def.contacts, not the slot, so a reordered constraint still returns
        // its impulses to its own contact.
        vc->contactIndex = i;
        vc->pointCount = pointCount;
        // K and normalMass stay zero unless PrepareVelocities accepts the pair of points for the
        // block solve.
        vc->K.SetZero();
        vc->normalMass.SetZero();
        vc->normal.SetZero();

        pvContactPositionConstraint* pc = positionConstraints + slot;
        pc->indexA = bodyA->m_islandIndex;
        pc->indexB = bodyB->m_islandIndex;
        pc->invMassA = bodyA->m_invMass;
        pc->invMassB = bodyB->m_invMass;
        pc->localCenterA = bodyA->m_sweep.localCenter;
        pc->localCenterB = bodyB->m_sweep.localCenter;
        pc->invIA = bodyA->m_invI;
        pc->invIB = bodyB->m_invI;
        pc->localNormal = manifold->localNormal;
        pc->localPoint = manifold->localPoint;
        // Kept apart from vc->pointCount, which may later drop to 1 while position correction
        // still handles both points.
        pc->pointCount = pointCount;
        pc->radiusA = radiusA;
        pc->radiusB = radiusB;
        pc->type = manifold->type;

        for (int32 j = 0; j < pointCount; ++j) {
            pvManifoldPoint* cp = manifold->points + j;
            pvVelocityConstraintPoint* vcp = vc->points + j;

            if (step.warmStarting) {
                // Rescales last step's impulse to the new step length: with dtRatio 0.5, a stored
                // impulse of 4 starts as 2.
                vcp->normalImpulse = step.dtRatio * cp->normalImpulse;
                vcp->tangentImpulse = step.dtRatio * cp->tangentImpulse;
            } else {
                // The solver accumulates onto these values and StoreImpulses writes them back, so
                // they need a defined start even without warm starting.
                vcp->normalImpulse = 0.0f;
                vcp->tangentImpulse = 0.0f;
            }

            vcp->rA.SetZero();
            vcp->rB.SetZero();
            vcp->normalMass = 0.0f;
            vcp->tangentMass = 0.0f;
            vcp->velocityBias = 0.0f;

            pc->localPoints[j] = cp->localPoint;
        }

        // Whose rotation the constraint's points depend on: the face body's always; the other
        // body's only through its local centre and its points.
        bool pointsAtOrigin = true;
        for (int32 j = 0; j < pointCount; ++j) {
            pointsAtOrigin = pointsAtOrigin && IsZero(pc->localPoints[j]);
        }
        // A centred flag promises that rotating the body cannot move its points in this
        // constraint, which lets pvTakesIdentity skip sine and cosine. For circles, A's point is
        // localPoint and B's is in localPoints. For a face, the owning body also rotates the
        // normal, so its flag must be false even if all its points are zero.
        switch (pc->type) {
            case pvManifold::e_circles:
                pc->centredA = IsZero(pc->localCenterA) && IsZero(pc->localPoint);
                pc->centredB = IsZero(pc->localCenterB) && pointsAtOrigin;
                break;
            case pvManifold::e_faceA:
                pc->centredA = false;
                pc->centredB = IsZero(pc->localCenterB) && pointsAtOrigin;
                break;
            case pvManifold::e_faceB:
            default:
                pc->centredA = IsZero(pc->localCenterA) && pointsAtOrigin;
                pc->centredB = false;
                break;
        }
    }
}

// Must see the velocities from which rebound is to be measured, since each restitution target is
// fixed here from the relative velocity at the time of the call. The rotation cache is updated
// along the way, and needs one valid entry per island body.
void pvContactConstraints::PrepareVelocities(pvContactVelocityConstraint* velocityConstraints,
                                             const pvContactPositionConstraint* positionConstraints,
                                             int32 count, const pvPosition* positions,
                                             const pvVelocity* velocities, pvCachedRotation* rotations) {
    for (int32 i = 0; i < count; ++i) {
        pvContactVelocityConstraint* vc = velocityConstraints + i;
        const pvContactPositionConstraint* pc = positionConstraints + i;

        float32 radiusA = pc->radiusA;
        float32 radiusB = pc->radiusB;

        // The manifold's local data as the position constraint copied it, so that the contact
        // itself is not read again.
        pvManifold manifold;
        manifold.type = pc->type;
        manifold.pointCount = pc->pointCount;
        manifold.localNormal = pc->localNormal;
        manifold.localPoint = pc->localPoint;
        for (int32 j = 0; j < pc->pointCount; ++j) {
            manifold.points[j].localPoint = pc->localPoints[j];
        }

        int32 indexA = vc->indexA;
        int32 indexB = vc->indexB;

        float32 mA = vc->invMassA;
        float32 mB = vc->invMassB;
        float32 iA = vc->invIA;
        float32 iB = vc->invIB;
        pvVec2 localCenterA = pc->localCenterA;
        pvVec2 localCenterB = pc->localCenterB;

        pvVec2 cA = positions[indexA].c;
        float32 aA = positions[indexA].a;
        pvVec2 vA = velocities[indexA].v;
        float32 wA = velocities[indexA].w;

        pvVec2 cB = positions[indexB].c;
        float32 aB = positions[indexB].a;
        pvVec2 vB = velocities[indexB].v;
        float32 wB = velocities[indexB].w;

        pvAssert(manifold.pointCount > 0);

        // Positions hold centres of mass, so the frame's origin is found by subtracting the
        // rotated local centre. The cache entry belongs to the body, so further constraints on it
        // at the same angle reuse the rotation.
        pvTransform xfA =
            pvFrameOf(pvTakesIdentity(pc->centredA, aA, cA), rotations + indexA, aA, cA, localCenterA);
        pvTransform xfB =
            pvFrameOf(pvTakesIdentity(pc->centredB, aB, cB), rotations + indexB, aB, cB, localCenterB);

        pvWorldManifold worldManifold;
        worldManifold.Initialize(&manifold, xfA, radiusA, xfB, radiusB);

        vc->normal = worldManifold.normal;
        // The normal turned a quarter clockwise: (0, 1) gives (1, 0).
        pvVec2 tangent = pvCross(vc->normal, 1.0f);

        int32 pointCount = vc->pointCount;
        for (int32 j = 0; j < pointCount; ++j) {
            pvVelocityConstraintPoint* vcp = vc->points + j;

            // Arms start at the centre of mass because the solver's linear velocities are those of
            // the centres.
            vcp->rA = worldManifold.points[j] - cA;
            vcp->rB = worldManifold.points[j] - cB;

            float32 rnA = pvCross(vcp->rA, vc->normal);
            float32 rnB = pvCross(vcp->rB, vc->normal);
            // For mA = mB = 1, iA = 0.5, rnA = 2 and iB = 0, this is 1 + 1 + 0.5 * 4 = 4, so
            // normalMass becomes 0.25.
            float32 kNormal = mA + mB + iA * rnA * rnA + iB * rnB * rnB;
            // Two bodies with zero inverse mass and inertia give 0 here; the guard avoids the
            // division and makes the impulse zero.
            vcp->normalMass = kNormal > 0.0f ? 1.0f / kNormal : 0.0f;

            float32 rtA = pvCross(vcp->rA, tangent);
            float32 rtB = pvCross(vcp->rB, tangent);
            float32 kTangent = mA + mB + iA * rtA * rtA + iB * rtB * rtB;
            vcp->tangentMass = kTangent > 0.0f ? 1.0f / kTangent : 0.0f;

            // Restitution only for impacts faster than the threshold, so resting contacts do not jitter.
            vcp->velocityBias = 0.0f;
            // The normal points from A to B, so a negative value means the bodies are approaching.
            float32 vRel = pvDot(vc->normal, vB + pvCross(wB, vcp->rB) - vA - pvCross(wA, vcp->rA));
            if (vRel < -pv_velocityThreshold) {
                // An approach at vRel = -4 with restitution 0.5, if beyond the threshold, gives a
                // target of +2, a separating speed.
                vcp->velocityBias = -vc->restitution * vRel;
            }
        }

        if (vc->pointCount == 2) {
            pvVelocityConstraintPoint* vcp1 = vc->points + 0;
            pvVelocityConstraintPoint* vcp2 = vc->points + 1;

            float32 rn1A = pvCross(vcp1->rA, vc->normal);
            float32 rn1B = pvCross(vcp1->rB, vc->normal);
            float32 rn2A = pvCross(vcp2->rA, vc->normal);
            float32 rn2B = pvCross(vcp2->rB, vc->normal);

            float32 k11 = mA + mB + iA * rn1A * rn1A + iB * rn1B * rn1B;
            float32 k22 = mA + mB + iA * rn2A * rn2A + iB * rn2B * rn2B;
            // The coupling term: how much an impulse at one point changes the normal velocity at
            // the other.
            float32 k12 = mA + mB + iA * rn1A * rn2A + iB * rn1B * rn2B;

            // Compares k11 squared over the determinant with the limit, without dividing, so a
            // zero determinant simply fails. With k11 = k22 = 2, k12 = 1 gives 4 < 3000 and keeps
            // both points; k12 = 2 gives 4 < 0 and drops to one.
            if (k11 * k11 < k_maxConditionNumber * (k11 * k22 - k12 * k12)) {
                vc->K.ex.Set(k11, k12);
                vc->K.ey.Set(k12, k22);
                vc->normalMass = vc->K.GetInverse();
            } else {
                // Nearly redundant points: solve only the first in the velocity phase.
                vc->pointCount = 1;
            }
        }
    }
}

void pvContactConstraints::ResetRotations(pvCachedRotation* rotations, int32 count) {
    pvCachedRotation zero;
    // Zero bits are the pattern of angle +0, so key and identity rotation agree from the start and
    // a lookup of +0 evaluates nothing. An angle of -0 has other bits and is evaluated.
    zero.angleBits = 0;
    zero.q.SetIdentity();
    for (int32 i = 0; i < count; ++i) {
        rotations[i] = zero;
    }
}

void pvContactConstraints::StoreImpulses(const pvContactVelocityConstraint* velocityConstraints, int32 count,
                                         pvContact** contacts) {
    for (int32 i = 0; i < count; ++i) {
        const pvContactVelocityConstraint* vc = velocityConstraints + i;
        // The array must be the one given to Initialize, in the same order, because contactIndex
        // refers to it.
        pvManifold* manifold = contacts[vc->contactIndex]->GetManifold();

        // Runs over the possibly reduced count, so a dropped second point keeps the impulses its
        // manifold already held. Values go back unscaled; the next Initialize applies dtRatio.
        for (int32 j = 0; j < vc->pointCount; ++j) {
            manifold->points[j].normalImpulse = vc->points[j].normalImpulse;
            manifold->points[j].tangentImpulse = vc->points[j].tangentImpulse;
        }
    }
}
