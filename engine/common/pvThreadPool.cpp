#include "common/pvThreadPool.h"

#include <pthread.h>
#include <sched.h>

#include <chrono>
#include <new>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace {

// A pause in a spin loop: tells the core another thread is waited for.
inline void SpinPause() {
#if defined(__x86_64__) || defined(__i386__)
    _mm_pause();
#endif
}

// How long a worker spins for the next pass before it sleeps. The passes of one step come a few
// microseconds apart and a serial part of the step (the island search) may take a few hundred;
// between steps of an interactive program the workers sleep.
constexpr std::chrono::microseconds kSpinTime(300);

// Pauses between two looks at the clock while spinning.
constexpr int32 kSpinsPerClock = 64;

struct SleepState {
    pthread_mutex_t mutex;
    pthread_cond_t wake;
};

}  // namespace

struct alignas(pv_cacheLineSize) pvThreadPool::Worker {
    pvThreadPool* pool;
    int32 index;
    pthread_t thread;
};

pvThreadPool::pvThreadPool(int32 threadCount) {
    threadCount = pvClamp(threadCount, 1, pv_maxThreads);
    m_pass.task = nullptr;
    m_pass.context = nullptr;
    m_pass.epoch.store(0, std::memory_order_relaxed);
    m_pass.stop.store(false, std::memory_order_relaxed);
    for (TaskSlot& slot : m_slots) {
        slot.taken.store(1, std::memory_order_relaxed);
    }
    m_progress.done.store(0, std::memory_order_relaxed);
    m_progress.sleepers.store(0, std::memory_order_relaxed);
    m_threadCount = 1;
    m_workers = nullptr;
    m_sleep = nullptr;
    if (threadCount == 1) {
        return;
    }

    SleepState* sleep = new (std::nothrow) SleepState;
    m_workers = new (std::nothrow) Worker[threadCount - 1];
    if (sleep == nullptr || m_workers == nullptr) {
        delete sleep;
        delete[] m_workers;
        m_workers = nullptr;
        return;
    }
    pthread_mutex_init(&sleep->mutex, nullptr);
    pthread_cond_init(&sleep->wake, nullptr);
    m_sleep = sleep;

    for (int32 i = 0; i < threadCount - 1; ++i) {
        Worker* w = m_workers + i;
        w->pool = this;
        w->index = i + 1;
        if (pthread_create(&w->thread, nullptr, &WorkerMain, w) != 0) {
            // The system gives no more threads: run with those started.
            break;
        }
        ++m_threadCount;
    }
}

pvThreadPool::~pvThreadPool() {
    if (m_sleep == nullptr) {
        return;
    }
    SleepState* sleep = static_cast<SleepState*>(m_sleep);
    pthread_mutex_lock(&sleep->mutex);
    m_pass.stop.store(true, std::memory_order_relaxed);
    m_pass.epoch.fetch_add(1, std::memory_order_seq_cst);
    pthread_cond_broadcast(&sleep->wake);
    pthread_mutex_unlock(&sleep->mutex);
    for (int32 i = 0; i < m_threadCount - 1; ++i) {
        pthread_join(m_workers[i].thread, nullptr);
    }
    pthread_cond_destroy(&sleep->wake);
    pthread_mutex_destroy(&sleep->mutex);
    delete sleep;
    delete[] m_workers;
}

void* pvThreadPool::WorkerMain(void* worker) {
    Worker* w = static_cast<Worker*>(worker);
    w->pool->WorkerLoop(w->index);
    return nullptr;
}

void pvThreadPool::TryTask(int32 index) {
    TaskSlot& slot = m_slots[index];
    // Looked at before it is claimed, so that a slot already taken is not pulled over.
    if (slot.taken.load(std::memory_order_relaxed) != 0 || slot.taken.exchange(1, std::memory_order_acquire) != 0) {
        return;
    }
    m_pass.task(m_pass.context, index);
    m_progress.done.fetch_add(1, std::memory_order_release);
}

void pvThreadPool::WorkerLoop(int32 index) {
    SleepState* sleep = static_cast<SleepState*>(m_sleep);
    uint32 seen = 0;
    for (;;) {
        // Spin for the next pass, then sleep until it comes.
        uint32 epoch = m_pass.epoch.load(std::memory_order_acquire);
        if (epoch == seen) {
            auto start = std::chrono::steady_clock::now();
            for (;;) {
                for (int32 i = 0; i < kSpinsPerClock && epoch == seen; ++i) {
                    SpinPause();
                    epoch = m_pass.epoch.load(std::memory_order_acquire);
                }
                if (epoch != seen || std::chrono::steady_clock::now() - start > kSpinTime) {
                    break;
                }
            }
        }
        if (epoch == seen) {
            pthread_mutex_lock(&sleep->mutex);
            m_progress.sleepers.fetch_add(1, std::memory_order_seq_cst);
            epoch = m_pass.epoch.load(std::memory_order_seq_cst);
            while (epoch == seen) {
                pthread_cond_wait(&sleep->wake, &sleep->mutex);
                epoch = m_pass.epoch.load(std::memory_order_seq_cst);
            }
            m_progress.sleepers.fetch_sub(1, std::memory_order_relaxed);
            pthread_mutex_unlock(&sleep->mutex);
        }
        seen = epoch;

        if (m_pass.stop.load(std::memory_order_relaxed)) {
            return;
        }
        TryTask(index);
    }
}

void pvThreadPool::Run(pvTaskFunction* task, void* context, int32 taskCount) {
    pvAssert(taskCount <= m_threadCount);
    if (taskCount <= 1 || m_threadCount == 1) {
        for (int32 i = 0; i < taskCount; ++i) {
            task(context, i);
        }
        return;
    }

    // Every slot of the last pass was taken and every task finished: nobody reads these now.
    m_pass.task = task;
    m_pass.context = context;
    m_progress.done.store(0, std::memory_order_relaxed);
    for (int32 i = 1; i < taskCount; ++i) {
        m_slots[i].taken.store(0, std::memory_order_release);
    }
    m_pass.epoch.fetch_add(1, std::memory_order_seq_cst);
    if (m_progress.sleepers.load(std::memory_order_seq_cst) > 0) {
        SleepState* sleep = static_cast<SleepState*>(m_sleep);
        pthread_mutex_lock(&sleep->mutex);
        pthread_cond_broadcast(&sleep->wake);
        pthread_mutex_unlock(&sleep->mutex);
    }

    task(context, 0);

    // The tasks of workers that have not come yet are run here.
    for (int32 i = 1; i < taskCount; ++i) {
        TryTask(i);
    }

    int32 spins = 0;
    while (m_progress.done.load(std::memory_order_acquire) != taskCount - 1) {
        SpinPause();
        // A worker that was descheduled in its task may take a while; leave the core to it meanwhile.
        if (++spins == 1024) {
            spins = 0;
            sched_yield();
        }
    }
}

void pvThreadPool::RunTasks(pvTaskFunction* task, void* context, int32 taskCount, void* pool) {
    static_cast<pvThreadPool*>(pool)->Run(task, context, taskCount);
}
