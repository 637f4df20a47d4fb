// The extension module pivex._pivex; the package pivex re-exports it.
#include "WorldCore.h"

PYBIND11_MODULE(_pivex, m) {
    m.doc() = "Pivex, a two-dimensional rigid-body physics engine (compiled part of the pivex package)";
    // Built from the engine's own pv_version, so the two versions cannot drift apart.
    m.attr("__version__") = py::str("{}.{}.{}").format(pv_version.major, pv_version.minor, pv_version.revision);

    // Both exceptions derive from built-in ones, so callers can also catch ReferenceError for a
    // destroyed object and RuntimeError for a locked world.
    py::register_exception<pivex_py::DestroyedError>(m, "DestroyedError", PyExc_ReferenceError);
    py::register_exception<pivex_py::LockedError>(m, "LockedError", PyExc_RuntimeError);

    pivex_py::BindValues(m);
    pivex_py::BindShapes(m);
    pivex_py::BindWorld(m);
    pivex_py::BindBody(m);
    pivex_py::BindContact(m);
    pivex_py::BindJoints(m);
    pivex_py::BindJson(m);
}
