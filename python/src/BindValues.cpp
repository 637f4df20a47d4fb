// Value types and enumerations: Vec2, Transform, AABB, ray-cast records, MassData, Filter,
// Profile, and the body, shape, joint, limit and manifold kinds.
#include <pybind11/numpy.h>
#include <pybind11/operators.h>

#include <cmath>
#include <limits>

#include "WorldCore.h"

namespace pivex_py {

namespace {

// Backs both the Vec2(xy) constructor and the comparison with plain sequences. The length is
// checked first so that both index reads are valid; an element that is not a number makes the cast
// throw cast_error.
pvVec2 VecFromSequence(const py::sequence& s) {
    if (py::len(s) != 2) throw py::value_error("a vector needs exactly two numbers (x, y)");
    return pvVec2(s[0].cast<float32>(), s[1].cast<float32>());
}

// Widens to double and borrows Python's own float repr, so the text shows the value really stored:
// 0.1 kept in 32 bits prints as 0.10000000149011612.
std::string FloatText(float32 f) { return py::repr(py::float_(static_cast<double>(f))); }

std::string VecText(const pvVec2& v) { return "Vec2(" + FloatText(v.x) + ", " + FloatText(v.y) + ")"; }

// Takes any object, so comparing with an unrelated type gives False instead of an error. Strings
// are excluded by hand because they count as sequences too. Sequence elements are narrowed to 32
// bits before comparing, which is why Vec2(0.1, 0) == (0.1, 0) holds although 0.1 is not exact.
bool VecEquals(const pvVec2& a, const py::object& other) {
    if (py::isinstance<pvVec2>(other)) return a == other.cast<pvVec2>();
    if (!py::isinstance<py::sequence>(other) || py::isinstance<py::str>(other) || py::len(other) != 2) return false;
    // The length is already known to be 2, so what remains to catch is an element that is not a
    // number: comparing with (1, "a") gives False.
    try {
        return a == VecFromSequence(other);
    } catch (const py::cast_error&) {
        return false;
    }
}

// Reads the value as a long and tests it before any narrowing. Without this, 70000 cast to 16 bits
// would silently become 4464; here it raises a ValueError naming the field. Both bounds are
// inclusive.
int BitsInRange(const py::handle& value, long lo, long hi, const char* what) {
    long v = value.cast<long>();
    if (v < lo || v > hi) {
        throw py::value_error(std::string(what) + " must be in " + std::to_string(lo) + ".." + std::to_string(hi));
    }
    // The cast loses nothing, since the callers pass bounds that fit in 16 bits, signed or
    // unsigned.
    return static_cast<int>(v);
}

}  // namespace

// Has to run before the other bindings that use Vec2 as a default argument. Inside it, Vec2 comes
// first for the same reason: Transform and MassData convert a default Vec2 while they are being
// defined.
void BindValues(py::module_& m) {
    // Constructor overloads are tried in order: Vec2((1, 2)) fails to read the tuple as x and
    // falls through to the sequence form. Arithmetic returns new vectors, whereas normalize, set
    // and set_zero change the vector in place.
    py::class_<pvVec2>(m, "Vec2", "A 2-D vector of 32-bit floats; any sequence of two numbers converts to one.")
        .def(py::init([](float32 x, float32 y) { return pvVec2(x, y); }), py::arg("x") = 0.0f, py::arg("y") = 0.0f)
        .def(py::init(&VecFromSequence), py::arg("xy"))
        .def_readwrite("x", &pvVec2::x)
        .def_readwrite("y", &pvVec2::y)
        .def("__len__", [](const pvVec2&) { return 2; })
        .def("__getitem__",
             [](const pvVec2& v, int i) {
                 // Maps negative indices as Python does: -1 becomes 1 and gives y, while -3
                 // becomes -1 and is refused.
                 if (i < 0) i += 2;
                 if (i < 0 || i > 1) throw py::index_error("Vec2 index out of range");
                 return i == 0 ? v.x : v.y;
             })
        .def("__iter__", [](const pvVec2& v) { return py::iter(py::make_tuple(v.x, v.y)); })
        .def("__repr__", &VecText)
        .def("__eq__", &VecEquals)
        .def("__ne__", [](const pvVec2& a, const py::object& b) { return !VecEquals(a, b); })
        .def("__copy__", [](const pvVec2& v) { return v; })
        .def("__deepcopy__", [](const pvVec2& v, const py::object&) { return v; })
        .def(py::self + py::self)
        .def(py::self - py::self)
        .def(-py::self)
        .def("__mul__", [](const pvVec2& v, float32 s) { return s * v; })
        .def("__rmul__", [](const pvVec2& v, float32 s) { return s * v; })
        .def("__truediv__", [](const pvVec2& v, float32 s) { return (1.0f / s) * v; })
        .def("length", &pvVec2::Length, "The Euclidean length.")
        .def("length_squared", &pvVec2::LengthSquared)
        .def("normalize", &pvVec2::Normalize,
             "Normalizes in place and returns the former length; a vector shorter than epsilon stays as it is "
             "and 0 is returned.")
        .def("set_zero", &pvVec2::SetZero)
        .def("set", &pvVec2::Set, py::arg("x"), py::arg("y"));
    // Lets functions that take a Vec2 accept a tuple, list or numpy array; pybind11 makes the
    // conversion by calling Vec2 with that single argument. Other sequence types need an explicit
    // Vec2(...). A failed conversion, such as a tuple of three numbers, surfaces as an argument
    // mismatch (TypeError) and not as the constructor's ValueError.
    py::implicitly_convertible<py::tuple, pvVec2>();
    py::implicitly_convertible<py::list, pvVec2>();
    py::implicitly_convertible<py::array, pvVec2>();
    m.def("dot", [](const pvVec2& a, const pvVec2& b) { return pvDot(a, b); }, py::arg("a"), py::arg("b"));
    // Returns a single signed number: (1, 0) with (0, 1) gives 1, and swapping the two gives -1.
    m.def("cross", [](const pvVec2& a, const pvVec2& b) { return pvCross(a, b); }, py::arg("a"), py::arg("b"));

    // The rotation is held in q and the angle is worked out from it on reading, so full turns are
    // lost: setting 3*pi/2 reads back as about -pi/2. The position is exposed by reference, so
    // t.position.x = 1 does change the transform.
    py::class_<pvTransform>(m, "Transform", "A position and a rotation, as a body's origin has them.")
        .def(py::init([](const pvVec2& p, float32 angle) {
                 pvTransform t;
                 t.Set(p, angle);
                 return t;
             }),
             py::arg("position") = pvVec2(0.0f, 0.0f), py::arg("angle") = 0.0f)
        .def_readwrite("position", &pvTransform::p)
        .def_property(
            "angle", [](const pvTransform& t) { return t.q.GetAngle(); },
            [](pvTransform& t, float32 a) { t.q.Set(a); }, "The rotation angle (rad) in (-pi, pi].")
        .def(
            "apply", [](const pvTransform& t, const pvVec2& v) { return pvMul(t, v); }, py::arg("point"),
            "The point moved from the local frame into the world.")
        .def(
            "apply_inverse", [](const pvTransform& t, const pvVec2& v) { return pvMulT(t, v); }, py::arg("point"),
            "The world point in the local frame.")
        .def("__repr__", [](const pvTransform& t) {
            return "Transform(" + VecText(t.p) + ", " + FloatText(t.q.GetAngle()) + ")";
        });

    // Fractions are measured along p1 to p2: from (0, 0) to (10, 0), a max_fraction of 0.5 ends
    // the ray at (5, 0).
    py::class_<pvRayCastInput>(m, "RayCastInput", "A ray from p1 towards p2, cut at max_fraction of the way.")
        .def(py::init([](const pvVec2& p1, const pvVec2& p2, float32 maxFraction) {
                 // Aggregate initialization follows the member order of the struct, so reordering
                 // its fields would silently mix up these values.
                 return pvRayCastInput{p1, p2, maxFraction};
             }),
             py::arg("p1"), py::arg("p2"), py::arg("max_fraction") = 1.0f)
        .def_readwrite("p1", &pvRayCastInput::p1)
        .def_readwrite("p2", &pvRayCastInput::p2)
        .def_readwrite("max_fraction", &pvRayCastInput::maxFraction);

    // Has no constructor and no setters; instances come from the ray_cast methods. The hit point
    // is p1 + fraction * (p2 - p1), so 0.25 on a ray from (0, 0) to (10, 0) means (2.5, 0).
    py::class_<pvRayCastOutput>(m, "RayCastOutput", "Where a ray hit: the world normal and the ray parameter.")
        .def_readonly("normal", &pvRayCastOutput::normal)
        .def_readonly("fraction", &pvRayCastOutput::fraction)
        .def("__repr__", [](const pvRayCastOutput& o) {
            return "RayCastOutput(normal=" + VecText(o.normal) + ", fraction=" + FloatText(o.fraction) + ")";
        });

    // The constructors store both corners as given, without sorting them; is_valid() is a separate
    // call. combine() changes the box it is called on and returns nothing.
    py::class_<pvAABB>(m, "AABB", "An axis-aligned box; a pair (lower, upper) converts to one.")
        .def(py::init([](const pvVec2& lower, const pvVec2& upper) { return pvAABB{lower, upper}; }),
             py::arg("lower_bound"), py::arg("upper_bound"))
        .def(py::init([](const py::tuple& t) {
                 // This form exists for the tuple conversion registered below. The elements go
                 // through the Vec2 conversions in turn, so ((0, 0), (2, 1)) works without naming
                 // either class.
                 if (py::len(t) != 2) throw py::value_error("an AABB is a pair (lower_bound, upper_bound)");
                 return pvAABB{t[0].cast<pvVec2>(), t[1].cast<pvVec2>()};
             }),
             py::arg("bounds"))
        .def_readwrite("lower_bound", &pvAABB::lowerBound)
        .def_readwrite("upper_bound", &pvAABB::upperBound)
        .def("is_valid", &pvAABB::IsValid)
        .def_property_readonly("center", &pvAABB::GetCenter)
        .def_property_readonly("extents", &pvAABB::GetExtents)
        .def_property_readonly("perimeter", &pvAABB::GetPerimeter)
        .def(
            "combine", [](pvAABB& a, const pvAABB& b) { a.Combine(b); }, py::arg("aabb"),
            "Grows this box to hold the other one too.")
        .def("contains", &pvAABB::Contains, py::arg("aabb"), "True when the other box lies inside (edges count).")
        .def(
            "ray_cast",
            [](const pvAABB& a, const pvRayCastInput& input) -> py::object {
                pvRayCastOutput out;
                // A miss returns None before the output record is read.
                if (!a.RayCast(&out, input)) return py::none();
                return py::cast(out);
            },
            py::arg("input"), "The entry point of the ray, or None (also for a ray starting inside).")
        .def("__repr__",
             [](const pvAABB& a) { return "AABB(" + VecText(a.lowerBound) + ", " + VecText(a.upperBound) + ")"; });
    // Just tuples convert to a box; a list of two corners has to be wrapped in AABB(...) with the
    // corners as separate arguments.
    py::implicitly_convertible<py::tuple, pvAABB>();
    m.def(
        "test_overlap", [](const pvAABB& a, const pvAABB& b) { return pvTestOverlap(a, b); }, py::arg("a"),
        py::arg("b"), "True when the two boxes overlap or touch.");

    py::class_<pvMassData>(m, "MassData", "Mass (kg), centre of mass (body frame) and inertia I about the body origin.")
        .def(py::init([](float32 mass, const pvVec2& center, float32 I) { return pvMassData{mass, center, I}; }),
             py::arg("mass") = 0.0f, py::arg("center") = pvVec2(0.0f, 0.0f), py::arg("I") = 0.0f)
        .def_readwrite("mass", &pvMassData::mass)
        .def_readwrite("center", &pvMassData::center)
        .def_readwrite("I", &pvMassData::I)
        .def("__repr__", [](const pvMassData& d) {
            return "MassData(mass=" + FloatText(d.mass) + ", center=" + VecText(d.center) + ", I=" + FloatText(d.I) +
                   ")";
        });

    py::class_<pvFilter>(m, "Filter", "Collision filtering: category and mask bits (16 bits each) and a group index.")
        .def(py::init([](const py::object& category, const py::object& mask, const py::object& group) {
                 // The fields arrive as plain Python objects so that BitsInRange sees the full
                 // integer. With 16-bit parameters, pybind11 would refuse a large value itself,
                 // with a TypeError that does not name the range.
                 pvFilter f;
                 f.categoryBits = static_cast<uint16>(BitsInRange(category, 0, 0xFFFF, "category_bits"));
                 f.maskBits = static_cast<uint16>(BitsInRange(mask, 0, 0xFFFF, "mask_bits"));
                 // The group index is signed, unlike the two bit fields, so its range is the whole
                 // of int16.
                 f.groupIndex = static_cast<int16>(BitsInRange(group, -32768, 32767, "group_index"));
                 return f;
             }),
             py::arg("category_bits") = 0x0001, py::arg("mask_bits") = 0xFFFF, py::arg("group_index") = 0)
        .def_property(
            "category_bits", [](const pvFilter& f) { return static_cast<int>(f.categoryBits); },
            [](pvFilter& f, const py::object& v) {
                // The range check runs before the assignment, so a refused value leaves the filter
                // unchanged; the other two setters work the same way.
                f.categoryBits = static_cast<uint16>(BitsInRange(v, 0, 0xFFFF, "category_bits"));
            })
        .def_property(
            "mask_bits", [](const pvFilter& f) { return static_cast<int>(f.maskBits); },
            [](pvFilter& f, const py::object& v) {
                f.maskBits = static_cast<uint16>(BitsInRange(v, 0, 0xFFFF, "mask_bits"));
            })
        .def_property(
            "group_index", [](const pvFilter& f) { return static_cast<int>(f.groupIndex); },
            [](pvFilter& f, const py::object& v) {
                f.groupIndex = static_cast<int16>(BitsInRange(v, -32768, 32767, "group_index"));
            })
        .def("__eq__",
             [](const pvFilter& a, const pvFilter& b) {
                 // Filters are equal when all three fields match exactly, not when they would
                 // merely lead to the same collisions.
                 return a.categoryBits == b.categoryBits && a.maskBits == b.maskBits && a.groupIndex == b.groupIndex;
             })
        .def("__repr__", [](const pvFilter& f) {
            return "Filter(category_bits=" + std::to_string(f.categoryBits) +
                   ", mask_bits=" + std::to_string(f.maskBits) + ", group_index=" + std::to_string(f.groupIndex) + ")";
        });

    py::class_<pvProfile>(m, "Profile", "Milliseconds spent in the phases of the last step.")
        .def_readonly("step", &pvProfile::step)
        .def_readonly("collide", &pvProfile::collide)
        .def_readonly("solve", &pvProfile::solve)
        .def_readonly("solve_init", &pvProfile::solveInit)
        .def_readonly("solve_velocity", &pvProfile::solveVelocity)
        .def_readonly("solve_position", &pvProfile::solvePosition)
        .def_readonly("broadphase", &pvProfile::broadphase)
        .def_readonly("solve_toi", &pvProfile::solveTOI)
        .def("__repr__", [](const pvProfile& p) {
            // Prints four of the eight timings to stay short; the remaining phases are available
            // as attributes.
            return "Profile(step=" + FloatText(p.step) + ", collide=" + FloatText(p.collide) +
                   ", solve=" + FloatText(p.solve) + ", solve_toi=" + FloatText(p.solveTOI) + ")";
        });

    // export_values also places STATIC, KINEMATIC and DYNAMIC directly in the module. The
    // enumerations below skip it, so their members are reached through the class, as in
    // ShapeType.CIRCLE.
    py::enum_<pvBodyType>(m, "BodyType", "How a body moves.")
        .value("STATIC", pv_staticBody, "never moves; zero mass")
        .value("KINEMATIC", pv_kinematicBody, "moves by its velocity only; zero mass")
        .value("DYNAMIC", pv_dynamicBody, "fully simulated")
        .export_values();

    // Shape.type returns this enumeration, so it must be registered by the time that property is
    // read.
    py::enum_<pvShape::Type>(m, "ShapeType")
        .value("CIRCLE", pvShape::e_circle)
        .value("EDGE", pvShape::e_edge)
        .value("POLYGON", pvShape::e_polygon)
        .value("CHAIN", pvShape::e_chain);

    // A joint kind added to pvJointType needs a line here too, or its value has no name in Python.
    py::enum_<pvJointType>(m, "JointType")
        .value("UNKNOWN", e_unknownJoint)
        .value("REVOLUTE", e_revoluteJoint)
        .value("PRISMATIC", e_prismaticJoint)
        .value("DISTANCE", e_distanceJoint)
        .value("PULLEY", e_pulleyJoint)
        .value("MOUSE", e_mouseJoint)
        .value("GEAR", e_gearJoint)
        .value("WHEEL", e_wheelJoint)
        .value("WELD", e_weldJoint)
        .value("FRICTION", e_frictionJoint)
        .value("ROPE", e_ropeJoint);

    py::enum_<pvLimitState>(m, "LimitState")
        .value("INACTIVE", e_inactiveLimit)
        .value("AT_LOWER", e_atLowerLimit)
        .value("AT_UPPER", e_atUpperLimit)
        .value("EQUAL", e_equalLimits);

    py::enum_<pvManifold::Type>(m, "ManifoldType")
        .value("CIRCLES", pvManifold::e_circles)
        .value("FACE_A", pvManifold::e_faceA)
        .value("FACE_B", pvManifold::e_faceB);

    // These are copies made at import: assigning to them in Python does not change the engine's
    // constants. Scripts can use them to prepare valid input, since SetChain refuses segments no
    // longer than linear_slop and SetPolygon takes at most max_polygon_vertices points.
    m.attr("linear_slop") = pv_linearSlop;
    m.attr("angular_slop") = pv_angularSlop;
    m.attr("polygon_radius") = pv_polygonRadius;
    m.attr("max_polygon_vertices") = pv_maxPolygonVertices;
}

}  // namespace pivex_py
