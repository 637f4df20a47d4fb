// Ground bodies that many scenes stand on.
#ifndef TESTBED_SCENE_GROUND_H
#define TESTBED_SCENE_GROUND_H

#include "collision/shapes/pvCircleShape.h"
#include "collision/shapes/pvEdgeShape.h"
#include "dynamics/joints/pvRevoluteJoint.h"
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

/// A launcher wheel: a dynamic circle of radius 2 (density 1) hinged to ground at center, whose
/// motor of speed 0 and torque 250 holds it in place unless it is pushed or dragged.
inline pvBody* CreateLauncher(pvWorld* world, pvBody* ground, const pvVec2& center, float32 friction) {
    pvBodyDef bd;
    bd.type = pv_dynamicBody;
    bd.position = center;
    pvBody* launcher = world->CreateBody(&bd);
    pvCircleShape circle;
    circle.m_radius = 2.0f;
    pvFixtureDef fd;
    fd.shape = &circle;
    fd.density = 1.0f;
    fd.friction = friction;
    launcher->CreateFixture(&fd);

    pvRevoluteJointDef jd;
    jd.bodyA = ground;
    jd.bodyB = launcher;
    jd.localAnchorA = center;
    jd.localAnchorB.SetZero();
    jd.enableMotor = true;
    jd.motorSpeed = 0.0f;
    jd.maxMotorTorque = 250.0f;
    world->CreateJoint(&jd);
    return launcher;
}

#endif
