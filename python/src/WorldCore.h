// The Python side of one world: the engine world it owns, a cell per engine object that
// Python has seen (the cell outlives the object for as long as a handle refers to it), the
// listeners Python installed, and the two rules that keep Python code from crashing the
// engine: a destroyed object raises DestroyedError on use, and a world in the middle of a
// step or a callback refuses structural changes with LockedError.
#ifndef PIVEX_PYTHON_WORLD_CORE_H
#define PIVEX_PYTHON_WORLD_CORE_H

#include <pybind11/pybind11.h>

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <unordered_map>

#include "pivex.h"

namespace py = pybind11;

namespace pivex_py {

/// Raised (as pivex.DestroyedError, a ReferenceError) when Python uses a body, fixture,
/// joint or contact that no longer exists.
class DestroyedError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

/// Raised (as pivex.LockedError, a RuntimeError) for a change the world refuses while a
/// step or a callback runs.
class LockedError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

enum class Kind : int { body = 0, fixture = 1, joint = 2 };

class WorldCore;

/// What Python knows about one engine object. The world keeps the cell while the object
/// lives; handles keep it afterwards, when it only says that the object is gone.
struct Cell {
    void* object = nullptr;      ///< the engine object; null once the world destroyed it
    WorldCore* core = nullptr;   ///< the object's world; null once the object is gone
    PyObject* handle = nullptr;  ///< the live Python handle, if any; borrowed, cleared by the handle
    py::object userData;         ///< what Python attached to the object (None by default)
};
using CellPtr = std::shared_ptr<Cell>;

/// Common part of the Python handles of bodies, fixtures and joints. One handle exists per
/// object at a time, so identity and == agree.
struct Handle {
    Handle(CellPtr c, py::object w) : cell(std::move(c)), world(std::move(w)) {}
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    ~Handle() {
        if (cell) cell->handle = nullptr;
    }

    int Traverse(visitproc visit, void* arg) {
        Py_VISIT(world.ptr());
        return 0;
    }
    void Clear() { world = py::object(); }

    CellPtr cell;
    py::object world;  ///< keeps the Python world, the owner of the engine object, alive
};

struct BodyHandle : Handle {
    using Handle::Handle;
};
struct FixtureHandle : Handle {
    using Handle::Handle;
};
struct JointHandle : Handle {
    using Handle::Handle;
};
/// The handle type of one joint kind, so that each kind is its own Python class.
template <class JointT>
struct JointOf : JointHandle {
    using JointHandle::JointHandle;
};

/// A contact seen from Python. It is valid while the world's contact epoch is unchanged:
/// a contact handed to a callback lives until that callback returns, one taken from a
/// contact list until the world steps or changes.
struct ContactHandle {
    int Traverse(visitproc visit, void* arg) {
        Py_VISIT(world.ptr());
        return 0;
    }
    void Clear() { world = py::object(); }

    WorldCore* core;
    py::object world;
    pvContact* contact;
    std::uint64_t epoch;
};

/// The engine object behind a live handle; raises DestroyedError for a destroyed one.
pvBody* Live(const BodyHandle& h);
pvFixture* Live(const FixtureHandle& h);
pvJoint* Live(const JointHandle& h);
template <class JointT>
JointT* Live(const JointOf<JointT>& h) {
    return static_cast<JointT*>(Live(static_cast<const JointHandle&>(h)));
}
pvContact* Live(const ContactHandle& h);

/// The world a live handle belongs to.
WorldCore& CoreOf(const Handle& h);

/// Builds the Python handle of a joint of the given kind (BindJoints.cpp).
py::object MakeJointHandle(pvJointType type, CellPtr cell, py::object world);

class WorldCore : public pvDestructionListener, public pvContactListener, public pvContactFilter {
  public:
    /// Takes over an engine world (a new one, or one the serializer built).
    explicit WorldCore(std::unique_ptr<pvWorld> world);
    ~WorldCore() override;

    WorldCore(const WorldCore&) = delete;
    WorldCore& operator=(const WorldCore&) = delete;

    pvWorld* world() const { return m_world.get(); }

    /// The Python object of this world.
    py::object Self();

    /// The one Python handle of an engine object of this world (made on first use).
    py::object HandleOf(pvBody* body);
    py::object HandleOf(pvFixture* fixture);
    py::object HandleOf(pvJoint* joint);
    /// A handle of a contact, valid until the contact epoch moves on.
    py::object ContactOf(pvContact* contact);

    /// The cell of an engine object of this world, made on first use.
    const CellPtr& CellOf(Kind kind, void* object);

    /// Raises LockedError, naming what was refused, while a step or a callback runs.
    void RequireUnlocked(const char* what) const;
    /// True while a step runs or Python code called from inside an engine call runs.
    bool Busy() const { return m_world->IsLocked() || m_callbackDepth > 0; }

    /// Ends the validity of every contact handle given out so far.
    void InvalidateContacts() { ++m_contactEpoch; }
    std::uint64_t ContactEpoch() const { return m_contactEpoch; }

    /// Creates and destroys through the engine, keeping the cells in step and raising a
    /// Python error that a listener raised meanwhile.
    pvBody* CreateBody(const pvBodyDef& def);
    void DestroyBody(pvBody* body);
    pvJoint* CreateJoint(const pvJointDef& def);
    void DestroyJoint(pvJoint* joint);
    pvFixture* CreateFixture(pvBody* body, const pvFixtureDef& def);
    void DestroyFixture(pvBody* body, pvFixture* fixture);
    void Step(float32 dt, int32 velocityIterations, int32 positionIterations);

    /// Runs an engine call that may call back into Python (contact events, the filter),
    /// then raises the first Python error a callback raised.
    template <class F>
    void Guarded(F&& call) {
        call();
        InvalidateContacts();
        RaisePending();
    }

    /// Runs Python code from inside an engine call: f builds the arguments and calls Python.
    /// The world counts as locked meanwhile, and an exception is kept for RaisePending (later
    /// callbacks of the same engine call are then skipped). Returns a null object when nothing
    /// ran or the call failed; nothing propagates into the engine.
    template <class F>
    py::object Run(F&& f) {
        if (m_pending) return py::object();
        ++m_callbackDepth;
        py::object result;
        try {
            result = f();
        } catch (py::error_already_set& e) {
            KeepError(std::move(e));
        } catch (const std::exception& e) {
            KeepError(e.what());
        }
        --m_callbackDepth;
        return result;
    }
    /// Raises the error a callback left, if any.
    void RaisePending();
    bool HasPending() const { return m_pending != nullptr; }

    /// Installs the contact listener: an object with any of begin_contact, end_contact,
    /// pre_solve and post_solve, or callables for single events; None silences events.
    void SetContactListener(py::object listener, py::object begin, py::object end, py::object pre,
                            py::object post);
    /// Installs the contact filter: an object with should_collide, or a callable; None
    /// restores the default rule.
    void SetContactFilter(py::object filter);
    /// Installs the destruction listener: an object with say_goodbye, or a callable.
    void SetDestructionListener(py::object listener);

    py::object contactListener() const { return m_contactListener; }
    py::object contactFilter() const { return m_contactFilter; }
    py::object destructionListener() const { return m_destructionListener; }

    /// Garbage-collector support: visits and drops every Python object the world holds.
    int Traverse(visitproc visit, void* arg);
    void Clear();

    // pvDestructionListener: tells Python, then marks the object destroyed.
    void SayGoodbye(pvJoint* joint) override;
    void SayGoodbye(pvFixture* fixture) override;

    // pvContactListener and pvContactFilter: forward to the Python callables.
    void BeginContact(pvContact* contact) override;
    void EndContact(pvContact* contact) override;
    void PreSolve(pvContact* contact, const pvManifold* oldManifold) override;
    void PostSolve(pvContact* contact, const pvContactImpulse* impulse) override;
    bool ShouldCollide(pvFixture* fixtureA, pvFixture* fixtureB) override;

  private:
    void MarkDestroyed(Kind kind, void* object);
    void KeepError(py::error_already_set&& e);
    void KeepError(const char* message);
    void CallContactEvent(const py::object& fn, pvContact* contact);

    std::unique_ptr<pvWorld> m_world;
    PyObject* m_self = nullptr;
    std::unordered_map<const void*, CellPtr> m_cells[3];
    int m_callbackDepth = 0;
    std::uint64_t m_contactEpoch = 0;
    std::unique_ptr<py::error_already_set> m_pending;

    py::object m_contactListener;
    py::object m_beginContact, m_endContact, m_preSolve, m_postSolve;
    py::object m_contactFilter, m_shouldCollide;
    py::object m_destructionListener, m_sayGoodbye;
};

/// Turns a Python value into a float32, refusing NaN and infinities with ValueError.
float32 FiniteFloat(const py::handle& value, const char* what);
/// Refuses a vector with a NaN or infinite component.
void RequireFinite(const pvVec2& v, const char* what);
void RequireFinite(float32 v, const char* what);

/// A Python copy of a shape (a fixture's shape is handed out as a copy).
py::object CopyOfShape(const pvShape& shape);
/// Refuses a shape a fixture cannot be made from (a polygon or chain without vertices).
void RequireUsableShape(const pvShape& shape);

/// Sets the attributes named by keyword arguments on a freshly made definition record,
/// refusing names the record does not have.
void ApplyKeywords(const py::object& record, const py::kwargs& kwargs);

/// Module parts, each in its own source file.
void BindValues(py::module_& m);
void BindShapes(py::module_& m);
void BindWorld(py::module_& m);
void BindBody(py::module_& m);
void BindContact(py::module_& m);
void BindJoints(py::module_& m);
void BindJson(py::module_& m);

/// Garbage-collector support for classes that hold Python references: T provides
/// Traverse(visit, arg) and Clear().
template <class T>
py::custom_type_setup GcSupport() {
    return py::custom_type_setup([](PyHeapTypeObject* heapType) {
        PyTypeObject* type = &heapType->ht_type;
        type->tp_flags |= Py_TPFLAGS_HAVE_GC;
        type->tp_traverse = [](PyObject* self, visitproc visit, void* arg) -> int {
#if PY_VERSION_HEX >= 0x03090000
            Py_VISIT(Py_TYPE(self));
#endif
            auto* inst = reinterpret_cast<py::detail::instance*>(self);
            py::detail::value_and_holder vh = inst->get_value_and_holder();
            if (!vh.holder_constructed()) return 0;
            return vh.value_ptr<T>()->Traverse(visit, arg);
        };
        type->tp_clear = [](PyObject* self) -> int {
            auto* inst = reinterpret_cast<py::detail::instance*>(self);
            py::detail::value_and_holder vh = inst->get_value_and_holder();
            if (vh.holder_constructed()) vh.value_ptr<T>()->Clear();
            return 0;
        };
    });
}

}  // namespace pivex_py

#endif
