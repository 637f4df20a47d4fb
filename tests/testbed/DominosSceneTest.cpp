// "Dominos": the machine as built, and its chain reaction run frame by frame.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "SceneTestSupport.h"
#include "dynamics/joints/pvDistanceJoint.h"
#include "tests/DominosDemo.h"

namespace {

// Bodies in creation order: the harness's ground, then the scene's.
enum {
    // Slot 0 is the harness's own ground body, so the scene's bodies start at 1 and each
    // enumerator is an index into the vector from BodiesInCreationOrder. Reordering body creation
    // in the scene shifts these values.
    e_ground = 1,
    e_shelf,
    e_firstDomino,
    // Ten dominoes take slots 3 to 12, and the ramp then continues at 13.
    e_lastDomino = e_firstDomino + 9,
    e_ramp,
    e_post,
    e_plank,
    e_weight,
    e_bucket,
    e_lid,
    e_trigger,
    e_firstBall,
    // One past the last index: the balls start at 20, so this is 24, the scene's 23 bodies plus
    // the harness's one.
    e_bodyCount = e_firstBall + 4
};

TEST(Dominos, TheMachineHasItsTwentyThreeBodiesAndFiveJoints) {
    SceneDriver driver("Dominos");
    ASSERT_NE(driver.scene(), nullptr);
    std::vector<pvBody*> bodies = BodiesInCreationOrder(driver.world());
    // A fatal check, because the enumerators index the vector unchecked from here on.
    ASSERT_EQ(bodies.size(), size_t(e_bodyCount));
    const int statics[] = {e_ground, e_shelf, e_ramp, e_post};
    for (int i : statics) {
        EXPECT_EQ(bodies[size_t(i)]->GetType(), pv_staticBody) << i;
    }
    for (int i = e_firstDomino; i <= e_lastDomino; ++i) {
        // Exact comparison works here because the whole-number x values, from -6 to 3, and 11.25
        // are all exact in binary floating point.
        EXPECT_EQ(bodies[size_t(i)]->GetPosition(), pvVec2(-6.0f + float32(i - e_firstDomino), 11.25f));
        EXPECT_FLOAT_EQ(bodies[size_t(i)]->GetFixtureList()->GetFriction(), 0.1f);
    }
    EXPECT_FLOAT_EQ(bodies[e_plank]->GetAngle(), -0.15f);

    struct Case {
        int bodyA;
        int bodyB;
        pvJointType type;
        bool collideConnected;
    } cases[] = {
        {e_ground, e_plank, e_revoluteJoint, true},
        {e_post, e_weight, e_revoluteJoint, true},
        {e_ground, e_bucket, e_revoluteJoint, true},
        {e_bucket, e_lid, e_revoluteJoint, true},
        {e_plank, e_trigger, e_distanceJoint, false},
    };
    std::vector<pvJoint*> joints;
    for (pvJoint* j = driver.world()->GetJointList(); j != nullptr; j = j->GetNext()) {
        // Inserting at the front reverses the world's list, so the list's tail becomes joints[0].
        // The rows of cases are written in that reversed order.
        joints.insert(joints.begin(), j);
    }
    // Also keeps the loop below from reading past the five rows of cases.
    ASSERT_EQ(joints.size(), 5u);
    for (size_t i = 0; i < joints.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(joints[i]->GetBodyA(), bodies[size_t(cases[i].bodyA)]);
        EXPECT_EQ(joints[i]->GetBodyB(), bodies[size_t(cases[i].bodyB)]);
        EXPECT_EQ(joints[i]->GetType(), cases[i].type);
        EXPECT_EQ(joints[i]->GetCollideConnected(), cases[i].collideConnected);
    }

    // The cast relies on the rod being the last row of cases.
    auto* rod = static_cast<pvDistanceJoint*>(joints[4]);
    EXPECT_EQ(rod->GetLocalAnchorA(), pvVec2(6.0f, 0.0f));
    EXPECT_EQ(rod->GetLocalAnchorB(), pvVec2(0.0f, -1.0f));
    // No frame has run yet, so this compares the rod's length with the anchors' distance as built.
    EXPECT_FLOAT_EQ(rod->GetLength(), (rod->GetAnchorB() - rod->GetAnchorA()).Length());
    EXPECT_FLOAT_EQ(rod->GetFrequency(), 0.0f);
}

TEST(Dominos, ThePendulumKnocksOverEveryDominoInTurn) {
    SceneDriver driver("Dominos");
    std::vector<pvBody*> bodies = BodiesInCreationOrder(driver.world());

    // The frame in which each domino has tipped past 45 degrees, -1 while it stands.
    int fell[10];
    for (int& f : fell) {
        f = -1;
    }
    const int budget = 300;  // the whole row is down after about 200 frames
    // Stops as soon as the last domino is down; an earlier one still standing then keeps its -1
    // and fails the check below.
    for (int frame = 0; frame < budget && fell[9] < 0; ++frame) {
        driver.Frame();
        for (int i = 0; i < 10; ++i) {
            // Testing for -1 keeps the first frame of each fall, and the absolute value accepts a
            // tip to either side; the direction is checked afterwards.
            if (fell[i] < 0 && std::fabs(bodies[size_t(e_firstDomino + i)]->GetAngle()) > 0.25f * pv_pi) {
                fell[i] = frame;
            }
        }
    }
    for (int i = 0; i < 10; ++i) {
        SCOPED_TRACE(i);
        ASSERT_GE(fell[i], 0) << "still standing after " << budget << " frames";
        if (i > 0) {
            // Equal frames pass, since two neighbours may cross 45 degrees within the same step.
            EXPECT_GE(fell[i], fell[i - 1]) << "the dominoes fall one after the other";
        }
        // Angles grow counter-clockwise, so a fall towards positive x gives a negative one.
        EXPECT_LT(bodies[size_t(e_firstDomino + i)]->GetAngle(), 0.0f) << "falling to the right";
    }
    EXPECT_GT(fell[0], 30) << "nothing moves them until the pendulum arrives";

    // The last domino goes over the shelf's right end and slides down the ramp.
    driver.Frames(150);
    // The dominoes start at 11.25, so this asks for a drop of more than 1.75.
    EXPECT_LT(bodies[e_lastDomino]->GetPosition().y, 9.5f);
}

}  // namespace
