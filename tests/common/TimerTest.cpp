#include <gtest/gtest.h>

#include <sys/time.h>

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

namespace {

// Microseconds within the current second, straight from the clock.
long MicrosecondsNow() {
    timeval t;
    gettimeofday(&t, nullptr);
    return static_cast<long>(t.tv_sec % 1000) * 1000000L + static_cast<long>(t.tv_usec);
}

// Busy-waits until the clock has moved on by at least the given microseconds.
void SpinFor(long usec) {
    long start = MicrosecondsNow();
    while (MicrosecondsNow() - start < usec) {
    }
}

}  // namespace

// Guards against dropping the start's fraction of a millisecond, which made readings up to
// 1 ms high: a timer started half a millisecond later must read at least that much less.
TEST(Timer, KeepsTheStartsFractionOfAMillisecond) {
    // Start the earlier timer just after a millisecond boundary, the later one half-way on.
    while (MicrosecondsNow() % 1000 > 100) {
    }
    pvTimer earlier;
    long earlierStart = MicrosecondsNow();
    SpinFor(500);
    long gap = MicrosecondsNow() - earlierStart;
    pvTimer later;
    float32 laterReading = later.GetMilliseconds();
    float32 earlierReading = earlier.GetMilliseconds();
    // earlier - later = (start gap) + (time between the two readings) >= the measured gap.
    EXPECT_GE(earlierReading - laterReading, 0.001f * static_cast<float32>(gap - 2));
}
