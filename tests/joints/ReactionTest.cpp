// Joint reactions: the force and torque a joint applies to body B, recovered from the
// accumulated impulses with the inverse time step, do not depend on the step length.
#include <functional>

#include "JointTestSupport.h"

using namespace jointtest;

namespace {

using Reaction = JointWorld;

struct Case {
    const char* name;
    // Makes a joint that holds `load` (a 1 x 1 box at (0, 5)) still under gravity.
    std::function<pvJoint*(pvWorld*, pvBody* ground, pvBody* load)> make;
    float32 forceY;  // expected reaction force along y, in weights
    float32 torque;  // expected reaction torque, in weight-metres
};

TEST_F(Reaction, HoldingAWeightReportsItsWeightAtEveryStepLength) {
    const pvVec2 at(0.0f, 5.0f);
    Case cases[] = {
        {"revolute at the centre",
         [&](pvWorld* w, pvBody* g, pvBody* b) {
             pvRevoluteJointDef d;
             d.Initialize(g, b, at);
             return w->CreateJoint(&d);
         },
         1.0f, 0.0f},
        {"weld half a metre to the right",
         [&](pvWorld* w, pvBody* g, pvBody* b) {
             pvWeldJointDef d;
             d.Initialize(g, b, at + pvVec2(0.5f, 0.0f));
             return w->CreateJoint(&d);
         },
         // The weld's torque cancels the weight's moment about the anchor.
         1.0f, -0.5f},
        {"rigid distance from above",
         [&](pvWorld* w, pvBody* g, pvBody* b) {
             pvDistanceJointDef d;
             d.Initialize(g, b, at + pvVec2(0.0f, 2.0f), at);
             return w->CreateJoint(&d);
         },
         1.0f, 0.0f},
        {"taut rope from above",
         [&](pvWorld* w, pvBody* g, pvBody* b) {
             pvRopeJointDef d;
             d.bodyA = g;
             d.bodyB = b;
             d.localAnchorA = at + pvVec2(0.0f, 2.0f);
             d.localAnchorB.SetZero();
             d.maxLength = 2.0f;
             return w->CreateJoint(&d);
         },
         1.0f, 0.0f},
        {"prismatic across gravity",
         [&](pvWorld* w, pvBody* g, pvBody* b) {
             pvPrismaticJointDef d;
             d.Initialize(g, b, at, pvVec2(1.0f, 0.0f));
             return w->CreateJoint(&d);
         },
         1.0f, 0.0f},
        {"wheel line across gravity",
         [&](pvWorld* w, pvBody* g, pvBody* b) {
             pvWheelJointDef d;
             d.Initialize(g, b, at, pvVec2(1.0f, 0.0f));
             return w->CreateJoint(&d);
         },
         1.0f, 0.0f},
        {"wheel spring along gravity",
         [&](pvWorld* w, pvBody* g, pvBody* b) {
             pvWheelJointDef d;
             d.Initialize(g, b, at, pvVec2(0.0f, 1.0f));
             d.frequencyHz = 4.0f;
             d.dampingRatio = 1.0f;
             return w->CreateJoint(&d);
         },
         1.0f, 0.0f},
        {"friction stronger than the weight",
         [&](pvWorld* w, pvBody* g, pvBody* b) {
             pvFrictionJointDef d;
             d.Initialize(g, b, at);
             d.maxForce = 2.0f * b->GetMass() * 10.0f;
             d.maxTorque = 1.0f;
             return w->CreateJoint(&d);
         },
         1.0f, 0.0f},
        {"mouse",
         [&](pvWorld* w, pvBody* g, pvBody* b) {
             pvMouseJointDef d;
             d.bodyA = g;
             d.bodyB = b;
             d.target = at;
             d.maxForce = 100.0f * b->GetMass() * 10.0f;
             return w->CreateJoint(&d);
         },
         1.0f, 0.0f},
    };

    for (const Case& c : cases) {
        for (float32 hz : {30.0f, 60.0f, 120.0f}) {
            SCOPED_TRACE(::testing::Message() << c.name << " at " << hz << " Hz");
            Reset();
            pvBody* load = Box(at, 0.5f, 0.5f);
            pvJoint* joint = c.make(world.get(), ground, load);
            ASSERT_NE(joint, nullptr);
            Run(static_cast<int32>(3.0f * hz), 1.0f / hz);

            float32 weight = load->GetMass() * 10.0f;
            pvVec2 force = joint->GetReactionForce(hz);
            EXPECT_NEAR(force.x, 0.0f, 1e-3f * weight);
            EXPECT_NEAR(force.y, c.forceY * weight, 5e-3f * weight);
            EXPECT_NEAR(joint->GetReactionTorque(hz), c.torque * weight, 5e-3f * weight);

            // The report is linear in the inverse time step it is given.
            pvVec2 doubled = joint->GetReactionForce(2.0f * hz);
            EXPECT_FLOAT_EQ(doubled.y, 2.0f * force.y);
            EXPECT_FLOAT_EQ(joint->GetReactionTorque(2.0f * hz), 2.0f * joint->GetReactionTorque(hz));
        }
    }
}

TEST_F(Reaction, RodTensionFollowsTheSwingWithAndWithoutWarmStarting) {
    // A ball swinging on a rod: the rod force changes along the swing. Each step's report must
    // match a closed-form tension m (g cos(theta) + v^2 / L) whether or not impulses carry over.
    for (bool warm : {true, false}) {
        SCOPED_TRACE(warm ? "warm starting" : "cold starting");
        Reset();
        world->SetWarmStarting(warm);
        pvVec2 pivot(0.0f, 10.0f);
        pvBody* bob = Ball(pivot + pvVec2(2.0f, 0.0f), 0.05f, 100.0f);
        pvDistanceJointDef dd;
        dd.Initialize(ground, bob, pivot, bob->GetPosition());
        pvJoint* rod = world->CreateJoint(&dd);
        for (int32 i = 0; i < 50; ++i) {
            world->Step(1.0f / 240.0f, 20, 3);
            pvVec2 d = bob->GetPosition() - pivot;
            float32 cosTheta = -d.y / d.Length();
            float32 v2 = bob->GetLinearVelocity().LengthSquared();
            float32 tension = bob->GetMass() * (10.0f * cosTheta + v2 / 2.0f);
            pvVec2 force = rod->GetReactionForce(240.0f);
            // The force on the bob points from it towards the pivot.
            ASSERT_NEAR(pvDot(force, d) / d.Length(), -tension, 0.03f * bob->GetMass() * 10.0f + 0.03f * tension);
        }
    }
}

}  // namespace
