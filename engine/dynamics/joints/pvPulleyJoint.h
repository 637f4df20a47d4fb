// Pulley joint: two bodies hang from fixed ground anchors and the joint keeps
// lengthA + ratio * lengthB constant.
#ifndef PV_PULLEY_JOINT_H
#define PV_PULLEY_JOINT_H

#include "dynamics/joints/pvJoint.h"

/// Definition of a pulley joint; unlike every other kind it lets the connected bodies collide.
struct pvPulleyJointDef : public pvJointDef {
    pvPulleyJointDef() {
        type = e_pulleyJoint;
        groundAnchorA.Set(-1.0f, 1.0f);
        groundAnchorB.Set(1.0f, 1.0f);
        localAnchorA.Set(-1.0f, 0.0f);
        localAnchorB.Set(1.0f, 0.0f);
        lengthA = 0.0f;
        lengthB = 0.0f;
        ratio = 1.0f;
        collideConnected = true;
    }

    /// Sets the bodies, the ground anchors, the local anchors of two world anchors, both reference lengths and the ratio.
    void Initialize(pvBody* bodyA, pvBody* bodyB, const pvVec2& groundAnchorA, const pvVec2& groundAnchorB,
                    const pvVec2& anchorA, const pvVec2& anchorB, float32 ratio);

    pvVec2 groundAnchorA;  ///< fixed world point of side A's wheel
    pvVec2 groundAnchorB;  ///< fixed world point of side B's wheel
    pvVec2 localAnchorA;
    pvVec2 localAnchorB;
    float32 lengthA;       ///< reference length of side A (m)
    float32 lengthB;       ///< reference length of side B (m)
    float32 ratio;         ///< pulley ratio
};

/// An ideal pulley between two bodies.
class pvPulleyJoint : public pvJoint {
public:
    pvVec2 GetAnchorA() const override;
    pvVec2 GetAnchorB() const override;
    /// inv_dt times the impulse along side B's direction.
    pvVec2 GetReactionForce(float32 inv_dt) const override;
    /// Always 0.
    float32 GetReactionTorque(float32 inv_dt) const override;

    pvVec2 GetGroundAnchorA() const { return m_groundAnchorA; }
    pvVec2 GetGroundAnchorB() const { return m_groundAnchorB; }
    /// The definition's reference length of side A (not the current one).
    float32 GetLengthA() const { return m_lengthA; }
    /// The definition's reference length of side B (not the current one).
    float32 GetLengthB() const { return m_lengthB; }
    float32 GetRatio() const { return m_ratio; }
    /// Distance (m) from ground anchor A to body A's current world anchor.
    float32 GetCurrentLengthA() const;
    /// Distance (m) from ground anchor B to body B's current world anchor.
    float32 GetCurrentLengthB() const;

    void Dump() override;

protected:
    friend class pvJoint;
    friend struct pvSnapshotState;

    explicit pvPulleyJoint(const pvPulleyJointDef* def);

    void InitVelocityConstraints(const pvSolverData& data) override;
    void ClearImpulses() override {
        m_impulse = 0.0f;
    }
    void SolveVelocityConstraints(const pvSolverData& data) override;
    bool SolvePositionConstraints(const pvSolverData& data) override;

    pvVec2 m_groundAnchorA;
    pvVec2 m_groundAnchorB;
    float32 m_lengthA;
    float32 m_lengthB;
    pvVec2 m_localAnchorA;
    pvVec2 m_localAnchorB;
    float32 m_constant;
    float32 m_ratio;
    float32 m_impulse;

    // Solver cache of one step.
    int32 m_indexA;
    int32 m_indexB;
    pvVec2 m_uA;
    pvVec2 m_uB;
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
