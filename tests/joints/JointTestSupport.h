// Small helpers for the joint tests: a world with a static ground, bodies made of one
// shape, stepping, and capture of the engine's text output.
#ifndef PV_JOINT_TEST_SUPPORT_H
#define PV_JOINT_TEST_SUPPORT_H

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include "collision/shapes/pvCircleShape.h"
#include "collision/shapes/pvPolygonShape.h"
#include "dynamics/pvBody.h"
#include "dynamics/pvFixture.h"
#include "dynamics/pvWorld.h"
#include "dynamics/joints/pvDistanceJoint.h"
#include "dynamics/joints/pvFrictionJoint.h"
#include "dynamics/joints/pvGearJoint.h"
#include "dynamics/joints/pvJoint.h"
#include "dynamics/joints/pvMouseJoint.h"
#include "dynamics/joints/pvPrismaticJoint.h"
#include "dynamics/joints/pvPulleyJoint.h"
#include "dynamics/joints/pvRevoluteJoint.h"
#include "dynamics/joints/pvRopeJoint.h"
#include "dynamics/joints/pvWeldJoint.h"
#include "dynamics/joints/pvWheelJoint.h"

namespace jointtest {

constexpr float32 kTwoPi = 6.2831855f;

/// A world with one static ground body (no fixtures) at the origin, under `gravity`
/// (10 m/s^2 downwards unless a test changes it and calls Reset), solved in `solverOrder`.
class JointWorld : public ::testing::Test {
protected:
    void SetUp() override { Reset(); }

    /// Replaces the world by an empty one with the current gravity, solver order and a new ground.
    void Reset() {
        world.reset(new pvWorld(gravity));
        world->SetSolverOrder(solverOrder);
        pvBodyDef bd;
        ground = world->CreateBody(&bd);
    }

    /// Switches to a world without gravity (top-down and free-space scenes).
    void WithoutGravity() {
        gravity.SetZero();
        Reset();
    }

    /// A dynamic body with one box fixture (half extents hx, hy) of the given density.
    pvBody* Box(const pvVec2& position, float32 hx, float32 hy, float32 density = 1.0f, float32 angle = 0.0f) {
        pvBodyDef bd;
        bd.type = pv_dynamicBody;
        bd.position = position;
        bd.angle = angle;
        pvBody* body = world->CreateBody(&bd);
        pvPolygonShape shape;
        shape.SetAsBox(hx, hy);
        body->CreateFixture(&shape, density);
        return body;
    }

    /// A dynamic body with one circle fixture.
    pvBody* Ball(const pvVec2& position, float32 radius, float32 density = 1.0f) {
        pvBodyDef bd;
        bd.type = pv_dynamicBody;
        bd.position = position;
        pvBody* body = world->CreateBody(&bd);
        pvCircleShape shape;
        shape.m_radius = radius;
        body->CreateFixture(&shape, density);
        return body;
    }

    /// Steps n times with the usual iteration counts.
    void Run(int32 n, float32 dt = 1.0f / 60.0f, int32 velocityIterations = 8, int32 positionIterations = 3) {
        for (int32 i = 0; i < n; ++i) {
            world->Step(dt, velocityIterations, positionIterations);
        }
    }

    pvVec2 gravity = pvVec2(0.0f, -10.0f);
    pvSolverOrder solverOrder = pv_sequentialOrder;  ///< how the world's islands are solved
    std::unique_ptr<pvWorld> world;
    pvBody* ground = nullptr;
};

/// A JointWorld solved in the order of the test instance, for suites whose joints must behave the
/// same with both solvers (INSTANTIATE_TEST_SUITE_P(Solvers, Suite,
/// ::testing::Values(pv_sequentialOrder, pv_coloredOrder), SolverOrderName)).
class BothSolvers : public JointWorld, public ::testing::WithParamInterface<pvSolverOrder> {
  protected:
    void SetUp() override {
        solverOrder = GetParam();
        JointWorld::SetUp();
    }
};

/// "Sequential" or "Colored", the name of a test instance.
inline std::string SolverOrderName(const ::testing::TestParamInfo<pvSolverOrder>& info) {
    return info.param == pv_coloredOrder ? "Colored" : "Sequential";
}

/// Runs f with standard output captured and returns what it printed.
template <typename F>
std::string CaptureOutput(F f) {
    std::fflush(stdout);
    ::testing::internal::CaptureStdout();
    f();
    std::fflush(stdout);
    return ::testing::internal::GetCapturedStdout();
}

}  // namespace jointtest

#endif
