// The soak run: a world that keeps creating and destroying bodies, fixtures, joints and (through
// them) contacts, cycle after cycle, so that memory that is not given back shows as growth from
// one cycle to the next. Used by the pivex-soak program and by a short test.
#ifndef PIVEX_BENCH_SOAK_H
#define PIVEX_BENCH_SOAK_H

#include <cstdint>
#include <memory>

#include "pivex.h"

/// What is live at the end of one cycle, after everything the cycle made is destroyed.
struct SoakLevels {
    int32 worldBlocks;   ///< blocks handed out by the world's block allocator
    int32 heapBlocks;    ///< pvAlloc blocks not yet freed, over the whole program
    int32 bodies;
    int32 joints;
    int32 contacts;
    int32 proxies;
};

/// Figures of one cycle while it ran.
struct SoakCycleStats {
    int32 bodiesMade;
    int32 jointsMade;
    int32 peakContacts;   ///< the most contacts at once
    int32 peakBodies;
    bool consistent;      ///< every consistency check of the world during the cycle held
    bool finite;          ///< every body stayed finite
};

/// One soak world. Each cycle builds a fresh load on a fixed container (bodies of every shape
/// kind, bullets, sensors, joints of every kind), steps it, changes and destroys part of it half
/// way, and destroys the rest at the end.
class SoakRun {
  public:
    explicit SoakRun(uint32_t seed);
    ~SoakRun();

    /// Runs one cycle of the given number of steps; cycle n builds load n % kPeriod, so that every
    /// load comes back and with it the largest size each container grows to.
    SoakCycleStats RunCycle(int32 steps);

    /// Cycles after which the loads repeat.
    static const int32 kPeriod = 10;

    /// What is live now.
    SoakLevels Levels() const;

  private:
    void Populate(SoakCycleStats* stats);
    void Disturb();
    uint32_t Next();
    float32 Uniform(float32 lo, float32 hi);

    std::unique_ptr<pvWorld> m_world;
    uint32_t m_seed;
    uint32_t m_state;
    int32 m_cycle;
    pvBody* m_ground;
    pvBody* m_made[256];
    int32 m_madeCount;
};

#endif
