// The four shape kinds. Python shapes are values: a fixture copies the shape it is made
// from, and Fixture.shape hands out a copy of the fixture's own.
#include <cmath>
#include <vector>

#include "WorldCore.h"

namespace pivex_py {

namespace {

// Accepts anything Python can iterate, generators included, and gathers it into one contiguous
// array for the C-style setters. Elements pass through the converting cast, so tuples, lists and
// numpy arrays work wherever BindValues has registered a conversion to Vec2. An empty iterable
// gives an empty vector; the callers check the count.
std::vector<pvVec2> Points(const py::iterable& points, const char* what) {
    std::vector<pvVec2> out;
    for (py::handle p : points) {
        pvVec2 v = p.cast<pvVec2>();
        // The check sits inside the loop so that a bad coordinate is reported under the caller's
        // own wording before any shape is touched.
        RequireFinite(v, what);
        out.push_back(v);
    }
    return out;
}

// Builds a new list of copied vectors, so changing the list or a vector in it from Python leaves
// the shape as it was. A count of 0 gives an empty list and does not read the pointer.
py::list VecList(const pvVec2* v, int32 count) {
    py::list out;
    for (int32 i = 0; i < count; ++i) out.append(v[i]);
    return out;
}

// Returns the index it checked, so calls can use it inline as an argument. With one child, 0 is
// the single accepted value; -1 raises IndexError instead of counting from the end as Vec2
// indexing does.
int32 ChildIndex(const pvShape& s, int32 index) {
    if (index < 0 || index >= s.GetChildCount()) {
        throw py::index_error("child index " + std::to_string(index) + " is out of range for a shape with " +
                              std::to_string(s.GetChildCount()) + " children");
    }
    return index;
}

// Twice the signed area of a polygon's vertex loop.
float32 TwiceArea(const pvPolygonShape& p) {
    // Sums the cross product of each vertex with its successor, the modulo closing the loop from
    // the last vertex back to the first. The unit square (0,0), (1,0), (1,1), (0,1) adds 0 + 1 + 1
    // + 0 = 2, twice its area of 1. A clockwise loop would give a negative sum.
    float32 a = 0.0f;
    for (int32 i = 0; i < p.m_count; ++i) {
        a += pvCross(p.m_vertices[i], p.m_vertices[(i + 1) % p.m_count]);
    }
    return a;
}

// Builds the hull in a separate polygon and assigns it at the end, so an exception leaves the
// caller's shape with its old vertices. Both the constructor and the set() method come through
// here.
void SetPolygon(pvPolygonShape& shape, const py::iterable& points) {
    std::vector<pvVec2> v = Points(points, "polygon vertices");
    // The limit applies to the points passed in, not to the hull's corners: duplicates and
    // interior points count too. This has to come before Set(), which receives the raw array and
    // its length.
    if (v.size() < 3 || v.size() > static_cast<size_t>(pv_maxPolygonVertices)) {
        throw py::value_error("a polygon needs 3 to " + std::to_string(pv_maxPolygonVertices) + " vertices, got " +
                              std::to_string(v.size()));
    }
    pvPolygonShape hull;
    hull.Set(v.data(), static_cast<int32>(v.size()));
    // Written as a negated "greater than" so that a NaN area is rejected as well; a plain "less or
    // equal" test would let NaN through.
    if (hull.m_count < 3 || !(TwiceArea(hull) > pv_epsilon)) {
        throw py::value_error("the polygon's points enclose no area (collinear or coincident)");
    }
    // Assigning the hull overwrites the whole object, radius included. Saving and restoring the
    // radius keeps a skin radius of, say, 0.05 set earlier from Python across a call to set().
    float32 radius = shape.m_radius;
    shape = hull;
    shape.m_radius = radius;
}

// Shared by the box() factory and set_as_box(). All arguments are checked before SetAsBox runs, so
// a rejected box does not alter the polygon.
void SetBox(pvPolygonShape& shape, float32 hx, float32 hy, const pvVec2& center, float32 angle) {
    RequireFinite(hx, "hx");
    RequireFinite(hy, "hy");
    RequireFinite(center, "center");
    RequireFinite(angle, "angle");
    // Zero is refused along with negative values, since a box without width or height encloses no
    // area.
    if (!(hx > 0.0f) || !(hy > 0.0f)) throw py::value_error("a box needs positive half-widths hx and hy");
    shape.SetAsBox(hx, hy, center, angle);
}

// Serves both chain forms: the loop flag decides the smallest vertex count, whether a closing
// segment is checked, and which builder runs. All checks come before the chain is modified.
void SetChain(pvChainShape& shape, const py::iterable& points, bool loop) {
    std::vector<pvVec2> v = Points(points, "chain vertices");
    size_t least = loop ? 3 : 2;
    if (v.size() < least) {
        throw py::value_error(std::string(loop ? "a loop" : "a chain") + " needs at least " + std::to_string(least) +
                              " vertices, got " + std::to_string(v.size()));
    }
    // Four points make four segments in a loop, the last one joining vertex 3 to vertex 0, but
    // three in an open chain. The subtraction cannot wrap around, because at least two vertices
    // are present by now.
    size_t edges = loop ? v.size() : v.size() - 1;
    for (size_t i = 0; i < edges; ++i) {
        // Compares squared lengths, which avoids a square root; a segment exactly pv_linearSlop
        // long still counts as coincident. The modulo takes effect on a loop's closing segment, so
        // a four-point loop that repeats its first point at the end fails with "vertices 3 and 0".
        if (pvDistanceSquared(v[i], v[(i + 1) % v.size()]) <= pv_linearSlop * pv_linearSlop) {
            throw py::value_error("chain vertices " + std::to_string(i) + " and " +
                                  std::to_string((i + 1) % v.size()) + " coincide: every segment needs a length");
        }
    }
    if (loop) {
        shape.CreateLoop(v.data(), static_cast<int32>(v.size()));
    } else {
        shape.CreateChain(v.data(), static_cast<int32>(v.size()));
    }
}

}  // namespace

// Uses the type tag to cast down to the concrete class before handing the shape to pybind11. Given
// a const reference, py::cast copies, so Python owns an independent object of the matching class.
// A new shape kind needs its own case here, or it ends in the ValueError below.
py::object CopyOfShape(const pvShape& shape) {
    switch (shape.GetType()) {
        case pvShape::e_circle:
            return py::cast(static_cast<const pvCircleShape&>(shape));
        case pvShape::e_edge:
            return py::cast(static_cast<const pvEdgeShape&>(shape));
        case pvShape::e_polygon:
            return py::cast(static_cast<const pvPolygonShape&>(shape));
        case pvShape::e_chain:
            return py::cast(static_cast<const pvChainShape&>(shape));
        default:
            throw py::value_error("unknown shape kind");
    }
}

// Catches states that Python code can reach through the default constructors: PolygonShape() and
// ChainShape() start without vertices. Circles and edges have just their radius checked.
void RequireUsableShape(const pvShape& shape) {
    if (!std::isfinite(shape.m_radius) || shape.m_radius < 0.0f) {
        throw py::value_error("the shape's radius must be finite and not negative");
    }
    // The type test must come first, as it is what makes the downcast valid.
    if (shape.GetType() == pvShape::e_polygon && static_cast<const pvPolygonShape&>(shape).m_count < 3) {
        throw py::value_error("the polygon has no vertices yet: use set() or set_as_box()");
    }
    // Two is the minimum for an open chain; the higher minimum of three for loops is enforced
    // earlier, in SetChain.
    if (shape.GetType() == pvShape::e_chain && static_cast<const pvChainShape&>(shape).m_count < 2) {
        throw py::value_error("the chain has no vertices yet: use create_loop() or create_chain()");
    }
}

// Must run after BindValues: the Vec2 default arguments below are converted to Python objects
// while the methods are being defined, which fails if Vec2 is not yet registered. Shape itself has
// to precede the four classes that name it as their base.
void BindShapes(py::module_& m) {
    // No constructor is bound, so Python cannot create a bare Shape; it serves as the common
    // interface that the concrete classes inherit.
    py::class_<pvShape>(m, "Shape", "Base of the four shape kinds; coordinates are in the body's frame.")
        .def_property_readonly("type", &pvShape::GetType)
        .def_property(
            "radius", [](const pvShape& s) { return s.m_radius; },
            [](pvShape& s, float32 r) {
                RequireFinite(r, "radius");
                // Zero is allowed. The old radius stays in place when the new one is refused.
                if (r < 0.0f) throw py::value_error("radius must not be negative");
                s.m_radius = r;
            },
            "The circle's radius, or the skin radius of the other kinds.")
        .def_property_readonly("child_count", &pvShape::GetChildCount)
        .def(
            "test_point", [](const pvShape& s, const pvTransform& xf, const pvVec2& p) { return s.TestPoint(xf, p); },
            py::arg("transform"), py::arg("point"), "True when the world point is inside (edges and chains: never).")
        .def(
            "ray_cast",
            [](const pvShape& s, const pvRayCastInput& input, const pvTransform& xf, int32 child) -> py::object {
                pvRayCastOutput out;
                // The output record is read only after a reported hit; a miss returns None first.
                // ChildIndex runs before the cast itself, so a bad index raises IndexError rather
                // than looking like a miss.
                if (!s.RayCast(&out, input, xf, ChildIndex(s, child))) return py::none();
                return py::cast(out);
            },
            py::arg("input"), py::arg("transform"), py::arg("child_index") = 0,
            "The hit of a ray with one child, or None.")
        .def(
            "compute_aabb",
            [](const pvShape& s, const pvTransform& xf, int32 child) {
                pvAABB box;
                // The box covers the chosen child alone; bounding a whole chain means combining
                // the boxes of all its children.
                s.ComputeAABB(&box, xf, ChildIndex(s, child));
                return box;
            },
            py::arg("transform"), py::arg("child_index") = 0)
        .def(
            "compute_mass",
            [](const pvShape& s, float32 density) {
                pvMassData d;
                s.ComputeMass(&d, density);
                return d;
            },
            py::arg("density"), "Mass, centre and inertia about the body origin for a density (kg/m^2).");

    py::class_<pvCircleShape, pvShape>(m, "CircleShape")
        .def(py::init([](float32 radius, const pvVec2& position) {
                 RequireFinite(radius, "radius");
                 RequireFinite(position, "position");
                 if (radius < 0.0f) throw py::value_error("radius must not be negative");
                 pvCircleShape c;
                 c.m_radius = radius;
                 c.m_p = position;
                 return c;
             }),
             py::arg("radius") = 0.0f, py::arg("position") = pvVec2(0.0f, 0.0f))
        .def_property(
            "position", [](const pvCircleShape& c) { return c.m_p; },
            [](pvCircleShape& c, const pvVec2& p) {
                RequireFinite(p, "position");
                // The getter returns a copy, so c.position.x = 1 in Python changes a temporary
                // vector. Moving the circle takes an assignment of the whole position.
                c.m_p = p;
            },
            "The centre in the body frame.")
        .def("__repr__", [](const pvCircleShape& c) {
            return "CircleShape(radius=" + std::string(py::repr(py::float_(c.m_radius))) +
                   ", position=" + std::string(py::repr(py::cast(c.m_p))) + ")";
        });

    // The vertex and flag fields are plain read-write members and independent of one another:
    // assigning vertex0 does not turn on has_vertex0. Set the flags after set(), since that clears
    // them.
    py::class_<pvEdgeShape, pvShape>(m, "EdgeShape", "A segment, with optional neighbour vertices for smooth contact.")
        .def(py::init([](const py::object& v1, const py::object& v2) {
                 pvEdgeShape e;
                 // Giving neither end yields a default edge. Giving just one still enters this
                 // branch, where casting the None fails, so a half-set edge cannot result.
                 if (!v1.is_none() || !v2.is_none()) {
                     pvVec2 a = v1.cast<pvVec2>(), b = v2.cast<pvVec2>();
                     RequireFinite(a, "vertex1");
                     RequireFinite(b, "vertex2");
                     e.Set(a, b);
                 }
                 return e;
             }),
             py::arg("vertex1") = py::none(), py::arg("vertex2") = py::none())
        .def(
            "set",
            [](pvEdgeShape& e, const pvVec2& a, const pvVec2& b) {
                RequireFinite(a, "vertex1");
                RequireFinite(b, "vertex2");
                e.Set(a, b);
            },
            py::arg("vertex1"), py::arg("vertex2"), "Sets the segment and clears both neighbour flags.")
        .def_readwrite("vertex0", &pvEdgeShape::m_vertex0)
        .def_readwrite("vertex1", &pvEdgeShape::m_vertex1)
        .def_readwrite("vertex2", &pvEdgeShape::m_vertex2)
        .def_readwrite("vertex3", &pvEdgeShape::m_vertex3)
        .def_readwrite("has_vertex0", &pvEdgeShape::m_hasVertex0)
        .def_readwrite("has_vertex3", &pvEdgeShape::m_hasVertex3);

    // Vertices, normals and centroid are exposed read-only, which leaves set() and set_as_box() as
    // the ways to change the outline and keeps the normals matched to it.
    py::class_<pvPolygonShape, pvShape>(m, "PolygonShape", "A convex polygon of 3 to 8 vertices.")
        .def(py::init([](const py::object& vertices) {
                 pvPolygonShape p;
                 // None leaves the polygon empty, a state RequireUsableShape refuses until
                 // vertices are set. An argument that cannot be iterated raises TypeError.
                 if (!vertices.is_none()) SetPolygon(p, vertices);
                 return p;
             }),
             py::arg("vertices") = py::none(), "The convex hull of the points, or an empty polygon.")
        .def_static(
            "box",
            [](float32 hx, float32 hy, const pvVec2& center, float32 angle) {
                pvPolygonShape p;
                SetBox(p, hx, hy, center, angle);
                return p;
            },
            py::arg("hx"), py::arg("hy"), py::arg("center") = pvVec2(0.0f, 0.0f), py::arg("angle") = 0.0f,
            "A box of half-widths hx, hy, centred at center and turned by angle.")
        .def("set", &SetPolygon, py::arg("points"),
             "Makes the polygon the convex hull of 3 to 8 points (ValueError for other counts or no area).")
        .def(
            "set_as_box",
            [](pvPolygonShape& p, float32 hx, float32 hy, const pvVec2& center, float32 angle) {
                SetBox(p, hx, hy, center, angle);
            },
            py::arg("hx"), py::arg("hy"), py::arg("center") = pvVec2(0.0f, 0.0f), py::arg("angle") = 0.0f)
        .def("validate", &pvPolygonShape::Validate, "True when the vertices are convex and counter-clockwise.")
        .def_property_readonly("count", [](const pvPolygonShape& p) { return p.m_count; })
        .def_property_readonly("vertices", [](const pvPolygonShape& p) { return VecList(p.m_vertices, p.m_count); })
        .def_property_readonly("normals", [](const pvPolygonShape& p) { return VecList(p.m_normals, p.m_count); })
        .def_property_readonly("centroid", [](const pvPolygonShape& p) { return p.m_centroid; });

    py::class_<pvChainShape, pvShape>(m, "ChainShape", "A chain of segments, open or closed into a loop.")
        .def(py::init<>())
        .def_static(
            "loop",
            [](const py::iterable& v) {
                pvChainShape c;
                SetChain(c, v, true);
                return c;
            },
            py::arg("vertices"), "A closed chain through the vertices (at least 3).")
        .def_static(
            "chain",
            [](const py::iterable& v, const py::object& prev, const py::object& next) {
                pvChainShape c;
                // With the loop flag off, the pair of last and first vertex is not compared, so an
                // open chain may end exactly where it began; loop() would refuse the same points.
                SetChain(c, v, false);
                if (!prev.is_none()) c.SetPrevVertex(prev.cast<pvVec2>());
                if (!next.is_none()) c.SetNextVertex(next.cast<pvVec2>());
                return c;
            },
            py::arg("vertices"), py::arg("prev_vertex") = py::none(), py::arg("next_vertex") = py::none(),
            "An open chain through the vertices (at least 2), with optional ghost vertices.")
        .def(
            "create_loop", [](pvChainShape& c, const py::iterable& v) { SetChain(c, v, true); }, py::arg("vertices"))
        .def(
            "create_chain", [](pvChainShape& c, const py::iterable& v) { SetChain(c, v, false); },
            py::arg("vertices"))
        .def(
            "set_prev_vertex",
            [](pvChainShape& c, const pvVec2& v) {
                RequireFinite(v, "prev_vertex");
                c.SetPrevVertex(v);
            },
            py::arg("vertex"))
        .def(
            "set_next_vertex",
            [](pvChainShape& c, const pvVec2& v) {
                RequireFinite(v, "next_vertex");
                c.SetNextVertex(v);
            },
            py::arg("vertex"))
        .def(
            "get_child_edge",
            [](const pvChainShape& c, int32 index) {
                pvEdgeShape e;
                // The edge is a separate object filled from the chain, so editing it in Python
                // does not move the chain's vertices.
                c.GetChildEdge(&e, ChildIndex(c, index));
                return e;
            },
            py::arg("index"), "Segment index as an edge with its neighbour vertices.")
        .def_property_readonly("count", [](const pvChainShape& c) { return c.m_count; })
        .def_property_readonly("vertices", [](const pvChainShape& c) { return VecList(c.m_vertices, c.m_count); })
        .def_property_readonly("prev_vertex", [](const pvChainShape& c) { return c.m_prevVertex; })
        .def_property_readonly("next_vertex", [](const pvChainShape& c) { return c.m_nextVertex; })
        .def_property_readonly("has_prev_vertex", [](const pvChainShape& c) { return c.m_hasPrevVertex; })
        .def_property_readonly("has_next_vertex", [](const pvChainShape& c) { return c.m_hasNextVertex; });
}

}  // namespace pivex_py
