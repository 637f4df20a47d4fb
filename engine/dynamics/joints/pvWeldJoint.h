// Weld joint: removes all relative motion of two bodies at an anchor; with a
// frequency the angular row becomes a damped torsion spring.
#ifndef PV_WELD_JOINT_H
#define PV_WELD_JOINT_H

#include "dynamics/joints/pvJoint.h"

/// Definition of a weld joint.
struct pvWeldJointDef : public pvJointDef {
    pvWeldJointDef() {
        type = e_weldJoint;
        localAnchorA.Set(0.0f, 0.0f);
        localAnchorB.Set(0.0f, 0.0f);
        referenceAngle = 0.0f;
        frequencyHz = 0.0f;
        dampingRatio = 0.0f;
    }

    /// Sets the bodies, both local anchors from one world anchor and the reference angle from the current angles.
    void Initialize(pvBody* bodyA, pvBody* bodyB, const pvVec2& anchor);

    pvVec2 localAnchorA;
    pvVec2 localAnchorB;
    float32 referenceAngle;  ///< angle of B minus angle of A that the joint holds
    float32 frequencyHz;     ///< angular spring frequency; 0 makes the weld rigid
    float32 dampingRatio;    ///< angular spring damping ratio
};

/// Glues two bodies together.
class pvWeldJoint : public pvJoint {
public:
    pvVec2 GetAnchorA() const override;
    pvVec2 GetAnchorB() const override;
    /// inv_dt times the linear impulse.
    pvVec2 GetReactionForce(float32 inv_dt) const override;
    /// inv_dt times the angular impulse.
    float32 GetReactionTorque(float32 inv_dt) const override;

    const pvVec2& GetLocalAnchorA() const { return m_localAnchorA; }
    const pvVec2& GetLocalAnchorB() const { return m_localAnchorB; }
    float32 GetReferenceAngle() const { return m_referenceAngle; }

    /// Angular spring frequency (Hz); takes effect at the next step, wakes nothing. A negative value or one that is not finite is ignored.
    void SetFrequency(float32 hz) {
        if (IsNonNegative(hz)) m_frequencyHz = hz;
    }
    float32 GetFrequency() const { return m_frequencyHz; }
    /// Angular damping ratio; takes effect at the next step, wakes nothing. A negative value or one that is not finite is ignored.
    void SetDampingRatio(float32 ratio) {
        if (IsNonNegative(ratio)) m_dampingRatio = ratio;
    }
    float32 GetDampingRatio() const { return m_dampingRatio; }

    void Dump() override;

protected:
    friend class pvJoint;
    friend struct pvSnapshotState;

    explicit pvWeldJoint(const pvWeldJointDef* def);

    void InitVelocityConstraints(const pvSolverData& data) override;
    void ClearImpulses() override {
        m_impulse.SetZero();
    }
    void SolveVelocityConstraints(const pvSolverData& data) override;
    bool SolvePositionConstraints(const pvSolverData& data) override;

    float32 m_frequencyHz;
    float32 m_dampingRatio;
    float32 m_bias;

    pvVec2 m_localAnchorA;
    pvVec2 m_localAnchorB;
    float32 m_referenceAngle;
    float32 m_gamma;
    pvVec3 m_impulse;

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
    pvMat33 m_mass;
};

#endif
