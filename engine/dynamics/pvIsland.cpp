// Island solving: the discrete step of a group of connected bodies and the
// sub-step after a time-of-impact event.
//
// Velocities are integrated semi-implicitly (the new velocity moves the body),
// constraints are solved by sequential impulses on the island's own arrays, and
// positions are corrected afterwards so that the velocity solution carries no
// position error back into the next step.
#include "dynamics/pvIsland.h"

#include <type_traits>

#include "common/pvStackAllocator.h"
#include "common/pvTimer.h"
#include "dynamics/contacts/pvContact.h"
#include "dynamics/contacts/pvColoredContactSolver.h"
#include "dynamics/contacts/pvColoredJointSolver.h"
#include "dynamics/contacts/pvContactSolver.h"
#include "dynamics/joints/pvJoint.h"
#include "dynamics/pvWorldCallbacks.h"

namespace {

// Limits what one step can move or turn a body, so that a huge velocity cannot make the solver
// overshoot; the velocity is scaled with the motion, as if the body had moved at the limit.
void ClampMotion(float32 h, pvVec2* v, float32* w) {
    pvVec2 translation = h * *v;
    if (pvDot(translation, translation) > pv_maxTranslationSquared) {
        float32 length = translation.Length();
        if (pvIsValid(length)) {
            float32 ratio = pv_maxTranslation / length;
            *v *= ratio;
        } else if (v->IsValid()) {
            // The squared length overflowed (a velocity beyond 1e19 m/s): measure the direction
            // at a scale where it does not, so that the body still moves at the limit.
            float32 scale = pvMax(pvAbs(v->x), pvAbs(v->y));
            pvVec2 u = (1.0f / scale) * *v;
            *v = (pv_maxTranslation / (h * u.Length())) * u;
        }
    }

    float32 rotation = h * *w;
    if (rotation * rotation > pv_maxRotationSquared) {
        float32 ratio = pv_maxRotation / pvAbs(rotation);
        *w *= ratio;
    }
}

}  // namespace

// The joints of an island and the sequential contact solver: in each velocity iteration every
// joint in island order, then the contacts; in each position iteration the contacts, then every
// joint. (The coloured order is pvColoredIslandSolver's.)
template <class ContactSolver>
struct pvIsland::JointsAndContacts {
    JointsAndContacts(ContactSolver* contacts, pvJoint** joints, int32 jointCount)
        : contacts(contacts), joints(joints), jointCount(jointCount) {}

    void InitializeVelocityConstraints() { contacts->InitializeVelocityConstraints(); }
    void WarmStart() { contacts->WarmStart(); }

    void InitializeJoints(const pvSolverData& data) {
        for (int32 j = 0; j < jointCount; ++j) {
            joints[j]->InitVelocityConstraints(data);
        }
    }

    void SolveVelocityConstraints(const pvSolverData& data) {
        for (int32 j = 0; j < jointCount; ++j) {
            joints[j]->SolveVelocityConstraints(data);
        }
        contacts->SolveVelocityConstraints();
    }

    void StoreImpulses() { contacts->StoreImpulses(); }

    bool SolvePositionConstraints(const pvSolverData& data) {
        bool contactsOkay = contacts->SolvePositionConstraints();

        // Every joint is corrected in every iteration, even after one reported an error.
        bool jointsOkay = true;
        for (int32 j = 0; j < jointCount; ++j) {
            bool jointOkay = joints[j]->SolvePositionConstraints(data);
            jointsOkay = jointsOkay && jointOkay;
        }
        return contactsOkay && jointsOkay;
    }

    ContactSolver* contacts;
    pvJoint** joints;
    int32 jointCount;
};

pvIsland::pvIsland(int32 bodyCapacity, int32 contactCapacity, int32 jointCapacity,
                   pvStackAllocator* allocator, pvContactListener* listener) {
    m_bodyCapacity = bodyCapacity;
    m_contactCapacity = contactCapacity;
    m_jointCapacity = jointCapacity;
    m_bodyCount = 0;
    m_contactCount = 0;
    m_jointCount = 0;

    m_allocator = allocator;
    m_listener = listener;
    m_contactPasses = nullptr;
    m_scratch = nullptr;
    m_tasks = nullptr;
    m_sharedStaticCount = 0;

    m_bodies =
        static_cast<pvBody**>(m_allocator->Allocate(bodyCapacity * static_cast<int32>(sizeof(pvBody*))));
    m_contacts = static_cast<pvContact**>(
        m_allocator->Allocate(contactCapacity * static_cast<int32>(sizeof(pvContact*))));
    m_joints =
        static_cast<pvJoint**>(m_allocator->Allocate(jointCapacity * static_cast<int32>(sizeof(pvJoint*))));

    m_velocities = static_cast<pvVelocity*>(
        m_allocator->Allocate(m_bodyCapacity * static_cast<int32>(sizeof(pvVelocity))));
    m_positions = static_cast<pvPosition*>(
        m_allocator->Allocate(m_bodyCapacity * static_cast<int32>(sizeof(pvPosition))));
}

pvIsland::~pvIsland() {
    // Strictly the reverse of the allocation order.
    m_allocator->Free(m_positions);
    m_allocator->Free(m_velocities);
    m_allocator->Free(m_joints);
    m_allocator->Free(m_contacts);
    m_allocator->Free(m_bodies);
}

void pvIsland::Solve(pvProfile* profile, const pvTimeStep& step, const pvVec2& gravity, bool allowSleep,
                     pvSolverOrder order) {
    float32 h = step.dt;

    // Integrate velocities; the start of the sweep is where the body is now.
    for (int32 i = 0; i < m_bodyCount; ++i) {
        pvBody* b = m_bodies[i];

        pvVec2 c = b->m_sweep.c;
        float32 a = b->m_sweep.a;
        pvVec2 v = b->m_linearVelocity;
        float32 w = b->m_angularVelocity;

        if (i >= m_sharedStaticCount) {
            b->m_sweep.c0 = b->m_sweep.c;
            b->m_sweep.a0 = b->m_sweep.a;
        }

        if (b->m_type == pv_dynamicBody) {
            v += h * (b->m_gravityScale * gravity + b->m_invMass * b->m_force);
            w += h * b->m_invI * b->m_torque;

            // Damping as a factor 1 - h c, clamped so that a large damping stops the body
            // instead of reversing it.
            v *= pvClamp(1.0f - h * b->m_linearDamping, 0.0f, 1.0f);
            w *= pvClamp(1.0f - h * b->m_angularDamping, 0.0f, 1.0f);
        }

        m_positions[i].c = c;
        m_positions[i].a = a;
        m_velocities[i].v = v;
        m_velocities[i].w = w;
    }

    // A body alone (falling freely) has nothing to solve: it only moves. The constraint
    // passes below would leave its velocity and position exactly as this does.
    if (m_contactCount == 0 && m_jointCount == 0) {
        profile->solveInit = 0.0f;
        profile->solveVelocity = 0.0f;
        profile->solvePosition = 0.0f;
        MoveUnconstrained(step, allowSleep);
        return;
    }

    pvContactSolverDef contactSolverDef;
    contactSolverDef.step = step;
    contactSolverDef.contacts = m_contacts;
    contactSolverDef.count = m_contactCount;
    contactSolverDef.positions = m_positions;
    contactSolverDef.velocities = m_velocities;
    contactSolverDef.bodyCount = m_bodyCount;
    contactSolverDef.allocator = m_allocator;
    contactSolverDef.passes = m_contactPasses;

    // A solution that StoreBodies discards applied no impulses worth reporting, and leaves none
    // for the next step's warm start.
    bool positionSolved;
    bool stored;
    if (order == pv_coloredOrder && m_scratch != nullptr &&
        pvColoredContactSolver::CanSolve(m_contactCount, m_bodyCount)) {
        pvColoredContactSolver contactSolver(&contactSolverDef, m_bodies, m_scratch);
        contactSolver.SetTasks(m_tasks);
        pvColoredJointSolver jointSolver(m_joints, m_jointCount, m_bodies, m_bodyCount, m_allocator);
        pvColoredIslandSolver solver(&contactSolver, &jointSolver);
        positionSolved = SolveConstraints(&solver, profile, step, &stored);
        if (stored) Report(contactSolver.GetVelocityConstraints(), nullptr);
    } else {
        pvContactSolver contactSolver(&contactSolverDef);
        JointsAndContacts<pvContactSolver> solver(&contactSolver, m_joints, m_jointCount);
        positionSolved = SolveConstraints(&solver, profile, step, &stored);
        if (stored) Report(contactSolver.m_velocityConstraints, contactSolver.m_slotOfContact);
    }
    if (!stored) {
        ClearImpulses();
    }

    if (allowSleep) {
        UpdateSleep(h, positionSolved);
    }
}

template <class Solver>
bool pvIsland::SolveConstraints(Solver* solver, pvProfile* profile, const pvTimeStep& step, bool* stored) {
    pvTimer timer;

    pvSolverData solverData;
    solverData.step = step;
    solverData.positions = m_positions;
    solverData.velocities = m_velocities;

    solver->InitializeVelocityConstraints();

    if (step.warmStarting) {
        solver->WarmStart();
    }

    solver->InitializeJoints(solverData);

    profile->solveInit = timer.GetMilliseconds();

    timer.Reset();
    // The sequential solver's order is the plain loop's, which the waves keep bit for bit.
    if (std::is_same<Solver, JointsAndContacts<pvContactSolver>>::value && CanSolveJointsInWaves()) {
        SolveJointVelocitiesInWaves(solverData, step.velocityIterations);
    } else {
        for (int32 i = 0; i < step.velocityIterations; ++i) {
            solver->SolveVelocityConstraints(solverData);
        }
    }

    // Keep the impulses for warm starting the next step.
    solver->StoreImpulses();
    profile->solveVelocity = timer.GetMilliseconds();

    IntegratePositions(step.dt);

    // Correct positions; stop as soon as contacts and joints are all within tolerance.
    timer.Reset();
    bool positionSolved = false;
    for (int32 i = 0; i < step.positionIterations; ++i) {
        if (solver->SolvePositionConstraints(solverData)) {
            positionSolved = true;
            break;
        }
    }

    *stored = StoreBodies();

    profile->solvePosition = timer.GetMilliseconds();
    return positionSolved;
}

bool pvIsland::CanSolveJointsInWaves() const {
    // Test hooks replace the contact passes and must see every velocity iteration.
    if (m_contactCount != 0 || m_jointCount < 2 || m_contactPasses != nullptr) {
        return false;
    }
    for (int32 i = 0; i < m_jointCount; ++i) {
        if (m_joints[i]->GetType() == e_gearJoint) {
            return false;
        }
    }
    return true;
}

// A joint's velocity solve reads and writes only its two bodies' velocities and its own state,
// so two solves without a common body give the same bits in either order. Each solve of the
// plain loop (iteration k, joint j) gets a wave one after the latest earlier solve on either of
// its bodies; solving wave after wave, each in the plain loop's order, keeps every body's
// sequence of solves and so every result. In a chain the next iteration's first joints join
// the waves of this iteration's last ones.
void pvIsland::SolveJointVelocitiesInWaves(const pvSolverData& data, int32 iterations) {
    const int32 solveCount = iterations * m_jointCount;
    if (solveCount <= 0) {
        return;
    }
    // Scratch, freed in reverse order.
    int32* jointBodies =
        static_cast<int32*>(m_allocator->Allocate(2 * m_jointCount * static_cast<int32>(sizeof(int32))));
    int32* bodyWave = static_cast<int32*>(m_allocator->Allocate(m_bodyCount * static_cast<int32>(sizeof(int32))));
    int32* waveStart =
        static_cast<int32*>(m_allocator->Allocate((solveCount + 2) * static_cast<int32>(sizeof(int32))));
    int32* solveWave = static_cast<int32*>(m_allocator->Allocate(solveCount * static_cast<int32>(sizeof(int32))));
    pvJoint** schedule =
        static_cast<pvJoint**>(m_allocator->Allocate(solveCount * static_cast<int32>(sizeof(pvJoint*))));

    for (int32 j = 0; j < m_jointCount; ++j) {
        jointBodies[2 * j + 0] = m_joints[j]->m_bodyA->m_islandIndex;
        jointBodies[2 * j + 1] = m_joints[j]->m_bodyB->m_islandIndex;
    }
    for (int32 i = 0; i < m_bodyCount; ++i) {
        bodyWave[i] = 0;
    }
    for (int32 i = 0; i < solveCount + 2; ++i) {
        waveStart[i] = 0;
    }
    int32 lastWave = 0;
    int32* wave = solveWave;
    for (int32 k = 0; k < iterations; ++k) {
        for (int32 j = 0; j < m_jointCount; ++j) {
            int32 indexA = jointBodies[2 * j + 0];
            int32 indexB = jointBodies[2 * j + 1];
            int32 w = pvMax(bodyWave[indexA], bodyWave[indexB]) + 1;
            bodyWave[indexA] = w;
            bodyWave[indexB] = w;
            *wave++ = w;
            ++waveStart[w];
            lastWave = pvMax(lastWave, w);
        }
    }
    // Wave sizes to first positions, then the solves in the plain loop's order within each wave.
    int32 start = 0;
    for (int32 w = 1; w <= lastWave; ++w) {
        int32 n = waveStart[w];
        waveStart[w] = start;
        start += n;
    }
    wave = solveWave;
    for (int32 k = 0; k < iterations; ++k) {
        for (int32 j = 0; j < m_jointCount; ++j) {
            schedule[waveStart[*wave++]++] = m_joints[j];
        }
    }

    for (int32 i = 0; i < solveCount; ++i) {
        schedule[i]->SolveVelocityConstraints(data);
    }

    m_allocator->Free(schedule);
    m_allocator->Free(solveWave);
    m_allocator->Free(waveStart);
    m_allocator->Free(bodyWave);
    m_allocator->Free(jointBodies);
}

void pvIsland::UpdateSleep(float32 h, bool positionSolved) {
    float32 minSleepTime = pv_maxFloat;

    const float32 linTolSqr = pv_linearSleepTolerance * pv_linearSleepTolerance;
    const float32 angTolSqr = pv_angularSleepTolerance * pv_angularSleepTolerance;

    for (int32 i = 0; i < m_bodyCount; ++i) {
        pvBody* b = m_bodies[i];
        if (b->GetType() == pv_staticBody) {
            continue;
        }

        if ((b->m_flags & pvBody::autoSleepFlag) == 0 ||
            b->m_angularVelocity * b->m_angularVelocity > angTolSqr ||
            pvDot(b->m_linearVelocity, b->m_linearVelocity) > linTolSqr) {
            b->m_sleepTime = 0.0f;
            minSleepTime = 0.0f;
        } else {
            b->m_sleepTime += h;
            minSleepTime = pvMin(minSleepTime, b->m_sleepTime);
        }
    }

    // The whole island sleeps or nothing does: one moving body keeps its neighbours awake.
    if (minSleepTime >= pv_timeToSleep && positionSolved) {
        for (int32 i = m_sharedStaticCount; i < m_bodyCount; ++i) {
            m_bodies[i]->SetAwake(false);
        }
    }
}

void pvIsland::IntegratePositions(float32 h) {
    for (int32 i = 0; i < m_bodyCount; ++i) {
        pvVec2 c = m_positions[i].c;
        float32 a = m_positions[i].a;
        pvVec2 v = m_velocities[i].v;
        float32 w = m_velocities[i].w;

        ClampMotion(h, &v, &w);

        c += h * v;
        a += h * w;

        m_positions[i].c = c;
        m_positions[i].a = a;
        m_velocities[i].v = v;
        m_velocities[i].w = w;
    }
}

bool pvIsland::StoreBodies() {
    bool finite = true;
    for (int32 i = 0; i < m_bodyCount && finite; ++i) {
        finite = pvIsWithin(m_positions[i].c, pv_maxCoordinate) && pvIsValid(m_positions[i].a) &&
                 m_velocities[i].v.IsValid() && pvIsValid(m_velocities[i].w);
    }
    // A joint's impulses can overflow while the bodies stay finite (bodies of astronomic mass, a
    // gear's lever arms near pv_maxCoordinate): such a solution goes too, so that no joint reports
    // a reaction that is not finite.
    for (int32 i = 0; i < m_jointCount && finite; ++i) {
        const pvJoint* joint = m_joints[i];
        finite = joint->GetReactionForce(1.0f).IsValid() && pvIsValid(joint->GetReactionTorque(1.0f));
    }
    if (!finite) {
        // Finite input can still overflow (a huge time step, a spring on an axis far from unit
        // length): the island stays where the step started rather than taking NaN, or positions
        // the collision routines cannot square, into the world.
        for (int32 i = 0; i < m_bodyCount; ++i) {
            const pvBody* body = m_bodies[i];
            m_positions[i].c = body->m_sweep.c0;
            m_positions[i].a = body->m_sweep.a0;
            m_velocities[i].v.SetZero();
            m_velocities[i].w = 0.0f;
        }
    }

    for (int32 i = m_sharedStaticCount; i < m_bodyCount; ++i) {
        pvBody* body = m_bodies[i];
        body->m_sweep.c = m_positions[i].c;
        body->m_sweep.a = m_positions[i].a;
        body->m_linearVelocity = m_velocities[i].v;
        body->m_angularVelocity = m_velocities[i].w;
        body->SynchronizeTransform();
    }
    return finite;
}

void pvIsland::ClearImpulses() {
    for (int32 i = 0; i < m_contactCount; ++i) {
        pvManifold* manifold = &m_contacts[i]->m_manifold;
        for (int32 j = 0; j < manifold->pointCount; ++j) {
            manifold->points[j].normalImpulse = 0.0f;
            manifold->points[j].tangentImpulse = 0.0f;
        }
    }
    for (int32 i = 0; i < m_jointCount; ++i) {
        m_joints[i]->ClearImpulses();
    }
}

void pvIsland::MoveUnconstrained(const pvTimeStep& step, bool allowSleep) {
    float32 h = step.dt;
    IntegratePositions(h);
    StoreBodies();

    // With no constraints the position pass is solved after its first iteration, if it has one.
    if (allowSleep) {
        UpdateSleep(h, step.positionIterations > 0);
    }
}

void pvIsland::SolveTOI(const pvTimeStep& subStep, int32 toiIndexA, int32 toiIndexB) {
    pvAssert(toiIndexA < m_bodyCount);
    pvAssert(toiIndexB < m_bodyCount);

    // The bodies stand at the time of impact (or, for the others, where they were taken to).
    for (int32 i = 0; i < m_bodyCount; ++i) {
        pvBody* b = m_bodies[i];
        m_positions[i].c = b->m_sweep.c;
        m_positions[i].a = b->m_sweep.a;
        m_velocities[i].v = b->m_linearVelocity;
        m_velocities[i].w = b->m_angularVelocity;
    }

    pvContactSolverDef contactSolverDef;
    contactSolverDef.contacts = m_contacts;
    contactSolverDef.count = m_contactCount;
    contactSolverDef.allocator = m_allocator;
    contactSolverDef.passes = m_contactPasses;
    contactSolverDef.step = subStep;
    contactSolverDef.positions = m_positions;
    contactSolverDef.velocities = m_velocities;
    contactSolverDef.bodyCount = m_bodyCount;
    pvContactSolver contactSolver(&contactSolverDef);

    // Push the impact bodies clear of what they hit.
    for (int32 i = 0; i < subStep.positionIterations; ++i) {
        bool contactsOkay = contactSolver.SolveTOIPositionConstraints(toiIndexA, toiIndexB);
        if (contactsOkay) {
            break;
        }
    }

    // A correction that overflowed leaves the impact bodies where the impact put them.
    const int32 impactIndices[2] = {toiIndexA, toiIndexB};
    for (int32 index : impactIndices) {
        if (!m_positions[index].c.IsValid() || !pvIsValid(m_positions[index].a)) {
            m_positions[index].c = m_bodies[index]->m_sweep.c;
            m_positions[index].a = m_bodies[index]->m_sweep.a;
        }
    }

    // The corrected positions are the new safe start of the rest of the step.
    m_bodies[toiIndexA]->m_sweep.c0 = m_positions[toiIndexA].c;
    m_bodies[toiIndexA]->m_sweep.a0 = m_positions[toiIndexA].a;
    m_bodies[toiIndexB]->m_sweep.c0 = m_positions[toiIndexB].c;
    m_bodies[toiIndexB]->m_sweep.a0 = m_positions[toiIndexB].a;

    // No warm start: the manifolds' impulses belong to the discrete step.
    contactSolver.InitializeVelocityConstraints();

    for (int32 i = 0; i < subStep.velocityIterations; ++i) {
        contactSolver.SolveVelocityConstraints();
    }

    // The impulses are not stored: the sub-step's impulses would spoil the next step's warm start.

    float32 h = subStep.dt;

    // Integrate positions over the rest of the step.
    IntegratePositions(h);
    if (StoreBodies()) {
        Report(contactSolver.m_velocityConstraints, contactSolver.m_slotOfContact);
    } else {
        ClearImpulses();
    }
}

void pvIsland::Report(const pvContactVelocityConstraint* constraints, const int32* slotOfContact) {
    // The default listener does nothing: its calls are skipped.
    if (m_listener == nullptr || m_listener == &pv_defaultListener) {
        return;
    }

    for (int32 i = 0; i < m_contactCount; ++i) {
        pvContact* c = m_contacts[i];

        const pvContactVelocityConstraint* vc =
            constraints + (slotOfContact != nullptr ? slotOfContact[i] : i);

        pvContactImpulse impulse;
        for (int32 j = 0; j < pv_maxManifoldPoints; ++j) {
            impulse.normalImpulses[j] = 0.0f;
            impulse.tangentImpulses[j] = 0.0f;
        }
        impulse.count = vc->pointCount;
        for (int32 j = 0; j < vc->pointCount; ++j) {
            impulse.normalImpulses[j] = vc->points[j].normalImpulse;
            impulse.tangentImpulses[j] = vc->points[j].tangentImpulse;
        }

        m_listener->PostSolve(c, &impulse);
    }
}
