/*
 * Runs a physics world through repeated cycles of filling, stepping, damaging and emptying, and
 * reports what each cycle did and what is left alive. RunCycle reseeds the generator, lets
 * Populate build a load, calls Disturb half way through the steps, and destroys the remaining
 * bodies at the end. The methods share m_made and m_madeCount, which list the bodies of the
 * current cycle, and m_state, from which every random choice is drawn. The load depends on the
 * order of those draws, so adding, removing or moving one changes everything built after it.
 */
#include "Soak.h"

#include <cmath>

#include "dynamics/pvWorldCheck.h"

namespace {

// Must equal the length of m_made in the class. One cycle makes at most 69 bodies: 60 loose ones,
// the paddle, the anchor, six links and the wheel.
const int32 kMaxMade = 256;

// Tests the sine and cosine of the rotation too, since a broken angle can leave the position
// intact.
bool BodyFinite(const pvBody* b) {
    const pvTransform& xf = b->GetTransform();
    return xf.p.IsValid() && std::isfinite(xf.q.s) && std::isfinite(xf.q.c) && b->GetLinearVelocity().IsValid() &&
           std::isfinite(b->GetAngularVelocity());
}

}  // namespace

// The ground is not entered in m_made, so neither Disturb nor the end of a cycle destroys it. The
// initial m_state is replaced when the first cycle starts.
SoakRun::SoakRun(uint32_t seed)
    : m_world(new pvWorld(pvVec2(0.0f, -10.0f))), m_seed(seed), m_state(seed), m_cycle(0), m_madeCount(0) {
    // A closed container that stays for the whole run: a floor, two walls and a lid.
    pvBodyDef groundDef;
    m_ground = m_world->CreateBody(&groundDef);
    pvChainShape box;
    const pvVec2 corners[] = {pvVec2(-12.0f, 0.0f), pvVec2(12.0f, 0.0f), pvVec2(12.0f, 40.0f), pvVec2(-12.0f, 40.0f)};
    box.CreateLoop(corners, 4);
    m_ground->CreateFixture(&box, 0.0f);
    pvEdgeShape shelf;
    // A slope inside the container, dropping 3 over a width of 8, so that bodies slide off it to
    // the right.
    shelf.Set(pvVec2(-10.0f, 12.0f), pvVec2(-2.0f, 9.0f));
    m_ground->CreateFixture(&shelf, 0.0f);
}

SoakRun::~SoakRun() = default;

// Each of the three steps can be undone, so a nonzero state never becomes 0, while 0 would stay 0
// for ever. From state 1 the first result is 270369.
uint32_t SoakRun::Next() {
    // xorshift32: the same sequence on every platform.
    m_state ^= m_state << 13;
    m_state ^= m_state >> 17;
    m_state ^= m_state << 5;
    return m_state;
}

// Gives one of 10000 evenly spaced values, with lo included and hi left out apart from rounding.
// For the range -3 to 3, the draw 270369 leaves 369 and gives -3 + 6 * 0.0369 = -2.7786.
float32 SoakRun::Uniform(float32 lo, float32 hi) {
    return lo + (hi - lo) * static_cast<float32>(Next() % 10000u) / 10000.0f;
}

// Expects m_madeCount to be 0 on entry. The loose bodies must be made first, because the joints at
// the end pick theirs by fixed index.
void SoakRun::Populate(SoakCycleStats* stats) {
    auto add = [&](pvBody* body) {
        // A body that finds no room here is still returned but would not be destroyed with the
        // cycle, so the load has to stay below kMaxMade.
        if (body != nullptr && m_madeCount < kMaxMade) {
            m_made[m_madeCount++] = body;
            ++stats->bodiesMade;
        }
        return body;
    };
    auto dynamicBody = [&](const pvVec2& position, bool bullet) {
        pvBodyDef def;
        def.type = pv_dynamicBody;
        def.position = position;
        def.angle = Uniform(-3.0f, 3.0f);
        def.bullet = bullet;
        // At 60 steps per second a bullet covers up to 1.33 downwards in one step, more than many
        // of the shapes measure. Bullets also take two more draws than other bodies.
        if (bullet) def.linearVelocity.Set(Uniform(-60.0f, 60.0f), Uniform(-80.0f, -20.0f));
        return add(m_world->CreateBody(&def));
    };
    auto joint = [&](pvJointDef* def) {
        if (m_world->CreateJoint(def) != nullptr) ++stats->jointsMade;
    };

    // Loose bodies of every shape kind, some with two fixtures, some sensors.
    for (int32 i = 0; i < 60; ++i) {
        pvBody* body = dynamicBody(pvVec2(Uniform(-11.0f, 11.0f), Uniform(2.0f, 30.0f)), i % 12 == 0);
        if (body == nullptr) break;
        pvFixtureDef fd;
        fd.density = 1.0f;
        fd.friction = 0.4f;
        fd.restitution = (i % 5 == 0) ? 0.5f : 0.0f;
        fd.isSensor = i % 17 == 3;
        // The three shapes are declared outside the switch because fd.shape points to one of them
        // until CreateFixture is called.
        pvCircleShape circle;
        pvPolygonShape polygon;
        pvEdgeShape edge;
        switch (Next() % 4) {
            case 0:
                circle.m_radius = Uniform(0.2f, 0.8f);
                fd.shape = &circle;
                break;
            case 1:
                polygon.SetAsBox(Uniform(0.2f, 0.9f), Uniform(0.2f, 0.9f));
                fd.shape = &polygon;
                break;
            case 2: {
                pvVec2 points[6];
                // Six independent draws come in no particular order and need not form a convex
                // outline, so Set is given arbitrary input.
                for (pvVec2& p : points) p.Set(Uniform(-0.8f, 0.8f), Uniform(-0.8f, 0.8f));
                polygon.Set(points, 6);
                fd.shape = &polygon;
            } break;
            default:
                edge.Set(pvVec2(-0.6f, 0.0f), pvVec2(0.6f, 0.1f));
                fd.shape = &edge;
                break;
        }
        body->CreateFixture(&fd);
        // Fifteen of the 60 bodies get this second fixture, which Disturb needs for its case that
        // removes one.
        if (i % 4 == 0) {
            circle.m_radius = 0.3f;
            circle.m_p.Set(0.5f, 0.0f);
            body->CreateFixture(&circle, 0.5f);
        }
    }

    // A kinematic paddle sweeping through the pile.
    pvBodyDef paddleDef;
    paddleDef.type = pv_kinematicBody;
    paddleDef.position.Set(Uniform(-6.0f, 6.0f), 6.0f);
    paddleDef.angularVelocity = Uniform(-2.0f, 2.0f);
    pvBody* paddle = add(m_world->CreateBody(&paddleDef));
    pvPolygonShape blade;
    blade.SetAsBox(3.0f, 0.2f);
    paddle->CreateFixture(&blade, 0.0f);

    // A hanging chain of hinged links from an anchor of its own, with a gear between two hinges.
    pvBodyDef anchorDef;
    anchorDef.position.Set(Uniform(-6.0f, 0.0f), 36.0f);
    // Unlike the ground, this anchor belongs to the cycle, so Disturb may destroy it and with it
    // the joints that hold the chain and the wheel.
    pvBody* anchor = add(m_world->CreateBody(&anchorDef));
    pvPolygonShape link;
    link.SetAsBox(0.5f, 0.1f);
    pvBody* previous = anchor;
    pvJoint* hinges[6] = {};
    for (int32 i = 0; i < 6; ++i) {
        pvBody* body = dynamicBody(anchor->GetPosition() + pvVec2(0.5f + 1.0f * i, 0.0f), false);
        // dynamicBody chose a random angle. The link has to lie flat before Initialize reads its
        // pose, so that its left end meets the hinge: link i spans i to i + 1 from the anchor and
        // its hinge is at i.
        body->SetTransform(body->GetPosition(), 0.0f);
        pvFixtureDef fd;
        fd.shape = &link;
        fd.density = 2.0f;
        // Neighbouring links meet at the hinge, and the shared negative group keeps them from
        // colliding there.
        fd.filter.groupIndex = -1;
        body->CreateFixture(&fd);
        pvRevoluteJointDef hinge;
        hinge.Initialize(previous, body, anchor->GetPosition() + pvVec2(1.0f * i, 0.0f));
        hinges[i] = m_world->CreateJoint(&hinge);
        if (hinges[i] != nullptr) ++stats->jointsMade;
        previous = body;
    }
    pvRevoluteJointDef wheelAxle;
    pvBody* wheelBody = dynamicBody(anchor->GetPosition() + pvVec2(-3.0f, 0.0f), false);
    pvCircleShape wheelShape;
    wheelShape.m_radius = 0.8f;
    wheelBody->CreateFixture(&wheelShape, 1.0f);
    wheelAxle.Initialize(anchor, wheelBody, wheelBody->GetPosition());
    pvJoint* axle = m_world->CreateJoint(&wheelAxle);
    // The gear refers to two existing joints, so it is created only when both are there, and after
    // them; Disturb relies on that order.
    if (axle != nullptr && hinges[0] != nullptr) {
        pvGearJointDef gear;
        gear.joint1 = hinges[0];
        gear.joint2 = axle;
        gear.bodyA = hinges[0]->GetBodyB();
        gear.bodyB = wheelBody;
        gear.ratio = 2.0f;
        joint(&gear);
    }

    // One joint of each other kind between loose bodies.
    pvBody* a = m_made[0];
    pvBody* b = m_made[1];
    pvBody* c = m_made[2];
    pvBody* d = m_made[3];
    pvDistanceJointDef distance;
    distance.Initialize(a, b, a->GetPosition(), b->GetPosition());
    distance.frequencyHz = 2.0f;
    distance.dampingRatio = 0.3f;
    joint(&distance);
    pvPrismaticJointDef slider;
    slider.Initialize(m_ground, c, c->GetPosition(), pvVec2(0.0f, 1.0f));
    slider.enableLimit = true;
    slider.lowerTranslation = -5.0f;
    slider.upperTranslation = 5.0f;
    joint(&slider);
    pvWheelJointDef wheel;
    wheel.Initialize(c, d, d->GetPosition(), pvVec2(0.0f, 1.0f));
    wheel.frequencyHz = 4.0f;
    wheel.enableMotor = true;
    wheel.motorSpeed = 3.0f;
    wheel.maxMotorTorque = 20.0f;
    joint(&wheel);
    pvWeldJointDef weld;
    weld.Initialize(m_made[4], m_made[5], m_made[4]->GetPosition());
    joint(&weld);
    pvRopeJointDef rope;
    rope.bodyA = m_ground;
    rope.bodyB = m_made[6];
    rope.localAnchorA.Set(0.0f, 39.0f);
    rope.maxLength = 30.0f;
    joint(&rope);
    pvFrictionJointDef friction;
    friction.Initialize(m_ground, m_made[7], m_made[7]->GetPosition());
    friction.maxForce = 5.0f;
    friction.maxTorque = 2.0f;
    joint(&friction);
    pvPulleyJointDef pulley;
    pulley.Initialize(m_made[8], m_made[9], pvVec2(-5.0f, 39.0f), pvVec2(5.0f, 39.0f), m_made[8]->GetPosition(),
                      m_made[9]->GetPosition(), 1.5f);
    joint(&pulley);
    pvMouseJointDef mouse;
    mouse.bodyA = m_ground;
    mouse.bodyB = m_made[10];
    // The target stays where the body started, as nothing moves it later, so the joint keeps
    // pulling the body back there.
    mouse.target = m_made[10]->GetPosition();
    mouse.maxForce = 500.0f;
    joint(&mouse);
}

void SoakRun::Disturb() {
    // Destroy a third of what this cycle made (its joints and contacts go with it), and change
    // the type, activity and fixtures of some of the rest.
    for (int32 n = m_madeCount / 3; n > 0 && m_madeCount > 0; --n) {
        int32 i = static_cast<int32>(Next() % static_cast<uint32_t>(m_madeCount));
        m_world->DestroyBody(m_made[i]);
        // Fills the gap with the last entry, so the list stays dense. With 69 entries and i = 5,
        // slot 5 takes entry 68. The indices Populate relied on no longer hold afterwards.
        m_made[i] = m_made[--m_madeCount];
    }
    for (int32 i = 0; i < m_madeCount; ++i) {
        pvBody* body = m_made[i];
        // Values 5 to 7 leave the body as it is, so about five in eight are changed.
        switch (Next() % 8) {
            case 0:
                body->SetActive(!body->IsActive());
                break;
            case 1:
                // A static body such as the chain's anchor matches neither test and keeps its
                // type.
                if (body->GetType() == pv_dynamicBody) body->SetType(pv_kinematicBody);
                else if (body->GetType() == pv_kinematicBody) body->SetType(pv_dynamicBody);
                break;
            case 2:
                // Requires a second fixture, so the body is never left without one.
                if (body->GetFixtureList() != nullptr && body->GetFixtureList()->GetNext() != nullptr) {
                    body->DestroyFixture(body->GetFixtureList());
                }
                break;
            case 3:
                body->SetBullet(!body->IsBullet());
                break;
            case 4:
                if (body->GetFixtureList() != nullptr) body->GetFixtureList()->SetSensor(true);
                break;
            default:
                break;
        }
    }
    // Some joints alone (a gear joint coupling one goes with it).
    int32 n = 0;
    for (pvJoint* j = m_world->GetJointList(); j && n < 3;) {
        pvJoint* next = j->GetNext();
        // A gear joint is newer than the hinges it couples, so it stands before them in the list
        // and destroying a hinge (which takes the gear along) never removes the next joint.
        if (j->GetType() == e_revoluteJoint && Next() % 3 == 0) {
            m_world->DestroyJoint(j);
            ++n;
        }
        j = next;
    }
}

SoakCycleStats SoakRun::RunCycle(int32 steps) {
    SoakCycleStats stats = {0, 0, 0, 0, true, true};
    // xorshift32 must not start from 0.
    m_state = m_seed * 2654435761u + static_cast<uint32_t>(m_cycle % kPeriod) * 40503u + 1u;
    ++m_cycle;
    Populate(&stats);
    for (int32 i = 0; i < steps; ++i) {
        m_world->Step(1.0f / 60.0f, 8, 3);
        // With 100 steps this is after step 51, which leaves 49 steps for the damaged world. The
        // check directly after Disturb tests the world before another step can change it.
        if (i == steps / 2) {
            Disturb();
            stats.consistent = stats.consistent && pvWorldCheck::Check(*m_world) == nullptr;
        }
        if (m_world->GetContactCount() > stats.peakContacts) stats.peakContacts = m_world->GetContactCount();
        if (m_world->GetBodyCount() > stats.peakBodies) stats.peakBodies = m_world->GetBodyCount();
    }
    // Has to run before the bodies are destroyed; it covers those still alive after the last step.
    for (const pvBody* b = m_world->GetBodyList(); b; b = b->GetNext()) {
        stats.finite = stats.finite && BodyFinite(b);
    }
    stats.consistent = stats.consistent && pvWorldCheck::Check(*m_world) == nullptr;
    // Every joint Populate makes has at least one body from this list, so no joint outlives the
    // loop. It also brings m_madeCount back to 0 for the next Populate.
    while (m_madeCount > 0) {
        m_world->DestroyBody(m_made[--m_madeCount]);
    }
    stats.consistent = stats.consistent && pvWorldCheck::Check(*m_world) == nullptr;
    return stats;
}

// Called between cycles, this describes the fixed container alone, which is what makes the levels
// of different cycles comparable.
SoakLevels SoakRun::Levels() const {
    SoakLevels levels;
    levels.worldBlocks = pvWorldCheck::LiveBlocks(*m_world);
    levels.heapBlocks = pvGetAllocationCount();
    levels.bodies = m_world->GetBodyCount();
    levels.joints = m_world->GetJointCount();
    levels.contacts = m_world->GetContactCount();
    levels.proxies = m_world->GetProxyCount();
    return levels;
}
