// Scenes that exercise the world's ray cast and AABB query and the dynamic tree itself:
// a rotating ray against dropped shapes in three reporting modes, a ray against a wavy
// ground of edges, a box query refined by an exact overlap test, and a stand-alone tree
// of random boxes with a query box and a ray.
//
// Index: [SECTION] Shared parts (the drawing of a hit, the ring of dropped bodies);
// [SECTION] Ray-Cast; [SECTION] Edge Shapes; [SECTION] Polygon Shapes; [SECTION] Dynamic Tree.
#ifndef TESTBED_RAY_CAST_DEMOS_H
#define TESTBED_RAY_CAST_DEMOS_H

#include <cmath>
#include <cstdlib>

#include "../Test.h"
#include "SceneGround.h"
#include "collision/pvCollision.h"
#include "collision/pvDynamicTree.h"
#include "collision/shapes/pvCircleShape.h"
#include "collision/shapes/pvEdgeShape.h"
#include "collision/shapes/pvPolygonShape.h"
#include "dynamics/pvBody.h"
#include "dynamics/pvFixture.h"

// [SECTION] Shared parts

/// How far the ray of "Ray-Cast" and "Edge Shapes" turns per step: a quarter of a degree.
const float32 rayTurnPerStep = 0.25f * pv_pi / 180.0f;

/// The hit point, the ray up to it and the surface normal there, as the ray scenes draw a hit.
inline void DrawRayHit(DebugDraw* draw, const pvVec2& point1, const pvVec2& point, const pvVec2& normal) {
    draw->DrawPoint(point, 5.0f, pvColor(0.4f, 0.9f, 0.4f));
    draw->DrawSegment(point1, point, pvColor(0.8f, 0.8f, 0.8f));
    pvVec2 head = point + 0.5f * normal;
    draw->DrawSegment(point, head, pvColor(0.9f, 0.9f, 0.4f));
}

/// A scene whose keys '1' ... '5' drop one of five shapes into a ring of 256 bodies and
/// whose key 'd' destroys the oldest one still there. A subclass says where a body goes.
class ShapeDropTest : public Test {
  public:
    enum { e_maxBodies = 256, e_shapeCount = 5 };

    ShapeDropTest() {
        {
            pvVec2 vertices[3];
            vertices[0].Set(-0.5f, 0.0f);
            vertices[1].Set(0.5f, 0.0f);
            vertices[2].Set(0.0f, 1.5f);
            m_polygons[0].Set(vertices, 3);
        }
        {
            pvVec2 vertices[3];
            vertices[0].Set(-0.1f, 0.0f);
            vertices[1].Set(0.1f, 0.0f);
            vertices[2].Set(0.0f, 1.5f);
            m_polygons[1].Set(vertices, 3);
        }
        {
            // A regular octagon of width w standing on one of its sides.
            float32 w = 1.0f;
            float32 b = w / (2.0f + std::sqrt(2.0f));
            float32 s = std::sqrt(2.0f) * b;

            pvVec2 vertices[8];
            vertices[0].Set(0.5f * s, 0.0f);
            vertices[1].Set(0.5f * w, b);
            vertices[2].Set(0.5f * w, b + s);
            vertices[3].Set(0.5f * s, w);
            vertices[4].Set(-0.5f * s, w);
            vertices[5].Set(-0.5f * w, b + s);
            vertices[6].Set(-0.5f * w, b);
            vertices[7].Set(-0.5f * s, 0.0f);
            m_polygons[2].Set(vertices, 8);
        }
        m_polygons[3].SetAsBox(0.5f, 0.5f);

        m_circle.m_radius = 0.5f;

        m_bodyIndex = 0;
        for (int32 i = 0; i < e_maxBodies; ++i) {
            m_bodies[i] = nullptr;
        }
    }

    /// Drops shape index (0 ... 4) into slot m_bodyIndex.
    virtual void Drop(int32 index) = 0;

    /// Destroys the body in the lowest occupied slot; nothing when the ring is empty.
    void DestroyBody() {
        for (int32 i = 0; i < e_maxBodies; ++i) {
            if (m_bodies[i] != nullptr) {
                m_world->DestroyBody(m_bodies[i]);
                m_bodies[i] = nullptr;
                return;
            }
        }
    }

    void Keyboard(unsigned char key) override {
        if (key >= '1' && key <= '5') {
            Drop(key - '1');
        } else if (key == 'd') {
            DestroyBody();
        }
    }

    int32 m_bodyIndex;
    pvBody* m_bodies[e_maxBodies];
    pvPolygonShape m_polygons[4];
    pvCircleShape m_circle;

  protected:
    /// Replaces the body in slot m_bodyIndex by one made from def carrying shape index
    /// (friction 0.3), then moves on to the next slot. Returns the new body.
    pvBody* PlaceInRing(int32 index, pvBodyDef* def, float32 density) {
        if (m_bodies[m_bodyIndex] != nullptr) {
            m_world->DestroyBody(m_bodies[m_bodyIndex]);
            m_bodies[m_bodyIndex] = nullptr;
        }
        if (index == 4) {
            def->angularDamping = 0.02f;
        }

        pvBody* body = m_world->CreateBody(def);
        pvFixtureDef fd;
        fd.shape = index < 4 ? static_cast<const pvShape*>(m_polygons + index) : &m_circle;
        fd.friction = 0.3f;
        fd.density = density;
        body->CreateFixture(&fd);

        m_bodies[m_bodyIndex] = body;
        m_bodyIndex = (m_bodyIndex + 1) % e_maxBodies;
        return body;
    }
};

// [SECTION] Ray-Cast

/// True for fixtures of bodies dropped with key '1' in "Ray-Cast": their user data is 0.
inline bool IgnoredByRays(pvFixture* fixture) {
    void* userData = fixture->GetBody()->GetUserData();
    return userData != nullptr && *static_cast<int32*>(userData) == 0;
}

/// Finds the closest hit: every hit clips the ray to itself.
class RayCastClosestCallback : public pvRayCastCallback {
  public:
    float32 ReportFixture(pvFixture* fixture, const pvVec2& point, const pvVec2& normal, float32 fraction) override {
        if (IgnoredByRays(fixture)) {
            return -1.0f;
        }
        m_hit = true;
        m_point = point;
        m_normal = normal;
        return fraction;
    }

    bool m_hit = false;
    pvVec2 m_point;
    pvVec2 m_normal;
};

/// Finds whether anything is in the way: the first hit stops the cast.
class RayCastAnyCallback : public pvRayCastCallback {
  public:
    float32 ReportFixture(pvFixture* fixture, const pvVec2& point, const pvVec2& normal, float32 fraction) override {
        PV_NOT_USED(fraction);
        if (IgnoredByRays(fixture)) {
            return -1.0f;
        }
        m_hit = true;
        m_point = point;
        m_normal = normal;
        return 0.0f;
    }

    bool m_hit = false;
    pvVec2 m_point;
    pvVec2 m_normal;
};

/// Gathers up to three hits in the order the world reports them, without clipping the ray.
class RayCastMultipleCallback : public pvRayCastCallback {
  public:
    enum { e_maxCount = 3 };

    float32 ReportFixture(pvFixture* fixture, const pvVec2& point, const pvVec2& normal, float32 fraction) override {
        PV_NOT_USED(fraction);
        if (IgnoredByRays(fixture)) {
            return -1.0f;
        }
        m_points[m_count] = point;
        m_normals[m_count] = normal;
        ++m_count;
        return m_count == e_maxCount ? 0.0f : 1.0f;
    }

    pvVec2 m_points[e_maxCount];
    pvVec2 m_normals[e_maxCount];
    int32 m_count = 0;
};

/// A ray turning about (0, 10) among static shapes; 'm' picks what the cast reports.
class RayCast : public ShapeDropTest {
  public:
    enum Mode { e_closest = 0, e_any = 1, e_multiple = 2 };

    RayCast() {
        CreateStandardGround(m_world);
        m_angle = 0.0f;
        m_mode = e_closest;
    }

    /// A static body at a random point and angle (x, y, then the angle drawn); the body's
    /// user data points at its shape index, so that the rays can ignore shape 0.
    void Drop(int32 index) override {
        pvBodyDef bd;
        float32 x = randomFloat(-10.0f, 10.0f);
        float32 y = randomFloat(0.0f, 20.0f);
        bd.position.Set(x, y);
        bd.angle = randomFloat(-pv_pi, pv_pi);

        m_userData[m_bodyIndex] = index;
        bd.userData = m_userData + m_bodyIndex;
        PlaceInRing(index, &bd, 0.0f);
    }

    void Keyboard(unsigned char key) override {
        if (key == 'm') {
            m_mode = Mode((m_mode + 1) % 3);
            return;
        }
        ShapeDropTest::Keyboard(key);
    }

    void Step(Settings* settings) override {
        bool advanceRay = settings->pause == 0 || settings->singleStep != 0;

        Test::Step(settings);
        PrintLine("Press 1-5 to drop stuff, m to change the mode");
        switch (m_mode) {
            case e_closest:
                PrintLine("Ray-cast mode: closest - find closest fixture along the ray");
                break;
            case e_any:
                PrintLine("Ray-cast mode: any - check for obstruction");
                break;
            case e_multiple:
                PrintLine("Ray-cast mode: multiple - gather multiple fixtures");
                break;
        }

        const float32 length = 11.0f;
        pvVec2 point1(0.0f, 10.0f);
        pvVec2 point2 = point1 + length * pvVec2(std::cos(m_angle), std::sin(m_angle));
        const pvColor rayColor(0.8f, 0.8f, 0.8f);

        if (m_mode == e_closest) {
            RayCastClosestCallback callback;
            m_world->RayCast(&callback, point1, point2);
            if (callback.m_hit) {
                DrawRayHit(&m_debugDraw, point1, callback.m_point, callback.m_normal);
            } else {
                m_debugDraw.DrawSegment(point1, point2, rayColor);
            }
        } else if (m_mode == e_any) {
            RayCastAnyCallback callback;
            m_world->RayCast(&callback, point1, point2);
            if (callback.m_hit) {
                DrawRayHit(&m_debugDraw, point1, callback.m_point, callback.m_normal);
            } else {
                m_debugDraw.DrawSegment(point1, point2, rayColor);
            }
        } else {
            RayCastMultipleCallback callback;
            m_world->RayCast(&callback, point1, point2);
            m_debugDraw.DrawSegment(point1, point2, rayColor);
            for (int32 i = 0; i < callback.m_count; ++i) {
                DrawRayHit(&m_debugDraw, point1, callback.m_points[i], callback.m_normals[i]);
            }
        }

        if (advanceRay) {
            m_angle += rayTurnPerStep;
        }
    }

    static Test* Create() { return new RayCast; }

    int32 m_userData[e_maxBodies];
    float32 m_angle;
    Mode m_mode;
};

// [SECTION] Edge Shapes

/// Keeps the closest fixture along the ray, whatever it is.
class EdgeShapesCallback : public pvRayCastCallback {
  public:
    float32 ReportFixture(pvFixture* fixture, const pvVec2& point, const pvVec2& normal, float32 fraction) override {
        m_fixture = fixture;
        m_point = point;
        m_normal = normal;
        return fraction;
    }

    pvFixture* m_fixture = nullptr;
    pvVec2 m_point;
    pvVec2 m_normal;
};

/// Shapes fall onto a wavy ground of 80 edges while a ray sweeps down over them.
class EdgeShapes : public ShapeDropTest {
  public:
    enum { e_edgeCount = 80 };

    EdgeShapes() {
        pvBodyDef bd;
        pvBody* ground = m_world->CreateBody(&bd);

        // y = 2 cos(x pi / 10) from x = -20 to 20 in steps of 0.5.
        float32 x1 = -20.0f;
        float32 y1 = 2.0f * std::cos(x1 / 10.0f * pv_pi);
        for (int32 i = 0; i < e_edgeCount; ++i) {
            float32 x2 = x1 + 0.5f;
            float32 y2 = 2.0f * std::cos(x2 / 10.0f * pv_pi);

            pvEdgeShape shape;
            shape.Set(pvVec2(x1, y1), pvVec2(x2, y2));
            ground->CreateFixture(&shape, 0.0f);

            x1 = x2;
            y1 = y2;
        }

        m_angle = 0.0f;
    }

    /// A dynamic body at a random point and angle above the ground (x, y, then the angle drawn).
    void Drop(int32 index) override {
        pvBodyDef bd;
        bd.type = pv_dynamicBody;
        float32 x = randomFloat(-10.0f, 10.0f);
        float32 y = randomFloat(10.0f, 20.0f);
        bd.position.Set(x, y);
        bd.angle = randomFloat(-pv_pi, pv_pi);
        PlaceInRing(index, &bd, 20.0f);
    }

    void Step(Settings* settings) override {
        bool advanceRay = settings->pause == 0 || settings->singleStep != 0;

        Test::Step(settings);
        PrintLine("Press 1-5 to drop stuff");

        // The ray always points downwards.
        const float32 length = 25.0f;
        pvVec2 point1(0.0f, 10.0f);
        pvVec2 point2 = point1 + pvVec2(length * std::cos(m_angle), -length * pvAbs(std::sin(m_angle)));

        EdgeShapesCallback callback;
        m_world->RayCast(&callback, point1, point2);
        if (callback.m_fixture != nullptr) {
            DrawRayHit(&m_debugDraw, point1, callback.m_point, callback.m_normal);
        } else {
            m_debugDraw.DrawSegment(point1, point2, pvColor(0.8f, 0.8f, 0.8f));
        }

        if (advanceRay) {
            m_angle += rayTurnPerStep;
        }
    }

    static Test* Create() { return new EdgeShapes; }

    float32 m_angle;
};

// [SECTION] Polygon Shapes

/// Highlights, through the query's callback, up to four fixtures that truly overlap a circle.
class PolyShapesCallback : public pvQueryCallback {
  public:
    enum { e_maxCount = 4 };

    /// Draws a circle or polygon fixture in the highlight colour; other kinds are not drawn.
    void DrawFixture(pvFixture* fixture) {
        const pvColor color(0.95f, 0.95f, 0.6f);
        const pvTransform& xf = fixture->GetBody()->GetTransform();

        switch (fixture->GetType()) {
            case pvShape::e_circle: {
                const pvCircleShape* circle = static_cast<const pvCircleShape*>(fixture->GetShape());
                m_draw->DrawCircle(pvMul(xf, circle->m_p), circle->m_radius, color);
            } break;

            case pvShape::e_polygon: {
                const pvPolygonShape* polygon = static_cast<const pvPolygonShape*>(fixture->GetShape());
                m_draw->DrawPolygonShape(*polygon, xf, color);
            } break;

            default:
                break;
        }
    }

    /// The query box only finds candidates; the exact overlap test decides.
    bool ReportFixture(pvFixture* fixture) override {
        if (m_count == e_maxCount) {
            return false;
        }

        const pvBody* body = fixture->GetBody();
        bool overlap = pvTestOverlap(fixture->GetShape(), 0, &m_circle, 0, body->GetTransform(), m_transform);
        if (overlap == false) {
            return true;
        }

        DrawFixture(fixture);
        ++m_count;
        return true;
    }

    pvCircleShape m_circle;
    pvTransform m_transform;
    DebugDraw* m_draw = nullptr;
    int32 m_count = 0;
};

/// Shapes dropped onto the ground; those that overlap a circle near the ground light up.
class PolyShapes : public ShapeDropTest {
  public:
    PolyShapes() { CreateStandardGround(m_world); }

    /// A dynamic body at height 10 over a random x, with a random angle (x drawn first).
    void Drop(int32 index) override {
        pvBodyDef bd;
        bd.type = pv_dynamicBody;
        float32 x = randomFloat(-2.0f, 2.0f);
        bd.position.Set(x, 10.0f);
        bd.angle = randomFloat(-pv_pi, pv_pi);
        PlaceInRing(index, &bd, 1.0f);
    }

    /// Switches every body in an even slot between active and inactive.
    void ToggleEvenSlots() {
        for (int32 i = 0; i < e_maxBodies; i += 2) {
            if (m_bodies[i] != nullptr) {
                m_bodies[i]->SetActive(!m_bodies[i]->IsActive());
            }
        }
    }

    void Keyboard(unsigned char key) override {
        if (key == 'a') {
            ToggleEvenSlots();
            return;
        }
        ShapeDropTest::Keyboard(key);
    }

    void Step(Settings* settings) override {
        Test::Step(settings);

        PolyShapesCallback callback;
        callback.m_circle.m_radius = 2.0f;
        callback.m_circle.m_p.Set(0.0f, 1.1f);
        callback.m_transform.SetIdentity();
        callback.m_draw = &m_debugDraw;

        pvAABB aabb;
        callback.m_circle.ComputeAABB(&aabb, callback.m_transform, 0);
        m_world->QueryAABB(&callback, aabb);

        m_debugDraw.DrawCircle(callback.m_circle.m_p, callback.m_circle.m_radius, pvColor(0.4f, 0.7f, 0.8f));

        PrintLine("Press 1-5 to drop stuff");
        PrintLine("Press 'a' to (de)activate some bodies");
        PrintLine("Press 'd' to destroy a body");
    }

    static Test* Create() { return new PolyShapes; }
};

// [SECTION] Dynamic Tree

/// A dynamic tree of its own, without world bodies: 128 boxes that can be created,
/// destroyed and moved, a query box and a ray. The world is neither stepped nor drawn.
class DynamicTreeTest : public Test {
  public:
    enum { e_actorCount = 128, e_automatedActions = 32 };

    /// One box of the tree; proxyId is -1 while it has no proxy.
    struct Actor {
        pvAABB aabb;
        float32 fraction;
        bool overlap;
        int32 proxyId;
    };

    DynamicTreeTest() {
        m_worldExtent = 15.0f;
        m_proxyExtent = 0.5f;

        // The same boxes at every start.
        std::srand(888);

        for (int32 i = 0; i < e_actorCount; ++i) {
            Actor* actor = m_actors + i;
            GetRandomAABB(&actor->aabb);
            actor->fraction = 1.0f;
            actor->overlap = false;
            actor->proxyId = m_tree.CreateProxy(actor->aabb, actor);
        }

        float32 h = m_worldExtent;
        m_queryAABB.lowerBound.Set(-3.0f, -4.0f + h);
        m_queryAABB.upperBound.Set(5.0f, 6.0f + h);

        m_rayCastInput.p1.Set(-5.0f, 5.0f + h);
        m_rayCastInput.p2.Set(7.0f, -4.0f + h);
        m_rayCastInput.maxFraction = 1.0f;

        m_rayCastOutput.normal.SetZero();
        m_rayCastOutput.fraction = 1.0f;
        m_rayActor = nullptr;
        m_automated = false;
    }

    void Step(Settings* settings) override {
        PV_NOT_USED(settings);

        m_rayActor = nullptr;
        for (int32 i = 0; i < e_actorCount; ++i) {
            m_actors[i].fraction = 1.0f;
            m_actors[i].overlap = false;
        }

        if (m_automated) {
            for (int32 i = 0; i < e_automatedActions; ++i) {
                Action();
            }
        }

        RunQuery();
        CastRay();

        for (int32 i = 0; i < e_actorCount; ++i) {
            Actor* actor = m_actors + i;
            if (actor->proxyId == pv_nullNode) {
                continue;
            }

            pvColor color(0.9f, 0.9f, 0.9f);
            if (actor == m_rayActor && actor->overlap) {
                color.Set(0.9f, 0.6f, 0.6f);
            } else if (actor == m_rayActor) {
                color.Set(0.6f, 0.9f, 0.6f);
            } else if (actor->overlap) {
                color.Set(0.6f, 0.6f, 0.9f);
            }
            m_debugDraw.DrawAABB(actor->aabb, color);
        }

        const pvColor grey(0.7f, 0.7f, 0.7f);
        m_debugDraw.DrawAABB(m_queryAABB, grey);
        m_debugDraw.DrawSegment(m_rayCastInput.p1, m_rayCastInput.p2, grey);
        m_debugDraw.DrawPoint(m_rayCastInput.p1, 6.0f, pvColor(0.2f, 0.9f, 0.2f));
        m_debugDraw.DrawPoint(m_rayCastInput.p2, 6.0f, pvColor(0.9f, 0.2f, 0.2f));
        if (m_rayActor != nullptr) {
            pvVec2 p = m_rayCastInput.p1 + m_rayActor->fraction * (m_rayCastInput.p2 - m_rayCastInput.p1);
            m_debugDraw.DrawPoint(p, 6.0f, pvColor(0.2f, 0.2f, 0.9f));
        }

        PrintLine("dynamic tree height = %d", m_tree.GetHeight());
    }

    void Keyboard(unsigned char key) override {
        switch (key) {
            case 'a':
                m_automated = !m_automated;
                break;
            case 'c':
                CreateProxy();
                break;
            case 'd':
                DestroyProxy();
                break;
            case 'm':
                MoveProxy();
                break;
            default:
                break;
        }
    }

    /// Tree query callback: marks whether the actor's own box overlaps the query box.
    bool QueryCallback(int32 proxyId) {
        Actor* actor = static_cast<Actor*>(m_tree.GetUserData(proxyId));
        actor->overlap = pvTestOverlap(m_queryAABB, actor->aabb);
        return true;
    }

    /// Tree ray-cast callback: casts against the actor's own box and clips the ray to a hit.
    float32 RayCastCallback(const pvRayCastInput& input, int32 proxyId) {
        Actor* actor = static_cast<Actor*>(m_tree.GetUserData(proxyId));

        pvRayCastOutput output;
        bool hit = actor->aabb.RayCast(&output, input);
        if (hit) {
            m_rayCastOutput = output;
            m_rayActor = actor;
            m_rayActor->fraction = output.fraction;
            return output.fraction;
        }
        return input.maxFraction;
    }

    static Test* Create() { return new DynamicTreeTest; }

    float32 m_worldExtent;
    float32 m_proxyExtent;
    pvDynamicTree m_tree;
    pvAABB m_queryAABB;
    pvRayCastInput m_rayCastInput;
    pvRayCastOutput m_rayCastOutput;
    Actor* m_rayActor;
    Actor m_actors[e_actorCount];
    bool m_automated;

  private:
    /// A 1 x 1 box with its lower corner in [-15, 15] x [0, 30] (x drawn first).
    void GetRandomAABB(pvAABB* aabb) {
        pvVec2 w(2.0f * m_proxyExtent, 2.0f * m_proxyExtent);
        aabb->lowerBound.x = randomFloat(-m_worldExtent, m_worldExtent);
        aabb->lowerBound.y = randomFloat(0.0f, 2.0f * m_worldExtent);
        aabb->upperBound = aabb->lowerBound + w;
    }

    /// Shifts the box by up to half a metre each way (x drawn first), keeping its centre
    /// in [-15, 15] x [0, 30].
    void MoveAABB(pvAABB* aabb) {
        pvVec2 d;
        d.x = randomFloat(-0.5f, 0.5f);
        d.y = randomFloat(-0.5f, 0.5f);
        aabb->lowerBound += d;
        aabb->upperBound += d;

        pvVec2 c0 = 0.5f * (aabb->lowerBound + aabb->upperBound);
        pvVec2 low(-m_worldExtent, 0.0f);
        pvVec2 high(m_worldExtent, 2.0f * m_worldExtent);
        pvVec2 c = pvClamp(c0, low, high);

        aabb->lowerBound += c - c0;
        aabb->upperBound += c - c0;
    }

    /// Gives a random actor without a proxy a new box and a proxy; up to 128 random picks.
    void CreateProxy() {
        for (int32 i = 0; i < e_actorCount; ++i) {
            Actor* actor = m_actors + std::rand() % e_actorCount;
            if (actor->proxyId == pv_nullNode) {
                GetRandomAABB(&actor->aabb);
                actor->proxyId = m_tree.CreateProxy(actor->aabb, actor);
                return;
            }
        }
    }

    /// Removes the proxy of a random actor that has one; up to 128 random picks.
    void DestroyProxy() {
        for (int32 i = 0; i < e_actorCount; ++i) {
            Actor* actor = m_actors + std::rand() % e_actorCount;
            if (actor->proxyId != pv_nullNode) {
                m_tree.DestroyProxy(actor->proxyId);
                actor->proxyId = pv_nullNode;
                return;
            }
        }
    }

    /// Moves the box of a random actor that has a proxy and tells the tree; up to 128 picks.
    void MoveProxy() {
        for (int32 i = 0; i < e_actorCount; ++i) {
            Actor* actor = m_actors + std::rand() % e_actorCount;
            if (actor->proxyId == pv_nullNode) {
                continue;
            }

            pvVec2 oldCenter = actor->aabb.GetCenter();
            MoveAABB(&actor->aabb);
            pvVec2 displacement = actor->aabb.GetCenter() - oldCenter;
            m_tree.MoveProxy(actor->proxyId, actor->aabb, displacement);
            return;
        }
    }

    /// One random change: create (1 in 20), destroy (1 in 20) or move.
    void Action() {
        int32 choice = std::rand() % 20;
        switch (choice) {
            case 0:
                CreateProxy();
                break;
            case 1:
                DestroyProxy();
                break;
            default:
                MoveProxy();
                break;
        }
    }

    void RunQuery() { m_tree.Query(this, m_queryAABB); }

    void CastRay() {
        pvRayCastInput input = m_rayCastInput;
        m_tree.RayCast(this, input);
    }
};

#endif
