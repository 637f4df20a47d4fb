// Mouse joint: pulls a point of body B towards a world target with a soft,
// force-limited spring. Body A takes no part in the solve.
#ifndef PV_MOUSE_JOINT_H
#define PV_MOUSE_JOINT_H

#include "dynamics/joints/pvJoint.h"

/// Definition of a mouse joint; `target` also fixes the grabbed point of body B.
struct pvMouseJointDef : public pvJointDef {
    pvMouseJointDef() {
        type = e_mouseJoint;
        target.Set(0.0f, 0.0f);
        maxForce = 0.0f;
        frequencyHz = 5.0f;
        dampingRatio = 0.7f;
    }

    pvVec2 target;         ///< initial world target
    float32 maxForce;      ///< largest force (N); 0 makes the joint do nothing
    float32 frequencyHz;   ///< spring frequency
    float32 dampingRatio;  ///< spring damping ratio
};

/// A soft spring from a grabbed point of body B to a movable world target.
class pvMouseJoint : public pvJoint {
public:
    /// The current target (not a point of body A).
    pvVec2 GetAnchorA() const override;
    /// The grabbed point of body B in world coordinates.
    pvVec2 GetAnchorB() const override;
    /// inv_dt times the accumulated impulse.
    pvVec2 GetReactionForce(float32 inv_dt) const override;
    /// Always 0.
    float32 GetReactionTorque(float32 inv_dt) const override;

    /// Wakes body B if it sleeps, then stores the world target; a target beyond pv_maxCoordinate (or not finite) is ignored.
    void SetTarget(const pvVec2& target);
    const pvVec2& GetTarget() const { return m_targetA; }

    /// Force limit (N); takes effect at the next step, wakes nothing. A negative value or one that is not finite is ignored.
    void SetMaxForce(float32 force) {
        if (IsNonNegative(force)) m_maxForce = force;
    }
    float32 GetMaxForce() const { return m_maxForce; }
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

    /// Mouse joints cannot be written as source; prints one line saying so.
    void Dump() override;

protected:
    friend class pvJoint;
    friend struct pvSnapshotState;

    explicit pvMouseJoint(const pvMouseJointDef* def);

    void InitVelocityConstraints(const pvSolverData& data) override;
    void ClearImpulses() override {
        m_impulse.SetZero();
    }
    void SolveVelocityConstraints(const pvSolverData& data) override;
    bool SolvePositionConstraints(const pvSolverData& data) override;

    pvVec2 m_localAnchorB;
    pvVec2 m_targetA;
    float32 m_frequencyHz;
    float32 m_dampingRatio;
    float32 m_beta;

    pvVec2 m_impulse;
    float32 m_maxForce;
    float32 m_gamma;

    // Solver cache of one step (body B only).
    int32 m_indexB;
    pvVec2 m_rB;
    pvVec2 m_localCenterB;
    float32 m_invMassB;
    float32 m_invIB;
    pvMat22 m_mass;
    pvVec2 m_C;
};

#endif
