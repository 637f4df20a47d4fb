// Gear joint: couples two revolute or prismatic joints so that
// coordinate1 + ratio * coordinate2 stays constant.
#ifndef PV_GEAR_JOINT_H
#define PV_GEAR_JOINT_H

#include "dynamics/joints/pvJoint.h"

/// Definition of a gear joint. The joint takes its own bodies from the coupled joints
/// (body B of each); bodyA and bodyB of this record are what the world links. The world
/// refuses a definition whose ratio is not finite or exceeds pv_maxGearRatio in magnitude.
struct pvGearJointDef : public pvJointDef {
    pvGearJointDef() {
        type = e_gearJoint;
        joint1 = nullptr;
        joint2 = nullptr;
        ratio = 1.0f;
    }

    pvJoint* joint1;  ///< first coupled joint: revolute or prismatic
    pvJoint* joint2;  ///< second coupled joint: revolute or prismatic
    float32 ratio;    ///< gear ratio; finite, |ratio| <= pv_maxGearRatio
};

/// Couples two joints. The world destroys a gear joint together with either joint it couples.
class pvGearJoint : public pvJoint {
public:
    /// Body A's world point of the side-A anchor.
    pvVec2 GetAnchorA() const override;
    /// Body B's world point of the side-B anchor.
    pvVec2 GetAnchorB() const override;
    /// inv_dt times the impulse along side A's linear Jacobian.
    pvVec2 GetReactionForce(float32 inv_dt) const override;
    /// inv_dt times the impulse times side A's angular Jacobian.
    float32 GetReactionTorque(float32 inv_dt) const override;

    /// The first coupled joint.
    pvJoint* GetJoint1() { return m_joint1; }
    const pvJoint* GetJoint1() const { return m_joint1; }
    /// The second coupled joint.
    pvJoint* GetJoint2() { return m_joint2; }
    const pvJoint* GetJoint2() const { return m_joint2; }

    /// Stores the ratio only: the constant of the relation is kept and nothing is woken. A ratio
    /// that IsValidRatio refuses is ignored.
    void SetRatio(float32 ratio) {
        if (IsValidRatio(ratio)) m_ratio = ratio;
    }
    float32 GetRatio() const { return m_ratio; }

    /// Whether a ratio is usable: finite and at most pv_maxGearRatio in magnitude.
    static bool IsValidRatio(float32 ratio) { return pvIsValid(ratio) && pvAbs(ratio) <= pv_maxGearRatio; }

    void Dump() override;

protected:
    friend class pvJoint;
    friend struct pvSnapshotState;

    /// Also enters this joint in both coupled joints' lists of gear joints.
    explicit pvGearJoint(const pvGearJointDef* def);
    /// Takes this joint out of both coupled joints' lists of gear joints.
    ~pvGearJoint() override;

    void InitVelocityConstraints(const pvSolverData& data) override;
    void ClearImpulses() override {
        m_impulse = 0.0f;
    }
    void SolveVelocityConstraints(const pvSolverData& data) override;
    bool SolvePositionConstraints(const pvSolverData& data) override;

    pvJoint* m_joint1;
    pvJoint* m_joint2;

    // This joint's nodes in the lists of gear joints of m_joint1 and m_joint2.
    pvGearLink m_link1;
    pvGearLink m_link2;

    pvJointType m_typeA;
    pvJointType m_typeB;

    // Body A is joint1's body B, body B is joint2's body B; C and D are their carriers.
    pvBody* m_bodyC;
    pvBody* m_bodyD;

    pvVec2 m_localAnchorA;
    pvVec2 m_localAnchorB;
    pvVec2 m_localAnchorC;
    pvVec2 m_localAnchorD;

    pvVec2 m_localAxisC;
    pvVec2 m_localAxisD;

    float32 m_referenceAngleA;
    float32 m_referenceAngleB;

    float32 m_constant;
    float32 m_ratio;

    float32 m_impulse;

    // Solver cache of one step.
    int32 m_indexA, m_indexB, m_indexC, m_indexD;
    pvVec2 m_lcA, m_lcB, m_lcC, m_lcD;
    float32 m_mA, m_mB, m_mC, m_mD;
    float32 m_iA, m_iB, m_iC, m_iD;
    pvVec2 m_JvAC, m_JvBD;
    float32 m_JwA, m_JwB, m_JwC, m_JwD;
    float32 m_mass;
};

#endif
