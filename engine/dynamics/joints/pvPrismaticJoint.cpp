/*
 * Keeps body B on a line fixed in body A and holds their relative angle, with an optional limit
 * and motor acting along that line. InitVelocityConstraints caches the Jacobian terms and the
 * matrix m_K, picks the limit state and warm starts; the velocity iterations then reuse that
 * cache. The position solve takes masses and indices from the cache but rebuilds the geometry,
 * because the poses have moved since. The accumulated impulses link one step to the next, so code
 * that changes the limit must also clear its impulse. Setters only store values, which the solver
 * picks up when it next runs.
 */
#include "dynamics/joints/pvPrismaticJoint.h"

#include "dynamics/pvBody.h"
#include "dynamics/pvTimeStep.h"

// Rows: perpendicular (line) x, angular y, limit z along the axis.
// Jacobians: perp row  J = [-perp, -s1, perp, s2], angular row J = [0, -1, 0, 1],
// axis row J = [-axis, -a1, axis, a2], with s1, a1 taken at B's anchor seen from A's centre.

void pvPrismaticJointDef::Initialize(pvBody* bA, pvBody* bB, const pvVec2& anchor, const pvVec2& axis) {
    bodyA = bA;
    bodyB = bB;
    // Both local anchors come from one world point and the reference angle from the current
    // angles, so the pose at this call has zero translation and zero angular error.
    localAnchorA = bodyA->GetLocalPoint(anchor);
    localAnchorB = bodyB->GetLocalPoint(anchor);
    localAxisA = bodyA->GetLocalVector(axis);
    referenceAngle = bodyB->GetAngle() - bodyA->GetAngle();
}

pvPrismaticJoint::pvPrismaticJoint(const pvPrismaticJointDef* def) : pvJoint(def) {
    m_localAnchorA = def->localAnchorA;
    m_localAnchorB = def->localAnchorB;
    m_localXAxisA = def->localAxisA;
    // Unit length makes translations, limits and motor speed come out in metres whatever the
    // length of the given axis.
    m_localXAxisA.Normalize();
    // A quarter turn counter-clockwise: axis (1, 0) gives the perpendicular (0, 1).
    m_localYAxisA = pvCross(1.0f, m_localXAxisA);
    m_referenceAngle = def->referenceAngle;

    m_impulse.SetZero();
    m_motorMass = 0.0f;
    m_motorImpulse = 0.0f;

    m_lowerTranslation = def->lowerTranslation;
    m_upperTranslation = def->upperTranslation;
    m_maxMotorForce = def->maxMotorForce;
    m_motorSpeed = def->motorSpeed;
    m_enableLimit = def->enableLimit;
    m_enableMotor = def->enableMotor;
    m_limitState = e_inactiveLimit;

    m_axis.SetZero();
    m_perp.SetZero();

    m_indexA = m_indexB = 0;
    m_localCenterA.SetZero();
    m_localCenterB.SetZero();
    m_invMassA = m_invMassB = m_invIA = m_invIB = 0.0f;
    m_s1 = m_s2 = m_a1 = m_a2 = 0.0f;
    m_K.SetZero();
}

void pvPrismaticJoint::InitVelocityConstraints(const pvSolverData& data) {
    // Slots of the two bodies in the solver's position and velocity arrays; the velocity and
    // position iterations depend on them.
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

    pvVec2 rA = pvMul(qA, m_localAnchorA - m_localCenterA);
    pvVec2 rB = pvMul(qB, m_localAnchorB - m_localCenterB);
    // Vector from A's anchor to B's anchor. Its part along the axis is the translation, and its
    // part along the perpendicular is the line error.
    pvVec2 d = (cB - cA) + rB - rA;

    float32 mA = m_invMassA, mB = m_invMassB;
    float32 iA = m_invIA, iB = m_invIB;

    {
        m_axis = pvMul(qA, m_localXAxisA);
        // The lever arm on A reaches to B's anchor (d + rA), not just to A's own anchor, because
        // the axis turns with A and that rotation also changes the measured translation.
        m_a1 = pvCross(d + rA, m_axis);
        m_a2 = pvCross(rB, m_axis);

        // The sum is the inverse effective mass along the axis. Two bodies with inverse mass 1 and
        // no lever arms give 2, stored as 0.5; when the sum is 0 nothing can move and it stays 0
        // instead of being divided.
        m_motorMass = mA + mB + iA * m_a1 * m_a1 + iB * m_a2 * m_a2;
        if (m_motorMass > 0.0f) {
            m_motorMass = 1.0f / m_motorMass;
        }
    }

    {
        m_perp = pvMul(qA, m_localYAxisA);

        m_s1 = pvCross(d + rA, m_perp);
        m_s2 = pvCross(rB, m_perp);

        // Symmetric 3x3 effective mass matrix in the row order line, angle, limit. The
        // off-diagonal terms carry the coupling through rotation, so the rows can be solved
        // together instead of fighting each other. The upper left 2x2 block serves alone when no
        // limit is active.
        float32 k11 = mA + mB + iA * m_s1 * m_s1 + iB * m_s2 * m_s2;
        float32 k12 = iA * m_s1 + iB * m_s2;
        float32 k13 = iA * m_s1 * m_a1 + iB * m_s2 * m_a2;
        float32 k22 = iA + iB;
        // A zero here means iA and iB are both zero, so the coupling terms k12 and k23 vanish too,
        // and the angular impulse found with the substitute 1 turns neither body.
        if (k22 == 0.0f) {
            // Neither body can rotate; keep the angular row solvable.
            k22 = 1.0f;
        }
        float32 k23 = iA * m_a1 + iB * m_a2;
        float32 k33 = mA + mB + iA * m_a1 * m_a1 + iB * m_a2 * m_a2;

        m_K.ex.Set(k11, k12, k13);
        m_K.ey.Set(k12, k22, k23);
        m_K.ez.Set(k13, k23, k33);
    }

    if (m_enableLimit) {
        // With limits 0 and 2, a translation of -0.1 selects the lower limit, 2.1 the upper, and 1
        // neither. The limit impulse is kept while the state stays the same, so warm starting
        // works, but it is cleared on arrival at a limit because an impulse from the other side
        // would have the wrong sign.
        float32 jointTranslation = pvDot(m_axis, d);
        if (pvAbs(m_upperTranslation - m_lowerTranslation) < 2.0f * pv_linearSlop) {
            m_limitState = e_equalLimits;
        } else if (jointTranslation <= m_lowerTranslation) {
            if (m_limitState != e_atLowerLimit) {
                m_limitState = e_atLowerLimit;
                m_impulse.z = 0.0f;
            }
        } else if (jointTranslation >= m_upperTranslation) {
            if (m_limitState != e_atUpperLimit) {
                m_limitState = e_atUpperLimit;
                m_impulse.z = 0.0f;
            }
        } else {
            m_limitState = e_inactiveLimit;
            m_impulse.z = 0.0f;
        }
    } else {
        m_limitState = e_inactiveLimit;
        m_impulse.z = 0.0f;
    }

    // Cleared before warm starting; otherwise a motor that was switched off would still push once
    // more with its old impulse.
    if (m_enableMotor == false) {
        m_motorImpulse = 0.0f;
    }

    if (data.step.warmStarting) {
        // Impulse is force times time, so a changed step length rescales it: half the step gives
        // half the impulse for the same force.
        m_impulse *= data.step.dtRatio;
        m_motorImpulse *= data.step.dtRatio;

        // Turns row impulses into a linear impulse and one angular impulse per body. The motor and
        // limit share the axis, so their impulses add. Body A gets the negative and body B the
        // positive; the same mapping returns in both solve methods.
        pvVec2 P = m_impulse.x * m_perp + (m_motorImpulse + m_impulse.z) * m_axis;
        float32 LA = m_impulse.x * m_s1 + m_impulse.y + (m_motorImpulse + m_impulse.z) * m_a1;
        float32 LB = m_impulse.x * m_s2 + m_impulse.y + (m_motorImpulse + m_impulse.z) * m_a2;

        vA -= mA * P;
        wA -= iA * LA;

        vB += mB * P;
        wB += iB * LB;
    } else {
        m_impulse.SetZero();
        m_motorImpulse = 0.0f;
    }

    data.velocities[m_indexA].v = vA;
    data.velocities[m_indexA].w = wA;
    data.velocities[m_indexB].v = vB;
    data.velocities[m_indexB].w = wB;
}

void pvPrismaticJoint::SolveVelocityConstraints(const pvSolverData& data) {
    pvVec2 vA = data.velocities[m_indexA].v;
    float32 wA = data.velocities[m_indexA].w;
    pvVec2 vB = data.velocities[m_indexB].v;
    float32 wB = data.velocities[m_indexB].w;

    float32 mA = m_invMassA, mB = m_invMassB;
    float32 iA = m_invIA, iB = m_invIB;

    // The motor goes first, so the line, angle and limit rows that follow correct whatever
    // velocity it adds. With equal limits the translation is locked and the motor is skipped.
    if (m_enableMotor && m_limitState != e_equalLimits) {
        float32 Cdot = pvDot(m_axis, vB - vA) + m_a2 * wB - m_a1 * wA;
        // With motor mass 0.5, target speed 2 and current speed 0 the wanted impulse is 1. A force
        // limit of 30 N at dt = 1/60 caps the accumulated total at 0.5, so from zero only 0.5 is
        // applied.
        float32 impulse = m_motorMass * (m_motorSpeed - Cdot);
        float32 oldImpulse = m_motorImpulse;
        float32 maxImpulse = data.step.dt * m_maxMotorForce;
        m_motorImpulse = pvClamp(m_motorImpulse + impulse, -maxImpulse, maxImpulse);
        impulse = m_motorImpulse - oldImpulse;

        pvVec2 P = impulse * m_axis;
        float32 LA = impulse * m_a1;
        float32 LB = impulse * m_a2;

        vA -= mA * P;
        wA -= iA * LA;

        vB += mB * P;
        wB += iB * LB;
    }

    pvVec2 Cdot1;
    Cdot1.x = pvDot(m_perp, vB - vA) + m_s2 * wB - m_s1 * wA;
    Cdot1.y = wB - wA;

    if (m_enableLimit && m_limitState != e_inactiveLimit) {
        float32 Cdot2 = pvDot(m_axis, vB - vA) + m_a2 * wB - m_a1 * wA;
        pvVec3 Cdot(Cdot1.x, Cdot1.y, Cdot2);

        // The old total is kept so that the change really made can be found after clamping.
        pvVec3 f1 = m_impulse;
        pvVec3 df = m_K.Solve33(-Cdot);
        m_impulse += df;

        if (m_limitState == e_atLowerLimit) {
            // The sign limit applies to the total, so one iteration may take back earlier push. A
            // total of 2 with a change of -3 becomes 0, a real change of -2. Equal limits skip
            // both clamps, since that row may push either way.
            m_impulse.z = pvMax(m_impulse.z, 0.0f);
        } else if (m_limitState == e_atUpperLimit) {
            m_impulse.z = pvMin(m_impulse.z, 0.0f);
        }

        // With the limit row clamped, re-solve the first two rows so they stay consistent.
        pvVec2 b = -Cdot1 - (m_impulse.z - f1.z) * pvVec2(m_K.ez.x, m_K.ez.y);
        // The right-hand side already contains the effect of the limit's real change, so this
        // yields the matching change of the first two rows; adding the old values makes it a total
        // again. It replaces the x and y from the 3x3 solve, and equals them when nothing was
        // clamped.
        pvVec2 f2r = m_K.Solve22(b) + pvVec2(f1.x, f1.y);
        m_impulse.x = f2r.x;
        m_impulse.y = f2r.y;

        df = m_impulse - f1;

        pvVec2 P = df.x * m_perp + df.z * m_axis;
        float32 LA = df.x * m_s1 + df.y + df.z * m_a1;
        float32 LB = df.x * m_s2 + df.y + df.z * m_a2;

        vA -= mA * P;
        wA -= iA * LA;

        vB += mB * P;
        wB += iB * LB;
    } else {
        // Without an active limit the third row is left out; its impulse was already set to zero
        // during preparation.
        pvVec2 df = m_K.Solve22(-Cdot1);
        m_impulse.x += df.x;
        m_impulse.y += df.y;

        pvVec2 P = df.x * m_perp;
        float32 LA = df.x * m_s1 + df.y;
        float32 LB = df.x * m_s2 + df.y;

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

bool pvPrismaticJoint::SolvePositionConstraints(const pvSolverData& data) {
    // Reads the current poses, which earlier position iterations and other joints may have
    // changed, so the arms and axes are computed anew instead of taken from the cache.
    pvVec2 cA = data.positions[m_indexA].c;
    float32 aA = data.positions[m_indexA].a;
    pvVec2 cB = data.positions[m_indexB].c;
    float32 aB = data.positions[m_indexB].a;

    pvRot qA(aA), qB(aB);

    float32 mA = m_invMassA, mB = m_invMassB;
    float32 iA = m_invIA, iB = m_invIB;

    pvVec2 rA = pvMul(qA, m_localAnchorA - m_localCenterA);
    pvVec2 rB = pvMul(qB, m_localAnchorB - m_localCenterB);
    pvVec2 d = cB + rB - cA - rA;

    pvVec2 axis = pvMul(qA, m_localXAxisA);
    float32 a1 = pvCross(d + rA, axis);
    float32 a2 = pvCross(rB, axis);
    pvVec2 perp = pvMul(qA, m_localYAxisA);

    float32 s1 = pvCross(d + rA, perp);
    float32 s2 = pvCross(rB, perp);

    pvVec2 C1;
    C1.x = pvDot(perp, d);
    // The raw difference of the angles, without wrapping: a full relative turn counts as an error
    // of 2 pi.
    C1.y = aB - aA - m_referenceAngle;

    float32 linearError = pvAbs(C1.x);
    float32 angularError = pvAbs(C1.y);

    bool active = false;
    float32 C2 = 0.0f;
    if (m_enableLimit) {
        float32 translation = pvDot(axis, d);
        // The limits count as equal by the same test as in the velocity solve, and the joint is
        // pulled to the lower one from either side.
        if (pvAbs(m_upperTranslation - m_lowerTranslation) < 2.0f * pv_linearSlop) {
            C2 = pvClamp(translation - m_lowerTranslation, -pv_maxLinearCorrection, pv_maxLinearCorrection);
            linearError = pvMax(linearError, pvAbs(translation - m_lowerTranslation));
            active = true;
        } else if (translation <= m_lowerTranslation) {
            // The slop lets the joint rest slightly past the limit: at half a slop below it the
            // correction clamps to 0, at three slops below it aims to recover two. The upper bound
            // of 0 stops it from pulling towards the limit, and the other bound caps the
            // correction of one iteration.
            C2 = pvClamp(translation - m_lowerTranslation + pv_linearSlop, -pv_maxLinearCorrection, 0.0f);
            // The reported error omits slop and cap, so a large overshoot still counts in full.
            linearError = pvMax(linearError, m_lowerTranslation - translation);
            active = true;
        } else if (translation >= m_upperTranslation) {
            // Mirror image of the lower limit, with the slop subtracted so that the correction is
            // never negative.
            C2 = pvClamp(translation - m_upperTranslation - pv_linearSlop, 0.0f, pv_maxLinearCorrection);
            linearError = pvMax(linearError, translation - m_upperTranslation);
            active = true;
        }
    }

    float32 k11 = mA + mB + iA * s1 * s1 + iB * s2 * s2;
    float32 k12 = iA * s1 + iB * s2;
    float32 k22 = iA + iB;
    if (k22 == 0.0f) {
        k22 = 1.0f;
    }

    pvVec3 impulse;
    if (active) {
        float32 k13 = iA * s1 * a1 + iB * s2 * a2;
        float32 k23 = iA * a1 + iB * a2;
        float32 k33 = mA + mB + iA * a1 * a1 + iB * a2 * a2;

        pvMat33 K;
        K.ex.Set(k11, k12, k13);
        K.ey.Set(k12, k22, k23);
        K.ez.Set(k13, k23, k33);

        pvVec3 C(C1.x, C1.y, C2);
        // Unlike the velocity solve, this impulse is neither accumulated nor clamped by sign; each
        // call starts from the present error.
        impulse = K.Solve33(-C);
    } else {
        pvMat22 K;
        K.ex.Set(k11, k12);
        K.ey.Set(k12, k22);

        pvVec2 impulse1 = K.Solve(-C1);
        impulse.x = impulse1.x;
        impulse.y = impulse1.y;
        impulse.z = 0.0f;
    }

    pvVec2 P = impulse.x * perp + impulse.z * axis;
    float32 LA = impulse.x * s1 + impulse.y + impulse.z * a1;
    float32 LB = impulse.x * s2 + impulse.y + impulse.z * a2;

    // Applied straight to the poses, so correcting drift adds no velocity.
    cA -= mA * P;
    aA -= iA * LA;
    cB += mB * P;
    aB += iB * LB;

    data.positions[m_indexA].c = cA;
    data.positions[m_indexA].a = aA;
    data.positions[m_indexB].c = cB;
    data.positions[m_indexB].a = aB;

    // Judges the errors measured on entry, before the correction above, so a true result means the
    // pose was already within tolerance.
    return linearError <= pv_linearSlop && angularError <= pv_angularSlop;
}

pvVec2 pvPrismaticJoint::GetAnchorA() const {
    return m_bodyA->GetWorldPoint(m_localAnchorA);
}

pvVec2 pvPrismaticJoint::GetAnchorB() const {
    return m_bodyB->GetWorldPoint(m_localAnchorB);
}

pvVec2 pvPrismaticJoint::GetReactionForce(float32 inv_dt) const {
    // Uses the axis and perpendicular cached when the step was prepared, the directions along
    // which these impulses were applied.
    return inv_dt * (m_impulse.x * m_perp + (m_motorImpulse + m_impulse.z) * m_axis);
}

float32 pvPrismaticJoint::GetReactionTorque(float32 inv_dt) const {
    return inv_dt * m_impulse.y;
}

float32 pvPrismaticJoint::GetJointTranslation() const {
    pvVec2 pA = m_bodyA->GetWorldPoint(m_localAnchorA);
    pvVec2 pB = m_bodyB->GetWorldPoint(m_localAnchorB);
    pvVec2 d = pB - pA;
    pvVec2 axis = m_bodyA->GetWorldVector(m_localXAxisA);
    // The same measure the limits are compared with, but from the bodies' current transforms.
    return pvDot(d, axis);
}

float32 pvPrismaticJoint::GetJointSpeed() const {
    const pvBody* bA = m_bodyA;
    const pvBody* bB = m_bodyB;

    pvVec2 rA = pvMul(bA->GetTransform().q, m_localAnchorA - bA->m_sweep.localCenter);
    pvVec2 rB = pvMul(bB->GetTransform().q, m_localAnchorB - bB->m_sweep.localCenter);
    pvVec2 p1 = bA->m_sweep.c + rA;
    pvVec2 p2 = bB->m_sweep.c + rB;
    pvVec2 d = p2 - p1;
    pvVec2 axis = pvMul(bA->GetTransform().q, m_localXAxisA);

    pvVec2 vA = bA->m_linearVelocity;
    pvVec2 vB = bB->m_linearVelocity;
    float32 wA = bA->m_angularVelocity;
    float32 wB = bB->m_angularVelocity;

    // Product rule on dot(d, axis): the first term comes from the axis turning with body A, the
    // second from the relative velocity of the anchors. While d lies along the axis the first term
    // is 0, because the turning axis changes at right angles to itself.
    return pvDot(d, pvCross(wA, axis)) + pvDot(axis, vB + pvCross(wB, rB) - vA - pvCross(wA, rA));
}

void pvPrismaticJoint::EnableLimit(bool flag) {
    // Setting the same value again neither wakes sleeping bodies nor discards the impulse kept for
    // warm starting.
    if (flag != m_enableLimit) {
        WakeBodies();
        m_enableLimit = flag;
        m_impulse.z = 0.0f;
    }
}

void pvPrismaticJoint::SetLimits(float32 lower, float32 upper) {
    // Written as a negated comparison so that NaN fails it as well. Equal limits pass and lock the
    // translation.
    if (!(lower <= upper) || !pvIsValid(lower) || !pvIsValid(upper)) return;
    if (lower != m_lowerTranslation || upper != m_upperTranslation) {
        WakeBodies();
        m_lowerTranslation = lower;
        m_upperTranslation = upper;
        m_impulse.z = 0.0f;
    }
}

void pvPrismaticJoint::EnableMotor(bool flag) {
    // Wakes the bodies even when the flag is unchanged. The old motor impulse is dropped at the
    // next preparation if the motor is off.
    WakeBodies();
    m_enableMotor = flag;
}

void pvPrismaticJoint::SetMotorSpeed(float32 speed) {
    if (!pvIsValid(speed)) return;
    // Sleeping bodies must be woken, or the new speed would have no effect until something else
    // woke them.
    WakeBodies();
    m_motorSpeed = speed;
}

void pvPrismaticJoint::SetMaxMotorForce(float32 force) {
    // The force bounds the motor impulse on both sides, so a negative value would turn the clamp
    // range upside down.
    if (!IsNonNegative(force)) return;
    WakeBodies();
    m_maxMotorForce = force;
}

void pvPrismaticJoint::Dump() {
    // The printed body numbers come from m_islandIndex, which the solver also uses for its slots,
    // so they match bodies[] only if the bodies were numbered that way before this call.
    int32 indexA = m_bodyA->m_islandIndex;
    int32 indexB = m_bodyB->m_islandIndex;

    pvLog("  pvPrismaticJointDef jd;\n");
    pvLog("  jd.bodyA = bodies[%d];\n", indexA);
    pvLog("  jd.bodyB = bodies[%d];\n", indexB);
    pvLog("  jd.collideConnected = bool(%d);\n", m_collideConnected);
    // The trailing f is literal text after the %.15le conversion, so 0.5 prints as
    // 5.000000000000000e-01f, a valid float literal.
    pvLog("  jd.localAnchorA.Set(%.15lef, %.15lef);\n", m_localAnchorA.x, m_localAnchorA.y);
    pvLog("  jd.localAnchorB.Set(%.15lef, %.15lef);\n", m_localAnchorB.x, m_localAnchorB.y);
    // Prints the normalised axis, not the one first given; the constructor normalises it again on
    // recreation.
    pvLog("  jd.localAxisA.Set(%.15lef, %.15lef);\n", m_localXAxisA.x, m_localXAxisA.y);
    pvLog("  jd.referenceAngle = %.15lef;\n", m_referenceAngle);
    pvLog("  jd.enableLimit = bool(%d);\n", m_enableLimit);
    pvLog("  jd.lowerTranslation = %.15lef;\n", m_lowerTranslation);
    pvLog("  jd.upperTranslation = %.15lef;\n", m_upperTranslation);
    pvLog("  jd.enableMotor = bool(%d);\n", m_enableMotor);
    pvLog("  jd.motorSpeed = %.15lef;\n", m_motorSpeed);
    pvLog("  jd.maxMotorForce = %.15lef;\n", m_maxMotorForce);
    pvLog("  joints[%d] = m_world->CreateJoint(&jd);\n", m_index);
}
