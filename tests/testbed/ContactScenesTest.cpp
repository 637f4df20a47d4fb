// The contact event scenes, driven frame by frame as the shell drives them: bodies
// destroyed from captured points, a sensor that pulls, a body that breaks, a one-sided
// platform and a conveyor belt.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

#include "SceneTestSupport.h"
#include "collision/shapes/pvCircleShape.h"
#include "collision/shapes/pvPolygonShape.h"
#include "tests/ContactDemos.h"

namespace {

// Runs five scenes a frame at a time and compares each result with a prediction made from state
// read before the frame. That order matters throughout, because a frame may destroy bodies and
// always replaces velocities and contacts. ProcessingRig packages the idea for the scene that
// destroys bodies: it works out who should go and compares that with what a destruction listener
// heard. The other tests read the scene's own members and the world's contact lists, and use this
// time step wherever a velocity change is calculated. Several tests also count the frames they
// checked, so a loop that tested nothing cannot pass.
constexpr float32 kTimeStep = 1.0f / 60.0f;

// Adds a body with a single fixture, so its mass is density times area: a box with half extents 1
// and 0.5 at density 1 weighs 2. The world owns the body, and the returned pointer dangles once
// the body is destroyed.
pvBody* CreateDynamic(pvWorld* world, const pvVec2& position, const pvShape& shape, float32 density) {
    pvBodyDef bd;
    bd.type = pv_dynamicBody;
    bd.position = position;
    pvBody* body = world->CreateBody(&bd);
    body->CreateFixture(&shape, density);
    return body;
}

// Takes half extents, so Box(1, 0.5) is 2 wide and 1 high.
pvPolygonShape Box(float32 hx, float32 hy) {
    pvPolygonShape shape;
    shape.SetAsBox(hx, hy);
    return shape;
}

// Compares addresses and never reads through the given pointer, so it may be asked about a body
// that has already been destroyed. The answer holds only while no newer body has been given the
// same address.
bool InWorld(pvWorld* world, const pvBody* body) {
    for (pvBody* b = world->GetBodyList(); b != nullptr; b = b->GetNext()) {
        if (b == body) {
            return true;
        }
    }
    return false;
}

// [SECTION] Collision Processing

/// Hears of every body the world destroys through the goodbye of its fixtures.
class DestroyedBodies : public pvDestructionListener {
  public:
    void SayGoodbye(pvJoint* joint) override { PV_NOT_USED(joint); }
    // Adds one entry per fixture, so a body with two fixtures would appear twice and fail the
    // exact comparison in Frame. After the callback the stored pointers serve as addresses only.
    void SayGoodbye(pvFixture* fixture) override { bodies.push_back(fixture->GetBody()); }

    std::vector<pvBody*> bodies;
};

/// Collision Processing with a listener that records destroyed bodies; each frame is
/// checked against the bodies the captured points call for.
class ProcessingRig {
  public:
    ProcessingRig() : driver("Collision Processing") {
        driver.world()->SetDestructionListener(&destroyed);
    }

    /// Removes the scene's six falling bodies, so a test can set up its own.
    void ClearScene() {
        std::vector<pvBody*> bodies = BodiesInCreationOrder(driver.world());
        // Skips the two oldest bodies, which include the ground. Working from a copied list keeps
        // the loop independent of the world's own list, which changes with every removal.
        for (size_t i = 2; i < bodies.size(); ++i) {
            driver.world()->DestroyBody(bodies[i]);
        }
    }

    /// One frame. Returns the bodies destroyed in it, after checking that they are exactly
    /// the lighter bodies of the captured points (body B when equal), from the first six
    /// such points, each once, in the order first reached, never the bomb.
    std::vector<pvBody*> Frame() {
        // Who owns each fixture and how heavy it is, read while all are alive; after the
        // frame the captured points are compared by address only, as bodies may be gone.
        struct Owner {
            pvBody* body;
            float32 mass;
        };
        std::map<const pvFixture*, Owner> owner;
        for (pvBody* b = driver.world()->GetBodyList(); b != nullptr; b = b->GetNext()) {
            for (pvFixture* f = b->GetFixtureList(); f != nullptr; f = f->GetNext()) {
                // The mass is copied along with the body's address, because neither can be read
                // from a destroyed body after the frame.
                owner[f] = Owner{b, b->GetMass()};
            }
        }
        pvBody* bomb = driver.scene()->GetBomb();

        // Drops earlier goodbyes, such as those caused by ClearScene, so that the list describes
        // this frame alone.
        destroyed.bodies.clear();
        driver.Frame();

        std::vector<pvBody*> reached;
        const ContactPointInfo* points = driver.scene()->GetPoints();
        // The limit of six counts points, not bodies. Two points on the same pair fill two places,
        // while points rejected by the mass test below fill none.
        for (int32 i = 0; i < driver.scene()->GetPointCount() && reached.size() < 6; ++i) {
            // The lookup goes by address. A fixture that did not exist before the frame makes at()
            // throw, which fails the test instead of comparing made-up data.
            const Owner& a = owner.at(points[i].fixtureA);
            const Owner& b = owner.at(points[i].fixtureB);
            // Static bodies have zero mass, so resting on the ground costs a body nothing.
            if (a.mass > 0.0f && b.mass > 0.0f) {
                // The strict comparison settles ties: 2 against 8 picks the 2, while 2 against 2
                // picks body B.
                reached.push_back(a.mass < b.mass ? a.body : b.body);
            }
        }
        std::vector<pvBody*> expected;
        for (pvBody* b : reached) {
            // The bomb is dropped after the limit of six was applied, so a point that picks the
            // bomb still uses up a place. The search through the list removes repeats and keeps
            // the order of first contact.
            if (b != bomb && std::find(expected.begin(), expected.end(), b) == expected.end()) {
                expected.push_back(b);
            }
        }
        EXPECT_EQ(destroyed.bodies, expected);
        // Before the first launch there is no bomb and nothing more to check.
        if (bomb != nullptr) {
            EXPECT_EQ(driver.scene()->GetBomb(), bomb);
            EXPECT_TRUE(InWorld(driver.world(), bomb)) << "the bomb is never destroyed";
        }
        return destroyed.bodies;
    }

    SceneDriver driver;
    DestroyedBodies destroyed;
};

TEST(CollisionProcessing, SixBodiesFallFromRandomPlacesWithYDrawnBeforeX) {
    // The expected places are drawn from the same random sequence that the scene will use. This
    // has to happen before the rig is built, since its driver restarts the sequence.
    std::srand(1);  // as SceneDriver seeds it
    pvVec2 expected[6];
    for (pvVec2& p : expected) {
        // Gives y from 2 to 35 and x from -5 to 5. Two separate statements fix which draw goes to
        // which coordinate; swapping them would exchange the random numbers.
        p.y = 33.0f * randomFloat(0.0f, 1.0f) + 2.0f;
        p.x = 10.0f * randomFloat(0.0f, 1.0f) - 5.0f;
    }
    ProcessingRig rig;
    std::vector<pvBody*> bodies = BodiesInCreationOrder(rig.driver.world());
    ASSERT_EQ(bodies.size(), 8u);
    // Two bodies weigh 2 and two weigh 8, so the scene on its own can bring equal bodies together
    // and reach the tie rule.
    const float32 masses[6] = {2.0f, 8.0f, 2.0f, 8.0f, pv_pi, 4.0f * pv_pi};
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        pvBody* b = bodies[size_t(i) + 2];
        EXPECT_EQ(b->GetPosition(), expected[i]);
        EXPECT_NEAR(b->GetMass(), masses[i], 1e-5f);
    }
}

TEST(CollisionProcessing, DestroysTheLighterBodyOfEachCapturedPointFrameAfterFrame) {
    ProcessingRig rig;
    int destroyedCount = 0;
    for (int frame = 0; frame < 300; ++frame) {
        SCOPED_TRACE(frame);
        // Launches at frames 20, 60, 100 and so on up to 260, seven times in all.
        if (frame % 40 == 20) {
            rig.driver.scene()->LaunchBomb();
        }
        destroyedCount += int(rig.Frame().size());
    }
    // Bodies that touch go until none touches another, whatever the bomb hits.
    EXPECT_GE(destroyedCount, 3);
    // Only six bodies besides the bomb can be destroyed, so a higher total would mean that one was
    // counted twice.
    EXPECT_LE(destroyedCount, 6);
}

TEST(CollisionProcessing, OfTwoEqualBodiesBodyBOfTheContactGoes) {
    ProcessingRig rig;
    rig.ClearScene();
    pvPolygonShape box = Box(1.0f, 0.5f);
    pvBody* lower = CreateDynamic(rig.driver.world(), pvVec2(30.0f, 0.5f), box, 1.0f);
    // The lower box's top is at 1.0 and this one's bottom at 1.49 - 0.5 = 0.99, so they overlap by
    // 0.01 and touch in the very first frame.
    pvBody* upper = CreateDynamic(rig.driver.world(), pvVec2(30.0f, 1.49f), box, 1.0f);
    // Taken while both boxes are alive, because a destroyed body can no longer be asked for its
    // fixture.
    const pvFixture* lowerFixture = lower->GetFixtureList();
    const pvFixture* upperFixture = upper->GetFixtureList();
    std::vector<pvBody*> gone = rig.Frame();
    ASSERT_EQ(gone.size(), 1u);
    // Which box becomes body B is up to the engine, so the test works backwards from the body that
    // went.
    const pvFixture* goneFixture = gone[0] == lower ? lowerFixture : upperFixture;
    const pvFixture* keptFixture = gone[0] == lower ? upperFixture : lowerFixture;

    // Fixtures are compared by address only: one of them is gone.
    const ContactPointInfo* points = rig.driver.scene()->GetPoints();
    int pairPoints = 0;
    for (int32 i = 0; i < rig.driver.scene()->GetPointCount(); ++i) {
        const pvFixture* a = points[i].fixtureA;
        const pvFixture* b = points[i].fixtureB;
        // The captured points may also include the lower box on the ground, so other pairs are
        // passed over.
        if ((a == lowerFixture || a == upperFixture) && (b == lowerFixture || b == upperFixture)) {
            ++pairPoints;
            EXPECT_EQ(b, goneFixture) << "body B of the contact goes";
            EXPECT_EQ(a, keptFixture);
        }
    }
    // Without this, the checks in the loop would pass even if no point of the pair had been
    // captured.
    EXPECT_GT(pairPoints, 0);
    EXPECT_EQ(rig.driver.world()->GetBodyCount(), 3);
}

TEST(CollisionProcessing, TheBombIsSparedAndNeverDestroysWhatIsHeavier) {
    // The bomb weighs 20 × π × 0.3² ≈ 5.65.
    struct Case {
        const char* name;
        float32 hx, hy;
        bool bodyGoes;
    } cases[] = {
        {"lighter box under the bomb", 1.0f, 0.5f, true},
        {"heavier box under the bomb", 2.0f, 2.0f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProcessingRig rig;
        rig.ClearScene();
        // The body stands on the ground at y = 0. At density 1 the two boxes weigh 2 × 1 = 2 and 4
        // × 4 = 16, one on each side of the bomb's weight.
        pvBody* body = CreateDynamic(rig.driver.world(), pvVec2(30.0f, c.hy), Box(c.hx, c.hy), 1.0f);
        rig.driver.Frames(10);
        // The bomb's radius is 0.3, and its centre is put 0.28 above the box's top, so it starts
        // 0.02 deep in the box. For the first case that is y = 1.28.
        rig.driver.scene()->LaunchBomb(pvVec2(30.0f, 2.0f * c.hy + 0.28f), pvVec2(0.0f, 0.0f));
        std::vector<pvBody*> gone;
        for (int f = 0; f < 3; ++f) {
            std::vector<pvBody*> frameGone = rig.Frame();
            // Gathers over several frames, so that a body destroyed in any of them counts.
            gone.insert(gone.end(), frameGone.begin(), frameGone.end());
        }
        EXPECT_EQ(InWorld(rig.driver.world(), body), !c.bodyGoes);
        EXPECT_EQ(gone.size(), c.bodyGoes ? 1u : 0u);
        EXPECT_NE(rig.driver.scene()->GetBomb(), nullptr);
    }
}

TEST(CollisionProcessing, AtMostSixPointsAStepAreActedOn) {
    // Eight light bodies each overlapping a heavy one, all falling in empty space. A box on
    // a box touches at two points, which fill two of the six places; circles touch at one.
    pvCircleShape smallCircle, largeCircle;
    // The small circle weighs about 0.79 against 3.14, and the small box 2 against 8, so the light
    // body is the one to go in both cases. In both, the touching distance is 0.5 + 1 = 1.5, and a
    // gap of 1.45 leaves an overlap of 0.05.
    smallCircle.m_radius = 0.5f;
    largeCircle.m_radius = 1.0f;
    pvPolygonShape smallBox = Box(1.0f, 0.5f), largeBox = Box(2.0f, 1.0f);
    struct Case {
        const char* name;
        const pvShape* light;
        const pvShape* heavy;
        float32 gap;  ///< centre distance, a little less than touching
        size_t perStep;
    } cases[] = {
        {"boxes, two points a pair", &smallBox, &largeBox, 1.45f, 3},
        {"circles, one point a pair", &smallCircle, &largeCircle, 1.45f, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProcessingRig rig;
        rig.ClearScene();
        std::vector<pvBody*> light, heavy;
        for (int k = 0; k < 8; ++k) {
            // Pairs stand 10 apart and the widest shape is 4 wide, so each body can touch only its
            // own partner.
            float32 x = 60.0f + 10.0f * float32(k);
            heavy.push_back(CreateDynamic(rig.driver.world(), pvVec2(x, 20.0f), *c.heavy, 1.0f));
            light.push_back(CreateDynamic(rig.driver.world(), pvVec2(x, 20.0f + c.gap), *c.light, 1.0f));
        }
        std::vector<pvBody*> gone = rig.Frame();
        // Six places hold three box pairs at two points each, or six circle pairs at one point
        // each.
        EXPECT_EQ(gone.size(), c.perStep);
        size_t destroyedTotal = gone.size();
        for (int f = 0; f < 5; ++f) {
            gone = rig.Frame();
            // Later frames may have fewer pairs left: the boxes can go 3, 3, 2 and the circles 6,
            // 2. Only the total of eight is fixed.
            EXPECT_LE(gone.size(), c.perStep);
            destroyedTotal += gone.size();
        }
        EXPECT_EQ(destroyedTotal, light.size());
        for (pvBody* b : heavy) {
            EXPECT_TRUE(InWorld(rig.driver.world(), b));
        }
    }
}

// [SECTION] Sensor Test

const pvVec2 kSensorCentre(0.0f, 10.0f);

bool OverlapsSensor(const pvBody* ball) {
    // Two circles overlap when their centres are closer than the sum of their radii, here 5 for
    // the sensor and 1 for a ball.
    return pvDistance(ball->GetPosition(), kSensorCentre) < 5.0f + 1.0f;
}

/// True when a non-sensor contact of the body touches.
bool TouchesSolid(pvBody* body) {
    for (pvContactEdge* e = body->GetContactList(); e != nullptr; e = e->next) {
        pvContact* c = e->contact;
        // The sensor flag is checked on both fixtures, since the sensor may be either one of the
        // contact.
        if (c->IsTouching() && !c->GetFixtureA()->IsSensor() && !c->GetFixtureB()->IsSensor()) {
            return true;
        }
    }
    return false;
}

TEST(SensorTest, SevenBallsEachPointingAtItsOwnFlag) {
    SceneDriver driver("Sensor Test");
    auto* scene = static_cast<SensorTest*>(driver.scene());
    ASSERT_NE(scene->m_sensor, nullptr);
    EXPECT_TRUE(scene->m_sensor->IsSensor());
    EXPECT_EQ(scene->m_sensor->GetBody()->GetType(), pv_staticBody);
    const pvCircleShape* circle = static_cast<const pvCircleShape*>(scene->m_sensor->GetShape());
    EXPECT_FLOAT_EQ(circle->m_radius, 5.0f);
    EXPECT_EQ(circle->m_p, kSensorCentre);
    for (int i = 0; i < SensorTest::e_count; ++i) {
        SCOPED_TRACE(i);
        pvBody* ball = scene->m_bodies[i];
        // The balls start at x = -10, -7, -4, -1, 2, 5 and 8.
        EXPECT_EQ(ball->GetPosition(), pvVec2(-10.0f + 3.0f * float32(i), 20.0f));
        // Each body carries the address of its own flag, so a mix-up between balls shows here.
        EXPECT_EQ(ball->GetUserData(), &scene->m_touching[i]);
        EXPECT_FALSE(scene->m_touching[i]);
        EXPECT_FLOAT_EQ(ball->GetFixtureList()->GetShape()->m_radius, 1.0f);
        EXPECT_FLOAT_EQ(ball->GetFixtureList()->GetDensity(), 1.0f);
    }
}

TEST(SensorTest, PullsExactlyTheBallsThatOverlapTheSensorTowardItsCentre) {
    SceneDriver driver("Sensor Test");
    auto* scene = static_cast<SensorTest*>(driver.scene());
    const int n = SensorTest::e_count;
    bool everTouched[n] = {};
    int pulledFrames = 0, freeFrames = 0;
    for (int frame = 0; frame < 200; ++frame) {
        SCOPED_TRACE(frame);
        pvVec2 before[n], velocity[n], pull[n];
        bool overlapped[n], free[n];
        for (int i = 0; i < n; ++i) {
            pvBody* ball = scene->m_bodies[i];
            before[i] = ball->GetPosition();
            velocity[i] = ball->GetLinearVelocity();
            // Worked out before the frame, because the step looks for overlaps at the old
            // positions and only then moves the balls.
            overlapped[i] = OverlapsSensor(ball);
            free[i] = !TouchesSolid(ball);
            // The pull the scene applied after the previous step acts in this one.
            pull[i].SetZero();
            if (scene->m_touching[i]) {
                pull[i] = kSensorCentre - before[i];
                // Normalizing makes the pull 100 at any distance. For an offset of (3, 4) the
                // length is 5, the direction (0.6, 0.8) and the pull (60, 80).
                pull[i].Normalize();
                pull[i] *= 100.0f;
            }
        }
        driver.Frame();
        for (int i = 0; i < n; ++i) {
            SCOPED_TRACE(i);
            pvBody* ball = scene->m_bodies[i];
            // The flag follows the overlap the step's collide pass saw.
            EXPECT_EQ(scene->m_touching[i], overlapped[i]);
            everTouched[i] = everTouched[i] || scene->m_touching[i];
            // The ball must be clear of solid contacts both before and after the step, since a
            // landing within it adds an impulse that the formula leaves out.
            if (free[i] && !TouchesSolid(ball)) {
                // In free flight the velocity changes by gravity and the pull alone.
                pvVec2 dv = ball->GetLinearVelocity() - velocity[i];
                // A ball of mass π pulled straight up gains (-10 + 100 / π) / 60, about 0.364, in
                // one step.
                pvVec2 expected = kTimeStep * (pvVec2(0.0f, -10.0f) + (1.0f / ball->GetMass()) * pull[i]);
                EXPECT_NEAR(dv.x, expected.x, 1e-4f);
                EXPECT_NEAR(dv.y, expected.y, 1e-4f);
                ++freeFrames;
                pulledFrames += pull[i].LengthSquared() > 0.0f ? 1 : 0;
            }
        }
    }
    // The balls at x = -4 ... 5 pass through the sensor; those at -10, -7 and 8 miss it.
    const bool inPath[n] = {false, false, true, true, true, true, false};
    for (int i = 0; i < n; ++i) {
        // A ball falling straight down reaches the sensor only if it is less than 6 from the
        // centre line: 5 does, -7 does not.
        EXPECT_EQ(everTouched[i], inPath[i]) << "ball " << i;
    }
    // Makes sure the velocity check met pulled balls as well as balls under gravity alone.
    EXPECT_GT(pulledFrames, 20);
    EXPECT_GT(freeFrames, pulledFrames);
}

TEST(SensorTest, NoPullAtTheCentreAndNoneOnTheBomb) {
    SceneDriver driver("Sensor Test");
    auto* scene = static_cast<SensorTest*>(driver.scene());
    // Without gravity, any change of velocity has to come from a pull, so the exact comparisons
    // below are possible.
    driver.world()->SetGravity(pvVec2(0.0f, 0.0f));
    pvBody* centred = scene->m_bodies[3];
    // At the centre the offset is zero and has no direction to normalize. The ball must stay
    // perfectly still although its flag is set.
    centred->SetTransform(kSensorCentre, 0.0f);
    // The bomb covers 20 in the 60 frames, from x = -12 to 8, at a height of y = 13. That line
    // crosses the sensor but clears the ball at its centre.
    scene->LaunchBomb(pvVec2(-12.0f, 13.0f), pvVec2(20.0f, 0.0f));
    pvBody* bomb = scene->GetBomb();
    bool bombInside = false;
    for (int frame = 0; frame < 60; ++frame) {
        SCOPED_TRACE(frame);
        driver.Frame();
        EXPECT_TRUE(scene->m_touching[3]);
        EXPECT_EQ(centred->GetPosition(), kSensorCentre);
        EXPECT_EQ(centred->GetLinearVelocity(), pvVec2(0.0f, 0.0f));
        pvContact* contact = ContactBetween(scene->m_sensor, bomb->GetFixtureList());
        // The contact is null while the two are far apart, and it can exist before they touch, so
        // both are tested.
        bombInside = bombInside || (contact != nullptr && contact->IsTouching());
        EXPECT_EQ(bomb->GetLinearVelocity(), pvVec2(20.0f, 0.0f));
    }
    EXPECT_TRUE(bombInside) << "the bomb went through the sensor";
    for (int i = 0; i < SensorTest::e_count; ++i) {
        // The other balls hang at y = 20, at least 10 from the centre, and nothing moves them.
        if (i != 3) {
            EXPECT_FALSE(scene->m_touching[i]) << i;
        }
    }
}

// [SECTION] Breakable

TEST(Breakable, SplitsIntoTwoBodiesThatGoOnWithTheVelocityFromBeforeTheImpact) {
    SceneDriver driver("Breakable");
    auto* scene = static_cast<Breakable*>(driver.scene());
    pvBody* body1 = scene->m_body1;
    EXPECT_EQ(body1->GetPosition(), pvVec2(0.0f, 40.0f));
    EXPECT_FLOAT_EQ(body1->GetAngle(), 0.25f * pv_pi);
    EXPECT_EQ(scene->m_piece1->GetBody(), body1);
    EXPECT_EQ(scene->m_piece2->GetBody(), body1);
    EXPECT_FLOAT_EQ(body1->GetMass(), 2.0f);
    // Spinning as it falls, so each piece's velocity differs from the whole's.
    body1->SetAngularVelocity(5.0f);

    // Fall until the landing asks for the split.
    pvVec2 velocityBefore;
    float32 angularVelocityBefore = 0.0f;
    int frame = 0;
    while (!scene->m_break && frame < 400) {
        // Overwritten before every frame, so when the loop ends these hold the velocities from
        // just before the impact step.
        velocityBefore = body1->GetLinearVelocity();
        angularVelocityBefore = body1->GetAngularVelocity();
        driver.Frame();
        ++frame;
        // The impact may only ask for the split. The split itself has to wait for the next frame,
        // because bodies cannot be created while the world is stepping.
        ASSERT_FALSE(scene->m_broke);
    }
    ASSERT_TRUE(scene->m_break);
    EXPECT_EQ(driver.world()->GetBodyCount(), 3) << "nothing splits inside the step";
    EXPECT_LT(body1->GetPosition().y, 2.0f) << "it broke on the ground";
    // The cache holds the velocity from before the step of the impact.
    EXPECT_EQ(scene->m_velocity, velocityBefore);
    EXPECT_EQ(scene->m_angularVelocity, angularVelocityBefore);
    // A fall of about 38 under gravity 10 reaches roughly 27, so a value taken after the impact
    // would fail here.
    EXPECT_LT(scene->m_velocity.y, -20.0f);
    EXPECT_FLOAT_EQ(scene->m_angularVelocity, 5.0f);

    // Copied before the split, which changes the first body's centre of mass when it loses a
    // piece.
    const pvVec2 centre = body1->GetWorldCenter();
    const pvVec2 v = scene->m_velocity;
    const float32 w = scene->m_angularVelocity;

    // A paused frame splits the body and steps with a zero time step.
    driver.settings.pause = 1;
    driver.Frame();
    EXPECT_TRUE(scene->m_broke);
    EXPECT_FALSE(scene->m_break);
    ASSERT_EQ(driver.world()->GetBodyCount(), 4);
    pvBody* body2 = scene->m_piece2->GetBody();
    ASSERT_NE(body2, body1);
    // The first body must be left with its first piece alone; the second has moved to the new
    // body.
    EXPECT_EQ(body1->GetFixtureList(), scene->m_piece1);
    EXPECT_EQ(scene->m_piece1->GetNext(), nullptr);
    EXPECT_EQ(body2->GetPosition(), body1->GetPosition());
    EXPECT_EQ(body2->GetAngle(), body1->GetAngle());
    EXPECT_FLOAT_EQ(scene->m_piece2->GetDensity(), 1.0f);
    EXPECT_FLOAT_EQ(body1->GetMass(), 1.0f);
    EXPECT_FLOAT_EQ(body2->GetMass(), 1.0f);
    // The centroid stays off the origin because the new body takes over the old position and angle
    // and the piece keeps its local place. Nothing jumps when the body splits.
    EXPECT_EQ(static_cast<pvPolygonShape*>(scene->m_piece2->GetShape())->m_centroid, pvVec2(0.5f, 0.0f));

    for (pvBody* piece : {body1, body2}) {
        SCOPED_TRACE(piece == body1 ? "first piece" : "second piece");
        pvVec2 d = piece->GetWorldCenter() - centre;
        EXPECT_NEAR(pvDistance(d, pvVec2(0.0f, 0.0f)), 0.5f, 1e-5f) << "each centre is half a square from the whole";
        EXPECT_FLOAT_EQ(piece->GetAngularVelocity(), w);
        // A point at offset d on a body turning at w moves at v plus (-w d.y, w d.x). With w = 5
        // and d = (0.3, 0.4) that adds (-2, 1.5).
        EXPECT_NEAR(piece->GetLinearVelocity().x, v.x - w * d.y, 1e-5f);
        EXPECT_NEAR(piece->GetLinearVelocity().y, v.y + w * d.x, 1e-5f);
    }

    // It never breaks again, however hard the pieces land.
    driver.settings.pause = 0;
    for (int f = 0; f < 200; ++f) {
        driver.Frame();
        // Harder landings must not raise the request again, as a second split would find nothing
        // left to divide.
        ASSERT_FALSE(scene->m_break);
    }
    EXPECT_EQ(driver.world()->GetBodyCount(), 4);
}

TEST(Breakable, JudgesAnImpulseRecordOnItsValidEntriesOnly) {
    struct Case {
        const char* name;
        int32 count;
        float32 impulse0, impulse1;
        bool breaks;
    } cases[] = {
        {"one entry below the threshold, a stale large second", 1, 10.0f, 1000.0f, false},
        {"the second of two entries above", 2, 10.0f, 41.0f, true},
        {"exactly the threshold", 1, 40.0f, 0.0f, false},
        {"just above the threshold", 1, 40.01f, 0.0f, true},
        {"a count beyond the record reads only its two entries", 7, 0.0f, 0.0f, false},
        {"a negative count reads nothing", -1, 1000.0f, 1000.0f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a new scene, since a request raised by one case would otherwise still be
        // set in the next.
        SceneDriver driver("Breakable");
        auto* scene = static_cast<Breakable*>(driver.scene());
        pvContactImpulse impulse;
        impulse.count = c.count;
        // Both entries are filled whatever the count says, so reading past the count changes the
        // outcome of the first case.
        impulse.normalImpulses[0] = c.impulse0;
        impulse.normalImpulses[1] = c.impulse1;
        impulse.tangentImpulses[0] = impulse.tangentImpulses[1] = 0.0f;
        // The scene judges the impulse record only, whatever the contact.
        scene->PostSolve(nullptr, &impulse);
        EXPECT_EQ(scene->m_break, c.breaks);
    }

    SceneDriver driver("Breakable");
    auto* scene = static_cast<Breakable*>(driver.scene());
    // Set by hand to skip the fall. The impulses of 1000 are far above the threshold of 40, so
    // only this flag can hold back the request.
    scene->m_broke = true;
    pvContactImpulse impulse;
    impulse.count = 2;
    impulse.normalImpulses[0] = impulse.normalImpulses[1] = 1000.0f;
    impulse.tangentImpulses[0] = impulse.tangentImpulses[1] = 0.0f;
    scene->PostSolve(nullptr, &impulse);
    EXPECT_FALSE(scene->m_break) << "once broken, nothing is asked for";
}

// [SECTION] One-Sided Platform

/// The scene's contacts that are touching but disabled.
std::vector<pvContact*> DisabledContacts(pvWorld* world) {
    std::vector<pvContact*> disabled;
    for (pvContact* c = world->GetContactList(); c != nullptr; c = c->GetNext()) {
        if (c->IsTouching() && !c->IsEnabled()) {
            disabled.push_back(c);
        }
    }
    return disabled;
}

TEST(OneSidedPlatform, AFallingBallLandsOnThePlatformAndStaysThere) {
    SceneDriver driver("One-Sided Platform");
    auto* scene = static_cast<OneSidedPlatform*>(driver.scene());
    EXPECT_FLOAT_EQ(scene->m_radius, 0.5f);
    EXPECT_FLOAT_EQ(scene->m_top, 10.5f);
    EXPECT_FLOAT_EQ(scene->m_bottom, 9.5f);
    pvBody* ball = scene->m_character->GetBody();
    EXPECT_EQ(ball->GetPosition(), pvVec2(0.0f, 12.0f));
    EXPECT_EQ(ball->GetLinearVelocity(), pvVec2(0.0f, -50.0f));
    EXPECT_FLOAT_EQ(scene->m_character->GetDensity(), 20.0f);
    EXPECT_EQ(scene->m_platform->GetBody()->GetPosition(), pvVec2(0.0f, 10.0f));

    for (int f = 0; f < 120; ++f) {
        driver.Frame();
        // Checked in every frame, because the ball arrives at 50 a second, over 0.8 a frame, and a
        // short dip into the platform would be gone by the end.
        EXPECT_GT(ball->GetPosition().y, scene->m_top + scene->m_radius - 3.0f * pv_linearSlop) << f;
    }
    EXPECT_NEAR(ball->GetPosition().y, scene->m_top + scene->m_radius, 0.01f);
    EXPECT_NEAR(ball->GetLinearVelocity().y, 0.0f, 1e-3f);
    ASSERT_FALSE(driver.text.lines.empty());
    EXPECT_EQ(driver.text.lines.back().text, "Press: (c) create a shape, (d) destroy a shape.");
}

TEST(OneSidedPlatform, ABallFromBelowPassesUpThroughItAndLandsOnItsTop) {
    SceneDriver driver("One-Sided Platform");
    auto* scene = static_cast<OneSidedPlatform*>(driver.scene());
    pvBody* ball = scene->m_character->GetBody();
    ball->SetTransform(pvVec2(0.0f, 5.0f), 0.0f);
    // Under gravity 10 a start at 20 rises by 20² / (2 × 10) = 20, to about y = 25. Coming back
    // down to rest at 11 takes some 220 frames in all, which fits in the 240.
    ball->SetLinearVelocity(pvVec2(0.0f, 20.0f));
    float32 highest = 0.0f;
    bool disabledOnTheWayUp = false;
    for (int f = 0; f < 240; ++f) {
        driver.Frame();
        highest = pvMax(highest, ball->GetPosition().y);
        for (pvContact* c : DisabledContacts(driver.world())) {
            disabledOnTheWayUp = true;
            // Either fixture can come first in a contact, so both orders are accepted.
            bool platformAndBall = (c->GetFixtureA() == scene->m_platform && c->GetFixtureB() == scene->m_character) ||
                                   (c->GetFixtureB() == scene->m_platform && c->GetFixtureA() == scene->m_character);
            EXPECT_TRUE(platformAndBall) << "frame " << f << ": only the ball's platform contact is ever switched off";
        }
    }
    EXPECT_TRUE(disabledOnTheWayUp);
    EXPECT_GT(highest, scene->m_top + 10.0f) << "nothing held it on the way up";
    EXPECT_NEAR(ball->GetPosition().y, scene->m_top + scene->m_radius, 0.01f);
    EXPECT_NEAR(ball->GetLinearVelocity().y, 0.0f, 1e-3f);
}

TEST(OneSidedPlatform, OtherContactsAreLeftAlone) {
    struct Case {
        const char* name;
        pvVec2 ballAt;
        pvVec2 bombAt, bombVelocity;
    } cases[] = {
        // The ball on the ground is far below the platform's top, and keeps its contact.
        {"ball on the ground", pvVec2(8.0f, 0.6f), pvVec2(-30.0f, 30.0f), pvVec2(0.0f, 0.0f)},
        // A bomb shot up under the platform bounces off its underside.
        {"bomb from below", pvVec2(8.0f, 0.6f), pvVec2(1.0f, 7.0f), pvVec2(0.0f, 15.0f)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SceneDriver driver("One-Sided Platform");
        auto* scene = static_cast<OneSidedPlatform*>(driver.scene());
        pvBody* ball = scene->m_character->GetBody();
        ball->SetTransform(c.ballAt, 0.0f);
        // Cancels the downward speed of 50 with which the scene starts the ball.
        ball->SetLinearVelocity(pvVec2(0.0f, 0.0f));
        scene->LaunchBomb(c.bombAt, c.bombVelocity);
        pvBody* bomb = scene->GetBomb();
        for (int f = 0; f < 90; ++f) {
            driver.Frame();
            EXPECT_TRUE(DisabledContacts(driver.world()).empty()) << "frame " << f;
            // Leaves out the first case, whose bomb falls freely at x = -30 from y = 30 and is
            // still above the limit when the loop ends.
            if (bomb->GetPosition().x > -10.0f) {
                // The bomb's centre can come no closer to the underside than its radius of 0.3;
                // the polygon skin is allowed as slack. Unhindered, a speed of 15 would carry it
                // 11 higher.
                EXPECT_LT(bomb->GetPosition().y, scene->m_bottom - 0.3f + pv_polygonRadius) << "frame " << f;
            }
        }
        EXPECT_NEAR(ball->GetPosition().y, 0.5f + pv_polygonRadius, 0.01f);
    }
}

// [SECTION] Conveyor Belt

TEST(ConveyorBelt, BoxesRideTheBeltAtItsSurfaceSpeedAndFallOffItsEnd) {
    SceneDriver driver("Conveyor Belt");
    auto* scene = static_cast<ConveyorBelt*>(driver.scene());
    EXPECT_FLOAT_EQ(scene->m_platform->GetFriction(), 0.8f);
    EXPECT_EQ(scene->m_platform->GetBody()->GetPosition(), pvVec2(-5.0f, 5.0f));
    std::vector<pvBody*> bodies = BodiesInCreationOrder(driver.world());
    ASSERT_EQ(bodies.size(), 1u + 2u + 5u);
    // The five boxes follow the three bodies made before them.
    std::vector<pvBody*> boxes(bodies.begin() + 3, bodies.end());
    for (size_t i = 0; i < boxes.size(); ++i) {
        EXPECT_EQ(boxes[i]->GetPosition(), pvVec2(-10.0f + 2.0f * float32(i), 7.0f));
        EXPECT_FLOAT_EQ(boxes[i]->GetFixtureList()->GetDensity(), 20.0f);
    }

    int ridingFrames = 0;
    for (int f = 0; f < 360; ++f) {
        driver.Frame();
        for (pvBody* box : boxes) {
            pvContact* belt = ContactBetween(box->GetFixtureList(), scene->m_platform);
            // Before landing and after leaving the belt there is no touching contact, so such
            // frames say nothing about the belt.
            if (belt == nullptr || !belt->IsTouching()) {
                continue;
            }
            EXPECT_FLOAT_EQ(belt->GetTangentSpeed(), 5.0f);
            // Friction brings a box up to the belt's speed within 1.5 s of landing.
            pvVec2 p = box->GetPosition();
            // Stops a metre short of the belt's end at x = 5, where a box begins to tip and no
            // longer rides level.
            if (f > 100 && p.x < 4.0f) {
                ++ridingFrames;
                EXPECT_NEAR(box->GetLinearVelocity().x, 5.0f, 0.01f) << "frame " << f;
                EXPECT_NEAR(p.y, 6.0f, 0.02f);
            }
        }
    }
    // Shows that the speed checks above were really reached.
    EXPECT_GT(ridingFrames, 100);
    for (pvBody* box : boxes) {
        // The box that starts furthest back has 15 to travel, 3 s at belt speed, so 360 frames
        // leave time for it to get going and to fall.
        EXPECT_GT(box->GetPosition().x, 5.0f) << "past the belt's end";
        EXPECT_LT(box->GetPosition().y, 2.0f) << "down on the ground";
    }
}

TEST(ConveyorBelt, CarriesABoxTheSameWayWhicheverFixtureOfTheContactTheBeltIs) {
    SceneDriver driver("Conveyor Belt");
    auto* scene = static_cast<ConveyorBelt*>(driver.scene());
    // The ground's edge has the broad-phase's lowest proxy id; a box made after it is
    // gone takes that id and so comes first in its pair with the belt.
    driver.world()->DestroyBody(BodiesInCreationOrder(driver.world())[1]);
    // Starts just above the height of 6 at which boxes ride, so it settles within the few frames
    // that follow.
    pvBody* box = CreateDynamic(driver.world(), pvVec2(-13.0f, 6.02f), Box(0.5f, 0.5f), 20.0f);
    driver.Frames(5);
    pvContact* belt = ContactBetween(box->GetFixtureList(), scene->m_platform);
    ASSERT_NE(belt, nullptr);
    // If the engine paired them the other way round, this test would only repeat the ordinary
    // case, so it stops here.
    ASSERT_EQ(belt->GetFixtureB(), scene->m_platform) << "the set-up must make the belt fixture B";
    driver.Frames(120);
    EXPECT_NEAR(box->GetLinearVelocity().x, 5.0f, 0.01f);
    // The box began at x = -13. If the speed's sign depended on the order of the fixtures, it
    // would be carried left instead.
    EXPECT_GT(box->GetPosition().x, -10.0f);
}

}  // namespace
