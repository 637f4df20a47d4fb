// Determinism and robustness of the whole step: identically built worlds stay
// bit-identical, a recorded checksum pins the results, and a busy scene with every
// kind of shape, body and event runs a thousand steps cleanly.
#include <gtest/gtest.h>

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "dynamics/StepTestScenes.h"
#include "dynamics/joints/pvRevoluteJoint.h"

using namespace steptest;

namespace {

// A pyramid of boxes, a hanging chain of links on hinges, a few circles dropped on both, and a
// bullet fired into the pile halfway through.
void BuildScene(pvWorld* world) {
    pvBody* ground = MakeBody(world, pv_staticBody, pvVec2(0.0f, 0.0f));
    AddEdge(ground, pvVec2(-40.0f, 0.0f), pvVec2(40.0f, 0.0f), Material{0.0f, 0.6f, 0.0f, false});

    // Pyramid, ten rows.
    pvVec2 x(-5.0f, 0.75f);
    for (int i = 0; i < 10; ++i) {
        pvVec2 y = x;
        for (int j = i; j < 10; ++j) {
            pvBody* b = MakeBody(world, pv_dynamicBody, y);
            AddBox(b, 0.5f, 0.5f, Material{5.0f, 0.6f, 0.0f, false});
            y += pvVec2(1.125f, 0.0f);
        }
        x += pvVec2(0.5625f, 1.25f);
    }

    // A chain of twelve links hanging from a static anchor, swinging from the side.
    pvBody* anchor = MakeBody(world, pv_staticBody, pvVec2(15.0f, 14.0f));
    pvBody* prev = anchor;
    for (int i = 0; i < 12; ++i) {
        pvBody* link = MakeBody(world, pv_dynamicBody, pvVec2(15.5f + i, 14.0f));
        AddBox(link, 0.5f, 0.1f, Material{2.0f, 0.3f, 0.0f, false});
        pvRevoluteJointDef jd;
        jd.Initialize(prev, link, pvVec2(15.0f + i, 14.0f));
        world->CreateJoint(&jd);
        prev = link;
    }

    for (int i = 0; i < 6; ++i) {
        pvBody* ball = MakeBody(world, pv_dynamicBody, pvVec2(-3.0f + 1.3f * i, 16.0f + 0.7f * i));
        AddCircle(ball, 0.4f, Material{1.0f, 0.4f, 0.3f, false});
        ball->SetAngularVelocity(0.5f * i - 1.0f);
    }
}

void FireBullet(pvWorld* world, const pvVec2& from = pvVec2(-30.0f, 2.0f)) {
    pvBody* bullet = MakeBody(world, pv_dynamicBody, from);
    AddCircle(bullet, 0.25f, Material{20.0f, 0.2f, 0.05f, false});
    bullet->SetBullet(true);
    bullet->SetLinearVelocity(pvVec2(400.0f, 0.0f));
}

void RunScene(pvWorld* world, int steps) {
    for (int i = 0; i < steps; ++i) {
        if (i == 300) {
            FireBullet(world);
        }
        world->Step(kHz60, 8, 3);
    }
}

}  // namespace

TEST(Determinism, IdenticallyBuiltWorldsStayBitIdentical) {
    pvWorld a(pvVec2(0.0f, -10.0f));
    pvWorld b(pvVec2(0.0f, -10.0f));
    BuildScene(&a);
    BuildScene(&b);

    for (int i = 0; i < 600; ++i) {
        if (i == 300) {
            FireBullet(&a);
            FireBullet(&b);
        }
        a.Step(kHz60, 8, 3);
        b.Step(kHz60, 8, 3);
        ASSERT_EQ(StateChecksum(&a), StateChecksum(&b)) << "diverged at step " << i;
    }

    // Body by body, bit for bit.
    ASSERT_EQ(a.GetBodyCount(), b.GetBodyCount());
    const pvBody* pa = a.GetBodyList();
    const pvBody* pb = b.GetBodyList();
    for (; pa && pb; pa = pa->GetNext(), pb = pb->GetNext()) {
        float32 sa[6] = {pa->GetPosition().x,       pa->GetPosition().y,       pa->GetAngle(),
                         pa->GetLinearVelocity().x, pa->GetLinearVelocity().y, pa->GetAngularVelocity()};
        float32 sb[6] = {pb->GetPosition().x,       pb->GetPosition().y,       pb->GetAngle(),
                         pb->GetLinearVelocity().x, pb->GetLinearVelocity().y, pb->GetAngularVelocity()};
        EXPECT_EQ(0, std::memcmp(sa, sb, sizeof(sa)));
    }
    EXPECT_EQ(a.GetContactCount(), b.GetContactCount());
}

TEST(Determinism, RecordedChecksumAfterSixHundredSteps) {
    pvWorld world(pvVec2(0.0f, -10.0f));
    BuildScene(&world);
    RunScene(&world, 600);

    // Recorded from this build of the engine. Update only together with a note saying why the
    // results had to change (a deliberate change of order or arithmetic in the step).
    const uint64_t kRecorded = 0x934adfb0d9aa8ca1ull;
    uint64_t checksum = StateChecksum(&world);
    EXPECT_EQ(kRecorded, checksum) << "checksum 0x" << std::hex << checksum;
}

namespace {

// Disables contacts of one fixture while the other body moves up through it (a one-way platform),
// and records how many events of each kind arrived.
struct BusyListener : public pvContactListener {
    void BeginContact(pvContact* c) override {
        ++begins;
        Check(c);
    }
    void EndContact(pvContact* c) override {
        ++ends;
        Check(c);
    }
    void PreSolve(pvContact* c, const pvManifold* oldManifold) override {
        ++pres;
        Check(c);
        EXPECT_NE(nullptr, oldManifold);
        pvFixture* other = nullptr;
        if (c->GetFixtureA() == platform) other = c->GetFixtureB();
        if (c->GetFixtureB() == platform) other = c->GetFixtureA();
        if (other && other->GetBody()->GetLinearVelocity().y > 0.0f) {
            c->SetEnabled(false);
        }
    }
    void PostSolve(pvContact* c, const pvContactImpulse* impulse) override {
        ++posts;
        Check(c);
        EXPECT_GE(impulse->count, 1);
        EXPECT_LE(impulse->count, 2);
        for (int32 i = 0; i < impulse->count; ++i) {
            EXPECT_GE(impulse->normalImpulses[i], 0.0f);
            EXPECT_TRUE(std::isfinite(impulse->tangentImpulses[i]));
        }
    }
    void Check(pvContact* c) {
        EXPECT_NE(nullptr, c->GetFixtureA());
        EXPECT_NE(nullptr, c->GetFixtureB());
        EXPECT_LE(c->GetManifold()->pointCount, 2);
    }

    pvFixture* platform = nullptr;
    int begins = 0, ends = 0, pres = 0, posts = 0;
};

}  // namespace

TEST(Determinism, BusySceneRunsAThousandStepsCleanly) {
    pvWorld world(pvVec2(0.0f, -10.0f));
    BusyListener listener;
    world.SetContactListener(&listener);

    // A closed room made of a chain loop, with a sloped edge inside.
    pvBody* room = MakeBody(&world, pv_staticBody, pvVec2(0.0f, 0.0f));
    {
        pvChainShape loop;
        pvVec2 v[] = {pvVec2(-20.0f, 0.0f), pvVec2(20.0f, 0.0f), pvVec2(20.0f, 30.0f), pvVec2(-20.0f, 30.0f)};
        loop.CreateLoop(v, 4);
        AddShape(room, &loop);
        AddEdge(room, pvVec2(-20.0f, 10.0f), pvVec2(-5.0f, 4.0f));
    }

    // A one-way platform and a sensor zone.
    pvBody* shelf = MakeBody(&world, pv_staticBody, pvVec2(8.0f, 6.0f));
    listener.platform = AddBox(shelf, 3.0f, 0.2f);
    pvBody* zone = MakeBody(&world, pv_staticBody, pvVec2(-10.0f, 2.0f));
    AddBox(zone, 3.0f, 2.0f, Material{0.0f, 0.2f, 0.0f, true});

    // A spinning kinematic paddle.
    pvBody* paddle = MakeBody(&world, pv_kinematicBody, pvVec2(0.0f, 12.0f));
    AddBox(paddle, 4.0f, 0.2f);
    paddle->SetAngularVelocity(1.5f);

    // Polygons of 3 to 8 vertices, circles, and compound bodies, in a deterministic scatter.
    std::vector<pvBody*> movers;
    for (int i = 0; i < 60; ++i) {
        float32 px = -17.0f + float32((i * 7) % 34);
        float32 py = 14.0f + float32((i * 5) % 14);
        pvBody* b = MakeBody(&world, pv_dynamicBody, pvVec2(px, py), 0.1f * i);
        int kind = i % 4;
        if (kind == 0) {
            AddCircle(b, 0.3f + 0.05f * (i % 5), Material{1.0f, 0.3f, 0.4f, false});
        } else if (kind == 1) {
            int count = 3 + (i % 6);
            pvVec2 pts[8];
            for (int k = 0; k < count; ++k) {
                float32 a = 2.0f * pv_pi * k / count;
                pts[k] = pvVec2(0.6f * std::cos(a), 0.4f * std::sin(a));
            }
            pvPolygonShape poly;
            poly.Set(pts, count);
            AddShape(b, &poly);
        } else if (kind == 2) {
            AddBox(b, 0.4f, 0.2f);
            AddCircle(b, 0.2f, Material(), pvVec2(0.4f, 0.0f));
        } else {
            AddBox(b, 0.3f, 0.3f, Material{2.0f, 0.8f, 0.0f, false});
            if (i % 8 == 3) {
                b->SetBullet(true);
                b->SetLinearVelocity(pvVec2(60.0f, -20.0f));
            }
        }
        movers.push_back(b);
    }

    // Hinged pairs.
    for (int i = 0; i < 5; ++i) {
        pvBody* a = MakeBody(&world, pv_dynamicBody, pvVec2(-15.0f + 6.0f * i, 25.0f));
        AddBox(a, 0.8f, 0.15f);
        pvBody* c = MakeBody(&world, pv_dynamicBody, pvVec2(-14.0f + 6.0f * i, 25.0f));
        AddCircle(c, 0.3f);
        pvRevoluteJointDef jd;
        jd.Initialize(a, c, pvVec2(-14.2f + 6.0f * i, 25.0f));
        world.CreateJoint(&jd);
    }

    for (int step = 0; step < 1000; ++step) {
        world.SetSubStepping(step >= 400 && step < 500);
        world.SetWarmStarting(step < 600 || step >= 700);
        world.Step(step % 97 == 0 ? 0.0f : kHz60, 8, 3);

        // Structural changes between steps: shoot and remove bodies now and then.
        if (step % 150 == 75) {
            FireBullet(&world, pvVec2(-19.0f, 1.0f + 0.01f * step));
        }
        if (step % 200 == 199 && !movers.empty()) {
            world.DestroyBody(movers.back());
            movers.pop_back();
        }
        if (step == 500) {
            paddle->SetType(pv_dynamicBody);
        }

        ASSERT_EQ(CountContacts(&world), world.GetContactCount()) << "step " << step;
        for (const pvBody* b = world.GetBodyList(); b; b = b->GetNext()) {
            ASSERT_TRUE(std::isfinite(b->GetPosition().x) && std::isfinite(b->GetPosition().y))
                << "step " << step;
            ASSERT_TRUE(std::isfinite(b->GetAngle())) << "step " << step;
        }
    }
    EXPECT_GT(listener.begins, 0);
    EXPECT_GT(listener.ends, 0);
    EXPECT_GT(listener.pres, 0);
    EXPECT_GT(listener.posts, 0);
    // Nothing escaped the room.
    for (pvBody* b : movers) {
        EXPECT_GT(b->GetPosition().y, -1.0f);
    }
}

namespace {

// Bodies the contact solver may treat specially: a static ground and a kinematic platform whose
// coordinates and velocities are negative zeros, circles centred on their body origin (one at
// x = 0 exactly, one starting at x = -0), a circle off its body origin, and boxes on the platform.
void BuildZeroScene(pvWorld* world) {
    pvBody* ground = MakeBody(world, pv_staticBody, pvVec2(-0.0f, -0.0f), -0.0f);
    AddEdge(ground, pvVec2(-20.0f, 0.0f), pvVec2(20.0f, 0.0f), Material{0.0f, 0.5f, 0.0f, false});
    AddEdge(ground, pvVec2(-20.0f, 0.0f), pvVec2(-20.0f, 10.0f), Material{0.0f, 0.5f, 0.0f, false});

    pvBody* platform = MakeBody(world, pv_kinematicBody, pvVec2(-0.0f, 3.0f), -0.0f);
    AddBox(platform, 3.0f, 0.25f, Material{1.0f, 0.6f, 0.0f, false});
    platform->SetLinearVelocity(pvVec2(-0.0f, -0.0f));
    platform->SetAngularVelocity(-0.0f);

    for (int i = 0; i < 4; ++i) {
        pvBody* box = MakeBody(world, pv_dynamicBody, pvVec2(-1.5f + 1.0f * i, 3.75f + 0.1f * i));
        AddBox(box, 0.45f, 0.45f, Material{2.0f, 0.6f, 0.0f, false});
    }

    const pvVec2 starts[] = {pvVec2(0.0f, 0.5f), pvVec2(-0.0f, 1.5f), pvVec2(-4.0f, 0.6f), pvVec2(-4.3f, 2.0f),
                             pvVec2(5.0f, 0.4f), pvVec2(5.1f, 1.4f)};
    for (int i = 0; i < 6; ++i) {
        pvBody* ball = MakeBody(world, pv_dynamicBody, starts[i]);
        AddCircle(ball, 0.4f, Material{1.0f, 0.4f, 0.0f, false});
        ball->SetAngularVelocity(1.0f - 0.4f * i);
        ball->SetLinearVelocity(pvVec2(i % 2 == 0 ? -0.0f : -2.0f, -0.0f));
    }

    // A circle whose centre of mass is off the body origin: its rotation moves the contact point.
    pvBody* offset = MakeBody(world, pv_dynamicBody, pvVec2(8.0f, 1.0f), 0.3f);
    AddCircle(offset, 0.5f, Material{1.0f, 0.4f, 0.0f, false}, pvVec2(0.25f, 0.0f));
    offset->SetAngularVelocity(3.0f);
}

}  // namespace

TEST(Determinism, RecordedChecksumWithSignedZerosAndCentredCircles) {
    pvWorld world(pvVec2(0.0f, -10.0f));
    BuildZeroScene(&world);
    for (int i = 0; i < 400; ++i) {
        world.Step(kHz60, 8, 3);
    }

    // Recorded with the contact solver solving in plain island order and evaluating every
    // rotation; its solving order and rotation shortcuts must keep these bits.
    const uint64_t kRecorded = 0x0e7c4fef8afca988ull;
    uint64_t checksum = StateChecksum(&world);
    EXPECT_EQ(kRecorded, checksum) << "checksum 0x" << std::hex << checksum;
}
