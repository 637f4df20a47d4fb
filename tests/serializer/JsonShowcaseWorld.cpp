// The showcase world of the serializer tests: every shape kind, every joint kind, bodies
// of every type and state, and names.
#include "JsonTestSupport.h"

namespace {

// Creates a body whose other properties keep the defaults of pvBodyDef. Bodies that need more,
// such as the car, fill in their own definition.
pvBody* addBody(pvWorld* world, pvBodyType type, pvVec2 position, float32 angle) {
    pvBodyDef bd;
    bd.type = type;
    bd.position = position;
    bd.angle = angle;
    return world->CreateBody(&bd);
}

// Creates a fixture with default restitution and filter. The chassis sets those itself, so it does
// not use this helper.
pvFixture* addFixture(pvBody* body, const pvShape& shape, float32 density, float32 friction = 0.2f) {
    pvFixtureDef fd;
    fd.shape = &shape;
    fd.density = density;
    fd.friction = friction;
    return body->CreateFixture(&fd);
}

}  // namespace

// The caller owns the world. The names go into the given pvJson, so the same object must write the
// world if they are to appear in the document. Other tests rely on particular names here: barrel
// twice, and water, gear and car.
pvWorld* buildShowcaseWorld(pvJson* names) {
    pvWorld* world = new pvWorld(pvVec2(0.0f, -10.0f));

    // Static ground with an edge, an open chain and a closed chain.
    pvBody* ground = addBody(world, pv_staticBody, pvVec2(0.0f, 0.0f), 0.0f);
    names->setBodyName(ground, "ground");
    {
        pvEdgeShape edge;
        edge.Set(pvVec2(-20.0f, 0.0f), pvVec2(20.0f, 0.0f));
        edge.m_hasVertex0 = true;
        edge.m_vertex0 = pvVec2(-21.0f, 1.0f);
        edge.m_hasVertex3 = true;
        edge.m_vertex3 = pvVec2(21.0f, 1.0f);
        pvFixture* f = addFixture(ground, edge, 0.0f, 0.8f);
        names->setFixtureName(f, "floor");

        const pvVec2 path[] = {pvVec2(-5.0f, 2.0f), pvVec2(-3.0f, 2.5f), pvVec2(-1.0f, 2.25f)};
        pvChainShape chain;
        chain.CreateChain(path, 3);
        // The open chain gets explicit neighbour vertices on both ends, so both flags and both
        // points have to survive the round trip.
        chain.SetPrevVertex(pvVec2(-6.0f, 1.5f));
        chain.SetNextVertex(pvVec2(0.0f, 2.0f));
        addFixture(ground, chain, 0.0f);

        // Four distinct corners; CreateLoop closes the ring, so the first one is not repeated.
        const pvVec2 ring[] = {pvVec2(8.0f, 1.0f), pvVec2(10.0f, 1.0f), pvVec2(10.0f, 3.0f), pvVec2(8.0f, 3.0f)};
        pvChainShape loop;
        loop.CreateLoop(ring, 4);
        pvFixture* water = addFixture(ground, loop, 0.0f);
        water->SetSensor(true);
        names->setFixtureName(water, "water");
    }

    // A spinning dynamic bullet whose centre of mass is off its origin.
    pvBodyDef carDef;
    carDef.type = pv_dynamicBody;
    carDef.position = pvVec2(1.25f, 3.5f);
    carDef.angle = 0.3f;
    carDef.linearVelocity = pvVec2(1.0f, -2.0f);
    carDef.angularVelocity = 1.5f;
    carDef.linearDamping = 0.1f;
    carDef.angularDamping = 0.2f;
    carDef.gravityScale = 0.5f;
    carDef.bullet = true;
    pvBody* car = world->CreateBody(&carDef);
    names->setBodyName(car, "car");
    {
        // The fifth point, (0.6, 0.4), lies inside the quadrilateral of the other four, so the
        // hull drops it and the polygon ends up with four vertices.
        const pvVec2 points[] = {pvVec2(0.0f, 0.0f), pvVec2(1.0f, -0.25f), pvVec2(1.5f, 0.5f),
                                 pvVec2(0.5f, 1.0f), pvVec2(0.6f, 0.4f)};
        pvPolygonShape hull;
        hull.Set(points, 5);
        pvFixtureDef fd;
        fd.shape = &hull;
        fd.density = 1.5f;
        fd.friction = 0.6f;
        fd.restitution = 0.1f;
        // Filter values other than the defaults, with a negative group index so that losing the
        // sign would show.
        fd.filter.categoryBits = 0x0002;
        fd.filter.maskBits = 0xFFF0;
        fd.filter.groupIndex = -3;
        pvFixture* f = car->CreateFixture(&fd);
        names->setFixtureName(f, "chassis");

        pvCircleShape wheel;
        wheel.m_radius = 0.4f;
        wheel.m_p = pvVec2(0.5f, 0.25f);
        addFixture(car, wheel, 2.0f, 1.0f);
    }

    // A kinematic platform moving and turning.
    pvBody* platform = addBody(world, pv_kinematicBody, pvVec2(-4.0f, 6.0f), -0.7f);
    platform->SetLinearVelocity(pvVec2(0.5f, 0.0f));
    platform->SetAngularVelocity(-0.25f);
    names->setBodyName(platform, "platform");
    {
        const pvVec2 corners[] = {pvVec2(-1.0f, -0.25f), pvVec2(1.0f, -0.25f), pvVec2(1.0f, 0.25f),
                                  pvVec2(-1.0f, 0.25f)};
        pvPolygonShape box;
        box.Set(corners, 4);
        addFixture(platform, box, 0.0f);
    }

    // A fixed-rotation body that may not sleep.
    pvBodyDef sliderDef;
    sliderDef.type = pv_dynamicBody;
    sliderDef.position = pvVec2(3.0f, 1.0f);
    sliderDef.fixedRotation = true;
    sliderDef.allowSleep = false;
    pvBody* slider = world->CreateBody(&sliderDef);
    {
        pvCircleShape c;
        c.m_radius = 0.5f;
        addFixture(slider, c, 1.0f);
    }

    // A sleeping, inactive body.
    pvBodyDef sleeperDef;
    sleeperDef.type = pv_dynamicBody;
    sleeperDef.position = pvVec2(-2.0f, 8.0f);
    sleeperDef.awake = false;
    sleeperDef.active = false;
    pvBody* sleeper = world->CreateBody(&sleeperDef);
    // The name is shared on purpose with the weight below: looking it up must yield two bodies.
    names->setBodyName(sleeper, "barrel");
    {
        pvCircleShape c;
        c.m_radius = 0.75f;
        addFixture(sleeper, c, 0.5f);
    }

    // Mass data set by hand, overriding a fixture of density 0.
    pvBody* weight = addBody(world, pv_dynamicBody, pvVec2(6.0f, 2.0f), 1.0f);
    names->setBodyName(weight, "barrel");
    {
        pvCircleShape c;
        c.m_radius = 0.3f;
        addFixture(weight, c, 0.0f);
        // The offset's share of the inertia is 3 * (0.04 + 0.01) = 0.15, well below I = 2, so the
        // body keeps a positive inertia about its centre of mass and must read back unchanged.
        pvMassData md;
        md.mass = 3.0f;
        md.center = pvVec2(0.2f, -0.1f);
        md.I = 2.0f;
        weight->SetMassData(&md);
    }

    // A body without rotational inertia about its off-origin centre of mass.
    pvBody* point = addBody(world, pv_dynamicBody, pvVec2(7.0f, 5.0f), 0.0f);
    {
        pvMassData md;
        md.mass = 2.0f;
        md.center = pvVec2(1.0f, 0.0f);
        md.I = 0.0f;
        point->SetMassData(&md);
    }

    // One joint of every kind; the gear joint is not the newest joint.
    pvRevoluteJointDef rd;
    rd.Initialize(ground, car, pvVec2(1.5f, 3.0f));
    rd.enableLimit = true;
    rd.lowerAngle = -0.5f;
    rd.upperAngle = 0.75f;
    rd.enableMotor = true;
    rd.motorSpeed = 2.0f;
    rd.maxMotorTorque = 10.0f;
    // Hinge and rail are kept because the gear joint below refers to them, so they have to be
    // created first.
    pvJoint* hinge = world->CreateJoint(&rd);
    names->setJointName(hinge, "hinge");

    pvPrismaticJointDef pd;
    // The axis (1, 1) is not of unit length. The joint's own axis is about (0.7071, 0.7071), a
    // rounded value that the comparison checks with a tolerance.
    pd.Initialize(ground, slider, pvVec2(3.0f, 1.0f), pvVec2(1.0f, 1.0f));
    pd.enableLimit = true;
    pd.lowerTranslation = -1.0f;
    pd.upperTranslation = 2.5f;
    pd.enableMotor = true;
    pd.maxMotorForce = 50.0f;
    pd.motorSpeed = -0.5f;
    pvJoint* rail = world->CreateJoint(&pd);

    pvDistanceJointDef dd;
    dd.Initialize(car, weight, pvVec2(1.25f, 3.5f), pvVec2(6.1f, 2.2f));
    dd.frequencyHz = 4.0f;
    dd.dampingRatio = 0.5f;
    world->CreateJoint(&dd);

    // The gear connects the second bodies of its two joints: the hinge joins ground and car, the
    // rail joins ground and slider.
    pvGearJointDef gd;
    gd.bodyA = car;
    gd.bodyB = slider;
    gd.joint1 = hinge;
    gd.joint2 = rail;
    gd.ratio = 2.0f;
    pvJoint* gear = world->CreateJoint(&gd);
    names->setJointName(gear, "gear");

    pvPulleyJointDef qd;
    // The body anchors hang 8.5 and 7.5 below their ground anchors, so the two lengths differ and
    // swapping them would be noticed.
    qd.Initialize(slider, weight, pvVec2(3.0f, 10.0f), pvVec2(6.0f, 10.0f), pvVec2(3.0f, 1.5f),
                  pvVec2(6.0f, 2.5f), 1.5f);
    world->CreateJoint(&qd);

    pvMouseJointDef md;
    md.bodyA = ground;
    md.bodyB = car;
    md.target = pvVec2(1.75f, 3.25f);
    md.maxForce = 100.0f;
    pvMouseJoint* mouse = static_cast<pvMouseJoint*>(world->CreateJoint(&md));
    // The target now differs from the point where the car was grabbed, so target and anchor must
    // be stored separately.
    mouse->SetTarget(pvVec2(2.0f, 4.0f));

    pvWheelJointDef wd;
    // This axis has unit length already, which suits the exact comparison of wheel axes.
    wd.Initialize(platform, point, pvVec2(7.0f, 5.0f), pvVec2(0.0f, 1.0f));
    wd.enableMotor = true;
    wd.motorSpeed = 3.0f;
    wd.maxMotorTorque = 20.0f;
    wd.frequencyHz = 3.0f;
    wd.dampingRatio = 0.6f;
    world->CreateJoint(&wd);

    pvWeldJointDef weld;
    weld.Initialize(weight, point, pvVec2(6.5f, 3.5f));
    // The document does not carry these two values, and the comparison leaves them out.
    weld.frequencyHz = 2.0f;
    weld.dampingRatio = 0.3f;
    world->CreateJoint(&weld);

    pvFrictionJointDef fd;
    fd.Initialize(ground, sleeper, pvVec2(-2.0f, 8.0f));
    fd.maxForce = 5.0f;
    fd.maxTorque = 1.0f;
    pvJoint* friction = world->CreateJoint(&fd);
    names->setJointName(friction, "drag");

    pvRopeJointDef ropeDef;
    ropeDef.bodyA = car;
    ropeDef.bodyB = slider;
    ropeDef.localAnchorA = pvVec2(0.25f, 0.5f);
    ropeDef.localAnchorB = pvVec2(-0.125f, 0.0f);
    ropeDef.maxLength = 4.0f;
    // Set to true here so that at least one joint has to carry the flag through the document.
    ropeDef.collideConnected = true;
    world->CreateJoint(&ropeDef);

    return world;
}
