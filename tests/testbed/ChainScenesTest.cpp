// "Chain", "Bridge" and "Cantilever": rows of planks on revolute and weld joints, built
// and run as the shell runs them.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "SceneTestSupport.h"
#include "dynamics/contacts/pvContact.h"
#include "dynamics/joints/pvRevoluteJoint.h"
#include "dynamics/joints/pvWeldJoint.h"
#include "tests/ChainDemos.h"

namespace {

/// Largest distance between the two anchors of any joint of the world.
float32 LargestJointGap(pvWorld* world) {
    float32 gap = 0.0f;
    for (pvJoint* j = world->GetJointList(); j != nullptr; j = j->GetNext()) {
        gap = pvMax(gap, (j->GetAnchorB() - j->GetAnchorA()).Length());
    }
    return gap;
}

/// Largest gap over a number of frames.
float32 LargestJointGapOver(SceneDriver& driver, int frames) {
    float32 gap = 0.0f;
    for (int i = 0; i < frames; ++i) {
        driver.Frame();
        gap = pvMax(gap, LargestJointGap(driver.world()));
    }
    return gap;
}

/// Joints of the world in creation order (the world lists them newest first).
std::vector<pvJoint*> JointsInCreationOrder(pvWorld* world) {
    std::vector<pvJoint*> joints;
    for (pvJoint* j = world->GetJointList(); j != nullptr; j = j->GetNext()) {
        joints.insert(joints.begin(), j);
    }
    return joints;
}

/// Largest angle between neighbouring planks of bodies[first .. first + count).
float32 LargestBend(const std::vector<pvBody*>& bodies, size_t first, size_t count) {
    float32 bend = 0.0f;
    for (size_t i = first + 1; i < first + count; ++i) {
        bend = pvMax(bend, std::fabs(bodies[i]->GetAngle() - bodies[i - 1]->GetAngle()));
    }
    return bend;
}

TEST(Chain, ThirtyOverlappingLinksHangFromTheGroundAndHoldTogether) {
    SceneDriver driver("Chain");
    ASSERT_NE(driver.scene(), nullptr);
    std::vector<pvBody*> bodies = BodiesInCreationOrder(driver.world());
    ASSERT_EQ(bodies.size(), 2u + 30u);
    std::vector<pvJoint*> joints = JointsInCreationOrder(driver.world());
    ASSERT_EQ(joints.size(), 30u);
    for (int i = 0; i < 30; ++i) {
        SCOPED_TRACE(i);
        const pvBody* link = bodies[size_t(i) + 2];
        EXPECT_EQ(link->GetPosition(), pvVec2(0.5f + float32(i), 25.0f));
        pvAABB box;
        link->GetFixtureList()->GetShape()->ComputeAABB(&box, link->GetTransform(), 0);
        EXPECT_NEAR(box.upperBound.x - box.lowerBound.x, 1.2f + 2.0f * pv_polygonRadius, 1e-5f);
        EXPECT_FLOAT_EQ(link->GetFixtureList()->GetDensity(), 20.0f);

        ASSERT_EQ(joints[size_t(i)]->GetType(), e_revoluteJoint);
        EXPECT_EQ(joints[size_t(i)]->GetBodyA(), bodies[size_t(i) + 1]) << "the first link hangs on the ground";
        EXPECT_EQ(joints[size_t(i)]->GetBodyB(), link);
        EXPECT_EQ(joints[size_t(i)]->GetAnchorA(), pvVec2(float32(i), 25.0f));
        EXPECT_FALSE(joints[size_t(i)]->GetCollideConnected());
    }

    // It swings down and whips about without coming apart, then comes to hang with
    // every hinge closed to within the linear slop.
    EXPECT_LT(LargestJointGapOver(driver, 1800), 0.2f);
    EXPECT_LT(LargestJointGapOver(driver, 300), pv_linearSlop);
    EXPECT_LT(std::fabs(bodies.back()->GetPosition().x), 2.0f) << "the free end hangs below the hinge";
    EXPECT_LT(bodies.back()->GetPosition().y, 1.0f) << "and lies on the ground";
    // Neighbours overlap by 0.2 m, yet they never touch.
    for (size_t i = 3; i < bodies.size(); ++i) {
        for (const pvContactEdge* ce = bodies[i]->GetContactList(); ce != nullptr; ce = ce->next) {
            EXPECT_FALSE(ce->contact->IsTouching() && ce->other == bodies[i - 1]) << "link " << i - 2;
        }
    }
}

TEST(Bridge, ThirtyPlanksAnchoredAtBothEndsCarryTheDroppedShapes) {
    SceneDriver driver("Bridge");
    ASSERT_NE(driver.scene(), nullptr);
    Bridge* scene = static_cast<Bridge*>(driver.scene());
    std::vector<pvBody*> bodies = BodiesInCreationOrder(driver.world());
    ASSERT_EQ(bodies.size(), 1u + 36u) << "ground, 30 planks, 2 triangles, 3 balls";
    pvBody* ground = bodies[1];
    EXPECT_EQ(scene->m_middle, bodies[2 + 15]);
    EXPECT_EQ(scene->m_middle->GetPosition(), pvVec2(0.5f, 5.0f));

    std::vector<pvJoint*> joints = JointsInCreationOrder(driver.world());
    ASSERT_EQ(joints.size(), 31u);
    for (pvJoint* joint : joints) {
        EXPECT_EQ(joint->GetType(), e_revoluteJoint);
    }
    EXPECT_EQ(joints.front()->GetBodyA(), ground);
    EXPECT_EQ(joints.back()->GetBodyA(), bodies[31]) << "the last plank";
    EXPECT_EQ(joints.back()->GetBodyB(), ground);
    EXPECT_EQ(joints.back()->GetAnchorA(), pvVec2(15.0f, 5.0f));

    driver.Frames(300);
    EXPECT_LT(LargestJointGapOver(driver, 600), 0.05f) << "the loaded bridge holds together";
    EXPECT_LT(scene->m_middle->GetPosition().y, 5.0f) << "the bridge sags under its load";

    // Every dropped shape rests on the bridge: clear of the ground and touching a plank
    // or another dropped shape.
    for (size_t i = 32; i < bodies.size(); ++i) {
        SCOPED_TRACE(i);
        pvBody* shape = bodies[i];
        EXPECT_GT(shape->GetPosition().y, 2.0f);
        EXPECT_LT(std::fabs(shape->GetPosition().x), 15.0f);
        bool supported = false;
        for (const pvContactEdge* ce = shape->GetContactList(); ce != nullptr; ce = ce->next) {
            if (ce->contact->IsTouching()) {
                EXPECT_NE(ce->other, ground);
                supported = true;
            }
        }
        EXPECT_TRUE(supported);
    }
}

TEST(Cantilever, WeldsMakeTwoHeldBeamsAndTwoFreeOnes) {
    SceneDriver driver("Cantilever");
    ASSERT_NE(driver.scene(), nullptr);
    std::vector<pvBody*> bodies = BodiesInCreationOrder(driver.world());
    ASSERT_EQ(bodies.size(), 2u + 8u + 3u + 8u + 8u + 2u + 2u);
    pvBody* ground = bodies[1];
    std::vector<pvJoint*> joints = JointsInCreationOrder(driver.world());
    ASSERT_EQ(joints.size(), 25u) << "8 + 3 + 7 + 7";

    struct Beam {
        const char* name;
        size_t firstJoint;
        size_t jointCount;
        float32 frequencyHz;
        bool heldByGround;
    } beams[] = {
        {"rigid", 0, 8, 0.0f, true},
        {"soft", 8, 3, 5.0f, true},
        {"free rigid", 11, 7, 0.0f, false},
        {"free soft", 18, 7, 8.0f, false},
    };
    for (const Beam& beam : beams) {
        SCOPED_TRACE(beam.name);
        for (size_t j = beam.firstJoint; j < beam.firstJoint + beam.jointCount; ++j) {
            ASSERT_EQ(joints[j]->GetType(), e_weldJoint);
            auto* weld = static_cast<pvWeldJoint*>(joints[j]);
            EXPECT_FLOAT_EQ(weld->GetFrequency(), beam.frequencyHz);
            EXPECT_FLOAT_EQ(weld->GetDampingRatio(), beam.frequencyHz > 0.0f ? 0.7f : 0.0f);
            bool toGround = weld->GetBodyA() == ground || weld->GetBodyB() == ground;
            EXPECT_EQ(toGround, beam.heldByGround && j == beam.firstJoint);
        }
    }

    // The free beams fall as chains of welded planks onto the ground.
    driver.Frames(300);
    for (size_t i = 13; i < 29; ++i) {
        EXPECT_LT(bodies[i]->GetPosition().y, 1.0f) << "plank " << i;
    }
}

TEST(Cantilever, RigidWeldsHoldTheBeamStraighterThanSoftOnes) {
    SceneDriver driver("Cantilever");
    std::vector<pvBody*> bodies = BodiesInCreationOrder(driver.world());
    const size_t rigidFirst = 2, rigidCount = 8, softFirst = 10, softCount = 3;

    // Both beams bob under their weight; compare how far they bend on average.
    driver.Frames(60);
    const int frames = 540;
    float32 rigidBend = 0.0f, softBend = 0.0f;
    for (int i = 0; i < frames; ++i) {
        driver.Frame();
        rigidBend += LargestBend(bodies, rigidFirst, rigidCount);
        softBend += LargestBend(bodies, softFirst, softCount);
    }
    rigidBend /= float32(frames);
    softBend /= float32(frames);
    EXPECT_LT(rigidBend, 0.5f * softBend) << "rigid " << rigidBend << ", soft " << softBend;
    EXPECT_GT(softBend, 0.05f) << "the soft welds give way visibly";

    // Both keep their left ends at the ground's anchors.
    EXPECT_LT(pvDistance(bodies[rigidFirst]->GetWorldPoint(pvVec2(-0.5f, 0.0f)), pvVec2(-15.0f, 5.0f)), 0.05f);
    EXPECT_LT(pvDistance(bodies[softFirst]->GetWorldPoint(pvVec2(-1.0f, 0.0f)), pvVec2(-15.0f, 15.0f)), 0.05f);
}

}  // namespace
