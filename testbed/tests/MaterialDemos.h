// Scenes of material parameters and direct control of bodies: friction and restitution
// side by side, a platform whose type changes at run time, a ship pushed and turned by
// the keyboard in zero gravity, motorised pinball flippers, and a scene written in the
// form of the world dump.
//
// Index: [SECTION] Friction and restitution; [SECTION] Body types and forces;
// [SECTION] Pinball; [SECTION] Dump shell (the text of a world dump).
#ifndef TESTBED_MATERIAL_DEMOS_H
#define TESTBED_MATERIAL_DEMOS_H

#include <cstddef>

#include "../Test.h"
#include "SceneGround.h"
#include "collision/shapes/pvChainShape.h"
#include "collision/shapes/pvCircleShape.h"
#include "collision/shapes/pvEdgeShape.h"
#include "collision/shapes/pvPolygonShape.h"
#include "dynamics/joints/pvFrictionJoint.h"
#include "dynamics/joints/pvPrismaticJoint.h"
#include "dynamics/joints/pvRevoluteJoint.h"
#include "dynamics/pvBody.h"
#include "dynamics/pvFixture.h"

// [SECTION] Friction and restitution

/// Five boxes of falling friction on a zig-zag of ramps: the grippy ones stop, the
/// slippery ones slide on down.
class VaryingFriction : public Test {
  public:
    // Sizes both m_boxes and the friction table. If it is raised without adding a value, C++ fills
    // the rest of the table with zeros and the extra boxes have no friction.
    enum { e_count = 5 };

    VaryingFriction() {
        CreateStandardGround(m_world);

        // Three ramps tilted by 0.25 rad in alternate directions, with a stop at the low
        // end of the upper two. They keep the default friction 0.2.
        struct Piece {
            pvVec2 position;
            float32 angle;
            float32 hx, hy;
        };
        // A negative angle lowers the right end. The top ramp ends at x = -4 + 13 * cos(0.25),
        // about 8.6, and its stop begins at 10.25, so a box 1 wide can drop through the gap of
        // about 1.6 onto the middle ramp. That ramp mirrors the arrangement to the left.
        const Piece pieces[] = {
            {pvVec2(-4.0f, 22.0f), -0.25f, 13.0f, 0.25f}, {pvVec2(10.5f, 19.0f), 0.0f, 0.25f, 1.0f},
            {pvVec2(4.0f, 14.0f), 0.25f, 13.0f, 0.25f},   {pvVec2(-10.5f, 11.0f), 0.0f, 0.25f, 1.0f},
            {pvVec2(-4.0f, 6.0f), -0.25f, 13.0f, 0.25f},
        };
        for (const Piece& piece : pieces) {
            pvBodyDef bd;
            bd.position = piece.position;
            bd.angle = piece.angle;
            pvBody* ground = m_world->CreateBody(&bd);
            pvPolygonShape shape;
            shape.SetAsBox(piece.hx, piece.hy);
            ground->CreateFixture(&shape, 0.0f);
        }

        pvPolygonShape shape;
        shape.SetAsBox(0.5f, 0.5f);

        pvFixtureDef fd;
        fd.shape = &shape;
        fd.density = 25.0f;

        // A box stays put on a ramp when the friction of the contact exceeds tan(0.25), about
        // 0.255. If the two surfaces are mixed by their geometric mean, the ramp's 0.2 turns these
        // values into about 0.387, 0.316, 0.265, 0.141 and 0, so the first three hold and the last
        // two slide.
        const float32 friction[e_count] = {0.75f, 0.5f, 0.35f, 0.1f, 0.0f};
        for (int32 i = 0; i < e_count; ++i) {
            pvBodyDef bd;
            bd.type = pv_dynamicBody;
            // The boxes stand at x = -15 to 1, above the top ramp, which falls to the right. The
            // slippery ones are downhill and can leave without running into the grippy ones.
            bd.position.Set(-15.0f + 4.0f * float32(i), 28.0f);
            m_boxes[i] = m_world->CreateBody(&bd);
            // The boxes share one fixture definition, so the friction has to be set before each
            // CreateFixture.
            fd.friction = friction[i];
            m_boxes[i]->CreateFixture(&fd);
        }
    }

    static Test* Create() { return new VaryingFriction; }

    pvBody* m_boxes[e_count];  ///< in the order of falling friction
};

/// Seven balls dropped side by side, from restitution 0 (no bounce) to 1 (bounces back
/// to nearly its drop height).
class VaryingRestitution : public Test {
  public:
    enum { e_count = 7 };

    VaryingRestitution() {
        CreateStandardGround(m_world);

        pvCircleShape shape;
        shape.m_radius = 1.0f;

        pvFixtureDef fd;
        fd.shape = &shape;
        fd.density = 1.0f;

        // In an ideal bounce the rebound height is the drop height times the square of the
        // restitution: 0.5 gives a quarter of it, 0.75 about 0.56 and 0.9 gives 0.81.
        const float32 restitution[e_count] = {0.0f, 0.1f, 0.3f, 0.5f, 0.75f, 0.9f, 1.0f};
        for (int32 i = 0; i < e_count; ++i) {
            pvBodyDef bd;
            bd.type = pv_dynamicBody;
            // Centres 3 apart with a radius of 1 leave a gap of 1 between neighbours, so each ball
            // falls and bounces without touching the next.
            bd.position.Set(-10.0f + 3.0f * float32(i), 20.0f);
            m_balls[i] = m_world->CreateBody(&bd);
            fd.restitution = restitution[i];
            m_balls[i]->CreateFixture(&fd);
        }
    }

    static Test* Create() { return new VaryingRestitution; }

    pvBody* m_balls[e_count];  ///< in the order of rising restitution
};

// [SECTION] Body types and forces

/// A platform on a hinge and a slider whose type the keys switch between dynamic,
/// static and kinematic; as a kinematic body it shuttles between x = -10 and x = 10.
class BodyTypes : public Test {
  public:
    BodyTypes() {
        pvBody* ground = CreateEdgeGround(m_world, pvVec2(-20.0f, 0.0f), pvVec2(20.0f, 0.0f));

        // An upright post, with the platform lying across its top.
        {
            pvBodyDef bd;
            bd.type = pv_dynamicBody;
            // With a half height of 2 the post covers y = 1 to 5, so its foot clears the ground at
            // 0. It hangs from the platform, which the slider below holds up, and does not carry
            // it.
            bd.position.Set(0.0f, 3.0f);
            m_attachment = m_world->CreateBody(&bd);

            pvPolygonShape shape;
            shape.SetAsBox(0.5f, 2.0f);
            m_attachment->CreateFixture(&shape, 2.0f);
        }

        {
            pvBodyDef bd;
            bd.type = pv_dynamicBody;
            bd.position.Set(-4.0f, 5.0f);
            m_platform = m_world->CreateBody(&bd);

            pvPolygonShape shape;
            // The box is moved by (4, 0) and turned a quarter turn, so the platform is 8 long, 1
            // thick and centred on (0, 5). The body origin stays at its left end, (-4, 5), which
            // matters for the bounds in Step.
            shape.SetAsBox(0.5f, 4.0f, pvVec2(4.0f, 0.0f), 0.5f * pv_pi);

            pvFixtureDef fd;
            fd.shape = &shape;
            fd.friction = 0.6f;
            fd.density = 2.0f;
            m_platform->CreateFixture(&fd);

            pvRevoluteJointDef rjd;
            // The pivot is both the top of the post and the middle of the platform. The two shapes
            // overlap there, but bodies linked by a joint do not collide unless collideConnected
            // is set, so they are not pushed apart.
            rjd.Initialize(m_attachment, m_platform, pvVec2(0.0f, 5.0f));
            // No motor speed is given, so the motor resists turning with at most 50 and acts as
            // friction in the hinge. The slider's motor does the same along x with up to 1000.
            rjd.maxMotorTorque = 50.0f;
            rjd.enableMotor = true;
            m_world->CreateJoint(&rjd);

            pvPrismaticJointDef pjd;
            // Keeps the platform at its height and angle and lets it move along x. Translation 0
            // is the starting place, so the limits allow 10 units to either side.
            pjd.Initialize(ground, m_platform, pvVec2(0.0f, 5.0f), pvVec2(1.0f, 0.0f));
            pjd.maxMotorForce = 1000.0f;
            pjd.enableMotor = true;
            pjd.lowerTranslation = -10.0f;
            pjd.upperTranslation = 10.0f;
            pjd.enableLimit = true;
            m_world->CreateJoint(&pjd);

            m_speed = 3.0f;
        }

        // A payload on the platform.
        {
            pvBodyDef bd;
            bd.type = pv_dynamicBody;
            // The payload falls 1.75, from a lower edge at 7.25 to the platform's top at 5.5, and
            // is then held there by friction alone.
            bd.position.Set(0.0f, 8.0f);
            pvBody* body = m_world->CreateBody(&bd);

            pvPolygonShape shape;
            shape.SetAsBox(0.75f, 0.75f);

            pvFixtureDef fd;
            fd.shape = &shape;
            fd.friction = 0.6f;
            fd.density = 2.0f;
            body->CreateFixture(&fd);
        }
    }

    void Keyboard(unsigned char key) override {
        switch (key) {
            case 'd':
                m_platform->SetType(pv_dynamicBody);
                break;
            case 's':
                m_platform->SetType(pv_staticBody);
                break;
            case 'k':
                m_platform->SetType(pv_kinematicBody);
                // A kinematic body keeps the velocity it is given, whatever touches it. Both parts
                // are therefore set: a start to the left at m_speed, and no spin, since any left
                // over from the dynamic state would go on and tilt the platform.
                m_platform->SetLinearVelocity(pvVec2(-m_speed, 0.0f));
                m_platform->SetAngularVelocity(0.0f);
                break;
            default:
                break;
        }
    }

    void Step(Settings* settings) override {
        // A kinematic platform turns back once it is past a bound and still heading out.
        if (m_platform->GetType() == pv_kinematicBody) {
            // The slider's limits cannot hold a kinematic body, so the bounds are checked here. p
            // is the body origin at the platform's left end; the middle lies 4 units further right
            // and so turns near x = -6 and 14.
            pvVec2 p = m_platform->GetPosition();
            pvVec2 v = m_platform->GetLinearVelocity();
            // The direction counts as well as the place. A platform turned at x = -10.05 may still
            // be past the bound in the next step, and without the test of v.x it would be sent
            // outwards again.
            if ((p.x < -10.0f && v.x < 0.0f) || (p.x > 10.0f && v.x > 0.0f)) {
                v.x = -v.x;
                // Set before Test::Step, so the platform already moves inwards in this step.
                m_platform->SetLinearVelocity(v);
            }
        }

        Test::Step(settings);
        PrintLine("Keys: (d) dynamic, (s) static, (k) kinematic");
    }

    static Test* Create() { return new BodyTypes; }

    pvBody* m_attachment;
    pvBody* m_platform;
    // Speed of the kinematic shuttle; 'k' reads it, while Step just flips the sign of the body's
    // own velocity.
    float32 m_speed;
};

/// A two-triangle ship in a walled box without gravity: 'w' pushes it, 'a' and 'd'
/// turn it. Ten boxes rub against an imagined floor through friction joints.
class ApplyForce : public Test {
  public:
    enum { e_boxCount = 10 };

    ApplyForce() {
        m_world->SetGravity(pvVec2(0.0f, 0.0f));

        const float32 restitution = 0.4f;

        pvBody* ground = nullptr;
        {
            pvBodyDef bd;
            // The walls are given relative to this body, so the box covers x = -20 to 20 and y = 0
            // to 40 in the world.
            bd.position.Set(0.0f, 20.0f);
            ground = m_world->CreateBody(&bd);

            pvEdgeShape shape;

            pvFixtureDef sd;
            sd.shape = &shape;
            sd.density = 0.0f;
            sd.restitution = restitution;

            // Left, right, top and bottom walls.
            shape.Set(pvVec2(-20.0f, -20.0f), pvVec2(-20.0f, 20.0f));
            ground->CreateFixture(&sd);
            shape.Set(pvVec2(20.0f, -20.0f), pvVec2(20.0f, 20.0f));
            ground->CreateFixture(&sd);
            shape.Set(pvVec2(-20.0f, 20.0f), pvVec2(20.0f, 20.0f));
            ground->CreateFixture(&sd);
            shape.Set(pvVec2(-20.0f, -20.0f), pvVec2(20.0f, -20.0f));
            ground->CreateFixture(&sd);
        }

        // The ship: two triangles meeting along its spine, heavier on the right.
        {
            const pvVec2 right[3] = {pvVec2(0.0f, 0.0f), pvVec2(0.8945192f, 1.7888083f),
                                     pvVec2(5.7518482e-05f, 1.118034f)};
            pvPolygonShape poly1;
            poly1.Set(right, 3);

            pvFixtureDef sd1;
            sd1.shape = &poly1;
            // Each triangle has an area of about 0.5, so the densities 4 and 2 give masses of
            // about 2 and 1. The common centre of mass lies about 0.1 to the right of the spine,
            // so a push along the spine also turns the ship a little.
            sd1.density = 4.0f;

            const pvVec2 left[3] = {pvVec2(-0.8945192f, 1.7888083f), pvVec2(0.0f, 0.0f),
                                    pvVec2(-5.7518482e-05f, 1.118034f)};
            pvPolygonShape poly2;
            poly2.Set(left, 3);

            pvFixtureDef sd2;
            sd2.shape = &poly2;
            sd2.density = 2.0f;

            pvBodyDef bd;
            bd.type = pv_dynamicBody;
            // Strong angular damping ends a turn soon after the key is released, while the weak
            // linear damping lets the ship glide on.
            bd.angularDamping = 5.0f;
            bd.linearDamping = 0.1f;
            bd.position.Set(0.0f, 2.0f);
            // After half a turn the ship's local -y direction points up in the world, so the first
            // push drives it from (0, 2) towards the column of boxes.
            bd.angle = pv_pi;
            bd.allowSleep = false;
            m_body = m_world->CreateBody(&bd);
            m_body->CreateFixture(&sd1);
            m_body->CreateFixture(&sd2);
        }

        {
            pvPolygonShape shape;
            shape.SetAsBox(0.5f, 0.5f);

            pvFixtureDef fd;
            fd.shape = &shape;
            fd.density = 1.0f;
            fd.friction = 0.3f;

            for (int32 i = 0; i < e_boxCount; ++i) {
                pvBodyDef bd;
                bd.type = pv_dynamicBody;
                // The boxes form a column from y = 5 to 18.86, with gaps of 0.54 between them.
                bd.position.Set(0.0f, 5.0f + 1.54f * float32(i));
                pvBody* body = m_world->CreateBody(&bd);
                body->CreateFixture(&fd);

                // Friction against the floor of a top-down world: the force of the box's
                // weight, and the torque of that force at the box's radius of gyration.
                const float32 gravity = 10.0f;
                float32 inertia = body->GetInertia();
                float32 mass = body->GetMass();
                // Solves I = m * r^2 / 2 for r, the radius of a disc with the same mass and
                // inertia. A 1 by 1 box of density 1 has mass 1 and inertia 1/6, so r = sqrt(1/3),
                // about 0.577, and the limits below become a force of 10 and a torque of about
                // 5.77.
                float32 radius = pvSqrt(2.0f * inertia / mass);

                pvFrictionJointDef jd;
                // A friction joint resists motion but pulls towards no place, so the two anchors
                // need not meet: A is the ground body's origin at (0, 20), B the centre of the
                // box.
                jd.localAnchorA.SetZero();
                jd.localAnchorB.SetZero();
                jd.bodyA = ground;
                jd.bodyB = body;
                // The walls are fixtures of the same ground body, so without this flag the boxes
                // would pass through them.
                jd.collideConnected = true;
                jd.maxForce = mass * gravity;
                jd.maxTorque = mass * radius * gravity;
                m_world->CreateJoint(&jd);
            }
        }
    }

    void Keyboard(unsigned char key) override {
        switch (key) {
            case 'w': {
                // The force runs along local -y and acts at (0, 2), just behind the tail at about
                // 1.79, so it pushes the ship from behind whatever its heading. It counts for the
                // next step only, so a steady push needs repeated key events.
                pvVec2 f = m_body->GetWorldVector(pvVec2(0.0f, -200.0f));
                pvVec2 p = m_body->GetWorldPoint(pvVec2(0.0f, 2.0f));
                m_body->ApplyForce(f, p);
                break;
            }
            case 'a':
                // A positive torque turns the ship counter-clockwise, as seen on the screen.
                m_body->ApplyTorque(50.0f);
                break;
            case 'd':
                m_body->ApplyTorque(-50.0f);
                break;
            default:
                break;
        }
    }

    static Test* Create() { return new ApplyForce; }

    pvBody* m_body;
};

// [SECTION] Pinball

/// A ball in a small machine with two motorised flippers; holding 'a' raises them.
/// The ball is a bullet, so the fast flippers cannot knock it through the walls.
class Pinball : public Test {
  public:
    Pinball() {
        pvBody* ground = nullptr;
        {
            pvBodyDef bd;
            ground = m_world->CreateBody(&bd);

            // The corners run counter-clockwise, and CreateLoop joins the last to the first by
            // itself, so the first is not repeated. The two lower sides form a funnel with its
            // bottom at (0, -2).
            const pvVec2 vs[5] = {pvVec2(0.0f, -2.0f), pvVec2(8.0f, 6.0f), pvVec2(8.0f, 20.0f),
                                  pvVec2(-8.0f, 20.0f), pvVec2(-8.0f, 6.0f)};
            pvChainShape loop;
            loop.CreateLoop(vs, 5);

            pvFixtureDef fd;
            fd.shape = &loop;
            fd.density = 0.0f;
            ground->CreateFixture(&fd);
        }

        {
            pvBodyDef bd;
            bd.type = pv_dynamicBody;

            bd.position.Set(-2.0f, 0.0f);
            pvBody* leftFlipper = m_world->CreateBody(&bd);

            bd.position.Set(2.0f, 0.0f);
            pvBody* rightFlipper = m_world->CreateBody(&bd);

            pvPolygonShape box;
            // Each flipper is 3.5 long with its pivot in the middle. When both lie level, their
            // inner tips at x = -0.25 and 0.25 leave a gap of 0.5, just enough for the ball's
            // diameter of 0.4.
            box.SetAsBox(1.75f, 0.1f);

            pvFixtureDef fd;
            fd.shape = &box;
            fd.density = 1.0f;

            leftFlipper->CreateFixture(&fd);
            rightFlipper->CreateFixture(&fd);

            pvRevoluteJointDef jd;
            // collideConnected is left off because the pivots lie on the funnel itself: (-2, 0) is
            // on the line from (0, -2) to (-8, 6). If the flippers collided with the ground, they
            // would jam against its sides.
            jd.bodyA = ground;
            jd.localAnchorB.SetZero();
            jd.enableMotor = true;
            jd.maxMotorTorque = 1000.0f;
            jd.enableLimit = true;

            jd.motorSpeed = 0.0f;
            // The ground body sits at the origin without rotation, so this local anchor is also
            // the pivot's world position and must match the flipper's position above. The
            // definition is reused for the right joint, so whatever differs there has to be set
            // again.
            jd.localAnchorA.Set(-2.0f, 0.0f);
            jd.bodyB = leftFlipper;
            // A counter-clockwise turn lifts the left flipper's inner tip, so it droops by 30
            // degrees at the lower limit and stands 5 degrees above level at the upper one. The
            // right flipper is its mirror image, so its limits swap places and signs.
            jd.lowerAngle = -30.0f * pv_pi / 180.0f;
            jd.upperAngle = 5.0f * pv_pi / 180.0f;
            m_leftJoint = static_cast<pvRevoluteJoint*>(m_world->CreateJoint(&jd));

            jd.motorSpeed = 0.0f;
            jd.localAnchorA.Set(2.0f, 0.0f);
            jd.bodyB = rightFlipper;
            jd.lowerAngle = -5.0f * pv_pi / 180.0f;
            jd.upperAngle = 30.0f * pv_pi / 180.0f;
            m_rightJoint = static_cast<pvRevoluteJoint*>(m_world->CreateJoint(&jd));
        }

        {
            pvBodyDef bd;
            bd.position.Set(1.0f, 15.0f);
            bd.type = pv_dynamicBody;
            // A flipper tip 1.75 from its pivot moves at 35 units per second when the motor turns
            // at 20 rad/s. That is about 0.58 in a step of 1/60 s, more than the ball's diameter,
            // so checking positions only at the end of a step could miss the hit.
            bd.bullet = true;
            m_ball = m_world->CreateBody(&bd);

            pvCircleShape shape;
            shape.m_radius = 0.2f;

            pvFixtureDef fd;
            fd.shape = &shape;
            fd.density = 1.0f;
            m_ball->CreateFixture(&fd);
        }

        m_button = false;
    }

    void Step(Settings* settings) override {
        // The motors are driven anew in each step from m_button alone, before the world moves.
        // They run until a limit stops them and then keep pressing against it, so the flippers
        // hold at either end; they rise at 20 rad/s and drop back at 10.
        if (m_button) {
            m_leftJoint->SetMotorSpeed(20.0f);
            m_rightJoint->SetMotorSpeed(-20.0f);
        } else {
            m_leftJoint->SetMotorSpeed(-10.0f);
            m_rightJoint->SetMotorSpeed(10.0f);
        }

        Test::Step(settings);
        PrintLine("Press 'a' to control the flippers");
    }

    void Keyboard(unsigned char key) override {
        // Both cases are accepted here and in KeyboardUp, so pressing or releasing Shift while the
        // key is held does not leave the button stuck.
        if (key == 'a' || key == 'A') {
            m_button = true;
        }
    }

    void KeyboardUp(unsigned char key) override {
        if (key == 'a' || key == 'A') {
            m_button = false;
        }
    }

    static Test* Create() { return new Pinball; }

    pvRevoluteJoint* m_leftJoint;
    pvRevoluteJoint* m_rightJoint;
    pvBody* m_ball;
    // Links the key handlers to Step: they record whether the key is held, and Step turns that
    // into motor speeds.
    bool m_button;
};

// [SECTION] Dump shell (the text of a world dump)

/// Two plates on a slider in a walled box without gravity, built by source text in the
/// form pvWorld::Dump writes: paste a dump here and it rebuilds the dumped world.
class DumpShell : public Test {
  public:
    // Notes belong above the marked text, not inside it, because its form is tested. The bodies
    // come before the joints, which look them up by index: 0 and 1 are the plates, 2 the static
    // walls. Values such as bool(4) or bool(32) simply mean true, as any non-zero number does. The
    // slider's axis points left and its translation starts at the upper limit 0, so plate 0 can
    // move up to 20 to the right but no further left. Its motor at speed 0 acts as friction of up
    // to 10.
    DumpShell() {
        // Kept exactly as the dump writes it, so no formatter may touch it; a test holds
        // the text between these two markers to the form of this scene's own dump.
        // clang-format off
        pvVec2 g(0.000000000000000e+00f, 0.000000000000000e+00f);
        m_world->SetGravity(g);
        pvBody** bodies = (pvBody**)pvAlloc(3 * sizeof(pvBody*));
        pvJoint** joints = (pvJoint**)pvAlloc(2 * sizeof(pvJoint*));
        {
          pvBodyDef bd;
          bd.type = pvBodyType(2);
          bd.position.Set(1.304347801208496e+01f, 2.500000000000000e+00f);
          bd.angle = 0.000000000000000e+00f;
          bd.linearVelocity.Set(0.000000000000000e+00f, 0.000000000000000e+00f);
          bd.angularVelocity = 0.000000000000000e+00f;
          bd.linearDamping = 5.000000000000000e-01f;
          bd.angularDamping = 5.000000000000000e-01f;
          bd.allowSleep = bool(4);
          bd.awake = bool(2);
          bd.fixedRotation = bool(0);
          bd.bullet = bool(0);
          bd.active = bool(32);
          bd.gravityScale = 1.000000000000000e+00f;
          bodies[0] = m_world->CreateBody(&bd);

          {
            pvFixtureDef fd;
            fd.friction = 1.000000000000000e+00f;
            fd.restitution = 5.000000000000000e-01f;
            fd.density = 1.000000000000000e+01f;
            fd.isSensor = bool(0);
            fd.filter.categoryBits = uint16(1);
            fd.filter.maskBits = uint16(65535);
            fd.filter.groupIndex = int16(0);
            pvPolygonShape shape;
            pvVec2 vs[8];
            vs[0].Set(-6.900000095367432e+00f, -3.000000119209290e-01f);
            vs[1].Set(2.000000029802322e-01f, -3.000000119209290e-01f);
            vs[2].Set(2.000000029802322e-01f, 2.000000029802322e-01f);
            vs[3].Set(-6.900000095367432e+00f, 2.000000029802322e-01f);
            shape.Set(vs, 4);

            fd.shape = &shape;

            bodies[0]->CreateFixture(&fd);
          }
        }
        {
          pvBodyDef bd;
          bd.type = pvBodyType(2);
          bd.position.Set(8.478260636329651e-01f, 2.500000000000000e+00f);
          bd.angle = 0.000000000000000e+00f;
          bd.linearVelocity.Set(0.000000000000000e+00f, 0.000000000000000e+00f);
          bd.angularVelocity = 0.000000000000000e+00f;
          bd.linearDamping = 5.000000000000000e-01f;
          bd.angularDamping = 5.000000000000000e-01f;
          bd.allowSleep = bool(4);
          bd.awake = bool(2);
          bd.fixedRotation = bool(0);
          bd.bullet = bool(0);
          bd.active = bool(32);
          bd.gravityScale = 1.000000000000000e+00f;
          bodies[1] = m_world->CreateBody(&bd);

          {
            pvFixtureDef fd;
            fd.friction = 1.000000000000000e+00f;
            fd.restitution = 5.000000000000000e-01f;
            fd.density = 1.000000000000000e+01f;
            fd.isSensor = bool(0);
            fd.filter.categoryBits = uint16(1);
            fd.filter.maskBits = uint16(65535);
            fd.filter.groupIndex = int16(0);
            pvPolygonShape shape;
            pvVec2 vs[8];
            vs[0].Set(-3.228000104427338e-01f, -2.957000136375427e-01f);
            vs[1].Set(6.885900020599365e+00f, -3.641000092029572e-01f);
            vs[2].Set(6.907599925994873e+00f, 3.271999955177307e-01f);
            vs[3].Set(-3.228000104427338e-01f, 2.825999855995178e-01f);
            shape.Set(vs, 4);

            fd.shape = &shape;

            bodies[1]->CreateFixture(&fd);
          }
        }
        {
          pvBodyDef bd;
          bd.type = pvBodyType(0);
          bd.position.Set(0.000000000000000e+00f, 0.000000000000000e+00f);
          bd.angle = 0.000000000000000e+00f;
          bd.linearVelocity.Set(0.000000000000000e+00f, 0.000000000000000e+00f);
          bd.angularVelocity = 0.000000000000000e+00f;
          bd.linearDamping = 0.000000000000000e+00f;
          bd.angularDamping = 0.000000000000000e+00f;
          bd.allowSleep = bool(4);
          bd.awake = bool(2);
          bd.fixedRotation = bool(0);
          bd.bullet = bool(0);
          bd.active = bool(32);
          bd.gravityScale = 1.000000000000000e+00f;
          bodies[2] = m_world->CreateBody(&bd);

          {
            pvFixtureDef fd;
            fd.friction = 1.000000000000000e+01f;
            fd.restitution = 0.000000000000000e+00f;
            fd.density = 0.000000000000000e+00f;
            fd.isSensor = bool(0);
            fd.filter.categoryBits = uint16(1);
            fd.filter.maskBits = uint16(65535);
            fd.filter.groupIndex = int16(0);
            pvEdgeShape shape;
            shape.m_radius = 9.999999776482582e-03f;
            shape.m_vertex0.Set(0.000000000000000e+00f, 0.000000000000000e+00f);
            shape.m_vertex1.Set(4.452173995971680e+01f, 1.669565200805664e+01f);
            shape.m_vertex2.Set(4.452173995971680e+01f, 0.000000000000000e+00f);
            shape.m_vertex3.Set(0.000000000000000e+00f, 0.000000000000000e+00f);
            shape.m_hasVertex0 = bool(0);
            shape.m_hasVertex3 = bool(0);

            fd.shape = &shape;

            bodies[2]->CreateFixture(&fd);
          }
          {
            pvFixtureDef fd;
            fd.friction = 1.000000000000000e+01f;
            fd.restitution = 0.000000000000000e+00f;
            fd.density = 0.000000000000000e+00f;
            fd.isSensor = bool(0);
            fd.filter.categoryBits = uint16(1);
            fd.filter.maskBits = uint16(65535);
            fd.filter.groupIndex = int16(0);
            pvEdgeShape shape;
            shape.m_radius = 9.999999776482582e-03f;
            shape.m_vertex0.Set(0.000000000000000e+00f, 0.000000000000000e+00f);
            shape.m_vertex1.Set(0.000000000000000e+00f, 1.669565200805664e+01f);
            shape.m_vertex2.Set(0.000000000000000e+00f, 0.000000000000000e+00f);
            shape.m_vertex3.Set(0.000000000000000e+00f, 0.000000000000000e+00f);
            shape.m_hasVertex0 = bool(0);
            shape.m_hasVertex3 = bool(0);

            fd.shape = &shape;

            bodies[2]->CreateFixture(&fd);
          }
          {
            pvFixtureDef fd;
            fd.friction = 1.000000000000000e+01f;
            fd.restitution = 0.000000000000000e+00f;
            fd.density = 0.000000000000000e+00f;
            fd.isSensor = bool(0);
            fd.filter.categoryBits = uint16(1);
            fd.filter.maskBits = uint16(65535);
            fd.filter.groupIndex = int16(0);
            pvEdgeShape shape;
            shape.m_radius = 9.999999776482582e-03f;
            shape.m_vertex0.Set(0.000000000000000e+00f, 0.000000000000000e+00f);
            shape.m_vertex1.Set(0.000000000000000e+00f, 1.669565200805664e+01f);
            shape.m_vertex2.Set(4.452173995971680e+01f, 1.669565200805664e+01f);
            shape.m_vertex3.Set(0.000000000000000e+00f, 0.000000000000000e+00f);
            shape.m_hasVertex0 = bool(0);
            shape.m_hasVertex3 = bool(0);

            fd.shape = &shape;

            bodies[2]->CreateFixture(&fd);
          }
          {
            pvFixtureDef fd;
            fd.friction = 1.000000000000000e+01f;
            fd.restitution = 0.000000000000000e+00f;
            fd.density = 0.000000000000000e+00f;
            fd.isSensor = bool(0);
            fd.filter.categoryBits = uint16(1);
            fd.filter.maskBits = uint16(65535);
            fd.filter.groupIndex = int16(0);
            pvEdgeShape shape;
            shape.m_radius = 9.999999776482582e-03f;
            shape.m_vertex0.Set(0.000000000000000e+00f, 0.000000000000000e+00f);
            shape.m_vertex1.Set(0.000000000000000e+00f, 0.000000000000000e+00f);
            shape.m_vertex2.Set(4.452173995971680e+01f, 0.000000000000000e+00f);
            shape.m_vertex3.Set(0.000000000000000e+00f, 0.000000000000000e+00f);
            shape.m_hasVertex0 = bool(0);
            shape.m_hasVertex3 = bool(0);

            fd.shape = &shape;

            bodies[2]->CreateFixture(&fd);
          }
        }
        {
          pvPrismaticJointDef jd;
          jd.bodyA = bodies[1];
          jd.bodyB = bodies[0];
          jd.collideConnected = bool(0);
          jd.localAnchorA.Set(0.000000000000000e+00f, 0.000000000000000e+00f);
          jd.localAnchorB.Set(-1.219565200805664e+01f, 0.000000000000000e+00f);
          jd.localAxisA.Set(-1.219565200805664e+01f, 0.000000000000000e+00f);
          jd.referenceAngle = 0.000000000000000e+00f;
          jd.enableLimit = bool(1);
          jd.lowerTranslation = -2.000000000000000e+01f;
          jd.upperTranslation = 0.000000000000000e+00f;
          jd.enableMotor = bool(1);
          jd.motorSpeed = 0.000000000000000e+00f;
          jd.maxMotorForce = 1.000000000000000e+01f;
          joints[0] = m_world->CreateJoint(&jd);
        }
        {
          pvRevoluteJointDef jd;
          jd.bodyA = bodies[1];
          jd.bodyB = bodies[2];
          jd.collideConnected = bool(0);
          jd.localAnchorA.Set(0.000000000000000e+00f, 0.000000000000000e+00f);
          jd.localAnchorB.Set(8.478260636329651e-01f, 2.500000000000000e+00f);
          jd.referenceAngle = 0.000000000000000e+00f;
          jd.enableLimit = bool(0);
          jd.lowerAngle = 0.000000000000000e+00f;
          jd.upperAngle = 0.000000000000000e+00f;
          jd.enableMotor = bool(0);
          jd.motorSpeed = 0.000000000000000e+00f;
          jd.maxMotorTorque = 0.000000000000000e+00f;
          joints[1] = m_world->CreateJoint(&jd);
        }
        pvFree(joints);
        pvFree(bodies);
        joints = NULL;
        bodies = NULL;
        // clang-format on
    }

    // The scene has no members to fill. The two arrays in the constructor only help to connect the
    // joints, and freeing them releases the lists of pointers, while the bodies and joints
    // themselves stay with the world. A pasted dump with more bodies or joints brings its own
    // array sizes, so nothing outside the marked text has to change.
    static Test* Create() { return new DumpShell; }
};

#endif
