// Statistics of the step times of a run: mean, median and maximum, in milliseconds.
// Times are kept per microsecond (the step timer's resolution), so a run of any length
// needs only as much memory as it has distinct step times.
#ifndef PIVEX_RUN_STEP_TIMES_H
#define PIVEX_RUN_STEP_TIMES_H

#include <cstdint>
#include <map>

#include "common/pvSettings.h"

class StepTimes {
  public:
    /// Adds one step's time in milliseconds; negative or non-finite times count as 0.
    void Add(float32 milliseconds);

    int64_t Count() const { return m_count; }
    /// All three are 0 while no time was added.
    float64 Mean() const;
    /// The middle time; for an even count the mean of the two middle ones.
    float64 Median() const;
    float64 Max() const;

  private:
    std::map<int64_t, int64_t> m_microseconds;  ///< time -> number of steps
    int64_t m_count = 0;
    float64 m_sum = 0.0;  ///< in microseconds
};

#endif
