// Wall-clock timer with millisecond readings, used for the step profile.
#ifndef PV_TIMER_H
#define PV_TIMER_H

#include "common/pvSettings.h"

/// Measures elapsed wall-clock time. The start's fraction of a millisecond is dropped, so a
/// reading may exceed the true elapsed time by up to 1 ms.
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
    uint32 m_start_msec;
};

#endif
