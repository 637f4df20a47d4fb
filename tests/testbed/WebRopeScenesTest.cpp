// "Web" and "RopeJoint" driven as the shell drives them: keys that remove bodies and
// joints, and a rope that is switched off and on again.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "SceneTestSupport.h"
#include "dynamics/contacts/pvContact.h"
#include "dynamics/joints/pvDistanceJoint.h"
#include "dynamics/joints/pvMouseJoint.h"
#include "dynamics/joints/pvRopeJoint.h"
#include "tests/WebRopeDemos.h"

namespace {

// Drives two scenes with key presses and frames, then compares the scenes' own pointers with the
// joints and bodies the world really holds. The web tests rest on one fact: destroying a body
// destroys its joints too, so entries must turn null at the same moment or the next key press
// would use a dead joint. WorldJoints takes the snapshots for that comparison, and ExpectWebHolds
// runs frames and measures what is left. The rope tests watch the distance from hinge to heavy end
// with the rope on, off and on again. Each scene getter casts unchecked, so the driver must be
// opened on the matching scene title.
Web* WebScene(SceneDriver& driver) { return static_cast<Web*>(driver.scene()); }

/// The joints of the world, in no particular order.
std::vector<pvJoint*> WorldJoints(pvWorld* world) {
    // A copy, because the world's own list changes with the next key press. Pointers kept from
    // before a press may be dead afterwards and are good for comparing only.
    std::vector<pvJoint*> joints;
    for (pvJoint* j = world->GetJointList(); j != nullptr; j = j->GetNext()) {
        joints.push_back(j);
    }
    return joints;
}

/// Runs frames and checks that the web still holds: every remaining body stays clear of
/// the ground and every remaining joint near its rest length.
void ExpectWebHolds(SceneDriver& driver, int frames) {
    Web* web = WebScene(driver);
    // Starts far above any body, so the first one measured replaces it. With no bodies left it
    // would stay there and the check would pass without testing anything.
    float32 lowest = 1e9f;
    float32 worstStretch = 0.0f;
    // Measures after every frame and not just at the end, so a brief drop or a brief overstretch
    // counts as well.
    for (int frame = 0; frame < frames; ++frame) {
        driver.Frame();
        for (pvBody* body : web->m_bodies) {
            if (body != nullptr) {
                lowest = pvMin(lowest, body->GetPosition().y);
            }
        }
        for (pvJoint* joint : web->m_joints) {
            if (joint != nullptr) {
                // The cast relies on m_joints holding distance joints alone, which the first web
                // test checks by type.
                auto* dj = static_cast<pvDistanceJoint*>(joint);
                float32 length = (dj->GetAnchorB() - dj->GetAnchorA()).Length();
                // Stretch is relative to the rest length and counts both ways. Joint 4 is built 9
                // long, from x = -4.5 to 4.5, so at 9.9 or 8.1 it scores 0.1; the limit of 0.15
                // allows it 1.35.
                worstStretch = pvMax(worstStretch, std::fabs(length - dj->GetLength()) / dj->GetLength());
            }
        }
    }
    EXPECT_GT(lowest, 2.0f) << "a body of the web came down to the ground";
    EXPECT_LT(worstStretch, 0.15f) << "a joint of the web stretched far from its rest length";
}

TEST(Web, FourBoxesHangOnEightSoftJointsOfTheirBuiltLengths) {
    SceneDriver driver("Web");
    ASSERT_NE(driver.scene(), nullptr);
    Web* web = WebScene(driver);
    // Counter-clockwise from the lower left; the joint table below depends on this order.
    const pvVec2 positions[4] = {pvVec2(-5.0f, 5.0f), pvVec2(5.0f, 5.0f), pvVec2(5.0f, 15.0f), pvVec2(-5.0f, 15.0f)};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        ASSERT_NE(web->m_bodies[i], nullptr);
        EXPECT_EQ(web->m_bodies[i]->GetPosition(), positions[i]);
        EXPECT_FLOAT_EQ(web->m_bodies[i]->GetFixtureList()->GetDensity(), 5.0f);
    }

    // Joints 0 to 3 tie bodies 0 to 3 to the ground by their outer corners. Joints 4 to 7 form the
    // ring, each from one body to the next between the middles of facing sides, and joint 7 closes
    // it from body 3 to body 0.
    struct Case {
        int bodyA;  // -1: the scene's ground
        int bodyB;
        pvVec2 localAnchorA;
        pvVec2 localAnchorB;
    } cases[8] = {
        {-1, 0, pvVec2(-10.0f, 0.0f), pvVec2(-0.5f, -0.5f)}, {-1, 1, pvVec2(10.0f, 0.0f), pvVec2(0.5f, -0.5f)},
        {-1, 2, pvVec2(10.0f, 20.0f), pvVec2(0.5f, 0.5f)},   {-1, 3, pvVec2(-10.0f, 20.0f), pvVec2(-0.5f, 0.5f)},
        {0, 1, pvVec2(0.5f, 0.0f), pvVec2(-0.5f, 0.0f)},     {1, 2, pvVec2(0.0f, 0.5f), pvVec2(0.0f, -0.5f)},
        {2, 3, pvVec2(-0.5f, 0.0f), pvVec2(0.5f, 0.0f)},     {3, 0, pvVec2(0.0f, -0.5f), pvVec2(0.0f, 0.5f)},
    };
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        const Case& c = cases[i];
        ASSERT_NE(web->m_joints[i], nullptr);
        ASSERT_EQ(web->m_joints[i]->GetType(), e_distanceJoint);
        auto* joint = static_cast<pvDistanceJoint*>(web->m_joints[i]);
        if (c.bodyA < 0) {
            EXPECT_EQ(joint->GetBodyA()->GetType(), pv_staticBody);
            // Two static bodies exist: the one GetGroundBody returns and another that the web
            // hangs from. The body counts further down include both.
            EXPECT_NE(joint->GetBodyA(), driver.scene()->GetGroundBody());
        } else {
            EXPECT_EQ(joint->GetBodyA(), web->m_bodies[c.bodyA]);
        }
        EXPECT_EQ(joint->GetBodyB(), web->m_bodies[c.bodyB]);
        EXPECT_EQ(joint->GetLocalAnchorA(), c.localAnchorA);
        EXPECT_EQ(joint->GetLocalAnchorB(), c.localAnchorB);
        // No frame has been run here, so the distance between the anchors is still the built one
        // and the springs start unstretched.
        EXPECT_FLOAT_EQ(joint->GetLength(), (joint->GetAnchorB() - joint->GetAnchorA()).Length());
        EXPECT_FLOAT_EQ(joint->GetFrequency(), 2.0f);
        // Without damping the web keeps bouncing, which is why the later check allows a range of
        // stretch.
        EXPECT_FLOAT_EQ(joint->GetDampingRatio(), 0.0f);
    }
    EXPECT_EQ(driver.world()->GetJointCount(), 8);

    driver.Frame();
    ASSERT_GE(driver.text.lines.size(), 2u);
    // Counted from the end, so lines printed earlier do not matter. The size check above keeps the
    // unsigned subtraction from wrapping.
    EXPECT_EQ(driver.text.lines[driver.text.lines.size() - 2].text, "This demonstrates a soft distance joint.");
    EXPECT_EQ(driver.text.lines.back().text, "Press: (b) to delete a body, (j) to delete a joint");
    ExpectWebHolds(driver, 600);
}

TEST(Web, EachBodyRemovedTakesItsJointsAndClearsTheirEntries) {
    SceneDriver driver("Web");
    Web* web = WebScene(driver);
    driver.Frames(30);

    // Joints still standing after each press of 'b', which removes the bodies in index order.
    const bool standing[4][8] = {
        {false, true, true, true, false, true, true, false},
        {false, false, true, true, false, false, true, false},
        {false, false, false, true, false, false, false, false},
        {false, false, false, false, false, false, false, false},
    };
    // Body 0 is held by joints 0, 4 and 7, so the first press leaves five. Body 1 then takes 1 and
    // 5 (4 is already gone), body 2 takes 2 and 6, and body 3 takes the last one, 3: the count
    // runs 8, 5, 3, 1, 0.
    for (int press = 0; press < 4; ++press) {
        SCOPED_TRACE(press);
        std::vector<pvJoint*> before = WorldJoints(driver.world());
        driver.Press('b');
        for (int i = 0; i <= press; ++i) {
            EXPECT_EQ(web->m_bodies[i], nullptr);
        }
        int expected = 0;
        for (int i = 0; i < 8; ++i) {
            EXPECT_EQ(web->m_joints[i] != nullptr, standing[press][i]) << "joint " << i;
            expected += standing[press][i] ? 1 : 0;
        }
        EXPECT_EQ(driver.world()->GetJointCount(), expected);
        // Two static bodies plus the boxes left: 5 after the first press, 2 after the fourth.
        EXPECT_EQ(driver.world()->GetBodyCount(), 1 + 1 + 3 - press);
        // Every remaining entry still points at a live joint of the world.
        std::vector<pvJoint*> after = WorldJoints(driver.world());
        for (pvJoint* joint : web->m_joints) {
            if (joint != nullptr) {
                // Compares addresses without following them, so a stale entry fails the test
                // instead of being read.
                EXPECT_NE(std::find(after.begin(), after.end(), joint), after.end());
            }
        }
        EXPECT_LT(after.size(), before.size());
        // After the fourth press there is nothing left to measure.
        if (press < 3) {
            ExpectWebHolds(driver, 120);
        }
    }

    // With everything gone, both keys do nothing.
    driver.Press('b');
    driver.Press('j');
    driver.Frames(10);
    EXPECT_EQ(driver.world()->GetBodyCount(), 2);
    EXPECT_EQ(driver.world()->GetJointCount(), 0);
}

TEST(Web, JointsGoInIndexOrderAndThenTheSquareFallsApart) {
    SceneDriver driver("Web");
    Web* web = WebScene(driver);
    for (int press = 0; press < 8; ++press) {
        SCOPED_TRACE(press);
        // Saved first, because the press clears the entry and the address is needed to show that
        // the joint has left the world.
        pvJoint* next = web->m_joints[press];
        driver.Press('j');
        EXPECT_EQ(web->m_joints[press], nullptr);
        std::vector<pvJoint*> joints = WorldJoints(driver.world());
        EXPECT_EQ(std::find(joints.begin(), joints.end(), next), joints.end());
        EXPECT_EQ(driver.world()->GetJointCount(), 7 - press);
        // Steps the world with the joint missing before the next one goes.
        driver.Frames(5);
    }
    // A ninth press, with every entry already null.
    driver.Press('j');
    EXPECT_EQ(driver.world()->GetBodyCount(), 6) << "'j' never removes bodies";

    driver.Frames(300);
    // No null check is needed, as this test removes joints only.
    for (pvBody* body : web->m_bodies) {
        EXPECT_LT(body->GetPosition().y, 1.0f) << "every box lies on the ground";
    }
}

TEST(Web, JointAndBodyKeysMixedNeverTouchADestroyedJoint) {
    SceneDriver driver("Web");
    Web* web = WebScene(driver);
    driver.Press('j');  // joint 0: ground to body 0
    driver.Frames(20);
    driver.Press('b');  // body 0 takes joints 4 and 7 with it
    EXPECT_EQ(web->m_joints[4], nullptr);
    EXPECT_EQ(web->m_joints[7], nullptr);
    // Eight, less joint 0 by key and joints 4 and 7 with the body.
    EXPECT_EQ(driver.world()->GetJointCount(), 5);
    driver.Press('j');  // the first live entry is now joint 1
    EXPECT_EQ(web->m_joints[1], nullptr);
    EXPECT_NE(web->m_joints[2], nullptr);
    EXPECT_EQ(driver.world()->GetJointCount(), 4);
    // Joints 2, 3, 5 and 6 remain. Body 1 now hangs from body 2 by joint 5 alone and must still
    // stay clear of the ground.
    ExpectWebHolds(driver, 600);
}

TEST(Web, RemovingTheDraggedBodyClearsTheMouseJoint) {
    SceneDriver driver("Web");
    Web* web = WebScene(driver);
    driver.Frames(10);
    // The centre of the body lies inside its box, so the press of the mouse is sure to hit it.
    driver.scene()->MouseDown(web->m_bodies[0]->GetWorldCenter());
    ASSERT_NE(driver.scene()->GetMouseJoint(), nullptr);
    EXPECT_EQ(driver.world()->GetJointCount(), 9);
    driver.Press('b');
    EXPECT_EQ(driver.scene()->GetMouseJoint(), nullptr);
    EXPECT_EQ(web->m_joints[0], nullptr);
    EXPECT_EQ(web->m_joints[4], nullptr);
    EXPECT_EQ(web->m_joints[7], nullptr);
    // Of nine joints, the body takes its three web joints and the mouse joint with it.
    EXPECT_EQ(driver.world()->GetJointCount(), 5);
    // The rest of the drag still arrives after its joint is gone: the move and the release must
    // cope with that and destroy nothing more.
    driver.scene()->MouseMove(pvVec2(0.0f, 10.0f));
    driver.Frames(10);
    driver.scene()->MouseUp(pvVec2(0.0f, 10.0f));
    EXPECT_EQ(driver.world()->GetJointCount(), 5);
}

RopeJoint* RopeScene(SceneDriver& driver) { return static_cast<RopeJoint*>(driver.scene()); }

TEST(RopeJoint, TenLinksEndInAHeavyBoxThatNeverTouchesThem) {
    SceneDriver driver("RopeJoint");
    ASSERT_NE(driver.scene(), nullptr);
    RopeJoint* scene = RopeScene(driver);
    std::vector<pvBody*> bodies = BodiesInCreationOrder(driver.world());
    // Two bodies come before the chain, hence the offset of 2 in the loop; the second of them is
    // the rope's bodyA.
    ASSERT_EQ(bodies.size(), 2u + 10u);
    for (int i = 0; i < 10; ++i) {
        SCOPED_TRACE(i);
        const pvBody* link = bodies[size_t(i) + 2];
        const pvFixture* f = link->GetFixtureList();
        EXPECT_FLOAT_EQ(f->GetFriction(), 0.2f);
        // 0xFFFD has every bit set except 0x0002, the category of the last body, so the mask of
        // each link rejects the heavy box.
        EXPECT_EQ(f->GetFilterData().maskBits, 0xFFFD);
        if (i < 9) {
            EXPECT_EQ(link->GetPosition(), pvVec2(0.5f + float32(i), 15.0f));
            EXPECT_FLOAT_EQ(f->GetDensity(), 20.0f);
            EXPECT_EQ(f->GetFilterData().categoryBits, 0x0001);
        } else {
            // The heavy box sits at 9.0, breaking the links' pattern of 0.5 to 8.5, which would
            // give 9.5.
            EXPECT_EQ(link->GetPosition(), pvVec2(9.0f, 15.0f));
            EXPECT_FLOAT_EQ(f->GetDensity(), 100.0f);
            EXPECT_EQ(f->GetFilterData().categoryBits, 0x0002);
            EXPECT_FLOAT_EQ(link->GetAngularDamping(), 0.4f);
        }
    }
    EXPECT_EQ(scene->m_ropeDef.bodyA, bodies[1]);
    EXPECT_EQ(scene->m_ropeDef.bodyB, bodies.back());
    EXPECT_EQ(scene->m_ropeDef.localAnchorA, pvVec2(0.0f, 15.0f));
    EXPECT_EQ(scene->m_ropeDef.localAnchorB, pvVec2(0.0f, 0.0f));
    // The hinge at (0, 15) and the box at (9, 15) start 9 apart, so the rope has 0.01 of slack.
    EXPECT_FLOAT_EQ(scene->m_ropeDef.maxLength, 9.01f);
    ASSERT_NE(scene->m_rope, nullptr);
    EXPECT_EQ(driver.world()->GetJointCount(), 11);

    // The heavy box swings through the links without a contact with any of them.
    for (int frame = 0; frame < 300; ++frame) {
        driver.Frame();
        for (const pvContactEdge* ce = bodies.back()->GetContactList(); ce != nullptr; ce = ce->next) {
            // A contact can be listed while only the bounding boxes overlap, so touching is asked
            // for separately.
            if (ce->contact->IsTouching()) {
                ASSERT_EQ(ce->other->GetType(), pv_staticBody) << "frame " << frame;
            }
        }
    }
}

TEST(RopeJoint, TheRopeHoldsTheEndWithinItsLengthAndTheKeyTogglesIt) {
    SceneDriver driver("RopeJoint");
    RopeJoint* scene = RopeScene(driver);
    // Taken from the definition, which stays valid while the rope is off and m_rope is null.
    pvBody* heavy = scene->m_ropeDef.bodyB;
    const pvVec2 hinge(0.0f, 15.0f);
    // The position of the heavy box can stand for the rope's end because localAnchorB is zero. The
    // slop is the small error allowed on top of the length.
    const float32 limit = scene->m_ropeDef.maxLength + pv_linearSlop;

    float32 farthest = 0.0f;
    for (int frame = 0; frame < 600; ++frame) {
        driver.Frame();
        farthest = pvMax(farthest, pvDistance(heavy->GetPosition(), hinge));
        ASSERT_LE(pvDistance(heavy->GetPosition(), hinge), limit) << "frame " << frame;
    }
    // Guards the limit check above, which a slack chain would also pass. The box starts at 9.0, so
    // going beyond that means the chain gave a little.
    EXPECT_GT(farthest, 9.0f) << "the rope is taut at the bottom of the swing";
    EXPECT_TRUE(driver.Printed("Press (j) to toggle the rope joint."));
    EXPECT_EQ(driver.text.lines.back().text, "Rope ON");

    driver.Press('j');
    EXPECT_EQ(scene->m_rope, nullptr);
    EXPECT_EQ(driver.world()->GetJointCount(), 10);
    // Restarted so that only the frames without the rope count.
    farthest = 0.0f;
    for (int frame = 0; frame < 300; ++frame) {
        driver.Frame();
        farthest = pvMax(farthest, pvDistance(heavy->GetPosition(), hinge));
    }
    EXPECT_GT(farthest, limit + 0.2f) << "without the rope the chain stretches further";
    EXPECT_EQ(driver.text.lines.back().text, "Rope OFF");

    driver.Press('j');
    ASSERT_NE(scene->m_rope, nullptr);
    ASSERT_EQ(scene->m_rope->GetType(), e_ropeJoint);
    auto* rope = static_cast<pvRopeJoint*>(scene->m_rope);
    // Turning the rope on makes a new joint, so its settings are read from the joint itself and
    // not from the definition.
    EXPECT_FLOAT_EQ(rope->GetMaxLength(), 9.01f);
    EXPECT_EQ(rope->GetBodyB(), heavy);
    EXPECT_EQ(rope->GetLocalAnchorA(), hinge);
    EXPECT_EQ(driver.world()->GetJointCount(), 11);
    // The new rope pulls an over-stretched chain back within its length and keeps it there.
    driver.Frames(120);
    // The limit is enforced only from here on, since the chain may still be too long when the rope
    // returns and needs the frames before this to be pulled in.
    for (int frame = 0; frame < 300; ++frame) {
        driver.Frame();
        ASSERT_LE(pvDistance(heavy->GetPosition(), hinge), limit) << "frame " << frame;
    }
    EXPECT_EQ(driver.text.lines.back().text, "Rope ON");
}

}  // namespace
