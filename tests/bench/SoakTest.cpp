// A short soak run: 30 cycles of building, disturbing and destroying a load of bodies, fixtures
// and joints of every kind. What each cycle made must be gone when it ends.
#include <gtest/gtest.h>

#include "Soak.h"

TEST(Soak, EveryCycleGivesBackWhatItMade) {
    SoakRun run(7);
    const SoakLevels empty = run.Levels();
    int32 heapBlocksAfterFirstPeriod = -1;
    for (int32 cycle = 0; cycle < 3 * SoakRun::kPeriod; ++cycle) {
        SCOPED_TRACE(cycle);
        const SoakCycleStats stats = run.RunCycle(60);
        EXPECT_GT(stats.bodiesMade, 60);
        EXPECT_GT(stats.jointsMade, 10);
        EXPECT_GT(stats.peakContacts, 10);
        EXPECT_TRUE(stats.consistent);
        EXPECT_TRUE(stats.finite);

        const SoakLevels now = run.Levels();
        EXPECT_EQ(now.worldBlocks, empty.worldBlocks);
        EXPECT_EQ(now.bodies, empty.bodies);
        EXPECT_EQ(now.joints, 0);
        EXPECT_EQ(now.contacts, 0);
        EXPECT_EQ(now.proxies, empty.proxies);
        // Buffers grow while the loads are new; once every load has run they stay.
        if (cycle == SoakRun::kPeriod - 1) heapBlocksAfterFirstPeriod = now.heapBlocks;
        if (cycle >= SoakRun::kPeriod) {
            EXPECT_EQ(now.heapBlocks, heapBlocksAfterFirstPeriod);
        }
    }
}
