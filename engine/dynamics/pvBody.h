// Rigid bodies: the body type, the creation record and the body itself with its
// transform, sweep, velocities, mass properties and the heads of its fixture,
// joint and contact lists. Bodies are made and destroyed only by their world.
#ifndef PV_BODY_H
#define PV_BODY_H

#include "common/pvMath.h"

class pvFixture;
class pvJoint;
class pvContact;
class pvWorld;
class pvShape;
struct pvFixtureDef;
struct pvJointEdge;
struct pvContactEdge;
struct pvMassData;

/// How a body moves.
enum pvBodyType {
    pv_staticBody = 0,     ///< never moves; zero mass; not integrated
    pv_kinematicBody = 1,  ///< moves by its velocity only; zero mass; unaffected by forces and contacts
    pv_dynamicBody = 2     ///< fully simulated; positive mass
};

/// Creation record of a body; a default-constructed one holds the defaults below.
struct pvBodyDef {
    pvBodyDef()
        : type(pv_staticBody),
          position(0.0f, 0.0f),
          angle(0.0f),
          linearVelocity(0.0f, 0.0f),
          angularVelocity(0.0f),
          linearDamping(0.0f),
          angularDamping(0.0f),
          allowSleep(true),
          awake(true),
          fixedRotation(false),
          bullet(false),
          active(true),
          userData(nullptr),
          gravityScale(1.0f) {}

    pvBodyType type;
    pvVec2 position;          ///< world position of the body origin (m)
    float32 angle;            ///< world angle (rad)
    pvVec2 linearVelocity;    ///< velocity of the centre of mass (m/s)
    float32 angularVelocity;  ///< rad/s
    float32 linearDamping;    ///< 1/s; reduces the linear velocity
    float32 angularDamping;   ///< 1/s; reduces the angular velocity
    bool allowSleep;          ///< whether the body may fall asleep
    bool awake;               ///< whether the body starts awake
    bool fixedRotation;       ///< whether the body is kept from rotating
    bool bullet;              ///< continuous collision also against other dynamic bodies
    bool active;              ///< whether the body starts in the simulation
    void* userData;
    float32 gravityScale;     ///< factor on the world gravity for this body
};

/// A rigid body. All positions are in metres, angles in radians, in world coordinates unless
/// a name says local. Operations that change the world's structure are refused (they do
/// nothing, or return null) while the world is locked inside a time step.
class pvBody {
public:
    /// Adds a fixture with a copy of def->shape; returns null (and does nothing) while the world is
    /// locked, when def->shape is null, when the shape cannot be simulated (a coordinate or radius
    /// beyond pv_maxCoordinate or not finite, mass data that is not finite, a zero-length edge or
    /// chain segment, a negative radius, a polygon without vertices or with an edge too short to
    /// give a direction, as from repeated points) or when a material value is negative or not
    /// finite. Resets the mass data when the density is positive.
    pvFixture* CreateFixture(const pvFixtureDef* def);

    /// Adds a fixture with the given shape and density and every other field at its default.
    pvFixture* CreateFixture(const pvShape* shape, float32 density);

    /// Destroys a fixture of this body with its contacts (touching ones report EndContact, with the
    /// world locked) and resets the mass data. Does nothing while the world is locked, or for null
    /// or a fixture of another body. Not announced to the destruction listener.
    void DestroyFixture(pvFixture* fixture);

    /// Moves the body origin to position and sets its angle, with no motion in between; contacts
    /// for new overlaps are created at once (the contact filter is asked with the world locked).
    /// Does nothing while the world is locked, for a position beyond pv_maxCoordinate or an angle
    /// that is not finite.
    void SetTransform(const pvVec2& position, float32 angle);

    /// The transform of the body origin.
    const pvTransform& GetTransform() const { return m_transform; }

    /// The world position of the body origin.
    const pvVec2& GetPosition() const { return m_transform.p; }

    /// The world angle (rad), not wrapped.
    float32 GetAngle() const { return m_sweep.a; }

    /// The world position of the centre of mass.
    const pvVec2& GetWorldCenter() const { return m_sweep.c; }

    /// The centre of mass in body coordinates.
    const pvVec2& GetLocalCenter() const { return m_sweep.localCenter; }

    /// Sets the velocity of the centre of mass; a non-zero value wakes the body. Ignored by static
    /// bodies and for a velocity that is not finite.
    void SetLinearVelocity(const pvVec2& v) {
        if (m_type == pv_staticBody || !v.IsValid()) return;
        if (pvDot(v, v) > 0.0f) SetAwake(true);
        m_linearVelocity = v;
    }

    /// The velocity of the centre of mass.
    const pvVec2& GetLinearVelocity() const { return m_linearVelocity; }

    /// Sets the angular velocity (rad/s); a non-zero value wakes the body. Ignored by static bodies
    /// and for a value that is not finite.
    void SetAngularVelocity(float32 omega) {
        if (m_type == pv_staticBody || !pvIsValid(omega)) return;
        if (omega * omega > 0.0f) SetAwake(true);
        m_angularVelocity = omega;
    }

    float32 GetAngularVelocity() const { return m_angularVelocity; }

    /// Adds a force (N) at a world point for the next step; wakes the body; only dynamic bodies
    /// take it. Ignored when an argument, or the summed force or torque, would not be finite.
    void ApplyForce(const pvVec2& force, const pvVec2& point) {
        if (m_type != pv_dynamicBody) return;
        const pvVec2 sum = m_force + force;
        const float32 torque = m_torque + pvCross(point - m_sweep.c, force);
        if (!point.IsValid() || !sum.IsValid() || !pvIsValid(torque)) return;
        SetAwake(true);
        m_force = sum;
        m_torque = torque;
    }

    /// Adds a torque (N m) for the next step; wakes the body; only dynamic bodies take it.
    /// Ignored when the summed torque would not be finite.
    void ApplyTorque(float32 torque) {
        if (m_type != pv_dynamicBody) return;
        const float32 sum = m_torque + torque;
        if (!pvIsValid(sum)) return;
        SetAwake(true);
        m_torque = sum;
    }

    /// Changes the velocities at once by an impulse (N s) at a world point; wakes the body;
    /// dynamic bodies only. Ignored when an argument, or a resulting velocity, would not be finite.
    void ApplyLinearImpulse(const pvVec2& impulse, const pvVec2& point) {
        if (m_type != pv_dynamicBody) return;
        const pvVec2 v = m_linearVelocity + m_invMass * impulse;
        const float32 w = m_angularVelocity + m_invI * pvCross(point - m_sweep.c, impulse);
        if (!point.IsValid() || !v.IsValid() || !pvIsValid(w)) return;
        SetAwake(true);
        m_linearVelocity = v;
        m_angularVelocity = w;
    }

    /// Changes the angular velocity at once by an angular impulse (N m s); wakes the body;
    /// dynamic bodies only. Ignored when the resulting velocity would not be finite.
    void ApplyAngularImpulse(float32 impulse) {
        if (m_type != pv_dynamicBody) return;
        const float32 w = m_angularVelocity + m_invI * impulse;
        if (!pvIsValid(w)) return;
        SetAwake(true);
        m_angularVelocity = w;
    }

    /// Mass (kg); 0 for static and kinematic bodies.
    float32 GetMass() const { return m_mass; }

    /// Rotational inertia about the body origin (kg m^2).
    float32 GetInertia() const { return m_I + m_mass * pvDot(m_sweep.localCenter, m_sweep.localCenter); }

    /// Writes the mass, the centre of mass (body coordinates) and the inertia about the origin.
    void GetMassData(pvMassData* data) const;

    /// Overrides the mass properties of a dynamic body (data->I about the body origin); a mass <= 0
    /// or too small to invert becomes 1, and an inertia about the centre (data->I - mass x
    /// |centre|^2) that is not positive, or too small to invert, means no rotation. Ignored for
    /// other types, for a value that is not finite, a centre beyond pv_maxCoordinate and while the
    /// world is locked. Keeps the origin's velocity.
    void SetMassData(const pvMassData* data);

    /// Recomputes the mass properties from the fixtures' densities; a dynamic body whose fixtures add
    /// no mass (or one too small to invert, or sums that overflow) gets mass 1 at its origin, and one
    /// whose inertia about its centre rounds to zero or below (or is too small to invert, or
    /// overflows) does not rotate. Keeps the velocity of the body origin. Does nothing while the world is locked.
    void ResetMassData();

    /// The world coordinates of a point given in body coordinates.
    pvVec2 GetWorldPoint(const pvVec2& localPoint) const { return pvMul(m_transform, localPoint); }

    /// The world coordinates of a vector given in body coordinates.
    pvVec2 GetWorldVector(const pvVec2& localVector) const { return pvMul(m_transform.q, localVector); }

    /// The body coordinates of a world point.
    pvVec2 GetLocalPoint(const pvVec2& worldPoint) const { return pvMulT(m_transform, worldPoint); }

    /// The body coordinates of a world vector.
    pvVec2 GetLocalVector(const pvVec2& worldVector) const { return pvMulT(m_transform.q, worldVector); }

    /// The world velocity of the body point that is at a world point.
    pvVec2 GetLinearVelocityFromWorldPoint(const pvVec2& worldPoint) const {
        return m_linearVelocity + pvCross(m_angularVelocity, worldPoint - m_sweep.c);
    }

    /// The world velocity of a point given in body coordinates.
    pvVec2 GetLinearVelocityFromLocalPoint(const pvVec2& localPoint) const {
        return GetLinearVelocityFromWorldPoint(GetWorldPoint(localPoint));
    }

    float32 GetLinearDamping() const { return m_linearDamping; }
    /// Sets the linear damping (1/s); a negative value or one that is not finite is ignored.
    void SetLinearDamping(float32 linearDamping) {
        if (pvIsValid(linearDamping) && linearDamping >= 0.0f) m_linearDamping = linearDamping;
    }
    float32 GetAngularDamping() const { return m_angularDamping; }
    /// Sets the angular damping (1/s); a negative value or one that is not finite is ignored.
    void SetAngularDamping(float32 angularDamping) {
        if (pvIsValid(angularDamping) && angularDamping >= 0.0f) m_angularDamping = angularDamping;
    }
    float32 GetGravityScale() const { return m_gravityScale; }
    /// Sets the factor on the world gravity; a value that is not finite is ignored.
    void SetGravityScale(float32 scale) {
        if (pvIsValid(scale)) m_gravityScale = scale;
    }

    /// Changes the type: resets the mass data, wakes the body, destroys its contacts (EndContact is
    /// called with the world locked) and lets the broad-phase pair its proxies again; joints stay.
    /// Does nothing while the world is locked or for a value that is no body type.
    void SetType(pvBodyType type);

    pvBodyType GetType() const { return m_type; }

    /// Marks the body as a bullet (continuous collision also against other dynamic bodies).
    void SetBullet(bool flag);

    bool IsBullet() const { return (m_flags & bulletFlag) == bulletFlag; }

    /// true allows the body to fall asleep; false forbids it and wakes the body.
    void SetSleepingAllowed(bool flag) {
        if (flag) {
            m_flags |= autoSleepFlag;
        } else {
            m_flags &= ~autoSleepFlag;
            SetAwake(true);
        }
    }

    bool IsSleepingAllowed() const { return (m_flags & autoSleepFlag) == autoSleepFlag; }

    /// true wakes the body (resetting its sleep time if it slept); false puts it to sleep at once,
    /// with zero velocities, force and torque.
    void SetAwake(bool flag) {
        if (flag) {
            if ((m_flags & awakeFlag) == 0) {
                m_flags |= awakeFlag;
                m_sleepTime = 0.0f;
            }
        } else {
            m_flags &= ~awakeFlag;
            m_sleepTime = 0.0f;
            m_linearVelocity.SetZero();
            m_angularVelocity = 0.0f;
            m_force.SetZero();
            m_torque = 0.0f;
        }
    }

    bool IsAwake() const { return (m_flags & awakeFlag) == awakeFlag; }

    /// Takes the body into the simulation (creating its proxies; contacts follow at the next pair
    /// search) or out of it (destroying its proxies and contacts, EndContact being called with the
    /// world locked); joints stay attached. Does nothing while the world is locked, because the
    /// contacts it destroys may be the ones being updated.
    void SetActive(bool flag);

    bool IsActive() const { return (m_flags & activeFlag) == activeFlag; }

    /// Keeps the body from rotating (zero inertia) or lets it rotate again; resets the mass data.
    /// Does nothing while the world is locked.
    void SetFixedRotation(bool flag);

    bool IsFixedRotation() const { return (m_flags & fixedRotationFlag) == fixedRotationFlag; }

    /// Head of the fixture list, newest first.
    pvFixture* GetFixtureList() { return m_fixtureList; }
    const pvFixture* GetFixtureList() const { return m_fixtureList; }

    /// Head of the joint edges, newest first.
    pvJointEdge* GetJointList() { return m_jointList; }
    const pvJointEdge* GetJointList() const { return m_jointList; }

    /// Head of the contact edges, newest first.
    pvContactEdge* GetContactList() { return m_contactList; }
    const pvContactEdge* GetContactList() const { return m_contactList; }

    /// The next body of the world's list.
    pvBody* GetNext() { return m_next; }
    const pvBody* GetNext() const { return m_next; }

    void* GetUserData() const { return m_userData; }
    void SetUserData(void* data) { m_userData = data; }

    pvWorld* GetWorld() { return m_world; }
    const pvWorld* GetWorld() const { return m_world; }

    /// Writes source text that recreates this body and its fixtures, numbered by m_islandIndex.
    void Dump();

private:
    friend class pvWorld;
    friend class pvIsland;
    friend class pvContactManager;
    friend class pvContactSolver;
    friend class pvContactConstraints;
    friend class pvColoredJointSolver;
    friend class pvContact;
    friend class pvCircleContact;
    friend class pvPolygonContact;
    friend class pvPolygonAndCircleContact;
    friend class pvEdgeAndCircleContact;
    friend class pvEdgeAndPolygonContact;
    friend class pvChainAndCircleContact;
    friend class pvChainAndPolygonContact;
    friend class pvFixture;
    friend class pvJoint;
    friend class pvRevoluteJoint;
    friend class pvPrismaticJoint;
    friend class pvDistanceJoint;
    friend class pvPulleyJoint;
    friend class pvGearJoint;
    friend class pvMouseJoint;
    friend class pvWheelJoint;
    friend class pvWeldJoint;
    friend class pvFrictionJoint;
    friend class pvRopeJoint;
    friend struct pvSnapshotState;
    friend class pvWorldCheck;

    /// Body flags (m_flags).
    enum {
        islandFlag = 0x0001,         ///< put into the island being built
        awakeFlag = 0x0002,          ///< awake
        autoSleepFlag = 0x0004,      ///< may fall asleep
        bulletFlag = 0x0008,         ///< continuous collision against dynamic bodies too
        fixedRotationFlag = 0x0010,  ///< does not rotate
        activeFlag = 0x0020          ///< takes part in the simulation (has proxies)
    };

    pvBody(const pvBodyDef* def, pvWorld* world);
    ~pvBody() {}

    /// Moves every fixture's proxies over the swept box from the start of the step to now.
    void SynchronizeFixtures();

    /// Recomputes the transform from the sweep's current centre and angle.
    void SynchronizeTransform() {
        m_transform.q.Set(m_sweep.a);
        m_transform.p = m_sweep.c - pvMul(m_transform.q, m_sweep.localCenter);
    }

    /// False if neither body is dynamic or a joint between them forbids collision.
    bool ShouldCollide(const pvBody* other) const;

    /// Advances the sweep start to alpha and puts the body there (c = c0, a = a0). A static body
    /// stays where it is: blending its sweep would move it by rounding.
    void Advance(float32 alpha) {
        if (m_type == pv_staticBody) {
            m_sweep.alpha0 = alpha;
            return;
        }
        m_sweep.Advance(alpha);
        m_sweep.c = m_sweep.c0;
        m_sweep.a = m_sweep.a0;
        SynchronizeTransform();
    }

    /// Destroys every contact on this body through the contact manager and empties the list.
    void DestroyContacts();

    /// ResetMassData's work, for callers inside the world's own operations.
    void ComputeMass();

    /// After the centre of mass moved from oldCenter: changes the velocity of the centre so that
    /// the body origin keeps its velocity.
    void KeepOriginVelocity(const pvVec2& oldCenter);

    pvBodyType m_type;
    uint16 m_flags;
    int32 m_islandIndex;

    pvTransform m_transform;  ///< the body origin's transform
    pvSweep m_sweep;   ///< the centre of mass's motion over the current step

    pvVec2 m_linearVelocity;
    float32 m_angularVelocity;

    pvVec2 m_force;
    float32 m_torque;

    pvWorld* m_world;
    pvBody* m_prev;
    pvBody* m_next;

    pvFixture* m_fixtureList;
    int32 m_fixtureCount;

    pvJointEdge* m_jointList;
    pvContactEdge* m_contactList;
    // The touching contacts among m_contactList, in its order (kept by pvContact); empty on
    // static bodies.
    pvContact* m_touchingList;

    float32 m_mass, m_invMass;

    float32 m_I, m_invI;  ///< rotational inertia about the centre of mass and its inverse

    float32 m_linearDamping;
    float32 m_angularDamping;
    float32 m_gravityScale;

    float32 m_sleepTime;

    void* m_userData;
};

#endif
