// The World: stepping, bodies and joints, listeners, queries, the NumPy state access, the
// state hash and the dump.
#include <pybind11/numpy.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "BindBody.h"
#include "BindJoints.h"

namespace pivex_py {

namespace {

// The width of one state row: x, y, angle, vx, vy and angular velocity. BodyStates and
// SetBodyStates step their pointers by it, while the row indices 0 to 5 and the 6 in the error
// texts are written out, so a new column means changing all of them together.
constexpr int kStateColumns = 6;

// The named tuple type of ray hits, made once and kept for the life of the process.
py::handle RayHitType() {
    // The reference is released and never dropped. A static py::object would lower its count at
    // process exit, when the interpreter may already be gone.
    static py::handle type = [] {
        py::object t = py::module_::import("collections")
                           .attr("namedtuple")("RayHit", py::make_tuple("fixture", "point", "normal", "fraction"));
        // Pickle finds a class by its module and name, so the type has to call itself
        // pivex.RayHit, the name under which users reach it.
        t.attr("__module__") = "pivex";
        t.attr("__doc__") = "A fixture hit by a ray: the fixture, the world point and normal, and the ray fraction.";
        return t.release();
    }();
    return type;
}

// The fixture goes out through HandleOf, so a hit carries the same Python object as a handle the
// caller already holds for that fixture.
py::object RayHit(WorldCore& core, pvFixture* f, const pvVec2& point, const pvVec2& normal, float32 fraction) {
    return RayHitType()(core.HandleOf(f), point, normal, fraction);
}

// Holds a reference to the core and a borrowed handle to the callable, with no count of its own.
// It must therefore not outlive the query_aabb call that builds it on its stack.
class QueryBridge : public pvQueryCallback {
  public:
    QueryBridge(WorldCore& core, const py::handle& fn) : m_core(core), m_fn(fn) {}
    bool ReportFixture(pvFixture* fixture) override {
        // The truth test happens inside Run together with the call, because the returned object
        // may have a __bool__ that raises.
        py::object r = m_core.Run([&] {
            py::object v = m_fn(m_core.HandleOf(fixture));
            // None goes on, so that a callback that only collects need not return True.
            return py::object(py::bool_(v.is_none() || py::bool_(v)));
        });
        // An empty r means the call gave no result, and it stops the query. Otherwise r is one of
        // Python's two bool singletons, so comparing pointers is enough.
        return r && r.ptr() == Py_True;
    }

  private:
    WorldCore& m_core;
    py::handle m_fn;
};

// Collects engine pointers without calling Python during the query. The handles are made
// afterwards, in query_aabb.
class QueryCollector : public pvQueryCallback {
  public:
    bool ReportFixture(pvFixture* fixture) override {
        // Drops repeated reports of one fixture, which keeps the promise that each is listed once.
        // The search is linear, so the cost grows with the square of the number of fixtures found;
        // the order of first reports is kept.
        if (std::find(fixtures.begin(), fixtures.end(), fixture) == fixtures.end()) fixtures.push_back(fixture);
        return true;
    }
    std::vector<pvFixture*> fixtures;
};

// The ray counterpart of QueryBridge, with the same lifetime rule: it borrows the callable and
// lives only for one ray_cast call.
class RayBridge : public pvRayCastCallback {
  public:
    RayBridge(WorldCore& core, const py::handle& fn) : m_core(core), m_fn(fn) {}
    float32 ReportFixture(pvFixture* fixture, const pvVec2& point, const pvVec2& normal, float32 fraction) override {
        py::object r = m_core.Run([&] {
            // The conversion to float also runs under Run, so a result that is not a number is
            // handled like an error raised by the callback itself. Integers such as 0, 1 and -1
            // are accepted.
            py::object v = m_fn(m_core.HandleOf(fixture), point, normal, fraction);
            // None goes on without clipping the ray, as returning 1 does.
            return v.is_none() ? py::object(py::float_(1.0)) : py::object(py::float_(v));
        });
        // With no result from the call, 0 is returned, the value that stops the ray, so the
        // callable is not asked about further fixtures. ray_cast raises the kept error once the
        // engine has returned.
        if (!r) return 0.0f;
        return static_cast<float32>(r.cast<double>());
    }

  private:
    WorldCore& m_core;
    py::handle m_fn;
};

// A hit in engine terms, so that hits can be stored and sorted before Python objects are made. The
// fixture pointer is not owned and must be turned into a handle before the world can change.
struct Hit {
    pvFixture* fixture;
    pvVec2 point, normal;
    float32 fraction;
};

class ClosestHit : public pvRayCastCallback {
  public:
    // Suppose a ray crosses fixtures at 0.8, 0.3 and 0.5, visited in that order. The first is
    // stored and clips the ray to 0.8, the second replaces it and clips to 0.3, and the third now
    // lies beyond the end and is not reported.
    float32 ReportFixture(pvFixture* fixture, const pvVec2& point, const pvVec2& normal, float32 fraction) override {
        // Returning the fraction clips the ray, so the last report is the closest hit.
        hit = Hit{fixture, point, normal, fraction};
        found = true;
        return fraction;
    }
    // Tells a miss from a hit: the zeroed hit below means nothing until this is true.
    bool found = false;
    Hit hit{};
};

class AllHits : public pvRayCastCallback {
  public:
    float32 ReportFixture(pvFixture* fixture, const pvVec2& point, const pvVec2& normal, float32 fraction) override {
        hits.push_back(Hit{fixture, point, normal, fraction});
        // Returning 1 keeps the ray at its full length, so fixtures behind this one are reported
        // too. They arrive in tree order, which is why ray_cast_all sorts them.
        return 1.0f;
    }
    std::vector<Hit> hits;
};

// Follows the engine's own linked list through GetNext and lets overloading pick the HandleOf for
// bodies or joints. The result is a snapshot: Python code may destroy objects while looping over
// it without disturbing the loop. A null first gives an empty list.
template <class T>
py::list ListOf(WorldCore& core, T* first) {
    py::list out;
    for (T* o = first; o; o = o->GetNext()) out.append(core.HandleOf(o));
    return out;
}

// Unwraps a body handle for a call on this core. Live comes first, so a destroyed body raises
// DestroyedError and not the message about another world. The ownership test keeps a body from
// being passed to a pvWorld whose lists do not contain it.
pvBody* BodyOfThisWorld(WorldCore& core, const BodyHandle& h) {
    pvBody* b = Live(h);
    if (&CoreOf(h) != &core) throw py::value_error("the body belongs to another world");
    return b;
}

// Runs f with the process's standard output sent to a temporary file and returns what
// was written: the world dump prints through the C library.
template <class F>
std::string CaptureStandardOutput(F&& f) {
    // Text already waiting in the C buffer belongs to the real output. Without this flush it would
    // be written after the redirect and turn up in the dump.
    std::fflush(stdout);
    FILE* tmp = std::tmpfile();
    if (tmp == nullptr) throw std::runtime_error("could not make a temporary file for the dump");
    // dup2 below closes what the descriptor referred to, so a duplicate is kept as the only way
    // back to the original output.
    int saved = dup(STDOUT_FILENO);
    // Either call can fail. A negative saved means there is no duplicate to close, and in both
    // cases standard output still points where it did.
    if (saved < 0 || dup2(fileno(tmp), STDOUT_FILENO) < 0) {
        if (saved >= 0) close(saved);
        std::fclose(tmp);
        throw std::runtime_error("could not redirect standard output");
    }
    f();
    // The dump may still sit in the C buffer. It must be flushed while the descriptor points at
    // the temporary file, or it would go to the real output after the next line restores it.
    std::fflush(stdout);
    dup2(saved, STDOUT_FILENO);
    close(saved);
    std::string text;
    // The duplicated descriptor shares its file offset with tmp, so after the writes the offset
    // stands at the end. Without the rewind the read would find nothing.
    std::rewind(tmp);
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof(buffer), tmp)) > 0) text.append(buffer, n);
    std::fclose(tmp);
    return text;
}

// Folds the bits of each body's state into one number. Bits are compared, not values, so 0.0 and
// -0.0 hash differently, and the order of the body list matters as well. A world without bodies
// gives the starting value.
uint64_t StateHash(const pvWorld& world) {
    uint64_t h = 1469598103934665603ull;
    auto mix = [&h](float32 f) {
        uint32_t bits;
        // memcpy reads the float's bits without breaking the aliasing rules, which a pointer cast
        // would do.
        std::memcpy(&bits, &f, sizeof(bits));
        // Shifting takes the lowest byte first whatever the machine's byte order. For 1.0f, whose
        // bits are 0x3F800000, the bytes mixed in are 00, 00, 80 and 3F.
        for (int i = 0; i < 4; ++i) {
            h ^= (bits >> (8 * i)) & 0xFFu;
            // The product is meant to wrap: unsigned 64-bit overflow is defined and keeps the low
            // 64 bits.
            h *= 1099511628211ull;
        }
    };
    for (const pvBody* b = world.GetBodyList(); b; b = b->GetNext()) {
        mix(b->GetPosition().x);
        mix(b->GetPosition().y);
        mix(b->GetAngle());
        mix(b->GetLinearVelocity().x);
        mix(b->GetLinearVelocity().y);
        mix(b->GetAngularVelocity());
    }
    return h;
}

using StateArray = py::array_t<float32, py::array::c_style>;

// Copies the state of all bodies into a new array, or into the memory of out, which lets a caller
// reuse one buffer at each step. With no bodies the shape is (0, 6) and nothing is written.
py::array BodyStates(WorldCore& core, const py::object& out) {
    pvWorld* w = core.world();
    py::ssize_t n = w->GetBodyCount();
    StateArray states;
    if (out.is_none()) {
        states = StateArray({n, static_cast<py::ssize_t>(kStateColumns)});
    } else {
        // isinstance checks the element type and layout without converting. A conversion of, say,
        // a float64 array would fill a temporary copy and leave the caller's array untouched, so
        // such input is refused.
        if (!py::isinstance<StateArray>(out)) throw py::type_error("out must be a C-contiguous float32 array");
        states = out.cast<StateArray>();
        // The row count must match exactly, so a buffer has to be replaced once bodies are added
        // or removed.
        if (states.ndim() != 2 || states.shape(0) != n || states.shape(1) != kStateColumns) {
            throw py::value_error("out must have the shape (" + std::to_string(n) + ", 6)");
        }
        if (!states.writeable()) throw py::value_error("out is read-only");
    }
    // The C-contiguous layout puts each row right after the one before, so a single pointer can
    // run through the whole array. It stays inside because the shape was made from, or checked
    // against, the body count.
    float32* p = states.mutable_data();
    for (const pvBody* b = w->GetBodyList(); b; b = b->GetNext()) {
        const pvVec2& x = b->GetPosition();
        const pvVec2& v = b->GetLinearVelocity();
        p[0] = x.x;
        p[1] = x.y;
        p[2] = b->GetAngle();
        p[3] = v.x;
        p[4] = v.y;
        p[5] = b->GetAngularVelocity();
        p += kStateColumns;
    }
    return std::move(states);
}

// Differs from == in two cases: 0.0 and -0.0 count as different, and a NaN equals itself when its
// bits match. With == a write of -0.0 over 0.0 would be skipped and the state hash would not match
// the array written.
bool SameBits(float32 a, float32 b) { return std::memcmp(&a, &b, sizeof(a)) == 0; }

// Takes any input NumPy can convert, float64 included, since it only reads; out in BodyStates must
// be exact because it is written through. Passing body_states() straight back calls no setter, so
// the state hash stays the same. The checks all come before the first write, so a refused array
// changes no body.
void SetBodyStates(WorldCore& core, const py::array_t<float32, py::array::c_style | py::array::forcecast>& states) {
    pvWorld* w = core.world();
    py::ssize_t n = w->GetBodyCount();
    if (states.ndim() != 2 || states.shape(0) != n || states.shape(1) != kStateColumns) {
        throw py::value_error("the states must have the shape (" + std::to_string(n) +
                              ", 6): x, y, angle, vx, vy, angular velocity per body, in body-list order");
    }
    core.RequireUnlocked("set_body_states");
    const float32* data = states.data();
    // Runs over the array as one flat sequence; dividing the index by the column count gives the
    // row, so element 13 is reported as row 2. The test sees the values after conversion to
    // float32, so a float64 of 1e300 has become infinity and is refused.
    for (py::ssize_t i = 0; i < n * kStateColumns; ++i) {
        if (!std::isfinite(data[i])) {
            throw py::value_error("state row " + std::to_string(i / kStateColumns) + " holds a NaN or infinity");
        }
    }
    core.Guarded([&] {
        const float32* p = data;
        // The row pointer advances together with the body, so row i goes to the i-th body of the
        // list, the same order in which BodyStates reads.
        for (pvBody* b = w->GetBodyList(); b; b = b->GetNext(), p += kStateColumns) {
            // Unchanged values are left alone: setting a transform recomputes the centre of
            // mass, which need not give back the same bits.
            const pvVec2& x = b->GetPosition();
            // The engine sets position and angle in one call, so a change in one of the three
            // numbers writes all three.
            if (!SameBits(x.x, p[0]) || !SameBits(x.y, p[1]) || !SameBits(b->GetAngle(), p[2])) {
                b->SetTransform(pvVec2(p[0], p[1]), p[2]);
            }
            const pvVec2& v = b->GetLinearVelocity();
            // The velocities are compared apart from the transform and from each other, so a
            // change of angular velocity alone does not write the linear one again.
            if (!SameBits(v.x, p[3]) || !SameBits(v.y, p[4])) b->SetLinearVelocity(pvVec2(p[3], p[4]));
            if (!SameBits(b->GetAngularVelocity(), p[5])) b->SetAngularVelocity(p[5]);
        }
    });
}

}  // namespace

// The bindings follow one pattern: handles coming in are unwrapped and checked with Live and
// CoreOf, changes to bodies and joints go through WorldCore for its lock rule, and engine pointers
// going out are wrapped by HandleOf or ContactOf.
void BindWorld(py::module_& m) {
    m.attr("RayHit") = RayHitType();
    // Asks the built-in filter directly, never the installed contact_filter, so a should_collide
    // callback can fall back on it without calling itself.
    m.def(
        "default_should_collide",
        [](const FixtureHandle& a, const FixtureHandle& b) { return pv_defaultFilter.ShouldCollide(Live(a), Live(b)); },
        py::arg("fixture_a"), py::arg("fixture_b"),
        "The engine's own filter rule: a shared non-zero group decides, else category and mask bits.");

    // A listener or a body's user data may refer back to the world, a cycle that reference counts
    // alone cannot free. GcSupport is there so that the collector can handle it, with WorldCore's
    // Traverse and Clear doing the work.
    py::class_<WorldCore>(m, "World", GcSupport<WorldCore>(), "A world of bodies, fixtures, joints and contacts.")
        .def(py::init([](const pvVec2& gravity) {
                 // Refused before a world exists: a NaN here would enter the velocity of the
                 // bodies at the first step.
                 RequireFinite(gravity, "gravity");
                 return std::make_unique<WorldCore>(std::make_unique<pvWorld>(gravity));
             }),
             py::arg("gravity"))
        .def(
            "step",
            [](WorldCore& c, float32 dt, int32 velocityIterations, int32 positionIterations) {
                // The time step is multiplied into velocities and positions, so a NaN or infinity
                // would spread through the bodies and could not be undone.
                RequireFinite(dt, "dt");
                c.Step(dt, velocityIterations, positionIterations);
            },
            py::arg("dt"), py::arg("velocity_iterations") = 8, py::arg("position_iterations") = 3,
            "Advances the world by dt seconds. Raises what a listener raised during the step.")
        .def(
            "create_body",
            [](WorldCore& c, const py::object& def, const py::kwargs& kwargs) {
                // Works on a copy of the definition, so the keywords never change the caller's
                // object: create_body(d, angle=1) leaves d.angle as it was, and d can serve for
                // many bodies. Without a definition the fields start from the defaults.
                py::object record = def.is_none() ? py::cast(BodyDefBox()) : py::cast(def.cast<BodyDefBox>());
                // Applied after the copy, so a keyword wins over the same field of the definition.
                ApplyKeywords(record, kwargs);
                const BodyDefBox& box = record.cast<const BodyDefBox&>();
                pvBody* b = c.CreateBody(ResolveBodyDef(box));
                py::object handle = c.HandleOf(b);
                // User data is kept in the cell and not in the handle, so it stays with the body
                // when Python drops the handle and asks for a new one later.
                c.CellOf(Kind::body, b)->userData = box.userData;
                return handle;
            },
            py::arg("body_def") = py::none(), "Adds a body from a BodyDef and/or keyword fields of one.")
        .def(
            "destroy_body", [](WorldCore& c, const BodyHandle& h) { c.DestroyBody(BodyOfThisWorld(c, h)); },
            py::arg("body"),
            "Destroys a body with its fixtures and joints; the destruction listener hears of those.")
        .def("create_joint", &CreateJointFrom, py::arg("joint_def"), "Adds a joint of the definition's kind.")
        .def(
            "destroy_joint",
            [](WorldCore& c, const JointHandle& h) {
                pvJoint* j = Live(h);
                // The same rule as in BodyOfThisWorld: Live has already refused a destroyed joint,
                // and a joint of another world must not reach this one's lists.
                if (&CoreOf(h) != &c) throw py::value_error("the joint belongs to another world");
                c.DestroyJoint(j);
            },
            py::arg("joint"), "Destroys a joint (and any gear joint coupling it, which is announced).")
        .def_property_readonly(
            "bodies", [](WorldCore& c) { return ListOf(c, c.world()->GetBodyList()); }, "The bodies, newest first.")
        .def_property_readonly(
            "joints", [](WorldCore& c) { return ListOf(c, c.world()->GetJointList()); }, "The joints, newest first.")
        .def_property_readonly(
            "contacts",
            [](WorldCore& c) {
                py::list out;
                // ListOf does not fit here because contacts have no cells. ContactOf makes a new
                // handle on each read, so two reads give different Python objects for the same
                // contact.
                for (pvContact* k = c.world()->GetContactList(); k; k = k->GetNext()) out.append(c.ContactOf(k));
                return out;
            },
            "The contacts, valid until the world steps or changes.")
        .def_property_readonly("body_count", [](WorldCore& c) { return c.world()->GetBodyCount(); })
        .def_property_readonly("joint_count", [](WorldCore& c) { return c.world()->GetJointCount(); })
        .def_property_readonly("contact_count", [](WorldCore& c) { return c.world()->GetContactCount(); })
        .def_property_readonly("proxy_count", [](WorldCore& c) { return c.world()->GetProxyCount(); })
        .def_property_readonly("tree_height", [](WorldCore& c) { return c.world()->GetTreeHeight(); })
        .def_property_readonly("tree_balance", [](WorldCore& c) { return c.world()->GetTreeBalance(); })
        .def_property_readonly("tree_quality", [](WorldCore& c) { return c.world()->GetTreeQuality(); })
        .def_property(
            "gravity", [](WorldCore& c) { return c.world()->GetGravity(); },
            [](WorldCore& c, const pvVec2& g) {
                // The same check as in the constructor, so that the setter cannot bring in what
                // the constructor refuses.
                RequireFinite(g, "gravity");
                c.world()->SetGravity(g);
            })
        .def_property(
            "allow_sleeping", [](WorldCore& c) { return c.world()->GetAllowSleeping(); },
            [](WorldCore& c, bool v) { c.world()->SetAllowSleeping(v); }, "Forbidding sleep wakes every body.")
        .def_property(
            "warm_starting", [](WorldCore& c) { return c.world()->GetWarmStarting(); },
            [](WorldCore& c, bool v) { c.world()->SetWarmStarting(v); })
        .def_property(
            "continuous_physics", [](WorldCore& c) { return c.world()->GetContinuousPhysics(); },
            [](WorldCore& c, bool v) { c.world()->SetContinuousPhysics(v); })
        .def_property(
            "sub_stepping", [](WorldCore& c) { return c.world()->GetSubStepping(); },
            [](WorldCore& c, bool v) { c.world()->SetSubStepping(v); })
        .def_property(
            "colored_solver", [](WorldCore& c) { return c.world()->GetSolverOrder() == pv_coloredOrder; },
            [](WorldCore& c, bool v) { c.world()->SetSolverOrder(v ? pv_coloredOrder : pv_sequentialOrder); },
            "Solve islands in colour order, contacts side by side in SIMD lanes (pvWorld::SetSolverOrder); "
            "off by default, the sequential order.")
        .def_property(
            "thread_count", [](WorldCore& c) { return c.world()->GetThreadCount(); },
            [](WorldCore& c, int32 n) { c.world()->SetThreadCount(n); },
            "Threads the step's parallel passes use (pvWorld::SetThreadCount), 1 by default; other "
            "values are clamped to 1 .. 64. The results are the same bits with any number.")
        .def_property(
            "auto_clear_forces", [](WorldCore& c) { return c.world()->GetAutoClearForces(); },
            [](WorldCore& c, bool v) { c.world()->SetAutoClearForces(v); })
        .def_property_readonly(
            "locked", [](WorldCore& c) { return c.Busy(); },
            "True during a step and while a callback runs: bodies, fixtures and joints cannot be made or "
            "destroyed then.")
        .def("clear_forces", [](WorldCore& c) { c.world()->ClearForces(); })
        .def_property_readonly(
            "profile", [](WorldCore& c) { return c.world()->GetProfile(); }, "Timings of the last step (ms).")
        .def(
            "dump",
            [](WorldCore& c) {
                // Checked before the redirect, so the LockedError is thrown while standard output
                // is still in its place.
                c.RequireUnlocked("dump");
                return CaptureStandardOutput([&] { c.world()->Dump(); });
            },
            "C++ source text that rebuilds the world.")
        .def(
            "set_contact_listener",
            [](WorldCore& c, py::object listener, py::object begin, py::object end, py::object pre, py::object post) {
                // A call replaces all four events at once. What is neither given by keyword nor
                // found on the listener is dropped, so a call without arguments removes the events
                // altogether.
                c.SetContactListener(std::move(listener), std::move(begin), std::move(end), std::move(pre),
                                     std::move(post));
            },
            py::arg("listener") = py::none(), py::kw_only(), py::arg("begin_contact") = py::none(),
            py::arg("end_contact") = py::none(), py::arg("pre_solve") = py::none(),
            py::arg("post_solve") = py::none(),
            "Installs contact events: an object with begin_contact(contact), end_contact(contact), "
            "pre_solve(contact, old_manifold) and/or post_solve(contact, impulse), or callables by keyword.")
        .def_property(
            "contact_listener", &WorldCore::contactListener,
            [](WorldCore& c, py::object l) { c.SetContactListener(std::move(l), py::none(), py::none(), py::none(), py::none()); })
        .def("set_contact_filter", &WorldCore::SetContactFilter, py::arg("filter"),
             "Installs an object with should_collide(fixture_a, fixture_b), or a callable; None restores the "
             "default rule.")
        .def_property("contact_filter", &WorldCore::contactFilter, &WorldCore::SetContactFilter)
        .def("set_destruction_listener", &WorldCore::SetDestructionListener, py::arg("listener"),
             "Installs an object with say_goodbye(joint_or_fixture), or a callable: told of the joints and "
             "fixtures the world destroys implicitly.")
        .def_property("destruction_listener", &WorldCore::destructionListener, &WorldCore::SetDestructionListener)
        .def(
            "query_aabb",
            [](WorldCore& c, const py::function& callback, const pvAABB& aabb) {
                QueryBridge bridge(c, callback);
                c.world()->QueryAABB(&bridge, aabb);
                // A Python error must not unwind through the engine's tree walk. The bridge ends
                // the query instead, and the kept error is raised here, after QueryAABB has
                // returned.
                c.RaisePending();
            },
            py::arg("callback"), py::arg("aabb"),
            "Calls callback(fixture) for each fixture whose broad-phase box overlaps; False stops.")
        .def(
            "query_aabb",
            [](WorldCore& c, const pvAABB& aabb) {
                // The overload without a callback. Python objects are made only after the query
                // has finished, so no Python code runs during the tree walk.
                QueryCollector collector;
                c.world()->QueryAABB(&collector, aabb);
                py::list out;
                for (pvFixture* f : collector.fixtures) out.append(c.HandleOf(f));
                return out;
            },
            py::arg("aabb"), "The fixtures whose broad-phase boxes overlap the box, each once.")
        .def(
            "ray_cast",
            [](WorldCore& c, const py::function& callback, const pvVec2& p1, const pvVec2& p2) {
                RequireFinite(p1, "point1");
                RequireFinite(p2, "point2");
                RayBridge bridge(c, callback);
                c.world()->RayCast(&bridge, p1, p2);
                // As in query_aabb, an error from the callback comes out only once the engine is
                // done with the ray.
                c.RaisePending();
            },
            py::arg("callback"), py::arg("point1"), py::arg("point2"),
            "Calls callback(fixture, point, normal, fraction) for the fixtures the segment crosses, in tree "
            "order; its result clips (fraction), ignores (-1), stops (0) or goes on (1 or None).")
        .def(
            "ray_cast_closest",
            [](WorldCore& c, const pvVec2& p1, const pvVec2& p2) -> py::object {
                RequireFinite(p1, "point1");
                RequireFinite(p2, "point2");
                ClosestHit closest;
                c.world()->RayCast(&closest, p1, p2);
                // A miss is an ordinary result and gives None, not an exception.
                if (!closest.found) return py::none();
                const Hit& h = closest.hit;
                return RayHit(c, h.fixture, h.point, h.normal, h.fraction);
            },
            py::arg("point1"), py::arg("point2"), "The closest RayHit along the segment, or None.")
        .def(
            "ray_cast_all",
            [](WorldCore& c, const pvVec2& p1, const pvVec2& p2) {
                RequireFinite(p1, "point1");
                RequireFinite(p2, "point2");
                AllHits all;
                c.world()->RayCast(&all, p1, p2);
                // A stable sort keeps hits with equal fractions in the order the tree gave them.
                // Hits reported at 0.8, 0.3 and 0.5 come out as 0.3, 0.5 and 0.8.
                std::stable_sort(all.hits.begin(), all.hits.end(),
                                 [](const Hit& a, const Hit& b) { return a.fraction < b.fraction; });
                py::list out;
                for (const Hit& h : all.hits) out.append(RayHit(c, h.fixture, h.point, h.normal, h.fraction));
                return out;
            },
            py::arg("point1"), py::arg("point2"), "Every RayHit along the segment, nearest first.")
        .def("body_states", &BodyStates, py::arg("out") = py::none(),
             "An (N, 6) float32 array: x, y, angle, vx, vy, angular velocity of every body in body-list order "
             "(newest first); out, if given, is filled instead.")
        .def("set_body_states", &SetBodyStates, py::arg("states"),
             "Writes back an (N, 6) array like body_states(): moves and sets the velocities of the bodies.")
        .def(
            "state_hash", [](WorldCore& c) { return StateHash(*c.world()); },
            "FNV-1a 64 over the bits of every body's position, angle and velocities, in body-list order.")
        .def("__repr__", [](WorldCore& c) {
            return "<pivex.World with " + std::to_string(c.world()->GetBodyCount()) + " bodies, " +
                   std::to_string(c.world()->GetJointCount()) + " joints>";
        });
}

}  // namespace pivex_py
