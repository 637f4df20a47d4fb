// The world outside the time step:
//   [SECTION] Lifecycle and settings
//   [SECTION] Bodies and joints
//   [SECTION] Queries
//   [SECTION] Debug drawing
//   [SECTION] Dump
// Step, Solve and SolveTOI live in pvWorldStep.cpp.
#include "dynamics/pvWorld.h"

#include <new>

#include "collision/pvBroadPhase.h"
#include "collision/shapes/pvChainShape.h"
#include "collision/shapes/pvCircleShape.h"
#include "collision/shapes/pvEdgeShape.h"
#include "collision/shapes/pvPolygonShape.h"
#include "common/pvDraw.h"
#include "dynamics/contacts/pvContact.h"
#include "dynamics/joints/pvGearJoint.h"
#include "dynamics/joints/pvJoint.h"
#include "dynamics/joints/pvPulleyJoint.h"
#include "dynamics/pvBody.h"
#include "dynamics/pvFixture.h"

// [SECTION] Lifecycle and settings

pvWorld::pvWorld(const pvVec2& gravity) {
    m_destructionListener = nullptr;
    m_debugDraw = nullptr;

    m_bodyList = nullptr;
    m_jointList = nullptr;

    m_bodyCount = 0;
    m_jointCount = 0;

    m_warmStarting = true;
    m_continuousPhysics = true;
    m_subStepping = false;
    m_solverOrder = pv_sequentialOrder;

    m_stepComplete = true;

    m_allowSleep = true;
    m_gravity = gravity;

    m_flags = clearForcesFlag;

    m_inv_dt0 = 0.0f;

    m_contactManager.m_allocator = &m_blockAllocator;

    m_profile = pvProfile();

    m_toiFilterChanges = 0;
    m_hooks = nullptr;

    m_tasks.runner = nullptr;
    m_tasks.userContext = nullptr;
    m_tasks.taskCount = 1;
    m_threadPool = nullptr;
    m_taskStacks = nullptr;
    m_taskScratch = nullptr;
    m_taskMemoryCount = 0;
    m_contactManager.m_tasks = &m_tasks;
}

pvWorld::~pvWorld() {
    // Shape copies own heap memory (chain vertices), so each fixture is taken apart;
    // everything else goes with the allocators.
    pvBody* b = m_bodyList;
    while (b) {
        pvBody* bNext = b->m_next;

        pvFixture* f = b->m_fixtureList;
        while (f) {
            pvFixture* fNext = f->m_next;
            f->m_proxyCount = 0;
            f->Destroy(&m_blockAllocator);
            f = fNext;
        }

        b = bNext;
    }

    // The workers are idle between steps; they are woken, stopped and joined.
    delete m_threadPool;
    delete[] m_taskStacks;
    delete[] m_taskScratch;
}

void pvWorld::SetDestructionListener(pvDestructionListener* listener) {
    m_destructionListener = listener;
}

void pvWorld::SetContactFilter(pvContactFilter* filter) {
    m_contactManager.m_contactFilter = filter;
}

void pvWorld::SetContactListener(pvContactListener* listener) {
    m_contactManager.m_contactListener = listener;
}

void pvWorld::SetDebugDraw(pvDraw* debugDraw) {
    m_debugDraw = debugDraw;
}

void pvWorld::SetSolverOrder(pvSolverOrder order) {
    if (IsLocked()) {
        return;
    }
    if (order == pv_sequentialOrder || order == pv_coloredOrder) {
        m_solverOrder = order;
    }
}

void pvWorld::SetThreadCount(int32 count) {
    if (IsLocked()) {
        return;
    }
    count = pvClamp(count, 1, pv_maxThreads);
    if (m_tasks.runner == &pvThreadPool::RunTasks && m_threadPool->GetThreadCount() == count) {
        return;
    }
    if (count == 1 && m_tasks.runner == nullptr) {
        return;
    }
    SetTaskRunner(nullptr, nullptr, 1);
    if (count == 1) {
        return;
    }
    m_threadPool = new (std::nothrow) pvThreadPool(count);
    if (m_threadPool == nullptr || m_threadPool->GetThreadCount() == 1) {
        // No memory or no threads to be had: the world goes on with the calling thread alone.
        delete m_threadPool;
        m_threadPool = nullptr;
        return;
    }
    m_tasks.runner = &pvThreadPool::RunTasks;
    m_tasks.userContext = m_threadPool;
    m_tasks.taskCount = m_threadPool->GetThreadCount();
}

void pvWorld::SetTaskRunner(pvTaskRunner* runner, void* userContext, int32 taskCount) {
    if (IsLocked()) {
        return;
    }
    delete m_threadPool;
    m_threadPool = nullptr;
    taskCount = pvClamp(taskCount, 1, pv_maxThreads);
    if (runner == nullptr || taskCount == 1) {
        runner = nullptr;
        userContext = nullptr;
        taskCount = 1;
    }
    m_tasks.runner = runner;
    m_tasks.userContext = userContext;
    m_tasks.taskCount = taskCount;
}

void pvWorld::SetAllowSleeping(bool flag) {
    if (flag == m_allowSleep) return;

    m_allowSleep = flag;
    if (m_allowSleep == false) {
        for (pvBody* b = m_bodyList; b; b = b->m_next) {
            b->SetAwake(true);
        }
    }
}

void pvWorld::ClearForces() {
    for (pvBody* body = m_bodyList; body; body = body->GetNext()) {
        body->m_force.SetZero();
        body->m_torque = 0.0f;
    }
}

pvContact* pvWorld::GetContactList() {
    return m_contactManager.m_contactList;
}

const pvContact* pvWorld::GetContactList() const {
    return m_contactManager.m_contactList;
}

int32 pvWorld::GetContactCount() const {
    return m_contactManager.m_contactCount;
}

int32 pvWorld::GetProxyCount() const {
    return m_contactManager.m_broadPhase.GetProxyCount();
}

int32 pvWorld::GetTreeHeight() const {
    return m_contactManager.m_broadPhase.GetTreeHeight();
}

int32 pvWorld::GetTreeBalance() const {
    return m_contactManager.m_broadPhase.GetTreeBalance();
}

float32 pvWorld::GetTreeQuality() const {
    return m_contactManager.m_broadPhase.GetTreeQuality();
}

// [SECTION] Bodies and joints

namespace {

// A body definition the world can simulate: a known type and finite numbers throughout.
bool IsValidBodyDef(const pvBodyDef* def) {
    if (def->type != pv_staticBody && def->type != pv_kinematicBody && def->type != pv_dynamicBody) return false;
    return pvIsWithin(def->position, pv_maxCoordinate) && pvIsValid(def->angle) && def->linearVelocity.IsValid() &&
           pvIsValid(def->angularVelocity) && pvIsValid(def->linearDamping) && def->linearDamping >= 0.0f &&
           pvIsValid(def->angularDamping) && def->angularDamping >= 0.0f && pvIsValid(def->gravityScale);
}

}  // namespace

pvBody* pvWorld::CreateBody(const pvBodyDef* def) {
    if (IsLocked()) return nullptr;
    if (def == nullptr || !IsValidBodyDef(def)) return nullptr;

    void* mem = m_blockAllocator.Allocate(sizeof(pvBody));
    pvBody* b = new (mem) pvBody(def, this);

    // Newest first.
    b->m_prev = nullptr;
    b->m_next = m_bodyList;
    if (m_bodyList) {
        m_bodyList->m_prev = b;
    }
    m_bodyList = b;
    ++m_bodyCount;

    return b;
}

void pvWorld::DestroyBody(pvBody* b) {
    if (IsLocked()) return;
    if (b == nullptr) return;

    pvAssert(m_bodyCount > 0);

    // The listeners hear about the destruction with the world locked: a body, joint or fixture
    // they destroyed here could be the one being taken apart.
    LockScope lock(this);

    // Joints. The head is taken afresh each time: destroying one joint may take others
    // with it (the gear joints coupling it).
    while (b->m_jointList) {
        pvJoint* joint = b->m_jointList->joint;

        // Gear joints coupling this joint go first, each announced.
        DestroyGearJointsUsing(joint);

        if (m_destructionListener) {
            m_destructionListener->SayGoodbye(joint);
        }

        DestroyJointLocked(joint);
    }

    // Contacts; touching ones report EndContact.
    pvContactEdge* ce = b->m_contactList;
    while (ce) {
        pvContactEdge* ce0 = ce;
        ce = ce->next;
        m_contactManager.Destroy(ce0->contact);
    }
    b->m_contactList = nullptr;

    // Fixtures.
    pvFixture* f = b->m_fixtureList;
    while (f) {
        pvFixture* f0 = f;
        f = f->m_next;

        if (m_destructionListener) {
            m_destructionListener->SayGoodbye(f0);
        }

        f0->DestroyProxies(&m_contactManager.m_broadPhase);
        f0->Destroy(&m_blockAllocator);
        f0->~pvFixture();
        m_blockAllocator.Free(f0, sizeof(pvFixture));

        b->m_fixtureList = f;
        b->m_fixtureCount -= 1;
    }
    b->m_fixtureList = nullptr;
    b->m_fixtureCount = 0;

    // Unlink from the world's body list.
    if (b->m_prev) {
        b->m_prev->m_next = b->m_next;
    }
    if (b->m_next) {
        b->m_next->m_prev = b->m_prev;
    }
    if (b == m_bodyList) {
        m_bodyList = b->m_next;
    }

    --m_bodyCount;
    b->~pvBody();
    m_blockAllocator.Free(b, sizeof(pvBody));
}

pvJoint* pvWorld::CreateJoint(const pvJointDef* def) {
    if (IsLocked()) return nullptr;
    if (def == nullptr) return nullptr;

    // A joint needs both of its bodies, in this world: a joint linked into another world's
    // bodies would outlive them. A gear joint takes its bodies from the joints it couples; the
    // bodies its definition may name must be this world's too.
    auto ours = [this](const pvBody* body) { return body != nullptr && body->m_world == this; };
    if (def->type == e_gearJoint) {
        const pvGearJointDef* gearDef = static_cast<const pvGearJointDef*>(def);
        const pvJoint* joints[2] = {gearDef->joint1, gearDef->joint2};
        for (const pvJoint* joint : joints) {
            if (joint == nullptr || !ours(joint->m_bodyA) || !ours(joint->m_bodyB)) return nullptr;
        }
        if ((def->bodyA != nullptr && !ours(def->bodyA)) || (def->bodyB != nullptr && !ours(def->bodyB))) {
            return nullptr;
        }
    } else if (!ours(def->bodyA) || !ours(def->bodyB) || def->bodyA == def->bodyB) {
        // A joint from a body to itself constrains nothing the body can satisfy.
        return nullptr;
    }

    pvJoint* j = pvJoint::Create(def, &m_blockAllocator);
    if (j == nullptr) return nullptr;

    // Newest first.
    j->m_prev = nullptr;
    j->m_next = m_jointList;
    if (m_jointList) {
        m_jointList->m_prev = j;
    }
    m_jointList = j;
    ++m_jointCount;

    // Link the joint to its bodies (a gear joint has chosen its own bodies by now).
    j->m_edgeA.joint = j;
    j->m_edgeA.other = j->m_bodyB;
    j->m_edgeA.prev = nullptr;
    j->m_edgeA.next = j->m_bodyA->m_jointList;
    if (j->m_bodyA->m_jointList) j->m_bodyA->m_jointList->prev = &j->m_edgeA;
    j->m_bodyA->m_jointList = &j->m_edgeA;

    j->m_edgeB.joint = j;
    j->m_edgeB.other = j->m_bodyA;
    j->m_edgeB.prev = nullptr;
    j->m_edgeB.next = j->m_bodyB->m_jointList;
    if (j->m_bodyB->m_jointList) j->m_bodyB->m_jointList->prev = &j->m_edgeB;
    j->m_bodyB->m_jointList = &j->m_edgeB;

    pvBody* bodyA = def->bodyA;
    pvBody* bodyB = def->bodyB;

    // Contacts between the two bodies are filtered again at the next collide pass, which
    // destroys them. A gear joint may leave its definition's bodies unset: then there is
    // nothing to flag.
    if (def->collideConnected == false && bodyA != nullptr && bodyB != nullptr) {
        for (pvContactEdge* edge = bodyB->GetContactList(); edge; edge = edge->next) {
            if (edge->other == bodyA) {
                edge->contact->FlagForFiltering();
            }
        }
    }

    // Creating a joint does not wake its bodies.
    return j;
}

void pvWorld::DestroyJoint(pvJoint* j) {
    if (IsLocked()) return;
    if (j == nullptr) return;

    // The gear joints it takes along are announced with the world locked.
    LockScope lock(this);
    DestroyJointLocked(j);
}

void pvWorld::DestroyJointLocked(pvJoint* j) {
    // A gear joint must not outlive a joint it couples.
    DestroyGearJointsUsing(j);

    bool collideConnected = j->m_collideConnected;

    // Unlink from the world's joint list.
    if (j->m_prev) {
        j->m_prev->m_next = j->m_next;
    }
    if (j->m_next) {
        j->m_next->m_prev = j->m_prev;
    }
    if (j == m_jointList) {
        m_jointList = j->m_next;
    }

    pvBody* bodyA = j->m_bodyA;
    pvBody* bodyB = j->m_bodyB;

    bodyA->SetAwake(true);
    bodyB->SetAwake(true);

    // Remove from body A.
    if (j->m_edgeA.prev) {
        j->m_edgeA.prev->next = j->m_edgeA.next;
    }
    if (j->m_edgeA.next) {
        j->m_edgeA.next->prev = j->m_edgeA.prev;
    }
    if (&j->m_edgeA == bodyA->m_jointList) {
        bodyA->m_jointList = j->m_edgeA.next;
    }
    j->m_edgeA.prev = nullptr;
    j->m_edgeA.next = nullptr;

    // Remove from body B.
    if (j->m_edgeB.prev) {
        j->m_edgeB.prev->next = j->m_edgeB.next;
    }
    if (j->m_edgeB.next) {
        j->m_edgeB.next->prev = j->m_edgeB.prev;
    }
    if (&j->m_edgeB == bodyB->m_jointList) {
        bodyB->m_jointList = j->m_edgeB.next;
    }
    j->m_edgeB.prev = nullptr;
    j->m_edgeB.next = nullptr;

    pvJoint::Destroy(j, &m_blockAllocator);

    pvAssert(m_jointCount > 0);
    --m_jointCount;

    // The two bodies may collide again: let the filters look at their contacts.
    if (collideConnected == false) {
        for (pvContactEdge* edge = bodyB->GetContactList(); edge; edge = edge->next) {
            if (edge->other == bodyA) {
                edge->contact->FlagForFiltering();
            }
        }
    }
}

void pvWorld::DestroyGearJointsUsing(pvJoint* joint) {
    // Newest first, as they stand in the world's joint list; destroying a gear joint takes it
    // out of this list.
    while (joint->m_gearLinks != nullptr) {
        pvJoint* gear = joint->m_gearLinks->gear;
        if (m_destructionListener) {
            m_destructionListener->SayGoodbye(gear);
        }
        DestroyJointLocked(gear);
    }
}

// [SECTION] Queries

namespace {

// Turns tree proxies into fixtures for a world AABB query.
struct pvWorldQueryWrapper {
    bool QueryCallback(int32 proxyId) {
        pvFixtureProxy* proxy = static_cast<pvFixtureProxy*>(broadPhase->GetUserData(proxyId));
        return callback->ReportFixture(proxy->fixture);
    }

    const pvBroadPhase* broadPhase;
    pvQueryCallback* callback;
};

// Ray-casts the fixture child behind each tree proxy the ray reaches.
struct pvWorldRayCastWrapper {
    float32 RayCastCallback(const pvRayCastInput& input, int32 proxyId) {
        pvFixtureProxy* proxy = static_cast<pvFixtureProxy*>(broadPhase->GetUserData(proxyId));
        pvFixture* fixture = proxy->fixture;
        int32 index = proxy->childIndex;
        pvRayCastOutput output;
        bool hit = fixture->RayCast(&output, input, index);

        if (hit) {
            float32 fraction = output.fraction;
            pvVec2 point = (1.0f - fraction) * input.p1 + fraction * input.p2;
            return callback->ReportFixture(fixture, point, output.normal, fraction);
        }

        // A miss leaves the ray as it is.
        return input.maxFraction;
    }

    const pvBroadPhase* broadPhase;
    pvRayCastCallback* callback;
};

}  // namespace

void pvWorld::QueryAABB(pvQueryCallback* callback, const pvAABB& aabb) const {
    // A NaN bound fails every comparison, which would make the box overlap everything.
    if (aabb.lowerBound.x != aabb.lowerBound.x || aabb.lowerBound.y != aabb.lowerBound.y ||
        aabb.upperBound.x != aabb.upperBound.x || aabb.upperBound.y != aabb.upperBound.y) {
        return;
    }

    // A callback that changed the tree could be handed proxies freed under the walk.
    LockScope lock(this);
    pvWorldQueryWrapper wrapper;
    wrapper.broadPhase = &m_contactManager.m_broadPhase;
    wrapper.callback = callback;
    m_contactManager.m_broadPhase.Query(&wrapper, aabb);
}

void pvWorld::RayCast(pvRayCastCallback* callback, const pvVec2& point1, const pvVec2& point2) const {
    // The shapes' ray casts square the segment's length and its distances to them; beyond the
    // world's coordinate range those squares overflow.
    if (!pvIsWithin(point1, pv_maxCoordinate) || !pvIsWithin(point2, pv_maxCoordinate)) return;

    LockScope lock(this);
    pvWorldRayCastWrapper wrapper;
    wrapper.broadPhase = &m_contactManager.m_broadPhase;
    wrapper.callback = callback;
    pvRayCastInput input;
    input.maxFraction = 1.0f;
    input.p1 = point1;
    input.p2 = point2;
    m_contactManager.m_broadPhase.RayCast(&wrapper, input);
}

// [SECTION] Debug drawing

void pvWorld::DrawShape(pvFixture* fixture, const pvTransform& xf, const pvColor& color) {
    switch (fixture->GetType()) {
        case pvShape::e_circle: {
            pvCircleShape* circle = static_cast<pvCircleShape*>(fixture->GetShape());

            pvVec2 center = pvMul(xf, circle->m_p);
            float32 radius = circle->m_radius;
            // The axis shows the body's rotation.
            pvVec2 axis = pvMul(xf.q, pvVec2(1.0f, 0.0f));

            m_debugDraw->DrawSolidCircle(center, radius, axis, color);
        } break;

        case pvShape::e_edge: {
            pvEdgeShape* edge = static_cast<pvEdgeShape*>(fixture->GetShape());
            pvVec2 v1 = pvMul(xf, edge->m_vertex1);
            pvVec2 v2 = pvMul(xf, edge->m_vertex2);
            m_debugDraw->DrawSegment(v1, v2, color);
        } break;

        case pvShape::e_chain: {
            pvChainShape* chain = static_cast<pvChainShape*>(fixture->GetShape());
            int32 count = chain->m_count;
            const pvVec2* vertices = chain->m_vertices;
            if (count < 1) break;

            // Small circles mark the vertices; the last one gets none.
            pvVec2 v1 = pvMul(xf, vertices[0]);
            for (int32 i = 1; i < count; ++i) {
                pvVec2 v2 = pvMul(xf, vertices[i]);
                m_debugDraw->DrawSegment(v1, v2, color);
                m_debugDraw->DrawCircle(v1, 0.05f, color);
                v1 = v2;
            }
        } break;

        case pvShape::e_polygon: {
            pvPolygonShape* poly = static_cast<pvPolygonShape*>(fixture->GetShape());
            int32 vertexCount = poly->m_count;
            pvAssert(vertexCount <= pv_maxPolygonVertices);
            pvVec2 vertices[pv_maxPolygonVertices];

            for (int32 i = 0; i < vertexCount; ++i) {
                vertices[i] = pvMul(xf, poly->m_vertices[i]);
            }

            m_debugDraw->DrawSolidPolygon(vertices, vertexCount, color);
        } break;

        default:
            break;
    }
}

void pvWorld::DrawJoint(pvJoint* joint) {
    pvBody* bodyA = joint->GetBodyA();
    pvBody* bodyB = joint->GetBodyB();
    const pvTransform& xf1 = bodyA->GetTransform();
    const pvTransform& xf2 = bodyB->GetTransform();
    pvVec2 x1 = xf1.p;
    pvVec2 x2 = xf2.p;
    pvVec2 p1 = joint->GetAnchorA();
    pvVec2 p2 = joint->GetAnchorB();

    pvColor color(0.5f, 0.8f, 0.8f);

    switch (joint->GetType()) {
        case e_distanceJoint:
            m_debugDraw->DrawSegment(p1, p2, color);
            break;

        case e_pulleyJoint: {
            pvPulleyJoint* pulley = static_cast<pvPulleyJoint*>(joint);
            pvVec2 s1 = pulley->GetGroundAnchorA();
            pvVec2 s2 = pulley->GetGroundAnchorB();
            m_debugDraw->DrawSegment(s1, p1, color);
            m_debugDraw->DrawSegment(s2, p2, color);
            m_debugDraw->DrawSegment(s1, s2, color);
        } break;

        case e_mouseJoint:
            // The testbed draws the mouse line itself.
            break;

        default:
            m_debugDraw->DrawSegment(x1, p1, color);
            m_debugDraw->DrawSegment(p1, p2, color);
            m_debugDraw->DrawSegment(x2, p2, color);
    }
}

void pvWorld::DrawDebugData() {
    if (m_debugDraw == nullptr) return;

    uint32 flags = m_debugDraw->GetFlags();

    if (flags & pvDraw::shapeBit) {
        for (pvBody* b = m_bodyList; b; b = b->GetNext()) {
            const pvTransform& xf = b->GetTransform();
            for (pvFixture* f = b->GetFixtureList(); f; f = f->GetNext()) {
                // An inactive body gets the inactive colour whatever its type.
                if (b->IsActive() == false) {
                    DrawShape(f, xf, pvColor(0.5f, 0.5f, 0.3f));
                } else if (b->GetType() == pv_staticBody) {
                    DrawShape(f, xf, pvColor(0.5f, 0.9f, 0.5f));
                } else if (b->GetType() == pv_kinematicBody) {
                    DrawShape(f, xf, pvColor(0.5f, 0.5f, 0.9f));
                } else if (b->IsAwake() == false) {
                    DrawShape(f, xf, pvColor(0.6f, 0.6f, 0.6f));
                } else {
                    DrawShape(f, xf, pvColor(0.9f, 0.7f, 0.7f));
                }
            }
        }
    }

    if (flags & pvDraw::jointBit) {
        for (pvJoint* j = m_jointList; j; j = j->GetNext()) {
            DrawJoint(j);
        }
    }

    // The pair bit draws nothing.

    if (flags & pvDraw::aabbBit) {
        pvColor color(0.9f, 0.3f, 0.9f);
        const pvBroadPhase* bp = &m_contactManager.m_broadPhase;

        for (pvBody* b = m_bodyList; b; b = b->GetNext()) {
            if (b->IsActive() == false) continue;

            for (pvFixture* f = b->GetFixtureList(); f; f = f->GetNext()) {
                for (int32 i = 0; i < f->m_proxyCount; ++i) {
                    pvFixtureProxy* proxy = f->m_proxies + i;
                    pvAABB aabb = bp->GetFatAABB(proxy->proxyId);
                    pvVec2 vs[4];
                    vs[0].Set(aabb.lowerBound.x, aabb.lowerBound.y);
                    vs[1].Set(aabb.upperBound.x, aabb.lowerBound.y);
                    vs[2].Set(aabb.upperBound.x, aabb.upperBound.y);
                    vs[3].Set(aabb.lowerBound.x, aabb.upperBound.y);

                    m_debugDraw->DrawPolygon(vs, 4, color);
                }
            }
        }
    }

    if (flags & pvDraw::centerOfMassBit) {
        for (pvBody* b = m_bodyList; b; b = b->GetNext()) {
            // The frame sits at the centre of mass, not at the body origin.
            pvTransform xf = b->GetTransform();
            xf.p = b->GetWorldCenter();
            m_debugDraw->DrawTransform(xf);
        }
    }
}

// [SECTION] Dump

void pvWorld::Dump() {
    if (IsLocked()) return;

    pvLog("pvVec2 g(%.15lef, %.15lef);\n", m_gravity.x, m_gravity.y);
    pvLog("m_world->SetGravity(g);\n");

    pvLog("pvBody** bodies = (pvBody**)pvAlloc(%d * sizeof(pvBody*));\n", m_bodyCount);
    pvLog("pvJoint** joints = (pvJoint**)pvAlloc(%d * sizeof(pvJoint*));\n", m_jointCount);
    int32 i = 0;
    for (pvBody* b = m_bodyList; b; b = b->m_next) {
        b->m_islandIndex = i;
        b->Dump();
        ++i;
    }

    i = 0;
    for (pvJoint* j = m_jointList; j; j = j->m_next) {
        j->m_index = i;
        ++i;
    }

    // A gear joint refers to two other joints by index, so gear joints come last.
    for (pvJoint* j = m_jointList; j; j = j->m_next) {
        if (j->m_type == e_gearJoint) continue;

        pvLog("{\n");
        j->Dump();
        pvLog("}\n");
    }

    for (pvJoint* j = m_jointList; j; j = j->m_next) {
        if (j->m_type != e_gearJoint) continue;

        pvLog("{\n");
        j->Dump();
        pvLog("}\n");
    }

    pvLog("pvFree(joints);\n");
    pvLog("pvFree(bodies);\n");
    pvLog("joints = NULL;\n");
    pvLog("bodies = NULL;\n");
}
