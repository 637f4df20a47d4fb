#include "common/pvTimer.h"

#include <sys/time.h>

pvTimer::pvTimer() {
    Reset();
}

void pvTimer::Reset() {
    timeval t;
    gettimeofday(&t, nullptr);
    m_start_sec = static_cast<uint32>(t.tv_sec);
    // The whole start is kept: dropping its fraction of a millisecond would make every reading
    // up to 1 ms high, which swamps the sub-millisecond phases of a step.
    m_start_usec = static_cast<uint32>(t.tv_usec);
}

float32 pvTimer::GetMilliseconds() const {
    timeval t;
    gettimeofday(&t, nullptr);
    uint32 sec = static_cast<uint32>(t.tv_sec);
    // Unsigned differences stay right across a wrap of the 32-bit seconds.
    float64 elapsedUsec = static_cast<float64>(sec - m_start_sec) * 1.0e6 +
                          (static_cast<float64>(t.tv_usec) - static_cast<float64>(m_start_usec));
    return static_cast<float32>(elapsedUsec * 0.001);
}
