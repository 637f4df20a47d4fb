// The reading side of pvJson: parsing, and building a world, its bodies, fixtures and
// joints from a scene document.
//
// Every object is decoded completely into engine definitions before anything is created,
// so an object with a bad member is skipped whole (with one diagnostic line) and never half
// built. The decoding never throws: the JSON library would throw on wrong-type access, so
// types are tested first; a try block around each object still catches anything left
// (allocation failure) and turns it into a skipped object.
//
// Sections: Parsing, World, Bodies, Fixtures and shapes, Joints.
#include "pvJson.h"

#include <cmath>
#include <cstdint>
#include <fstream>
#include <iostream>
#include <iterator>

#include "collision/shapes/pvChainShape.h"
#include "collision/shapes/pvCircleShape.h"
#include "collision/shapes/pvEdgeShape.h"
#include "collision/shapes/pvPolygonShape.h"
#include "dynamics/joints/pvDistanceJoint.h"
#include "dynamics/joints/pvFrictionJoint.h"
#include "dynamics/joints/pvGearJoint.h"
#include "dynamics/joints/pvMouseJoint.h"
#include "dynamics/joints/pvPrismaticJoint.h"
#include "dynamics/joints/pvPulleyJoint.h"
#include "dynamics/joints/pvRevoluteJoint.h"
#include "dynamics/joints/pvRopeJoint.h"
#include "dynamics/joints/pvWeldJoint.h"
#include "dynamics/joints/pvWheelJoint.h"
#include "dynamics/pvBody.h"
#include "dynamics/pvFixture.h"
#include "dynamics/pvWorld.h"
#include "pvJsonValues.h"

// [SECTION] Parsing

pvWorld* pvJson::readFromString(const std::string& text) {
    Json::Value root;
    bool parsed = false;
    std::string messages;
    try {
        Json::Reader reader;
        parsed = reader.parse(text, root, false);
        if (!parsed) messages = reader.getFormattedErrorMessages();
    } catch (const std::exception& e) {
        // The parser throws when the nesting is deeper than it allows.
        parsed = false;
        messages = std::string("* ") + e.what() + "\n";
    }
    if (!parsed) {
        std::cout << "Failed to parse string\n" << messages << std::flush;
        return nullptr;
    }
    return j2pvWorld(root);
}

pvWorld* pvJson::readFromFile(const char* filename) {
    if (!filename) return nullptr;

    std::ifstream file(filename, std::ios::in | std::ios::binary);
    if (!file) {
        std::cout << "Could not open file " << filename << " for reading\n" << std::flush;
        return nullptr;
    }

    Json::Value root;
    bool parsed = false;
    std::string messages;
    try {
        // The text is read here rather than by the parser's stream form: that form parses a
        // temporary copy, and its error messages would be located in the freed copy.
        const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        Json::Reader reader;
        parsed = reader.parse(text, root, false);
        if (!parsed) messages = reader.getFormattedErrorMessages();
    } catch (const std::exception& e) {
        parsed = false;
        messages = std::string("* ") + e.what() + "\n";
    }
    file.close();
    if (!parsed) {
        std::cout << "Failed to parse " << filename << "\n" << messages << std::flush;
        return nullptr;
    }
    return j2pvWorld(root);
}

// [SECTION] World

namespace {

bool isGearJoint(const Json::Value& value) {
    if (!value.isObject()) return false;
    static const char key[] = "type";
    const Json::Value* type = value.find(key, key + sizeof(key) - 1);
    return type && type->isString() && type->asString() == "gear";
}

}  // namespace

pvWorld* pvJson::j2pvWorld(const Json::Value& value) {
    m_readBodies.clear();
    m_readJoints.clear();

    pvVec2 gravity(0.0f, 0.0f);
    bool allowSleep = false, autoClearForces = false, warmStarting = false;
    bool continuousPhysics = false, subStepping = false;
    const Json::Value* bodies = nullptr;
    const Json::Value* joints = nullptr;
    std::string error;
    try {
        if (!value.isObject()) {
            error = "the top-level value is not an object";
        } else {
            pvjObjectReader r(value, "", &error);
            gravity = r.Vector("gravity");
            allowSleep = r.Bool("allowSleep", false);
            autoClearForces = r.Bool("autoClearForces", false);
            warmStarting = r.Bool("warmStarting", false);
            continuousPhysics = r.Bool("continuousPhysics", false);
            subStepping = r.Bool("subStepping", false);
            bodies = &r.Array("body");
            joints = &r.Array("joint");
        }
    } catch (const std::exception& e) {
        if (error.empty()) error = e.what();
    }
    if (!error.empty()) {
        pvjDiagnostic("Not a scene document: " + error);
        return nullptr;
    }

    pvWorld* world = new pvWorld(gravity);
    world->SetAllowSleeping(allowSleep);
    world->SetAutoClearForces(autoClearForces);
    world->SetWarmStarting(warmStarting);
    world->SetContinuousPhysics(continuousPhysics);
    world->SetSubStepping(subStepping);

    bool noted = false;
    if (!autoClearForces) {
        std::cout << "Note: world is not set to auto clear forces.\n";
        noted = true;
    }
    if (warmStarting) {
        std::cout << "Note: world is set to use warm starting.\n";
        noted = true;
    }
    if (continuousPhysics) {
        std::cout << "Note: world is set to use continuous physics.\n";
        noted = true;
    }
    if (subStepping) {
        std::cout << "Note: world is set to use sub stepping.\n";
        noted = true;
    }
    if (noted) std::cout << "Recreated behaviour may differ from original.\n";
    std::cout << std::flush;

    // Skipped bodies and joints keep a null entry so that later indices stay aligned.
    if (bodies->isArray()) {
        for (Json::ArrayIndex i = 0; i < bodies->size(); ++i) {
            m_readBodies.push_back(readBody(world, (*bodies)[i], "body " + std::to_string(i)));
        }
    }

    // Gear joints are built after every other joint, so that the joints they couple exist.
    if (joints->isArray()) {
        for (Json::ArrayIndex i = 0; i < joints->size(); ++i) {
            const Json::Value& joint = (*joints)[i];
            if (isGearJoint(joint)) continue;
            m_readJoints.push_back(readJoint(world, joint, "joint " + std::to_string(i)));
        }
        for (Json::ArrayIndex i = 0; i < joints->size(); ++i) {
            const Json::Value& joint = (*joints)[i];
            if (!isGearJoint(joint)) continue;
            m_readJoints.push_back(readJoint(world, joint, "joint " + std::to_string(i)));
        }
    }
    return world;
}

// [SECTION] Bodies

pvBody* pvJson::j2pvBody(pvWorld* world, const Json::Value& value) {
    return readBody(world, value, "body " + std::to_string(m_readBodies.size()));
}

pvBody* pvJson::readBody(pvWorld* world, const Json::Value& value, const std::string& label) {
    if (!world) return nullptr;

    pvBodyDef bd;
    std::string name;
    const Json::Value* fixtures = nullptr;
    pvMassData massData;
    std::string error;
    try {
        if (!value.isObject()) {
            error = "it is not an object";
        } else {
            pvjObjectReader r(value, "", &error);
            bd.type = static_cast<pvBodyType>(r.Int("type", 0, 0, 2));
            bd.position = r.Vector("position");
            bd.angle = r.Float("angle", 0.0f);
            bd.linearVelocity = r.Vector("linearVelocity");
            bd.angularVelocity = r.Float("angularVelocity", 0.0f);
            bd.linearDamping = r.Float("linearDamping", 0.0f);
            bd.angularDamping = r.Float("angularDamping", 0.0f);
            bd.gravityScale = r.Float("gravityScale", 1.0f);
            bd.allowSleep = r.Bool("allowSleep", true);
            bd.awake = r.Bool("awake", false);
            bd.fixedRotation = r.Bool("fixedRotation", false);
            bd.bullet = r.Bool("bullet", false);
            bd.active = r.Bool("active", true);
            name = r.String("name");
            fixtures = &r.Array("fixture");
            massData.mass = r.Float("massData-mass", 0.0f);
            massData.center = r.Vector("massData-center");
            massData.I = r.Float("massData-I", 0.0f);
            // The engine would silently take a mass of 1 instead.
            if (massData.mass < 0.0f) r.Fail("massData-mass", "is negative");

            // A body gets rotational inertia only when the inertia about the origin exceeds
            // what the centre's offset accounts for; otherwise its inertia about the centre of
            // mass would be zero or negative. A body written without rotational inertia gives
            // exactly zero here, and the engine's own mass sums can round below zero for a
            // small shape far from the origin; such a body reads back without inertia.
            if (!r.Failed() && bd.type == pv_dynamicBody && !bd.fixedRotation && massData.I > 0.0f) {
                const float32 mass = massData.mass > 0.0f ? massData.mass : 1.0f;
                const float32 centralI = massData.I - mass * pvDot(massData.center, massData.center);
                if (!(centralI > 0.0f)) massData.I = 0.0f;
            }
        }
    } catch (const std::exception& e) {
        if (error.empty()) error = e.what();
    }
    if (!error.empty()) {
        pvjDiagnostic("Skipped " + label + ": " + error);
        return nullptr;
    }

    pvBody* body = world->CreateBody(&bd);
    if (!body) return nullptr;
    if (!name.empty()) setBodyName(body, name.c_str());

    if (fixtures->isArray()) {
        for (Json::ArrayIndex i = 0; i < fixtures->size(); ++i) {
            readFixture(body, (*fixtures)[i], "fixture " + std::to_string(i) + " of " + label);
        }
    }

    body->SetMassData(&massData);

    // Fixtures and mass data move the centre of mass and carry the origin's velocity along,
    // which changes the centre's velocity of a spinning body. The document holds the centre's
    // velocity, so it is set again now. Only a dynamic body can differ here.
    if (body->GetLinearVelocity() != bd.linearVelocity) body->SetLinearVelocity(bd.linearVelocity);
    if (body->GetAngularVelocity() != bd.angularVelocity) body->SetAngularVelocity(bd.angularVelocity);
    return body;
}

// [SECTION] Fixtures and shapes

pvFixture* pvJson::j2pvFixture(pvBody* body, const Json::Value& value) {
    return readFixture(body, value, "fixture");
}

namespace {

// The decoded shape of one fixture; exactly one member is used.
struct ShapeRecord {
    pvCircleShape circle;
    pvEdgeShape edge;
    pvPolygonShape polygon;
    pvChainShape chain;
    const pvShape* shape = nullptr;
};

bool allFinite(const pvVec2& v) { return std::isfinite(v.x) && std::isfinite(v.y); }

// A segment whose squared length is 0 in float arithmetic (equal end points, or so close that
// the square underflows) has no direction; the collision routines require one.
bool hasLength(const pvVec2& a, const pvVec2& b) {
    const pvVec2 e = b - a;
    return pvDot(e, e) > 0.0f;
}

// The index of the first zero-length segment of a vertex path (closed: also last to first), or -1.
int zeroLengthSegment(const std::vector<pvVec2>& vertices, bool closed) {
    const size_t n = vertices.size();
    for (size_t i = 0; i + 1 < n; ++i) {
        if (!hasLength(vertices[i], vertices[i + 1])) return static_cast<int>(i);
    }
    if (closed && n > 0 && !hasLength(vertices[n - 1], vertices[0])) return static_cast<int>(n - 1);
    return -1;
}

// Twice the signed area of a polygon's vertex ring.
float32 twiceArea(const pvPolygonShape& polygon) {
    float32 area = 0.0f;
    for (int32 i = 0; i < polygon.m_count; ++i) {
        const pvVec2& a = polygon.m_vertices[i];
        const pvVec2& b = polygon.m_vertices[i + 1 < polygon.m_count ? i + 1 : 0];
        area += pvCross(a, b);
    }
    return area;
}

// Builds the polygon's hull and checks that it is a proper convex polygon made of the given
// points: at least 3 vertices, no zero-length edge, a positive finite area.
bool buildPolygon(const std::vector<pvVec2>& points, pvPolygonShape* polygon) {
    polygon->Set(points.data(), static_cast<int32>(points.size()));
    if (polygon->m_count < 3) return false;
    for (int32 i = 0; i < polygon->m_count; ++i) {
        bool given = false;
        for (const pvVec2& p : points) given = given || p == polygon->m_vertices[i];
        if (!given) return false;  // the shape fell back to its default box
        const pvVec2& n = polygon->m_normals[i];
        if (n.x == 0.0f && n.y == 0.0f) return false;
    }
    const float32 area = twiceArea(*polygon);
    return area > 0.0f && std::isfinite(area) && allFinite(polygon->m_centroid);
}

// Decodes the first shape key present; records a problem in r and leaves shape null on failure.
void readShape(pvjObjectReader& r, ShapeRecord* s, bool* found) {
    *found = true;
    if (r.Has("circle")) {
        pvjObjectReader c = r.Object("circle");
        s->circle.m_radius = c.Float("radius", 0.0f);
        s->circle.m_p = c.Vector("center");
        if (c.Failed()) return;
        if (s->circle.m_radius < 0.0f) {
            c.Fail("radius", "is negative");
            return;
        }
        s->shape = &s->circle;
    } else if (r.Has("edge")) {
        pvjObjectReader e = r.Object("edge");
        s->edge.Set(e.Vector("vertex1"), e.Vector("vertex2"));
        s->edge.m_hasVertex0 = e.Bool("hasVertex0", false);
        s->edge.m_hasVertex3 = e.Bool("hasVertex3", false);
        if (s->edge.m_hasVertex0) s->edge.m_vertex0 = e.Vector("vertex0");
        if (s->edge.m_hasVertex3) s->edge.m_vertex3 = e.Vector("vertex3");
        if (e.Failed()) return;
        if (!hasLength(s->edge.m_vertex1, s->edge.m_vertex2)) {
            r.Fail("edge", "has zero length");
            return;
        }
        s->shape = &s->edge;
    } else if (r.Has("loop")) {
        pvjObjectReader l = r.Object("loop");
        std::vector<pvVec2> vertices = l.VectorArray("vertices");
        if (l.Failed()) return;
        if (vertices.size() < 3) {
            l.Fail("vertices", "has " + std::to_string(vertices.size()) + " vertices; a loop needs at least 3");
            return;
        }
        const int degenerate = zeroLengthSegment(vertices, true);
        if (degenerate >= 0) {
            l.Fail("vertices", "has a zero-length segment from vertex " + std::to_string(degenerate));
            return;
        }
        s->chain.CreateLoop(vertices.data(), static_cast<int32>(vertices.size()));
        s->shape = &s->chain;
    } else if (r.Has("chain")) {
        pvjObjectReader c = r.Object("chain");
        std::vector<pvVec2> vertices = c.VectorArray("vertices");
        const bool hasPrev = c.Bool("hasPrevVertex", false);
        const bool hasNext = c.Bool("hasNextVertex", false);
        const pvVec2 prev = hasPrev ? c.Vector("prevVertex") : pvVec2(0.0f, 0.0f);
        const pvVec2 next = hasNext ? c.Vector("nextVertex") : pvVec2(0.0f, 0.0f);
        if (c.Failed()) return;
        if (vertices.size() < 2) {
            c.Fail("vertices", "has " + std::to_string(vertices.size()) + " vertices; a chain needs at least 2");
            return;
        }
        const int degenerate = zeroLengthSegment(vertices, false);
        if (degenerate >= 0) {
            c.Fail("vertices", "has a zero-length segment from vertex " + std::to_string(degenerate));
            return;
        }
        s->chain.CreateChain(vertices.data(), static_cast<int32>(vertices.size()));
        if (hasPrev) s->chain.SetPrevVertex(prev);
        if (hasNext) s->chain.SetNextVertex(next);
        s->shape = &s->chain;
    } else if (r.Has("polygon")) {
        pvjObjectReader p = r.Object("polygon");
        std::vector<pvVec2> vertices = p.VectorArray("vertices");
        if (p.Failed()) return;
        if (vertices.size() < 3 || vertices.size() > static_cast<size_t>(pv_maxPolygonVertices)) {
            p.Fail("vertices", "has " + std::to_string(vertices.size()) + " vertices; a polygon needs 3 to " +
                                   std::to_string(pv_maxPolygonVertices));
            return;
        }
        if (!buildPolygon(vertices, &s->polygon)) {
            p.Fail("vertices", "do not span a convex polygon of positive area");
            return;
        }
        s->shape = &s->polygon;
    } else {
        *found = false;
    }
}

}  // namespace

pvFixture* pvJson::readFixture(pvBody* body, const Json::Value& value, const std::string& label) {
    if (!body) return nullptr;

    pvFixtureDef fd;
    std::string name;
    ShapeRecord shape;
    bool shapeFound = false;
    std::string error;
    try {
        if (!value.isObject()) {
            error = "it is not an object";
        } else {
            pvjObjectReader r(value, "", &error);
            fd.restitution = r.Float("restitution", 0.0f);
            fd.friction = r.Float("friction", 0.0f);
            fd.density = r.Float("density", 0.0f);
            // The engine refuses negative material values (a negative friction would mix to NaN).
            if (fd.restitution < 0.0f) r.Fail("restitution", "is negative");
            if (fd.friction < 0.0f) r.Fail("friction", "is negative");
            if (fd.density < 0.0f) r.Fail("density", "is negative");
            fd.isSensor = r.Bool("sensor", false);
            fd.filter.categoryBits = static_cast<uint16>(r.Int("filter-categoryBits", 0x0001, 0, 0xFFFF));
            fd.filter.maskBits = static_cast<uint16>(r.Int("filter-maskBits", 0xFFFF, 0, 0xFFFF));
            fd.filter.groupIndex = static_cast<int16>(r.Int("filter-groupIndex", 0, -32768, 32767));
            name = r.String("name");
            if (!r.Failed()) readShape(r, &shape, &shapeFound);
            if (!r.Failed() && !shapeFound) {
                error = "it has no \"circle\", \"edge\", \"loop\", \"chain\" or \"polygon\" shape";
            }
        }
    } catch (const std::exception& e) {
        if (error.empty()) error = e.what();
    }
    if (!error.empty() || !shape.shape) {
        pvjDiagnostic("Skipped " + label + ": " + (error.empty() ? std::string("its shape is invalid") : error));
        return nullptr;
    }

    fd.shape = shape.shape;
    pvFixture* fixture = body->CreateFixture(&fd);
    if (!fixture) {
        // Finite geometry can still overflow the mass data (a large shape far from the origin).
        pvjDiagnostic("Skipped " + label + ": the engine cannot simulate its shape");
        return nullptr;
    }
    if (!name.empty()) setFixtureName(fixture, name.c_str());
    return fixture;
}

// [SECTION] Joints

pvJoint* pvJson::j2pvJoint(pvWorld* world, const Json::Value& value) {
    return readJoint(world, value, "joint");
}

namespace {

// Every joint definition, so that the decoded one can be handed to the world by its base.
struct JointRecord {
    pvRevoluteJointDef revolute;
    pvPrismaticJointDef prismatic;
    pvDistanceJointDef distance;
    pvPulleyJointDef pulley;
    pvMouseJointDef mouse;
    pvGearJointDef gear;
    pvWheelJointDef wheel;
    pvWeldJointDef weld;
    pvFrictionJointDef friction;
    pvRopeJointDef rope;
    pvJointDef* def = nullptr;
    pvVec2 mouseTarget;
};

}  // namespace

pvJoint* pvJson::readJoint(pvWorld* world, const Json::Value& value, const std::string& label) {
    if (!world) return nullptr;

    JointRecord j;
    std::string name;
    std::string error;
    try {
        if (!value.isObject()) {
            error = "it is not an object";
        } else {
            pvjObjectReader r(value, "", &error);
            const std::string type = r.String("type");
            const int32 indexA = r.Int("bodyA", 0, INT32_MIN, INT32_MAX);
            const int32 indexB = r.Int("bodyB", 0, INT32_MIN, INT32_MAX);
            const bool collideConnected = r.Bool("collideConnected", false);
            name = r.String("name");

            // Every float missing from a joint reads 0 and every bool false: the definitions'
            // own defaults do not apply.
            if (type == "revolute") {
                pvRevoluteJointDef& d = j.revolute;
                d.localAnchorA = r.Vector("anchorA");
                d.localAnchorB = r.Vector("anchorB");
                d.referenceAngle = r.Float("refAngle", 0.0f);
                d.enableLimit = r.Bool("enableLimit", false);
                d.lowerAngle = r.Float("lowerLimit", 0.0f);
                d.upperAngle = r.Float("upperLimit", 0.0f);
                d.enableMotor = r.Bool("enableMotor", false);
                d.motorSpeed = r.Float("motorSpeed", 0.0f);
                d.maxMotorTorque = r.Float("maxMotorTorque", 0.0f);
                if (d.lowerAngle > d.upperAngle) r.Fail("lowerLimit", "is above \"upperLimit\"");
                j.def = &d;
            } else if (type == "prismatic") {
                pvPrismaticJointDef& d = j.prismatic;
                d.localAnchorA = r.Vector("anchorA");
                d.localAnchorB = r.Vector("anchorB");
                d.localAxisA = r.Has("localAxisA") ? r.Vector("localAxisA") : r.Vector("localAxis1");
                d.referenceAngle = r.Float("refAngle", 0.0f);
                d.enableLimit = r.Bool("enableLimit", false);
                d.lowerTranslation = r.Float("lowerLimit", 0.0f);
                d.upperTranslation = r.Float("upperLimit", 0.0f);
                d.enableMotor = r.Bool("enableMotor", false);
                d.maxMotorForce = r.Float("maxMotorForce", 0.0f);
                d.motorSpeed = r.Float("motorSpeed", 0.0f);
                if (d.lowerTranslation > d.upperTranslation) r.Fail("lowerLimit", "is above \"upperLimit\"");
                j.def = &d;
            } else if (type == "distance") {
                pvDistanceJointDef& d = j.distance;
                d.localAnchorA = r.Vector("anchorA");
                d.localAnchorB = r.Vector("anchorB");
                d.length = r.Float("length", 0.0f);
                d.frequencyHz = r.Float("frequency", 0.0f);
                d.dampingRatio = r.Float("dampingRatio", 0.0f);
                j.def = &d;
            } else if (type == "pulley") {
                pvPulleyJointDef& d = j.pulley;
                d.groundAnchorA = r.Vector("groundAnchorA");
                d.groundAnchorB = r.Vector("groundAnchorB");
                d.localAnchorA = r.Vector("anchorA");
                d.localAnchorB = r.Vector("anchorB");
                d.lengthA = r.Float("lengthA", 0.0f);
                d.lengthB = r.Float("lengthB", 0.0f);
                d.ratio = r.Float("ratio", 0.0f);
                j.def = &d;
            } else if (type == "mouse") {
                pvMouseJointDef& d = j.mouse;
                j.mouseTarget = r.Vector("target");
                // The anchor on body B is fixed from the definition's target, so the joint is
                // created at the anchor and then given its real target.
                d.target = r.Vector("anchorB");
                d.maxForce = r.Float("maxForce", 0.0f);
                d.frequencyHz = r.Float("frequency", 0.0f);
                d.dampingRatio = r.Float("dampingRatio", 0.0f);
                j.def = &d;
            } else if (type == "gear") {
                pvGearJointDef& d = j.gear;
                const int32 index1 = r.Int("joint1", 0, INT32_MIN, INT32_MAX);
                const int32 index2 = r.Int("joint2", 0, INT32_MIN, INT32_MAX);
                d.ratio = r.Float("ratio", 0.0f);
                if (!pvGearJoint::IsValidRatio(d.ratio)) {
                    r.Fail("ratio", "is beyond " + std::to_string(static_cast<long>(pv_maxGearRatio)) + " in magnitude");
                }
                const int32 count = static_cast<int32>(m_readJoints.size());
                pvJoint* joint1 = index1 >= 0 && index1 < count ? m_readJoints[index1] : nullptr;
                pvJoint* joint2 = index2 >= 0 && index2 < count ? m_readJoints[index2] : nullptr;
                auto couplable = [](const pvJoint* joint) {
                    return joint && (joint->GetType() == e_revoluteJoint || joint->GetType() == e_prismaticJoint);
                };
                if (!couplable(joint1)) r.Fail("joint1", "does not name a revolute or prismatic joint of this document");
                if (!couplable(joint2)) r.Fail("joint2", "does not name a revolute or prismatic joint of this document");
                d.joint1 = joint1;
                d.joint2 = joint2;
                j.def = &d;
            } else if (type == "wheel") {
                pvWheelJointDef& d = j.wheel;
                d.localAnchorA = r.Vector("anchorA");
                d.localAnchorB = r.Vector("anchorB");
                d.localAxisA = r.Vector("localAxisA");
                d.enableMotor = r.Bool("enableMotor", false);
                d.motorSpeed = r.Float("motorSpeed", 0.0f);
                d.maxMotorTorque = r.Float("maxMotorTorque", 0.0f);
                d.frequencyHz = r.Float("springFrequency", 0.0f);
                d.dampingRatio = r.Float("springDampingRatio", 0.0f);
                j.def = &d;
            } else if (type == "weld") {
                pvWeldJointDef& d = j.weld;
                d.localAnchorA = r.Vector("anchorA");
                d.localAnchorB = r.Vector("anchorB");
                d.referenceAngle = r.Float("refAngle", 0.0f);
                j.def = &d;
            } else if (type == "friction") {
                pvFrictionJointDef& d = j.friction;
                d.localAnchorA = r.Vector("anchorA");
                d.localAnchorB = r.Vector("anchorB");
                d.maxForce = r.Float("maxForce", 0.0f);
                d.maxTorque = r.Float("maxTorque", 0.0f);
                j.def = &d;
            } else if (type == "rope") {
                pvRopeJointDef& d = j.rope;
                d.localAnchorA = r.Vector("anchorA");
                d.localAnchorB = r.Vector("anchorB");
                d.maxLength = r.Float("maxLength", 0.0f);
                if (d.maxLength < 0.0f) r.Fail("maxLength", "is negative");
                j.def = &d;
            } else if (!r.Failed()) {
                error = type.empty() ? "it has no \"type\"" : "\"type\" \"" + type + "\" is not a joint type";
            }

            const int32 bodyCount = static_cast<int32>(m_readBodies.size());
            pvBody* bodyA = indexA >= 0 && indexA < bodyCount ? m_readBodies[indexA] : nullptr;
            pvBody* bodyB = indexB >= 0 && indexB < bodyCount ? m_readBodies[indexB] : nullptr;
            if (!bodyA) r.Fail("bodyA", "does not name a body of this document");
            if (!bodyB) r.Fail("bodyB", "does not name a body of this document");
            // A gear joint takes its bodies from the joints it couples; any other joint needs two.
            if (bodyA && bodyA == bodyB && type != "gear") r.Fail("bodyB", "names the same body as \"bodyA\"");
            if (j.def) {
                j.def->bodyA = bodyA;
                j.def->bodyB = bodyB;
                j.def->collideConnected = collideConnected;
            }
        }
    } catch (const std::exception& e) {
        if (error.empty()) error = e.what();
    }
    if (!error.empty() || !j.def) {
        pvjDiagnostic("Skipped " + label + ": " + (error.empty() ? std::string("it is invalid") : error));
        return nullptr;
    }

    pvJoint* joint = world->CreateJoint(j.def);
    if (!joint) {
        pvjDiagnostic("Skipped " + label + ": the world refuses it");
        return nullptr;
    }
    if (joint->GetType() == e_mouseJoint) static_cast<pvMouseJoint*>(joint)->SetTarget(j.mouseTarget);
    if (!name.empty()) setJointName(joint, name.c_str());
    return joint;
}
