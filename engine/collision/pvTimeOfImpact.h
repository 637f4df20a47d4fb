// Time of impact of two moving convex shapes by conservative advancement along
// separating axes, with global work counters.
#ifndef PV_TIME_OF_IMPACT_H
#define PV_TIME_OF_IMPACT_H

#include "collision/pvDistance.h"
#include "common/pvMath.h"

/// Input of pvTimeOfImpact: two proxies, their sweeps and the end of the searched interval (a sweep fraction).
struct pvTOIInput {
    pvDistanceProxy proxyA;
    pvDistanceProxy proxyB;
    pvSweep sweepA;
    pvSweep sweepB;
    float32 tMax;  ///< end of the interval searched; the world passes 1
};

/// Output of pvTimeOfImpact.
struct pvTOIOutput {
    enum State {
        e_unknown = 0,      ///< initial value, never returned
        e_failed = 1,       ///< no convergence; t is the last safe time
        e_overlapped = 2,   ///< the shapes overlap at the start; t = 0
        e_touching = 3,     ///< the shapes come within the target separation at t
        e_separated = 4     ///< the shapes stay apart up to tMax; t = tMax
    };

    State state;
    float32 t;
};

/// The earliest fraction t in [0, tMax] at which the shapes come within max(pv_linearSlop, rA + rB - 3 pv_linearSlop)
/// of each other, within pv_linearSlop / 4. The proxies must stay valid for the call. Input that is
/// not finite (a NaN radius, a sweep or tMax that is not finite) gives e_failed at t = 0, and a
/// distance that overflows on the way (coordinates near the largest float) e_failed at the last
/// safe time.
void pvTimeOfImpact(pvTOIOutput* output, const pvTOIInput& input);

/// Number of pvTimeOfImpact calls since program start.
extern int32 pv_toiCalls;
/// Total outer iterations over all calls.
extern int32 pv_toiIters;
/// Largest outer iteration count of a call.
extern int32 pv_toiMaxIters;
/// Total root-finder evaluations that did not converge.
extern int32 pv_toiRootIters;
/// Largest root-finder count of one root search.
extern int32 pv_toiMaxRootIters;

#endif
