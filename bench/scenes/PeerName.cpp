// Without the comparison engine the program still names it in its messages.
#include "BenchScene.h"

const char* const kPeerName = "Chipmunk2D";
