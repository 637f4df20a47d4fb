/*
 * Keeps per-frame timings in one ring per series, all sharing a single write position and frame
 * count. Add overwrites the slot at that position and advances it; Value maps an age to a slot,
 * and Stats walks the ages through Value.
 */
#include "ProfileHistory.h"

#include <cmath>

namespace {

// Keeps NaN, infinity and negatives out of the ring, where one NaN would spoil the average until
// it was overwritten.
float32 Sanitized(float32 milliseconds) {
    return std::isfinite(milliseconds) && milliseconds > 0.0f ? milliseconds : 0.0f;
}

}  // namespace

const char* ProfileSeriesName(ProfileSeries series) {
    switch (series) {
        case ProfileSeries::Step:
            return "step";
        case ProfileSeries::Collide:
            return "collide";
        case ProfileSeries::Solve:
            return "solve";
        case ProfileSeries::SolveTOI:
            return "solve TOI";
        case ProfileSeries::Draw:
            return "draw";
        case ProfileSeries::Count:
            break;
    }
    return "";
}

// A capacity of at least 1 keeps the modulo in Add and Value from dividing by zero.
ProfileHistory::ProfileHistory(int32 capacity) : m_capacity(pvMax(capacity, 1)) {
    for (std::vector<float32>& values : m_values) {
        values.assign(size_t(m_capacity), 0.0f);
    }
}

void ProfileHistory::Add(const pvProfile& profile, float32 drawMilliseconds, int32 bodyCount,
                         int32 contactCount, int32 jointCount) {
    // The order must match ProfileSeries, whose values index m_values.
    const float32 frame[kProfileSeriesCount] = {profile.step, profile.collide, profile.solve, profile.solveTOI,
                                                drawMilliseconds};
    for (int32 i = 0; i < kProfileSeriesCount; ++i) {
        m_values[i][size_t(m_next)] = Sanitized(frame[i]);
    }
    m_next = (m_next + 1) % m_capacity;
    m_count = pvMin(m_count + 1, m_capacity);
    m_bodyCount = bodyCount;
    m_contactCount = contactCount;
    m_jointCount = jointCount;
}

// Old timings stay in the slots; a zero count is what hides them from Value and Stats.
void ProfileHistory::Clear() {
    m_count = 0;
    m_next = 0;
    m_bodyCount = 0;
    m_contactCount = 0;
    m_jointCount = 0;
}

float32 ProfileHistory::Value(ProfileSeries series, int32 age) const {
    if (age < 0 || age >= m_count || series == ProfileSeries::Count) {
        return 0.0f;
    }
    // With capacity 300, a full ring and m_next at 5, age 0 reads slot 5 and age 299 reads slot
    // 304 % 300 = 4, the latest.
    int32 slot = (RingOffset() + age) % m_capacity;
    return m_values[int32(series)][size_t(slot)];
}

ProfileStats ProfileHistory::Stats(ProfileSeries series) const {
    ProfileStats stats;
    // Returning early also avoids dividing by a zero count.
    if (m_count == 0 || series == ProfileSeries::Count) {
        return stats;
    }
    // Summed afresh in double: a running float sum would drift over a long session.
    float64 sum = 0.0;
    for (int32 age = 0; age < m_count; ++age) {
        float32 v = Value(series, age);
        sum += v;
        stats.maximum = pvMax(stats.maximum, v);
    }
    stats.current = Value(series, m_count - 1);
    stats.average = float32(sum / float64(m_count));
    return stats;
}
