// Builders and recorders shared by the time-step tests: bodies with one shape,
// a flat ground, a contact listener that logs every event, and a checksum of the
// world's state for determinism checks.
#ifndef PV_TESTS_STEP_TEST_SCENES_H
#define PV_TESTS_STEP_TEST_SCENES_H

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "collision/shapes/pvChainShape.h"
#include "collision/shapes/pvCircleShape.h"
#include "collision/shapes/pvEdgeShape.h"
#include "collision/shapes/pvPolygonShape.h"
#include "dynamics/contacts/pvContact.h"
#include "dynamics/pvBody.h"
#include "dynamics/pvFixture.h"
#include "dynamics/pvWorld.h"

namespace steptest {

const float32 kHz60 = 1.0f / 60.0f;

/// Material and filter of a test fixture.
struct Material {
    float32 density = 1.0f;
    float32 friction = 0.2f;
    float32 restitution = 0.0f;
    bool isSensor = false;
};

inline pvBody* MakeBody(pvWorld* world, pvBodyType type, const pvVec2& position, float32 angle = 0.0f) {
    pvBodyDef bd;
    bd.type = type;
    bd.position = position;
    bd.angle = angle;
    return world->CreateBody(&bd);
}

inline pvFixture* AddShape(pvBody* body, const pvShape* shape, const Material& m = Material()) {
    pvFixtureDef fd;
    fd.shape = shape;
    fd.density = m.density;
    fd.friction = m.friction;
    fd.restitution = m.restitution;
    fd.isSensor = m.isSensor;
    return body->CreateFixture(&fd);
}

inline pvFixture* AddBox(pvBody* body, float32 hx, float32 hy, const Material& m = Material()) {
    pvPolygonShape box;
    box.SetAsBox(hx, hy);
    return AddShape(body, &box, m);
}

inline pvFixture* AddCircle(pvBody* body, float32 radius, const Material& m = Material(),
                            const pvVec2& center = pvVec2(0.0f, 0.0f)) {
    pvCircleShape circle;
    circle.m_radius = radius;
    circle.m_p = center;
    return AddShape(body, &circle, m);
}

inline pvFixture* AddEdge(pvBody* body, const pvVec2& v1, const pvVec2& v2, const Material& m = Material()) {
    pvEdgeShape edge;
    edge.Set(v1, v2);
    return AddShape(body, &edge, m);
}

inline pvFixture* AddChain(pvBody* body, const std::vector<pvVec2>& points, const Material& m = Material()) {
    pvChainShape chain;
    chain.CreateChain(points.data(), static_cast<int32>(points.size()));
    return AddShape(body, &chain, m);
}

/// A static ground whose top face is the line y = 0, from x = -halfWidth to x = halfWidth.
inline pvBody* MakeGroundBox(pvWorld* world, float32 halfWidth = 40.0f, const Material& m = Material()) {
    pvBody* ground = MakeBody(world, pv_staticBody, pvVec2(0.0f, -0.5f));
    AddBox(ground, halfWidth, 0.5f, m);
    return ground;
}

/// Everything a listener can hear, in the order it was heard.
struct EventLog : public pvContactListener {
    struct Event {
        char kind;  // 'B'egin, 'E'nd, 'P're, 'S' (post solve)
        pvContact* contact;
        int32 pointCount;  // manifold points at the time of the event
        int32 impulseCount;
        float32 normalImpulse[2];
        float32 tangentImpulse[2];
    };

    void BeginContact(pvContact* contact) override { Add('B', contact, nullptr); }
    void EndContact(pvContact* contact) override { Add('E', contact, nullptr); }
    void PreSolve(pvContact* contact, const pvManifold* oldManifold) override {
        PV_NOT_USED(oldManifold);
        Add('P', contact, nullptr);
        if (disableAll) {
            contact->SetEnabled(false);
        }
        if (tangentSpeed != 0.0f) {
            contact->SetTangentSpeed(tangentSpeed);
        }
    }
    void PostSolve(pvContact* contact, const pvContactImpulse* impulse) override {
        Add('S', contact, impulse);
    }

    int32 Count(char kind) const {
        int32 n = 0;
        for (const Event& e : events) {
            n += e.kind == kind ? 1 : 0;
        }
        return n;
    }

    /// The kinds of all events as a string, e.g. "BPS".
    std::string Kinds() const {
        std::string s;
        for (const Event& e : events) {
            s += e.kind;
        }
        return s;
    }

    void Clear() { events.clear(); }

    std::vector<Event> events;
    bool disableAll = false;
    float32 tangentSpeed = 0.0f;

  private:
    void Add(char kind, pvContact* contact, const pvContactImpulse* impulse) {
        Event e;
        e.kind = kind;
        e.contact = contact;
        // Reading the contact here also lets the sanitizer catch a listener called on freed memory.
        e.pointCount = contact->GetManifold()->pointCount;
        e.impulseCount = impulse ? impulse->count : 0;
        for (int32 i = 0; i < 2; ++i) {
            e.normalImpulse[i] = impulse && i < impulse->count ? impulse->normalImpulses[i] : 0.0f;
            e.tangentImpulse[i] = impulse && i < impulse->count ? impulse->tangentImpulses[i] : 0.0f;
        }
        events.push_back(e);
    }
};

inline int32 CountContacts(pvWorld* world) {
    int32 n = 0;
    for (pvContact* c = world->GetContactList(); c; c = c->GetNext()) {
        ++n;
    }
    return n;
}

inline int32 CountTouching(pvWorld* world) {
    int32 n = 0;
    for (pvContact* c = world->GetContactList(); c; c = c->GetNext()) {
        n += c->IsTouching() ? 1 : 0;
    }
    return n;
}

/// FNV-1a over the bit patterns of every body's position, angle and velocities, in list order.
inline uint64_t StateChecksum(const pvWorld* world) {
    uint64_t h = 1469598103934665603ull;
    auto mix = [&h](float32 f) {
        uint32_t bits;
        std::memcpy(&bits, &f, sizeof(bits));
        for (int i = 0; i < 4; ++i) {
            h ^= (bits >> (8 * i)) & 0xFFu;
            h *= 1099511628211ull;
        }
    };
    for (const pvBody* b = world->GetBodyList(); b; b = b->GetNext()) {
        mix(b->GetPosition().x);
        mix(b->GetPosition().y);
        mix(b->GetAngle());
        mix(b->GetLinearVelocity().x);
        mix(b->GetLinearVelocity().y);
        mix(b->GetAngularVelocity());
    }
    return h;
}

/// The two solver orders, for suites whose physics must hold with either
/// (INSTANTIATE_TEST_SUITE_P(Solvers, Suite, ::testing::ValuesIn(kBothSolverOrders), SolverOrderName)).
const pvSolverOrder kBothSolverOrders[] = {pv_sequentialOrder, pv_coloredOrder};

/// "Sequential" or "Colored", the name of a test instance.
inline std::string SolverOrderName(const ::testing::TestParamInfo<pvSolverOrder>& info) {
    return info.param == pv_coloredOrder ? "Colored" : "Sequential";
}

/// True when every dynamic body of the world is asleep.
inline bool AllDynamicAsleep(const pvWorld* world) {
    for (const pvBody* b = world->GetBodyList(); b; b = b->GetNext()) {
        if (b->GetType() == pv_dynamicBody && b->IsAwake()) {
            return false;
        }
    }
    return true;
}

}  // namespace steptest

#endif
