// The world dump is C++ source: it is compiled into a program that rebuilds the world, and
// the rebuilt world must match the original field by field.
#include "DumpBuild.h"
#include "JointTestSupport.h"
#include "collision/shapes/pvChainShape.h"
#include "collision/shapes/pvEdgeShape.h"

using namespace jointtest;

namespace {

// BuildScene relies on the world and ground that SetUp creates, so it has to run inside a test
// body. It must also stay a void function, because the ASSERT_NE in it returns early on failure.
class WorldDumpBuild : public JointWorld {
protected:
    // Every shape kind, every body type and flag the dump writes, and every joint kind the dump
    // can write (all but the mouse joint).
    void BuildScene() {
        // Ground: an edge with ghost vertices and an open chain with end neighbours.
        pvEdgeShape edge;
        edge.Set(pvVec2(-20.0f, 0.0f), pvVec2(20.0f, 0.0f));
        // The outer vertices are plain fields with their own presence flags, so each position is
        // set together with its flag.
        edge.m_vertex0.Set(-21.0f, 1.0f);
        edge.m_vertex3.Set(21.0f, 1.0f);
        edge.m_hasVertex0 = true;
        edge.m_hasVertex3 = true;
        ground->CreateFixture(&edge, 0.0f);

        pvVec2 points[4] = {pvVec2(-20.0f, 10.0f), pvVec2(-18.0f, 9.0f), pvVec2(-16.0f, 9.5f), pvVec2(-14.0f, 8.7f)};
        pvChainShape chain;
        chain.CreateChain(points, 4);
        chain.SetPrevVertex(pvVec2(-22.0f, 11.0f));
        chain.SetNextVertex(pvVec2(-12.0f, 8.0f));
        // A fixture definition is used here because the shape-and-density call has no room for
        // friction or filter values. The mask 0x7FFF is the 16-bit complement of category 0x8000,
        // and the group index is negative, so the sign has to survive the dump as well.
        pvFixtureDef cd;
        cd.shape = &chain;
        cd.friction = 0.7f;
        cd.filter.categoryBits = 0x8000;
        cd.filter.maskBits = 0x7FFF;
        cd.filter.groupIndex = -1;
        ground->CreateFixture(&cd);

        // A chain without vertices: the dump must still compile.
        pvChainShape emptyChain;
        // CreateChain is not called, so this chain has a neighbour vertex but no points of its
        // own.
        emptyChain.SetNextVertex(pvVec2(3.0f, 4.0f));
        ASSERT_NE(ground->CreateFixture(&emptyChain, 0.0f), nullptr);

        // A kinematic platform with a circle sensor.
        pvBodyDef kd;
        kd.type = pv_kinematicBody;
        kd.position.Set(5.0f, 3.0f);
        kd.linearVelocity.Set(0.5f, 0.0f);
        // The platform is already moving: in the five steps of the test it travels about 0.5 * 5 /
        // 60 = 0.042 m and turns about 0.021 rad, so its dumped pose differs from this definition.
        kd.angularVelocity = 0.25f;
        pvBody* platform = world->CreateBody(&kd);
        pvCircleShape circle;
        circle.m_radius = 0.75f;
        circle.m_p.Set(0.1f, -0.2f);
        pvFixtureDef sd;
        sd.shape = &circle;
        sd.isSensor = true;
        platform->CreateFixture(&sd);

        wheel = Ball(pvVec2(0.0f, 4.0f), 0.5f, 2.0f);
        rack = Box(pvVec2(2.0f, 2.0f), 1.5f, 0.2f, 0.5f, 0.1f);

        // A body of two fixtures: a rotated box and a triangle with restitution.
        pvBodyDef bd;
        bd.type = pv_dynamicBody;
        bd.position.Set(-3.0f, 6.0f);
        bd.angle = 0.3f;
        bd.linearDamping = 0.1f;
        bd.angularDamping = 0.2f;
        bd.gravityScale = 0.5f;
        bd.bullet = true;
        pvBody* compound = world->CreateBody(&bd);
        pvPolygonShape box;
        // The offset and rotated box, together with the triangle, moves the centre of mass away
        // from the body origin. GetWorldCenter and GetPosition therefore give different anchors
        // for the joints on this body below.
        box.SetAsBox(0.5f, 0.25f, pvVec2(0.2f, 0.1f), 0.4f);
        compound->CreateFixture(&box, 1.5f);
        pvVec2 triangle[3] = {pvVec2(0.0f, 0.0f), pvVec2(1.0f, 0.0f), pvVec2(0.3f, 0.8f)};
        pvPolygonShape tri;
        tri.Set(triangle, 3);
        pvFixtureDef td;
        td.shape = &tri;
        td.density = 0.75f;
        td.restitution = 0.3f;
        compound->CreateFixture(&td);

        pvBodyDef fd;
        fd.type = pv_dynamicBody;
        fd.position.Set(7.0f, 6.0f);
        fd.fixedRotation = true;
        fd.allowSleep = false;
        pvBody* upright = world->CreateBody(&fd);
        upright->CreateFixture(&box, 1.0f);

        pvBodyDef zd;
        zd.type = pv_dynamicBody;
        zd.position.Set(9.0f, 1.0f);
        zd.awake = false;
        pvBody* sleeper = world->CreateBody(&zd);
        sleeper->CreateFixture(&circle, 1.0f);

        pvBodyDef id;
        id.type = pv_dynamicBody;
        id.position.Set(11.0f, 1.0f);
        id.active = false;
        pvBody* parked = world->CreateBody(&id);
        parked->CreateFixture(&box, 1.0f);

        // Joints.
        pvRevoluteJointDef rd;
        rd.Initialize(ground, wheel, wheel->GetPosition());
        rd.enableLimit = true;
        // The limits are asymmetric and enclose the starting angle of 0, so swapped or negated
        // bounds would show in the comparison.
        rd.lowerAngle = -0.5f;
        rd.upperAngle = 1.25f;
        rd.enableMotor = true;
        rd.motorSpeed = 0.7f;
        rd.maxMotorTorque = 3.0f;
        pvJoint* hinge = world->CreateJoint(&rd);

        pvPrismaticJointDef pd;
        pd.Initialize(ground, rack, rack->GetPosition(), pvVec2(1.0f, 0.2f));
        pd.enableLimit = true;
        pd.lowerTranslation = -2.0f;
        pd.upperTranslation = 3.0f;
        pvJoint* slider = world->CreateJoint(&pd);

        // The gear refers to two existing joints, so hinge and slider must be created first. Its
        // bodies are the second bodies of those joints: wheel from hinge, rack from slider.
        pvGearJointDef gd;
        gd.bodyA = wheel;
        gd.bodyB = rack;
        gd.joint1 = hinge;
        gd.joint2 = slider;
        gd.ratio = 2.0f;
        world->CreateJoint(&gd);

        pvDistanceJointDef dd;
        // The second anchor lies off the origin of the unrotated upright body, giving a span of
        // about 10.1 m from (-3, 6) to (7.1, 6.2).
        dd.Initialize(compound, upright, compound->GetPosition(), upright->GetPosition() + pvVec2(0.1f, 0.2f));
        dd.frequencyHz = 2.0f;
        dd.dampingRatio = 0.3f;
        dd.collideConnected = true;
        world->CreateJoint(&dd);

        pvPulleyJointDef qd;
        qd.Initialize(compound, sleeper, pvVec2(-3.0f, 12.0f), pvVec2(9.0f, 12.0f), compound->GetWorldCenter(),
                      sleeper->GetPosition(), 1.5f);
        world->CreateJoint(&qd);

        pvWheelJointDef wd;
        wd.Initialize(upright, platform, platform->GetPosition(), pvVec2(0.0f, 1.0f));
        wd.enableMotor = true;
        wd.motorSpeed = -4.0f;
        wd.maxMotorTorque = 20.0f;
        world->CreateJoint(&wd);

        pvWeldJointDef xd;
        // The shared anchor (10, 2) is (3, -4) from upright and (-1, 1) from parked, so the two
        // local anchors differ.
        xd.Initialize(upright, parked, pvVec2(10.0f, 2.0f));
        xd.frequencyHz = 5.0f;
        xd.dampingRatio = 0.9f;
        world->CreateJoint(&xd);

        pvFrictionJointDef ffd;
        ffd.Initialize(ground, compound, compound->GetWorldCenter());
        ffd.maxForce = 3.0f;
        ffd.maxTorque = 1.0f;
        world->CreateJoint(&ffd);

        pvRopeJointDef yd;
        yd.bodyA = wheel;
        yd.bodyB = sleeper;
        yd.localAnchorA.Set(0.25f, 0.0f);
        yd.localAnchorB.Set(0.0f, 0.5f);
        // The anchors start at (0.25, 4) and (9, 1.5), about 9.1 m apart, so the rope begins with
        // roughly 0.4 m of slack.
        yd.maxLength = 9.5f;
        world->CreateJoint(&yd);
    }

    pvBody* wheel = nullptr;
    pvBody* rack = nullptr;
};

TEST_F(WorldDumpBuild, CompiledDumpRebuildsTheSameWorld) {
    BuildScene();
    // Stepping first makes the dump carry simulated positions and velocities instead of the round
    // numbers of the definitions.
    Run(5);
    std::string dump = CaptureOutput([&] { world->Dump(); });
    // A joint reported as unsupported stops the test here, before the costly build, and prints the
    // dump.
    ASSERT_EQ(dump.find("not supported"), std::string::npos) << dump;

    // The world must not be stepped between the dump and this comparison, or the two states would
    // differ.
    dumpbuild::ExpectSameWorld(dumpbuild::RebuildWorld(dump, "rebuilt_world"), *world);
    // Counts the joints BuildScene makes: revolute, prismatic, gear, distance, pulley, wheel,
    // weld, friction and rope. Adding one there means raising this number.
    EXPECT_EQ(world->GetJointCount(), 9);
}

}  // namespace
