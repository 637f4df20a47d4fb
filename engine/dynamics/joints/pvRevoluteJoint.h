// Revolute joint: a hinge that pins a point of body B to a point of body A,
// with an optional angle limit and a torque-limited motor.
#ifndef PV_REVOLUTE_JOINT_H
#define PV_REVOLUTE_JOINT_H

#include "dynamics/joints/pvJoint.h"

/// Definition of a revolute joint. Angles in radians, torque in N m. The world refuses one whose
/// lowerAngle is above its upperAngle (or either is NaN), whether the limit is enabled or not.
struct pvRevoluteJointDef : public pvJointDef {
    pvRevoluteJointDef() {
        type = e_revoluteJoint;
        localAnchorA.Set(0.0f, 0.0f);
        localAnchorB.Set(0.0f, 0.0f);
        referenceAngle = 0.0f;
        enableLimit = false;
        lowerAngle = 0.0f;
        upperAngle = 0.0f;
        enableMotor = false;
        motorSpeed = 0.0f;
        maxMotorTorque = 0.0f;
    }

    /// Sets the bodies, both local anchors from one world anchor, and the reference angle from the bodies' current angles.
    void Initialize(pvBody* bodyA, pvBody* bodyB, const pvVec2& anchor);

    pvVec2 localAnchorA;     ///< hinge point in body A's frame
    pvVec2 localAnchorB;     ///< hinge point in body B's frame
    float32 referenceAngle;  ///< angle of B minus angle of A at which the joint angle is 0
    bool enableLimit;
    float32 lowerAngle;  ///< <= upperAngle
    float32 upperAngle;
    bool enableMotor;
    float32 motorSpeed;      ///< target relative angular speed (rad/s)
    float32 maxMotorTorque;  ///< largest motor torque (N m)
};

/// A hinge between two bodies.
class pvRevoluteJoint : public pvJoint {
public:
    pvVec2 GetAnchorA() const override;
    pvVec2 GetAnchorB() const override;
    /// inv_dt times the point impulse.
    pvVec2 GetReactionForce(float32 inv_dt) const override;
    /// inv_dt times the limit impulse (the motor is reported by GetMotorTorque).
    float32 GetReactionTorque(float32 inv_dt) const override;

    const pvVec2& GetLocalAnchorA() const { return m_localAnchorA; }
    const pvVec2& GetLocalAnchorB() const { return m_localAnchorB; }
    float32 GetReferenceAngle() const { return m_referenceAngle; }

    /// Angle of B minus angle of A minus the reference angle (rad), from the bodies' current angles.
    float32 GetJointAngle() const;
    /// Angular velocity of B minus that of A (rad/s).
    float32 GetJointSpeed() const;

    bool IsLimitEnabled() const { return m_enableLimit; }
    /// Changes the limit switch; a change wakes both bodies and clears the limit impulse, the same value does nothing.
    void EnableLimit(bool flag);
    float32 GetLowerLimit() const { return m_lowerAngle; }
    float32 GetUpperLimit() const { return m_upperAngle; }
    /// Sets both limits (rad); a change wakes both bodies and clears the limit impulse, the same values do
    /// nothing, and lower above upper (or a value that is not finite) is ignored.
    void SetLimits(float32 lower, float32 upper);

    bool IsMotorEnabled() const { return m_enableMotor; }
    /// Wakes both bodies and stores the flag.
    void EnableMotor(bool flag);
    /// Wakes both bodies and stores the target speed (rad/s); a speed that is not finite is ignored.
    void SetMotorSpeed(float32 speed);
    float32 GetMotorSpeed() const { return m_motorSpeed; }
    /// Wakes both bodies and stores the largest motor torque (N m). A negative value or one that is not finite is ignored.
    void SetMaxMotorTorque(float32 torque);
    float32 GetMaxMotorTorque() const { return m_maxMotorTorque; }
    /// inv_dt times the motor impulse of the last step (N m).
    float32 GetMotorTorque(float32 inv_dt) const { return inv_dt * m_motorImpulse; }

    void Dump() override;

protected:
    friend class pvJoint;
    friend struct pvSnapshotState;
    friend class pvGearJoint;
    friend class pvColoredJointSolver;  // solves the point constraint in lanes

    explicit pvRevoluteJoint(const pvRevoluteJointDef* def);

    void InitVelocityConstraints(const pvSolverData& data) override;
    void ClearImpulses() override {
        m_impulse.SetZero();
        m_motorImpulse = 0.0f;
    }
    void SolveVelocityConstraints(const pvSolverData& data) override;
    bool SolvePositionConstraints(const pvSolverData& data) override;

    /// Solves the upper-left 2x2 block of m_mass for b, as pvMat33::Solve22 does, with the
    /// block's inverse determinant taken from the step's set-up instead of computed again.
    pvVec2 SolvePoint(const pvVec2& b) const {
        pvVec2 x;
        x.x = m_pointDet * (m_mass.ey.y * b.x - m_mass.ey.x * b.y);
        x.y = m_pointDet * (m_mass.ex.x * b.y - m_mass.ex.y * b.x);
        return x;
    }

    pvVec2 m_localAnchorA;
    pvVec2 m_localAnchorB;
    pvVec3 m_impulse;
    float32 m_motorImpulse;

    bool m_enableMotor;
    float32 m_maxMotorTorque;
    float32 m_motorSpeed;

    bool m_enableLimit;
    float32 m_referenceAngle;
    float32 m_lowerAngle;
    float32 m_upperAngle;

    // Solver cache of one step.
    int32 m_indexA;
    int32 m_indexB;
    pvVec2 m_rA;
    pvVec2 m_rB;
    pvVec2 m_localCenterA;
    pvVec2 m_localCenterB;
    float32 m_invMassA;
    float32 m_invMassB;
    float32 m_invIA;
    float32 m_invIB;
    pvMat33 m_mass;  // constraint matrix K, not inverted
    float32 m_pointDet;  // inverse determinant of m_mass's upper-left 2x2 block, 0 when singular
    float32 m_motorMass;
    pvLimitState m_limitState;
};

#endif
