// internal: not part of the public API (pvTaskFunction and pvTaskRunner are, through pvWorld.h)
// Worker threads for the step's parallel passes. A pass is split into a few large tasks,
// one per worker, each with its own scratch memory; the calling thread runs task 0 and
// waits for the rest. Workers spin briefly for the next pass (the passes of one step come
// a few microseconds apart) and then sleep until woken, so that an idle world costs no
// processor time. Each worker's state lies on its own cache lines: on the virtual machines
// the engine is measured on, a line moved between cores costs about 180 ns.
#ifndef PV_THREAD_POOL_H
#define PV_THREAD_POOL_H

#include <atomic>

#include "common/pvMath.h"

/// One task of a parallel pass: runs part taskIndex (0 to taskCount - 1) of the pass described by
/// context. Tasks of one pass touch disjoint data and may run concurrently on any threads.
typedef void pvTaskFunction(void* context, int32 taskIndex);

/// A job system's way of running a pass (see pvWorld::SetTaskRunner): must call
/// task(context, i) exactly once for every i from 0 to taskCount - 1, on any threads and in any
/// order, and return only after every call has returned. userContext is the one given with the
/// runner.
typedef void pvTaskRunner(pvTaskFunction* task, void* context, int32 taskCount, void* userContext);

/// How a world runs its parallel passes: through its own pool or a user's job system. With a
/// taskCount of 1 every pass runs on the calling thread and runner is not called.
struct pvTaskSystem {
    pvTaskRunner* runner;
    void* userContext;
    int32 taskCount;  ///< the most tasks a pass is split into, 1 to pv_maxThreads

    /// Runs task(context, i) for i in 0 .. count - 1 (count at most taskCount) and returns when
    /// every one has returned.
    void Run(pvTaskFunction* task, void* context, int32 count) const {
        if (count <= 1 || runner == nullptr) {
            for (int32 i = 0; i < count; ++i) {
                task(context, i);
            }
            return;
        }
        runner(task, context, count, userContext);
    }
};

/// The most threads (or tasks per pass) a world uses.
#define pv_maxThreads 64

/// Size of the blocks that keep the workers' data apart.
#define pv_cacheLineSize 64

/// Runs passes on threadCount - 1 worker threads and the calling thread. Not for sharing between
/// callers: one world drives it, from one thread at a time.
class pvThreadPool {
  public:
    /// Starts up to threadCount - 1 workers (1 to pv_maxThreads); fewer when the system refuses
    /// threads (GetThreadCount tells how many run passes).
    explicit pvThreadPool(int32 threadCount);
    /// Wakes the workers, tells them to stop and joins them.
    ~pvThreadPool();

    pvThreadPool(const pvThreadPool&) = delete;
    pvThreadPool& operator=(const pvThreadPool&) = delete;

    /// Threads that run a pass's tasks, the calling thread included.
    int32 GetThreadCount() const { return m_threadCount; }

    /// Runs task(context, i) for i in 0 .. taskCount - 1 (at most GetThreadCount()) and returns when
    /// all have returned. Task 0 runs on the calling thread and task i on worker i, unless the worker
    /// has not come for it by the time the calling thread is done with its own: a worker the system
    /// has not scheduled then costs no wait.
    void Run(pvTaskFunction* task, void* context, int32 taskCount);

    /// As a pvTaskRunner, with the pool as userContext.
    static void RunTasks(pvTaskFunction* task, void* context, int32 taskCount, void* pool);

  private:
    struct Worker;
    static void* WorkerMain(void* worker);
    void WorkerLoop(int32 index);
    /// Runs task index of the current pass if nobody has taken it yet.
    void TryTask(int32 index);

    /// What the calling thread publishes for a pass; written before the tasks are opened.
    struct alignas(pv_cacheLineSize) Pass {
        pvTaskFunction* task;
        void* context;
        /// Advanced once per pass; workers wait for it to change.
        std::atomic<uint32> epoch;
        std::atomic<bool> stop;
    };

    /// Task i of a pass is taken by whoever sets slot i's flag first: worker i when it is awake,
    /// else the calling thread once its own task is done. A slot is opened (cleared) only for a
    /// pass that has task i, so a worker that comes late takes nothing that is not there.
    struct alignas(pv_cacheLineSize) TaskSlot {
        std::atomic<int32> taken;
    };

    /// Tasks of the current pass finished, and workers asleep (woken only then); on their own line.
    struct alignas(pv_cacheLineSize) Progress {
        std::atomic<int32> done;
        std::atomic<int32> sleepers;
    };

    Pass m_pass;
    TaskSlot m_slots[pv_maxThreads];
    Progress m_progress;
    Worker* m_workers;  ///< m_threadCount - 1 of them, each on its own line
    int32 m_threadCount;
    void* m_sleep;  ///< the mutex and condition the workers sleep on
};

#endif
