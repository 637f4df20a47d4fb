// The joint factory, the common joint fields, the wake rules of the setters and the
// lifetime of gear joints relative to the joints they couple.
#include <algorithm>
#include <functional>
#include <limits>
#include <vector>

#include "JointTestSupport.h"
#include "dynamics/pvWorldCallbacks.h"

using namespace jointtest;

namespace {

// Base fixture for these tests. It starts each one in a world without gravity, so nothing moves or
// wakes unless the test causes it. Tests that work through a table call SetUp again for each case
// where joints and bodies must not carry over: the call hands them a fresh world and a fresh
// ground body, so pointers taken from the previous case must not be used after it.
class FrameworkTest : public JointWorld {
protected:
    void SetUp() override { WithoutGravity(); }
};

// A refusal has to leave no trace. Both bodies in the definition are valid, so the type alone is
// at fault, and the checks cover each place a joint would be linked: the world's count, the
// world's list and the edge lists of both bodies.
TEST_F(FrameworkTest, CreateJointRefusesUnknownKinds) {
    pvBody* body = Box(pvVec2(0.0f, 2.0f), 0.5f, 0.5f);
    struct Case {
        const char* name;
        int type;
    } cases[] = {{"bare definition", e_unknownJoint}, {"one past the last kind", 11}, {"negative", -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pvJointDef def;
        def.type = static_cast<pvJointType>(c.type);
        def.bodyA = ground;
        def.bodyB = body;
        EXPECT_EQ(world->CreateJoint(&def), nullptr);
        EXPECT_EQ(world->GetJointCount(), 0);
        EXPECT_EQ(world->GetJointList(), nullptr);
        EXPECT_EQ(body->GetJointList(), nullptr);
        EXPECT_EQ(ground->GetJointList(), nullptr);
    }
}

// A gear reads its coupled joints as revolute or prismatic joints; any other coupling used
// to be read through the wrong layout.
TEST_F(FrameworkTest, GearRefusesCouplingsThatAreNotRevoluteOrPrismatic) {
    // Both coupled joints hang from the ground, the layout a valid gear needs, so the distance
    // joint is the one thing wrong with the first two cases.
    pvBody* a = Box(pvVec2(0.0f, 2.0f), 0.5f, 0.5f);
    pvBody* b = Box(pvVec2(3.0f, 2.0f), 0.5f, 0.5f);

    pvRevoluteJointDef rd;
    rd.Initialize(ground, a, a->GetPosition());
    pvJoint* revolute = world->CreateJoint(&rd);
    pvDistanceJointDef dd;
    dd.Initialize(ground, b, pvVec2(3.0f, 5.0f), b->GetPosition());
    pvJoint* distance = world->CreateJoint(&dd);
    // Baseline for the loop below: each refused gear must leave the count at exactly 2.
    ASSERT_EQ(world->GetJointCount(), 2);

    struct Case {
        const char* name;
        pvJoint* joint1;
        pvJoint* joint2;
    } cases[] = {
        {"second is a distance joint", revolute, distance},
        {"first is a distance joint", distance, revolute},
        {"first missing", nullptr, revolute},
        {"second missing", revolute, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pvGearJointDef gd;
        // The bodies are filled in although other tests create gears without them. A refusal here
        // can therefore only come from joint1 or joint2.
        gd.bodyA = a;
        gd.bodyB = b;
        gd.joint1 = c.joint1;
        gd.joint2 = c.joint2;
        EXPECT_EQ(world->CreateJoint(&gd), nullptr);
        EXPECT_EQ(world->GetJointCount(), 2);
    }
}

// Reversed limits, absurd gear ratios and negative rope lengths were taken as given.
TEST_F(FrameworkTest, CreateJointRefusesValuesItsKindCannotSolve) {
    // NaN compares false with everything, so a check written as lower > upper or length < 0 would
    // let it pass. That is why each kind of value gets its own NaN case next to the merely wrong
    // one.
    const float32 nan = std::numeric_limits<float32>::quiet_NaN();
    pvBody* a = Box(pvVec2(0.0f, 2.0f), 0.5f, 0.5f);
    pvBody* b = Box(pvVec2(3.0f, 2.0f), 0.5f, 0.5f);
    pvRevoluteJointDef hingeA;
    hingeA.Initialize(ground, a, a->GetPosition());
    pvJoint* revolute = world->CreateJoint(&hingeA);
    pvRevoluteJointDef hingeB;
    hingeB.Initialize(ground, b, b->GetPosition());
    pvJoint* revolute2 = world->CreateJoint(&hingeB);
    // The two hinges to the ground are real joints that the gear definitions below point to. They
    // stay alive for the whole test, and the count of 2 is what every refusal must preserve.
    ASSERT_EQ(world->GetJointCount(), 2);

    pvRevoluteJointDef reversedAngles;
    reversedAngles.Initialize(a, b, pvVec2(1.5f, 2.0f));
    reversedAngles.lowerAngle = 0.5f;
    reversedAngles.upperAngle = -0.5f;
    // Same reversed angles with the limit explicitly off. It is still refused, because EnableLimit
    // could switch the limit on later without looking at the angles again in this test's view of
    // the rules: the order of the limits counts, not the flag.
    pvRevoluteJointDef reversedDisabled = reversedAngles;
    reversedDisabled.enableLimit = false;
    pvRevoluteJointDef nanAngle;
    nanAngle.Initialize(a, b, pvVec2(1.5f, 2.0f));
    nanAngle.upperAngle = nan;
    pvPrismaticJointDef reversedTranslations;
    reversedTranslations.Initialize(a, b, pvVec2(1.5f, 2.0f), pvVec2(1.0f, 0.0f));
    reversedTranslations.enableLimit = true;
    reversedTranslations.lowerTranslation = 1.0f;
    reversedTranslations.upperTranslation = 0.0f;
    // Returns a definition whose only variable part is the ratio, with the bodies left null. The
    // zero and largest ratios built the same way are accepted further down, so a refused gear is
    // refused for its ratio.
    auto gearWith = [&](float32 ratio) {
        pvGearJointDef gd;
        gd.joint1 = revolute;
        gd.joint2 = revolute2;
        gd.ratio = ratio;
        return gd;
    };
    // The rule concerns the magnitude: -1.5e6 is refused for being too far from zero, while
    // -pv_maxGearRatio is accepted below, so the sign does not matter.
    pvGearJointDef hugeRatio = gearWith(1e30f), beyondLimit = gearWith(-1.5e6f), nanRatio = gearWith(nan);
    pvGearJointDef infiniteRatio = gearWith(std::numeric_limits<float32>::infinity());
    pvRopeJointDef negativeRope;
    negativeRope.bodyA = a;
    negativeRope.bodyB = b;
    negativeRope.maxLength = -1.0f;
    pvRopeJointDef nanRope = negativeRope;
    nanRope.maxLength = nan;
    // The table holds pointers to the definitions above, not copies. Copying into a pvJointDef
    // would slice off the limits, ratio and length that the test is about.
    struct Case {
        const char* name;
        const pvJointDef* def;
    } cases[] = {
        {"revolute with lower above upper", &reversedAngles},
        {"revolute with reversed limits switched off", &reversedDisabled},
        {"revolute with a NaN limit", &nanAngle},
        {"prismatic with lower above upper", &reversedTranslations},
        {"gear ratio 1e30", &hugeRatio},
        {"gear ratio beyond the largest", &beyondLimit},
        {"gear ratio NaN", &nanRatio},
        {"gear ratio infinite", &infiniteRatio},
        {"rope of negative length", &negativeRope},
        {"rope of NaN length", &nanRope},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(world->CreateJoint(c.def), nullptr);
        EXPECT_EQ(world->GetJointCount(), 2);
    }

    // The edges of the rules are accepted: equal limits, the largest ratio, ratio 0, length 0.
    pvRevoluteJointDef equalAngles = reversedAngles;
    // Starts from the refused definition and changes nothing but the angles, so being accepted
    // shows that their order was the sole reason for the refusal.
    equalAngles.lowerAngle = equalAngles.upperAngle = 0.25f;
    pvGearJointDef largest = gearWith(-pv_maxGearRatio), zero = gearWith(0.0f);
    pvRopeJointDef slack = negativeRope;
    slack.maxLength = 0.0f;
    // The casts give all four entries one pointer type. Without them the element type of the
    // braced list could not be deduced from four different definition types.
    for (const pvJointDef* def : {static_cast<const pvJointDef*>(&equalAngles), static_cast<const pvJointDef*>(&largest),
                                  static_cast<const pvJointDef*>(&zero), static_cast<const pvJointDef*>(&slack)}) {
        EXPECT_NE(world->CreateJoint(def), nullptr);
    }
    // Nothing is checked afterwards. The steps put the boundary values, such as ratio 0 and equal
    // limits, through the solver once.
    Run(5);
}

// The setters follow the same rules as creation, but they have no return value to report a
// refusal. The test therefore reads the values back: a bad call must leave the old ones in place,
// and a good call afterwards must still take effect.
TEST_F(FrameworkTest, SettersIgnoreValuesTheirKindCannotSolve) {
    pvBody* a = Box(pvVec2(0.0f, 2.0f), 0.5f, 0.5f);
    pvBody* b = Box(pvVec2(3.0f, 2.0f), 0.5f, 0.5f);
    pvRevoluteJointDef rd;
    rd.Initialize(ground, a, a->GetPosition());
    // The starting limits are uneven so that a swapped or half-stored pair would show up in the
    // getters.
    rd.lowerAngle = -0.25f;
    rd.upperAngle = 0.5f;
    auto* revolute = static_cast<pvRevoluteJoint*>(world->CreateJoint(&rd));
    pvPrismaticJointDef pd;
    pd.Initialize(ground, b, b->GetPosition(), pvVec2(1.0f, 0.0f));
    pd.lowerTranslation = -1.0f;
    pd.upperTranslation = 1.0f;
    auto* prismatic = static_cast<pvPrismaticJoint*>(world->CreateJoint(&pd));
    pvGearJointDef gd;
    gd.joint1 = revolute;
    gd.joint2 = prismatic;
    gd.ratio = 2.0f;
    auto* gear = static_cast<pvGearJoint*>(world->CreateJoint(&gd));
    pvRopeJointDef ropeDef;
    ropeDef.bodyA = a;
    ropeDef.bodyB = b;
    ropeDef.maxLength = 4.0f;
    auto* rope = static_cast<pvRopeJoint*>(world->CreateJoint(&ropeDef));
    // A refused creation would give a null pointer here, and the setter calls below would then go
    // through it.
    ASSERT_TRUE(revolute && prismatic && gear && rope);

    const float32 nan = std::numeric_limits<float32>::quiet_NaN();
    // Limits are taken as a pair or not at all. If the second call stored only its valid half, the
    // upper limit would read 1 instead of 0.5.
    revolute->SetLimits(1.0f, -1.0f);
    revolute->SetLimits(nan, 1.0f);
    prismatic->SetLimits(2.0f, 1.0f);
    gear->SetRatio(1e30f);
    gear->SetRatio(nan);
    rope->SetMaxLength(-2.0f);
    rope->SetMaxLength(nan);
    EXPECT_EQ(revolute->GetLowerLimit(), -0.25f);
    EXPECT_EQ(revolute->GetUpperLimit(), 0.5f);
    EXPECT_EQ(prismatic->GetLowerLimit(), -1.0f);
    EXPECT_EQ(prismatic->GetUpperLimit(), 1.0f);
    EXPECT_EQ(gear->GetRatio(), 2.0f);
    EXPECT_EQ(rope->GetMaxLength(), 4.0f);

    // Good values after the refused ones: a negative ratio and a rope length of 0 are legal for
    // the setters, just as they are at creation.
    revolute->SetLimits(-1.0f, 1.0f);
    gear->SetRatio(-3.0f);
    rope->SetMaxLength(0.0f);
    EXPECT_EQ(revolute->GetUpperLimit(), 1.0f);
    EXPECT_EQ(gear->GetRatio(), -3.0f);
    EXPECT_EQ(rope->GetMaxLength(), 0.0f);
}

// The order of creation matters to the checks: the weld comes first and the rope second, so the
// rope must stand at the head of the world's list. Body a belongs to both joints, b only to the
// weld and the ground only to the rope.
TEST_F(FrameworkTest, CreatedJointCarriesTheCommonFieldsAndIsListedNewestFirst) {
    pvBody* a = Box(pvVec2(0.0f, 2.0f), 0.5f, 0.5f);
    pvBody* b = Box(pvVec2(2.0f, 2.0f), 0.5f, 0.5f);
    // Only the address is compared. The joint hands back the pointer it was given, so the value 7
    // plays no part.
    int tag = 7;

    pvWeldJointDef wd;
    wd.Initialize(a, b, pvVec2(1.0f, 2.0f));
    wd.userData = &tag;
    // Set to the opposite of the weld's default, so the check below cannot pass by accident. The
    // rope keeps its default and covers the other value.
    wd.collideConnected = true;
    pvJoint* weld = world->CreateJoint(&wd);
    ASSERT_NE(weld, nullptr);

    pvRopeJointDef rd;
    rd.bodyA = ground;
    rd.bodyB = a;
    pvJoint* rope = world->CreateJoint(&rd);
    ASSERT_NE(rope, nullptr);

    EXPECT_EQ(weld->GetType(), e_weldJoint);
    EXPECT_EQ(weld->GetBodyA(), a);
    EXPECT_EQ(weld->GetBodyB(), b);
    EXPECT_EQ(weld->GetUserData(), &tag);
    EXPECT_TRUE(weld->GetCollideConnected());
    EXPECT_FALSE(rope->GetCollideConnected());
    EXPECT_EQ(rope->GetUserData(), nullptr);

    // New joints are linked in at the head, so following GetNext runs from the newest to the
    // oldest and ends in null.
    EXPECT_EQ(world->GetJointList(), rope);
    EXPECT_EQ(rope->GetNext(), weld);
    EXPECT_EQ(weld->GetNext(), nullptr);

    // Each body lists the joint with the body at its other end.
    const pvJointEdge* edge = b->GetJointList();
    // b takes part in the weld alone, so its list has exactly one edge, and that edge names a as
    // the far body.
    ASSERT_NE(edge, nullptr);
    EXPECT_EQ(edge->joint, weld);
    EXPECT_EQ(edge->other, a);
    EXPECT_EQ(edge->next, nullptr);

    EXPECT_TRUE(weld->IsActive());
    // A joint counts as active only while both of its bodies are. Switching off b disables the
    // weld, but the rope joins the ground and a and stays active.
    b->SetActive(false);
    EXPECT_FALSE(weld->IsActive());
    EXPECT_TRUE(rope->IsActive());
}

// Needs no world, since definitions are plain values until CreateJoint reads them. The pulley is
// the one kind here that lets its bodies collide by default.
TEST(JointDefinitions, StartWithTheirKindAndDefaults) {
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
    pvJointDef bare;

    struct Case {
        const char* name;
        const pvJointDef* def;
        pvJointType type;
        bool collideConnected;
    } cases[] = {
        {"bare", &bare, e_unknownJoint, false},       {"revolute", &revolute, e_revoluteJoint, false},
        {"prismatic", &prismatic, e_prismaticJoint, false}, {"distance", &distance, e_distanceJoint, false},
        {"pulley", &pulley, e_pulleyJoint, true},      {"mouse", &mouse, e_mouseJoint, false},
        {"gear", &gear, e_gearJoint, false},           {"wheel", &wheel, e_wheelJoint, false},
        {"weld", &weld, e_weldJoint, false},           {"friction", &friction, e_frictionJoint, false},
        {"rope", &rope, e_ropeJoint, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.def->type, c.type);
        EXPECT_EQ(c.def->collideConnected, c.collideConnected);
        EXPECT_EQ(c.def->bodyA, nullptr);
        EXPECT_EQ(c.def->bodyB, nullptr);
        EXPECT_EQ(c.def->userData, nullptr);
    }

    // The defaults that differ from zero.
    EXPECT_EQ(prismatic.localAxisA, pvVec2(1.0f, 0.0f));
    EXPECT_EQ(distance.length, 1.0f);
    EXPECT_EQ(pulley.groundAnchorA, pvVec2(-1.0f, 1.0f));
    EXPECT_EQ(pulley.groundAnchorB, pvVec2(1.0f, 1.0f));
    EXPECT_EQ(pulley.localAnchorA, pvVec2(-1.0f, 0.0f));
    EXPECT_EQ(pulley.localAnchorB, pvVec2(1.0f, 0.0f));
    EXPECT_EQ(pulley.ratio, 1.0f);
    EXPECT_EQ(mouse.frequencyHz, 5.0f);
    EXPECT_EQ(mouse.dampingRatio, 0.7f);
    // With a limit of 0 the mouse joint pulls with no force at all, so a caller has to set
    // maxForce before it can drag anything.
    EXPECT_EQ(mouse.maxForce, 0.0f);
    EXPECT_EQ(gear.ratio, 1.0f);
    EXPECT_EQ(gear.joint1, nullptr);
    EXPECT_EQ(wheel.localAxisA, pvVec2(1.0f, 0.0f));
    EXPECT_EQ(wheel.frequencyHz, 2.0f);
    EXPECT_EQ(wheel.dampingRatio, 0.7f);
    EXPECT_EQ(rope.localAnchorA, pvVec2(-1.0f, 0.0f));
    EXPECT_EQ(rope.localAnchorB, pvVec2(1.0f, 0.0f));
    EXPECT_EQ(rope.maxLength, 0.0f);
    // Frequency 0 means a rigid weld; a positive frequency turns it into a spring that bends under
    // load.
    EXPECT_EQ(weld.frequencyHz, 0.0f);
    // Both limits at 0 make a friction joint that slows nothing until the caller raises them.
    EXPECT_EQ(friction.maxForce, 0.0f);
    EXPECT_EQ(friction.maxTorque, 0.0f);
}

// Both bodies are off the origin and turned by different angles, so a missing rotation or a
// mixed-up body would show. Local anchors are checked by mapping them back to the world, where
// they must land on the point given to Initialize.
TEST_F(FrameworkTest, InitializeTakesLocalFramesFromTheCurrentPoses) {
    pvBody* a = Box(pvVec2(1.0f, 2.0f), 0.5f, 0.5f, 1.0f, 0.3f);
    pvBody* b = Box(pvVec2(4.0f, 6.0f), 0.5f, 0.5f, 1.0f, 0.5f);
    const float32 tol = 1e-5f;

    pvWeldJointDef wd;
    wd.Initialize(a, b, pvVec2(2.0f, 3.0f));
    // B's angle minus A's angle: 0.5 - 0.3 = 0.2. The reverse order would give -0.2.
    EXPECT_NEAR(wd.referenceAngle, 0.2f, tol);
    pvVec2 pA = a->GetWorldPoint(wd.localAnchorA);
    pvVec2 pB = b->GetWorldPoint(wd.localAnchorB);
    EXPECT_NEAR(pA.x, 2.0f, tol);
    EXPECT_NEAR(pA.y, 3.0f, tol);
    EXPECT_NEAR(pB.x, 2.0f, tol);
    EXPECT_NEAR(pB.y, 3.0f, tol);

    pvDistanceJointDef dd;
    // Set before Initialize on purpose: the call fills in bodies, anchors and length but must not
    // reset the spring values.
    dd.frequencyHz = 3.0f;
    dd.Initialize(a, b, a->GetPosition(), b->GetPosition());
    // From (1, 2) to (4, 6) the offset is (3, 4), hence a length of 5.
    EXPECT_NEAR(dd.length, 5.0f, tol);
    EXPECT_EQ(dd.frequencyHz, 3.0f);
    EXPECT_NEAR(dd.localAnchorA.Length(), 0.0f, tol);

    // Axes are rotated into A's frame but keep their length.
    pvPrismaticJointDef pd;
    // The axis has length 2 so that a normalisation inside Initialize would be noticed.
    pd.Initialize(a, b, pvVec2(0.0f, 0.0f), pvVec2(0.0f, 2.0f));
    EXPECT_NEAR(pd.localAxisA.Length(), 2.0f, tol);
    pvVec2 worldAxis = a->GetWorldVector(pd.localAxisA);
    EXPECT_NEAR(worldAxis.x, 0.0f, tol);
    EXPECT_NEAR(worldAxis.y, 2.0f, tol);

    pvPulleyJointDef qd;
    // The ground anchors come first, then the body anchors. Side A runs from (1, 5) to (1, 2),
    // length 3, and side B from (4, 10) to (4, 6), length 4. The ratio of 2 is stored apart and
    // does not scale either length.
    qd.Initialize(a, b, pvVec2(1.0f, 5.0f), pvVec2(4.0f, 10.0f), a->GetPosition(), b->GetPosition(), 2.0f);
    EXPECT_NEAR(qd.lengthA, 3.0f, tol);
    EXPECT_NEAR(qd.lengthB, 4.0f, tol);
    EXPECT_EQ(qd.ratio, 2.0f);
}

// [SECTION] Wake rules

struct WakeCase {
    const char* name;
    // Builds the joint between the two bodies it is given. Both are movable boxes rather than the
    // ground, because the awake state of each end is checked.
    std::function<pvJoint*(pvWorld*, pvBody*, pvBody*)> make;
    // Receives the base pointer and casts it to the concrete kind without a check, so it must be
    // paired with a make function of that same kind.
    std::function<void(pvJoint*)> change;
    // The expected awake state of both bodies after the change; they are asleep before it.
    bool wakes;
};

// Builds one joint per case, puts its bodies to sleep, calls one setter and looks at whether they
// woke. No step runs in between, so the setter is the only thing that can change the outcome.
TEST_F(FrameworkTest, SettersWakeTheBodiesExactlyWhereTheyChangeTheSolve) {
    auto revolute = [](pvWorld* w, pvBody* a, pvBody* b) {
        pvRevoluteJointDef d;
        d.Initialize(a, b, b->GetPosition());
        // The starting values behind the revolute cases: limits of -0.5 and 0.5, switched on. The
        // cases marked "same" repeat exactly these, so a change here has to be made in the table
        // too.
        d.lowerAngle = -0.5f;
        d.upperAngle = 0.5f;
        d.enableLimit = true;
        return w->CreateJoint(&d);
    };
    auto prismatic = [](pvWorld* w, pvBody* a, pvBody* b) {
        pvPrismaticJointDef d;
        d.Initialize(a, b, b->GetPosition(), pvVec2(1.0f, 0.0f));
        // The limit is left switched off here, unlike in the revolute builder. For the prismatic
        // joint it is therefore EnableLimit(true) that counts as the change.
        d.lowerTranslation = -1.0f;
        d.upperTranslation = 1.0f;
        return w->CreateJoint(&d);
    };
    auto wheel = [](pvWorld* w, pvBody* a, pvBody* b) {
        pvWheelJointDef d;
        d.Initialize(a, b, b->GetPosition(), pvVec2(0.0f, 1.0f));
        return w->CreateJoint(&d);
    };
    auto mouse = [](pvWorld* w, pvBody* a, pvBody* b) {
        pvMouseJointDef d;
        d.bodyA = a;
        d.bodyB = b;
        d.target = b->GetPosition();
        return w->CreateJoint(&d);
    };
    auto distance = [](pvWorld* w, pvBody* a, pvBody* b) {
        pvDistanceJointDef d;
        d.Initialize(a, b, a->GetPosition(), b->GetPosition());
        return w->CreateJoint(&d);
    };
    auto friction = [](pvWorld* w, pvBody* a, pvBody* b) {
        pvFrictionJointDef d;
        d.Initialize(a, b, b->GetPosition());
        return w->CreateJoint(&d);
    };
    auto weld = [](pvWorld* w, pvBody* a, pvBody* b) {
        pvWeldJointDef d;
        d.Initialize(a, b, b->GetPosition());
        return w->CreateJoint(&d);
    };
    auto rope = [](pvWorld* w, pvBody* a, pvBody* b) {
        pvRopeJointDef d;
        d.bodyA = a;
        d.bodyB = b;
        return w->CreateJoint(&d);
    };
    auto gear = [this](pvWorld* w, pvBody* a, pvBody* b) {
        // Read through this at each call and not captured once, since SetUp replaces the ground
        // body before every case.
        pvBody* carrier = ground;
        pvRevoluteJointDef r1, r2;
        r1.Initialize(carrier, a, a->GetPosition());
        r2.Initialize(carrier, b, b->GetPosition());
        pvGearJointDef d;
        // Names a and b as the gear's bodies, the same ones that the two hinges turn against the
        // carrier. The loop puts exactly these to sleep.
        d.bodyA = a;
        d.bodyB = b;
        d.joint1 = w->CreateJoint(&r1);
        d.joint2 = w->CreateJoint(&r2);
        return w->CreateJoint(&d);
    };

    auto asRevolute = [](pvJoint* j) { return static_cast<pvRevoluteJoint*>(j); };
    auto asPrismatic = [](pvJoint* j) { return static_cast<pvPrismaticJoint*>(j); };
    auto asWheel = [](pvJoint* j) { return static_cast<pvWheelJoint*>(j); };

    // Three patterns show in the table. Limit setters wake the bodies only if a value really
    // changes, motor setters wake them even when the value stays the same, and the listed setters
    // for springs, lengths, ratios and force limits never do. After one of the last group a caller
    // who wants sleeping bodies to react must wake them itself.
    WakeCase cases[] = {
        {"revolute EnableLimit changed", revolute, [&](pvJoint* j) { asRevolute(j)->EnableLimit(false); }, true},
        {"revolute EnableLimit same", revolute, [&](pvJoint* j) { asRevolute(j)->EnableLimit(true); }, false},
        {"revolute SetLimits changed", revolute, [&](pvJoint* j) { asRevolute(j)->SetLimits(-0.5f, 0.6f); }, true},
        {"revolute SetLimits same", revolute, [&](pvJoint* j) { asRevolute(j)->SetLimits(-0.5f, 0.5f); }, false},
        {"revolute EnableMotor same", revolute, [&](pvJoint* j) { asRevolute(j)->EnableMotor(false); }, true},
        {"revolute SetMotorSpeed", revolute, [&](pvJoint* j) { asRevolute(j)->SetMotorSpeed(0.0f); }, true},
        {"revolute SetMaxMotorTorque", revolute, [&](pvJoint* j) { asRevolute(j)->SetMaxMotorTorque(0.0f); }, true},
        {"prismatic EnableLimit changed", prismatic, [&](pvJoint* j) { asPrismatic(j)->EnableLimit(true); }, true},
        {"prismatic EnableLimit same", prismatic, [&](pvJoint* j) { asPrismatic(j)->EnableLimit(false); }, false},
        {"prismatic SetLimits changed", prismatic, [&](pvJoint* j) { asPrismatic(j)->SetLimits(-2.0f, 1.0f); }, true},
        {"prismatic SetLimits same", prismatic, [&](pvJoint* j) { asPrismatic(j)->SetLimits(-1.0f, 1.0f); }, false},
        {"prismatic EnableMotor", prismatic, [&](pvJoint* j) { asPrismatic(j)->EnableMotor(true); }, true},
        {"prismatic SetMotorSpeed", prismatic, [&](pvJoint* j) { asPrismatic(j)->SetMotorSpeed(1.0f); }, true},
        {"prismatic SetMaxMotorForce", prismatic, [&](pvJoint* j) { asPrismatic(j)->SetMaxMotorForce(1.0f); }, true},
        {"wheel EnableMotor", wheel, [&](pvJoint* j) { asWheel(j)->EnableMotor(true); }, true},
        {"wheel SetMotorSpeed", wheel, [&](pvJoint* j) { asWheel(j)->SetMotorSpeed(1.0f); }, true},
        {"wheel SetMaxMotorTorque", wheel, [&](pvJoint* j) { asWheel(j)->SetMaxMotorTorque(1.0f); }, true},
        {"wheel SetSpringFrequencyHz", wheel, [&](pvJoint* j) { asWheel(j)->SetSpringFrequencyHz(9.0f); }, false},
        {"wheel SetSpringDampingRatio", wheel, [&](pvJoint* j) { asWheel(j)->SetSpringDampingRatio(0.1f); }, false},
        {"mouse SetMaxForce", mouse, [](pvJoint* j) { static_cast<pvMouseJoint*>(j)->SetMaxForce(5.0f); }, false},
        {"mouse SetFrequency", mouse, [](pvJoint* j) { static_cast<pvMouseJoint*>(j)->SetFrequency(1.0f); }, false},
        {"distance SetLength", distance, [](pvJoint* j) { static_cast<pvDistanceJoint*>(j)->SetLength(2.0f); }, false},
        {"distance SetFrequency", distance, [](pvJoint* j) { static_cast<pvDistanceJoint*>(j)->SetFrequency(2.0f); }, false},
        {"friction SetMaxForce", friction, [](pvJoint* j) { static_cast<pvFrictionJoint*>(j)->SetMaxForce(2.0f); }, false},
        {"friction SetMaxTorque", friction, [](pvJoint* j) { static_cast<pvFrictionJoint*>(j)->SetMaxTorque(2.0f); }, false},
        {"weld SetFrequency", weld, [](pvJoint* j) { static_cast<pvWeldJoint*>(j)->SetFrequency(2.0f); }, false},
        {"rope SetMaxLength", rope, [](pvJoint* j) { static_cast<pvRopeJoint*>(j)->SetMaxLength(2.0f); }, false},
        {"gear SetRatio", gear, [](pvJoint* j) { static_cast<pvGearJoint*>(j)->SetRatio(3.0f); }, false},
    };

    for (const WakeCase& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        pvBody* a = Box(pvVec2(0.0f, 2.0f), 0.5f, 0.5f);
        pvBody* b = Box(pvVec2(2.0f, 2.0f), 0.5f, 0.5f);
        pvJoint* joint = c.make(world.get(), a, b);
        ASSERT_NE(joint, nullptr);
        // Sleep comes after the joint is created, so whatever creation does to the awake state
        // cannot be mistaken for the setter's effect.
        a->SetAwake(false);
        b->SetAwake(false);
        c.change(joint);
        EXPECT_EQ(joint->GetBodyA()->IsAwake(), c.wakes);
        EXPECT_EQ(joint->GetBodyB()->IsAwake(), c.wakes);
    }
}

// Unlike the force and frequency setters of the mouse joint, SetTarget has to wake the body, or a
// drag begun on a sleeping body would not move it.
TEST_F(FrameworkTest, MouseTargetWakesOnlyASleepingBody) {
    pvBody* b = Box(pvVec2(0.0f, 2.0f), 0.5f, 0.5f);
    pvMouseJointDef md;
    md.bodyA = ground;
    md.bodyB = b;
    // The target at creation fixes the grabbed point, here (0.2, 0.1) away from the body's centre.
    md.target = pvVec2(0.2f, 2.1f);
    md.maxForce = 100.0f;
    auto* mouse = static_cast<pvMouseJoint*>(world->CreateJoint(&md));
    ASSERT_NE(mouse, nullptr);

    b->SetAwake(false);
    // No step follows, so the body has not moved yet: the target and anchor A jump to (1, 1) at
    // once, while anchor B remains at the grabbed point.
    mouse->SetTarget(pvVec2(1.0f, 1.0f));
    EXPECT_TRUE(b->IsAwake());
    EXPECT_EQ(mouse->GetTarget(), pvVec2(1.0f, 1.0f));
    EXPECT_EQ(mouse->GetAnchorA(), pvVec2(1.0f, 1.0f));

    // The grabbed point stays where the definition's target was on the body.
    pvVec2 grabbed = mouse->GetAnchorB();
    EXPECT_NEAR(grabbed.x, 0.2f, 1e-6f);
    EXPECT_NEAR(grabbed.y, 2.1f, 1e-6f);
}

// [SECTION] Gear joints live no longer than the joints they couple

class GoodbyeRecorder : public pvDestructionListener {
public:
    // Stores the bare pointer in order of arrival. The joint is on its way out, so tests may
    // compare these pointers later but must not follow them.
    void SayGoodbye(pvJoint* joint) override { joints.push_back(joint); }
    void SayGoodbye(pvFixture* fixture) override { fixtures.push_back(fixture); }

    int Count(const pvJoint* joint) const { return static_cast<int>(std::count(joints.begin(), joints.end(), joint)); }

    std::vector<pvJoint*> joints;
    std::vector<pvFixture*> fixtures;
};

class GearLifetimeTest : public FrameworkTest {
protected:
    // Ground carries a revolute gear wheel and a prismatic rack; a second gear couples
    // the same two joints, so one destruction may take two gears with it.
    void Build() {
        // Called by the tests themselves and not from SetUp, so that a loop can reset the world
        // and build again. The asserts inside leave only this method, which is why a caller that
        // goes on must check for a fatal failure.
        wheel = Ball(pvVec2(0.0f, 3.0f), 1.0f);
        rack = Box(pvVec2(2.0f, 2.0f), 1.0f, 0.25f);

        pvRevoluteJointDef rd;
        rd.Initialize(ground, wheel, wheel->GetPosition());
        revolute = world->CreateJoint(&rd);

        pvPrismaticJointDef pd;
        pd.Initialize(ground, rack, rack->GetPosition(), pvVec2(1.0f, 0.0f));
        prismatic = world->CreateJoint(&pd);

        // The bodies are left null: the gear takes the moving body of each coupled joint, so the
        // asserts below expect the wheel as body A and the rack as body B.
        pvGearJointDef gd;
        gd.joint1 = revolute;
        gd.joint2 = prismatic;
        gd.ratio = 1.0f;
        gear = world->CreateJoint(&gd);
        // The same definition serves twice, with only the ratio changed. gear2 is the newer joint
        // and so stands ahead of gear in the world's list.
        gd.ratio = -1.0f;
        gear2 = world->CreateJoint(&gd);

        ASSERT_NE(gear, nullptr);
        ASSERT_NE(gear2, nullptr);
        ASSERT_EQ(gear->GetBodyA(), wheel);
        ASSERT_EQ(gear->GetBodyB(), rack);
        ASSERT_EQ(world->GetJointCount(), 4);

        // The world keeps a pointer to a member of this class, and such members are destroyed
        // before those of the base class. Each test therefore detaches the recorder before it
        // ends.
        world->SetDestructionListener(&recorder);
        // The motor and the steps below make sure that the joints have been through the solver
        // before one of them is destroyed.
        static_cast<pvRevoluteJoint*>(revolute)->EnableMotor(true);
        static_cast<pvRevoluteJoint*>(revolute)->SetMaxMotorTorque(100.0f);
        static_cast<pvRevoluteJoint*>(revolute)->SetMotorSpeed(1.0f);
        Run(5);
    }

    // Compares addresses only and never follows the argument, so it can be asked about a joint
    // that has been destroyed. The answer holds as long as no new joint has been created since, as
    // that one could get the same address.
    bool Listed(const pvJoint* joint) const {
        for (const pvJoint* j = world->GetJointList(); j; j = j->GetNext()) {
            if (j == joint) return true;
        }
        return false;
    }

    pvBody* wheel = nullptr;
    pvBody* rack = nullptr;
    pvJoint* revolute = nullptr;
    pvJoint* prismatic = nullptr;
    pvJoint* gear = nullptr;
    pvJoint* gear2 = nullptr;
    GoodbyeRecorder recorder;
};

// Of the four joints, destroying one coupled joint removes it and both gears: 4 - 3 = 1 left.
// Destroying the ground removes both coupled joints and, with them, the gears, leaving 0. A joint
// destroyed by name is not announced, while one that goes with its body or its coupled joint is.
TEST_F(GearLifetimeTest, DestroyingACoupledJointTakesItsGearsAlong) {
    struct Case {
        const char* name;
        int destroy;  // 0: revolute joint, 1: prismatic joint, 2: wheel body, 3: rack body, 4: ground body
        bool revoluteAnnounced, prismaticAnnounced;
        int jointsLeft;
    } cases[] = {
        {"explicit revolute", 0, false, false, 1},
        {"explicit prismatic", 1, false, false, 1},
        {"with the moving body of joint 1", 2, true, false, 1},
        {"with the moving body of joint 2", 3, false, true, 1},
        {"with the carrier of both", 4, true, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        recorder.joints.clear();
        Build();
        // A failed assert in Build returns from Build alone; without this line the test would go
        // on with null joints.
        if (HasFatalFailure()) return;
        // Empties the record after the setup, so only the destruction under test is counted.
        recorder.joints.clear();

        switch (c.destroy) {
            case 0: world->DestroyJoint(revolute); break;
            case 1: world->DestroyJoint(prismatic); break;
            case 2: world->DestroyBody(wheel); break;
            case 3: world->DestroyBody(rack); break;
            default: world->DestroyBody(ground); break;
        }

        EXPECT_EQ(world->GetJointCount(), c.jointsLeft);
        EXPECT_FALSE(Listed(gear));
        EXPECT_FALSE(Listed(gear2));
        // Each gear is an implicit destruction: announced exactly once.
        EXPECT_EQ(recorder.Count(gear), 1);
        EXPECT_EQ(recorder.Count(gear2), 1);
        EXPECT_EQ(recorder.Count(revolute), c.revoluteAnnounced ? 1 : 0);
        EXPECT_EQ(recorder.Count(prismatic), c.prismaticAnnounced ? 1 : 0);
        // Newest first, as they stand in the world's joint list.
        auto at = [&](const pvJoint* j) { return std::find(recorder.joints.begin(), recorder.joints.end(), j); };
        EXPECT_LT(at(gear2), at(gear));

        // Stepping and dumping afterwards touch only live joints (the sanitizer build checks this).
        Run(10);
        // The dump walks the remaining joints; its text is captured and not examined.
        CaptureOutput([&] { world->Dump(); });
        world->SetDestructionListener(nullptr);
    }
}

// The opposite direction: a gear does not own the joints it couples, so only the gear itself goes
// and 4 - 1 = 3 joints remain.
TEST_F(GearLifetimeTest, DestroyingTheGearLeavesTheCoupledJoints) {
    Build();
    world->DestroyJoint(gear);
    EXPECT_EQ(world->GetJointCount(), 3);
    EXPECT_TRUE(Listed(revolute));
    EXPECT_TRUE(Listed(prismatic));
    EXPECT_TRUE(Listed(gear2));
    // Explicit destruction is not announced.
    EXPECT_TRUE(recorder.joints.empty());

    // The coupled joints forgot the destroyed gear and still know the other one.
    world->DestroyJoint(revolute);
    // Exactly one announcement. A revolute joint still linked to the first gear would try to take
    // that one down a second time. With gear2 gone as well, only the prismatic joint is left.
    EXPECT_EQ(recorder.joints, (std::vector<pvJoint*>{gear2}));
    EXPECT_EQ(world->GetJointCount(), 1);
    EXPECT_TRUE(Listed(prismatic));
    Run(10);
    CaptureOutput([&] { world->Dump(); });
    world->SetDestructionListener(nullptr);
}

// Here one joint fills both sides of a gear, so it refers to that gear twice. Destroying the joint
// must still destroy and announce the gear only once.
TEST_F(GearLifetimeTest, AGearCouplingOneJointTwiceGoesWithIt) {
    Build();
    pvGearJointDef gd;
    gd.joint1 = prismatic;
    gd.joint2 = prismatic;
    pvJoint* twice = world->CreateJoint(&gd);
    ASSERT_NE(twice, nullptr);
    recorder.joints.clear();

    world->DestroyJoint(prismatic);
    // Newest first: twice was created last, then come gear2 and gear. Five joints less the
    // prismatic joint and three gears leave the revolute joint alone.
    EXPECT_EQ(recorder.joints, (std::vector<pvJoint*>{twice, gear2, gear}));
    EXPECT_EQ(world->GetJointCount(), 1);
    EXPECT_TRUE(Listed(revolute));
    Run(10);
    world->SetDestructionListener(nullptr);
}

}  // namespace
