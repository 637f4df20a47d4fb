// Prismatic joint: body B slides along an axis fixed in body A without relative
// rotation, with an optional translation limit and a force-limited motor.
#ifndef PV_PRISMATIC_JOINT_H
#define PV_PRISMATIC_JOINT_H

#include "dynamics/joints/pvJoint.h"

/// Definition of a prismatic joint. Translations in m, force in N. The world refuses one whose
/// lowerTranslation is above its upperTranslation (or either is NaN), whether the limit is
/// enabled or not.
struct pvPrismaticJointDef : public pvJointDef {
    pvPrismaticJointDef() {
        type = e_prismaticJoint;
        localAnchorA.SetZero();
        localAnchorB.SetZero();
        localAxisA.Set(1.0f, 0.0f);
        referenceAngle = 0.0f;
        enableLimit = false;
        lowerTranslation = 0.0f;
        upperTranslation = 0.0f;
        enableMotor = false;
        maxMotorForce = 0.0f;
        motorSpeed = 0.0f;
    }

    /// Sets the bodies, both local anchors from one world anchor, A's local axis from a world axis (rotated, not normalised) and the reference angle.
    void Initialize(pvBody* bodyA, pvBody* bodyB, const pvVec2& anchor, const pvVec2& axis);

    pvVec2 localAnchorA;
    pvVec2 localAnchorB;
    pvVec2 localAxisA;       ///< sliding direction in A's frame; need not be unit length
    float32 referenceAngle;  ///< angle of B minus angle of A that the joint holds
    bool enableLimit;
    float32 lowerTranslation;  ///< <= upperTranslation
    float32 upperTranslation;
    bool enableMotor;
    float32 maxMotorForce;   ///< largest motor force (N)
    float32 motorSpeed;      ///< target translation speed (m/s)
};

/// A slider between two bodies.
class pvPrismaticJoint : public pvJoint {
public:
    pvVec2 GetAnchorA() const override;
    pvVec2 GetAnchorB() const override;
    /// inv_dt times (line impulse along the perpendicular + motor and limit impulse along the axis).
    pvVec2 GetReactionForce(float32 inv_dt) const override;
    /// inv_dt times the angular impulse.
    float32 GetReactionTorque(float32 inv_dt) const override;

    const pvVec2& GetLocalAnchorA() const { return m_localAnchorA; }
    const pvVec2& GetLocalAnchorB() const { return m_localAnchorB; }
    /// The normalised axis in A's frame.
    const pvVec2& GetLocalAxisA() const { return m_localXAxisA; }
    float32 GetReferenceAngle() const { return m_referenceAngle; }

    /// Translation (m) of B's anchor from A's anchor along the world axis.
    float32 GetJointTranslation() const;
    /// Rate of change (m/s) of the joint translation.
    float32 GetJointSpeed() const;

    bool IsLimitEnabled() const { return m_enableLimit; }
    /// Changes the limit switch; a change wakes both bodies and clears the limit impulse.
    void EnableLimit(bool flag);
    float32 GetLowerLimit() const { return m_lowerTranslation; }
    float32 GetUpperLimit() const { return m_upperTranslation; }
    /// Sets both limits (m); a change wakes both bodies and clears the limit impulse, and lower
    /// above upper (or a value that is not finite) is ignored.
    void SetLimits(float32 lower, float32 upper);

    bool IsMotorEnabled() const { return m_enableMotor; }
    /// Wakes both bodies and stores the flag.
    void EnableMotor(bool flag);
    /// Wakes both bodies and stores the target speed (m/s); a speed that is not finite is ignored.
    void SetMotorSpeed(float32 speed);
    float32 GetMotorSpeed() const { return m_motorSpeed; }
    /// Wakes both bodies and stores the largest motor force (N). A negative value or one that is not finite is ignored.
    void SetMaxMotorForce(float32 force);
    float32 GetMaxMotorForce() const { return m_maxMotorForce; }
    /// inv_dt times the motor impulse of the last step (N).
    float32 GetMotorForce(float32 inv_dt) const { return inv_dt * m_motorImpulse; }

    void Dump() override;

protected:
    friend class pvJoint;
    friend struct pvSnapshotState;
    friend class pvGearJoint;

    explicit pvPrismaticJoint(const pvPrismaticJointDef* def);

    void InitVelocityConstraints(const pvSolverData& data) override;
    void ClearImpulses() override {
        m_impulse.SetZero();
        m_motorImpulse = 0.0f;
    }
    void SolveVelocityConstraints(const pvSolverData& data) override;
    bool SolvePositionConstraints(const pvSolverData& data) override;

    pvVec2 m_localAnchorA;
    pvVec2 m_localAnchorB;
    pvVec2 m_localXAxisA;
    pvVec2 m_localYAxisA;
    float32 m_referenceAngle;
    pvVec3 m_impulse;
    float32 m_motorImpulse;
    float32 m_lowerTranslation;
    float32 m_upperTranslation;
    float32 m_maxMotorForce;
    float32 m_motorSpeed;
    bool m_enableLimit;
    bool m_enableMotor;
    pvLimitState m_limitState;

    // Solver cache of one step.
    int32 m_indexA;
    int32 m_indexB;
    pvVec2 m_localCenterA;
    pvVec2 m_localCenterB;
    float32 m_invMassA;
    float32 m_invMassB;
    float32 m_invIA;
    float32 m_invIB;
    pvVec2 m_axis, m_perp;
    float32 m_s1, m_s2;
    float32 m_a1, m_a2;
    pvMat33 m_K;
    float32 m_motorMass;
};

#endif
