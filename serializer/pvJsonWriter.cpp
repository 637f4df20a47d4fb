// The writing side of pvJson (world, body, fixture and joint documents, string and file
// output) and its name tables.
//
// Sections: Encoders, World and bodies, Fixtures and shapes, Joints, Text and files,
// Names and indices.
#include "pvJson.h"

#include <cmath>
#include <fstream>
#include <iostream>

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

// On the writing side this flag chooses between plain numbers and hex text in floatToJson and in
// vecToJson's array form. Floats equal to 0 or 1 in floatToJson, and the gear joint's ratio, are
// written the same way in both modes.
pvJson::pvJson(bool useReadableFloats) : m_readableFloats(useReadableFloats) {}

pvJson::~pvJson() {}

// [SECTION] Encoders

std::string pvJson::floatToHex(float32 value) {
    return pvjFloatToHex(value);
}

// Malformed text gives 0, which a caller cannot tell from text that really encodes 0. Use
// pvjHexToFloat where the difference matters.
float32 pvJson::hexToFloat(const std::string& text) {
    float32 value = 0.0f;
    return pvjHexToFloat(text, &value) ? value : 0.0f;
}

// JSON numbers cannot carry infinities and NaNs: the library would write text that no parser
// reads back, losing the whole document. Such values keep their hex text in readable mode too,
// which the reader accepts in any mode (and refuses as non-finite for the object alone).
static bool pvjIsFinite(float32 value) {
    return std::isfinite(value);
}

// Picks the shortest exact form. In compact mode 0.5 becomes "3F000000", and in readable mode it
// becomes 0.5. Negative zero compares equal to 0, so it is written as 0 and loses its sign. A NaN
// fails both comparisons and the finite test, so it ends up as hex text.
void pvJson::floatToJson(const char* key, float32 value, Json::Value& obj) {
    if (value == 0.0f) {
        obj[key] = 0;
    } else if (value == 1.0f) {
        obj[key] = 1;
    } else if (m_readableFloats && pvjIsFinite(value)) {
        obj[key] = static_cast<double>(value);
    } else {
        obj[key] = pvjFloatToHex(value);
    }
}

// A negative index writes a single vector, and any other index writes one element of a vector
// array. In compact mode the single vector (1, 0.5) becomes an object with x as 1 and y as
// "3F000000", while (0, 0) shrinks to the integer 0, the short form that pvjObjectReader::Vector
// accepts.
void pvJson::vecToJson(const char* key, const pvVec2& v, Json::Value& obj, int index) {
    if (index < 0) {
        if (v.x == 0.0f && v.y == 0.0f) {
            obj[key] = 0;
        } else {
            // Indexing by key creates the member as null, and the first write of "x" turns it into
            // an object. The reference stays valid because nothing else is added to obj in
            // between.
            Json::Value& vec = obj[key];
            floatToJson("x", v.x, vec);
            floatToJson("y", v.y, vec);
        }
        return;
    }
    // In arrays only 0 is special: it keeps every element a string or a 0 in compact mode.
    const Json::ArrayIndex i = static_cast<Json::ArrayIndex>(index);
    // Both arrays get an element on each call, which keeps them equally long as VectorArray
    // requires. The library fills any skipped positions with nulls, so callers must pass 0, 1, 2
    // and so on without gaps.
    Json::Value& array = obj[key];
    // Unlike floatToJson, this does not shorten 1: in compact mode 1.0 becomes "3F800000". In
    // readable mode finite components, zero included, are stored as doubles.
    auto element = [this](float32 c) {
        if (m_readableFloats && pvjIsFinite(c)) return Json::Value(static_cast<double>(c));
        return c == 0.0f ? Json::Value(0) : Json::Value(pvjFloatToHex(c));
    };
    array["x"][i] = element(v.x);
    array["y"][i] = element(v.y);
}

// [SECTION] World and bodies

Json::Value pvJson::pvj(pvWorld* world) {
    // The index maps describe one write only. Without clearing them, a pointer from an earlier
    // write could still be found and give an index that means nothing in the new document. The
    // name tables are left alone.
    m_bodyIndex.clear();
    m_jointIndex.clear();

    Json::Value value(Json::objectValue);
    if (!world) return value;

    vecToJson("gravity", world->GetGravity(), value);
    value["allowSleep"] = world->GetAllowSleeping();
    value["autoClearForces"] = world->GetAutoClearForces();
    value["warmStarting"] = world->GetWarmStarting();
    value["continuousPhysics"] = world->GetContinuousPhysics();
    value["subStepping"] = world->GetSubStepping();

    int i = 0;
    // Joints refer to bodies by position in the "body" array, so this loop must finish before any
    // joint is written. With bodies A, B, C in list order, a joint from B to C gets bodyA 1 and
    // bodyB 2.
    for (pvBody* body = world->GetBodyList(); body; body = body->GetNext()) {
        m_bodyIndex[body] = i;
        value["body"][i] = pvj(body);
        ++i;
    }

    // Gear joints go last so that the joints they couple already have their indices.
    int j = 0;
    for (pvJoint* joint = world->GetJointList(); joint; joint = joint->GetNext()) {
        if (joint->GetType() == e_gearJoint) continue;
        value["joint"][j] = pvj(joint);
        m_jointIndex[joint] = j;
        ++j;
    }
    // The second pass goes on counting from the first, so array position and recorded index stay
    // equal. A joint list of gear, revolute, prismatic gives them the indices 2, 0 and 1.
    for (pvJoint* joint = world->GetJointList(); joint; joint = joint->GetNext()) {
        if (joint->GetType() != e_gearJoint) continue;
        value["joint"][j] = pvj(joint);
        m_jointIndex[joint] = j;
        ++j;
    }
    return value;
}

// Builds one body's object with its fixtures nested inside, so fixtures need no index map.
// Position, angle, velocities and type are written every time; other members are left out when
// they hold the value that a missing member stands for. A null body gives an empty object.
Json::Value pvJson::pvj(pvBody* body) {
    Json::Value value(Json::objectValue);
    if (!body) return value;

    const std::string name = getBodyName(body);
    if (!name.empty()) value["name"] = name;

    static const char* const typeComments[] = {"//static", "//kinematic", "//dynamic"};
    const int type = static_cast<int>(body->GetType());
    value["type"] = type;
    // The range check guards the table lookup: an unexpected type is still written as its number,
    // just without the comment. The library insists that comment text starts with a slash, hence
    // the slashes inside the table's strings.
    if (type >= 0 && type <= 2) {
        value["type"].setComment(std::string(typeComments[type]), Json::commentAfterOnSameLine);
    }

    vecToJson("position", body->GetPosition(), value);
    floatToJson("angle", body->GetAngle(), value);
    vecToJson("linearVelocity", body->GetLinearVelocity(), value);
    floatToJson("angularVelocity", body->GetAngularVelocity(), value);

    // Omission carries meaning here: missing damping stands for 0, but a missing gravityScale
    // stands for 1. Changing one of these tests means changing the matching default on the reading
    // side.
    if (body->GetLinearDamping() != 0.0f) floatToJson("linearDamping", body->GetLinearDamping(), value);
    if (body->GetAngularDamping() != 0.0f) floatToJson("angularDamping", body->GetAngularDamping(), value);
    if (body->GetGravityScale() != 1.0f) floatToJson("gravityScale", body->GetGravityScale(), value);

    // Each flag is written in one direction only, and the direction differs. A missing "awake"
    // means asleep, while a missing "active" means active and a missing "allowSleep" means
    // sleeping is allowed.
    if (body->IsBullet()) value["bullet"] = true;
    if (!body->IsSleepingAllowed()) value["allowSleep"] = false;
    if (body->IsAwake()) value["awake"] = true;
    if (!body->IsActive()) value["active"] = false;
    if (body->IsFixedRotation()) value["fixedRotation"] = true;

    pvMassData massData;
    // The mass data is what the body reports now, not a sum worked out here from the fixtures.
    // Each part that is zero is left out.
    body->GetMassData(&massData);
    if (massData.mass != 0.0f) floatToJson("massData-mass", massData.mass, value);
    // One nonzero coordinate is enough to write both, so a centre of (0, 0.5) keeps its x as 0.
    // The result has the same object form that vecToJson gives a nonzero vector.
    if (massData.center.x != 0.0f || massData.center.y != 0.0f) {
        Json::Value& center = value["massData-center"];
        floatToJson("x", massData.center.x, center);
        floatToJson("y", massData.center.y, center);
    }
    if (massData.I != 0.0f) floatToJson("massData-I", massData.I, value);

    int i = 0;
    // Fixtures are stored in the order of the body's list. A body without fixtures gets no
    // "fixture" member at all.
    for (pvFixture* fixture = body->GetFixtureList(); fixture; fixture = fixture->GetNext()) {
        value["fixture"][i] = pvj(fixture);
        ++i;
    }
    return value;
}

// [SECTION] Fixtures and shapes

Json::Value pvJson::pvj(pvFixture* fixture) {
    // The shape has no type tag: the key it is stored under ("circle", "edge", "polygon" or
    // "chain") tells a reader which shape it is. A null fixture gives an empty object.
    Json::Value value(Json::objectValue);
    if (!fixture) return value;

    const std::string name = getFixtureName(fixture);
    if (!name.empty()) value["name"] = name;

    // All three are left out at 0, so a missing friction stands for 0 and not for a default that a
    // fixture definition might carry.
    if (fixture->GetRestitution() != 0.0f) floatToJson("restitution", fixture->GetRestitution(), value);
    if (fixture->GetFriction() != 0.0f) floatToJson("friction", fixture->GetFriction(), value);
    if (fixture->GetDensity() != 0.0f) floatToJson("density", fixture->GetDensity(), value);
    if (fixture->IsSensor()) value["sensor"] = true;

    const pvFilter& filter = fixture->GetFilterData();
    // The filter fields are left out at category 0x0001, mask 0xFFFF and group 0. A category of
    // 0x0004 is written as the number 4.
    if (filter.categoryBits != 0x0001) value["filter-categoryBits"] = static_cast<int>(filter.categoryBits);
    if (filter.maskBits != 0xFFFF) value["filter-maskBits"] = static_cast<int>(filter.maskBits);
    if (filter.groupIndex != 0) value["filter-groupIndex"] = static_cast<int>(filter.groupIndex);

    const pvShape* shape = fixture->GetShape();
    // The casts below are unchecked, so they depend on GetType matching the object's real class. A
    // new shape type needs its own case and its own key.
    switch (shape->GetType()) {
        case pvShape::e_circle: {
            const pvCircleShape* circle = static_cast<const pvCircleShape*>(shape);
            Json::Value& shapeValue = value["circle"];
            floatToJson("radius", circle->m_radius, shapeValue);
            vecToJson("center", circle->m_p, shapeValue);
            break;
        }
        case pvShape::e_edge: {
            const pvEdgeShape* edge = static_cast<const pvEdgeShape*>(shape);
            Json::Value& shapeValue = value["edge"];
            vecToJson("vertex1", edge->m_vertex1, shapeValue);
            vecToJson("vertex2", edge->m_vertex2, shapeValue);
            // The two outer vertices are optional. Flag and coordinates appear together or not at
            // all, so a plain edge holds just vertex1 and vertex2.
            if (edge->m_hasVertex0) shapeValue["hasVertex0"] = true;
            if (edge->m_hasVertex3) shapeValue["hasVertex3"] = true;
            if (edge->m_hasVertex0) vecToJson("vertex0", edge->m_vertex0, shapeValue);
            if (edge->m_hasVertex3) vecToJson("vertex3", edge->m_vertex3, shapeValue);
            break;
        }
        case pvShape::e_polygon: {
            const pvPolygonShape* polygon = static_cast<const pvPolygonShape*>(shape);
            Json::Value& shapeValue = value["polygon"];
            // Passing i selects the array form. In compact mode the triangle (0,0), (1,0), (0,1)
            // becomes x with 0, "3F800000", 0 and y with 0, 0, "3F800000".
            for (int32 i = 0; i < polygon->m_count; ++i) {
                vecToJson("vertices", polygon->m_vertices[i], shapeValue, i);
            }
            break;
        }
        case pvShape::e_chain: {
            const pvChainShape* chain = static_cast<const pvChainShape*>(shape);
            Json::Value& shapeValue = value["chain"];
            // The vertices go out exactly as stored, in the same parallel arrays as a polygon's.
            // The optional neighbours at either end follow the edge's rule of flag and coordinates
            // together.
            for (int32 i = 0; i < chain->m_count; ++i) {
                vecToJson("vertices", chain->m_vertices[i], shapeValue, i);
            }
            if (chain->m_hasPrevVertex) shapeValue["hasPrevVertex"] = true;
            if (chain->m_hasNextVertex) shapeValue["hasNextVertex"] = true;
            if (chain->m_hasPrevVertex) vecToJson("prevVertex", chain->m_prevVertex, shapeValue);
            if (chain->m_hasNextVertex) vecToJson("nextVertex", chain->m_nextVertex, shapeValue);
            break;
        }
        default:
            // The fixture is still returned with its material and filter values, but without a
            // shape member.
            std::cout << "Unknown shape type : " << static_cast<int>(shape->GetType()) << std::endl;
            break;
    }
    return value;
}

// [SECTION] Joints

Json::Value pvJson::pvj(pvJoint* joint) {
    // The body numbers come from the map that pvj(world) fills, so this overload gives meaningful
    // indices only after that world's bodies have been written. A null joint gives an empty
    // object.
    Json::Value value(Json::objectValue);
    if (!joint) return value;

    value["bodyA"] = lookupBodyIndex(joint->GetBodyA());
    value["bodyB"] = lookupBodyIndex(joint->GetBodyB());
    if (joint->GetCollideConnected()) value["collideConnected"] = true;

    const std::string name = getJointName(joint);
    if (!name.empty()) value["name"] = name;

    // Local anchors are written from the joints' stored values where the joint exposes them:
    // taking the world anchors back into the body frames would round them anew on every
    // write, so a document would drift each time it is read and written again.
    switch (joint->GetType()) {
        case e_revoluteJoint: {
            pvRevoluteJoint* j = static_cast<pvRevoluteJoint*>(joint);
            value["type"] = "revolute";
            vecToJson("anchorA", j->GetLocalAnchorA(), value);
            vecToJson("anchorB", j->GetLocalAnchorB(), value);
            // The stored reference angle equals angleB - angleA - jointAngle without its rounding.
            floatToJson("refAngle", j->GetReferenceAngle(), value);
            // This is the joint's speed at the moment of writing, a measured state, unlike
            // motorSpeed below, which is a setting.
            floatToJson("jointSpeed", j->GetJointSpeed(), value);
            // The limit and motor switches are written whether on or off, and their values go out
            // even when switched off, so a disabled limit keeps its range in the document.
            value["enableLimit"] = j->IsLimitEnabled();
            floatToJson("lowerLimit", j->GetLowerLimit(), value);
            floatToJson("upperLimit", j->GetUpperLimit(), value);
            value["enableMotor"] = j->IsMotorEnabled();
            floatToJson("motorSpeed", j->GetMotorSpeed(), value);
            floatToJson("maxMotorTorque", j->GetMaxMotorTorque(), value);
            break;
        }
        case e_prismaticJoint: {
            pvPrismaticJoint* j = static_cast<pvPrismaticJoint*>(joint);
            value["type"] = "prismatic";
            vecToJson("anchorA", j->GetLocalAnchorA(), value);
            vecToJson("anchorB", j->GetLocalAnchorB(), value);
            // The axis is the stored one in body A's frame, so it avoids the same rounding drift
            // as the anchors.
            vecToJson("localAxisA", j->GetLocalAxisA(), value);
            floatToJson("refAngle", j->GetReferenceAngle(), value);
            value["enableLimit"] = j->IsLimitEnabled();
            floatToJson("lowerLimit", j->GetLowerLimit(), value);
            floatToJson("upperLimit", j->GetUpperLimit(), value);
            value["enableMotor"] = j->IsMotorEnabled();
            floatToJson("maxMotorForce", j->GetMaxMotorForce(), value);
            floatToJson("motorSpeed", j->GetMotorSpeed(), value);
            break;
        }
        case e_distanceJoint: {
            pvDistanceJoint* j = static_cast<pvDistanceJoint*>(joint);
            value["type"] = "distance";
            vecToJson("anchorA", j->GetLocalAnchorA(), value);
            vecToJson("anchorB", j->GetLocalAnchorB(), value);
            floatToJson("length", j->GetLength(), value);
            floatToJson("frequency", j->GetFrequency(), value);
            floatToJson("dampingRatio", j->GetDampingRatio(), value);
            break;
        }
        case e_pulleyJoint: {
            pvPulleyJoint* j = static_cast<pvPulleyJoint*>(joint);
            value["type"] = "pulley";
            // Ground anchors are fixed in the world rather than to a body, so they are written
            // without conversion.
            vecToJson("groundAnchorA", j->GetGroundAnchorA(), value);
            vecToJson("groundAnchorB", j->GetGroundAnchorB(), value);
            // Here the anchors come as world points and are converted into each body's frame, so
            // they do go through the rounding that the stored local anchors avoid.
            vecToJson("anchorA", joint->GetBodyA()->GetLocalPoint(j->GetAnchorA()), value);
            vecToJson("anchorB", joint->GetBodyB()->GetLocalPoint(j->GetAnchorB()), value);
            // The lengths are measured from the current anchor positions. An anchor at (0, 3)
            // under a ground anchor at (0, 7) gives a length of 4.
            floatToJson("lengthA", pvDistance(j->GetAnchorA(), j->GetGroundAnchorA()), value);
            floatToJson("lengthB", pvDistance(j->GetAnchorB(), j->GetGroundAnchorB()), value);
            floatToJson("ratio", j->GetRatio(), value);
            break;
        }
        case e_mouseJoint: {
            pvMouseJoint* j = static_cast<pvMouseJoint*>(joint);
            value["type"] = "mouse";
            vecToJson("target", j->GetTarget(), value);
            // This anchor is written as GetAnchorB returns it, without the conversion to body B's
            // frame that the pulley case applies. No anchorA is written, because the target takes
            // its place.
            vecToJson("anchorB", j->GetAnchorB(), value);
            floatToJson("maxForce", j->GetMaxForce(), value);
            floatToJson("frequency", j->GetFrequency(), value);
            floatToJson("dampingRatio", j->GetDampingRatio(), value);
            break;
        }
        case e_gearJoint: {
            pvGearJoint* j = static_cast<pvGearJoint*>(joint);
            value["type"] = "gear";
            // Both values are positions in the "joint" array. They resolve because pvj(world)
            // writes the gears in its second pass, when the other joints are already in the map.
            value["joint1"] = lookupJointIndex(j->GetJoint1());
            value["joint2"] = lookupJointIndex(j->GetJoint2());
            // The ratio bypasses floatToJson, so it is a plain number even in compact mode: 2.5
            // stays 2.5 instead of becoming "40200000". Hex text is left for infinities and NaNs,
            // which JSON numbers cannot hold.
            if (pvjIsFinite(j->GetRatio())) {
                value["ratio"] = static_cast<double>(j->GetRatio());
            } else {
                value["ratio"] = pvjFloatToHex(j->GetRatio());
            }
            break;
        }
        case e_wheelJoint: {
            pvWheelJoint* j = static_cast<pvWheelJoint*>(joint);
            value["type"] = "wheel";
            vecToJson("anchorA", j->GetLocalAnchorA(), value);
            vecToJson("anchorB", j->GetLocalAnchorB(), value);
            vecToJson("localAxisA", j->GetLocalAxisA(), value);
            value["enableMotor"] = j->IsMotorEnabled();
            floatToJson("motorSpeed", j->GetMotorSpeed(), value);
            floatToJson("maxMotorTorque", j->GetMaxMotorTorque(), value);
            // The spring keys differ from the "frequency" and "dampingRatio" of distance and mouse
            // joints, so code handling several joint types cannot share one pair of names.
            floatToJson("springFrequency", j->GetSpringFrequencyHz(), value);
            floatToJson("springDampingRatio", j->GetSpringDampingRatio(), value);
            break;
        }
        case e_weldJoint: {
            pvWeldJoint* j = static_cast<pvWeldJoint*>(joint);
            value["type"] = "weld";
            vecToJson("anchorA", j->GetLocalAnchorA(), value);
            vecToJson("anchorB", j->GetLocalAnchorB(), value);
            floatToJson("refAngle", j->GetReferenceAngle(), value);
            break;
        }
        case e_frictionJoint: {
            pvFrictionJoint* j = static_cast<pvFrictionJoint*>(joint);
            value["type"] = "friction";
            vecToJson("anchorA", j->GetLocalAnchorA(), value);
            vecToJson("anchorB", j->GetLocalAnchorB(), value);
            floatToJson("maxForce", j->GetMaxForce(), value);
            floatToJson("maxTorque", j->GetMaxTorque(), value);
            break;
        }
        case e_ropeJoint: {
            pvRopeJoint* j = static_cast<pvRopeJoint*>(joint);
            value["type"] = "rope";
            vecToJson("anchorA", j->GetLocalAnchorA(), value);
            vecToJson("anchorB", j->GetLocalAnchorB(), value);
            floatToJson("maxLength", j->GetMaxLength(), value);
            break;
        }
        default:
            // The value still carries the body indices and name but no "type". pvj(world) gives it
            // an array slot and index all the same, so the numbering of later joints does not
            // shift.
            std::cout << "Unknown joint type not stored in snapshot : " << static_cast<int>(joint->GetType())
                      << std::endl;
            break;
    }
    return value;
}

// [SECTION] Text and files

std::string pvJson::writeToString(pvWorld* world) {
    // A null world gives an empty string, not the empty object that pvj(world) would produce.
    if (!world) return std::string();
    Json::StyledWriter writer;
    return writer.write(pvj(world));
}

void pvJson::writeToFile(pvWorld* world, const char* filename) {
    if (!world || !filename) return;
    // Opening truncates the file at once, before the document is built, so the previous contents
    // are gone from this point on.
    std::ofstream file(filename, std::ios::out | std::ios::trunc);
    if (!file) {
        std::cout << "Could not open file " << filename << " for writing\n" << std::flush;
        return;
    }
    // The library's stream writer breaks lines before nested brackets unlike its string
    // writer; writing the string writer's text keeps files identical to writeToString.
    Json::StyledWriter writer;
    file << writer.write(pvj(world));
    file.close();
}

// [SECTION] Names and indices

namespace {

// Adds or replaces the entry for object. A null name is swapped for a literal first, because
// std::string must not be built from a null pointer. The table keeps the bare pointer as its key
// and does not own the object.
template <typename T>
void setName(std::map<T*, std::string>& names, T* object, const char* name) {
    names[object] = name ? name : "";
}

// Uses find rather than indexing, so asking for the name of an unnamed object does not add an
// entry to the table.
template <typename T>
std::string getName(const std::map<T*, std::string>& names, T* object) {
    auto it = names.find(object);
    return it == names.end() ? std::string() : it->second;
}

// Names need not be unique. On duplicates the first match in map order wins, which follows pointer
// values and not creation order. The search walks the table, and null means no match.
template <typename T>
T* getByName(const std::map<T*, std::string>& names, const std::string& name) {
    for (const auto& entry : names) {
        if (entry.second == name) return entry.first;
    }
    return nullptr;
}

// Matches are appended to whatever out already holds, and the result is the vector's total size.
// With 2 entries present and 3 matches it returns 5, so pass an empty vector to get a count of
// matches.
template <typename T>
int getAllByName(const std::map<T*, std::string>& names, const std::string& name, std::vector<T*>& out) {
    for (const auto& entry : names) {
        if (entry.second == name) out.push_back(entry.first);
    }
    return static_cast<int>(out.size());
}

}  // namespace

// Bodies, fixtures and joints have separate tables, so a body and a joint may carry the same name
// without clashing.
void pvJson::setBodyName(pvBody* body, const char* name) { setName(m_bodyNames, body, name); }
void pvJson::setFixtureName(pvFixture* fixture, const char* name) { setName(m_fixtureNames, fixture, name); }
void pvJson::setJointName(pvJoint* joint, const char* name) { setName(m_jointNames, joint, name); }

std::string pvJson::getBodyName(pvBody* body) { return getName(m_bodyNames, body); }
std::string pvJson::getFixtureName(pvFixture* fixture) { return getName(m_fixtureNames, fixture); }
std::string pvJson::getJointName(pvJoint* joint) { return getName(m_jointNames, joint); }

pvBody* pvJson::getBodyByName(const std::string& name) { return getByName(m_bodyNames, name); }
pvFixture* pvJson::getFixtureByName(const std::string& name) { return getByName(m_fixtureNames, name); }
pvJoint* pvJson::getJointByName(const std::string& name) { return getByName(m_jointNames, name); }

int pvJson::getBodiesByName(const std::string& name, std::vector<pvBody*>& bodies) {
    return getAllByName(m_bodyNames, name, bodies);
}
int pvJson::getFixturesByName(const std::string& name, std::vector<pvFixture*>& fixtures) {
    return getAllByName(m_fixtureNames, name, fixtures);
}
int pvJson::getJointsByName(const std::string& name, std::vector<pvJoint*>& joints) {
    return getAllByName(m_jointNames, name, joints);
}

// An unknown body gives 0, which is also the index of the first body, so the result says nothing
// about whether the body was found.
int pvJson::lookupBodyIndex(pvBody* body) {
    auto it = m_bodyIndex.find(body);
    return it == m_bodyIndex.end() ? 0 : it->second;
}

// Filled during pvj(world) and used for a gear's two joints. As with bodies, 0 stands both for the
// first joint and for one that has no index yet.
int pvJson::lookupJointIndex(pvJoint* joint) {
    auto it = m_jointIndex.find(joint);
    return it == m_jointIndex.end() ? 0 : it->second;
}
