// Contacts and the records the contact events carry: manifolds, world manifolds and the
// impulses of PostSolve.
#include <vector>

#include "WorldCore.h"

namespace pivex_py {

namespace {

/// A manifold in world coordinates with only its valid points.
struct WorldManifoldValue {
    pvVec2 normal;
    // Holds as many entries as the manifold has points, so no separate count is needed and
    // unfilled engine slots do not reach Python.
    std::vector<pvVec2> points;
};

// Copies the first pointCount points. With pointCount 1 the list holds points[0] alone; with 0 it
// is empty. Because appending copies each point, the list stays usable after the manifold is gone.
py::list ManifoldPoints(const pvManifold& m) {
    py::list out;
    for (int32 i = 0; i < m.pointCount; ++i) out.append(m.points[i]);
    return out;
}

// Builds a list from get(0) to get(count - 1). The caller's get picks the array, so one loop
// serves normal and tangent impulses, and slots past count are not read. With count 1,
// normal_impulses is a list of one number.
template <class F>
py::list Firsts(const pvContactImpulse& impulse, F&& get) {
    py::list out;
    for (int32 i = 0; i < impulse.count; ++i) out.append(get(i));
    return out;
}

}  // namespace

void BindContact(py::module_& m) {
    py::class_<pvManifoldPoint>(m, "ManifoldPoint")
        .def_readonly("local_point", &pvManifoldPoint::localPoint)
        .def_readonly("normal_impulse", &pvManifoldPoint::normalImpulse)
        .def_readonly("tangent_impulse", &pvManifoldPoint::tangentImpulse)
        .def_property_readonly(
            "id", [](const pvManifoldPoint& p) { return p.id.key; }, "The feature key that identifies the point.");

    py::class_<pvManifold>(m, "Manifold", "How two shapes touch, in the shapes' local frames (a copy).")
        .def_readonly("type", &pvManifold::type)
        .def_readonly("point_count", &pvManifold::pointCount)
        .def_readonly("local_normal", &pvManifold::localNormal)
        .def_readonly("local_point", &pvManifold::localPoint)
        .def_property_readonly("points", &ManifoldPoints);

    py::class_<WorldManifoldValue>(m, "WorldManifold", "A manifold in world coordinates.")
        .def_readonly("normal", &WorldManifoldValue::normal, "The normal from fixture A to fixture B.")
        .def_property_readonly(
            "points",
            [](const WorldManifoldValue& w) {
                // A new list per access: appending to it does not change the WorldManifold.
                py::list out;
                for (const pvVec2& p : w.points) out.append(p);
                return out;
            },
            "The contact points, midway between the surfaces.");

    py::class_<pvContactImpulse>(m, "ContactImpulse", "The impulses the solver applied at a contact's points.")
        .def_readonly("count", &pvContactImpulse::count)
        .def_property_readonly("normal_impulses",
                               [](const pvContactImpulse& c) {
                                   // The lambda holds c by reference, which works because Firsts
                                   // calls it before returning and does not store it.
                                   return Firsts(c, [&](int32 i) { return c.normalImpulses[i]; });
                               })
        .def_property_readonly("tangent_impulses", [](const pvContactImpulse& c) {
            return Firsts(c, [&](int32 i) { return c.tangentImpulses[i]; });
        });

    // A handle carries an epoch and is valid while it equals the core's: with epoch 7 it expires
    // once the core reaches 8. The valid property tests h.world first, so h.core is not touched
    // without a world. The other properties go through Live.
    py::class_<ContactHandle>(m, "Contact", GcSupport<ContactHandle>(),
                              "A contact between two fixtures. One handed to a callback is valid until the "
                              "callback returns; one from a contact list until the world steps or changes.")
        .def_property_readonly(
            "valid", [](const ContactHandle& h) { return h.world && h.core->ContactEpoch() == h.epoch; })
        .def_property_readonly("fixture_a",
                               [](const ContactHandle& h) { return h.core->HandleOf(Live(h)->GetFixtureA()); })
        .def_property_readonly("fixture_b",
                               [](const ContactHandle& h) { return h.core->HandleOf(Live(h)->GetFixtureB()); })
        .def_property_readonly("child_index_a", [](const ContactHandle& h) { return Live(h)->GetChildIndexA(); })
        .def_property_readonly("child_index_b", [](const ContactHandle& h) { return Live(h)->GetChildIndexB(); })
        .def_property_readonly("touching", [](const ContactHandle& h) { return Live(h)->IsTouching(); })
        .def_property(
            "enabled", [](const ContactHandle& h) { return Live(h)->IsEnabled(); },
            [](const ContactHandle& h, bool v) { Live(h)->SetEnabled(v); },
            "Set False in pre_solve to skip the contact for this step.")
        .def_property_readonly("friction", [](const ContactHandle& h) { return Live(h)->GetFriction(); })
        .def_property_readonly("restitution", [](const ContactHandle& h) { return Live(h)->GetRestitution(); })
        .def_property(
            "tangent_speed", [](const ContactHandle& h) { return Live(h)->GetTangentSpeed(); },
            [](const ContactHandle& h, float32 v) {
                // The number is tested before the handle, so NaN on an expired contact raises the
                // error about the number.
                RequireFinite(v, "tangent_speed");
                Live(h)->SetTangentSpeed(v);
            },
            "Surface speed along the tangent (m/s), for conveyor belts.")
        .def_property_readonly("manifold", [](const ContactHandle& h) { return *Live(h)->GetManifold(); })
        .def_property_readonly("world_manifold",
                               [](const ContactHandle& h) {
                                   // The result is built from values, not from the contact, and so
                                   // stays readable after the contact has expired.
                                   pvContact* c = Live(h);
                                   pvWorldManifold wm;
                                   // Gives the normal a defined value, (0, 0), should
                                   // GetWorldManifold write nothing to it.
                                   wm.normal.SetZero();
                                   c->GetWorldManifold(&wm);
                                   WorldManifoldValue out{wm.normal, {}};
                                   // The number of valid points is taken from the local manifold;
                                   // slots of wm beyond it are not copied.
                                   for (int32 i = 0; i < c->GetManifold()->pointCount; ++i) {
                                       out.points.push_back(wm.points[i]);
                                   }
                                   return out;
                               })
        .def(
            "flag_for_filtering", [](const ContactHandle& h) { Live(h)->FlagForFiltering(); },
            "Runs the filters on this contact again at the next step.")
        .def("__repr__", [](const ContactHandle& h) -> std::string {
            // The same test as valid, made without Live so that an expired contact can be printed.
            // It must come before h.contact is used, because that raw pointer may refer to a
            // contact that no longer exists.
            if (!h.world || h.core->ContactEpoch() != h.epoch) return "<pivex.Contact (no longer valid)>";
            return std::string("<pivex.Contact ") + (h.contact->IsTouching() ? "touching" : "not touching") + ">";
        });
}

}  // namespace pivex_py
