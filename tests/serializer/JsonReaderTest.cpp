// The reader: parsing and its messages, the notes on the world settings, defaults of
// missing keys, the two joint passes and the read tables.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <memory>

#include "JsonTestSupport.h"

namespace {

// Reads a document; returns the world (owned) and what the reader printed.
struct Read {
    // The bodies and joints in the probe's read tables belong to this world, so a test has to keep
    // its Read alive for as long as it looks at them.
    std::unique_ptr<pvWorld> world;
    std::string out;
};

// The read runs inside the capture, so `out` holds what that one call printed and nothing from
// earlier reads. A failed read leaves `world` null, which is why callers assert on it before using
// it.
Read readText(JsonProbe& json, const std::string& text) {
    Read r;
    pvWorld* w = nullptr;
    r.out = captureStdout([&] { w = json.readFromString(text); });
    r.world.reset(w);
    return r;
}

// The reader's output after the notes of a document whose settings are all false.
const char* const kQuietNotes = "Note: world is not set to auto clear forces.\nRecreated behaviour may differ from original.\n";

// Builds a document around the given array contents, which are pasted in as raw JSON.
// "autoClearForces" is set so that the read prints no settings notes, and `out` then holds nothing
// but messages about bodies and joints. Without joints the "joint" key is left out altogether:
// withBodies("{}") gives {"autoClearForces":true,"body":[{}]}.
std::string withBodies(const std::string& bodies, const std::string& joints = "") {
    return "{\"autoClearForces\":true,\"body\":[" + bodies + "]" + (joints.empty() ? "" : ",\"joint\":[" + joints + "]") +
           "}";
}

// Joints can name these as bodies 0 and 1, so 2 is the first index out of range. The second body
// stands at (3, 0), since its missing y reads as 0.
const char* const kTwoDynamicBodies = "{\"type\":2},{\"type\":2,\"position\":{\"x\":3}}";

}  // namespace

// The notes come in a fixed order: auto clear, warm starting, continuous physics, sub stepping.
// The first is printed when its setting is false, the others when theirs is true. The closing line
// appears once if there was at least one note. "allowSleep" causes no note, as the second case
// shows.
TEST(JsonReader, NotesOnWorldSettingsInOrder) {
    struct Case {
        const char* name;
        const char* doc;
        const char* out;
    } cases[] = {
        {"all settings false", "{}", kQuietNotes},
        {"usual engine settings",
         "{\"allowSleep\":true,\"autoClearForces\":true,\"warmStarting\":true,\"continuousPhysics\":true}",
         "Note: world is set to use warm starting.\nNote: world is set to use continuous physics.\n"
         "Recreated behaviour may differ from original.\n"},
        {"nothing to note", "{\"autoClearForces\":true}", ""},
        {"every note",
         "{\"warmStarting\":true,\"continuousPhysics\":true,\"subStepping\":true}",
         "Note: world is not set to auto clear forces.\nNote: world is set to use warm starting.\n"
         "Note: world is set to use continuous physics.\nNote: world is set to use sub stepping.\n"
         "Recreated behaviour may differ from original.\n"},
        {"sub stepping alone", "{\"autoClearForces\":true,\"subStepping\":true}",
         "Note: world is set to use sub stepping.\nRecreated behaviour may differ from original.\n"},
    };
    // Each case gets its own probe and is compared on the whole output, so an extra, missing or
    // reordered line fails. The trace names the case in the failure message.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        JsonProbe json;
        Read r = readText(json, c.doc);
        ASSERT_NE(r.world, nullptr);
        EXPECT_EQ(r.out, c.out);
    }
}

// A float may be given as a plain number or as a string with the eight hex digits of its IEEE 754
// bits: "C1200000" is -10. The settings alternate between true and false, so a value passed to its
// neighbour's setter shows up.
TEST(JsonReader, WorldSettingsAreApplied) {
    JsonProbe json;
    Read r = readText(json,
                      "{\"gravity\":{\"x\":1,\"y\":\"C1200000\"},\"allowSleep\":true,\"autoClearForces\":false,"
                      "\"warmStarting\":true,\"continuousPhysics\":false,\"subStepping\":true}");
    ASSERT_NE(r.world, nullptr);
    EXPECT_EQ(r.world->GetGravity().x, 1.0f);
    EXPECT_EQ(r.world->GetGravity().y, -10.0f);
    EXPECT_TRUE(r.world->GetAllowSleeping());
    EXPECT_FALSE(r.world->GetAutoClearForces());
    EXPECT_TRUE(r.world->GetWarmStarting());
    EXPECT_FALSE(r.world->GetContinuousPhysics());
    EXPECT_TRUE(r.world->GetSubStepping());
    EXPECT_EQ(bodyCount(r.world.get()), 0);

    // The same probe reads again. A missing key means false or zero here, and nothing is carried
    // over from the settings of the first document.
    Read empty = readText(json, "{}");
    EXPECT_FALSE(empty.world->GetAllowSleeping());
    EXPECT_EQ(empty.world->GetGravity().y, 0.0f);
}

// The body object in this text lacks its closing brace. The expected messages are taken from the
// JSON library itself rather than spelled out, so the test does not depend on their wording.
TEST(JsonReader, ParseFailuresPrintTheParserMessages) {
    const std::string text = "{\"body\": [ {\"type\": 2 ] }";
    Json::Reader parser;
    Json::Value ignored;
    ASSERT_FALSE(parser.parse(text, ignored));
    const std::string messages = parser.getFormattedErrorMessages();
    // With empty messages the comparisons below would also pass for a reader that printed its own
    // heading and dropped the parser's text.
    ASSERT_FALSE(messages.empty());

    JsonProbe json;
    Read r = readText(json, text);
    EXPECT_EQ(r.world, nullptr);
    // Both entry points print a heading followed by the parser's messages unchanged. The string
    // version has a fixed heading, while the file version below puts the path in it.
    EXPECT_EQ(r.out, "Failed to parse string\n" + messages);

    const std::string path = tempPath("broken.json");
    {
        // The inner scope closes the stream, so the text is flushed to disk before the reader
        // opens the file.
        std::ofstream file(path);
        file << text;
    }
    pvWorld* w = nullptr;
    std::string out = captureStdout([&] { w = json.readFromFile(path.c_str()); });
    EXPECT_EQ(w, nullptr);
    EXPECT_EQ(out, "Failed to parse " + path + "\n" + messages);
    std::remove(path.c_str());
}

TEST(JsonReader, MissingOrNullFileNames) {
    JsonProbe json;
    // A deliberately non-null start value, which is not dereferenced. It proves that the null seen
    // afterwards was returned by the call and is not just the initial value.
    pvWorld* w = reinterpret_cast<pvWorld*>(1);
    // A null name is refused silently, unlike a name that cannot be opened, which is reported
    // below.
    EXPECT_EQ(captureStdout([&] { w = json.readFromFile(nullptr); }), "");
    EXPECT_EQ(w, nullptr);

    const std::string path = tempPath("does_not_exist.json");
    // Removes any leftover of an earlier run, so that opening the file must fail.
    std::remove(path.c_str());
    EXPECT_EQ(captureStdout([&] { w = json.readFromFile(path.c_str()); }),
              "Could not open file " + path + " for reading\n");
    EXPECT_EQ(w, nullptr);

    // A directory opens but holds no text.
    const std::string dir = testing::TempDir();
    // Whether opening a directory fails or only reading from it does depends on the platform. The
    // test therefore asks for a null world and some message, not for a particular one.
    std::string out = captureStdout([&] { w = json.readFromFile(dir.c_str()); });
    EXPECT_EQ(w, nullptr);
    EXPECT_FALSE(out.empty());
}

TEST(JsonReader, CommentsAreAccepted) {
    JsonProbe json;
    // Comments stand before the root value, inside an object and after a value. The line comments
    // need their \n: without it the rest of the document would belong to the comment.
    Read r = readText(json, "// scene\n{ /* settings */ \"autoClearForces\" : true, \"body\" : [ { \"type\" : 2 //dynamic\n } ] }");
    ASSERT_NE(r.world, nullptr);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(bodyCount(r.world.get()), 1);
}

TEST(JsonReader, BodyDefaultsOfMissingKeys) {
    JsonProbe json;
    Read r = readText(json, withBodies("{},{\"type\":2}"));
    ASSERT_NE(r.world, nullptr);
    // The tables are indexed by position in the document, so their size is asserted before any
    // element is taken.
    ASSERT_EQ(json.readBodies().size(), 2u);
    pvBody* plain = json.readBodies()[0];
    EXPECT_EQ(plain->GetType(), pv_staticBody);
    EXPECT_FALSE(plain->IsAwake());  // created asleep without "awake"
    EXPECT_TRUE(plain->IsSleepingAllowed());
    EXPECT_TRUE(plain->IsActive());
    EXPECT_FALSE(plain->IsBullet());
    EXPECT_FALSE(plain->IsFixedRotation());
    EXPECT_EQ(plain->GetGravityScale(), 1.0f);
    EXPECT_EQ(plain->GetAngle(), 0.0f);
    // A body without a name gives an empty string, so callers need no separate check for a missing
    // name.
    EXPECT_EQ(json.getBodyName(plain), "");

    pvBody* dynamic = json.readBodies()[1];
    EXPECT_EQ(dynamic->GetType(), pv_dynamicBody);
    EXPECT_FALSE(dynamic->IsAwake());
    EXPECT_EQ(dynamic->GetMass(), 1.0f);  // mass 0 in the document becomes 1
}

// The values differ from what a missing key gives, so a key that was ignored fails its check.
// "gravityScale" is 0 because its default is 1, and "allowSleep" is false because its default is
// true. The hex strings are float bits again: "3F000000" is 0.5, "40000000" is 2, "BF000000" is
// -0.5 and "3E800000" is 0.25.
TEST(JsonReader, BodyKeysAreApplied) {
    JsonProbe json;
    Read r = readText(json, withBodies(
                                "{\"type\":1,\"name\":\"lift\",\"position\":{\"x\":1,\"y\":2},\"angle\":\"3F000000\","
                                "\"linearVelocity\":{\"x\":\"40000000\"},\"angularVelocity\":\"BF000000\","
                                "\"linearDamping\":\"3E800000\",\"angularDamping\":1,\"gravityScale\":0,"
                                "\"bullet\":true,\"allowSleep\":false,\"awake\":true,\"active\":false,"
                                "\"fixedRotation\":true}"));
    ASSERT_EQ(json.readBodies().size(), 1u);
    pvBody* b = json.readBodies()[0];
    EXPECT_EQ(b->GetType(), pv_kinematicBody);
    EXPECT_EQ(json.getBodyName(b), "lift");
    // The name must work in both directions, from body to name and from name back to the same
    // body.
    EXPECT_EQ(json.getBodyByName("lift"), b);
    EXPECT_EQ(b->GetPosition().x, 1.0f);
    EXPECT_EQ(b->GetPosition().y, 2.0f);
    EXPECT_EQ(b->GetAngle(), 0.5f);
    EXPECT_EQ(b->GetLinearVelocity().x, 2.0f);
    EXPECT_EQ(b->GetAngularVelocity(), -0.5f);
    EXPECT_EQ(b->GetLinearDamping(), 0.25f);
    EXPECT_EQ(b->GetAngularDamping(), 1.0f);
    EXPECT_EQ(b->GetGravityScale(), 0.0f);
    EXPECT_TRUE(b->IsBullet());
    EXPECT_FALSE(b->IsSleepingAllowed());
    EXPECT_TRUE(b->IsAwake());
    // Being inactive does not put the body to sleep: "awake" and "active" are applied
    // independently.
    EXPECT_FALSE(b->IsActive());
    EXPECT_TRUE(b->IsFixedRotation());
}

// A circle of radius 1 and density 1 would give a mass of about 3.14, so the 3 found on the first
// body can come only from its "massData-mass".
TEST(JsonReader, DocumentMassDataReplacesWhatFixturesGive) {
    JsonProbe json;
    Read r = readText(json, withBodies(
                                "{\"type\":2,\"massData-mass\":\"40400000\",\"massData-center\":{\"x\":\"3F000000\"},"
                                "\"massData-I\":\"40A00000\",\"fixture\":[{\"density\":1,\"circle\":{\"radius\":1}}]},"
                                "{\"type\":2,\"fixture\":[{\"density\":1,\"circle\":{\"radius\":1}}]},"
                                "{\"type\":0,\"massData-mass\":5}"));
    ASSERT_EQ(json.readBodies().size(), 3u);
    pvBody* set = json.readBodies()[0];
    EXPECT_EQ(set->GetMass(), 3.0f);
    EXPECT_EQ(set->GetLocalCenter().x, 0.5f);
    // The inertia is about the body's origin, not its centre of mass. Of the 5 here, 3 * 0.5 * 0.5
    // = 0.75 is due to the offset of the centre and 4.25 is left about the centre itself.
    EXPECT_EQ(set->GetInertia(), 5.0f);
    // Without mass data in the document the dynamic body gets mass 1, not its fixture's mass.
    EXPECT_EQ(json.readBodies()[1]->GetMass(), 1.0f);
    // A missing "massData-I" reads as zero, and the fixture's own inertia does not fill the gap.
    EXPECT_EQ(json.readBodies()[1]->GetInertia(), 0.0f);
    EXPECT_EQ(json.readBodies()[2]->GetMass(), 0.0f);  // static bodies ignore mass data
}

// Regression: the velocities were set before the fixtures and the mass data moved the centre
// of mass, so a spinning body with an off-origin centre read back with another velocity.
TEST(JsonReader, SpinningOffCentreBodyKeepsItsVelocity) {
    // The centre of mass can move off the origin in two ways, by the fixtures or by explicit mass
    // data, and the velocity has to survive both.
    for (bool fromMassData : {false, true}) {
        SCOPED_TRACE(fromMassData ? "centre from mass data" : "centre from fixtures");
        pvWorld world(pvVec2(0.0f, 0.0f));
        pvBodyDef bd;
        bd.type = pv_dynamicBody;
        bd.position = pvVec2(1.0f, 1.0f);
        bd.angle = 0.5f;
        bd.linearVelocity = pvVec2(2.0f, -1.0f);
        bd.angularVelocity = 3.0f;
        pvBody* body = world.CreateBody(&bd);
        pvCircleShape c;
        c.m_radius = 0.5f;
        // The circle sits at (2, 0) in the body's frame. With a density of 1 this alone moves the
        // centre of mass there.
        c.m_p = pvVec2(2.0f, 0.0f);
        // In the mass data case the density is 0, so the fixture adds no mass and the centre is
        // set by SetMassData alone.
        body->CreateFixture(&c, fromMassData ? 0.0f : 1.0f);
        if (fromMassData) {
            pvMassData md;
            md.mass = 2.0f;
            md.center = pvVec2(0.0f, -1.5f);
            // The inertia about the origin must exceed the offset's share, 2 * 1.5 * 1.5 = 4.5.
            // With 6 there is 1.5 left about the centre, so the body can still spin.
            md.I = 6.0f;
            body->SetMassData(&md);
        }
        // Taken after the mass is in place: moving the centre of a spinning body changes its
        // linear velocity, so this is no longer the (2, -1) of the definition.
        const pvVec2 v = body->GetLinearVelocity();

        pvJson writer;
        JsonProbe reader;
        Read r = readText(reader, writer.writeToString(&world));
        ASSERT_EQ(reader.readBodies().size(), 1u);
        pvBody* copy = reader.readBodies()[0];
        // Compared for equality, not nearness: the written form keeps every bit of a float, and
        // the order of steps in the reader must not disturb it.
        EXPECT_EQ(copy->GetLinearVelocity().x, v.x);
        EXPECT_EQ(copy->GetLinearVelocity().y, v.y);
        EXPECT_EQ(copy->GetAngularVelocity(), 3.0f);
        EXPECT_TRUE(copy->IsAwake());
    }
}

// Regression: a dynamic body without rotational inertia about an off-origin centre writes
// mass * |centre|^2 as its inertia about the origin; handing that back to the body left a
// zero inertia about the centre and an infinite inverse (an assertion in checked builds).
TEST(JsonReader, OffCentreBodyWithoutInertiaReadsBackWithout) {
    JsonProbe json;
    // With mass 2 and the centre at (1, 0), the offset's share is 2 * 1 * 1 = 2. The first body
    // states exactly that, leaving 0 about the centre. The second states "3F800000", which is 1,
    // and would leave -1. Both must end up with no inertia about the centre.
    Read r = readText(json, withBodies("{\"type\":2,\"awake\":true,\"massData-mass\":2,"
                                       "\"massData-center\":{\"x\":1,\"y\":0},\"massData-I\":2},"
                                       "{\"type\":2,\"awake\":true,\"massData-mass\":2,"
                                       "\"massData-center\":{\"x\":1,\"y\":0},\"massData-I\":\"3F800000\"}"));
    ASSERT_EQ(json.readBodies().size(), 2u);
    for (pvBody* b : json.readBodies()) {
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->GetMass(), 2.0f);
        EXPECT_EQ(b->GetInertia(), 2.0f);  // only the offset's share: none about the centre
        // Without inertia the inverse must be zero, so the impulse turns nothing. An infinite
        // inverse would give a velocity that is not finite.
        b->ApplyAngularImpulse(1.0f);
        EXPECT_EQ(b->GetAngularVelocity(), 0.0f);
    }
    // Stepping carries the velocity into the angle, so a value that is not finite anywhere in the
    // body's state would show in the check below.
    for (int i = 0; i < 10; ++i) r.world->Step(1.0f / 60.0f, 8, 3);
    for (pvBody* b : json.readBodies()) EXPECT_TRUE(std::isfinite(b->GetAngle()));
}

// The first fixture gives only an empty circle and shows the defaults; the second sets every key.
// Missing numbers read as 0 except for the filter, whose category defaults to 1 and whose mask
// defaults to all sixteen bits, so the fixture still collides.
TEST(JsonReader, FixtureDefaultsAndKeys) {
    JsonProbe json;
    Read r = readText(json, withBodies("{\"type\":2,\"fixture\":[{\"circle\":{}},"
                                       "{\"name\":\"pad\",\"friction\":\"3F000000\",\"restitution\":1,"
                                       "\"density\":2,\"sensor\":true,\"filter-categoryBits\":4,"
                                       "\"filter-maskBits\":3,\"filter-groupIndex\":-2,\"circle\":{\"radius\":1}}]}"));
    ASSERT_EQ(json.readBodies().size(), 1u);
    pvBody* body = json.readBodies()[0];
    ASSERT_EQ(fixtureCount(body), 2);
    pvFixture* named = body->GetFixtureList();  // the newest fixture is the document's last
    pvFixture* plain = named->GetNext();
    EXPECT_EQ(plain->GetFriction(), 0.0f);  // not the definition's 0.2
    EXPECT_EQ(plain->GetRestitution(), 0.0f);
    EXPECT_EQ(plain->GetDensity(), 0.0f);
    EXPECT_FALSE(plain->IsSensor());
    EXPECT_EQ(plain->GetFilterData().categoryBits, 1);
    EXPECT_EQ(plain->GetFilterData().maskBits, 0xFFFF);
    EXPECT_EQ(plain->GetFilterData().groupIndex, 0);
    // An empty circle object is still a circle: the fixture is created with radius 0 and is not
    // skipped.
    EXPECT_EQ(plain->GetShape()->m_radius, 0.0f);

    EXPECT_EQ(json.getFixtureName(named), "pad");
    EXPECT_EQ(json.getFixtureByName("pad"), named);
    EXPECT_EQ(named->GetFriction(), 0.5f);
    EXPECT_EQ(named->GetRestitution(), 1.0f);
    EXPECT_EQ(named->GetDensity(), 2.0f);
    EXPECT_TRUE(named->IsSensor());
    EXPECT_EQ(named->GetFilterData().categoryBits, 4);
    EXPECT_EQ(named->GetFilterData().maskBits, 3);
    // The group index is signed, and -2 must not come back as a large positive number.
    EXPECT_EQ(named->GetFilterData().groupIndex, -2);
}

TEST(JsonReader, ShapeKeysBuildTheirShapes) {
    JsonProbe json;
    // Several values here are odd on purpose. "center" is a plain number, and "prevVertex" and
    // "vertex0" hold unusable coordinates but lack the flags that would make them count. The read
    // must still print nothing and build all five fixtures.
    Read r = readText(
        json, withBodies("{\"fixture\":["
                         "{\"circle\":{\"radius\":1,\"center\":0},\"polygon\":{\"vertices\":{\"x\":[0,1,0],\"y\":[0,0,1]}}},"
                         "{\"loop\":{\"vertices\":{\"x\":[0,1,1],\"y\":[0,0,1]}}},"
                         "{\"chain\":{\"vertices\":{\"x\":[0,1],\"y\":[0,0]},\"hasNextVertex\":true,"
                         "\"nextVertex\":{\"x\":2},\"prevVertex\":{\"x\":\"bad\"}}},"
                         "{\"edge\":{\"vertex1\":{\"x\":-1},\"vertex2\":{\"x\":1},\"hasVertex3\":true,"
                         "\"vertex3\":{\"x\":2},\"vertex0\":{\"x\":[]}}},"
                         "{\"circle\":null,\"polygon\":{\"vertices\":{\"x\":[0,2,2,0],\"y\":[0,0,1,1]}}}]}"));
    ASSERT_EQ(r.out, "");
    pvBody* body = json.readBodies().at(0);
    ASSERT_EQ(fixtureCount(body), 5);
    std::vector<pvFixture*> f;
    // The body lists its newest fixture first, so inserting at the front restores document order
    // and f[i] is fixture i of the document.
    for (pvFixture* x = body->GetFixtureList(); x; x = x->GetNext()) f.insert(f.begin(), x);

    // A fixture with both a circle and a polygon becomes a circle.
    EXPECT_EQ(f[0]->GetType(), pvShape::e_circle);

    // The type is asserted before each cast below, because a static_cast to the wrong shape class
    // would read unrelated memory.
    ASSERT_EQ(f[1]->GetType(), pvShape::e_chain);
    const pvChainShape* loop = static_cast<const pvChainShape*>(f[1]->GetShape());
    EXPECT_EQ(loop->m_count, 4);  // the first vertex again at the end
    EXPECT_EQ(loop->m_vertices[3], pvVec2(0.0f, 0.0f));
    // In a closed loop each end has a neighbour, so both flags are set although the document does
    // not mention them.
    EXPECT_TRUE(loop->m_hasPrevVertex && loop->m_hasNextVertex);

    ASSERT_EQ(f[2]->GetType(), pvShape::e_chain);
    const pvChainShape* chain = static_cast<const pvChainShape*>(f[2]->GetShape());
    EXPECT_EQ(chain->m_count, 2);
    EXPECT_FALSE(chain->m_hasPrevVertex);  // its vertex is not read without the flag
    EXPECT_TRUE(chain->m_hasNextVertex);
    EXPECT_EQ(chain->m_nextVertex, pvVec2(2.0f, 0.0f));

    ASSERT_EQ(f[3]->GetType(), pvShape::e_edge);
    const pvEdgeShape* edge = static_cast<const pvEdgeShape*>(f[3]->GetShape());
    EXPECT_EQ(edge->m_vertex1, pvVec2(-1.0f, 0.0f));
    EXPECT_EQ(edge->m_vertex2, pvVec2(1.0f, 0.0f));
    EXPECT_FALSE(edge->m_hasVertex0);
    EXPECT_TRUE(edge->m_hasVertex3);
    EXPECT_EQ(edge->m_vertex3, pvVec2(2.0f, 0.0f));
    EXPECT_EQ(edge->m_radius, pv_polygonRadius);

    // A null shape key counts as missing.
    ASSERT_EQ(f[4]->GetType(), pvShape::e_polygon);
    const pvPolygonShape* box = static_cast<const pvPolygonShape*>(f[4]->GetShape());
    EXPECT_EQ(box->m_count, 4);
    // The 2 by 1 box has its centroid at (1, 0.5). It is computed from the vertices and may be
    // rounded, hence the tolerance.
    EXPECT_NEAR(box->m_centroid.x, 1.0f, 1e-6f);
    EXPECT_NEAR(box->m_centroid.y, 0.5f, 1e-6f);
}

// A joint definition starts with values of its own, which a missing key must override with zero or
// false. Leaving the definition untouched would bring those values back into the joint.
TEST(JsonReader, JointsTakeDocumentValuesNotDefinitionDefaults) {
    JsonProbe json;
    Read r = readText(json, withBodies(kTwoDynamicBodies,
                                       "{\"type\":\"distance\",\"bodyA\":0,\"bodyB\":1},"
                                       "{\"type\":\"mouse\",\"bodyA\":0,\"bodyB\":1},"
                                       "{\"type\":\"wheel\",\"bodyA\":0,\"bodyB\":1},"
                                       "{\"type\":\"prismatic\",\"bodyA\":0,\"bodyB\":1,\"localAxis1\":{\"x\":0,\"y\":2}},"
                                       "{\"type\":\"prismatic\",\"bodyA\":0,\"bodyB\":1,\"localAxisA\":null,"
                                       "\"localAxis1\":{\"x\":3}},"
                                       "{\"type\":\"prismatic\",\"bodyA\":0,\"bodyB\":1,\"localAxisA\":{\"x\":1},"
                                       "\"localAxis1\":{\"y\":1}},"
                                       "{\"type\":\"pulley\",\"bodyA\":0,\"bodyB\":1,\"ratio\":1},"
                                       "{\"type\":\"rope\",\"bodyA\":0,\"bodyB\":1}"));
    ASSERT_NE(r.world, nullptr);
    const std::vector<pvJoint*>& j = json.readJoints();
    ASSERT_EQ(j.size(), 8u);
    // A skipped joint leaves a null entry in the table, so this also proves that all eight were
    // built.
    for (pvJoint* joint : j) ASSERT_NE(joint, nullptr);
    EXPECT_EQ(static_cast<pvDistanceJoint*>(j[0])->GetLength(), 0.0f);
    EXPECT_FALSE(j[0]->GetCollideConnected());
    EXPECT_EQ(static_cast<pvMouseJoint*>(j[1])->GetFrequency(), 0.0f);
    EXPECT_EQ(static_cast<pvMouseJoint*>(j[1])->GetDampingRatio(), 0.0f);
    EXPECT_EQ(static_cast<pvWheelJoint*>(j[2])->GetSpringFrequencyHz(), 0.0f);
    // A missing axis stays (0, 0). Normalising must not divide by its zero length.
    EXPECT_EQ(static_cast<pvWheelJoint*>(j[2])->GetLocalAxisA(), pvVec2(0.0f, 0.0f));
    // The old axis key serves when "localAxisA" is missing or null, never beside it.
    EXPECT_EQ(static_cast<pvPrismaticJoint*>(j[3])->GetLocalAxisA(), pvVec2(0.0f, 1.0f));
    // Axes are normalised: {"x":0,"y":2} above became (0, 1), and here {"x":3} becomes (1, 0)
    // because "localAxisA" is null. The next joint gives both keys, and (1, 0) from "localAxisA"
    // wins over (0, 1).
    EXPECT_EQ(static_cast<pvPrismaticJoint*>(j[4])->GetLocalAxisA(), pvVec2(1.0f, 0.0f));
    EXPECT_EQ(static_cast<pvPrismaticJoint*>(j[5])->GetLocalAxisA(), pvVec2(1.0f, 0.0f));
    EXPECT_FALSE(j[6]->GetCollideConnected());  // not the pulley definition's true
    EXPECT_EQ(static_cast<pvRopeJoint*>(j[7])->GetLocalAnchorA(), pvVec2(0.0f, 0.0f));
}

TEST(JsonReader, JointKeysAreApplied) {
    JsonProbe json;
    // Body A is 1 and body B is 0, so a reader that swapped the two or took them in table order
    // would fail.
    Read r = readText(json, withBodies(kTwoDynamicBodies,
                                       "{\"type\":\"revolute\",\"name\":\"pin\",\"bodyA\":1,\"bodyB\":0,"
                                       "\"collideConnected\":true,\"anchorA\":{\"x\":1},\"anchorB\":{\"y\":2},"
                                       "\"refAngle\":\"3F000000\",\"jointSpeed\":\"41200000\",\"enableLimit\":true,"
                                       "\"lowerLimit\":\"BF000000\",\"upperLimit\":1,\"enableMotor\":true,"
                                       "\"motorSpeed\":\"40000000\",\"maxMotorTorque\":\"40400000\"},"
                                       "{\"type\":\"mouse\",\"bodyA\":1,\"bodyB\":0,\"target\":{\"x\":4,\"y\":4},"
                                       "\"anchorB\":{\"x\":1,\"y\":1},\"maxForce\":\"42C80000\"}"));
    ASSERT_EQ(json.readJoints().size(), 2u);
    auto* pin = static_cast<pvRevoluteJoint*>(json.readJoints()[0]);
    ASSERT_NE(pin, nullptr);
    EXPECT_EQ(json.getJointByName("pin"), pin);
    EXPECT_EQ(pin->GetBodyA(), json.readBodies()[1]);
    EXPECT_EQ(pin->GetBodyB(), json.readBodies()[0]);
    EXPECT_TRUE(pin->GetCollideConnected());
    EXPECT_EQ(pin->GetLocalAnchorA(), pvVec2(1.0f, 0.0f));
    EXPECT_EQ(pin->GetLocalAnchorB(), pvVec2(0.0f, 2.0f));
    EXPECT_EQ(pin->GetReferenceAngle(), 0.5f);
    EXPECT_EQ(pin->GetJointSpeed(), 0.0f);  // the written speed is not applied
    EXPECT_TRUE(pin->IsLimitEnabled());
    EXPECT_EQ(pin->GetLowerLimit(), -0.5f);
    EXPECT_EQ(pin->GetUpperLimit(), 1.0f);
    EXPECT_TRUE(pin->IsMotorEnabled());
    EXPECT_EQ(pin->GetMotorSpeed(), 2.0f);
    EXPECT_EQ(pin->GetMaxMotorTorque(), 3.0f);

    // The grabbed point comes from "anchorB"; the target is set afterwards.
    auto* mouse = static_cast<pvMouseJoint*>(json.readJoints()[1]);
    ASSERT_NE(mouse, nullptr);
    EXPECT_EQ(mouse->GetTarget(), pvVec2(4.0f, 4.0f));
    // Body 0 stands unturned at the origin, so its local (1, 1) is also (1, 1) in the world. Had
    // the joint been created with the final target, the grabbed point would be (4, 4).
    EXPECT_EQ(mouse->GetAnchorB(), pvVec2(1.0f, 1.0f));
    EXPECT_EQ(mouse->GetMaxForce(), 100.0f);
    EXPECT_TRUE(json.readBodies()[0]->IsAwake());  // setting the target wakes body B
}

// One index is just past the end and one is below zero. Each is reported with the joint's position
// and the key at fault, and reading goes on with the next joint.
TEST(JsonReader, BadJointBodyIndexSkipsOnlyThatJoint) {
    JsonProbe json;
    Read r = readText(json, withBodies(kTwoDynamicBodies,
                                       "{\"type\":\"weld\",\"bodyA\":0,\"bodyB\":2},"
                                       "{\"type\":\"weld\",\"bodyA\":-1,\"bodyB\":1},"
                                       "{\"type\":\"weld\",\"bodyA\":0,\"bodyB\":1}"));
    ASSERT_NE(r.world, nullptr);
    EXPECT_EQ(r.out,
              "Skipped joint 0: \"bodyB\" does not name a body of this document\n"
              "Skipped joint 1: \"bodyA\" does not name a body of this document\n");
    ASSERT_EQ(json.readJoints().size(), 3u);
    // Skipped joints keep their place as null entries, so the third joint is still found at index
    // 2. The world itself holds only the one that was built.
    EXPECT_EQ(json.readJoints()[0], nullptr);
    EXPECT_EQ(json.readJoints()[1], nullptr);
    EXPECT_NE(json.readJoints()[2], nullptr);
    EXPECT_EQ(jointCount(r.world.get()), 1);
}

TEST(JsonReader, GearJointsAreBuiltAfterTheOthersWhateverTheirPlace) {
    JsonProbe json;
    // "joint1" and "joint2" count places in the read table, where gear joints come last, and not
    // places in the document. The gear is written first here, yet its 0 and 1 mean the revolute
    // and the prismatic joint. Those must exist before the gear can be built, which is why there
    // are two passes.
    Read r = readText(json, withBodies("{},{\"type\":2},{\"type\":2}",
                                       "{\"type\":\"gear\",\"bodyA\":1,\"bodyB\":2,\"joint1\":0,\"joint2\":1,\"ratio\":2.5},"
                                       "{\"type\":\"revolute\",\"bodyA\":0,\"bodyB\":1},"
                                       "{\"type\":\"prismatic\",\"bodyA\":0,\"bodyB\":2,\"localAxisA\":{\"x\":1}}"));
    ASSERT_EQ(r.out, "");
    const std::vector<pvJoint*>& j = json.readJoints();
    ASSERT_EQ(j.size(), 3u);
    EXPECT_EQ(j[0]->GetType(), e_revoluteJoint);
    EXPECT_EQ(j[1]->GetType(), e_prismaticJoint);
    ASSERT_EQ(j[2]->GetType(), e_gearJoint);
    auto* gear = static_cast<pvGearJoint*>(j[2]);
    EXPECT_EQ(gear->GetJoint1(), j[0]);
    EXPECT_EQ(gear->GetJoint2(), j[1]);
    EXPECT_EQ(gear->GetRatio(), 2.5f);
}

// One probe reads the same document twice. The index tables start afresh, so there are 3 joints
// and not 6, and the gear's indices resolve within the second world. Otherwise it would link
// joints of another world.
TEST(JsonReader, SecondReadRefersToItsOwnJoints) {
    const std::string doc = withBodies("{},{\"type\":2},{\"type\":2}",
                                       "{\"type\":\"revolute\",\"bodyA\":0,\"bodyB\":1,\"name\":\"r\"},"
                                       "{\"type\":\"revolute\",\"bodyA\":0,\"bodyB\":2},"
                                       "{\"type\":\"gear\",\"bodyA\":1,\"bodyB\":2,\"joint1\":0,\"joint2\":1}");
    JsonProbe json;
    // The first world is kept alive on purpose: the name table still holds a pointer to its joint
    // "r" when the lookup at the end runs.
    Read first = readText(json, doc);
    Read second = readText(json, doc);
    ASSERT_NE(second.world, nullptr);
    ASSERT_EQ(json.readJoints().size(), 3u);
    auto* gear = static_cast<pvGearJoint*>(json.readJoints()[2]);
    EXPECT_EQ(gear->GetJoint1(), json.readJoints()[0]);
    EXPECT_EQ(gear->GetJoint1()->GetBodyA()->GetWorld(), second.world.get());
    EXPECT_EQ(gear->GetBodyA()->GetWorld(), second.world.get());
    // Names from both reads stay in the tables.
    std::vector<pvJoint*> named;
    EXPECT_EQ(json.getJointsByName("r", named), 2);
}

TEST(JsonReader, SkippedBodiesKeepLaterIndicesAligned) {
    JsonProbe json;
    // Type 7 is not a body type, so body 1 is skipped but leaves a null entry. That keeps "third"
    // at index 2 for the first joint. Without the entry it would slide to 1, and both joints would
    // be resolved wrongly.
    Read r = readText(json, withBodies("{\"type\":2},{\"type\":7},{\"type\":2,\"name\":\"third\"}",
                                       "{\"type\":\"rope\",\"bodyA\":0,\"bodyB\":2},"
                                       "{\"type\":\"rope\",\"bodyA\":0,\"bodyB\":1}"));
    ASSERT_NE(r.world, nullptr);
    // A joint that names a skipped body gets the same message as one with an index out of range.
    EXPECT_EQ(r.out,
              "Skipped body 1: \"type\" is out of range (0 to 2)\n"
              "Skipped joint 1: \"bodyB\" does not name a body of this document\n");
    ASSERT_EQ(json.readBodies().size(), 3u);
    EXPECT_EQ(json.readBodies()[1], nullptr);
    ASSERT_NE(json.readJoints()[0], nullptr);
    EXPECT_EQ(json.getBodyName(json.readJoints()[0]->GetBodyB()), "third");
}

// Regression: the reference angle was written as angleB - angleA - jointAngle, which loses
// the low bits of a small reference angle between bodies turned far apart.
TEST(JsonReader, RevoluteReferenceAngleSurvivesLargeBodyAngles) {
    pvWorld world(pvVec2(0.0f, 0.0f));
    pvBodyDef bd;
    bd.type = pv_dynamicBody;
    bd.angle = 0.0f;
    pvBody* a = world.CreateBody(&bd);
    // Near 1000 neighbouring floats are about 0.00006 apart. A reference angle worked out from a
    // difference of such angles could be off by that order, so 0.1 would not come back exactly.
    bd.angle = 1000.3f;
    pvBody* b = world.CreateBody(&bd);
    pvRevoluteJointDef rd;
    rd.bodyA = a;
    rd.bodyB = b;
    rd.referenceAngle = 0.1f;
    world.CreateJoint(&rd);

    pvJson writer;
    JsonProbe reader;
    Read r = readText(reader, writer.writeToString(&world));
    ASSERT_EQ(reader.readJoints().size(), 1u);
    // Exact equality is the point here, since a tolerance would hide the lost low bits.
    EXPECT_EQ(static_cast<pvRevoluteJoint*>(reader.readJoints()[0])->GetReferenceAngle(), 0.1f);
}

// Regression: local anchors were written by taking the world anchors back into the body
// frames, which rounds them anew, so the anchors of turned bodies drifted on every write.
TEST(JsonReader, LocalAnchorsOfTurnedBodiesAreKeptExactly) {
    pvWorld world(pvVec2(0.0f, 0.0f));
    pvBodyDef bd;
    bd.type = pv_dynamicBody;
    // Uneven positions and angles make it likely that a trip through world coordinates would
    // round, which round numbers could hide.
    bd.position = pvVec2(123.456f, -78.9f);
    bd.angle = 2.345f;
    pvBody* a = world.CreateBody(&bd);
    bd.position = pvVec2(-3.21f, 654.3f);
    bd.angle = -1.234f;
    pvBody* b = world.CreateBody(&bd);
    const pvVec2 la(0.3f, -0.7f), lb(1.1f, 0.9f);
    pvDistanceJointDef dd;
    dd.bodyA = a;
    dd.bodyB = b;
    dd.localAnchorA = la;
    dd.localAnchorB = lb;
    world.CreateJoint(&dd);
    pvWheelJointDef wd;
    wd.bodyA = a;
    wd.bodyB = b;
    // The wheel joint takes the same two anchors the other way round, so mixing up A and B or the
    // two joints cannot go unnoticed.
    wd.localAnchorA = lb;
    wd.localAnchorB = la;
    world.CreateJoint(&wd);

    std::string text = pvJson().writeToString(&world);
    // Each pass reads what the one before wrote, so even a small drift would add up or show in a
    // later pass.
    for (int pass = 0; pass < 3; ++pass) {
        JsonProbe reader;
        Read r = readText(reader, text);
        ASSERT_EQ(reader.readJoints().size(), 2u);
        // Each read reverses the joint order.
        const int wheelIndex = reader.readJoints()[0]->GetType() == e_wheelJoint ? 0 : 1;
        auto* wheel = static_cast<pvWheelJoint*>(reader.readJoints()[wheelIndex]);
        auto* rod = static_cast<pvDistanceJoint*>(reader.readJoints()[1 - wheelIndex]);
        ASSERT_EQ(wheel->GetType(), e_wheelJoint);
        ASSERT_EQ(rod->GetType(), e_distanceJoint);
        EXPECT_EQ(rod->GetLocalAnchorA(), la);
        EXPECT_EQ(rod->GetLocalAnchorB(), lb);
        EXPECT_EQ(wheel->GetLocalAnchorA(), lb);
        EXPECT_EQ(wheel->GetLocalAnchorB(), la);
        // Written while `r` still owns the world. A fresh reader and world take over in the next
        // pass.
        text = reader.writeToString(r.world.get());
    }
}
