// Sequential-impulse contact solver.
//
// [SECTION] Construction: constraint records from the island's contacts
// [SECTION] Velocity constraints: effective masses, warm start, iterations, impulse storage
// [SECTION] Position constraints: the discrete and the time-of-impact correction
#include "dynamics/contacts/pvContactSolver.h"

#include <cmath>
#include <cstring>

#include "collision/shapes/pvShape.h"
#include "common/pvStackAllocator.h"
#include "dynamics/contacts/pvContact.h"
#include "dynamics/pvBody.h"
#include "dynamics/pvFixture.h"

namespace {

// Two contact points whose mass matrix is worse conditioned than this are solved as one
// point: the block solve would be numerically meaningless for nearly redundant points.
const float32 k_maxConditionNumber = 1000.0f;

// Applies a linear impulse P at arms rA, rB: away from A and toward B.
inline void ApplyImpulse(const pvVec2& P, const pvVec2& rA, const pvVec2& rB, float32 mA, float32 iA,
                         float32 mB, float32 iB, pvVec2* vA, float32* wA, pvVec2* vB, float32* wB) {
    *vA -= mA * P;
    *wA -= iA * pvCross(rA, P);
    *vB += mB * P;
    *wB += iB * pvCross(rB, P);
}

// Moves both points of a block-solved constraint from the accumulated impulses a to x.
inline void ApplyBlock(const pvVec2& x, const pvVec2& a, const pvVec2& normal, pvVelocityConstraintPoint* cp1,
                       pvVelocityConstraintPoint* cp2, float32 mA, float32 iA, float32 mB, float32 iB,
                       pvVec2* vA, float32* wA, pvVec2* vB, float32* wB) {
    pvVec2 d = x - a;
    pvVec2 P1 = d.x * normal;
    pvVec2 P2 = d.y * normal;
    *vA -= mA * (P1 + P2);
    *wA -= iA * (pvCross(cp1->rA, P1) + pvCross(cp2->rA, P2));
    *vB += mB * (P1 + P2);
    *wB += iB * (pvCross(cp1->rB, P1) + pvCross(cp2->rB, P2));
    cp1->normalImpulse = x.x;
    cp2->normalImpulse = x.y;
}

// The rotation for angle, evaluated again only when the angle's bits differ from the cached ones.
inline const pvRot& CachedRotation(pvCachedRotation* cache, float32 angle) {
    uint32 bits;
    std::memcpy(&bits, &angle, sizeof(bits));
    if (bits != cache->angleBits) {
        cache->angleBits = bits;
        cache->q.Set(angle);
    }
    return cache->q;
}

// The state of one velocity constraint while it is solved. The stages below are the single
// constraint's iteration cut into pieces; two independent constraints can go through them side
// by side (the processor then works on both at once) and each still does exactly the
// operations of the single path, in the same order.
struct pvVelocityLane {
    pvContactVelocityConstraint* vc;
    pvVec2 vA, vB;
    float32 wA, wB;
    pvVec2 normal, tangent;
    pvVec2 a, b;  // block solver: accumulated impulses and the right-hand side
};

PV_FORCE_INLINE void LoadLane(pvVelocityLane* l, pvContactVelocityConstraint* vc, const pvVelocity* velocities) {
    l->vc = vc;
    l->vA = velocities[vc->indexA].v;
    l->wA = velocities[vc->indexA].w;
    l->vB = velocities[vc->indexB].v;
    l->wB = velocities[vc->indexB].w;
    l->normal = vc->normal;
    l->tangent = pvCross(l->normal, 1.0f);
    l->a.SetZero();
    l->b.SetZero();
}

PV_FORCE_INLINE void StoreLane(const pvVelocityLane& l, pvVelocity* velocities) {
    velocities[l.vc->indexA].v = l.vA;
    velocities[l.vc->indexA].w = l.wA;
    velocities[l.vc->indexB].v = l.vB;
    velocities[l.vc->indexB].w = l.wB;
}

// Friction at point j: the normal impulse is what matters most, so friction is solved first.
// kPlain: the constraint's tangent speed is +0, which x - (+0) would give back unchanged for
// every x, so the subtraction is left out of the dependency chain.
template <bool kPlain>
PV_FORCE_INLINE void SolveFriction(pvVelocityLane* l, int32 j) {
    pvContactVelocityConstraint* vc = l->vc;
    pvVelocityConstraintPoint* vcp = vc->points + j;

    pvVec2 dv = l->vB + pvCross(l->wB, vcp->rB) - l->vA - pvCross(l->wA, vcp->rA);

    float32 vt = pvDot(dv, l->tangent);
    if (!kPlain) {
        vt = vt - vc->tangentSpeed;
    }
    float32 lambda = vcp->tangentMass * (-vt);

    // Coulomb's law on the accumulated impulse.
    float32 maxFriction = vc->friction * vcp->normalImpulse;
    float32 newImpulse = pvClamp(vcp->tangentImpulse + lambda, -maxFriction, maxFriction);
    lambda = newImpulse - vcp->tangentImpulse;
    vcp->tangentImpulse = newImpulse;

    pvVec2 P = lambda * l->tangent;
    ApplyImpulse(P, vcp->rA, vcp->rB, vc->invMassA, vc->invIA, vc->invMassB, vc->invIB, &l->vA, &l->wA, &l->vB,
                 &l->wB);
}

// kPlain: the point's restitution target is +0 and is left out the same way.
template <bool kPlain>
PV_FORCE_INLINE void SolveNormalOnePoint(pvVelocityLane* l) {
    pvContactVelocityConstraint* vc = l->vc;
    pvVelocityConstraintPoint* vcp = vc->points + 0;

    pvVec2 dv = l->vB + pvCross(l->wB, vcp->rB) - l->vA - pvCross(l->wA, vcp->rA);

    float32 vn = pvDot(dv, l->normal);
    if (!kPlain) {
        vn = vn - vcp->velocityBias;
    }
    float32 lambda = -vcp->normalMass * vn;

    // The accumulated normal impulse may only push.
    float32 newImpulse = pvMax(vcp->normalImpulse + lambda, 0.0f);
    lambda = newImpulse - vcp->normalImpulse;
    vcp->normalImpulse = newImpulse;

    pvVec2 P = lambda * l->normal;
    ApplyImpulse(P, vcp->rA, vcp->rB, vc->invMassA, vc->invIA, vc->invMassB, vc->invIB, &l->vA, &l->wA, &l->vB,
                 &l->wB);
}

// Block solver, first half: the normal speeds of both points relative to the accumulated impulses.
// kPlain: both restitution targets are +0.
template <bool kPlain>
PV_FORCE_INLINE void PrepareBlock(pvVelocityLane* l) {
    pvContactVelocityConstraint* vc = l->vc;
    pvVelocityConstraintPoint* cp1 = vc->points + 0;
    pvVelocityConstraintPoint* cp2 = vc->points + 1;

    l->a = pvVec2(cp1->normalImpulse, cp2->normalImpulse);
    pvAssert(l->a.x >= 0.0f && l->a.y >= 0.0f);

    pvVec2 dv1 = l->vB + pvCross(l->wB, cp1->rB) - l->vA - pvCross(l->wA, cp1->rA);
    pvVec2 dv2 = l->vB + pvCross(l->wB, cp2->rB) - l->vA - pvCross(l->wA, cp2->rA);

    float32 vn1 = pvDot(dv1, l->normal);
    float32 vn2 = pvDot(dv2, l->normal);

    if (kPlain) {
        l->b.x = vn1;
        l->b.y = vn2;
    } else {
        l->b.x = vn1 - cp1->velocityBias;
        l->b.y = vn2 - cp2->velocityBias;
    }

    // Relative to the current accumulated impulses.
    l->b -= pvMul(vc->K, l->a);
}

// Block solver, second half: find the accumulated impulses x >= 0 of both points at once with
// vn = K x + b >= 0 and x_i vn_i = 0, trying the four complementarity cases in turn.
PV_FORCE_INLINE void FinishBlock(pvVelocityLane* l) {
    pvContactVelocityConstraint* vc = l->vc;
    pvVelocityConstraintPoint* cp1 = vc->points + 0;
    pvVelocityConstraintPoint* cp2 = vc->points + 1;
    const pvVec2 a = l->a;
    const pvVec2 b = l->b;
    float32 mA = vc->invMassA;
    float32 iA = vc->invIA;
    float32 mB = vc->invMassB;
    float32 iB = vc->invIB;

    // Case 1: both points push.
    pvVec2 x = -pvMul(vc->normalMass, b);
    if (x.x >= 0.0f && x.y >= 0.0f) {
        ApplyBlock(x, a, l->normal, cp1, cp2, mA, iA, mB, iB, &l->vA, &l->wA, &l->vB, &l->wB);
        return;
    }

    // Case 2: only point 1 pushes; point 2 separates.
    x.x = -cp1->normalMass * b.x;
    x.y = 0.0f;
    float32 vn2 = vc->K.ex.y * x.x + b.y;
    if (x.x >= 0.0f && vn2 >= 0.0f) {
        ApplyBlock(x, a, l->normal, cp1, cp2, mA, iA, mB, iB, &l->vA, &l->wA, &l->vB, &l->wB);
        return;
    }

    // Case 3: only point 2 pushes; point 1 separates.
    x.x = 0.0f;
    x.y = -cp2->normalMass * b.y;
    float32 vn1 = vc->K.ey.x * x.y + b.x;
    if (x.y >= 0.0f && vn1 >= 0.0f) {
        ApplyBlock(x, a, l->normal, cp1, cp2, mA, iA, mB, iB, &l->vA, &l->wA, &l->vB, &l->wB);
        return;
    }

    // Case 4: both separate.
    x.x = 0.0f;
    x.y = 0.0f;
    vn1 = b.x;
    vn2 = b.y;
    if (vn1 >= 0.0f && vn2 >= 0.0f) {
        ApplyBlock(x, a, l->normal, cp1, cp2, mA, iA, mB, iB, &l->vA, &l->wA, &l->vB, &l->wB);
        return;
    }

    // No case holds (a degenerate matrix); leave the impulses as they are this iteration.
}

// True when a body may take the identity for its rotation: its points in the constraint all lie
// at its centre of mass (centred) and its centre has no zero coordinate, so every rotated vector
// is zero and is added to a non-zero coordinate, and the identity gives the same bits as the
// body's own rotation without evaluating sine and cosine.
PV_FORCE_INLINE bool TakesIdentity(bool centred, float32 angle, const pvVec2& c) {
    return centred && c.x != 0.0f && c.y != 0.0f && pvIsValid(angle);
}

// A body's frame at centre c and angle. A body on the identity (atCentre, see TakesIdentity) has
// its local centre (a zero) rotated to a zero, which leaves its non-zero centre unchanged: its
// frame's origin is the centre itself.
PV_FORCE_INLINE pvTransform FrameOf(bool atCentre, pvCachedRotation* cache, float32 angle, const pvVec2& c,
                                    const pvVec2& localCenter) {
    pvTransform xf;
    if (atCentre) {
        xf.q.SetIdentity();
        xf.p = c;
    } else {
        xf.q = CachedRotation(cache, angle);
        xf.p = c - pvMul(xf.q, localCenter);
    }
    return xf;
}

// True when x is +0: subtracting it gives back every x bit for bit.
inline bool IsPositiveZero(float32 x) {
    uint32 bits;
    std::memcpy(&bits, &x, sizeof(bits));
    return bits == 0;
}

// True when v is the zero vector (of either sign).
inline bool IsZero(const pvVec2& v) { return v.x == 0.0f && v.y == 0.0f; }

// One contact point of a position constraint evaluated at the current transforms.
struct pvPositionSolverManifold {
    // atCentreA: A takes the identity (TakesIdentity) with its frame's origin at its centre, so
    // each of A's points here is that origin bit for bit; the same for B.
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

// True when no contact can change the body's solver state: it has neither mass nor inertia
// to invert, and every value a correction rewrites is finite and not negative zero, so that
// x - 0 * P and x + 0 * P give back x's bits whatever the (finite) impulse P.
bool IsInert(float32 invMass, float32 invI, const pvPosition& p, const pvVelocity& v) {
    if (invMass != 0.0f || invI != 0.0f) {
        return false;
    }
    const float32 values[6] = {p.c.x, p.c.y, p.a, v.v.x, v.v.y, v.w};
    for (float32 x : values) {
        if (pvIsValid(x) == false || (x == 0.0f && std::signbit(x))) {
            return false;
        }
    }
    return true;
}

}  // namespace

// [SECTION] Construction

// Sequential impulses depend only on the order in which each body meets its constraints. The
// constraints are solved level by level: a contact's level is one more than the highest level
// of the earlier contacts it shares a body with, so contacts of one level share no body and
// each body still meets its contacts in island order. Inert bodies (the ground) never change
// and link nothing. Neighbours in the solving order are then mostly independent, which lets
// the processor overlap them, and the results stay those of the island order bit for bit.
void pvContactSolver::OrderConstraints() {
    if (m_count == 0) {
        return;
    }

    // Scratch, freed in reverse order. A body's level is 0 before its first contact and -1 when
    // it is inert (it then counts as 0 for its contacts).
    int32* bodyLevel = static_cast<int32*>(m_allocator->Allocate(m_bodyCount * static_cast<int32>(sizeof(int32))));
    int32* levelStart =
        static_cast<int32*>(m_allocator->Allocate((m_count + 2) * static_cast<int32>(sizeof(int32))));
    int32* contactLevel = static_cast<int32*>(m_allocator->Allocate(m_count * static_cast<int32>(sizeof(int32))));

    for (int32 i = 0; i < m_bodyCount; ++i) {
        bodyLevel[i] = 0;
    }
    for (int32 i = 0; i < m_count + 2; ++i) {
        levelStart[i] = 0;
    }

    for (int32 i = 0; i < m_count; ++i) {
        const pvBody* bodyA = m_contacts[i]->m_fixtureA->GetBody();
        const pvBody* bodyB = m_contacts[i]->m_fixtureB->GetBody();
        int32 indexA = bodyA->m_islandIndex;
        int32 indexB = bodyB->m_islandIndex;
        if (bodyLevel[indexA] == 0 &&
            IsInert(bodyA->m_invMass, bodyA->m_invI, m_positions[indexA], m_velocities[indexA])) {
            bodyLevel[indexA] = -1;
        }
        if (bodyLevel[indexB] == 0 &&
            IsInert(bodyB->m_invMass, bodyB->m_invI, m_positions[indexB], m_velocities[indexB])) {
            bodyLevel[indexB] = -1;
        }

        int32 level = pvMax(pvMax(bodyLevel[indexA], bodyLevel[indexB]), 0) + 1;
        if (bodyLevel[indexA] >= 0) {
            bodyLevel[indexA] = level;
        }
        if (bodyLevel[indexB] >= 0) {
            bodyLevel[indexB] = level;
        }
        contactLevel[i] = level;
        ++levelStart[level];
    }

    // Level sizes to first positions, then the contacts in island order within each level.
    int32 start = 0;
    for (int32 level = 1; level <= m_count; ++level) {
        int32 n = levelStart[level];
        levelStart[level] = start;
        start += n;
    }
    for (int32 i = 0; i < m_count; ++i) {
        int32 slot = levelStart[contactLevel[i]]++;
        m_order[slot] = i;
        m_slotOfContact[i] = slot;
    }
    for (int32 i = 0; i + 1 < m_count; ++i) {
        m_independentOfNext[i] = contactLevel[m_order[i]] == contactLevel[m_order[i + 1]];
    }
    m_independentOfNext[m_count - 1] = false;

    m_allocator->Free(contactLevel);
    m_allocator->Free(levelStart);
    m_allocator->Free(bodyLevel);
}

pvContactSolver::pvContactSolver(pvContactSolverDef* def) {
    m_step = def->step;
    m_allocator = def->allocator;
    m_count = def->count;
    m_positionConstraints = static_cast<pvContactPositionConstraint*>(
        m_allocator->Allocate(m_count * static_cast<int32>(sizeof(pvContactPositionConstraint))));
    m_velocityConstraints = static_cast<pvContactVelocityConstraint*>(
        m_allocator->Allocate(m_count * static_cast<int32>(sizeof(pvContactVelocityConstraint))));
    m_bodyCount = def->bodyCount;
    m_rotations = static_cast<pvCachedRotation*>(
        m_allocator->Allocate(m_bodyCount * static_cast<int32>(sizeof(pvCachedRotation))));
    m_order = static_cast<int32*>(m_allocator->Allocate(m_count * static_cast<int32>(sizeof(int32))));
    m_slotOfContact = static_cast<int32*>(m_allocator->Allocate(m_count * static_cast<int32>(sizeof(int32))));
    m_independentOfNext = static_cast<bool*>(m_allocator->Allocate(m_count * static_cast<int32>(sizeof(bool))));
    m_positions = def->positions;
    m_velocities = def->velocities;
    m_contacts = def->contacts;
    m_passes = def->passes;
    m_plain = false;

    // The constraints are laid out in solving order, so that every pass walks them in turn.
    OrderConstraints();

    for (int32 slot = 0; slot < m_count; ++slot) {
        int32 i = m_order[slot];
        pvContact* contact = m_contacts[i];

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
        pvAssert(pointCount > 0);

        pvContactVelocityConstraint* vc = m_velocityConstraints + slot;
        vc->friction = contact->m_friction;
        vc->restitution = contact->m_restitution;
        vc->tangentSpeed = contact->m_tangentSpeed;
        vc->indexA = bodyA->m_islandIndex;
        vc->indexB = bodyB->m_islandIndex;
        vc->invMassA = bodyA->m_invMass;
        vc->invMassB = bodyB->m_invMass;
        vc->invIA = bodyA->m_invI;
        vc->invIB = bodyB->m_invI;
        vc->contactIndex = i;
        vc->pointCount = pointCount;
        vc->K.SetZero();
        vc->normalMass.SetZero();
        vc->normal.SetZero();

        pvContactPositionConstraint* pc = m_positionConstraints + slot;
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
        pc->pointCount = pointCount;
        pc->radiusA = radiusA;
        pc->radiusB = radiusB;
        pc->type = manifold->type;

        for (int32 j = 0; j < pointCount; ++j) {
            pvManifoldPoint* cp = manifold->points + j;
            pvVelocityConstraintPoint* vcp = vc->points + j;

            if (m_step.warmStarting) {
                vcp->normalImpulse = m_step.dtRatio * cp->normalImpulse;
                vcp->tangentImpulse = m_step.dtRatio * cp->tangentImpulse;
            } else {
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

    // Every entry starts as the rotation of angle +0: sine +0 and cosine 1 exactly.
    pvCachedRotation zero;
    zero.angleBits = 0;
    zero.q.SetIdentity();
    for (int32 i = 0; i < m_bodyCount; ++i) {
        m_rotations[i] = zero;
    }
}

pvContactSolver::~pvContactSolver() {
    m_allocator->Free(m_independentOfNext);
    m_allocator->Free(m_slotOfContact);
    m_allocator->Free(m_order);
    m_allocator->Free(m_rotations);
    m_allocator->Free(m_velocityConstraints);
    m_allocator->Free(m_positionConstraints);
}

// [SECTION] Velocity constraints

void pvContactSolver::InitializeVelocityConstraints() {
    if (m_passes != nullptr) {
        m_passes->InitializeVelocityConstraints(this);
        return;
    }
    for (int32 i = 0; i < m_count; ++i) {
        pvContactVelocityConstraint* vc = m_velocityConstraints + i;
        pvContactPositionConstraint* pc = m_positionConstraints + i;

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

        pvVec2 cA = m_positions[indexA].c;
        float32 aA = m_positions[indexA].a;
        pvVec2 vA = m_velocities[indexA].v;
        float32 wA = m_velocities[indexA].w;

        pvVec2 cB = m_positions[indexB].c;
        float32 aB = m_positions[indexB].a;
        pvVec2 vB = m_velocities[indexB].v;
        float32 wB = m_velocities[indexB].w;

        pvAssert(manifold.pointCount > 0);

        pvTransform xfA = FrameOf(TakesIdentity(pc->centredA, aA, cA), m_rotations + indexA, aA, cA, localCenterA);
        pvTransform xfB = FrameOf(TakesIdentity(pc->centredB, aB, cB), m_rotations + indexB, aB, cB, localCenterB);

        pvWorldManifold worldManifold;
        worldManifold.Initialize(&manifold, xfA, radiusA, xfB, radiusB);

        vc->normal = worldManifold.normal;
        pvVec2 tangent = pvCross(vc->normal, 1.0f);

        int32 pointCount = vc->pointCount;
        for (int32 j = 0; j < pointCount; ++j) {
            pvVelocityConstraintPoint* vcp = vc->points + j;

            vcp->rA = worldManifold.points[j] - cA;
            vcp->rB = worldManifold.points[j] - cB;

            float32 rnA = pvCross(vcp->rA, vc->normal);
            float32 rnB = pvCross(vcp->rB, vc->normal);
            float32 kNormal = mA + mB + iA * rnA * rnA + iB * rnB * rnB;
            vcp->normalMass = kNormal > 0.0f ? 1.0f / kNormal : 0.0f;

            float32 rtA = pvCross(vcp->rA, tangent);
            float32 rtB = pvCross(vcp->rB, tangent);
            float32 kTangent = mA + mB + iA * rtA * rtA + iB * rtB * rtB;
            vcp->tangentMass = kTangent > 0.0f ? 1.0f / kTangent : 0.0f;

            // Restitution only for impacts faster than the threshold, so resting contacts do not jitter.
            vcp->velocityBias = 0.0f;
            float32 vRel = pvDot(vc->normal, vB + pvCross(wB, vcp->rB) - vA - pvCross(wA, vcp->rA));
            if (vRel < -pv_velocityThreshold) {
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
            float32 k12 = mA + mB + iA * rn1A * rn2A + iB * rn1B * rn2B;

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

    // Tangent speeds and restitution targets are +0 on most islands (no conveyor, no bounce).
    m_plain = true;
    for (int32 i = 0; i < m_count && m_plain; ++i) {
        const pvContactVelocityConstraint* vc = m_velocityConstraints + i;
        m_plain = IsPositiveZero(vc->tangentSpeed);
        for (int32 j = 0; j < vc->pointCount; ++j) {
            m_plain = m_plain && IsPositiveZero(vc->points[j].velocityBias);
        }
    }
}

void pvContactSolver::WarmStart() {
    if (m_passes != nullptr) {
        m_passes->WarmStart(this);
        return;
    }
    for (int32 i = 0; i < m_count; ++i) {
        pvContactVelocityConstraint* vc = m_velocityConstraints + i;

        int32 indexA = vc->indexA;
        int32 indexB = vc->indexB;
        float32 mA = vc->invMassA;
        float32 iA = vc->invIA;
        float32 mB = vc->invMassB;
        float32 iB = vc->invIB;
        int32 pointCount = vc->pointCount;

        pvVec2 vA = m_velocities[indexA].v;
        float32 wA = m_velocities[indexA].w;
        pvVec2 vB = m_velocities[indexB].v;
        float32 wB = m_velocities[indexB].w;

        pvVec2 normal = vc->normal;
        pvVec2 tangent = pvCross(normal, 1.0f);

        for (int32 j = 0; j < pointCount; ++j) {
            pvVelocityConstraintPoint* vcp = vc->points + j;
            pvVec2 P = vcp->normalImpulse * normal + vcp->tangentImpulse * tangent;
            wA -= iA * pvCross(vcp->rA, P);
            vA -= mA * P;
            wB += iB * pvCross(vcp->rB, P);
            vB += mB * P;
        }

        m_velocities[indexA].v = vA;
        m_velocities[indexA].w = wA;
        m_velocities[indexB].v = vB;
        m_velocities[indexB].w = wB;
    }
}

namespace {

// Two constraints without a common changing body, side by side. kCount is the point count of
// both when they have the same (the usual case, which then gets straight code), 0 otherwise.
template <bool kPlain, int32 kCount>
PV_FORCE_INLINE void SolvePair(pvContactVelocityConstraint* vc0, pvContactVelocityConstraint* vc1,
                               pvVelocity* velocities) {
    pvVelocityLane lanes[2];
    LoadLane(lanes + 0, vc0, velocities);
    LoadLane(lanes + 1, vc1, velocities);
    const int32 count0 = kCount != 0 ? kCount : vc0->pointCount;
    const int32 count1 = kCount != 0 ? kCount : vc1->pointCount;

    SolveFriction<kPlain>(lanes + 0, 0);
    SolveFriction<kPlain>(lanes + 1, 0);
    if (count0 == 2) {
        SolveFriction<kPlain>(lanes + 0, 1);
    }
    if (count1 == 2) {
        SolveFriction<kPlain>(lanes + 1, 1);
    }

    if (count0 == 1) {
        SolveNormalOnePoint<kPlain>(lanes + 0);
    } else {
        PrepareBlock<kPlain>(lanes + 0);
    }
    if (count1 == 1) {
        SolveNormalOnePoint<kPlain>(lanes + 1);
    } else {
        PrepareBlock<kPlain>(lanes + 1);
    }
    if (count0 == 2) {
        FinishBlock(lanes + 0);
    }
    if (count1 == 2) {
        FinishBlock(lanes + 1);
    }

    StoreLane(lanes[0], velocities);
    StoreLane(lanes[1], velocities);
}

// One velocity iteration over the constraints in solving order.
template <bool kPlain>
void SolveVelocityIteration(pvContactVelocityConstraint* constraints, const bool* independentOfNext, int32 count,
                            pvVelocity* velocities) {
    for (int32 i = 0; i < count; ++i) {
        pvContactVelocityConstraint* vc = constraints + i;
        pvAssert(vc->pointCount == 1 || vc->pointCount == 2);

        if (independentOfNext[i]) {
            pvContactVelocityConstraint* next = constraints + i + 1;
            if (vc->pointCount != next->pointCount) {
                SolvePair<kPlain, 0>(vc, next, velocities);
            } else if (vc->pointCount == 1) {
                SolvePair<kPlain, 1>(vc, next, velocities);
            } else {
                SolvePair<kPlain, 2>(vc, next, velocities);
            }
            ++i;
            continue;
        }

        pvVelocityLane lane;
        LoadLane(&lane, vc, velocities);
        if (vc->pointCount == 1) {
            SolveFriction<kPlain>(&lane, 0);
            SolveNormalOnePoint<kPlain>(&lane);
        } else {
            SolveFriction<kPlain>(&lane, 0);
            SolveFriction<kPlain>(&lane, 1);
            PrepareBlock<kPlain>(&lane);
            FinishBlock(&lane);
        }
        StoreLane(lane, velocities);
    }
}

}  // namespace

void pvContactSolver::SolveVelocityConstraints() {
    if (m_passes != nullptr) {
        m_passes->SolveVelocityConstraints(this);
        return;
    }
    if (m_plain) {
        SolveVelocityIteration<true>(m_velocityConstraints, m_independentOfNext, m_count, m_velocities);
    } else {
        SolveVelocityIteration<false>(m_velocityConstraints, m_independentOfNext, m_count, m_velocities);
    }
}

void pvContactSolver::StoreImpulses() {
    if (m_passes != nullptr) {
        m_passes->StoreImpulses(this);
        return;
    }
    for (int32 i = 0; i < m_count; ++i) {
        pvContactVelocityConstraint* vc = m_velocityConstraints + i;
        pvManifold* manifold = m_contacts[vc->contactIndex]->GetManifold();

        for (int32 j = 0; j < vc->pointCount; ++j) {
            manifold->points[j].normalImpulse = vc->points[j].normalImpulse;
            manifold->points[j].tangentImpulse = vc->points[j].tangentImpulse;
        }
    }
}

// [SECTION] Position constraints

namespace {

// The state of one position constraint while it is corrected; like the velocity lanes, two
// independent constraints can be corrected point by point side by side, each doing exactly the
// operations of the single path.
struct pvPositionLane {
    const pvContactPositionConstraint* pc;
    pvVec2 cA, cB;
    float32 aA, aB;
    float32 mA, iA, mB, iB;
    float32 separations[pv_maxManifoldPoints];
};

PV_FORCE_INLINE void LoadPositionLane(pvPositionLane* l, const pvContactPositionConstraint* pc,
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

PV_FORCE_INLINE void StorePositionLane(const pvPositionLane& l, pvPosition* positions) {
    positions[l.pc->indexA].c = l.cA;
    positions[l.pc->indexA].a = l.aA;
    positions[l.pc->indexB].c = l.cB;
    positions[l.pc->indexB].a = l.aB;
}

// Non-linear Gauss-Seidel on point j: the transforms follow every point's correction.
PV_FORCE_INLINE void CorrectPoint(pvPositionLane* l, int32 j, pvCachedRotation* rotations, float32 baumgarte) {
    const pvContactPositionConstraint* pc = l->pc;

    const bool atCentreA = TakesIdentity(pc->centredA, l->aA, l->cA);
    const bool atCentreB = TakesIdentity(pc->centredB, l->aB, l->cB);
    pvTransform xfA = FrameOf(atCentreA, rotations + pc->indexA, l->aA, l->cA, pc->localCenterA);
    pvTransform xfB = FrameOf(atCentreB, rotations + pc->indexB, l->aB, l->cB, pc->localCenterB);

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

// The smallest separation so far, taken over the lane's points in order.
PV_FORCE_INLINE float32 MinSeparation(float32 minSeparation, const pvPositionLane& l) {
    for (int32 j = 0; j < l.pc->pointCount; ++j) {
        minSeparation = pvMin(minSeparation, l.separations[j]);
    }
    return minSeparation;
}

}  // namespace

float32 pvContactSolver::SolvePositions(float32 baumgarte, bool impactBodiesOnlyA, int32 toiIndexA,
                                       int32 toiIndexB) {
    float32 minSeparation = 0.0f;

    for (int32 i = 0; i < m_count; ++i) {
        const pvContactPositionConstraint* pc = m_positionConstraints + i;

        if (m_independentOfNext[i]) {
            // Two constraints without a common changing body, point by point side by side.
            pvPositionLane lanes[2];
            LoadPositionLane(lanes + 0, pc, m_positions, impactBodiesOnlyA, toiIndexA, toiIndexB);
            LoadPositionLane(lanes + 1, m_positionConstraints + i + 1, m_positions, impactBodiesOnlyA,
                             toiIndexA, toiIndexB);
            int32 count0 = lanes[0].pc->pointCount;
            int32 count1 = lanes[1].pc->pointCount;

            CorrectPoint(lanes + 0, 0, m_rotations, baumgarte);
            CorrectPoint(lanes + 1, 0, m_rotations, baumgarte);
            if (count0 == 2) {
                CorrectPoint(lanes + 0, 1, m_rotations, baumgarte);
            }
            if (count1 == 2) {
                CorrectPoint(lanes + 1, 1, m_rotations, baumgarte);
            }

            minSeparation = MinSeparation(minSeparation, lanes[0]);
            minSeparation = MinSeparation(minSeparation, lanes[1]);
            StorePositionLane(lanes[0], m_positions);
            StorePositionLane(lanes[1], m_positions);
            ++i;
            continue;
        }

        pvPositionLane lane;
        LoadPositionLane(&lane, pc, m_positions, impactBodiesOnlyA, toiIndexA, toiIndexB);
        for (int32 j = 0; j < pc->pointCount; ++j) {
            CorrectPoint(&lane, j, m_rotations, baumgarte);
        }
        minSeparation = MinSeparation(minSeparation, lane);
        StorePositionLane(lane, m_positions);
    }

    return minSeparation;
}

bool pvContactSolver::SolvePositionConstraints() {
    if (m_passes != nullptr) {
        return m_passes->SolvePositionConstraints(this);
    }
    float32 minSeparation = SolvePositions(pv_baumgarte, false, -1, -1);
    // Separations are never pushed beyond -slop, so allow a margin of three slops.
    return minSeparation >= -3.0f * pv_linearSlop;
}

bool pvContactSolver::SolveTOIPositionConstraints(int32 toiIndexA, int32 toiIndexB) {
    if (m_passes != nullptr) {
        return m_passes->SolveTOIPositionConstraints(this, toiIndexA, toiIndexB);
    }
    float32 minSeparation = SolvePositions(pv_toiBaumgarte, true, toiIndexA, toiIndexB);
    // A tighter margin than the discrete pass: the impact bodies must end up clear of each other.
    return minSeparation >= -1.5f * pv_linearSlop;
}
