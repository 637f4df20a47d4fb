// "Trajectories": the predicted path against the flight the engine then actually computes,
// step by step; where the path stops; the apex line; and the computer's aimed shot.
#include <gtest/gtest.h>

#include <cmath>

#include "SceneTestSupport.h"
#include "dynamics/contacts/pvContact.h"
#include "tests/Trajectories.h"

namespace {

struct TrajectoryScene {
    TrajectoryScene() : driver("Trajectories"), scene(static_cast<kavo_Trajectories*>(driver.scene())) {
        driver.Frame();
    }

    /// Turns the launcher to an angle (its motor holds it there) and lets one frame predict.
    void Aim(float32 angle) {
        pvBody* launcher = scene->GetLauncher();
        launcher->SetTransform(launcher->GetPosition(), angle);
        driver.Frame();
    }
    /// Moves the target as a user does: pointer there, then 'm'.
    void MoveTarget(const pvVec2& p) {
        scene->MouseMove(p);
        driver.Press('m');
        driver.Release('m');
    }

    SceneDriver driver;
    kavo_Trajectories* scene;
};

bool Touching(pvBody* body) {
    for (pvContactEdge* e = body->GetContactList(); e != nullptr; e = e->next) {
        if (e->contact->IsTouching()) {
            return true;
        }
    }
    return false;
}

/// Largest coordinate difference allowed between prediction and flight after n steps: the
/// two sums round differently, by a few units in the last place of each step's value.
float32 Rounding(const pvVec2& p, int n) {
    float32 magnitude = pvMax(std::fabs(p.x), std::fabs(p.y)) + 1.0f;
    return 4.0f * float32(n + 1) * magnitude * FLT_EPSILON;
}

TEST(Trajectories, TheBoxFliesThePredictedPathStepByStep) {
    struct Case {
        const char* name;
        float32 angle;
        int speedUps;  // presses of 'a', each * 1.02
    } cases[] = {
        {"flat", 0.0f, 0},
        {"up and over", 0.9f, 20},
        {"steep", 1.3f, 10},
        {"down", -0.4f, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TrajectoryScene t;
        for (int i = 0; i < c.speedUps; ++i) {
            t.driver.Press('a');
        }
        t.Aim(c.angle);
        // The path drawn in the frame before the shot.
        std::vector<pvVec2> drawn(t.scene->GetPath(), t.scene->GetPath() + t.scene->GetPathCount());
        ASSERT_TRUE(t.scene->GetPathHit());
        ASSERT_GT(drawn.size(), 10u);

        pvBody* box = t.scene->GetBox();
        t.driver.Press('q');
        pvVec2 start = box->GetPosition();
        pvVec2 velocity = box->GetLinearVelocity();
        EXPECT_LT(pvDistance(start, drawn[0]), 1e-4f) << "the box leaves where the path begins";

        // In free flight, until the box first touches something (its corners meet the
        // obstacle a little before its centre, which the path follows, would).
        float32 worstFromDrawn = 0.0f;
        int n = 1;
        for (; n < int(drawn.size()) - 1; ++n) {
            t.driver.Frame();
            if (Touching(box)) {
                break;
            }
            pvVec2 flown = box->GetPosition();
            pvVec2 predicted = t.scene->GetTrajectoryPoint(start, velocity, float32(n));
            ASSERT_LE(std::fabs(flown.x - predicted.x), Rounding(predicted, n)) << "step " << n;
            ASSERT_LE(std::fabs(flown.y - predicted.y), Rounding(predicted, n)) << "step " << n;
            worstFromDrawn = pvMax(worstFromDrawn, pvDistance(flown, drawn[size_t(n)]));
        }
        EXPECT_GT(n, 20) << "a flight long enough to tell";
        EXPECT_LT(worstFromDrawn, 1e-3f) << "the drawn dashes are the flight";

        // The flight ends where the dashes end.
        pvVec2 hit = drawn.back();
        t.driver.Frames(2);
        EXPECT_LT(pvDistance(box->GetPosition(), hit), 1.5f);
    }
}

TEST(Trajectories, ThePathStopsAtTheFirstFixtureButNeverAtTheBoxItself) {
    TrajectoryScene t;
    // Level shot at 10 m/s from (-12, 5): it comes down on the floor, whose top is at y = 1.
    const pvVec2* path = t.scene->GetPath();
    int count = t.scene->GetPathCount();
    ASSERT_TRUE(t.scene->GetPathHit());
    EXPECT_GT(count, 2) << "the first dash starts inside the box and goes on";
    EXPECT_NEAR(path[count - 1].y, 1.0f, 0.02f);
    for (int i = 0; i + 1 < count; ++i) {
        EXPECT_GT(path[i].y, 1.0f);
    }

    // Without gravity and slowly, nothing is met within 300 steps: 300 points.
    t.driver.world()->SetGravity(pvVec2(0.0f, 0.0f));
    for (int i = 0; i < 50; ++i) {
        t.driver.Press('s');
    }
    t.driver.Frame();
    EXPECT_FALSE(t.scene->GetPathHit());
    EXPECT_EQ(t.scene->GetPathCount(), int(kavo_Trajectories::maxPathPoints));
}

TEST(Trajectories, TheApexLineMarksTheHighestPointOfTheFlight) {
    TrajectoryScene t;
    t.Aim(-1.2f);
    EXPECT_FLOAT_EQ(t.scene->GetApexHeight(), t.scene->LaunchPoint().y) << "aimed down: the launch height";
    t.Aim(0.0f);
    EXPECT_FLOAT_EQ(t.scene->GetApexHeight(), t.scene->LaunchPoint().y) << "level: the launch height";

    for (int i = 0; i < 20; ++i) {
        t.driver.Press('a');
    }
    t.Aim(1.0f);
    float32 apex = t.scene->GetApexHeight();
    EXPECT_GT(apex, t.scene->LaunchPoint().y + 1.0f);
    t.driver.Press('q');
    float32 highest = -1e9f;
    for (int i = 0; i < 120; ++i) {
        t.driver.Frame();
        highest = pvMax(highest, t.scene->GetBox()->GetPosition().y);
    }
    // The top of the discrete parabola lies between two steps, at most g/8 per step^2 above them.
    EXPECT_NEAR(highest, apex, 1e-3f);
}

// The shot tops out just beside the cup and drops onto it; when it comes down slowly
// enough (the cup near the launch point) it stays in.
TEST(Trajectories, TheComputersShotHitsTheCupWhereverItIsMoved) {
    struct Case {
        pvVec2 target;
        bool staysIn;
    } cases[] = {
        {pvVec2(11.0f, 22.0f), true}, {pvVec2(18.0f, 15.0f), true}, {pvVec2(5.0f, 27.0f), false},
        {pvVec2(8.0f, 15.0f), false}, {pvVec2(0.0f, 20.0f), false}, {pvVec2(12.0f, 8.0f), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "target (" << c.target.x << ", " << c.target.y << ")");
        TrajectoryScene t;
        t.MoveTarget(c.target);
        t.driver.Frame();
        EXPECT_TRUE(t.scene->GetTarget()->GetPosition() == c.target);
        t.driver.Press('d');
        pvBody* circle = t.scene->GetCircle();
        EXPECT_FLOAT_EQ(circle->GetPosition().x, 15.0f);
        EXPECT_FLOAT_EQ(circle->GetPosition().y, 5.0f);
        bool hit = false;
        for (int i = 0; i < 240; ++i) {
            t.driver.Frame();
            for (pvContactEdge* e = circle->GetContactList(); e != nullptr; e = e->next) {
                hit = hit || (e->other == t.scene->GetTarget() && e->contact->IsTouching());
            }
        }
        EXPECT_TRUE(hit);
        if (c.staysIn) {
            EXPECT_LT(pvDistance(circle->GetPosition(), c.target), 0.5f) << "in the cup";
            EXPECT_LT(circle->GetLinearVelocity().Length(), 0.01f) << "and resting there";
        }
    }
}

TEST(Trajectories, ATargetNoHigherThanTheLaunchGetsAShotWithoutVerticalSpeed) {
    TrajectoryScene t;
    EXPECT_EQ(t.scene->CalculateVerticalVelocityForHeight(0.0f), 0.0f);
    EXPECT_EQ(t.scene->CalculateVerticalVelocityForHeight(-3.0f), 0.0f);
    t.MoveTarget(pvVec2(5.0f, 4.74f));
    t.driver.Press('d');
    EXPECT_EQ(t.scene->GetCircle()->GetLinearVelocity().y, 0.0f);
    t.driver.Frames(10);

    // Just above: an upward shot.
    TrajectoryScene u;
    u.MoveTarget(pvVec2(5.0f, 6.0f));
    u.driver.Press('d');
    EXPECT_GT(u.scene->GetCircle()->GetLinearVelocity().y, 0.0f);
}

TEST(Trajectories, ResetKeysBringTheProjectilesBackAndTheTextLeavesOneBlankLine) {
    TrajectoryScene t;
    t.driver.Press('q');
    t.driver.Press('d');
    t.driver.Frames(30);
    t.driver.Press('w');
    t.driver.Press('f');
    t.driver.Frame();
    EXPECT_LT(pvDistance(t.scene->GetBox()->GetPosition(), t.scene->LaunchPoint()), 1e-4f);
    EXPECT_LT(pvDistance(t.scene->GetCircle()->GetPosition(), pvVec2(15.0f, 5.0f)), 1e-4f);
    t.driver.Frames(5);
    EXPECT_LT(pvDistance(t.scene->GetBox()->GetPosition(), t.scene->LaunchPoint()), 1e-4f) << "and there they stay";
    EXPECT_EQ(t.scene->GetBox()->GetLinearVelocity().Length(), 0.0f);

    const auto& lines = t.driver.text.lines;
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0].text, "Rotate the circle on the left to change launch direction");
    EXPECT_EQ(lines[2].text, "Use q/w to launch and reset the projectile");
    EXPECT_EQ(lines[3].text, "Use d/f to launch and reset the computer controlled projectile");
    EXPECT_EQ(lines[3].y, lines[2].y + 30);
    EXPECT_EQ(lines[4].y, lines[3].y + 15);
}

}  // namespace
