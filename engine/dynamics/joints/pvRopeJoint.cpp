/*
 * Keeps two anchors within a maximum distance by pulling along the line between them.
 * InitVelocityConstraints measures the rope, caches its direction and effective mass and replays
 * the last impulse; SolveVelocityConstraints limits the separating speed, and
 * SolvePositionConstraints shortens whatever is still too long. The two solvers depend on the
 * indices and masses cached by the first call. m_impulse survives between steps, while m_length
 * stays fixed during the velocity passes of a step.
 */
#include "dynamics/joints/pvRopeJoint.h"

#include "dynamics/pvBody.h"
#include "dynamics/pvTimeStep.h"

// One unilateral row along the unit direction u from anchor A to anchor B; the accumulated
// impulse stays <= 0 (the rope only pulls). A slack rope lets the anchors close the gap to
// the maximum length within one step (predictive slack) but not overshoot it.

pvRopeJoint::pvRopeJoint(const pvRopeJointDef* def) : pvJoint(def) {
    m_localAnchorA = def->localAnchorA;
    m_localAnchorB = def->localAnchorB;

    m_maxLength = def->maxLength;

    // With no impulse stored, the first warm start has no effect.
    m_mass = 0.0f;
    m_impulse = 0.0f;
    m_state = e_inactiveLimit;
    m_length = 0.0f;

    m_indexA = m_indexB = 0;
    m_u.SetZero();
    m_rA.SetZero();
    m_rB.SetZero();
    m_localCenterA.SetZero();
    m_localCenterB.SetZero();
    m_invMassA = m_invMassB = m_invIA = m_invIB = 0.0f;
}

void pvRopeJoint::InitVelocityConstraints(const pvSolverData& data) {
    m_indexA = m_bodyA->m_islandIndex;
    m_indexB = m_bodyB->m_islandIndex;
    m_localCenterA = m_bodyA->m_sweep.localCenter;
    m_localCenterB = m_bodyB->m_sweep.localCenter;
    m_invMassA = m_bodyA->m_invMass;
    m_invMassB = m_bodyB->m_invMass;
    m_invIA = m_bodyA->m_invI;
    m_invIB = m_bodyB->m_invI;

    pvVec2 cA = data.positions[m_indexA].c;
    float32 aA = data.positions[m_indexA].a;
    pvVec2 vA = data.velocities[m_indexA].v;
    float32 wA = data.velocities[m_indexA].w;

    pvVec2 cB = data.positions[m_indexB].c;
    float32 aB = data.positions[m_indexB].a;
    pvVec2 vB = data.velocities[m_indexB].v;
    float32 wB = data.velocities[m_indexB].w;

    pvRot qA(aA), qB(aB);

    m_rA = pvMul(qA, m_localAnchorA - m_localCenterA);
    m_rB = pvMul(qB, m_localAnchorB - m_localCenterB);
    // Points from anchor A to anchor B and is not yet of unit length.
    m_u = cB + m_rB - cA - m_rA;

    m_length = m_u.Length();

    float32 C = m_length - m_maxLength;
    // The state is only reported through GetLimitState; the velocity solve decides from m_length
    // itself. A rope at exactly its maximum length counts as inactive.
    if (C > 0.0f) {
        m_state = e_atUpperLimit;
    } else {
        m_state = e_inactiveLimit;
    }

    // Nearly coincident anchors give no reliable direction, and dividing by the length could blow
    // up. Zero direction and zero mass turn both solvers into no-ops for this step, and the early
    // return is harmless because the velocities have not been changed yet.
    if (m_length > pv_linearSlop) {
        m_u *= 1.0f / m_length;
    } else {
        m_u.SetZero();
        m_mass = 0.0f;
        m_impulse = 0.0f;
        return;
    }

    float32 crA = pvCross(m_rA, m_u);
    float32 crB = pvCross(m_rB, m_u);
    // Inverse effective mass along the rope: both linear parts plus the spin that a pull at each
    // anchor causes. It is 0 when neither body can respond, and the mass is then set to 0 instead
    // of dividing.
    float32 invMass = m_invMassA + m_invIA * crA * crA + m_invMassB + m_invIB * crB * crB;

    m_mass = invMass != 0.0f ? 1.0f / invMass : 0.0f;

    if (data.step.warmStarting) {
        // The stored pull is rescaled to the new step length and replayed even if the rope is now
        // slack; the velocity solve can then reduce it back to 0.
        m_impulse *= data.step.dtRatio;

        pvVec2 P = m_impulse * m_u;
        vA -= m_invMassA * P;
        wA -= m_invIA * pvCross(m_rA, P);
        vB += m_invMassB * P;
        wB += m_invIB * pvCross(m_rB, P);
    } else {
        m_impulse = 0.0f;
    }

    data.velocities[m_indexA].v = vA;
    data.velocities[m_indexA].w = wA;
    data.velocities[m_indexB].v = vB;
    data.velocities[m_indexB].w = wB;
}

void pvRopeJoint::SolveVelocityConstraints(const pvSolverData& data) {
    pvVec2 vA = data.velocities[m_indexA].v;
    float32 wA = data.velocities[m_indexA].w;
    pvVec2 vB = data.velocities[m_indexB].v;
    float32 wB = data.velocities[m_indexB].w;

    pvVec2 vpA = vA + pvCross(wA, m_rA);
    pvVec2 vpB = vB + pvCross(wB, m_rB);
    float32 C = m_length - m_maxLength;
    float32 Cdot = pvDot(m_u, vpB - vpA);

    if (C < 0.0f) {
        // Slack of 0.1 m at inv_dt 60 allows 6 m/s of separation. At 4 m/s Cdot becomes -2 and a
        // rope without stored impulse does not pull; at 8 m/s it becomes 2, and only that excess
        // is removed.
        Cdot += data.step.inv_dt * C;
    }

    float32 impulse = -m_mass * Cdot;
    float32 oldImpulse = m_impulse;
    // Clamping the sum and applying the difference lets a pass undo an earlier pull that was too
    // strong, without the total ever becoming a push.
    m_impulse = pvMin(0.0f, m_impulse + impulse);
    impulse = m_impulse - oldImpulse;

    pvVec2 P = impulse * m_u;
    vA -= m_invMassA * P;
    wA -= m_invIA * pvCross(m_rA, P);
    vB += m_invMassB * P;
    wB += m_invIB * pvCross(m_rB, P);

    data.velocities[m_indexA].v = vA;
    data.velocities[m_indexA].w = wA;
    data.velocities[m_indexB].v = vB;
    data.velocities[m_indexB].w = wB;
}

bool pvRopeJoint::SolvePositionConstraints(const pvSolverData& data) {
    pvVec2 cA = data.positions[m_indexA].c;
    float32 aA = data.positions[m_indexA].a;
    pvVec2 cB = data.positions[m_indexB].c;
    float32 aB = data.positions[m_indexB].a;

    pvRot qA(aA), qB(aB);

    pvVec2 rA = pvMul(qA, m_localAnchorA - m_localCenterA);
    pvVec2 rB = pvMul(qB, m_localAnchorB - m_localCenterB);
    pvVec2 u = cB + rB - cA - rA;

    float32 length = u.Normalize();
    float32 C = length - m_maxLength;

    // The lower bound leaves a slack rope alone, and the upper one limits how far a single pass
    // may move the bodies.
    C = pvClamp(C, 0.0f, pv_maxLinearCorrection);

    // Reuses the effective mass from the start of the step although direction and arms are
    // recomputed here, so the correction is approximate and repeated passes refine it.
    float32 impulse = -m_mass * C;
    pvVec2 P = impulse * u;

    cA -= m_invMassA * P;
    aA -= m_invIA * pvCross(rA, P);
    cB += m_invMassB * P;
    aB += m_invIB * pvCross(rB, P);

    data.positions[m_indexA].c = cA;
    data.positions[m_indexA].a = aA;
    data.positions[m_indexB].c = cB;
    data.positions[m_indexB].a = aB;

    // Judges the length measured before this pass's correction. A slack rope gives a negative
    // value and passes.
    return length - m_maxLength < pv_linearSlop;
}

pvVec2 pvRopeJoint::GetAnchorA() const {
    return m_bodyA->GetWorldPoint(m_localAnchorA);
}

pvVec2 pvRopeJoint::GetAnchorB() const {
    return m_bodyB->GetWorldPoint(m_localAnchorB);
}

// The impulse is never positive and the direction runs from A to B, so the force on body B points
// toward A.
pvVec2 pvRopeJoint::GetReactionForce(float32 inv_dt) const {
    pvVec2 F = (inv_dt * m_impulse) * m_u;
    return F;
}

float32 pvRopeJoint::GetReactionTorque(float32 inv_dt) const {
    PV_NOT_USED(inv_dt);
    return 0.0f;
}

// Writes C++ statements that rebuild the joint. Body numbers are taken from m_islandIndex and have
// to agree with the bodies array in the output.
void pvRopeJoint::Dump() {
    int32 indexA = m_bodyA->m_islandIndex;
    int32 indexB = m_bodyB->m_islandIndex;

    pvLog("  pvRopeJointDef jd;\n");
    pvLog("  jd.bodyA = bodies[%d];\n", indexA);
    pvLog("  jd.bodyB = bodies[%d];\n", indexB);
    pvLog("  jd.collideConnected = bool(%d);\n", m_collideConnected);
    pvLog("  jd.localAnchorA.Set(%.15lef, %.15lef);\n", m_localAnchorA.x, m_localAnchorA.y);
    pvLog("  jd.localAnchorB.Set(%.15lef, %.15lef);\n", m_localAnchorB.x, m_localAnchorB.y);
    pvLog("  jd.maxLength = %.15lef;\n", m_maxLength);
    pvLog("  joints[%d] = m_world->CreateJoint(&jd);\n", m_index);
}
