// Whole-step behaviour against physics from first principles: Coulomb friction on
// a slope, bounces with restitution, and a large stack that must stand and sleep;
// each with both solver orders.
#include <gtest/gtest.h>

#include <cmath>

#include "dynamics/StepTestScenes.h"

using namespace steptest;

namespace {

const float32 kG = 10.0f;

// A long static slope rising to the right at angle theta with a flat box resting on it.
struct Slope {
    Slope(float32 theta, float32 friction, pvSolverOrder order) : world(pvVec2(0.0f, -kG)) {
        world.SetSolverOrder(order);
        Material m;
        m.friction = friction;
        pvBody* ground = MakeBody(&world, pv_staticBody, pvVec2(0.0f, 0.0f));
        pvPolygonShape slab;
        slab.SetAsBox(30.0f, 0.5f, pvVec2(0.0f, 0.0f), theta);
        AddShape(ground, &slab, m);

        // On the slab's top face, half a box height above it.
        normal = pvVec2(-std::sin(theta), std::cos(theta));
        downhill = pvVec2(-std::cos(theta), -std::sin(theta));
        box = MakeBody(&world, pv_dynamicBody, (0.5f + 0.25f) * normal, theta);
        AddBox(box, 0.5f, 0.25f, m);
        start = box->GetPosition();
    }

    float32 DownhillSpeed() const { return pvDot(box->GetLinearVelocity(), downhill); }
    float32 DownhillDistance() const { return pvDot(box->GetPosition() - start, downhill); }

    pvWorld world;
    pvBody* box;
    pvVec2 normal, downhill, start;
};

class StepPhysics : public ::testing::TestWithParam<pvSolverOrder> {};

}  // namespace

INSTANTIATE_TEST_SUITE_P(Solvers, StepPhysics, ::testing::ValuesIn(kBothSolverOrders), SolverOrderName);

TEST_P(StepPhysics, BoxOnASlopeSticksWhenTanThetaIsBelowMuAndSlidesWithGTimesSinMinusMuCos) {
    struct Case {
        const char* name;
        float32 degrees;
        float32 mu;
    } cases[] = {
        {"gentle slope, rough", 15.0f, 0.5f}, {"steeper, rougher", 30.0f, 0.7f},
        {"steep, very rough", 40.0f, 0.95f},  {"slides, rough", 30.0f, 0.3f},
        {"slides, smooth", 25.0f, 0.1f},      {"slides, steep", 40.0f, 0.5f},
        {"frictionless", 20.0f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        float32 theta = c.degrees * pv_pi / 180.0f;
        Slope slope(theta, c.mu, GetParam());

        const int steps1 = 30, steps2 = 90;  // 0.5 s and 1.5 s
        float32 v1 = 0.0f;
        for (int i = 1; i <= steps2; ++i) {
            slope.world.Step(kHz60, 8, 3);
            if (i == steps1) {
                v1 = slope.DownhillSpeed();
            }
        }
        float32 v2 = slope.DownhillSpeed();

        if (std::tan(theta) < c.mu) {
            EXPECT_LT(std::fabs(slope.DownhillDistance()), 0.01f);
            EXPECT_LT(std::fabs(v2), 0.01f);
        } else {
            double expected = kG * (std::sin(theta) - c.mu * std::cos(theta));
            double measured = (v2 - v1) / ((steps2 - steps1) * kHz60);
            EXPECT_NEAR(expected, measured, 0.02 * expected + 0.01);
            // It slides flat: no tumbling.
            EXPECT_NEAR(theta, slope.box->GetAngle(), 0.01f);
        }
    }
}

TEST_P(StepPhysics, StickingBoxOnASlopeFallsAsleep) {
    Slope slope(20.0f * pv_pi / 180.0f, 0.6f, GetParam());
    bool slept = false;
    for (int i = 0; i < 180 && !slept; ++i) {
        slope.world.Step(kHz60, 8, 3);
        slept = !slope.box->IsAwake();
    }
    EXPECT_TRUE(slept);
    EXPECT_LT(std::fabs(slope.DownhillDistance()), 0.01f);
}

namespace {

struct BounceResult {
    float32 apex;        // highest bottom height after the first impact
    float32 maxUpSpeed;  // largest upward speed after the first impact
};

// Drops a ball whose bottom starts dropHeight above the ground; follows it through the first rebound.
BounceResult DropBall(float32 dropHeight, float32 restitution, pvSolverOrder order) {
    pvWorld world(pvVec2(0.0f, -kG));
    world.SetSolverOrder(order);
    MakeGroundBox(&world);
    const float32 radius = 0.25f;
    pvBody* ball = MakeBody(&world, pv_dynamicBody, pvVec2(0.0f, dropHeight + radius));
    Material m;
    m.restitution = restitution;
    AddCircle(ball, radius, m);

    BounceResult r{0.0f, 0.0f};
    bool hit = false;
    for (int i = 0; i < 600; ++i) {
        world.Step(kHz60, 8, 3);
        float32 v = ball->GetLinearVelocity().y;
        hit = hit || CountTouching(&world) > 0;
        if (hit) {
            r.apex = std::fmax(r.apex, ball->GetPosition().y - radius);
            r.maxUpSpeed = std::fmax(r.maxUpSpeed, v);
            // Past the top of the first rebound: done.
            if (r.maxUpSpeed > 0.5f && v < 0.0f) {
                break;
            }
        }
    }
    EXPECT_TRUE(hit);
    return r;
}

}  // namespace

TEST_P(StepPhysics, RestitutionSetsTheReboundHeightToESquaredTimesTheDrop) {
    struct Case {
        const char* name;
        float32 drop;
        float32 restitution;
    } cases[] = {
        {"elastic ball from 2 m", 2.0f, 1.0f},
        {"elastic ball from 5 m", 5.0f, 1.0f},
        {"e = 0.8", 3.0f, 0.8f},
        {"e = 0.5", 4.0f, 0.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BounceResult r = DropBall(c.drop, c.restitution, GetParam());
        float32 expected = c.restitution * c.restitution * c.drop;
        EXPECT_NEAR(expected, r.apex, 0.08f * expected);
    }
}

TEST_P(StepPhysics, NoReboundWithoutRestitutionOrBelowOneMetrePerSecond) {
    struct Case {
        const char* name;
        float32 drop;
        float32 restitution;
    } cases[] = {
        {"dead ball from 2 m", 2.0f, 0.0f},
        // Impact at about 0.77 m/s: under the threshold even a perfectly elastic ball stays down.
        {"elastic ball from 3 cm", 0.03f, 1.0f},
        {"elastic ball from 4 cm", 0.04f, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BounceResult r = DropBall(c.drop, c.restitution, GetParam());
        EXPECT_LT(r.apex, 0.005f);
        EXPECT_LT(r.maxUpSpeed, 0.05f);
    }
}

TEST_P(StepPhysics, TwentyRowPyramidStandsForTenSecondsAndFallsAsleep) {
    pvWorld world(pvVec2(0.0f, -10.0f));
    world.SetSolverOrder(GetParam());
    pvBody* ground = MakeBody(&world, pv_staticBody, pvVec2(0.0f, 0.0f));
    AddEdge(ground, pvVec2(-40.0f, 0.0f), pvVec2(40.0f, 0.0f), Material{0.0f, 0.2f, 0.0f, false});

    std::vector<pvBody*> boxes;
    std::vector<pvVec2> placed;
    std::vector<int> rows;
    pvVec2 x(-7.0f, 0.75f);
    const pvVec2 deltaX(0.5625f, 1.25f);
    const pvVec2 deltaY(1.125f, 0.0f);
    for (int i = 0; i < 20; ++i) {
        pvVec2 y = x;
        for (int j = i; j < 20; ++j) {
            pvBody* b = MakeBody(&world, pv_dynamicBody, y);
            AddBox(b, 0.5f, 0.5f, Material{5.0f, 0.2f, 0.0f, false});
            boxes.push_back(b);
            placed.push_back(y);
            rows.push_back(i);
            y += deltaY;
        }
        x += deltaX;
    }
    ASSERT_EQ(210u, boxes.size());

    int firstAllAsleep = -1;
    for (int i = 1; i <= 600; ++i) {
        world.Step(kHz60, 8, 3);
        if (firstAllAsleep < 0 && AllDynamicAsleep(&world)) {
            firstAllAsleep = i;
        }
    }

    // Every box is where it was put, having dropped onto the row below. Row i rests at 0.5 + i
    // plus, for each of the i + 1 layers beneath it, the two 0.01 skins less their overlap, which
    // the solver keeps between 0 and three linear slops even under the load of the pile.
    for (size_t k = 0; k < boxes.size(); ++k) {
        SCOPED_TRACE(k);
        pvVec2 p = boxes[k]->GetPosition();
        float32 layers = float32(rows[k] + 1);
        EXPECT_NEAR(placed[k].x, p.x, 0.1f);
        EXPECT_GE(p.y, 0.5f + rows[k] + layers * (2.0f * pv_polygonRadius - 3.0f * pv_linearSlop));
        EXPECT_LE(p.y, 0.5f + rows[k] + layers * (2.0f * pv_polygonRadius));
        EXPECT_NEAR(0.0f, boxes[k]->GetAngle(), 0.03f);
    }
    EXPECT_GT(firstAllAsleep, 0);
    EXPECT_TRUE(AllDynamicAsleep(&world));
}
