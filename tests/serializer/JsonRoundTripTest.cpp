// Round trips: a world written, read back and compared field by field; the read world
// written again; files; and randomly generated worlds.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>

#include "JsonTestSupport.h"

namespace {

// One pass through the serializer, as two documents. second stays empty when the first document
// could not be read, so a caller must check it before parsing.
struct RoundTrip {
    std::string first;   // document of the original world
    std::string second;  // document of the world read from it
};

// Writes the world, reads it into a new world, compares the two and writes the copy. The writer
// must be the object that holds the world's names, since names are registered in a pvJson and not
// in the world. A failed read records a failure and returns early; a mismatch is recorded but does
// not stop the second document from being written.
RoundTrip roundTrip(bool readable, pvWorld* world, pvJson& writer) {
    RoundTrip r;
    r.first = writer.writeToString(world);
    JsonProbe reader(readable);
    pvWorld* copy = nullptr;
    // Whatever the reader prints is captured and shows up in the trace of a failed expectation,
    // instead of mixing with the test log.
    const std::string notes = captureStdout([&] { copy = reader.readFromString(r.first); });
    SCOPED_TRACE("reader output: " + notes);
    EXPECT_NE(copy, nullptr);
    if (!copy) return r;
    writer.pvj(world);  // the index tables of the original for the comparison
    expectWorldsMatch(writer, world, reader, copy);
    // The reader writes the copy because the copy's names were registered there during reading.
    // This has to happen before the copy is deleted.
    r.second = reader.writeToString(copy);
    delete copy;
    return r;
}

}  // namespace

TEST(JsonRoundTrip, EveryShapeAndJointKindReadsBackFieldByField) {
    for (bool readable : {false, true}) {
        SCOPED_TRACE(readable ? "readable" : "compact");
        pvJson writer(readable);
        std::unique_ptr<pvWorld> world(buildShowcaseWorld(&writer));
        RoundTrip r = roundTrip(readable, world.get(), writer);
        // An empty second document means that the read failed, and roundTrip has reported that
        // already. Stopping here avoids a follow-up parse error.
        ASSERT_FALSE(r.second.empty());
        // Written again, the read world gives the same document with its lists reversed.
        expectDocumentsMatch(reverseDocument(parseJson(r.first)), parseJson(r.second));
    }
}

TEST(JsonRoundTrip, ReadWorldsConvergeToTheSameDocument) {
    // Reading and writing twice more restores the original order; nothing drifts.
    pvJson writer;
    // One pass turns bodies A, B, C into C, B, A and the next pass turns them back, so the number
    // of passes below must stay even for a direct comparison with the first document.
    std::unique_ptr<pvWorld> world(buildShowcaseWorld(&writer));
    const std::string first = writer.writeToString(world.get());
    std::string text = first;
    for (int pass = 0; pass < 2; ++pass) {
        // A fresh reader for each pass keeps names and index tables of the previous copy out of
        // the next document.
        pvJson reader;
        pvWorld* copy = nullptr;
        captureStdout([&] { copy = reader.readFromString(text); });
        ASSERT_NE(copy, nullptr);
        text = reader.writeToString(copy);
        delete copy;
    }
    expectDocumentsMatch(parseJson(first), parseJson(text));
}

TEST(JsonRoundTrip, SteppedWorldKeepsItsStateExactly) {
    // After some steps, velocities, sweeps and joint state are arbitrary floats.
    pvJson writer;
    std::unique_ptr<pvWorld> world(buildShowcaseWorld(&writer));
    // Thirty steps of 1/60 make half a simulated second, enough for the bodies and joints to leave
    // their round starting values.
    for (int i = 0; i < 30; ++i) world->Step(1.0f / 60.0f, 8, 3);
    // The field comparison inside roundTrip is the whole check here; the two returned documents
    // are not compared.
    roundTrip(false, world.get(), writer);
}

TEST(JsonRoundTrip, FileMatchesStringAndReadsBack) {
    pvJson writer;
    std::unique_ptr<pvWorld> world(buildShowcaseWorld(&writer));
    const std::string path = tempPath("round_trip.json");
    writer.writeToFile(world.get(), path.c_str());

    // Binary mode keeps line endings untranslated, so the comparison with the string is byte for
    // byte.
    std::ifstream file(path, std::ios::binary);
    std::stringstream content;
    content << file.rdbuf();
    EXPECT_EQ(content.str(), writer.writeToString(world.get()));

    // expectWorldsMatch pairs objects through the reader's lists of read bodies and joints, which
    // is why a JsonProbe is used here and not a plain pvJson.
    JsonProbe reader;
    pvWorld* copy = nullptr;
    captureStdout([&] { copy = reader.readFromFile(path.c_str()); });
    ASSERT_NE(copy, nullptr);
    // The comparison looks up body and joint indices of the original in the writer, so its tables
    // are filled for this world first.
    writer.pvj(world.get());
    expectWorldsMatch(writer, world.get(), reader, copy);
    delete copy;
    std::remove(path.c_str());
}

TEST(JsonRoundTrip, NamesAreFoundByNameAfterReading) {
    pvJson writer;
    std::unique_ptr<pvWorld> world(buildShowcaseWorld(&writer));
    // The reader starts without names, so whatever it finds below can have come from the document
    // alone.
    pvJson reader;
    pvWorld* copy = nullptr;
    captureStdout([&] { copy = reader.readFromString(writer.writeToString(world.get())); });
    ASSERT_NE(copy, nullptr);

    std::vector<pvBody*> barrels;
    // The showcase world gives the name barrel to two bodies, the sleeping one and the one with
    // hand-set mass. Both must be found, and both must belong to the copy, not to the original.
    EXPECT_EQ(reader.getBodiesByName("barrel", barrels), 2);
    for (pvBody* b : barrels) EXPECT_EQ(b->GetWorld(), copy);
    ASSERT_NE(reader.getFixtureByName("water"), nullptr);
    EXPECT_TRUE(reader.getFixtureByName("water")->IsSensor());
    ASSERT_NE(reader.getJointByName("gear"), nullptr);
    EXPECT_EQ(reader.getJointByName("gear")->GetType(), e_gearJoint);
    EXPECT_EQ(reader.getBodyName(reader.getBodyByName("car")), "car");
    EXPECT_EQ(reader.getBodyByName("nobody"), nullptr);
    delete copy;
}

// [SECTION] Random worlds

namespace {

// Draws worlds from one seeded engine. Each draw advances the engine, so adding, removing or
// reordering a draw changes everything generated after it. The C++ standard fixes the output of
// mt19937 but not that of the distributions, so the same seed may give other worlds with another
// standard library.
class WorldGenerator {
public:
    explicit WorldGenerator(uint32_t seed) : m_rng(seed) {}

    float uniform(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(m_rng); }
    int integer(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(m_rng); }
    bool coin() { return integer(0, 1) == 1; }
    // The points fill a square of half side r, not a disc, so a corner lies about 1.41 r from the
    // origin.
    pvVec2 point(float r) { return pvVec2(uniform(-r, r), uniform(-r, r)); }
    // Exact zeros and ones are encoded specially, so they are drawn often.
    float value(float lo, float hi) {
        // Two of the six cases return the fixed values, even when they lie outside the given
        // range: value(0.1f, 10.0f) can return 0. Callers must be able to accept both 0 and 1.
        switch (integer(0, 5)) {
            case 0: return 0.0f;
            case 1: return 1.0f;
            default: return uniform(lo, hi);
        }
    }

    // The caller owns the returned world. Names are registered in the given pvJson, which
    // therefore has to be the one that writes the world later.
    pvWorld* build(pvJson* names) {
        pvWorld* world = new pvWorld(point(20.0f));
        world->SetAllowSleeping(coin());
        world->SetAutoClearForces(coin());
        world->SetWarmStarting(coin());
        world->SetContinuousPhysics(coin());
        world->SetSubStepping(coin());

        std::vector<pvBody*> bodies;
        // At least one body is needed, or the index draws for the joints below would have an empty
        // range.
        const int bodyTotal = integer(1, 8);
        for (int i = 0; i < bodyTotal; ++i) bodies.push_back(addBody(world, names));

        // Revolute and prismatic joints made so far, the candidates for a gear joint. A gear can
        // thus refer only to joints that exist already.
        std::vector<pvJoint*> couplable;
        const int jointTotal = integer(0, 10);
        for (int i = 0; i < jointTotal; ++i) {
            pvBody* a = bodies[integer(0, bodyTotal - 1)];
            pvBody* b = bodies[integer(0, bodyTotal - 1)];
            // A joint needs two different bodies. Such draws are dropped and not repeated, so a
            // world may have fewer joints than jointTotal, and a world with one body has none.
            if (a == b) continue;
            pvJoint* joint = addJoint(world, a, b, couplable);
            if (!joint) continue;
            // With two names to choose from, duplicates are common, and one of the names contains
            // a space. Bodies and fixtures are named in the same way.
            if (coin()) names->setJointName(joint, coin() ? "j" : "joint two");
            if (joint->GetType() == e_revoluteJoint || joint->GetType() == e_prismaticJoint) {
                couplable.push_back(joint);
            }
        }
        return world;
    }

private:
    pvBody* addBody(pvWorld* world, pvJson* names) {
        pvBodyDef bd;
        // The values 0 to 2 cover the three body types.
        bd.type = static_cast<pvBodyType>(integer(0, 2));
        bd.position = point(50.0f);
        bd.angle = value(-10.0f, 10.0f);
        bd.awake = integer(0, 3) > 0;
        if (bd.awake) {
            // A sleeping body has no velocity: putting it to sleep clears it.
            bd.linearVelocity = point(5.0f);
            bd.angularVelocity = value(-4.0f, 4.0f);
        }
        bd.linearDamping = value(0.0f, 2.0f);
        bd.angularDamping = value(0.0f, 2.0f);
        bd.gravityScale = value(-1.0f, 2.0f);
        bd.allowSleep = coin();
        bd.fixedRotation = integer(0, 4) == 0;
        bd.bullet = coin();
        bd.active = integer(0, 5) > 0;
        pvBody* body = world->CreateBody(&bd);
        if (coin()) names->setBodyName(body, coin() ? "b" : "body");

        const int fixtures = integer(0, 4);
        for (int k = 0; k < fixtures; ++k) addFixture(body, names);
        // Hand-set mass data comes after the fixtures, so that creating a fixture cannot replace
        // it.
        if (bd.type == pv_dynamicBody && integer(0, 3) == 0) {
            pvMassData md;
            md.mass = value(0.1f, 10.0f);
            md.center = point(1.0f);
            const float mass = md.mass > 0.0f ? md.mass : 1.0f;  // the body turns mass 0 into 1
            md.I = integer(0, 2) == 0 ? 0.0f : mass * pvDot(md.center, md.center) + uniform(0.1f, 5.0f);
            body->SetMassData(&md);
        }
        return body;
    }

    void addFixture(pvBody* body, pvJson* names) {
        pvFixtureDef fd;
        fd.friction = value(0.0f, 1.0f);
        fd.restitution = value(0.0f, 1.0f);
        fd.density = value(0.0f, 5.0f);
        fd.isSensor = integer(0, 4) == 0;
        // The three filter fields are drawn over their full 16-bit ranges, the group index
        // including negative values. A field whose coin fails keeps its default.
        if (coin()) fd.filter.categoryBits = static_cast<uint16>(integer(0, 0xFFFF));
        if (coin()) fd.filter.maskBits = static_cast<uint16>(integer(0, 0xFFFF));
        if (coin()) fd.filter.groupIndex = static_cast<int16>(integer(-32768, 32767));

        // The shapes live outside the switch because fd.shape points at one of them until
        // CreateFixture is called after it.
        pvCircleShape circle;
        pvEdgeShape edge;
        pvPolygonShape polygon;
        pvChainShape chain;
        switch (integer(0, 4)) {
            case 0:
                circle.m_radius = value(0.0f, 3.0f);
                circle.m_p = integer(0, 2) == 0 ? pvVec2(0.0f, 0.0f) : point(2.0f);
                fd.shape = &circle;
                break;
            case 1:
                edge.Set(point(5.0f), point(5.0f));
                // The two neighbour vertices are switched independently, so edges with none, one
                // or both of them occur.
                if (coin()) {
                    edge.m_hasVertex0 = true;
                    edge.m_vertex0 = point(5.0f);
                }
                if (coin()) {
                    edge.m_hasVertex3 = true;
                    edge.m_vertex3 = point(5.0f);
                }
                fd.shape = &edge;
                break;
            case 2: {
                // Points on a circle at distinct angles always span a proper convex hull.
                const int n = integer(3, pv_maxPolygonVertices);
                pvVec2 points[pv_maxPolygonVertices];
                const float r = uniform(0.2f, 3.0f);
                const pvVec2 c = point(2.0f);
                for (int i = 0; i < n; ++i) {
                    // Each point stays within the middle 80 percent of its own slice of the
                    // circle, so neighbours are at least a fifth of a slice apart. With n = 4 a
                    // slice is 90 degrees and the gap at least 18 degrees.
                    const float a = (i + uniform(0.1f, 0.9f)) * 6.2831855f / n;
                    points[i] = c + r * pvVec2(std::cos(a), std::sin(a));
                }
                polygon.Set(points, n);
                fd.shape = &polygon;
                break;
            }
            case 3: {
                const int n = integer(2, 12);
                std::vector<pvVec2> points;
                // The x values advance by 1.5 with at most 1 of jitter, so neighbours are at least
                // 0.5 apart and never coincide.
                for (int i = 0; i < n; ++i) points.push_back(pvVec2(i * 1.5f + uniform(0.0f, 1.0f), uniform(-2, 2)));
                chain.CreateChain(points.data(), n);
                if (coin()) chain.SetPrevVertex(point(5.0f));
                if (coin()) chain.SetNextVertex(point(5.0f));
                fd.shape = &chain;
                break;
            }
            default: {
                const int n = integer(3, 10);
                std::vector<pvVec2> points;
                for (int i = 0; i < n; ++i) {
                    const float a = i * 6.2831855f / n;
                    // Even angles with varying radii give a ring that may be concave but does not
                    // cross itself. The first point is not repeated at the end.
                    points.push_back(uniform(1.0f, 4.0f) * pvVec2(std::cos(a), std::sin(a)));
                }
                chain.CreateLoop(points.data(), n);
                fd.shape = &chain;
                break;
            }
        }
        pvFixture* fixture = body->CreateFixture(&fd);
        if (coin()) names->setFixtureName(fixture, coin() ? "f" : "fixture");
    }

    // Creates one joint of a random kind between a and b, or returns null when the drawn kind is
    // impossible in the current world. The anchor is drawn before the kind is chosen, even for
    // kinds that do not use it.
    pvJoint* addJoint(pvWorld* world, pvBody* a, pvBody* b, const std::vector<pvJoint*>& couplable) {
        const pvVec2 anchor = point(10.0f);
        switch (integer(0, 9)) {
            case 0: {
                pvRevoluteJointDef d;
                d.Initialize(a, b, anchor);
                d.enableLimit = coin();
                // The lower limit is at most 0 and the upper at least 0, so the two are always in
                // order.
                d.lowerAngle = -uniform(0.0f, 2.0f);
                d.upperAngle = uniform(0.0f, 2.0f);
                d.enableMotor = coin();
                d.motorSpeed = value(-5.0f, 5.0f);
                d.maxMotorTorque = value(0.0f, 100.0f);
                d.collideConnected = coin();
                return world->CreateJoint(&d);
            }
            case 1: {
                pvPrismaticJointDef d;
                d.Initialize(a, b, anchor, point(1.0f) + pvVec2(0.01f, 0.0f));
                d.enableLimit = coin();
                d.lowerTranslation = -uniform(0.0f, 2.0f);
                d.upperTranslation = uniform(0.0f, 2.0f);
                d.enableMotor = coin();
                d.maxMotorForce = value(0.0f, 100.0f);
                d.motorSpeed = value(-5.0f, 5.0f);
                return world->CreateJoint(&d);
            }
            case 2: {
                pvDistanceJointDef d;
                d.Initialize(a, b, anchor, point(10.0f));
                d.frequencyHz = value(0.0f, 10.0f);
                d.dampingRatio = value(0.0f, 1.0f);
                return world->CreateJoint(&d);
            }
            case 3: {
                pvPulleyJointDef d;
                d.Initialize(a, b, point(10.0f), point(10.0f), anchor, point(10.0f), uniform(0.5f, 2.0f));
                return world->CreateJoint(&d);
            }
            case 4: {
                if (!b->IsAwake()) return nullptr;  // setting the target would wake it
                pvMouseJointDef d;
                d.bodyA = a;
                d.bodyB = b;
                d.target = anchor;
                d.maxForce = value(0.0f, 1000.0f);
                d.frequencyHz = value(0.0f, 10.0f);
                d.dampingRatio = value(0.0f, 1.0f);
                pvMouseJoint* joint = static_cast<pvMouseJoint*>(world->CreateJoint(&d));
                // Moving the target after creation separates it from the anchor on body b, so a
                // document that mixed up the two would be noticed.
                joint->SetTarget(anchor + point(1.0f));
                return joint;
            }
            case 5: {
                // Besides giving the gear something to couple, this keeps the index draws below
                // from getting an empty range.
                if (couplable.size() < 2) return nullptr;
                pvGearJointDef d;
                d.joint1 = couplable[integer(0, static_cast<int>(couplable.size()) - 1)];
                d.joint2 = couplable[integer(0, static_cast<int>(couplable.size()) - 1)];
                // The gear acts on the second bodies of its two joints, so a and b are ignored
                // here.
                d.bodyA = d.joint1->GetBodyB();
                d.bodyB = d.joint2->GetBodyB();
                d.ratio = value(-3.0f, 3.0f);
                return world->CreateJoint(&d);
            }
            case 6: {
                pvWheelJointDef d;
                d.Initialize(a, b, anchor, point(1.0f));
                d.enableMotor = coin();
                d.motorSpeed = value(-5.0f, 5.0f);
                d.maxMotorTorque = value(0.0f, 100.0f);
                d.frequencyHz = value(0.0f, 10.0f);
                d.dampingRatio = value(0.0f, 1.0f);
                return world->CreateJoint(&d);
            }
            case 7: {
                pvWeldJointDef d;
                d.Initialize(a, b, anchor);
                return world->CreateJoint(&d);
            }
            case 8: {
                pvFrictionJointDef d;
                d.Initialize(a, b, anchor);
                d.maxForce = value(0.0f, 100.0f);
                d.maxTorque = value(0.0f, 100.0f);
                return world->CreateJoint(&d);
            }
            default: {
                pvRopeJointDef d;
                d.bodyA = a;
                d.bodyB = b;
                d.localAnchorA = point(1.0f);
                d.localAnchorB = point(1.0f);
                d.maxLength = value(0.0f, 10.0f);
                d.collideConnected = coin();
                return world->CreateJoint(&d);
            }
        }
    }

    // The state carries over from one build to the next, so a world depends on all the worlds
    // built before it.
    std::mt19937 m_rng;
};

}  // namespace

// Sixty worlds come from one generator, so repeating a particular trial means running the earlier
// ones too. Trials 2, 5, 8 and so on use the readable form, which makes 20 of the 60.
TEST(JsonRoundTrip, RandomWorldsReadBackFieldByField) {
    WorldGenerator generator(20240611u);
    for (int trial = 0; trial < 60; ++trial) {
        SCOPED_TRACE("trial " + std::to_string(trial));
        const bool readable = trial % 3 == 2;
        pvJson writer(readable);
        std::unique_ptr<pvWorld> world(generator.build(&writer));
        RoundTrip r = roundTrip(readable, world.get(), writer);
        // Stops at the first world that fails, so the log describes one world. HasFailure also
        // sees the non-fatal failures recorded inside the helpers.
        if (HasFailure()) return;
        expectDocumentsMatch(reverseDocument(parseJson(r.first)), parseJson(r.second));
        if (HasFailure()) return;
    }
}
