// Writes the race track of the top-down car scene as a scene document:
//   racetrack [OUTPUT]   (default: racetrack.json in the working directory)
// The testbed's copy is testbed/data/racetrack.json; after a change to the design, run
//   build/tools/racetrack/racetrack testbed/data/racetrack.json
// and commit the new file with the change.
#include <cstdio>

#include "RaceTrackDesign.h"

int main(int argc, char** argv) {
    if (argc > 2) {
        std::fprintf(stderr, "usage: %s [OUTPUT]\n", argv[0]);
        return 2;
    }
    const char* path = argc == 2 ? argv[1] : "racetrack.json";
    if (!WriteRaceTrack(path)) {
        std::fprintf(stderr, "racetrack: could not write %s\n", path);
        return 1;
    }
    std::printf("wrote %s: a lap of %.1f m, %d barrels, %d puddles\n", path, double(RaceTrackLapLength()),
                kRaceTrackBarrelCount, kRaceTrackPuddleCount);
    return 0;
}
