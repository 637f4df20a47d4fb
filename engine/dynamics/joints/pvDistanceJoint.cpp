/*
 * Holds two anchors at a set distance by applying impulses along the line between them, rigidly or
 * as a damped spring. In each step InitVelocityConstraints has to run first: it caches the island
 * indices, masses, arms, direction and effective mass that both solve methods read. The velocity
 * iterations then add to m_impulse, which survives into the next step as its warm start. Position
 * iterations correct a rigid joint's remaining error directly on the positions and leave m_impulse
 * alone. Bodies are read from and written back to the solver's shared arrays.
 */
#include "dynamics/joints/pvDistanceJoint.h"

#include "dynamics/pvBody.h"
#include "dynamics/pvTimeStep.h"

// One row along the unit direction u from anchor A to anchor B:
// Cdot = dot(u, vB + cross(wB, rB) - vA - cross(wA, rA)); J = [-u, -cross(rA, u), u, cross(rB, u)].
// A frequency turns the row into a damped spring through the soft-constraint gamma and bias.

void pvDistanceJointDef::Initialize(pvBody* bA, pvBody* bB, const pvVec2& anchorA, const pvVec2& anchorB) {
    bodyA = bA;
    bodyB = bB;
    localAnchorA = bodyA->GetLocalPoint(anchorA);
    localAnchorB = bodyB->GetLocalPoint(anchorB);
    // The length is measured between the world anchors as given, so the joint starts without error
    // at the bodies' present pose.
    pvVec2 d = anchorB - anchorA;
    length = d.Length();
}

pvDistanceJoint::pvDistanceJoint(const pvDistanceJointDef* def) : pvJoint(def) {
    m_localAnchorA = def->localAnchorA;
    m_localAnchorB = def->localAnchorB;
    m_length = def->length;
    m_frequencyHz = def->frequencyHz;
    m_dampingRatio = def->dampingRatio;
    // A zero impulse makes the first warm start apply nothing.
    m_impulse = 0.0f;
    m_gamma = 0.0f;
    m_bias = 0.0f;

    m_indexA = m_indexB = 0;
    m_u.SetZero();
    m_rA.SetZero();
    m_rB.SetZero();
    m_localCenterA.SetZero();
    m_localCenterB.SetZero();
    m_invMassA = m_invMassB = m_invIA = m_invIB = 0.0f;
    m_mass = 0.0f;
}

void pvDistanceJoint::InitVelocityConstraints(const pvSolverData& data) {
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

    // The arms start at the centres of mass, because the solver's positions are those centres and
    // not the body origins.
    m_rA = pvMul(qA, m_localAnchorA - m_localCenterA);
    m_rB = pvMul(qB, m_localAnchorB - m_localCenterB);
    m_u = cB + m_rB - cA - m_rA;

    float32 length = m_u.Length();
    // Dividing by a tiny length would give an unreliable direction. With a zero direction, every
    // velocity impulse of this step has no effect on the bodies.
    if (length > pv_linearSlop) {
        m_u *= 1.0f / length;
    } else {
        m_u.Set(0.0f, 0.0f);
    }

    float32 crAu = pvCross(m_rA, m_u);
    float32 crBu = pvCross(m_rB, m_u);
    // Inverse mass felt along the direction. With two bodies of inverse mass 1 and arms parallel
    // to it, the sum is 2 and m_mass is 0.5; if nothing can move, both are 0.
    float32 invMass = m_invMassA + m_invIA * crAu * crAu + m_invMassB + m_invIB * crBu * crBu;

    m_mass = invMass != 0.0f ? 1.0f / invMass : 0.0f;

    if (m_frequencyHz > 0.0f) {
        float32 C = length - m_length;

        float32 omega = 2.0f * pv_pi * m_frequencyHz;
        // Damping and stiffness are scaled by the rigid effective mass, so this must come before
        // m_mass is softened below.
        float32 d = 2.0f * m_mass * m_dampingRatio * omega;
        float32 k = m_mass * omega * omega;

        float32 h = data.step.dt;
        // For m_mass 1, omega 10, damping ratio 0.1 and h 0.01: d is 2, k is 100, the product is
        // 0.03 and gamma becomes about 33.3. An error C of 0.1 then gives a bias of about 3.33.
        m_gamma = h * (d + h * k);
        m_gamma = m_gamma != 0.0f ? 1.0f / m_gamma : 0.0f;
        m_bias = C * h * k * m_gamma;

        invMass += m_gamma;
        m_mass = invMass != 0.0f ? 1.0f / invMass : 0.0f;
    } else {
        m_gamma = 0.0f;
        m_bias = 0.0f;
    }

    if (data.step.warmStarting) {
        m_impulse *= data.step.dtRatio;

        pvVec2 P = m_impulse * m_u;
        vA -= m_invMassA * P;
        wA -= m_invIA * pvCross(m_rA, P);
        vB += m_invMassB * P;
        wB += m_invIB * pvCross(m_rB, P);
    } else {
        // The accumulated value must be cleared, not just left unapplied, since the velocity solve
        // feeds it back through gamma.
        m_impulse = 0.0f;
    }

    data.velocities[m_indexA].v = vA;
    data.velocities[m_indexA].w = wA;
    data.velocities[m_indexB].v = vB;
    data.velocities[m_indexB].w = wB;
}

void pvDistanceJoint::SolveVelocityConstraints(const pvSolverData& data) {
    pvVec2 vA = data.velocities[m_indexA].v;
    float32 wA = data.velocities[m_indexA].w;
    pvVec2 vB = data.velocities[m_indexB].v;
    float32 wB = data.velocities[m_indexB].w;

    pvVec2 vpA = vA + pvCross(wA, m_rA);
    pvVec2 vpB = vB + pvCross(wB, m_rB);
    float32 Cdot = pvDot(m_u, vpB - vpA);

    // The gamma term uses the total impulse so far, which lets the spring yield in proportion to
    // its load. No clamp follows, so the joint can push as well as pull. Rigid example: m_mass 0.5
    // and Cdot 2 give -1, which removes the separating speed.
    float32 impulse = -m_mass * (Cdot + m_bias + m_gamma * m_impulse);
    m_impulse += impulse;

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

bool pvDistanceJoint::SolvePositionConstraints(const pvSolverData& data) {
    if (m_frequencyHz > 0.0f) {
        // A spring is corrected only through its velocity bias.
        return true;
    }

    pvVec2 cA = data.positions[m_indexA].c;
    float32 aA = data.positions[m_indexA].a;
    pvVec2 cB = data.positions[m_indexB].c;
    float32 aB = data.positions[m_indexB].a;

    pvRot qA(aA), qB(aB);

    // Arms and direction are computed afresh because earlier corrections may have moved the bodies
    // since the step was set up; m_mass is still the one from the set-up.
    pvVec2 rA = pvMul(qA, m_localAnchorA - m_localCenterA);
    pvVec2 rB = pvMul(qB, m_localAnchorB - m_localCenterB);
    pvVec2 u = cB + rB - cA - rA;

    float32 length = u.Normalize();
    float32 C = length - m_length;
    // Limits how far one iteration can move the bodies; a larger error is worked off over several
    // iterations.
    C = pvClamp(C, -pv_maxLinearCorrection, pv_maxLinearCorrection);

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

    // Judges the error found before this correction, so a joint that was just fixed reports
    // success only on a later pass.
    return pvAbs(C) < pv_linearSlop;
}

pvVec2 pvDistanceJoint::GetAnchorA() const {
    return m_bodyA->GetWorldPoint(m_localAnchorA);
}

pvVec2 pvDistanceJoint::GetAnchorB() const {
    return m_bodyB->GetWorldPoint(m_localAnchorB);
}

pvVec2 pvDistanceJoint::GetReactionForce(float32 inv_dt) const {
    // A positive impulse pushes B away from A, so this is the force on B.
    return (inv_dt * m_impulse) * m_u;
}

float32 pvDistanceJoint::GetReactionTorque(float32 inv_dt) const {
    PV_NOT_USED(inv_dt);
    return 0.0f;
}

void pvDistanceJoint::Dump() {
    // Island indices serve as subscripts of the printed bodies array, so they must match the
    // numbering used there.
    int32 indexA = m_bodyA->m_islandIndex;
    int32 indexB = m_bodyB->m_islandIndex;

    pvLog("  pvDistanceJointDef jd;\n");
    pvLog("  jd.bodyA = bodies[%d];\n", indexA);
    pvLog("  jd.bodyB = bodies[%d];\n", indexB);
    pvLog("  jd.collideConnected = bool(%d);\n", m_collideConnected);
    // The format is %.15le followed by a literal f, so 1 prints as 1.000000000000000e+00f, a valid
    // float literal.
    pvLog("  jd.localAnchorA.Set(%.15lef, %.15lef);\n", m_localAnchorA.x, m_localAnchorA.y);
    pvLog("  jd.localAnchorB.Set(%.15lef, %.15lef);\n", m_localAnchorB.x, m_localAnchorB.y);
    pvLog("  jd.length = %.15lef;\n", m_length);
    pvLog("  jd.frequencyHz = %.15lef;\n", m_frequencyHz);
    pvLog("  jd.dampingRatio = %.15lef;\n", m_dampingRatio);
    pvLog("  joints[%d] = m_world->CreateJoint(&jd);\n", m_index);
}
