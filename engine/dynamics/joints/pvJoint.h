// The joint framework: the kind enumeration, the common definition record, the
// edges by which bodies list their joints, and the abstract joint that the island
// solver drives through one virtual interface.
#ifndef PV_JOINT_H
#define PV_JOINT_H

#include "common/pvMath.h"

class pvBlockAllocator;
class pvBody;
class pvJoint;
struct pvSolverData;

/// Kind of a joint; stored as an int, so any int read from elsewhere is a valid (possibly
/// unknown) value. A bare pvJointDef has e_unknownJoint.
enum pvJointType : int32 {
    e_unknownJoint = 0,
    e_revoluteJoint = 1,
    e_prismaticJoint = 2,
    e_distanceJoint = 3,
    e_pulleyJoint = 4,
    e_mouseJoint = 5,
    e_gearJoint = 6,
    e_wheelJoint = 7,
    e_weldJoint = 8,
    e_frictionJoint = 9,
    e_ropeJoint = 10
};

/// Which side of a limit row is being solved (revolute, prismatic, rope).
enum pvLimitState : int32 {
    e_inactiveLimit = 0,  ///< no limit row
    e_atLowerLimit = 1,   ///< at or below the lower limit; the impulse may only push (>= 0)
    e_atUpperLimit = 2,   ///< at or above the upper limit; the impulse is <= 0
    e_equalLimits = 3     ///< limits closer than twice the slop; solved as an equality
};

/// One node of a body's doubly linked list of joints.
struct pvJointEdge {
    pvBody* other;       ///< the body at the other end of the joint
    pvJoint* joint;      ///< the joint
    pvJointEdge* prev;   ///< previous edge in the body's list
    pvJointEdge* next;   ///< next edge in the body's list
};

/// One gear joint's use of a joint it couples: a node of that joint's list of gear joints.
struct pvGearLink {
    pvJoint* gear;     ///< the gear joint
    pvGearLink* prev;  ///< previous node in the coupled joint's list
    pvGearLink* next;  ///< next node in the coupled joint's list
};

/// Common head of every joint definition. Each kind's record sets `type` in its constructor.
struct pvJointDef {
    pvJointDef() : type(e_unknownJoint), userData(nullptr), bodyA(nullptr), bodyB(nullptr), collideConnected(false) {}

    pvJointType type;       ///< kind to create
    void* userData;         ///< application data, copied to the joint
    pvBody* bodyA;          ///< first body
    pvBody* bodyB;          ///< second body
    bool collideConnected;  ///< whether fixtures of the two bodies may still collide
};

/// Abstract base of the ten joint kinds. Joints are made and destroyed only by the world.
class pvJoint {
public:
    /// The kind of this joint.
    pvJointType GetType() const { return m_type; }
    /// The first connected body.
    pvBody* GetBodyA() const { return m_bodyA; }
    /// The second connected body.
    pvBody* GetBodyB() const { return m_bodyB; }

    /// Anchor on body A in world coordinates.
    virtual pvVec2 GetAnchorA() const = 0;
    /// Anchor on body B in world coordinates.
    virtual pvVec2 GetAnchorB() const = 0;
    /// Force (N) the joint applied to body B in the last step, in world coordinates; inv_dt is that step's 1/dt.
    virtual pvVec2 GetReactionForce(float32 inv_dt) const = 0;
    /// Torque (N m) the joint applied to body B in the last step; inv_dt is that step's 1/dt.
    virtual float32 GetReactionTorque(float32 inv_dt) const = 0;

    /// Next joint in the world's joint list, or null.
    pvJoint* GetNext() { return m_next; }
    const pvJoint* GetNext() const { return m_next; }

    void* GetUserData() const { return m_userData; }
    void SetUserData(void* data) { m_userData = data; }

    /// True when both bodies are active.
    bool IsActive() const;

    /// Whether fixtures of the two bodies may collide with each other.
    bool GetCollideConnected() const { return m_collideConnected; }

    /// Writes C++ source that recreates the joint through pvLog; kinds that cannot print a comment line.
    virtual void Dump();

protected:
    friend class pvWorld;
    friend class pvBody;
    friend class pvIsland;
    friend class pvGearJoint;
    friend struct pvSnapshotState;
    friend class pvWorldCheck;
    friend class pvColoredJointSolver;

    /// Builds the kind named by def->type from the allocator; null (nothing allocated) for an
    /// unknown kind or a definition that kind refuses (see each definition record).
    static pvJoint* Create(const pvJointDef* def, pvBlockAllocator* allocator);
    /// Runs the joint's destructor and returns its block with the size of its kind.
    static void Destroy(pvJoint* joint, pvBlockAllocator* allocator);

    /// Allocates a block of exactly the kind's size and constructs the kind in it.
    template <typename Kind, typename Def>
    static pvJoint* Build(const pvJointDef* def, pvBlockAllocator* allocator);

    explicit pvJoint(const pvJointDef* def);
    virtual ~pvJoint() {}

    /// Prepares the step: caches body data, builds Jacobians and effective masses, warm starts.
    virtual void InitVelocityConstraints(const pvSolverData& data) = 0;
    /// One velocity iteration.
    virtual void SolveVelocityConstraints(const pvSolverData& data) = 0;
    /// One position iteration; true when the joint's position error is within tolerance.
    virtual bool SolvePositionConstraints(const pvSolverData& data) = 0;
    /// Forgets the accumulated impulses, so that none is carried into the next step's warm start
    /// (after an island whose solution was not finite).
    virtual void ClearImpulses() {}

    /// Whether a value that must be a finite number at or above zero (a force, torque, length,
    /// frequency or damping ratio) is one.
    static bool IsNonNegative(float32 x) { return x >= 0.0f && pvIsValid(x); }

    /// Wakes both bodies (sets their awake flag and resets their sleep timers when asleep).
    void WakeBodies();

    pvJointType m_type;
    pvJoint* m_prev;
    pvJoint* m_next;
    pvJointEdge m_edgeA;
    pvJointEdge m_edgeB;
    pvBody* m_bodyA;
    pvBody* m_bodyB;

    int32 m_index;
    bool m_islandFlag;
    bool m_collideConnected;

    void* m_userData;

    /// The gear joints that couple this joint, newest first, so that destroying it finds them
    /// without a search of the world's joints.
    pvGearLink* m_gearLinks;
};

#endif
