// Friction joint: drives the relative velocity of two bodies at an anchor towards
// zero with a bounded force and a bounded torque (top-down friction).
#ifndef PV_FRICTION_JOINT_H
#define PV_FRICTION_JOINT_H

#include "dynamics/joints/pvJoint.h"

/// Definition of a friction joint.
struct pvFrictionJointDef : public pvJointDef {
    pvFrictionJointDef() {
        type = e_frictionJoint;
        localAnchorA.SetZero();
        localAnchorB.SetZero();
        maxForce = 0.0f;
        maxTorque = 0.0f;
    }

    /// Sets the bodies and both local anchors from one world anchor.
    void Initialize(pvBody* bodyA, pvBody* bodyB, const pvVec2& anchor);

    pvVec2 localAnchorA;
    pvVec2 localAnchorB;
    float32 maxForce;   ///< largest friction force (N)
    float32 maxTorque;  ///< largest friction torque (N m)
};

/// Bounded friction between two bodies.
class pvFrictionJoint : public pvJoint {
public:
    pvVec2 GetAnchorA() const override;
    pvVec2 GetAnchorB() const override;
    /// inv_dt times the linear impulse.
    pvVec2 GetReactionForce(float32 inv_dt) const override;
    /// inv_dt times the angular impulse.
    float32 GetReactionTorque(float32 inv_dt) const override;

    const pvVec2& GetLocalAnchorA() const { return m_localAnchorA; }
    const pvVec2& GetLocalAnchorB() const { return m_localAnchorB; }

    /// Largest force (N); wakes nothing. A negative value or one that is not finite is ignored.
    void SetMaxForce(float32 force) {
        if (IsNonNegative(force)) m_maxForce = force;
    }
    float32 GetMaxForce() const { return m_maxForce; }
    /// Largest torque (N m); wakes nothing. A negative value or one that is not finite is ignored.
    void SetMaxTorque(float32 torque) {
        if (IsNonNegative(torque)) m_maxTorque = torque;
    }
    float32 GetMaxTorque() const { return m_maxTorque; }

    void Dump() override;

protected:
    friend class pvJoint;
    friend struct pvSnapshotState;

    explicit pvFrictionJoint(const pvFrictionJointDef* def);

    void InitVelocityConstraints(const pvSolverData& data) override;
    void ClearImpulses() override {
        m_linearImpulse.SetZero();
        m_angularImpulse = 0.0f;
    }
    void SolveVelocityConstraints(const pvSolverData& data) override;
    bool SolvePositionConstraints(const pvSolverData& data) override;

    pvVec2 m_localAnchorA;
    pvVec2 m_localAnchorB;

    pvVec2 m_linearImpulse;
    float32 m_angularImpulse;
    float32 m_maxForce;
    float32 m_maxTorque;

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
    pvMat22 m_linearMass;
    float32 m_angularMass;
};

#endif
