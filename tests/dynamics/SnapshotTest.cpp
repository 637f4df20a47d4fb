// Snapshots of a running world: a world restored from one, from memory or from a file,
// continues bit for bit as the original does; the user-data hook carries tags both ways; and
// truncated, corrupted, foreign and other-version snapshots are refused with a reason.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "dynamics/SnapshotSupport.h"
#include "dynamics/StepTestScenes.h"
#include "pivex.h"

using namespace steptest;
using snapshottest::SnapshotBytes;

namespace {

std::unique_ptr<pvWorld> RestoreBytes(const std::vector<uint8_t>& bytes, std::string* message = nullptr,
                                      pvSnapshotTags* tags = nullptr) {
    pvSnapshotError error;
    pvWorld* world = pvSnapshot::RestoreFrom(bytes.data(), static_cast<int32>(bytes.size()), tags, &error);
    if (message != nullptr) *message = error.message;
    return std::unique_ptr<pvWorld>(world);
}

pvBody* BodyAt(pvWorld* world, int index) {
    pvBody* b = world->GetBodyList();
    for (int i = 0; i < index && b != nullptr; ++i) b = b->GetNext();
    return b;
}

std::string TempPath(const char* name) {
    return std::string(::testing::TempDir()) + "pivex_snapshot_" + name + ".bin";
}

// A world and what happens to it frame by frame; the same happens to a restored copy.
struct Scenario {
    const char* name;
    void (*build)(pvWorld* world);
    void (*frame)(pvWorld* world, int frame);  ///< before the step of that frame
    int snapshotFrame;                          ///< frames stepped before the snapshot
    int framesAfter;
    bool (*atSnapshot)(pvWorld* world);  ///< what must hold when the snapshot is taken
};

void StepFrame(const Scenario& s, pvWorld* world, int frame) {
    s.frame(world, frame);
    world->Step(frame % 37 == 36 ? 0.0f : kHz60, 8, 3);
}

// Every shape kind, every joint kind, a bullet, a sensor, a kinematic body, an inactive body and
// a filtered pair.
void BuildEveryKind(pvWorld* world) {
    pvBody* ground = MakeGroundBox(world, 30.0f, Material{0.0f, 0.6f, 0.0f, false});
    AddEdge(ground, pvVec2(-30.0f, 0.0f), pvVec2(-30.0f, 12.0f));
    {
        pvChainShape loop;
        pvVec2 v[] = {pvVec2(20.0f, 0.0f), pvVec2(28.0f, 0.0f), pvVec2(28.0f, 6.0f), pvVec2(20.0f, 3.0f)};
        loop.CreateLoop(v, 4);
        AddShape(ground, &loop);
        AddChain(ground, {pvVec2(-28.0f, 4.0f), pvVec2(-24.0f, 2.0f), pvVec2(-20.0f, 2.5f)});
    }

    // A pile that falls asleep, of boxes, circles and triangles.
    for (int i = 0; i < 12; ++i) {
        pvBody* b = MakeBody(world, pv_dynamicBody, pvVec2(-12.0f + 0.3f * (i % 3), 0.6f + 1.1f * i), 0.05f * i);
        if (i % 3 == 0) {
            AddBox(b, 0.5f, 0.5f, Material{1.0f, 0.6f, 0.0f, false});
        } else if (i % 3 == 1) {
            AddCircle(b, 0.5f, Material{1.0f, 0.6f, 0.1f, false});
        } else {
            pvPolygonShape tri;
            pvVec2 p[] = {pvVec2(-0.6f, -0.4f), pvVec2(0.6f, -0.4f), pvVec2(0.0f, 0.6f)};
            tri.Set(p, 3);
            AddShape(b, &tri);
        }
    }

    pvBody* anchor = MakeBody(world, pv_staticBody, pvVec2(0.0f, 15.0f));
    auto dyn = [world](const pvVec2& p) {
        pvBody* b = MakeBody(world, pv_dynamicBody, p);
        AddBox(b, 0.4f, 0.2f);
        return b;
    };

    pvRevoluteJointDef rj;
    pvBody* arm = dyn(pvVec2(1.0f, 15.0f));
    rj.Initialize(anchor, arm, pvVec2(0.0f, 15.0f));
    rj.enableLimit = true;
    rj.lowerAngle = -0.5f;
    rj.upperAngle = 0.7f;
    rj.enableMotor = true;
    rj.maxMotorTorque = 20.0f;
    rj.motorSpeed = 1.0f;
    pvJoint* revolute = world->CreateJoint(&rj);

    pvPrismaticJointDef pj;
    pvBody* slider = dyn(pvVec2(4.0f, 15.0f));
    pj.Initialize(anchor, slider, pvVec2(4.0f, 15.0f), pvVec2(1.0f, 0.3f));
    pj.enableLimit = true;
    pj.lowerTranslation = -1.0f;
    pj.upperTranslation = 2.0f;
    pj.enableMotor = true;
    pj.maxMotorForce = 30.0f;
    pj.motorSpeed = -0.5f;
    pvJoint* prismatic = world->CreateJoint(&pj);

    pvGearJointDef gj;
    gj.bodyA = arm;
    gj.bodyB = slider;
    gj.joint1 = revolute;
    gj.joint2 = prismatic;
    gj.ratio = 0.5f;
    world->CreateJoint(&gj);

    pvDistanceJointDef dj;
    pvBody* hanging = dyn(pvVec2(7.0f, 12.0f));
    dj.Initialize(anchor, hanging, pvVec2(7.0f, 15.0f), pvVec2(7.0f, 12.0f));
    dj.frequencyHz = 2.0f;
    dj.dampingRatio = 0.3f;
    world->CreateJoint(&dj);

    pvPulleyJointDef pu;
    pvBody* left = dyn(pvVec2(10.0f, 10.0f));
    pvBody* right = dyn(pvVec2(13.0f, 11.0f));
    pu.Initialize(left, right, pvVec2(10.0f, 14.0f), pvVec2(13.0f, 14.0f), pvVec2(10.0f, 10.0f),
                  pvVec2(13.0f, 11.0f), 1.5f);
    world->CreateJoint(&pu);

    pvMouseJointDef mj;
    pvBody* dragged = dyn(pvVec2(-5.0f, 8.0f));
    mj.bodyA = ground;
    mj.bodyB = dragged;
    mj.target = pvVec2(-4.0f, 9.0f);
    mj.maxForce = 200.0f;
    world->CreateJoint(&mj);

    pvWheelJointDef wj;
    pvBody* chassis = dyn(pvVec2(-8.0f, 3.0f));
    pvBody* wheel = MakeBody(world, pv_dynamicBody, pvVec2(-8.0f, 2.2f));
    AddCircle(wheel, 0.4f);
    wj.Initialize(chassis, wheel, pvVec2(-8.0f, 2.2f), pvVec2(0.0f, 1.0f));
    wj.enableMotor = true;
    wj.maxMotorTorque = 10.0f;
    wj.motorSpeed = -2.0f;
    wj.frequencyHz = 4.0f;
    wj.dampingRatio = 0.7f;
    world->CreateJoint(&wj);

    pvWeldJointDef wd;
    pvBody* welded = dyn(pvVec2(-8.8f, 3.0f));
    wd.Initialize(chassis, welded, pvVec2(-8.4f, 3.0f));
    wd.frequencyHz = 5.0f;
    world->CreateJoint(&wd);

    pvFrictionJointDef fj;
    pvBody* dragging = dyn(pvVec2(15.0f, 0.3f));
    fj.Initialize(ground, dragging, pvVec2(15.0f, 0.3f));
    fj.maxForce = 5.0f;
    fj.maxTorque = 1.0f;
    world->CreateJoint(&fj);
    dragging->SetLinearVelocity(pvVec2(3.0f, 0.0f));

    pvRopeJointDef ro;
    pvBody* swinging = dyn(pvVec2(-2.0f, 13.0f));
    ro.bodyA = anchor;
    ro.bodyB = swinging;
    ro.localAnchorA = pvVec2(-1.0f, 0.0f);
    ro.maxLength = 2.5f;
    ro.collideConnected = true;
    world->CreateJoint(&ro);
    swinging->SetLinearVelocity(pvVec2(4.0f, 0.0f));

    // A kinematic paddle, a sensor zone, an inactive body and a pair kept apart by its filter.
    pvBody* paddle = MakeBody(world, pv_kinematicBody, pvVec2(24.0f, 8.0f));
    AddBox(paddle, 2.0f, 0.2f);
    paddle->SetAngularVelocity(1.0f);
    pvBody* zone = MakeBody(world, pv_staticBody, pvVec2(-12.0f, 3.0f));
    AddBox(zone, 2.0f, 2.0f, Material{0.0f, 0.2f, 0.0f, true});
    pvBody* parked = MakeBody(world, pv_dynamicBody, pvVec2(5.0f, 5.0f));
    AddBox(parked, 0.5f, 0.5f);
    parked->SetActive(false);
    for (int i = 0; i < 2; ++i) {
        pvBody* b = MakeBody(world, pv_dynamicBody, pvVec2(18.0f, 1.0f + 1.2f * i));
        pvFixture* f = AddBox(b, 0.5f, 0.5f);
        pvFilter filter;
        filter.groupIndex = -3;
        f->SetFilterData(filter);
    }

    // A bullet fired at the pile.
    pvBody* bullet = MakeBody(world, pv_dynamicBody, pvVec2(-29.0f, 1.0f));
    AddCircle(bullet, 0.2f, Material{5.0f, 0.2f, 0.0f, false});
    bullet->SetBullet(true);
    bullet->SetLinearVelocity(pvVec2(200.0f, 0.0f));
}

void EveryKindFrame(pvWorld* world, int frame) {
    // Changes between steps, made to both worlds alike: a body shot in, a push, a switch.
    if (frame == 120) {
        pvBody* b = MakeBody(world, pv_dynamicBody, pvVec2(-25.0f, 6.0f));
        AddCircle(b, 0.3f, Material{3.0f, 0.3f, 0.2f, false});
        b->SetBullet(true);
        b->SetLinearVelocity(pvVec2(90.0f, -20.0f));
    }
    if (frame == 160) {
        BodyAt(world, 5)->ApplyLinearImpulse(pvVec2(2.0f, 5.0f), BodyAt(world, 5)->GetWorldCenter());
    }
    world->SetWarmStarting(frame < 200 || frame >= 230);
}

// A resting pile that falls asleep; two movers reach two walls in the step of the snapshot, and
// with sub-stepping only one impact is handled in it: the pass is left unfinished.
struct MidPass {
    static void Build(pvWorld* world) {
        world->SetSubStepping(true);
        MakeGroundBox(world, 20.0f);
        for (int i = 0; i < 6; ++i) {
            pvBody* b = MakeBody(world, pv_dynamicBody, pvVec2(-10.0f, 0.5f + 1.0f * i));
            AddBox(b, 0.5f, 0.5f);
        }
        for (float32 y : {5.0f, 20.0f}) {
            pvBody* wall = MakeBody(world, pv_staticBody, pvVec2(0.0f, y));
            AddEdge(wall, pvVec2(0.0f, -2.0f), pvVec2(0.0f, 2.0f));
        }
    }
    static void Frame(pvWorld* world, int frame) {
        if (frame == 99) {
            for (float32 y : {5.0f, 20.0f}) {
                pvBody* mover = MakeBody(world, pv_dynamicBody, pvVec2(y == 5.0f ? -1.0f : -1.5f, y));
                AddCircle(mover, 0.25f);
                mover->SetGravityScale(0.0f);
                mover->SetLinearVelocity(pvVec2(120.0f, 0.0f));
            }
        }
        if (frame == 150) {
            // Into the sleeping pile.
            pvBody* b = MakeBody(world, pv_dynamicBody, pvVec2(-16.0f, 2.0f));
            AddCircle(b, 0.3f);
            b->SetLinearVelocity(pvVec2(30.0f, 0.0f));
        }
    }
    static bool Unfinished(pvWorld* world) {
        // The two newest bodies are the movers; the island pass put both past their walls and the
        // continuous pass brought one of them back.
        int past = 0;
        for (int i = 0; i < 2; ++i) past += BodyAt(world, i)->GetPosition().x > 0.0f ? 1 : 0;
        int asleep = 0;
        for (pvBody* b = world->GetBodyList(); b; b = b->GetNext()) {
            asleep += (b->GetType() == pv_dynamicBody && !b->IsAwake()) ? 1 : 0;
        }
        return past == 1 && asleep == 6;
    }
};

bool SomeBodiesSleep(pvWorld* world) {
    for (pvBody* b = world->GetBodyList(); b; b = b->GetNext()) {
        if (b->GetType() == pv_dynamicBody && !b->IsAwake()) return true;
    }
    return false;
}

bool Anything(pvWorld*) { return true; }

// The coloured solver gives results of its own, so a restored world must go on in that order.
void BuildEveryKindColored(pvWorld* world) {
    BuildEveryKind(world);
    world->SetSolverOrder(pv_coloredOrder);
}

const Scenario kScenarios[] = {
    {"every shape and joint kind", BuildEveryKind, EveryKindFrame, 100, 200, Anything},
    {"every kind in the coloured solver's order", BuildEveryKindColored, EveryKindFrame, 100, 200, Anything},
    {"every kind, sleeping bodies at the snapshot", BuildEveryKind, EveryKindFrame, 260, 200, SomeBodiesSleep},
    {"unfinished sub-stepped pass and a sleeping pile", MidPass::Build, MidPass::Frame, 100, 200,
     MidPass::Unfinished},
};

// scripts/update-snapshot-corpus.sh collects the fuzz target's seeds through this variable: each
// snapshot once whole (first byte odd) and once as a payload to be sealed (first byte even).
void WriteSeeds(const pvWorld* world, std::ptrdiff_t number) {
    const char* dir = std::getenv("PIVEX_WRITE_SNAPSHOT_CORPUS");
    if (dir == nullptr) return;
    std::vector<uint8_t> bytes = SnapshotBytes(world);
    for (int form = 0; form < 2; ++form) {
        std::string path = std::string(dir) + "/world" + std::to_string(number) + (form ? "_whole" : "_payload");
        FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_NE(nullptr, f) << path;
        std::fputc(form, f);
        const size_t skip = form ? 0 : 32;
        std::fwrite(bytes.data() + skip, 1, bytes.size() - skip, f);
        std::fclose(f);
    }
}

}  // namespace

TEST(Snapshot, RestoredWorldsContinueBitForBit) {
    for (const Scenario& s : kScenarios) {
        SCOPED_TRACE(s.name);
        pvWorld original(pvVec2(0.0f, -10.0f));
        s.build(&original);
        for (int frame = 0; frame < s.snapshotFrame; ++frame) StepFrame(s, &original, frame);
        ASSERT_TRUE(s.atSnapshot(&original));
        WriteSeeds(&original, &s - kScenarios);
        snapshottest::ExpectRestoredCopiesContinueAlike(&original, "scenario", s.snapshotFrame, s.framesAfter,
                                                        [&s](pvWorld* w, int frame) { StepFrame(s, w, frame); });
    }
}

namespace {

// A small world with a contact, a joint and a sleeping body: every section has records.
std::vector<uint8_t> SmallSnapshot() {
    pvWorld world(pvVec2(0.0f, -10.0f));
    pvBody* ground = MakeGroundBox(&world, 5.0f);
    pvBody* box = MakeBody(&world, pv_dynamicBody, pvVec2(0.0f, 0.5f));
    AddBox(box, 0.5f, 0.5f);
    pvBody* ball = MakeBody(&world, pv_dynamicBody, pvVec2(2.0f, 3.0f));
    AddCircle(ball, 0.5f);
    pvRevoluteJointDef jd;
    jd.Initialize(ground, ball, pvVec2(2.0f, 4.0f));
    world.CreateJoint(&jd);
    for (int i = 0; i < 10; ++i) world.Step(kHz60, 8, 3);
    return SnapshotBytes(&world);
}

uint64_t Fnv1a(uint64_t h, const uint8_t* p, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        h ^= p[i];
        h *= 1099511628211ull;
    }
    return h;
}

void PutU32(std::vector<uint8_t>* b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) (*b)[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

void PutU64(std::vector<uint8_t>* b, size_t at, uint64_t v) {
    for (int i = 0; i < 8; ++i) (*b)[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// Makes the header's size and checksum fit the bytes again, as a snapshot crafted on purpose
// would: then only the checks of the content stand between it and a world.
void Reseal(std::vector<uint8_t>* b) {
    PutU64(b, 16, b->size() - 32);
    uint64_t h = Fnv1a(14695981039346656037ull, b->data(), 24);
    PutU64(b, 24, Fnv1a(h, b->data() + 32, b->size() - 32));
}

// Offsets in the payload (after the 32-byte header) of the first records.
const size_t kPayload = 32;
const size_t kAllowSleepAt = kPayload + 12;           // after gravity and world flags
const size_t kSolverOrderAt = kAllowSleepAt + 4;      // after the four switches
const size_t kBodyCountAt = kPayload + 35 + 4;        // after the world record and the section mark
const size_t kFirstBodyTypeAt = kPayload + 35 + 12;   // after the mark, body and fixture counts

}  // namespace

TEST(Snapshot, BrokenForeignAndOtherVersionInputIsRefusedWithItsReason) {
    const std::vector<uint8_t> good = SmallSnapshot();
    ASSERT_NE(nullptr, RestoreBytes(good));

    struct Case {
        const char* name;
        std::vector<uint8_t> (*make)(std::vector<uint8_t> bytes);
        const char* message;
    } cases[] = {
        {"nothing", [](std::vector<uint8_t>) { return std::vector<uint8_t>(); }, "snapshot: empty"},
        {"a scene document", [](std::vector<uint8_t>) { std::string s = "{\"gravity\":{}}"; return std::vector<uint8_t>(s.begin(), s.end()); },
         "snapshot: not a Pivex world snapshot"},
        {"the first three bytes", [](std::vector<uint8_t> b) { b.resize(3); return b; }, "snapshot: truncated (3 bytes"},
        {"half the header", [](std::vector<uint8_t> b) { b.resize(20); return b; }, "snapshot: truncated (20 bytes"},
        {"the last byte missing", [](std::vector<uint8_t> b) { b.pop_back(); return b; }, "snapshot: truncated ("},
        {"a byte too many", [](std::vector<uint8_t> b) { b.push_back(0); return b; }, "snapshot: 1 unexpected bytes after the end"},
        {"format version 2", [](std::vector<uint8_t> b) { PutU32(&b, 8, 2); return b; },
         "snapshot: format version 2 is not supported (this engine reads version 1)"},
        {"one bit flipped in the payload", [](std::vector<uint8_t> b) { b[b.size() / 2] ^= 0x10; return b; },
         "snapshot: corrupted (checksum mismatch)"},
        {"one bit flipped in the engine version", [](std::vector<uint8_t> b) { b[13] ^= 0x01; return b; },
         "snapshot: corrupted (checksum mismatch)"},
        {"a flag byte that is neither 0 nor 1", [](std::vector<uint8_t> b) { b[kAllowSleepAt] = 2; Reseal(&b); return b; },
         "snapshot: invalid content (a flag that is neither 0 nor 1)"},
        {"an unknown solver order", [](std::vector<uint8_t> b) { b[kSolverOrderAt] = 2; Reseal(&b); return b; },
         "snapshot: invalid content (unknown solver order)"},
        {"more bodies than the bytes can hold", [](std::vector<uint8_t> b) { PutU32(&b, kBodyCountAt, 1000000); Reseal(&b); return b; },
         "snapshot: invalid content (more bodies than the snapshot holds)"},
        {"an unknown body type", [](std::vector<uint8_t> b) { b[kFirstBodyTypeAt] = 7; Reseal(&b); return b; },
         "snapshot: invalid content (an unknown body type)"},
        {"the end mark cut off", [](std::vector<uint8_t> b) { b.resize(b.size() - 4); Reseal(&b); return b; },
         "snapshot: invalid content (the data ends inside a record)"},
        {"the end mark changed", [](std::vector<uint8_t> b) { b.back() = 'X'; Reseal(&b); return b; },
         "snapshot: invalid content (no end mark after the contacts)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string message;
        EXPECT_EQ(nullptr, RestoreBytes(c.make(good), &message));
        EXPECT_EQ(0u, message.find(c.message)) << message;
    }
}

// Every shorter prefix and every single-bit change is caught (no crash, no world, a reason);
// the sanitizer build checks that nothing is left behind.
TEST(Snapshot, EveryTruncationAndEveryFlippedBitIsRefused) {
    const std::vector<uint8_t> good = SmallSnapshot();
    for (size_t n = 0; n < good.size(); ++n) {
        std::vector<uint8_t> cut(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(n));
        std::string message;
        ASSERT_EQ(nullptr, RestoreBytes(cut, &message)) << n << " bytes";
        ASSERT_FALSE(message.empty());
    }
    for (size_t i = 0; i < good.size(); ++i) {
        std::vector<uint8_t> flipped = good;
        flipped[i] ^= static_cast<uint8_t>(1u << (i % 8));
        std::string message;
        ASSERT_EQ(nullptr, RestoreBytes(flipped, &message)) << "bit " << i % 8 << " of byte " << i;
        ASSERT_FALSE(message.empty());
    }
}

// Resealed after the change, so that the content checks alone must refuse or accept: any
// outcome but a crash or a leak is fine, and an accepted world saves to bytes that restore to it.
TEST(Snapshot, ResealedChangesOfEveryByteNeverCrash) {
    const std::vector<uint8_t> good = SmallSnapshot();
    int refused = 0;
    for (size_t i = kPayload; i < good.size(); ++i) {
        for (uint8_t value : {uint8_t(0x00), uint8_t(0xff), uint8_t(good[i] + 1)}) {
            std::vector<uint8_t> changed = good;
            changed[i] = value;
            Reseal(&changed);
            std::string message;
            std::unique_ptr<pvWorld> world = RestoreBytes(changed, &message);
            if (world == nullptr) {
                ++refused;
                ASSERT_EQ(0u, message.find("snapshot: invalid content (")) << message;
                continue;
            }
            std::vector<uint8_t> saved = SnapshotBytes(world.get());
            std::unique_ptr<pvWorld> again = RestoreBytes(saved, &message);
            ASSERT_NE(nullptr, again) << message;
            ASSERT_TRUE(saved == SnapshotBytes(again.get()));
        }
    }
    EXPECT_GT(refused, 0);
}

TEST(Snapshot, TagsCarryUserDataThroughASnapshot) {
    // Tags are the index of the object in the program's own tables.
    struct Tables : public pvSnapshotTags {
        std::vector<const void*> saved;
        std::vector<pvBody*> bodies;
        std::vector<pvFixture*> fixtures;
        std::vector<pvJoint*> joints;
        std::uint64_t BodyTag(const pvBody* body) override { return 100 + Index(body->GetUserData()); }
        std::uint64_t FixtureTag(const pvFixture* f) override { return 200 + Index(f->GetUserData()); }
        std::uint64_t JointTag(const pvJoint* j) override { return 300 + Index(j->GetUserData()); }
        void* RestoreBody(pvBody* body, std::uint64_t tag) override {
            bodies.push_back(body);
            return const_cast<void*>(saved[tag - 100]);
        }
        void* RestoreFixture(pvFixture* f, std::uint64_t tag) override {
            fixtures.push_back(f);
            return const_cast<void*>(saved[tag - 200]);
        }
        void* RestoreJoint(pvJoint* j, std::uint64_t tag) override {
            joints.push_back(j);
            return const_cast<void*>(saved[tag - 300]);
        }
        std::uint64_t Index(const void* p) {
            saved.push_back(p);
            return saved.size() - 1;
        }
    };

    int names[5] = {0, 1, 2, 3, 4};
    pvWorld world(pvVec2(0.0f, -10.0f));
    pvBody* a = MakeBody(&world, pv_staticBody, pvVec2(0.0f, 0.0f));
    pvBody* b = MakeBody(&world, pv_dynamicBody, pvVec2(1.0f, 0.0f));
    a->SetUserData(&names[0]);
    b->SetUserData(&names[1]);
    AddBox(b, 0.5f, 0.5f)->SetUserData(&names[2]);
    AddCircle(b, 0.2f)->SetUserData(&names[3]);
    pvRevoluteJointDef jd;
    jd.Initialize(a, b, pvVec2(0.5f, 0.0f));
    jd.userData = &names[4];
    world.CreateJoint(&jd);

    Tables tables;
    std::vector<uint8_t> bytes = SnapshotBytes(&world, &tables);
    std::unique_ptr<pvWorld> copy = RestoreBytes(bytes, nullptr, &tables);
    ASSERT_NE(nullptr, copy);

    // Oldest first, each fixture after its body, joints last; each object gets its data back.
    ASSERT_EQ(2u, tables.bodies.size());
    EXPECT_EQ(&names[0], tables.bodies[0]->GetUserData());
    EXPECT_EQ(&names[1], tables.bodies[1]->GetUserData());
    ASSERT_EQ(2u, tables.fixtures.size());
    EXPECT_EQ(&names[2], tables.fixtures[0]->GetUserData());
    EXPECT_EQ(&names[3], tables.fixtures[1]->GetUserData());
    EXPECT_EQ(tables.bodies[1], tables.fixtures[0]->GetBody());
    ASSERT_EQ(1u, tables.joints.size());
    EXPECT_EQ(&names[4], tables.joints[0]->GetUserData());
    EXPECT_EQ(copy->GetJointList(), tables.joints[0]);

    // Without the hook, user data comes back null.
    std::unique_ptr<pvWorld> bare = RestoreBytes(bytes);
    ASSERT_NE(nullptr, bare);
    for (pvBody* body = bare->GetBodyList(); body; body = body->GetNext()) {
        EXPECT_EQ(nullptr, body->GetUserData());
        for (pvFixture* f = body->GetFixtureList(); f; f = f->GetNext()) EXPECT_EQ(nullptr, f->GetUserData());
    }
    EXPECT_EQ(nullptr, bare->GetJointList()->GetUserData());
}

TEST(Snapshot, SavingInsideAStepIsRefused) {
    struct Saver : public pvContactListener {
        const pvWorld* world = nullptr;
        bool tried = false;
        bool saved = true;
        std::string message;
        void BeginContact(pvContact*) override {
            pvSnapshot snapshot;
            pvSnapshotError error;
            tried = true;
            saved = snapshot.Save(world, nullptr, &error);
            message = error.message;
            EXPECT_EQ(0, snapshot.GetSize());
        }
    } saver;
    pvWorld world(pvVec2(0.0f, -10.0f));
    saver.world = &world;
    world.SetContactListener(&saver);
    MakeGroundBox(&world, 5.0f);
    AddBox(MakeBody(&world, pv_dynamicBody, pvVec2(0.0f, 0.6f)), 0.5f, 0.5f);
    for (int i = 0; i < 30 && !saver.tried; ++i) world.Step(kHz60, 8, 3);
    ASSERT_TRUE(saver.tried);
    EXPECT_FALSE(saver.saved);
    EXPECT_EQ("snapshot: the world is inside a step; save it after Step returns", saver.message);
}

TEST(Snapshot, FileProblemsAreReported) {
    pvSnapshot snapshot;
    pvSnapshotError error;
    const std::string missing = TempPath("missing");
    std::remove(missing.c_str());
    EXPECT_FALSE(snapshot.ReadFile(missing.c_str(), &error));
    EXPECT_EQ("snapshot: cannot open \"" + missing + "\" for reading", std::string(error.message));
    EXPECT_FALSE(snapshot.WriteFile(missing.c_str(), &error));
    EXPECT_STREQ("snapshot: nothing to write", error.message);

    const std::vector<uint8_t> bytes = SmallSnapshot();
    snapshot.SetData(bytes.data(), static_cast<int32>(bytes.size()));
    const std::string intoDirectory = std::string(::testing::TempDir()) + "no-such-dir/x/snapshot.bin";
    EXPECT_FALSE(snapshot.WriteFile(intoDirectory.c_str(), &error));
    EXPECT_EQ("snapshot: cannot open \"" + intoDirectory + "\" for writing", std::string(error.message));

    // A file that is no snapshot is read, and refused by the restore.
    const std::string text = TempPath("text");
    FILE* f = std::fopen(text.c_str(), "wb");
    ASSERT_NE(nullptr, f);
    std::fputs("not a snapshot\n", f);
    std::fclose(f);
    ASSERT_TRUE(snapshot.ReadFile(text.c_str(), &error)) << error.message;
    EXPECT_EQ(nullptr, snapshot.Restore(nullptr, &error));
    EXPECT_STREQ("snapshot: not a Pivex world snapshot", error.message);
    std::remove(text.c_str());
}

// The world's switches come back; what cannot be saved (listeners, draw) does not.
TEST(Snapshot, SwitchesComeBackAndListenersDoNot) {
    pvWorld world(pvVec2(1.0f, -3.0f));
    steptest::EventLog log;
    world.SetContactListener(&log);
    world.SetContactFilter(nullptr);
    world.SetAllowSleeping(false);
    world.SetWarmStarting(false);
    world.SetContinuousPhysics(false);
    world.SetSubStepping(true);
    world.SetAutoClearForces(false);
    world.SetSolverOrder(pv_coloredOrder);
    std::unique_ptr<pvWorld> copy = RestoreBytes(SnapshotBytes(&world));
    ASSERT_NE(nullptr, copy);
    EXPECT_EQ(pvVec2(1.0f, -3.0f), copy->GetGravity());
    EXPECT_FALSE(copy->GetAllowSleeping());
    EXPECT_FALSE(copy->GetWarmStarting());
    EXPECT_FALSE(copy->GetContinuousPhysics());
    EXPECT_TRUE(copy->GetSubStepping());
    EXPECT_FALSE(copy->GetAutoClearForces());
    EXPECT_EQ(pv_coloredOrder, copy->GetSolverOrder());
    EXPECT_EQ(nullptr, copy->GetContactManager().m_contactFilter);
    EXPECT_EQ(&pv_defaultListener, copy->GetContactManager().m_contactListener);

    std::unique_ptr<pvWorld> filtered = RestoreBytes(SnapshotBytes(copy.get()));
    pvWorld plain(pvVec2(0.0f, 0.0f));
    std::unique_ptr<pvWorld> plainCopy = RestoreBytes(SnapshotBytes(&plain));
    EXPECT_EQ(&pv_defaultFilter, plainCopy->GetContactManager().m_contactFilter);
}
