// Worker threads: the thread pool's passes, and worlds stepped with threads or with a task
// runner of the program's own, which must give the bits and the callbacks (in their order) of
// the world without threads, and must stop cleanly however they are left.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <map>
#include <thread>
#include <vector>

#include "common/pvThreadPool.h"
#include "dynamics/StepTestScenes.h"
#include "dynamics/contacts/pvColoredContactSolver.h"
#include "dynamics/pvContactManager.h"

using namespace steptest;

namespace {

// [SECTION] The pool

TEST(ThreadPool, RunsEveryTaskOfEveryPassExactlyOnce) {
    struct Counts {
        std::atomic<int32> runs[pv_maxThreads];
    };
    for (int32 threads : {1, 2, 3, 4}) {
        SCOPED_TRACE(threads);
        pvThreadPool pool(threads);
        ASSERT_EQ(pool.GetThreadCount(), threads);
        Counts counts;
        for (std::atomic<int32>& r : counts.runs) {
            r.store(0);
        }
        auto task = [](void* context, int32 index) {
            static_cast<Counts*>(context)->runs[index].fetch_add(1, std::memory_order_relaxed);
        };
        // Passes of every size, many in a row (workers spinning) and after a pause (workers asleep).
        int32 expected[pv_maxThreads] = {};
        for (int32 pass = 0; pass < 2000; ++pass) {
            int32 n = 1 + pass % threads;
            pool.Run(task, &counts, n);
            for (int32 i = 0; i < n; ++i) {
                ++expected[i];
            }
            if (pass == 1000) {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        }
        for (int32 i = 0; i < threads; ++i) {
            EXPECT_EQ(counts.runs[i].load(), expected[i]) << "task " << i;
        }
    }
}

// [SECTION] Worlds with threads

// Many islands: small stacks of boxes and circles and a pyramid on one ground, with enough contacts
// for the narrow phase to be split and enough in a colour for the coloured solver to split it.
void BuildIslands(pvWorld* world, std::vector<pvFixture*>* fixtures) {
    pvBody* ground = MakeBody(world, pv_staticBody, pvVec2(0.0f, 0.0f));
    fixtures->push_back(AddEdge(ground, pvVec2(-80.0f, 0.0f), pvVec2(80.0f, 0.0f)));
    for (int32 s = 0; s < 40; ++s) {
        float32 x = -78.0f + 4.0f * s;
        for (int32 k = 0; k < 6; ++k) {
            pvBody* b = MakeBody(world, pv_dynamicBody, pvVec2(x + 0.05f * (k % 3), 0.5f + 1.02f * k), 0.02f * k);
            Material m;
            m.restitution = (s % 4 == 0) ? 0.3f : 0.0f;
            fixtures->push_back(k % 3 == 2 ? AddCircle(b, 0.5f, m) : AddBox(b, 0.5f, 0.5f, m));
        }
    }
    // And one large island: a pyramid of 14 rows.
    for (int32 row = 0; row < 14; ++row) {
        for (int32 i = 0; i < 14 - row; ++i) {
            pvBody* b = MakeBody(world, pv_dynamicBody, pvVec2(90.0f + 1.05f * i + 0.525f * row, 0.5f + 1.0f * row));
            fixtures->push_back(AddBox(b, 0.5f, 0.5f));
        }
    }
    fixtures->push_back(AddEdge(ground, pvVec2(80.0f, 0.0f), pvVec2(120.0f, 0.0f)));
    // A few fast bodies for the continuous pass.
    for (int32 i = 0; i < 4; ++i) {
        pvBody* bullet = MakeBody(world, pv_dynamicBody, pvVec2(-60.0f + 35.0f * i, 12.0f));
        bullet->SetBullet(true);
        bullet->SetLinearVelocity(pvVec2(0.0f, -120.0f));
        fixtures->push_back(AddCircle(bullet, 0.2f));
    }
}

// Records every callback of the step with the fixtures it names (as indices into the build order)
// and the bits of the impulses; a few of the calls change the world the way a game might.
class Recorder : public pvContactListener {
  public:
    explicit Recorder(const std::vector<pvFixture*>& fixtures) {
        for (size_t i = 0; i < fixtures.size(); ++i) {
            m_index[fixtures[i]] = static_cast<uint32>(i);
        }
    }

    void BeginContact(pvContact* c) override {
        Record(1, c);
        // Now and then a fixture turns into a sensor, or a body is put to sleep, in the middle of
        // the narrow phase: contacts later in the list were evaluated ahead before the change.
        if (++m_begins % 11 == 0) {
            c->GetFixtureB()->SetSensor(true);
        }
        if (m_begins % 17 == 0) {
            c->GetFixtureA()->GetBody()->SetAwake(false);
        }
    }
    void EndContact(pvContact* c) override { Record(2, c); }
    void PreSolve(pvContact* c, const pvManifold* oldManifold) override {
        Record(3, c);
        events.push_back(static_cast<uint32>(oldManifold->pointCount));
        events.push_back(static_cast<uint32>(c->GetManifold()->pointCount));
        if (++m_preSolves % 23 == 0) {
            c->SetEnabled(false);
        }
    }
    void PostSolve(pvContact* c, const pvContactImpulse* impulse) override {
        Record(4, c);
        for (int32 j = 0; j < impulse->count; ++j) {
            events.push_back(Bits(impulse->normalImpulses[j]));
            events.push_back(Bits(impulse->tangentImpulses[j]));
        }
    }

    std::vector<uint32> events;

  private:
    static uint32 Bits(float32 f) {
        uint32 b;
        std::memcpy(&b, &f, sizeof(b));
        return b;
    }
    void Record(uint32 kind, pvContact* c) {
        events.push_back(kind);
        events.push_back(m_index.at(c->GetFixtureA()));
        events.push_back(m_index.at(c->GetFixtureB()));
    }

    std::map<const pvFixture*, uint32> m_index;
    int32 m_begins = 0;
    int32 m_preSolves = 0;
};

// While it lives, every pass that can run in parallel does, and the coloured solver splits its
// colours into small parts.
class SmallColorParts {
  public:
    SmallColorParts() {
        pvSetMinBatchesPerTask(1);
        pvSetAlwaysParallel(true);
    }
    ~SmallColorParts() {
        pvSetMinBatchesPerTask(0);
        pvSetAlwaysParallel(false);
    }
};

// Runs tasks one after another, last first, on the calling thread: a job system's runner may run
// them in any order.
void ReverseRunner(pvTaskFunction* task, void* context, int32 taskCount, void* calls) {
    static_cast<std::vector<int32>*>(calls)->push_back(taskCount);
    for (int32 i = taskCount - 1; i >= 0; --i) {
        task(context, i);
    }
}

// Runs every task but the first on a thread of its own.
void SpawningRunner(pvTaskFunction* task, void* context, int32 taskCount, void* calls) {
    static_cast<std::vector<int32>*>(calls)->push_back(taskCount);
    std::vector<std::thread> threads;
    for (int32 i = 1; i < taskCount; ++i) {
        threads.emplace_back([=] { task(context, i); });
    }
    task(context, 0);
    for (std::thread& t : threads) {
        t.join();
    }
}

// How a world of a case runs its parallel passes.
struct ThreadSetup {
    const char* name;
    int32 threads;
    pvTaskRunner* runner;  // with threads as its task count, instead of the world's threads
};

const ThreadSetup kSetups[] = {
    {"two threads", 2, nullptr},
    {"four threads", 4, nullptr},
    {"reversing runner", 3, &ReverseRunner},
    {"spawning runner", 4, &SpawningRunner},
};

struct Recording {
    std::vector<uint64_t> checksums;
    std::vector<uint32> events;
    std::vector<int32> runnerCalls;
};

// With listen, a Recorder hears the step; without, the islands may be solved in parallel too.
Recording Simulate(pvSolverOrder order, const ThreadSetup* setup, int32 steps, bool listen = true) {
    Recording run;
    pvWorld world(pvVec2(0.0f, -10.0f));
    world.SetSolverOrder(order);
    std::vector<pvFixture*> fixtures;
    BuildIslands(&world, &fixtures);
    Recorder recorder(fixtures);
    if (listen) {
        world.SetContactListener(&recorder);
    }
    if (setup != nullptr && setup->runner != nullptr) {
        world.SetTaskRunner(setup->runner, &run.runnerCalls, setup->threads);
    } else if (setup != nullptr) {
        world.SetThreadCount(setup->threads);
    }
    for (int32 i = 0; i < steps; ++i) {
        world.Step(kHz60, 8, 3);
        run.checksums.push_back(StateChecksum(&world));
    }
    run.events = recorder.events;
    return run;
}

class ThreadedWorld : public ::testing::TestWithParam<pvSolverOrder> {};

INSTANTIATE_TEST_SUITE_P(Solvers, ThreadedWorld, ::testing::ValuesIn(kBothSolverOrders), SolverOrderName);

// Every step's state and every callback, with its arguments, in the order of the world without
// threads; also with listeners that change sensors, sleep and enabled flags mid-step.
TEST_P(ThreadedWorld, GivesTheBitsAndTheCallbacksOfTheWorldWithoutThreads) {
    SmallColorParts parts;
    const int32 steps = 150;
    Recording reference = Simulate(GetParam(), nullptr, steps);
    ASSERT_GT(reference.events.size(), 1000u);
    for (const ThreadSetup& setup : kSetups) {
        SCOPED_TRACE(setup.name);
        Recording run = Simulate(GetParam(), &setup, steps);
        for (int32 i = 0; i < steps; ++i) {
            ASSERT_EQ(run.checksums[i], reference.checksums[i]) << "step " << i;
        }
        ASSERT_EQ(run.events.size(), reference.events.size());
        EXPECT_TRUE(run.events == reference.events);
        if (setup.runner != nullptr) {
            // The runner was used, and never asked for more tasks than it was given.
            ASSERT_FALSE(run.runnerCalls.empty());
            for (int32 n : run.runnerCalls) {
                EXPECT_GE(n, 2);
                EXPECT_LE(n, setup.threads);
            }
        }
    }
}

// Without a listener the islands are solved in parallel as well (the stacks, the bullets' islands
// and the pyramid's, on the ground they share); the bits are still those of one thread, and the
// islands go to sleep as they do there.
TEST_P(ThreadedWorld, SolvesIndependentIslandsInParallelWithTheBitsOfOneThread) {
    SmallColorParts parts;
    const int32 steps = 240;
    Recording reference = Simulate(GetParam(), nullptr, steps, false);
    for (const ThreadSetup& setup : kSetups) {
        SCOPED_TRACE(setup.name);
        Recording run = Simulate(GetParam(), &setup, steps, false);
        for (int32 i = 0; i < steps; ++i) {
            ASSERT_EQ(run.checksums[i], reference.checksums[i]) << "step " << i;
        }
    }
}

// The thread count may change between any two steps, and the world may be destroyed with its
// workers idle in the middle of a simulation (the sanitizer build finds leaked threads or memory).
TEST_P(ThreadedWorld, ChangesThreadCountsBetweenStepsAndIsDestroyedMidSimulation) {
    SmallColorParts parts;
    Recording reference = Simulate(GetParam(), nullptr, 60);

    pvWorld world(pvVec2(0.0f, -10.0f));
    world.SetSolverOrder(GetParam());
    std::vector<pvFixture*> fixtures;
    BuildIslands(&world, &fixtures);
    Recorder recorder(fixtures);
    world.SetContactListener(&recorder);
    std::vector<int32> calls;
    const int32 counts[] = {4, 2, 1, 3, 4, 4, 1, 2};
    for (int32 i = 0; i < 60; ++i) {
        if (i % 8 == 0) {
            world.SetThreadCount(counts[(i / 8) % 8]);
        }
        if (i == 44) {
            world.SetTaskRunner(&ReverseRunner, &calls, 4);
            EXPECT_EQ(world.GetThreadCount(), 4);
        }
        world.Step(kHz60, 8, 3);
        ASSERT_EQ(StateChecksum(&world), reference.checksums[i]) << "step " << i;
    }
    EXPECT_TRUE(recorder.events == reference.events);

    // Destroyed with running workers, right after a step and after they went to sleep.
    for (int32 pause : {0, 20}) {
        pvWorld busy(pvVec2(0.0f, -10.0f));
        std::vector<pvFixture*> unused;
        BuildIslands(&busy, &unused);
        busy.SetThreadCount(4);
        for (int32 i = 0; i < 5; ++i) {
            busy.Step(kHz60, 8, 3);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(pause));
    }
}

// A listener asking for threads in the middle of a step is refused, as every change of a locked world.
class ThreadSwitcher : public pvContactListener {
  public:
    void BeginContact(pvContact* contact) override {
        pvWorld* world = contact->GetFixtureA()->GetBody()->GetWorld();
        world->SetThreadCount(4);
        world->SetTaskRunner(&ReverseRunner, nullptr, 2);
        countsSeen.push_back(world->GetThreadCount());
    }
    std::vector<int32> countsSeen;
};

TEST(WorldThreads, CountIsOneByDefaultClampedAndNotChangedDuringAStep) {
    pvWorld world(pvVec2(0.0f, -10.0f));
    EXPECT_EQ(world.GetThreadCount(), 1);
    world.SetThreadCount(0);
    EXPECT_EQ(world.GetThreadCount(), 1);
    world.SetThreadCount(-7);
    EXPECT_EQ(world.GetThreadCount(), 1);
    world.SetThreadCount(3);
    EXPECT_EQ(world.GetThreadCount(), 3);
    // A runner with one task, or none, leaves the passes on the calling thread.
    world.SetTaskRunner(&ReverseRunner, nullptr, 1);
    EXPECT_EQ(world.GetThreadCount(), 1);
    world.SetTaskRunner(nullptr, nullptr, 8);
    EXPECT_EQ(world.GetThreadCount(), 1);
    world.SetTaskRunner(&ReverseRunner, nullptr, 1000);
    EXPECT_EQ(world.GetThreadCount(), pv_maxThreads);

    world.SetThreadCount(2);
    ThreadSwitcher switcher;
    world.SetContactListener(&switcher);
    pvBody* ground = MakeBody(&world, pv_staticBody, pvVec2(0.0f, 0.0f));
    AddEdge(ground, pvVec2(-5.0f, 0.0f), pvVec2(5.0f, 0.0f));
    AddBox(MakeBody(&world, pv_dynamicBody, pvVec2(0.0f, 0.6f)), 0.5f, 0.5f);
    for (int32 i = 0; i < 30; ++i) {
        world.Step(kHz60, 8, 3);
    }
    ASSERT_FALSE(switcher.countsSeen.empty());
    for (int32 n : switcher.countsSeen) {
        EXPECT_EQ(n, 2);
    }
    EXPECT_EQ(world.GetThreadCount(), 2);
}

}  // namespace
