// Untrusted documents: every malformed input gives a one-line diagnostic and a null world
// or a world without the bad object, and never a crash (these tests also run under the
// address and undefined-behaviour sanitizers).
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <sstream>

#include "JsonTestSupport.h"

namespace {

// Feeds broken scene documents to the JSON reader and checks both what it prints and the world it
// returns. The tests go through readDoc, which does one read and hands back the two results as an
// Outcome; the last test calls the reader's builder methods directly instead. The table test fixes
// the whole printed text and the number of bodies, fixtures and joints that survive. The later
// tests cut, damage, nest or enlarge documents and mostly check looser conditions, such as how the
// message begins or that a world can still be stepped.
struct Outcome {
    std::unique_ptr<pvWorld> world;
    std::string out;
};

// The captured text is the return value of captureStdout, so the world has to leave the lambda
// through w. The Outcome then owns it and deletes it, while a null result leaves o.world null. The
// probe belongs to the caller, who can question it after the read or use it to write the world.
Outcome readDoc(JsonProbe& json, const std::string& text) {
    Outcome o;
    pvWorld* w = nullptr;
    o.out = captureStdout([&] { w = json.readFromString(text); });
    o.world.reset(w);
    return o;
}

// compare looks at no more than prefix.size() characters, and a text shorter than the prefix
// compares unequal, so short output gives false rather than an out-of-range access.
bool startsWith(const std::string& text, const std::string& prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

// Adds up the fixtures of the whole world, so the expected counts in the tests are totals and do
// not tell which body holds a fixture.
int totalFixtures(pvWorld* world) {
    int n = 0;
    for (pvBody* b = world->GetBodyList(); b; b = b->GetNext()) n += fixtureCount(b);
    return n;
}

// Adds no separator and gives an empty string for n of 0 or less; callers that build a JSON list
// put the comma into s and append the last element themselves.
std::string repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

// A document with the usual settings quiet: no notes are printed.
std::string doc(const std::string& members) { return "{\"autoClearForces\":true" + (members.empty() ? "" : "," + members) + "}"; }

// Three bodies for the joint tests, so 0 to 2 are valid body indices and 3 is the first bad one.
// It is a member without the outer braces, to be passed through doc(). Callers wrap it in
// std::string before adding more text, because + does not join a const char pointer and a literal.
const char* const kBodies = "\"body\":[{},{\"type\":2},{\"type\":2}]";

}  // namespace

// The rows are independent documents. A message names an object by its position in the document,
// not among the survivors: in the row where a gear names a skipped joint, the gear is still
// reported as joint 2 although joint 0 before it was dropped.
TEST(JsonMalformed, EachBadDocumentGivesItsDiagnostic) {
    struct Case {
        const char* name;
        std::string text;
        // Compared with the whole captured output, so an extra note, a different order of messages
        // or a missing newline fails the row.
        const char* out;
        // A bad fixture does not cost its body: such rows still expect 1. A bad field of the body
        // itself, including a "fixture" member that is not an array, drops the body, so [5,{}]
        // leaves 1 and a lone bad body leaves 0.
        int bodies;    // -1: no world
        // Total over the surviving bodies. The list [[],{"circle":{}}] expects 1: the first entry
        // is dropped and the second is built.
        int fixtures;
        // One skipped object can take others with it. With joint 0 refused for its body index 7,
        // the gear at position 2 that names joint 0 is refused too, and of three joints only the
        // revolute at position 1 remains.
        int joints;
    } cases[] = {
        // The document itself.
        {"top-level array", "[1,2]", "Not a scene document: the top-level value is not an object\n", -1, 0, 0},
        {"top-level number", "42", "Not a scene document: the top-level value is not an object\n", -1, 0, 0},
        {"top-level null", "null", "Not a scene document: the top-level value is not an object\n", -1, 0, 0},
        {"gravity of wrong type", doc("\"gravity\":\"down\""), "Not a scene document: \"gravity\" is not a vector\n", -1, 0, 0},
        {"gravity not finite", doc("\"gravity\":{\"y\":\"FF800000\"}"),
         "Not a scene document: \"gravity.y\" is not a finite float\n", -1, 0, 0},
        {"setting of wrong type", doc("\"warmStarting\":1"), "Not a scene document: \"warmStarting\" is not a bool\n", -1, 0, 0},
        {"body list not an array", doc("\"body\":{}"), "Not a scene document: \"body\" is not an array\n", -1, 0, 0},
        {"joint list not an array", doc("\"joint\":\"none\""), "Not a scene document: \"joint\" is not an array\n", -1, 0, 0},
        {"null lists mean none", doc("\"body\":null,\"joint\":null"), "", 0, 0, 0},

        // Bodies.
        {"body not an object", doc("\"body\":[5,{}]"), "Skipped body 0: it is not an object\n", 1, 0, 0},
        {"body type as text", doc("\"body\":[{\"type\":\"2\"}]"), "Skipped body 0: \"type\" is not an integer\n", 0, 0, 0},
        {"body type out of range", doc("\"body\":[{\"type\":3},{\"type\":-1}]"),
         "Skipped body 0: \"type\" is out of range (0 to 2)\nSkipped body 1: \"type\" is out of range (0 to 2)\n", 0, 0, 0},
        {"body position as array", doc("\"body\":[{\"position\":[1,2]}]"), "Skipped body 0: \"position\" is not a vector\n", 0, 0, 0},
        {"body angle bad hex", doc("\"body\":[{\"angle\":\"3F80000\"}]"), "Skipped body 0: \"angle\" is not eight hex digits\n", 0, 0, 0},
        {"body angle beyond float range", doc("\"body\":[{\"angle\":1e39}]"), "Skipped body 0: \"angle\" is not a finite float\n", 0, 0, 0},
        {"body velocity NaN", doc("\"body\":[{\"linearVelocity\":{\"x\":\"7FC00000\"}}]"),
         "Skipped body 0: \"linearVelocity.x\" is not a finite float\n", 0, 0, 0},
        {"body mass of wrong type", doc("\"body\":[{\"type\":2,\"massData-mass\":true}]"),
         "Skipped body 0: \"massData-mass\" is not a float\n", 0, 0, 0},
        {"body name not a string", doc("\"body\":[{\"name\":5}]"), "Skipped body 0: \"name\" is not a string\n", 0, 0, 0},
        {"body flag not a bool", doc("\"body\":[{\"bullet\":\"yes\"}]"), "Skipped body 0: \"bullet\" is not a bool\n", 0, 0, 0},
        {"fixture list not an array", doc("\"body\":[{\"fixture\":{\"circle\":{}}}]"),
         "Skipped body 0: \"fixture\" is not an array\n", 0, 0, 0},
        {"negative mass", doc("\"body\":[{\"type\":2,\"massData-mass\":-2}]"),
         "Skipped body 0: \"massData-mass\" is negative\n", 0, 0, 0},
        {"inertia below the offset's share reads as none", doc("\"body\":[{\"type\":2,\"massData-mass\":1,"
                                                              "\"massData-center\":{\"x\":2},\"massData-I\":1}]"),
         "", 1, 0, 0},

        // Fixtures and shapes.
        {"fixture not an object", doc("\"body\":[{\"fixture\":[[],{\"circle\":{}}]}]"),
         "Skipped fixture 0 of body 0: it is not an object\n", 1, 1, 0},
        {"fixture without shape", doc("\"body\":[{\"fixture\":[{\"density\":1,\"box\":{}}]}]"),
         "Skipped fixture 0 of body 0: it has no \"circle\", \"edge\", \"loop\", \"chain\" or \"polygon\" shape\n", 1, 0, 0},
        {"shape not an object", doc("\"body\":[{\"fixture\":[{\"circle\":5,\"polygon\":{}}]}]"),
         "Skipped fixture 0 of body 0: \"circle\" is not an object\n", 1, 0, 0},
        {"negative radius", doc("\"body\":[{\"fixture\":[{\"circle\":{\"radius\":-1}}]}]"),
         "Skipped fixture 0 of body 0: \"circle.radius\" is negative\n", 1, 0, 0},
        {"circle centre not finite", doc("\"body\":[{\"fixture\":[{\"circle\":{\"center\":{\"x\":\"7F800000\"}}}]}]"),
         "Skipped fixture 0 of body 0: \"circle.center.x\" is not a finite float\n", 1, 0, 0},
        {"edge vertex of wrong type", doc("\"body\":[{\"fixture\":[{\"edge\":{\"vertex1\":\"a\"}}]}]"),
         "Skipped fixture 0 of body 0: \"edge.vertex1\" is not a vector\n", 1, 0, 0},
        {"edge of zero length", doc("\"body\":[{\"fixture\":[{\"edge\":{\"vertex1\":{\"x\":1},\"vertex2\":{\"x\":1}}}]}]"),
         "Skipped fixture 0 of body 0: \"edge\" has zero length\n", 1, 0, 0},
        {"edge whose squared length underflows",
         doc("\"body\":[{\"fixture\":[{\"edge\":{\"vertex1\":{\"x\":1e-30},\"vertex2\":{\"x\":2e-30}}}]}]"),
         "Skipped fixture 0 of body 0: \"edge\" has zero length\n", 1, 0, 0},
        {"chain repeating a vertex",
         doc("\"body\":[{\"fixture\":[{\"chain\":{\"vertices\":{\"x\":[0,1,1,2],\"y\":[0,0,0,0]}}}]}]"),
         "Skipped fixture 0 of body 0: \"chain.vertices\" has a zero-length segment from vertex 1\n", 1, 0, 0},
        {"loop closing on its first vertex",
         doc("\"body\":[{\"fixture\":[{\"loop\":{\"vertices\":{\"x\":[0,1,1,0],\"y\":[0,0,1,0]}}}]}]"),
         "Skipped fixture 0 of body 0: \"loop.vertices\" has a zero-length segment from vertex 3\n", 1, 0, 0},
        {"edge ghost vertex read with its flag", doc("\"body\":[{\"fixture\":[{\"edge\":{\"hasVertex0\":true,\"vertex0\":[]}}]}]"),
         "Skipped fixture 0 of body 0: \"edge.vertex0\" is not a vector\n", 1, 0, 0},
        {"polygon of two vertices", doc("\"body\":[{\"fixture\":[{\"polygon\":{\"vertices\":{\"x\":[0,1],\"y\":[0,1]}}}]}]"),
         "Skipped fixture 0 of body 0: \"polygon.vertices\" has 2 vertices; a polygon needs 3 to 8\n", 1, 0, 0},
        {"polygon of nine vertices",
         doc("\"body\":[{\"fixture\":[{\"polygon\":{\"vertices\":{\"x\":[0,1,2,3,4,5,6,7,8],\"y\":[0,1,4,9,16,25,36,49,64]}}}]}]"),
         "Skipped fixture 0 of body 0: \"polygon.vertices\" has 9 vertices; a polygon needs 3 to 8\n", 1, 0, 0},
        {"polygon without vertices", doc("\"body\":[{\"fixture\":[{\"polygon\":{}}]}]"),
         "Skipped fixture 0 of body 0: \"polygon.vertices\" has 0 vertices; a polygon needs 3 to 8\n", 1, 0, 0},
        {"collinear polygon", doc("\"body\":[{\"fixture\":[{\"polygon\":{\"vertices\":{\"x\":[0,1,2],\"y\":[0,1,2]}}}]}]"),
         "Skipped fixture 0 of body 0: \"polygon.vertices\" do not span a convex polygon of positive area\n", 1, 0, 0},
        {"coincident polygon", doc("\"body\":[{\"fixture\":[{\"polygon\":{\"vertices\":{\"x\":[1,1,1,1],\"y\":[2,2,2,2]}}}]}]"),
         "Skipped fixture 0 of body 0: \"polygon.vertices\" do not span a convex polygon of positive area\n", 1, 0, 0},
        {"polygon arrays of different lengths",
         doc("\"body\":[{\"fixture\":[{\"polygon\":{\"vertices\":{\"x\":[0,1,0],\"y\":[0,0]}}}]}]"),
         "Skipped fixture 0 of body 0: \"polygon.vertices\" has \"x\" and \"y\" arrays of different lengths\n", 1, 0, 0},
        {"polygon vertex NaN",
         doc("\"body\":[{\"fixture\":[{\"polygon\":{\"vertices\":{\"x\":[0,1,\"FFC00000\"],\"y\":[0,0,1]}}}]}]"),
         "Skipped fixture 0 of body 0: \"polygon.vertices.x[2]\" is not a finite float\n", 1, 0, 0},
        {"polygon vertices not an object", doc("\"body\":[{\"fixture\":[{\"polygon\":{\"vertices\":[[0,0],[1,0],[0,1]]}}]}]"),
         "Skipped fixture 0 of body 0: \"polygon.vertices\" is not a vector array\n", 1, 0, 0},
        {"chain of one vertex", doc("\"body\":[{\"fixture\":[{\"chain\":{\"vertices\":{\"x\":[0],\"y\":[0]}}}]}]"),
         "Skipped fixture 0 of body 0: \"chain.vertices\" has 1 vertices; a chain needs at least 2\n", 1, 0, 0},
        {"loop of two vertices", doc("\"body\":[{\"fixture\":[{\"loop\":{\"vertices\":{\"x\":[0,1],\"y\":[0,0]}}}]}]"),
         "Skipped fixture 0 of body 0: \"loop.vertices\" has 2 vertices; a loop needs at least 3\n", 1, 0, 0},
        {"chain ghost vertex of wrong type",
         doc("\"body\":[{\"fixture\":[{\"chain\":{\"vertices\":{\"x\":[0,1],\"y\":[0,0]},\"hasNextVertex\":true,\"nextVertex\":true}}]}]"),
         "Skipped fixture 0 of body 0: \"chain.nextVertex\" is not a vector\n", 1, 0, 0},
        // The engine's refusals; the fixture after a refused one is still read.
        {"negative friction", doc("\"body\":[{\"fixture\":[{\"friction\":-0.5,\"circle\":{}},{\"circle\":{}}]}]"),
         "Skipped fixture 0 of body 0: \"friction\" is negative\n", 1, 1, 0},
        {"negative restitution", doc("\"body\":[{\"fixture\":[{\"restitution\":\"BDCCCCCD\",\"circle\":{}}]}]"),
         "Skipped fixture 0 of body 0: \"restitution\" is negative\n", 1, 0, 0},
        {"negative density", doc("\"body\":[{\"type\":2,\"fixture\":[{\"density\":-1,\"circle\":{\"radius\":1}}]}]"),
         "Skipped fixture 0 of body 0: \"density\" is negative\n", 1, 0, 0},
        {"polygon whose inertia overflows",
         doc("\"body\":[{\"type\":2,\"fixture\":[{\"density\":1,\"polygon\":{\"vertices\":"
             "{\"x\":[1e10,2e10,1e10],\"y\":[1e10,1e10,2e10]}}}]}]"),
         "Skipped fixture 0 of body 0: the engine cannot simulate its shape\n", 1, 0, 0},
        {"category bits out of range", doc("\"body\":[{\"fixture\":[{\"filter-categoryBits\":70000,\"circle\":{}}]}]"),
         "Skipped fixture 0 of body 0: \"filter-categoryBits\" is out of range (0 to 65535)\n", 1, 0, 0},
        {"negative mask bits", doc("\"body\":[{\"fixture\":[{\"filter-maskBits\":-1,\"circle\":{}}]}]"),
         "Skipped fixture 0 of body 0: \"filter-maskBits\" is out of range (0 to 65535)\n", 1, 0, 0},
        {"group index out of range", doc("\"body\":[{\"fixture\":[{\"filter-groupIndex\":-40000,\"circle\":{}}]}]"),
         "Skipped fixture 0 of body 0: \"filter-groupIndex\" is out of range (-32768 to 32767)\n", 1, 0, 0},
        {"sensor not a bool", doc("\"body\":[{\"fixture\":[{\"sensor\":\"yes\",\"circle\":{}}]}]"),
         "Skipped fixture 0 of body 0: \"sensor\" is not a bool\n", 1, 0, 0},
        {"fixture name not a string", doc("\"body\":[{\"fixture\":[{\"name\":[],\"circle\":{}}]}]"),
         "Skipped fixture 0 of body 0: \"name\" is not a string\n", 1, 0, 0},

        // Joints.
        {"joint not an object", doc(std::string(kBodies) + ",\"joint\":[1]"), "Skipped joint 0: it is not an object\n", 3, 0, 0},
        {"joint without type", doc(std::string(kBodies) + ",\"joint\":[{\"bodyA\":1,\"bodyB\":2}]"),
         "Skipped joint 0: it has no \"type\"\n", 3, 0, 0},
        {"unknown joint type", doc(std::string(kBodies) + ",\"joint\":[{\"type\":\"spring\",\"bodyA\":1,\"bodyB\":2}]"),
         "Skipped joint 0: \"type\" \"spring\" is not a joint type\n", 3, 0, 0},
        {"joint type not a string", doc(std::string(kBodies) + ",\"joint\":[{\"type\":1,\"bodyA\":1,\"bodyB\":2}]"),
         "Skipped joint 0: \"type\" is not a string\n", 3, 0, 0},
        {"body index as text", doc(std::string(kBodies) + ",\"joint\":[{\"type\":\"weld\",\"bodyA\":\"1\",\"bodyB\":2}]"),
         "Skipped joint 0: \"bodyA\" is not an integer\n", 3, 0, 0},
        {"body index beyond 32 bits",
         doc(std::string(kBodies) + ",\"joint\":[{\"type\":\"weld\",\"bodyA\":4294967297,\"bodyB\":2}]"),
         "Skipped joint 0: \"bodyA\" is out of range (-2147483648 to 2147483647)\n", 3, 0, 0},
        {"body index equal to the count", doc(std::string(kBodies) + ",\"joint\":[{\"type\":\"weld\",\"bodyA\":1,\"bodyB\":3},"
                                                                     "{\"type\":\"weld\",\"bodyA\":1,\"bodyB\":2}]"),
         "Skipped joint 0: \"bodyB\" does not name a body of this document\n", 3, 0, 1},
        {"joint on a skipped body", doc("\"body\":[{},{\"type\":9}],\"joint\":[{\"type\":\"rope\",\"bodyA\":0,\"bodyB\":1}]"),
         "Skipped body 1: \"type\" is out of range (0 to 2)\nSkipped joint 0: \"bodyB\" does not name a body of this document\n",
         1, 0, 0},
        {"joint anchor of wrong type", doc(std::string(kBodies) + ",\"joint\":[{\"type\":\"rope\",\"bodyA\":1,\"bodyB\":2,"
                                                                  "\"anchorA\":\"x\"}]"),
         "Skipped joint 0: \"anchorA\" is not a vector\n", 3, 0, 0},
        {"joint value not finite", doc(std::string(kBodies) + ",\"joint\":[{\"type\":\"distance\",\"bodyA\":1,\"bodyB\":2,"
                                                              "\"length\":\"7F800000\"}]"),
         "Skipped joint 0: \"length\" is not a finite float\n", 3, 0, 0},
        {"joint from a body to itself", doc(std::string(kBodies) + ",\"joint\":[{\"type\":\"weld\",\"bodyA\":2,\"bodyB\":2},"
                                                                  "{\"type\":\"weld\",\"bodyA\":1,\"bodyB\":2}]"),
         "Skipped joint 0: \"bodyB\" names the same body as \"bodyA\"\n", 3, 0, 1},
        {"revolute limits reversed", doc(std::string(kBodies) + ",\"joint\":[{\"type\":\"revolute\",\"bodyA\":1,\"bodyB\":2,"
                                                                "\"lowerLimit\":1,\"upperLimit\":-1}]"),
         "Skipped joint 0: \"lowerLimit\" is above \"upperLimit\"\n", 3, 0, 0},
        {"prismatic limits reversed even when off",
         doc(std::string(kBodies) + ",\"joint\":[{\"type\":\"prismatic\",\"bodyA\":1,\"bodyB\":2,\"enableLimit\":false,"
                                    "\"lowerLimit\":0.5}]"),
         "Skipped joint 0: \"lowerLimit\" is above \"upperLimit\"\n", 3, 0, 0},
        {"negative rope length", doc(std::string(kBodies) + ",\"joint\":[{\"type\":\"rope\",\"bodyA\":1,\"bodyB\":2,"
                                                            "\"maxLength\":-3}]"),
         "Skipped joint 0: \"maxLength\" is negative\n", 3, 0, 0},
        {"absurd gear ratio", doc(std::string(kBodies) + ",\"joint\":[{\"type\":\"revolute\",\"bodyA\":0,\"bodyB\":1},"
                                                         "{\"type\":\"revolute\",\"bodyA\":0,\"bodyB\":2},"
                                                         "{\"type\":\"gear\",\"bodyA\":1,\"bodyB\":2,\"joint1\":0,\"joint2\":1,"
                                                         "\"ratio\":1e30}]"),
         "Skipped joint 2: \"ratio\" is beyond 1000000 in magnitude\n", 3, 0, 2},
        {"the edges of the refusals load", doc("\"body\":[{},{\"type\":2,\"massData-mass\":0,\"fixture\":[{\"friction\":0,"
                                               "\"restitution\":0,\"density\":0,\"circle\":{}}]},{\"type\":2}],"
                                               "\"joint\":[{\"type\":\"revolute\",\"bodyA\":0,\"bodyB\":1,\"lowerLimit\":1,\"upperLimit\":1},"
                                               "{\"type\":\"prismatic\",\"bodyA\":0,\"bodyB\":2},"
                                               "{\"type\":\"rope\",\"bodyA\":1,\"bodyB\":2,\"maxLength\":0},"
                                               "{\"type\":\"gear\",\"bodyA\":1,\"bodyB\":2,\"joint1\":0,\"joint2\":1}]"),
         "", 3, 1, 4},
        {"gear index out of range", doc(std::string(kBodies) + ",\"joint\":[{\"type\":\"revolute\",\"bodyA\":0,\"bodyB\":1},"
                                                               "{\"type\":\"gear\",\"bodyA\":1,\"bodyB\":1,\"joint1\":0,\"joint2\":5}]"),
         "Skipped joint 1: \"joint2\" does not name a revolute or prismatic joint of this document\n", 3, 0, 1},
        {"gear naming a skipped joint",
         doc(std::string(kBodies) + ",\"joint\":[{\"type\":\"revolute\",\"bodyA\":0,\"bodyB\":7},"
                                    "{\"type\":\"revolute\",\"bodyA\":0,\"bodyB\":2},"
                                    "{\"type\":\"gear\",\"bodyA\":1,\"bodyB\":2,\"joint1\":0,\"joint2\":1}]"),
         "Skipped joint 0: \"bodyB\" does not name a body of this document\n"
         "Skipped joint 2: \"joint1\" does not name a revolute or prismatic joint of this document\n",
         3, 0, 1},
        {"gear naming a weld joint", doc(std::string(kBodies) + ",\"joint\":[{\"type\":\"weld\",\"bodyA\":0,\"bodyB\":1},"
                                                                "{\"type\":\"revolute\",\"bodyA\":0,\"bodyB\":2},"
                                                                "{\"type\":\"gear\",\"bodyA\":1,\"bodyB\":2,\"joint1\":0,\"joint2\":1}]"),
         "Skipped joint 2: \"joint1\" does not name a revolute or prismatic joint of this document\n", 3, 0, 2},
        {"gear naming a gear joint",
         doc(std::string(kBodies) + ",\"joint\":[{\"type\":\"revolute\",\"bodyA\":0,\"bodyB\":1},"
                                    "{\"type\":\"revolute\",\"bodyA\":0,\"bodyB\":2},"
                                    "{\"type\":\"gear\",\"bodyA\":1,\"bodyB\":2,\"joint1\":0,\"joint2\":1},"
                                    "{\"type\":\"gear\",\"bodyA\":1,\"bodyB\":2,\"joint1\":2,\"joint2\":1}]"),
         "Skipped joint 3: \"joint1\" does not name a revolute or prismatic joint of this document\n", 3, 0, 3},
        {"gear index of wrong type", doc(std::string(kBodies) + ",\"joint\":[{\"type\":\"gear\",\"bodyA\":1,\"bodyB\":2,"
                                                                "\"joint1\":[0]}]"),
         "Skipped joint 0: \"joint1\" is not an integer\n", 3, 0, 0},
    };
    for (const Case& c : cases) {
        // The rows share the checks below, so without the row's name a failure would not tell
        // which document caused it.
        SCOPED_TRACE(c.name);
        // A new probe for each row keeps anything a probe holds from one read out of the next.
        JsonProbe json;
        Outcome o = readDoc(json, c.text);
        // Checked before the world and with EXPECT, so the printed text is reported even when the
        // world is wrong as well.
        EXPECT_EQ(o.out, c.out);
        // A refused document has no world to count in, so the three counts of such a row are not
        // used.
        if (c.bodies < 0) {
            EXPECT_EQ(o.world, nullptr);
            continue;
        }
        // The counts below dereference the world, so this has to be an ASSERT. It leaves the whole
        // test, and the rows after a failing one do not run.
        ASSERT_NE(o.world, nullptr);
        EXPECT_EQ(bodyCount(o.world.get()), c.bodies);
        EXPECT_EQ(totalFixtures(o.world.get()), c.fixtures);
        EXPECT_EQ(jointCount(o.world.get()), c.joints);
    }
}

// [SECTION] Broken text, depth and size

TEST(JsonMalformed, EveryTruncationOfADocumentIsRefusedCleanly) {
    pvJson names;
    std::unique_ptr<pvWorld> world(buildShowcaseWorld(&names));
    // FastWriter puts the document on one line and ends it with a newline, which the loop bound
    // below relies on.
    const std::string text = Json::FastWriter().write(names.pvj(world.get()));
    // The bound leaves out the prefix that lacks just the final newline, since that is still a
    // complete document. For "{}" and a newline the size is 3, so n takes 0 and 1, giving an empty
    // text and "{"; n of 2 would give "{}", which parses.
    for (size_t n = 0; n + 1 < text.size(); ++n) {
        JsonProbe json;
        Outcome o = readDoc(json, text.substr(0, n));
        // ASSERT stops at the first bad prefix instead of reporting a failure for thousands of
        // them, and the message gives the length needed to repeat it.
        ASSERT_EQ(o.world, nullptr) << "prefix of " << n;
        // Only the start is compared, because what follows it may depend on where the text was
        // cut.
        ASSERT_TRUE(startsWith(o.out, "Failed to parse string\n")) << o.out;
    }
}

// Makes 1 to 4 small edits to a valid document in each trial. Both outcomes are allowed, a refusal
// or a world, so the check is that reading, stepping and writing get through.
TEST(JsonMalformed, RandomByteDamageNeverCrashes) {
    pvJson names;
    std::unique_ptr<pvWorld> world(buildShowcaseWorld(&names));
    const std::string text = Json::FastWriter().write(names.pvj(world.get()));
    // These are characters JSON itself uses: brackets, quotes, digits, hex digits, signs, and the
    // letters of true, false and null. Edits made from them are more likely to get past the parser
    // and reach the scene reader than arbitrary bytes would be.
    const char alphabet[] = "{}[]\",:0123456789ABCDEF-.eE truefalsn/\\*\n";
    // The C++ standard fixes the sequence mt19937 gives for a seed, and the code takes remainders
    // directly instead of using a distribution, whose results may differ between libraries. A
    // failing trial therefore fails again on the next run.
    std::mt19937 rng(77u);
    int built = 0;
    for (int trial = 0; trial < 1500; ++trial) {
        // Starting from the intact text keeps damage from piling up over the trials.
        std::string damaged = text;
        const int edits = 1 + static_cast<int>(rng() % 4);
        for (int e = 0; e < edits; ++e) {
            // The remainder needs a text that is not empty. Four edits remove at most 4 * 8 = 32
            // bytes, so any document longer than that stays non-empty. In the next line, sizeof -
            // 1 leaves out the terminating null.
            const size_t at = rng() % damaged.size();
            const char c = alphabet[rng() % (sizeof(alphabet) - 1)];
            switch (rng() % 3) {
                case 0: damaged[at] = c; break;
                case 1: damaged.insert(damaged.begin() + static_cast<long>(at), c); break;
                // Removes 1 to 8 bytes; erase stops at the end of the string when fewer are left.
                default: damaged.erase(at, 1 + rng() % 8); break;
            }
        }
        JsonProbe json;
        Outcome o = readDoc(json, damaged);
        if (o.world) {
            ++built;
            // Whatever was built is a consistent world that can be stepped and written.
            for (int i = 0; i < 3; ++i) o.world->Step(1.0f / 60.0f, 4, 2);
            // The probe that read the document also writes the world, so whatever state the
            // damaged read left in it is exercised too.
            EXPECT_FALSE(json.writeToString(o.world.get()).empty());
        }
    }
    // Without this the test would also pass if the parser refused all 1500 documents, and the
    // stepping and writing above would never have run.
    EXPECT_GT(built, 0);
}

// The first two texts are never closed and would fail to parse at any depth; they show that 200000
// open levels do not exhaust the stack. The third is balanced, with 5000 levels inside two more,
// so its depth is the one reason to refuse it.
TEST(JsonMalformed, NestingBeyondTheParserLimitIsAParseFailure) {
    struct Case {
        const char* name;
        std::string text;
    } cases[] = {
        {"arrays", repeat("[", 200000)},
        {"objects", repeat("{\"a\":", 200000)},
        {"inside a body", "{\"body\":[" + repeat("[", 5000) + repeat("]", 5000) + "]}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        JsonProbe json;
        Outcome o = readDoc(json, c.text);
        EXPECT_EQ(o.world, nullptr);
        // The output is cut to 200 characters because these texts run up to a million characters
        // and the parser's message may quote them.
        EXPECT_TRUE(startsWith(o.out, "Failed to parse string\n")) << o.out.substr(0, 200);
    }
}

// The counterpart of the test above: these documents parse, so the refusal has to come from the
// scene reader's type checks. The deepest is the circle, with 6 levels around 900, which makes
// 906.
TEST(JsonMalformed, DeepValuesWithinTheParserLimitAreWrongTypes) {
    const std::string deepArray = repeat("[", 900) + repeat("]", 900);
    // Here "x" holds an object that again holds an "x", and so on down to the number 1. The
    // outermost level passes as a vector, and the first "x" inside it is refused as not being a
    // float, which is why the messages end in ".x".
    const std::string deepObject = repeat("{\"x\":", 900) + "1" + repeat("}", 900);
    struct Case {
        const char* name;
        std::string text;
        const char* out;
    } cases[] = {
        {"deep array for a body", doc("\"body\":[" + deepArray + "]"), "Skipped body 0: it is not an object\n"},
        {"deep object for gravity", doc("\"gravity\":" + deepObject),
         "Not a scene document: \"gravity.x\" is not a float\n"},
        {"deep object for a circle", doc("\"body\":[{\"fixture\":[{\"circle\":{\"center\":" + deepObject + "}}]}]"),
         "Skipped fixture 0 of body 0: \"circle.center.x\" is not a float\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        JsonProbe json;
        Outcome o = readDoc(json, c.text);
        // The world is left unchecked, since the gravity row refuses the document while the other
        // two rows skip a single object.
        EXPECT_EQ(o.out, c.out);
    }
}

TEST(JsonMalformed, HugeCountsAreHandled) {
    // Many bodies and a long chain are fine; a long polygon is refused without hull building.
    std::string manyBodies = "\"body\":[" + repeat("{},", 20000) + "{}]";
    // One probe serves the four reads in this test, so they also show that it can be used again
    // after a large or refused input.
    JsonProbe json;
    Outcome o = readDoc(json, doc(manyBodies));
    ASSERT_NE(o.world, nullptr);
    // 20000 repeated bodies plus the last one, which is added apart so that the list has no
    // trailing comma.
    EXPECT_EQ(bodyCount(o.world.get()), 20001);

    std::string xs, ys;
    for (int i = 0; i < 50000; ++i) {
        xs += (i ? "," : "") + std::to_string(i);
        // y alternates between 0 and 1 while x grows by 1, so neighbouring vertices are never
        // equal and the chain cannot be refused for a zero-length segment. The conditional leaves
        // out the comma before the first number.
        ys += (i ? "," : "") + std::to_string(i % 2);
    }
    const std::string vertices = "{\"vertices\":{\"x\":[" + xs + "],\"y\":[" + ys + "]}}";
    Outcome chain = readDoc(json, doc("\"body\":[{\"fixture\":[{\"chain\":" + vertices + "}]}]"));
    ASSERT_NE(chain.world, nullptr);
    // The next check follows the first body and its first fixture without testing the pointers, so
    // it must not run unless there is a fixture.
    ASSERT_EQ(totalFixtures(chain.world.get()), 1);
    // An open chain has one child edge for each pair of neighbours: 50000 vertices give 49999,
    // which shows that none was dropped.
    EXPECT_EQ(chain.world->GetBodyList()->GetFixtureList()->GetShape()->GetChildCount(), 49999);

    Outcome polygon = readDoc(json, doc("\"body\":[{\"fixture\":[{\"polygon\":" + vertices + "}]}]"));
    EXPECT_EQ(polygon.out, "Skipped fixture 0 of body 0: \"polygon.vertices\" has 50000 vertices; a polygon needs 3 to 8\n");

    // Many gear joints naming nothing: each is skipped on its own line.
    Outcome gears = readDoc(json, doc(std::string(kBodies) + ",\"joint\":[" +
                                      repeat("{\"type\":\"gear\",\"bodyA\":1,\"bodyB\":2,\"joint1\":0,\"joint2\":1},", 999) +
                                      "{\"type\":\"gear\",\"bodyA\":1,\"bodyB\":2}]"));
    ASSERT_NE(gears.world, nullptr);
    // The first 999 gears name joints 0 and 1, which are gears themselves, and the last names no
    // joints. None can be built, but the document still gives a world.
    EXPECT_EQ(jointCount(gears.world.get()), 0);
    // A message takes one line, so counting newlines counts the skipped joints: 999 + 1.
    EXPECT_EQ(std::count(gears.out.begin(), gears.out.end(), '\n'), 1000);
    // The reader's joint list is expected to have an entry for each joint of the document, skipped
    // ones included, even though the world holds none.
    EXPECT_EQ(json.readJoints().size(), 1000u);
}

// Calls the builders without going through a document, where the owner would be supplied by the
// reader. They must return null instead of using the missing owner.
TEST(JsonMalformed, BuildersRefuseNullOwners) {
    JsonProbe json;
    Json::Value body = parseJson("{\"type\":2}");
    EXPECT_EQ(json.j2pvBody(nullptr, body), nullptr);
    EXPECT_EQ(json.j2pvFixture(nullptr, parseJson("{\"circle\":{}}")), nullptr);
    EXPECT_EQ(json.j2pvJoint(nullptr, parseJson("{\"type\":\"weld\"}")), nullptr);
    // One call is checked twice: the inner check looks at the returned pointer and the outer one
    // at the text printed meanwhile. The value is handed over already parsed, so the message comes
    // from j2pvWorld itself and matches the one for a top-level array in the table.
    EXPECT_EQ(captureStdout([&] { EXPECT_EQ(json.j2pvWorld(Json::Value("text")), nullptr); }),
              "Not a scene document: the top-level value is not an object\n");
}
