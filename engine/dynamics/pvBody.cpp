#include "dynamics/pvBody.h"

#include <new>

#include "collision/pvBroadPhase.h"
#include "dynamics/contacts/pvContact.h"
#include "dynamics/joints/pvJoint.h"
#include "dynamics/pvFixture.h"
#include "dynamics/pvWorld.h"

pvBody::pvBody(const pvBodyDef* bd, pvWorld* world) {
    m_flags = 0;
    if (bd->bullet) m_flags |= bulletFlag;
    if (bd->fixedRotation) m_flags |= fixedRotationFlag;
    if (bd->allowSleep) m_flags |= autoSleepFlag;
    if (bd->awake) m_flags |= awakeFlag;
    if (bd->active) m_flags |= activeFlag;

    m_world = world;
    m_islandIndex = 0;

    m_transform.p = bd->position;
    m_transform.q.Set(bd->angle);

    m_sweep.localCenter.SetZero();
    m_sweep.c0 = m_transform.p;
    m_sweep.c = m_transform.p;
    m_sweep.a0 = bd->angle;
    m_sweep.a = bd->angle;
    m_sweep.alpha0 = 0.0f;

    m_jointList = nullptr;
    m_contactList = nullptr;
    m_touchingList = nullptr;
    m_prev = nullptr;
    m_next = nullptr;

    // A static body never moves, so it keeps no velocity.
    if (bd->type == pv_staticBody) {
        m_linearVelocity.SetZero();
        m_angularVelocity = 0.0f;
    } else {
        m_linearVelocity = bd->linearVelocity;
        m_angularVelocity = bd->angularVelocity;
    }

    m_linearDamping = bd->linearDamping;
    m_angularDamping = bd->angularDamping;
    m_gravityScale = bd->gravityScale;

    m_force.SetZero();
    m_torque = 0.0f;

    m_sleepTime = 0.0f;

    m_type = bd->type;

    if (m_type == pv_dynamicBody) {
        m_mass = 1.0f;
        m_invMass = 1.0f;
    } else {
        m_mass = 0.0f;
        m_invMass = 0.0f;
    }

    m_I = 0.0f;
    m_invI = 0.0f;

    m_userData = bd->userData;

    m_fixtureList = nullptr;
    m_fixtureCount = 0;
}

void pvBody::DestroyContacts() {
    pvContactEdge* ce = m_contactList;
    while (ce) {
        pvContactEdge* ce0 = ce;
        ce = ce->next;
        m_world->m_contactManager.Destroy(ce0->contact);
    }
    m_contactList = nullptr;
}

void pvBody::SetBullet(bool flag) {
    if (flag == IsBullet()) return;
    if (flag) m_flags |= bulletFlag;
    else m_flags &= ~bulletFlag;

    // The continuous pass chooses its candidate contacts by this flag.
    ++m_world->m_toiFilterChanges;
}

void pvBody::SetType(pvBodyType type) {
    if (m_world->IsLocked()) return;
    if (m_type == type) return;
    if (type != pv_staticBody && type != pv_kinematicBody && type != pv_dynamicBody) return;

    // Destroying the contacts reports EndContact, with the world locked.
    pvWorld::LockScope lock(m_world);

    m_type = type;

    ComputeMass();

    if (m_type == pv_staticBody) {
        m_linearVelocity.SetZero();
        m_angularVelocity = 0.0f;
        m_sweep.a0 = m_sweep.a;
        m_sweep.c0 = m_sweep.c;
        SynchronizeFixtures();
    }

    SetAwake(true);

    m_force.SetZero();
    m_torque = 0.0f;

    DestroyContacts();

    // The pairs of this body's proxies must be looked up again under the new type.
    pvBroadPhase* broadPhase = &m_world->m_contactManager.m_broadPhase;
    for (pvFixture* f = m_fixtureList; f; f = f->m_next) {
        for (int32 i = 0; i < f->m_proxyCount; ++i) {
            broadPhase->TouchProxy(f->m_proxies[i].proxyId);
        }
    }
}

pvFixture* pvBody::CreateFixture(const pvFixtureDef* def) {
    if (m_world->IsLocked()) return nullptr;
    if (!pvFixture::IsValidDefinition(def)) return nullptr;

    pvBlockAllocator* allocator = &m_world->m_blockAllocator;

    void* memory = allocator->Allocate(sizeof(pvFixture));
    pvFixture* fixture = new (memory) pvFixture;
    fixture->Create(allocator, this, def);

    if (m_flags & activeFlag) {
        fixture->CreateProxies(&m_world->m_contactManager.m_broadPhase, m_transform);
    }

    fixture->m_next = m_fixtureList;
    m_fixtureList = fixture;
    ++m_fixtureCount;

    fixture->m_body = this;

    if (fixture->m_density > 0.0f) {
        ComputeMass();
    }

    // The next step looks for the new fixture's contacts before anything else.
    m_world->m_flags |= pvWorld::newFixtureFlag;

    return fixture;
}

pvFixture* pvBody::CreateFixture(const pvShape* shape, float32 density) {
    pvFixtureDef def;
    def.shape = shape;
    def.density = density;
    return CreateFixture(&def);
}

void pvBody::DestroyFixture(pvFixture* fixture) {
    if (m_world->IsLocked()) return;
    if (fixture == nullptr) return;

    // Destroying the contacts reports EndContact, with the world locked.
    pvWorld::LockScope lock(m_world);

    // Unlink from the fixture list. A fixture of another body is not found and is left
    // alone: destroying it here would free it while its own body still lists it.
    pvFixture** node = &m_fixtureList;
    bool found = false;
    while (*node != nullptr) {
        if (*node == fixture) {
            *node = fixture->m_next;
            found = true;
            break;
        }
        node = &(*node)->m_next;
    }
    if (!found) return;

    // Out of the broad-phase first, so that a query from an EndContact below cannot report the
    // fixture its body no longer lists.
    if (m_flags & activeFlag) {
        fixture->DestroyProxies(&m_world->m_contactManager.m_broadPhase);
    }

    // Destroy the contacts that involve this fixture; other fixtures keep theirs.
    pvContactEdge* edge = m_contactList;
    while (edge) {
        pvContact* c = edge->contact;
        edge = edge->next;

        if (fixture == c->GetFixtureA() || fixture == c->GetFixtureB()) {
            // This destroys the edge as well.
            m_world->m_contactManager.Destroy(c);
        }
    }

    pvBlockAllocator* allocator = &m_world->m_blockAllocator;
    fixture->Destroy(allocator);
    fixture->m_body = nullptr;
    fixture->m_next = nullptr;
    fixture->~pvFixture();
    allocator->Free(fixture, sizeof(pvFixture));

    --m_fixtureCount;

    ComputeMass();
}

void pvBody::ResetMassData() {
    if (m_world->IsLocked()) return;
    ComputeMass();
}

void pvBody::ComputeMass() {
    m_mass = 0.0f;
    m_invMass = 0.0f;
    m_I = 0.0f;
    m_invI = 0.0f;
    m_sweep.localCenter.SetZero();

    if (m_type == pv_staticBody || m_type == pv_kinematicBody) {
        m_sweep.c0 = m_transform.p;
        m_sweep.c = m_transform.p;
        m_sweep.a0 = m_sweep.a;
        return;
    }

    pvAssert(m_type == pv_dynamicBody);

    pvVec2 localCenter = pvVec2_zero;
    for (pvFixture* f = m_fixtureList; f; f = f->m_next) {
        if (f->m_density == 0.0f) continue;

        pvMassData massData;
        f->GetMassData(&massData);
        m_mass += massData.mass;
        localCenter += massData.mass * massData.center;
        m_I += massData.I;
    }

    if (m_mass > 0.0f && pvIsValid(1.0f / m_mass) && localCenter.IsValid()) {
        m_invMass = 1.0f / m_mass;
        localCenter *= m_invMass;
    } else {
        // A dynamic body never has zero mass. A mass too small to invert (below about 3e-39 kg)
        // counts as none, and so do masses whose sums overflow.
        localCenter.SetZero();
        m_I = 0.0f;
        m_mass = 1.0f;
        m_invMass = 1.0f;
    }

    if (m_I > 0.0f && (m_flags & fixedRotationFlag) == 0) {
        // Move the inertia from the body origin to the centre of mass.
        m_I -= m_mass * pvDot(localCenter, localCenter);
    }
    // Rounding can leave a small shape far from the body origin with no positive inertia of
    // its own; such a body does not rotate rather than getting a negative inverse inertia. Nor
    // does one whose summed inertia overflows.
    if (m_I > 0.0f && (m_flags & fixedRotationFlag) == 0 && pvIsValid(m_I) && pvIsValid(1.0f / m_I)) {
        m_invI = 1.0f / m_I;
    } else {
        m_I = 0.0f;
        m_invI = 0.0f;
    }

    pvVec2 oldCenter = m_sweep.c;
    m_sweep.localCenter = localCenter;
    m_sweep.c0 = m_sweep.c = pvMul(m_transform, m_sweep.localCenter);

    // Keep the velocity of the body origin.
    KeepOriginVelocity(oldCenter);
}

void pvBody::SetMassData(const pvMassData* massData) {
    if (m_world->IsLocked()) return;
    if (m_type != pv_dynamicBody) return;
    if (!pvIsValid(massData->mass) || !pvIsWithin(massData->center, pv_maxCoordinate) || !pvIsValid(massData->I)) {
        return;
    }

    m_invMass = 0.0f;
    m_I = 0.0f;
    m_invI = 0.0f;

    // A mass too small to invert counts as none.
    m_mass = massData->mass;
    if (m_mass <= 0.0f || !pvIsValid(1.0f / m_mass)) {
        m_mass = 1.0f;
    }

    m_invMass = 1.0f / m_mass;

    if (massData->I > 0.0f && (m_flags & fixedRotationFlag) == 0) {
        // An inertia about the origin no larger than mass x |centre|^2 leaves none about the
        // centre: such a body does not rotate.
        m_I = massData->I - m_mass * pvDot(massData->center, massData->center);
        if (m_I > 0.0f && pvIsValid(1.0f / m_I)) {
            m_invI = 1.0f / m_I;
        } else {
            m_I = 0.0f;
        }
    }

    pvVec2 oldCenter = m_sweep.c;
    m_sweep.localCenter = massData->center;
    m_sweep.c0 = m_sweep.c = pvMul(m_transform, m_sweep.localCenter);

    KeepOriginVelocity(oldCenter);
}

void pvBody::KeepOriginVelocity(const pvVec2& oldCenter) {
    // A spin near the largest float could overflow the correction; then the centre keeps its
    // velocity instead.
    pvVec2 v = m_linearVelocity + pvCross(m_angularVelocity, m_sweep.c - oldCenter);
    if (v.IsValid()) {
        m_linearVelocity = v;
    }
}

void pvBody::GetMassData(pvMassData* data) const {
    data->mass = m_mass;
    data->I = m_I + m_mass * pvDot(m_sweep.localCenter, m_sweep.localCenter);
    data->center = m_sweep.localCenter;
}

bool pvBody::ShouldCollide(const pvBody* other) const {
    // At least one body must be dynamic.
    if (m_type != pv_dynamicBody && other->m_type != pv_dynamicBody) {
        return false;
    }

    // A joint between the two may forbid collision.
    for (pvJointEdge* jn = m_jointList; jn; jn = jn->next) {
        if (jn->other == other) {
            if (jn->joint->m_collideConnected == false) {
                return false;
            }
        }
    }

    return true;
}

void pvBody::SetTransform(const pvVec2& position, float32 angle) {
    if (m_world->IsLocked()) return;
    if (!pvIsWithin(position, pv_maxCoordinate) || !pvIsValid(angle)) return;

    // The pair search below asks the contact filter, with the world locked.
    pvWorld::LockScope lock(m_world);

    m_transform.q.Set(angle);
    m_transform.p = position;

    m_sweep.c = pvMul(m_transform, m_sweep.localCenter);
    m_sweep.a = angle;

    m_sweep.c0 = m_sweep.c;
    m_sweep.a0 = angle;

    pvBroadPhase* broadPhase = &m_world->m_contactManager.m_broadPhase;
    for (pvFixture* f = m_fixtureList; f; f = f->m_next) {
        f->Synchronize(broadPhase, m_transform, m_transform);
    }

    // Contacts for the new overlaps exist before the next step.
    m_world->m_contactManager.FindNewContacts();
}

void pvBody::SynchronizeFixtures() {
    pvTransform xf1;
    xf1.q.Set(m_sweep.a0);
    xf1.p = m_sweep.c0 - pvMul(xf1.q, m_sweep.localCenter);

    pvBroadPhase* broadPhase = &m_world->m_contactManager.m_broadPhase;
    for (pvFixture* f = m_fixtureList; f; f = f->m_next) {
        f->Synchronize(broadPhase, xf1, m_transform);
    }
}

void pvBody::SetActive(bool flag) {
    // Deactivating destroys contacts, which must not happen while the collide pass walks them.
    if (m_world->IsLocked()) return;

    if (flag == IsActive()) return;

    // Destroying the contacts reports EndContact, with the world locked.
    pvWorld::LockScope lock(m_world);

    if (flag) {
        m_flags |= activeFlag;

        // Contacts appear at the contact manager's next pair search.
        pvBroadPhase* broadPhase = &m_world->m_contactManager.m_broadPhase;
        for (pvFixture* f = m_fixtureList; f; f = f->m_next) {
            f->CreateProxies(broadPhase, m_transform);
        }
    } else {
        m_flags &= ~activeFlag;

        pvBroadPhase* broadPhase = &m_world->m_contactManager.m_broadPhase;
        for (pvFixture* f = m_fixtureList; f; f = f->m_next) {
            f->DestroyProxies(broadPhase);
        }

        DestroyContacts();
    }
}

void pvBody::SetFixedRotation(bool flag) {
    if (m_world->IsLocked()) return;
    if (flag) {
        m_flags |= fixedRotationFlag;
    } else {
        m_flags &= ~fixedRotationFlag;
    }

    ComputeMass();
}

void pvBody::Dump() {
    int32 bodyIndex = m_islandIndex;

    pvLog("{\n");
    pvLog("  pvBodyDef bd;\n");
    pvLog("  bd.type = pvBodyType(%d);\n", m_type);
    pvLog("  bd.position.Set(%.15lef, %.15lef);\n", m_transform.p.x, m_transform.p.y);
    pvLog("  bd.angle = %.15lef;\n", m_sweep.a);
    // The velocity of the body origin: the rebuilt body gets its fixtures after it is created,
    // and each mass reset keeps the origin's velocity, so this gives back the same motion of
    // the centre of mass.
    pvVec2 originVelocity = GetLinearVelocityFromWorldPoint(m_transform.p);
    pvLog("  bd.linearVelocity.Set(%.15lef, %.15lef);\n", originVelocity.x, originVelocity.y);
    pvLog("  bd.angularVelocity = %.15lef;\n", m_angularVelocity);
    pvLog("  bd.linearDamping = %.15lef;\n", m_linearDamping);
    pvLog("  bd.angularDamping = %.15lef;\n", m_angularDamping);
    // The masked bit itself is printed (bool(4) for sleeping allowed); it still reads as true.
    pvLog("  bd.allowSleep = bool(%d);\n", m_flags & autoSleepFlag);
    pvLog("  bd.awake = bool(%d);\n", m_flags & awakeFlag);
    pvLog("  bd.fixedRotation = bool(%d);\n", m_flags & fixedRotationFlag);
    pvLog("  bd.bullet = bool(%d);\n", m_flags & bulletFlag);
    pvLog("  bd.active = bool(%d);\n", m_flags & activeFlag);
    pvLog("  bd.gravityScale = %.15lef;\n", m_gravityScale);
    pvLog("  bodies[%d] = m_world->CreateBody(&bd);\n", m_islandIndex);
    pvLog("\n");
    for (pvFixture* f = m_fixtureList; f; f = f->m_next) {
        pvLog("  {\n");
        f->Dump(bodyIndex);
        pvLog("  }\n");
    }
    pvLog("}\n");
}
