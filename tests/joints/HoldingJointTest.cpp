// Mouse, friction and weld joints in a stepped world.
#include <cmath>

#include "JointTestSupport.h"

using namespace jointtest;

namespace {

using Mouse = JointWorld;
using Friction = JointWorld;
using Weld = JointWorld;

// [SECTION] Mouse

TEST_F(Mouse, DragsTheGrabbedPointToTheTarget) {
    struct Case {
        const char* name;
        bool gravity;
        pvVec2 grab;  // offset of the grabbed point from the body centre
        pvVec2 target;
    } cases[] = {
        {"free space, centre", false, pvVec2(0.0f, 0.0f), pvVec2(4.0f, 3.0f)},
        {"free space, corner", false, pvVec2(0.4f, 0.4f), pvVec2(-3.0f, 1.0f)},
        {"against gravity, centre", true, pvVec2(0.0f, 0.0f), pvVec2(1.0f, 6.0f)},
        {"against gravity, above the centre", true, pvVec2(0.0f, 0.3f), pvVec2(1.0f, 6.0f)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gravity = c.gravity ? pvVec2(0.0f, -10.0f) : pvVec2(0.0f, 0.0f);
        Reset();
        pvBody* body = Box(pvVec2(0.0f, 1.0f), 0.5f, 0.5f);
        pvMouseJointDef md;
        md.bodyA = ground;
        md.bodyB = body;
        md.target = body->GetPosition() + c.grab;
        md.maxForce = 1000.0f * body->GetMass();
        auto* mouse = static_cast<pvMouseJoint*>(world->CreateJoint(&md));
        mouse->SetTarget(c.target);
        Run(360);
        // Under gravity the spring (stiffness m w^2) sags by g / w^2, 1 cm at 5 Hz.
        float32 omega = kTwoPi * md.frequencyHz;
        float32 sag = c.gravity ? 10.0f / (omega * omega) : 0.0f;
        float32 tolerance = c.grab == pvVec2(0.0f, 0.0f) ? 1e-3f : 0.01f;  // an off-centre grab keeps swinging a little
        EXPECT_NEAR(mouse->GetAnchorB().x, c.target.x, tolerance);
        EXPECT_NEAR(mouse->GetAnchorB().y, c.target.y - sag, tolerance);
        EXPECT_EQ(mouse->GetAnchorA(), c.target);
    }
}

TEST_F(Mouse, ForceNeverExceedsItsLimitAndKeepsItsDirection) {
    WithoutGravity();
    pvBody* body = Ball(pvVec2(0.0f, 0.0f), 0.5f);
    pvMouseJointDef md;
    md.bodyA = ground;
    md.bodyB = body;
    md.target = body->GetPosition();
    md.maxForce = 2.0f;
    auto* mouse = static_cast<pvMouseJoint*>(world->CreateJoint(&md));
    mouse->SetTarget(pvVec2(30.0f, 40.0f));
    for (int32 i = 0; i < 30; ++i) {
        world->Step(1.0f / 60.0f, 8, 3);
        pvVec2 f = mouse->GetReactionForce(60.0f);
        ASSERT_LE(f.Length(), 2.0f * 1.0001f);
        // Far from the target the clamp is active: full force straight at the target.
        ASSERT_NEAR(f.Length(), 2.0f, 1e-3f);
        ASSERT_NEAR(f.x * 4.0f - f.y * 3.0f, 0.0f, 1e-3f);
        ASSERT_EQ(mouse->GetReactionTorque(60.0f), 0.0f);
    }
    // Constant force F on mass m for t seconds: v = F t / m.
    EXPECT_NEAR(body->GetLinearVelocity().Length(), 2.0f * 0.5f / body->GetMass(), 1e-3f);
}

TEST_F(Mouse, DampsTheSpinByTwoPercentEachStep) {
    WithoutGravity();
    pvBody* body = Box(pvVec2(0.0f, 0.0f), 0.5f, 0.5f);
    body->SetAngularVelocity(2.0f);
    pvMouseJointDef md;
    md.bodyA = ground;
    md.bodyB = body;
    md.target = pvVec2(0.3f, 0.0f);
    md.maxForce = 0.0f;  // no force: only the damping acts
    world->CreateJoint(&md);
    float32 expected = 2.0f;
    for (int32 i = 0; i < 10; ++i) {
        world->Step(1.0f / 60.0f, 8, 3);
        expected *= 0.98f;
        ASSERT_FLOAT_EQ(body->GetAngularVelocity(), expected);
        ASSERT_EQ(body->GetLinearVelocity(), pvVec2(0.0f, 0.0f));
    }
}

TEST_F(Mouse, WithoutFrequencyItOnlyHoldsTheBody) {
    WithoutGravity();
    pvBody* body = Ball(pvVec2(0.0f, 0.0f), 0.5f);
    body->SetLinearVelocity(pvVec2(1.0f, 0.0f));
    pvMouseJointDef md;
    md.bodyA = ground;
    md.bodyB = body;
    md.target = body->GetPosition();
    md.maxForce = 100.0f;
    md.frequencyHz = 0.0f;
    auto* mouse = static_cast<pvMouseJoint*>(world->CreateJoint(&md));
    mouse->SetTarget(pvVec2(5.0f, 5.0f));
    Run(30);
    EXPECT_NEAR(body->GetLinearVelocity().Length(), 0.0f, 1e-4f);
    EXPECT_NEAR(body->GetPosition().x, 0.0f, 0.02f);
    EXPECT_NEAR(body->GetPosition().y, 0.0f, 1e-4f);
}

// [SECTION] Friction

TEST_F(Friction, StopsTopDownSlidingLikeDryFriction) {
    struct Case {
        const char* name;
        pvVec2 velocity;
        float32 spin;
        float32 mu;      // force limit mu * m * g with g = 10
        float32 torque;  // torque limit
    } cases[] = {
        {"sliding along x", pvVec2(4.0f, 0.0f), 0.0f, 0.5f, 0.0f},
        {"sliding diagonally", pvVec2(-3.0f, 4.0f), 0.0f, 0.25f, 0.0f},
        {"spinning", pvVec2(0.0f, 0.0f), 3.0f, 0.0f, 0.5f},
        {"sliding and spinning", pvVec2(2.0f, 0.0f), -2.0f, 0.5f, 0.25f},
    };
    const float32 dt = 1.0f / 120.0f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WithoutGravity();
        pvBody* puck = Ball(pvVec2(0.0f, 0.0f), 0.5f);
        puck->SetLinearVelocity(c.velocity);
        puck->SetAngularVelocity(c.spin);
        float32 m = puck->GetMass(), I = puck->GetInertia();
        pvFrictionJointDef fd;
        fd.Initialize(ground, puck, puck->GetWorldCenter());
        fd.maxForce = c.mu * m * 10.0f;
        fd.maxTorque = c.torque;
        auto* joint = static_cast<pvFrictionJoint*>(world->CreateJoint(&fd));
        Run(360, dt);

        // Constant deceleration a stops a speed v after v^2 / (2 a), less v dt / 2 because each
        // step moves with the speed already reduced in that step; likewise for the spin.
        float32 v = c.velocity.Length();
        float32 distance = v > 0.0f ? v * v / (2.0f * c.mu * 10.0f) - 0.5f * v * dt : 0.0f;
        float32 alpha = c.torque / I;
        float32 turn = c.spin != 0.0f ? std::copysign(c.spin * c.spin / (2.0f * alpha) - 0.5f * std::fabs(c.spin) * dt, c.spin) : 0.0f;
        pvVec2 travelled = puck->GetPosition();
        EXPECT_NEAR(travelled.Length(), distance, 2e-3f * distance + 1e-4f);
        if (v > 0.0f) {
            // The friction force opposes the motion as a whole: the path stays straight.
            EXPECT_NEAR(pvCross(travelled, c.velocity), 0.0f, 1e-3f);
        }
        EXPECT_NEAR(puck->GetAngle(), turn, 2e-3f * std::fabs(turn) + 1e-4f);
        EXPECT_NEAR(puck->GetLinearVelocity().Length(), 0.0f, 1e-4f);
        EXPECT_NEAR(puck->GetAngularVelocity(), 0.0f, 1e-4f);
        EXPECT_LE(joint->GetReactionForce(1.0f / dt).Length(), fd.maxForce * 1.0001f);
    }
}

TEST_F(Friction, DefaultLimitsHaveNoEffect) {
    WithoutGravity();
    pvBody* puck = Ball(pvVec2(0.0f, 0.0f), 0.5f);
    puck->SetLinearVelocity(pvVec2(1.0f, 2.0f));
    puck->SetAngularVelocity(1.5f);
    pvFrictionJointDef fd;
    fd.Initialize(ground, puck, pvVec2(0.2f, 0.1f));
    world->CreateJoint(&fd);
    Run(30);
    EXPECT_EQ(puck->GetLinearVelocity(), pvVec2(1.0f, 2.0f));
    EXPECT_EQ(puck->GetAngularVelocity(), 1.5f);
}

// [SECTION] Weld

TEST_F(Weld, RigidWeldHoldsTheRelativePose) {
    pvBody* a = Box(pvVec2(0.0f, 10.0f), 1.0f, 0.25f, 1.0f, 0.3f);
    pvBody* b = Box(pvVec2(1.5f, 10.5f), 0.5f, 0.5f, 3.0f, -0.4f);
    pvWeldJointDef wd;
    wd.Initialize(a, b, pvVec2(1.0f, 10.25f));
    auto* weld = static_cast<pvWeldJoint*>(world->CreateJoint(&wd));
    // Thrown and spinning under gravity.
    a->SetLinearVelocity(pvVec2(3.0f, 5.0f));
    a->SetAngularVelocity(4.0f);
    const pvTransform relative0 = pvMulT(a->GetTransform(), b->GetTransform());
    for (int32 i = 0; i < 120; ++i) {
        world->Step(1.0f / 60.0f, 8, 3);
        pvTransform relative = pvMulT(a->GetTransform(), b->GetTransform());
        ASSERT_NEAR(relative.q.GetAngle(), relative0.q.GetAngle(), pv_angularSlop);
        ASSERT_NEAR(relative.p.x, relative0.p.x, 2.0f * pv_linearSlop);
        ASSERT_NEAR(relative.p.y, relative0.p.y, 2.0f * pv_linearSlop);
    }
    EXPECT_NEAR(b->GetAngle() - a->GetAngle(), weld->GetReferenceAngle(), pv_angularSlop);
    EXPECT_GT(std::fabs(a->GetAngle() - 0.3f), 1.0f);
}

TEST_F(Weld, SoftWeldBendsToItsStaticDeflection) {
    // A cantilever welded to the ground at its left end. The torsion spring has stiffness
    // k = I w^2 with I the beam's inertia about its centre, so gravity's torque m g l bends it
    // to -m g l / k.
    struct Case {
        const char* name;
        float32 hz;
    } cases[] = {{"3 Hz", 3.0f}, {"6 Hz", 6.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Reset();
        pvBody* beam = Box(pvVec2(1.0f, 5.0f), 1.0f, 0.1f);
        pvWeldJointDef wd;
        wd.Initialize(ground, beam, pvVec2(0.0f, 5.0f));
        wd.frequencyHz = c.hz;
        wd.dampingRatio = 1.0f;
        auto* weld = static_cast<pvWeldJoint*>(world->CreateJoint(&wd));
        Run(300);
        float32 omega = kTwoPi * c.hz;
        float32 I = beam->GetInertia();
        float32 expected = -beam->GetMass() * 10.0f * 1.0f / (I * omega * omega);
        EXPECT_NEAR(beam->GetAngle(), expected, 0.05f * std::fabs(expected));
        // The anchor itself does not move.
        EXPECT_NEAR(weld->GetAnchorB().x, 0.0f, pv_linearSlop);
        EXPECT_NEAR(weld->GetAnchorB().y, 5.0f, pv_linearSlop);
    }
}

TEST_F(Weld, RigidCantileverStaysLevel) {
    pvBody* beam = Box(pvVec2(1.0f, 5.0f), 1.0f, 0.1f);
    pvWeldJointDef wd;
    wd.Initialize(ground, beam, pvVec2(0.0f, 5.0f));
    world->CreateJoint(&wd);
    for (int32 i = 0; i < 120; ++i) {
        world->Step(1.0f / 60.0f, 8, 3);
        ASSERT_NEAR(beam->GetAngle(), 0.0f, pv_angularSlop);
        ASSERT_NEAR(beam->GetPosition().y, 5.0f, pv_linearSlop);
    }
}

}  // namespace
