// Scenes built from rows of small planks joined end to end: a chain hanging from the
// ground, a plank bridge anchored at both ends, and beams held by rigid and soft welds.
#ifndef TESTBED_CHAIN_DEMOS_H
#define TESTBED_CHAIN_DEMOS_H

#include "../Test.h"
#include "StackingDemos.h"
#include "collision/shapes/pvCircleShape.h"
#include "collision/shapes/pvPolygonShape.h"
#include "dynamics/joints/pvRevoluteJoint.h"
#include "dynamics/joints/pvWeldJoint.h"
#include "dynamics/pvBody.h"
#include "dynamics/pvFixture.h"

/// The fixture every plank of a row shares: the given shape, density 20, friction 0.2.
inline pvFixtureDef PlankFixtureDef(const pvPolygonShape* shape) {
    pvFixtureDef fd;
    fd.shape = shape;
    fd.density = 20.0f;
    fd.friction = 0.2f;
    return fd;
}

/// A dynamic plank with the row's fixture at position.
inline pvBody* CreatePlank(pvWorld* world, const pvFixtureDef& fd, const pvVec2& position) {
    pvBodyDef bd;
    bd.type = pv_dynamicBody;
    bd.position = position;
    pvBody* body = world->CreateBody(&bd);
    body->CreateFixture(&fd);
    return body;
}

/// Two triangles standing on their bases, dropped on the scene.
inline void DropTriangles(pvWorld* world, const pvVec2& p1, const pvVec2& p2) {
    pvVec2 vertices[3];
    vertices[0].Set(-0.5f, 0.0f);
    vertices[1].Set(0.5f, 0.0f);
    vertices[2].Set(0.0f, 1.5f);
    pvPolygonShape shape;
    shape.Set(vertices, 3);

    pvFixtureDef fd;
    fd.shape = &shape;
    fd.density = 1.0f;

    const pvVec2 positions[2] = {p1, p2};
    for (const pvVec2& p : positions) {
        pvBodyDef bd;
        bd.type = pv_dynamicBody;
        bd.position = p;
        pvBody* body = world->CreateBody(&bd);
        body->CreateFixture(&fd);
    }
}

/// Balls of radius 0.5 and density 1 at the given points.
inline void DropBalls(pvWorld* world, const pvVec2* positions, int32 count) {
    pvCircleShape shape;
    shape.m_radius = 0.5f;

    pvFixtureDef fd;
    fd.shape = &shape;
    fd.density = 1.0f;

    for (int32 i = 0; i < count; ++i) {
        pvBodyDef bd;
        bd.type = pv_dynamicBody;
        bd.position = positions[i];
        pvBody* body = world->CreateBody(&bd);
        body->CreateFixture(&fd);
    }
}

/// Thirty links 1.2 m long hinged end to end at 1 m spacing, the first one to the ground.
class Chain : public Test {
  public:
    enum { e_linkCount = 30 };

    Chain() {
        pvBody* ground = CreateStandardGround(m_world);

        pvPolygonShape shape;
        shape.SetAsBox(0.6f, 0.125f);
        pvFixtureDef fd = PlankFixtureDef(&shape);

        pvRevoluteJointDef jd;
        const float32 y = 25.0f;
        pvBody* prevBody = ground;
        for (int32 i = 0; i < e_linkCount; ++i) {
            pvBody* body = CreatePlank(m_world, fd, pvVec2(0.5f + float32(i), y));
            jd.Initialize(prevBody, body, pvVec2(float32(i), y));
            m_world->CreateJoint(&jd);
            prevBody = body;
        }
    }

    static Test* Create() { return new Chain; }
};

/// Thirty planks hinged into a bridge anchored to the ground at both ends, with two
/// triangles and three balls dropped on it.
class Bridge : public Test {
  public:
    enum { e_plankCount = 30 };

    Bridge() {
        pvBody* ground = CreateStandardGround(m_world);

        {
            pvPolygonShape shape;
            shape.SetAsBox(0.5f, 0.125f);
            pvFixtureDef fd = PlankFixtureDef(&shape);

            pvRevoluteJointDef jd;
            const float32 y = 5.0f;
            pvBody* prevBody = ground;
            for (int32 i = 0; i < e_plankCount; ++i) {
                pvBody* body = CreatePlank(m_world, fd, pvVec2(-14.5f + float32(i), y));
                jd.Initialize(prevBody, body, pvVec2(-15.0f + float32(i), y));
                m_world->CreateJoint(&jd);

                if (i == e_plankCount >> 1) {
                    m_middle = body;
                }
                prevBody = body;
            }

            jd.Initialize(prevBody, ground, pvVec2(-15.0f + float32(e_plankCount), y));
            m_world->CreateJoint(&jd);
        }

        DropTriangles(m_world, pvVec2(-8.0f, 12.0f), pvVec2(0.0f, 12.0f));

        const pvVec2 balls[3] = {pvVec2(-6.0f, 10.0f), pvVec2(0.0f, 10.0f), pvVec2(6.0f, 10.0f)};
        DropBalls(m_world, balls, 3);
    }

    static Test* Create() { return new Bridge; }

    pvBody* m_middle;
};

/// Beams of planks glued by weld joints: a rigid and a soft one held by the ground at
/// their left ends, and a rigid and a soft one that fall free.
class Cantilever : public Test {
  public:
    enum { e_count = 8 };

    Cantilever() {
        pvBody* ground = CreateStandardGround(m_world);

        pvPolygonShape shortPlank;
        shortPlank.SetAsBox(0.5f, 0.125f);
        pvFixtureDef shortFd = PlankFixtureDef(&shortPlank);

        // Rigid beam from the ground.
        {
            pvWeldJointDef jd;
            pvBody* prevBody = ground;
            for (int32 i = 0; i < e_count; ++i) {
                pvBody* body = CreatePlank(m_world, shortFd, pvVec2(-14.5f + float32(i), 5.0f));
                jd.Initialize(prevBody, body, pvVec2(-15.0f + float32(i), 5.0f));
                m_world->CreateJoint(&jd);
                prevBody = body;
            }
        }

        // Soft beam of three long planks from the ground.
        {
            pvPolygonShape longPlank;
            longPlank.SetAsBox(1.0f, 0.125f);
            pvFixtureDef longFd = PlankFixtureDef(&longPlank);

            pvWeldJointDef jd;
            jd.frequencyHz = 5.0f;
            jd.dampingRatio = 0.7f;
            pvBody* prevBody = ground;
            for (int32 i = 0; i < 3; ++i) {
                pvBody* body = CreatePlank(m_world, longFd, pvVec2(-14.0f + 2.0f * float32(i), 15.0f));
                jd.Initialize(prevBody, body, pvVec2(-15.0f + 2.0f * float32(i), 15.0f));
                m_world->CreateJoint(&jd);
                prevBody = body;
            }
        }

        // Free rigid beam: welded plank to plank, not to the ground.
        {
            pvWeldJointDef jd;
            pvBody* prevBody = nullptr;
            for (int32 i = 0; i < e_count; ++i) {
                pvBody* body = CreatePlank(m_world, shortFd, pvVec2(-4.5f + float32(i), 5.0f));
                if (prevBody != nullptr) {
                    jd.Initialize(prevBody, body, pvVec2(-5.0f + float32(i), 5.0f));
                    m_world->CreateJoint(&jd);
                }
                prevBody = body;
            }
        }

        // Free soft beam.
        {
            pvWeldJointDef jd;
            jd.frequencyHz = 8.0f;
            jd.dampingRatio = 0.7f;
            pvBody* prevBody = nullptr;
            for (int32 i = 0; i < e_count; ++i) {
                pvBody* body = CreatePlank(m_world, shortFd, pvVec2(5.5f + float32(i), 10.0f));
                if (prevBody != nullptr) {
                    jd.Initialize(prevBody, body, pvVec2(5.0f + float32(i), 10.0f));
                    m_world->CreateJoint(&jd);
                }
                prevBody = body;
            }
        }

        DropTriangles(m_world, pvVec2(-8.0f, 12.0f), pvVec2(0.0f, 12.0f));

        const pvVec2 balls[2] = {pvVec2(-6.0f, 10.0f), pvVec2(0.0f, 10.0f)};
        DropBalls(m_world, balls, 2);
    }

    static Test* Create() { return new Cantilever; }
};

#endif
