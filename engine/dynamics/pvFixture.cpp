#include "dynamics/pvFixture.h"

#include "collision/pvBroadPhase.h"
#include "collision/shapes/pvChainShape.h"
#include "collision/shapes/pvCircleShape.h"
#include "collision/shapes/pvEdgeShape.h"
#include "collision/shapes/pvPolygonShape.h"
#include "common/pvBlockAllocator.h"
#include "dynamics/contacts/pvContact.h"
#include "dynamics/pvWorld.h"

namespace {

// A box with a NaN bound fails every comparison: in the tree it would stop enclosing its
// neighbours and hide them from queries.
bool HasNaN(const pvAABB& box) {
    return box.lowerBound.x != box.lowerBound.x || box.lowerBound.y != box.lowerBound.y ||
           box.upperBound.x != box.upperBound.x || box.upperBound.y != box.upperBound.y;
}

bool HasLength(const pvVec2& a, const pvVec2& b) {
    pvVec2 e = b - a;
    return pvDot(e, e) > 0.0f;
}

// A coordinate the collision routines can square and subtract without overflow.
bool IsUsablePoint(const pvVec2& p) {
    return pvIsWithin(p, pv_maxCoordinate);
}

// Geometry the collision routines can work with: coordinates within pv_maxCoordinate and, for
// segments, a direction (a zero-length edge or chain segment lets a body fall straight through it).
bool IsUsableShape(const pvShape* shape) {
    if (!(shape->m_radius >= 0.0f && shape->m_radius <= pv_maxCoordinate)) return false;
    switch (shape->GetType()) {
        case pvShape::e_circle:
            return IsUsablePoint(static_cast<const pvCircleShape*>(shape)->m_p);

        case pvShape::e_edge: {
            const pvEdgeShape* edge = static_cast<const pvEdgeShape*>(shape);
            return IsUsablePoint(edge->m_vertex1) && IsUsablePoint(edge->m_vertex2) &&
                   HasLength(edge->m_vertex1, edge->m_vertex2) &&
                   (!edge->m_hasVertex0 || IsUsablePoint(edge->m_vertex0)) &&
                   (!edge->m_hasVertex3 || IsUsablePoint(edge->m_vertex3));
        }

        case pvShape::e_polygon: {
            const pvPolygonShape* polygon = static_cast<const pvPolygonShape*>(shape);
            if (polygon->m_count < 1 || polygon->m_count > pv_maxPolygonVertices) return false;
            for (int32 i = 0; i < polygon->m_count; ++i) {
                if (!IsUsablePoint(polygon->m_vertices[i]) || !polygon->m_normals[i].IsValid()) return false;
                // An edge too short to normalise (a repeated or nearly repeated point) keeps a
                // normal of about zero length, which the collision and ray routines cannot use.
                if (!(pvDot(polygon->m_normals[i], polygon->m_normals[i]) > 0.5f)) return false;
            }
            // Coordinates near 1e18 are finite, but their centroid sums are not.
            return polygon->m_centroid.IsValid();
        }

        case pvShape::e_chain: {
            const pvChainShape* chain = static_cast<const pvChainShape*>(shape);
            if (chain->m_count < 0 || (chain->m_count > 0 && chain->m_vertices == nullptr)) return false;
            for (int32 i = 0; i < chain->m_count; ++i) {
                if (!IsUsablePoint(chain->m_vertices[i])) return false;
                if (i > 0 && !HasLength(chain->m_vertices[i - 1], chain->m_vertices[i])) return false;
            }
            return (!chain->m_hasPrevVertex || IsUsablePoint(chain->m_prevVertex)) &&
                   (!chain->m_hasNextVertex || IsUsablePoint(chain->m_nextVertex));
        }

        default:
            return false;
    }
}

}  // namespace

namespace {

// A shape far from the origin or huge can overflow its inertia even with finite geometry, and a
// huge density its mass.
bool HasFiniteMass(const pvShape* shape, float32 density) {
    if (density == 0.0f) return true;
    pvMassData massData;
    shape->ComputeMass(&massData, density);
    return pvIsValid(massData.mass) && massData.center.IsValid() && pvIsValid(massData.I);
}

}  // namespace

bool pvFixture::IsValidDefinition(const pvFixtureDef* def) {
    if (def->shape == nullptr || !IsUsableShape(def->shape)) return false;
    if (!IsMaterialValue(def->friction) || !IsMaterialValue(def->restitution) || !IsMaterialValue(def->density)) {
        return false;
    }
    return HasFiniteMass(def->shape, def->density);
}

void pvFixture::SetDensity(float32 density) {
    if (IsMaterialValue(density) && HasFiniteMass(m_shape, density)) m_density = density;
}

const pvAABB& pvFixture::GetAABB(int32 childIndex) const {
    static const pvAABB empty = {pvVec2(0.0f, 0.0f), pvVec2(0.0f, 0.0f)};
    if (childIndex < 0 || childIndex >= m_proxyCount) return empty;
    return m_proxies[childIndex].aabb;
}

// Only a blank state: the shape is null, so Create has to run before anything that asks for the
// child count. The null body is what lets Refilter return early.
pvFixture::pvFixture() {
    m_density = 0.0f;
    m_next = nullptr;
    m_body = nullptr;
    m_shape = nullptr;
    m_friction = 0.0f;
    m_restitution = 0.0f;
    m_proxies = nullptr;
    m_proxyCount = 0;
    m_isSensor = false;
    m_userData = nullptr;
}

void pvFixture::Create(pvBlockAllocator* allocator, pvBody* body, const pvFixtureDef* def) {
    m_userData = def->userData;
    m_friction = def->friction;
    m_restitution = def->restitution;

    m_body = body;
    m_next = nullptr;

    m_filter = def->filter;

    m_isSensor = def->isSensor;

    // The clone must precede ChildCount, which reads m_shape. The definition's shape is not
    // referenced afterwards.
    m_shape = def->shape->Clone(allocator);

    // One proxy record per child; the records live as long as the fixture, the
    // broad-phase proxies only while the body is active.
    int32 childCount = ChildCount();
    int32 bytes = childCount * static_cast<int32>(sizeof(pvFixtureProxy));
    m_proxies = static_cast<pvFixtureProxy*>(allocator->Allocate(bytes));
    for (int32 i = 0; i < childCount; ++i) {
        m_proxies[i].fixture = nullptr;
        m_proxies[i].proxyId = pvBroadPhase::e_nullProxy;
        m_proxies[i].childIndex = 0;
        m_proxies[i].aabb.lowerBound.SetZero();
        m_proxies[i].aabb.upperBound.SetZero();
    }
    // Stays zero although the records exist, because none of them has a broad-phase proxy yet;
    // CreateProxies asserts this.
    m_proxyCount = 0;

    m_density = def->density;
}

void pvFixture::Destroy(pvBlockAllocator* allocator) {
    // The proxies must have been destroyed first.
    pvAssert(m_proxyCount == 0);

    // The size is worked out again from the shape, since m_proxyCount is already zero here. It
    // must equal the size Create allocated, so this has to happen while the shape is still alive:
    // a shape with three children gives back three records.
    int32 childCount = ChildCount();
    allocator->Free(m_proxies, childCount * static_cast<int32>(sizeof(pvFixtureProxy)));
    m_proxies = nullptr;

    // Free the shape copy with the size of its own kind.
    switch (m_shape->m_type) {
        case pvShape::e_circle: {
            pvCircleShape* s = static_cast<pvCircleShape*>(m_shape);
            // The memory came from the block allocator, so the destructor is called by hand and
            // the block is returned separately, with the concrete type's size rather than that of
            // pvShape.
            s->~pvCircleShape();
            allocator->Free(s, sizeof(pvCircleShape));
        } break;

        case pvShape::e_edge: {
            pvEdgeShape* s = static_cast<pvEdgeShape*>(m_shape);
            s->~pvEdgeShape();
            allocator->Free(s, sizeof(pvEdgeShape));
        } break;

        case pvShape::e_polygon: {
            pvPolygonShape* s = static_cast<pvPolygonShape*>(m_shape);
            s->~pvPolygonShape();
            allocator->Free(s, sizeof(pvPolygonShape));
        } break;

        case pvShape::e_chain: {
            pvChainShape* s = static_cast<pvChainShape*>(m_shape);
            s->~pvChainShape();
            allocator->Free(s, sizeof(pvChainShape));
        } break;

        default:
            pvAssert(false);
            break;
    }

    m_shape = nullptr;
}

void pvFixture::CreateProxies(pvBroadPhase* broadPhase, const pvTransform& xf) {
    pvAssert(m_proxyCount == 0);

    m_proxyCount = ChildCount();

    for (int32 i = 0; i < m_proxyCount; ++i) {
        pvFixtureProxy* proxy = m_proxies + i;
        m_shape->ComputeAABB(&proxy->aabb, xf, i);
        // A shape spoilt through GetShape can give NaN; the proxy then marks the body's origin.
        if (HasNaN(proxy->aabb)) {
            proxy->aabb.lowerBound = xf.p.IsValid() ? xf.p : pvVec2_zero;
            proxy->aabb.upperBound = proxy->aabb.lowerBound;
        }
        proxy->proxyId = broadPhase->CreateProxy(proxy->aabb, proxy);
        proxy->fixture = this;
        proxy->childIndex = i;
    }
}

// Gives up the broad-phase proxies but keeps the record array, so CreateProxies can fill it again
// without allocating.
void pvFixture::DestroyProxies(pvBroadPhase* broadPhase) {
    for (int32 i = 0; i < m_proxyCount; ++i) {
        pvFixtureProxy* proxy = m_proxies + i;
        broadPhase->DestroyProxy(proxy->proxyId);
        proxy->proxyId = pvBroadPhase::e_nullProxy;
    }

    m_proxyCount = 0;
}

void pvFixture::Synchronize(pvBroadPhase* broadPhase, const pvTransform& transform1,
                            const pvTransform& transform2) {
    if (m_proxyCount == 0) return;

    for (int32 i = 0; i < m_proxyCount; ++i) {
        pvFixtureProxy* proxy = m_proxies + i;

        // The proxy covers the whole motion of the step.
        pvAABB aabb1, aabb2;
        m_shape->ComputeAABB(&aabb1, transform1, proxy->childIndex);
        m_shape->ComputeAABB(&aabb2, transform2, proxy->childIndex);

        pvAABB swept;
        swept.Combine(aabb1, aabb2);
        // A box with a NaN bound is not given to the tree: the proxy keeps its last box.
        if (HasNaN(swept)) {
            continue;
        }
        proxy->aabb = swept;

        pvVec2 displacement = transform2.p - transform1.p;

        broadPhase->MoveProxy(proxy->proxyId, proxy->aabb, displacement);
    }
}

void pvFixture::SetFilterData(const pvFilter& filter) {
    m_filter = filter;

    // Runs after the assignment, and only flags contacts, so the later filter pass reads the new
    // values.
    Refilter();
}

void pvFixture::Refilter() {
    if (m_body == nullptr) return;

    // The contact manager re-runs the filters on these contacts at its next collide pass.
    for (pvContactEdge* edge = m_body->GetContactList(); edge; edge = edge->next) {
        pvContact* contact = edge->contact;
        pvFixture* fixtureA = contact->GetFixtureA();
        pvFixture* fixtureB = contact->GetFixtureB();
        // The list belongs to the body and also holds contacts of its other fixtures, which are
        // left alone.
        if (fixtureA == this || fixtureB == this) {
            contact->FlagForFiltering();
        }
    }

    pvWorld* world = m_body->GetWorld();
    if (world == nullptr) return;

    // Let the broad-phase pair the proxies again, for pairs the old filter rejected.
    pvBroadPhase* broadPhase = &world->m_contactManager.m_broadPhase;
    // Flagging can only keep or drop contacts that exist; touching the proxies is what lets new
    // ones appear. An inactive body has a count of zero and touches nothing.
    for (int32 i = 0; i < m_proxyCount; ++i) {
        broadPhase->TouchProxy(m_proxies[i].proxyId);
    }
}

void pvFixture::SetSensor(bool sensor) {
    // Setting the same value again neither wakes the body nor raises the world's change counter. A
    // real change dereferences the body and its world, so the fixture must be attached.
    if (sensor != m_isSensor) {
        m_body->SetAwake(true);
        m_isSensor = sensor;

        // The continuous pass chooses its candidate contacts by this flag.
        ++m_body->m_world->m_toiFilterChanges;
    }
}

void pvFixture::Dump(int32 bodyIndex) {
    pvLog("    pvFixtureDef fd;\n");
    pvLog("    fd.friction = %.15lef;\n", m_friction);
    pvLog("    fd.restitution = %.15lef;\n", m_restitution);
    pvLog("    fd.density = %.15lef;\n", m_density);
    pvLog("    fd.isSensor = bool(%d);\n", m_isSensor);
    pvLog("    fd.filter.categoryBits = uint16(%d);\n", m_filter.categoryBits);
    pvLog("    fd.filter.maskBits = uint16(%d);\n", m_filter.maskBits);
    pvLog("    fd.filter.groupIndex = int16(%d);\n", m_filter.groupIndex);

    switch (m_shape->m_type) {
        case pvShape::e_circle: {
            pvCircleShape* s = static_cast<pvCircleShape*>(m_shape);
            pvLog("    pvCircleShape shape;\n");
            pvLog("    shape.m_radius = %.15lef;\n", s->m_radius);
            pvLog("    shape.m_p.Set(%.15lef, %.15lef);\n", s->m_p.x, s->m_p.y);
        } break;

        case pvShape::e_edge: {
            pvEdgeShape* s = static_cast<pvEdgeShape*>(m_shape);
            pvLog("    pvEdgeShape shape;\n");
            pvLog("    shape.m_radius = %.15lef;\n", s->m_radius);
            pvLog("    shape.m_vertex0.Set(%.15lef, %.15lef);\n", s->m_vertex0.x, s->m_vertex0.y);
            pvLog("    shape.m_vertex1.Set(%.15lef, %.15lef);\n", s->m_vertex1.x, s->m_vertex1.y);
            pvLog("    shape.m_vertex2.Set(%.15lef, %.15lef);\n", s->m_vertex2.x, s->m_vertex2.y);
            pvLog("    shape.m_vertex3.Set(%.15lef, %.15lef);\n", s->m_vertex3.x, s->m_vertex3.y);
            pvLog("    shape.m_hasVertex0 = bool(%d);\n", s->m_hasVertex0);
            pvLog("    shape.m_hasVertex3 = bool(%d);\n", s->m_hasVertex3);
        } break;

        case pvShape::e_polygon: {
            pvPolygonShape* s = static_cast<pvPolygonShape*>(m_shape);
            pvLog("    pvPolygonShape shape;\n");
            // The array is always declared at the largest polygon size.
            pvLog("    pvVec2 vs[%d];\n", pv_maxPolygonVertices);
            for (int32 i = 0; i < s->m_count; ++i) {
                pvLog("    vs[%d].Set(%.15lef, %.15lef);\n", i, s->m_vertices[i].x, s->m_vertices[i].y);
            }
            pvLog("    shape.Set(vs, %d);\n", s->m_count);
        } break;

        case pvShape::e_chain: {
            pvChainShape* s = static_cast<pvChainShape*>(m_shape);
            pvLog("    pvChainShape shape;\n");
            // A chain of fewer than two vertices has no segments: it is left empty, as an array
            // of size 0 would not compile.
            if (s->m_count >= 2) {
                pvLog("    pvVec2 vs[%d];\n", s->m_count);
                for (int32 i = 0; i < s->m_count; ++i) {
                    pvLog("    vs[%d].Set(%.15lef, %.15lef);\n", i, s->m_vertices[i].x, s->m_vertices[i].y);
                }
                pvLog("    shape.CreateChain(vs, %d);\n", s->m_count);
            }
            pvLog("    shape.m_prevVertex.Set(%.15lef, %.15lef);\n", s->m_prevVertex.x, s->m_prevVertex.y);
            pvLog("    shape.m_nextVertex.Set(%.15lef, %.15lef);\n", s->m_nextVertex.x, s->m_nextVertex.y);
            pvLog("    shape.m_hasPrevVertex = bool(%d);\n", s->m_hasPrevVertex);
            pvLog("    shape.m_hasNextVertex = bool(%d);\n", s->m_hasNextVertex);
        } break;

        default:
            return;
    }

    pvLog("\n");
    pvLog("    fd.shape = &shape;\n");
    pvLog("\n");
    pvLog("    bodies[%d]->CreateFixture(&fd);\n", bodyIndex);
}
