// The fixed rules for bad arguments to the public API: numbers that are not finite, coordinates
// beyond pv_maxCoordinate, negative values where none is meaningful, values that are no body
// type. Definitions holding them are refused (null); setters given them do nothing.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <vector>

#include "dynamics/pvWorldCheck.h"
#include "pivex.h"

namespace {

// A NaN compares unequal even to itself. The checks that a value is unchanged use this: if a
// setter did store the NaN, comparing the stored value with the earlier one would fail.
const float32 kNaN = std::numeric_limits<float32>::quiet_NaN();
const float32 kInf = std::numeric_limits<float32>::infinity();

// Compares raw bytes, so 0.0 and -0.0 count as different and two identical NaN patterns count as
// equal, unlike ==. Padding bytes would be compared too, so use it for types made of plain floats
// without gaps.
bool SameBits(const void* a, const void* b, size_t size) { return std::memcmp(a, b, size) == 0; }

// Everything a setter could change on a body, to compare before and after.
struct BodyState {
    // Reads through the body's public getters, so it sees what a caller sees. Accumulated force
    // and torque are not among the values taken: a call that adds to them can show up only through
    // a captured value such as the awake flag.
    explicit BodyState(const pvBody* b)
        : xf(b->GetTransform()),
          center(b->GetWorldCenter()),
          v(b->GetLinearVelocity()),
          w(b->GetAngularVelocity()),
          mass(b->GetMass()),
          inertia(b->GetInertia()),
          linearDamping(b->GetLinearDamping()),
          angularDamping(b->GetAngularDamping()),
          gravityScale(b->GetGravityScale()),
          type(b->GetType()),
          awake(b->IsAwake()) {}
    // Vectors and the transform are compared bit for bit, the single floats with ==. A NaN in one
    // of those floats therefore makes a state differ even from an exact copy of itself, so a
    // stored NaN makes the comparison fail.
    bool operator==(const BodyState& o) const {
        return SameBits(&xf, &o.xf, sizeof(xf)) && SameBits(&center, &o.center, sizeof(center)) &&
               SameBits(&v, &o.v, sizeof(v)) && w == o.w && mass == o.mass && inertia == o.inertia &&
               linearDamping == o.linearDamping && angularDamping == o.angularDamping &&
               gravityScale == o.gravityScale && type == o.type && awake == o.awake;
    }
    pvTransform xf;
    pvVec2 center, v;
    float32 w, mass, inertia, linearDamping, angularDamping, gravityScale;
    pvBodyType type;
    bool awake;
};

// Gives each test a new world with one sleeping dynamic body at (1, 2). Its box is 1 by 0.5 with
// density 2, so its mass is 1 and its inertia about the centre is 1 x (1 + 0.25) / 12, about
// 0.104. Expected values below depend on these numbers.
class ArgumentRules : public ::testing::Test {
  protected:
    ArgumentRules() : world(pvVec2(0.0f, -10.0f)) {
        pvBodyDef def;
        def.type = pv_dynamicBody;
        def.position.Set(1.0f, 2.0f);
        def.angularVelocity = 0.5f;
        def.linearDamping = 0.1f;
        body = world.CreateBody(&def);
        pvPolygonShape box;
        box.SetAsBox(0.5f, 0.25f);
        body->CreateFixture(&box, 2.0f);
        // Sleeping clears the velocities, so the 0.5 rad/s from the definition is gone when a test
        // begins. It also makes the awake flag a witness: an accepted change that wakes the body
        // makes BodyState differ, even if the numbers stay equal.
        body->SetAwake(false);
    }

    pvWorld world;
    pvBody* body;
};

}  // namespace

TEST_F(ArgumentRules, BodyDefinitionsWithBadValuesAreRefused) {
    struct Case {
        const char* name;
        std::function<void(pvBodyDef*)> spoil;
    } cases[] = {
        {"NaN position", [](pvBodyDef* d) { d->position.Set(kNaN, 0.0f); }},
        {"infinite position", [](pvBodyDef* d) { d->position.Set(0.0f, -kInf); }},
        {"position beyond the largest coordinate", [](pvBodyDef* d) { d->position.Set(2.0f * pv_maxCoordinate, 0.0f); }},
        {"infinite angle", [](pvBodyDef* d) { d->angle = kInf; }},
        {"NaN linear velocity", [](pvBodyDef* d) { d->linearVelocity.Set(0.0f, kNaN); }},
        {"infinite angular velocity", [](pvBodyDef* d) { d->angularVelocity = -kInf; }},
        {"negative linear damping", [](pvBodyDef* d) { d->linearDamping = -0.5f; }},
        {"NaN angular damping", [](pvBodyDef* d) { d->angularDamping = kNaN; }},
        {"infinite gravity scale", [](pvBodyDef* d) { d->gravityScale = kInf; }},
        {"no body type", [](pvBodyDef* d) { d->type = static_cast<pvBodyType>(3); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pvBodyDef def;
        def.type = pv_dynamicBody;
        c.spoil(&def);
        const int32 before = world.GetBodyCount();
        EXPECT_EQ(world.CreateBody(&def), nullptr);
        EXPECT_EQ(world.GetBodyCount(), before);
    }
    EXPECT_EQ(world.CreateBody(nullptr), nullptr);
    pvBodyDef edge;
    edge.position.Set(-pv_maxCoordinate, pv_maxCoordinate);
    EXPECT_NE(world.CreateBody(&edge), nullptr) << "the largest coordinate itself is accepted";
}

// Polygons whose hull keeps an edge too short to normalise (repeated or nearly repeated points)
// have normals of about zero length: ray casts reported them and collisions divided by them.
TEST_F(ArgumentRules, PolygonsWithAnEdgeTooShortForANormalAreRefused) {
    // In the first case the edge from (-1e-8, 1e-8) to (0, 0) is about 1.4e-8 long, too short to
    // divide by for a unit normal. The flat case has no area, yet its points lie at least 1 apart,
    // so its normals exist and it is accepted even with density 1.
    struct Case {
        const char* name;
        std::vector<pvVec2> points;
        bool accepted;
    } cases[] = {
        {"nearly repeated corner",
         {pvVec2(0.0f, 0.0f), pvVec2(1.0f, 0.0f), pvVec2(1.0f, 1.0f), pvVec2(0.0f, 1.0f), pvVec2(-1e-8f, 1e-8f)},
         false},
        {"one point three times", {pvVec2(2.0f, 2.0f), pvVec2(2.0f, 2.0f), pvVec2(2.0f, 2.0f)}, false},
        {"flat but with long edges", {pvVec2(0.0f, 0.0f), pvVec2(1.0f, 0.0f), pvVec2(2.0f, 0.0f)}, true},
        {"square", {pvVec2(0.0f, 0.0f), pvVec2(1.0f, 0.0f), pvVec2(1.0f, 1.0f), pvVec2(0.0f, 1.0f)}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pvPolygonShape polygon;
        polygon.Set(c.points.data(), static_cast<int32>(c.points.size()));
        // The polygon is judged here and not at Set, whose outcome is not looked at. An accepted
        // polygon stays on the shared body, so the body gains fixtures during the loop.
        EXPECT_EQ(body->CreateFixture(&polygon, 1.0f) != nullptr, c.accepted);
    }
}

// A static body never moves, so a definition's velocities do not make it.
TEST_F(ArgumentRules, StaticBodyDefinitionStartsAtRest) {
    // The type stays at its default, static. The velocities are finite, so the definition is valid
    // and a body must come back, with the velocities dropped instead of the definition being
    // refused.
    pvBodyDef def;
    def.linearVelocity.Set(3.0f, -4.0f);
    def.angularVelocity = 2.0f;
    pvBody* wall = world.CreateBody(&def);
    ASSERT_NE(wall, nullptr);
    EXPECT_EQ(wall->GetLinearVelocity().x, 0.0f);
    EXPECT_EQ(wall->GetLinearVelocity().y, 0.0f);
    EXPECT_EQ(wall->GetAngularVelocity(), 0.0f);
}

TEST_F(ArgumentRules, BodySettersIgnoreBadValues) {
    struct Case {
        const char* name;
        // Each call passes one bad value, except the impulse that overflows: there both arguments
        // are finite. With a mass of 1 the linear part still fits, but the arm of 1e10 makes the
        // angular part about FLT_MAX x 1e10, which float32 cannot hold.
        std::function<void(pvBody*)> call;
    } cases[] = {
        {"SetTransform to a NaN position", [](pvBody* b) { b->SetTransform(pvVec2(kNaN, 0.0f), 0.0f); }},
        {"SetTransform beyond the largest coordinate", [](pvBody* b) { b->SetTransform(pvVec2(0.0f, 1e19f), 0.0f); }},
        {"SetTransform to an infinite angle", [](pvBody* b) { b->SetTransform(pvVec2(0.0f, 0.0f), kInf); }},
        {"SetLinearVelocity infinite", [](pvBody* b) { b->SetLinearVelocity(pvVec2(kInf, 0.0f)); }},
        {"SetAngularVelocity NaN", [](pvBody* b) { b->SetAngularVelocity(kNaN); }},
        {"ApplyForce infinite", [](pvBody* b) { b->ApplyForce(pvVec2(0.0f, kInf), pvVec2(0.0f, 0.0f)); }},
        {"ApplyForce at a NaN point", [](pvBody* b) { b->ApplyForce(pvVec2(1.0f, 0.0f), pvVec2(kNaN, 0.0f)); }},
        {"ApplyTorque NaN", [](pvBody* b) { b->ApplyTorque(kNaN); }},
        {"ApplyLinearImpulse infinite", [](pvBody* b) { b->ApplyLinearImpulse(pvVec2(-kInf, 0.0f), pvVec2(0.0f, 0.0f)); }},
        {"ApplyLinearImpulse whose velocity overflows",
         [](pvBody* b) { b->ApplyLinearImpulse(pvVec2(FLT_MAX, 0.0f), b->GetWorldCenter() + pvVec2(0.0f, 1e10f)); }},
        {"ApplyAngularImpulse infinite", [](pvBody* b) { b->ApplyAngularImpulse(kInf); }},
        {"SetLinearDamping negative", [](pvBody* b) { b->SetLinearDamping(-1.0f); }},
        {"SetAngularDamping NaN", [](pvBody* b) { b->SetAngularDamping(kNaN); }},
        {"SetGravityScale infinite", [](pvBody* b) { b->SetGravityScale(-kInf); }},
        {"SetType to no body type", [](pvBody* b) { b->SetType(static_cast<pvBodyType>(3)); }},
        {"SetMassData with a NaN mass",
         [](pvBody* b) {
             pvMassData data = {kNaN, pvVec2(0.0f, 0.0f), 1.0f};
             b->SetMassData(&data);
         }},
        {"SetMassData with an infinite inertia",
         [](pvBody* b) {
             pvMassData data = {1.0f, pvVec2(0.0f, 0.0f), kInf};
             b->SetMassData(&data);
         }},
        {"SetMassData with a centre beyond the largest coordinate",
         [](pvBody* b) {
             // 3.0e38 is finite, so a test for finite numbers would let it pass. Its square, 9e76,
             // does not fit in float32, and the inertia about the centre needs mass x |centre|^2.
             pvMassData data = {1.0f, pvVec2(3.0e38f, 0.0f), 1.0f};
             b->SetMassData(&data);
         }},
        {"SetMassData with a NaN centre",
         [](pvBody* b) {
             pvMassData data = {1.0f, pvVec2(kNaN, 0.0f), 1.0f};
             b->SetMassData(&data);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const BodyState before(body);
        c.call(body);
        EXPECT_TRUE(BodyState(body) == before);
        EXPECT_EQ(pvWorldCheck::Check(world), nullptr);
    }
}

// A force whose sum with those already applied would overflow is ignored; the body steps on
// with the finite force it had.
TEST_F(ArgumentRules, ForcesWhoseSumWouldOverflowAreIgnored) {
    world.SetGravity(pvVec2(0.0f, 0.0f));
    // Acting at the centre of mass, the force adds no torque. The first call is accepted; the
    // second would raise the sum to about 6.8e38, beyond FLT_MAX, and must leave the first in
    // place.
    body->ApplyForce(pvVec2(FLT_MAX, 0.0f), body->GetWorldCenter());
    body->ApplyForce(pvVec2(FLT_MAX, 0.0f), body->GetWorldCenter());
    body->ApplyTorque(FLT_MAX);
    body->ApplyTorque(FLT_MAX);
    world.Step(1.0f / 60.0f, 8, 3);
    // With mass 1, FLT_MAX / 60 gives about 5.7e36 before any speed limit, so the result fits. The
    // body began asleep, so a positive x also shows that the accepted force woke it.
    EXPECT_TRUE(body->GetLinearVelocity().IsValid());
    EXPECT_GT(body->GetLinearVelocity().x, 0.0f);
    // With an inverse inertia of about 9.6, FLT_MAX x 9.6 overflows by itself, while 9.6 / 60 x
    // FLT_MAX is about 5.4e37 and fits. The test asks for a finite result and sets no value.
    EXPECT_TRUE(std::isfinite(body->GetAngularVelocity()));
}

// SetMassData with an inertia about the origin at or below mass x |centre|^2 leaves no inertia
// about the centre: the body does not rotate. (It stopped at an assertion before.)
TEST_F(ArgumentRules, MassDataWithoutInertiaAboutTheCentreKeepsTheBodyFromRotating) {
    struct Case {
        const char* name;
        // Inertia about the body origin. With mass 2 and the centre at (1, 0) the part due to the
        // offset is 2 x 1^2 = 2, so the cases leave 0, -0.5, -2 and -5 about the centre.
        float32 I;
    } cases[] = {{"equal to mass x |centre|^2", 2.0f * 1.0f}, {"below it", 1.5f}, {"zero", 0.0f}, {"negative", -3.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pvMassData data = {2.0f, pvVec2(1.0f, 0.0f), c.I};
        body->SetMassData(&data);
        // The mass is taken even though the inertia gives nothing to rotate with: such data is
        // valid input, unlike a NaN or an infinity, which makes SetMassData do nothing.
        EXPECT_EQ(body->GetMass(), 2.0f);
        body->SetAngularVelocity(0.0f);
        body->ApplyAngularImpulse(10.0f);
        EXPECT_EQ(body->GetAngularVelocity(), 0.0f);
    }
}

TEST_F(ArgumentRules, WorldIgnoresBadGravityAndTimeSteps) {
    // One bad component refuses the whole vector. Here y equals the present gravity, so x tells
    // whether the call was taken; in the next call it is y that tells.
    world.SetGravity(pvVec2(kNaN, -10.0f));
    EXPECT_EQ(world.GetGravity().x, 0.0f);
    world.SetGravity(pvVec2(0.0f, kInf));
    EXPECT_EQ(world.GetGravity().y, -10.0f);

    // A sleeping body would stay still in an accepted step too. Awake and under gravity of -10 it
    // would gain velocity, for example +10 in y for a step of -1, so an unchanged state means that
    // the step did nothing.
    body->SetAwake(true);
    struct Case {
        const char* name;
        float32 dt;
    } cases[] = {{"NaN", kNaN}, {"infinite", kInf}, {"minus infinity", -kInf}, {"zero", 0.0f}, {"negative", -1.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const BodyState before(body);
        world.Step(c.dt, 8, 3);
        EXPECT_TRUE(BodyState(body) == before) << "a time step that is not positive and finite moves nothing";
        // A step that returns early must not leave the world marked as being in the middle of a
        // step.
        EXPECT_FALSE(world.IsLocked());
    }
}

TEST_F(ArgumentRules, QueriesWithBadBoundsReportNothing) {
    // Serves both kinds of query with one count; the parameter lists tell the two ReportFixture
    // overloads apart. Both return values ask the world to go on, true for a box query and 1 for a
    // ray at its full length, so further hits would be counted too.
    struct Counter : public pvQueryCallback, public pvRayCastCallback {
        int32 count = 0;
        bool ReportFixture(pvFixture*) override {
            ++count;
            return true;
        }
        float32 ReportFixture(pvFixture*, const pvVec2&, const pvVec2&, float32) override {
            ++count;
            return 1.0f;
        }
    };
    struct Case {
        const char* name;
        pvAABB box;
        // Ends of the ray. In the last two cases the ray is the subject and the box is filled with
        // NaN so that it reports nothing. The ray from -FLT_MAX to FLT_MAX at y = 2 passes through
        // the body, so an accepted cast would be noticed.
        pvVec2 p1, p2;
    } cases[] = {
        {"NaN bound", {pvVec2(kNaN, -10.0f), pvVec2(10.0f, 10.0f)}, pvVec2(kNaN, 2.0f), pvVec2(10.0f, 2.0f)},
        {"NaN upper bound", {pvVec2(-10.0f, -10.0f), pvVec2(10.0f, kNaN)}, pvVec2(-10.0f, 2.0f), pvVec2(kInf, 2.0f)},
        {"segment whose length overflows", {pvVec2(kNaN, kNaN), pvVec2(kNaN, kNaN)}, pvVec2(-FLT_MAX, 2.0f),
         pvVec2(FLT_MAX, 2.0f)},
        {"segment beyond the largest coordinate", {pvVec2(kNaN, kNaN), pvVec2(kNaN, kNaN)}, pvVec2(-1493.88f, -1493.88f),
         pvVec2(3.0e38f, 3.0e38f)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Counter counter;
        world.QueryAABB(&counter, c.box);
        world.RayCast(&counter, c.p1, c.p2);
        EXPECT_EQ(counter.count, 0);
    }
    // Infinite bounds are still a box: the whole plane.
    Counter all;
    pvAABB plane = {pvVec2(-kInf, -kInf), pvVec2(kInf, kInf)};
    world.QueryAABB(&all, plane);
    EXPECT_EQ(all.count, 1);
}

TEST_F(ArgumentRules, JointDefinitionsWithBadValuesAreRefused) {
    pvBodyDef groundDef;
    pvBody* ground = world.CreateBody(&groundDef);
    pvRevoluteJointDef hingeDef;
    // The anchor is the body's own position, and the result must be a valid joint. This proves the
    // definition good, so a case that copies it and changes one field is refused for that field.
    hingeDef.Initialize(ground, body, pvVec2(1.0f, 2.0f));
    pvJoint* hinge = world.CreateJoint(&hingeDef);
    ASSERT_NE(hinge, nullptr);

    struct Case {
        const char* name;
        std::function<pvJoint*()> create;
    } cases[] = {
        {"revolute with a NaN anchor",
         [&] {
             pvRevoluteJointDef d;
             d.Initialize(ground, body, pvVec2(kNaN, 0.0f));
             return world.CreateJoint(&d);
         }},
        {"revolute with a negative motor torque",
         [&] {
             pvRevoluteJointDef d = hingeDef;
             // Nothing here switches the motor on; the torque is checked when the joint is
             // created, not when a motor first uses it.
             d.maxMotorTorque = -1.0f;
             return world.CreateJoint(&d);
         }},
        {"revolute with an infinite limit",
         [&] {
             pvRevoluteJointDef d = hingeDef;
             d.upperAngle = kInf;
             return world.CreateJoint(&d);
         }},
        {"prismatic with a NaN axis",
         [&] {
             pvPrismaticJointDef d;
             d.Initialize(ground, body, pvVec2(0.0f, 0.0f), pvVec2(1.0f, kNaN));
             return world.CreateJoint(&d);
         }},
        {"prismatic with an infinite motor speed",
         [&] {
             pvPrismaticJointDef d;
             d.Initialize(ground, body, pvVec2(0.0f, 0.0f), pvVec2(1.0f, 0.0f));
             d.motorSpeed = kInf;
             return world.CreateJoint(&d);
         }},
        {"distance with a negative length",
         [&] {
             pvDistanceJointDef d;
             d.Initialize(ground, body, pvVec2(0.0f, 0.0f), pvVec2(1.0f, 2.0f));
             // Initialize has derived the length from the anchors, sqrt(1 + 4) or about 2.24. Bad
             // values are written after it so that it cannot overwrite them.
             d.length = -1.0f;
             return world.CreateJoint(&d);
         }},
        {"distance with an infinite frequency",
         [&] {
             pvDistanceJointDef d;
             d.Initialize(ground, body, pvVec2(0.0f, 0.0f), pvVec2(1.0f, 2.0f));
             d.frequencyHz = kInf;
             return world.CreateJoint(&d);
         }},
        {"pulley with ratio 0",
         [&] {
             pvPulleyJointDef d;
             // A pulley keeps lengthA + ratio x lengthB constant. With ratio 0 the length on the
             // side of body B would drop out of that sum.
             d.Initialize(ground, body, pvVec2(0.0f, 5.0f), pvVec2(2.0f, 5.0f), pvVec2(0.0f, 0.0f),
                          pvVec2(1.0f, 2.0f), 0.0f);
             return world.CreateJoint(&d);
         }},
        {"pulley anchor beyond the largest coordinate",
         [&] {
             pvPulleyJointDef d;
             // 5e18 is finite and even its square, 2.5e37, fits in float32. The refusal therefore
             // rests on the coordinate limit and not on an overflow.
             d.Initialize(ground, body, pvVec2(0.0f, 5e18f), pvVec2(2.0f, 5.0f), pvVec2(0.0f, 0.0f),
                          pvVec2(1.0f, 2.0f), 1.0f);
             return world.CreateJoint(&d);
         }},
        {"mouse with a NaN target",
         [&] {
             pvMouseJointDef d;
             d.bodyA = ground;
             d.bodyB = body;
             d.target.Set(kNaN, 0.0f);
             return world.CreateJoint(&d);
         }},
        {"mouse with a negative force",
         [&] {
             pvMouseJointDef d;
             d.bodyA = ground;
             d.bodyB = body;
             d.maxForce = -5.0f;
             return world.CreateJoint(&d);
         }},
        {"wheel with a negative damping ratio",
         [&] {
             pvWheelJointDef d;
             d.Initialize(ground, body, pvVec2(1.0f, 2.0f), pvVec2(0.0f, 1.0f));
             d.dampingRatio = -0.5f;
             return world.CreateJoint(&d);
         }},
        {"weld with a NaN reference angle",
         [&] {
             pvWeldJointDef d;
             d.Initialize(ground, body, pvVec2(1.0f, 2.0f));
             d.referenceAngle = kNaN;
             return world.CreateJoint(&d);
         }},
        {"friction with an infinite torque",
         [&] {
             pvFrictionJointDef d;
             d.Initialize(ground, body, pvVec2(1.0f, 2.0f));
             d.maxTorque = kInf;
             return world.CreateJoint(&d);
         }},
        {"rope with a NaN anchor",
         [&] {
             pvRopeJointDef d;
             d.bodyA = ground;
             d.bodyB = body;
             d.localAnchorA.Set(0.0f, kNaN);
             d.maxLength = 1.0f;
             return world.CreateJoint(&d);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int32 before = world.GetJointCount();
        EXPECT_EQ(c.create(), nullptr);
        EXPECT_EQ(world.GetJointCount(), before);
    }
    EXPECT_EQ(world.CreateJoint(nullptr), nullptr);
}

TEST_F(ArgumentRules, JointSettersIgnoreBadValues) {
    // The seven joints below link the same two bodies and would work against one another in a
    // step. The world is not stepped here, so their setters can be tested side by side.
    pvBodyDef groundDef;
    pvBody* ground = world.CreateBody(&groundDef);

    pvRevoluteJointDef hingeDef;
    hingeDef.Initialize(ground, body, pvVec2(1.0f, 2.0f));
    hingeDef.motorSpeed = 1.0f;
    hingeDef.maxMotorTorque = 2.0f;
    pvRevoluteJoint* hinge = static_cast<pvRevoluteJoint*>(world.CreateJoint(&hingeDef));
    pvPrismaticJointDef sliderDef;
    sliderDef.Initialize(ground, body, pvVec2(0.0f, 0.0f), pvVec2(1.0f, 0.0f));
    sliderDef.maxMotorForce = 3.0f;
    pvPrismaticJoint* slider = static_cast<pvPrismaticJoint*>(world.CreateJoint(&sliderDef));
    pvDistanceJointDef rodDef;
    rodDef.Initialize(ground, body, pvVec2(0.0f, 0.0f), pvVec2(1.0f, 2.0f));
    pvDistanceJoint* rod = static_cast<pvDistanceJoint*>(world.CreateJoint(&rodDef));
    pvMouseJointDef mouseDef;
    mouseDef.bodyA = ground;
    mouseDef.bodyB = body;
    mouseDef.target.Set(1.0f, 2.0f);
    pvMouseJoint* mouse = static_cast<pvMouseJoint*>(world.CreateJoint(&mouseDef));
    pvWheelJointDef wheelDef;
    wheelDef.Initialize(ground, body, pvVec2(1.0f, 2.0f), pvVec2(0.0f, 1.0f));
    pvWheelJoint* wheel = static_cast<pvWheelJoint*>(world.CreateJoint(&wheelDef));
    pvWeldJointDef weldDef;
    weldDef.Initialize(ground, body, pvVec2(1.0f, 2.0f));
    pvWeldJoint* weld = static_cast<pvWeldJoint*>(world.CreateJoint(&weldDef));
    pvFrictionJointDef frictionDef;
    frictionDef.Initialize(ground, body, pvVec2(1.0f, 2.0f));
    frictionDef.maxForce = 4.0f;
    pvFrictionJoint* friction = static_cast<pvFrictionJoint*>(world.CreateJoint(&frictionDef));
    ASSERT_TRUE(hinge && slider && rod && mouse && wheel && weld && friction);

    struct Case {
        const char* name;
        std::function<void()> call;
        // Reads the value that the paired call would change. For the limits one end is read: the
        // upper one for the revolute pair and the lower one, which is the NaN, for the prismatic
        // pair.
        std::function<float32()> value;
    } cases[] = {
        {"revolute SetMotorSpeed NaN", [&] { hinge->SetMotorSpeed(kNaN); }, [&] { return hinge->GetMotorSpeed(); }},
        {"revolute SetMaxMotorTorque negative", [&] { hinge->SetMaxMotorTorque(-1.0f); },
         [&] { return hinge->GetMaxMotorTorque(); }},
        {"revolute SetLimits infinite", [&] { hinge->SetLimits(-kInf, kInf); }, [&] { return hinge->GetUpperLimit(); }},
        {"prismatic SetMotorSpeed infinite", [&] { slider->SetMotorSpeed(kInf); }, [&] { return slider->GetMotorSpeed(); }},
        {"prismatic SetMaxMotorForce NaN", [&] { slider->SetMaxMotorForce(kNaN); },
         [&] { return slider->GetMaxMotorForce(); }},
        {"prismatic SetLimits NaN", [&] { slider->SetLimits(kNaN, 1.0f); }, [&] { return slider->GetLowerLimit(); }},
        {"distance SetLength negative", [&] { rod->SetLength(-2.0f); }, [&] { return rod->GetLength(); }},
        {"distance SetFrequency infinite", [&] { rod->SetFrequency(kInf); }, [&] { return rod->GetFrequency(); }},
        {"distance SetDampingRatio NaN", [&] { rod->SetDampingRatio(kNaN); }, [&] { return rod->GetDampingRatio(); }},
        {"mouse SetTarget NaN", [&] { mouse->SetTarget(pvVec2(kNaN, 0.0f)); }, [&] { return mouse->GetTarget().x; }},
        {"mouse SetMaxForce negative", [&] { mouse->SetMaxForce(-1.0f); }, [&] { return mouse->GetMaxForce(); }},
        {"mouse SetFrequency NaN", [&] { mouse->SetFrequency(kNaN); }, [&] { return mouse->GetFrequency(); }},
        {"wheel SetMotorSpeed NaN", [&] { wheel->SetMotorSpeed(kNaN); }, [&] { return wheel->GetMotorSpeed(); }},
        {"wheel SetMaxMotorTorque infinite", [&] { wheel->SetMaxMotorTorque(kInf); },
         [&] { return wheel->GetMaxMotorTorque(); }},
        {"wheel SetSpringFrequencyHz negative", [&] { wheel->SetSpringFrequencyHz(-2.0f); },
         [&] { return wheel->GetSpringFrequencyHz(); }},
        {"weld SetDampingRatio infinite", [&] { weld->SetDampingRatio(kInf); }, [&] { return weld->GetDampingRatio(); }},
        {"friction SetMaxForce NaN", [&] { friction->SetMaxForce(kNaN); }, [&] { return friction->GetMaxForce(); }},
        {"friction SetMaxTorque negative", [&] { friction->SetMaxTorque(-1.0f); },
         [&] { return friction->GetMaxTorque(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const float32 before = c.value();
        c.call();
        EXPECT_EQ(c.value(), before);
    }
}
