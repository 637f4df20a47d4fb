// The bookkeeping behind the Python handles: cells, destruction, the lock rule and the
// bridges that turn engine callbacks into calls of Python callables.
#include "WorldCore.h"

#include <cmath>

namespace pivex_py {

namespace {

// Indexed by the value of Kind, so the order of the texts must follow that of the enumerators.
const char* const kDestroyed[] = {"this body was destroyed", "this fixture was destroyed",
                                  "this joint was destroyed"};

// A handle shares its cell with the core's table, and MarkDestroyed clears the pointer in the
// cell. A handle kept after its object's end therefore finds null here and raises, where a stored
// pointer would lead into freed memory.
void* LiveObject(const Handle& h, Kind kind) {
    if (h.cell->object == nullptr) throw DestroyedError(kDestroyed[static_cast<int>(kind)]);
    return h.cell->object;
}

// The method of a listener object that handles one event, or None when the object has no
// such method or only inherits the do-nothing one of the pivex base class.
py::object EventMethod(const py::object& listener, const char* baseName, const char* name) {
    if (!py::hasattr(listener, name)) return py::none();
    // Imported when a listener is set, not when the extension loads: pivex itself imports this
    // module, so importing it while loading would run in a circle.
    py::object base = py::module_::import("pivex").attr(baseName);
    if (py::isinstance(listener, base)) {
        // Looked up on the type, because a lookup on the instance makes a new bound method each
        // time, which would never be the same object as the base class's function.
        py::object own = py::type::of(listener).attr(name);
        if (own.is(base.attr(name))) return py::none();
    }
    py::object method = listener.attr(name);
    // Checked at installation, so the mistake shows where the listener is set and not in the
    // middle of a later step.
    if (!PyCallable_Check(method.ptr())) {
        throw py::type_error(std::string("the listener's ") + name + " is not callable");
    }
    return method;
}

// The one method a filter or destruction listener object is called through, or the object
// itself when it is a plain callable; None for None and for the pivex base class's method.
py::object ListenerMethod(const py::object& listener, const char* baseName, const char* name, const char* usage) {
    if (listener.is_none()) return py::none();
    // The named method comes before the object's own call operator, so a callable object that also
    // has should_collide is used through should_collide.
    if (py::hasattr(listener, name)) return EventMethod(listener, baseName, name);
    if (PyCallable_Check(listener.ptr())) return listener;
    throw py::type_error(usage);
}

// Hands None through unchanged, which callers read as "no handler"; name serves only the error
// text.
py::object CallableOrNone(const py::object& fn, const char* name) {
    if (fn.is_none()) return fn;
    if (!PyCallable_Check(fn.ptr())) throw py::type_error(std::string(name) + " must be callable or None");
    return fn;
}

}  // namespace

// The cells store void pointers, so the cast is right only while the kind matches the handle type.
// A new handle type needs its own overload that keeps this pairing.
pvBody* Live(const BodyHandle& h) { return static_cast<pvBody*>(LiveObject(h, Kind::body)); }
pvFixture* Live(const FixtureHandle& h) { return static_cast<pvFixture*>(LiveObject(h, Kind::fixture)); }
pvJoint* Live(const JointHandle& h) { return static_cast<pvJoint*>(LiveObject(h, Kind::joint)); }

pvContact* Live(const ContactHandle& h) {
    // Contacts have no cells; a handle instead carries the epoch in which it was made and is good
    // only while the core is still in it. The world reference is tested first, because without it
    // the core pointer may not be followed.
    if (!h.world || h.core->ContactEpoch() != h.epoch) {
        throw DestroyedError(
            "this contact is no longer valid: a contact handed to a callback lives until the callback "
            "returns, one from a contact list until the world steps or changes");
    }
    return h.contact;
}

WorldCore& CoreOf(const Handle& h) {
    // Cleared by MarkDestroyed when the object goes and by the destructor when the whole world
    // goes, so both cases end here.
    if (h.cell->core == nullptr) {
        throw DestroyedError("this object was destroyed");
    }
    return *h.cell->core;
}

WorldCore::WorldCore(std::unique_ptr<pvWorld> world) : m_world(std::move(world)) {
    // Always installed: the cells must hear of every implicit destruction.
    m_world->SetDestructionListener(this);
}

WorldCore::~WorldCore() {
    // Python handles share these cells and can outlast this object. Clearing both pointers makes
    // such a handle raise DestroyedError instead of reaching into a deleted world.
    for (auto& cells : m_cells) {
        for (auto& entry : cells) {
            entry.second->object = nullptr;
            entry.second->core = nullptr;
            entry.second->userData = py::object();
        }
    }
    // Destroyed here and not with the members, since the engine world holds a pointer to this
    // object as its listener and should go while the rest still exists.
    m_world.reset();
}

// Each body, fixture, joint and contact handle holds this reference, which keeps the world alive
// for as long as a handle exists. It must not be called before the Python object for this core
// exists, as the cast would then make a second wrapper.
py::object WorldCore::Self() {
    if (m_self == nullptr) {
        // The world's own Python object, found by pybind11's instance table.
        py::object self = py::cast(this, py::return_value_policy::reference);
        // Kept without a count of its own: a counted reference to itself would keep the world
        // alive for ever.
        m_self = self.ptr();
    }
    return py::reinterpret_borrow<py::object>(m_self);
}

// Finds the cell of an engine object or makes it on first use. The key is the address, which the
// engine may give to a new object later, so a destroyed object's entry has to be erased or the new
// object would inherit its user data.
const CellPtr& WorldCore::CellOf(Kind kind, void* object) {
    CellPtr& cell = m_cells[static_cast<int>(kind)][object];
    if (!cell) {
        cell = std::make_shared<Cell>();
        cell->object = object;
        cell->core = this;
        cell->userData = py::none();
    }
    return cell;
}

py::object WorldCore::HandleOf(pvBody* body) {
    if (body == nullptr) return py::none();
    const CellPtr& cell = CellOf(Kind::body, body);
    // While a handle lives, the same Python object is returned, so two lookups of one body compare
    // equal with "is".
    if (cell->handle) return py::reinterpret_borrow<py::object>(cell->handle);
    py::object h = py::cast(new BodyHandle(cell, Self()), py::return_value_policy::take_ownership);
    // Stored without raising the count, so the cell does not keep the handle alive.
    cell->handle = h.ptr();
    return h;
}

py::object WorldCore::HandleOf(pvFixture* fixture) {
    if (fixture == nullptr) return py::none();
    const CellPtr& cell = CellOf(Kind::fixture, fixture);
    if (cell->handle) return py::reinterpret_borrow<py::object>(cell->handle);
    py::object h = py::cast(new FixtureHandle(cell, Self()), py::return_value_policy::take_ownership);
    cell->handle = h.ptr();
    return h;
}

py::object WorldCore::HandleOf(pvJoint* joint) {
    if (joint == nullptr) return py::none();
    const CellPtr& cell = CellOf(Kind::joint, joint);
    if (cell->handle) return py::reinterpret_borrow<py::object>(cell->handle);
    // The joint type picks the Python class, so a joint arrives with the properties of its own
    // kind and not as a general joint.
    py::object h = MakeJointHandle(joint->GetType(), cell, Self());
    cell->handle = h.ptr();
    return h;
}

// Makes a new handle stamped with the current epoch. Live refuses it as soon as the epoch has
// moved on.
py::object WorldCore::ContactOf(pvContact* contact) {
    if (contact == nullptr) return py::none();
    return py::cast(ContactHandle{this, Self(), contact, m_contactEpoch});
}

// Cuts existing handles off from an object that is going or already gone; the pointer is used only
// as a key and never followed. An object that never had a cell is skipped, as nothing in Python
// can refer to it.
void WorldCore::MarkDestroyed(Kind kind, void* object) {
    auto& cells = m_cells[static_cast<int>(kind)];
    auto it = cells.find(object);
    if (it == cells.end()) return;
    it->second->object = nullptr;
    it->second->core = nullptr;
    // The user data is released with the object, even when a handle to it lives on.
    it->second->userData = py::object();
    cells.erase(it);
}

// Called before anything is changed, so a refused call has no effect. The text given in what opens
// the message and names the call that was refused.
void WorldCore::RequireUnlocked(const char* what) const {
    if (Busy()) {
        throw LockedError(std::string(what) +
                          ": the world is locked while it steps and while a callback runs; do this after the "
                          "call returns");
    }
}

void WorldCore::KeepError(py::error_already_set&& e) {
    // Only the first error is kept. Later ones are often results of it, and only one can be
    // raised.
    if (!m_pending) m_pending = std::make_unique<py::error_already_set>(std::move(e));
}

void WorldCore::KeepError(const char* message) {
    if (m_pending) return;
    // The message is first set as Python's current error, because the default constructor of
    // error_already_set takes it from there and clears it.
    PyErr_SetString(PyExc_RuntimeError, message);
    m_pending = std::make_unique<py::error_already_set>();
}

void WorldCore::RaisePending() {
    if (!m_pending) return;
    // Moved out and reset before the throw. A pending error also silences the contact events and
    // the filter, so one left behind would keep them off in later steps.
    py::error_already_set e = std::move(*m_pending);
    m_pending.reset();
    throw e;
}

pvBody* WorldCore::CreateBody(const pvBodyDef& def) {
    RequireUnlocked("create_body");
    return m_world->CreateBody(&def);
}

void WorldCore::DestroyBody(pvBody* body) {
    RequireUnlocked("destroy_body");
    Guarded([&] {
        m_world->DestroyBody(body);
        // The engine announces the fixtures and joints that go with the body through SayGoodbye,
        // but not the body itself, so its cell is cleared here. This comes after the destruction,
        // so callbacks made during it can still use the body's handle.
        MarkDestroyed(Kind::body, body);
    });
}

pvJoint* WorldCore::CreateJoint(const pvJointDef& def) {
    RequireUnlocked("create_joint");
    return m_world->CreateJoint(&def);
}

void WorldCore::DestroyJoint(pvJoint* joint) {
    RequireUnlocked("destroy_joint");
    Guarded([&] {
        m_world->DestroyJoint(joint);
        // A gear joint that goes along is marked through SayGoodbye; the joint asked for is marked
        // here.
        MarkDestroyed(Kind::joint, joint);
    });
}

pvFixture* WorldCore::CreateFixture(pvBody* body, const pvFixtureDef& def) {
    RequireUnlocked("create_fixture");
    return body->CreateFixture(&def);
}

void WorldCore::DestroyFixture(pvBody* body, pvFixture* fixture) {
    RequireUnlocked("destroy_fixture");
    Guarded([&] {
        body->DestroyFixture(fixture);
        // Removed by request, so it is not among the implicit destructions and has to be marked
        // here.
        MarkDestroyed(Kind::fixture, fixture);
    });
}

void WorldCore::Step(float32 dt, int32 velocityIterations, int32 positionIterations) {
    RequireUnlocked("step");
    // Contact handles taken before the step go stale before the engine runs, so a callback during
    // the step cannot use them either. A step refused by the lock leaves them valid.
    InvalidateContacts();
    Guarded([&] { m_world->Step(dt, velocityIterations, positionIterations); });
}

void WorldCore::SetContactListener(py::object listener, py::object begin, py::object end, py::object pre,
                                   py::object post) {
    RequireUnlocked("set_contact_listener");
    // The new callables are all worked out and checked before a member is written, so a bad
    // argument leaves the former listener in place.
    py::object b = CallableOrNone(begin, "begin_contact");
    py::object e = CallableOrNone(end, "end_contact");
    py::object p = CallableOrNone(pre, "pre_solve");
    py::object s = CallableOrNone(post, "post_solve");
    if (!listener.is_none()) {
        // A keyword wins over the listener's method for the same event, so one event can be
        // replaced without a new class.
        if (b.is_none()) b = EventMethod(listener, "ContactListener", "begin_contact");
        if (e.is_none()) e = EventMethod(listener, "ContactListener", "end_contact");
        if (p.is_none()) p = EventMethod(listener, "ContactListener", "pre_solve");
        if (s.is_none()) s = EventMethod(listener, "ContactListener", "post_solve");
    }
    // The object itself is kept only so that the contact_listener property can return it; the
    // events use the callables below.
    m_contactListener = listener;
    m_beginContact = b;
    m_endContact = e;
    m_preSolve = p;
    m_postSolve = s;
    bool any = !(b.is_none() && e.is_none() && p.is_none() && s.is_none());
    // Without a Python callable the engine skips the events altogether.
    m_world->SetContactListener(any ? this : nullptr);
}

void WorldCore::SetContactFilter(py::object filter) {
    RequireUnlocked("set_contact_filter");
    // Resolved before the members are set, so an unusable filter raises and leaves the old one
    // working.
    py::object fn = ListenerMethod(filter, "ContactFilter", "should_collide",
                                   "a contact filter is an object with should_collide(fixture_a, fixture_b) or a callable");
    m_contactFilter = filter;
    m_shouldCollide = fn;
    // A filter that only inherits the default rule is left to the engine.
    m_world->SetContactFilter(fn.is_none() ? &pv_defaultFilter : static_cast<pvContactFilter*>(this));
}

void WorldCore::SetDestructionListener(py::object listener) {
    RequireUnlocked("set_destruction_listener");
    py::object fn = ListenerMethod(listener, "DestructionListener", "say_goodbye",
                                   "a destruction listener is an object with say_goodbye(joint_or_fixture) or a callable");
    m_destructionListener = listener;
    // Nothing changes on the engine's side: this object stays its destruction listener even when
    // listener is None, because the cells depend on those calls.
    m_sayGoodbye = fn;
}

int WorldCore::Traverse(visitproc visit, void* arg) {
    for (const py::object* o : {&m_contactListener, &m_beginContact, &m_endContact, &m_preSolve, &m_postSolve,
                                &m_contactFilter, &m_shouldCollide, &m_destructionListener, &m_sayGoodbye}) {
        // Py_VISIT skips null pointers and leaves the function when visit returns non-zero. Only
        // counted references may be shown to the collector, so m_self and the handles in the cells
        // are left out.
        Py_VISIT(o->ptr());
    }
    for (auto& cells : m_cells) {
        for (auto& entry : cells) {
            Py_VISIT(entry.second->userData.ptr());
        }
    }
    return 0;
}

void WorldCore::Clear() {
    // The listeners are uninstalled first: the engine must not call what is cleared.
    m_world->SetContactListener(nullptr);
    m_world->SetContactFilter(&pv_defaultFilter);
    // These become empty, not None, which is why the callbacks test for both before they call.
    for (py::object* o : {&m_contactListener, &m_beginContact, &m_endContact, &m_preSolve, &m_postSolve,
                          &m_contactFilter, &m_shouldCollide, &m_destructionListener, &m_sayGoodbye}) {
        *o = py::object();
    }
    for (auto& cells : m_cells) {
        for (auto& entry : cells) {
            // None and not an empty object, since a surviving handle may still read the user data.
            entry.second->userData = py::none();
        }
    }
}

void WorldCore::SayGoodbye(pvJoint* joint) {
    // The listener is called before the cell is cleared, so it can still read the joint it is told
    // about. Afterwards the handle is dead, even if Python kept it, and the cell is cleared
    // whether or not a listener is set.
    if (m_sayGoodbye && !m_sayGoodbye.is_none()) Run([&] { return m_sayGoodbye(HandleOf(joint)); });
    MarkDestroyed(Kind::joint, joint);
}

void WorldCore::SayGoodbye(pvFixture* fixture) {
    if (m_sayGoodbye && !m_sayGoodbye.is_none()) Run([&] { return m_sayGoodbye(HandleOf(fixture)); });
    MarkDestroyed(Kind::fixture, fixture);
}

void WorldCore::CallContactEvent(const py::object& fn, pvContact* contact) {
    // After one callback has raised, the remaining contact events of the step are skipped, so
    // Python code does not go on running on top of an error it has not seen yet.
    if (!fn || fn.is_none() || m_pending) return;
    Run([&] { return fn(ContactOf(contact)); });
    // The engine may change or free the contact after the event, so the handle just given out
    // expires here even if the callback stored it.
    InvalidateContacts();
}

void WorldCore::BeginContact(pvContact* contact) { CallContactEvent(m_beginContact, contact); }

void WorldCore::EndContact(pvContact* contact) { CallContactEvent(m_endContact, contact); }

void WorldCore::PreSolve(pvContact* contact, const pvManifold* oldManifold) {
    if (!m_preSolve || m_preSolve.is_none() || m_pending) return;
    // The cast copies the manifold, which belongs to the engine. Unlike the contact, Python may
    // keep it after the callback.
    Run([&] { return m_preSolve(ContactOf(contact), py::cast(*oldManifold)); });
    InvalidateContacts();
}

void WorldCore::PostSolve(pvContact* contact, const pvContactImpulse* impulse) {
    if (!m_postSolve || m_postSolve.is_none() || m_pending) return;
    // The impulse is copied in the same way and remains readable after the call.
    Run([&] { return m_postSolve(ContactOf(contact), py::cast(*impulse)); });
    InvalidateContacts();
}

bool WorldCore::ShouldCollide(pvFixture* fixtureA, pvFixture* fixtureB) {
    // The engine needs an answer in any case, so the built-in rule decides when no filter is set,
    // when an error is already waiting and, below, when the call gives no result.
    if (!m_shouldCollide || m_shouldCollide.is_none() || m_pending) {
        return pv_defaultFilter.ShouldCollide(fixtureA, fixtureB);
    }
    py::object result = Run([&] {
        // The result is read by its truth value, so a filter that returns nothing forbids the
        // collision. In a box query None has the opposite effect and goes on.
        return py::object(py::bool_(m_shouldCollide(HandleOf(fixtureA), HandleOf(fixtureB))));
    });
    if (!result) return pv_defaultFilter.ShouldCollide(fixtureA, fixtureB);
    return result.ptr() == Py_True;
}

// The check follows the narrowing to float32, so a Python float such as 1e39, finite as a double
// but too large for float32, is refused as well.
float32 FiniteFloat(const py::handle& value, const char* what) {
    float32 f = value.cast<float32>();
    RequireFinite(f, what);
    return f;
}

void RequireFinite(float32 v, const char* what) {
    if (!std::isfinite(v)) throw py::value_error(std::string(what) + " must be finite");
}

void RequireFinite(const pvVec2& v, const char* what) {
    if (!std::isfinite(v.x) || !std::isfinite(v.y)) throw py::value_error(std::string(what) + " must be finite");
}

void ApplyKeywords(const py::object& record, const py::kwargs& kwargs) {
    py::object type = py::type::of(record);
    for (auto item : kwargs) {
        std::string name = py::str(item.first);
        // Only a public property of the class counts as a field. The type is searched and not the
        // record, where the getter would return the value instead of the property. Methods, names
        // with a leading underscore and misspelt names raise an error and are not quietly stored.
        bool field = !name.empty() && name[0] != '_' && py::hasattr(type, name.c_str()) &&
                     py::isinstance(type.attr(name.c_str()), py::module_::import("builtins").attr("property"));
        if (!field) {
            throw py::type_error(std::string(py::str(type.attr("__name__"))) + " has no field '" + name + "'");
        }
        // Goes through the property's setter, so its conversions and checks apply as in a plain
        // assignment. Keywords before a failing one are already set by then, so a caller passes a
        // record it can throw away, as create_body does.
        py::setattr(record, item.first, item.second);
    }
}

}  // namespace pivex_py
