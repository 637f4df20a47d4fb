// The world outside the step: list order, body and joint lifecycles, the
// destruction listener, refusals while locked, activation and sleep switches.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "collision/shapes/pvChainShape.h"
#include "collision/shapes/pvCircleShape.h"
#include "collision/shapes/pvPolygonShape.h"
#include "dynamics/contacts/pvContact.h"
#include "dynamics/joints/pvDistanceJoint.h"
#include "dynamics/joints/pvGearJoint.h"
#include "dynamics/joints/pvRevoluteJoint.h"
#include "dynamics/pvBody.h"
#include "dynamics/pvFixture.h"
#include "dynamics/pvWorld.h"

namespace {

// The step length every Step call below uses. The force test depends on it: 60 N on mass 1 for
// 1/60 s adds exactly one unit of velocity.
const float32 kTimeStep = 1.0f / 60.0f;

// Sets only type and position and leaves the rest of the definition at its defaults. The world
// owns the result, and callers keep a bare pointer that is dead once DestroyBody or the world's
// destructor has run.
pvBody* MakeBody(pvWorld* world, pvBodyType type, const pvVec2& position) {
    pvBodyDef bd;
    bd.type = type;
    bd.position = position;
    return world->CreateBody(&bd);
}

// hx and hy are half extents, so AddBox(body, 0.5, 0.5) makes a 1 by 1 box whose mass at the
// default density is 1; several tests below expect that mass. The shape is a local, so the fixture
// cannot depend on it after the call.
pvFixture* AddBox(pvBody* body, float32 hx, float32 hy, float32 density = 1.0f) {
    pvPolygonShape box;
    box.SetAsBox(hx, hy);
    return body->CreateFixture(&box, density);
}

// The anchor is the midpoint between the two body positions: bodies at x = 0 and x = 2 are hinged
// at x = 1. The result of CreateJoint is passed on unchanged, including null when the world
// refuses the joint, which the self-joint test relies on.
pvJoint* Hinge(pvWorld* world, pvBody* a, pvBody* b, bool collideConnected = false) {
    pvRevoluteJointDef jd;
    jd.Initialize(a, b, 0.5f * (a->GetPosition() + b->GetPosition()));
    jd.collideConnected = collideConnected;
    return world->CreateJoint(&jd);
}

// Compares addresses and never reads through the argument, so it may be asked about a body that
// has already been destroyed.
bool BodyListed(pvWorld* world, pvBody* body) {
    for (pvBody* b = world->GetBodyList(); b; b = b->GetNext()) {
        if (b == body) return true;
    }
    return false;
}

// Walks the world's own list instead of the joint's links, so the answer shows what the world
// still holds. Like BodyListed, it only compares the pointer.
bool JointListed(pvWorld* world, pvJoint* joint) {
    for (pvJoint* j = world->GetJointList(); j; j = j->GetNext()) {
        if (j == joint) return true;
    }
    return false;
}

// Returns the joints in the order of the body's edge list, head first, so a comparison checks both
// membership and order. A joint with both ends on this body would appear twice.
std::vector<pvJoint*> EdgeJoints(pvBody* body) {
    std::vector<pvJoint*> joints;
    for (pvJointEdge* e = body->GetJointList(); e; e = e->next) {
        joints.push_back(e->joint);
    }
    return joints;
}

// Records every notice with the state of the world at the moment of the call.
class RecordingDestructionListener : public pvDestructionListener {
public:
    // Exactly one of joint and fixture is set, depending on which overload was called; the other
    // is null.
    struct Event {
        pvJoint* joint;
        pvFixture* fixture;
        bool stillListed;  // the object still belongs to the world when announced
        // Read during the call. It still includes the joint being announced if the notice comes
        // before the unlinking.
        int32 jointCount;
    };

    explicit RecordingDestructionListener(pvWorld* world) : m_world(world) {}

    // The facts are gathered here because the joint is gone once DestroyBody returns. Afterwards
    // the stored pointer serves only for identity comparison.
    void SayGoodbye(pvJoint* joint) override {
        events.push_back({joint, nullptr, JointListed(m_world, joint), m_world->GetJointCount()});
    }

    // Looks for the fixture through its own body, so the body and its fixture list must still be
    // intact when the notice arrives. The joint count is stored too, though the tests read it only
    // for joint events.
    void SayGoodbye(pvFixture* fixture) override {
        bool listed = false;
        for (pvFixture* f = fixture->GetBody()->GetFixtureList(); f; f = f->GetNext()) {
            listed = listed || f == fixture;
        }
        events.push_back({nullptr, fixture, listed, m_world->GetJointCount()});
    }

    // In call order, which is what the destruction order test checks.
    std::vector<Event> events;

private:
    // Not owned; it must be alive whenever a notice arrives.
    pvWorld* m_world;
};

}  // namespace

// Pins the values a new world has before anything touches it, so a changed default shows up here
// first. Other tests build on some of them, such as sleeping being allowed.
TEST(World, StartsWithTheDocumentedSettings) {
    pvWorld world(pvVec2(1.0f, -9.0f));
    EXPECT_EQ(world.GetGravity(), pvVec2(1.0f, -9.0f));
    EXPECT_TRUE(world.GetAllowSleeping());
    EXPECT_TRUE(world.GetWarmStarting());
    EXPECT_TRUE(world.GetContinuousPhysics());
    EXPECT_FALSE(world.GetSubStepping());
    EXPECT_TRUE(world.GetAutoClearForces());
    EXPECT_FALSE(world.IsLocked());
    EXPECT_EQ(world.GetBodyCount(), 0);
    EXPECT_EQ(world.GetJointCount(), 0);
    EXPECT_EQ(world.GetContactCount(), 0);
    EXPECT_EQ(world.GetProxyCount(), 0);
    EXPECT_EQ(world.GetBodyList(), nullptr);
    EXPECT_EQ(world.GetJointList(), nullptr);
    EXPECT_EQ(world.GetContactList(), nullptr);
    // No step has run yet, so the timings must be exactly zero, not merely small.
    EXPECT_EQ(world.GetProfile().step, 0.0f);
    EXPECT_EQ(world.GetProfile().solveTOI, 0.0f);

    // Both values differ from what the world started with, so a setter that did nothing would fail
    // here.
    world.SetAutoClearForces(false);
    EXPECT_FALSE(world.GetAutoClearForces());
    world.SetGravity(pvVec2(0.0f, 0.0f));
    EXPECT_EQ(world.GetGravity(), pvVec2(0.0f, 0.0f));
}

// Proxies come with fixtures, not with bodies: the count stays 0 for the bare body and becomes 1
// with its first box.
TEST(World, CreatingABodyMakesNoProxies) {
    pvWorld world(pvVec2(0.0f, 0.0f));
    pvBody* b = MakeBody(&world, pv_dynamicBody, pvVec2(0.0f, 0.0f));
    EXPECT_EQ(world.GetProxyCount(), 0);
    AddBox(b, 1.0f, 1.0f);
    EXPECT_EQ(world.GetProxyCount(), 1);
}

// New bodies go to the head, so victim 2 is the head of the list, victim 1 the middle and victim 0
// the tail. Each position gets a fresh world, because unlinking touches different neighbours in
// each case.
TEST(World, DestroyBodyUnlinksItFromAnyPlaceInTheList) {
    for (int victim = 0; victim < 3; ++victim) {
        SCOPED_TRACE(victim);
        pvWorld world(pvVec2(0.0f, 0.0f));
        pvBody* bodies[3];
        for (int i = 0; i < 3; ++i) {
            // Centres 3 apart with half width 1 leave a gap of 1 between neighbouring boxes.
            bodies[i] = MakeBody(&world, pv_dynamicBody, pvVec2(3.0f * i, 0.0f));
            AddBox(bodies[i], 1.0f, 1.0f);
        }
        // Newest first.
        ASSERT_EQ(world.GetBodyList(), bodies[2]);
        ASSERT_EQ(bodies[2]->GetNext(), bodies[1]);
        ASSERT_EQ(bodies[1]->GetNext(), bodies[0]);

        world.DestroyBody(bodies[victim]);
        EXPECT_EQ(world.GetBodyCount(), 2);
        // Each body has one box, so the victim's proxy must go along with it.
        EXPECT_EQ(world.GetProxyCount(), 2);
        std::vector<pvBody*> expected;
        // Counts down to match the newest-first list: with victim 1 the expected order is
        // bodies[2], bodies[0].
        for (int i = 2; i >= 0; --i) {
            if (i != victim) expected.push_back(bodies[i]);
        }
        std::vector<pvBody*> listed;
        for (pvBody* b = world.GetBodyList(); b; b = b->GetNext()) listed.push_back(b);
        EXPECT_EQ(listed, expected);

        // The list stays usable: a new body goes to the head.
        pvBody* fresh = MakeBody(&world, pv_staticBody, pvVec2(0.0f, 10.0f));
        EXPECT_EQ(world.GetBodyList(), fresh);
        // The new head must link to the survivor that was first before; with victim 2 that is
        // bodies[1], so this also catches a head pointer left on the destroyed body.
        EXPECT_EQ(fresh->GetNext(), expected[0]);
    }
}

// Two of the three joints connect the same pair, which is allowed: each joint has its own edges,
// and b ends up with three.
TEST(World, JointsAreLinkedNewestFirstIntoTheWorldAndBothBodies) {
    pvWorld world(pvVec2(0.0f, 0.0f));
    pvBody* a = MakeBody(&world, pv_dynamicBody, pvVec2(0.0f, 0.0f));
    pvBody* b = MakeBody(&world, pv_dynamicBody, pvVec2(2.0f, 0.0f));
    pvBody* c = MakeBody(&world, pv_dynamicBody, pvVec2(4.0f, 0.0f));
    // Put to sleep first, so that the wake checks below can tell whether creating or destroying a
    // joint woke them.
    a->SetAwake(false);
    b->SetAwake(false);

    pvJoint* j1 = Hinge(&world, a, b);
    pvJoint* j2 = Hinge(&world, b, c);
    pvJoint* j3 = Hinge(&world, a, b);
    EXPECT_EQ(world.GetJointCount(), 3);
    EXPECT_EQ(world.GetJointList(), j3);
    EXPECT_EQ(j3->GetNext(), j2);
    EXPECT_EQ(j2->GetNext(), j1);
    EXPECT_EQ(EdgeJoints(a), (std::vector<pvJoint*>{j3, j1}));
    EXPECT_EQ(EdgeJoints(b), (std::vector<pvJoint*>{j3, j2, j1}));
    EXPECT_EQ(EdgeJoints(c), (std::vector<pvJoint*>{j2}));
    // An edge stored in one body names the body at the far end: b seen from a, and also b seen
    // from c, although c is the second body of its joint.
    EXPECT_EQ(a->GetJointList()->other, b);
    EXPECT_EQ(c->GetJointList()->other, b);
    // Creating joints wakes nobody.
    EXPECT_FALSE(a->IsAwake());
    EXPECT_FALSE(b->IsAwake());

    // Destroying the middle edge keeps the rest linked; both bodies wake.
    world.DestroyJoint(j2);
    EXPECT_EQ(world.GetJointCount(), 2);
    EXPECT_EQ(world.GetJointList(), j3);
    EXPECT_EQ(j3->GetNext(), j1);
    EXPECT_EQ(EdgeJoints(b), (std::vector<pvJoint*>{j3, j1}));
    // j2 was the only joint on c, so its edge list must end up empty instead of holding a stale
    // edge.
    EXPECT_EQ(c->GetJointList(), nullptr);
    EXPECT_TRUE(b->IsAwake());

    // j3 heads the world's list and the edge lists of both its bodies, so this covers unlinking at
    // the head where j2 covered the middle.
    world.DestroyJoint(j3);
    EXPECT_EQ(EdgeJoints(a), (std::vector<pvJoint*>{j1}));
    EXPECT_EQ(EdgeJoints(b), (std::vector<pvJoint*>{j1}));
    EXPECT_EQ(world.GetJointList(), j1);
    // a was no part of j2, so its waking is checked only now that one of its own joints is gone.
    EXPECT_TRUE(a->IsAwake());
}

// A missing body or coupled joint used to be dereferenced; such definitions are refused.
TEST(World, IncompleteOrUnknownJointDefinitionsAreRefused) {
    // The valid hinge gives the world and both bodies something to keep, so a refusal that damaged
    // the existing lists would be noticed.
    pvWorld world(pvVec2(0.0f, 0.0f));
    pvBody* a = MakeBody(&world, pv_dynamicBody, pvVec2(0.0f, 0.0f));
    pvBody* b = MakeBody(&world, pv_dynamicBody, pvVec2(2.0f, 0.0f));
    pvJoint* hinge = Hinge(&world, a, b);

    // A plain base definition has no concrete joint kind. Both bodies are filled in, so the kind
    // is the only thing left to refuse.
    pvJointDef unknown;
    unknown.bodyA = a;
    unknown.bodyB = b;
    pvRevoluteJointDef noBodyA;
    noBodyA.bodyB = b;
    pvDistanceJointDef noBodyB;
    noBodyB.bodyA = a;
    // Bodies and first joint are valid; only joint2 is left unset.
    pvGearJointDef noJoint2;
    noJoint2.bodyA = a;
    noJoint2.bodyB = b;
    noJoint2.joint1 = hinge;
    struct Case {
        const char* name;
        const pvJointDef* def;
    } cases[] = {
        {"unknown kind", &unknown},
        {"revolute without body A", &noBodyA},
        {"distance without body B", &noBodyB},
        {"gear without its second joint", &noJoint2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(world.CreateJoint(c.def), nullptr);
        // Refusal must leave no trace. The count stays at 1 and both edge lists hold just the
        // hinge, which rules out a joint that was linked halfway before the null was returned.
        EXPECT_EQ(world.GetJointCount(), 1);
        EXPECT_EQ(EdgeJoints(a), (std::vector<pvJoint*>{hinge}));
        EXPECT_EQ(EdgeJoints(b), (std::vector<pvJoint*>{hinge}));
    }
}

// A joint linked into another world's bodies, or a gear over another world's joints, outlived
// them: the gear's step and dump then read freed joints.
TEST(World, JointsOverAnotherWorldsBodiesOrJointsAreRefused) {
    pvWorld world(pvVec2(0.0f, 0.0f));
    pvBody* ground = MakeBody(&world, pv_staticBody, pvVec2(0.0f, 0.0f));
    pvBody* gear1 = MakeBody(&world, pv_dynamicBody, pvVec2(-1.0f, 0.0f));
    pvJoint* hinge = Hinge(&world, ground, gear1);
    // Held by pointer so that it can be destroyed in the middle of the test, while the first world
    // lives on and is stepped.
    auto other = std::make_unique<pvWorld>(pvVec2(0.0f, 0.0f));
    pvBody* otherGround = MakeBody(other.get(), pv_staticBody, pvVec2(0.0f, 0.0f));
    pvBody* otherGear = MakeBody(other.get(), pv_dynamicBody, pvVec2(1.0f, 0.0f));
    pvJoint* otherHinge1 = Hinge(other.get(), otherGround, otherGear);
    pvJoint* otherHinge2 = Hinge(other.get(), otherGround, otherGear);

    // The two plain joints put the foreign body in different slots, here body B and below body A,
    // so checking only one end would not be enough.
    pvRevoluteJointDef foreignBodyB;
    foreignBodyB.Initialize(gear1, otherGear, pvVec2(0.0f, 0.0f));
    pvDistanceJointDef foreignBodyA;
    foreignBodyA.Initialize(otherGear, gear1, pvVec2(1.0f, 0.0f), pvVec2(-1.0f, 0.0f));
    // No bodies are named in this definition, so the foreign world can be recognised only through
    // the coupled joints.
    pvGearJointDef foreignJoints;
    foreignJoints.joint1 = otherHinge1;
    foreignJoints.joint2 = otherHinge2;
    // One local and one foreign joint: checking only the first would let this through.
    pvGearJointDef oneForeignJoint;
    oneForeignJoint.joint1 = hinge;
    oneForeignJoint.joint2 = otherHinge1;
    // Both coupled joints are local; the other world appears only in the definition's bodyB.
    pvGearJointDef foreignDefinitionBody;
    foreignDefinitionBody.joint1 = hinge;
    foreignDefinitionBody.joint2 = hinge;
    foreignDefinitionBody.bodyA = gear1;
    foreignDefinitionBody.bodyB = otherGear;
    struct Case {
        const char* name;
        const pvJointDef* def;
    } cases[] = {
        {"revolute to another world's body B", &foreignBodyB},
        {"distance from another world's body A", &foreignBodyA},
        {"gear over another world's joints", &foreignJoints},
        {"gear over one joint of each world", &oneForeignJoint},
        {"gear whose definition names another world's body", &foreignDefinitionBody},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(world.CreateJoint(c.def), nullptr);
        EXPECT_EQ(world.GetJointCount(), 1);
        EXPECT_EQ(EdgeJoints(gear1), (std::vector<pvJoint*>{hinge}));
        // The other world's body is checked as well, since a linked joint would have left an edge
        // there. The order is newest first, so otherHinge2 comes before otherHinge1.
        EXPECT_EQ(EdgeJoints(otherGear), (std::vector<pvJoint*>{otherHinge2, otherHinge1}));
    }

    // The other world goes; this one steps and dumps without touching it.
    other.reset();
    world.Step(kTimeStep, 8, 3);
    ::testing::internal::CaptureStdout();
    // The dump goes to standard output, so it is captured between the two gtest calls and searched
    // as text.
    world.Dump();
    std::string dump = ::testing::internal::GetCapturedStdout();
    // Finding the hinge proves that the dump did print joints; without that, the missing gear on
    // the next line would prove nothing.
    EXPECT_NE(dump.find("pvRevoluteJointDef"), std::string::npos);
    EXPECT_EQ(dump.find("pvGearJointDef"), std::string::npos);
}

// Guards against a null body dereference: the joint itself never reads the bodies of a
// gear joint definition, so the world must not rely on them either.
TEST(World, GearJointDefinitionWithoutBodiesLinksTheGearsOwnBodies) {
    // One static ground carries two hinged bodies, and the gear couples the two hinges.
    pvWorld world(pvVec2(0.0f, 0.0f));
    pvBody* ground = MakeBody(&world, pv_staticBody, pvVec2(0.0f, 0.0f));
    pvBody* gear1 = MakeBody(&world, pv_dynamicBody, pvVec2(-1.0f, 0.0f));
    pvBody* gear2 = MakeBody(&world, pv_dynamicBody, pvVec2(1.0f, 0.0f));
    pvJoint* hinge1 = Hinge(&world, ground, gear1);
    pvJoint* hinge2 = Hinge(&world, ground, gear2);
    pvGearJointDef gd;
    gd.joint1 = hinge1;
    gd.joint2 = hinge2;
    // The test has meaning only if the definition really starts without bodies, so this is
    // asserted before the gear is created.
    ASSERT_EQ(gd.bodyA, nullptr);

    pvJoint* gear = world.CreateJoint(&gd);
    ASSERT_NE(gear, nullptr);
    // Hinge was called with ground first, so the gear takes the second body of each coupled joint,
    // not the ground.
    EXPECT_EQ(gear->GetBodyA(), gear1);
    EXPECT_EQ(gear->GetBodyB(), gear2);
    // The gear must be linked into the bodies it reports itself, ahead of the older hinge because
    // edges go to the head.
    EXPECT_EQ(EdgeJoints(gear1), (std::vector<pvJoint*>{gear, hinge1}));
    EXPECT_EQ(EdgeJoints(gear2), (std::vector<pvJoint*>{gear, hinge2}));
    // Runs the solver once with the gear in place, so links that only look right in the lists are
    // also used.
    world.Step(kTimeStep, 8, 3);
    world.DestroyJoint(gear);
    // Destroying the gear removes its edges and leaves the hinges it coupled: the joint count
    // drops from 3 to 2.
    EXPECT_EQ(EdgeJoints(gear1), (std::vector<pvJoint*>{hinge1}));
    EXPECT_EQ(world.GetJointCount(), 2);
}

// a has two joints and three fixtures, so five notices are expected. It is body A of jab and body
// B of jca, which covers both ends of a joint.
TEST(World, DestroyBodyAnnouncesItsJointsThenItsFixtures) {
    pvWorld world(pvVec2(0.0f, 0.0f));
    RecordingDestructionListener listener(&world);
    world.SetDestructionListener(&listener);

    pvBody* a = MakeBody(&world, pv_dynamicBody, pvVec2(0.0f, 0.0f));
    pvBody* b = MakeBody(&world, pv_dynamicBody, pvVec2(3.0f, 0.0f));
    pvBody* c = MakeBody(&world, pv_dynamicBody, pvVec2(-3.0f, 0.0f));
    pvFixture* f1 = AddBox(a, 0.5f, 0.5f);
    pvFixture* f2 = AddBox(a, 0.25f, 0.25f);
    pvFixture* f3 = AddBox(a, 0.1f, 0.1f);
    // A box on another body, whose proxy must be the single one left at the end.
    AddBox(b, 0.5f, 0.5f);
    pvJoint* jab = Hinge(&world, a, b);
    pvJoint* jca = Hinge(&world, c, a);
    // Does not touch a, so it must survive without being announced.
    pvJoint* jbc = Hinge(&world, b, c);
    ASSERT_EQ(world.GetJointCount(), 3);

    world.DestroyBody(a);

    // Joints newest first, each announced while it still exists; then fixtures newest first.
    ASSERT_EQ(listener.events.size(), 5u);
    EXPECT_EQ(listener.events[0].joint, jca);
    // The count is still 3 because jca has not been removed yet. It is 2 at the next notice, which
    // shows that each joint is removed before the next is announced.
    EXPECT_EQ(listener.events[0].jointCount, 3);
    EXPECT_EQ(listener.events[1].joint, jab);
    EXPECT_EQ(listener.events[1].jointCount, 2);
    EXPECT_EQ(listener.events[2].fixture, f3);
    EXPECT_EQ(listener.events[3].fixture, f2);
    EXPECT_EQ(listener.events[4].fixture, f1);
    // Holds for joints and fixtures alike: a listener may still find the object through the world
    // or its body while it is being told.
    for (const auto& e : listener.events) {
        EXPECT_TRUE(e.stillListed);
    }

    EXPECT_EQ(world.GetJointCount(), 1);
    EXPECT_EQ(world.GetJointList(), jbc);
    // b and c each lost one joint with a and keep only the one between them.
    EXPECT_EQ(EdgeJoints(b), (std::vector<pvJoint*>{jbc}));
    EXPECT_EQ(EdgeJoints(c), (std::vector<pvJoint*>{jbc}));
    EXPECT_EQ(world.GetBodyCount(), 2);
    EXPECT_EQ(world.GetProxyCount(), 1);
    EXPECT_FALSE(BodyListed(&world, a));
}

// A joint from a body to itself put both of its edges into that body's list and constrained
// nothing the body could satisfy; it is refused, and the body's other joints are unaffected.
TEST(World, AJointFromABodyToItselfIsRefused) {
    pvWorld world(pvVec2(0.0f, 0.0f));
    RecordingDestructionListener listener(&world);
    world.SetDestructionListener(&listener);
    pvBody* a = MakeBody(&world, pv_dynamicBody, pvVec2(0.0f, 0.0f));
    pvBody* b = MakeBody(&world, pv_dynamicBody, pvVec2(3.0f, 0.0f));
    EXPECT_EQ(Hinge(&world, a, a), nullptr);
    pvDistanceJointDef distance;
    // The two anchors are distinct points, one unit apart, so the shared body is what makes this
    // definition unacceptable.
    distance.Initialize(b, b, pvVec2(3.0f, 0.0f), pvVec2(4.0f, 0.0f));
    EXPECT_EQ(world.CreateJoint(&distance), nullptr);
    // a is the second body here, and its edge list must hold this one joint, with nothing left
    // over from the refused attempts.
    pvJoint* other = Hinge(&world, b, a);
    ASSERT_EQ(EdgeJoints(a), (std::vector<pvJoint*>{other}));
    EXPECT_EQ(world.GetJointCount(), 1);

    world.DestroyBody(a);
    // a has no fixtures, so one notice means one joint. Leftover edges of a refused self-joint
    // would have added more.
    ASSERT_EQ(listener.events.size(), 1u);
    EXPECT_EQ(listener.events[0].joint, other);
    EXPECT_EQ(world.GetJointCount(), 0);
    EXPECT_EQ(b->GetJointList(), nullptr);
}

// The listener hears only of objects that go because their body goes. What the caller destroys by
// name is not reported back.
TEST(World, ExplicitDestructionsAreNotAnnounced) {
    pvWorld world(pvVec2(0.0f, 0.0f));
    RecordingDestructionListener listener(&world);
    world.SetDestructionListener(&listener);
    pvBody* a = MakeBody(&world, pv_dynamicBody, pvVec2(0.0f, 0.0f));
    pvBody* b = MakeBody(&world, pv_dynamicBody, pvVec2(3.0f, 0.0f));
    pvFixture* f = AddBox(a, 0.5f, 0.5f);
    pvJoint* j = Hinge(&world, a, b);

    world.DestroyJoint(j);
    a->DestroyFixture(f);
    EXPECT_TRUE(listener.events.empty());

    // Without a listener, implicit destructions simply happen.
    Hinge(&world, a, b);
    AddBox(a, 0.5f, 0.5f);
    // Detached but still alive, so its empty event list afterwards proves that the world no longer
    // calls it.
    world.SetDestructionListener(nullptr);
    world.DestroyBody(a);
    EXPECT_TRUE(listener.events.empty());
    EXPECT_EQ(world.GetJointCount(), 0);
    EXPECT_EQ(b->GetJointList(), nullptr);
}

// Uses one kinematic and two dynamic bodies, so waking is not limited to dynamic ones.
TEST(World, ForbiddingSleepWakesEveryBodyAndAllowingItWakesNobody) {
    pvWorld world(pvVec2(0.0f, 0.0f));
    pvBody* bodies[3];
    for (int i = 0; i < 3; ++i) {
        bodies[i] = MakeBody(&world, i == 0 ? pv_kinematicBody : pv_dynamicBody, pvVec2(3.0f * i, 0.0f));
        bodies[i]->SetAwake(false);
    }

    // Sleeping is already allowed in a new world, so this call changes nothing and must leave the
    // bodies asleep.
    world.SetAllowSleeping(true);
    for (pvBody* b : bodies) EXPECT_FALSE(b->IsAwake());

    world.SetAllowSleeping(false);
    EXPECT_FALSE(world.GetAllowSleeping());
    for (pvBody* b : bodies) EXPECT_TRUE(b->IsAwake());

    // A body can still be put to sleep by hand while sleeping is forbidden. The wake-up happens at
    // the switch from allowed to forbidden, not on later calls with the same value.
    for (pvBody* b : bodies) b->SetAwake(false);
    world.SetAllowSleeping(false);  // unchanged: nothing happens
    world.SetAllowSleeping(true);
    for (pvBody* b : bodies) EXPECT_FALSE(b->IsAwake());
}

TEST(World, DeletingAWorldReleasesEverything) {
    // Every build counts the engine's heap blocks; the sanitizer build also checks for leaks
    // and double frees.
    const int32 heapBefore = pvGetAllocationCount();
    // Allocated with new so that the test decides when the destructor runs and can compare the
    // allocation count right after it.
    auto* world = new pvWorld(pvVec2(0.0f, -10.0f));
    pvBody* ground = MakeBody(world, pv_staticBody, pvVec2(0.0f, 0.0f));
    {
        // The fixture keeps its own copy of the chain's vertices.
        pvVec2 vs[3] = {pvVec2(-5, 0), pvVec2(0, 0), pvVec2(5, 0)};
        pvChainShape chain;
        chain.CreateChain(vs, 3);
        // The chain shape and the vs array both end with this block, before the step, so the step
        // uses only what the fixture holds.
        ground->CreateFixture(&chain, 0.0f);
    }
    for (int i = 0; i < 5; ++i) {
        // Boxes of height 1 placed 1.1 apart leave gaps of 0.1. The lowest spans -0.1 to 0.9 and
        // so crosses the chain at y = 0.
        pvBody* b = MakeBody(world, pv_dynamicBody, pvVec2(0.0f, 0.4f + 1.1f * i));
        AddBox(b, 0.5f, 0.5f);
        Hinge(world, ground, b);
    }
    world->Step(kTimeStep, 8, 3);
    // Chunks, the chain's vertices, the tree's and the contact manager's arrays.
    EXPECT_GT(pvGetAllocationCount(), heapBefore + 4);
    // Nothing is destroyed by hand first: bodies, fixtures, joints and contacts must all go with
    // the world for the count to return to its start value.
    delete world;
    EXPECT_EQ(pvGetAllocationCount(), heapBefore);
}

// [SECTION] Inside the step

namespace {

// A box resting in a ground box: the first step's collide pass reports BeginContact.
struct TouchingPair {
    // The ground's top is at 0.5 and the box's bottom at 0.9 - 0.5 = 0.4, an overlap of 0.1. far
    // starts at x = 19.5, well clear of the ground's edge at 5. Tests count on the result: three
    // bodies, three proxies, one joint and, after a step, one contact.
    TouchingPair() : world(pvVec2(0.0f, 0.0f)) {
        ground = MakeBody(&world, pv_staticBody, pvVec2(0.0f, 0.0f));
        AddBox(ground, 5.0f, 0.5f, 0.0f);
        box = MakeBody(&world, pv_dynamicBody, pvVec2(0.0f, 0.9f));
        boxFixture = AddBox(box, 0.5f, 0.5f);
        far = MakeBody(&world, pv_dynamicBody, pvVec2(20.0f, 0.0f));
        AddBox(far, 0.5f, 0.5f);
        // Joins box to far and not to the ground, so it does not suppress the contact between box
        // and ground that the scene exists for.
        joint = Hinge(&world, box, far);
    }

    // Owns the objects the pointers below refer to, so they are valid only as long as the scene
    // itself.
    pvWorld world;
    pvBody* ground;
    pvBody* box;
    pvFixture* boxFixture;
    pvBody* far;
    pvJoint* joint;
};

// Runs an action once, from the first BeginContact, while the world is locked.
class ActionInBeginContact : public pvContactListener {
public:
    ActionInBeginContact(pvWorld* world, std::function<void()> action) : m_world(world), m_action(action) {}

    void BeginContact(pvContact* contact) override {
        PV_NOT_USED(contact);
        // The flag is set before the action runs, so a BeginContact raised by the action itself
        // could not start it a second time.
        if (fired) return;
        fired = true;
        // Read before the action, so it shows the lock as the step set it and not what the action
        // may have done to it.
        lockedDuringAction = m_world->IsLocked();
        m_action();
    }

    bool fired = false;
    bool lockedDuringAction = false;

private:
    pvWorld* m_world;
    std::function<void()> m_action;
};

}  // namespace

// Each case tries one change from BeginContact and then checks, after the step, that the world is
// as it was. Return values are checked inside the action, lasting effects in check.
TEST(World, StructuralChangesAreRefusedFromInsideAListener) {
    struct Case {
        const char* name;
        std::function<void(TouchingPair&)> setup;  // may be empty
        std::function<void(TouchingPair&)> action;
        std::function<void(TouchingPair&)> check;
    };
    // Declared outside the table because one action captures it by reference; it must outlive the
    // loop that runs the cases.
    pvPolygonShape spare;
    spare.SetAsBox(0.2f, 0.2f);
    std::vector<Case> cases = {
        {"CreateBody returns null", nullptr,
         [](TouchingPair& s) {
             pvBodyDef bd;
             EXPECT_EQ(s.world.CreateBody(&bd), nullptr);
         },
         [](TouchingPair& s) { EXPECT_EQ(s.world.GetBodyCount(), 3); }},
        {"DestroyBody does nothing", nullptr, [](TouchingPair& s) { s.world.DestroyBody(s.box); },
         [](TouchingPair& s) {
             EXPECT_EQ(s.world.GetBodyCount(), 3);
             EXPECT_TRUE(BodyListed(&s.world, s.box));
             EXPECT_EQ(s.box->GetFixtureList(), s.boxFixture);
         }},
        {"CreateJoint returns null", nullptr,
         [](TouchingPair& s) {
             pvDistanceJointDef jd;
             jd.Initialize(s.box, s.far, s.box->GetPosition(), s.far->GetPosition());
             EXPECT_EQ(s.world.CreateJoint(&jd), nullptr);
         },
         [](TouchingPair& s) { EXPECT_EQ(s.world.GetJointCount(), 1); }},
        {"DestroyJoint does nothing", nullptr, [](TouchingPair& s) { s.world.DestroyJoint(s.joint); },
         [](TouchingPair& s) {
             EXPECT_EQ(s.world.GetJointCount(), 1);
             EXPECT_EQ(s.box->GetJointList()->joint, s.joint);
         }},
        {"CreateFixture returns null", nullptr,
         [&spare](TouchingPair& s) { EXPECT_EQ(s.box->CreateFixture(&spare, 1.0f), nullptr); },
         [](TouchingPair& s) { EXPECT_EQ(s.box->GetFixtureList()->GetNext(), nullptr); }},
        {"DestroyFixture does nothing", nullptr, [](TouchingPair& s) { s.box->DestroyFixture(s.boxFixture); },
         [](TouchingPair& s) {
             EXPECT_EQ(s.box->GetFixtureList(), s.boxFixture);
             EXPECT_GE(s.world.GetContactCount(), 1);
         }},
        {"SetTransform does nothing", nullptr, [](TouchingPair& s) { s.box->SetTransform(pvVec2(100.0f, 100.0f), 1.0f); },
         [](TouchingPair& s) {
             // The bounds are loose because the solver may move the box a little in this step.
             // They only need to tell a small correction from a jump to 100 and a turn of 1
             // radian.
             EXPECT_LT(s.box->GetPosition().x, 1.0f);
             EXPECT_LT(s.box->GetAngle(), 0.5f);
         }},
        {"SetType does nothing", nullptr, [](TouchingPair& s) { s.box->SetType(pv_staticBody); },
         [](TouchingPair& s) { EXPECT_EQ(s.box->GetType(), pv_dynamicBody); }},
        {"SetMassData does nothing", nullptr,
         [](TouchingPair& s) {
             // A mass of 50 is far from the 1 that the box gets from its fixture, so the check
             // cannot miss a change.
             pvMassData md;
             md.mass = 50.0f;
             md.center.Set(0.0f, 0.0f);
             md.I = 1.0f;
             s.box->SetMassData(&md);
         },
         [](TouchingPair& s) { EXPECT_FLOAT_EQ(s.box->GetMass(), 1.0f); }},
        // Deactivating destroyed the contacts that the collide pass was walking.
        {"SetActive(false) does nothing", nullptr, [](TouchingPair& s) { s.box->SetActive(false); },
         [](TouchingPair& s) {
             // Proxy and contact counts are checked beside the flag, since a partial deactivation
             // could leave the flag set and still remove them.
             EXPECT_TRUE(s.box->IsActive());
             EXPECT_EQ(s.world.GetProxyCount(), 3);
             EXPECT_EQ(s.world.GetContactCount(), 1);
         }},
        {"SetActive(true) on an inactive body does nothing", [](TouchingPair& s) { s.far->SetActive(false); },
         [](TouchingPair& s) { s.far->SetActive(true); },
         [](TouchingPair& s) {
             // far was deactivated in setup, which left only the proxies of ground and box. A
             // third proxy would mean the refused activation had gone through.
             EXPECT_FALSE(s.far->IsActive());
             EXPECT_EQ(s.world.GetProxyCount(), 2);
         }},
    };

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new scene per case, so no case sees the effects of an earlier one.
        TouchingPair scene;
        if (c.setup) c.setup(scene);
        // The lambda holds references to the scene and the case; both live until the end of this
        // loop pass, past the step that calls it.
        ActionInBeginContact listener(&scene.world, [&]() { c.action(scene); });
        scene.world.SetContactListener(&listener);

        scene.world.Step(kTimeStep, 8, 3);

        // Without this, a scene that never made contact would pass most checks without testing
        // anything. Being an ASSERT, it ends the whole test and skips the remaining cases.
        ASSERT_TRUE(listener.fired);
        EXPECT_TRUE(listener.lockedDuringAction);
        EXPECT_FALSE(scene.world.IsLocked());
        c.check(scene);
    }
}

// A step from inside a listener ran in release builds and cleared the locked flag on its way
// out, so the rest of the outer step accepted structural changes from later callbacks.
TEST(World, StepFromInsideAListenerIsRefusedAndTheOuterStepStaysLocked) {
    // Works in two stages within one outer step: BeginContact tries a nested step and notes the
    // lock, then PreSolve tries to create a body to see whether the lock still has effect.
    struct Reentrant : pvContactListener {
        explicit Reentrant(TouchingPair* s) : scene(s) {}
        void BeginContact(pvContact*) override {
            before = scene->box->GetPosition();
            scene->world.Step(kTimeStep, 8, 3);
            after = scene->box->GetPosition();
            lockedAfterNestedStep = scene->world.IsLocked();
        }
        // Comes after BeginContact in the same contact update, still inside the outer step.
        void PreSolve(pvContact*, const pvManifold*) override {
            // Counts each call but tries the creation only on the first, so the recorded result
            // cannot be overwritten.
            if (preSolves++ > 0) return;
            pvBodyDef bd;
            createdInPreSolve = scene->world.CreateBody(&bd);
        }
        TouchingPair* scene;
        pvVec2 before, after;
        bool lockedAfterNestedStep = false;
        int preSolves = 0;
        // Starts as null, the same value a refusal gives, so the result counts only together with
        // the check that PreSolve ran.
        pvBody* createdInPreSolve = nullptr;
    };
    TouchingPair scene;
    Reentrant listener(&scene);
    scene.world.SetContactListener(&listener);

    scene.world.Step(kTimeStep, 8, 3);

    // One contact in one step gives one call. More would mean that the nested step had processed
    // contacts as well.
    ASSERT_EQ(listener.preSolves, 1);
    EXPECT_EQ(listener.after, listener.before) << "the nested step moved nothing";
    EXPECT_TRUE(listener.lockedAfterNestedStep);
    EXPECT_EQ(listener.createdInPreSolve, nullptr);
    EXPECT_EQ(scene.world.GetBodyCount(), 3);
    EXPECT_FALSE(scene.world.IsLocked());
}

TEST(World, SetActiveAfterTheStepDestroysContactsAndReportsEndContact) {
    struct Counter : pvContactListener {
        void BeginContact(pvContact*) override { ++begins; }
        void EndContact(pvContact*) override { ++ends; }
        int begins = 0;
        int ends = 0;
    } counter;
    TouchingPair scene;
    scene.world.SetContactListener(&counter);
    scene.world.Step(kTimeStep, 8, 3);
    ASSERT_EQ(counter.begins, 1);
    ASSERT_EQ(scene.world.GetContactCount(), 1);

    // Outside a step the change takes effect at once: the contact is destroyed and EndContact is
    // called before SetActive returns.
    scene.box->SetActive(false);
    EXPECT_EQ(counter.ends, 1);
    EXPECT_EQ(scene.world.GetContactCount(), 0);
    EXPECT_EQ(scene.box->GetContactList(), nullptr);
    // Contacts go with the proxies, but joints stay linked to an inactive body.
    EXPECT_EQ(scene.box->GetJointList()->joint, scene.joint);

    // Reactivation makes proxies; the contact comes from the next pair search, not at once.
    scene.box->SetActive(true);
    EXPECT_EQ(scene.world.GetContactCount(), 0);
    // Two steps are run before counting, so the check does not depend on where within a step the
    // pair search falls.
    scene.world.Step(kTimeStep, 8, 3);
    scene.world.Step(kTimeStep, 8, 3);
    EXPECT_EQ(scene.world.GetContactCount(), 1);
}

// The box starts with its left edge at 9 and the ground's right edge at 1, so the first step finds
// no pair.
TEST(World, SetTransformMakesContactsBeforeTheNextStep) {
    pvWorld world(pvVec2(0.0f, 0.0f));
    pvBody* ground = MakeBody(&world, pv_staticBody, pvVec2(0.0f, 0.0f));
    AddBox(ground, 1.0f, 1.0f, 0.0f);
    pvBody* box = MakeBody(&world, pv_dynamicBody, pvVec2(10.0f, 0.0f));
    AddBox(box, 1.0f, 1.0f);
    world.Step(kTimeStep, 8, 3);
    ASSERT_EQ(world.GetContactCount(), 0);

    // Now the box spans 0.5 to 2.5 and overlaps the ground by 0.5. The contact is counted without
    // another step, so SetTransform itself has to search for new pairs.
    box->SetTransform(pvVec2(1.5f, 0.0f), 0.0f);
    EXPECT_EQ(world.GetContactCount(), 1);
    EXPECT_EQ(box->GetContactList()->other, ground);
}

TEST(World, SetTypeToStaticStopsTheBodyDropsContactsAndKeepsJoints) {
    TouchingPair scene;
    scene.world.Step(kTimeStep, 8, 3);
    ASSERT_EQ(scene.world.GetContactCount(), 1);
    // Both velocities are made nonzero, so that the zeros expected after the switch to static come
    // from the switch.
    scene.box->SetLinearVelocity(pvVec2(1.0f, 2.0f));
    scene.box->SetAngularVelocity(3.0f);

    scene.box->SetType(pv_staticBody);
    EXPECT_EQ(scene.box->GetType(), pv_staticBody);
    EXPECT_EQ(scene.box->GetLinearVelocity(), pvVec2(0.0f, 0.0f));
    EXPECT_EQ(scene.box->GetAngularVelocity(), 0.0f);
    EXPECT_EQ(scene.box->GetMass(), 0.0f);
    EXPECT_EQ(scene.box->GetInertia(), 0.0f);
    // The contact must be gone from the body and from the world as soon as SetType returns, with
    // no step between.
    EXPECT_EQ(scene.box->GetContactList(), nullptr);
    EXPECT_EQ(scene.world.GetContactCount(), 0);
    EXPECT_EQ(scene.box->GetJointList()->joint, scene.joint);

    // A static box on static ground never gets a contact again.
    scene.world.Step(kTimeStep, 8, 3);
    EXPECT_EQ(scene.world.GetContactCount(), 0);

    // Back to dynamic: the touched proxies are paired again.
    scene.box->SetType(pv_dynamicBody);
    // The mass is worked out again from the fixture, 1 by 1 at density 1, and not left at the
    // static body's zero.
    EXPECT_FLOAT_EQ(scene.box->GetMass(), 1.0f);
    scene.world.Step(kTimeStep, 8, 3);
    EXPECT_EQ(scene.world.GetContactCount(), 1);
}

// The two cases differ only in the flag, so the contact's removal can be traced to it and not to
// adding a joint as such.
TEST(World, JointThatForbidsCollisionRemovesTheContactAtTheNextCollidePass) {
    struct Case {
        const char* name;
        bool collideConnected;
        int32 contactsAfter;
        int ends;
    } cases[] = {
        {"collideConnected false", false, 0, 1},
        {"collideConnected true", true, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        struct Counter : pvContactListener {
            void EndContact(pvContact*) override { ++ends; }
            int ends = 0;
        } counter;
        TouchingPair scene;
        scene.world.SetContactListener(&counter);
        scene.world.Step(kTimeStep, 8, 3);
        ASSERT_EQ(scene.world.GetContactCount(), 1);

        Hinge(&scene.world, scene.ground, scene.box, c.collideConnected);
        // Adding the joint leaves the contact in place in both cases. Whether it goes is decided
        // in the step that follows.
        EXPECT_EQ(scene.world.GetContactCount(), 1);
        scene.world.Step(kTimeStep, 8, 3);
        EXPECT_EQ(scene.world.GetContactCount(), c.contactsAfter);
        // A removed contact must be reported exactly once, and one that stays must not be reported
        // at all.
        EXPECT_EQ(counter.ends, c.ends);
    }
}

TEST(World, ClearForcesDropsAccumulatedForces) {
    struct Case {
        const char* name;
        bool autoClear;
        bool clearByHand;
        // With clearing, the force acts in the first step only and gives 1. When kept, it acts in
        // both steps and gives 1 + 1 = 2.
        float32 expectVelocity;  // after two steps, force applied once
    } cases[] = {
        {"auto clear", true, false, 1.0f},
        {"kept", false, false, 2.0f},
        {"kept, cleared by hand", false, true, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pvWorld world(pvVec2(0.0f, 0.0f));
        world.SetAutoClearForces(c.autoClear);
        pvBody* b = MakeBody(&world, pv_dynamicBody, pvVec2(0.0f, 0.0f));
        // Mass 1 without fixtures: a force of 60 N for 1/60 s adds 1 m/s.
        b->ApplyForce(pvVec2(60.0f, 0.0f), b->GetWorldCenter());
        world.Step(kTimeStep, 8, 3);
        // Called between the two steps: the first has already used the force, and the second must
        // find none.
        if (c.clearByHand) world.ClearForces();
        world.Step(kTimeStep, 8, 3);
        // The tolerance covers the rounding of 60 times 1/60 in single precision, and is far below
        // the difference of 1 between the outcomes.
        EXPECT_NEAR(b->GetLinearVelocity().x, c.expectVelocity, 1e-5f);
    }
}
