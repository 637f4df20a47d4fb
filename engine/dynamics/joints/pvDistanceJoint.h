// Distance joint: keeps two anchors a fixed distance apart, as a rigid rod or,
// with a frequency, as a damped spring.
#ifndef PV_DISTANCE_JOINT_H
#define PV_DISTANCE_JOINT_H

#include "dynamics/joints/pvJoint.h"

/// Definition of a distance joint.
struct pvDistanceJointDef : public pvJointDef {
    pvDistanceJointDef() {
        type = e_distanceJoint;
        localAnchorA.Set(0.0f, 0.0f);
        localAnchorB.Set(0.0f, 0.0f);
        length = 1.0f;
        frequencyHz = 0.0f;
        dampingRatio = 0.0f;
    }

    /// Sets the bodies, the local anchors of two world anchors and the length between them; frequency and damping are kept.
    void Initialize(pvBody* bodyA, pvBody* bodyB, const pvVec2& anchorA, const pvVec2& anchorB);

    pvVec2 localAnchorA;
    pvVec2 localAnchorB;
    float32 length;        ///< rest length (m)
    float32 frequencyHz;   ///< spring frequency; 0 makes the joint rigid
    float32 dampingRatio;  ///< spring damping ratio
};

/// A rod or spring between two anchors.
class pvDistanceJoint : public pvJoint {
public:
    pvVec2 GetAnchorA() const override;
    pvVec2 GetAnchorB() const override;
    /// inv_dt times the impulse along the joint direction.
    pvVec2 GetReactionForce(float32 inv_dt) const override;
    /// Always 0.
    float32 GetReactionTorque(float32 inv_dt) const override;

    const pvVec2& GetLocalAnchorA() const { return m_localAnchorA; }
    const pvVec2& GetLocalAnchorB() const { return m_localAnchorB; }

    /// Rest length (m); takes effect at the next step, wakes nothing. A negative value or one that is not finite is ignored.
    void SetLength(float32 length) {
        if (IsNonNegative(length)) m_length = length;
    }
    float32 GetLength() const { return m_length; }
    /// Spring frequency (Hz); takes effect at the next step, wakes nothing. A negative value or one that is not finite is ignored.
    void SetFrequency(float32 hz) {
        if (IsNonNegative(hz)) m_frequencyHz = hz;
    }
    float32 GetFrequency() const { return m_frequencyHz; }
    /// Damping ratio; takes effect at the next step, wakes nothing. A negative value or one that is not finite is ignored.
    void SetDampingRatio(float32 ratio) {
        if (IsNonNegative(ratio)) m_dampingRatio = ratio;
    }
    float32 GetDampingRatio() const { return m_dampingRatio; }

    void Dump() override;

protected:
    friend class pvJoint;
    friend struct pvSnapshotState;

    explicit pvDistanceJoint(const pvDistanceJointDef* def);

    void InitVelocityConstraints(const pvSolverData& data) override;
    void ClearImpulses() override {
        m_impulse = 0.0f;
    }
    void SolveVelocityConstraints(const pvSolverData& data) override;
    bool SolvePositionConstraints(const pvSolverData& data) override;

    float32 m_frequencyHz;
    float32 m_dampingRatio;
    float32 m_bias;
    pvVec2 m_localAnchorA;
    pvVec2 m_localAnchorB;
    float32 m_gamma;
    float32 m_impulse;
    float32 m_length;

    // Solver cache of one step.
    int32 m_indexA;
    int32 m_indexB;
    pvVec2 m_u;
    pvVec2 m_rA;
    pvVec2 m_rB;
    pvVec2 m_localCenterA;
    pvVec2 m_localCenterB;
    float32 m_invMassA;
    float32 m_invMassB;
    float32 m_invIA;
    float32 m_invIB;
    float32 m_mass;
};

#endif
