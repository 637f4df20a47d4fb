#include <gtest/gtest.h>

#include "common/pvTimer.h"

TEST(Timer, ReadingsStartAtZeroAndNeverGoBack) {
    pvTimer timer;
    float32 previous = timer.GetMilliseconds();
    EXPECT_GE(previous, 0.0f);
    for (int32 i = 0; i < 1000; ++i) {
        float32 now = timer.GetMilliseconds();
        ASSERT_GE(now, previous);
        previous = now;
    }
    timer.Reset();
    EXPECT_GE(timer.GetMilliseconds(), 0.0f);
}

TEST(Timer, EarlierStartReadsAtLeastAsMuchUpToTheDroppedMillisecond) {
    pvTimer earlier;
    pvTimer later;
    float32 laterReading = later.GetMilliseconds();
    float32 earlierReading = earlier.GetMilliseconds();
    // Each start drops up to 1 ms, so the readings may differ by that much in either favour.
    EXPECT_GE(earlierReading, laterReading - 1.0f);
}
