// A contact between two fixture children whose broad-phase boxes overlap: the
// pair, its manifold, its mixed material and the edges that link it into the
// contact lists of its two bodies. The seven concrete kinds differ only in the
// narrow-phase routine their Evaluate calls.
#ifndef PV_CONTACT_H
#define PV_CONTACT_H

#include "collision/pvCollision.h"
#include "collision/shapes/pvShape.h"
#include "common/pvMath.h"

class pvBlockAllocator;
class pvBody;
class pvContact;
class pvContactListener;
class pvFixture;

/// Friction of a contact from its two fixtures: the geometric mean, so a frictionless side makes the contact
/// frictionless.
inline float32 pvMixFriction(float32 friction1, float32 friction2) { return pvSqrt(friction1 * friction2); }

/// Restitution of a contact from its two fixtures: the larger of the two, so anything bouncy bounces.
inline float32 pvMixRestitution(float32 restitution1, float32 restitution2) {
    return restitution1 > restitution2 ? restitution1 : restitution2;
}

/// Creates a contact of one kind in a block of the allocator; null if no block can be had.
typedef pvContact* pvContactCreateFcn(pvFixture* fixtureA, int32 indexA, pvFixture* fixtureB, int32 indexB,
                                      pvBlockAllocator* allocator);
/// Destroys a contact of one kind and returns its block to the allocator.
typedef void pvContactDestroyFcn(pvContact* contact, pvBlockAllocator* allocator);

/// One cell of the contact-kind registry.
struct pvContactRegister {
    pvContactCreateFcn* createFcn;
    pvContactDestroyFcn* destroyFcn;
    bool primary;  ///< false when the fixtures must be swapped to fit the kind's shape order
};

/// A node of a body's doubly linked contact list.
struct pvContactEdge {
    pvBody* other;  ///< the body at the other end of the contact
    pvContact* contact;
    pvContactEdge* prev;  ///< previous edge of the same body
    pvContactEdge* next;  ///< next edge of the same body
};

/// A contact between two fixture children. Created and destroyed only by the contact manager.
class pvContact {
  public:
    /// The manifold in the shapes' local coordinates; point count 0 when not touching.
    pvManifold* GetManifold() { return &m_manifold; }
    const pvManifold* GetManifold() const { return &m_manifold; }

    /// The manifold in world coordinates, from the bodies' current transforms and the shapes' radii.
    void GetWorldManifold(pvWorldManifold* worldManifold) const;

    /// True when the manifold has points (for sensors: when the shapes overlap).
    bool IsTouching() const { return (m_flags & touchingFlag) == touchingFlag; }

    /// Disables the contact for the current step (call from PreSolve); the next update enables it again.
    void SetEnabled(bool flag) {
        if (flag) {
            m_flags |= enabledFlag;
        } else {
            m_flags &= ~enabledFlag;
        }
    }
    /// True when the contact takes part in solving.
    bool IsEnabled() const { return (m_flags & enabledFlag) == enabledFlag; }

    /// Next contact of the world's contact list, or null.
    pvContact* GetNext() { return m_next; }
    const pvContact* GetNext() const { return m_next; }

    pvFixture* GetFixtureA() { return m_fixtureA; }
    const pvFixture* GetFixtureA() const { return m_fixtureA; }
    /// Child index on fixture A (non-zero only for the chain side of a chain contact).
    int32 GetChildIndexA() const { return m_indexA; }
    pvFixture* GetFixtureB() { return m_fixtureB; }
    const pvFixture* GetFixtureB() const { return m_fixtureB; }
    /// Child index on fixture B (always 0 for the seven kinds).
    int32 GetChildIndexB() const { return m_indexB; }

    /// Friction mixed when the contact was made; later fixture changes do not alter it.
    float32 GetFriction() const { return m_friction; }
    /// Restitution mixed when the contact was made.
    float32 GetRestitution() const { return m_restitution; }

    /// Surface speed (m/s) along the tangent, for conveyor belts; typically set in PreSolve.
    void SetTangentSpeed(float32 speed) { m_tangentSpeed = speed; }
    float32 GetTangentSpeed() const { return m_tangentSpeed; }

    /// Asks the next collide pass to run the filters on this contact again.
    void FlagForFiltering() { m_flags |= filterFlag; }

    /// Computes the manifold of the pair in local coordinates with the given body transforms.
    virtual void Evaluate(pvManifold* manifold, const pvTransform& xfA, const pvTransform& xfB) = 0;

    /// Contact flags.
    enum {
        islandFlag = 0x0001,    ///< already put into the island being built
        touchingFlag = 0x0002,  ///< the manifold has points
        enabledFlag = 0x0004,   ///< takes part in solving this step
        filterFlag = 0x0008,    ///< filters must be re-run at the next collide pass
        toiFlag = 0x0020        ///< m_toi holds a valid cached time of impact
    };

  protected:
    friend class pvContactManager;
    friend class pvWorld;
    friend class pvBody;
    friend class pvFixture;
    friend class pvIsland;
    friend class pvContactSolver;
    friend struct pvSnapshotState;
    friend class pvContactConstraints;
    friend class pvWorldCheck;

    /// Creates the contact kind for the two shape types, swapping the fixtures when the kind
    /// expects them the other way round; null for pairs without a kind (edge, chain among themselves).
    static pvContact* Create(pvFixture* fixtureA, int32 indexA, pvFixture* fixtureB, int32 indexB,
                             pvBlockAllocator* allocator);
    /// Wakes both bodies if the contact had points, then destroys it with its kind's function.
    static void Destroy(pvContact* contact, pvBlockAllocator* allocator);

    static void AddType(pvContactCreateFcn* createFcn, pvContactDestroyFcn* destroyFcn, pvShape::Type type1,
                        pvShape::Type type2);
    static void InitializeRegisters();

    static pvContactRegister s_registers[pvShape::e_typeCount][pvShape::e_typeCount];
    static bool s_initialized;

    pvContact(pvFixture* fixtureA, int32 indexA, pvFixture* fixtureB, int32 indexB);
    virtual ~pvContact() {}

    /// Recomputes the manifold and touching state, carries impulses over by contact id and
    /// fires BeginContact, EndContact and PreSolve on the listener (which may be null).
    void Update(pvContactListener* listener);

    /// The narrow phase of Update for a contact without a sensor: the new manifold, with the
    /// impulses of the points that persist, replaces m_manifold, and oldManifold gets the one
    /// before. Calls nobody and changes nothing but this contact, so that different contacts can
    /// be evaluated on different threads at once.
    void EvaluateManifold(pvManifold* oldManifold);

    /// The rest of Update once the manifold is evaluated: the touching state, the bodies woken when
    /// it changes (unless sensor), the touching lists and the listener's calls.
    void FinishUpdate(pvContactListener* listener, const pvManifold& oldManifold, bool touching, bool sensor);

    /// Puts the contact into both bodies' touching lists, or takes it out of them.
    void LinkTouching();
    void UnlinkTouching();

    uint32 m_flags;

    /// The broad-phase proxies of the two fixture children, fixed for the contact's life.
    int32 m_proxyIdA;
    int32 m_proxyIdB;

    // The world's contact list, newest first.
    pvContact* m_prev;
    pvContact* m_next;

    pvContactEdge m_nodeA;  ///< edge in body A's list (other = body B)
    pvContactEdge m_nodeB;  ///< edge in body B's list (other = body A)

    pvFixture* m_fixtureA;
    pvFixture* m_fixtureB;

    int32 m_indexA;
    int32 m_indexB;

    pvManifold m_manifold;

    int32 m_toiCount;  ///< time-of-impact events on this contact in the current step
    float32 m_toi;     ///< cached time of impact as a fraction of the step

    float32 m_friction;
    float32 m_restitution;

    float32 m_tangentSpeed;

    // Neighbours in each body's touching list: the contacts of the body that touch, in the
    // order of its contact list, so that the island search walks only those. Kept after the
    // fields the collide pass reads, which walks every contact.
    struct pvTouchingLink {
        pvContact* prev;
        pvContact* next;
    };
    pvTouchingLink m_touchingA;  ///< in body A's touching list
    pvTouchingLink m_touchingB;  ///< in body B's touching list

    /// The contact's link in the touching list of body, one of its two bodies.
    static pvTouchingLink* LinkOf(pvContact* contact, const pvBody* body) {
        return contact->m_nodeB.other == body ? &contact->m_touchingA : &contact->m_touchingB;
    }

    // Creation order in the world: a body's contact list holds its contacts newest first.
    std::uint64_t m_sequence;
};

#endif
