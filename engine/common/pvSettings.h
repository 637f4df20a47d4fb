// Scalar types, the engine's tuning constants, the heap and log hooks and the version record.
#ifndef PV_SETTINGS_H
#define PV_SETTINGS_H

#include <cstddef>
#include <cfloat>
#include <cstdint>

#include "common/pvConfig.h"

typedef signed char int8;
typedef signed short int16;
typedef signed int int32;
typedef unsigned char uint8;
typedef unsigned short uint16;
typedef unsigned int uint32;
typedef float float32;
typedef double float64;

/// Largest finite float (3.4028235e38): start value of minimum searches.
#define pv_maxFloat FLT_MAX
/// Float machine epsilon (1.1920929e-7): degeneracy threshold.
#define pv_epsilon FLT_EPSILON
/// Pi in single precision (3.1415927).
#define pv_pi 3.14159265359f

// [SECTION] Collision

/// Points per contact manifold.
#define pv_maxManifoldPoints 2
/// Vertices of a polygon shape; also the push-back iteration limit of time of impact.
#define pv_maxPolygonVertices 8
/// Margin (m) added on every side of a proxy's box in the dynamic tree.
#define pv_aabbExtension 0.1f
/// Factor on a proxy's displacement when its fat box is stretched along the motion.
#define pv_aabbMultiplier 2.0f
/// Collision and constraint tolerance (m); the time-of-impact target separation.
#define pv_linearSlop 0.005f
/// Angular tolerance (rad), 2 degrees computed in single precision (0x3D0EFA36).
#define pv_angularSlop (2.0f / 180.0f * pv_pi)
/// Skin radius (m) of polygons, edges and chains.
#define pv_polygonRadius (2.0f * pv_linearSlop)
/// Time-of-impact events per contact and step beyond which a contact is skipped.
#define pv_maxSubSteps 8

// [SECTION] Dynamics

/// Largest magnitude of a gear joint's ratio; beyond it the ratio's square in the effective
/// mass drowns the bodies' own masses and overflows for light bodies.
#define pv_maxGearRatio 1.0e6f
/// Contact capacity of the time-of-impact island (its body capacity is twice this).
#define pv_maxTOIContacts 32
/// Relative normal speed (m/s) below which restitution is ignored.
#define pv_velocityThreshold 1.0f
/// Largest linear position correction (m) per step.
#define pv_maxLinearCorrection 0.2f
/// Largest angular position correction (rad) per step, 8 degrees (0x3E0EFA36).
#define pv_maxAngularCorrection (8.0f / 180.0f * pv_pi)
/// Largest magnitude (m) of a body position, shape coordinate or joint anchor that the world takes:
/// beyond it the squared distances the collision routines form would overflow.
#define pv_maxCoordinate 1.0e18f
/// Largest translation (m) of a body per step.
#define pv_maxTranslation 2.0f
#define pv_maxTranslationSquared (pv_maxTranslation * pv_maxTranslation)
/// Largest rotation (rad) of a body per step; squared 2.4674013 (0x401DE9E7).
#define pv_maxRotation (0.5f * pv_pi)
#define pv_maxRotationSquared (pv_maxRotation * pv_maxRotation)
/// Position-correction factor of the contact solver.
#define pv_baumgarte 0.2f
/// Position-correction factor of the time-of-impact contact solver.
#define pv_toiBaumgarte 0.75f

// [SECTION] Sleep

/// Seconds a body must rest before it may sleep.
#define pv_timeToSleep 0.5f
/// Linear speed (m/s) below which a body counts as resting.
#define pv_linearSleepTolerance 0.01f
/// Angular speed (rad/s) below which a body counts as resting; squared 0x3A9FB511.
#define pv_angularSleepTolerance (2.0f / 180.0f * pv_pi)

// [SECTION] Hooks

/// Allocates size bytes from the system heap (the engine's only heap call).
void* pvAlloc(int32 size);
/// Returns memory obtained from pvAlloc to the system heap; null does nothing.
void pvFree(void* mem);
/// Blocks obtained from pvAlloc and not yet returned through pvFree, over the whole program
/// (like the engine, the count is not safe against other threads).
int32 pvGetAllocationCount();
/// Formats like printf and writes to standard output; adds no prefix or newline.
void pvLog(const char* string, ...);

/// Version record: major, minor and revision numbers.
struct pvVersion {
    int32 major;     ///< significant changes
    int32 minor;     ///< incremental changes
    int32 revision;  ///< bug fixes
};

/// The engine's version, 2.3.0.
extern pvVersion pv_version;

#endif
