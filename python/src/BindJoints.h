// Joint creation from the Python definition records of the ten kinds.
#ifndef PIVEX_PYTHON_BIND_JOINTS_H
#define PIVEX_PYTHON_BIND_JOINTS_H

#include "WorldCore.h"

namespace pivex_py {

/// World.create_joint: checks the definition's bodies (and a gear joint's joints) are alive
/// and of this world, then creates the joint and returns its handle.
py::object CreateJointFrom(WorldCore& core, const py::object& jointDef);

}  // namespace pivex_py

#endif
