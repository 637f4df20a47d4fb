// Records of one time step: the step parameters, the timing profile, and the
// per-body solver state that contacts and joints read and write while solving.
#ifndef PV_TIME_STEP_H
#define PV_TIME_STEP_H

#include "common/pvMath.h"

/// Timings in milliseconds of the world's last step.
struct pvProfile {
    float32 step;
    float32 collide;
    float32 solve;
    float32 solveInit;
    float32 solveVelocity;
    float32 solvePosition;
    float32 broadphase;
    float32 solveTOI;
};

/// Parameters of one step as the solvers see them.
struct pvTimeStep {
    float32 dt;       ///< time step (s)
    float32 inv_dt;   ///< 1 / dt, or 0 when dt <= 0
    float32 dtRatio;  ///< dt times the previous positive step's inverse; scales warm-start impulses
    int32 velocityIterations;
    int32 positionIterations;
    bool warmStarting;
};

/// The order in which the island pass solves the joints and contacts of an island (see
/// pvWorld::SetSolverOrder). Both solve the same constraints by the same sequential-impulse
/// method; the order decides the results bit for bit.
enum pvSolverOrder {
    /// Island order: every joint, then every contact, one after another. The default.
    pv_sequentialOrder = 0,
    /// Colour order: constraints that share no dynamic body solved side by side in SIMD lanes.
    pv_coloredOrder = 1
};

/// Solver position of one island body: centre of mass and angle.
struct pvPosition {
    pvVec2 c;
    float32 a;
};

/// Solver velocity of one island body: linear and angular velocity.
struct pvVelocity {
    pvVec2 v;
    float32 w;
};

/// What every joint's solver operations receive; bodies are addressed by their island index.
struct pvSolverData {
    pvTimeStep step;
    pvPosition* positions;
    pvVelocity* velocities;
};

#endif
