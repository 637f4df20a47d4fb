// The coloured solver: its colouring on random constraint graphs, the same bits on every
// instruction path, the sequential order's bits where the two orders coincide, the
// impulses it reports, and the world's switch between the two orders.
#include <gtest/gtest.h>

#include <cinttypes>
#include <cmath>
#include <random>
#include <set>
#include <vector>

#include "dynamics/StepTestScenes.h"
#include "dynamics/contacts/pvColoredContactSolver.h"
#include "dynamics/contacts/pvConstraintColoring.h"
#include "dynamics/joints/pvPrismaticJoint.h"
#include "dynamics/joints/pvRevoluteJoint.h"

using namespace steptest;

// [SECTION] Colouring

namespace {

// The colour a rule gives a constraint, from the colours already taken at its dynamic bodies.
typedef int32 (*ExpectedColor)(const std::set<int32>& taken);

// Contacts: the colour after the highest one taken, so that colours rise along each body's
// constraints; after the last colour, the lowest free one.
int32 RisingColor(const std::set<int32>& taken) {
    int32 expected = 0;
    if (!taken.empty()) {
        expected = *taken.rbegin() + 1;
        if (expected == pv_maxConstraintColors) {
            expected = 0;
            while (taken.count(expected) != 0) {
                ++expected;
            }
        }
    }
    return expected;
}

// Joints: the lowest free colour.
int32 LowestFreeColor(const std::set<int32>& taken) {
    int32 expected = 0;
    while (taken.count(expected) != 0) {
        ++expected;
    }
    return expected;
}

struct ColoringCase {
    const char* name;
    int32 (*color)(uint32* colorMasks, int32 indexA, bool dynamicA, int32 indexB, bool dynamicB);
    ExpectedColor expected;
};

const ColoringCase kColoringCases[] = {
    {"contacts", &pvColorConstraint, &RisingColor},
    {"joints", &pvColorJoint, &LowestFreeColor},
};

}  // namespace

TEST(ConstraintColoring, NoTwoConstraintsOfAColourShareADynamicBodyOnRandomGraphs) {
    for (const ColoringCase& coloring : kColoringCases) {
        SCOPED_TRACE(coloring.name);
        std::mt19937 rng(20240611u);
        int32 overflowed = 0;
        int32 colouredWithStaticsShared = 0;
        for (int trial = 0; trial < 400; ++trial) {
            SCOPED_TRACE(trial);
            const int32 bodyCount = 2 + int32(rng() % 60);
            std::vector<bool> dynamic(bodyCount);
            for (int32 i = 0; i < bodyCount; ++i) {
                dynamic[i] = rng() % 5 != 0;
            }
            // Random pairs; in every third graph body 0 is a hub in many constraints (a tumbler's frame).
            std::vector<int32> bodyA, bodyB;
            const int32 count = int32(rng() % 400);
            for (int32 i = 0; i < count; ++i) {
                int32 a = (trial % 3 == 0 && i % 2 == 0) ? 0 : int32(rng() % bodyCount);
                int32 b = int32(rng() % (bodyCount - 1));
                b = b >= a ? b + 1 : b;
                bodyA.push_back(a);
                bodyB.push_back(b);
            }
            dynamic[0] = dynamic[0] || trial % 3 == 0;

            std::vector<uint32> masks(bodyCount, 0u);
            std::vector<int32> colors;
            for (int32 i = 0; i < count; ++i) {
                colors.push_back(
                    coloring.color(masks.data(), bodyA[i], dynamic[bodyA[i]], bodyB[i], dynamic[bodyB[i]]));
            }

            auto sharesDynamicBody = [&](int32 i, int32 j) {
                for (int32 p : {bodyA[i], bodyB[i]}) {
                    if (dynamic[p] && (p == bodyA[j] || p == bodyB[j])) {
                        return true;
                    }
                }
                return false;
            };

            for (int32 i = 0; i < count; ++i) {
                SCOPED_TRACE(i);
                // The colours the constraints before this one hold at its dynamic bodies (the masks are
                // checked against this brute-force oracle).
                std::set<int32> taken;
                for (int32 j = 0; j < i; ++j) {
                    if (colors[j] >= 0 && sharesDynamicBody(i, j)) {
                        taken.insert(colors[j]);
                    }
                }
                if (colors[i] < 0) {
                    // Only when every colour is already taken at its bodies.
                    EXPECT_EQ(int32(taken.size()), pv_maxConstraintColors);
                    ++overflowed;
                    continue;
                }
                ASSERT_LT(colors[i], pv_maxConstraintColors);
                EXPECT_EQ(taken.count(colors[i]), 0u);
                EXPECT_EQ(colors[i], coloring.expected(taken));
            }

            // The property itself, pair by pair.
            for (int32 i = 0; i < count; ++i) {
                for (int32 j = i + 1; j < count; ++j) {
                    if (colors[i] >= 0 && colors[i] == colors[j]) {
                        ASSERT_FALSE(sharesDynamicBody(i, j))
                            << i << " and " << j << " in colour " << colors[i];
                        bool sharesAny = bodyA[i] == bodyA[j] || bodyA[i] == bodyB[j] ||
                                         bodyB[i] == bodyA[j] || bodyB[i] == bodyB[j];
                        colouredWithStaticsShared += sharesAny ? 1 : 0;
                    }
                }
            }
        }
        // The graphs reached the serial path and shared bodies without mass within a colour.
        EXPECT_GT(overflowed, 0);
        EXPECT_GT(colouredWithStaticsShared, 0);
    }
}

namespace {

// [SECTION] A scene that reaches every part of the coloured solver

// Sets the tangent speed of every contact with the belt fixture: a conveyor.
class ConveyorListener : public pvContactListener {
  public:
    void PreSolve(pvContact* contact, const pvManifold* oldManifold) override {
        PV_NOT_USED(oldManifold);
        if (contact->GetFixtureA() == belt || contact->GetFixtureB() == belt) {
            contact->SetTangentSpeed(contact->GetFixtureA() == belt ? 2.0f : -2.0f);
        }
    }
    pvFixture* belt = nullptr;
};

struct MixedScene {
    explicit MixedScene(pvSolverOrder order) : world(pvVec2(0.0f, -10.0f)) {
        world.SetSolverOrder(order);
        world.SetContactListener(&listener);

        pvBody* ground = MakeBody(&world, pv_staticBody, pvVec2(0.0f, 0.0f));
        AddEdge(ground, pvVec2(-40.0f, 0.0f), pvVec2(40.0f, 0.0f), Material{0.0f, 0.6f, 0.0f, false});
        AddEdge(ground, pvVec2(-40.0f, 0.0f), pvVec2(-40.0f, 20.0f));
        AddEdge(ground, pvVec2(40.0f, 0.0f), pvVec2(40.0f, 20.0f));

        // A heavy plank under more boxes than there are colours: its contacts reach the serial path.
        plank = MakeBody(&world, pv_dynamicBody, pvVec2(0.0f, 0.3f));
        AddBox(plank, 14.0f, 0.25f, Material{20.0f, 0.6f, 0.0f, false});
        for (int32 i = 0; i < 40; ++i) {
            pvBody* box =
                MakeBody(&world, pv_dynamicBody, pvVec2(-13.5f + 0.69f * i, 0.85f + 0.02f * (i % 3)));
            AddBox(box, 0.3f, 0.3f, Material{1.0f, 0.5f, 0.0f, false});
        }
        // A second layer of circles that bounce (restitution targets), and a needle whose two points
        // are nearly redundant.
        for (int32 i = 0; i < 16; ++i) {
            pvBody* ball = MakeBody(&world, pv_dynamicBody, pvVec2(-12.0f + 1.6f * i, 3.0f + 0.5f * (i % 4)));
            AddCircle(ball, 0.3f, Material{1.0f, 0.3f, 0.6f, false});
        }
        pvBody* needle = MakeBody(&world, pv_dynamicBody, pvVec2(20.0f, 1.0f));
        AddBox(needle, 0.004f, 1.0f);

        // A conveyor with boxes on it.
        pvBody* conveyor = MakeBody(&world, pv_staticBody, pvVec2(-25.0f, 2.0f));
        listener.belt = AddBox(conveyor, 5.0f, 0.2f, Material{0.0f, 0.8f, 0.0f, false});
        for (int32 i = 0; i < 4; ++i) {
            pvBody* box = MakeBody(&world, pv_dynamicBody, pvVec2(-28.0f + 1.5f * i, 2.7f));
            AddBox(box, 0.4f, 0.4f, Material{1.0f, 0.8f, 0.0f, false});
        }

        // A kinematic pusher sliding into a row of boxes.
        pvBody* pusher = MakeBody(&world, pv_kinematicBody, pvVec2(24.0f, 0.6f));
        AddBox(pusher, 0.5f, 0.5f);
        pusher->SetLinearVelocity(pvVec2(1.0f, 0.0f));
        for (int32 i = 0; i < 5; ++i) {
            pvBody* box = MakeBody(&world, pv_dynamicBody, pvVec2(26.0f + 1.1f * i, 0.5f));
            AddBox(box, 0.5f, 0.5f);
        }

        // A hinged chain that swings down onto the plank's load.
        pvBody* anchor = MakeBody(&world, pv_staticBody, pvVec2(6.0f, 8.0f));
        pvBody* prev = anchor;
        for (int32 i = 0; i < 6; ++i) {
            pvBody* link = MakeBody(&world, pv_dynamicBody, pvVec2(6.5f + i, 8.0f));
            AddBox(link, 0.5f, 0.1f);
            pvRevoluteJointDef jd;
            jd.Initialize(prev, link, pvVec2(6.0f + i, 8.0f));
            world.CreateJoint(&jd);
            prev = link;
        }

        // A wheel with more hinged spokes than there are colours: the last spokes' hinges take the
        // serial path. One spoke is held by a motor, one by a limit, and the rim by a slider, which
        // are serial kinds.
        pvBody* hub = MakeBody(&world, pv_dynamicBody, pvVec2(-10.0f, 10.0f));
        AddCircle(hub, 0.5f, Material{1.0f, 0.5f, 0.0f, true});
        pvBody* axle = MakeBody(&world, pv_staticBody, pvVec2(-10.0f, 10.0f));
        pvRevoluteJointDef axleDef;
        axleDef.Initialize(axle, hub, pvVec2(-10.0f, 10.0f));
        world.CreateJoint(&axleDef);
        for (int32 i = 0; i < 40; ++i) {
            const float32 angle = 2.0f * pv_pi * static_cast<float32>(i) / 40.0f;
            const pvVec2 dir(std::cos(angle), std::sin(angle));
            pvBody* spoke = MakeBody(&world, pv_dynamicBody, pvVec2(-10.0f, 10.0f) + 1.5f * dir, angle);
            AddBox(spoke, 0.5f, 0.05f, Material{1.0f, 0.5f, 0.0f, true});
            pvRevoluteJointDef jd;
            jd.Initialize(hub, spoke, pvVec2(-10.0f, 10.0f) + 1.0f * dir);
            jd.enableMotor = i == 7;
            jd.motorSpeed = 1.0f;
            jd.maxMotorTorque = 5.0f;
            jd.enableLimit = i == 19;
            jd.lowerAngle = -0.2f;
            jd.upperAngle = 0.2f;
            world.CreateJoint(&jd);
        }
        pvBody* rim = MakeBody(&world, pv_dynamicBody, pvVec2(-10.0f, 12.5f));
        AddBox(rim, 0.3f, 0.3f, Material{1.0f, 0.5f, 0.0f, true});
        pvPrismaticJointDef slider;
        slider.Initialize(hub, rim, pvVec2(-10.0f, 12.5f), pvVec2(0.0f, 1.0f));
        world.CreateJoint(&slider);
    }

    int32 PlankContacts() {
        int32 n = 0;
        for (pvContactEdge* e = plank->GetContactList(); e; e = e->next) {
            n += e->contact->IsTouching() ? 1 : 0;
        }
        return n;
    }

    ConveyorListener listener;
    pvWorld world;
    pvBody* plank = nullptr;
};

const int32 kMixedSteps = 240;

// Per-step checksums of the mixed scene on the current lane path.
std::vector<uint64_t> RunMixedScene(int32* mostPlankContacts) {
    MixedScene scene(pv_coloredOrder);
    std::vector<uint64_t> checksums;
    *mostPlankContacts = 0;
    for (int32 i = 0; i < kMixedSteps; ++i) {
        scene.world.Step(kHz60, 8, 3);
        checksums.push_back(StateChecksum(&scene.world));
        *mostPlankContacts = pvMax(*mostPlankContacts, scene.PlankContacts());
    }
    return checksums;
}

// Restores the lane path a test changed.
class LanePathGuard {
  public:
    LanePathGuard() : m_path(pvGetLanePath()) {}
    ~LanePathGuard() { pvSetLanePath(m_path); }

  private:
    pvLanePath m_path;
};

}  // namespace

// [SECTION] Instruction paths

TEST(ColoredSolver, EveryInstructionPathGivesTheSameBitsStepByStep) {
    LanePathGuard guard;
    struct Path {
        const char* name;
        pvLanePath path;
    } paths[] = {{"scalar", pv_scalarLanes}, {"SSE2", pv_sse2Lanes}, {"AVX2", pv_avx2Lanes}};

    ASSERT_TRUE(pvSetLanePath(pv_scalarLanes));
    int32 plankContacts = 0;
    const std::vector<uint64_t> reference = RunMixedScene(&plankContacts);
    // The plank's boxes took every colour, so the serial path was part of the run.
    EXPECT_GT(plankContacts, pv_maxConstraintColors);

    int32 pathsRun = 0;
    for (const Path& p : paths) {
        SCOPED_TRACE(p.name);
        if (!pvHasLanePath(p.path)) {
            std::printf("the %s path is not available here; skipped\n", p.name);
            continue;
        }
        ASSERT_TRUE(pvSetLanePath(p.path));
        ASSERT_EQ(pvGetLanePath(), p.path);
        int32 contacts = 0;
        std::vector<uint64_t> checksums = RunMixedScene(&contacts);
        for (int32 i = 0; i < kMixedSteps; ++i) {
            ASSERT_EQ(reference[i], checksums[i]) << "step " << i;
        }
        ++pathsRun;
    }
    EXPECT_GE(pathsRun, 1);

    // Recorded when the coloured solver was written; the same on every path. Update only together
    // with a note saying why its results had to change. Changes: the hinges coloured and solved in
    // lanes, and the wheel of hinges, motor, limit and slider added to the scene.
    const uint64_t kRecorded = 0x9d91ec142def484full;
    EXPECT_EQ(kRecorded, reference.back()) << "checksum 0x" << std::hex << reference.back();
}

TEST(ColoredSolver, LanePathsAreRefusedWhenTheBuildOrProcessorLacksThem) {
    LanePathGuard guard;
    EXPECT_TRUE(pvHasLanePath(pv_scalarLanes));
    EXPECT_TRUE(pvSetLanePath(pv_scalarLanes));
    EXPECT_EQ(pvGetLanePath(), pv_scalarLanes);
    // A value outside the enumeration is refused and changes nothing.
    EXPECT_FALSE(pvHasLanePath(static_cast<pvLanePath>(7)));
    EXPECT_FALSE(pvSetLanePath(static_cast<pvLanePath>(7)));
    EXPECT_EQ(pvGetLanePath(), pv_scalarLanes);
}

// [SECTION] Against the sequential order

// Where every island holds one contact, the colour order is the island order: the two solvers must
// then agree bit for bit, which checks that the lanes compute the sequential solver's formulas
// (warm start, friction, tangent speed, restitution, the block solver and its redundant-point
// rule, the position correction).
TEST(ColoredSolver, IslandsOfOneContactAreSolvedExactlyAsInTheSequentialOrder) {
    auto build = [](pvWorld* world, ConveyorListener* listener) {
        world->SetContactListener(listener);
        pvBody* ground = MakeBody(world, pv_staticBody, pvVec2(0.0f, 0.0f));
        pvPolygonShape slope;
        slope.SetAsBox(6.0f, 0.5f, pvVec2(-30.0f, 0.0f), 0.4f);
        AddShape(ground, &slope, Material{0.0f, 0.3f, 0.0f, false});
        AddEdge(ground, pvVec2(-20.0f, 0.0f), pvVec2(30.0f, 0.0f), Material{0.0f, 0.4f, 0.5f, false});
        listener->belt = AddBox(MakeBody(world, pv_staticBody, pvVec2(40.0f, 1.0f)), 3.0f, 0.2f);

        // Slides down the slope (two points, friction at its bound).
        AddBox(MakeBody(world, pv_dynamicBody, pvVec2(-30.0f, 0.9f), 0.4f), 0.5f, 0.3f);
        // Bounces (restitution target), rolls with spin.
        pvBody* ball = MakeBody(world, pv_dynamicBody, pvVec2(-15.0f, 3.0f));
        AddCircle(ball, 0.4f, Material{1.0f, 0.4f, 0.8f, false});
        ball->SetAngularVelocity(4.0f);
        ball->SetLinearVelocity(pvVec2(1.5f, 0.0f));
        // Lands tilted on a corner, then on a face.
        AddBox(MakeBody(world, pv_dynamicBody, pvVec2(-5.0f, 2.0f), 0.3f), 0.6f, 0.4f);
        // Two nearly redundant points.
        AddBox(MakeBody(world, pv_dynamicBody, pvVec2(5.0f, 1.2f)), 0.004f, 1.0f);
        // Starts overlapping the ground: the position correction works.
        AddBox(MakeBody(world, pv_dynamicBody, pvVec2(12.0f, 0.3f)), 0.5f, 0.5f,
               Material{3.0f, 0.4f, 0.0f, false});
        // Carried by a conveyor.
        AddBox(MakeBody(world, pv_dynamicBody, pvVec2(39.0f, 1.7f)), 0.4f, 0.4f);
        // Rides a moving kinematic platform.
        pvBody* platform = MakeBody(world, pv_kinematicBody, pvVec2(20.0f, 3.0f));
        AddBox(platform, 1.5f, 0.2f);
        platform->SetLinearVelocity(pvVec2(0.5f, 0.25f));
        AddBox(MakeBody(world, pv_dynamicBody, pvVec2(20.0f, 3.7f)), 0.4f, 0.4f);
    };

    ConveyorListener sequentialListener, coloredListener;
    pvWorld sequential(pvVec2(0.0f, -10.0f));
    pvWorld colored(pvVec2(0.0f, -10.0f));
    colored.SetSolverOrder(pv_coloredOrder);
    build(&sequential, &sequentialListener);
    build(&colored, &coloredListener);

    int32 touching = 0;
    for (int32 i = 0; i < 300; ++i) {
        sequential.Step(kHz60, 8, 3);
        colored.Step(kHz60, 8, 3);
        ASSERT_EQ(StateChecksum(&sequential), StateChecksum(&colored)) << "step " << i;
        touching = pvMax(touching, CountTouching(&colored));
    }
    // Every body was in contact at some point (seven islands of one contact each).
    EXPECT_EQ(touching, 7);
}

// Where every island holds one hinge, the joint colours hold one joint each: the two solvers must
// then agree bit for bit, which checks that the lanes compute the hinge's set-up, warm start
// (scaled by the ratio of the time steps) and velocity iteration as the joint itself does.
TEST(ColoredSolver, IslandsOfOneHingeAreSolvedExactlyAsInTheSequentialOrder) {
    auto build = [](pvWorld* world) {
        pvBody* ground = MakeBody(world, pv_staticBody, pvVec2(0.0f, 0.0f));
        // Pendulums of several shapes and masses, hinged off their centres of mass to the ground.
        for (int32 i = 0; i < 5; ++i) {
            const float32 x = 3.0f * static_cast<float32>(i);
            pvBody* bob = MakeBody(world, pv_dynamicBody, pvVec2(x + 1.0f, 5.0f), 0.3f * i);
            AddBox(bob, 0.2f + 0.1f * i, 0.1f, Material{1.0f + i, 0.5f, 0.0f, false});
            pvPolygonShape weight;
            weight.SetAsBox(0.1f, 0.1f, pvVec2(0.3f, 0.0f), 0.0f);
            AddShape(bob, &weight, Material{5.0f, 0.5f, 0.0f, false});
            pvRevoluteJointDef jd;
            jd.Initialize(ground, bob, pvVec2(x, 5.0f + 0.1f * i));
            world->CreateJoint(&jd);
        }
        // Two spinning bodies hinged to each other, flying free.
        pvBody* a = MakeBody(world, pv_dynamicBody, pvVec2(-10.0f, 10.0f));
        AddBox(a, 0.5f, 0.2f);
        pvBody* b = MakeBody(world, pv_dynamicBody, pvVec2(-9.0f, 10.0f), 0.5f);
        AddCircle(b, 0.3f, Material{2.0f, 0.5f, 0.0f, false});
        a->SetAngularVelocity(3.0f);
        b->SetLinearVelocity(pvVec2(2.0f, 4.0f));
        pvRevoluteJointDef pair;
        pair.Initialize(a, b, pvVec2(-9.5f, 10.0f));
        world->CreateJoint(&pair);
        // A body hinged to a kinematic carrier that moves and turns.
        pvBody* carrier = MakeBody(world, pv_kinematicBody, pvVec2(-20.0f, 5.0f));
        AddBox(carrier, 0.3f, 0.3f);
        carrier->SetLinearVelocity(pvVec2(0.5f, 0.2f));
        carrier->SetAngularVelocity(0.7f);
        pvBody* towed = MakeBody(world, pv_dynamicBody, pvVec2(-20.0f, 4.0f));
        AddBox(towed, 0.1f, 0.5f);
        pvRevoluteJointDef tow;
        tow.Initialize(carrier, towed, pvVec2(-20.0f, 4.5f));
        world->CreateJoint(&tow);
    };

    pvWorld sequential(pvVec2(0.0f, -10.0f));
    pvWorld colored(pvVec2(0.0f, -10.0f));
    colored.SetSolverOrder(pv_coloredOrder);
    build(&sequential);
    build(&colored);
    for (int32 i = 0; i < 240; ++i) {
        // A time step that changes now and then scales the warm start; for a while none is made.
        const float32 dt = i % 50 < 25 ? kHz60 : 1.0f / 45.0f;
        const bool warmStarting = i < 100 || i >= 120;
        sequential.SetWarmStarting(warmStarting);
        colored.SetWarmStarting(warmStarting);
        sequential.Step(dt, 8, 3);
        colored.Step(dt, 8, 3);
        ASSERT_EQ(StateChecksum(&sequential), StateChecksum(&colored)) << "step " << i;
        for (const pvJoint *s = sequential.GetJointList(), *c = colored.GetJointList(); s && c;
             s = s->GetNext(), c = c->GetNext()) {
            ASSERT_EQ(s->GetReactionForce(60.0f).x, c->GetReactionForce(60.0f).x) << "step " << i;
            ASSERT_EQ(s->GetReactionForce(60.0f).y, c->GetReactionForce(60.0f).y) << "step " << i;
        }
    }
}

// [SECTION] Reports and impulses

namespace {

// Records every PostSolve of one step.
class ImpulseRecorder : public pvContactListener {
  public:
    void PostSolve(pvContact* contact, const pvContactImpulse* impulse) override {
        reports.push_back({contact, *impulse});
    }
    struct Report {
        pvContact* contact;
        pvContactImpulse impulse;
    };
    std::vector<Report> reports;
};

class ColoredSolverReports : public ::testing::TestWithParam<pvSolverOrder> {};

}  // namespace

INSTANTIATE_TEST_SUITE_P(Solvers, ColoredSolverReports, ::testing::ValuesIn(kBothSolverOrders),
                         SolverOrderName);

// Each contact's impulses come out of its own lane: PostSolve reports every touching contact once,
// with the impulses stored in its manifold for the next step's warm start. (Without the continuous
// pass, whose sub-step islands report impulses that are not stored.)
TEST_P(ColoredSolverReports, PostSolveReportsEachTouchingContactOnceWithItsStoredImpulses) {
    pvWorld world(pvVec2(0.0f, -10.0f));
    world.SetSolverOrder(GetParam());
    world.SetAllowSleeping(false);
    world.SetContinuousPhysics(false);
    ImpulseRecorder recorder;
    world.SetContactListener(&recorder);
    pvBody* ground = MakeBody(&world, pv_staticBody, pvVec2(0.0f, 0.0f));
    AddEdge(ground, pvVec2(-6.0f, 0.0f), pvVec2(6.0f, 0.0f));
    AddEdge(ground, pvVec2(-6.0f, 0.0f), pvVec2(-6.0f, 12.0f));
    AddEdge(ground, pvVec2(6.0f, 0.0f), pvVec2(6.0f, 12.0f));
    for (int32 i = 0; i < 80; ++i) {
        pvBody* b = MakeBody(&world, pv_dynamicBody, pvVec2(-5.0f + 0.9f * (i % 11), 0.6f + 0.9f * (i / 11)),
                             0.1f * i);
        if (i % 2 == 0) {
            AddBox(b, 0.4f, 0.35f);
        } else {
            AddCircle(b, 0.4f);
        }
    }

    int32 mostReports = 0;
    for (int32 step = 0; step < 120; ++step) {
        recorder.reports.clear();
        world.Step(kHz60, 8, 3);
        std::set<pvContact*> reported;
        for (const ImpulseRecorder::Report& r : recorder.reports) {
            ASSERT_TRUE(reported.insert(r.contact).second) << "reported twice in step " << step;
            const pvManifold* m = r.contact->GetManifold();
            ASSERT_GE(r.impulse.count, 1);
            ASSERT_LE(r.impulse.count, m->pointCount);
            for (int32 j = 0; j < r.impulse.count; ++j) {
                EXPECT_EQ(m->points[j].normalImpulse, r.impulse.normalImpulses[j]) << "step " << step;
                EXPECT_EQ(m->points[j].tangentImpulse, r.impulse.tangentImpulses[j]) << "step " << step;
            }
        }
        EXPECT_EQ(int32(reported.size()), CountTouching(&world)) << "step " << step;
        mostReports = pvMax(mostReports, int32(reported.size()));
    }
    // Enough contacts for several colours of several batches each.
    EXPECT_GT(mostReports, 100);
}

// [SECTION] The world's switch

namespace {

// Tries to change the solver order from inside the step.
class OrderSwitcher : public pvContactListener {
  public:
    void BeginContact(pvContact* contact) override {
        pvWorld* world = contact->GetFixtureA()->GetBody()->GetWorld();
        world->SetSolverOrder(world->GetSolverOrder() == pv_coloredOrder ? pv_sequentialOrder
                                                                         : pv_coloredOrder);
        ++calls;
    }
    int32 calls = 0;
};

}  // namespace

TEST(WorldSolverOrder, IsSequentialByDefaultAndRefusesUnknownValuesAndChangesDuringAStep) {
    pvWorld world(pvVec2(0.0f, -10.0f));
    EXPECT_EQ(world.GetSolverOrder(), pv_sequentialOrder);

    world.SetSolverOrder(pv_coloredOrder);
    EXPECT_EQ(world.GetSolverOrder(), pv_coloredOrder);
    world.SetSolverOrder(static_cast<pvSolverOrder>(2));
    EXPECT_EQ(world.GetSolverOrder(), pv_coloredOrder);
    world.SetSolverOrder(static_cast<pvSolverOrder>(-1));
    EXPECT_EQ(world.GetSolverOrder(), pv_coloredOrder);

    OrderSwitcher switcher;
    world.SetContactListener(&switcher);
    MakeGroundBox(&world);
    AddBox(MakeBody(&world, pv_dynamicBody, pvVec2(0.0f, 0.45f)), 0.5f, 0.5f);
    world.Step(kHz60, 8, 3);
    EXPECT_EQ(switcher.calls, 1);
    EXPECT_EQ(world.GetSolverOrder(), pv_coloredOrder);

    world.SetSolverOrder(pv_sequentialOrder);
    EXPECT_EQ(world.GetSolverOrder(), pv_sequentialOrder);
}
