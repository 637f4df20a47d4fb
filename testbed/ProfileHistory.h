// The last few hundred frames of the world's step profile and of the shell's drawing
// time, kept in a ring for the panel's "Profile" graphs, with the current, average and
// maximum value of each series over the frames held.
#ifndef TESTBED_PROFILE_HISTORY_H
#define TESTBED_PROFILE_HISTORY_H

#include <vector>

#include "dynamics/pvTimeStep.h"

/// The timings the history keeps, in the order the panel shows them.
enum class ProfileSeries : int32 { Step, Collide, Solve, SolveTOI, Draw, Count };

constexpr int32 kProfileSeriesCount = int32(ProfileSeries::Count);

/// Frames the panel's graphs span.
constexpr int32 kProfileHistoryFrames = 300;

/// The series' label in the panel: "step", "collide", "solve", "solve TOI", "draw".
const char* ProfileSeriesName(ProfileSeries series);

/// One series over the frames held: the latest value, the mean and the largest, in ms.
struct ProfileStats {
    float32 current = 0.0f;
    float32 average = 0.0f;
    float32 maximum = 0.0f;
};

/// A ring of the last `capacity` frames. Each frame holds the world's step, collide,
/// solve and solve-TOI times as its profile records them, the drawing time the shell
/// measured, and the world's body, contact and joint counts.
class ProfileHistory {
  public:
    /// An empty history of capacity frames (at least 1).
    explicit ProfileHistory(int32 capacity = kProfileHistoryFrames);

    /// Appends a frame, dropping the oldest when full. Times are milliseconds; a
    /// negative or non-finite time (a clock step backwards) is kept as 0.
    void Add(const pvProfile& profile, float32 drawMilliseconds, int32 bodyCount, int32 contactCount,
             int32 jointCount);
    /// Forgets every frame (a new scene starts a new graph).
    void Clear();

    int32 Capacity() const { return m_capacity; }
    /// Frames held, at most Capacity().
    int32 Count() const { return m_count; }

    /// Value of a series `age` frames after the oldest held (0 = oldest, Count() - 1 =
    /// latest); 0 outside that range.
    float32 Value(ProfileSeries series, int32 age) const;
    /// Current, average and maximum over the frames held; all 0 while empty.
    ProfileStats Stats(ProfileSeries series) const;

    /// The raw ring of a series and the index of its oldest value, for a plot that walks
    /// values[(i + RingOffset()) % Count()] for i in [0, Count()).
    const float32* Ring(ProfileSeries series) const { return m_values[int32(series)].data(); }
    int32 RingOffset() const { return m_count < m_capacity ? 0 : m_next; }

    /// Counts of the latest frame; 0 while empty.
    int32 BodyCount() const { return m_bodyCount; }
    int32 ContactCount() const { return m_contactCount; }
    int32 JointCount() const { return m_jointCount; }

  private:
    int32 m_capacity;
    int32 m_count = 0;
    int32 m_next = 0;  ///< slot the next frame goes to
    std::vector<float32> m_values[kProfileSeriesCount];
    int32 m_bodyCount = 0;
    int32 m_contactCount = 0;
    int32 m_jointCount = 0;
};

#endif
