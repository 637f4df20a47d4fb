/*
 * Brakes the relative motion of two bodies at an anchor, with separate limits for sliding and
 * turning. A step starts with InitVelocityConstraints, which caches indices, lever arms and masses
 * and reapplies the stored impulses. SolveVelocityConstraints then relies on that cache and can
 * run repeatedly, reading and writing the shared velocity array. The accumulated impulses live in
 * the joint, so they carry over between iterations and steps, and the reaction getters report
 * them.
 */
#include "dynamics/joints/pvFrictionJoint.h"

#include "dynamics/pvBody.h"
#include "dynamics/pvTimeStep.h"

// Angular row Cdot = wB - wA, clamped to dt * maxTorque; linear point rows
// Cdot = vB + cross(wB, rB) - vA - cross(wA, rA), clamped as a vector to dt * maxForce.

void pvFrictionJointDef::Initialize(pvBody* bA, pvBody* bB, const pvVec2& anchor) {
    // The force and torque limits are not touched here. The definition's constructor leaves both
    // at zero, which clamps all friction away, so the caller must set them.
    bodyA = bA;
    bodyB = bB;
    localAnchorA = bodyA->GetLocalPoint(anchor);
    localAnchorB = bodyB->GetLocalPoint(anchor);
}

pvFrictionJoint::pvFrictionJoint(const pvFrictionJointDef* def) : pvJoint(def) {
    m_localAnchorA = def->localAnchorA;
    m_localAnchorB = def->localAnchorB;

    m_linearImpulse.SetZero();
    m_angularImpulse = 0.0f;

    m_maxForce = def->maxForce;
    m_maxTorque = def->maxTorque;

    m_indexA = m_indexB = 0;
    m_rA.SetZero();
    m_rB.SetZero();
    m_localCenterA.SetZero();
    m_localCenterB.SetZero();
    m_invMassA = m_invMassB = m_invIA = m_invIB = 0.0f;
    m_linearMass.SetZero();
    m_angularMass = 0.0f;
}

void pvFrictionJoint::InitVelocityConstraints(const pvSolverData& data) {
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

    m_rA = pvMul(qA, m_localAnchorA - m_localCenterA);
    m_rB = pvMul(qB, m_localAnchorB - m_localCenterB);

    float32 mA = m_invMassA, mB = m_invMassB;
    float32 iA = m_invIA, iB = m_invIB;

    // K maps an impulse at the anchor to the change in relative point velocity. With mA = mB = 1,
    // iA = 0.5, rA = (1, 0) and rB = (0, 0), K is diagonal with 2 and 2.5: a push across the arm
    // also turns body A.
    pvMat22 K;
    K.ex.x = mA + mB + iA * m_rA.y * m_rA.y + iB * m_rB.y * m_rB.y;
    K.ex.y = -iA * m_rA.x * m_rA.y - iB * m_rB.x * m_rB.y;
    K.ey.x = K.ex.y;
    K.ey.y = mA + mB + iA * m_rA.x * m_rA.x + iB * m_rB.x * m_rB.x;

    m_linearMass = K.GetInverse();

    m_angularMass = iA + iB;
    // When neither body can rotate the sum is zero and stays zero, which avoids the division and
    // makes the angular row do nothing.
    if (m_angularMass > 0.0f) {
        m_angularMass = 1.0f / m_angularMass;
    }

    if (data.step.warmStarting) {
        // An impulse is force times step length, so the stored values are rescaled before they
        // serve as the starting guess for this step.
        m_linearImpulse *= data.step.dtRatio;
        m_angularImpulse *= data.step.dtRatio;

        pvVec2 P = m_linearImpulse;
        vA -= mA * P;
        wA -= iA * (pvCross(m_rA, P) + m_angularImpulse);
        vB += mB * P;
        wB += iB * (pvCross(m_rB, P) + m_angularImpulse);
    } else {
        m_linearImpulse.SetZero();
        m_angularImpulse = 0.0f;
    }

    data.velocities[m_indexA].v = vA;
    data.velocities[m_indexA].w = wA;
    data.velocities[m_indexB].v = vB;
    data.velocities[m_indexB].w = wB;
}

void pvFrictionJoint::SolveVelocityConstraints(const pvSolverData& data) {
    pvVec2 vA = data.velocities[m_indexA].v;
    float32 wA = data.velocities[m_indexA].w;
    pvVec2 vB = data.velocities[m_indexB].v;
    float32 wB = data.velocities[m_indexB].w;

    float32 mA = m_invMassA, mB = m_invMassB;
    float32 iA = m_invIA, iB = m_invIB;

    float32 h = data.step.dt;

    // Angular friction.
    {
        // The angular row runs first, so the linear row below already sees the corrected wA and
        // wB.
        float32 Cdot = wB - wA;
        float32 impulse = -m_angularMass * Cdot;

        float32 oldImpulse = m_angularImpulse;
        // The limit applies to the accumulated impulse, not to one iteration's share. With dt =
        // 1/60 and maxTorque = 6 the bound is 0.1: a stored 0.08 plus a new 0.05 is clamped to
        // 0.1, and only 0.02 is applied.
        float32 maxImpulse = h * m_maxTorque;
        m_angularImpulse = pvClamp(m_angularImpulse + impulse, -maxImpulse, maxImpulse);
        impulse = m_angularImpulse - oldImpulse;

        wA -= iA * impulse;
        wB += iB * impulse;
    }

    // Linear friction.
    {
        pvVec2 Cdot = vB + pvCross(wB, m_rB) - vA - pvCross(wA, m_rA);

        pvVec2 impulse = -pvMul(m_linearMass, Cdot);
        pvVec2 oldImpulse = m_linearImpulse;
        m_linearImpulse += impulse;

        float32 maxImpulse = h * m_maxForce;

        // Scaling the whole vector keeps its direction and makes the limit equal in all
        // directions, which clamping x and y separately would not. With a bound of 5, (6, 8) has
        // length 10 and becomes (3, 4).
        if (m_linearImpulse.LengthSquared() > maxImpulse * maxImpulse) {
            m_linearImpulse.Normalize();
            m_linearImpulse *= maxImpulse;
        }

        // Only the difference is applied, since the old total is already contained in the
        // velocities.
        impulse = m_linearImpulse - oldImpulse;

        vA -= mA * impulse;
        wA -= iA * pvCross(m_rA, impulse);

        vB += mB * impulse;
        wB += iB * pvCross(m_rB, impulse);
    }

    data.velocities[m_indexA].v = vA;
    data.velocities[m_indexA].w = wA;
    data.velocities[m_indexB].v = vB;
    data.velocities[m_indexB].w = wB;
}

bool pvFrictionJoint::SolvePositionConstraints(const pvSolverData& data) {
    // Friction acts on velocities alone, so there is no position error to correct.
    PV_NOT_USED(data);
    return true;
}

pvVec2 pvFrictionJoint::GetAnchorA() const {
    return m_bodyA->GetWorldPoint(m_localAnchorA);
}

pvVec2 pvFrictionJoint::GetAnchorB() const {
    return m_bodyB->GetWorldPoint(m_localAnchorB);
}

pvVec2 pvFrictionJoint::GetReactionForce(float32 inv_dt) const {
    return inv_dt * m_linearImpulse;
}

float32 pvFrictionJoint::GetReactionTorque(float32 inv_dt) const {
    return inv_dt * m_angularImpulse;
}

void pvFrictionJoint::Dump() {
    // The island index is printed as the position in bodies[], so the output is right only while
    // that field numbers the bodies in the same way.
    int32 indexA = m_bodyA->m_islandIndex;
    int32 indexB = m_bodyB->m_islandIndex;

    pvLog("  pvFrictionJointDef jd;\n");
    pvLog("  jd.bodyA = bodies[%d];\n", indexA);
    pvLog("  jd.bodyB = bodies[%d];\n", indexB);
    pvLog("  jd.collideConnected = bool(%d);\n", m_collideConnected);
    pvLog("  jd.localAnchorA.Set(%.15lef, %.15lef);\n", m_localAnchorA.x, m_localAnchorA.y);
    pvLog("  jd.localAnchorB.Set(%.15lef, %.15lef);\n", m_localAnchorB.x, m_localAnchorB.y);
    pvLog("  jd.maxForce = %.15lef;\n", m_maxForce);
    pvLog("  jd.maxTorque = %.15lef;\n", m_maxTorque);
    pvLog("  joints[%d] = m_world->CreateJoint(&jd);\n", m_index);
}
