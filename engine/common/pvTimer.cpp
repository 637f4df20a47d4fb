#include "common/pvTimer.h"

#include <sys/time.h>

pvTimer::pvTimer() {
    Reset();
}

void pvTimer::Reset() {
    timeval t;
    gettimeofday(&t, nullptr);
    m_start_sec = static_cast<uint32>(t.tv_sec);
    m_start_msec = static_cast<uint32>(static_cast<float64>(t.tv_usec) * 0.001);
}

float32 pvTimer::GetMilliseconds() const {
    timeval t;
    gettimeofday(&t, nullptr);
    uint32 sec = static_cast<uint32>(t.tv_sec);
    // Unsigned differences stay right across a wrap of the 32-bit seconds.
    return static_cast<float32>(sec - m_start_sec) * 1000.0f + static_cast<float32>(t.tv_usec) * 0.001f -
           static_cast<float32>(m_start_msec);
}
