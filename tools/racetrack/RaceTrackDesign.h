// The race track of the top-down car scene, designed in code: a closed corridor between an
// outer and an inner wall (two chain loops), puddles of "water" across the racing line,
// barrels beside it and a start line, all on a world without gravity. The program in this
// folder writes it to testbed/data/racetrack.json; the tests compare that file with this
// design and drive a lap along its centre line.
//
// The lap runs counter-clockwise: north up the start straight (x = 0) through the origin,
// where the car is built, a left-hand hairpin at the top, south down a back straight that
// bends in towards the infield, and a left-hand hairpin at the bottom back to the start.
#ifndef TOOLS_RACETRACK_RACE_TRACK_DESIGN_H
#define TOOLS_RACETRACK_RACE_TRACK_DESIGN_H

#include <string>
#include <vector>

#include "common/pvMath.h"

class pvJson;
class pvWorld;

/// Half the width of the corridor between the walls, measured from the centre line (m).
constexpr float32 kRaceTrackHalfWidth = 12.0f;

/// Number of barrels beside the racing line.
constexpr int32 kRaceTrackBarrelCount = 12;

/// Number of water puddles across the racing line.
constexpr int32 kRaceTrackPuddleCount = 4;

/// The centre line of the lap in driving order, starting at the origin heading +y; a closed
/// polyline whose first point is not repeated at the end.
std::vector<pvVec2> RaceTrackCenterline();

/// Length of the closed centre line (m).
float32 RaceTrackLapLength();

/// Builds the track into world and names its parts in names: a static body "track" with the
/// chain loops "outer wall" and "inner wall", the sensor polygons "water" and the sensor
/// "start line", and dynamic circle bodies "barrel".
void BuildRaceTrack(pvWorld* world, pvJson* names);

/// The scene document of the track, as the generator writes it (compact floats).
std::string RaceTrackDocument();

/// Writes the scene document of the track to a file; false when the file cannot be written.
bool WriteRaceTrack(const char* path);

#endif
