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
    // Accumulated normal impulses never go negative. Extreme input (a huge time step scaling the
    // warm start) can overflow them to NaN; the island then discards its solution.
    pvAssert(!(l->a.x < 0.0f) && !(l->a.y < 0.0f));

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

// True when x is +0: subtracting it gives back every x bit for bit.
inline bool IsPositiveZero(float32 x) {
    uint32 bits;
    std::memcpy(&bits, &x, sizeof(bits));
    return bits == 0;
}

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

// True when the contacts of body pairs b0 and b1 have a body in common that is not inert
// (bodyLevel -1).
bool ShareChangingBody(const int32* b0, const int32* b1, const int32* bodyLevel) {
    for (int32 i = 0; i < 2; ++i) {
        for (int32 j = 0; j < 2; ++j) {
            if (b0[i] == b1[j] && bodyLevel[b0[i]] >= 0) {
                return true;
            }
        }
    }
    return false;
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
    int32* contactBodies =
        static_cast<int32*>(m_allocator->Allocate(2 * m_count * static_cast<int32>(sizeof(int32))));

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
        contactBodies[2 * i + 0] = indexA;
        contactBodies[2 * i + 1] = indexB;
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
    // Neighbours of one level share no changing body; neighbours across a level boundary often
    // share none either, and are then solved side by side as well.
    for (int32 i = 0; i + 1 < m_count; ++i) {
        m_independentOfNext[i] = contactLevel[m_order[i]] == contactLevel[m_order[i + 1]] ||
                                 !ShareChangingBody(contactBodies + 2 * m_order[i], contactBodies + 2 * m_order[i + 1], bodyLevel);
    }
    m_independentOfNext[m_count - 1] = false;

    m_allocator->Free(contactBodies);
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
    pvContactConstraints::Initialize(*def, m_order, m_velocityConstraints, m_positionConstraints);
    pvContactConstraints::ResetRotations(m_rotations, m_bodyCount);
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
    pvContactConstraints::PrepareVelocities(m_velocityConstraints, m_positionConstraints, m_count,
                                            m_positions, m_velocities, m_rotations);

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
    pvContactConstraints::StoreImpulses(m_velocityConstraints, m_count, m_contacts);
}

// [SECTION] Position constraints

float32 pvContactSolver::SolvePositions(float32 baumgarte, bool impactBodiesOnlyA, int32 toiIndexA,
                                       int32 toiIndexB) {
    float32 minSeparation = 0.0f;

    for (int32 i = 0; i < m_count; ++i) {
        const pvContactPositionConstraint* pc = m_positionConstraints + i;

        if (m_independentOfNext[i]) {
            // Two constraints without a common changing body, point by point side by side.
            pvPositionLane lanes[2];
            pvLoadPositionLane(lanes + 0, pc, m_positions, impactBodiesOnlyA, toiIndexA, toiIndexB);
            pvLoadPositionLane(lanes + 1, m_positionConstraints + i + 1, m_positions, impactBodiesOnlyA,
                               toiIndexA, toiIndexB);
            int32 count0 = lanes[0].pc->pointCount;
            int32 count1 = lanes[1].pc->pointCount;

            pvCorrectPoint(lanes + 0, 0, m_rotations, baumgarte);
            pvCorrectPoint(lanes + 1, 0, m_rotations, baumgarte);
            if (count0 == 2) {
                pvCorrectPoint(lanes + 0, 1, m_rotations, baumgarte);
            }
            if (count1 == 2) {
                pvCorrectPoint(lanes + 1, 1, m_rotations, baumgarte);
            }

            minSeparation = pvMinSeparation(minSeparation, lanes[0]);
            minSeparation = pvMinSeparation(minSeparation, lanes[1]);
            pvStorePositionLane(lanes[0], m_positions);
            pvStorePositionLane(lanes[1], m_positions);
            ++i;
            continue;
        }

        pvPositionLane lane;
        pvLoadPositionLane(&lane, pc, m_positions, impactBodiesOnlyA, toiIndexA, toiIndexB);
        for (int32 j = 0; j < pc->pointCount; ++j) {
            pvCorrectPoint(&lane, j, m_rotations, baumgarte);
        }
        minSeparation = pvMinSeparation(minSeparation, lane);
        pvStorePositionLane(lane, m_positions);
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
