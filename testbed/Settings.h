// The panel's values: one record, owned by the shell and handed to every scene step.
#ifndef TESTBED_SETTINGS_H
#define TESTBED_SETTINGS_H

#include "common/pvMath.h"

/// What the control panel and the shell's keys set; flags are ints (non-zero means on)
/// so that the panel's check boxes bind to them directly.
struct Settings {
    pvVec2 viewCenter = pvVec2(0.0f, 20.0f);  ///< world point at the centre of the drawing area
    float32 hertz = 60.0f;                    ///< steps per second; the time step is 1 / hertz
    int32 velIters = 8;                       ///< velocity iterations per step
    int32 posIters = 3;                       ///< position iterations per step
    int32 drawShapes = 1;
    int32 drawJoints = 1;
    int32 drawAABBs = 0;
    int32 drawContactPoints = 0;
    int32 drawContactNormals = 0;
    int32 drawContactImpulses = 0;
    int32 drawFrictionImpulses = 0;
    int32 drawCenterOfMasses = 0;
    int32 drawStatistics = 0;
    int32 drawProfile = 0;
    int32 enableWarmStarting = 1;
    int32 enableTimeOfImpact = 1;
    int32 enableSubStepping = 0;
    int32 enableSleep = 1;
    int32 coloredSolver = 0;  ///< islands solved in colour order, not island order (pvWorld::SetSolverOrder)
    int32 threadCount = 1;    ///< threads of the step's parallel passes (pvWorld::SetThreadCount), 1 to 8
    int32 pause = 0;          ///< simulation paused
    int32 singleStep = 0;     ///< one step wanted while paused; cleared by Test::Step when used
};

#endif
