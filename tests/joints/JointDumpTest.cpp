// The source text each joint writes for the world dump.
#include <string>

#include "JointTestSupport.h"
#include "dynamics/pvTimeStep.h"

using namespace jointtest;

namespace {

// Fixture with three boxes in a fixed order of creation. The dump names bodies by index, so the
// expected text depends on that order.
class JointDump : public JointWorld {
protected:
    // Bodies are dumped newest first: b3 is bodies[0], b2 bodies[1], b1 bodies[2], ground bodies[3].
    void SetUp() override {
        WithoutGravity();
        // Adding, removing or swapping a body here shifts the bodies[n] numbers in the expected
        // text. The centres lie 3 apart, which is also the length that a distance joint between
        // neighbouring centres starts with.
        b1 = Box(pvVec2(0.0f, 5.0f), 0.5f, 0.5f);
        b2 = Box(pvVec2(3.0f, 5.0f), 0.5f, 0.5f);
        b3 = Box(pvVec2(6.0f, 5.0f), 0.5f, 0.5f);
    }

    std::string DumpWorld() {
        // The dump is printed rather than returned, so the output is captured while the call runs.
        return CaptureOutput([&] { world->Dump(); });
    }

    // Null until SetUp has run; the tests then use these pointers to fill in joint definitions.
    pvBody* b1 = nullptr;
    pvBody* b2 = nullptr;
    pvBody* b3 = nullptr;
};

bool EndsWith(const std::string& text, const std::string& tail) {
    // The size test has to come first, because the subtraction is unsigned and would wrap around
    // for a text shorter than the tail. An empty tail matches any text.
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// Creates one joint of each of ten kinds and compares the complete joint part of the dump.
// Creation order fixes the joints[n] numbers, so a joint added or moved here renumbers the
// expected text. No step is taken, so the joints need not be physically consistent with each
// other.
TEST_F(JointDump, EveryKindWritesItsDefinitionAndGearsComeLast) {
    pvRevoluteJointDef rd;
    rd.bodyA = ground;
    rd.bodyB = b1;
    rd.localAnchorA.Set(1.0f, 2.0f);
    // Most numbers here are sums of powers of two, which a float holds exactly, so they print
    // without rounding noise.
    rd.localAnchorB.Set(-0.5f, 0.25f);
    rd.referenceAngle = 0.5f;
    rd.enableLimit = true;
    rd.lowerAngle = -0.25f;
    rd.upperAngle = 0.75f;
    rd.enableMotor = true;
    rd.motorSpeed = 1.5f;
    rd.maxMotorTorque = 10.0f;
    pvJoint* revolute = world->CreateJoint(&rd);

    pvPrismaticJointDef pd;
    pd.bodyA = ground;
    pd.bodyB = b2;
    // Set against the default so that the dump shows bool(1) for this joint, where the revolute
    // joint shows bool(0).
    pd.collideConnected = true;
    pd.localAnchorA.Set(0.0f, 0.5f);
    pd.localAnchorB.Set(0.25f, 0.0f);
    // The joint stores the axis at unit length, so the dump shows (0, -1) and not the (0, -2)
    // given here.
    pd.localAxisA.Set(0.0f, -2.0f);
    pd.referenceAngle = -0.125f;
    // The limit is left disabled, yet both bounds appear in the dump beside enableLimit = bool(0).
    // Values that are switched off are still written.
    pd.lowerTranslation = -1.0f;
    pd.upperTranslation = 2.0f;
    pd.enableMotor = true;
    pd.motorSpeed = -3.0f;
    pd.maxMotorForce = 100.0f;
    pvJoint* prismatic = world->CreateJoint(&pd);

    pvDistanceJointDef dd;
    dd.bodyA = b1;
    dd.bodyB = b2;
    dd.localAnchorA.Set(0.5f, 0.0f);
    dd.localAnchorB.Set(-0.5f, 0.0f);
    dd.length = 3.0f;
    // A float cannot hold 0.1 exactly. The expected text shows 1.000000014901161e-01, so this
    // value checks that enough digits are written to restore the same float.
    dd.frequencyHz = 0.1f;
    dd.dampingRatio = 0.5f;
    world->CreateJoint(&dd);

    // collideConnected is not set here, but the expected text has bool(1): this definition's
    // default differs from that of the other kinds.
    pvPulleyJointDef qd;
    qd.bodyA = b1;
    qd.bodyB = b3;
    qd.groundAnchorA.Set(-1.0f, 10.0f);
    qd.groundAnchorB.Set(1.0f, 10.0f);
    qd.localAnchorA.Set(0.0f, 0.5f);
    qd.localAnchorB.Set(0.0f, -0.5f);
    qd.lengthA = 4.0f;
    qd.lengthB = 2.0f;
    qd.ratio = 2.0f;
    world->CreateJoint(&qd);

    // A gear refers to two existing joints, so the revolute and prismatic joints must be created
    // first and their pointers kept. The dumped source has the same need: the gear's block is
    // written after the others, although its number is 5, so that joints[9] and joints[8] exist
    // when it runs.
    pvGearJointDef gd;
    gd.joint1 = revolute;
    gd.joint2 = prismatic;
    // The gear's bodies are not set. The dump shows bodies[2] and bodies[1], which are b1 and b2,
    // the second bodies of the two joints it connects.
    gd.ratio = -2.0f;
    ASSERT_NE(world->CreateJoint(&gd), nullptr);

    // A mouse joint writes a plain message instead of a definition. It still takes number 4, so
    // the numbers of the joints around it do not close up.
    pvMouseJointDef md;
    md.bodyA = ground;
    md.bodyB = b3;
    md.target.Set(3.0f, 4.0f);
    md.maxForce = 50.0f;
    world->CreateJoint(&md);

    pvWheelJointDef wd;
    wd.bodyA = ground;
    wd.bodyB = b3;
    wd.localAxisA.Set(0.0f, 1.0f);
    // The motor is not enabled, but its speed and torque are set so that the dump can be seen to
    // keep them beside enableMotor = bool(0).
    wd.motorSpeed = 2.0f;
    wd.maxMotorTorque = 5.0f;
    wd.frequencyHz = 4.0f;
    wd.dampingRatio = 0.25f;
    world->CreateJoint(&wd);

    pvWeldJointDef xd;
    xd.bodyA = b2;
    xd.bodyB = b3;
    xd.localAnchorA.Set(1.0f, 1.0f);
    xd.localAnchorB.Set(-1.0f, -1.0f);
    // The frequency and damping ratio stay at their defaults and appear as zeros in the expected
    // text.
    xd.referenceAngle = 0.25f;
    world->CreateJoint(&xd);

    pvFrictionJointDef fd;
    fd.bodyA = ground;
    fd.bodyB = b2;
    fd.localAnchorB.Set(0.5f, 0.5f);
    fd.maxForce = 8.0f;
    fd.maxTorque = 2.0f;
    world->CreateJoint(&fd);

    // The local anchors are left alone. The (-1, 0) and (1, 0) in the expected text are the
    // defaults of the rope definition.
    pvRopeJointDef yd;
    yd.bodyA = b1;
    yd.bodyB = b3;
    yd.maxLength = 6.0f;
    world->CreateJoint(&yd);

    // Joints are numbered newest first: rope 0, friction 1, weld 2, wheel 3, mouse 4,
    // gear 5, pulley 6, distance 7, prismatic 8, revolute 9.
    const std::string expected =
        "{\n"
        "  pvRopeJointDef jd;\n"
        "  jd.bodyA = bodies[2];\n"
        "  jd.bodyB = bodies[0];\n"
        "  jd.collideConnected = bool(0);\n"
        "  jd.localAnchorA.Set(-1.000000000000000e+00f, 0.000000000000000e+00f);\n"
        "  jd.localAnchorB.Set(1.000000000000000e+00f, 0.000000000000000e+00f);\n"
        "  jd.maxLength = 6.000000000000000e+00f;\n"
        "  joints[0] = m_world->CreateJoint(&jd);\n"
        "}\n"
        "{\n"
        "  pvFrictionJointDef jd;\n"
        "  jd.bodyA = bodies[3];\n"
        "  jd.bodyB = bodies[1];\n"
        "  jd.collideConnected = bool(0);\n"
        "  jd.localAnchorA.Set(0.000000000000000e+00f, 0.000000000000000e+00f);\n"
        "  jd.localAnchorB.Set(5.000000000000000e-01f, 5.000000000000000e-01f);\n"
        "  jd.maxForce = 8.000000000000000e+00f;\n"
        "  jd.maxTorque = 2.000000000000000e+00f;\n"
        "  joints[1] = m_world->CreateJoint(&jd);\n"
        "}\n"
        "{\n"
        "  pvWeldJointDef jd;\n"
        "  jd.bodyA = bodies[1];\n"
        "  jd.bodyB = bodies[0];\n"
        "  jd.collideConnected = bool(0);\n"
        "  jd.localAnchorA.Set(1.000000000000000e+00f, 1.000000000000000e+00f);\n"
        "  jd.localAnchorB.Set(-1.000000000000000e+00f, -1.000000000000000e+00f);\n"
        "  jd.referenceAngle = 2.500000000000000e-01f;\n"
        "  jd.frequencyHz = 0.000000000000000e+00f;\n"
        "  jd.dampingRatio = 0.000000000000000e+00f;\n"
        "  joints[2] = m_world->CreateJoint(&jd);\n"
        "}\n"
        "{\n"
        "  pvWheelJointDef jd;\n"
        "  jd.bodyA = bodies[3];\n"
        "  jd.bodyB = bodies[0];\n"
        "  jd.collideConnected = bool(0);\n"
        "  jd.localAnchorA.Set(0.000000000000000e+00f, 0.000000000000000e+00f);\n"
        "  jd.localAnchorB.Set(0.000000000000000e+00f, 0.000000000000000e+00f);\n"
        "  jd.localAxisA.Set(0.000000000000000e+00f, 1.000000000000000e+00f);\n"
        "  jd.enableMotor = bool(0);\n"
        "  jd.motorSpeed = 2.000000000000000e+00f;\n"
        "  jd.maxMotorTorque = 5.000000000000000e+00f;\n"
        "  jd.frequencyHz = 4.000000000000000e+00f;\n"
        "  jd.dampingRatio = 2.500000000000000e-01f;\n"
        "  joints[3] = m_world->CreateJoint(&jd);\n"
        "}\n"
        "{\n"
        "Mouse joint dumping is not supported.\n"
        "}\n"
        "{\n"
        "  pvPulleyJointDef jd;\n"
        "  jd.bodyA = bodies[2];\n"
        "  jd.bodyB = bodies[0];\n"
        "  jd.collideConnected = bool(1);\n"
        "  jd.groundAnchorA.Set(-1.000000000000000e+00f, 1.000000000000000e+01f);\n"
        "  jd.groundAnchorB.Set(1.000000000000000e+00f, 1.000000000000000e+01f);\n"
        "  jd.localAnchorA.Set(0.000000000000000e+00f, 5.000000000000000e-01f);\n"
        "  jd.localAnchorB.Set(0.000000000000000e+00f, -5.000000000000000e-01f);\n"
        "  jd.lengthA = 4.000000000000000e+00f;\n"
        "  jd.lengthB = 2.000000000000000e+00f;\n"
        "  jd.ratio = 2.000000000000000e+00f;\n"
        "  joints[6] = m_world->CreateJoint(&jd);\n"
        "}\n"
        "{\n"
        "  pvDistanceJointDef jd;\n"
        "  jd.bodyA = bodies[2];\n"
        "  jd.bodyB = bodies[1];\n"
        "  jd.collideConnected = bool(0);\n"
        "  jd.localAnchorA.Set(5.000000000000000e-01f, 0.000000000000000e+00f);\n"
        "  jd.localAnchorB.Set(-5.000000000000000e-01f, 0.000000000000000e+00f);\n"
        "  jd.length = 3.000000000000000e+00f;\n"
        "  jd.frequencyHz = 1.000000014901161e-01f;\n"
        "  jd.dampingRatio = 5.000000000000000e-01f;\n"
        "  joints[7] = m_world->CreateJoint(&jd);\n"
        "}\n"
        "{\n"
        "  pvPrismaticJointDef jd;\n"
        "  jd.bodyA = bodies[3];\n"
        "  jd.bodyB = bodies[1];\n"
        "  jd.collideConnected = bool(1);\n"
        "  jd.localAnchorA.Set(0.000000000000000e+00f, 5.000000000000000e-01f);\n"
        "  jd.localAnchorB.Set(2.500000000000000e-01f, 0.000000000000000e+00f);\n"
        "  jd.localAxisA.Set(0.000000000000000e+00f, -1.000000000000000e+00f);\n"
        "  jd.referenceAngle = -1.250000000000000e-01f;\n"
        "  jd.enableLimit = bool(0);\n"
        "  jd.lowerTranslation = -1.000000000000000e+00f;\n"
        "  jd.upperTranslation = 2.000000000000000e+00f;\n"
        "  jd.enableMotor = bool(1);\n"
        "  jd.motorSpeed = -3.000000000000000e+00f;\n"
        "  jd.maxMotorForce = 1.000000000000000e+02f;\n"
        "  joints[8] = m_world->CreateJoint(&jd);\n"
        "}\n"
        "{\n"
        "  pvRevoluteJointDef jd;\n"
        "  jd.bodyA = bodies[3];\n"
        "  jd.bodyB = bodies[2];\n"
        "  jd.collideConnected = bool(0);\n"
        "  jd.localAnchorA.Set(1.000000000000000e+00f, 2.000000000000000e+00f);\n"
        "  jd.localAnchorB.Set(-5.000000000000000e-01f, 2.500000000000000e-01f);\n"
        "  jd.referenceAngle = 5.000000000000000e-01f;\n"
        "  jd.enableLimit = bool(1);\n"
        "  jd.lowerAngle = -2.500000000000000e-01f;\n"
        "  jd.upperAngle = 7.500000000000000e-01f;\n"
        "  jd.enableMotor = bool(1);\n"
        "  jd.motorSpeed = 1.500000000000000e+00f;\n"
        "  jd.maxMotorTorque = 1.000000000000000e+01f;\n"
        "  joints[9] = m_world->CreateJoint(&jd);\n"
        "}\n"
        "{\n"
        "  pvGearJointDef jd;\n"
        "  jd.bodyA = bodies[2];\n"
        "  jd.bodyB = bodies[1];\n"
        "  jd.collideConnected = bool(0);\n"
        "  jd.joint1 = joints[9];\n"
        "  jd.joint2 = joints[8];\n"
        "  jd.ratio = -2.000000000000000e+00f;\n"
        "  joints[5] = m_world->CreateJoint(&jd);\n"
        "}\n"
        "pvFree(joints);\n"
        "pvFree(bodies);\n"
        "joints = NULL;\n"
        "bodies = NULL;\n";

    std::string text = DumpWorld();
    // Only the end is compared, because the world and its bodies are written before the joints. On
    // a mismatch the whole dump is printed, since a failed EXPECT_TRUE would show no text by
    // itself.
    EXPECT_TRUE(EndsWith(text, expected)) << text;
    // The array has room for ten joints. The mouse joint is counted too, although its block
    // assigns nothing to its slot.
    EXPECT_NE(text.find("pvJoint** joints = (pvJoint**)pvAlloc(10 * sizeof(pvJoint*));\n"), std::string::npos);
}

TEST_F(JointDump, JointsPrintTheirCurrentValues) {
    // Setters change what is dumped; the dump is not a copy of the definition.
    pvRevoluteJointDef rd;
    rd.Initialize(ground, b1, b1->GetPosition());
    auto* revolute = static_cast<pvRevoluteJoint*>(world->CreateJoint(&rd));
    // These calls come after CreateJoint and leave rd untouched, so the values looked for below
    // can only come from the joint itself.
    revolute->EnableLimit(true);
    revolute->SetLimits(-1.0f, 1.0f);
    revolute->SetMotorSpeed(4.0f);

    pvDistanceJointDef dd;
    dd.Initialize(b1, b2, b1->GetPosition(), b2->GetPosition());
    auto* distance = static_cast<pvDistanceJoint*>(world->CreateJoint(&dd));
    // Initialize measures the length between the two centres, from (0, 5) to (3, 5), and gets 3.
    // Finding 2.5 in the text therefore shows that the setter's value was written.
    distance->SetLength(2.5f);
    distance->SetFrequency(2.0f);

    std::string text = DumpWorld();
    // Searching for several lines as one string also checks that the fields follow each other in
    // this order. The text before and after them is left open.
    EXPECT_NE(text.find("  jd.enableLimit = bool(1);\n  jd.lowerAngle = -1.000000000000000e+00f;\n"
                        "  jd.upperAngle = 1.000000000000000e+00f;\n"),
              std::string::npos);
    EXPECT_NE(text.find("  jd.motorSpeed = 4.000000000000000e+00f;\n"), std::string::npos);
    EXPECT_NE(text.find("  jd.length = 2.500000000000000e+00f;\n  jd.frequencyHz = 2.000000000000000e+00f;\n"),
              std::string::npos);
}

// A kind without a dump of its own falls back to the base class's line.
class BareJoint : public pvJoint {
public:
    // A public constructor lets the test build the joint directly instead of going through a
    // world.
    explicit BareJoint(const pvJointDef* def) : pvJoint(def) {}
    ~BareJoint() override {}
    // Fixed zeros are enough for these overrides, which exist to make the class complete. The test
    // reads only the dump, the type and the list link.
    pvVec2 GetAnchorA() const override { return pvVec2(0.0f, 0.0f); }
    pvVec2 GetAnchorB() const override { return pvVec2(0.0f, 0.0f); }
    pvVec2 GetReactionForce(float32) const override { return pvVec2(0.0f, 0.0f); }
    float32 GetReactionTorque(float32) const override { return 0.0f; }

protected:
    // The joint is never added to a world, so no solver calls these three functions in this test.
    void InitVelocityConstraints(const pvSolverData&) override {}
    void SolveVelocityConstraints(const pvSolverData&) override {}
    bool SolvePositionConstraints(const pvSolverData&) override { return true; }
};

// A plain TEST is enough because no world is involved. The joint lives on the stack, and its
// definition keeps the defaults and names no bodies.
TEST(JointDumpBase, KindsWithoutTheirOwnDumpWriteACommentLine) {
    pvJointDef def;
    BareJoint joint(&def);
    // The whole output is compared, so the base class may write nothing besides this line. Being a
    // C++ comment, it does not disturb the dumped source around it.
    EXPECT_EQ(CaptureOutput([&] { joint.Dump(); }), "// Dump is not supported for this joint type.\n");
    // Neither the definition nor BareJoint sets a type, so this is the default passed through the
    // base constructor.
    EXPECT_EQ(joint.GetType(), e_unknownJoint);
    // The joint was never linked into a world's list, so it has no successor.
    EXPECT_EQ(joint.GetNext(), nullptr);
}

}  // namespace
