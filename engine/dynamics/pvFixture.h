// Fixtures: one shape attached to one body, with its material, collision
// filter, sensor flag and one broad-phase proxy per shape child. Fixtures are
// made and destroyed only by their body.
#ifndef PV_FIXTURE_H
#define PV_FIXTURE_H

#include "collision/pvAABB.h"
#include "collision/shapes/pvShape.h"
#include "dynamics/pvBody.h"

class pvBlockAllocator;
class pvBroadPhase;

/// Collision filter of a fixture; the pairing rule is pvContactFilter's default rule.
struct pvFilter {
    pvFilter() : categoryBits(0x0001), maskBits(0xFFFF), groupIndex(0) {}

    uint16 categoryBits;  ///< the categories this fixture belongs to
    uint16 maskBits;      ///< the categories this fixture accepts
    int16 groupIndex;     ///< a shared positive group always collides, a shared negative one never
};

/// Creation record of a fixture; the shape is copied when the fixture is created. The three
/// material values must be finite and not negative: pvBody::CreateFixture refuses others.
struct pvFixtureDef {
    pvFixtureDef()
        : shape(nullptr),
          userData(nullptr),
          friction(0.2f),
          restitution(0.0f),
          density(0.0f),
          isSensor(false) {}

    const pvShape* shape;
    void* userData;
    float32 friction;     ///< usually in [0, 1]; finite, >= 0
    float32 restitution;  ///< usually in [0, 1]; finite, >= 0
    float32 density;      ///< kg/m^2; finite, >= 0
    bool isSensor;        ///< detects overlap but gives no contact response
    pvFilter filter;
};

/// One broad-phase proxy of a fixture: the swept box of one shape child.
struct pvFixtureProxy {
    pvAABB aabb;         ///< the box last given to the broad-phase
    pvFixture* fixture;  ///< the owning fixture
    int32 childIndex;
    int32 proxyId;       ///< -1 when there is no proxy
};

/// A shape on a body, with material and filtering.
class pvFixture {
public:
    /// The kind of the fixture's shape.
    pvShape::Type GetType() const { return m_shape->GetType(); }

    /// The fixture's own copy of the shape; changing it does not update mass or contacts.
    pvShape* GetShape() { return m_shape; }
    const pvShape* GetShape() const { return m_shape; }

    /// Makes the fixture a sensor or a solid fixture; a change wakes the body. Contacts keep their
    /// state until their next update.
    void SetSensor(bool sensor);

    bool IsSensor() const { return m_isSensor; }

    /// Replaces the filter and re-runs filtering on this fixture's contacts at the next collide pass.
    void SetFilterData(const pvFilter& filter);

    const pvFilter& GetFilterData() const { return m_filter; }

    /// Flags this fixture's contacts for filtering and lets the broad-phase pair its proxies again.
    void Refilter();

    pvBody* GetBody() { return m_body; }
    const pvBody* GetBody() const { return m_body; }

    /// The next fixture of the same body.
    pvFixture* GetNext() { return m_next; }
    const pvFixture* GetNext() const { return m_next; }

    void* GetUserData() const { return m_userData; }
    void SetUserData(void* data) { m_userData = data; }

    /// Whether a world point is inside the shape (boundary included; edges and chains have no inside).
    bool TestPoint(const pvVec2& p) const { return m_shape->TestPoint(m_body->GetTransform(), p); }

    /// Ray-casts one shape child at the body transform; true on a hit.
    bool RayCast(pvRayCastOutput* output, const pvRayCastInput& input, int32 childIndex) const {
        return m_shape->RayCast(output, input, m_body->GetTransform(), childIndex);
    }

    /// The shape's mass data at this fixture's density.
    void GetMassData(pvMassData* massData) const { m_shape->ComputeMass(massData, m_density); }

    /// Sets the density (kg/m^2); the body's mass changes only at its next ResetMassData. A
    /// negative or non-finite density is ignored, and so is one at which the shape's mass data
    /// would not be finite (as CreateFixture refuses it).
    void SetDensity(float32 density);
    float32 GetDensity() const { return m_density; }

    /// Sets the friction; existing contacts keep the value they were created with. A negative or
    /// non-finite friction is ignored.
    void SetFriction(float32 friction) {
        if (IsMaterialValue(friction)) m_friction = friction;
    }
    float32 GetFriction() const { return m_friction; }

    /// Sets the restitution; existing contacts keep the value they were created with. A negative
    /// or non-finite restitution is ignored.
    void SetRestitution(float32 restitution) {
        if (IsMaterialValue(restitution)) m_restitution = restitution;
    }
    float32 GetRestitution() const { return m_restitution; }

    /// The swept box last given to the broad-phase for one child; a child index outside
    /// 0..(live proxies - 1) (an inactive body has none) gives an empty box at the origin.
    const pvAABB& GetAABB(int32 childIndex) const;

    /// Writes source text that recreates this fixture on bodies[bodyIndex].
    void Dump(int32 bodyIndex);

protected:
    friend class pvBody;
    friend class pvWorld;
    friend class pvContact;
    friend class pvContactManager;
    friend struct pvSnapshotState;
    friend class pvWorldCheck;

    pvFixture();

    /// Whether a friction, restitution or density is usable: finite and not negative.
    static bool IsMaterialValue(float32 value) { return value >= 0.0f && pvIsValid(value); }

    /// Whether CreateFixture accepts the definition: a shape that can be simulated (coordinates and
    /// radius within pv_maxCoordinate, no zero-length edge or chain segment, a radius >= 0, a polygon
    /// of 1 to pv_maxPolygonVertices vertices whose edges are long enough to give unit normals,
    /// finite mass data at the density) and valid material values.
    static bool IsValidDefinition(const pvFixtureDef* def);

    /// Copies the definition and clones its shape into the allocator; makes no proxies.
    void Create(pvBlockAllocator* allocator, pvBody* body, const pvFixtureDef* def);

    /// Frees the proxy array and the shape copy; the proxies must be gone.
    void Destroy(pvBlockAllocator* allocator);

    /// Creates one proxy per shape child at the transform.
    void CreateProxies(pvBroadPhase* broadPhase, const pvTransform& xf);

    /// Destroys every live proxy.
    void DestroyProxies(pvBroadPhase* broadPhase);

    /// Moves every proxy to the box swept from transform1 to transform2.
    void Synchronize(pvBroadPhase* broadPhase, const pvTransform& transform1, const pvTransform& transform2);

    /// The shape's child count; a chain without segments counts as 0.
    int32 ChildCount() const {
        int32 count = m_shape->GetChildCount();
        return count > 0 ? count : 0;
    }

    float32 m_density;

    pvFixture* m_next;
    pvBody* m_body;

    pvShape* m_shape;

    float32 m_friction;
    float32 m_restitution;

    pvFixtureProxy* m_proxies;
    int32 m_proxyCount;  ///< the child count while the body is active, else 0

    pvFilter m_filter;

    bool m_isSensor;

    void* m_userData;
};

#endif
