// The shape, edge and filtering scenes, driven frame by frame as the shell drives them:
// characters on chains and tiles, bodies on hand-linked edges, a fixture edited by keys,
// compound bodies and collision filters.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "SceneTestSupport.h"
#include "collision/shapes/pvChainShape.h"
#include "collision/shapes/pvCircleShape.h"
#include "collision/shapes/pvEdgeShape.h"
#include "collision/shapes/pvPolygonShape.h"
#include "tests/ShapeDemos.h"

namespace {

constexpr float32 kGravity = 10.0f;
constexpr float32 kTimeStep = 1.0f / 60.0f;

/// What a body did while it slid.
struct SlideRecord {
    float32 maxVerticalSpeed = 0.0f;
    float32 worstSpeedLoss = 0.0f;  ///< largest one-frame drop of |vx| beyond what friction takes
    float32 maxNormalTilt = 0.0f;   ///< largest |x| of the world normals of the body's contact points
    pvVec2 end;
};

/// Pushes the body sideways once and lets it slide, one frame at a time. On flat ground a
/// body that does not catch loses at most friction × g × dt of speed per frame, keeps a
/// vertical contact normal and never moves up or down.
SlideRecord Slide(SceneDriver* driver, pvBody* body, float32 speed, int frames, float32 friction) {
    const float32 frictionLoss = friction * kGravity * kTimeStep;
    SlideRecord record;
    body->SetLinearVelocity(pvVec2(speed, 0.0f));
    float32 previous = std::fabs(speed);
    for (int f = 0; f < frames; ++f) {
        driver->Frame();
        pvVec2 v = body->GetLinearVelocity();
        record.maxVerticalSpeed = pvMax(record.maxVerticalSpeed, std::fabs(v.y));
        record.worstSpeedLoss = pvMax(record.worstSpeedLoss, previous - std::fabs(v.x) - frictionLoss);
        previous = std::fabs(v.x);
        const ContactPointInfo* points = driver->scene()->GetPoints();
        for (int32 i = 0; i < driver->scene()->GetPointCount(); ++i) {
            if (points[i].fixtureA->GetBody() == body || points[i].fixtureB->GetBody() == body) {
                record.maxNormalTilt = pvMax(record.maxNormalTilt, std::fabs(points[i].normal.x));
            }
        }
    }
    record.end = body->GetPosition();
    return record;
}

/// A slide that never caught: no vertical motion, no speed lost beyond friction, vertical
/// contact normals, and the body at the height it rested at.
void ExpectSmooth(const SlideRecord& slide, float32 restingY) {
    EXPECT_LT(slide.maxVerticalSpeed, 0.01f);
    EXPECT_LT(slide.worstSpeedLoss, 1e-3f);
    EXPECT_LT(slide.maxNormalTilt, 1e-3f);
    EXPECT_NEAR(slide.end.y, restingY, 1e-3f);
}

/// Puts a body far from everything (it falls in empty space from then on).
void Park(pvBody* body, float32 x) { body->SetTransform(pvVec2(x, 0.0f), 0.0f); }

bool HasTouchingContact(pvBody* body) {
    for (pvContactEdge* e = body->GetContactList(); e != nullptr; e = e->next) {
        if (e->contact->IsTouching()) {
            return true;
        }
    }
    return false;
}

// [SECTION] Character Collision

/// The four upright characters, in the order the scene makes them.
std::vector<pvBody*> Characters(pvWorld* world) {
    std::vector<pvBody*> characters;
    for (pvBody* b : BodiesInCreationOrder(world)) {
        if (b->GetType() == pv_dynamicBody && b->IsFixedRotation()) {
            characters.push_back(b);
        }
    }
    return characters;
}

TEST(CharacterCollision, BuildsEdgesChainsLoopsTilesAndFourUprightCharacters) {
    SceneDriver driver("Character Collision");
    auto* scene = static_cast<CharacterCollision*>(driver.scene());
    std::vector<pvBody*> bodies = BodiesInCreationOrder(driver.world());
    ASSERT_EQ(bodies.size(), 1u + 6u + 4u + 1u);

    // The ground pieces, after the harness's own ground body.
    struct Piece {
        const char* name;
        pvShape::Type type;
        int fixtures;
        int32 chainVertices;  ///< stored vertices of a chain (a loop repeats its first)
    } pieces[] = {
        {"ground edge", pvShape::e_edge, 1, 0},  {"loose edges", pvShape::e_edge, 3, 0},
        {"open chain", pvShape::e_chain, 1, 4},  {"aligned boxes", pvShape::e_polygon, 3, 0},
        {"square loop", pvShape::e_chain, 1, 5}, {"bumpy loop", pvShape::e_chain, 1, 11},
    };
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(pieces[i].name);
        pvBody* body = bodies[size_t(i) + 1];
        EXPECT_EQ(body->GetType(), pv_staticBody);
        int fixtures = 0;
        for (pvFixture* f = body->GetFixtureList(); f != nullptr; f = f->GetNext()) {
            ++fixtures;
            EXPECT_EQ(f->GetType(), pieces[i].type);
            if (f->GetType() == pvShape::e_chain) {
                EXPECT_EQ(static_cast<pvChainShape*>(f->GetShape())->m_count, pieces[i].chainVertices);
            }
            if (f->GetType() == pvShape::e_edge) {
                const pvEdgeShape* edge = static_cast<pvEdgeShape*>(f->GetShape());
                EXPECT_FALSE(edge->m_hasVertex0 || edge->m_hasVertex3) << "no neighbour information";
            }
        }
        EXPECT_EQ(fixtures, pieces[i].fixtures);
    }
    EXPECT_FLOAT_EQ(bodies[3]->GetAngle(), 0.25f * pv_pi);
    EXPECT_FALSE(static_cast<pvChainShape*>(bodies[3]->GetFixtureList()->GetShape())->m_hasPrevVertex);
    EXPECT_EQ(bodies[6]->GetPosition(), pvVec2(-10.0f, 4.0f));

    struct Character {
        const char* name;
        pvVec2 position;
        pvShape::Type type;
        int32 vertexCount;
    } characters[] = {
        {"square", pvVec2(-3.0f, 8.0f), pvShape::e_polygon, 4},
        {"small square", pvVec2(-5.0f, 5.0f), pvShape::e_polygon, 4},
        {"hexagon", pvVec2(-5.0f, 8.0f), pvShape::e_polygon, 6},
        {"circle", pvVec2(3.0f, 5.0f), pvShape::e_circle, 0},
    };
    std::vector<pvBody*> found = Characters(driver.world());
    ASSERT_EQ(found.size(), 4u);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(characters[i].name);
        pvBody* body = found[size_t(i)];
        EXPECT_EQ(body->GetPosition(), characters[i].position);
        EXPECT_FALSE(body->IsSleepingAllowed());
        const pvFixture* f = body->GetFixtureList();
        EXPECT_EQ(f->GetType(), characters[i].type);
        EXPECT_FLOAT_EQ(f->GetDensity(), 20.0f);
        EXPECT_FLOAT_EQ(f->GetFriction(), 0.2f);
        if (characters[i].type == pvShape::e_polygon) {
            EXPECT_EQ(static_cast<const pvPolygonShape*>(f->GetShape())->m_count, characters[i].vertexCount);
        } else {
            EXPECT_FLOAT_EQ(f->GetShape()->m_radius, 0.5f);
        }
    }
    // The hexagon's corners lie on a circle of radius 0.5.
    const pvPolygonShape* hexagon = static_cast<const pvPolygonShape*>(found[2]->GetFixtureList()->GetShape());
    for (int32 i = 0; i < hexagon->m_count; ++i) {
        EXPECT_NEAR(hexagon->m_vertices[i].Length(), 0.5f, 1e-6f);
    }

    pvBody* runner = scene->m_character;
    EXPECT_EQ(runner->GetPosition(), pvVec2(-7.0f, 6.0f));
    EXPECT_FALSE(runner->IsFixedRotation());
    EXPECT_FALSE(runner->IsSleepingAllowed());
    EXPECT_FLOAT_EQ(runner->GetFixtureList()->GetShape()->m_radius, 0.25f);
    EXPECT_FLOAT_EQ(runner->GetFixtureList()->GetDensity(), 20.0f);
    EXPECT_FLOAT_EQ(runner->GetFixtureList()->GetFriction(), 1.0f);
}

TEST(CharacterCollision, TheLittleCircleKeepsRunningLeftAtFiveMetresPerSecond) {
    SceneDriver driver("Character Collision");
    pvBody* runner = static_cast<CharacterCollision*>(driver.scene())->m_character;
    const float32 startX = runner->GetPosition().x;
    const int frames = 120;
    int airborneFrames = 0;
    for (int f = 0; f < frames; ++f) {
        driver.Frame();
        if (!HasTouchingContact(runner)) {
            // Nothing touches it, so the step kept the speed the scene set.
            ++airborneFrames;
            EXPECT_FLOAT_EQ(runner->GetLinearVelocity().x, -5.0f) << "frame " << f;
        }
        if (f > 5) {
            // Once it has landed, no seam or bump takes more than a fifth of its speed.
            EXPECT_LT(runner->GetLinearVelocity().x, -4.0f) << "frame " << f;
        }
    }
    EXPECT_GT(airborneFrames, 10);
    // Over the loop's bumps it keeps almost the full speed on average.
    float32 averageSpeed = (startX - runner->GetPosition().x) / (float32(frames) * kTimeStep);
    EXPECT_GT(averageSpeed, 4.8f);
    EXPECT_LE(averageSpeed, 5.0f);

    ASSERT_GE(driver.text.lines.size(), 3u);
    size_t n = driver.text.lines.size();
    EXPECT_EQ(driver.text.lines[n - 3].text, "This tests various character collision shapes.");
    EXPECT_EQ(driver.text.lines[n - 2].text, "Limitation: square and hexagon can snag on aligned boxes.");
    EXPECT_EQ(driver.text.lines[n - 1].text, "Feature: edge chains have smooth collision inside and out.");
    EXPECT_EQ(driver.text.lines[n - 1].y, driver.text.lines[n - 2].y + 15);
}

TEST(CharacterCollision, EveryCharacterSlidesOverTheChainSeamOnTopOfAndInsideTheLoop) {
    // The bumpy loop is flat from x = -12 to -8 at y = 6 on top and at y = 4 inside, with
    // a seam between two of its segments at x = -10 on both sides.
    struct Case {
        const char* name;
        int character;
        float32 halfHeight;
        float32 surface;
    } cases[] = {
        {"square on top", 0, 0.5f, 6.0f},      {"square inside", 0, 0.5f, 4.0f},
        {"small square on top", 1, 0.25f, 6.0f}, {"small square inside", 1, 0.25f, 4.0f},
        {"hexagon on top", 2, 0.433f, 6.0f},   {"hexagon inside", 2, 0.433f, 4.0f},
        {"circle on top", 3, 0.5f, 6.0f},      {"circle inside", 3, 0.5f, 4.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SceneDriver driver("Character Collision");
        std::vector<pvBody*> characters = Characters(driver.world());
        Park(static_cast<CharacterCollision*>(driver.scene())->m_character, 60.0f);
        for (size_t i = 0; i < characters.size(); ++i) {
            if (int(i) != c.character) {
                Park(characters[i], 70.0f + 5.0f * float32(i));
            }
        }
        pvBody* body = characters[size_t(c.character)];
        body->SetTransform(pvVec2(-8.6f, c.surface + c.halfHeight + 0.02f), 0.0f);
        driver.Frames(30);
        const float32 restingY = body->GetPosition().y;
        EXPECT_NEAR(restingY, c.surface + c.halfHeight + pv_polygonRadius, 0.01f);

        SlideRecord slide = Slide(&driver, body, -4.0f, 40, 0.2f);
        EXPECT_LT(slide.end.x, -10.3f) << "it crossed the seam";
        ExpectSmooth(slide, restingY);
    }
}

TEST(CharacterCollision, TheCircleCrossesBothSeamsOfTheAlignedBoxes) {
    // The three boxes meet at x = 5 and x = 7 with their tops at y = 4. A square or the
    // hexagon may catch there (the limitation the scene prints); the circle does not.
    SceneDriver driver("Character Collision");
    std::vector<pvBody*> characters = Characters(driver.world());
    Park(static_cast<CharacterCollision*>(driver.scene())->m_character, 60.0f);
    for (size_t i = 0; i < 3; ++i) {
        Park(characters[i], 70.0f + 5.0f * float32(i));
    }
    pvBody* circle = characters[3];
    circle->SetTransform(pvVec2(3.6f, 4.52f), 0.0f);
    driver.Frames(30);

    SlideRecord slide = Slide(&driver, circle, 5.0f, 60, 0.2f);
    EXPECT_GT(slide.end.x, 7.3f);
    EXPECT_GT(circle->GetLinearVelocity().x, 0.9f * 3.0f) << "friction alone leaves 3 m/s";
    // A corner of the next box can lift it a little (a hop of 5 cm at most), never stop it.
    EXPECT_LT(slide.maxVerticalSpeed, 1.0f);
    EXPECT_NEAR(slide.end.y, 4.5f + pv_polygonRadius, 0.01f);
}

// [SECTION] Edge Test

TEST(EdgeTest, EachEdgeKnowsItsNeighboursLikeAChain) {
    SceneDriver driver("Edge Test");
    std::vector<pvBody*> bodies = BodiesInCreationOrder(driver.world());
    ASSERT_EQ(bodies.size(), 4u);
    const pvVec2 p[7] = {pvVec2(-10.0f, 0.0f), pvVec2(-7.0f, -2.0f), pvVec2(-4.0f, 0.0f), pvVec2(0.0f, 0.0f),
                         pvVec2(4.0f, 0.0f),   pvVec2(7.0f, 2.0f),   pvVec2(10.0f, 0.0f)};
    std::vector<const pvEdgeShape*> edges;
    for (pvFixture* f = bodies[1]->GetFixtureList(); f != nullptr; f = f->GetNext()) {
        ASSERT_EQ(f->GetType(), pvShape::e_edge);
        edges.insert(edges.begin(), static_cast<const pvEdgeShape*>(f->GetShape()));
    }
    ASSERT_EQ(edges.size(), 6u);
    for (int k = 0; k < 6; ++k) {
        SCOPED_TRACE(k);
        const pvEdgeShape* e = edges[size_t(k)];
        EXPECT_EQ(e->m_vertex1, p[k]);
        EXPECT_EQ(e->m_vertex2, p[k + 1]);
        EXPECT_EQ(e->m_hasVertex0, k > 0);
        if (k > 0) {
            EXPECT_EQ(e->m_vertex0, p[k - 1]);
        }
        EXPECT_EQ(e->m_hasVertex3, k < 5);
        if (k < 5) {
            EXPECT_EQ(e->m_vertex3, p[k + 2]);
        }
    }

    struct Body {
        const char* name;
        pvVec2 position;
        pvShape::Type type;
    } expected[] = {{"circle", pvVec2(-0.5f, 0.6f), pvShape::e_circle}, {"box", pvVec2(1.0f, 0.6f), pvShape::e_polygon}};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(expected[i].name);
        pvBody* b = bodies[size_t(i) + 2];
        EXPECT_EQ(b->GetType(), pv_dynamicBody);
        EXPECT_EQ(b->GetPosition(), expected[i].position);
        EXPECT_FALSE(b->IsSleepingAllowed());
        EXPECT_EQ(b->GetFixtureList()->GetType(), expected[i].type);
        EXPECT_FLOAT_EQ(b->GetFixtureList()->GetDensity(), 1.0f);
    }
}

TEST(EdgeTest, BodiesSlideOverTheJointOfTwoEdgesWithoutCatching) {
    // The edges from (-4, 0) to (0, 0) and from (0, 0) to (4, 0) meet at the origin.
    struct Case {
        const char* name;
        size_t body;
        float32 speed;
    } cases[] = {
        {"circle to the left", 2, -4.0f},
        {"circle to the right", 2, 4.0f},
        {"box to the left", 3, -4.0f},
        {"box to the right", 3, 4.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SceneDriver driver("Edge Test");
        std::vector<pvBody*> bodies = BodiesInCreationOrder(driver.world());
        pvBody* body = bodies[c.body];
        Park(bodies[5 - c.body], 30.0f);
        body->SetTransform(pvVec2(c.speed < 0.0f ? 1.6f : -1.6f, body->GetPosition().y), 0.0f);
        driver.Frames(30);
        const float32 restingY = body->GetPosition().y;

        SlideRecord slide = Slide(&driver, body, c.speed, 45, 0.2f);
        EXPECT_GT(slide.end.x * c.speed, 0.5f * std::fabs(c.speed)) << "well past the joint";
        ExpectSmooth(slide, restingY);
    }
}

// [SECTION] Shape Editing

TEST(ShapeEditing, KeysCreateDestroyAndSensorSwitchOneCircle) {
    SceneDriver driver("Shape Editing");
    auto* scene = static_cast<ShapeEditing*>(driver.scene());
    pvBody* body = scene->m_body;
    EXPECT_EQ(body->GetPosition(), pvVec2(0.0f, 10.0f));
    ASSERT_NE(scene->m_fixture1, nullptr);
    EXPECT_FLOAT_EQ(scene->m_fixture1->GetDensity(), 10.0f);
    EXPECT_EQ(scene->m_fixture2, nullptr);
    const float32 boxMass = body->GetMass();
    EXPECT_FLOAT_EQ(boxMass, 10.0f * 64.0f);

    auto fixtureCount = [body]() {
        int n = 0;
        for (pvFixture* f = body->GetFixtureList(); f != nullptr; f = f->GetNext()) {
            ++n;
        }
        return n;
    };
    auto lines = [&driver]() {
        driver.Frame();
        EXPECT_GE(driver.text.lines.size(), 2u);
        size_t n = driver.text.lines.size();
        EXPECT_EQ(driver.text.lines[n - 2].text, "Press: (c) create a shape, (d) destroy a shape.");
        return driver.text.lines[n - 1].text;
    };

    EXPECT_EQ(lines(), "sensor = 0");
    driver.Press('s');
    EXPECT_FALSE(scene->m_sensor) << "no circle to switch";
    EXPECT_EQ(lines(), "sensor = 0");

    body->SetAwake(false);
    driver.Press('c');
    pvFixture* circle = scene->m_fixture2;
    ASSERT_NE(circle, nullptr);
    EXPECT_TRUE(body->IsAwake());
    EXPECT_EQ(fixtureCount(), 2);
    EXPECT_EQ(circle->GetType(), pvShape::e_circle);
    EXPECT_FLOAT_EQ(circle->GetShape()->m_radius, 3.0f);
    EXPECT_EQ(static_cast<pvCircleShape*>(circle->GetShape())->m_p, pvVec2(0.5f, -4.0f));
    EXPECT_FLOAT_EQ(circle->GetDensity(), 10.0f);
    EXPECT_FLOAT_EQ(body->GetMass(), boxMass + 10.0f * pv_pi * 9.0f);
    driver.Press('c');
    EXPECT_EQ(scene->m_fixture2, circle) << "only one circle";
    EXPECT_EQ(fixtureCount(), 2);

    driver.Press('s');
    EXPECT_TRUE(scene->m_sensor);
    EXPECT_TRUE(circle->IsSensor());
    EXPECT_EQ(lines(), "sensor = 1");

    body->SetAwake(false);
    driver.Press('d');
    EXPECT_EQ(scene->m_fixture2, nullptr);
    EXPECT_TRUE(body->IsAwake());
    EXPECT_EQ(fixtureCount(), 1);
    EXPECT_FLOAT_EQ(body->GetMass(), boxMass);
    driver.Press('d');
    driver.Press('s');
    EXPECT_TRUE(scene->m_sensor) << "'s' without a circle changes nothing";

    // The remembered state is not given to a new circle.
    driver.Press('c');
    ASSERT_NE(scene->m_fixture2, nullptr);
    EXPECT_FALSE(scene->m_fixture2->IsSensor());
    EXPECT_EQ(lines(), "sensor = 1");

    driver.Press('x');
    EXPECT_EQ(fixtureCount(), 2);
}

TEST(ShapeEditing, ASolidCircleHoldsTheBodyUpAndASensorCircleSinksIntoTheGround) {
    SceneDriver driver("Shape Editing");
    auto* scene = static_cast<ShapeEditing*>(driver.scene());
    pvBody* body = scene->m_body;
    pvFixture* ground = BodiesInCreationOrder(driver.world())[1]->GetFixtureList();

    driver.Press('c');
    driver.Frames(60);
    pvContact* contact = ContactBetween(scene->m_fixture2, ground);
    ASSERT_NE(contact, nullptr);
    EXPECT_GT(contact->GetManifold()->pointCount, 0) << "the circle stands on the ground";
    // The circle reaches 3 below the box's bottom: the body stands 7 above the ground.
    EXPECT_NEAR(body->GetPosition().y, 7.0f, 0.05f);

    driver.Press('s');
    driver.Frames(150);
    contact = ContactBetween(scene->m_fixture2, ground);
    ASSERT_NE(contact, nullptr);
    EXPECT_TRUE(contact->IsTouching()) << "a sensor still overlaps";
    EXPECT_EQ(contact->GetManifold()->pointCount, 0) << "but takes no collision";
    pvVec2 centre = body->GetWorldPoint(pvVec2(0.5f, -4.0f));
    EXPECT_LT(centre.y - 3.0f, -2.5f) << "the circle went deep into the ground";
    // The box now rests flat on the ground.
    EXPECT_NEAR(body->GetPosition().y, 4.0f + pv_polygonRadius, 0.01f);
    EXPECT_NEAR(body->GetAngle(), 0.0f, 0.01f);
}

// [SECTION] Compound Shapes

/// Mass, centre and rotational inertia about the body origin of a set of solid parts.
struct MassSum {
    float32 mass = 0.0f;
    pvVec2 moment = pvVec2(0.0f, 0.0f);
    float32 inertia = 0.0f;

    void Add(float32 m, const pvVec2& c, float32 centralInertia) {
        mass += m;
        moment += m * c;
        inertia += centralInertia + m * pvDot(c, c);
    }
    void Circle(float32 density, float32 r, const pvVec2& c) {
        float32 m = density * pv_pi * r * r;
        Add(m, c, 0.5f * m * r * r);
    }
    void Box(float32 density, float32 hx, float32 hy, const pvVec2& c) {
        float32 m = density * 4.0f * hx * hy;
        Add(m, c, m * (hx * hx + hy * hy) / 3.0f);
    }
    pvVec2 Centre() const { return (1.0f / mass) * moment; }
};

TEST(CompoundShapes, EveryBodyHasTheCombinedMassCentreAndInertiaOfItsFixtures) {
    SceneDriver driver("Compound Shapes");
    std::vector<pvBody*> bodies = BodiesInCreationOrder(driver.world());
    ASSERT_EQ(bodies.size(), 1u + 1u + 30u + 1u);
    EXPECT_EQ(bodies[1]->GetType(), pv_staticBody);

    MassSum circles;
    circles.Circle(2.0f, 0.5f, pvVec2(-0.5f, 0.5f));
    circles.Circle(0.0f, 0.5f, pvVec2(0.5f, 0.5f));

    MassSum crossedBoxes;
    crossedBoxes.Box(2.0f, 0.25f, 0.5f, pvVec2(0.0f, 0.0f));
    crossedBoxes.Box(2.0f, 0.25f, 0.5f, pvVec2(0.0f, -0.5f));

    // Two triangles of area 0.5 and density 2, each with its centroid a sixth of the way up
    // from its base, mirrored about the y-axis.
    const float32 a = 0.3524f * pv_pi;
    const pvVec2 triangleCentroid(0.0f, std::sin(a) + std::cos(a) / 6.0f);

    MassSum basket;
    basket.Box(4.0f, 1.5f, 0.15f, pvVec2(0.0f, 0.0f));
    basket.Box(4.0f, 0.15f, 2.7f, pvVec2(-1.45f, 2.35f));
    basket.Box(4.0f, 0.15f, 2.7f, pvVec2(1.45f, 2.35f));

    struct Family {
        const char* name;
        size_t first, count;
        int fixtures;
        float32 mass;
        pvVec2 centre;
        float32 inertia;  ///< about the body origin; 0 when not checked
    } families[] = {
        {"circle pairs", 2, 10, 2, circles.mass, circles.Centre(), circles.inertia},
        {"crossed boxes", 12, 10, 2, crossedBoxes.mass, crossedBoxes.Centre(), crossedBoxes.inertia},
        {"triangle pairs", 22, 10, 2, 2.0f, triangleCentroid, 0.0f},
        {"basket", 32, 1, 3, basket.mass, basket.Centre(), basket.inertia},
    };
    for (const Family& family : families) {
        SCOPED_TRACE(family.name);
        for (size_t i = family.first; i < family.first + family.count; ++i) {
            pvBody* b = bodies[i];
            int fixtures = 0;
            for (pvFixture* f = b->GetFixtureList(); f != nullptr; f = f->GetNext()) {
                ++fixtures;
            }
            EXPECT_EQ(fixtures, family.fixtures);
            EXPECT_NEAR(b->GetMass(), family.mass, 1e-5f * family.mass);
            EXPECT_NEAR(b->GetLocalCenter().x, family.centre.x, 1e-5f);
            EXPECT_NEAR(b->GetLocalCenter().y, family.centre.y, 1e-5f);
            if (family.inertia > 0.0f) {
                EXPECT_NEAR(b->GetInertia(), family.inertia, 1e-4f * family.inertia);
            }
        }
    }
}

TEST(CompoundShapes, BodiesArePlacedWithTheirRandomNumbersDrawnInOrder) {
    // SceneDriver seeds the generator as a fresh process has it.
    std::srand(1);
    std::vector<float32> xs, angles;
    for (int family = 0; family < 2; ++family) {
        for (int i = 0; i < 10; ++i) {
            xs.push_back(randomFloat(-0.1f, 0.1f));
            angles.push_back(randomFloat(-pv_pi, pv_pi));
        }
    }
    for (int i = 0; i < 10; ++i) {
        xs.push_back(randomFloat(-0.1f, 0.1f));
        angles.push_back(0.0f);
    }
    const float32 offsets[3] = {5.0f, -5.0f, 0.0f};
    const float32 heights[3] = {1.05f, 1.05f, 2.05f};

    SceneDriver driver("Compound Shapes");
    std::vector<pvBody*> bodies = BodiesInCreationOrder(driver.world());
    ASSERT_EQ(bodies.size(), 33u);
    for (size_t k = 0; k < 30; ++k) {
        SCOPED_TRACE(k);
        size_t family = k / 10, i = k % 10;
        pvBody* b = bodies[k + 2];
        EXPECT_FLOAT_EQ(b->GetPosition().x, xs[k] + offsets[family]);
        EXPECT_FLOAT_EQ(b->GetPosition().y, heights[family] + 2.5f * float32(i));
        EXPECT_FLOAT_EQ(b->GetAngle(), angles[k]);
    }
    EXPECT_EQ(bodies[32]->GetPosition(), pvVec2(0.0f, 2.0f));
}

// [SECTION] Collision Filtering

/// The scene's bodies after the harness's ground body, in creation order.
enum FilteringBody { e_ground = 1, e_smallTriangle, e_largeTriangle, e_sliderBox, e_smallBox, e_largeBox,
                     e_smallCircle, e_largeCircle };

TEST(CollisionFiltering, FixturesCarryTheGroupsCategoriesAndMasks) {
    SceneDriver driver("Collision Filtering");
    std::vector<pvBody*> bodies = BodiesInCreationOrder(driver.world());
    ASSERT_EQ(bodies.size(), 9u);
    struct Expected {
        FilteringBody body;
        int16 group;
        uint16 category, mask;
        pvVec2 position;
    } expected[] = {
        {e_ground, 0, 0x0001, 0xFFFF, pvVec2(0.0f, 0.0f)},
        {e_smallTriangle, 1, 0x0002, 0xFFFF, pvVec2(-5.0f, 2.0f)},
        {e_largeTriangle, -1, 0x0002, 0xFFFF, pvVec2(-5.0f, 6.0f)},
        {e_sliderBox, 0, 0x0001, 0xFFFF, pvVec2(-5.0f, 10.0f)},
        {e_smallBox, 1, 0x0004, 0xFFFD, pvVec2(0.0f, 2.0f)},
        {e_largeBox, -1, 0x0004, 0xFFFD, pvVec2(0.0f, 6.0f)},
        {e_smallCircle, 1, 0x0008, 0xFFFF, pvVec2(5.0f, 2.0f)},
        {e_largeCircle, -1, 0x0008, 0xFFFF, pvVec2(5.0f, 6.0f)},
    };
    for (const Expected& e : expected) {
        SCOPED_TRACE(int(e.body));
        pvBody* b = bodies[size_t(e.body)];
        const pvFilter& filter = b->GetFixtureList()->GetFilterData();
        EXPECT_EQ(filter.groupIndex, e.group);
        EXPECT_EQ(filter.categoryBits, e.category);
        EXPECT_EQ(filter.maskBits, e.mask);
        EXPECT_EQ(b->GetPosition(), e.position);
    }
    EXPECT_FLOAT_EQ(bodies[e_ground]->GetFixtureList()->GetFriction(), 0.3f);
    EXPECT_TRUE(bodies[e_largeTriangle]->IsFixedRotation());
    EXPECT_FLOAT_EQ(bodies[e_smallBox]->GetFixtureList()->GetRestitution(), 0.1f);

    pvJoint* joint = driver.world()->GetJointList();
    ASSERT_NE(joint, nullptr);
    ASSERT_EQ(joint->GetType(), e_prismaticJoint);
    pvPrismaticJoint* slider = static_cast<pvPrismaticJoint*>(joint);
    EXPECT_EQ(slider->GetBodyA(), bodies[e_largeTriangle]);
    EXPECT_EQ(slider->GetBodyB(), bodies[e_sliderBox]);
    EXPECT_TRUE(slider->IsLimitEnabled());
    EXPECT_FLOAT_EQ(slider->GetLowerLimit(), -1.0f);
    EXPECT_FLOAT_EQ(slider->GetUpperLimit(), 1.0f);
}

TEST(CollisionFiltering, EveryPairCollidesOrPassesAsItsFilterSays) {
    // Small shapes share group 1 and always collide; large ones share group -1 and never
    // do; otherwise boxes ignore triangles by their mask; the slider's joint keeps its two
    // bodies apart from each other's collisions.
    struct Case {
        FilteringBody a, b;
        bool collide;
    } cases[] = {
        {e_ground, e_smallTriangle, true},        {e_ground, e_largeTriangle, true},
        {e_ground, e_sliderBox, true},            {e_ground, e_smallBox, true},
        {e_ground, e_largeBox, true},             {e_ground, e_smallCircle, true},
        {e_ground, e_largeCircle, true},          {e_smallTriangle, e_largeTriangle, true},
        {e_smallTriangle, e_sliderBox, true},     {e_smallTriangle, e_smallBox, true},
        {e_smallTriangle, e_largeBox, false},     {e_smallTriangle, e_smallCircle, true},
        {e_smallTriangle, e_largeCircle, true},   {e_largeTriangle, e_sliderBox, false},
        {e_largeTriangle, e_smallBox, false},     {e_largeTriangle, e_largeBox, false},
        {e_largeTriangle, e_smallCircle, true},   {e_largeTriangle, e_largeCircle, false},
        {e_sliderBox, e_smallBox, true},          {e_sliderBox, e_largeBox, true},
        {e_sliderBox, e_smallCircle, true},       {e_sliderBox, e_largeCircle, true},
        {e_smallBox, e_largeBox, true},           {e_smallBox, e_smallCircle, true},
        {e_smallBox, e_largeCircle, true},        {e_largeBox, e_smallCircle, true},
        {e_largeBox, e_largeCircle, false},       {e_smallCircle, e_largeCircle, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "bodies " << int(c.a) << " and " << int(c.b));
        SceneDriver driver("Collision Filtering");
        std::vector<pvBody*> bodies = BodiesInCreationOrder(driver.world());
        pvBody* a = bodies[size_t(c.a)];
        pvBody* b = bodies[size_t(c.b)];
        // Overlap the two far from the others (on the ground's edge when one is the ground).
        const bool onGround = c.a == e_ground;
        const pvVec2 spot(25.0f, onGround ? 0.0f : 20.0f);
        if (!onGround) {
            a->SetTransform(spot, 0.0f);
        }
        b->SetTransform(spot + pvVec2(0.2f, onGround ? -0.2f : 0.3f), 0.0f);
        driver.Frame();
        pvContact* contact = ContactBetween(a->GetFixtureList(), b->GetFixtureList());
        bool touching = contact != nullptr && contact->IsTouching() && contact->GetManifold()->pointCount > 0;
        EXPECT_EQ(touching, c.collide);
    }
}

TEST(CollisionFiltering, TheLargeBoxFallsThroughTheLargeTriangleButLandsOnTheSmallBox) {
    SceneDriver driver("Collision Filtering");
    std::vector<pvBody*> bodies = BodiesInCreationOrder(driver.world());
    pvBody* largeBox = bodies[e_largeBox];
    pvBody* largeTriangle = bodies[e_largeTriangle];
    pvBody* smallBox = bodies[e_smallBox];
    // Dropped onto the triangles' left halves, clear of the slider box: it falls through
    // both and lands on the ground.
    driver.Frames(60);
    largeBox->SetTransform(pvVec2(-8.5f, largeTriangle->GetPosition().y + 3.0f), 0.0f);
    largeBox->SetLinearVelocity(pvVec2(0.0f, 0.0f));
    driver.Frames(180);
    EXPECT_NEAR(largeBox->GetPosition().y, 1.0f + pv_polygonRadius, 0.02f);
    EXPECT_NEAR(largeBox->GetPosition().x, -8.5f, 0.05f);
    // Back above the small box, which stays where it was (it was never hit): the large box
    // lands on it.
    largeBox->SetTransform(smallBox->GetPosition() + pvVec2(0.0f, 3.0f), 0.0f);
    largeBox->SetLinearVelocity(pvVec2(0.0f, 0.0f));
    driver.Frames(180);
    EXPECT_GT(largeBox->GetPosition().y, smallBox->GetPosition().y + 1.0f);
}

}  // namespace
