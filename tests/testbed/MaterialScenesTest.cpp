// The material and body control scenes, driven through their keys as the shell drives
// them, without a window: friction, restitution, body types, forces, pinball and the
// scene written as a world dump.
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "SceneTestSupport.h"
#include "joints/DumpBuild.h"
#include "tests/MaterialDemos.h"

namespace {

// [SECTION] Friction and restitution

TEST(VaryingFriction, BoxesSlideFartherTheLessFrictionTheyHaveAndTheFrictionlessOneSlidesOff) {
    SceneDriver driver("Varying Friction");
    auto* scene = static_cast<VaryingFriction*>(driver.scene());
    const float32 friction[] = {0.75f, 0.5f, 0.35f, 0.1f, 0.0f};
    for (int i = 0; i < VaryingFriction::e_count; ++i) {
        SCOPED_TRACE(i);
        EXPECT_FLOAT_EQ(scene->m_boxes[i]->GetFixtureList()->GetFriction(), friction[i]);
        EXPECT_FLOAT_EQ(scene->m_boxes[i]->GetFixtureList()->GetDensity(), 25.0f);
        EXPECT_FLOAT_EQ(scene->m_boxes[i]->GetPosition().x, -15.0f + 4.0f * float32(i));
    }

    // The boxes drop straight down, so the horizontal path a box covers is how far it slid.
    float32 slid[VaryingFriction::e_count] = {};
    float32 lastX[VaryingFriction::e_count];
    for (int i = 0; i < VaryingFriction::e_count; ++i) {
        lastX[i] = scene->m_boxes[i]->GetPosition().x;
    }
    for (int frame = 0; frame < 720; ++frame) {
        driver.Frame();
        for (int i = 0; i < VaryingFriction::e_count; ++i) {
            float32 x = scene->m_boxes[i]->GetPosition().x;
            slid[i] += std::fabs(x - lastX[i]);
            lastX[i] = x;
        }
    }
    for (int i = 1; i < VaryingFriction::e_count; ++i) {
        EXPECT_GT(slid[i], slid[i - 1]) << "box " << i << " has less friction than box " << i - 1;
    }

    // The two grippiest boxes rest on the top ramp; the frictionless one went down all
    // three ramps onto the ground.
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_LT(scene->m_boxes[i]->GetLinearVelocity().Length(), 0.01f);
        EXPECT_GT(scene->m_boxes[i]->GetPosition().y, 20.0f);
    }
    EXPECT_LT(scene->m_boxes[4]->GetPosition().y, 1.0f);
    EXPECT_GT(slid[4], 40.0f);
    EXPECT_TRUE(driver.text.lines.empty()) << "the scene prints nothing";
}

TEST(VaryingRestitution, BounceHeightsFollowTheRestitutionAndTheElasticBallKeepsItsHeight) {
    SceneDriver driver("Varying Restitution");
    auto* scene = static_cast<VaryingRestitution*>(driver.scene());
    const float32 restitution[] = {0.0f, 0.1f, 0.3f, 0.5f, 0.75f, 0.9f, 1.0f};
    constexpr int kBalls = VaryingRestitution::e_count;
    constexpr int kFlights = 5;

    // Highest point of each ball's flights after its first bounces.
    float32 apex[kBalls][kFlights] = {};
    int bounces[kBalls] = {};
    float32 lastVy[kBalls] = {};
    for (int frame = 0; frame < 1200; ++frame) {
        driver.Frame();
        for (int i = 0; i < kBalls; ++i) {
            float32 vy = scene->m_balls[i]->GetLinearVelocity().y;
            if (lastVy[i] < 0.0f && vy > 0.0f) {
                ++bounces[i];
            }
            if (bounces[i] >= 1 && bounces[i] <= kFlights) {
                apex[i][bounces[i] - 1] = pvMax(apex[i][bounces[i] - 1], scene->m_balls[i]->GetPosition().y);
            }
            lastVy[i] = vy;
        }
    }

    // Dropped with its bottom 19 m above the ground, a ball comes back up to about
    // 1 + 19 e^2. A bounce is taken in the step the contact is found and the overlap of
    // that step is pushed out afterwards, which moves a turning point by centimetres;
    // 0.1 m (20 linear slops, 0.5 % of the drop) bounds that with room.
    const float32 tolerance = 0.1f;
    EXPECT_EQ(bounces[0], 0) << "restitution 0 does not bounce";
    EXPECT_NEAR(scene->m_balls[0]->GetPosition().y, 1.0f, 0.02f);
    for (int i = 1; i < kBalls; ++i) {
        SCOPED_TRACE(restitution[i]);
        ASSERT_GE(bounces[i], 1);
        float32 e = restitution[i];
        EXPECT_NEAR(apex[i][0], 1.0f + 19.0f * e * e, tolerance);
        if (i > 1) {
            EXPECT_GT(apex[i][0], apex[i - 1][0]);
        }
    }
    ASSERT_GE(bounces[kBalls - 1], kFlights);
    for (int k = 0; k < kFlights; ++k) {
        EXPECT_NEAR(apex[kBalls - 1][k], 20.0f, tolerance) << "flight " << k << " of the ball with restitution 1";
    }
}

// [SECTION] Body types and forces

TEST(BodyTypes, KeysSwitchThePlatformsTypeAndItKeepsBothJoints) {
    SceneDriver driver("Body Types");
    auto* scene = static_cast<BodyTypes*>(driver.scene());
    pvBody* platform = scene->m_platform;
    EXPECT_EQ(platform->GetType(), pv_dynamicBody);
    EXPECT_FLOAT_EQ(scene->m_speed, 3.0f);
    driver.Frames(30);
    EXPECT_EQ(driver.text.lines.back().text, "Keys: (d) dynamic, (s) static, (k) kinematic");

    struct Case {
        unsigned char key;
        pvBodyType type;
    } cases[] = {{'s', pv_staticBody}, {'d', pv_dynamicBody}, {'k', pv_kinematicBody},
                 {'d', pv_dynamicBody}, {'x', pv_dynamicBody}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        driver.Press(c.key);
        EXPECT_EQ(platform->GetType(), c.type);
        driver.Frames(20);
        EXPECT_EQ(platform->GetType(), c.type);
        EXPECT_EQ(driver.world()->GetJointCount(), 2);
        int attached = 0;
        for (pvJointEdge* e = platform->GetJointList(); e != nullptr; e = e->next) {
            ++attached;
        }
        EXPECT_EQ(attached, 2) << "the hinge and the slider stay on the platform";
        if (c.type == pv_staticBody) {
            EXPECT_EQ(platform->GetLinearVelocity().Length(), 0.0f);
        }
    }
    // Back to dynamic, it falls with its payload onto the ground and the post.
    EXPECT_GT(platform->GetMass(), 0.0f);
}

TEST(BodyTypes, AKinematicPlatformShuttlesAtItsSpeedAndTurnsOnlyPastABound) {
    SceneDriver driver("Body Types");
    auto* scene = static_cast<BodyTypes*>(driver.scene());
    pvBody* platform = scene->m_platform;
    driver.Frames(10);
    driver.Press('k');
    EXPECT_EQ(platform->GetType(), pv_kinematicBody);
    EXPECT_FLOAT_EQ(platform->GetLinearVelocity().x, -3.0f);
    EXPECT_FLOAT_EQ(platform->GetAngularVelocity(), 0.0f);

    const float32 dt = 1.0f / 60.0f;
    const float32 overshoot = 3.0f * dt + 1e-4f;  // it turns in the step after it passes a bound
    float32 minX = platform->GetPosition().x, maxX = minX;
    int reversals = 0;
    float32 lastVx = platform->GetLinearVelocity().x;
    for (int frame = 0; frame < 900; ++frame) {
        float32 x0 = platform->GetPosition().x;
        driver.Frame();
        pvVec2 v = platform->GetLinearVelocity();
        float32 x1 = platform->GetPosition().x;
        ASSERT_FLOAT_EQ(std::fabs(v.x), 3.0f) << "frame " << frame;
        ASSERT_EQ(v.y, 0.0f);
        ASSERT_NEAR(x1 - x0, v.x * dt, 1e-4f) << "moves at its set velocity";
        if (v.x != lastVx) {
            ++reversals;
            // Turned only when it was beyond a bound and still heading out.
            EXPECT_TRUE((x0 < -10.0f && lastVx < 0.0f) || (x0 > 10.0f && lastVx > 0.0f)) << x0;
        }
        lastVx = v.x;
        minX = pvMin(minX, x1);
        maxX = pvMax(maxX, x1);
    }
    // 15 s at 3 m/s from x = -4: out to -10, across to 10 and back past the start.
    EXPECT_EQ(reversals, 2);
    EXPECT_GE(minX, -10.0f - overshoot);
    EXPECT_LT(minX, -10.0f);
    EXPECT_LE(maxX, 10.0f + overshoot);
    EXPECT_GT(maxX, 10.0f);
}

TEST(ApplyForce, KeysPushAndTurnTheShipForOneStepInZeroGravity) {
    SceneDriver driver("Apply Force");
    auto* scene = static_cast<ApplyForce*>(driver.scene());
    pvBody* ship = scene->m_body;
    EXPECT_EQ(driver.world()->GetGravity().Length(), 0.0f);
    EXPECT_FLOAT_EQ(ship->GetAngle(), pv_pi);
    EXPECT_FALSE(ship->IsSleepingAllowed());
    EXPECT_NEAR(ship->GetMass(), 3.0f, 1e-3f) << "two triangles of area 1/2 at densities 4 and 2";

    const float32 dt = 1.0f / 60.0f;
    driver.Frame();
    ASSERT_EQ(ship->GetLinearVelocity().Length(), 0.0f) << "no key, no motion";

    // 'a' and 'd': a torque of +-50 N m for one step, turning the ship on the spot.
    const float32 centralInertia =
        ship->GetInertia() - ship->GetMass() * pvDot(ship->GetLocalCenter(), ship->GetLocalCenter());
    struct Case {
        unsigned char key;
        float32 torque;
    } cases[] = {{'a', 50.0f}, {'d', -50.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        driver.Frames(120);  // let the spin of the last case die away under the strong angular damping
        float32 w0 = ship->GetAngularVelocity();
        driver.Press(c.key);
        driver.Frame();
        float32 expectedW = (w0 + dt * c.torque / centralInertia) * (1.0f - dt * 5.0f);
        EXPECT_NEAR(ship->GetAngularVelocity(), expectedW, 1e-3f * std::fabs(expectedW));
        EXPECT_EQ(ship->GetLinearVelocity().Length(), 0.0f);
    }
    driver.Frames(240);
    EXPECT_LT(std::fabs(ship->GetAngularVelocity()), 1e-3f) << "coasts to rest under angular damping 5";

    // 'w': (0, -200) at (0, 2) in the ship's frame: at its nose, pointing up the screen
    // while the ship is upside down.
    pvVec2 force = ship->GetWorldVector(pvVec2(0.0f, -200.0f));
    driver.Press('w');
    driver.Frame();
    pvVec2 v = ship->GetLinearVelocity();
    pvVec2 expected = (dt / ship->GetMass() * (1.0f - dt * 0.1f)) * force;
    EXPECT_NEAR(v.x, expected.x, 1e-4f);
    EXPECT_NEAR(v.y, expected.y, 1e-4f);
    EXPECT_GT(v.y, 1.0f);
    driver.Frame();
    EXPECT_LT(ship->GetLinearVelocity().Length(), v.Length()) << "the force lasted one step; damping slows it";
    EXPECT_TRUE(driver.text.lines.empty()) << "the scene prints nothing";
}

TEST(ApplyForce, FrictionJointsBrakeTheBoxesWithoutGravity) {
    SceneDriver driver("Apply Force");
    pvWorld* world = driver.world();
    EXPECT_EQ(world->GetJointCount(), ApplyForce::e_boxCount);

    // Throw every box and spin it; the friction joints stop them within about
    // speed / 10 m/s^2 (a force of 10 m) and spin / (10 m r / I).
    std::vector<pvBody*> boxes;
    for (pvJoint* j = world->GetJointList(); j != nullptr; j = j->GetNext()) {
        ASSERT_EQ(j->GetType(), e_frictionJoint);
        auto* friction = static_cast<pvFrictionJoint*>(j);
        pvBody* box = j->GetBodyB();
        EXPECT_EQ(j->GetBodyA()->GetType(), pv_staticBody);
        EXPECT_TRUE(j->GetCollideConnected());
        float32 m = box->GetMass();
        float32 radius = std::sqrt(2.0f * box->GetInertia() / m);
        EXPECT_FLOAT_EQ(friction->GetMaxForce(), 10.0f * m);
        EXPECT_FLOAT_EQ(friction->GetMaxTorque(), 10.0f * m * radius);
        box->SetLinearVelocity(pvVec2(4.0f, 0.0f));
        box->SetAngularVelocity(3.0f);
        boxes.push_back(box);
    }
    driver.Frame();
    for (pvBody* box : boxes) {
        EXPECT_LT(box->GetLinearVelocity().x, 4.0f - 0.1f) << "slowed in the first step already";
    }
    driver.Frames(35);  // 0.6 s: 4 m/s at 10 m/s^2 stops in 0.4 s
    for (pvBody* box : boxes) {
        EXPECT_LT(box->GetLinearVelocity().Length(), 1e-3f);
        EXPECT_LT(std::fabs(box->GetAngularVelocity()), 1e-3f);
    }
}

// [SECTION] Pinball

bool InsideMachine(const pvVec2& p) {
    const pvVec2 loop[] = {pvVec2(0.0f, -2.0f), pvVec2(8.0f, 6.0f), pvVec2(8.0f, 20.0f), pvVec2(-8.0f, 20.0f),
                           pvVec2(-8.0f, 6.0f)};
    for (int i = 0; i < 5; ++i) {
        pvVec2 a = loop[i], b = loop[(i + 1) % 5];
        if (pvCross(b - a, p - a) <= 0.0f) {
            return false;
        }
    }
    return true;
}

TEST(Pinball, FlippersRiseWhileTheKeyIsHeldAndDropWhenItIsReleased) {
    SceneDriver driver("Pinball");
    auto* scene = static_cast<Pinball*>(driver.scene());
    const float32 slop = pv_angularSlop;
    const float32 deg = pv_pi / 180.0f;
    EXPECT_FALSE(scene->m_button);
    EXPECT_TRUE(scene->m_ball->IsBullet());

    driver.Frames(30);
    EXPECT_EQ(driver.text.lines.back().text, "Press 'a' to control the flippers");
    EXPECT_FLOAT_EQ(scene->m_leftJoint->GetMotorSpeed(), -10.0f);
    EXPECT_FLOAT_EQ(scene->m_rightJoint->GetMotorSpeed(), 10.0f);
    EXPECT_NEAR(scene->m_leftJoint->GetJointAngle(), -30.0f * deg, slop);
    EXPECT_NEAR(scene->m_rightJoint->GetJointAngle(), 30.0f * deg, slop);

    for (unsigned char key : {'a', 'A'}) {
        SCOPED_TRACE(key);
        driver.Press(key);
        EXPECT_TRUE(scene->m_button);
        for (int frame = 0; frame < 20; ++frame) {
            driver.Frame();
            ASSERT_FLOAT_EQ(scene->m_leftJoint->GetMotorSpeed(), 20.0f);
            ASSERT_FLOAT_EQ(scene->m_rightJoint->GetMotorSpeed(), -20.0f);
        }
        EXPECT_NEAR(scene->m_leftJoint->GetJointAngle(), 5.0f * deg, slop);
        EXPECT_NEAR(scene->m_rightJoint->GetJointAngle(), -5.0f * deg, slop);

        driver.Release(key);
        EXPECT_FALSE(scene->m_button);
        driver.Frames(20);
        EXPECT_FLOAT_EQ(scene->m_leftJoint->GetMotorSpeed(), -10.0f);
        EXPECT_FLOAT_EQ(scene->m_rightJoint->GetMotorSpeed(), 10.0f);
        EXPECT_NEAR(scene->m_leftJoint->GetJointAngle(), -30.0f * deg, slop);
        EXPECT_NEAR(scene->m_rightJoint->GetJointAngle(), 30.0f * deg, slop);
    }
}

TEST(Pinball, TheBallStaysInTheMachineThroughThousandsOfFlips) {
    SceneDriver driver("Pinball");
    auto* scene = static_cast<Pinball*>(driver.scene());
    pvBody* ball = scene->m_ball;
    float32 fastest = 0.0f;
    int drops = 0;
    for (int frame = 0; frame < 3000; ++frame) {
        // Whenever the ball has run out between the flippers, drop it onto one of them
        // again, alternating sides; the flippers fire for a quarter of every second.
        if (ball->GetPosition().y < -1.0f) {
            float32 x = (drops % 2 == 0) ? -2.6f : 2.6f;
            ball->SetTransform(pvVec2(x, 2.0f), 0.0f);
            ball->SetLinearVelocity(pvVec2(0.0f, 0.0f));
            ball->SetAngularVelocity(0.0f);
            ++drops;
        }
        if (frame % 60 == 20) {
            driver.Press('a');
        } else if (frame % 60 == 35) {
            driver.Release('a');
        }
        driver.Frame();
        fastest = pvMax(fastest, ball->GetLinearVelocity().Length());
        ASSERT_TRUE(InsideMachine(ball->GetPosition()))
            << "frame " << frame << ": ball at " << ball->GetPosition().x << ", " << ball->GetPosition().y;
    }
    EXPECT_GT(drops, 5);
    EXPECT_GT(fastest, 15.0f) << "the flippers struck the ball hard";
}

// [SECTION] Dump shell

TEST(DumpShell, BuildsTwoPlatesOnASliderInAWalledBoxWithoutGravity) {
    SceneDriver driver("Dump Shell");
    pvWorld* world = driver.world();
    EXPECT_EQ(world->GetGravity().Length(), 0.0f);
    EXPECT_EQ(world->GetBodyCount(), 4) << "three bodies and the harness's ground";
    ASSERT_EQ(world->GetJointCount(), 2);

    // Newest first: the walls, then the two plates.
    pvBody* walls = world->GetBodyList();
    pvBody* plate1 = walls->GetNext();
    pvBody* plate0 = plate1->GetNext();
    EXPECT_EQ(walls->GetType(), pv_staticBody);
    int edges = 0;
    for (pvFixture* f = walls->GetFixtureList(); f != nullptr; f = f->GetNext()) {
        EXPECT_EQ(f->GetType(), pvShape::e_edge);
        EXPECT_FLOAT_EQ(f->GetFriction(), 10.0f);
        ++edges;
    }
    EXPECT_EQ(edges, 4);
    for (pvBody* plate : {plate0, plate1}) {
        EXPECT_EQ(plate->GetType(), pv_dynamicBody);
        EXPECT_FLOAT_EQ(plate->GetLinearDamping(), 0.5f);
        EXPECT_FLOAT_EQ(plate->GetAngularDamping(), 0.5f);
        const pvFixture* f = plate->GetFixtureList();
        EXPECT_FLOAT_EQ(f->GetFriction(), 1.0f);
        EXPECT_FLOAT_EQ(f->GetRestitution(), 0.5f);
        EXPECT_FLOAT_EQ(f->GetDensity(), 10.0f);
        EXPECT_EQ(static_cast<const pvPolygonShape*>(f->GetShape())->m_count, 4);
    }
    EXPECT_FLOAT_EQ(plate0->GetPosition().x, 13.043478f);
    EXPECT_FLOAT_EQ(plate1->GetPosition().x, 0.84782606f);

    auto* hinge = static_cast<pvRevoluteJoint*>(world->GetJointList());
    auto* slider = static_cast<pvPrismaticJoint*>(hinge->GetNext());
    ASSERT_EQ(hinge->GetType(), e_revoluteJoint);
    ASSERT_EQ(slider->GetType(), e_prismaticJoint);
    EXPECT_EQ(slider->GetBodyA(), plate1);
    EXPECT_EQ(slider->GetBodyB(), plate0);
    EXPECT_NEAR(slider->GetLocalAxisA().x, -1.0f, 1e-6f) << "the dumped axis is normalised by the joint";
    EXPECT_TRUE(slider->IsLimitEnabled());
    EXPECT_FLOAT_EQ(slider->GetLowerLimit(), -20.0f);
    EXPECT_TRUE(slider->IsMotorEnabled());
    EXPECT_FLOAT_EQ(slider->GetMaxMotorForce(), 10.0f);
    EXPECT_EQ(hinge->GetBodyA(), plate1);
    EXPECT_EQ(hinge->GetBodyB(), walls);

    // Nothing pulls the plates; they stay until pushed.
    pvVec2 start0 = plate0->GetPosition(), start1 = plate1->GetPosition();
    driver.Frames(300);
    EXPECT_TRUE(driver.text.lines.empty()) << "the scene prints nothing";
    EXPECT_LT(pvDistance(plate0->GetPosition(), start0), 1e-4f);
    EXPECT_LT(pvDistance(plate1->GetPosition(), start1), 1e-4f);

    driver.scene()->MouseDown(pvVec2(10.0f, 2.5f));
    ASSERT_NE(driver.scene()->GetMouseJoint(), nullptr);
    driver.scene()->MouseMove(pvVec2(10.0f, 6.0f));
    driver.Frames(60);
    driver.scene()->MouseUp(pvVec2(10.0f, 6.0f));
    EXPECT_GT(pvDistance(plate0->GetPosition(), start0), 0.5f) << "dragged by the mouse";
}

/// The text of the dump shell's constructor between its clang-format markers, without the
/// constructor's indentation.
std::vector<std::string> SceneDumpText() {
    std::string source = dumpbuild::ReadFile(std::string(SCENE_SOURCE_DIR) + "/MaterialDemos.h");
    std::stringstream in(source);
    std::vector<std::string> lines;
    std::string line;
    bool inside = false;
    const std::string indent(8, ' ');
    while (std::getline(in, line)) {
        if (line == indent + "// clang-format off") {
            inside = true;
        } else if (line == indent + "// clang-format on") {
            break;
        } else if (inside) {
            EXPECT_TRUE(line.empty() || line.compare(0, indent.size(), indent) == 0) << line;
            lines.push_back(line.empty() ? line : line.substr(indent.size()));
        }
    }
    return lines;
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::stringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        lines.push_back(line);
    }
    return lines;
}

/// A dump run and dumped again comes out with its bodies, their fixtures and its joints
/// in reverse order and renumbered from the other end (the world lists the newest
/// first). This turns a dump of n bodies and m joints (no gear joints) into that order.
std::vector<std::string> AsDumpedAgain(const std::vector<std::string>& dump, int bodyCount, int jointCount) {
    // Split into the lines before the first block, the top-level blocks and the rest.
    std::vector<std::string> head, tail;
    std::vector<std::vector<std::string>> bodies, joints;
    for (size_t i = 0; i < dump.size(); ++i) {
        if (dump[i] != "{") {
            (bodies.empty() && joints.empty() ? head : tail).push_back(dump[i]);
            continue;
        }
        std::vector<std::string> block;
        while (dump[i] != "}") {
            block.push_back(dump[i++]);
        }
        block.push_back(dump[i]);
        (block[1] == "  pvBodyDef bd;" ? bodies : joints).push_back(block);
    }

    // "name[n]" becomes "name[count - 1 - n]".
    auto renumber = [](const std::string& line, const std::string& array, int count) {
        size_t open = line.find(array + "[");
        if (open == std::string::npos) {
            return line;
        }
        size_t first = open + array.size() + 1;
        size_t close = line.find(']', first);
        int n = std::stoi(line.substr(first, close - first));
        return line.substr(0, first) + std::to_string(count - 1 - n) + line.substr(close);
    };

    std::vector<std::string> out = head;
    for (auto b = bodies.rbegin(); b != bodies.rend(); ++b) {
        // The body's own lines, then its fixture blocks reversed.
        size_t firstFixture = 0;
        while (firstFixture < b->size() && (*b)[firstFixture] != "  {") {
            ++firstFixture;
        }
        std::vector<std::vector<std::string>> fixtures;
        for (size_t i = firstFixture; i + 1 < b->size(); ++i) {
            if ((*b)[i] == "  {") {
                fixtures.emplace_back();
            }
            fixtures.back().push_back((*b)[i]);
        }
        for (size_t i = 0; i < firstFixture; ++i) {
            out.push_back(renumber((*b)[i], "bodies", bodyCount));
        }
        for (auto f = fixtures.rbegin(); f != fixtures.rend(); ++f) {
            for (const std::string& line : *f) {
                out.push_back(renumber(line, "bodies", bodyCount));
            }
        }
        out.push_back("}");
    }
    for (auto j = joints.rbegin(); j != joints.rend(); ++j) {
        for (const std::string& line : *j) {
            out.push_back(renumber(renumber(line, "bodies", bodyCount), "joints", jointCount));
        }
    }
    out.insert(out.end(), tail.begin(), tail.end());
    return out;
}

/// Length of the real number in the dump's format ("%.15lef", e.g. -1.250000000000000e+01f)
/// that starts at s[i], 0 if none does.
size_t DumpRealAt(const std::string& s, size_t i) {
    const std::string shape = "-0.000000000000000e+00f";  // d: digit, s: sign, others literal
    size_t start = i;
    if (i < s.size() && s[i] == '-') {
        ++i;
    }
    for (size_t k = 1; k < shape.size(); ++k, ++i) {
        if (i >= s.size()) {
            return 0;
        }
        char want = shape[k], c = s[i];
        bool ok = (want == '0') ? std::isdigit(static_cast<unsigned char>(c)) != 0
                                : (want == '+') ? (c == '+' || c == '-') : c == want;
        if (!ok) {
            return 0;
        }
    }
    return i - start;
}

/// The line with every real number of the dump's format replaced by '#': what remains is
/// the dump's form.
std::string Form(const std::string& line) {
    std::string out;
    for (size_t i = 0; i < line.size();) {
        size_t n = DumpRealAt(line, i);
        if (n > 0) {
            out += '#';
            i += n;
        } else {
            out += line[i++];
        }
    }
    return out;
}

TEST(DumpShell, TheSceneIsWrittenExactlyInTheFormTheWorldDumpWrites) {
    std::vector<std::string> text = SceneDumpText();
    ASSERT_GT(text.size(), 200u);

    // Every real number in the scene's text is a float literal in the dump's own format:
    // once those are taken out, no decimal point is left.
    auto digit = [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; };
    for (const std::string& line : text) {
        std::string rest = Form(line);
        for (size_t i = 1; i + 1 < rest.size(); ++i) {
            EXPECT_FALSE(rest[i] == '.' && digit(rest[i - 1]) && digit(rest[i + 1]))
                << "a number not in the dump's format: " << line;
        }
    }

    // The scene's world, without the harness's empty ground body, dumped.
    SceneDriver driver("Dump Shell");
    pvWorld* world = driver.world();
    world->DestroyBody(driver.scene()->GetGroundBody());
    testing::internal::CaptureStdout();
    world->Dump();
    std::vector<std::string> dumped = Lines(testing::internal::GetCapturedStdout());

    std::vector<std::string> expected = AsDumpedAgain(text, world->GetBodyCount(), world->GetJointCount());
    ASSERT_EQ(dumped.size(), expected.size());
    for (size_t i = 0; i < dumped.size(); ++i) {
        EXPECT_EQ(Form(dumped[i]), Form(expected[i])) << "line " << i;
    }
}

TEST(DumpShell, ADumpOfTheSceneCompilesBackIntoTheSameWorld) {
    SceneDriver driver("Dump Shell");
    driver.Frames(10);
    testing::internal::CaptureStdout();
    driver.world()->Dump();
    std::string dump = testing::internal::GetCapturedStdout();
    ASSERT_NE(dump.find("pvPrismaticJointDef jd;"), std::string::npos) << dump;
    dumpbuild::ExpectSameWorld(dumpbuild::RebuildWorld(dump, "rebuilt_dump_shell"), *driver.world());
}

}  // namespace
