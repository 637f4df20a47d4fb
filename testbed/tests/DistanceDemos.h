// Scenes that call the narrow-phase routines directly or watch the continuous phase at
// work: the distance between two boxes moved by the keyboard, the manifold of two boxes,
// the time of impact of two sweeps, the convex hull of random points, and fast bodies
// hitting thin ones while the distance and time-of-impact work counters are printed.
#ifndef TESTBED_DISTANCE_DEMOS_H
#define TESTBED_DISTANCE_DEMOS_H

#include "../Test.h"
#include "SceneGround.h"
#include "collision/pvCollision.h"
#include "collision/pvDistance.h"
#include "collision/pvTimeOfImpact.h"
#include "collision/shapes/pvPolygonShape.h"
#include "dynamics/pvBody.h"
#include "dynamics/pvFixture.h"

/// A scene of two shapes that are plain members, not fixtures, whose keys move shape B:
/// a / d left and right, s / w down and up by 0.1, q / e a tenth of a half turn
/// counter-clockwise and clockwise. After every key, also one that moves nothing,
/// m_transformB is rebuilt from m_positionB and m_angleB.
class MovingShapeTest : public Test {
  public:
    void Keyboard(unsigned char key) override {
        switch (key) {
            case 'a':
                m_positionB.x -= 0.1f;
                break;
            case 'd':
                m_positionB.x += 0.1f;
                break;
            case 's':
                m_positionB.y -= 0.1f;
                break;
            case 'w':
                m_positionB.y += 0.1f;
                break;
            case 'q':
                m_angleB += 0.1f * pv_pi;
                break;
            case 'e':
                m_angleB -= 0.1f * pv_pi;
                break;
            default:
                break;
        }
        m_transformB.Set(m_positionB, m_angleB);
    }

    pvVec2 m_positionB;
    float32 m_angleB;
    pvTransform m_transformB;
};

/// The distance between a long plank and a short tilted bar; the keys move the bar.
class DistanceTest : public MovingShapeTest {
  public:
    DistanceTest() {
        m_transformA.SetIdentity();
        m_transformA.p.Set(0.0f, -0.2f);
        m_polygonA.SetAsBox(10.0f, 0.2f);

        m_positionB.Set(12.017401f, 0.13678508f);
        m_angleB = -0.0109265f;
        m_transformB.Set(m_positionB, m_angleB);
        m_polygonB.SetAsBox(2.0f, 0.1f);
    }

    void Step(Settings* settings) override {
        Test::Step(settings);

        pvDistanceInput input;
        input.proxyA.Set(&m_polygonA, 0);
        input.proxyB.Set(&m_polygonB, 0);
        input.transformA = m_transformA;
        input.transformB = m_transformB;
        input.useRadii = true;
        pvSimplexCache cache;
        cache.count = 0;
        pvDistanceOutput output;
        pvDistance(&output, &cache, input);

        PrintLine("distance = %g", double(output.distance));
        PrintLine("iterations = %d", output.iterations);

        const pvColor color(0.9f, 0.9f, 0.9f);
        m_debugDraw.DrawPolygonShape(m_polygonA, m_transformA, color);
        m_debugDraw.DrawPolygonShape(m_polygonB, m_transformB, color);
        m_debugDraw.DrawPoint(output.pointA, 4.0f, pvColor(1.0f, 0.0f, 0.0f));
        m_debugDraw.DrawPoint(output.pointB, 4.0f, pvColor(1.0f, 1.0f, 0.0f));
    }

    static Test* Create() { return new DistanceTest; }

    pvTransform m_transformA;
    pvPolygonShape m_polygonA;
    pvPolygonShape m_polygonB;
};

/// The contact manifold of two boxes; the keys move box B. The world is neither stepped nor drawn.
class PolyCollision : public MovingShapeTest {
  public:
    PolyCollision() {
        m_polygonA.SetAsBox(0.2f, 0.4f);
        m_transformA.Set(pvVec2(0.0f, 0.0f), 0.0f);

        m_polygonB.SetAsBox(0.5f, 0.5f);
        m_positionB.Set(19.345284f, 1.5632932f);
        m_angleB = 1.9160721f;
        m_transformB.Set(m_positionB, m_angleB);
    }

    void Step(Settings* settings) override {
        PV_NOT_USED(settings);

        pvManifold manifold;
        pvCollidePolygons(&manifold, &m_polygonA, m_transformA, &m_polygonB, m_transformB);

        pvWorldManifold worldManifold;
        worldManifold.Initialize(&manifold, m_transformA, m_polygonA.m_radius, m_transformB, m_polygonB.m_radius);

        PrintLine("point count = %d", manifold.pointCount);

        const pvColor color(0.9f, 0.9f, 0.9f);
        m_debugDraw.DrawPolygonShape(m_polygonA, m_transformA, color);
        m_debugDraw.DrawPolygonShape(m_polygonB, m_transformB, color);
        for (int32 i = 0; i < manifold.pointCount; ++i) {
            m_debugDraw.DrawPoint(worldManifold.points[i], 4.0f, pvColor(0.9f, 0.3f, 0.3f));
        }
    }

    static Test* Create() { return new PolyCollision; }

    pvPolygonShape m_polygonA;
    pvTransform m_transformA;
    pvPolygonShape m_polygonB;
};

/// When a spinning, moving square first comes within reach of a large tilted slab over one
/// step, if it does: the square at the start, at the time found and at the end.
class TimeOfImpact : public Test {
  public:
    TimeOfImpact() {
        m_shapeA.SetAsBox(25.0f, 5.0f);
        m_shapeB.SetAsBox(2.5f, 2.5f);

        // The slab stands still.
        m_sweepA.localCenter.SetZero();
        m_sweepA.c0.Set(24.0f, -60.0f);
        m_sweepA.c = m_sweepA.c0;
        m_sweepA.a0 = 2.95f;
        m_sweepA.a = m_sweepA.a0;
        m_sweepA.alpha0 = 0.0f;

        // The square moves about 1.4 m and turns about 0.26 rad.
        m_sweepB.localCenter.SetZero();
        m_sweepB.c0.Set(53.474274f, -50.252514f);
        m_sweepB.c.Set(54.595478f, -51.083473f);
        m_sweepB.a0 = 513.36676f;
        m_sweepB.a = 513.6278f;
        m_sweepB.alpha0 = 0.0f;
    }

    void Step(Settings* settings) override {
        Test::Step(settings);

        pvTOIInput input;
        input.proxyA.Set(&m_shapeA, 0);
        input.proxyB.Set(&m_shapeB, 0);
        input.sweepA = m_sweepA;
        input.sweepB = m_sweepB;
        input.tMax = 1.0f;

        pvTOIOutput output;
        pvTimeOfImpact(&output, input);

        PrintLine("toi = %g", double(output.t));
        PrintLine("max toi iters = %d, max root iters = %d", pv_toiMaxIters, pv_toiMaxRootIters);

        pvTransform xf;
        m_sweepA.GetTransform(&xf, 0.0f);
        m_debugDraw.DrawPolygonShape(m_shapeA, xf, pvColor(0.9f, 0.9f, 0.9f));

        m_sweepB.GetTransform(&xf, 0.0f);
        m_debugDraw.DrawPolygonShape(m_shapeB, xf, pvColor(0.5f, 0.9f, 0.5f));
        m_sweepB.GetTransform(&xf, output.t);
        m_debugDraw.DrawPolygonShape(m_shapeB, xf, pvColor(0.5f, 0.7f, 0.9f));
        m_sweepB.GetTransform(&xf, 1.0f);
        m_debugDraw.DrawPolygonShape(m_shapeB, xf, pvColor(0.9f, 0.5f, 0.5f));
    }

    static Test* Create() { return new TimeOfImpact; }

    pvPolygonShape m_shapeA;
    pvPolygonShape m_shapeB;
    pvSweep m_sweepA;  ///< the slab's motion over the step
    pvSweep m_sweepB;  ///< the square's motion over the step
};

/// The convex hull of eight random points, many of them clamped onto the sides of a square.
class ConvexHull : public Test {
  public:
    enum { e_count = pv_maxPolygonVertices };

    ConvexHull() {
        Generate();
        m_auto = false;
    }

    /// New points in [-10, 10]^2 (x drawn first), each coordinate clamped to [-8, 8], so
    /// that several land on one side of the square and the hull must drop collinear ones.
    void Generate() {
        pvVec2 lowerBound(-8.0f, -8.0f);
        pvVec2 upperBound(8.0f, 8.0f);

        for (int32 i = 0; i < e_count; ++i) {
            float32 x = 10.0f * randomFloat();
            float32 y = 10.0f * randomFloat();
            m_points[i] = pvClamp(pvVec2(x, y), lowerBound, upperBound);
        }
    }

    void Keyboard(unsigned char key) override {
        switch (key) {
            case 'a':
                m_auto = !m_auto;
                break;
            case 'g':
                Generate();
                break;
            default:
                break;
        }
    }

    void Step(Settings* settings) override {
        Test::Step(settings);

        pvPolygonShape shape;
        shape.Set(m_points, e_count);

        PrintLine("Press g to generate a new random convex hull");

        m_debugDraw.DrawPolygon(shape.m_vertices, shape.m_count, pvColor(0.9f, 0.9f, 0.9f));

        for (int32 i = 0; i < e_count; ++i) {
            m_debugDraw.DrawPoint(m_points[i], 2.0f, pvColor(0.9f, 0.5f, 0.5f));
            m_debugDraw.DrawString(m_points[i] + pvVec2(0.05f, 0.05f), "%d", i);
        }

        // The hull's own convexity check; the scene does not show its answer.
        shape.Validate();

        if (m_auto) {
            Generate();
        }
    }

    static Test* Create() { return new ConvexHull; }

    pvVec2 m_points[e_count];
    bool m_auto;
};

/// A scene that prints the distance and time-of-impact work counters after its step.
class CollisionCounterTest : public Test {
  protected:
    /// The call counts, average and largest iteration counts of the distance routine and of
    /// time of impact since the counters were last reset; a routine not yet called prints nothing.
    void PrintCollisionCounters() {
        if (pv_gjkCalls > 0) {
            PrintLine("gjk calls = %d, ave gjk iters = %3.1f, max gjk iters = %d", pv_gjkCalls,
                      double(float32(pv_gjkIters) / float32(pv_gjkCalls)), pv_gjkMaxIters);
        }

        if (pv_toiCalls > 0) {
            PrintLine("toi calls = %d, ave toi iters = %3.1f, max toi iters = %d", pv_toiCalls,
                      double(float32(pv_toiIters) / float32(pv_toiCalls)), pv_toiMaxIters);
            PrintLine("ave toi root iters = %3.1f, max toi root iters = %d",
                      double(float32(pv_toiRootIters) / float32(pv_toiCalls)), pv_toiMaxRootIters);
        }
    }
};

/// The ground of the continuous scenes: the edge (-10, 0)-(10, 0) and a thin post at x = 0.5.
inline pvBody* CreatePostGround(pvWorld* world) {
    pvBody* ground = CreateEdgeGround(world, pvVec2(-10.0f, 0.0f), pvVec2(10.0f, 0.0f));

    pvPolygonShape post;
    post.SetAsBox(0.2f, 1.0f, pvVec2(0.5f, 1.0f), 0.0f);
    ground->CreateFixture(&post, 0.0f);
    return ground;
}

/// A dynamic plank of 4 x 0.2 m and density 1 at position.
inline pvBody* CreatePlank(pvWorld* world, const pvVec2& position) {
    pvBodyDef bd;
    bd.type = pv_dynamicBody;
    bd.position = position;
    pvBody* plank = world->CreateBody(&bd);

    pvPolygonShape shape;
    shape.SetAsBox(2.0f, 0.1f);
    plank->CreateFixture(&shape, 1.0f);
    return plank;
}

/// A thin plank thrown down at 100 m/s with a random spin onto the ground and its post.
/// The work counters keep growing: this scene never resets them.
class ContinuousTest : public CollisionCounterTest {
  public:
    ContinuousTest() {
        CreatePostGround(m_world);
        m_body = CreatePlank(m_world, pvVec2(0.0f, 20.0f));

        m_angularVelocity = randomFloat(-50.0f, 50.0f);
        m_body->SetLinearVelocity(pvVec2(0.0f, -100.0f));
        m_body->SetAngularVelocity(m_angularVelocity);
    }

    void Step(Settings* settings) override {
        Test::Step(settings);
        PrintCollisionCounters();
    }

    static Test* Create() { return new ContinuousTest; }

    pvBody* m_body;
    float32 m_angularVelocity;
};

/// A heavy square bullet shot down onto a thin plank, relaunched every 60 steps; the work
/// counters start again from zero with every launch.
class BulletTest : public CollisionCounterTest {
  public:
    enum { e_launchPeriod = 60 };

    BulletTest() {
        CreatePostGround(m_world);
        m_body = CreatePlank(m_world, pvVec2(0.0f, 4.0f));

        {
            m_x = 0.20352793f;

            pvBodyDef bd;
            bd.type = pv_dynamicBody;
            bd.position.Set(m_x, 10.0f);
            bd.bullet = true;
            m_bullet = m_world->CreateBody(&bd);

            pvPolygonShape square;
            square.SetAsBox(0.25f, 0.25f);
            m_bullet->CreateFixture(&square, 100.0f);
            m_bullet->SetLinearVelocity(pvVec2(0.0f, -50.0f));
        }
    }

    /// Puts the plank back at rest at (0, 4), the bullet over a random x in [-1, 1] at
    /// height 10 moving down at 50 m/s, and resets every work counter.
    void Launch() {
        m_body->SetTransform(pvVec2(0.0f, 4.0f), 0.0f);
        m_body->SetLinearVelocity(pvVec2(0.0f, 0.0f));
        m_body->SetAngularVelocity(0.0f);

        m_x = randomFloat();
        m_bullet->SetTransform(pvVec2(m_x, 10.0f), 0.0f);
        m_bullet->SetLinearVelocity(pvVec2(0.0f, -50.0f));
        m_bullet->SetAngularVelocity(0.0f);

        pv_gjkCalls = 0;
        pv_gjkIters = 0;
        pv_gjkMaxIters = 0;

        pv_toiCalls = 0;
        pv_toiIters = 0;
        pv_toiMaxIters = 0;
        pv_toiRootIters = 0;
        pv_toiMaxRootIters = 0;
    }

    void Step(Settings* settings) override {
        Test::Step(settings);
        PrintCollisionCounters();

        // Step count 0 counts too: while paused before the first step this relaunches every frame.
        if (m_stepCount % e_launchPeriod == 0) {
            Launch();
        }
    }

    static Test* Create() { return new BulletTest; }

    pvBody* m_body;
    pvBody* m_bullet;
    float32 m_x;
};

#endif
