// Wrong JSON types for every key of the document: each refuses exactly the object that
// holds the key (or the whole document for world keys), with one diagnostic naming the key.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "JsonTestSupport.h"

namespace {

// Result of one read. The world is owned here and is null when the document was refused; `out`
// holds what was printed to stdout during the read.
struct Outcome {
    std::unique_ptr<pvWorld> world;
    std::string out;
};

// The reader hands back a raw pointer, which is parked in `w` inside the capture and given to the
// unique_ptr afterwards, so every world read is deleted when its Outcome goes out of scope.
Outcome readDoc(JsonProbe& json, const std::string& text) {
    Outcome o;
    pvWorld* w = nullptr;
    o.out = captureStdout([&] { w = json.readFromString(text); });
    o.world.reset(w);
    return o;
}

// A text shorter than the prefix compares unequal instead of being read past its end, so empty
// output fails the check.
bool startsWith(const std::string& text, const std::string& prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

// Summing over all bodies lets a test see that exactly one fixture vanished while the body count
// stayed the same.
int totalFixtures(pvWorld* world) {
    int n = 0;
    for (pvBody* b = world->GetBodyList(); b; b = b->GetNext()) n += fixtureCount(b);
    return n;
}

}  // namespace

namespace {

// The JSON form a key must have. It picks the list of bad values in wrongValues(), so a key tagged
// with the wrong encoding would be tested with values that may be legal for it.
enum Encoding { kFloat, kVector, kVectorArray, kBool, kInt, kString, kArray, kShape };

// Values of the wrong JSON type (or not decodable) for each encoding.
std::vector<Json::Value> wrongValues(Encoding e) {
    // Empty containers are enough here, since the container type alone must cause the refusal.
    Json::Value obj(Json::objectValue), arr(Json::arrayValue);
    switch (e) {
        // Besides wrong types this list has values that look right but give no finite float: text
        // of eight characters that is not hex, the IEEE 754 single bits of negative infinity, and
        // 1e39, which is above the float32 maximum of about 3.4e38.
        case kFloat: return {true, arr, obj, "nothex!!", "FF800000", 1e39};
        // A single hex string or a plain number suits a scalar but must not pass as a vector.
        case kVector: return {"3F800000", arr, true, 0.5};
        case kVectorArray: return {"x", arr, 5, true};
        // No conversion is allowed: 1 and "true" are refused although their meaning could be
        // guessed.
        case kBool: return {1, "true", arr, obj};
        // JsonCpp's asInt() would turn both 1.5 and true into 1, so these two show that the type
        // is checked before the value is converted.
        case kInt: return {"1", 1.5, true, arr, obj};
        case kString: return {1, true, arr, obj};
        case kArray: return {obj, "x", 1, true};
        case kShape: return {"x", 1, true, arr};
    }
    // Reached only for a value outside the enumerators. An empty list makes the loops below check
    // nothing for that key.
    return {};
}

// One table entry: the key as spelled in the document and in the diagnostic, and the form its
// value must have.
struct Key {
    const char* key;
    Encoding encoding;
};

const Key kWorldKeys[] = {{"gravity", kVector},          {"allowSleep", kBool},  {"autoClearForces", kBool},
                          {"warmStarting", kBool},       {"continuousPhysics", kBool}, {"subStepping", kBool},
                          {"body", kArray},              {"joint", kArray}};
// The "fixture" entry damages the list as a whole, so it costs the body; damage inside one element
// of the list is tested separately and costs only that fixture.
const Key kBodyKeys[] = {{"name", kString},           {"type", kInt},          {"position", kVector},
                         {"angle", kFloat},           {"linearVelocity", kVector}, {"angularVelocity", kFloat},
                         {"linearDamping", kFloat},   {"angularDamping", kFloat}, {"gravityScale", kFloat},
                         {"bullet", kBool},           {"allowSleep", kBool},    {"awake", kBool},
                         {"active", kBool},           {"fixedRotation", kBool}, {"massData-mass", kFloat},
                         {"massData-center", kVector}, {"massData-I", kFloat},   {"fixture", kArray}};
const Key kFixtureKeys[] = {{"name", kString},  {"restitution", kFloat},       {"friction", kFloat},
                            {"density", kFloat}, {"sensor", kBool},             {"filter-categoryBits", kInt},
                            {"filter-maskBits", kInt}, {"filter-groupIndex", kInt}};
// `shape` is used twice: as the member of the fixture that holds the shape object, and as the
// first part of the path in the diagnostic.
struct ShapeKeys {
    const char* shape;
    std::vector<Key> keys;
};
// "vertices" occurs under both polygon and chain, which is why the expected path carries the shape
// name, as in "chain.vertices".
const ShapeKeys kShapeKeys[] = {
    {"circle", {{"radius", kFloat}, {"center", kVector}}},
    {"edge", {{"vertex1", kVector}, {"vertex2", kVector}, {"hasVertex0", kBool}, {"hasVertex3", kBool},
              {"vertex0", kVector}, {"vertex3", kVector}}},
    {"polygon", {{"vertices", kVectorArray}}},
    {"chain", {{"vertices", kVectorArray}, {"hasPrevVertex", kBool}, {"hasNextVertex", kBool},
               {"prevVertex", kVector}, {"nextVertex", kVector}}},
};
// `type` is compared with the "type" string of a joint in the document to find the keys that apply
// to it.
struct JointKeys {
    const char* type;
    std::vector<Key> keys;
};
const JointKeys kJointKeys[] = {
    {"revolute", {{"anchorA", kVector}, {"anchorB", kVector}, {"refAngle", kFloat}, {"enableLimit", kBool},
                  {"lowerLimit", kFloat}, {"upperLimit", kFloat}, {"enableMotor", kBool}, {"motorSpeed", kFloat},
                  {"maxMotorTorque", kFloat}}},
    {"prismatic", {{"anchorA", kVector}, {"anchorB", kVector}, {"localAxisA", kVector}, {"refAngle", kFloat},
                   {"enableLimit", kBool}, {"lowerLimit", kFloat}, {"upperLimit", kFloat}, {"enableMotor", kBool},
                   {"maxMotorForce", kFloat}, {"motorSpeed", kFloat}}},
    {"distance", {{"anchorA", kVector}, {"anchorB", kVector}, {"length", kFloat}, {"frequency", kFloat},
                  {"dampingRatio", kFloat}}},
    {"pulley", {{"groundAnchorA", kVector}, {"groundAnchorB", kVector}, {"anchorA", kVector}, {"anchorB", kVector},
                {"lengthA", kFloat}, {"lengthB", kFloat}, {"ratio", kFloat}}},
    {"mouse", {{"target", kVector}, {"anchorB", kVector}, {"maxForce", kFloat}, {"frequency", kFloat},
               {"dampingRatio", kFloat}}},
    {"gear", {{"joint1", kInt}, {"joint2", kInt}, {"ratio", kFloat}}},
    {"wheel", {{"anchorA", kVector}, {"anchorB", kVector}, {"localAxisA", kVector}, {"enableMotor", kBool},
               {"motorSpeed", kFloat}, {"maxMotorTorque", kFloat}, {"springFrequency", kFloat},
               {"springDampingRatio", kFloat}}},
    {"weld", {{"anchorA", kVector}, {"anchorB", kVector}, {"refAngle", kFloat}}},
    {"friction", {{"anchorA", kVector}, {"anchorB", kVector}, {"maxForce", kFloat}, {"maxTorque", kFloat}}},
    {"rope", {{"anchorA", kVector}, {"anchorB", kVector}, {"maxLength", kFloat}}},
};
// Tried on every joint, in addition to the keys of its own type.
const Key kCommonJointKeys[] = {{"name", kString}, {"type", kString}, {"bodyA", kInt}, {"bodyB", kInt},
                                {"collideConnected", kBool}};

// Googletest builds a new fixture object for each test, so each one starts from a freshly written
// document. The counts taken from that document are the baseline from which the tests subtract the
// objects they expect to lose.
class JsonWrongTypes : public testing::Test {
protected:
    JsonWrongTypes() {
        pvJson names;
        // The world is needed only until the document is written. It is deleted at the end of the
        // constructor, while `base` keeps its own JSON tree.
        std::unique_ptr<pvWorld> world(buildShowcaseWorld(&names));
        base = names.pvj(world.get());
        bodies = base["body"].size();
        joints = base["joint"].size();
        for (const Json::Value& body : base["body"]) fixtures_ += static_cast<int>(body["fixture"].size());
    }

    // Reads the mutated document; returns the reader output without the notes.
    Outcome read(const Json::Value& mutated) {
        JsonProbe json;
        // Going through text rather than passing the tree makes the parser part of what is tested.
        Outcome o = readDoc(json, Json::FastWriter().write(mutated));
        // Everything up to and including this line is cut off, so the remaining output begins with
        // the first diagnostic and its newlines can be counted. If the line is absent, the output
        // is kept whole.
        const std::string notes = "Recreated behaviour may differ from original.\n";
        const size_t end = o.out.find(notes);
        if (end != std::string::npos) o.out = o.out.substr(end + notes.size());
        return o;
    }

    // Must stay unchanged during a test: each case copies it and damages one key, so any loss can
    // be traced to that key.
    Json::Value base;
    Json::ArrayIndex bodies = 0, joints = 0;
    int fixtures_ = 0;
};

}  // namespace

TEST_F(JsonWrongTypes, WorldKeysRefuseTheDocument) {
    for (const Key& k : kWorldKeys) {
        for (const Json::Value& bad : wrongValues(k.encoding)) {
            SCOPED_TRACE(std::string(k.key) + " = " + Json::FastWriter().write(bad));
            Json::Value mutated = base;
            mutated[k.key] = bad;
            Outcome o = read(mutated);
            EXPECT_EQ(o.world, nullptr);
            EXPECT_TRUE(startsWith(o.out, std::string("Not a scene document: \"") + k.key)) << o.out;
            // One newline means one diagnostic. A reader that went on after the first bad key and
            // complained again would give two.
            EXPECT_EQ(std::count(o.out.begin(), o.out.end(), '\n'), 1);
        }
    }
}

// A bad value in a body must cost that body and leave the rest of the world readable, whichever
// body it is.
TEST_F(JsonWrongTypes, BodyKeysSkipTheBody) {
    for (Json::ArrayIndex b = 0; b < bodies; ++b) {
        for (const Key& k : kBodyKeys) {
            for (const Json::Value& bad : wrongValues(k.encoding)) {
                SCOPED_TRACE("body " + std::to_string(b) + " " + k.key + " = " + Json::FastWriter().write(bad));
                Json::Value mutated = base;
                mutated["body"][b][k.key] = bad;
                Outcome o = read(mutated);
                // ASSERT rather than EXPECT, because the lines below dereference the world.
                ASSERT_NE(o.world, nullptr);
                EXPECT_EQ(bodyCount(o.world.get()), static_cast<int>(bodies) - 1);
                // Only the start of the output is pinned here; unlike the fixture and joint tests,
                // this one does not count the lines.
                EXPECT_TRUE(startsWith(o.out, "Skipped body " + std::to_string(b) + ": \"" + k.key)) << o.out;
            }
        }
    }
}

TEST_F(JsonWrongTypes, FixtureAndShapeKeysSkipTheFixture) {
    for (Json::ArrayIndex b = 0; b < bodies; ++b) {
        const Json::Value& fixtures = base["body"][b]["fixture"];
        for (Json::ArrayIndex f = 0; f < fixtures.size(); ++f) {
            const std::string label = "Skipped fixture " + std::to_string(f) + " of body " + std::to_string(b) + ": \"";
            // An empty prefix means that the key sits directly in the fixture; otherwise the
            // prefix names the shape object that holds it.
            std::vector<std::pair<std::string, Key>> keys;  // (path prefix, key)
            for (const Key& k : kFixtureKeys) keys.push_back({"", k});
            for (const ShapeKeys& s : kShapeKeys) {
                // Without this test, writing to a key of an absent shape would create that shape
                // object and give the fixture a second shape.
                if (!fixtures[f].isMember(s.shape)) continue;
                // The shape object itself is also replaced by something that is not an object, and
                // the diagnostic must then name the shape alone.
                keys.push_back({"", Key{s.shape, kShape}});
                for (const Key& k : s.keys) keys.push_back({s.shape, k});
            }
            for (const auto& entry : keys) {
                const std::string& shape = entry.first;
                const Key& k = entry.second;
                // A ghost vertex is read only with its flag; the document has every flag set.
                for (const Json::Value& bad : wrongValues(k.encoding)) {
                    SCOPED_TRACE("body " + std::to_string(b) + " fixture " + std::to_string(f) + " " + shape + "." +
                                 k.key + " = " + Json::FastWriter().write(bad));
                    Json::Value mutated = base;
                    // A reference, so that the assignment below changes `mutated` and not a copy
                    // of the fixture.
                    Json::Value& fixture = mutated["body"][b]["fixture"][f];
                    (shape.empty() ? fixture : fixture[shape])[k.key] = bad;
                    Outcome o = read(mutated);
                    ASSERT_NE(o.world, nullptr);
                    // The body must survive the loss of its fixture, so the two counts together
                    // show that the damage stayed at the right level.
                    EXPECT_EQ(bodyCount(o.world.get()), static_cast<int>(bodies));
                    EXPECT_EQ(totalFixtures(o.world.get()), fixtures_ - 1);
                    // For a bad radius in fixture 0 of body 2 the output must begin with: Skipped
                    // fixture 0 of body 2: "circle.radius
                    const std::string path = shape.empty() ? k.key : shape + "." + k.key;
                    EXPECT_TRUE(startsWith(o.out, label + path)) << o.out;
                    EXPECT_EQ(std::count(o.out.begin(), o.out.end(), '\n'), 1) << o.out;
                }
            }
        }
    }
}

TEST_F(JsonWrongTypes, JointKeysSkipTheJoint) {
    for (Json::ArrayIndex j = 0; j < joints; ++j) {
        // Taken from the undamaged document, so the expected loss stays right even when "type" is
        // the key being damaged.
        const std::string type = base["joint"][j]["type"].asString();
        std::vector<Key> keys(std::begin(kCommonJointKeys), std::end(kCommonJointKeys));
        for (const JointKeys& jk : kJointKeys) {
            if (type == jk.type) keys.insert(keys.end(), jk.keys.begin(), jk.keys.end());
        }
        for (const Key& k : keys) {
            for (const Json::Value& bad : wrongValues(k.encoding)) {
                SCOPED_TRACE("joint " + std::to_string(j) + " (" + type + ") " + k.key + " = " +
                             Json::FastWriter().write(bad));
                Json::Value mutated = base;
                mutated["joint"][j][k.key] = bad;
                Outcome o = read(mutated);
                ASSERT_NE(o.world, nullptr);
                // A skipped revolute or prismatic joint also takes the gear joint coupling it.
                const bool coupled = type == "revolute" || type == "prismatic";
                // With a damaged revolute joint the world has two joints fewer and two lines are
                // printed; with a damaged rope joint it is one of each.
                const int lost = coupled ? 2 : 1;
                EXPECT_EQ(jointCount(o.world.get()), static_cast<int>(joints) - lost);
                // The damaged joint's own line must come first, ahead of the line for a gear joint
                // lost with it.
                EXPECT_TRUE(startsWith(o.out, "Skipped joint " + std::to_string(j) + ": \"" + k.key)) << o.out;
                EXPECT_EQ(std::count(o.out.begin(), o.out.end(), '\n'), lost) << o.out;
            }
        }
    }
}
