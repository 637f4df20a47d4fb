/*
 * Keeps body B's anchor on a line fixed in body A, with a damped spring along that line and a
 * torque-limited motor on the relative rotation. InitVelocityConstraints prepares world axes,
 * lever arms and effective masses and applies the previous step's impulses;
 * SolveVelocityConstraints then iterates on the three accumulated impulses.
 * SolvePositionConstraints corrects only the distance from the line, since the spring and motor
 * hold no position. Both solvers depend on the cache filled by the set-up, so it has to run first
 * in each step.
 */
#include "dynamics/joints/pvWheelJoint.h"

#include "dynamics/pvBody.h"
#include "dynamics/pvTimeStep.h"

// Three rows: a soft spring along the axis ax, a motor on the relative rotation, and a rigid
// point-to-line row along ay = cross(1, ax). Jacobians take the arm of B's anchor from A's centre.

void pvWheelJointDef::Initialize(pvBody* bA, pvBody* bB, const pvVec2& anchor, const pvVec2& axis) {
    // The axis is stored in A's frame and turns with A. It is not normalized here, so it needs
    // unit length for translations along it to be in metres.
    bodyA = bA;
    bodyB = bB;
    localAnchorA = bodyA->GetLocalPoint(anchor);
    localAnchorB = bodyB->GetLocalPoint(anchor);
    localAxisA = bodyA->GetLocalVector(axis);
}

pvWheelJoint::pvWheelJoint(const pvWheelJointDef* def) : pvJoint(def) {
    m_localAnchorA = def->localAnchorA;
    m_localAnchorB = def->localAnchorB;
    m_localXAxisA = def->localAxisA;
    // A quarter turn counter-clockwise gives the direction in which motion is blocked: an axis of
    // (1, 0) yields (0, 1).
    m_localYAxisA = pvCross(1.0f, m_localXAxisA);

    m_mass = 0.0f;
    m_impulse = 0.0f;
    m_motorMass = 0.0f;
    m_motorImpulse = 0.0f;
    m_springMass = 0.0f;
    m_springImpulse = 0.0f;

    m_maxMotorTorque = def->maxMotorTorque;
    m_motorSpeed = def->motorSpeed;
    m_enableMotor = def->enableMotor;

    m_frequencyHz = def->frequencyHz;
    m_dampingRatio = def->dampingRatio;

    m_bias = 0.0f;
    m_gamma = 0.0f;

    // With the spring off the set-up does not compute m_ax, yet the solver still reads it, so it
    // needs a defined value from the start.
    m_ax.SetZero();
    m_ay.SetZero();

    m_indexA = m_indexB = 0;
    m_localCenterA.SetZero();
    m_localCenterB.SetZero();
    m_invMassA = m_invMassB = m_invIA = m_invIB = 0.0f;
    m_sAx = m_sBx = m_sAy = m_sBy = 0.0f;
}

void pvWheelJoint::InitVelocityConstraints(const pvSolverData& data) {
    m_indexA = m_bodyA->m_islandIndex;
    m_indexB = m_bodyB->m_islandIndex;
    m_localCenterA = m_bodyA->m_sweep.localCenter;
    m_localCenterB = m_bodyB->m_sweep.localCenter;
    m_invMassA = m_bodyA->m_invMass;
    m_invMassB = m_bodyB->m_invMass;
    m_invIA = m_bodyA->m_invI;
    m_invIB = m_bodyB->m_invI;

    float32 mA = m_invMassA, mB = m_invMassB;
    float32 iA = m_invIA, iB = m_invIB;

    pvVec2 cA = data.positions[m_indexA].c;
    float32 aA = data.positions[m_indexA].a;
    pvVec2 vA = data.velocities[m_indexA].v;
    float32 wA = data.velocities[m_indexA].w;

    pvVec2 cB = data.positions[m_indexB].c;
    float32 aB = data.positions[m_indexB].a;
    pvVec2 vB = data.velocities[m_indexB].v;
    float32 wB = data.velocities[m_indexB].w;

    pvRot qA(aA), qB(aB);

    pvVec2 rA = pvMul(qA, m_localAnchorA - m_localCenterA);
    pvVec2 rB = pvMul(qB, m_localAnchorB - m_localCenterB);
    // d is the offset from A's anchor to B's. Its part along the axis is the spring deflection,
    // and its part across it is the error of the line row.
    pvVec2 d = cB + rB - cA - rA;

    // Point to line.
    {
        m_ay = pvMul(qA, m_localYAxisA);
        // A's arm reaches to B's anchor because the line turns with A: rotating A sweeps the line
        // past that point even when A's own anchor stays still.
        m_sAy = pvCross(d + rA, m_ay);
        m_sBy = pvCross(rB, m_ay);

        m_mass = mA + mB + iA * m_sAy * m_sAy + iB * m_sBy * m_sBy;
        // If neither body can respond, the value stays 0 and the line row produces no impulse.
        if (m_mass > 0.0f) {
            m_mass = 1.0f / m_mass;
        }
    }

    // Suspension spring.
    m_springMass = 0.0f;
    // With no usable spring these zeros, together with a zero m_springMass, make the spring row
    // yield a zero impulse, so the solver needs no separate branch.
    m_bias = 0.0f;
    m_gamma = 0.0f;
    if (m_frequencyHz > 0.0f) {
        m_ax = pvMul(qA, m_localXAxisA);
        m_sAx = pvCross(d + rA, m_ax);
        m_sBx = pvCross(rB, m_ax);

        float32 invMass = mA + mB + iA * m_sAx * m_sAx + iB * m_sBx * m_sBx;

        if (invMass > 0.0f) {
            m_springMass = 1.0f / invMass;

            float32 C = pvDot(d, m_ax);

            // Frequency and damping ratio become a stiffness and damping for the effective mass
            // along the axis, so the feel does not depend on the bodies' masses. At 2 Hz omega is
            // about 12.57 rad/s, and 10 kg gives k of about 1579 N/m.
            float32 omega = 2.0f * pv_pi * m_frequencyHz;
            float32 damp = 2.0f * m_springMass * m_dampingRatio * omega;
            float32 k = m_springMass * omega * omega;

            float32 h = data.step.dt;
            // The spring is integrated implicitly, which keeps stiff settings stable. With h =
            // 0.1, damp = 4 and k = 10 the sum is 0.5, so m_gamma becomes 2.
            m_gamma = h * (damp + h * k);
            if (m_gamma > 0.0f) {
                m_gamma = 1.0f / m_gamma;
            }

            // Turns the deflection into a velocity the row works against. Continuing with those
            // numbers, C = 0.1 gives 0.1 * 0.1 * 10 * 2 = 0.2.
            m_bias = C * h * k * m_gamma;

            // The softness is added to the inverse mass before inverting, so the mass matches the
            // gamma term used in the solver. An inverse mass of 2 and a gamma of 2 give 0.25.
            m_springMass = invMass + m_gamma;
            if (m_springMass > 0.0f) {
                m_springMass = 1.0f / m_springMass;
            }
        }
    } else {
        // Clearing the sum keeps the warm start from applying a spring impulse after the spring
        // has been switched off.
        m_springImpulse = 0.0f;
    }

    // Rotational motor.
    if (m_enableMotor) {
        m_motorMass = iA + iB;
        if (m_motorMass > 0.0f) {
            m_motorMass = 1.0f / m_motorMass;
        }
    } else {
        // A zero mass disables the motor row in the solver, and clearing the impulse stops the
        // torque of earlier steps from being carried on.
        m_motorMass = 0.0f;
        m_motorImpulse = 0.0f;
    }

    // The previous impulses serve as a first guess, scaled by dtRatio for a changed step length.
    // The solver then adds to these totals.
    if (data.step.warmStarting) {
        m_impulse *= data.step.dtRatio;
        m_springImpulse *= data.step.dtRatio;
        m_motorImpulse *= data.step.dtRatio;

        pvVec2 P = m_impulse * m_ay + m_springImpulse * m_ax;
        // Each linear impulse is turned into an angular one by its own lever arm, while the motor
        // impulse is already angular and enters both sums unchanged.
        float32 LA = m_impulse * m_sAy + m_springImpulse * m_sAx + m_motorImpulse;
        float32 LB = m_impulse * m_sBy + m_springImpulse * m_sBx + m_motorImpulse;

        vA -= m_invMassA * P;
        wA -= m_invIA * LA;

        vB += m_invMassB * P;
        wB += m_invIB * LB;
    } else {
        m_impulse = 0.0f;
        m_springImpulse = 0.0f;
        m_motorImpulse = 0.0f;
    }

    data.velocities[m_indexA].v = vA;
    data.velocities[m_indexA].w = wA;
    data.velocities[m_indexB].v = vB;
    data.velocities[m_indexB].w = wB;
}

// One iteration over spring, motor and line, each using the velocities left by the one before. The
// rigid line row comes last, so errors the softer rows cause across the axis are corrected in the
// same pass.
void pvWheelJoint::SolveVelocityConstraints(const pvSolverData& data) {
    float32 mA = m_invMassA, mB = m_invMassB;
    float32 iA = m_invIA, iB = m_invIB;

    pvVec2 vA = data.velocities[m_indexA].v;
    float32 wA = data.velocities[m_indexA].w;
    pvVec2 vB = data.velocities[m_indexB].v;
    float32 wB = data.velocities[m_indexB].w;

    // Spring.
    {
        float32 Cdot = pvDot(m_ax, vB - vA) + m_sBx * wB - m_sAx * wA;
        // The term with the accumulated impulse makes the row yield: it settles where Cdot +
        // m_bias + m_gamma * m_springImpulse is 0, not where Cdot is 0. The sum is not clamped, as
        // the spring both pushes and pulls.
        float32 impulse = -m_springMass * (Cdot + m_bias + m_gamma * m_springImpulse);
        m_springImpulse += impulse;

        pvVec2 P = impulse * m_ax;
        float32 LA = impulse * m_sAx;
        float32 LB = impulse * m_sBx;

        vA -= mA * P;
        wA -= iA * LA;

        vB += mB * P;
        wB += iB * LB;
    }

    // Motor.
    {
        float32 Cdot = wB - wA - m_motorSpeed;
        float32 impulse = -m_motorMass * Cdot;

        float32 oldImpulse = m_motorImpulse;
        // The bound is on the whole step's impulse. With 120 N m and dt 1/60 it is 2; a total of
        // 1.5 plus 1 is cut to 2, so only 0.5 reaches the bodies.
        float32 maxImpulse = data.step.dt * m_maxMotorTorque;
        m_motorImpulse = pvClamp(m_motorImpulse + impulse, -maxImpulse, maxImpulse);
        impulse = m_motorImpulse - oldImpulse;

        wA -= iA * impulse;
        wB += iB * impulse;
    }

    // Point to line.
    {
        // Relative speed of B's anchor across the line, including the sweep caused by A's
        // rotation. The impulse is unclamped, since the line holds from both sides.
        float32 Cdot = pvDot(m_ay, vB - vA) + m_sBy * wB - m_sAy * wA;
        float32 impulse = -m_mass * Cdot;
        m_impulse += impulse;

        pvVec2 P = impulse * m_ay;
        float32 LA = impulse * m_sAy;
        float32 LB = impulse * m_sBy;

        vA -= mA * P;
        wA -= iA * LA;

        vB += mB * P;
        wB += iB * LB;
    }

    data.velocities[m_indexA].v = vA;
    data.velocities[m_indexA].w = wA;
    data.velocities[m_indexB].v = vB;
    data.velocities[m_indexB].w = wB;
}

// Moves and turns the bodies to bring B's anchor back to the line, leaving velocities and stored
// impulses alone. Arms and axis are recomputed from the current positions, which differ from those
// at set-up.
bool pvWheelJoint::SolvePositionConstraints(const pvSolverData& data) {
    pvVec2 cA = data.positions[m_indexA].c;
    float32 aA = data.positions[m_indexA].a;
    pvVec2 cB = data.positions[m_indexB].c;
    float32 aB = data.positions[m_indexB].a;

    pvRot qA(aA), qB(aB);

    pvVec2 rA = pvMul(qA, m_localAnchorA - m_localCenterA);
    pvVec2 rB = pvMul(qB, m_localAnchorB - m_localCenterB);
    pvVec2 d = (cB - cA) + rB - rA;

    pvVec2 ay = pvMul(qA, m_localYAxisA);

    float32 sAy = pvCross(d + rA, ay);
    float32 sBy = pvCross(rB, ay);

    float32 C = pvDot(d, ay);

    // The effective mass keeps the Jacobian terms of this step's velocity phase.
    float32 k = m_invMassA + m_invMassB + m_invIA * m_sAy * m_sAy + m_invIB * m_sBy * m_sBy;

    float32 impulse;
    // When no body can respond there is nothing to divide by, so the pass leaves the positions as
    // they are.
    if (k != 0.0f) {
        impulse = -C / k;
    } else {
        impulse = 0.0f;
    }

    pvVec2 P = impulse * ay;
    float32 LA = impulse * sAy;
    float32 LB = impulse * sBy;

    cA -= m_invMassA * P;
    aA -= m_invIA * LA;
    cB += m_invMassB * P;
    aB += m_invIB * LB;

    data.positions[m_indexA].c = cA;
    data.positions[m_indexA].a = aA;
    data.positions[m_indexB].c = cB;
    data.positions[m_indexB].a = aB;

    // C was measured before this pass moved the bodies, so true means that the error was already
    // within tolerance.
    return pvAbs(C) <= pv_linearSlop;
}

pvVec2 pvWheelJoint::GetAnchorA() const {
    return m_bodyA->GetWorldPoint(m_localAnchorA);
}

pvVec2 pvWheelJoint::GetAnchorB() const {
    return m_bodyB->GetWorldPoint(m_localAnchorB);
}

pvVec2 pvWheelJoint::GetReactionForce(float32 inv_dt) const {
    // Uses the axes of the last set-up, the same ones the impulses were solved along. The motor
    // adds no linear force and is reported by GetReactionTorque.
    return inv_dt * (m_impulse * m_ay + m_springImpulse * m_ax);
}

float32 pvWheelJoint::GetReactionTorque(float32 inv_dt) const {
    return inv_dt * m_motorImpulse;
}

// Signed offset of B's anchor along the axis, taken from the bodies' present transforms and not
// the solver cache. Any offset across the axis drops out: 0.3 along and 0.02 across gives 0.3 for
// a unit axis.
float32 pvWheelJoint::GetJointTranslation() const {
    pvVec2 pA = m_bodyA->GetWorldPoint(m_localAnchorA);
    pvVec2 pB = m_bodyB->GetWorldPoint(m_localAnchorB);
    pvVec2 d = pB - pA;
    pvVec2 axis = m_bodyA->GetWorldVector(m_localXAxisA);
    return pvDot(d, axis);
}

float32 pvWheelJoint::GetJointSpeed() const {
    return m_bodyB->m_angularVelocity - m_bodyA->m_angularVelocity;
}

// Wakes the bodies even when the flag is unchanged. Switching off leaves the motor impulse in
// place until the next set-up clears it.
void pvWheelJoint::EnableMotor(bool flag) {
    WakeBodies();
    m_enableMotor = flag;
}

void pvWheelJoint::SetMotorSpeed(float32 speed) {
    if (!pvIsValid(speed)) return;
    WakeBodies();
    m_motorSpeed = speed;
}

// The new maximum acts through the clamp in the next solve, which also trims a larger impulse kept
// from earlier steps.
void pvWheelJoint::SetMaxMotorTorque(float32 torque) {
    if (!IsNonNegative(torque)) return;
    WakeBodies();
    m_maxMotorTorque = torque;
}

// Emits C++ source that rebuilds the joint. The island indices are printed as positions in the
// bodies array and must agree with it at the time of the call. Only the x axis is written, because
// the constructor derives the y axis from it.
void pvWheelJoint::Dump() {
    int32 indexA = m_bodyA->m_islandIndex;
    int32 indexB = m_bodyB->m_islandIndex;

    pvLog("  pvWheelJointDef jd;\n");
    pvLog("  jd.bodyA = bodies[%d];\n", indexA);
    pvLog("  jd.bodyB = bodies[%d];\n", indexB);
    pvLog("  jd.collideConnected = bool(%d);\n", m_collideConnected);
    pvLog("  jd.localAnchorA.Set(%.15lef, %.15lef);\n", m_localAnchorA.x, m_localAnchorA.y);
    pvLog("  jd.localAnchorB.Set(%.15lef, %.15lef);\n", m_localAnchorB.x, m_localAnchorB.y);
    pvLog("  jd.localAxisA.Set(%.15lef, %.15lef);\n", m_localXAxisA.x, m_localXAxisA.y);
    pvLog("  jd.enableMotor = bool(%d);\n", m_enableMotor);
    pvLog("  jd.motorSpeed = %.15lef;\n", m_motorSpeed);
    pvLog("  jd.maxMotorTorque = %.15lef;\n", m_maxMotorTorque);
    pvLog("  jd.frequencyHz = %.15lef;\n", m_frequencyHz);
    pvLog("  jd.dampingRatio = %.15lef;\n", m_dampingRatio);
    pvLog("  joints[%d] = m_world->CreateJoint(&jd);\n", m_index);
}
