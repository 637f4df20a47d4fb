// Pivex: a two-dimensional rigid-body physics engine. Include this header to get
// the whole public interface.
#ifndef PIVEX_H
#define PIVEX_H

#include "common/pvSettings.h"
#include "common/pvMath.h"

#endif
