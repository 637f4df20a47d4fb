/*
 * Drives body B's grabbed point towards the target as an implicit spring, solved only at velocity
 * level. InitVelocityConstraints must run first in a step: it turns frequency and damping ratio
 * into softness and bias and fills the cache that the velocity iterations read. The accumulated
 * impulse survives between steps for warm starting, and SetTarget only moves the goal that the
 * next preparation reads.
 */
#include "dynamics/joints/pvMouseJoint.h"

#include "dynamics/pvBody.h"
#include "dynamics/pvTimeStep.h"

// Soft point constraint on body B only: C = pB - target, driven by a spring of the body's
// own mass, with the accumulated impulse clamped to a disc of radius dt * maxForce.

pvMouseJoint::pvMouseJoint(const pvMouseJointDef* def) : pvJoint(def) {
    m_targetA = def->target;
    // Taken from body B's pose at creation, so the spring starts with no stretch.
    m_localAnchorB = pvMulT(m_bodyB->GetTransform(), m_targetA);

    m_maxForce = def->maxForce;
    m_impulse.SetZero();

    m_frequencyHz = def->frequencyHz;
    m_dampingRatio = def->dampingRatio;

    m_beta = 0.0f;
    m_gamma = 0.0f;

    m_indexB = 0;
    m_rB.SetZero();
    m_localCenterB.SetZero();
    m_invMassB = m_invIB = 0.0f;
    m_mass.SetZero();
    m_C.SetZero();
}

void pvMouseJoint::SetTarget(const pvVec2& target) {
    // Tested before waking, so a rejected target leaves a sleeping body asleep.
    if (!pvIsWithin(target, pv_maxCoordinate)) return;
    if (m_bodyB->IsAwake() == false) {
        m_bodyB->SetAwake(true);
    }
    m_targetA = target;
}

void pvMouseJoint::InitVelocityConstraints(const pvSolverData& data) {
    m_indexB = m_bodyB->m_islandIndex;
    m_localCenterB = m_bodyB->m_sweep.localCenter;
    m_invMassB = m_bodyB->m_invMass;
    m_invIB = m_bodyB->m_invI;

    pvVec2 cB = data.positions[m_indexB].c;
    float32 aB = data.positions[m_indexB].a;
    pvVec2 vB = data.velocities[m_indexB].v;
    float32 wB = data.velocities[m_indexB].w;

    pvRot qB(aB);

    float32 mass = m_bodyB->GetMass();

    float32 omega = 2.0f * pv_pi * m_frequencyHz;
    float32 d = 2.0f * mass * m_dampingRatio * omega;
    float32 k = mass * (omega * omega);

    float32 h = data.step.dt;
    // For mass 1, 5 Hz, ratio 0.7 and h = 1/60: d is about 44 and k about 987, giving gamma near
    // 0.99 and beta near 16.3, so about 27% of the error is targeted per step.
    m_gamma = h * (d + h * k);
    if (m_gamma != 0.0f) {
        m_gamma = 1.0f / m_gamma;
    }
    m_beta = h * k * m_gamma;

    m_rB = pvMul(qB, m_localAnchorB - m_localCenterB);

    pvMat22 K;
    K.ex.x = m_invMassB + m_invIB * m_rB.y * m_rB.y + m_gamma;
    K.ex.y = -m_invIB * m_rB.x * m_rB.y;
    K.ey.x = K.ex.y;
    K.ey.y = m_invMassB + m_invIB * m_rB.x * m_rB.x + m_gamma;

    m_mass = K.GetInverse();

    m_C = cB + m_rB - m_targetA;
    // From here m_C is a bias velocity, no longer a distance.
    m_C *= m_beta;

    // A little rotational damping keeps a dragged body from spinning up.
    wB *= 0.98f;

    if (data.step.warmStarting) {
        m_impulse *= data.step.dtRatio;
        vB += m_invMassB * m_impulse;
        wB += m_invIB * pvCross(m_rB, m_impulse);
    } else {
        m_impulse.SetZero();
    }

    data.velocities[m_indexB].v = vB;
    data.velocities[m_indexB].w = wB;
}

void pvMouseJoint::SolveVelocityConstraints(const pvSolverData& data) {
    pvVec2 vB = data.velocities[m_indexB].v;
    float32 wB = data.velocities[m_indexB].w;

    pvVec2 Cdot = vB + pvCross(wB, m_rB);
    pvVec2 impulse = pvMul(m_mass, -(Cdot + m_C + m_gamma * m_impulse));

    pvVec2 oldImpulse = m_impulse;
    m_impulse += impulse;
    float32 maxImpulse = data.step.dt * m_maxForce;
    // The total is clamped, not the increment, and only the difference is applied. With a limit of
    // 10, a total of (12, 16) has length 20 and is halved to (6, 8).
    if (m_impulse.LengthSquared() > maxImpulse * maxImpulse) {
        m_impulse *= maxImpulse / m_impulse.Length();
    }
    impulse = m_impulse - oldImpulse;

    vB += m_invMassB * impulse;
    wB += m_invIB * pvCross(m_rB, impulse);

    data.velocities[m_indexB].v = vB;
    data.velocities[m_indexB].w = wB;
}

bool pvMouseJoint::SolvePositionConstraints(const pvSolverData& data) {
    PV_NOT_USED(data);
    // A spring may lag its target, so it never asks for more position iterations.
    return true;
}

pvVec2 pvMouseJoint::GetAnchorA() const {
    return m_targetA;
}

pvVec2 pvMouseJoint::GetAnchorB() const {
    return m_bodyB->GetWorldPoint(m_localAnchorB);
}

pvVec2 pvMouseJoint::GetReactionForce(float32 inv_dt) const {
    return inv_dt * m_impulse;
}

float32 pvMouseJoint::GetReactionTorque(float32 inv_dt) const {
    return inv_dt * 0.0f;
}

void pvMouseJoint::Dump() {
    pvLog("Mouse joint dumping is not supported.\n");
}
