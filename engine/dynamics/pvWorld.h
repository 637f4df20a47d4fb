// The world: owner of the memory pools, bodies, joints and the contact manager,
// the only factory of bodies and joints, the sender of destruction notices, the
// answerer of AABB queries and ray casts, and the driver of the time step, the
// debug drawing and the source dump.
#ifndef PV_WORLD_H
#define PV_WORLD_H

#include "common/pvBlockAllocator.h"
#include "common/pvMath.h"
#include "common/pvScratchBuffer.h"
#include "common/pvStackAllocator.h"
#include "common/pvThreadPool.h"
#include "dynamics/pvContactManager.h"
#include "dynamics/pvTimeStep.h"
#include "dynamics/pvWorldCallbacks.h"

struct pvAABB;
struct pvBodyDef;
struct pvColor;
struct pvJointDef;
class pvBody;
class pvDraw;
class pvFixture;
class pvIsland;
class pvJoint;
struct pvStepHooks;

/// Owns and simulates bodies, fixtures, joints and contacts. Between steps everything may be
/// changed. The world is locked (IsLocked) while a step runs and while it calls user code: the
/// contact filter and listener, the destruction listener, and the query and ray-cast callbacks.
/// While locked, structural changes are refused: creators return null and CreateBody,
/// DestroyBody, CreateJoint, DestroyJoint, pvBody::CreateFixture, DestroyFixture, SetTransform,
/// SetType, SetActive, SetMassData, ResetMassData, SetFixedRotation, Step and Dump do nothing, so
/// callback code must defer such work until the call that invoked it returns.
///
/// Arguments that are not finite never enter the world: a setter given one does nothing, and a
/// definition holding one is refused (see each operation).
class pvWorld {
public:
    /// An empty world with the given gravity (m/s^2).
    pvWorld(const pvVec2& gravity);

    /// Releases every body, fixture, joint and contact at once; no listener is called.
    ~pvWorld();

    /// Installs the listener told about implicit destructions; null removes it. Not owned.
    void SetDestructionListener(pvDestructionListener* listener);

    /// Installs the contact filter; null lets every pair collide. Not owned.
    void SetContactFilter(pvContactFilter* filter);

    /// Installs the contact listener; null silences contact events. Not owned.
    void SetContactListener(pvContactListener* listener);

    /// Installs the drawing interface used by DrawDebugData; null draws nothing. Not owned.
    void SetDebugDraw(pvDraw* debugDraw);

    /// Creates a body from a definition; returns null while locked, for an unknown body type, for a
    /// position beyond pv_maxCoordinate, an angle, velocity, damping or gravity scale that is not
    /// finite, or a negative damping. A static body starts at rest whatever velocities the definition holds. The body has
    /// no proxies until fixtures are added.
    pvBody* CreateBody(const pvBodyDef* def);

    /// Destroys a body with its joints, contacts and fixtures (the joints and fixtures are announced
    /// to the destruction listener first, touching contacts end with EndContact; the world is
    /// locked meanwhile); does nothing while locked or for null.
    void DestroyBody(pvBody* body);

    /// Creates a joint from a kind's definition and links it to both bodies; returns null while
    /// locked, for an unknown kind, when a body (for a gear joint: a coupled joint) is missing or
    /// belongs to another world, for a joint from a body to itself (except a gear joint, whose
    /// bodies come from the joints it couples), or for values its kind refuses (an anchor, axis or
    /// target beyond pv_maxCoordinate, another value that is not finite, reversed limits, a negative force, torque, length, frequency or damping ratio,
    /// a gear ratio beyond pv_maxGearRatio). Does not wake the bodies.
    pvJoint* CreateJoint(const pvJointDef* def);

    /// Destroys a joint and wakes its bodies; does nothing while locked or for null. A gear joint
    /// that couples this joint is destroyed first and announced to the destruction listener (the
    /// world is locked meanwhile).
    void DestroyJoint(pvJoint* joint);

    /// Advances the world by timeStep seconds: collision, solving, continuous collision and
    /// force clearing. A time step <= 0, or one that is not finite, updates contacts but moves
    /// nothing; iteration counts below 1 run no iteration of their pass. An island whose solution
    /// is not finite, leaves pv_maxCoordinate or gives a joint a reaction that is not finite
    /// (extreme input overflowing the solver) stays where
    /// the step started, at rest, with its contact and joint impulses cleared. Called while locked (from
    /// a callback) it does nothing: the running call goes on locked. The contact filter and
    /// listener are called with the world locked.
    void Step(float32 timeStep, int32 velocityIterations, int32 positionIterations);

    /// Sets every body's force and torque to 0 (done after each step unless auto-clearing is off).
    void ClearForces();

    /// Draws the world through the installed drawing interface, as its flags select.
    void DrawDebugData();

    /// Reports every fixture child whose fat broad-phase box overlaps aabb until the callback returns
    /// false; the world is locked while the callback runs. A box with a NaN bound reports nothing.
    void QueryAABB(pvQueryCallback* callback, const pvAABB& aabb) const;

    /// Reports the fixtures crossed by the segment point1-point2, in the tree's order; the
    /// callback's return value clips, ignores or stops (see pvRayCastCallback). The world is locked
    /// while the callback runs. A segment with an end beyond pv_maxCoordinate (or not finite)
    /// reports nothing.
    void RayCast(pvRayCastCallback* callback, const pvVec2& point1, const pvVec2& point2) const;

    /// Head of the body list, newest first.
    pvBody* GetBodyList() { return m_bodyList; }
    const pvBody* GetBodyList() const { return m_bodyList; }

    /// Head of the joint list, newest first.
    pvJoint* GetJointList() { return m_jointList; }
    const pvJoint* GetJointList() const { return m_jointList; }

    /// Head of the contact list, newest first.
    pvContact* GetContactList();
    const pvContact* GetContactList() const;

    /// Allows or forbids sleeping; forbidding it wakes every body.
    void SetAllowSleeping(bool flag);
    bool GetAllowSleeping() const { return m_allowSleep; }

    void SetWarmStarting(bool flag) { m_warmStarting = flag; }
    bool GetWarmStarting() const { return m_warmStarting; }

    void SetContinuousPhysics(bool flag) { m_continuousPhysics = flag; }
    bool GetContinuousPhysics() const { return m_continuousPhysics; }

    /// Chooses the order in which islands are solved. pv_sequentialOrder (the default) solves each
    /// island's joints and then its contacts one after another in island order.
    /// pv_coloredOrder first colours the island's constraints so that no two of one colour share a
    /// dynamic body, then solves colour after colour, the contacts and the revolute joints without
    /// limit and motor of a colour several at a time in SIMD lanes (AVX2 when the processor has
    /// it, else SSE2; see pvColoredJointSolver.h for the order): much faster on large piles, with
    /// the same warm starting, friction, restitution, block solver and position correction, and
    /// results that are deterministic (the same bits on every run and every instruction path) but
    /// differ from the sequential order's. The continuous pass solves its small islands in
    /// sequential order either way. Does nothing while the world is locked (so that every island
    /// of a step is solved the same way) and for values other than these two.
    void SetSolverOrder(pvSolverOrder order);
    pvSolverOrder GetSolverOrder() const { return m_solverOrder; }

    /// Runs the step's parallel passes on count threads, the calling thread being one of them (1 to
    /// pv_maxThreads; other values are clamped). With threads, the narrow phase evaluates the awake
    /// contacts ahead in parallel, independent islands are solved in parallel (with either solver,
    /// while no contact listener is set: its PostSolve reports come between the islands), and the
    /// coloured solver splits each large colour of an island over the threads. The results are the
    /// same bits as with one thread, and every listener and filter call comes on the calling thread
    /// in the same order. Whether the narrow phase and the islands pay for the threads depends on
    /// the machine and the scene, so the world times each both ways now and then and takes the
    /// faster. The island indices the solvers keep in bodies and joints between steps may differ. With 1 (the default) no thread is started. The world starts count - 1
    /// workers (fewer if the system refuses threads; GetThreadCount then tells), which spin briefly
    /// after each pass and then sleep, and stops them when the count changes or the world is
    /// destroyed. Replaces a task runner set before. Does nothing while the world is locked.
    void SetThreadCount(int32 count);

    /// Threads (or, with a task runner, tasks per pass) the step's parallel passes use; 1 by default.
    int32 GetThreadCount() const { return m_tasks.taskCount; }

    /// Runs the step's parallel passes through a job system of the program's own instead of the
    /// world's threads: each pass calls runner(task, context, n, userContext) with n from 2 to
    /// taskCount (1 to pv_maxThreads, clamped). The runner must call task(context, i) exactly once for
    /// each i in 0 .. n - 1, on any threads, in any order or all at once, and return only after
    /// every one of those calls has returned, with what they wrote visible to the calling thread
    /// (as a join, or a wait on a counter or a condition, gives). It is called from the thread that
    /// called Step. No task waits for another, so one thread running them one after another is
    /// correct, if slow; the tasks call no user code. A null runner or a taskCount of 1 runs every
    /// pass on the calling thread. Stops the world's own threads. Does nothing while the world is
    /// locked.
    void SetTaskRunner(pvTaskRunner* runner, void* userContext, int32 taskCount);

    /// With sub-stepping on, each step handles at most one time-of-impact event.
    void SetSubStepping(bool flag) { m_subStepping = flag; }
    bool GetSubStepping() const { return m_subStepping; }

    /// The number of broad-phase proxies (fixture children of active bodies).
    int32 GetProxyCount() const;

    int32 GetBodyCount() const { return m_bodyCount; }
    int32 GetJointCount() const { return m_jointCount; }
    int32 GetContactCount() const;

    /// Height of the broad-phase tree.
    int32 GetTreeHeight() const;

    /// Largest height difference of two sibling subtrees of the broad-phase tree.
    int32 GetTreeBalance() const;

    /// Summed node perimeters over the root perimeter of the broad-phase tree.
    float32 GetTreeQuality() const;

    /// Sets the gravity (m/s^2); a gravity that is not finite is ignored.
    void SetGravity(const pvVec2& gravity) {
        if (gravity.IsValid()) m_gravity = gravity;
    }
    pvVec2 GetGravity() const { return m_gravity; }

    /// True while a step runs and while the world calls user code (see the class comment).
    bool IsLocked() const { return (m_flags & lockedFlag) == lockedFlag; }

    /// Whether forces and torques are cleared at the end of every step (on by default).
    void SetAutoClearForces(bool flag) {
        if (flag) m_flags |= clearForcesFlag;
        else m_flags &= ~clearForcesFlag;
    }
    bool GetAutoClearForces() const { return (m_flags & clearForcesFlag) == clearForcesFlag; }

    const pvContactManager& GetContactManager() const { return m_contactManager; }

    /// Timings (ms) of the last step.
    const pvProfile& GetProfile() const { return m_profile; }

    /// Writes source text that rebuilds this world through a pointer named m_world; writes nothing
    /// while locked.
    void Dump();

private:
    friend class pvBody;
    friend class pvFixture;
    friend class pvContactManager;
    friend class pvIsland;
    friend class pvContact;
    friend class pvJoint;
    friend struct pvSnapshotState;
    friend class pvWorldCheck;
    friend void pvSetStepHooks(pvWorld* world, const pvStepHooks* hooks);

    /// World flags (m_flags).
    enum {
        newFixtureFlag = 0x0001,  ///< a fixture was added; the next step first finds new contacts
        lockedFlag = 0x0002,      ///< a step is running
        clearForcesFlag = 0x0004  ///< forces are cleared at the end of every step
    };

    /// The island pass of a step.
    struct IslandList;
    struct IslandTask;
    /// The island of awake bodies that seed reaches (see pvWorldStep.cpp); stack holds m_bodyCount.
    void GrowIsland(pvIsland* island, pvBody* seed, pvBody** stack);
    /// Solves one island found by GrowIsland and clears the flags other islands must not see.
    void SolveIsland(pvIsland* island, const pvTimeStep& step);
    /// The island pass with threads: every island found first, then the small ones solved in
    /// parallel and the rest in island order, with the results of the one-thread pass. False,
    /// having done nothing, for a world too large for one scratch block.
    bool SolveIslandsInParallel(const pvTimeStep& step, pvIsland* island, pvBody** stack);
    static void SolveIslandTask(void* context, int32 task);
    /// Makes m_taskStacks and m_taskScratch for the current task count; false without memory.
    bool EnsureTaskMemory();

    void Solve(const pvTimeStep& step);

    /// The continuous-collision pass of a step; filterChanges is m_toiFilterChanges as it was
    /// when the collide pass chose the candidate contacts.
    void SolveTOI(const pvTimeStep& step, uint32 filterChanges);

    /// Destroys (and announces) every gear joint that couples the given joint.
    void DestroyGearJointsUsing(pvJoint* joint);

    /// DestroyJoint's work, for callers that hold the lock.
    void DestroyJointLocked(pvJoint* joint);

    /// Locks the world for a scope that calls user code, and restores the previous state after.
    class LockScope {
      public:
        explicit LockScope(const pvWorld* world) : m_world(world), m_saved(world->m_flags & lockedFlag) {
            m_world->m_flags |= lockedFlag;
        }
        ~LockScope() { m_world->m_flags = (m_world->m_flags & ~lockedFlag) | m_saved; }
        LockScope(const LockScope&) = delete;
        LockScope& operator=(const LockScope&) = delete;

      private:
        const pvWorld* m_world;
        int32 m_saved;
    };

    void DrawJoint(pvJoint* joint);
    void DrawShape(pvFixture* fixture, const pvTransform& xf, const pvColor& color);

    pvBlockAllocator m_blockAllocator;
    pvStackAllocator m_stackAllocator;

    /// Mutable because the const queries lock the world while their callbacks run.
    mutable int32 m_flags;

    pvContactManager m_contactManager;

    pvBody* m_bodyList;
    pvJoint* m_jointList;

    int32 m_bodyCount;
    int32 m_jointCount;

    pvVec2 m_gravity;
    bool m_allowSleep;

    pvDestructionListener* m_destructionListener;
    pvDraw* m_debugDraw;

    /// Inverse of the last positive time step; used to scale warm-start impulses.
    float32 m_inv_dt0;

    bool m_warmStarting;
    bool m_continuousPhysics;
    bool m_subStepping;

    /// The order of the island pass (SetSolverOrder).
    pvSolverOrder m_solverOrder;

    /// Where the coloured solver lays out its per-island arrays; kept from step to step, it holds
    /// nothing of the world's state.
    pvScratchBuffer m_solverScratch;

    /// How the parallel passes run (SetThreadCount, SetTaskRunner); one task by default.
    pvTaskSystem m_tasks;
    /// The world's own workers, or null.
    pvThreadPool* m_threadPool;
    /// Each task's memory for the islands it solves (m_taskMemoryCount of each), made on first use.
    pvStackAllocator* m_taskStacks;
    pvScratchBuffer* m_taskScratch;
    int32 m_taskMemoryCount;
    /// Whether the small islands of a step are solved in parallel.
    pvParallelChoice m_islandChoice;
    /// The islands of a step as found before any is solved, with threads; kept from step to step.
    pvScratchBuffer m_islandScratch;

    /// False only while a sub-stepped continuous pass is unfinished.
    bool m_stepComplete;

    pvProfile m_profile;

    /// Counts changes of bullet and sensor flags; a change during the continuous pass makes
    /// the candidates stale, and that pass goes on over the whole contact list.
    uint32 m_toiFilterChanges;

    /// Replacements of the step's fast paths installed by a test (pvStepHooks.h); null by default.
    const pvStepHooks* m_hooks;
};

#endif
