// The writer: which keys a document holds and how, its text form, files, and the name and
// index tables.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <limits>
#include <map>
#include <set>
#include <fstream>
#include <memory>
#include <sstream>

#include "JsonTestSupport.h"

namespace {

// Fixture for the writer tests. A test gets a fresh world with gravity (0, -10) and a default
// serializer, fills the world through the add helpers or the engine's own calls, then writes it
// and checks the JSON. World lists start with the newest object, so the body created last has
// index 0 in the document. Expected indices below rely on that order.
class JsonWriter : public testing::Test {
protected:
    JsonWriter() : world(new pvWorld(pvVec2(0.0f, -10.0f))) {}

    pvBody* addBody(const pvBodyDef& bd) { return world->CreateBody(&bd); }

    pvBody* addDynamic(pvVec2 position) {
        pvBodyDef bd;
        bd.type = pv_dynamicBody;
        bd.position = position;
        return world->CreateBody(&bd);
    }

    // The shape is a local because the fixture keeps its own copy of it. Density is fixed at 1, so
    // a dynamic body gets its mass and inertia from the circle.
    pvFixture* addCircle(pvBody* body, float radius, pvVec2 center = pvVec2(0.0f, 0.0f)) {
        pvCircleShape c;
        c.m_radius = radius;
        c.m_p = center;
        return body->CreateFixture(&c, 1.0f);
    }

    // Writing also rebuilds the serializer's index tables, so a test calling lookupBodyIndex or
    // lookupJointIndex for this world has to write it first.
    Json::Value write() { return json.pvj(world.get()); }

    // Declared before world, so the world is destroyed first and the serializer outlives the
    // objects its tables point to.
    pvJson json;
    // Owns the bodies, fixtures and joints whose raw pointers the helpers return; the tests never
    // delete those themselves.
    std::unique_ptr<pvWorld> world;
};

}  // namespace

// Pins the exact layout of the text, with keys in alphabetical order. It also shows the compact
// number forms: 0 and 1 stay plain integers, while other floats become the hex of their bits, such
// as 0.5 as 3F000000 and -10 as C1200000. A zero vector shrinks to a single 0, but gravity keeps
// its object form because only its x is zero.
TEST_F(JsonWriter, StyledTextUsesThreeSpacesAndTypeComments) {
    pvBody* body = addDynamic(pvVec2(1.0f, 2.0f));
    addCircle(body, 0.5f);
    // Mass and inertia come from the circle's area, so their bits are taken from the engine
    // instead of being spelled out in the expected text.
    const std::string mass = pvJson::floatToHex(body->GetMass());
    const std::string inertia = pvJson::floatToHex(body->GetInertia());
    const std::string expected =
        "{\n"
        "   \"allowSleep\" : true,\n"
        "   \"autoClearForces\" : true,\n"
        "   \"body\" : [\n"
        "      {\n"
        "         \"angle\" : 0,\n"
        "         \"angularVelocity\" : 0,\n"
        "         \"awake\" : true,\n"
        "         \"fixture\" : [\n"
        "            {\n"
        "               \"circle\" : {\n"
        "                  \"center\" : 0,\n"
        "                  \"radius\" : \"3F000000\"\n"
        "               },\n"
        "               \"density\" : 1,\n"
        "               \"friction\" : \"3E4CCCCD\"\n"
        "            }\n"
        "         ],\n"
        "         \"linearVelocity\" : 0,\n"
        "         \"massData-I\" : \"" + inertia + "\",\n"
        "         \"massData-mass\" : \"" + mass + "\",\n"
        "         \"position\" : {\n"
        "            \"x\" : 1,\n"
        "            \"y\" : \"40000000\"\n"
        "         },\n"
        "         \"type\" : 2 //dynamic\n"
        "      }\n"
        "   ],\n"
        "   \"continuousPhysics\" : true,\n"
        "   \"gravity\" : {\n"
        "      \"x\" : 0,\n"
        "      \"y\" : \"C1200000\"\n"
        "   },\n"
        "   \"subStepping\" : false,\n"
        "   \"warmStarting\" : true\n"
        "}\n";
    EXPECT_EQ(json.writeToString(world.get()), expected);
}

TEST_F(JsonWriter, TypeCommentsNameEachBodyType) {
    struct Case {
        pvBodyType type;
        // The text runs through the line break, so a match also proves that nothing, not even a
        // comma, follows the comment.
        const char* line;
    } cases[] = {
        {pv_staticBody, "\"type\" : 0 //static\n"},
        {pv_kinematicBody, "\"type\" : 1 //kinematic\n"},
        {pv_dynamicBody, "\"type\" : 2 //dynamic\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // A new world for each case keeps the searched text down to one body, so a match cannot
        // come from an earlier case.
        pvWorld w(pvVec2(0.0f, 0.0f));
        pvBodyDef bd;
        bd.type = c.type;
        w.CreateBody(&bd);
        EXPECT_NE(json.writeToString(&w).find(c.line), std::string::npos);
    }
}

TEST_F(JsonWriter, BodyAtRestAtTheOriginWritesZeros) {
    addBody(pvBodyDef());
    Json::Value doc = write();
    ASSERT_EQ(doc["body"].size(), 1u);
    const Json::Value& body = doc["body"][0];
    EXPECT_EQ(body["position"], Json::Value(0));
    EXPECT_EQ(body["linearVelocity"], Json::Value(0));
    EXPECT_EQ(body["angle"], Json::Value(0));
    EXPECT_EQ(body["angularVelocity"], Json::Value(0));
    EXPECT_EQ(body["type"], Json::Value(0));
    // Only the always-written keys and "awake" remain; a body without fixtures has no "fixture".
    EXPECT_EQ(body.getMemberNames(),
              (std::vector<std::string>{"angle", "angularVelocity", "awake", "linearVelocity", "position", "type"}));
    EXPECT_FALSE(doc.isMember("joint"));
}

TEST_F(JsonWriter, EmptyWorldHasOnlyItsSettings) {
    Json::Value doc = write();
    EXPECT_EQ(doc.getMemberNames(), (std::vector<std::string>{"allowSleep", "autoClearForces", "continuousPhysics",
                                                              "gravity", "subStepping", "warmStarting"}));
    // Flips all five flags from the values a new world has, which proves they are written in both
    // states and not left out at their defaults. Zero gravity takes the short form 0.
    world->SetAllowSleeping(false);
    world->SetAutoClearForces(false);
    world->SetWarmStarting(false);
    world->SetContinuousPhysics(false);
    world->SetSubStepping(true);
    world->SetGravity(pvVec2(0.0f, 0.0f));
    doc = write();
    EXPECT_EQ(doc["allowSleep"], false);
    EXPECT_EQ(doc["autoClearForces"], false);
    EXPECT_EQ(doc["warmStarting"], false);
    EXPECT_EQ(doc["continuousPhysics"], false);
    EXPECT_EQ(doc["subStepping"], true);
    EXPECT_EQ(doc["gravity"], Json::Value(0));
}

TEST_F(JsonWriter, OptionalBodyKeysAppearOnlyAwayFromTheirDefaults) {
    struct Case {
        const char* name;
        // Left null in the name row, because a name lives in the serializer's table and not in the
        // body definition.
        std::function<void(pvBodyDef&)> change;
        const char* key;
        Json::Value value;
    } cases[] = {
        {"linear damping", [](pvBodyDef& d) { d.linearDamping = 0.5f; }, "linearDamping", "3F000000"},
        {"angular damping", [](pvBodyDef& d) { d.angularDamping = 1.0f; }, "angularDamping", 1},
        {"gravity scale", [](pvBodyDef& d) { d.gravityScale = 0.0f; }, "gravityScale", 0},
        {"bullet", [](pvBodyDef& d) { d.bullet = true; }, "bullet", true},
        {"sleep forbidden", [](pvBodyDef& d) { d.allowSleep = false; }, "allowSleep", false},
        {"inactive", [](pvBodyDef& d) { d.active = false; }, "active", false},
        {"fixed rotation", [](pvBodyDef& d) { d.fixedRotation = true; }, "fixedRotation", true},
        {"name", nullptr, "name", "crate"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pvWorld w(pvVec2(0.0f, 0.0f));
        pvBodyDef plain;
        pvBody* body = w.CreateBody(&plain);
        // The untouched body shows that the key is absent at the default, so its presence on the
        // second body can only come from the one change.
        Json::Value before = json.pvj(body);
        EXPECT_FALSE(before.isMember(c.key));

        pvBodyDef changed;
        if (c.change) c.change(changed);
        pvBody* other = w.CreateBody(&changed);
        if (!c.change) json.setBodyName(other, "crate");
        Json::Value after = json.pvj(other);
        EXPECT_EQ(after[c.key], c.value);
    }

    // This key works the other way round: it is written for an awake body, which is the default,
    // and left out for a sleeping one.
    pvBodyDef asleep;
    asleep.awake = false;
    EXPECT_FALSE(json.pvj(world->CreateBody(&asleep)).isMember("awake"));
}

TEST_F(JsonWriter, MassDataKeysFollowTheBodyMass) {
    pvBody* body = addDynamic(pvVec2(0.0f, 0.0f));
    Json::Value plain = json.pvj(body);  // no fixtures: mass 1 at the origin, no inertia
    EXPECT_EQ(plain["massData-mass"], 1);
    EXPECT_FALSE(plain.isMember("massData-center"));
    EXPECT_FALSE(plain.isMember("massData-I"));

    // The inertia of 3 is about the body's origin, and the offset centre accounts for 2 * 0.5 *
    // 0.5 = 0.5 of it. These values are exact in binary, so the inertia read back can be compared
    // with 3 directly.
    pvMassData md;
    md.mass = 2.0f;
    md.center = pvVec2(0.0f, 0.5f);
    md.I = 3.0f;
    body->SetMassData(&md);
    Json::Value set = json.pvj(body);
    EXPECT_EQ(set["massData-mass"], "40000000");
    // The centre keeps the object form even with a zero member.
    EXPECT_EQ(set["massData-center"]["x"], 0);
    EXPECT_EQ(set["massData-center"]["y"], "3F000000");
    EXPECT_EQ(set["massData-I"], pvJson::floatToHex(body->GetInertia()));
    EXPECT_EQ(body->GetInertia(), 3.0f);

    // A default body is static and has no mass, so the mass key is missing altogether instead of
    // being written as 0.
    pvBodyDef still;
    EXPECT_FALSE(json.pvj(world->CreateBody(&still)).isMember("massData-mass"));
}

TEST_F(JsonWriter, OneIsSpecialInScalarsButNotInVertexArrays) {
    pvBody* body = addDynamic(pvVec2(0.0f, 0.0f));
    pvPolygonShape box;
    box.SetAsBox(1.0f, 1.0f);
    pvFixtureDef fd;
    fd.shape = &box;
    fd.friction = 1.0f;
    fd.restitution = -0.0f;
    body->CreateFixture(&fd);
    Json::Value fixture = json.pvj(body->GetFixtureList());
    EXPECT_EQ(fixture["friction"], 1);
    EXPECT_FALSE(fixture.isMember("restitution"));  // -0 equals 0
    EXPECT_FALSE(fixture.isMember("density"));
    const Json::Value& x = fixture["polygon"]["vertices"]["x"];
    ASSERT_EQ(x.size(), 4u);
    // The first two corners of the box have x = -1 and x = 1. In an array the 1 becomes 3F800000,
    // whereas the friction of 1 above stays a plain integer.
    EXPECT_EQ(x[0], "BF800000");
    EXPECT_EQ(x[1], "3F800000");
}

TEST_F(JsonWriter, FilterKeysAppearOnlyWhenNotDefault) {
    struct Case {
        const char* name;
        uint16 category, mask;
        int16 group;
        // Listed alphabetically, the order in which getMemberNames returns them. In the last case
        // category and mask are 0 and still expected, since the test for writing is "differs from
        // the default", not "is non-zero".
        std::vector<std::string> keys;
    } cases[] = {
        {"default filter", 1, 0xFFFF, 0, {}},
        {"category only", 2, 0xFFFF, 0, {"filter-categoryBits"}},
        {"mask only", 1, 0x00F0, 0, {"filter-maskBits"}},
        {"negative group", 1, 0xFFFF, -7, {"filter-groupIndex"}},
        {"all three", 0, 0, 5, {"filter-categoryBits", "filter-groupIndex", "filter-maskBits"}},
    };
    pvBody* body = addDynamic(pvVec2(0.0f, 0.0f));
    pvFixture* fixture = addCircle(body, 1.0f);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pvFilter filter;
        filter.categoryBits = c.category;
        filter.maskBits = c.mask;
        filter.groupIndex = c.group;
        fixture->SetFilterData(filter);
        Json::Value doc = json.pvj(fixture);
        std::vector<std::string> keys;
        for (const std::string& k : doc.getMemberNames()) {
            // Searching backwards from position 0 can only match at the start, so this is a prefix
            // test.
            if (k.rfind("filter-", 0) == 0) keys.push_back(k);
        }
        EXPECT_EQ(keys, c.keys);
        // Reading with the default as fallback must give back the filter that was set, whether or
        // not its key was written.
        EXPECT_EQ(doc.get("filter-categoryBits", 1), c.category);
        EXPECT_EQ(doc.get("filter-maskBits", 0xFFFF), c.mask);
        EXPECT_EQ(doc.get("filter-groupIndex", 0), c.group);
    }
}

TEST_F(JsonWriter, ShapesWriteTheirKeys) {
    pvBody* body = addBody(pvBodyDef());
    pvEdgeShape edge;
    edge.Set(pvVec2(0.0f, 0.0f), pvVec2(2.0f, 0.0f));
    edge.m_vertex3 = pvVec2(3.0f, 1.0f);  // present but flagged absent: not written
    edge.m_hasVertex0 = true;
    edge.m_vertex0 = pvVec2(-1.0f, 1.0f);
    Json::Value e = json.pvj(body->CreateFixture(&edge, 0.0f))["edge"];
    // The edge has no vertex 3 flag set, so both hasVertex3 and vertex3 are missing. A missing
    // flag therefore stands for false.
    EXPECT_EQ(e.getMemberNames(), (std::vector<std::string>{"hasVertex0", "vertex0", "vertex1", "vertex2"}));
    EXPECT_EQ(e["vertex1"], 0);

    const pvVec2 ring[] = {pvVec2(0.0f, 0.0f), pvVec2(1.0f, 0.0f), pvVec2(0.0f, 1.0f)};
    pvChainShape loop;
    loop.CreateLoop(ring, 3);
    Json::Value c = json.pvj(body->CreateFixture(&loop, 0.0f));
    ASSERT_TRUE(c.isMember("chain"));  // a loop is written as a chain
    // Three ring points give four stored vertices, as the loop is closed by repeating (0, 0). That
    // makes x[3] equal 0, and zero stays a plain integer even inside an array.
    EXPECT_EQ(c["chain"]["vertices"]["x"].size(), 4u);  // with its first vertex again
    EXPECT_EQ(c["chain"]["vertices"]["x"][3], 0);
    EXPECT_EQ(c["chain"]["vertices"]["y"][2], "3F800000");
    EXPECT_EQ(c["chain"]["hasPrevVertex"], true);
    EXPECT_EQ(c["chain"]["hasNextVertex"], true);

    pvChainShape open;
    open.CreateChain(ring, 3);
    Json::Value o = json.pvj(body->CreateFixture(&open, 0.0f))["chain"];
    // An open chain built from the same points has no neighbour vertices, so neither the flags nor
    // the vertices for them appear.
    EXPECT_EQ(o.getMemberNames(), (std::vector<std::string>{"vertices"}));
}

TEST_F(JsonWriter, UnknownShapeKindIsReportedAndWrittenWithoutShape) {
    pvBody* body = addBody(pvBodyDef());
    pvFixture* fixture = addCircle(body, 1.0f);
    pvShape* shape = fixture->GetShape();
    // Changes the kind on the fixture's own shape to a number the writer has no case for; the
    // object itself is still a circle.
    shape->m_type = static_cast<pvShape::Type>(7);
    Json::Value doc;
    // The document is captured by reference, so the printed message and the JSON come from the
    // same call.
    const std::string out = captureStdout([&] { doc = json.pvj(fixture); });
    // Put back before the world is torn down, so that engine code choosing by shape kind sees the
    // real one again.
    shape->m_type = pvShape::e_circle;
    EXPECT_EQ(out, "Unknown shape type : 7\n");
    EXPECT_FALSE(doc.isMember("circle"));
    EXPECT_TRUE(doc.isMember("density"));
}

TEST_F(JsonWriter, GearJointsFollowEveryOtherJoint) {
    pvBody* ground = addBody(pvBodyDef());
    pvBody* a = addDynamic(pvVec2(0.0f, 0.0f));
    pvBody* b = addDynamic(pvVec2(3.0f, 0.0f));
    pvRevoluteJointDef r1;
    r1.Initialize(ground, a, pvVec2(0.0f, 0.0f));
    pvJoint* j1 = world->CreateJoint(&r1);
    pvRevoluteJointDef r2;
    r2.Initialize(ground, b, pvVec2(3.0f, 0.0f));
    pvJoint* j2 = world->CreateJoint(&r2);
    pvGearJointDef gd;
    gd.bodyA = a;
    gd.bodyB = b;
    gd.joint1 = j1;
    gd.joint2 = j2;
    gd.ratio = 1.0f;
    pvJoint* gear = world->CreateJoint(&gd);
    pvDistanceJointDef dd;
    dd.Initialize(a, b, pvVec2(0.0f, 0.0f), pvVec2(3.0f, 0.0f));
    pvJoint* rod = world->CreateJoint(&dd);  // newer than the gear joint

    // The world's list runs newest first: rod, gear, j2, j1. The writer puts the gear joint last,
    // which gives rod 0, j2 1, j1 2 and gear 3. A gear joint names its two joints by index, so
    // with this order both already stand before it in the document, here as 2 and 1.
    Json::Value doc = write();
    ASSERT_EQ(doc["joint"].size(), 4u);
    EXPECT_EQ(doc["joint"][0]["type"], "distance");
    EXPECT_EQ(doc["joint"][1]["type"], "revolute");
    EXPECT_EQ(doc["joint"][2]["type"], "revolute");
    EXPECT_EQ(doc["joint"][3]["type"], "gear");
    EXPECT_EQ(json.lookupJointIndex(rod), 0);
    EXPECT_EQ(json.lookupJointIndex(j2), 1);
    EXPECT_EQ(json.lookupJointIndex(j1), 2);
    EXPECT_EQ(json.lookupJointIndex(gear), 3);
    EXPECT_EQ(doc["joint"][3]["joint1"], 2);
    EXPECT_EQ(doc["joint"][3]["joint2"], 1);
    // The ratio is a plain number in compact mode too.
    EXPECT_TRUE(doc["joint"][3]["ratio"].isDouble());
    EXPECT_EQ(doc["joint"][3]["ratio"].asDouble(), 1.0);
    // Bodies are numbered from the head of the world's list (newest first).
    EXPECT_EQ(json.lookupBodyIndex(b), 0);
    EXPECT_EQ(json.lookupBodyIndex(ground), 2);
    EXPECT_EQ(doc["joint"][3]["bodyA"], json.lookupBodyIndex(a));
    EXPECT_EQ(doc["joint"][3]["bodyB"], json.lookupBodyIndex(b));
}

TEST_F(JsonWriter, MouseJointWritesItsAnchorInWorldCoordinates) {
    pvBody* ground = addBody(pvBodyDef());
    pvBodyDef bd;
    bd.type = pv_dynamicBody;
    bd.position = pvVec2(10.0f, 0.0f);
    bd.angle = 1.5707964f;
    pvBody* body = world->CreateBody(&bd);

    pvMouseJointDef md;
    md.bodyA = ground;
    md.bodyB = body;
    md.target = pvVec2(10.0f, 2.0f);
    md.maxForce = 50.0f;
    pvMouseJoint* mouse = static_cast<pvMouseJoint*>(world->CreateJoint(&md));
    // Moving the target after creation separates the two points: the target is written as (12, 4),
    // while the anchor stays where the body was grabbed, near (10, 2).
    mouse->SetTarget(pvVec2(12.0f, 4.0f));

    pvWeldJointDef wd;
    wd.Initialize(ground, body, pvVec2(10.0f, 2.0f));
    world->CreateJoint(&wd);

    Json::Value doc = write();
    // The weld joint was created last, so it comes first in the document and the mouse joint
    // second.
    const Json::Value& weld = doc["joint"][0];
    const Json::Value& m = doc["joint"][1];
    ASSERT_EQ(m["type"], "mouse");
    EXPECT_EQ(m["target"]["x"], pvJson::floatToHex(12.0f));
    // Compared with the engine's value and not with the literal 10, because the anchor passes
    // through the body's rotated frame and may pick up rounding.
    EXPECT_EQ(m["anchorB"]["x"], pvJson::floatToHex(mouse->GetAnchorB().x));
    EXPECT_EQ(m["anchorB"]["y"], pvJson::floatToHex(mouse->GetAnchorB().y));
    // The frequency of 5 and the damping ratio of 0.7 are the joint definition's defaults; the
    // test never sets them.
    EXPECT_EQ(m["frequency"], pvJson::floatToHex(5.0f));
    EXPECT_EQ(m["dampingRatio"], pvJson::floatToHex(0.7f));
    EXPECT_FALSE(m.isMember("anchorA"));
    // The same world point is a local point for the weld joint.
    const pvVec2 local = body->GetLocalPoint(pvVec2(10.0f, 2.0f));
    EXPECT_EQ(weld["anchorB"]["x"], local.x == 0.0f ? Json::Value(0) : Json::Value(pvJson::floatToHex(local.x)));
}

TEST_F(JsonWriter, PulleyWritesTheCurrentLengths) {
    pvBody* a = addDynamic(pvVec2(-2.0f, 0.0f));
    pvBody* b = addDynamic(pvVec2(2.0f, 0.0f));
    pvPulleyJointDef pd;
    pd.Initialize(a, b, pvVec2(-2.0f, 5.0f), pvVec2(2.0f, 5.0f), pvVec2(-2.0f, 0.0f), pvVec2(2.0f, 0.0f), 2.0f);
    pvPulleyJoint* pulley = static_cast<pvPulleyJoint*>(world->CreateJoint(&pd));
    a->SetTransform(pvVec2(-2.0f, 1.0f), 0.0f);  // side A is now 4 long, its reference stays 5
    // Ground anchor A is at height 5 and body A has moved up to 1, so the written length is 5 - 1
    // = 4. Side B did not move and keeps 5.
    Json::Value j = write()["joint"][0];
    EXPECT_EQ(pulley->GetLengthA(), 5.0f);
    EXPECT_EQ(j["lengthA"], pvJson::floatToHex(4.0f));
    EXPECT_EQ(j["lengthB"], pvJson::floatToHex(5.0f));
    EXPECT_EQ(j["ratio"], pvJson::floatToHex(2.0f));
    EXPECT_EQ(j["groundAnchorA"]["x"], pvJson::floatToHex(-2.0f));
    EXPECT_EQ(j["anchorA"], 0);
    EXPECT_EQ(j["collideConnected"], true);
}

TEST_F(JsonWriter, JointsWriteEveryKeyOfTheirKind) {
    // The same serializer that collected the names while the world was built must write it, or the
    // joints would come out unnamed.
    pvJson names;
    std::unique_ptr<pvWorld> w(buildShowcaseWorld(&names));
    Json::Value doc = names.pvj(w.get());
    const std::map<std::string, std::vector<std::string>> keys = {
        {"revolute", {"anchorA", "anchorB", "enableLimit", "enableMotor", "jointSpeed", "lowerLimit", "maxMotorTorque",
                      "motorSpeed", "refAngle", "upperLimit"}},
        {"prismatic", {"anchorA", "anchorB", "enableLimit", "enableMotor", "localAxisA", "lowerLimit", "maxMotorForce",
                       "motorSpeed", "refAngle", "upperLimit"}},
        {"distance", {"anchorA", "anchorB", "dampingRatio", "frequency", "length"}},
        {"pulley", {"anchorA", "anchorB", "groundAnchorA", "groundAnchorB", "lengthA", "lengthB", "ratio"}},
        {"mouse", {"anchorB", "dampingRatio", "frequency", "maxForce", "target"}},
        {"gear", {"joint1", "joint2", "ratio"}},
        {"wheel", {"anchorA", "anchorB", "enableMotor", "localAxisA", "maxMotorTorque", "motorSpeed",
                   "springDampingRatio", "springFrequency"}},
        {"weld", {"anchorA", "anchorB", "refAngle"}},
        {"friction", {"anchorA", "anchorB", "maxForce", "maxTorque"}},
        {"rope", {"anchorA", "anchorB", "maxLength"}},
    };
    std::set<std::string> seen;
    for (const Json::Value& joint : doc["joint"]) {
        const std::string type = joint["type"].asString();
        SCOPED_TRACE(type);
        seen.insert(type);
        std::vector<std::string> own;
        for (const std::string& k : joint.getMemberNames()) {
            // Drops the keys that do not depend on the joint kind, leaving only those to compare
            // with the table. The remaining ones are in alphabetical order, as are the lists
            // above.
            if (k != "type" && k != "bodyA" && k != "bodyB" && k != "collideConnected" && k != "name") own.push_back(k);
        }
        // Stops the test at a kind missing from the table, because at() would throw on the next
        // line.
        ASSERT_EQ(keys.count(type), 1u);
        EXPECT_EQ(own, keys.at(type));
    }
    // Each type seen is known to be in the table, so equal sizes mean that all ten kinds occurred.
    // Without this check, a kind missing from the showcase world would go untested unnoticed.
    EXPECT_EQ(seen.size(), keys.size());
}

TEST_F(JsonWriter, ReadableModeWritesNumbers) {
    pvJson readable(true);
    // These values are exact in binary, so comparing them as doubles needs no tolerance. The
    // circle's centre has y = 1, which keeps its integer form in this mode as well.
    pvBody* body = addDynamic(pvVec2(1.5f, -0.25f));
    addCircle(body, 0.5f, pvVec2(0.0f, 1.0f));
    Json::Value doc = readable.pvj(world.get());
    const Json::Value& b = doc["body"][0];
    EXPECT_TRUE(b["position"]["x"].isDouble());
    EXPECT_EQ(b["position"]["x"].asDouble(), 1.5);
    EXPECT_EQ(b["position"]["y"].asDouble(), -0.25);
    EXPECT_EQ(b["fixture"][0]["circle"]["center"]["y"], 1);
    EXPECT_EQ(b["fixture"][0]["circle"]["radius"].asDouble(), 0.5);
    EXPECT_EQ(doc["gravity"]["y"].asDouble(), -10.0);
}

TEST_F(JsonWriter, WritingTwiceGivesIdenticalText) {
    pvJson names;
    std::unique_ptr<pvWorld> w(buildShowcaseWorld(&names));
    // State left by the first write must not reach the second; index tables that kept growing, for
    // example, would shift the body and joint numbers.
    EXPECT_EQ(names.writeToString(w.get()), names.writeToString(w.get()));
}

TEST_F(JsonWriter, NullWorldAndUnwritableFiles) {
    EXPECT_EQ(json.writeToString(nullptr), "");
    const std::string path = tempPath("null_world.json");
    // Removes a file left by an earlier run, which would otherwise look as if the null world had
    // been written.
    std::remove(path.c_str());
    EXPECT_EQ(captureStdout([&] { json.writeToFile(nullptr, path.c_str()); }), "");
    EXPECT_FALSE(std::ifstream(path).good());
    // A null path is ignored without a message, unlike the path below that cannot be opened.
    EXPECT_EQ(captureStdout([&] { json.writeToFile(world.get(), nullptr); }), "");

    // The directory does not exist, so opening the file fails.
    const std::string bad = tempPath("no_such_dir/scene.json");
    EXPECT_EQ(captureStdout([&] { json.writeToFile(world.get(), bad.c_str()); }),
              "Could not open file " + bad + " for writing\n");
}

TEST_F(JsonWriter, FileIsTruncatedAndHoldsTheStringText) {
    const std::string path = tempPath("truncate.json");
    {
        // Fills the file with far more text than the small document needs, so leftover characters
        // would show if it were not truncated. The block closes this stream before the writer
        // opens the same path.
        std::ofstream old(path);
        old << std::string(100000, 'x');
    }
    addDynamic(pvVec2(0.0f, 0.0f));
    json.writeToFile(world.get(), path.c_str());
    // Binary mode hands over the bytes as they are on disk, without line end translation.
    std::ifstream file(path, std::ios::binary);
    std::stringstream content;
    content << file.rdbuf();
    EXPECT_EQ(content.str(), json.writeToString(world.get()));
    std::remove(path.c_str());
}

// [SECTION] Names and indices

TEST_F(JsonWriter, NamesAreStoredReplacedAndFound) {
    pvBody* a = addBody(pvBodyDef());
    pvBody* b = addBody(pvBodyDef());
    pvBody* c = addBody(pvBodyDef());
    json.setBodyName(a, "crate");
    json.setBodyName(b, "crate");
    json.setBodyName(c, "box");
    EXPECT_EQ(json.getBodyName(c), "box");
    EXPECT_EQ(json.getBodyName(nullptr), "");
    json.setBodyName(c, "lid");
    EXPECT_EQ(json.getBodyName(c), "lid");
    // Renaming replaces the entry, so the old name no longer finds the body.
    EXPECT_EQ(json.getBodyByName("box"), nullptr);

    // Both namesakes, in address order; the single lookup gives the first of them.
    std::vector<pvBody*> found;
    EXPECT_EQ(json.getBodiesByName("crate", found), 2);
    ASSERT_EQ(found.size(), 2u);
    EXPECT_LT(found[0], found[1]);
    EXPECT_EQ(json.getBodyByName("crate"), found[0]);
    // Matches are appended to what the array already holds.
    std::vector<pvBody*> prefilled = {c, c};
    // The result is the size of the whole array, 2 entries already there plus 1 match, and not the
    // number of matches.
    EXPECT_EQ(json.getBodiesByName("lid", prefilled), 3);
    EXPECT_EQ(prefilled[2], c);
    // Names compare exactly.
    EXPECT_EQ(json.getBodyByName("Crate"), nullptr);
    EXPECT_EQ(json.getBodyByName("crat"), nullptr);
    EXPECT_EQ(json.getBodyByName("crate "), nullptr);
    std::vector<pvBody*> none;
    EXPECT_EQ(json.getBodiesByName("nothing", none), 0);

    // Fixtures and joints have the same tables.
    pvFixture* f = addCircle(addDynamic(pvVec2(0.0f, 0.0f)), 1.0f);
    json.setFixtureName(f, "wheel");
    EXPECT_EQ(json.getFixtureByName("wheel"), f);
    EXPECT_EQ(json.getFixtureName(f), "wheel");
    std::vector<pvFixture*> fs;
    EXPECT_EQ(json.getFixturesByName("wheel", fs), 1);

    pvWeldJointDef wd;
    wd.Initialize(a, b, pvVec2(0.0f, 0.0f));
    pvJoint* j = world->CreateJoint(&wd);
    json.setJointName(j, "glue");
    EXPECT_EQ(json.getJointByName("glue"), j);
    EXPECT_EQ(json.getJointName(j), "glue");
    std::vector<pvJoint*> js;
    EXPECT_EQ(json.getJointsByName("glue", js), 1);
    EXPECT_EQ(json.getJointName(nullptr), "");
    EXPECT_EQ(json.getFixtureName(nullptr), "");
}

TEST_F(JsonWriter, NamesAreWrittenOnlyWhenNotEmpty) {
    pvBody* a = addBody(pvBodyDef());
    pvBody* b = addBody(pvBodyDef());
    json.setBodyName(a, "");
    // A null name is accepted and has the same effect as an empty one.
    json.setBodyName(b, nullptr);
    Json::Value doc = write();
    EXPECT_FALSE(doc["body"][0].isMember("name"));
    EXPECT_FALSE(doc["body"][1].isMember("name"));
    json.setBodyName(a, "named");
    // Body a was created first, so it is the second entry in the document.
    EXPECT_EQ(write()["body"][1]["name"], "named");
}

TEST_F(JsonWriter, IndexTablesDescribeTheLastWrittenWorld) {
    pvBody* a = addBody(pvBodyDef());
    pvBody* b = addBody(pvBodyDef());
    // An unknown body also gives 0, the index of a real first body, so a result of 0 alone does
    // not prove that the body was written.
    EXPECT_EQ(json.lookupBodyIndex(a), 0);  // nothing written yet
    write();
    EXPECT_EQ(json.lookupBodyIndex(b), 0);
    EXPECT_EQ(json.lookupBodyIndex(a), 1);

    pvWorld other(pvVec2(0.0f, 0.0f));
    pvBodyDef bd;
    pvBody* c = other.CreateBody(&bd);
    other.CreateBody(&bd);
    json.pvj(&other);
    // Looks up the older of the two bodies because its index is 1, which cannot be confused with
    // the 0 returned for an unknown body.
    EXPECT_EQ(json.lookupBodyIndex(c), 1);
    // This body had index 1 after the first write, so 0 now shows that writing another world
    // replaced the table instead of adding to it.
    EXPECT_EQ(json.lookupBodyIndex(a), 0);  // gone from the table
}

// Regression: in readable mode an infinite or NaN float was written as a number text that no
// parser accepts, so one such value made the whole document unreadable.
TEST_F(JsonWriter, NonFiniteFloatsKeepHexTextInReadableMode) {
    pvJson readable(true);
    // The engine refuses non-finite arguments and shapes; the fixtures' own copies of their
    // shapes can still be spoilt afterwards.
    pvBody* spinning = addDynamic(pvVec2(0.0f, 0.0f));
    pvCircleShape circle;
    circle.m_radius = 0.5f;
    pvFixture* round = spinning->CreateFixture(&circle, 0.0f);
    ASSERT_NE(round, nullptr);
    // Spoilt only after the fixture exists, through its own copy of the shape, since the engine
    // would have refused an infinite radius at creation.
    round->GetShape()->m_radius = std::numeric_limits<float>::infinity();
    pvBody* fine = addDynamic(pvVec2(1.0f, 0.0f));
    pvChainShape chain;
    const pvVec2 points[] = {pvVec2(0.0f, 0.0f), pvVec2(1.0f, 1.0f)};
    chain.CreateChain(points, 2);
    pvFixture* fixture = fine->CreateFixture(&chain, 0.0f);
    ASSERT_NE(fixture, nullptr);
    static_cast<pvChainShape*>(fixture->GetShape())->m_vertices[1].x = std::numeric_limits<float>::quiet_NaN();

    const std::string text = readable.writeToString(world.get());
    // Parsing is itself a check here: a bare infinity or NaN in the text would fail the test at
    // this point.
    Json::Value doc = parseJson(text);
    // The circle's body is older and therefore has index 1, while the chain's body has index 0.
    // Infinity has a single positive bit pattern, 7F800000, so its text can be compared exactly.
    EXPECT_EQ(doc["body"][1]["fixture"][0]["circle"]["radius"], "7F800000");
    // NaN has many bit patterns, so only the string form is checked. The finite neighbour at index
    // 0 is still a number, which shows that the choice is made for each value separately.
    EXPECT_TRUE(doc["body"][0]["fixture"][0]["chain"]["vertices"]["x"][1].isString());
    EXPECT_EQ(doc["body"][0]["fixture"][0]["chain"]["vertices"]["x"][0].asDouble(), 0.0);

    // Reading refuses just the objects holding them.
    JsonProbe reader;
    pvWorld* copy = nullptr;
    const std::string out = captureStdout([&] { copy = reader.readFromString(text); });
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(out.find("Skipped fixture 0 of body 0: \"chain.vertices.x[1]\" is not a finite float\n"), std::string::npos);
    EXPECT_NE(out.find("Skipped fixture 0 of body 1: \"circle.radius\" is not a finite float\n"), std::string::npos);
    // Only the two fixtures are dropped; the bodies that held them are still created.
    EXPECT_EQ(bodyCount(copy), 2);
    // The world returned by a read belongs to the caller.
    delete copy;
}
