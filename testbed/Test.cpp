/*
 * Runs a scene's frame and its mouse input on one world. In a frame the settings become a time
 * step, draw flags and world switches; the world then steps and calls back into PreSolve, which
 * fills the contact buffer that the overlays are drawn from. The mouse handlers drag a body
 * through a joint to the ground body, or aim and fire a bomb. The free functions hold the
 * arithmetic and touch no scene state. The world keeps working with pointers to the scene and its
 * members, so a scene must stay at one address while it lives.
 */
#include "Test.h"

#include <cstdarg>
#include <cstdio>

#include "collision/pvAABB.h"
#include "collision/shapes/pvCircleShape.h"
#include "dynamics/contacts/pvContact.h"
#include "dynamics/joints/pvMouseJoint.h"
#include "dynamics/pvBody.h"
#include "dynamics/pvFixture.h"

namespace {

const pvColor kGrabColor(0.0f, 1.0f, 0.0f);
const pvColor kLineColor(0.8f, 0.8f, 0.8f);
const pvColor kAimColor(0.0f, 0.0f, 1.0f);
const pvColor kAddColor(0.3f, 0.95f, 0.3f);
const pvColor kPersistColor(0.3f, 0.3f, 0.95f);
const pvColor kNormalColor(0.9f, 0.9f, 0.9f);
const pvColor kImpulseColor(0.9f, 0.9f, 0.3f);

constexpr int32 kLineSpacing = 15;

// The eight profile fields, so that bookkeeping and printing walk them in one loop.
float32 pvProfile::*const kProfileFields[] = {
    &pvProfile::step,          &pvProfile::collide,       &pvProfile::solve,      &pvProfile::solveInit,
    &pvProfile::solveVelocity, &pvProfile::solvePosition, &pvProfile::broadphase, &pvProfile::solveTOI,
};

// Clears the fields through the pointer table, so a new timing field must be added there to be
// cleared, accumulated and averaged.
pvProfile ZeroProfile() {
    pvProfile p;
    for (auto field : kProfileFields) {
        p.*field = 0.0f;
    }
    return p;
}

}  // namespace

// [SECTION] Pure parts of a frame

float32 FrameTimeStep(Settings* settings) {
    float32 timeStep = settings->hertz > 0.0f ? 1.0f / settings->hertz : 0.0f;
    if (settings->pause) {
        if (settings->singleStep) {
            // Clearing the request lets exactly one paused frame advance. A request made while
            // running stays set until the first paused frame.
            settings->singleStep = 0;
        } else {
            timeStep = 0.0f;
        }
    }
    return timeStep;
}

// A switch of 1 contributes its bit and 0 contributes nothing. Contact points, normals and
// impulses have no bit here because Step draws them itself.
uint32 DrawFlagsFor(const Settings& settings) {
    uint32 flags = 0;
    flags += uint32(settings.drawShapes) * pvDraw::shapeBit;
    flags += uint32(settings.drawJoints) * pvDraw::jointBit;
    flags += uint32(settings.drawAABBs) * pvDraw::aabbBit;
    flags += uint32(settings.drawCenterOfMasses) * pvDraw::centerOfMassBit;
    return flags;
}

// The maximum can only grow, so both records must start zeroed, as the constructor leaves them.
void AccumulateProfile(const pvProfile& current, pvProfile* maximum, pvProfile* total) {
    for (auto field : kProfileFields) {
        maximum->*field = pvMax(maximum->*field, current.*field);
        total->*field += current.*field;
    }
}

pvProfile AverageProfile(const pvProfile& total, int32 stepCount) {
    pvProfile average = ZeroProfile();
    if (stepCount > 0) {
        // A total of 30 over 20 steps gives scale 0.05 and average 1.5.
        float32 scale = 1.0f / float32(stepCount);
        for (auto field : kProfileFields) {
            average.*field = scale * total.*field;
        }
    }
    return average;
}

// Spawn point (0, 10) and release point (-1, 8) give 30 * (1, 2) = (30, 60).
pvVec2 SlingshotVelocity(const pvVec2& spawnPoint, const pvVec2& releasePoint) {
    return 30.0f * (spawnPoint - releasePoint);
}

// [SECTION] Listeners

void DestructionListener::SayGoodbye(pvJoint* joint) {
    // Forgetting the joint here keeps MouseUp and MouseMove from using a pointer to a joint that
    // is already gone.
    if (m_test->m_mouseJoint == joint) {
        m_test->m_mouseJoint = nullptr;
    } else {
        m_test->JointDestroyed(joint);
    }
}

bool QueryCallback::ReportFixture(pvFixture* fixture) {
    pvBody* body = fixture->GetBody();
    // MouseDown queries with a small box, so a reported fixture need not contain the point itself;
    // TestPoint decides. Returning false ends the query at the first match.
    if (body->GetType() == pv_dynamicBody && fixture->TestPoint(m_point)) {
        m_fixture = fixture;
        return false;
    }
    return true;
}

// [SECTION] Lifecycle

Test::Test() {
    pvVec2 gravity(0.0f, -10.0f);
    m_world = new pvWorld(gravity);
    m_bomb = nullptr;
    m_textLine = 30;
    m_mouseJoint = nullptr;
    m_pointCount = 0;

    // The back pointer must be set before the world can report a destroyed joint, since SayGoodbye
    // dereferences it unchecked.
    m_destructionListener.m_test = this;
    m_world->SetDestructionListener(&m_destructionListener);
    m_world->SetContactListener(this);
    m_world->SetDebugDraw(&m_debugDraw);

    m_bombSpawning = false;
    m_bombSpawnPoint.SetZero();
    m_mouseWorld.SetZero();
    m_stepCount = 0;

    pvBodyDef bodyDef;
    // The ground body gets no fixture here; it serves as the fixed end of the mouse joint.
    m_groundBody = m_world->CreateBody(&bodyDef);

    m_maxProfile = ZeroProfile();
    m_totalProfile = ZeroProfile();
}

Test::~Test() {
    // The listener and renderer members are still alive here, as members are destroyed after this
    // body. The subclass part is already gone, so a virtual call made during the deletion reaches
    // the base version.
    delete m_world;
    m_world = nullptr;
}

// [SECTION] Contact capture

void Test::PreSolve(pvContact* contact, const pvManifold* oldManifold) {
    const pvManifold* manifold = contact->GetManifold();
    if (manifold->pointCount == 0) {
        return;
    }

    pvPointState state1[pv_maxManifoldPoints], state2[pv_maxManifoldPoints];
    // state1 describes the old manifold's points and state2 the new one's, so only state2 shares
    // the index i used below.
    pvGetPointStates(state1, state2, oldManifold, manifold);

    pvWorldManifold worldManifold;
    contact->GetWorldManifold(&worldManifold);

    // m_pointCount runs on across contacts: two points from one contact and one from the next fill
    // slots 0, 1 and 2.
    for (int32 i = 0; i < manifold->pointCount && m_pointCount < maxContactPoints; ++i) {
        ContactPointInfo* cp = m_points + m_pointCount;
        cp->fixtureA = contact->GetFixtureA();
        cp->fixtureB = contact->GetFixtureB();
        cp->position = worldManifold.points[i];
        cp->normal = worldManifold.normal;
        cp->state = state2[i];
        cp->normalImpulse = manifold->points[i].normalImpulse;
        cp->tangentImpulse = manifold->points[i].tangentImpulse;
        ++m_pointCount;
    }
}

// [SECTION] Frame

void Test::PrintLine(const char* format, ...) {
    char buffer[DebugDraw::maxTextLength + 1];
    va_list args;
    va_start(args, format);
    FormatText(buffer, int32(sizeof(buffer)), format, args);
    va_end(args);
    m_debugDraw.DrawString(5, m_textLine, "%s", buffer);
    // Successive lines from 30 land at 30, 45 and 60, so the order of the calls is the order on
    // screen.
    m_textLine += kLineSpacing;
}

void Test::DrawTitle(int x, int y, const char* string) {
    // The title is printed as text, never read as a format: a '%' in it stays a '%'.
    m_debugDraw.DrawString(x, y, "%s", string);
}

void Test::Step(Settings* settings) {
    // Call this once per frame: while paused, a second call would find the single step used up and
    // return 0.
    float32 timeStep = FrameTimeStep(settings);
    if (settings->pause) {
        PrintLine("****PAUSED****");
    }

    m_debugDraw.SetFlags(DrawFlagsFor(*settings));

    m_world->SetAllowSleeping(settings->enableSleep > 0);
    m_world->SetWarmStarting(settings->enableWarmStarting > 0);
    m_world->SetContinuousPhysics(settings->enableTimeOfImpact > 0);
    m_world->SetSubStepping(settings->enableSubStepping > 0);
    m_world->SetSolverOrder(settings->coloredSolver > 0 ? pv_coloredOrder : pv_sequentialOrder);
    m_world->SetThreadCount(settings->threadCount);

    // The reset must come before the world steps, because PreSolve appends during the step and the
    // overlays below read the result.
    m_pointCount = 0;

    m_world->Step(timeStep, settings->velIters, settings->posIters);

    m_world->DrawDebugData();

    if (timeStep > 0.0f) {
        ++m_stepCount;
    }

    if (settings->drawStatistics) {
        PrintLine("bodies/contacts/joints = %d/%d/%d", m_world->GetBodyCount(), m_world->GetContactCount(),
                  m_world->GetJointCount());
        PrintLine("proxies/height/balance/quality = %d/%d/%d/%g", m_world->GetProxyCount(),
                  m_world->GetTreeHeight(), m_world->GetTreeBalance(), double(m_world->GetTreeQuality()));
    }

    // Totals grow on paused frames too, while the step count does not.
    const pvProfile& p = m_world->GetProfile();
    AccumulateProfile(p, &m_maxProfile, &m_totalProfile);

    if (settings->drawProfile) {
        pvProfile ave = AverageProfile(m_totalProfile, m_stepCount);
        const pvProfile& m = m_maxProfile;
        PrintLine("step [ave] (max) = %5.2f [%6.2f] (%6.2f)", double(p.step), double(ave.step),
                  double(m.step));
        PrintLine("collide [ave] (max) = %5.2f [%6.2f] (%6.2f)", double(p.collide), double(ave.collide),
                  double(m.collide));
        PrintLine("solve [ave] (max) = %5.2f [%6.2f] (%6.2f)", double(p.solve), double(ave.solve),
                  double(m.solve));
        PrintLine("solve init [ave] (max) = %5.2f [%6.2f] (%6.2f)", double(p.solveInit),
                  double(ave.solveInit), double(m.solveInit));
        PrintLine("solve velocity [ave] (max) = %5.2f [%6.2f] (%6.2f)", double(p.solveVelocity),
                  double(ave.solveVelocity), double(m.solveVelocity));
        PrintLine("solve position [ave] (max) = %5.2f [%6.2f] (%6.2f)", double(p.solvePosition),
                  double(ave.solvePosition), double(m.solvePosition));
        PrintLine("solveTOI [ave] (max) = %5.2f [%6.2f] (%6.2f)", double(p.solveTOI), double(ave.solveTOI),
                  double(m.solveTOI));
        PrintLine("broad-phase [ave] (max) = %5.2f [%6.2f] (%6.2f)", double(p.broadphase),
                  double(ave.broadphase), double(m.broadphase));
        // The default order on one thread adds nothing to the eight timing lines.
        const char* solver = m_world->GetSolverOrder() == pv_coloredOrder ? "coloured" : "sequential";
        const int32 threads = m_world->GetThreadCount();
        if (threads > 1) {
            PrintLine("solver = %s, %d threads", solver, threads);
        } else if (m_world->GetSolverOrder() == pv_coloredOrder) {
            PrintLine("solver = %s", solver);
        }
    }

    if (m_mouseJoint != nullptr) {
        // Anchor B is the grabbed spot on the body and the target is the pointer, so the line
        // shows how far the body lags behind.
        pvVec2 p1 = m_mouseJoint->GetAnchorB();
        pvVec2 p2 = m_mouseJoint->GetTarget();
        m_debugDraw.DrawPoint(p1, 4.0f, kGrabColor);
        m_debugDraw.DrawPoint(p2, 4.0f, kGrabColor);
        m_debugDraw.DrawSegment(p1, p2, kLineColor);
    }

    if (m_bombSpawning) {
        m_debugDraw.DrawPoint(m_bombSpawnPoint, 4.0f, kAimColor);
        m_debugDraw.DrawSegment(m_mouseWorld, m_bombSpawnPoint, kLineColor);
    }

    if (settings->drawContactPoints) {
        const float32 axisScale = 0.3f;
        for (int32 i = 0; i < m_pointCount; ++i) {
            const ContactPointInfo* point = m_points + i;
            if (point->state == pv_addState) {
                m_debugDraw.DrawPoint(point->position, 10.0f, kAddColor);
            } else if (point->state == pv_persistState) {
                m_debugDraw.DrawPoint(point->position, 5.0f, kPersistColor);
            }

            // Normals take precedence: with both switches on, no normal impulse is drawn. A normal
            // is always 0.3 long, while an impulse line grows by 0.1 per unit, so an impulse of 5
            // gives 0.5.
            if (settings->drawContactNormals == 1) {
                pvVec2 p1 = point->position;
                pvVec2 p2 = p1 + axisScale * point->normal;
                m_debugDraw.DrawSegment(p1, p2, kNormalColor);
            } else if (settings->drawContactImpulses == 1) {
                pvVec2 p1 = point->position;
                pvVec2 p2 = p1 + 0.1f * point->normalImpulse * point->normal;
                m_debugDraw.DrawSegment(p1, p2, kImpulseColor);
            }

            if (settings->drawFrictionImpulses == 1) {
                // The tangent is the normal turned clockwise by 90 degrees: (0, 1) becomes (1, 0).
                // The sign of the impulse then picks the side.
                pvVec2 tangent(point->normal.y, -point->normal.x);
                pvVec2 p1 = point->position;
                pvVec2 p2 = p1 + 0.1f * point->tangentImpulse * tangent;
                m_debugDraw.DrawSegment(p1, p2, kImpulseColor);
            }
        }
    }
}

// [SECTION] Mouse and bombs

void Test::MouseDown(const pvVec2& p) {
    m_mouseWorld = p;
    // Only one drag at a time: a second joint would overwrite the sole pointer to the first, and
    // MouseUp could no longer destroy it.
    if (m_mouseJoint != nullptr) {
        return;
    }

    pvAABB aabb;
    pvVec2 d(0.001f, 0.001f);
    aabb.lowerBound = p - d;
    aabb.upperBound = p + d;

    QueryCallback callback(p);
    m_world->QueryAABB(&callback, aabb);

    if (callback.m_fixture != nullptr) {
        pvBody* body = callback.m_fixture->GetBody();
        pvMouseJointDef md;
        md.bodyA = m_groundBody;
        md.bodyB = body;
        md.target = p;
        // The force limit scales with mass, so light and heavy bodies follow alike: mass 2 gives
        // 2000, an acceleration of at most 1000 either way.
        md.maxForce = 1000.0f * body->GetMass();
        md.frequencyHz = 5.0f;
        md.dampingRatio = 0.7f;
        md.collideConnected = false;
        m_mouseJoint = static_cast<pvMouseJoint*>(m_world->CreateJoint(&md));
        // A body at rest may be asleep and would not respond to the joint until woken.
        body->SetAwake(true);
    }
}

void Test::MouseUp(const pvVec2& p) {
    if (m_mouseJoint != nullptr) {
        m_world->DestroyJoint(m_mouseJoint);
        m_mouseJoint = nullptr;
    }
    // This is a separate test, not an else: a release ends a drag and an aim if both are active.
    if (m_bombSpawning) {
        CompleteBombSpawn(p);
    }
}

void Test::MouseMove(const pvVec2& p) {
    m_mouseWorld = p;
    if (m_mouseJoint != nullptr) {
        m_mouseJoint->SetTarget(p);
    }
}

void Test::ShiftMouseDown(const pvVec2& p) {
    m_mouseWorld = p;
    if (m_mouseJoint != nullptr) {
        return;
    }
    SpawnBomb(p);
}

void Test::SpawnBomb(const pvVec2& p) {
    m_bombSpawnPoint = p;
    m_bombSpawning = true;
}

void Test::CompleteBombSpawn(const pvVec2& p) {
    if (!m_bombSpawning) {
        return;
    }
    LaunchBomb(m_bombSpawnPoint, SlingshotVelocity(m_bombSpawnPoint, p));
    m_bombSpawning = false;
}

void Test::LaunchBomb() {
    pvVec2 p(randomFloat(-15.0f, 15.0f), 30.0f);
    // Scaling the position by a negative number points the velocity at the origin: from (10, 30)
    // it is (-50, -150).
    pvVec2 v = -5.0f * p;
    LaunchBomb(p, v);
}

void Test::LaunchBomb(const pvVec2& position, const pvVec2& velocity) {
    // A scene has one bomb at most, so a pointer taken earlier from GetBomb is invalid after a new
    // launch.
    if (m_bomb != nullptr) {
        m_world->DestroyBody(m_bomb);
        m_bomb = nullptr;
    }

    pvBodyDef bd;
    bd.type = pv_dynamicBody;
    bd.position = position;
    // At 150 units per second and 60 steps per second a bomb moves 2.5 units per step, far more
    // than its 0.6 diameter, so it could pass through thin or small bodies without this flag.
    bd.bullet = true;
    m_bomb = m_world->CreateBody(&bd);
    m_bomb->SetLinearVelocity(velocity);

    pvCircleShape circle;
    circle.m_radius = 0.3f;

    pvFixtureDef fd;
    fd.shape = &circle;
    // With radius 0.3 the area is about 0.283, which gives a mass of about 5.65.
    fd.density = 20.0f;
    fd.restitution = 0.0f;
    m_bomb->CreateFixture(&fd);
}
