// Rope joint: limits the distance between two anchors to a maximum length; it
// only pulls, and only when the rope would become longer than that.
#ifndef PV_ROPE_JOINT_H
#define PV_ROPE_JOINT_H

#include "dynamics/joints/pvJoint.h"

/// Definition of a rope joint; the world refuses one whose maxLength is negative or not finite.
struct pvRopeJointDef : public pvJointDef {
    pvRopeJointDef() {
        type = e_ropeJoint;
        localAnchorA.Set(-1.0f, 0.0f);
        localAnchorB.Set(1.0f, 0.0f);
        maxLength = 0.0f;
    }

    pvVec2 localAnchorA;
    pvVec2 localAnchorB;
    float32 maxLength;  ///< largest anchor distance (m); finite, >= 0
};

/// An inextensible rope between two anchors.
class pvRopeJoint : public pvJoint {
public:
    pvVec2 GetAnchorA() const override;
    pvVec2 GetAnchorB() const override;
    /// inv_dt times the impulse along the rope direction.
    pvVec2 GetReactionForce(float32 inv_dt) const override;
    /// Always 0.
    float32 GetReactionTorque(float32 inv_dt) const override;

    const pvVec2& GetLocalAnchorA() const { return m_localAnchorA; }
    const pvVec2& GetLocalAnchorB() const { return m_localAnchorB; }

    /// Largest length (m); wakes nothing. A negative or non-finite length is ignored.
    void SetMaxLength(float32 length) {
        if (IsValidMaxLength(length)) m_maxLength = length;
    }
    float32 GetMaxLength() const { return m_maxLength; }

    /// Whether a largest length is usable: finite and not negative.
    static bool IsValidMaxLength(float32 length) { return length >= 0.0f && pvIsValid(length); }

    /// e_atUpperLimit when the rope was over-stretched at the start of the last step, else e_inactiveLimit.
    pvLimitState GetLimitState() const { return m_state; }

    void Dump() override;

protected:
    friend class pvJoint;
    friend struct pvSnapshotState;

    explicit pvRopeJoint(const pvRopeJointDef* def);

    void InitVelocityConstraints(const pvSolverData& data) override;
    void ClearImpulses() override {
        m_impulse = 0.0f;
    }
    void SolveVelocityConstraints(const pvSolverData& data) override;
    bool SolvePositionConstraints(const pvSolverData& data) override;

    pvVec2 m_localAnchorA;
    pvVec2 m_localAnchorB;
    float32 m_maxLength;
    float32 m_length;
    float32 m_impulse;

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
    pvLimitState m_state;
};

#endif
