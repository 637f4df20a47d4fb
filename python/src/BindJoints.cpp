// The ten joint kinds: definition records (with their Initialize helpers), World.create_joint
// and the joint handles with each kind's accessors.
//
// [SECTION] Definition records
// [SECTION] Creating joints
// [SECTION] Joint handles
#include "BindJoints.h"

#include <type_traits>

namespace pivex_py {

namespace {

// [SECTION] Definition records

/// A kind's definition record with the Python objects it refers to.
template <class Def>
struct JointDefBox {
    // The engine record. Python sets its fields through Field; TryCreate fills the body pointers
    // of a copy from the handles below.
    Def def;
    // A Python handle and not a raw pointer, so that a body destroyed between filling in the
    // record and create_joint is noticed. None means not set.
    py::object bodyA = py::none();
    py::object bodyB = py::none();
    // Kept out of the engine record: Create stores it in the new joint's cell.
    py::object userData = py::none();
};

// The gear's record also names the two joints it couples. They are held as Python objects and
// tested when the joint is created, not when they are assigned.
struct GearDefBox : JointDefBox<pvGearJointDef> {
    py::object joint1 = py::none();
    py::object joint2 = py::none();
};

// Selects the test by type at compile time: float32 and pvVec2 go to RequireFinite, other types
// such as bool pass through. The comparison is exact, so a field of another floating type would
// not be tested. Returning v lets the call stand inside an argument list or an assignment.
template <class T>
T Checked(const T& v, const char* name) {
    // For the other types if constexpr drops the call altogether, so RequireFinite needs no form
    // for them.
    if constexpr (std::is_same_v<T, float32> || std::is_same_v<T, pvVec2>) RequireFinite(v, name);
    return v;
}

/// A field of the engine record as a property of the Python record.
template <class Box, class D, class T>
void Field(py::class_<Box>& cls, const char* name, T D::*member, const char* doc = "") {
    // The setter throws before it assigns, so a NaN leaves the old value in place. Joint numbers
    // are thus tested when set, whereas those of BodyDef and FixtureDef are tested when used. The
    // lambda keeps the name pointer itself, which must stay valid as long as the property exists:
    // pass string literals, as the calls below do.
    cls.def_property(
        name, [member](const Box& b) { return b.def.*member; },
        [member, name](Box& b, const T& v) { b.def.*member = Checked(v, name); }, doc);
}

// Turns a Python body handle into the engine body and checks its world. The core argument is read
// and written: holding null, it accepts the body's world and records it; holding a world, it
// insists on that one. None gives ValueError, another type TypeError, and only then is the handle
// used.
pvBody* BodyOf(const py::object& obj, const char* which, WorldCore** core) {
    if (obj.is_none()) throw py::value_error(std::string("the joint definition has no ") + which);
    if (!py::isinstance<BodyHandle>(obj)) throw py::type_error(std::string(which) + " must be a Body");
    const BodyHandle& h = obj.cast<const BodyHandle&>();
    pvBody* b = Live(h);
    WorldCore* c = &CoreOf(h);
    // Worlds are compared by the address of their core. Once a body of world 1 is recorded, a body
    // of world 2 is refused here, while a second body of world 1 passes.
    if (*core != nullptr && *core != c) throw py::value_error(std::string(which) + " belongs to another world");
    *core = c;
    return b;
}

/// The two bodies an Initialize helper is given: alive and of one world.
std::pair<pvBody*, pvBody*> BodyPair(const py::object& a, const py::object& b) {
    // Starts with no world, so body_a decides it and body_b has to match. TryCreate starts from
    // the target world instead.
    WorldCore* core = nullptr;
    pvBody* ba = BodyOf(a, "body_a", &core);
    pvBody* bb = BodyOf(b, "body_b", &core);
    return {ba, bb};
}

// Makes the Python class of one definition kind with the members the kinds share, and returns it
// so that the caller can add the kind's own fields. Keywords are looked up when a record is
// constructed, not when the class is made, so they also reach the fields added afterwards.
template <class Box>
py::class_<Box> JointDefClass(py::module_& m, const char* name, const char* doc) {
    py::class_<Box> cls(m, name, doc);
    cls.def(py::init([](const py::kwargs& kwargs) {
           // Keywords go through the property setters, so RevoluteJointDef(motor_speed=2.0) runs
           // the same finite test as an assignment.
           py::object record = py::cast(Box());
           ApplyKeywords(record, kwargs);
           return record.template cast<Box>();
       }))
        .def_property_readonly("type", [](const Box& b) { return b.def.type; })
        .def_property(
            "body_a", [](const Box& b) { return b.bodyA; },
            [](Box& b, const py::object& v) {
                // None clears the body. Whether it is alive and which world it belongs to is left
                // to BodyOf at creation, since the body may be destroyed in between.
                if (!v.is_none() && !py::isinstance<BodyHandle>(v)) throw py::type_error("body_a must be a Body");
                b.bodyA = v;
            })
        .def_property(
            "body_b", [](const Box& b) { return b.bodyB; },
            [](Box& b, const py::object& v) {
                if (!v.is_none() && !py::isinstance<BodyHandle>(v)) throw py::type_error("body_b must be a Body");
                b.bodyB = v;
            })
        .def_readwrite("user_data", &Box::userData);
    // A member of the common base pvJointDef. Field takes the member's class as a parameter
    // separate from the record's type, which is what makes this work for each kind.
    Field(cls, "collide_connected", &pvJointDef::collideConnected,
          "Whether the two bodies' fixtures still collide with each other.");
    return cls;
}

using RevoluteDef = JointDefBox<pvRevoluteJointDef>;
using PrismaticDef = JointDefBox<pvPrismaticJointDef>;
using DistanceDef = JointDefBox<pvDistanceJointDef>;
using PulleyDef = JointDefBox<pvPulleyJointDef>;
using MouseDef = JointDefBox<pvMouseJointDef>;
using WheelDef = JointDefBox<pvWheelJointDef>;
using WeldDef = JointDefBox<pvWeldJointDef>;
using FrictionDef = JointDefBox<pvFrictionJointDef>;
using RopeDef = JointDefBox<pvRopeJointDef>;

// Registers the ten definition classes. Seven have initialize, which takes world-space values and
// lets the engine record work out the local ones; the mouse, gear and rope records are filled
// field by field.
void BindJointDefs(py::module_& m) {
    auto revolute = JointDefClass<RevoluteDef>(m, "RevoluteJointDef", "A hinge: B turns about a point of A.");
    Field(revolute, "local_anchor_a", &pvRevoluteJointDef::localAnchorA);
    Field(revolute, "local_anchor_b", &pvRevoluteJointDef::localAnchorB);
    Field(revolute, "reference_angle", &pvRevoluteJointDef::referenceAngle);
    Field(revolute, "enable_limit", &pvRevoluteJointDef::enableLimit);
    Field(revolute, "lower_angle", &pvRevoluteJointDef::lowerAngle);
    Field(revolute, "upper_angle", &pvRevoluteJointDef::upperAngle);
    Field(revolute, "enable_motor", &pvRevoluteJointDef::enableMotor);
    Field(revolute, "motor_speed", &pvRevoluteJointDef::motorSpeed);
    Field(revolute, "max_motor_torque", &pvRevoluteJointDef::maxMotorTorque);
    revolute.def(
        "initialize",
        [](RevoluteDef& d, const py::object& a, const py::object& b, const pvVec2& anchor) {
            // The pattern of each initialize: check the bodies, check the numbers, let the engine
            // record compute, and store the handles last. A failed check leaves the Python record
            // as it was, because Initialize has not been entered and bodyA and bodyB are not yet
            // assigned.
            auto bodies = BodyPair(a, b);
            d.def.Initialize(bodies.first, bodies.second, Checked(anchor, "anchor"));
            // Without the two handles the anchors would be computed, but create_joint would still
            // find no body: TryCreate reads these and not the pointers in def.
            d.bodyA = a;
            d.bodyB = b;
        },
        py::arg("body_a"), py::arg("body_b"), py::arg("anchor"),
        "Sets the bodies, both local anchors from one world point and the reference angle.");

    auto prismatic = JointDefClass<PrismaticDef>(m, "PrismaticJointDef", "A slider: B moves along an axis of A.");
    Field(prismatic, "local_anchor_a", &pvPrismaticJointDef::localAnchorA);
    Field(prismatic, "local_anchor_b", &pvPrismaticJointDef::localAnchorB);
    Field(prismatic, "local_axis_a", &pvPrismaticJointDef::localAxisA);
    Field(prismatic, "reference_angle", &pvPrismaticJointDef::referenceAngle);
    Field(prismatic, "enable_limit", &pvPrismaticJointDef::enableLimit);
    // The limits are distances along the axis here, where the revolute record has angles.
    Field(prismatic, "lower_translation", &pvPrismaticJointDef::lowerTranslation);
    Field(prismatic, "upper_translation", &pvPrismaticJointDef::upperTranslation);
    Field(prismatic, "enable_motor", &pvPrismaticJointDef::enableMotor);
    Field(prismatic, "max_motor_force", &pvPrismaticJointDef::maxMotorForce);
    Field(prismatic, "motor_speed", &pvPrismaticJointDef::motorSpeed);
    prismatic.def(
        "initialize",
        [](PrismaticDef& d, const py::object& a, const py::object& b, const pvVec2& anchor, const pvVec2& axis) {
            auto bodies = BodyPair(a, b);
            // The local values are worked out from where the bodies are now. Moving a body between
            // initialize and create_joint does not update them.
            d.def.Initialize(bodies.first, bodies.second, Checked(anchor, "anchor"), Checked(axis, "axis"));
            d.bodyA = a;
            d.bodyB = b;
        },
        py::arg("body_a"), py::arg("body_b"), py::arg("anchor"), py::arg("axis"),
        "Sets the bodies, the local anchors, the local axis and the reference angle from world values.");

    auto distance = JointDefClass<DistanceDef>(m, "DistanceJointDef", "A rod or spring between two anchors.");
    Field(distance, "local_anchor_a", &pvDistanceJointDef::localAnchorA);
    Field(distance, "local_anchor_b", &pvDistanceJointDef::localAnchorB);
    Field(distance, "length", &pvDistanceJointDef::length);
    Field(distance, "frequency_hz", &pvDistanceJointDef::frequencyHz);
    Field(distance, "damping_ratio", &pvDistanceJointDef::dampingRatio);
    distance.def(
        "initialize",
        [](DistanceDef& d, const py::object& a, const py::object& b, const pvVec2& anchorA, const pvVec2& anchorB) {
            auto bodies = BodyPair(a, b);
            // Each anchor has its own name for the error. With both at fault either may be named,
            // as the order in which the arguments are evaluated is not fixed.
            d.def.Initialize(bodies.first, bodies.second, Checked(anchorA, "anchor_a"), Checked(anchorB, "anchor_b"));
            d.bodyA = a;
            d.bodyB = b;
        },
        py::arg("body_a"), py::arg("body_b"), py::arg("anchor_a"), py::arg("anchor_b"),
        "Sets the bodies, the local anchors and the length from two world anchors.");

    auto pulley = JointDefClass<PulleyDef>(m, "PulleyJointDef", "Two bodies hanging from ground anchors by one rope.");
    Field(pulley, "ground_anchor_a", &pvPulleyJointDef::groundAnchorA);
    Field(pulley, "ground_anchor_b", &pvPulleyJointDef::groundAnchorB);
    Field(pulley, "local_anchor_a", &pvPulleyJointDef::localAnchorA);
    Field(pulley, "local_anchor_b", &pvPulleyJointDef::localAnchorB);
    Field(pulley, "length_a", &pvPulleyJointDef::lengthA);
    Field(pulley, "length_b", &pvPulleyJointDef::lengthB);
    Field(pulley, "ratio", &pvPulleyJointDef::ratio);
    pulley.def(
        "initialize",
        [](PulleyDef& d, const py::object& a, const py::object& b, const pvVec2& groundA, const pvVec2& groundB,
           const pvVec2& anchorA, const pvVec2& anchorB, float32 ratio) {
            auto bodies = BodyPair(a, b);
            // The two lengths are no arguments because they follow from the ground and body
            // anchors; the ratio cannot be derived and is tested like the anchors.
            d.def.Initialize(bodies.first, bodies.second, Checked(groundA, "ground_anchor_a"),
                             Checked(groundB, "ground_anchor_b"), Checked(anchorA, "anchor_a"),
                             Checked(anchorB, "anchor_b"), Checked(ratio, "ratio"));
            d.bodyA = a;
            d.bodyB = b;
        },
        py::arg("body_a"), py::arg("body_b"), py::arg("ground_anchor_a"), py::arg("ground_anchor_b"),
        py::arg("anchor_a"), py::arg("anchor_b"), py::arg("ratio"),
        "Sets the bodies, the ground anchors, the local anchors, both lengths and the ratio.");

    // Has no initialize: the bodies and the target are set directly, and the target passes the
    // same finite test as the numbers.
    auto mouse = JointDefClass<MouseDef>(m, "MouseJointDef", "Pulls a point of body B towards a world target.");
    Field(mouse, "target", &pvMouseJointDef::target, "The first target; it also fixes the grabbed point.");
    Field(mouse, "max_force", &pvMouseJointDef::maxForce);
    Field(mouse, "frequency_hz", &pvMouseJointDef::frequencyHz);
    Field(mouse, "damping_ratio", &pvMouseJointDef::dampingRatio);

    // The gear record inherits body_a and body_b, but they are optional for it; joint1 and joint2
    // are what create_joint requires.
    auto gear = JointDefClass<GearDefBox>(m, "GearJointDef", "Couples two revolute or prismatic joints.");
    // The setters take whatever they are given; JointOfWorld tests type, life and world at
    // creation.
    gear.def_property(
            "joint1", [](const GearDefBox& b) { return b.joint1; },
            [](GearDefBox& b, const py::object& v) { b.joint1 = v; })
        .def_property(
            "joint2", [](const GearDefBox& b) { return b.joint2; },
            [](GearDefBox& b, const py::object& v) { b.joint2 = v; });
    Field(gear, "ratio", &pvGearJointDef::ratio);

    auto wheel = JointDefClass<WheelDef>(m, "WheelJointDef", "A wheel on a sprung axis of body A.");
    Field(wheel, "local_anchor_a", &pvWheelJointDef::localAnchorA);
    Field(wheel, "local_anchor_b", &pvWheelJointDef::localAnchorB);
    Field(wheel, "local_axis_a", &pvWheelJointDef::localAxisA);
    Field(wheel, "enable_motor", &pvWheelJointDef::enableMotor);
    Field(wheel, "max_motor_torque", &pvWheelJointDef::maxMotorTorque);
    Field(wheel, "motor_speed", &pvWheelJointDef::motorSpeed);
    // On the finished joint the next two fields are called spring_frequency_hz and
    // spring_damping_ratio.
    Field(wheel, "frequency_hz", &pvWheelJointDef::frequencyHz);
    Field(wheel, "damping_ratio", &pvWheelJointDef::dampingRatio);
    wheel.def(
        "initialize",
        [](WheelDef& d, const py::object& a, const py::object& b, const pvVec2& anchor, const pvVec2& axis) {
            auto bodies = BodyPair(a, b);
            d.def.Initialize(bodies.first, bodies.second, Checked(anchor, "anchor"), Checked(axis, "axis"));
            d.bodyA = a;
            d.bodyB = b;
        },
        py::arg("body_a"), py::arg("body_b"), py::arg("anchor"), py::arg("axis"),
        "Sets the bodies, both local anchors from one world point and the local axis.");

    auto weld = JointDefClass<WeldDef>(m, "WeldJointDef", "Glues two bodies together at an anchor.");
    Field(weld, "local_anchor_a", &pvWeldJointDef::localAnchorA);
    Field(weld, "local_anchor_b", &pvWeldJointDef::localAnchorB);
    Field(weld, "reference_angle", &pvWeldJointDef::referenceAngle);
    // On the joint handle this is called frequency, without the suffix; the same holds for the
    // distance and mouse joints.
    Field(weld, "frequency_hz", &pvWeldJointDef::frequencyHz);
    Field(weld, "damping_ratio", &pvWeldJointDef::dampingRatio);
    weld.def(
        "initialize",
        [](WeldDef& d, const py::object& a, const py::object& b, const pvVec2& anchor) {
            auto bodies = BodyPair(a, b);
            // One world point gives an anchor in each body's frame, so the two anchors coincide
            // for the poses the bodies have now.
            d.def.Initialize(bodies.first, bodies.second, Checked(anchor, "anchor"));
            d.bodyA = a;
            d.bodyB = b;
        },
        py::arg("body_a"), py::arg("body_b"), py::arg("anchor"),
        "Sets the bodies, both local anchors from one world point and the reference angle.");

    auto friction = JointDefClass<FrictionDef>(m, "FrictionJointDef", "Bounded friction force and torque.");
    Field(friction, "local_anchor_a", &pvFrictionJointDef::localAnchorA);
    Field(friction, "local_anchor_b", &pvFrictionJointDef::localAnchorB);
    Field(friction, "max_force", &pvFrictionJointDef::maxForce);
    Field(friction, "max_torque", &pvFrictionJointDef::maxTorque);
    friction.def(
        "initialize",
        [](FrictionDef& d, const py::object& a, const py::object& b, const pvVec2& anchor) {
            auto bodies = BodyPair(a, b);
            // Leaves max_force and max_torque alone; they have to be set separately.
            d.def.Initialize(bodies.first, bodies.second, Checked(anchor, "anchor"));
            d.bodyA = a;
            d.bodyB = b;
        },
        py::arg("body_a"), py::arg("body_b"), py::arg("anchor"),
        "Sets the bodies and both local anchors from one world point.");

    // Without an initialize, the anchors are given in each body's own frame and max_length by
    // hand.
    auto rope = JointDefClass<RopeDef>(m, "RopeJointDef", "Keeps two anchors at most max_length apart.");
    Field(rope, "local_anchor_a", &pvRopeJointDef::localAnchorA);
    Field(rope, "local_anchor_b", &pvRopeJointDef::localAnchorB);
    Field(rope, "max_length", &pvRopeJointDef::maxLength);
}

// [SECTION] Creating joints

pvJoint* JointOfWorld(const py::object& obj, const char* which, WorldCore& core) {
    // The counterpart of BodyOf for the gear's joints. The world is already known here, so core is
    // a plain reference that is compared and not written.
    if (obj.is_none()) throw py::value_error(std::string("the gear joint definition has no ") + which);
    if (!py::isinstance<JointHandle>(obj)) throw py::type_error(std::string(which) + " must be a Joint");
    const JointHandle& h = obj.cast<const JointHandle&>();
    pvJoint* j = Live(h);
    if (&CoreOf(h) != &core) throw py::value_error(std::string(which) + " belongs to another world");
    // Other kinds are refused even though they pass the isinstance test above as a Joint: a
    // DistanceJoint ends here with ValueError.
    if (j->GetType() != e_revoluteJoint && j->GetType() != e_prismaticJoint) {
        throw py::value_error(std::string(which) + " must be a revolute or prismatic joint");
    }
    return j;
}

// The last step for all ten kinds. def arrives as its base type, with its body and joint pointers
// already filled in by TryCreate.
py::object Create(WorldCore& core, pvJointDef& def, const py::object& userData) {
    pvJoint* j = core.CreateJoint(def);
    // pybind11 turns this into a Python RuntimeError. It has to come before HandleOf, which would
    // otherwise be given a null joint.
    if (j == nullptr) throw std::runtime_error("the world refused the joint");
    py::object handle = core.HandleOf(j);
    // Stored once the joint exists, in the cell that the handle's user_data property reads.
    // Replacing it there later does not change the definition record.
    core.CellOf(Kind::joint, j)->userData = userData;
    return handle;
}

// Creates the joint if obj is a record of type Box. False means that the type did not match, and
// out is then untouched. A matching record with a fault throws, so CreateJointFrom does not go on
// to other kinds.
template <class Box>
bool TryCreate(WorldCore& core, const py::object& obj, py::object* out) {
    if (!py::isinstance<Box>(obj)) return false;
    const Box& box = obj.cast<const Box&>();
    // A copy, so the pointers written below do not end up in the user's record, and one record can
    // create several joints.
    auto def = box.def;
    // Preset to the target world so that BodyOf compares the first body too; starting from null,
    // it would accept a pair of bodies from another world.
    WorldCore* owner = &core;
    def.bodyA = BodyOf(box.bodyA, "body_a", &owner);
    def.bodyB = BodyOf(box.bodyB, "body_b", &owner);
    // The Python user data travels beside the engine record, as the last argument of Create.
    def.userData = nullptr;
    *out = Create(core, def, box.userData);
    return true;
}

// The gear needs its own form: the general one would compile for it too, but it would demand both
// bodies and would not carry over joint1 and joint2. The specialisation has to stand before
// CreateJointFrom, whose use would otherwise instantiate the general form.
template <>
bool TryCreate<GearDefBox>(WorldCore& core, const py::object& obj, py::object* out) {
    if (!py::isinstance<GearDefBox>(obj)) return false;
    const GearDefBox& box = obj.cast<const GearDefBox&>();
    pvGearJointDef def = box.def;
    // The joints are tested before the bodies, so an empty GearJointDef is reported as having no
    // joint1.
    def.joint1 = JointOfWorld(box.joint1, "joint1", core);
    def.joint2 = JointOfWorld(box.joint2, "joint2", core);
    // The gear joint takes its bodies from the coupled joints; bodies given here only
    // decide which contacts collide_connected=False filters.
    WorldCore* owner = &core;
    // A body left at None is passed as null; a given one must be alive and of this world, as for
    // the other kinds.
    def.bodyA = box.bodyA.is_none() ? nullptr : BodyOf(box.bodyA, "body_a", &owner);
    def.bodyB = box.bodyB.is_none() ? nullptr : BodyOf(box.bodyB, "body_b", &owner);
    def.userData = nullptr;
    *out = Create(core, def, box.userData);
    return true;
}

// [SECTION] Joint handles

template <class J>
using JointClass = py::class_<JointOf<J>, JointHandle>;

// Adds a read-only property that calls get on the live joint. J is deduced from both the class and
// the member pointer, so the getter must be declared in J itself; one inherited from a base class
// would not match. The result is returned by value, even where the getter returns a reference.
template <class J, class R>
void Get(JointClass<J>& cls, const char* name, R (J::*get)() const, const char* doc = "") {
    cls.def_property_readonly(
        name, [get](const JointOf<J>& h) { return (Live(h)->*get)(); }, doc);
}

// Adds a read-write property. A is the parameter type of the engine setter; decay strips a const
// reference, so the lambda holds a value of its own. The live joint is fetched before the value is
// tested, and the setter runs after both have succeeded. As in Field, name is kept as a pointer
// and must be a literal.
template <class J, class R, class A>
void GetSet(JointClass<J>& cls, const char* name, R (J::*get)() const, void (J::*set)(A), const char* doc = "") {
    cls.def_property(
        name, [get](const JointOf<J>& h) { return (Live(h)->*get)(); },
        [set, name](const JointOf<J>& h, std::decay_t<A> v) { (Live(h)->*set)(Checked(v, name)); }, doc);
}

// For getters that need the inverse time step as an argument and so cannot be properties: with
// steps of 1/60 s the caller passes 60.
template <class J>
void RateOf(JointClass<J>& cls, const char* name, float32 (J::*get)(float32) const, const char* doc) {
    cls.def(
        name, [get](const JointOf<J>& h, float32 invDt) { return (Live(h)->*get)(invDt); }, py::arg("inv_dt"), doc);
}

// Registers the handle class of one kind with JointHandle as its base, so the common properties
// are inherited and isinstance(j, Joint) holds for each kind.
template <class J>
JointClass<J> JointKind(py::module_& m, const char* name, const char* doc) {
    return JointClass<J>(m, name, GcSupport<JointOf<J>>(), doc);
}

// For revolute, prismatic, distance, wheel, weld, friction and rope. As a template it is compiled
// just for the kinds that call it, so the pulley, mouse and gear classes need no such getters.
template <class J>
void LocalAnchors(JointClass<J>& cls) {
    Get(cls, "local_anchor_a", &J::GetLocalAnchorA);
    Get(cls, "local_anchor_b", &J::GetLocalAnchorB);
}

// Shared by revolute and prismatic, whose engine classes use the same function names. The bounds
// are angles for the first and translations for the second.
template <class J>
void Limits(JointClass<J>& cls) {
    GetSet(cls, "limit_enabled", &J::IsLimitEnabled, &J::EnableLimit, "Changing it wakes both bodies.");
    Get(cls, "lower_limit", &J::GetLowerLimit);
    Get(cls, "upper_limit", &J::GetUpperLimit);
    cls.def(
        "set_limits",
        [](const JointOf<J>& h, float32 lower, float32 upper) {
            // Both bounds go to the engine in one call, so changing a range from 0..1 to 5..6 does
            // not pass through a state with the lower bound 5 above the upper bound 1.
            Live(h)->SetLimits(Checked(lower, "lower"), Checked(upper, "upper"));
        },
        py::arg("lower"), py::arg("upper"));
}

void BindJointHandles(py::module_& m) {
    // The base has to be registered before the JointKind calls below: pybind11 refuses a class
    // whose base it does not know yet.
    py::class_<JointHandle>(m, "Joint", GcSupport<JointHandle>(), "Base of the ten joint kinds.")
        .def_property_readonly("alive", [](const JointHandle& h) { return h.cell->object != nullptr; })
        .def_property_readonly("type", [](const JointHandle& h) { return Live(h)->GetType(); })
        .def_property_readonly("body_a", [](const JointHandle& h) { auto* o = Live(h);
            // The checked pointer is taken first; CoreOf(h) in the same expression would be
            // evaluated before Live(h).
            return CoreOf(h).HandleOf(o->GetBodyA()); })
        .def_property_readonly("body_b", [](const JointHandle& h) { auto* o = Live(h);
            return CoreOf(h).HandleOf(o->GetBodyB()); })
        .def_property_readonly("anchor_a", [](const JointHandle& h) { return Live(h)->GetAnchorA(); })
        .def_property_readonly("anchor_b", [](const JointHandle& h) { return Live(h)->GetAnchorB(); })
        .def(
            "get_reaction_force", [](const JointHandle& h, float32 invDt) { return Live(h)->GetReactionForce(invDt); },
            py::arg("inv_dt"), "The force on body B during the last step (N), given 1/dt.")
        .def(
            "get_reaction_torque",
            [](const JointHandle& h, float32 invDt) { return Live(h)->GetReactionTorque(invDt); }, py::arg("inv_dt"))
        .def_property_readonly("active", [](const JointHandle& h) { return Live(h)->IsActive(); })
        .def_property_readonly("collide_connected", [](const JointHandle& h) { return Live(h)->GetCollideConnected(); })
        .def_property(
            "user_data",
            [](const JointHandle& h) {
                // Called for its check alone: as with bodies and fixtures, user data can be
                // neither read nor replaced once the object is destroyed.
                Live(h);
                return h.cell->userData;
            },
            [](const JointHandle& h, py::object v) {
                Live(h);
                h.cell->userData = std::move(v);
            })
        .def("__repr__", [](const JointHandle& h) -> std::string {
            // One __repr__ serves all kinds, because the name comes from the Python class of the
            // handle stored in the cell. It is read before the test for a destroyed joint since
            // both texts use it, and it does not need the joint itself.
            std::string name = py::str(py::type::of(py::handle(h.cell->handle)).attr("__name__"));
            if (h.cell->object == nullptr) return "<pivex." + name + " (destroyed)>";
            return "<pivex." + name + ">";
        });

    // One block per kind from here on. MakeJointHandle can convert a new handle to Python once the
    // class for its type has been registered here.
    auto revolute = JointKind<pvRevoluteJoint>(m, "RevoluteJoint", "A hinge.");
    LocalAnchors(revolute);
    Get(revolute, "reference_angle", &pvRevoluteJoint::GetReferenceAngle);
    Get(revolute, "joint_angle", &pvRevoluteJoint::GetJointAngle);
    Get(revolute, "joint_speed", &pvRevoluteJoint::GetJointSpeed);
    Limits(revolute);
    GetSet(revolute, "motor_enabled", &pvRevoluteJoint::IsMotorEnabled, &pvRevoluteJoint::EnableMotor);
    GetSet(revolute, "motor_speed", &pvRevoluteJoint::GetMotorSpeed, &pvRevoluteJoint::SetMotorSpeed);
    GetSet(revolute, "max_motor_torque", &pvRevoluteJoint::GetMaxMotorTorque, &pvRevoluteJoint::SetMaxMotorTorque);
    RateOf(revolute, "get_motor_torque", &pvRevoluteJoint::GetMotorTorque, "The motor torque of the last step.");

    auto prismatic = JointKind<pvPrismaticJoint>(m, "PrismaticJoint", "A slider.");
    LocalAnchors(prismatic);
    Get(prismatic, "local_axis_a", &pvPrismaticJoint::GetLocalAxisA, "The axis in A's frame, normalised.");
    Get(prismatic, "reference_angle", &pvPrismaticJoint::GetReferenceAngle);
    Get(prismatic, "joint_translation", &pvPrismaticJoint::GetJointTranslation);
    Get(prismatic, "joint_speed", &pvPrismaticJoint::GetJointSpeed);
    Limits(prismatic);
    GetSet(prismatic, "motor_enabled", &pvPrismaticJoint::IsMotorEnabled, &pvPrismaticJoint::EnableMotor);
    GetSet(prismatic, "motor_speed", &pvPrismaticJoint::GetMotorSpeed, &pvPrismaticJoint::SetMotorSpeed);
    GetSet(prismatic, "max_motor_force", &pvPrismaticJoint::GetMaxMotorForce, &pvPrismaticJoint::SetMaxMotorForce);
    RateOf(prismatic, "get_motor_force", &pvPrismaticJoint::GetMotorForce, "The motor force of the last step.");

    auto distance = JointKind<pvDistanceJoint>(m, "DistanceJoint", "A rod or a spring.");
    LocalAnchors(distance);
    // Writable on the finished joint, unlike the pulley's two lengths below.
    GetSet(distance, "length", &pvDistanceJoint::GetLength, &pvDistanceJoint::SetLength);
    GetSet(distance, "frequency", &pvDistanceJoint::GetFrequency, &pvDistanceJoint::SetFrequency);
    GetSet(distance, "damping_ratio", &pvDistanceJoint::GetDampingRatio, &pvDistanceJoint::SetDampingRatio);

    // The pulley's own properties are read-only. length_a and length_b stay at the definition's
    // values, while the current_length pair gives the present ones.
    auto pulley = JointKind<pvPulleyJoint>(m, "PulleyJoint", "An ideal pulley.");
    Get(pulley, "ground_anchor_a", &pvPulleyJoint::GetGroundAnchorA);
    Get(pulley, "ground_anchor_b", &pvPulleyJoint::GetGroundAnchorB);
    Get(pulley, "length_a", &pvPulleyJoint::GetLengthA, "The definition's length of side A.");
    Get(pulley, "length_b", &pvPulleyJoint::GetLengthB);
    Get(pulley, "ratio", &pvPulleyJoint::GetRatio);
    Get(pulley, "current_length_a", &pvPulleyJoint::GetCurrentLengthA);
    Get(pulley, "current_length_b", &pvPulleyJoint::GetCurrentLengthB);

    auto mouse = JointKind<pvMouseJoint>(m, "MouseJoint", "A soft pull towards a target.");
    // The property to write while dragging; each new target passes the finite test in GetSet.
    GetSet(mouse, "target", &pvMouseJoint::GetTarget, &pvMouseJoint::SetTarget, "Moving it wakes body B.");
    GetSet(mouse, "max_force", &pvMouseJoint::GetMaxForce, &pvMouseJoint::SetMaxForce);
    GetSet(mouse, "frequency", &pvMouseJoint::GetFrequency, &pvMouseJoint::SetFrequency);
    GetSet(mouse, "damping_ratio", &pvMouseJoint::GetDampingRatio, &pvMouseJoint::SetDampingRatio);

    auto gear = JointKind<pvGearJoint>(m, "GearJoint", "Couples two joints.");
    // Get would return a bare engine pointer. The coupled joints have to come back as handles of
    // their own kind, so these two go through HandleOf.
    gear.def_property_readonly("joint1",
                               [](const JointOf<pvGearJoint>& h) { auto* o = Live(h);
            return CoreOf(h).HandleOf(o->GetJoint1()); })
        .def_property_readonly("joint2",
                               [](const JointOf<pvGearJoint>& h) { auto* o = Live(h);
            return CoreOf(h).HandleOf(o->GetJoint2()); });
    GetSet(gear, "ratio", &pvGearJoint::GetRatio, &pvGearJoint::SetRatio);

    auto wheel = JointKind<pvWheelJoint>(m, "WheelJoint", "A wheel on a suspension.");
    LocalAnchors(wheel);
    Get(wheel, "local_axis_a", &pvWheelJoint::GetLocalAxisA);
    Get(wheel, "joint_translation", &pvWheelJoint::GetJointTranslation);
    Get(wheel, "joint_speed", &pvWheelJoint::GetJointSpeed, "The wheel's spin rate relative to body A (rad/s).");
    GetSet(wheel, "motor_enabled", &pvWheelJoint::IsMotorEnabled, &pvWheelJoint::EnableMotor);
    GetSet(wheel, "motor_speed", &pvWheelJoint::GetMotorSpeed, &pvWheelJoint::SetMotorSpeed);
    GetSet(wheel, "max_motor_torque", &pvWheelJoint::GetMaxMotorTorque, &pvWheelJoint::SetMaxMotorTorque);
    RateOf(wheel, "get_motor_torque", &pvWheelJoint::GetMotorTorque, "The motor torque of the last step.");
    GetSet(wheel, "spring_frequency_hz", &pvWheelJoint::GetSpringFrequencyHz, &pvWheelJoint::SetSpringFrequencyHz);
    GetSet(wheel, "spring_damping_ratio", &pvWheelJoint::GetSpringDampingRatio,
           &pvWheelJoint::SetSpringDampingRatio);

    auto weld = JointKind<pvWeldJoint>(m, "WeldJoint", "Glues two bodies together.");
    LocalAnchors(weld);
    Get(weld, "reference_angle", &pvWeldJoint::GetReferenceAngle);
    GetSet(weld, "frequency", &pvWeldJoint::GetFrequency, &pvWeldJoint::SetFrequency);
    GetSet(weld, "damping_ratio", &pvWeldJoint::GetDampingRatio, &pvWeldJoint::SetDampingRatio);

    auto friction = JointKind<pvFrictionJoint>(m, "FrictionJoint", "Dry friction between two bodies.");
    LocalAnchors(friction);
    GetSet(friction, "max_force", &pvFrictionJoint::GetMaxForce, &pvFrictionJoint::SetMaxForce);
    GetSet(friction, "max_torque", &pvFrictionJoint::GetMaxTorque, &pvFrictionJoint::SetMaxTorque);

    auto rope = JointKind<pvRopeJoint>(m, "RopeJoint", "A maximum distance.");
    LocalAnchors(rope);
    GetSet(rope, "max_length", &pvRopeJoint::GetMaxLength, &pvRopeJoint::SetMaxLength);
    Get(rope, "limit_state", &pvRopeJoint::GetLimitState);
}

// Builds the handle on the heap and gives it to Python, which deletes it along with the Python
// object. Both arguments are taken by value and moved on into the handle.
template <class J>
py::object MakeHandle(CellPtr cell, py::object world) {
    return py::cast(new JointOf<J>(std::move(cell), std::move(world)), py::return_value_policy::take_ownership);
}

}  // namespace

// Maps the engine's runtime type tag to the handle class, so that Python sees the kind's own
// accessors. Each branch moves from cell and world, which works because exactly one branch runs.
py::object MakeJointHandle(pvJointType type, CellPtr cell, py::object world) {
    switch (type) {
        case e_revoluteJoint:
            return MakeHandle<pvRevoluteJoint>(std::move(cell), std::move(world));
        case e_prismaticJoint:
            return MakeHandle<pvPrismaticJoint>(std::move(cell), std::move(world));
        case e_distanceJoint:
            return MakeHandle<pvDistanceJoint>(std::move(cell), std::move(world));
        case e_pulleyJoint:
            return MakeHandle<pvPulleyJoint>(std::move(cell), std::move(world));
        case e_mouseJoint:
            return MakeHandle<pvMouseJoint>(std::move(cell), std::move(world));
        case e_gearJoint:
            return MakeHandle<pvGearJoint>(std::move(cell), std::move(world));
        case e_wheelJoint:
            return MakeHandle<pvWheelJoint>(std::move(cell), std::move(world));
        case e_weldJoint:
            return MakeHandle<pvWeldJoint>(std::move(cell), std::move(world));
        case e_frictionJoint:
            return MakeHandle<pvFrictionJoint>(std::move(cell), std::move(world));
        case e_ropeJoint:
            return MakeHandle<pvRopeJoint>(std::move(cell), std::move(world));
        // A tag without a case gets a plain Joint with the common properties. A new kind needs a
        // case here, a JointKind block, a definition class and an entry in CreateJointFrom.
        default:
            return py::cast(new JointHandle(std::move(cell), std::move(world)), py::return_value_policy::take_ownership);
    }
}

// Finds the record's type by trying the ten kinds in turn. The lock is tested first, so in a
// locked world that error comes before those about the record.
py::object CreateJointFrom(WorldCore& core, const py::object& jointDef) {
    core.RequireUnlocked("create_joint");
    py::object out;
    // The chain stops at the first call that returns true, so one joint at most is created. The
    // ten record types do not derive from each other, so the order does not affect the result: a
    // RopeJointDef is turned down nine times and used by the tenth call.
    if (TryCreate<RevoluteDef>(core, jointDef, &out) || TryCreate<PrismaticDef>(core, jointDef, &out) ||
        TryCreate<DistanceDef>(core, jointDef, &out) || TryCreate<PulleyDef>(core, jointDef, &out) ||
        TryCreate<MouseDef>(core, jointDef, &out) || TryCreate<GearDefBox>(core, jointDef, &out) ||
        TryCreate<WheelDef>(core, jointDef, &out) || TryCreate<WeldDef>(core, jointDef, &out) ||
        TryCreate<FrictionDef>(core, jointDef, &out) || TryCreate<RopeDef>(core, jointDef, &out)) {
        return out;
    }
    // Also reached for None, which is an instance of none of the records.
    throw py::type_error("create_joint takes one of the joint definitions (RevoluteJointDef, ...)");
}

// The two halves can be registered in either order: neither needs a class of the other while
// registering, and the definitions look up Body and Joint when they are used.
void BindJoints(py::module_& m) {
    BindJointDefs(m);
    BindJointHandles(m);
}

}  // namespace pivex_py
