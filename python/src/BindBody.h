// The definition records of bodies and fixtures as Python sees them: the engine record
// plus the Python objects (user data, the shape) that the engine cannot hold.
#ifndef PIVEX_PYTHON_BIND_BODY_H
#define PIVEX_PYTHON_BIND_BODY_H

#include "WorldCore.h"

namespace pivex_py {

struct BodyDefBox {
    pvBodyDef def;
    py::object userData = py::none();
};

struct FixtureDefBox {
    pvFixtureDef def;
    py::object shape = py::none();
    py::object userData = py::none();
};

/// The engine record of a body definition; ValueError for NaN or infinite fields.
pvBodyDef ResolveBodyDef(const BodyDefBox& box);

}  // namespace pivex_py

#endif
