// Bodies: construction from a definition, mass rules, velocity and force
// operations, the sleep switches and the fixture list.
#include <gtest/gtest.h>

#include <cfloat>

#include <cmath>
#include <limits>

#include "collision/shapes/pvChainShape.h"
#include "collision/shapes/pvCircleShape.h"
#include "collision/shapes/pvEdgeShape.h"
#include "collision/shapes/pvPolygonShape.h"
#include "dynamics/contacts/pvContact.h"
#include "dynamics/pvBody.h"
#include "dynamics/pvFixture.h"
#include "dynamics/pvWorld.h"

namespace {

pvBody* MakeBody(pvWorld* world, pvBodyType type, const pvVec2& position = pvVec2(0.0f, 0.0f), float32 angle = 0.0f) {
    pvBodyDef bd;
    bd.type = type;
    bd.position = position;
    bd.angle = angle;
    return world->CreateBody(&bd);
}

// The inverse mass and inverse inertia, observed through unit impulses at the centre of mass.
void ObserveInverseMass(pvBody* body, float32* invMass, float32* invI) {
    // Needs a dynamic body, since others ignore impulses. A unit impulse changes the velocity by
    // the inverse mass: a body of mass 4 gains 0.25. The results are differences from the starting
    // velocities, so the start need not be at rest.
    pvVec2 v0 = body->GetLinearVelocity();
    float32 w0 = body->GetAngularVelocity();
    // Aimed at the centre of mass, the impulse has no arm and causes no spin, so the change in
    // angular velocity comes from the angular impulse alone.
    body->ApplyLinearImpulse(pvVec2(1.0f, 0.0f), body->GetWorldCenter());
    body->ApplyAngularImpulse(1.0f);
    *invMass = body->GetLinearVelocity().x - v0.x;
    *invI = body->GetAngularVelocity() - w0;
    // Puts the velocities back, but a sleeping body has been woken and stays awake.
    body->SetLinearVelocity(v0);
    body->SetAngularVelocity(w0);
}

}  // namespace

TEST(BodyDef, DefaultsMatchTheDocumentedValues) {
    pvBodyDef bd;
    EXPECT_EQ(bd.type, pv_staticBody);
    EXPECT_EQ(bd.position, pvVec2(0.0f, 0.0f));
    EXPECT_EQ(bd.angle, 0.0f);
    EXPECT_EQ(bd.linearVelocity, pvVec2(0.0f, 0.0f));
    EXPECT_EQ(bd.angularVelocity, 0.0f);
    EXPECT_EQ(bd.linearDamping, 0.0f);
    EXPECT_EQ(bd.angularDamping, 0.0f);
    EXPECT_TRUE(bd.allowSleep);
    EXPECT_TRUE(bd.awake);
    EXPECT_FALSE(bd.fixedRotation);
    EXPECT_FALSE(bd.bullet);
    EXPECT_TRUE(bd.active);
    EXPECT_EQ(bd.userData, nullptr);
    EXPECT_EQ(bd.gravityScale, 1.0f);

    pvFixtureDef fd;
    EXPECT_EQ(fd.shape, nullptr);
    EXPECT_EQ(fd.userData, nullptr);
    // Tests further down rely on this friction when they create a fixture from a shape and a
    // density, which leaves the material at its defaults.
    EXPECT_EQ(fd.friction, 0.2f);
    EXPECT_EQ(fd.restitution, 0.0f);
    EXPECT_EQ(fd.density, 0.0f);
    EXPECT_FALSE(fd.isSensor);
    EXPECT_EQ(fd.filter.categoryBits, 0x0001);
    // All 16 category bits are set and the group is 0, so by default fixtures are not kept from
    // colliding with one another by their filters.
    EXPECT_EQ(fd.filter.maskBits, 0xFFFF);
    EXPECT_EQ(fd.filter.groupIndex, 0);
}

// Gives the fields values other than their defaults, so a field that the constructor forgot would
// show.
TEST(Body, ConstructionCopiesTheDefinition) {
    pvWorld world(pvVec2(0.0f, -10.0f));
    int tag = 0;
    pvBodyDef bd;
    bd.type = pv_dynamicBody;
    bd.position.Set(1.0f, 2.0f);
    bd.angle = 0.5f;
    bd.linearVelocity.Set(3.0f, -4.0f);
    bd.angularVelocity = 0.25f;
    bd.linearDamping = 0.1f;
    bd.angularDamping = 0.2f;
    bd.allowSleep = false;
    // A body may start asleep although sleeping is not allowed, and it keeps its velocities while
    // doing so. This differs from the setters: SetAwake(false) clears the velocities and
    // SetSleepingAllowed(false) wakes the body.
    bd.awake = false;
    bd.fixedRotation = true;
    bd.bullet = true;
    bd.active = false;
    bd.userData = &tag;
    bd.gravityScale = -2.0f;
    pvBody* b = world.CreateBody(&bd);

    EXPECT_EQ(b->GetType(), pv_dynamicBody);
    EXPECT_EQ(b->GetPosition(), pvVec2(1.0f, 2.0f));
    EXPECT_EQ(b->GetAngle(), 0.5f);
    EXPECT_EQ(b->GetWorldCenter(), pvVec2(1.0f, 2.0f));
    EXPECT_EQ(b->GetLocalCenter(), pvVec2(0.0f, 0.0f));
    EXPECT_EQ(b->GetTransform().q.s, pvRot(0.5f).s);
    EXPECT_EQ(b->GetLinearVelocity(), pvVec2(3.0f, -4.0f));
    EXPECT_EQ(b->GetAngularVelocity(), 0.25f);
    EXPECT_EQ(b->GetLinearDamping(), 0.1f);
    EXPECT_EQ(b->GetAngularDamping(), 0.2f);
    EXPECT_FALSE(b->IsSleepingAllowed());
    EXPECT_FALSE(b->IsAwake());
    EXPECT_TRUE(b->IsFixedRotation());
    EXPECT_TRUE(b->IsBullet());
    EXPECT_FALSE(b->IsActive());
    EXPECT_EQ(b->GetUserData(), &tag);
    EXPECT_EQ(b->GetGravityScale(), -2.0f);
    EXPECT_EQ(b->GetWorld(), &world);
    EXPECT_EQ(b->GetFixtureList(), nullptr);
    EXPECT_EQ(b->GetJointList(), nullptr);
    EXPECT_EQ(b->GetContactList(), nullptr);
}

TEST(Body, MassFollowsTheBodyTypeAndFixtures) {
    pvPolygonShape box;
    box.SetAsBox(1.0f, 1.0f);
    pvPolygonShape offsetBox;
    offsetBox.SetAsBox(1.0f, 1.0f, pvVec2(2.0f, 0.0f), 0.0f);
    pvCircleShape circle;
    circle.m_radius = 0.5f;
    pvEdgeShape edge;
    edge.Set(pvVec2(-1.0f, 0.0f), pvVec2(1.0f, 0.0f));

    struct Case {
        const char* name;
        pvBodyType type;
        const pvShape* shape;  // may be null: no fixture
        float32 density;
        bool fixedRotation;
        // A dynamic body without mass of its own is given mass 1, so its inverse mass is defined.
        // Static and kinematic bodies have 0 for both values, which makes them immovable by
        // forces.
        float32 mass, invMass;
        pvVec2 center;
        // The 2 x 2 box of density 1 has mass 4 and inertia 4 x (4 + 4) / 12 = 8/3 about its
        // centre. Moved to (2, 0) it gains 4 x 2^2 = 16 about the origin. With fixed rotation the
        // part about the centre is dropped and 16 remains.
        float32 inertiaAboutOrigin;
        // This is about the centre of mass, so moving the box leaves it at 3/8. Zero stands for a
        // body that cannot rotate.
        float32 invI;
    } cases[] = {
        {"dynamic without fixtures", pv_dynamicBody, nullptr, 0.0f, false, 1.0f, 1.0f, pvVec2(0, 0), 0.0f, 0.0f},
        {"dynamic with a density-0 box", pv_dynamicBody, &box, 0.0f, false, 1.0f, 1.0f, pvVec2(0, 0), 0.0f, 0.0f},
        {"dynamic with an edge (no area)", pv_dynamicBody, &edge, 1.0f, false, 1.0f, 1.0f, pvVec2(0, 0), 0.0f, 0.0f},
        {"dynamic unit box", pv_dynamicBody, &box, 1.0f, false, 4.0f, 0.25f, pvVec2(0, 0), 8.0f / 3.0f,
         3.0f / 8.0f},
        {"dynamic offset box", pv_dynamicBody, &offsetBox, 1.0f, false, 4.0f, 0.25f, pvVec2(2, 0),
         8.0f / 3.0f + 16.0f, 3.0f / 8.0f},
        {"fixed-rotation offset box", pv_dynamicBody, &offsetBox, 1.0f, true, 4.0f, 0.25f, pvVec2(2, 0), 16.0f,
         0.0f},
        {"dynamic circle of density 2", pv_dynamicBody, &circle, 2.0f, false, 2.0f * pv_pi * 0.25f,
         1.0f / (2.0f * pv_pi * 0.25f), pvVec2(0, 0), 2.0f * pv_pi * 0.25f * 0.125f,
         1.0f / (2.0f * pv_pi * 0.25f * 0.125f)},
        {"static box", pv_staticBody, &box, 1.0f, false, 0.0f, 0.0f, pvVec2(0, 0), 0.0f, 0.0f},
        {"kinematic box", pv_kinematicBody, &box, 1.0f, false, 0.0f, 0.0f, pvVec2(0, 0), 0.0f, 0.0f},
    };

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pvWorld world(pvVec2(0.0f, 0.0f));
        pvBodyDef bd;
        bd.type = c.type;
        bd.fixedRotation = c.fixedRotation;
        // Away from the world origin, local and world centres differ, so mixing them up would fail
        // the checks.
        bd.position.Set(1.0f, -1.0f);
        pvBody* b = world.CreateBody(&bd);
        if (c.shape) b->CreateFixture(c.shape, c.density);

        EXPECT_FLOAT_EQ(b->GetMass(), c.mass);
        EXPECT_FLOAT_EQ(b->GetLocalCenter().x, c.center.x);
        EXPECT_FLOAT_EQ(b->GetLocalCenter().y, c.center.y);
        EXPECT_NEAR(b->GetInertia(), c.inertiaAboutOrigin, 1e-4f);
        pvMassData md;
        b->GetMassData(&md);
        EXPECT_EQ(md.mass, b->GetMass());
        EXPECT_EQ(md.center, b->GetLocalCenter());
        EXPECT_EQ(md.I, b->GetInertia());
        // The transform and the sweep agree: the world centre is the transformed local centre.
        pvVec2 worldCenter = b->GetWorldPoint(b->GetLocalCenter());
        EXPECT_FLOAT_EQ(b->GetWorldCenter().x, worldCenter.x);
        EXPECT_FLOAT_EQ(b->GetWorldCenter().y, worldCenter.y);

        if (c.type == pv_dynamicBody) {
            float32 invMass, invI;
            ObserveInverseMass(b, &invMass, &invI);
            EXPECT_FLOAT_EQ(invMass, c.invMass);
            EXPECT_NEAR(invI, c.invI, 1e-5f);
        }
    }
}

TEST(Body, DensityZeroFixtureDoesNotResetCustomMass) {
    pvWorld world(pvVec2(0.0f, 0.0f));
    pvBody* b = MakeBody(&world, pv_dynamicBody);
    pvMassData custom;
    custom.mass = 7.0f;
    custom.center.Set(0.5f, 0.0f);
    // Inertia is given about the body origin, so 10 - 7 x 0.5^2 = 8.25 is left about the centre.
    custom.I = 10.0f;
    b->SetMassData(&custom);

    pvCircleShape circle;
    circle.m_radius = 1.0f;
    // Density 0 adds no mass, so the body's mass is not worked out again, which would replace the
    // custom values by those of the fixtures.
    b->CreateFixture(&circle, 0.0f);
    EXPECT_EQ(b->GetMass(), 7.0f);
    EXPECT_EQ(b->GetLocalCenter(), pvVec2(0.5f, 0.0f));

    // A fixture with density resets the mass from all fixtures.
    b->CreateFixture(&circle, 1.0f);
    // This is pi x 1^2 x density 1. The custom mass is discarded, not added to, and the centre
    // returns to that of the circles.
    EXPECT_FLOAT_EQ(b->GetMass(), pv_pi);
    EXPECT_EQ(b->GetLocalCenter(), pvVec2(0.0f, 0.0f));
}

TEST(Body, SetMassDataRules) {
    struct Case {
        const char* name;
        pvBodyType type;
        bool fixedRotation;
        float32 mass, I;
        pvVec2 center;
        // The regular case has 10 about the origin and mass 2 at distance 1, so 10 - 2 = 8 is left
        // about the centre and the inverse is 1/8. A mass that is replaced by 1 does not discard
        // the inertia: the negative case keeps 2, hence 0.5.
        float32 expectMass, expectInvMass, expectInvI;
        pvVec2 expectCenter;
    } cases[] = {
        {"regular", pv_dynamicBody, false, 2.0f, 10.0f, pvVec2(1, 0), 2.0f, 0.5f, 1.0f / 8.0f, pvVec2(1, 0)},
        {"zero mass becomes 1", pv_dynamicBody, false, 0.0f, 0.0f, pvVec2(0, 0), 1.0f, 1.0f, 0.0f, pvVec2(0, 0)},
        {"negative mass becomes 1", pv_dynamicBody, false, -3.0f, 2.0f, pvVec2(0, 0), 1.0f, 1.0f, 0.5f,
         pvVec2(0, 0)},
        {"fixed rotation keeps zero inertia", pv_dynamicBody, true, 2.0f, 10.0f, pvVec2(0, 0), 2.0f, 0.5f, 0.0f,
         pvVec2(0, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pvWorld world(pvVec2(0.0f, 0.0f));
        pvBodyDef bd;
        bd.type = c.type;
        bd.fixedRotation = c.fixedRotation;
        pvBody* b = world.CreateBody(&bd);
        pvMassData md;
        md.mass = c.mass;
        md.I = c.I;
        md.center = c.center;
        b->SetMassData(&md);
        EXPECT_FLOAT_EQ(b->GetMass(), c.expectMass);
        EXPECT_EQ(b->GetLocalCenter(), c.expectCenter);
        float32 invMass, invI;
        ObserveInverseMass(b, &invMass, &invI);
        EXPECT_FLOAT_EQ(invMass, c.expectInvMass);
        EXPECT_FLOAT_EQ(invI, c.expectInvI);
    }

    // A static or kinematic body ignores it.
    pvWorld world(pvVec2(0.0f, 0.0f));
    for (pvBodyType type : {pv_staticBody, pv_kinematicBody}) {
        pvBody* b = MakeBody(&world, type);
        pvMassData md;
        md.mass = 5.0f;
        md.I = 1.0f;
        md.center.Set(1.0f, 1.0f);
        b->SetMassData(&md);
        EXPECT_EQ(b->GetMass(), 0.0f);
        EXPECT_EQ(b->GetLocalCenter(), pvVec2(0.0f, 0.0f));
    }
}

TEST(Body, ResetMassDataKeepsTheOriginVelocityOfASpinningBody) {
    pvWorld world(pvVec2(0.0f, 0.0f));
    pvBodyDef bd;
    bd.type = pv_dynamicBody;
    bd.position.Set(3.0f, 1.0f);
    bd.angle = 0.3f;
    bd.linearVelocity.Set(1.0f, 2.0f);
    bd.angularVelocity = 2.0f;
    pvBody* b = world.CreateBody(&bd);
    // The linear velocity of a body is that of its centre of mass. There is no fixture yet, so the
    // centre is the origin and this is the (1, 2) of the definition.
    pvVec2 originVelocity = b->GetLinearVelocityFromWorldPoint(b->GetPosition());

    // The centre of mass moves away from the origin.
    pvPolygonShape offsetBox;
    offsetBox.SetAsBox(0.5f, 0.5f, pvVec2(2.0f, 1.0f), 0.0f);
    // The density makes this call recompute the mass data, which moves the centre to (2, 1) in
    // body coordinates. If the linear velocity were left as it was, the origin would appear to
    // change speed.
    b->CreateFixture(&offsetBox, 1.0f);
    ASSERT_NE(b->GetLocalCenter(), pvVec2(0.0f, 0.0f));

    pvVec2 after = b->GetLinearVelocityFromWorldPoint(b->GetPosition());
    EXPECT_NEAR(after.x, originVelocity.x, 1e-5f);
    EXPECT_NEAR(after.y, originVelocity.y, 1e-5f);
    EXPECT_EQ(b->GetAngularVelocity(), 2.0f);
    // The centre of mass itself now moves faster.
    pvVec2 delta = b->GetWorldCenter() - b->GetPosition();
    // A spin w adds (-w x delta.y, w x delta.x) at the offset delta. Turned by 0.3 rad, (2, 1)
    // becomes about (1.615, 1.546), so the centre moves at about (-2.09, 5.23).
    EXPECT_NEAR(b->GetLinearVelocity().x, 1.0f - 2.0f * delta.y, 1e-5f);
    EXPECT_NEAR(b->GetLinearVelocity().y, 2.0f + 2.0f * delta.x, 1e-5f);
}

TEST(Body, ForcesAndImpulsesReachOnlyDynamicBodies) {
    struct Case {
        const char* name;
        pvBodyType type;
        bool moves;
    } cases[] = {
        {"static", pv_staticBody, false},
        {"kinematic", pv_kinematicBody, false},
        {"dynamic", pv_dynamicBody, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pvWorld world(pvVec2(0.0f, 0.0f));
        pvBodyDef bd;
        bd.type = c.type;
        bd.awake = false;
        pvBody* b = world.CreateBody(&bd);
        pvCircleShape circle;
        circle.m_radius = 1.0f;
        b->CreateFixture(&circle, 1.0f);

        // A force is stored until the next step, and no step follows, so neither this call nor the
        // torque appears in the velocities expected below.
        b->ApplyForce(pvVec2(1.0f, 0.0f), pvVec2(0.0f, 1.0f));
        b->ApplyTorque(1.0f);
        b->ApplyLinearImpulse(pvVec2(0.0f, 1.0f), pvVec2(1.0f, 0.0f));
        b->ApplyAngularImpulse(1.0f);
        EXPECT_EQ(b->IsAwake(), c.moves);
        if (c.moves) {
            float32 mass = pv_pi;
            float32 I = 0.5f * mass;
            EXPECT_FLOAT_EQ(b->GetLinearVelocity().y, 1.0f / mass);
            // The impulse at (1, 0) adds cross((1, 0), (0, 1)) / I; the angular impulse adds 1 / I.
            EXPECT_FLOAT_EQ(b->GetAngularVelocity(), 2.0f / I);
        } else {
            EXPECT_EQ(b->GetLinearVelocity(), pvVec2(0.0f, 0.0f));
            EXPECT_EQ(b->GetAngularVelocity(), 0.0f);
        }
    }
}

TEST(Body, VelocitySettersWakeOnlyForNonZeroValuesAndStaticBodiesIgnoreThem) {
    pvWorld world(pvVec2(0.0f, 0.0f));
    pvBodyDef bd;
    bd.awake = false;

    bd.type = pv_staticBody;
    pvBody* ground = world.CreateBody(&bd);
    ground->SetLinearVelocity(pvVec2(1.0f, 0.0f));
    ground->SetAngularVelocity(1.0f);
    EXPECT_EQ(ground->GetLinearVelocity(), pvVec2(0.0f, 0.0f));
    EXPECT_EQ(ground->GetAngularVelocity(), 0.0f);

    bd.type = pv_kinematicBody;
    pvBody* mover = world.CreateBody(&bd);
    // Setting zero is no reason to wake; otherwise code that sets a resting body's velocity at
    // each frame would keep it from sleeping.
    mover->SetLinearVelocity(pvVec2(0.0f, 0.0f));
    mover->SetAngularVelocity(0.0f);
    EXPECT_FALSE(mover->IsAwake());
    // A negative value must wake the body too, which rules out a check for values above zero.
    mover->SetAngularVelocity(-1.0f);
    EXPECT_TRUE(mover->IsAwake());
    EXPECT_EQ(mover->GetAngularVelocity(), -1.0f);
    // Puts the body back to sleep so that the linear setter is tested by itself; this also clears
    // the spin.
    mover->SetAwake(false);
    mover->SetLinearVelocity(pvVec2(0.0f, 2.0f));
    EXPECT_TRUE(mover->IsAwake());
}

TEST(Body, SleepSwitches) {
    pvWorld world(pvVec2(0.0f, 0.0f));
    pvBody* b = MakeBody(&world, pv_dynamicBody);
    b->SetLinearVelocity(pvVec2(1.0f, 1.0f));
    b->SetAngularVelocity(1.0f);
    b->ApplyForce(pvVec2(1.0f, 0.0f), pvVec2(0.0f, 0.0f));

    b->SetAwake(false);
    EXPECT_FALSE(b->IsAwake());
    EXPECT_EQ(b->GetLinearVelocity(), pvVec2(0.0f, 0.0f));
    EXPECT_EQ(b->GetAngularVelocity(), 0.0f);

    // Allowing sleep wakes nobody; forbidding it wakes the body.
    b->SetSleepingAllowed(true);
    EXPECT_FALSE(b->IsAwake());
    b->SetSleepingAllowed(false);
    EXPECT_FALSE(b->IsSleepingAllowed());
    EXPECT_TRUE(b->IsAwake());
}

TEST(Body, FixedRotationResetsTheInertia) {
    pvWorld world(pvVec2(0.0f, 0.0f));
    pvBody* b = MakeBody(&world, pv_dynamicBody);
    pvPolygonShape box;
    box.SetAsBox(1.0f, 1.0f);
    b->CreateFixture(&box, 1.0f);
    float32 invMass, invI;

    b->SetFixedRotation(true);
    ObserveInverseMass(b, &invMass, &invI);
    EXPECT_EQ(invI, 0.0f);
    // The box is centred on the body origin, so no m x d^2 part remains and the inertia about the
    // origin is 0 as well. With an offset box it would not be.
    EXPECT_EQ(b->GetInertia(), 0.0f);

    b->SetFixedRotation(false);
    ObserveInverseMass(b, &invMass, &invI);
    // Switching back works the inertia out again from the fixture: 8/3 for the 2 x 2 box.
    EXPECT_FLOAT_EQ(invI, 3.0f / 8.0f);
}

TEST(Body, SetTransformMovesOriginAndCentreTogether) {
    pvWorld world(pvVec2(0.0f, 0.0f));
    pvBody* b = MakeBody(&world, pv_dynamicBody);
    pvPolygonShape offsetBox;
    offsetBox.SetAsBox(0.5f, 0.5f, pvVec2(1.0f, 0.0f), 0.0f);
    pvFixture* f = b->CreateFixture(&offsetBox, 1.0f);

    // A quarter turn takes the local centre (1, 0) to (0, 1), so the world centre is (5, 1). The
    // position and angle are stored as given and compared exactly; the centre goes through a sine
    // and cosine and needs a tolerance.
    b->SetTransform(pvVec2(5.0f, 0.0f), 0.5f * pv_pi);
    EXPECT_EQ(b->GetPosition(), pvVec2(5.0f, 0.0f));
    EXPECT_EQ(b->GetAngle(), 0.5f * pv_pi);
    EXPECT_NEAR(b->GetWorldCenter().x, 5.0f, 1e-6f);
    EXPECT_NEAR(b->GetWorldCenter().y, 1.0f, 1e-6f);
    // The proxy box is the current box, not a swept one.
    const pvAABB& aabb = f->GetAABB(0);
    // The turned box is centred at (5, 1) and reaches 0.5 each way, plus the polygon radius. A box
    // swept from the old place would begin near x = 0.5.
    EXPECT_NEAR(aabb.lowerBound.x, 4.5f - pv_polygonRadius, 1e-5f);
    EXPECT_NEAR(aabb.upperBound.y, 1.5f + pv_polygonRadius, 1e-5f);
}

TEST(Body, FixturesAreListedNewestFirstAndDestroyResetsMass) {
    pvWorld world(pvVec2(0.0f, 0.0f));
    pvBody* b = MakeBody(&world, pv_dynamicBody);
    pvCircleShape circle;
    circle.m_radius = 1.0f;
    // Different densities give masses of pi, 2 pi and 3 pi, so the total tells which fixtures are
    // still counted.
    pvFixture* f1 = b->CreateFixture(&circle, 1.0f);
    pvFixture* f2 = b->CreateFixture(&circle, 2.0f);
    pvFixture* f3 = b->CreateFixture(&circle, 3.0f);
    EXPECT_EQ(b->GetFixtureList(), f3);
    EXPECT_EQ(f3->GetNext(), f2);
    EXPECT_EQ(f2->GetNext(), f1);
    EXPECT_EQ(f1->GetNext(), nullptr);
    EXPECT_FLOAT_EQ(b->GetMass(), 6.0f * pv_pi);
    EXPECT_EQ(world.GetProxyCount(), 3);

    // Removes the middle fixture, so the link from f3 must be joined to f1. The pointer f2 is
    // dangling from here on.
    b->DestroyFixture(f2);
    EXPECT_EQ(b->GetFixtureList(), f3);
    EXPECT_EQ(f3->GetNext(), f1);
    EXPECT_FLOAT_EQ(b->GetMass(), 4.0f * pv_pi);
    EXPECT_EQ(world.GetProxyCount(), 2);

    b->DestroyFixture(f3);
    b->DestroyFixture(f1);
    EXPECT_EQ(b->GetFixtureList(), nullptr);
    EXPECT_EQ(b->GetMass(), 1.0f);
    EXPECT_EQ(world.GetProxyCount(), 0);
}

// Guards against freeing a fixture that its own body still lists.
TEST(Body, DestroyFixtureOfAnotherBodyIsRefused) {
    pvWorld world(pvVec2(0.0f, 0.0f));
    pvBody* a = MakeBody(&world, pv_dynamicBody);
    pvBody* b = MakeBody(&world, pv_dynamicBody, pvVec2(10.0f, 0.0f));
    pvCircleShape circle;
    circle.m_radius = 1.0f;
    a->CreateFixture(&circle, 1.0f);
    pvFixture* fb = b->CreateFixture(&circle, 1.0f);

    // The refusal must leave both bodies as they were: lists, proxies and mass are checked below.
    // The null call is ignored in the same way.
    a->DestroyFixture(fb);
    a->DestroyFixture(nullptr);
    EXPECT_EQ(b->GetFixtureList(), fb);
    EXPECT_EQ(fb->GetBody(), b);
    EXPECT_NE(a->GetFixtureList(), nullptr);
    EXPECT_EQ(world.GetProxyCount(), 2);
    EXPECT_FLOAT_EQ(b->GetMass(), pv_pi);

    b->DestroyFixture(fb);
    EXPECT_EQ(b->GetFixtureList(), nullptr);
    EXPECT_EQ(world.GetProxyCount(), 1);
}

// A fixture without a shape used to be dereferenced; it is refused.
TEST(Body, CreateFixtureWithoutAShapeIsRefused) {
    pvWorld world(pvVec2(0.0f, 0.0f));
    pvBody* a = MakeBody(&world, pv_dynamicBody);
    pvFixtureDef fd;
    // The shape in a default definition is null, so both overloads meet the same missing shape.
    EXPECT_EQ(a->CreateFixture(&fd), nullptr);
    EXPECT_EQ(a->CreateFixture(nullptr, 1.0f), nullptr);
    EXPECT_EQ(a->GetFixtureList(), nullptr);
    EXPECT_EQ(world.GetProxyCount(), 0);
}

// Negative friction made the mixed friction the square root of a negative number (NaN after
// one step); a zero-length edge let a box fall through; a polygon near 1e18 had a NaN centroid.
TEST(Body, CreateFixtureRefusesShapesAndMaterialsItCannotSimulate) {
    const float32 nan = std::numeric_limits<float32>::quiet_NaN();
    const float32 inf = std::numeric_limits<float32>::infinity();
    pvCircleShape circle;
    circle.m_radius = 0.5f;
    pvCircleShape negativeCircle;
    negativeCircle.m_radius = -0.5f;
    pvCircleShape hugeCircle;
    // The mass needs the radius squared, and 1e40 is beyond the float32 maximum of about 3.4e38.
    hugeCircle.m_radius = 1e20f;
    pvEdgeShape pointEdge;
    pointEdge.Set(pvVec2(1.0f, 2.0f), pvVec2(1.0f, 2.0f));
    pvEdgeShape nanEdge;
    nanEdge.Set(pvVec2(0.0f, 0.0f), pvVec2(nan, 1.0f));
    pvPolygonShape farPolygon;
    // The area, 0.5 x 5e17 x 5e17 = 1.25e35, still fits. The centroid weights it with coordinates
    // near 1e18, which gives about 1e53 and overflows.
    const pvVec2 far[] = {pvVec2(1e18f, 1e18f), pvVec2(1.5e18f, 1e18f), pvVec2(1e18f, 1.5e18f)};
    farPolygon.Set(far, 3);
    pvPolygonShape unsetPolygon;
    pvChainShape repeating;
    const pvVec2 path[] = {pvVec2(0.0f, 0.0f), pvVec2(1.0f, 0.0f), pvVec2(1.0f, 0.0f), pvVec2(2.0f, 1.0f)};
    repeating.CreateChain(path, 4);
    struct Case {
        const char* name;
        const pvShape* shape;
        // In a case about a shape the material values are valid, and in a case about the material
        // the shape is valid, so a refusal has one cause. Density 0 in several shape cases shows
        // that shapes without mass are checked too.
        float32 friction, restitution, density;
    } cases[] = {
        {"negative friction", &circle, -0.5f, 0.0f, 1.0f},
        {"NaN friction", &circle, nan, 0.0f, 1.0f},
        {"infinite friction", &circle, inf, 0.0f, 1.0f},
        {"negative restitution", &circle, 0.2f, -0.1f, 1.0f},
        {"negative density", &circle, 0.2f, 0.0f, -1.0f},
        {"infinite density", &circle, 0.2f, 0.0f, inf},
        {"negative circle radius", &negativeCircle, 0.2f, 0.0f, 1.0f},
        {"circle whose mass overflows", &hugeCircle, 0.2f, 0.0f, 1.0f},
        {"zero-length edge", &pointEdge, 0.2f, 0.0f, 0.0f},
        {"edge with a NaN vertex", &nanEdge, 0.2f, 0.0f, 0.0f},
        {"polygon whose centroid overflows", &farPolygon, 0.2f, 0.0f, 0.0f},
        {"polygon without vertices", &unsetPolygon, 0.2f, 0.0f, 1.0f},
        {"chain repeating a vertex", &repeating, 0.2f, 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pvWorld world(pvVec2(0.0f, -10.0f));
        pvBody* body = MakeBody(&world, pv_dynamicBody);
        pvFixtureDef fd;
        fd.shape = c.shape;
        fd.friction = c.friction;
        fd.restitution = c.restitution;
        fd.density = c.density;
        EXPECT_EQ(body->CreateFixture(&fd), nullptr);
        EXPECT_EQ(body->GetFixtureList(), nullptr);
        EXPECT_EQ(world.GetProxyCount(), 0);
        EXPECT_EQ(body->GetMass(), 1.0f);
    }

    // The limits themselves are accepted.
    pvWorld world(pvVec2(0.0f, -10.0f));
    pvFixtureDef zero;
    zero.shape = &circle;
    zero.friction = 0.0f;
    zero.restitution = 0.0f;
    zero.density = 0.0f;
    EXPECT_NE(MakeBody(&world, pv_dynamicBody)->CreateFixture(&zero), nullptr);
}

TEST(Fixture, MaterialSettersIgnoreNegativeAndNonFiniteValues) {
    pvWorld world(pvVec2(0.0f, -10.0f));
    pvBody* ground = MakeBody(&world, pv_staticBody);
    pvPolygonShape groundBox;
    groundBox.SetAsBox(10.0f, 0.5f);
    ground->CreateFixture(&groundBox, 0.0f);
    // The ground's top is at 0.5 and the box's bottom at 0.95 - 0.5 = 0.45. They overlap by 0.05,
    // so the first step already has a contact.
    pvBody* box = MakeBody(&world, pv_dynamicBody, pvVec2(0.0f, 0.95f));
    pvPolygonShape boxShape;
    boxShape.SetAsBox(0.5f, 0.5f);
    pvFixture* f = box->CreateFixture(&boxShape, 1.0f);
    ASSERT_NE(f, nullptr);

    for (float32 bad : {-0.5f, std::numeric_limits<float32>::quiet_NaN(), -std::numeric_limits<float32>::infinity()}) {
        SCOPED_TRACE(bad);
        f->SetFriction(bad);
        f->SetRestitution(bad);
        f->SetDensity(bad);
        EXPECT_EQ(f->GetFriction(), 0.2f);
        EXPECT_EQ(f->GetRestitution(), 0.0f);
        EXPECT_EQ(f->GetDensity(), 1.0f);
    }
    f->SetFriction(0.7f);
    EXPECT_EQ(f->GetFriction(), 0.7f);

    // The contact made after the refused changes mixes a real friction; the world stays finite.
    box->SetLinearVelocity(pvVec2(3.0f, 0.0f));
    // Half a second. The contact has friction sqrt(0.7 x 0.2), about 0.37, which under gravity of
    // 10 slows the box by about 3.7 per second. It slides less than 1.5 and stays on the ground,
    // which reaches 10 to each side.
    for (int i = 0; i < 30; ++i) world.Step(1.0f / 60.0f, 8, 3);
    ASSERT_NE(world.GetContactList(), nullptr);
    EXPECT_FLOAT_EQ(world.GetContactList()->GetFriction(), std::sqrt(0.7f * 0.2f));
    EXPECT_TRUE(box->GetPosition().IsValid());
    EXPECT_LT(box->GetLinearVelocity().x, 3.0f);
}

// A child index out of range was only asserted and read past the proxy array in release.
TEST(Fixture, BoxOfAChildOutOfRangeIsEmpty) {
    pvWorld world(pvVec2(0.0f, 0.0f));
    pvBody* body = MakeBody(&world, pv_dynamicBody, pvVec2(2.0f, 3.0f));
    pvChainShape chain;
    const pvVec2 path[] = {pvVec2(0.0f, 0.0f), pvVec2(1.0f, 0.0f), pvVec2(1.0f, 2.0f)};
    // Three points make two segments, children 0 and 1, so index 2 below is the first one past the
    // end.
    chain.CreateChain(path, 3);
    pvFixture* f = body->CreateFixture(&chain, 0.0f);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->GetAABB(1).lowerBound, pvVec2(3.0f, 3.0f));
    EXPECT_EQ(f->GetAABB(1).upperBound, pvVec2(3.0f, 5.0f));

    for (int32 index : {-1, 2, 1000000}) {
        SCOPED_TRACE(index);
        EXPECT_EQ(f->GetAABB(index).lowerBound, pvVec2(0.0f, 0.0f));
        EXPECT_EQ(f->GetAABB(index).upperBound, pvVec2(0.0f, 0.0f));
    }
    // An inactive body has no proxies, so no child has a box.
    body->SetActive(false);
    EXPECT_EQ(f->GetAABB(0).upperBound, pvVec2(0.0f, 0.0f));
}

TEST(Body, ActivationCreatesAndDestroysProxies) {
    pvWorld world(pvVec2(0.0f, 0.0f));
    pvBodyDef bd;
    bd.type = pv_dynamicBody;
    bd.active = false;
    pvBody* b = world.CreateBody(&bd);
    pvCircleShape circle;
    circle.m_radius = 1.0f;
    b->CreateFixture(&circle, 1.0f);
    pvEdgeShape edge;
    edge.Set(pvVec2(0.0f, 0.0f), pvVec2(1.0f, 0.0f));
    b->CreateFixture(&edge, 0.0f);
    // Fixtures may be added to an inactive body, but their proxies wait for its activation.
    EXPECT_EQ(world.GetProxyCount(), 0);

    b->SetActive(true);
    EXPECT_TRUE(b->IsActive());
    EXPECT_EQ(world.GetProxyCount(), 2);
    // Repeating the call must not create a second set of proxies.
    b->SetActive(true);
    EXPECT_EQ(world.GetProxyCount(), 2);

    b->SetActive(false);
    EXPECT_FALSE(b->IsActive());
    EXPECT_EQ(world.GetProxyCount(), 0);
}

TEST(Fixture, CopiesTheDefinitionAndItsShape) {
    pvWorld world(pvVec2(0.0f, 0.0f));
    pvBody* b = MakeBody(&world, pv_dynamicBody);
    int tag = 0;
    pvCircleShape circle;
    circle.m_radius = 2.0f;
    circle.m_p.Set(1.0f, 0.0f);
    pvFixtureDef fd;
    fd.shape = &circle;
    fd.userData = &tag;
    fd.friction = 0.6f;
    fd.restitution = 0.3f;
    fd.density = 2.0f;
    fd.isSensor = true;
    fd.filter.categoryBits = 0x0004;
    fd.filter.maskBits = 0x00F0;
    fd.filter.groupIndex = -3;
    pvFixture* f = b->CreateFixture(&fd);

    // The fixture keeps its own copy: changing the original changes nothing.
    circle.m_radius = 5.0f;
    ASSERT_NE(f->GetShape(), &circle);
    EXPECT_EQ(f->GetType(), pvShape::e_circle);
    EXPECT_EQ(f->GetShape()->m_radius, 2.0f);
    EXPECT_EQ(f->GetUserData(), &tag);
    EXPECT_EQ(f->GetFriction(), 0.6f);
    EXPECT_EQ(f->GetRestitution(), 0.3f);
    EXPECT_EQ(f->GetDensity(), 2.0f);
    EXPECT_TRUE(f->IsSensor());
    EXPECT_EQ(f->GetFilterData().categoryBits, 0x0004);
    EXPECT_EQ(f->GetFilterData().maskBits, 0x00F0);
    EXPECT_EQ(f->GetFilterData().groupIndex, -3);
    EXPECT_EQ(f->GetBody(), b);

    // The copied circle spans x from -1 to 3. Had the fixture used the original with its new
    // radius 5, the second point would lie inside it. A sensor still answers point tests.
    EXPECT_TRUE(f->TestPoint(pvVec2(2.9f, 0.0f)));
    EXPECT_FALSE(f->TestPoint(pvVec2(-1.1f, 0.0f)));
    pvMassData md;
    f->GetMassData(&md);
    EXPECT_FLOAT_EQ(md.mass, 2.0f * pv_pi * 4.0f);
    EXPECT_EQ(md.center, pvVec2(1.0f, 0.0f));

    // The sensor switch wakes the body only when it changes.
    b->SetAwake(false);
    f->SetSensor(true);
    EXPECT_FALSE(b->IsAwake());
    f->SetSensor(false);
    EXPECT_TRUE(b->IsAwake());
    EXPECT_FALSE(f->IsSensor());
}

TEST(Fixture, ChainHasOneProxyPerSegment) {
    pvWorld world(pvVec2(0.0f, 0.0f));
    pvBody* b = MakeBody(&world, pv_staticBody, pvVec2(0.0f, 1.0f));
    pvVec2 vs[4] = {pvVec2(0, 0), pvVec2(1, 0), pvVec2(2, 1), pvVec2(3, 1)};
    pvChainShape chain;
    chain.CreateChain(vs, 4);
    pvFixture* f = b->CreateFixture(&chain, 0.0f);
    EXPECT_EQ(world.GetProxyCount(), 3);
    // Child 2 spans (2, 1)-(3, 1) moved up by the body position; chain boxes have no margin.
    const pvAABB& aabb = f->GetAABB(2);
    EXPECT_EQ(aabb.lowerBound, pvVec2(2.0f, 2.0f));
    EXPECT_EQ(aabb.upperBound, pvVec2(3.0f, 2.0f));

    pvRayCastInput input;
    input.p1.Set(2.5f, 3.0f);
    // The ray goes down from y = 3 to y = 0 and meets the segment at y = 2, one third of the way.
    // Child 0 spans x from 0 to 1 and is missed at x = 2.5.
    input.p2.Set(2.5f, 0.0f);
    input.maxFraction = 1.0f;
    pvRayCastOutput output;
    EXPECT_TRUE(f->RayCast(&output, input, 2));
    EXPECT_FLOAT_EQ(output.fraction, 1.0f / 3.0f);
    EXPECT_FALSE(f->RayCast(&output, input, 0));
}

// Guards against an infinite or negative inverse inertia: a tiny circle 300 m from its body origin has,
// after rounding, no inertia of its own about its centre.
TEST(Body, ShapeFarFromTheOriginWithNoInertiaOfItsOwnDoesNotRotate) {
    pvWorld world(pvVec2(0.0f, 0.0f));
    pvBodyDef bd;
    bd.type = pv_dynamicBody;
    pvBody* body = world.CreateBody(&bd);
    pvCircleShape circle;
    circle.m_radius = 0.001f;
    // The distance squared is about 90000, where float32 values lie about 0.008 apart. The
    // circle's own share, r^2 / 2 = 5e-7, is lost in that, so taking away mass x distance^2 leaves
    // zero or rounding noise of either sign, whose inverse would be useless.
    circle.m_p.Set(300.0f, 0.3f);
    body->CreateFixture(&circle, 1.0f);
    body->ApplyAngularImpulse(1.0f);
    EXPECT_TRUE(std::isfinite(body->GetAngularVelocity()));
    EXPECT_GE(body->GetAngularVelocity(), 0.0f);
    EXPECT_GE(body->GetInertia(), 0.0f);
    world.Step(1.0f / 60.0f, 8, 3);
    EXPECT_TRUE(body->GetPosition().IsValid());
}

// A density that the shape's mass could not hold was taken by SetDensity, and ResetMassData then
// left a NaN centre and inertia; fixtures whose inertias overflowed only in their sum gave an
// infinite inertia.
TEST(Body, MassThatWouldOverflowIsRefusedOrCountsAsNone) {
    // The limit is about 3.4e38. Density FLT_MAX would make the mass 4 x FLT_MAX, so the density
    // stays 1 and the mass 4. At 1.75e37 a box weighs 7e37, and five weigh 3.5e38, too much. At
    // 4.0e36 the masses sum to 8e37, but a box has 1.6e37 x (2/3 + 4), about 7.5e37, about the
    // origin, and five of those make 3.7e38.
    struct Case {
        const char* name;
        float32 density;   // set on every fixture after creation
        int32 fixtures;    // 2 x 2 boxes, all centred at (2, 0)
        float32 mass;      // expected
        bool rotates;      // expected: a positive inertia about the centre, or none
    } cases[] = {
        {"density whose mass would overflow is ignored", FLT_MAX, 1, 4.0f, true},
        {"masses that overflow only in their sum count as none", 1.75e37f, 5, 1.0f, false},
        {"inertias that overflow only in their sum: no rotation", 4.0e36f, 5, 8.0e37f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pvWorld world(pvVec2(0.0f, -10.0f));
        pvBody* body = MakeBody(&world, pv_dynamicBody, pvVec2(0.5f, 0.5f));
        for (int32 i = 0; i < c.fixtures; ++i) {
            pvPolygonShape box;
            box.SetAsBox(1.0f, 1.0f, pvVec2(2.0f, 0.0f), 0.0f);
            // Created with density 1 so that the fixture is accepted and the pointer can be used
            // at once. The new density reaches the body's mass through ResetMassData after the
            // loop.
            body->CreateFixture(&box, 1.0f)->SetDensity(c.density);
        }
        body->ResetMassData();
        EXPECT_FLOAT_EQ(body->GetMass(), c.mass);
        EXPECT_TRUE(body->GetWorldCenter().IsValid());
        EXPECT_TRUE(std::isfinite(body->GetInertia()));
        // Takes the offset part out of the inertia about the origin. The first case gives 8/3 + 16
        // - 16 = 8/3. The last has 8e37 x 4 = 3.2e38 for the offset, which still fits, and nothing
        // beyond it.
        const float32 aboutCentre =
            body->GetInertia() - body->GetMass() * pvDot(body->GetLocalCenter(), body->GetLocalCenter());
        if (c.rotates) {
            EXPECT_GT(aboutCentre, 0.0f);
        } else {
            EXPECT_EQ(aboutCentre, 0.0f);
        }
        world.Step(1.0f / 60.0f, 8, 3);
        EXPECT_TRUE(body->GetPosition().IsValid());
    }
}
