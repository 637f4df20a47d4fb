/*
 * Solves a hinge as a 2D point constraint, with an angle limit as a third row and a separate
 * torque-limited motor row. InitVelocityConstraints copies body data into the joint, builds the
 * matrix and limit state for the step, and applies the impulses kept from the previous step.
 * SolveVelocityConstraints then refines those accumulated impulses, and SolvePositionConstraints
 * removes the drift left in the positions. Both solvers read the cached indices, masses and limit
 * state, so the set-up has to run first in each step. The setters change only settings and stored
 * impulses, which the next set-up picks up.
 */
#include "dynamics/joints/pvRevoluteJoint.h"

#include "dynamics/pvBody.h"
#include "dynamics/pvTimeStep.h"

// Both local anchors come from the same world point, so the hinge starts with no position error.
// Taking the present angle difference as reference makes the current pose joint angle 0; with A at
// 0.2 and B at 0.7 the reference is 0.5.
void pvRevoluteJointDef::Initialize(pvBody* bA, pvBody* bB, const pvVec2& anchor) {
    bodyA = bA;
    bodyB = bB;
    localAnchorA = bodyA->GetLocalPoint(anchor);
    localAnchorB = bodyB->GetLocalPoint(anchor);
    referenceAngle = bodyB->GetAngle() - bodyA->GetAngle();
}

pvRevoluteJoint::pvRevoluteJoint(const pvRevoluteJointDef* def) : pvJoint(def) {
    m_localAnchorA = def->localAnchorA;
    m_localAnchorB = def->localAnchorB;
    m_referenceAngle = def->referenceAngle;

    m_impulse.SetZero();
    m_motorImpulse = 0.0f;

    m_lowerAngle = def->lowerAngle;
    m_upperAngle = def->upperAngle;
    m_maxMotorTorque = def->maxMotorTorque;
    m_motorSpeed = def->motorSpeed;
    m_enableLimit = def->enableLimit;
    m_enableMotor = def->enableMotor;
    // Starting as inactive means the first step that finds the joint at a limit counts as a change
    // of state and begins with a zero limit impulse.
    m_limitState = e_inactiveLimit;

    // These are placeholders; InitVelocityConstraints overwrites the cache from the bodies before
    // a solver reads it.
    m_indexA = m_indexB = 0;
    m_rA.SetZero();
    m_rB.SetZero();
    m_localCenterA.SetZero();
    m_localCenterB.SetZero();
    m_invMassA = m_invMassB = m_invIA = m_invIB = 0.0f;
    m_mass.SetZero();
    m_pointDet = 0.0f;
    m_motorMass = 0.0f;
}

// Velocities are copied to locals, changed by the warm start and written back at the end, because
// the arrays in data are where the solver calls exchange their results.
void pvRevoluteJoint::InitVelocityConstraints(const pvSolverData& data) {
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
    // Arms run from the centre of mass, not the body origin, since the solver's positions are
    // those of the centres.
    m_rA = pvMul(qA, m_localAnchorA - m_localCenterA);
    m_rB = pvMul(qB, m_localAnchorB - m_localCenterB);

    float32 mA = m_invMassA, mB = m_invMassB;
    float32 iA = m_invIA, iB = m_invIB;

    // When neither body can rotate, the third row and column of the matrix are zero. The limit and
    // motor then have nothing to act on and are skipped throughout.
    bool fixedRotation = (iA + iB == 0.0f);

    // K maps an impulse (x, y, angular) to the change of relative velocity it causes. It is
    // symmetric, so the lower entries are copied from their mirrored ones.
    m_mass.ex.x = mA + mB + m_rA.y * m_rA.y * iA + m_rB.y * m_rB.y * iB;
    m_mass.ey.x = -m_rA.y * m_rA.x * iA - m_rB.y * m_rB.x * iB;
    m_mass.ez.x = -m_rA.y * iA - m_rB.y * iB;
    m_mass.ex.y = m_mass.ey.x;
    m_mass.ey.y = mA + mB + m_rA.x * m_rA.x * iA + m_rB.x * m_rB.x * iB;
    m_mass.ez.y = m_rA.x * iA + m_rB.x * iB;
    m_mass.ex.z = m_mass.ez.x;
    m_mass.ey.z = m_mass.ez.y;
    m_mass.ez.z = iA + iB;

    // The iterations solve this block every time with the same determinant.
    m_pointDet = m_mass.ex.x * m_mass.ey.y - m_mass.ey.x * m_mass.ex.y;
    // Zero stays zero for a singular block, which makes SolvePoint return a zero impulse instead
    // of dividing by zero.
    if (m_pointDet != 0.0f) {
        m_pointDet = 1.0f / m_pointDet;
    }

    // Computed even with the motor off, because SolvePositionConstraints uses the same inverse to
    // correct the limit angle.
    m_motorMass = iA + iB;
    if (m_motorMass > 0.0f) {
        m_motorMass = 1.0f / m_motorMass;
    }

    if (m_enableMotor == false || fixedRotation) {
        m_motorImpulse = 0.0f;
    }

    if (m_enableLimit && fixedRotation == false) {
        float32 jointAngle = aB - aA - m_referenceAngle;
        // A range narrower than twice the slop is handled as a locked angle: the limit row then
        // works in both directions and the motor is left out.
        if (pvAbs(m_upperAngle - m_lowerAngle) < 2.0f * pv_angularSlop) {
            m_limitState = e_equalLimits;
        } else if (jointAngle <= m_lowerAngle) {
            if (m_limitState != e_atLowerLimit) {
                // A lower limit accumulates only impulses >= 0 and an upper one only <= 0, so a
                // value kept from another state could have the wrong sign here.
                m_impulse.z = 0.0f;
            }
            m_limitState = e_atLowerLimit;
        } else if (jointAngle >= m_upperAngle) {
            if (m_limitState != e_atUpperLimit) {
                m_impulse.z = 0.0f;
            }
            m_limitState = e_atUpperLimit;
        } else {
            m_limitState = e_inactiveLimit;
            m_impulse.z = 0.0f;
        }
    } else {
        m_limitState = e_inactiveLimit;
    }

    // The previous impulses are a good first guess for this step. Scaling by dtRatio adapts them
    // to a changed step length, so a ratio of 0.5 halves them.
    if (data.step.warmStarting) {
        m_impulse *= data.step.dtRatio;
        m_motorImpulse *= data.step.dtRatio;

        pvVec2 P(m_impulse.x, m_impulse.y);

        vA -= mA * P;
        // The limit and motor impulses are pure torques and add directly to the moment of P. A
        // receives the opposite of what B receives, which conserves momentum.
        wA -= iA * (pvCross(m_rA, P) + m_motorImpulse + m_impulse.z);

        vB += mB * P;
        wB += iB * (pvCross(m_rB, P) + m_motorImpulse + m_impulse.z);
    } else {
        // Without warm starting the sums must restart at zero, because the clamps in
        // SolveVelocityConstraints work on the accumulated values.
        m_impulse.SetZero();
        m_motorImpulse = 0.0f;
    }

    data.velocities[m_indexA].v = vA;
    data.velocities[m_indexA].w = wA;
    data.velocities[m_indexB].v = vB;
    data.velocities[m_indexB].w = wB;
}

// Each call is one iteration over the shared velocities. The motor goes first, so the point and
// limit solve after it sees and corrects the motor's effect on the anchors.
void pvRevoluteJoint::SolveVelocityConstraints(const pvSolverData& data) {
    pvVec2 vA = data.velocities[m_indexA].v;
    float32 wA = data.velocities[m_indexA].w;
    pvVec2 vB = data.velocities[m_indexB].v;
    float32 wB = data.velocities[m_indexB].w;

    float32 mA = m_invMassA, mB = m_invMassB;
    float32 iA = m_invIA, iB = m_invIB;

    bool fixedRotation = (iA + iB == 0.0f);

    if (m_enableMotor && m_limitState != e_equalLimits && fixedRotation == false) {
        float32 Cdot = wB - wA - m_motorSpeed;
        float32 impulse = -m_motorMass * Cdot;
        float32 oldImpulse = m_motorImpulse;
        // The clamp applies to the step's total, not to this increment. With 60 N m and dt 1/60
        // the bound is 1; a total of 0.8 plus 0.5 is cut to 1, and only 0.2 is applied.
        float32 maxImpulse = data.step.dt * m_maxMotorTorque;
        m_motorImpulse = pvClamp(m_motorImpulse + impulse, -maxImpulse, maxImpulse);
        impulse = m_motorImpulse - oldImpulse;

        wA -= iA * impulse;
        wB += iB * impulse;
    }

    if (m_enableLimit && m_limitState != e_inactiveLimit && fixedRotation == false) {
        pvVec2 Cdot1 = vB + pvCross(wB, m_rB) - vA - pvCross(wA, m_rA);
        float32 Cdot2 = wB - wA;
        pvVec3 Cdot(Cdot1.x, Cdot1.y, Cdot2);

        // Point and limit are solved together because each changes the other's velocity error. The
        // result is an increment to m_impulse, not the total.
        pvVec3 impulse = -m_mass.Solve33(Cdot);

        if (m_limitState == e_equalLimits) {
            m_impulse += impulse;
        } else if (m_limitState == e_atLowerLimit) {
            float32 newImpulse = m_impulse.z + impulse.z;
            // The test uses the accumulated impulse, so a single negative increment is allowed
            // while the total stays >= 0. A total of 2 with an increment of -1 leaves 1 and is
            // kept.
            if (newImpulse < 0.0f) {
                // The limit would pull: drop its row and solve the point constraint alone.
                pvVec2 rhs = -Cdot1 + m_impulse.z * pvVec2(m_mass.ez.x, m_mass.ez.y);
                // The right-hand side includes the point velocity caused by taking back the limit
                // impulse, so the anchors still match once both changes are applied.
                pvVec2 reduced = SolvePoint(rhs);
                impulse.x = reduced.x;
                impulse.y = reduced.y;
                // Takes back exactly what had accumulated: with a total of 2 and a solved
                // increment of -5, only -2 is applied and the total becomes 0.
                impulse.z = -m_impulse.z;
                m_impulse.x += reduced.x;
                m_impulse.y += reduced.y;
                m_impulse.z = 0.0f;
            } else {
                m_impulse += impulse;
            }
        } else if (m_limitState == e_atUpperLimit) {
            float32 newImpulse = m_impulse.z + impulse.z;
            // Mirror image of the lower limit: here a positive total would pull the joint towards
            // the limit, so the row is released.
            if (newImpulse > 0.0f) {
                pvVec2 rhs = -Cdot1 + m_impulse.z * pvVec2(m_mass.ez.x, m_mass.ez.y);
                pvVec2 reduced = SolvePoint(rhs);
                impulse.x = reduced.x;
                impulse.y = reduced.y;
                impulse.z = -m_impulse.z;
                m_impulse.x += reduced.x;
                m_impulse.y += reduced.y;
                m_impulse.z = 0.0f;
            } else {
                m_impulse += impulse;
            }
        }

        pvVec2 P(impulse.x, impulse.y);

        vA -= mA * P;
        wA -= iA * (pvCross(m_rA, P) + impulse.z);

        vB += mB * P;
        wB += iB * (pvCross(m_rB, P) + impulse.z);
    } else {
        // With no active limit, or with bodies that cannot rotate, only the two point rows remain.
        // SolvePoint reuses the determinant inverted in the set-up.
        pvVec2 Cdot = vB + pvCross(wB, m_rB) - vA - pvCross(wA, m_rA);
        pvVec2 impulse = SolvePoint(-Cdot);

        m_impulse.x += impulse.x;
        m_impulse.y += impulse.y;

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

// Corrects positions directly without touching velocities or stored impulses. The limit goes
// first, since turning the bodies moves the anchors that the point correction then brings
// together.
bool pvRevoluteJoint::SolvePositionConstraints(const pvSolverData& data) {
    pvVec2 cA = data.positions[m_indexA].c;
    float32 aA = data.positions[m_indexA].a;
    pvVec2 cB = data.positions[m_indexB].c;
    float32 aB = data.positions[m_indexB].a;

    float32 angularError = 0.0f;
    float32 positionError = 0.0f;

    bool fixedRotation = (m_invIA + m_invIB == 0.0f);

    if (m_enableLimit && m_limitState != e_inactiveLimit && fixedRotation == false) {
        float32 angle = aB - aA - m_referenceAngle;
        float32 limitImpulse = 0.0f;

        if (m_limitState == e_equalLimits) {
            // Equal limits pull the angle to m_lowerAngle from either side. The clamp bounds the
            // correction of one pass, so a large error is removed over several.
            float32 C = pvClamp(angle - m_lowerAngle, -pv_maxAngularCorrection, pv_maxAngularCorrection);
            limitImpulse = -m_motorMass * C;
            angularError = pvAbs(C);
        } else if (m_limitState == e_atLowerLimit) {
            float32 C = angle - m_lowerAngle;
            angularError = -C;
            // The push aims at a point one slop inside the violation, and an error smaller than
            // the slop gives C = 0. This keeps the limit slightly touched, so its state does not
            // flicker between steps.
            C = pvClamp(C + pv_angularSlop, -pv_maxAngularCorrection, 0.0f);
            limitImpulse = -m_motorMass * C;
        } else if (m_limitState == e_atUpperLimit) {
            float32 C = angle - m_upperAngle;
            angularError = C;
            // C is positive beyond the upper limit, so the slop is subtracted and the resulting
            // impulse turns B back.
            C = pvClamp(C - pv_angularSlop, 0.0f, pv_maxAngularCorrection);
            limitImpulse = -m_motorMass * C;
        }

        // The correction is shared by inverse inertia. With 1 for A and 3 for B, m_motorMass is
        // 0.25; C = -0.08 gives 0.02, turning A by -0.02 and B by 0.06, 0.08 in all.
        aA -= m_invIA * limitImpulse;
        aB += m_invIB * limitImpulse;
    }

    {
        // Rotations and arms are rebuilt because the angles may have just changed.
        pvRot qA(aA), qB(aB);
        pvVec2 rA = pvMul(qA, m_localAnchorA - m_localCenterA);
        pvVec2 rB = pvMul(qB, m_localAnchorB - m_localCenterB);

        pvVec2 C = cB + rB - cA - rA;
        positionError = C.Length();

        float32 mA = m_invMassA, mB = m_invMassB;
        float32 iA = m_invIA, iB = m_invIB;

        // The matrix is built afresh: m_mass and m_pointDet belong to the arms at the start of the
        // step, and the bodies have moved since.
        pvMat22 K;
        K.ex.x = mA + mB + iA * rA.y * rA.y + iB * rB.y * rB.y;
        K.ex.y = -iA * rA.x * rA.y - iB * rB.x * rB.y;
        K.ey.x = K.ex.y;
        K.ey.y = mA + mB + iA * rA.x * rA.x + iB * rB.x * rB.x;

        pvVec2 impulse = -K.Solve(C);

        cA -= mA * impulse;
        aA -= iA * pvCross(rA, impulse);

        cB += mB * impulse;
        aB += iB * pvCross(rB, impulse);
    }

    data.positions[m_indexA].c = cA;
    data.positions[m_indexA].a = aA;
    data.positions[m_indexB].c = cB;
    data.positions[m_indexB].a = aB;

    // The angular error was measured before this pass corrected it and the position error before
    // the point correction, so true means the pass found little to fix.
    return positionError <= pv_linearSlop && angularError <= pv_angularSlop;
}

pvVec2 pvRevoluteJoint::GetAnchorA() const {
    return m_bodyA->GetWorldPoint(m_localAnchorA);
}

pvVec2 pvRevoluteJoint::GetAnchorB() const {
    return m_bodyB->GetWorldPoint(m_localAnchorB);
}

pvVec2 pvRevoluteJoint::GetReactionForce(float32 inv_dt) const {
    pvVec2 P(m_impulse.x, m_impulse.y);
    return inv_dt * P;
}

float32 pvRevoluteJoint::GetReactionTorque(float32 inv_dt) const {
    return inv_dt * m_impulse.z;
}

// The difference is not wrapped, so a full turn of B adds about 6.28 and the limits can span
// several turns.
float32 pvRevoluteJoint::GetJointAngle() const {
    return m_bodyB->m_sweep.a - m_bodyA->m_sweep.a - m_referenceAngle;
}

float32 pvRevoluteJoint::GetJointSpeed() const {
    return m_bodyB->m_angularVelocity - m_bodyA->m_angularVelocity;
}

void pvRevoluteJoint::EnableLimit(bool flag) {
    if (flag != m_enableLimit) {
        WakeBodies();
        m_enableLimit = flag;
        // Dropping the old limit impulse keeps the next warm start from applying a torque that
        // belongs to the previous setting.
        m_impulse.z = 0.0f;
    }
}

void pvRevoluteJoint::SetLimits(float32 lower, float32 upper) {
    // Negating the comparison also rejects NaN, for which every ordering test is false; pvIsValid
    // then rejects infinite limits.
    if (!(lower <= upper) || !pvIsValid(lower) || !pvIsValid(upper)) return;
    if (lower != m_lowerAngle || upper != m_upperAngle) {
        WakeBodies();
        m_impulse.z = 0.0f;
        m_lowerAngle = lower;
        m_upperAngle = upper;
    }
}

// The motor impulse is not cleared here. After switching off, GetMotorTorque reports the old value
// until the next InitVelocityConstraints zeroes it.
void pvRevoluteJoint::EnableMotor(bool flag) {
    WakeBodies();
    m_enableMotor = flag;
}

void pvRevoluteJoint::SetMotorSpeed(float32 speed) {
    if (!pvIsValid(speed)) return;
    WakeBodies();
    m_motorSpeed = speed;
}

// A lower maximum takes effect through the clamp in SolveVelocityConstraints, which also cuts down
// an impulse carried over from earlier steps.
void pvRevoluteJoint::SetMaxMotorTorque(float32 torque) {
    if (!IsNonNegative(torque)) return;
    WakeBodies();
    m_maxMotorTorque = torque;
}

// Writes the joint as C++ source that recreates it. The island indices serve as positions in the
// bodies array, so they must match that array when this runs. The format prints 15 decimals in
// exponent form followed by a literal f, giving a float constant.
void pvRevoluteJoint::Dump() {
    int32 indexA = m_bodyA->m_islandIndex;
    int32 indexB = m_bodyB->m_islandIndex;

    pvLog("  pvRevoluteJointDef jd;\n");
    pvLog("  jd.bodyA = bodies[%d];\n", indexA);
    pvLog("  jd.bodyB = bodies[%d];\n", indexB);
    pvLog("  jd.collideConnected = bool(%d);\n", m_collideConnected);
    pvLog("  jd.localAnchorA.Set(%.15lef, %.15lef);\n", m_localAnchorA.x, m_localAnchorA.y);
    pvLog("  jd.localAnchorB.Set(%.15lef, %.15lef);\n", m_localAnchorB.x, m_localAnchorB.y);
    pvLog("  jd.referenceAngle = %.15lef;\n", m_referenceAngle);
    pvLog("  jd.enableLimit = bool(%d);\n", m_enableLimit);
    pvLog("  jd.lowerAngle = %.15lef;\n", m_lowerAngle);
    pvLog("  jd.upperAngle = %.15lef;\n", m_upperAngle);
    pvLog("  jd.enableMotor = bool(%d);\n", m_enableMotor);
    pvLog("  jd.motorSpeed = %.15lef;\n", m_motorSpeed);
    pvLog("  jd.maxMotorTorque = %.15lef;\n", m_maxMotorTorque);
    pvLog("  joints[%d] = m_world->CreateJoint(&jd);\n", m_index);
}
