/*
 * Rounds each step time to whole microseconds and tallies it in an ordered map, which Median walks
 * by cumulative count.
 */
#include "StepTimes.h"

#include <cmath>

void StepTimes::Add(float32 milliseconds) {
    float64 ms = std::isfinite(milliseconds) && milliseconds > 0.0f ? float64(milliseconds) : 0.0;
    int64_t us = int64_t(std::llround(ms * 1000.0));
    m_microseconds[us] += 1;
    m_count += 1;
    m_sum += float64(us);
}

float64 StepTimes::Mean() const { return m_count == 0 ? 0.0 : m_sum / float64(m_count) / 1000.0; }

float64 StepTimes::Median() const {
    if (m_count == 0) {
        return 0.0;
    }
    // The values at ranks lower and upper (0-based) of the sorted times.
    int64_t lower = (m_count - 1) / 2;
    // Four times give ranks 1 and 2; five give rank 2 twice, so the average below is that value
    // itself.
    int64_t upper = m_count / 2;
    int64_t seen = 0;
    float64 lowValue = 0.0;
    for (const auto& bin : m_microseconds) {
        int64_t first = seen;
        seen += bin.second;
        if (lower >= first && lower < seen) {
            lowValue = float64(bin.first);
        }
        // Not an else: one bin can hold both ranks, and lowValue must be set first.
        if (upper >= first && upper < seen) {
            return (lowValue + float64(bin.first)) / 2.0 / 1000.0;
        }
    }
    return 0.0;
}

// Map keys ascend, so the last one is the longest time.
float64 StepTimes::Max() const { return m_count == 0 ? 0.0 : float64(m_microseconds.rbegin()->first) / 1000.0; }
