// Ground bodies that many scenes stand on.
#ifndef TESTBED_SCENE_GROUND_H
#define TESTBED_SCENE_GROUND_H

#include "collision/shapes/pvEdgeShape.h"
#include "dynamics/pvBody.h"
#include "dynamics/pvFixture.h"
#include "dynamics/pvWorld.h"

/// A static body at the origin with one edge from v1 to v2 (density 0).
inline pvBody* CreateEdgeGround(pvWorld* world, const pvVec2& v1, const pvVec2& v2) {
    pvBodyDef bd;
    pvBody* ground = world->CreateBody(&bd);
    pvEdgeShape shape;
    shape.Set(v1, v2);
    ground->CreateFixture(&shape, 0.0f);
    return ground;
}

/// The standard ground: a static body at the origin with the edge (-40, 0)-(40, 0).
inline pvBody* CreateStandardGround(pvWorld* world) {
    return CreateEdgeGround(world, pvVec2(-40.0f, 0.0f), pvVec2(40.0f, 0.0f));
}

#endif
