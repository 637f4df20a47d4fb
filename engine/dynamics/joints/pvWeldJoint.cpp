/*
 * Holds two bodies together at an anchor by correcting first their velocities and then their
 * positions. InitVelocityConstraints must run first in a step: it caches body indices, mass data,
 * arms and the inverted matrix that the two solve methods read. Velocity solving accumulates its
 * impulses in m_impulse, which survives into the next step as a starting guess and also feeds the
 * reaction getters. Both velocity methods branch on m_frequencyHz, so it must not change between
 * them, because the branch decides how m_mass is laid out.
 */
#include "dynamics/joints/pvWeldJoint.h"

#include "dynamics/pvBody.h"
#include "dynamics/pvTimeStep.h"

// Point rows Cdot1 = vB + cross(wB, rB) - vA - cross(wA, rA) and the angular row
// Cdot2 = wB - wA share the revolute joint's 3x3 matrix K. A frequency makes the angular
// row soft and splits the solve into the angular row followed by the 2x2 point block.

void pvWeldJointDef::Initialize(pvBody* bA, pvBody* bB, const pvVec2& anchor) {
    bodyA = bA;
    bodyB = bB;
    localAnchorA = bodyA->GetLocalPoint(anchor);
    localAnchorB = bodyB->GetLocalPoint(anchor);
    // The current relative angle becomes the rest pose, so a joint created right after this call
    // starts with no error.
    referenceAngle = bodyB->GetAngle() - bodyA->GetAngle();
}

// The zero impulse matters because the first warm start then applies nothing; the cached solver
// values are filled in by InitVelocityConstraints.
pvWeldJoint::pvWeldJoint(const pvWeldJointDef* def) : pvJoint(def) {
    m_localAnchorA = def->localAnchorA;
    m_localAnchorB = def->localAnchorB;
    m_referenceAngle = def->referenceAngle;
    m_frequencyHz = def->frequencyHz;
    m_dampingRatio = def->dampingRatio;

    m_impulse.SetZero();
    m_bias = 0.0f;
    m_gamma = 0.0f;

    m_indexA = m_indexB = 0;
    m_rA.SetZero();
    m_rB.SetZero();
    m_localCenterA.SetZero();
    m_localCenterB.SetZero();
    m_invMassA = m_invMassB = m_invIA = m_invIB = 0.0f;
    m_mass.SetZero();
}

namespace {

// Builds the symmetric matrix that maps an impulse (x, y, angular) to the change in relative
// velocity. With rA = (1, 0), rB = (-1, 0) and all inverse masses and inertias 1, the diagonal is
// 2, 4, 2 and the coupling terms cancel to 0. Unequal arms leave them non-zero, which ties the
// point rows to the angular row.
pvMat33 WeldMatrix(float32 mA, float32 mB, float32 iA, float32 iB, const pvVec2& rA, const pvVec2& rB) {
    pvMat33 K;
    K.ex.x = mA + mB + rA.y * rA.y * iA + rB.y * rB.y * iB;
    K.ey.x = -rA.y * rA.x * iA - rB.y * rB.x * iB;
    K.ez.x = -rA.y * iA - rB.y * iB;
    K.ex.y = K.ey.x;
    K.ey.y = mA + mB + rA.x * rA.x * iA + rB.x * rB.x * iB;
    K.ez.y = rA.x * iA + rB.x * iB;
    K.ex.z = K.ez.x;
    K.ey.z = K.ez.y;
    K.ez.z = iA + iB;
    return K;
}

}  // namespace

void pvWeldJoint::InitVelocityConstraints(const pvSolverData& data) {
    m_indexA = m_bodyA->m_islandIndex;
    m_indexB = m_bodyB->m_islandIndex;
    m_localCenterA = m_bodyA->m_sweep.localCenter;
    m_localCenterB = m_bodyB->m_sweep.localCenter;
    m_invMassA = m_bodyA->m_invMass;
    m_invMassB = m_bodyB->m_invMass;
    m_invIA = m_bodyA->m_invI;
    m_invIB = m_bodyB->m_invI;

    float32 aA = data.positions[m_indexA].a;
    pvVec2 vA = data.velocities[m_indexA].v;
    float32 wA = data.velocities[m_indexA].w;

    float32 aB = data.positions[m_indexB].a;
    pvVec2 vB = data.velocities[m_indexB].v;
    float32 wB = data.velocities[m_indexB].w;

    pvRot qA(aA), qB(aB);

    // Arms run from the centre of mass, not the body origin, because the velocities and positions
    // being solved belong to the centre.
    m_rA = pvMul(qA, m_localAnchorA - m_localCenterA);
    m_rB = pvMul(qB, m_localAnchorB - m_localCenterB);

    float32 mA = m_invMassA, mB = m_invMassB;
    float32 iA = m_invIA, iB = m_invIB;

    pvMat33 K = WeldMatrix(mA, mB, iA, iB, m_rA, m_rB);

    if (m_frequencyHz > 0.0f) {
        // Only the 2x2 point block is inverted here; ez.z of the same matrix is set below to the
        // soft angular mass.
        K.GetInverse22(&m_mass);

        float32 invM = iA + iB;
        float32 m = invM > 0.0f ? 1.0f / invM : 0.0f;

        // The angle is not wrapped, so a full extra turn counts as an error of 2 pi and the spring
        // unwinds it.
        float32 C = aB - aA - m_referenceAngle;

        float32 omega = 2.0f * pv_pi * m_frequencyHz;
        // Damping and stiffness are scaled by the effective inertia m, so the frequency keeps its
        // meaning whatever the bodies weigh. With m = 1, omega = 10, damping ratio 0.5, h = 0.01
        // and C = 0.1, d is 10 and k is 100, which gives m_gamma = 1 / 0.11 = 9.09, m_bias = 0.909
        // and a soft mass of 1 / 10.09.
        float32 d = 2.0f * m * m_dampingRatio * omega;
        float32 k = m * omega * omega;

        float32 h = data.step.dt;
        m_gamma = h * (d + h * k);
        // A zero sum, as when neither body can rotate, leaves gamma and bias at 0 instead of
        // dividing by zero.
        m_gamma = m_gamma != 0.0f ? 1.0f / m_gamma : 0.0f;
        m_bias = C * h * k * m_gamma;

        invM += m_gamma;
        m_mass.ez.z = invM != 0.0f ? 1.0f / invM : 0.0f;
    } else {
        K.GetSymInverse33(&m_mass);
        m_gamma = 0.0f;
        m_bias = 0.0f;
    }

    if (data.step.warmStarting) {
        // The stored impulse belongs to the previous step, so it is rescaled for a change in step
        // length before being applied again.
        m_impulse *= data.step.dtRatio;

        pvVec2 P(m_impulse.x, m_impulse.y);

        vA -= mA * P;
        wA -= iA * (pvCross(m_rA, P) + m_impulse.z);

        vB += mB * P;
        wB += iB * (pvCross(m_rB, P) + m_impulse.z);
    } else {
        m_impulse.SetZero();
    }

    data.velocities[m_indexA].v = vA;
    data.velocities[m_indexA].w = wA;
    data.velocities[m_indexB].v = vB;
    data.velocities[m_indexB].w = wB;
}

void pvWeldJoint::SolveVelocityConstraints(const pvSolverData& data) {
    pvVec2 vA = data.velocities[m_indexA].v;
    float32 wA = data.velocities[m_indexA].w;
    pvVec2 vB = data.velocities[m_indexB].v;
    float32 wB = data.velocities[m_indexB].w;

    float32 mA = m_invMassA, mB = m_invMassB;
    float32 iA = m_invIA, iB = m_invIB;

    if (m_frequencyHz > 0.0f) {
        float32 Cdot2 = wB - wA;

        // The gamma term uses the impulse accumulated so far, not just this iteration's, so
        // repeated iterations converge on the spring's impulse instead of adding it again each
        // time.
        float32 impulse2 = -m_mass.ez.z * (Cdot2 + m_bias + m_gamma * m_impulse.z);
        m_impulse.z += impulse2;

        wA -= iA * impulse2;
        wB += iB * impulse2;

        // This must be computed after the angular impulse has changed wA and wB; solving the point
        // block last lets it remove the anchor velocity that the spring impulse caused.
        pvVec2 Cdot1 = vB + pvCross(wB, m_rB) - vA - pvCross(wA, m_rA);

        pvVec2 impulse1 = -pvMul22(m_mass, Cdot1);
        m_impulse.x += impulse1.x;
        m_impulse.y += impulse1.y;

        pvVec2 P = impulse1;

        vA -= mA * P;
        wA -= iA * pvCross(m_rA, P);

        vB += mB * P;
        wB += iB * pvCross(m_rB, P);
    } else {
        pvVec2 Cdot1 = vB + pvCross(wB, m_rB) - vA - pvCross(wA, m_rA);
        float32 Cdot2 = wB - wA;
        pvVec3 Cdot(Cdot1.x, Cdot1.y, Cdot2);

        pvVec3 impulse = -pvMul(m_mass, Cdot);
        // The sum is not clamped, since a weld may push or pull in either direction.
        m_impulse += impulse;

        pvVec2 P(impulse.x, impulse.y);

        vA -= mA * P;
        wA -= iA * (pvCross(m_rA, P) + impulse.z);

        vB += mB * P;
        wB += iB * (pvCross(m_rB, P) + impulse.z);
    }

    data.velocities[m_indexA].v = vA;
    data.velocities[m_indexA].w = wA;
    data.velocities[m_indexB].v = vB;
    data.velocities[m_indexB].w = wB;
}

// Corrects positions directly, rebuilding arms and matrix from the current angles because earlier
// iterations may have moved the bodies. Indices, local centres and inverse masses still come from
// InitVelocityConstraints.
bool pvWeldJoint::SolvePositionConstraints(const pvSolverData& data) {
    pvVec2 cA = data.positions[m_indexA].c;
    float32 aA = data.positions[m_indexA].a;
    pvVec2 cB = data.positions[m_indexB].c;
    float32 aB = data.positions[m_indexB].a;

    pvRot qA(aA), qB(aB);

    float32 mA = m_invMassA, mB = m_invMassB;
    float32 iA = m_invIA, iB = m_invIB;

    pvVec2 rA = pvMul(qA, m_localAnchorA - m_localCenterA);
    pvVec2 rB = pvMul(qB, m_localAnchorB - m_localCenterB);

    float32 positionError, angularError;

    pvMat33 K = WeldMatrix(mA, mB, iA, iB, rA, rB);

    if (m_frequencyHz > 0.0f) {
        pvVec2 C1 = cB + rB - cA - rA;

        positionError = C1.Length();
        // The spring is allowed to deflect, so its angle is neither corrected here nor counted as
        // an error that would prevent convergence.
        angularError = 0.0f;

        pvVec2 P = -K.Solve22(C1);

        cA -= mA * P;
        aA -= iA * pvCross(rA, P);

        cB += mB * P;
        aB += iB * pvCross(rB, P);
    } else {
        pvVec2 C1 = cB + rB - cA - rA;
        float32 C2 = aB - aA - m_referenceAngle;

        positionError = C1.Length();
        angularError = pvAbs(C2);

        pvVec3 C(C1.x, C1.y, C2);

        pvVec3 impulse = -K.Solve33(C);
        pvVec2 P(impulse.x, impulse.y);

        cA -= mA * P;
        aA -= iA * (pvCross(rA, P) + impulse.z);

        cB += mB * P;
        aB += iB * (pvCross(rB, P) + impulse.z);
    }

    data.positions[m_indexA].c = cA;
    data.positions[m_indexA].a = aA;
    data.positions[m_indexB].c = cB;
    data.positions[m_indexB].a = aB;

    // Both errors were measured before this correction, so true means the pose was already within
    // tolerance on entry.
    return positionError <= pv_linearSlop && angularError <= pv_angularSlop;
}

pvVec2 pvWeldJoint::GetAnchorA() const {
    return m_bodyA->GetWorldPoint(m_localAnchorA);
}

pvVec2 pvWeldJoint::GetAnchorB() const {
    return m_bodyB->GetWorldPoint(m_localAnchorB);
}

pvVec2 pvWeldJoint::GetReactionForce(float32 inv_dt) const {
    pvVec2 P(m_impulse.x, m_impulse.y);
    return inv_dt * P;
}

float32 pvWeldJoint::GetReactionTorque(float32 inv_dt) const {
    return inv_dt * m_impulse.z;
}

// Prints C++ code that recreates the joint. In the format, %.15le is the conversion and the f
// after it is printed literally as a float suffix.
void pvWeldJoint::Dump() {
    int32 indexA = m_bodyA->m_islandIndex;
    int32 indexB = m_bodyB->m_islandIndex;

    pvLog("  pvWeldJointDef jd;\n");
    pvLog("  jd.bodyA = bodies[%d];\n", indexA);
    pvLog("  jd.bodyB = bodies[%d];\n", indexB);
    pvLog("  jd.collideConnected = bool(%d);\n", m_collideConnected);
    pvLog("  jd.localAnchorA.Set(%.15lef, %.15lef);\n", m_localAnchorA.x, m_localAnchorA.y);
    pvLog("  jd.localAnchorB.Set(%.15lef, %.15lef);\n", m_localAnchorB.x, m_localAnchorB.y);
    pvLog("  jd.referenceAngle = %.15lef;\n", m_referenceAngle);
    pvLog("  jd.frequencyHz = %.15lef;\n", m_frequencyHz);
    pvLog("  jd.dampingRatio = %.15lef;\n", m_dampingRatio);
    pvLog("  joints[%d] = m_world->CreateJoint(&jd);\n", m_index);
}
