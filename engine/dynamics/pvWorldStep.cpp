// The world's time step: the collide pass, the island pass and the continuous
// (time-of-impact) pass.
//
// [SECTION] Step
// [SECTION] Islands: depth-first search over awake bodies, touching contacts and joints
// [SECTION] Continuous collision: earliest impact first, one small island per event
#include "dynamics/pvWorld.h"

#include <new>

#include "collision/pvDistance.h"
#include "collision/pvTimeOfImpact.h"
#include "common/pvTimer.h"
#include "dynamics/contacts/pvContact.h"
#include "dynamics/joints/pvJoint.h"
#include "dynamics/pvBody.h"
#include "dynamics/pvFixture.h"
#include "dynamics/pvIsland.h"
#include "dynamics/pvStepHooks.h"
#include "dynamics/pvWorldCallbacks.h"

// [SECTION] Step

void pvSetStepHooks(pvWorld* world, const pvStepHooks* hooks) {
    world->m_hooks = hooks;
}

void pvWorld::Step(float32 dt, int32 velocityIterations, int32 positionIterations) {
    // A step called from a listener inside a step would solve bodies that are being solved
    // and unlock the world under the outer step: it is refused like every locked-world call.
    if (IsLocked()) return;

    pvTimer stepTimer;

    // Locked from the start: the contact filter is asked about the new pairs here, and a body it
    // destroyed would be used by the pair search after it.
    m_flags |= lockedFlag;

    // Fixtures added since the last step get their contacts before anything is solved.
    if (m_flags & newFixtureFlag) {
        m_contactManager.FindNewContacts();
        m_flags &= ~newFixtureFlag;
    }

    // A time step that is not finite moves nothing, as one of 0 does.
    if (!pvIsValid(dt)) {
        dt = 0.0f;
    }

    pvTimeStep step;
    step.dt = dt;
    step.velocityIterations = velocityIterations;
    step.positionIterations = positionIterations;
    if (dt > 0.0f) {
        step.inv_dt = 1.0f / dt;
    } else {
        step.inv_dt = 0.0f;
    }

    step.dtRatio = m_inv_dt0 * dt;

    step.warmStarting = m_warmStarting;

    // Update contacts: this is where touching begins and ends. A fresh step's continuous pass
    // forgets the cached impacts; the collide pass does that on its way through the list and
    // picks the continuous pass's candidate contacts.
    const uint32 filterChanges = m_toiFilterChanges;
    {
        pvTimer timer;
        m_contactManager.Collide(m_stepComplete);
        m_profile.collide = timer.GetMilliseconds();
    }

    // Without a continuous pass there is nothing left to finish: a sub-stepped pass left unfinished
    // when continuous physics was switched off must not keep the islands from being solved.
    if (m_continuousPhysics == false) {
        m_stepComplete = true;
    }

    // A step left unfinished by a sub-stepped continuous pass skips the islands and goes on with
    // that pass.
    if (m_stepComplete && step.dt > 0.0f) {
        pvTimer timer;
        Solve(step);
        m_profile.solve = timer.GetMilliseconds();
    }

    if (m_continuousPhysics && step.dt > 0.0f) {
        pvTimer timer;
        SolveTOI(step, filterChanges);
        m_profile.solveTOI = timer.GetMilliseconds();
    }

    if (step.dt > 0.0f) {
        m_inv_dt0 = step.inv_dt;
    }

    if (m_flags & clearForcesFlag) {
        ClearForces();
    }

    m_flags &= ~lockedFlag;

    m_profile.step = stepTimer.GetMilliseconds();
}

// [SECTION] Islands

namespace {

// Islands solved in parallel carry every static body that any of them touches; with more than
// this many, the islands are solved as with one thread.
constexpr int32 kMaxSharedStatics = 16;

// Less work than this (bodies, contacts and joints of the small islands) is not worth the threads.
constexpr int32 kMinParallelIslandWeight = 256;

}  // namespace

// Takes into island, from seed on, every awake body the seed reaches through touching contacts
// and joints (waking them), in depth-first order; static bodies join but do not connect further.
void pvWorld::GrowIsland(pvIsland* island, pvBody* seed, pvBody** stack) {
    const int32 stackSize = m_bodyCount;
    island->Clear();
    int32 stackCount = 0;
    stack[stackCount++] = seed;
    seed->m_flags |= pvBody::islandFlag;

    // Depth-first search over the constraint graph.
    while (stackCount > 0) {
        pvBody* b = stack[--stackCount];
        pvAssert(b->IsActive());
        island->Add(b);

        // Everything connected to an awake body is woken.
        b->SetAwake(true);

        // Static bodies join the island but do not connect it further, which keeps
        // separate piles on one ground in separate islands.
        if (b->GetType() == pv_staticBody) {
            continue;
        }

        // Only touching contacts can join, and b's touching list holds them in the order
        // of its contact list.
        pvContact* next = nullptr;
        for (pvContact* contact = b->m_touchingList; contact; contact = next) {
            pvAssert(contact->IsTouching());
            next = pvContact::LinkOf(contact, b)->next;
            // Edge B's other end is body A.
            pvBody* other = contact->m_nodeB.other == b ? contact->m_nodeA.other : contact->m_nodeB.other;

            if (contact->m_flags & pvContact::islandFlag) {
                continue;
            }

            if (contact->IsEnabled() == false) {
                continue;
            }

            if (contact->m_fixtureA->IsSensor() || contact->m_fixtureB->IsSensor()) {
                continue;
            }

            // A contact that began touching as a sensor has no points; if a listener turned
            // the sensor off during this step, there is nothing for the solver to hold.
            if (contact->m_manifold.pointCount == 0) {
                continue;
            }

            island->Add(contact);
            contact->m_flags |= pvContact::islandFlag;

            if (other->m_flags & pvBody::islandFlag) {
                continue;
            }

            pvAssert(stackCount < stackSize);
            stack[stackCount++] = other;
            other->m_flags |= pvBody::islandFlag;
        }

        for (pvJointEdge* je = b->m_jointList; je; je = je->next) {
            if (je->joint->m_islandFlag == true) {
                continue;
            }

            pvBody* other = je->other;

            // A joint to an inactive body is not solved.
            if (other->IsActive() == false) {
                continue;
            }

            island->Add(je->joint);
            je->joint->m_islandFlag = true;

            if (other->m_flags & pvBody::islandFlag) {
                continue;
            }

            pvAssert(stackCount < stackSize);
            stack[stackCount++] = other;
            other->m_flags |= pvBody::islandFlag;
        }
    }
    (void)stackSize;
}

// The islands of a step found before any is solved, in the order of their seeds.
struct pvWorld::IslandList {
    struct Range {
        int32 bodyStart, bodyCount;  ///< in bodies, in search order, static bodies included
        int32 contactStart, contactCount;
        int32 jointStart, jointCount;
        int32 weight;     ///< bodies, contacts and joints: a rough measure of the work
        bool onMainThread;  ///< solved by the calling thread (large, or with a gear joint)
        bool slept;         ///< written by the task that solved it
    };

    pvBody** bodies;
    pvContact** contacts;
    pvJoint** joints;
    Range* ranges;
    int32 count;
    pvBody** statics;  ///< the static bodies the islands share, each once
    int32* lastIslandOfStatic;
    int32 staticCount;
    int32 bodyCount, contactCount, jointCount;
};

// One task of the parallel island pass: the small islands [first, end), one after another.
struct pvWorld::IslandTask {
    pvWorld* world;
    IslandList* list;
    const pvTimeStep* step;
    int32 bounds[pv_maxThreads + 1];  ///< task t takes islands [bounds[t], bounds[t + 1])
    struct alignas(pv_cacheLineSize) Profile {
        float32 solveInit, solveVelocity, solvePosition;
    } profiles[pv_maxThreads];
};

void pvWorld::SolveIslandTask(void* context, int32 task) {
    IslandTask* t = static_cast<IslandTask*>(context);
    pvWorld* world = t->world;
    IslandList* list = t->list;
    IslandTask::Profile& sum = t->profiles[task];
    sum.solveInit = sum.solveVelocity = sum.solvePosition = 0.0f;
    const int32 shared = list->staticCount;
    for (int32 k = t->bounds[task]; k < t->bounds[task + 1]; ++k) {
        IslandList::Range& r = list->ranges[k];
        if (r.onMainThread) {
            continue;
        }
        // The shared static bodies first, each at its index of every island; then the island's
        // own bodies in search order, whose indices were set to follow them.
        const int32 own = r.bodyCount;
        pvIsland island(shared + own, r.contactCount, r.jointCount, &world->m_taskStacks[task], nullptr);
        island.m_scratch = &world->m_taskScratch[task];
        island.m_sharedStaticCount = shared;
        for (int32 i = 0; i < shared; ++i) {
            island.AddPlaced(list->statics[i], i);
        }
        for (int32 i = 0; i < own; ++i) {
            pvBody* b = list->bodies[r.bodyStart + i];
            if (b->GetType() != pv_staticBody) {
                island.AddPlaced(b, island.m_bodyCount);
            }
        }
        for (int32 i = 0; i < r.contactCount; ++i) {
            island.Add(list->contacts[r.contactStart + i]);
        }
        for (int32 i = 0; i < r.jointCount; ++i) {
            island.Add(list->joints[r.jointStart + i]);
        }
        pvProfile profile;
        island.Solve(&profile, *t->step, world->m_gravity, world->m_allowSleep, world->m_solverOrder);
        sum.solveInit += profile.solveInit;
        sum.solveVelocity += profile.solveVelocity;
        sum.solvePosition += profile.solvePosition;
        r.slept = island.m_bodyCount > shared && island.m_bodies[shared]->IsAwake() == false;
    }
}

bool pvWorld::SolveIslandsInParallel(const pvTimeStep& step, pvIsland* island, pvBody** stack) {
    // Every island is found first, as the one-thread pass finds them; solving an island changes
    // nothing the search of the next one looks at (only its own bodies' sleep).
    IslandList list;
    const int32 bodyCapacity = m_bodyCount + m_contactManager.m_contactCount + m_jointCount;
    // In a buffer kept from step to step: arrays this large served afresh from the heap every step
    // would cost their page faults every step.
    const int64_t pointerBytes = static_cast<int64_t>(sizeof(void*));
    const int64_t bodiesAt = 0;
    const int64_t staticsAt = bodiesAt + pointerBytes * bodyCapacity;
    const int64_t contactsAt = staticsAt + pointerBytes * bodyCapacity;
    const int64_t jointsAt = contactsAt + pointerBytes * m_contactManager.m_contactCount;
    const int64_t rangesAt = jointsAt + pointerBytes * m_jointCount;
    const int64_t lastAt = rangesAt + static_cast<int64_t>(sizeof(IslandList::Range)) * m_bodyCount;
    const int64_t size = lastAt + static_cast<int64_t>(sizeof(int32)) * bodyCapacity;
    if (size > pv_maxScratchSize) {
        return false;
    }
    char* base = static_cast<char*>(m_islandScratch.Reserve(static_cast<int32>(size)));
    list.bodies = reinterpret_cast<pvBody**>(base + bodiesAt);
    list.statics = reinterpret_cast<pvBody**>(base + staticsAt);
    list.contacts = reinterpret_cast<pvContact**>(base + contactsAt);
    list.joints = reinterpret_cast<pvJoint**>(base + jointsAt);
    list.ranges = reinterpret_cast<IslandList::Range*>(base + rangesAt);
    list.lastIslandOfStatic = reinterpret_cast<int32*>(base + lastAt);
    list.count = 0;
    list.staticCount = 0;
    list.bodyCount = list.contactCount = list.jointCount = 0;

    int32 totalWeight = 0;
    for (pvBody* seed = m_bodyList; seed; seed = seed->m_next) {
        if ((seed->m_flags & pvBody::islandFlag) || seed->IsAwake() == false || seed->IsActive() == false ||
            seed->GetType() == pv_staticBody) {
            continue;
        }
        GrowIsland(island, seed, stack);

        IslandList::Range& r = list.ranges[list.count];
        r.bodyStart = list.bodyCount;
        r.bodyCount = island->m_bodyCount;
        r.contactStart = list.contactCount;
        r.contactCount = island->m_contactCount;
        r.jointStart = list.jointCount;
        r.jointCount = island->m_jointCount;
        r.weight = island->m_bodyCount + island->m_contactCount + island->m_jointCount;
        r.onMainThread = false;
        r.slept = false;
        for (int32 i = 0; i < island->m_bodyCount; ++i) {
            pvBody* b = island->m_bodies[i];
            list.bodies[list.bodyCount++] = b;
            if (b->GetType() == pv_staticBody) {
                // Static bodies may join other islands. The island flag marks those already listed
                // once every island is found; until then it is clear between islands.
                b->m_flags &= ~pvBody::islandFlag;
            }
        }
        for (int32 i = 0; i < island->m_contactCount; ++i) {
            pvContact* c = island->m_contacts[i];
            // No later island reaches these contacts: both bodies of each are in this island or static.
            c->m_flags &= ~pvContact::islandFlag;
            list.contacts[list.contactCount++] = c;
        }
        for (int32 i = 0; i < island->m_jointCount; ++i) {
            pvJoint* j = island->m_joints[i];
            list.joints[list.jointCount++] = j;
            // A gear joint reads bodies beyond its own two: its island is solved as with one thread.
            r.onMainThread = r.onMainThread || j->GetType() == e_gearJoint;
        }
        totalWeight += r.weight;
        ++list.count;
    }

    // The shared static bodies, each once, and the last island each is in.
    for (int32 k = 0; k < list.count; ++k) {
        const IslandList::Range& r = list.ranges[k];
        for (int32 i = r.bodyStart; i < r.bodyStart + r.bodyCount; ++i) {
            pvBody* b = list.bodies[i];
            if (b->GetType() != pv_staticBody) {
                continue;
            }
            if ((b->m_flags & pvBody::islandFlag) == 0) {
                b->m_flags |= pvBody::islandFlag;
                b->m_islandIndex = list.staticCount;
                list.statics[list.staticCount++] = b;
            }
            list.lastIslandOfStatic[b->m_islandIndex] = k;
        }
    }
    for (int32 i = 0; i < list.staticCount; ++i) {
        list.statics[i]->m_flags &= ~pvBody::islandFlag;
    }

    // An island with a large share of the work is solved by the calling thread (its colours split
    // over the threads); so is everything when the islands are too few or share too many static
    // bodies, each of which every island solved in parallel carries.
    const int32 taskCount = m_tasks.taskCount;
    int32 parallelWeight = 0;
    int32 parallelCount = 0;
    for (int32 k = 0; k < list.count; ++k) {
        IslandList::Range& r = list.ranges[k];
        r.onMainThread = r.onMainThread || r.weight * taskCount >= totalWeight;
        if (!r.onMainThread) {
            parallelWeight += r.weight;
            ++parallelCount;
        }
    }
    // Islands of a few bodies each may cost more in moving them between cores than they save; both
    // ways are timed and the faster taken (see pvParallelChoice).
    const bool threaded = parallelCount >= 2 && list.staticCount <= kMaxSharedStatics &&
                          parallelWeight >= kMinParallelIslandWeight;
    const bool parallel = threaded && m_islandChoice.ChooseParallel() && EnsureTaskMemory();
    pvTimer timer;

    if (parallel) {
        // Each island body's index: after the shared static bodies, in search order.
        for (int32 k = 0; k < list.count; ++k) {
            const IslandList::Range& r = list.ranges[k];
            if (r.onMainThread) {
                continue;
            }
            int32 index = list.staticCount;
            for (int32 i = r.bodyStart; i < r.bodyStart + r.bodyCount; ++i) {
                pvBody* b = list.bodies[i];
                if (b->GetType() != pv_staticBody) {
                    b->m_islandIndex = index++;
                }
            }
        }

        // Blocks of consecutive islands of about equal work.
        IslandTask task;
        task.world = this;
        task.list = &list;
        task.step = &step;
        int32 t = 0;
        int32 done = 0;
        task.bounds[0] = 0;
        for (int32 k = 0; k < list.count && t + 1 < taskCount; ++k) {
            if (!list.ranges[k].onMainThread) {
                done += list.ranges[k].weight;
            }
            if (static_cast<int64_t>(done) * taskCount >= static_cast<int64_t>(parallelWeight) * (t + 1)) {
                task.bounds[++t] = k + 1;
            }
        }
        while (t < taskCount) {
            task.bounds[++t] = list.count;
        }
        m_tasks.Run(&SolveIslandTask, &task, taskCount);
        // The phases of the task that took longest: what the step waited for.
        int32 longest = 0;
        for (int32 i = 1; i < taskCount; ++i) {
            const IslandTask::Profile& p = task.profiles[i];
            const IslandTask::Profile& q = task.profiles[longest];
            if (p.solveInit + p.solveVelocity + p.solvePosition > q.solveInit + q.solveVelocity + q.solvePosition) {
                longest = i;
            }
        }
        m_profile.solveInit += task.profiles[longest].solveInit;
        m_profile.solveVelocity += task.profiles[longest].solveVelocity;
        m_profile.solvePosition += task.profiles[longest].solvePosition;
    }

    // The rest as with one thread, in island order.
    for (int32 k = 0; k < list.count; ++k) {
        IslandList::Range& r = list.ranges[k];
        if (parallel && !r.onMainThread) {
            continue;
        }
        island->Clear();
        for (int32 i = r.bodyStart; i < r.bodyStart + r.bodyCount; ++i) {
            island->Add(list.bodies[i]);
        }
        for (int32 i = r.contactStart; i < r.contactStart + r.contactCount; ++i) {
            island->Add(list.contacts[i]);
        }
        for (int32 i = r.jointStart; i < r.jointStart + r.jointCount; ++i) {
            island->Add(list.joints[i]);
        }
        SolveIsland(island, step);
        pvBody* first = nullptr;
        for (int32 i = 0; i < island->m_bodyCount && first == nullptr; ++i) {
            first = island->m_bodies[i]->GetType() != pv_staticBody ? island->m_bodies[i] : nullptr;
        }
        r.slept = first != nullptr && first->IsAwake() == false;
    }

    if (threaded) {
        m_islandChoice.Measured(parallel, timer.GetMilliseconds(), totalWeight);
    }

    // What the islands would have done to their static bodies, had each been solved right after
    // it was found: the last one's sleep decides theirs.
    {
        for (int32 i = 0; i < list.staticCount; ++i) {
            pvBody* b = list.statics[i];
            b->m_sweep.c0 = b->m_sweep.c;
            b->m_sweep.a0 = b->m_sweep.a;
            b->SynchronizeTransform();
            b->SetAwake(list.ranges[list.lastIslandOfStatic[i]].slept == false);
        }
    }

    return true;
}

bool pvWorld::EnsureTaskMemory() {
    if (m_taskMemoryCount == m_tasks.taskCount) {
        return true;
    }
    delete[] m_taskStacks;
    delete[] m_taskScratch;
    m_taskMemoryCount = 0;
    m_taskStacks = new (std::nothrow) pvStackAllocator[m_tasks.taskCount];
    m_taskScratch = new (std::nothrow) pvScratchBuffer[m_tasks.taskCount];
    if (m_taskStacks == nullptr || m_taskScratch == nullptr) {
        delete[] m_taskStacks;
        delete[] m_taskScratch;
        m_taskStacks = nullptr;
        m_taskScratch = nullptr;
        return false;
    }
    m_taskMemoryCount = m_tasks.taskCount;
    return true;
}

void pvWorld::SolveIsland(pvIsland* island, const pvTimeStep& step) {
    pvProfile profile;
    island->Solve(&profile, step, m_gravity, m_allowSleep, m_solverOrder);
    m_profile.solveInit += profile.solveInit;
    m_profile.solveVelocity += profile.solveVelocity;
    m_profile.solvePosition += profile.solvePosition;

    // Static bodies may join other islands.
    for (int32 i = 0; i < island->m_bodyCount; ++i) {
        pvBody* b = island->m_bodies[i];
        if (b->GetType() == pv_staticBody) {
            b->m_flags &= ~pvBody::islandFlag;
        }
    }

    // No later island reaches these contacts: both bodies of each are in this island or static.
    for (int32 i = 0; i < island->m_contactCount; ++i) {
        island->m_contacts[i]->m_flags &= ~pvContact::islandFlag;
    }
}

void pvWorld::Solve(const pvTimeStep& step) {
    m_profile.solveInit = 0.0f;
    m_profile.solveVelocity = 0.0f;
    m_profile.solvePosition = 0.0f;

    // One island sized for the whole world, reused for every seed.
    pvIsland island(m_bodyCount, m_contactManager.m_contactCount, m_jointCount, &m_stackAllocator,
                    m_contactManager.m_contactListener);
    island.m_contactPasses = m_hooks != nullptr ? m_hooks->contactSolver : nullptr;
    island.m_scratch = &m_solverScratch;
    island.m_tasks = &m_tasks;

    // Contacts carry no island flag between passes: each pass clears the flags it sets.
    for (pvBody* b = m_bodyList; b; b = b->m_next) {
        b->m_flags &= ~pvBody::islandFlag;
    }
    for (pvJoint* j = m_jointList; j; j = j->m_next) {
        j->m_islandFlag = false;
    }

    // Each body is pushed at most once per island, so the stack never holds more than all bodies.
    int32 stackSize = m_bodyCount;
    pvBody** stack =
        static_cast<pvBody**>(m_stackAllocator.Allocate(stackSize * static_cast<int32>(sizeof(pvBody*))));

    // Islands are solved in parallel only where no listener hears about them: PostSolve reports
    // come between the islands, and a listener may change the bodies of the islands after.
    const pvContactListener* listener = m_contactManager.m_contactListener;
    const bool quiet = listener == nullptr || listener == &pv_defaultListener;
    if (m_tasks.taskCount > 1 && m_hooks == nullptr && quiet && SolveIslandsInParallel(step, &island, stack)) {
        // Solved.
    } else {
        for (pvBody* seed = m_bodyList; seed; seed = seed->m_next) {
            if (seed->m_flags & pvBody::islandFlag) {
                continue;
            }

            if (seed->IsAwake() == false || seed->IsActive() == false) {
                continue;
            }

            // A static body does not start an island: it cannot propagate one.
            if (seed->GetType() == pv_staticBody) {
                continue;
            }

            GrowIsland(&island, seed, stack);
            SolveIsland(&island, step);
        }
    }

    m_stackAllocator.Free(stack);

    {
        pvTimer timer;

        // Move the proxies of the bodies that were solved; sleeping bodies did not move.
        for (pvBody* b = m_bodyList; b; b = b->GetNext()) {
            if ((b->m_flags & pvBody::islandFlag) == 0) {
                continue;
            }

            if (b->GetType() == pv_staticBody) {
                continue;
            }

            b->SynchronizeFixtures();
        }

        // Look for new contacts of the moved proxies.
        m_contactManager.FindNewContacts();
        m_profile.broadphase = timer.GetMilliseconds();
    }
}

// [SECTION] Continuous collision

bool pvContactManager::ImpactTime(pvContact* c, float32* alphaOut) {
    if (c->IsEnabled() == false) {
        return false;
    }

    // Bound the events per contact so that a pair cannot take the whole step.
    if (c->m_toiCount > pv_maxSubSteps) {
        return false;
    }

    pvFixture* fA = c->GetFixtureA();
    pvFixture* fB = c->GetFixtureB();

    // Before the cache: a listener may have made a fixture a sensor since the impact
    // time was cached, and a sensor's contact has no points to solve.
    if (fA->IsSensor() || fB->IsSensor()) {
        return false;
    }

    float32 alpha = 1.0f;
    if (c->m_flags & pvContact::toiFlag) {
        alpha = c->m_toi;
    } else {
        pvBody* bA = fA->GetBody();
        pvBody* bB = fB->GetBody();

        pvBodyType typeA = bA->GetType();
        pvBodyType typeB = bB->GetType();
        pvAssert(typeA == pv_dynamicBody || typeB == pv_dynamicBody);

        bool activeA = bA->IsAwake() && typeA != pv_staticBody;
        bool activeB = bB->IsAwake() && typeB != pv_staticBody;

        if (activeA == false && activeB == false) {
            return false;
        }

        // Two ordinary dynamic bodies are left to the discrete solver.
        bool collideA = bA->IsBullet() || typeA != pv_dynamicBody;
        bool collideB = bB->IsBullet() || typeB != pv_dynamicBody;

        if (collideA == false && collideB == false) {
            return false;
        }

        // Both sweeps must start at the same time.
        float32 alpha0 = bA->m_sweep.alpha0;

        if (bA->m_sweep.alpha0 < bB->m_sweep.alpha0) {
            alpha0 = bB->m_sweep.alpha0;
            bA->m_sweep.Advance(alpha0);
        } else if (bB->m_sweep.alpha0 < bA->m_sweep.alpha0) {
            alpha0 = bA->m_sweep.alpha0;
            bB->m_sweep.Advance(alpha0);
        }

        pvAssert(alpha0 < 1.0f);

        int32 indexA = c->GetChildIndexA();
        int32 indexB = c->GetChildIndexB();

        pvTOIInput input;
        input.proxyA.Set(fA->GetShape(), indexA);
        input.proxyB.Set(fB->GetShape(), indexB);
        input.sweepA = bA->m_sweep;
        input.sweepB = bB->m_sweep;
        input.tMax = 1.0f;

        pvTOIOutput output;
        pvTimeOfImpact(&output, input);

        // The impact time is a fraction of the rest of the sweep; make it one of the step.
        float32 beta = output.t;
        if (output.state == pvTOIOutput::e_touching) {
            alpha = pvMin(alpha0 + (1.0f - alpha0) * beta, 1.0f);
        } else {
            alpha = 1.0f;
        }

        c->m_toi = alpha;
        c->m_flags |= pvContact::toiFlag;
    }

    *alphaOut = alpha;
    return true;
}

void pvWorld::SolveTOI(const pvTimeStep& step, uint32 filterChanges) {
    pvIsland island(2 * pv_maxTOIContacts, pv_maxTOIContacts, 0, &m_stackAllocator,
                    m_contactManager.m_contactListener);
    island.m_contactPasses = m_hooks != nullptr ? m_hooks->contactSolver : nullptr;

    // A fresh step starts every sweep at the beginning of the step. The contacts' cached impacts
    // were forgotten by the collide pass, which also chose the candidate contacts: those that can
    // yield an impact (see pvContactManager::IsTOICandidate). Body types cannot change during the
    // step; bullet and sensor flags can (from a listener), which m_toiFilterChanges records.
    if (m_stepComplete) {
        for (pvBody* b = m_bodyList; b; b = b->m_next) {
            b->m_flags &= ~pvBody::islandFlag;
            b->m_sweep.alpha0 = 0.0f;
        }
    }

    // Contacts are only ever added at the head of the list while the world is locked; those in
    // front of this one are not yet among the candidates.
    pvContact* knownHead = m_contactManager.m_toiCandidatesHead;

    // Impacts this close to the end of the step are left to the next step.
    const float32 lastAlpha = 1.0f - 10.0f * pv_epsilon;

    // Handle the earliest impact, then search again.
    for (;;) {
        pvContact* minContact = nullptr;
        float32 minAlpha = 1.0f;

        // Take in the contacts created since the last search, keeping the candidates newest last.
        if (m_contactManager.m_contactList != knownHead) {
            pvContactManager& cm = m_contactManager;
            int32 added = 0;
            for (pvContact* c = cm.m_contactList; c != knownHead; c = c->m_next) {
                if (pvContactManager::IsTOICandidate(c)) {
                    cm.PushTOICandidate(c);
                    ++added;
                }
            }
            for (int32 i = cm.m_toiCandidateCount - added, j = cm.m_toiCandidateCount - 1; i < j; ++i, --j) {
                pvContact* t = cm.m_toiCandidates[i];
                cm.m_toiCandidates[i] = cm.m_toiCandidates[j];
                cm.m_toiCandidates[j] = t;
            }
            knownHead = cm.m_contactList;
            cm.m_toiCandidatesHead = knownHead;
        }

        if (m_hooks != nullptr && m_hooks->impactSearch != nullptr) {
            minContact = m_hooks->impactSearch->FindEarliest(m_contactManager.m_contactList, &minAlpha);
        } else {
            // Once a flag the candidates depend on has changed, the whole list is searched.
            const bool wholeList = m_toiFilterChanges != filterChanges;
            int32 candidate = m_contactManager.m_toiCandidateCount;
            pvContact* next = m_contactManager.m_contactList;

            for (;;) {
                pvContact* c;
                if (wholeList) {
                    c = next;
                    if (c == nullptr) {
                        break;
                    }
                    next = c->m_next;
                } else {
                    if (candidate == 0) {
                        break;
                    }
                    c = m_contactManager.m_toiCandidates[--candidate];
                }

                float32 alpha;
                if (pvContactManager::ImpactTime(c, &alpha) == false) {
                    continue;
                }

                // The first contact wins ties, so the order of the contact list decides.
                if (alpha < minAlpha) {
                    minContact = c;
                    minAlpha = alpha;
                }
            }
        }

        if (minContact == nullptr || lastAlpha < minAlpha) {
            // No more impacts in this step.
            m_stepComplete = true;
            break;
        }

        // Move both bodies to the time of impact.
        pvFixture* fA = minContact->GetFixtureA();
        pvFixture* fB = minContact->GetFixtureB();
        pvBody* bA = fA->GetBody();
        pvBody* bB = fB->GetBody();

        pvSweep backup1 = bA->m_sweep;
        pvSweep backup2 = bB->m_sweep;

        bA->Advance(minAlpha);
        bB->Advance(minAlpha);

        // The contact may have changed there; the listener hears about it.
        minContact->Update(m_contactManager.m_contactListener);
        minContact->m_flags &= ~pvContact::toiFlag;
        ++minContact->m_toiCount;

        // Not touching after all, or disabled by the listener: put the bodies back and search again.
        // A contact without points (a sensor's) has nothing for the solver either.
        if (minContact->IsEnabled() == false || minContact->IsTouching() == false ||
            minContact->m_manifold.pointCount == 0) {
            minContact->SetEnabled(false);
            bA->m_sweep = backup1;
            bB->m_sweep = backup2;
            bA->SynchronizeTransform();
            bB->SynchronizeTransform();
            continue;
        }

        bA->SetAwake(true);
        bB->SetAwake(true);

        // Build a small island around the impact.
        island.Clear();
        island.Add(bA);
        island.Add(bB);
        island.Add(minContact);

        bA->m_flags |= pvBody::islandFlag;
        bB->m_flags |= pvBody::islandFlag;
        minContact->m_flags |= pvContact::islandFlag;

        // Take in what the two bodies touch at the impact time, one level deep.
        pvBody* bodies[2] = {bA, bB};
        for (int32 i = 0; i < 2; ++i) {
            pvBody* body = bodies[i];
            if (body->GetType() != pv_dynamicBody) {
                continue;
            }

            for (pvContactEdge* ce = body->m_contactList; ce; ce = ce->next) {
                if (island.m_bodyCount == island.m_bodyCapacity) {
                    break;
                }

                if (island.m_contactCount == island.m_contactCapacity) {
                    break;
                }

                pvContact* contact = ce->contact;

                if (contact->m_flags & pvContact::islandFlag) {
                    continue;
                }

                pvBody* other = ce->other;
                if (other->GetType() == pv_dynamicBody && body->IsBullet() == false &&
                    other->IsBullet() == false) {
                    continue;
                }

                if (contact->m_fixtureA->IsSensor() || contact->m_fixtureB->IsSensor()) {
                    continue;
                }

                // Bring the other body to the impact time too, unless it is already in the island.
                pvSweep backup = other->m_sweep;
                if ((other->m_flags & pvBody::islandFlag) == 0) {
                    other->Advance(minAlpha);
                }

                contact->Update(m_contactManager.m_contactListener);

                if (contact->IsEnabled() == false || contact->IsTouching() == false ||
                    contact->m_manifold.pointCount == 0) {
                    other->m_sweep = backup;
                    other->SynchronizeTransform();
                    continue;
                }

                contact->m_flags |= pvContact::islandFlag;
                island.Add(contact);

                if (other->m_flags & pvBody::islandFlag) {
                    continue;
                }

                other->m_flags |= pvBody::islandFlag;

                if (other->GetType() != pv_staticBody) {
                    other->SetAwake(true);
                }

                island.Add(other);
            }
        }

        // Solve the rest of the step from the impact on.
        pvTimeStep subStep;
        subStep.dt = (1.0f - minAlpha) * step.dt;
        subStep.inv_dt = 1.0f / subStep.dt;
        subStep.dtRatio = 1.0f;
        subStep.positionIterations = 20;
        subStep.velocityIterations = step.velocityIterations;
        subStep.warmStarting = false;
        island.SolveTOI(subStep, bA->m_islandIndex, bB->m_islandIndex);

        // The island's bodies moved: their proxies follow and their cached impacts are stale.
        for (int32 i = 0; i < island.m_bodyCount; ++i) {
            pvBody* body = island.m_bodies[i];
            body->m_flags &= ~pvBody::islandFlag;

            if (body->GetType() == pv_staticBody) {
                continue;
            }

            // A kinematic body was moved too (back to the impact, then on over the sub-step); with
            // sub-stepping that can take it beyond the box its proxies got from the islands.
            body->SynchronizeFixtures();

            if (body->GetType() != pv_dynamicBody) {
                continue;
            }

            for (pvContactEdge* ce = body->m_contactList; ce; ce = ce->next) {
                ce->contact->m_flags &= ~(pvContact::toiFlag | pvContact::islandFlag);
            }
        }

        // Contacts for the moved proxies must exist before the next search.
        m_contactManager.FindNewContacts();

        if (m_subStepping) {
            m_stepComplete = false;
            break;
        }
    }
}
