// Bodies and fixtures: their definition records and their handles.
#include "BindBody.h"

#include <cmath>

namespace pivex_py {

namespace {

// Exposes bodies and fixtures to Python in two halves: plain records that describe a new object,
// and handles that act on an engine object already in a world. Keyword arguments are written onto
// a record through its property setters; ResolveBodyDef and create_fixture then test its numbers
// and produce an engine definition. Handle methods reach the engine object through Live and its
// world through CoreOf, so a handle can outlive its object. User data sits in the handle's cell,
// not in the engine. Setting the type, transform, active flag or mass data and creating a fixture
// ask RequireUnlocked before the engine is changed.
pvBodyType BodyTypeFrom(const py::handle& value) {
    // A string is matched by name; any other value, None included, goes on to the cast at the end.
    if (py::isinstance<py::str>(value)) {
        std::string name = py::str(value);
        // The match is exact and case-sensitive: 'static' gives pv_staticBody, while 'Static' ends
        // in the ValueError.
        if (name == "static") return pv_staticBody;
        if (name == "kinematic") return pv_kinematicBody;
        if (name == "dynamic") return pv_dynamicBody;
        throw py::value_error("a body type is 'static', 'kinematic' or 'dynamic', not '" + name + "'");
    }
    // The cast throws when the value cannot be converted, so a wrong object is an error and does
    // not become a default type.
    return value.cast<pvBodyType>();
}

// A finite vector argument of a body operation.
pvVec2 Finite(const pvVec2& v, const char* what) {
    // Throws before returning, so the check can stand inside an argument list: the engine function
    // is not entered when a component is NaN or infinite.
    RequireFinite(v, what);
    return v;
}

// The scalar form, for angles, damping and the like. It hands back its input unchanged: 0.5 comes
// out as 0.5, while NaN ends in an exception.
float32 Finite(float32 v, const char* what) {
    RequireFinite(v, what);
    return v;
}

// Collects a handle for each object of an engine linked list. It follows GetNext from first until
// null, so a null first gives an empty list, and the Python order is the engine's list order. The
// result is a snapshot that later changes to the body do not alter.
template <class T>
py::list ListOf(WorldCore& core, T* first) {
    py::list out;
    for (T* o = first; o; o = o->GetNext()) out.append(core.HandleOf(o));
    return out;
}

// The names match those BodyTypeFrom accepts, so the word that __repr__ prints can be given back
// as a type.
const char* TypeName(pvBodyType t) {
    switch (t) {
        case pv_staticBody:
            return "static";
        case pv_kinematicBody:
            return "kinematic";
        // Covers pv_dynamicBody and makes the function return a string for whatever value arrives.
        default:
            return "dynamic";
    }
}

// Builds the fixture definition from the forms create_fixture takes.
FixtureDefBox FixtureDefFrom(const py::object& arg, const py::object& density, const py::kwargs& kwargs) {
    // The record is kept as a Python object so that later writes go through FixtureDef's property
    // setters. They come in the order argument, density, keywords:
    // create_fixture(FixtureDef(density=1, friction=0.2), 3, friction=0.5) ends with density 3 and
    // friction 0.5.
    py::object record;
    if (py::isinstance<FixtureDefBox>(arg)) {
        // The cast copies the record and py::cast wraps the copy in a new Python object, so the
        // density and keywords applied below do not change the caller's FixtureDef. The copy still
        // refers to the same shape and user data objects.
        record = py::cast(arg.cast<FixtureDefBox>());
    } else {
        // No definition was given, so start from the defaults. With arg None the shape stays None
        // unless a keyword names one.
        record = py::cast(FixtureDefBox());
        if (!arg.is_none()) {
            if (!py::isinstance<pvShape>(arg)) {
                throw py::type_error("create_fixture takes a FixtureDef, or a shape and a density");
            }
            record.attr("shape") = arg;
        }
    }
    // create_fixture has density as a parameter of its own, so a density keyword lands here and
    // not in kwargs. None means not given and leaves the record's value; 0 is a given value and is
    // written.
    if (!density.is_none()) record.attr("density") = density;
    ApplyKeywords(record, kwargs);
    return record.cast<FixtureDefBox>();
}

}  // namespace

// Tests the floating-point fields and returns a copy of the engine record. The BodyDef setters
// store numbers untested, so BodyDef(angle=float('nan')) succeeds and the error comes from here,
// naming the first bad field in the order below. The box's userData is not part of the result; a
// caller has to take it from the box.
pvBodyDef ResolveBodyDef(const BodyDefBox& box) {
    const pvBodyDef& d = box.def;
    RequireFinite(d.position, "position");
    RequireFinite(d.angle, "angle");
    RequireFinite(d.linearVelocity, "linear_velocity");
    RequireFinite(d.angularVelocity, "angular_velocity");
    RequireFinite(d.linearDamping, "linear_damping");
    RequireFinite(d.angularDamping, "angular_damping");
    RequireFinite(d.gravityScale, "gravity_scale");
    return d;
}

// Registers two records, which hold values of their own, and two handles, which hold a cell. A
// null object pointer in that cell marks a destroyed object.
void BindBody(py::module_& m) {
    py::class_<BodyDefBox>(m, "BodyDef", "What a new body starts with; keyword arguments set the fields.")
        .def(py::init([](const py::kwargs& kwargs) {
            // Keywords are applied to a Python record so that they run through the same setters as
            // attribute assignment: BodyDef(type='static') uses the string form of BodyTypeFrom.
            // The factory returns a copy, and if a keyword fails no BodyDef comes into being.
            py::object record = py::cast(BodyDefBox());
            ApplyKeywords(record, kwargs);
            return record.cast<BodyDefBox>();
        }))
        .def_property(
            "type", [](const BodyDefBox& b) { return b.def.type; },
            [](BodyDefBox& b, const py::object& v) { b.def.type = BodyTypeFrom(v); },
            "BodyType, or 'static', 'kinematic', 'dynamic'.")
        .def_property(
            "position", [](const BodyDefBox& b) { return b.def.position; },
            [](BodyDefBox& b, const pvVec2& v) { b.def.position = v; }, "World position of the body origin (m).")
        .def_property(
            "angle", [](const BodyDefBox& b) { return b.def.angle; }, [](BodyDefBox& b, float32 v) { b.def.angle = v; })
        .def_property(
            "linear_velocity", [](const BodyDefBox& b) { return b.def.linearVelocity; },
            [](BodyDefBox& b, const pvVec2& v) { b.def.linearVelocity = v; })
        .def_property(
            "angular_velocity", [](const BodyDefBox& b) { return b.def.angularVelocity; },
            [](BodyDefBox& b, float32 v) { b.def.angularVelocity = v; })
        .def_property(
            "linear_damping", [](const BodyDefBox& b) { return b.def.linearDamping; },
            [](BodyDefBox& b, float32 v) { b.def.linearDamping = v; })
        .def_property(
            "angular_damping", [](const BodyDefBox& b) { return b.def.angularDamping; },
            [](BodyDefBox& b, float32 v) { b.def.angularDamping = v; })
        .def_property(
            "allow_sleep", [](const BodyDefBox& b) { return b.def.allowSleep; },
            [](BodyDefBox& b, bool v) { b.def.allowSleep = v; })
        .def_property(
            "awake", [](const BodyDefBox& b) { return b.def.awake; }, [](BodyDefBox& b, bool v) { b.def.awake = v; })
        .def_property(
            "fixed_rotation", [](const BodyDefBox& b) { return b.def.fixedRotation; },
            [](BodyDefBox& b, bool v) { b.def.fixedRotation = v; })
        .def_property(
            "bullet", [](const BodyDefBox& b) { return b.def.bullet; }, [](BodyDefBox& b, bool v) { b.def.bullet = v; })
        .def_property(
            "active", [](const BodyDefBox& b) { return b.def.active; }, [](BodyDefBox& b, bool v) { b.def.active = v; })
        .def_property(
            "gravity_scale", [](const BodyDefBox& b) { return b.def.gravityScale; },
            [](BodyDefBox& b, float32 v) { b.def.gravityScale = v; })
        .def_readwrite("user_data", &BodyDefBox::userData, "Any Python object; the body's user_data starts with it.");

    py::class_<FixtureDefBox>(m, "FixtureDef", "What a new fixture is made of; keyword arguments set the fields.")
            .def(py::init([](const py::kwargs& kwargs) {
                // Built in the same way as BodyDef, so FixtureDef(shape=x) meets the type test in
                // the shape setter below.
                py::object record = py::cast(FixtureDefBox());
                ApplyKeywords(record, kwargs);
                return record.cast<FixtureDefBox>();
            }))
            .def_property(
                "shape", [](const FixtureDefBox& f) { return f.shape; },
                [](FixtureDefBox& f, const py::object& s) {
                    // None is let through so that a shape can be cleared or set later;
                    // create_fixture is where a shape becomes mandatory.
                    if (!s.is_none() && !py::isinstance<pvShape>(s)) throw py::type_error("shape must be a Shape");
                    // Keeps a reference to the Python object, not a copy. A change made to the
                    // shape before create_fixture therefore counts, and the shape lives at least
                    // as long as the record refers to it.
                    f.shape = s;
                },
                "The shape; the fixture keeps a copy of it.")
            .def_property(
                "friction", [](const FixtureDefBox& f) { return f.def.friction; },
                [](FixtureDefBox& f, float32 v) { f.def.friction = v; })
            .def_property(
                "restitution", [](const FixtureDefBox& f) { return f.def.restitution; },
                [](FixtureDefBox& f, float32 v) { f.def.restitution = v; })
            .def_property(
                "density", [](const FixtureDefBox& f) { return f.def.density; },
                [](FixtureDefBox& f, float32 v) { f.def.density = v; }, "Mass per area (kg/m^2).")
            .def_property(
                "is_sensor", [](const FixtureDefBox& f) { return f.def.isSensor; },
                [](FixtureDefBox& f, bool v) { f.def.isSensor = v; })
            .def_property(
                "filter", [](const FixtureDefBox& f) { return f.def.filter; },
                [](FixtureDefBox& f, const pvFilter& v) { f.def.filter = v; })
            .def_readwrite("user_data", &FixtureDefBox::userData);

    // The methods start from Live(h), except alive and __repr__, which read the cell directly and
    // so also answer for a destroyed body. They take the handle as const because they change the
    // engine object or the cell behind it, not the handle.
    py::class_<BodyHandle>(m, "Body", GcSupport<BodyHandle>(), "A rigid body of a world; made by World.create_body.")
        .def_property_readonly(
            "alive", [](const BodyHandle& h) { return h.cell->object != nullptr; }, "False once the world destroyed it.")
        .def_property_readonly("world", [](const BodyHandle& h) {
            // Called for its check; the pointer is not needed. Without it, a handle to a destroyed
            // body would still give out its world.
            Live(h);
            return h.world;
        })
        .def_property(
            "type", [](const BodyHandle& h) { return Live(h)->GetType(); },
            [](const BodyHandle& h, const py::object& v) {
                // The new type is worked out before the world is asked whether it is unlocked, so
                // an unknown name is reported as such even while the world is locked. The body is
                // changed last.
                pvBody* b = Live(h);
                pvBodyType t = BodyTypeFrom(v);
                WorldCore& core = CoreOf(h);
                core.RequireUnlocked("setting a body's type");
                core.Guarded([&] { b->SetType(t); });
            })
        .def(
            "set_transform",
            [](const BodyHandle& h, const pvVec2& p, float32 angle) {
                // Both values are tested before anything moves: a good position with a NaN angle
                // leaves the body where it was.
                pvBody* b = Live(h);
                Finite(p, "position");
                Finite(angle, "angle");
                WorldCore& core = CoreOf(h);
                core.RequireUnlocked("set_transform");
                core.Guarded([&] { b->SetTransform(p, angle); });
            },
            py::arg("position"), py::arg("angle"), "Moves the body origin and sets the angle at once.")
        .def_property_readonly("transform", [](const BodyHandle& h) { return Live(h)->GetTransform(); })
        .def_property_readonly(
            "position", [](const BodyHandle& h) { return Live(h)->GetPosition(); }, "World position of the origin.")
        .def_property_readonly("angle", [](const BodyHandle& h) { return Live(h)->GetAngle(); })
        .def_property_readonly("world_center", [](const BodyHandle& h) { return Live(h)->GetWorldCenter(); })
        .def_property_readonly("local_center", [](const BodyHandle& h) { return Live(h)->GetLocalCenter(); })
        .def_property(
            "linear_velocity", [](const BodyHandle& h) { return Live(h)->GetLinearVelocity(); },
            [](const BodyHandle& h, const pvVec2& v) { Live(h)->SetLinearVelocity(Finite(v, "linear_velocity")); },
            "Velocity of the centre of mass (m/s).")
        .def_property(
            "angular_velocity", [](const BodyHandle& h) { return Live(h)->GetAngularVelocity(); },
            [](const BodyHandle& h, float32 w) { Live(h)->SetAngularVelocity(Finite(w, "angular_velocity")); })
        .def(
            "apply_force",
            [](const BodyHandle& h, const pvVec2& f, const pvVec2& p) {
                // Live(h) is evaluated before the arguments, so a destroyed body is reported ahead
                // of a bad number. Both arguments are tested before ApplyForce runs, but in no
                // fixed order, so with two bad values either name may appear.
                Live(h)->ApplyForce(Finite(f, "force"), Finite(p, "point"));
            },
            py::arg("force"), py::arg("point"), "A force (N) at a world point, for the next step.")
        .def(
            "apply_torque", [](const BodyHandle& h, float32 t) { Live(h)->ApplyTorque(Finite(t, "torque")); },
            py::arg("torque"))
        .def(
            "apply_linear_impulse",
            [](const BodyHandle& h, const pvVec2& i, const pvVec2& p) {
                // The impulse acts on the velocity at once, so a NaN let through here would carry
                // over into the body's position at the next step.
                Live(h)->ApplyLinearImpulse(Finite(i, "impulse"), Finite(p, "point"));
            },
            py::arg("impulse"), py::arg("point"), "An impulse (N s) at a world point; changes the velocity at once.")
        .def(
            "apply_angular_impulse",
            [](const BodyHandle& h, float32 i) { Live(h)->ApplyAngularImpulse(Finite(i, "impulse")); },
            py::arg("impulse"))
        .def_property_readonly("mass", [](const BodyHandle& h) { return Live(h)->GetMass(); })
        .def_property_readonly(
            "inertia", [](const BodyHandle& h) { return Live(h)->GetInertia(); },
            "Rotational inertia about the body origin.")
        .def_property(
            "mass_data",
            [](const BodyHandle& h) {
                // The local record is returned by value, so Python gets a detached copy:
                // body.mass_data.mass = 2 changes that copy and leaves the body alone. The record
                // has to be assigned back to take effect.
                pvMassData d;
                Live(h)->GetMassData(&d);
                return d;
            },
            [](const BodyHandle& h, const pvMassData& d) {
                // The three fields are tested before the body changes, and for being finite alone:
                // a mass of 0 passes these tests and is left to the engine.
                pvBody* b = Live(h);
                Finite(d.mass, "mass");
                Finite(d.center, "center");
                Finite(d.I, "I");
                CoreOf(h).RequireUnlocked("setting mass_data");
                b->SetMassData(&d);
            },
            "Setting it overrides the fixtures' mass (dynamic bodies only; mass <= 0 becomes 1).")
        .def(
            "reset_mass_data", [](const BodyHandle& h) { Live(h)->ResetMassData(); },
            "Recomputes the mass from the fixtures' densities.")
        .def(
            "get_world_point", [](const BodyHandle& h, const pvVec2& p) { return Live(h)->GetWorldPoint(p); },
            py::arg("local_point"))
        .def(
            "get_world_vector", [](const BodyHandle& h, const pvVec2& v) { return Live(h)->GetWorldVector(v); },
            py::arg("local_vector"))
        .def(
            "get_local_point", [](const BodyHandle& h, const pvVec2& p) { return Live(h)->GetLocalPoint(p); },
            py::arg("world_point"))
        .def(
            "get_local_vector", [](const BodyHandle& h, const pvVec2& v) { return Live(h)->GetLocalVector(v); },
            py::arg("world_vector"))
        .def(
            "get_linear_velocity_from_world_point",
            [](const BodyHandle& h, const pvVec2& p) { return Live(h)->GetLinearVelocityFromWorldPoint(p); },
            py::arg("world_point"))
        .def(
            "get_linear_velocity_from_local_point",
            [](const BodyHandle& h, const pvVec2& p) { return Live(h)->GetLinearVelocityFromLocalPoint(p); },
            py::arg("local_point"))
        .def_property(
            "linear_damping", [](const BodyHandle& h) { return Live(h)->GetLinearDamping(); },
            [](const BodyHandle& h, float32 v) { Live(h)->SetLinearDamping(Finite(v, "linear_damping")); })
        .def_property(
            "angular_damping", [](const BodyHandle& h) { return Live(h)->GetAngularDamping(); },
            [](const BodyHandle& h, float32 v) { Live(h)->SetAngularDamping(Finite(v, "angular_damping")); })
        .def_property(
            "gravity_scale", [](const BodyHandle& h) { return Live(h)->GetGravityScale(); },
            [](const BodyHandle& h, float32 v) { Live(h)->SetGravityScale(Finite(v, "gravity_scale")); })
        .def_property(
            "bullet", [](const BodyHandle& h) { return Live(h)->IsBullet(); },
            [](const BodyHandle& h, bool v) { Live(h)->SetBullet(v); },
            "Continuous collision also against other dynamic bodies.")
        .def_property(
            "sleeping_allowed", [](const BodyHandle& h) { return Live(h)->IsSleepingAllowed(); },
            [](const BodyHandle& h, bool v) { Live(h)->SetSleepingAllowed(v); })
        .def_property(
            "awake", [](const BodyHandle& h) { return Live(h)->IsAwake(); },
            [](const BodyHandle& h, bool v) { Live(h)->SetAwake(v); },
            "Setting it False puts the body to sleep and stops it.")
        .def_property(
            "active", [](const BodyHandle& h) { return Live(h)->IsActive(); },
            [](const BodyHandle& h, bool v) {
                // Unlike awake, this setter asks for an unlocked world, and it runs the change
                // through Guarded as the type setter and set_transform do.
                pvBody* b = Live(h);
                WorldCore& core = CoreOf(h);
                core.RequireUnlocked("setting a body's active flag");
                core.Guarded([&] { b->SetActive(v); });
            },
            "An inactive body has no contacts and is not simulated.")
        .def_property(
            "fixed_rotation", [](const BodyHandle& h) { return Live(h)->IsFixedRotation(); },
            [](const BodyHandle& h, bool v) { Live(h)->SetFixedRotation(v); })
        .def_property(
            "user_data",
            [](const BodyHandle& h) {
                // The cell still exists after the body is gone, so without this check the user
                // data of a destroyed body would stay readable.
                Live(h);
                return h.cell->userData;
            },
            [](const BodyHandle& h, py::object v) {
                // The check comes before the write so that nothing is attached to a destroyed
                // body. The move hands over the argument's reference, and the assignment releases
                // the object stored before.
                Live(h);
                h.cell->userData = std::move(v);
            })
        .def(
            "create_fixture",
            [](const BodyHandle& h, const py::object& arg, const py::object& density,
                             const py::kwargs& kwargs) {
                // A destroyed body and then a locked world are refused before the arguments are
                // looked at.
                pvBody* b = Live(h);
                WorldCore& core = CoreOf(h);
                core.RequireUnlocked("create_fixture");
                // A private copy that lives until the lambda ends. It holds the reference to the
                // Python shape that the engine definition below points into.
                FixtureDefBox box = FixtureDefFrom(arg, density, kwargs);
                // Reached by create_fixture() without arguments and by a FixtureDef whose shape
                // was left at None.
                if (box.shape.is_none()) throw py::value_error("a fixture needs a shape");
                const pvShape& shape = box.shape.cast<const pvShape&>();
                RequireUsableShape(shape);
                // FixtureDef's setters store these three numbers untested, so this is where NaN
                // and infinity are refused.
                RequireFinite(box.def.density, "density");
                RequireFinite(box.def.friction, "friction");
                RequireFinite(box.def.restitution, "restitution");
                pvFixtureDef def = box.def;
                // A raw pointer to the C++ shape inside box.shape. It has to stay valid for the
                // CreateFixture call, since the fixture keeps its own copy, and box outlives that
                // call.
                def.shape = &shape;
                // The engine's slot is passed as null; the Python object goes into the fixture's
                // cell after creation, where the user_data property reads it.
                def.userData = nullptr;
                pvFixture* f = core.CreateFixture(b, def);
                py::object handle = core.HandleOf(f);
                core.CellOf(Kind::fixture, f)->userData = box.userData;
                return handle;
            },
            py::arg("fixture_def") = py::none(), py::arg("density") = py::none(),
            "Adds a fixture: create_fixture(FixtureDef), create_fixture(shape, density) or keyword fields.")
        .def(
            "destroy_fixture",
            [](const BodyHandle& h, const FixtureHandle& fh) {
                pvBody* b = Live(h);
                pvFixture* f = Live(fh);
                // Body and fixture are passed on as a pair, so they must belong together. Given
                // body a and a fixture of body b, this raises ValueError and destroys nothing.
                if (f->GetBody() != b) throw py::value_error("the fixture belongs to another body");
                CoreOf(h).DestroyFixture(b, f);
            },
            py::arg("fixture"), "Destroys one of this body's fixtures (the destruction listener is not told).")
        .def_property_readonly(
            "fixtures", [](const BodyHandle& h) { pvBody* b = Live(h);
                // Runs after the Live call in the statement before, so the handle is checked
                // before its world is used.
                return ListOf(CoreOf(h), b->GetFixtureList()); },
            "The body's fixtures, newest first.")
        .def_property_readonly(
            "joints",
            [](const BodyHandle& h) {
                // The list holds edges, not joints: e->next follows this body's chain and e->joint
                // is the joint itself. A body without joints has a null head and gives an empty
                // list.
                pvBody* b = Live(h);
                WorldCore& core = CoreOf(h);
                py::list out;
                for (pvJointEdge* e = b->GetJointList(); e; e = e->next) out.append(core.HandleOf(e->joint));
                return out;
            },
            "The joints attached to the body, newest first.")
        .def_property_readonly(
            "contacts",
            [](const BodyHandle& h) {
                // Contacts go through ContactOf and not HandleOf: a contact handle carries an
                // epoch and expires, whereas body, fixture and joint handles follow their object
                // through a cell.
                pvBody* b = Live(h);
                WorldCore& core = CoreOf(h);
                py::list out;
                for (pvContactEdge* e = b->GetContactList(); e; e = e->next) out.append(core.ContactOf(e->contact));
                return out;
            },
            "The body's contacts (touching or not), valid until the world steps or changes.")
        .def("__repr__", [](const BodyHandle& h) -> std::string {
            // Reads the cell without Live, so printing a destroyed body gives this text and not an
            // exception.
            if (h.cell->object == nullptr) return "<pivex.Body (destroyed)>";
            pvBody* b = static_cast<pvBody*>(h.cell->object);
            // The position is shown by the vector's own repr, after the type name that TypeName
            // gives.
            return std::string("<pivex.Body ") + TypeName(b->GetType()) + " at " +
                   std::string(py::repr(py::cast(b->GetPosition()))) + ">";
        });

    // Follows the scheme of Body: alive and __repr__ read the cell, the rest goes through Live.
    // The density, friction and restitution setters test for finite values, as create_fixture does
    // for the initial ones.
    py::class_<FixtureHandle>(m, "Fixture", GcSupport<FixtureHandle>(),
                              "A shape attached to a body; made by Body.create_fixture.")
        .def_property_readonly("alive", [](const FixtureHandle& h) { return h.cell->object != nullptr; })
        .def_property_readonly("type", [](const FixtureHandle& h) { return Live(h)->GetType(); })
        .def_property_readonly(
            "shape", [](const FixtureHandle& h) { return CopyOfShape(*Live(h)->GetShape()); },
            "A copy of the fixture's shape.")
        .def_property_readonly("body", [](const FixtureHandle& h) { auto* o = Live(h);
            // Live has a statement of its own because, in a single expression, CoreOf(h) would be
            // evaluated before the check.
            return CoreOf(h).HandleOf(o->GetBody()); })
        .def_property(
            "sensor", [](const FixtureHandle& h) { return Live(h)->IsSensor(); },
            [](const FixtureHandle& h, bool v) { Live(h)->SetSensor(v); })
        .def_property(
            "filter_data", [](const FixtureHandle& h) { return Live(h)->GetFilterData(); },
            [](const FixtureHandle& h, const pvFilter& f) { Live(h)->SetFilterData(f); },
            "Setting it re-filters the fixture's contacts at the next step.")
        .def("refilter", [](const FixtureHandle& h) { Live(h)->Refilter(); })
        .def_property(
            "density", [](const FixtureHandle& h) { return Live(h)->GetDensity(); },
            [](const FixtureHandle& h, float32 v) { Live(h)->SetDensity(Finite(v, "density")); },
            "Takes effect with the body's reset_mass_data().")
        .def_property(
            "friction", [](const FixtureHandle& h) { return Live(h)->GetFriction(); },
            [](const FixtureHandle& h, float32 v) { Live(h)->SetFriction(Finite(v, "friction")); })
        .def_property(
            "restitution", [](const FixtureHandle& h) { return Live(h)->GetRestitution(); },
            [](const FixtureHandle& h, float32 v) { Live(h)->SetRestitution(Finite(v, "restitution")); })
        .def_property(
            "user_data",
            [](const FixtureHandle& h) {
                // As for a body, the check keeps the cell's user data from being read after the
                // fixture is destroyed.
                Live(h);
                return h.cell->userData;
            },
            [](const FixtureHandle& h, py::object v) {
                Live(h);
                h.cell->userData = std::move(v);
            })
        .def(
            "test_point", [](const FixtureHandle& h, const pvVec2& p) { return Live(h)->TestPoint(p); },
            py::arg("point"), "True when the world point is inside the shape.")
        .def(
            "ray_cast",
            [](const FixtureHandle& h, const pvRayCastInput& input, int32 child) -> py::object {
                pvFixture* f = Live(h);
                // For a shape with 3 children, 0, 1 and 2 pass, while 3 and -1 raise IndexError:
                // negative indices do not count from the end.
                if (child < 0 || child >= f->GetShape()->GetChildCount()) throw py::index_error("child index out of range");
                pvRayCastOutput out;
                // On a miss out may be left unfilled and must not be read, so None is returned in
                // its place.
                if (!f->RayCast(&out, input, child)) return py::none();
                return py::cast(out);
            },
            py::arg("input"), py::arg("child_index") = 0, "The hit of a world ray with one child, or None.")
        .def(
            "get_aabb",
            [](const FixtureHandle& h, int32 child) {
                pvFixture* f = Live(h);
                // Tested before the index, because for an inactive body no child index could be
                // answered.
                if (!f->GetBody()->IsActive()) throw py::value_error("an inactive body's fixtures have no boxes");
                if (child < 0 || child >= f->GetShape()->GetChildCount()) throw py::index_error("child index out of range");
                // Returned by value: the box is a snapshot and does not follow the body.
                return f->GetAABB(child);
            },
            py::arg("child_index") = 0, "The box the broad-phase holds for one child.")
        .def_property_readonly("mass_data",
                               [](const FixtureHandle& h) {
                                   // A fresh copy on each read and without a setter; density is
                                   // the property to change instead.
                                   pvMassData d;
                                   Live(h)->GetMassData(&d);
                                   return d;
                               })
        .def("__repr__", [](const FixtureHandle& h) -> std::string {
            // As for Body, a destroyed fixture is described, not refused.
            if (h.cell->object == nullptr) return "<pivex.Fixture (destroyed)>";
            // The type is converted to its Python object first, so the text is what Python's str
            // gives for it.
            return "<pivex.Fixture " +
                   std::string(py::str(py::cast(static_cast<pvFixture*>(h.cell->object)->GetType()))) + ">";
        });
}

}  // namespace pivex_py
