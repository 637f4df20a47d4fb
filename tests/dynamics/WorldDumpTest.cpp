// The world dump: the exact source text for the world, bodies, fixtures and shapes.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "collision/shapes/pvChainShape.h"
#include "collision/shapes/pvCircleShape.h"
#include "collision/shapes/pvEdgeShape.h"
#include "collision/shapes/pvPolygonShape.h"
#include "dynamics/contacts/pvContact.h"
#include "dynamics/joints/pvDistanceJoint.h"
#include "dynamics/joints/pvGearJoint.h"
#include "dynamics/joints/pvMouseJoint.h"
#include "dynamics/joints/pvRevoluteJoint.h"
#include "dynamics/pvBody.h"
#include "dynamics/pvFixture.h"
#include "dynamics/pvWorld.h"

namespace {

// Dump writes to standard output, so the text is caught by redirecting that stream. Captures
// cannot be nested, so do not call this while another one is open. The dump also leaves an index
// in each body, which the BodyDump test uses.
std::string DumpWorld(pvWorld* world) {
    testing::internal::CaptureStdout();
    world->Dump();
    return testing::internal::GetCapturedStdout();
}

// Splits at newlines and drops them. Blank lines in the middle are kept as empty strings, but a
// final newline adds no extra entry: "a\n\nb\n" gives "a", "" and "b".
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        // A last line without a newline runs to the end of the text. The start then moves past the
        // size and ends the loop.
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// The whole line must match, including its indentation, so a line found at the wrong nesting depth
// does not count.
bool HasLine(const std::string& text, const std::string& line) {
    for (const std::string& l : Lines(text)) {
        if (l == line) return true;
    }
    return false;
}

// The lines of the first fixture block (between "  {" and "  }").
std::vector<std::string> FixtureBlock(const std::string& text) {
    // Braces indented by two spaces belong to a fixture, while body and joint blocks use
    // unindented ones. The exact comparison tells them apart, and the result is empty when no
    // fixture was dumped.
    std::vector<std::string> block;
    bool inside = false;
    for (const std::string& l : Lines(text)) {
        if (l == "  {") {
            inside = true;
        } else if (l == "  }") {
            break;
        } else if (inside) {
            block.push_back(l);
        }
    }
    return block;
}

pvBody* MakeBody(pvWorld* world, pvBodyType type, const pvVec2& position) {
    pvBodyDef bd;
    bd.type = type;
    bd.position = position;
    return world->CreateBody(&bd);
}

// Numbers are printed with 16 significant digits, more than a float needs to be read back
// unchanged. The trailing f makes them float literals in the dumped source.
const char* const kZero = "0.000000000000000e+00f";
const char* const kOne = "1.000000000000000e+00f";

}  // namespace

// With no bodies or joints the arrays are still allocated, with a count of 0, and still freed. The
// dumped text thus has the same frame whatever the world holds.
TEST(WorldDump, EmptyWorldPrintsGravityAllocationAndClosingLines) {
    pvWorld world(pvVec2(0.0f, -10.0f));
    EXPECT_EQ(DumpWorld(&world),
              "pvVec2 g(0.000000000000000e+00f, -1.000000000000000e+01f);\n"
              "m_world->SetGravity(g);\n"
              "pvBody** bodies = (pvBody**)pvAlloc(0 * sizeof(pvBody*));\n"
              "pvJoint** joints = (pvJoint**)pvAlloc(0 * sizeof(pvJoint*));\n"
              "pvFree(joints);\n"
              "pvFree(bodies);\n"
              "joints = NULL;\n"
              "bodies = NULL;\n");
}

TEST(WorldDump, DynamicBodyWithACircleIsPrintedExactly) {
    pvWorld world(pvVec2(0.0f, -10.0f));
    pvBodyDef bd;
    bd.type = pv_dynamicBody;
    bd.position.Set(1.0f, -2.0f);
    bd.angle = 0.5f;
    // The circle is centred on the body's origin and the body does not spin, so adding the fixture
    // leaves this velocity alone and it is printed as given.
    bd.linearVelocity.Set(0.5f, 0.0f);
    pvBody* body = world.CreateBody(&bd);
    pvCircleShape circle;
    circle.m_radius = 0.5f;
    body->CreateFixture(&circle, 1.0f);

    // Compares the text as a whole, so a missing, extra or moved line fails. Friction is the
    // default 0.2, printed as the nearest float, hence 2.000000029802322e-01. The filter lines are
    // defaults as well.
    EXPECT_EQ(DumpWorld(&world),
              "pvVec2 g(0.000000000000000e+00f, -1.000000000000000e+01f);\n"
              "m_world->SetGravity(g);\n"
              "pvBody** bodies = (pvBody**)pvAlloc(1 * sizeof(pvBody*));\n"
              "pvJoint** joints = (pvJoint**)pvAlloc(0 * sizeof(pvJoint*));\n"
              "{\n"
              "  pvBodyDef bd;\n"
              "  bd.type = pvBodyType(2);\n"
              "  bd.position.Set(1.000000000000000e+00f, -2.000000000000000e+00f);\n"
              "  bd.angle = 5.000000000000000e-01f;\n"
              "  bd.linearVelocity.Set(5.000000000000000e-01f, 0.000000000000000e+00f);\n"
              "  bd.angularVelocity = 0.000000000000000e+00f;\n"
              "  bd.linearDamping = 0.000000000000000e+00f;\n"
              "  bd.angularDamping = 0.000000000000000e+00f;\n"
              "  bd.allowSleep = bool(4);\n"
              "  bd.awake = bool(2);\n"
              "  bd.fixedRotation = bool(0);\n"
              "  bd.bullet = bool(0);\n"
              "  bd.active = bool(32);\n"
              "  bd.gravityScale = 1.000000000000000e+00f;\n"
              "  bodies[0] = m_world->CreateBody(&bd);\n"
              "\n"
              "  {\n"
              "    pvFixtureDef fd;\n"
              "    fd.friction = 2.000000029802322e-01f;\n"
              "    fd.restitution = 0.000000000000000e+00f;\n"
              "    fd.density = 1.000000000000000e+00f;\n"
              "    fd.isSensor = bool(0);\n"
              "    fd.filter.categoryBits = uint16(1);\n"
              "    fd.filter.maskBits = uint16(65535);\n"
              "    fd.filter.groupIndex = int16(0);\n"
              "    pvCircleShape shape;\n"
              "    shape.m_radius = 5.000000000000000e-01f;\n"
              "    shape.m_p.Set(0.000000000000000e+00f, 0.000000000000000e+00f);\n"
              "\n"
              "    fd.shape = &shape;\n"
              "\n"
              "    bodies[0]->CreateFixture(&fd);\n"
              "  }\n"
              "}\n"
              "pvFree(joints);\n"
              "pvFree(bodies);\n"
              "joints = NULL;\n"
              "bodies = NULL;\n");
}

// The number inside bool() is the flag's own bit: 2 for awake, 4 for allowSleep, 8 for bullet, 16
// for fixedRotation and 32 for active. Any nonzero value converts to true, so the dumped source
// still sets the right state.
TEST(WorldDump, BooleanLinesPrintTheMaskedFlagBit) {
    struct Case {
        const char* name;
        pvBodyType type;
        bool allowSleep, awake, fixedRotation, bullet, active;
        const char* lines[5];
    } cases[] = {
        {"defaults", pv_dynamicBody, true, true, false, false, true,
         {"  bd.allowSleep = bool(4);", "  bd.awake = bool(2);", "  bd.fixedRotation = bool(0);",
          "  bd.bullet = bool(0);", "  bd.active = bool(32);"}},
        {"every flag inverted", pv_dynamicBody, false, false, true, true, false,
         {"  bd.allowSleep = bool(0);", "  bd.awake = bool(0);", "  bd.fixedRotation = bool(16);",
          "  bd.bullet = bool(8);", "  bd.active = bool(0);"}},
        {"static body", pv_staticBody, true, true, false, false, true,
         {"  bd.allowSleep = bool(4);", "  bd.awake = bool(2);", "  bd.fixedRotation = bool(0);",
          "  bd.bullet = bool(0);", "  bd.active = bool(32);"}},
    };
    // The first two cases flip every flag between them, so a line that ignored its flag would fail
    // in one of them.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pvWorld world(pvVec2(0.0f, 0.0f));
        pvBodyDef bd;
        bd.type = c.type;
        bd.allowSleep = c.allowSleep;
        bd.awake = c.awake;
        bd.fixedRotation = c.fixedRotation;
        bd.bullet = c.bullet;
        bd.active = c.active;
        world.CreateBody(&bd);
        std::string text = DumpWorld(&world);
        for (const char* line : c.lines) {
            EXPECT_TRUE(HasLine(text, line)) << line;
        }
        // The body type is printed as its enumerator's number, and the expected line is built from
        // the same value.
        EXPECT_TRUE(HasLine(text, std::string("  bd.type = pvBodyType(") + std::to_string(c.type) + ");"));
    }
}

// Dumps one shape per world and compares the complete fixture block. The shapes are built once,
// and each case points at one of them.
TEST(WorldDump, FixtureAndShapeLines) {
    pvPolygonShape triangle;
    pvVec2 tri[3] = {pvVec2(0, 0), pvVec2(1, 0), pvVec2(0, 1)};
    // Set reorders the points: the expected dump starts at the rightmost one, (1, 0), and goes
    // counter-clockwise through (0, 1) to (0, 0).
    triangle.Set(tri, 3);

    pvEdgeShape edge;
    edge.Set(pvVec2(1.0f, 0.0f), pvVec2(0.0f, 1.0f));
    // One ghost vertex is set and the other left out, so the dump must show one flag as 1 and the
    // other as 0. The unset vertex is printed all the same, as zeros.
    edge.m_vertex0.Set(-1.0f, 0.0f);
    edge.m_hasVertex0 = true;

    pvChainShape chain;
    pvVec2 vs[3] = {pvVec2(0, 0), pvVec2(1, 0), pvVec2(1, 1)};
    chain.CreateChain(vs, 3);
    // Sets the next ghost vertex and leaves the previous one unset, so the two flags differ and
    // swapped lines would be noticed. This has to come after CreateChain, which resets both flags.
    chain.SetNextVertex(pvVec2(0.0f, 1.0f));

    pvCircleShape circle;
    circle.m_radius = 1.0f;
    circle.m_p.Set(0.5f, -1.0f);

    // Short names for the printed forms of 0, 1, 0.5 and -1, which keep the table below readable.
    const std::string z = kZero, o = kOne, h = "5.000000000000000e-01f", m = "-1.000000000000000e+00f";
    const std::string r = "9.999999776482582e-03f";  // the skin radius 0.01 as a float
    struct Case {
        const char* name;
        const pvShape* shape;
        std::vector<std::string> shapeLines;
    } cases[] = {
        {"triangle: array of 8, three vertices",
         &triangle,
         {"    pvPolygonShape shape;", "    pvVec2 vs[8];", "    vs[0].Set(" + o + ", " + z + ");",
          "    vs[1].Set(" + z + ", " + o + ");", "    vs[2].Set(" + z + ", " + z + ");",
          "    shape.Set(vs, 3);"}},
        {"edge: ghost vertices and flags",
         &edge,
         {"    pvEdgeShape shape;", "    shape.m_radius = " + r + ";", "    shape.m_vertex0.Set(" + m + ", " + z + ");",
          "    shape.m_vertex1.Set(" + o + ", " + z + ");", "    shape.m_vertex2.Set(" + z + ", " + o + ");",
          "    shape.m_vertex3.Set(" + z + ", " + z + ");", "    shape.m_hasVertex0 = bool(1);",
          "    shape.m_hasVertex3 = bool(0);"}},
        {"chain: its own vertex count",
         &chain,
         {"    pvChainShape shape;", "    pvVec2 vs[3];", "    vs[0].Set(" + z + ", " + z + ");",
          "    vs[1].Set(" + o + ", " + z + ");", "    vs[2].Set(" + o + ", " + o + ");",
          "    shape.CreateChain(vs, 3);", "    shape.m_prevVertex.Set(" + z + ", " + z + ");",
          "    shape.m_nextVertex.Set(" + z + ", " + o + ");", "    shape.m_hasPrevVertex = bool(0);",
          "    shape.m_hasNextVertex = bool(1);"}},
        {"circle",
         &circle,
         {"    pvCircleShape shape;", "    shape.m_radius = " + o + ";", "    shape.m_p.Set(" + h + ", " + m + ");"}},
    };

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pvWorld world(pvVec2(0.0f, 0.0f));
        pvBody* body = MakeBody(&world, pv_staticBody, pvVec2(0.0f, 0.0f));
        // The values differ from the defaults, except for the density, which is left unset and is
        // printed as zero.
        pvFixtureDef fd;
        fd.shape = c.shape;
        fd.friction = 0.5f;
        fd.restitution = 1.0f;
        fd.isSensor = true;
        // The top bit checks that the category is printed as unsigned: 0x8000 must come out as
        // 32768. The group index below checks the opposite, that -1 keeps its sign.
        fd.filter.categoryBits = 0x8000;
        fd.filter.maskBits = 0x00FF;
        fd.filter.groupIndex = -1;
        body->CreateFixture(&fd);

        std::vector<std::string> expected = {
            "    pvFixtureDef fd;",
            "    fd.friction = " + h + ";",
            "    fd.restitution = " + o + ";",
            "    fd.density = " + z + ";",
            "    fd.isSensor = bool(1);",
            "    fd.filter.categoryBits = uint16(32768);",
            "    fd.filter.maskBits = uint16(255);",
            "    fd.filter.groupIndex = int16(-1);",
        };
        // A block has a fixed order: the fixture's fields, the shape's own lines, then the lines
        // that attach the shape and create the fixture. That last part needs the shape to be
        // complete.
        expected.insert(expected.end(), c.shapeLines.begin(), c.shapeLines.end());
        expected.insert(expected.end(), {"", "    fd.shape = &shape;", "", "    bodies[0]->CreateFixture(&fd);"});
        EXPECT_EQ(FixtureBlock(DumpWorld(&world)), expected);
    }
}

// Numbering follows the body list, whose head is the newest body. The body at x = 2 was made
// second and becomes bodies[0]. The older one becomes bodies[1], and its large circle, added last,
// is dumped first.
TEST(WorldDump, BodiesAreNumberedNewestFirstAndFixturesInReverseCreationOrder) {
    pvWorld world(pvVec2(0.0f, 0.0f));
    pvBody* older = MakeBody(&world, pv_staticBody, pvVec2(1.0f, 0.0f));
    MakeBody(&world, pv_kinematicBody, pvVec2(2.0f, 0.0f));
    pvCircleShape small, large;
    small.m_radius = 0.5f;
    large.m_radius = 1.0f;
    older->CreateFixture(&small, 0.0f);
    older->CreateFixture(&large, 0.0f);

    std::vector<std::string> lines = Lines(DumpWorld(&world));
    std::vector<std::string> interesting;
    for (const std::string& l : lines) {
        // The bracket in "bodies[" keeps out the lines that allocate, free and clear the array, as
        // they name bodies without an index.
        if (l.find("bd.position") != std::string::npos || l.find("bodies[") != std::string::npos ||
            l.find("m_radius") != std::string::npos) {
            interesting.push_back(l);
        }
    }
    std::vector<std::string> expected = {
        "  bd.position.Set(2.000000000000000e+00f, 0.000000000000000e+00f);",
        "  bodies[0] = m_world->CreateBody(&bd);",
        "  bd.position.Set(1.000000000000000e+00f, 0.000000000000000e+00f);",
        "  bodies[1] = m_world->CreateBody(&bd);",
        "    shape.m_radius = 1.000000000000000e+00f;",
        "    bodies[1]->CreateFixture(&fd);",
        "    shape.m_radius = 5.000000000000000e-01f;",
        "    bodies[1]->CreateFixture(&fd);",
    };
    EXPECT_EQ(interesting, expected);
}

// A gear joint's dump refers to two other joints by index, so those must already have been created
// when the dumped source runs. Joints are therefore written in two rounds, with gears in the
// second.
TEST(WorldDump, JointsFollowTheBodiesAndGearJointsComeLast) {
    pvWorld world(pvVec2(0.0f, 0.0f));
    pvBody* ground = MakeBody(&world, pv_staticBody, pvVec2(0.0f, 0.0f));
    pvBody* gear1 = MakeBody(&world, pv_dynamicBody, pvVec2(-1.0f, 0.0f));
    pvBody* gear2 = MakeBody(&world, pv_dynamicBody, pvVec2(1.0f, 0.0f));
    pvRevoluteJointDef rd;
    rd.Initialize(ground, gear1, gear1->GetPosition());
    pvJoint* hinge1 = world.CreateJoint(&rd);
    // The definition is reused: Initialize overwrites the bodies and anchors set for the first
    // hinge.
    rd.Initialize(ground, gear2, gear2->GetPosition());
    pvJoint* hinge2 = world.CreateJoint(&rd);
    pvGearJointDef gd;
    gd.bodyA = gear1;
    gd.bodyB = gear2;
    gd.joint1 = hinge1;
    gd.joint2 = hinge2;
    gd.ratio = 2.0f;
    // Stops here if the gear joint was not created, since the order checked below would mean
    // nothing without it.
    ASSERT_NE(world.CreateJoint(&gd), nullptr);
    // Created after the gear joint, so it heads the list.
    pvDistanceJointDef dd;
    dd.Initialize(gear1, gear2, gear1->GetPosition(), gear2->GetPosition());
    world.CreateJoint(&dd);
    pvMouseJointDef md;
    md.bodyA = ground;
    md.bodyB = gear1;
    md.target = gear1->GetPosition();
    md.maxForce = 1.0f;
    // Made last, so it heads the joint list and takes index 0.
    world.CreateJoint(&md);

    std::vector<std::string> kinds;
    std::string text = DumpWorld(&world);
    std::vector<std::string> lines = Lines(text);
    // Collects the first line inside each unindented block that is not a body. Fixture blocks open
    // with an indented brace and are passed over. Writing i + 1 < size avoids the unsigned wrap
    // that size - 1 would give on an empty list.
    for (size_t i = 0; i + 1 < lines.size(); ++i) {
        if (lines[i] == "{" && lines[i + 1].find("pvBodyDef") == std::string::npos) kinds.push_back(lines[i + 1]);
    }
    // The first round goes through the list as mouse, distance, hinge2 and hinge1, leaving out the
    // gear, which comes at the end. The mouse joint still gets a block, but with a message in
    // place of code.
    EXPECT_EQ(kinds, (std::vector<std::string>{"Mouse joint dumping is not supported.", "  pvDistanceJointDef jd;",
                                               "  pvRevoluteJointDef jd;", "  pvRevoluteJointDef jd;",
                                               "  pvGearJointDef jd;"}));
    // The list numbers the joints: mouse 0, distance 1, gear 2, hinge2 3, hinge1 4.
    EXPECT_TRUE(HasLine(text, "  jd.joint1 = joints[4];"));
    EXPECT_TRUE(HasLine(text, "  jd.joint2 = joints[3];"));
    // The count of 5 includes the mouse joint, so its slot is reserved and the indices of the
    // others stay in step with the list.
    EXPECT_TRUE(HasLine(text, "pvJoint** joints = (pvJoint**)pvAlloc(5 * sizeof(pvJoint*));"));
    // Every block is closed.
    EXPECT_EQ(lines[lines.size() - 5], "}");
}

// The centre-of-mass velocity used to be printed, but the rebuilt body gets its fixtures
// after creation and each mass reset keeps the origin's velocity, so a spinning body with
// an offset centre came back moving differently.
TEST(WorldDump, LinearVelocityRebuildsTheMotionOfASpinningBodyWithAnOffsetCentre) {
    // The offset circle has twice the mass of the centred one: 0.25 times density 1 against 0.0625
    // times density 2, both times pi. The centre of mass is therefore two thirds of the way to (1,
    // -2), at about (0.67, -1.33).
    pvCircleShape offset;
    offset.m_radius = 0.5f;
    offset.m_p.Set(1.0f, -2.0f);
    pvCircleShape centred;
    centred.m_radius = 0.25f;

    pvWorld world(pvVec2(0.0f, 0.0f));
    pvBodyDef bd;
    bd.type = pv_dynamicBody;
    bd.position.Set(3.0f, 4.0f);
    bd.angle = 0.7f;
    bd.angularVelocity = 2.0f;
    pvBody* original = world.CreateBody(&bd);
    original->CreateFixture(&centred, 2.0f);
    original->CreateFixture(&offset, 1.0f);
    // Set after the fixtures, so this is the velocity of the final mass centre. With a spin of 2
    // and the centre about 1.49 from the origin, the origin's velocity differs from it by about
    // 2.98, far beyond the tolerance below.
    original->SetLinearVelocity(pvVec2(1.0f, -0.5f));

    double vx = 0.0, vy = 0.0;
    int found = 0;
    for (const std::string& line : Lines(DumpWorld(&world))) {
        // Counts the lines from which both numbers were read. Other lines fail at the literal text
        // and leave vx and vy untouched.
        found += std::sscanf(line.c_str(), "  bd.linearVelocity.Set(%lef, %lef);", &vx, &vy) == 2;
    }
    ASSERT_EQ(found, 1);

    // Rebuild the way the dumped text does: the body first, then its fixtures in dump order.
    pvWorld copy(pvVec2(0.0f, 0.0f));
    // The definition still holds the type, position, angle and spin of the first body, so just the
    // velocity is replaced by the one read from the dump.
    bd.linearVelocity.Set(static_cast<float32>(vx), static_cast<float32>(vy));
    pvBody* rebuilt = copy.CreateBody(&bd);
    // The offset circle was added last to the first body, so it comes first in the dump and is
    // added first here.
    rebuilt->CreateFixture(&offset, 1.0f);
    rebuilt->CreateFixture(&centred, 2.0f);

    // Each added fixture shifts the mass centre and corrects the linear velocity to match, so
    // small rounding errors are allowed. The spin is not changed by this and must be equal
    // exactly.
    EXPECT_NEAR(rebuilt->GetLinearVelocity().x, original->GetLinearVelocity().x, 1e-5f);
    EXPECT_NEAR(rebuilt->GetLinearVelocity().y, original->GetLinearVelocity().y, 1e-5f);
    EXPECT_EQ(rebuilt->GetAngularVelocity(), original->GetAngularVelocity());
}

// Dump is called from a contact callback, which runs inside Step while the world is locked.
TEST(WorldDump, PrintsNothingWhileTheWorldIsLocked) {
    struct DumpInBeginContact : pvContactListener {
        void BeginContact(pvContact*) override {
            // Lets just the first contact take a capture. The marker added below makes the text
            // non-empty even when the dump printed nothing.
            if (!text.empty()) return;
            testing::internal::CaptureStdout();
            world->Dump();
            text = testing::internal::GetCapturedStdout();
            // The marker separates a silent dump from a callback that never ran: the first leaves
            // the marker alone, the second leaves the text empty.
            text += "<captured>";
        }
        pvWorld* world = nullptr;
        std::string text;
    } listener;
    // Declared after the listener, so it is destroyed first and its pointer to the listener stays
    // valid for its whole life.
    pvWorld world(pvVec2(0.0f, 0.0f));
    listener.world = &world;
    world.SetContactListener(&listener);
    pvCircleShape circle;
    circle.m_radius = 1.0f;
    MakeBody(&world, pv_staticBody, pvVec2(0.0f, 0.0f))->CreateFixture(&circle, 0.0f);
    // The centres are 1 apart with radii of 1, so the circles already overlap and the first step
    // reports the contact. One body has to be dynamic, since two static bodies do not collide.
    MakeBody(&world, pv_dynamicBody, pvVec2(1.0f, 0.0f))->CreateFixture(&circle, 1.0f);
    world.Step(1.0f / 60.0f, 8, 3);
    EXPECT_EQ(listener.text, "<captured>");
}

// A body's own dump prints an index that it does not work out itself, so the world dump has to run
// first.
TEST(BodyDump, UsesTheIndexTheWorldDumpStored) {
    pvWorld world(pvVec2(0.0f, 0.0f));
    MakeBody(&world, pv_staticBody, pvVec2(0.0f, 0.0f));
    pvBody* newest = MakeBody(&world, pv_staticBody, pvVec2(0.0f, 0.0f));
    // The list starts with the newest body, so with two bodies the next one is the oldest, at
    // index 1.
    pvBody* oldest = world.GetBodyList()->GetNext();
    ASSERT_EQ(world.GetBodyList(), newest);
    // The returned text is ignored. The call is made for its side effect of numbering the bodies.
    DumpWorld(&world);

    testing::internal::CaptureStdout();
    oldest->Dump();
    std::string text = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(HasLine(text, "  bodies[1] = m_world->CreateBody(&bd);"));
    // The first and last lines are the body's own braces, so none of the world's opening or
    // closing lines are printed with it.
    EXPECT_EQ(Lines(text).front(), "{");
    EXPECT_EQ(Lines(text).back(), "}");
}
