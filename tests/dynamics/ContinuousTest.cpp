// Continuous collision: fast bodies against static walls, bullets against dynamic
// bodies, what is never handled, and the sub-stepped pass spread over several steps.
#include <gtest/gtest.h>

#include <cmath>

#include "dynamics/StepTestScenes.h"

using namespace steptest;

namespace {

enum WallKind { kEdgeWall, kBoxWall, kChainWall };
enum MoverKind { kCircleMover, kBoxMover };

pvBody* MakeWall(pvWorld* world, WallKind kind, float32 x, const Material& m = Material()) {
    pvBody* wall = MakeBody(world, pv_staticBody, pvVec2(x, 0.0f));
    switch (kind) {
        case kEdgeWall:
            AddEdge(wall, pvVec2(0.0f, -5.0f), pvVec2(0.0f, 5.0f), m);
            break;
        case kBoxWall:
            AddBox(wall, 0.02f, 5.0f, m);
            break;
        case kChainWall:
            AddChain(wall, {pvVec2(0.0f, -5.0f), pvVec2(0.0f, -1.0f), pvVec2(0.0f, 0.5f), pvVec2(0.0f, 5.0f)},
                     m);
            break;
    }
    return wall;
}

pvBody* MakeMover(pvWorld* world, MoverKind kind, const pvVec2& p, const pvVec2& v, bool bullet) {
    pvBody* b = MakeBody(world, pv_dynamicBody, p);
    if (kind == kCircleMover) {
        AddCircle(b, 0.05f);
    } else {
        AddBox(b, 0.05f, 0.05f);
    }
    b->SetBullet(bullet);
    b->SetLinearVelocity(v);
    return b;
}

}  // namespace

TEST(Continuous, FastBodiesNeverPassAThinStaticWall) {
    struct Case {
        const char* name;
        WallKind wall;
        MoverKind mover;
        bool bullet;
    } cases[] = {
        {"bullet circle, edge wall", kEdgeWall, kCircleMover, true},
        {"bullet box, edge wall", kEdgeWall, kBoxMover, true},
        {"bullet circle, thin box wall", kBoxWall, kCircleMover, true},
        {"bullet box, chain wall", kChainWall, kBoxMover, true},
        {"plain circle, edge wall", kEdgeWall, kCircleMover, false},
        {"plain box, thin box wall", kBoxWall, kBoxMover, false},
        {"plain circle, chain wall", kChainWall, kCircleMover, false},
    };
    // Start points that put the wall at different places within a step's travel.
    const float32 starts[] = {-10.0f, -9.37f, -8.91f, -7.5f, -6.003f};
    const float32 slants[] = {0.0f, 0.3f, -1.7f};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (float32 x0 : starts) {
            for (float32 vy : slants) {
                SCOPED_TRACE(x0);
                SCOPED_TRACE(vy);
                pvWorld world(pvVec2(0.0f, 0.0f));
                MakeWall(&world, c.wall, 0.0f);
                pvBody* mover = MakeMover(&world, c.mover, pvVec2(x0, 0.0f), pvVec2(400.0f, vy), c.bullet);
                for (int i = 0; i < 30; ++i) {
                    world.Step(kHz60, 8, 3);
                    ASSERT_LT(mover->GetPosition().x, 0.0f) << "step " << i;
                }
            }
        }
    }
}

TEST(Continuous, OnlyBulletsAreStoppedByThinDynamicBodies) {
    struct Case {
        const char* name;
        bool bullet;
        bool passes;
    } cases[] = {
        {"a plain dynamic body tunnels through", false, true},
        {"a bullet is stopped", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pvWorld world(pvVec2(0.0f, 0.0f));
        pvBody* plank = MakeBody(&world, pv_dynamicBody, pvVec2(0.0f, 0.0f));
        AddBox(plank, 0.05f, 2.0f);
        // The mover lands on -1 and +1 at the ends of two steps, never overlapping the plank there.
        pvBody* mover = MakeMover(&world, kBoxMover, pvVec2(-9.0f, 0.0f), pvVec2(120.0f, 0.0f), c.bullet);

        for (int i = 0; i < 8; ++i) {
            world.Step(kHz60, 8, 3);
            if (!c.passes) {
                ASSERT_LT(mover->GetPosition().x, plank->GetPosition().x) << "step " << i;
            }
        }
        if (c.passes) {
            EXPECT_GT(mover->GetPosition().x, 2.0f);
            EXPECT_EQ(0.0f, plank->GetLinearVelocity().x);
        } else {
            // The plank was taken into the impact and pushed.
            EXPECT_GT(plank->GetLinearVelocity().x, 1.0f);
        }
    }
}

TEST(Continuous, SensorsNeverStopAFastBody) {
    struct Case {
        const char* name;
        bool sensorWall;
        bool sensorMover;
    } cases[] = {{"sensor wall", true, false}, {"sensor bullet", false, true}, {"both sensors", true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pvWorld world(pvVec2(0.0f, 0.0f));
        EventLog log;
        world.SetContactListener(&log);
        Material wallMaterial;
        wallMaterial.isSensor = c.sensorWall;
        MakeWall(&world, kBoxWall, 0.0f, wallMaterial);
        pvBody* mover = MakeBody(&world, pv_dynamicBody, pvVec2(-9.0f, 0.0f));
        Material moverMaterial;
        moverMaterial.isSensor = c.sensorMover;
        AddCircle(mover, 0.05f, moverMaterial);
        mover->SetBullet(true);
        mover->SetLinearVelocity(pvVec2(120.0f, 0.0f));

        for (int i = 0; i < 8; ++i) {
            world.Step(kHz60, 8, 3);
        }
        EXPECT_GT(mover->GetPosition().x, 2.0f);
        EXPECT_EQ(0, log.Count('P'));
        EXPECT_EQ(0, log.Count('S'));
    }
}

TEST(Continuous, TheImpactIsSolvedAndReportedInTheStepItHappens) {
    pvWorld world(pvVec2(0.0f, 0.0f));
    EventLog log;
    world.SetContactListener(&log);
    MakeWall(&world, kEdgeWall, 0.0f);
    // Ends the first step at x = 1 without the continuous pass.
    pvBody* mover = MakeMover(&world, kCircleMover, pvVec2(-1.0f, 0.0f), pvVec2(120.0f, 0.0f), false);

    world.Step(kHz60, 8, 3);
    // Stopped at the wall within the same step, and the impact contact was reported to PostSolve.
    EXPECT_LT(mover->GetPosition().x, 0.0f);
    EXPECT_GT(mover->GetPosition().x, -0.1f);
    EXPECT_LT(std::fabs(mover->GetLinearVelocity().x), 1.0f);
    EXPECT_EQ(1, log.Count('B'));
    EXPECT_GE(log.Count('S'), 1);
    EXPECT_GT(log.events.back().normalImpulse[0], 0.0f);
}

TEST(Continuous, WithoutContinuousPhysicsFastBodiesTunnel) {
    pvWorld world(pvVec2(0.0f, 0.0f));
    world.SetContinuousPhysics(false);
    MakeWall(&world, kEdgeWall, 0.0f);
    pvBody* mover = MakeMover(&world, kCircleMover, pvVec2(-1.0f, 0.0f), pvVec2(120.0f, 0.0f), true);
    world.Step(kHz60, 8, 3);
    EXPECT_NEAR(1.0f, mover->GetPosition().x, 1e-5f);
}

namespace {

// Two movers that reach their walls within the same step, and a free-falling witness body whose
// velocity shows whether a step ran the island pass.
struct TwoImpacts {
    TwoImpacts() : world(pvVec2(0.0f, -10.0f)) {
        MakeWall(&world, kEdgeWall, 0.0f);
        pvBody* wall2 = MakeWall(&world, kEdgeWall, 0.0f);
        wall2->SetTransform(pvVec2(0.0f, 20.0f), 0.0f);
        moverA = MakeMover(&world, kCircleMover, pvVec2(-1.0f, 0.0f), pvVec2(120.0f, 0.0f), false);
        moverB = MakeMover(&world, kCircleMover, pvVec2(-1.5f, 20.0f), pvVec2(120.0f, 0.0f), false);
        moverA->SetGravityScale(0.0f);
        moverB->SetGravityScale(0.0f);
        witness = MakeBody(&world, pv_dynamicBody, pvVec2(50.0f, 100.0f));
        AddCircle(witness, 0.5f);
    }

    int32 MoversPastTheirWalls() const {
        return (moverA->GetPosition().x > 0.0f ? 1 : 0) + (moverB->GetPosition().x > 0.0f ? 1 : 0);
    }

    pvWorld world;
    pvBody* moverA;
    pvBody* moverB;
    pvBody* witness;
};

}  // namespace

// A contact whose impact time was cached before a listener made its fixture a sensor went
// into the impact island without manifold points, and the solver read unset constraint points.
TEST(Continuous, AFixtureMadeASensorByTheFirstImpactDoesNotStopTheSecondBullet) {
    pvWorld world(pvVec2(0.0f, 0.0f));
    MakeWall(&world, kEdgeWall, 0.0f);
    pvBody* wall2 = MakeWall(&world, kEdgeWall, 0.0f);
    wall2->SetTransform(pvVec2(0.0f, 20.0f), 0.0f);
    pvBody* first = MakeMover(&world, kCircleMover, pvVec2(-1.0f, 0.0f), pvVec2(120.0f, 0.0f), true);
    pvBody* second = MakeMover(&world, kCircleMover, pvVec2(-1.5f, 20.0f), pvVec2(120.0f, 0.0f), true);

    struct MakeSecondASensor : pvContactListener {
        void PreSolve(pvContact* contact, const pvManifold*) override {
            if (contact->GetFixtureA()->GetBody() == first || contact->GetFixtureB()->GetBody() == first) {
                second->GetFixtureList()->SetSensor(true);
                ++calls;
            }
        }
        pvBody* first = nullptr;
        pvBody* second = nullptr;
        int calls = 0;
    } listener;
    listener.first = first;
    listener.second = second;
    world.SetContactListener(&listener);

    world.Step(kHz60, 8, 3);
    ASSERT_GE(listener.calls, 1) << "the first bullet hit its wall in the first step";
    EXPECT_LT(first->GetPosition().x, 0.0f);
    EXPECT_EQ(second->GetLinearVelocity(), pvVec2(120.0f, 0.0f));
    EXPECT_EQ(second->GetAngularVelocity(), 0.0f);

    world.Step(kHz60, 8, 3);
    EXPECT_GT(second->GetPosition().x, 0.0f) << "the sensor passes its wall";
    EXPECT_EQ(second->GetLinearVelocity(), pvVec2(120.0f, 0.0f));
}

TEST(ContinuousSubStepping, EachStepHandlesOneEventAndAnUnfinishedStepSkipsTheIslandPass) {
    struct Case {
        const char* name;
        bool subStepping;
    } cases[] = {{"whole pass in one step", false}, {"one event per step", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TwoImpacts scene;
        scene.world.SetSubStepping(c.subStepping);

        scene.world.Step(kHz60, 8, 3);
        float32 witnessV1 = scene.witness->GetLinearVelocity().y;
        EXPECT_NEAR(-10.0f * kHz60, witnessV1, 1e-6f);

        if (!c.subStepping) {
            EXPECT_EQ(0, scene.MoversPastTheirWalls());
            scene.world.Step(kHz60, 8, 3);
            EXPECT_NEAR(-20.0f * kHz60, scene.witness->GetLinearVelocity().y, 1e-6f);
            continue;
        }

        // One impact handled; the other mover still stands where the island pass left it.
        EXPECT_EQ(1, scene.MoversPastTheirWalls());

        // The next step finishes the pass without solving islands: the witness does not fall further.
        scene.world.Step(kHz60, 8, 3);
        EXPECT_EQ(0, scene.MoversPastTheirWalls());
        EXPECT_EQ(witnessV1, scene.witness->GetLinearVelocity().y);

        // Then the pass is complete and the following step is an ordinary one again.
        scene.world.Step(kHz60, 8, 3);
        scene.world.Step(kHz60, 8, 3);
        EXPECT_NEAR(-20.0f * kHz60, scene.witness->GetLinearVelocity().y, 1e-6f);
    }
}

// Guards against a world that stops moving when continuous physics is switched off while a
// sub-stepped continuous pass is unfinished: the unfinished step must count as complete.
TEST(ContinuousSubStepping, TurningContinuousPhysicsOffMidPassDoesNotFreezeTheWorld) {
    TwoImpacts scene;
    scene.world.SetSubStepping(true);
    scene.world.Step(kHz60, 8, 3);
    ASSERT_EQ(1, scene.MoversPastTheirWalls());  // the pass is unfinished

    scene.world.SetContinuousPhysics(false);
    float32 v = scene.witness->GetLinearVelocity().y;
    for (int i = 0; i < 5; ++i) {
        scene.world.Step(kHz60, 8, 3);
        float32 next = scene.witness->GetLinearVelocity().y;
        EXPECT_LT(next, v) << "step " << i;
        v = next;
    }

    // Switching it back on starts fresh passes; the world keeps moving.
    scene.world.SetContinuousPhysics(true);
    scene.world.Step(kHz60, 8, 3);
    EXPECT_LT(scene.witness->GetLinearVelocity().y, v);
}

TEST(ContinuousSubStepping, AZeroLengthStepKeepsTheUnfinishedPassForTheNextStep) {
    TwoImpacts scene;
    scene.world.SetSubStepping(true);
    scene.world.Step(kHz60, 8, 3);
    ASSERT_EQ(1, scene.MoversPastTheirWalls());
    float32 v = scene.witness->GetLinearVelocity().y;

    // A pause (dt = 0) neither solves nor abandons the pass.
    scene.world.Step(0.0f, 8, 3);
    EXPECT_EQ(1, scene.MoversPastTheirWalls());
    scene.world.Step(kHz60, 8, 3);
    EXPECT_EQ(0, scene.MoversPastTheirWalls());
    EXPECT_EQ(v, scene.witness->GetLinearVelocity().y);
}

TEST(Continuous, ABallRattlingBetweenTwoCloseWallsEndsItsStep) {
    pvWorld world(pvVec2(0.0f, 0.0f));
    EventLog log;
    world.SetContactListener(&log);
    Material bouncy;
    bouncy.restitution = 1.0f;
    bouncy.friction = 0.0f;
    MakeWall(&world, kBoxWall, -0.17f, bouncy);
    MakeWall(&world, kBoxWall, 0.17f, bouncy);
    pvBody* ball = MakeBody(&world, pv_dynamicBody, pvVec2(0.0f, 0.0f));
    AddCircle(ball, 0.1f, bouncy);
    ball->SetBullet(true);
    ball->SetLinearVelocity(pvVec2(400.0f, 0.0f));

    for (int i = 0; i < 10; ++i) {
        log.Clear();
        world.Step(kHz60, 8, 3);
        // Each wall contact is handled at most 9 times as the impact and 9 times as a neighbour,
        // plus its update in the collide pass.
        for (pvContact* c = world.GetContactList(); c; c = c->GetNext()) {
            int32 updates = 0;
            for (const EventLog::Event& e : log.events) {
                updates += (e.kind == 'P' && e.contact == c) ? 1 : 0;
            }
            EXPECT_LE(updates, 19);
        }
        EXPECT_TRUE(std::isfinite(ball->GetPosition().x));
    }
}
