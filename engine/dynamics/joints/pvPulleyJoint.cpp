/*
 * Ties two bodies together over two fixed world points, so that one side can lengthen only as the
 * other shortens, scaled by the ratio. InitVelocityConstraints finds the unit direction of each
 * side and a single effective mass, then applies last step's impulse; SolveVelocityConstraints
 * reuses these, so it must come later in the step. SolvePositionConstraints takes indices, masses
 * and local centres from the same cache but measures the lengths afresh. One scalar, m_impulse,
 * describes the load on both sides.
 */
#include "dynamics/joints/pvPulleyJoint.h"

#include "dynamics/pvBody.h"
#include "dynamics/pvTimeStep.h"

// Constraint: lengthA + ratio * lengthB = constant, with
// Cdot = -dot(uA, vpA) - ratio * dot(uB, vpB) for the unit directions from each ground anchor.

namespace {

// Sides closer to their wheel than this have no usable direction: ten linear slops.
const float32 kMinSideLength = 10.0f * pv_linearSlop;

// Normalises in place from a length the caller measured beforehand. A zeroed direction means that
// side gets no impulse, and it avoids dividing by a tiny length.
void SideDirection(pvVec2* u, float32 length) {
    if (length > kMinSideLength) {
        *u *= 1.0f / length;
    } else {
        u->SetZero();
    }
}

}  // namespace

void pvPulleyJointDef::Initialize(pvBody* bA, pvBody* bB, const pvVec2& groundA, const pvVec2& groundB,
                                  const pvVec2& anchorA, const pvVec2& anchorB, float32 r) {
    bodyA = bA;
    bodyB = bB;
    groundAnchorA = groundA;
    groundAnchorB = groundB;
    localAnchorA = bodyA->GetLocalPoint(anchorA);
    localAnchorB = bodyB->GetLocalPoint(anchorB);
    pvVec2 dA = anchorA - groundA;
    // The lengths are taken from the world anchors as given, so the joint starts with no error if
    // the bodies are not moved before it is created.
    lengthA = dA.Length();
    pvVec2 dB = anchorB - groundB;
    lengthB = dB.Length();
    ratio = r;
}

pvPulleyJoint::pvPulleyJoint(const pvPulleyJointDef* def) : pvJoint(def) {
    m_groundAnchorA = def->groundAnchorA;
    m_groundAnchorB = def->groundAnchorB;
    m_localAnchorA = def->localAnchorA;
    m_localAnchorB = def->localAnchorB;

    m_lengthA = def->lengthA;
    m_lengthB = def->lengthB;

    m_ratio = def->ratio;
    // The solver works from this total, not from the two lengths. With lengths 3 and 4 and a ratio
    // of 2 it is 11, so if side A grows to 4, side B must shrink to 3.5.
    m_constant = def->lengthA + m_ratio * def->lengthB;

    m_impulse = 0.0f;

    m_indexA = m_indexB = 0;
    m_uA.SetZero();
    m_uB.SetZero();
    m_rA.SetZero();
    m_rB.SetZero();
    m_localCenterA.SetZero();
    m_localCenterB.SetZero();
    m_invMassA = m_invMassB = m_invIA = m_invIB = 0.0f;
    m_mass = 0.0f;
}

void pvPulleyJoint::InitVelocityConstraints(const pvSolverData& data) {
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

    // Points from the ground anchor to the body's anchor, so a positive speed along it means the
    // side is getting longer.
    m_uA = cA + m_rA - m_groundAnchorA;
    m_uB = cB + m_rB - m_groundAnchorB;

    SideDirection(&m_uA, m_uA.Length());
    SideDirection(&m_uB, m_uB.Length());

    float32 ruA = pvCross(m_rA, m_uA);
    float32 ruB = pvCross(m_rB, m_uB);

    float32 mA = m_invMassA + m_invIA * ruA * ruA;
    float32 mB = m_invMassB + m_invIB * ruB * ruB;

    // B's share is weighted by the ratio squared: once because its speed counts ratio times in
    // Cdot, once because its impulse is ratio times larger. A side with a zeroed direction still
    // adds its inverse mass.
    m_mass = mA + m_ratio * m_ratio * mB;
    // Two bodies that cannot move give 0, which is kept so that the impulse becomes 0 as well.
    if (m_mass > 0.0f) {
        m_mass = 1.0f / m_mass;
    }

    if (data.step.warmStarting) {
        m_impulse *= data.step.dtRatio;

        // Both impulses point back towards the ground anchors when m_impulse is positive, B's
        // being ratio times as large.
        pvVec2 PA = -(m_impulse)*m_uA;
        pvVec2 PB = (-m_ratio * m_impulse) * m_uB;

        vA += m_invMassA * PA;
        wA += m_invIA * pvCross(m_rA, PA);
        vB += m_invMassB * PB;
        wB += m_invIB * pvCross(m_rB, PB);
    } else {
        m_impulse = 0.0f;
    }

    data.velocities[m_indexA].v = vA;
    data.velocities[m_indexA].w = wA;
    data.velocities[m_indexB].v = vB;
    data.velocities[m_indexB].w = wB;
}

void pvPulleyJoint::SolveVelocityConstraints(const pvSolverData& data) {
    pvVec2 vA = data.velocities[m_indexA].v;
    float32 wA = data.velocities[m_indexA].w;
    pvVec2 vB = data.velocities[m_indexB].v;
    float32 wB = data.velocities[m_indexB].w;

    pvVec2 vpA = vA + pvCross(wA, m_rA);
    pvVec2 vpB = vB + pvCross(wB, m_rB);

    float32 Cdot = -pvDot(m_uA, vpA) - m_ratio * pvDot(m_uB, vpB);
    // With inverse masses of 1, no rotation and a ratio of 2, m_mass is 0.2. If A moves out at 5
    // and B rests, Cdot is -5 and the impulse 1, so A slows to 4, B is pulled in at 2, and Cdot
    // becomes -4 + 4 = 0.
    float32 impulse = -m_mass * Cdot;
    // The total is not clamped, so the joint resists the combined length shrinking as well as
    // growing.
    m_impulse += impulse;

    pvVec2 PA = -impulse * m_uA;
    pvVec2 PB = (-m_ratio * impulse) * m_uB;
    vA += m_invMassA * PA;
    wA += m_invIA * pvCross(m_rA, PA);
    vB += m_invMassB * PB;
    wB += m_invIB * pvCross(m_rB, PB);

    data.velocities[m_indexA].v = vA;
    data.velocities[m_indexA].w = wA;
    data.velocities[m_indexB].v = vB;
    data.velocities[m_indexB].w = wB;
}

bool pvPulleyJoint::SolvePositionConstraints(const pvSolverData& data) {
    pvVec2 cA = data.positions[m_indexA].c;
    float32 aA = data.positions[m_indexA].a;
    pvVec2 cB = data.positions[m_indexB].c;
    float32 aB = data.positions[m_indexB].a;

    pvRot qA(aA), qB(aB);

    pvVec2 rA = pvMul(qA, m_localAnchorA - m_localCenterA);
    pvVec2 rB = pvMul(qB, m_localAnchorB - m_localCenterB);

    pvVec2 uA = cA + rA - m_groundAnchorA;
    pvVec2 uB = cB + rB - m_groundAnchorB;

    // Lengths must be read before SideDirection overwrites the vectors with unit or zero ones.
    // They count in C even when a side is too short to have a direction.
    float32 lengthA = uA.Length();
    float32 lengthB = uB.Length();

    SideDirection(&uA, lengthA);
    SideDirection(&uB, lengthB);

    float32 ruA = pvCross(rA, uA);
    float32 ruB = pvCross(rB, uB);

    float32 mA = m_invMassA + m_invIA * ruA * ruA;
    float32 mB = m_invMassB + m_invIB * ruB * ruB;

    float32 mass = mA + m_ratio * m_ratio * mB;
    if (mass > 0.0f) {
        mass = 1.0f / mass;
    }

    // Positive when the sides are too short in total, negative when too long. A negative C gives a
    // positive impulse, which pulls both anchors in.
    float32 C = m_constant - lengthA - m_ratio * lengthB;
    float32 linearError = pvAbs(C);

    float32 impulse = -mass * C;

    pvVec2 PA = -impulse * uA;
    pvVec2 PB = (-m_ratio * impulse) * uB;

    // Moves the positions directly and leaves m_impulse alone, so this correction is not warm
    // started.
    cA += m_invMassA * PA;
    aA += m_invIA * pvCross(rA, PA);
    cB += m_invMassB * PB;
    aB += m_invIB * pvCross(rB, PB);

    data.positions[m_indexA].c = cA;
    data.positions[m_indexA].a = aA;
    data.positions[m_indexB].c = cB;
    data.positions[m_indexB].a = aB;

    // Judges the error found before this correction, so at least one more call is needed to
    // confirm a large fix.
    return linearError < pv_linearSlop;
}

pvVec2 pvPulleyJoint::GetAnchorA() const {
    return m_bodyA->GetWorldPoint(m_localAnchorA);
}

pvVec2 pvPulleyJoint::GetAnchorB() const {
    return m_bodyB->GetWorldPoint(m_localAnchorB);
}

pvVec2 pvPulleyJoint::GetReactionForce(float32 inv_dt) const {
    return (inv_dt * m_impulse) * m_uB;
}

float32 pvPulleyJoint::GetReactionTorque(float32 inv_dt) const {
    PV_NOT_USED(inv_dt);
    return 0.0f;
}

float32 pvPulleyJoint::GetCurrentLengthA() const {
    // Measured from the body's current transform, so it follows the body and can differ from the
    // length given at creation.
    pvVec2 p = m_bodyA->GetWorldPoint(m_localAnchorA);
    pvVec2 s = m_groundAnchorA;
    pvVec2 d = p - s;
    return d.Length();
}

float32 pvPulleyJoint::GetCurrentLengthB() const {
    pvVec2 p = m_bodyB->GetWorldPoint(m_localAnchorB);
    pvVec2 s = m_groundAnchorB;
    pvVec2 d = p - s;
    return d.Length();
}

void pvPulleyJoint::Dump() {
    // The body numbers in the output are the current island indices, so they must match the order
    // of the bodies array in the printed code.
    int32 indexA = m_bodyA->m_islandIndex;
    int32 indexB = m_bodyB->m_islandIndex;

    pvLog("  pvPulleyJointDef jd;\n");
    pvLog("  jd.bodyA = bodies[%d];\n", indexA);
    pvLog("  jd.bodyB = bodies[%d];\n", indexB);
    pvLog("  jd.collideConnected = bool(%d);\n", m_collideConnected);
    pvLog("  jd.groundAnchorA.Set(%.15lef, %.15lef);\n", m_groundAnchorA.x, m_groundAnchorA.y);
    pvLog("  jd.groundAnchorB.Set(%.15lef, %.15lef);\n", m_groundAnchorB.x, m_groundAnchorB.y);
    pvLog("  jd.localAnchorA.Set(%.15lef, %.15lef);\n", m_localAnchorA.x, m_localAnchorA.y);
    pvLog("  jd.localAnchorB.Set(%.15lef, %.15lef);\n", m_localAnchorB.x, m_localAnchorB.y);
    // Prints the lengths given at creation, not the current ones, so that a rebuilt joint gets the
    // same constant.
    pvLog("  jd.lengthA = %.15lef;\n", m_lengthA);
    pvLog("  jd.lengthB = %.15lef;\n", m_lengthB);
    pvLog("  jd.ratio = %.15lef;\n", m_ratio);
    pvLog("  joints[%d] = m_world->CreateJoint(&jd);\n", m_index);
}
