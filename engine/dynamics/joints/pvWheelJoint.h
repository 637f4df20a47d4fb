// Wheel joint: body B's anchor stays on a line along an axis of body A, with a
// soft suspension spring along the axis and an optional motor on the rotation.
#ifndef PV_WHEEL_JOINT_H
#define PV_WHEEL_JOINT_H

#include "dynamics/joints/pvJoint.h"

/// Definition of a wheel joint.
struct pvWheelJointDef : public pvJointDef {
    pvWheelJointDef() {
        type = e_wheelJoint;
        localAnchorA.SetZero();
        localAnchorB.SetZero();
        localAxisA.Set(1.0f, 0.0f);
        enableMotor = false;
        maxMotorTorque = 0.0f;
        motorSpeed = 0.0f;
        frequencyHz = 2.0f;
        dampingRatio = 0.7f;
    }

    /// Sets the bodies, both local anchors from one world anchor and A's local axis from a world axis (rotated only).
    void Initialize(pvBody* bodyA, pvBody* bodyB, const pvVec2& anchor, const pvVec2& axis);

    pvVec2 localAnchorA;
    pvVec2 localAnchorB;     ///< wheel centre in B's frame
    pvVec2 localAxisA;       ///< suspension axis in A's frame; used as given, not normalised
    bool enableMotor;
    float32 maxMotorTorque;  ///< N m
    float32 motorSpeed;      ///< rad/s
    float32 frequencyHz;     ///< suspension frequency; 0 disables the spring
    float32 dampingRatio;    ///< suspension damping ratio
};

/// A wheel on a sprung axle.
class pvWheelJoint : public pvJoint {
public:
    pvVec2 GetAnchorA() const override;
    pvVec2 GetAnchorB() const override;
    /// inv_dt times (line impulse along the line direction + spring impulse along the axis).
    pvVec2 GetReactionForce(float32 inv_dt) const override;
    /// inv_dt times the motor impulse.
    float32 GetReactionTorque(float32 inv_dt) const override;

    const pvVec2& GetLocalAnchorA() const { return m_localAnchorA; }
    const pvVec2& GetLocalAnchorB() const { return m_localAnchorB; }
    const pvVec2& GetLocalAxisA() const { return m_localXAxisA; }

    /// Offset of B's anchor from A's anchor along the world axis (scaled by the axis length).
    float32 GetJointTranslation() const;
    /// Angular velocity of B minus that of A (rad/s): the wheel's spin rate.
    float32 GetJointSpeed() const;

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

    /// Spring frequency (Hz); takes effect at the next step, wakes nothing. A negative value or one that is not finite is ignored.
    void SetSpringFrequencyHz(float32 hz) {
        if (IsNonNegative(hz)) m_frequencyHz = hz;
    }
    float32 GetSpringFrequencyHz() const { return m_frequencyHz; }
    /// Spring damping ratio; takes effect at the next step, wakes nothing. A negative value or one that is not finite is ignored.
    void SetSpringDampingRatio(float32 ratio) {
        if (IsNonNegative(ratio)) m_dampingRatio = ratio;
    }
    float32 GetSpringDampingRatio() const { return m_dampingRatio; }

    void Dump() override;

protected:
    friend class pvJoint;
    friend struct pvSnapshotState;

    explicit pvWheelJoint(const pvWheelJointDef* def);

    void InitVelocityConstraints(const pvSolverData& data) override;
    void ClearImpulses() override {
        m_impulse = 0.0f;
        m_motorImpulse = 0.0f;
        m_springImpulse = 0.0f;
    }
    void SolveVelocityConstraints(const pvSolverData& data) override;
    bool SolvePositionConstraints(const pvSolverData& data) override;

    float32 m_frequencyHz;
    float32 m_dampingRatio;

    pvVec2 m_localAnchorA;
    pvVec2 m_localAnchorB;
    pvVec2 m_localXAxisA;
    pvVec2 m_localYAxisA;

    float32 m_impulse;
    float32 m_motorImpulse;
    float32 m_springImpulse;

    float32 m_maxMotorTorque;
    float32 m_motorSpeed;
    bool m_enableMotor;

    // Solver cache of one step.
    int32 m_indexA;
    int32 m_indexB;
    pvVec2 m_localCenterA;
    pvVec2 m_localCenterB;
    float32 m_invMassA;
    float32 m_invMassB;
    float32 m_invIA;
    float32 m_invIB;

    pvVec2 m_ax, m_ay;
    float32 m_sAx, m_sBx;
    float32 m_sAy, m_sBy;

    float32 m_mass;
    float32 m_motorMass;
    float32 m_springMass;

    float32 m_bias;
    float32 m_gamma;
};

#endif
