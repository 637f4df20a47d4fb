// Gear joints in a stepped world: the coupled coordinates keep their linear relation.
#include <cmath>

#include "JointTestSupport.h"

using namespace jointtest;

namespace {

class Gear : public JointWorld {
protected:
    void SetUp() override { WithoutGravity(); }

    pvRevoluteJoint* Hinge(pvBody* carrier, pvBody* body) {
        pvRevoluteJointDef rd;
        rd.Initialize(carrier, body, body->GetPosition());
        return static_cast<pvRevoluteJoint*>(world->CreateJoint(&rd));
    }

    pvPrismaticJoint* Slider(pvBody* carrier, pvBody* body, const pvVec2& axis) {
        pvPrismaticJointDef pd;
        pd.Initialize(carrier, body, body->GetPosition(), axis);
        return static_cast<pvPrismaticJoint*>(world->CreateJoint(&pd));
    }

    pvGearJoint* Couple(pvJoint* joint1, pvJoint* joint2, float32 ratio) {
        pvGearJointDef gd;
        gd.bodyA = joint1->GetBodyB();
        gd.bodyB = joint2->GetBodyB();
        gd.joint1 = joint1;
        gd.joint2 = joint2;
        gd.ratio = ratio;
        return static_cast<pvGearJoint*>(world->CreateJoint(&gd));
    }
};

float32 Coordinate(pvJoint* joint) {
    if (joint->GetType() == e_revoluteJoint) return static_cast<pvRevoluteJoint*>(joint)->GetJointAngle();
    return static_cast<pvPrismaticJoint*>(joint)->GetJointTranslation();
}

TEST_F(Gear, KeepsCoordinate1PlusRatioTimesCoordinate2Constant) {
    struct Case {
        const char* name;
        bool prismatic1, prismatic2;
        float32 ratio;
    } cases[] = {
        {"two gears, ratio 2", false, false, 2.0f},
        {"two gears, ratio -0.5", false, false, -0.5f},
        {"rack and pinion", false, true, 1.0f / 0.5f},
        {"pinion on the rack", true, false, 0.5f},
        {"two racks", true, true, 3.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Reset();
        pvBody* body1 = c.prismatic1 ? Box(pvVec2(-3.0f, 2.0f), 1.0f, 0.2f) : Ball(pvVec2(-3.0f, 2.0f), 1.0f);
        pvBody* body2 = c.prismatic2 ? Box(pvVec2(3.0f, 2.0f), 1.0f, 0.2f) : Ball(pvVec2(3.0f, 2.0f), 0.5f);
        pvJoint* joint1 = c.prismatic1 ? static_cast<pvJoint*>(Slider(ground, body1, pvVec2(1.0f, 0.0f)))
                                       : static_cast<pvJoint*>(Hinge(ground, body1));
        pvJoint* joint2 = c.prismatic2 ? static_cast<pvJoint*>(Slider(ground, body2, pvVec2(0.0f, 1.0f)))
                                       : static_cast<pvJoint*>(Hinge(ground, body2));
        pvGearJoint* gear = Couple(joint1, joint2, c.ratio);
        ASSERT_NE(gear, nullptr);
        EXPECT_EQ(gear->GetBodyA(), body1);
        EXPECT_EQ(gear->GetBodyB(), body2);
        EXPECT_EQ(gear->GetJoint1(), joint1);
        EXPECT_EQ(gear->GetJoint2(), joint2);

        const float32 constant = Coordinate(joint1) + c.ratio * Coordinate(joint2);
        // Drive the first side; the gear must carry the second along.
        if (c.prismatic1) {
            body1->SetLinearVelocity(pvVec2(1.0f, 0.0f));
        } else {
            body1->SetAngularVelocity(1.0f);
        }
        for (int32 i = 0; i < 60; ++i) {
            world->Step(1.0f / 60.0f, 8, 3);
            ASSERT_NEAR(Coordinate(joint1) + c.ratio * Coordinate(joint2), constant, 0.01f);
        }
        EXPECT_GT(std::fabs(Coordinate(joint2)), 0.1f);
    }
}

TEST_F(Gear, TurningOneGearByTwoTenthsTurnsTheOtherByMinusOneTenth) {
    pvBody* gear1 = Ball(pvVec2(0.0f, 0.0f), 1.0f);
    pvBody* gear2 = Ball(pvVec2(3.0f, 0.0f), 2.0f);
    pvRevoluteJoint* hinge1 = Hinge(ground, gear1);
    pvRevoluteJoint* hinge2 = Hinge(ground, gear2);
    hinge1->EnableMotor(true);
    hinge1->SetMaxMotorTorque(1e4f);
    hinge1->SetMotorSpeed(0.2f * 60.0f / 30.0f);
    hinge1->EnableLimit(true);
    hinge1->SetLimits(-1.0f, 0.2f);
    Couple(hinge1, hinge2, 2.0f);
    Run(90);
    EXPECT_NEAR(hinge1->GetJointAngle(), 0.2f, pv_angularSlop);
    EXPECT_NEAR(hinge2->GetJointAngle(), -0.5f * hinge1->GetJointAngle(), 1e-3f);
}

TEST_F(Gear, SetRatioKeepsTheOldConstant) {
    pvBody* gear1 = Ball(pvVec2(0.0f, 0.0f), 1.0f);
    pvBody* gear2 = Ball(pvVec2(3.0f, 0.0f), 1.0f);
    pvRevoluteJoint* hinge1 = Hinge(ground, gear1);
    pvRevoluteJoint* hinge2 = Hinge(ground, gear2);
    pvGearJoint* gear = Couple(hinge1, hinge2, 1.0f);
    gear1->SetAngularVelocity(3.0f);
    Run(20);
    // Relation with ratio 1 and constant 0: angle1 = -angle2.
    ASSERT_NEAR(hinge1->GetJointAngle() + hinge2->GetJointAngle(), 0.0f, 0.01f);
    gear1->SetAngularVelocity(0.0f);
    gear2->SetAngularVelocity(0.0f);

    gear->SetRatio(3.0f);
    EXPECT_EQ(gear->GetRatio(), 3.0f);
    Run(60);
    EXPECT_NEAR(hinge1->GetJointAngle() + 3.0f * hinge2->GetJointAngle(), 0.0f, 0.01f);
}

TEST_F(Gear, ReactionsFollowTheFirstSide) {
    pvBody* pinion = Ball(pvVec2(0.0f, 0.0f), 0.5f);
    pvBody* rack = Box(pvVec2(0.0f, -0.7f), 2.0f, 0.2f);
    pvRevoluteJoint* hinge = Hinge(ground, pinion);
    pvPrismaticJoint* slider = Slider(ground, rack, pvVec2(1.0f, 0.0f));
    pvGearJoint* gear = Couple(hinge, slider, 2.0f);
    hinge->EnableMotor(true);
    hinge->SetMotorSpeed(1.0f);
    hinge->SetMaxMotorTorque(1.0f);
    Run(30);
    // Revolute first side: no linear part, the angular part is the gear's torque on the pinion.
    EXPECT_EQ(gear->GetReactionForce(60.0f), pvVec2(0.0f, 0.0f));
    EXPECT_NE(gear->GetReactionTorque(60.0f), 0.0f);
    EXPECT_NEAR(gear->GetReactionTorque(120.0f), 2.0f * gear->GetReactionTorque(60.0f), 1e-5f);
    EXPECT_NEAR(gear->GetAnchorA().x, pinion->GetPosition().x, 1e-6f);
    EXPECT_NEAR(gear->GetAnchorB().y, rack->GetPosition().y, 1e-6f);
}

TEST_F(Gear, WarmStartCarriesTheImpulseUnscaledWhenTheStepChanges) {
    pvBody* gear1 = Ball(pvVec2(0.0f, 0.0f), 1.0f);
    pvBody* gear2 = Ball(pvVec2(3.0f, 0.0f), 1.0f);
    pvRevoluteJoint* hinge1 = Hinge(ground, gear1);
    pvRevoluteJoint* hinge2 = Hinge(ground, gear2);
    hinge1->EnableMotor(true);
    hinge1->SetMotorSpeed(100.0f);
    hinge1->SetMaxMotorTorque(5.0f);
    pvGearJoint* gear = Couple(hinge1, hinge2, 1.0f);

    world->Step(1.0f / 30.0f, 8, 3);
    float32 gearImpulse = gear->GetReactionTorque(30.0f) / 30.0f;
    float32 motorImpulse = hinge1->GetMotorTorque(30.0f) / 30.0f;
    ASSERT_NE(gearImpulse, 0.0f);
    ASSERT_NEAR(motorImpulse, 5.0f / 30.0f, 1e-6f);

    // Half the step and no velocity iterations: only the warm start acts. Other joints scale
    // their impulses by the step ratio (0.5); the gear applies its impulse as it was.
    world->Step(1.0f / 60.0f, 0, 0);
    EXPECT_FLOAT_EQ(gear->GetReactionTorque(60.0f) / 60.0f, gearImpulse);
    EXPECT_FLOAT_EQ(hinge1->GetMotorTorque(60.0f) / 60.0f, 0.5f * motorImpulse);
}

// A gear whose carrier body is inactive is solved in islands that do not hold the carrier.
// Reading the carrier through its stale island index used to overwrite another body's state.
TEST_F(Gear, InactiveCarrierIsHeldWhereItIs) {
    pvBody* driven = Ball(pvVec2(6.0f, 0.0f), 0.5f);
    pvBody* follower = Ball(pvVec2(3.0f, 0.0f), 0.5f);
    pvBody* carrier = Box(pvVec2(0.0f, 0.0f), 0.5f, 0.5f);  // newest: first in the island search
    pvRevoluteJoint* hinge1 = Hinge(carrier, follower);
    pvRevoluteJoint* hinge2 = Hinge(ground, driven);
    hinge2->EnableMotor(true);
    hinge2->SetMaxMotorTorque(1e3f);
    hinge2->SetMotorSpeed(1.0f);
    Couple(hinge1, hinge2, 1.0f);
    Run(1);

    carrier->SetActive(false);
    float32 carrierAngle = carrier->GetAngle();
    pvVec2 carrierPosition = carrier->GetPosition();
    for (int32 i = 0; i < 60; ++i) {
        world->Step(1.0f / 60.0f, 8, 3);
        ASSERT_NEAR(hinge1->GetJointAngle() + hinge2->GetJointAngle(), 0.0f, 0.01f);
    }
    EXPECT_NEAR(driven->GetAngularVelocity(), 1.0f, 1e-3f);
    EXPECT_NEAR(follower->GetAngularVelocity(), -1.0f, 1e-3f);
    EXPECT_EQ(carrier->GetAngle(), carrierAngle);
    EXPECT_EQ(carrier->GetPosition(), carrierPosition);
    EXPECT_NEAR(driven->GetPosition().x, 6.0f, pv_linearSlop);
}

// A revolute joint given with its bodies swapped makes the gear's moving body the static ground;
// the ground does not pull the carrier into the gear's island, so the carrier's island index
// belonged to another body of that island, whose velocity the gear used to overwrite.
TEST_F(Gear, CarrierOutsideTheIslandLeavesOtherBodiesAlone) {
    pvBody* follower = Ball(pvVec2(3.0f, 0.0f), 0.5f);
    pvBody* bystander = Ball(pvVec2(3.0f, 3.0f), 0.25f);
    pvBody* spinner = Ball(pvVec2(0.0f, 0.0f), 0.5f);  // newest: solved first, in its own island
    pvRevoluteJointDef swapped;
    swapped.Initialize(spinner, ground, spinner->GetPosition());
    pvRevoluteJoint* hinge1 = static_cast<pvRevoluteJoint*>(world->CreateJoint(&swapped));
    pvRevoluteJoint* hinge2 = Hinge(ground, follower);
    pvDistanceJointDef dd;
    dd.Initialize(follower, bystander, follower->GetPosition(), bystander->GetPosition());
    world->CreateJoint(&dd);
    pvGearJoint* gear = Couple(hinge1, hinge2, 1.0f);
    ASSERT_EQ(gear->GetBodyA(), ground);
    spinner->SetAngularVelocity(2.0f);
    // The gear moves the follower by position corrections alone, which would let it fall asleep.
    world->SetAllowSleeping(false);

    for (int32 i = 0; i < 60; ++i) {
        world->Step(1.0f / 60.0f, 8, 3);
        ASSERT_NEAR(bystander->GetLinearVelocity().Length(), 0.0f, 1e-4f);
        // The follower's angle is corrected after the spinner's, which already moved this step.
        ASSERT_NEAR(hinge2->GetJointAngle(), spinner->GetAngle(), 0.01f);
    }
    EXPECT_NEAR(bystander->GetPosition().y, 3.0f, 1e-4f);
    EXPECT_NEAR(spinner->GetAngularVelocity(), 2.0f, 1e-4f);
}

}  // namespace
