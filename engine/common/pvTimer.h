// Wall-clock timer with millisecond readings, used for the step profile.
#ifndef PV_TIMER_H
#define PV_TIMER_H

#include "common/pvSettings.h"

/// Measures elapsed wall-clock time to the microsecond the system clock gives.
class pvTimer {
public:
    /// Starts timing now.
    pvTimer();

    /// Restarts timing now.
    void Reset();

    /// Milliseconds since construction or the last Reset.
    float32 GetMilliseconds() const;

private:
    uint32 m_start_sec;
    uint32 m_start_usec;
};

#endif
