// The world program: each operation is one byte of opcode followed by its arguments. Bytes
// past the end read as 0, so every prefix of an input is a program too. Numbers come from a
// small decoder that mostly gives ordinary values and sometimes the troublesome ones (zero,
// tiny, huge, the largest float, infinities and NaN).
//
//   [SECTION] Decoding bytes and numbers
//   [SECTION] The program and its callbacks
//   [SECTION] Bodies, fixtures and joints
//   [SECTION] Checks after a step
//   [SECTION] Steps and queries
//   [SECTION] One operation
//   [SECTION] Taking the world apart
//
// The decoding must not change: the committed regression inputs mean what they mean through it.
#include "WorldFuzzDriver.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <vector>

#include "dynamics/pvWorldCheck.h"
#include "pivex.h"

namespace {

// [SECTION] Decoding bytes and numbers

class ByteReader {
  public:
    // Keeps the caller's pointers without copying or closing anything, so the input and the trace
    // stream must outlive the reader. A null trace turns tracing off.
    ByteReader(const uint8_t* data, size_t size, std::FILE* trace)
        : m_data(data), m_size(size), m_at(0), m_trace(trace) {}

    // True at once for an empty input, so Run then starts no operation. An operation under way
    // does not ask: it reads on and gets zeros.
    bool AtEnd() const { return m_at >= m_size; }

    // The cursor stops at m_size, so reading on past the end changes no state. An operation whose
    // arguments are cut short still runs to its end, with zeros for the rest.
    uint8_t Byte() { return m_at < m_size ? m_data[m_at++] : 0; }

    // Low byte first: 0x34 0x12 gives 0x1234. The two reads are separate statements because C++
    // does not fix the order in which the operands of | are evaluated.
    uint16_t U16() {
        uint16_t lo = Byte();
        uint16_t hi = Byte();
        return static_cast<uint16_t>(lo | (hi << 8));
    }

    // Both ends are included, and a zero byte gives lo. Int(-2, 2) with byte 8 takes 8 % 5 = 3 and
    // gives 1. hi must not be below lo, and since one byte is read, a range of more than 256
    // values would not be covered.
    int32 Int(int32 lo, int32 hi) { return lo + static_cast<int32>(Byte() % static_cast<uint32>(hi - lo + 1)); }

    bool Bool() { return (Byte() & 1) != 0; }

    /// Mostly ordinary values within a few tens; now and then a value that tests the rules.
    float32 Float() {
        // The number is traced as it is decoded, so the trace shows the arguments in the order in
        // which the operation read them.
        float32 x = Decode();
        if (m_trace) std::fprintf(m_trace, " %g", static_cast<double>(x));
        return x;
    }

    std::FILE* Trace() const { return m_trace; }

  private:
    // One byte picks the kind of number: 0 to 149 and 150 to 199 take two more bytes, while the
    // table entries from 200 up take none. Moving a threshold or resizing a table would therefore
    // change this number and also shift every later read of the input.
    float32 Decode() {
        uint8_t kind = Byte();
        // Signed fixed point from -32 to just under 32 in steps of 1/1024. The bytes 10, 0x00,
        // 0x04 give 1024 / 1024 = 1, and 10, 0xFF, 0xFF give -1 / 1024.
        if (kind < 150) return static_cast<int16_t>(U16()) / 1024.0f;
        // The same two bytes on a coarser scale, from -2048 to just under 2048 in steps of 1/16.
        if (kind < 200) return static_cast<int16_t>(U16()) / 16.0f;
        static const float32 plain[] = {0.0f, -0.0f, 1.0f, -1.0f, 0.5f, 1.0f / 60.0f, 100.0f, 1.0e-6f};
        // Kinds 200 to 231 are 32 values for eight entries, so each entry is reached by four of
        // them.
        if (kind < 232) return plain[kind % 8];
        // Kinds 232 to 255 are 24 values for 16 entries: 232 to 239 give entries 8 to 15, and 240
        // to 255 then give all of them once. Kind 245, for example, gives entry 5, the NaN.
        static const float32 odd[] = {
            1.0e-30f, 1.0e30f, -1.0e30f, FLT_MAX, -FLT_MAX, std::numeric_limits<float32>::quiet_NaN(),
            std::numeric_limits<float32>::infinity(), -std::numeric_limits<float32>::infinity(), 1.0e-40f,
            1.0e18f, -1.0e18f, 1.0e9f, FLT_MIN, 3.0e38f, -1.0e9f, 1.0e5f};
        return odd[kind % 16];
    }

  public:
    // x is read before y in statements of their own. As arguments of the constructor the two reads
    // could run in either order, and the same input would mean different points under different
    // compilers.
    pvVec2 Vec() {
        float32 x = Float();
        float32 y = Float();
        return pvVec2(x, y);
    }

  private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_at;
    std::FILE* m_trace;
};

bool Finite(float32 x) { return std::isfinite(x); }
// One bad coordinate is enough to make the whole vector fail.
bool Finite(const pvVec2& v) { return Finite(v.x) && Finite(v.y); }

// [SECTION] The program and its callbacks

// Counts what DrawDebugData hands out, so that drawing runs its whole path.
class CountingDraw : public pvDraw {
  public:
    // The flags must be set here, as the object is made anew for each drawing and handed straight
    // to the world.
    CountingDraw() { SetFlags(shapeBit | jointBit | aabbBit | pairBit | centerOfMassBit); }
    void DrawPolygon(const pvVec2*, int32, const pvColor&) override { ++calls; }
    void DrawSolidPolygon(const pvVec2*, int32, const pvColor&) override { ++calls; }
    void DrawCircle(const pvVec2&, float32, const pvColor&) override { ++calls; }
    void DrawSolidCircle(const pvVec2&, float32, const pvVec2&, const pvColor&) override { ++calls; }
    void DrawSegment(const pvVec2&, const pvVec2&, const pvColor&) override { ++calls; }
    void DrawTransform(const pvTransform&) override { ++calls; }
    int64_t calls = 0;
};

// Runs one input against one world and is also that world's contact listener, contact filter and
// destruction listener. Operations and callbacks read from the same m_in, so the order in which
// the engine makes its callbacks decides what the following bytes mean. m_bodies and m_joints
// mirror what is alive in the world, and m_failure holds the first broken rule, which ends the
// run.
class Program : public pvContactListener, public pvContactFilter, public pvDestructionListener {
  public:
    Program(const uint8_t* data, size_t size, std::FILE* trace) : m_in(data, size, trace) {}

    std::string Run();

    // Contact filter: the default rule, turned around when the input says so.
    bool ShouldCollide(pvFixture* fixtureA, pvFixture* fixtureB) override {
        // The default answer is worked out before Act, which may run a whole operation. In mode 0
        // it is returned as it is and no byte is read.
        bool collide = pvContactFilter::ShouldCollide(fixtureA, fixtureB);
        if (m_callbackMode == 0) return collide;
        uint8_t b = Act();
        // Act uses only the low four bits of its byte to decide on a nested operation, so the top
        // bit is free to turn the answer around.
        return (b & 0x80) ? !collide : collide;
    }

    void BeginContact(pvContact* contact) override {
        // The contact is checked before Act, so a bad one is recorded ahead of anything a nested
        // operation may break: Fail keeps the first message.
        CheckContactInCallback(contact);
        Act();
    }
    void EndContact(pvContact* contact) override {
        CheckContactInCallback(contact);
        Act();
    }
    void PreSolve(pvContact* contact, const pvManifold* oldManifold) override {
        CheckContactInCallback(contact);
        // Zero points is a valid old manifold; only a negative count or one above the limit breaks
        // the rule.
        if (oldManifold->pointCount < 0 || oldManifold->pointCount > pv_maxManifoldPoints) {
            Fail("PreSolve got an old manifold with a bad point count");
        }
        // In mode 0 this byte is 0, so the contact is left as the engine made it. Otherwise the
        // two bits below are independent, and one call may both disable the contact and set its
        // tangent speed.
        uint8_t b = Act();
        if (b & 0x40) contact->SetEnabled(false);
        // This number comes from the input after all that a nested operation in Act has read.
        if (b & 0x20) contact->SetTangentSpeed(m_in.Float());
    }
    void PostSolve(pvContact* contact, const pvContactImpulse* impulse) override {
        CheckContactInCallback(contact);
        if (impulse->count < 0 || impulse->count > pv_maxManifoldPoints) Fail("PostSolve impulse count out of range");
        // Only the first count entries are looked at.
        for (int32 i = 0; i < impulse->count; ++i) {
            if (!Finite(impulse->normalImpulses[i]) || !Finite(impulse->tangentImpulses[i])) {
                Fail("PostSolve reported a non-finite impulse");
            }
        }
        Act();
    }

    void SayGoodbye(pvJoint* joint) override {
        // This is how joints that the engine destroys along with something else leave m_joints.
        // DestroyJoint has already taken its own joint off the list, so a report of that one, or a
        // second report of any joint, ends in the failure below.
        auto it = std::find(m_joints.begin(), m_joints.end(), joint);
        if (it == m_joints.end()) {
            Fail("destruction listener told of a joint that is not alive");
        } else {
            // The joint must be off the list before Act: a nested operation may call PickJoint,
            // which would otherwise hand out a joint that is being destroyed.
            m_joints.erase(it);
        }
        Act();
    }
    void SayGoodbye(pvFixture* fixture) override {
        // There is no list of fixtures to update here. PickFixture walks the body's own list each
        // time.
        if (fixture->GetBody() == nullptr) Fail("destruction listener told of a fixture without a body");
        Act();
    }

  private:
    struct Query : public pvQueryCallback {
        Program* program;
        int32 reported = 0;
        // -1 lets the query run to its end; a positive value asks it to stop at that many reports.
        int32 stopAfter = -1;
        bool ReportFixture(pvFixture* fixture) override {
            ++reported;
            program->CheckFixtureAlive(fixture, "query");
            program->Act();
            // With stopAfter 2 the first report returns true (1 < 2) and the second returns false.
            return stopAfter < 0 || reported < stopAfter;
        }
    };

    struct Ray : public pvRayCastCallback {
        Program* program;
        // Read once before the cast, so each hit of one cast gets the same kind of answer.
        uint8_t mode = 0;
        float32 ReportFixture(pvFixture* fixture, const pvVec2& point, const pvVec2& normal,
                              float32 fraction) override {
            program->CheckFixtureAlive(fixture, "ray cast");
            // The finite check has to come first. Comparisons with NaN are false, so a NaN normal
            // or fraction would pass both range checks after it.
            if (!Finite(point) || !Finite(normal) || !Finite(fraction)) {
                program->Fail("ray cast reported a non-finite hit");
            } else if (std::fabs(normal.Length() - 1.0f) > 1.0e-3f) {
                char text[160];
                std::snprintf(text, sizeof(text), "ray cast reported a normal that is not of unit length: (%g %g) on shape kind %d",
                              static_cast<double>(normal.x), static_cast<double>(normal.y), fixture->GetType());
                program->Fail(text);
            } else if (fraction < 0.0f || fraction > 1.0f) {
                program->Fail("ray cast reported a fraction outside [0, 1]");
            }
            program->Act();
            // The checks above come first whatever the mode is; the mode only chooses which answer
            // the engine is given: the hit's own fraction, 1, -1 or 0.
            switch (mode % 4) {
                case 0: return fraction;
                case 1: return 1.0f;
                case 2: return -1.0f;
                default: return 0.0f;
            }
        }
    };

    void Fail(const char* what) {
        // Only the first failure is kept, since later ones may just follow from it. Fail does not
        // stop anything itself: the loops in Run, Step and TearDown look at m_failure and end.
        if (m_failure.empty()) {
            char text[256];
            // The number is that of the latest operation started, nested ones included. If
            // operation 5 is a step and a callback in it runs operation 6, a check after that step
            // reports operation 6.
            std::snprintf(text, sizeof(text), "operation %d: %s", m_opCount, what);
            m_failure = text;
        }
    }

    // The byte that steers a callback; when the input asks for it, one more operation is run
    // from inside the callback.
    uint8_t Act() {
        // Passive callbacks read no byte at all, so in mode 0 the number of callbacks the engine
        // makes has no effect on how the input is decoded.
        if (m_callbackMode == 0) return 0;
        uint8_t b = m_in.Byte();
        // The low four bits are compared with the mode: mode 3 runs an operation for 3 of 16
        // values, and the highest mode, 7, for 7 of 16. At depth 2 the byte is still read but
        // starts nothing, which bounds the recursion. After the end of the input the byte is 0,
        // which is below any mode but 0, so such a callback runs operation code 0, CreateBody.
        if (m_depth < 2 && (b & 0x0F) < m_callbackMode) {
            ++m_depth;
            RunOne();
            --m_depth;
        }
        return b;
    }

    // A contact's fixture may be on its way out (EndContact from DestroyFixture), but its
    // body must still be in the world.
    void CheckContactInCallback(pvContact* contact) {
        CheckFixtureAlive(contact->GetFixtureA(), "contact callback", false);
        CheckFixtureAlive(contact->GetFixtureB(), "contact callback", false);
    }

    // After a step that only updated the contacts (a time step <= 0), every touching contact
    // with an awake body that can move was just found overlapping in the broad-phase. (The
    // continuous pass may find a touch between proxies that do not overlap: the swept boxes do
    // not hold a turning shape in between, and the next collide pass settles such contacts.)
    void CheckTouchingOverlap() {
        for (pvContact* c = m_world->GetContactList(); c; c = c->GetNext()) {
            // Contacts that exist only because the boxes met are skipped; the rule is about those
            // marked as touching.
            if (!c->IsTouching()) continue;
            const pvBody* a = c->GetFixtureA()->GetBody();
            const pvBody* b = c->GetFixtureB()->GetBody();
            // One awake body that is not static is enough, and a kinematic body counts. If both
            // bodies are asleep or static, the contact is left out, as the rule above does not
            // cover it.
            const bool moving = (a->IsAwake() && a->GetType() != pv_staticBody) ||
                                (b->IsAwake() && b->GetType() != pv_staticBody);
            if (moving && !pvWorldCheck::ContactProxiesOverlap(*m_world, *c)) {
                Fail("a touching contact's fixtures do not overlap in the broad-phase");
                return;
            }
        }
    }

    // Looks the fixture up by address, first its body in the world's list and then the fixture in
    // that body's list. With listed false, finding the body is enough, which is what contact
    // callbacks need. The search is linear and runs on each report.
    void CheckFixtureAlive(const pvFixture* fixture, const char* where, bool listed = true) {
        const pvBody* body = fixture->GetBody();
        bool found = false;
        for (const pvBody* b = m_world->GetBodyList(); b && !found; b = b->GetNext()) {
            if (b != body) continue;
            // Setting found here also keeps the loop over the fixtures from starting.
            if (!listed) found = true;
            for (const pvFixture* f = b->GetFixtureList(); f && !found; f = f->GetNext()) {
                if (f == fixture) found = true;
            }
        }
        if (!found) {
            char text[96];
            std::snprintf(text, sizeof(text), "%s reported a destroyed fixture", where);
            Fail(text);
        }
    }

    // Gives null without reading a byte when there are no bodies, so callers must test the result.
    // Otherwise the byte is taken modulo the count: with three bodies, byte 7 picks index 1. A
    // single byte can reach no further than the first 256 bodies.
    pvBody* PickBody() {
        if (m_bodies.empty()) return nullptr;
        return m_bodies[m_in.Byte() % m_bodies.size()];
    }

    // Follows the same rule as PickBody: null, and no byte read, when the list is empty.
    pvJoint* PickJoint() {
        if (m_joints.empty()) return nullptr;
        return m_joints[m_in.Byte() % m_joints.size()];
    }

    // Accepts null, so it can be given the result of PickBody directly. The fixtures are a linked
    // list, so they are counted first and then walked to the chosen index. A body without fixtures
    // gives null and costs no byte.
    pvFixture* PickFixture(pvBody* body) {
        if (body == nullptr) return nullptr;
        int32 count = 0;
        for (pvFixture* f = body->GetFixtureList(); f; f = f->GetNext()) ++count;
        if (count == 0) return nullptr;
        int32 index = m_in.Byte() % count;
        pvFixture* f = body->GetFixtureList();
        while (index-- > 0) f = f->GetNext();
        return f;
    }

    void RunOne();
    void CreateBody();
    void DestroyBody();
    void CreateFixture();
    void CreateJoint();
    void DestroyJoint();
    void SetJointValues();
    void Step();
    void QueryAndCast();
    void CheckAfterStep(const char* when);
    void CheckFinite();
    void TearDown();

    // Shared by the main loop and all callbacks, so each read moves the input on for everybody.
    ByteReader m_in;
    // Owned by Run, which creates and deletes it; null outside of that.
    pvWorld* m_world = nullptr;
    // Borrowed pointers to the bodies the world has accepted, in order of creation. A body must
    // leave this list before it is destroyed, as PickBody trusts each entry to be alive.
    std::vector<pvBody*> m_bodies;
    // Borrowed pointers to living joints. They leave through DestroyJoint, or through SayGoodbye
    // when the engine takes them along.
    std::vector<pvJoint*> m_joints;
    // Empty as long as no rule is broken; this is also what Run returns.
    std::string m_failure;
    // Counts nested operations too.
    int32 m_opCount = 0;
    // How many operations started from callbacks are under way; it also sets the indent of the
    // trace.
    int32 m_depth = 0;
    int32 m_callbackMode = 0;  // 0: callbacks stay passive; higher: more operations from inside
};

// [SECTION] Bodies, fixtures and joints

void Program::CreateBody() {
    pvBodyDef def;
    uint8_t type = m_in.Byte();
    // The remainder gives only 0 to 2, so the value 3, outside that range, has its own rule: byte
    // 15 has its low three bits set and gives 3, while byte 8 gives 8 % 3 = 2.
    def.type = (type & 7) == 7 ? static_cast<pvBodyType>(3) : static_cast<pvBodyType>(type % 3);
    def.position = m_in.Vec();
    def.angle = m_in.Float();
    // Each optional number is read only if its bit is set; otherwise the definition keeps its
    // default and no byte is used.
    uint8_t flags = m_in.Byte();
    if (flags & 0x01) def.linearVelocity = m_in.Vec();
    if (flags & 0x02) def.angularVelocity = m_in.Float();
    if (flags & 0x04) {
        def.linearDamping = m_in.Float();
        def.angularDamping = m_in.Float();
    }
    if (flags & 0x08) def.gravityScale = m_in.Float();
    def.bullet = (flags & 0x10) != 0;
    def.fixedRotation = (flags & 0x20) != 0;
    def.awake = (flags & 0x40) == 0;
    // A body starts inactive only if the top bits of both bytes are set, which makes it the rarer
    // case.
    def.active = (flags & 0x80) == 0 || (type & 0x80) == 0;
    def.allowSleep = (type & 0x40) == 0;

    // Lock state and count are taken before the call, to have something to compare the result
    // with.
    const bool locked = m_world->IsLocked();
    const int32 before = m_world->GetBodyCount();
    pvBody* body = m_world->CreateBody(&def);
    if (locked) {
        // A locked world must refuse in both ways: return null and leave the count as it was.
        if (body != nullptr || m_world->GetBodyCount() != before) Fail("CreateBody was accepted while locked");
        return;
    }
    // Null from an unlocked world means the definition was refused, for which numbers like NaN
    // give reason enough. That is no failure.
    if (body == nullptr) return;
    m_bodies.push_back(body);
}

void Program::DestroyBody() {
    pvBody* body = PickBody();
    if (body == nullptr) return;
    // The refused call is made on purpose. The body stays in m_bodies, because it must still be
    // alive afterwards.
    if (m_world->IsLocked()) {
        const int32 before = m_world->GetBodyCount();
        m_world->DestroyBody(body);
        if (m_world->GetBodyCount() != before) Fail("DestroyBody was accepted while locked");
        return;
    }
    // The body leaves the list first. Destroying it may call the listeners, and an operation run
    // from there could otherwise pick a body that is half gone. Its joints leave m_joints through
    // SayGoodbye.
    m_bodies.erase(std::find(m_bodies.begin(), m_bodies.end(), body));
    m_world->DestroyBody(body);
}

void Program::CreateFixture() {
    pvBody* body = PickBody();
    if (body == nullptr) return;

    // All four shapes are declared outside the switch because the fixture definition points at one
    // of them, which must still exist when CreateFixture is called.
    pvCircleShape circle;
    pvEdgeShape edge;
    pvPolygonShape polygon;
    pvChainShape chain;
    pvShape* shape = nullptr;

    // Ten entries match the upper bound of the Int(0, 10) calls below; the two must be changed
    // together.
    pvVec2 points[10];
    const uint8_t kind = m_in.Byte();
    // The low three bits choose the shape and leave the higher bits free as options. Kind 0x11 is
    // an edge (17 % 8 = 1) with bit 0x10 set, so both its ends are the same point.
    switch (kind % 8) {
        case 0:
            circle.m_radius = m_in.Float();
            circle.m_p = m_in.Vec();
            shape = &circle;
            break;
        case 1: {
            pvVec2 v1 = m_in.Vec();
            pvVec2 v2 = (kind & 0x10) ? v1 : m_in.Vec();  // now and then zero length
            edge.Set(v1, v2);
            if (kind & 0x20) {
                edge.m_vertex0 = m_in.Vec();
                edge.m_hasVertex0 = true;
            }
            if (kind & 0x40) {
                edge.m_vertex3 = m_in.Vec();
                edge.m_hasVertex3 = true;
            }
            shape = &edge;
        } break;
        case 2: {
            // The sizes are passed on as decoded, so zero, negative and non-finite boxes reach
            // SetAsBox too.
            float32 hx = m_in.Float();
            float32 hy = m_in.Float();
            polygon.SetAsBox(hx, hy);
            shape = &polygon;
        } break;
        case 3: {
            float32 hx = m_in.Float();
            float32 hy = m_in.Float();
            pvVec2 center = m_in.Vec();
            float32 angle = m_in.Float();
            polygon.SetAsBox(hx, hy, center, angle);
            shape = &polygon;
        } break;
        case 4:
        case 5: {
            // Counts below three, which cannot form a polygon, are passed on as well.
            int32 count = m_in.Int(0, 10);
            for (int32 i = 0; i < count; ++i) {
                // Collinear and repeated points now and then.
                uint8_t how = m_in.Byte();
                // A repeated point needs one earlier point and a collinear one needs two; when
                // they do not exist yet, the point is read from the input instead.
                if (i > 0 && (how & 3) == 0) {
                    points[i] = points[i - 1];
                } else if (i > 1 && (how & 3) == 1) {
                    // Goes on by the last step again: after (0, 0) and (1, 0) comes (2, 0).
                    points[i] = points[i - 1] + (points[i - 1] - points[i - 2]);
                } else {
                    points[i] = m_in.Vec();
                }
            }
            polygon.Set(points, count);
            shape = &polygon;
        } break;
        default: {
            int32 count = m_in.Int(0, 10);
            for (int32 i = 0; i < count; ++i) {
                uint8_t how = m_in.Byte();
                // One value of the byte in eight repeats the previous point, which gives the chain
                // an edge of zero length.
                points[i] = (i > 0 && (how & 7) == 0) ? points[i - 1] : m_in.Vec();
            }
            // Only kinds 6 and 7 get here: 6 is an open chain, which may be given neighbours at
            // its ends, and 7 is a loop.
            if (kind % 8 == 6) {
                chain.CreateChain(points, count);
                if (kind & 0x10) chain.SetPrevVertex(m_in.Vec());
                if (kind & 0x20) chain.SetNextVertex(m_in.Vec());
            } else {
                chain.CreateLoop(points, count);
            }
            shape = &chain;
        } break;
    }

    pvFixtureDef def;
    def.shape = shape;
    uint8_t flags = m_in.Byte();
    // Without the bit the density is set to 1, whatever the definition starts with.
    def.density = (flags & 1) ? m_in.Float() : 1.0f;
    if (flags & 2) def.friction = m_in.Float();
    if (flags & 4) def.restitution = m_in.Float();
    def.isSensor = (flags & 8) != 0;
    if (flags & 16) {
        def.filter.categoryBits = m_in.U16();
        def.filter.maskBits = m_in.U16();
        // With only five possible groups, from -2 to 2, fixtures often share one, and positive,
        // negative and zero groups all turn up.
        def.filter.groupIndex = static_cast<int16>(m_in.Int(-2, 2));
    }

    const bool locked = m_world->IsLocked();
    // The fixture is not stored, since later operations find it through its body. Null from an
    // unlocked world is taken as a refused definition.
    pvFixture* fixture = body->CreateFixture(&def);
    if (locked && fixture != nullptr) Fail("CreateFixture was accepted while locked");
}

void Program::CreateJoint() {
    // The two picks are independent, so both may give the same body, and both are null when there
    // are no bodies. Such pairs go to CreateJoint like any other.
    pvBody* a = PickBody();
    pvBody* b = PickBody();
    const uint8_t kind = m_in.Byte();
    const bool collide = (kind & 0x80) != 0;

    // Declared outside the switch because def points at one of them until CreateJoint has been
    // called.
    pvRevoluteJointDef revolute;
    pvPrismaticJointDef prismatic;
    pvDistanceJointDef distance;
    pvPulleyJointDef pulley;
    pvGearJointDef gear;
    pvMouseJointDef mouse;
    pvWheelJointDef wheel;
    pvWeldJointDef weld;
    pvFrictionJointDef friction;
    pvRopeJointDef rope;
    pvJointDef* def = nullptr;

    // Initialize is handed the bodies themselves, so it is used only if both exist. Otherwise the
    // fields are filled one by one with numbers that need not agree with each other.
    const bool initialize = (kind & 0x40) != 0 && a != nullptr && b != nullptr;
    // Ten does not divide the flag bits, so the flags also take part in the remainder: kind 0x44
    // is 68, which gives case 8, a friction joint, with bit 0x40 asking for Initialize.
    switch (kind % 10) {
        case 0:
            if (initialize) {
                revolute.Initialize(a, b, m_in.Vec());
            } else {
                revolute.localAnchorA = m_in.Vec();
                revolute.localAnchorB = m_in.Vec();
                revolute.referenceAngle = m_in.Float();
            }
            revolute.enableLimit = m_in.Bool();
            revolute.lowerAngle = m_in.Float();
            revolute.upperAngle = m_in.Float();
            revolute.enableMotor = m_in.Bool();
            revolute.motorSpeed = m_in.Float();
            revolute.maxMotorTorque = m_in.Float();
            def = &revolute;
            break;
        case 1:
            if (initialize) {
                // The anchor has its own statement so that it is read before the axis; two reads
                // among the arguments of one call could run in either order. The other cases here
                // do the same.
                pvVec2 anchor = m_in.Vec();
                prismatic.Initialize(a, b, anchor, m_in.Vec());
            } else {
                prismatic.localAnchorA = m_in.Vec();
                prismatic.localAnchorB = m_in.Vec();
                prismatic.localAxisA = m_in.Vec();
                prismatic.referenceAngle = m_in.Float();
            }
            prismatic.enableLimit = m_in.Bool();
            prismatic.lowerTranslation = m_in.Float();
            prismatic.upperTranslation = m_in.Float();
            prismatic.enableMotor = m_in.Bool();
            prismatic.maxMotorForce = m_in.Float();
            prismatic.motorSpeed = m_in.Float();
            def = &prismatic;
            break;
        case 2:
            if (initialize) {
                pvVec2 anchorA = m_in.Vec();
                distance.Initialize(a, b, anchorA, m_in.Vec());
            } else {
                distance.localAnchorA = m_in.Vec();
                distance.localAnchorB = m_in.Vec();
                distance.length = m_in.Float();
            }
            distance.frequencyHz = m_in.Float();
            distance.dampingRatio = m_in.Float();
            def = &distance;
            break;
        case 3:
            if (initialize) {
                pvVec2 groundA = m_in.Vec();
                pvVec2 groundB = m_in.Vec();
                pvVec2 anchorA = m_in.Vec();
                pvVec2 anchorB = m_in.Vec();
                pulley.Initialize(a, b, groundA, groundB, anchorA, anchorB, m_in.Float());
            } else {
                pulley.groundAnchorA = m_in.Vec();
                pulley.groundAnchorB = m_in.Vec();
                pulley.localAnchorA = m_in.Vec();
                pulley.localAnchorB = m_in.Vec();
                pulley.lengthA = m_in.Float();
                pulley.lengthB = m_in.Float();
                pulley.ratio = m_in.Float();
            }
            def = &pulley;
            break;
        case 4:
            // Either joint is null when there are none yet, and both may be the same joint.
            gear.joint1 = PickJoint();
            gear.joint2 = PickJoint();
            gear.ratio = m_in.Float();
            def = &gear;
            break;
        case 5:
            mouse.target = m_in.Vec();
            mouse.maxForce = m_in.Float();
            mouse.frequencyHz = m_in.Float();
            mouse.dampingRatio = m_in.Float();
            def = &mouse;
            break;
        case 6:
            if (initialize) {
                pvVec2 anchor = m_in.Vec();
                wheel.Initialize(a, b, anchor, m_in.Vec());
            } else {
                wheel.localAnchorA = m_in.Vec();
                wheel.localAnchorB = m_in.Vec();
                wheel.localAxisA = m_in.Vec();
            }
            wheel.enableMotor = m_in.Bool();
            wheel.maxMotorTorque = m_in.Float();
            wheel.motorSpeed = m_in.Float();
            wheel.frequencyHz = m_in.Float();
            wheel.dampingRatio = m_in.Float();
            def = &wheel;
            break;
        case 7:
            if (initialize) {
                weld.Initialize(a, b, m_in.Vec());
            } else {
                weld.localAnchorA = m_in.Vec();
                weld.localAnchorB = m_in.Vec();
                weld.referenceAngle = m_in.Float();
            }
            weld.frequencyHz = m_in.Float();
            weld.dampingRatio = m_in.Float();
            def = &weld;
            break;
        case 8:
            if (initialize) {
                friction.Initialize(a, b, m_in.Vec());
            } else {
                friction.localAnchorA = m_in.Vec();
                friction.localAnchorB = m_in.Vec();
            }
            friction.maxForce = m_in.Float();
            friction.maxTorque = m_in.Float();
            def = &friction;
            break;
        default:
            rope.localAnchorA = m_in.Vec();
            rope.localAnchorB = m_in.Vec();
            rope.maxLength = m_in.Float();
            def = &rope;
            break;
    }
    // A gear joint normally leaves bodyA and bodyB at the definition's defaults. Kind 4 does so;
    // kind 34 is also a gear (34 % 10 = 4) but has bit 0x20 set and passes the picked bodies
    // along.
    if (kind % 10 != 4 || (kind & 0x20)) {
        def->bodyA = a;
        def->bodyB = b;
    }
    def->collideConnected = collide;

    const bool locked = m_world->IsLocked();
    const int32 before = m_world->GetJointCount();
    pvJoint* joint = m_world->CreateJoint(def);
    if (m_in.Trace()) std::fprintf(m_in.Trace(), " [joint kind %d: %s]", def->type, joint ? "made" : "refused");
    if (locked) {
        if (joint != nullptr || m_world->GetJointCount() != before) Fail("CreateJoint was accepted while locked");
        return;
    }
    // Joints that were refused are not recorded, so m_joints holds nothing but joints the world
    // has made.
    if (joint != nullptr) m_joints.push_back(joint);
}

void Program::DestroyJoint() {
    pvJoint* joint = PickJoint();
    if (joint == nullptr) return;
    // As in DestroyBody, a refused call must leave the joint alive, so it stays on the list.
    if (m_world->IsLocked()) {
        const int32 before = m_world->GetJointCount();
        m_world->DestroyJoint(joint);
        if (m_world->GetJointCount() != before) Fail("DestroyJoint was accepted while locked");
        return;
    }
    // Gear joints that couple it go too; the destruction listener takes them off the list.
    m_joints.erase(std::find(m_joints.begin(), m_joints.end(), joint));
    // The listener can run here and change m_joints, so no iterator or index into the list may be
    // kept across this call.
    m_world->DestroyJoint(joint);
}

void Program::SetJointValues() {
    pvJoint* joint = PickJoint();
    if (joint == nullptr) return;
    // Read for each type of joint, although gear and rope joints do not use it. The bits mean
    // different things from one type to the next.
    const uint8_t what = m_in.Byte();
    // The casts below are unchecked, so the case must match the joint's real type.
    switch (joint->GetType()) {
        case e_revoluteJoint: {
            pvRevoluteJoint* j = static_cast<pvRevoluteJoint*>(joint);
            if (what & 1) j->EnableLimit(m_in.Bool());
            if (what & 2) {
                // Lower is read first and the pair is not sorted, so SetLimits also gets limits in
                // the wrong order, as well as non-finite ones.
                float32 lower = m_in.Float();
                j->SetLimits(lower, m_in.Float());
            }
            if (what & 4) j->EnableMotor(m_in.Bool());
            if (what & 8) j->SetMotorSpeed(m_in.Float());
            if (what & 16) j->SetMaxMotorTorque(m_in.Float());
        } break;
        case e_prismaticJoint: {
            pvPrismaticJoint* j = static_cast<pvPrismaticJoint*>(joint);
            if (what & 1) j->EnableLimit(m_in.Bool());
            if (what & 2) {
                float32 lower = m_in.Float();
                j->SetLimits(lower, m_in.Float());
            }
            if (what & 4) j->EnableMotor(m_in.Bool());
            if (what & 8) j->SetMotorSpeed(m_in.Float());
            if (what & 16) j->SetMaxMotorForce(m_in.Float());
        } break;
        case e_distanceJoint: {
            pvDistanceJoint* j = static_cast<pvDistanceJoint*>(joint);
            if (what & 1) j->SetLength(m_in.Float());
            if (what & 2) j->SetFrequency(m_in.Float());
            if (what & 4) j->SetDampingRatio(m_in.Float());
        } break;
        case e_gearJoint:
            static_cast<pvGearJoint*>(joint)->SetRatio(m_in.Float());
            break;
        case e_mouseJoint: {
            pvMouseJoint* j = static_cast<pvMouseJoint*>(joint);
            if (what & 1) j->SetTarget(m_in.Vec());
            if (what & 2) j->SetMaxForce(m_in.Float());
            if (what & 4) j->SetFrequency(m_in.Float());
            if (what & 8) j->SetDampingRatio(m_in.Float());
        } break;
        case e_wheelJoint: {
            pvWheelJoint* j = static_cast<pvWheelJoint*>(joint);
            if (what & 1) j->EnableMotor(m_in.Bool());
            if (what & 2) j->SetMotorSpeed(m_in.Float());
            if (what & 4) j->SetMaxMotorTorque(m_in.Float());
            if (what & 8) j->SetSpringFrequencyHz(m_in.Float());
            if (what & 16) j->SetSpringDampingRatio(m_in.Float());
        } break;
        case e_weldJoint: {
            pvWeldJoint* j = static_cast<pvWeldJoint*>(joint);
            if (what & 1) j->SetFrequency(m_in.Float());
            if (what & 2) j->SetDampingRatio(m_in.Float());
        } break;
        case e_frictionJoint: {
            pvFrictionJoint* j = static_cast<pvFrictionJoint*>(joint);
            if (what & 1) j->SetMaxForce(m_in.Float());
            if (what & 2) j->SetMaxTorque(m_in.Float());
        } break;
        case e_ropeJoint:
            static_cast<pvRopeJoint*>(joint)->SetMaxLength(m_in.Float());
            break;
        default:
            break;
    }
}

// [SECTION] Checks after a step

void Program::CheckFinite() {
    // Walks the world's own list, not m_bodies, so what is checked does not depend on this
    // program's bookkeeping.
    for (const pvBody* b = m_world->GetBodyList(); b; b = b->GetNext()) {
        const pvTransform& xf = b->GetTransform();
        if (!Finite(xf.p) || !Finite(xf.q.s) || !Finite(xf.q.c) || !Finite(b->GetAngle()) ||
            !Finite(b->GetWorldCenter()) || !Finite(b->GetLinearVelocity()) || !Finite(b->GetAngularVelocity())) {
            char text[200];
            std::snprintf(text, sizeof(text), "a body's state is not finite: p (%g %g) a %g v (%g %g) w %g c (%g %g)",
                          static_cast<double>(xf.p.x), static_cast<double>(xf.p.y), static_cast<double>(b->GetAngle()),
                          static_cast<double>(b->GetLinearVelocity().x), static_cast<double>(b->GetLinearVelocity().y),
                          static_cast<double>(b->GetAngularVelocity()), static_cast<double>(b->GetWorldCenter().x),
                          static_cast<double>(b->GetWorldCenter().y));
            Fail(text);
            return;
        }
    }
    for (const pvJoint* j = m_world->GetJointList(); j; j = j->GetNext()) {
        // The force and torque are asked for with a factor of 1, so that no time step, which may
        // be zero or huge here, enters the value.
        if (!Finite(j->GetReactionForce(1.0f)) || !Finite(j->GetReactionTorque(1.0f))) {
            char text[160];
            std::snprintf(text, sizeof(text), "a joint's impulse is not finite: joint type %d, force (%g %g), torque %g",
                          static_cast<int>(j->GetType()), static_cast<double>(j->GetReactionForce(1.0f).x),
                          static_cast<double>(j->GetReactionForce(1.0f).y), static_cast<double>(j->GetReactionTorque(1.0f)));
            Fail(text);
            return;
        }
    }
}

void Program::CheckAfterStep(const char* when) {
    // Check returns null if all is well and a description otherwise. The structure is checked
    // first, and CheckFinite, which walks the world's body and joint lists, runs only if it holds.
    if (const char* broken = pvWorldCheck::Check(*m_world)) {
        char text[200];
        std::snprintf(text, sizeof(text), "%s: %s", when, broken);
        Fail(text);
        return;
    }
    CheckFinite();
}

// [SECTION] Steps and queries

void Program::Step() {
    // Five of the 16 entries are 1/60, so ordinary steps are the most common. The others cover
    // zero, negative, tiny, huge and non-finite time steps.
    static const float32 steps[] = {1.0f / 60.0f, 1.0f / 30.0f, 1.0f / 120.0f, 0.0f, -1.0f / 60.0f, 1.0e-7f,
                                    0.5f, 2.0f, 1.0e6f, 1.0e30f, std::numeric_limits<float32>::quiet_NaN(),
                                    std::numeric_limits<float32>::infinity(), 1.0f / 60.0f, 1.0f / 60.0f,
                                    1.0f / 60.0f, 1.0f / 60.0f};
    // The low four bits pick the time step and three higher bits say which of the other settings
    // are read. Choice 0x50 is a step of 1/60 with velocity iterations and a repeat count from the
    // input, and the default of 3 position iterations.
    const uint8_t choice = m_in.Byte();
    const float32 dt = steps[choice % 16];
    // The range includes -1 and 0, so a step may be asked to do no iterations, or fewer than none.
    const int32 velocityIterations = (choice & 0x10) ? m_in.Int(-1, 20) : 8;
    const int32 positionIterations = (choice & 0x20) ? m_in.Int(-1, 20) : 3;
    const int32 repeat = (choice & 0x40) ? m_in.Int(1, 30) : 1;

    // All arguments have been read by now, so a step uses the same bytes whether the world is
    // locked or not.
    if (m_world->IsLocked()) {
        // A step from inside a callback is refused; the outer step goes on locked.
        m_world->Step(dt, velocityIterations, positionIterations);
        if (!m_world->IsLocked()) Fail("a step from inside a callback unlocked the world");
        return;
    }

    // Also ends if a callback recorded a failure during the step.
    for (int32 r = 0; r < repeat && m_failure.empty(); ++r) {
        // Static bodies never move in a step, not even by rounding. (Compared by value: a zero
        // angle may come out of the island with its sign changed, which moves nothing.)
        std::vector<std::pair<const pvBody*, pvTransform>> statics;
        // Taken again for each repeat. The transforms are copied, as GetTransform gives access to
        // the live one.
        for (const pvBody* b = m_world->GetBodyList(); b; b = b->GetNext()) {
            if (b->GetType() == pv_staticBody) statics.emplace_back(b, b->GetTransform());
        }
        const int32 bodyCount = m_world->GetBodyCount();

        // Callbacks may run nested operations in here, but the world is locked, so those that
        // would create or destroy a body must be refused. The body count check below relies on
        // that.
        m_world->Step(dt, velocityIterations, positionIterations);

        if (m_world->IsLocked()) Fail("the world stayed locked after a step");
        if (m_world->GetBodyCount() != bodyCount) Fail("the body count changed during a step");
        // Leave before following the body pointers in statics: if the count has changed, some of
        // them may be gone.
        if (!m_failure.empty()) return;
        for (const auto& s : statics) {
            const pvTransform& now = s.first->GetTransform();
            const pvTransform& was = s.second;
            // Written as a negated equality so that a NaN counts as movement, since it equals
            // nothing, not even itself.
            if (!(now.p.x == was.p.x && now.p.y == was.p.y && now.q.s == was.q.s && now.q.c == was.q.c)) {
                char text[200];
                // Nine digits are enough to tell any two different floats apart, so even a change
                // in the last bit shows in the message.
                std::snprintf(text, sizeof(text), "a static body moved during a step: (%.9g %.9g %.9g %.9g) to (%.9g %.9g %.9g %.9g)",
                              static_cast<double>(s.second.p.x), static_cast<double>(s.second.p.y),
                              static_cast<double>(s.second.q.s), static_cast<double>(s.second.q.c),
                              static_cast<double>(now.p.x), static_cast<double>(now.p.y),
                              static_cast<double>(now.q.s), static_cast<double>(now.q.c));
                Fail(text);
                return;
            }
        }
        CheckAfterStep("after a step");
        // The negated form takes in NaN as well as zero and negative time steps.
        if (!(dt > 0.0f)) CheckTouchingOverlap();
    }
}

void Program::QueryAndCast() {
    const uint8_t what = m_in.Byte();
    if (what & 1) {
        pvAABB box;
        pvVec2 p = m_in.Vec();
        pvVec2 q = m_in.Vec();
        // Sorting the corners turns any two finite points into a box whose lower bound does not
        // exceed its upper bound.
        box.lowerBound = pvMin(p, q);
        box.upperBound = pvMax(p, q);
        Query query;
        query.program = this;
        if (what & 2) query.stopAfter = m_in.Int(1, 4);
        const bool finiteBox = Finite(box.lowerBound) && Finite(box.upperBound);
        // Counted before the query, whose callbacks may run operations of their own. For a box
        // that is not finite there is no expected count; the query is still made, but its result
        // is not compared.
        const int32 expected = finiteBox ? pvWorldCheck::CountOverlappingProxies(*m_world, box) : 0;
        m_world->QueryAABB(&query, box);
        // A query that was asked to stop early reports fewer on purpose, so only full ones are
        // compared. The count is by proxy: a fixture with several proxies in the box is expected
        // once for each.
        if (finiteBox && query.stopAfter < 0 && query.reported != expected) {
            Fail("QueryAABB missed or repeated a proxy whose fat box overlaps the query box");
        }
    } else {
        Ray ray;
        ray.program = this;
        ray.mode = m_in.Byte();
        // The points are used as they come, so they may coincide or not be finite.
        pvVec2 p1 = m_in.Vec();
        pvVec2 p2 = m_in.Vec();
        m_world->RayCast(&ray, p1, p2);
    }
}

// [SECTION] One operation

void Program::RunOne() {
    // Also called from Act, so each operation here must cope with a locked world and with being
    // run inside another one. The checks for a refused call are made in place, with state saved
    // before the call.
    ++m_opCount;
    const uint8_t op = m_in.Byte();
    if (m_in.Trace()) {
        // Nested operations are indented by two spaces per level, and the number printed is the
        // one Fail uses, so a failure can be matched to its line in the trace.
        std::fprintf(m_in.Trace(), "\n%*sop %d: code %d (%d) bodies %d joints %d locked %d:", 2 * m_depth, "",
                     m_opCount, op % 24, op, m_world->GetBodyCount(), m_world->GetJointCount(),
                     m_world->IsLocked() ? 1 : 0);
    }
    // Creating bodies, creating fixtures, queries and steps have two codes each, so they come up
    // about twice as often as the others.
    switch (op % 24) {
        case 0:
        case 1:
            CreateBody();
            break;
        case 2:
            DestroyBody();
            break;
        case 3:
        case 4:
            CreateFixture();
            break;
        case 5: {
            pvBody* body = PickBody();
            if (body == nullptr) break;
            // With the top bit set, the fixture comes from a second pick and may belong to another
            // body, so DestroyFixture also gets fixtures that are not its own, and null. Byte 149
            // does this: 149 % 24 = 5.
            pvFixture* fixture = (op & 0x80) && !m_bodies.empty() ? PickFixture(PickBody()) : PickFixture(body);
            const bool locked = m_world->IsLocked();
            // Has to be worked out before the call. Afterwards the fixture may be gone, and only
            // its address may be compared, as the loop below does.
            const bool ours = fixture != nullptr && fixture->GetBody() == body;
            body->DestroyFixture(fixture);
            bool still = false;
            for (pvFixture* f = body->GetFixtureList(); f; f = f->GetNext()) still = still || f == fixture;
            if (ours && locked && !still) Fail("DestroyFixture was accepted while locked");
        } break;
        case 6:
            CreateJoint();
            break;
        case 7:
            DestroyJoint();
            break;
        case 8: {
            pvBody* body = PickBody();
            if (body == nullptr) break;
            pvVec2 position = m_in.Vec();
            float32 angle = m_in.Float();
            const bool locked = m_world->IsLocked();
            // A copy, not a reference, as the body's own transform is what SetTransform would
            // change.
            const pvTransform before = body->GetTransform();
            body->SetTransform(position, angle);
            // Compared byte by byte, so even a zero that changed its sign counts; a refused call
            // must write nothing.
            if (locked && std::memcmp(&before, &body->GetTransform(), sizeof(pvTransform)) != 0) {
                Fail("SetTransform was accepted while locked");
            }
        } break;
        case 9: {
            pvBody* body = PickBody();
            if (body == nullptr) break;
            if (op & 0x80) {
                body->SetAngularVelocity(m_in.Float());
            } else {
                body->SetLinearVelocity(m_in.Vec());
            }
        } break;
        case 10: {
            pvBody* body = PickBody();
            if (body == nullptr) break;
            uint8_t type = m_in.Byte();
            const pvBodyType before = body->GetType();
            const bool locked = m_world->IsLocked();
            // Uses the same rule as CreateBody, including the value 3.
            body->SetType((type & 7) == 7 ? static_cast<pvBodyType>(3) : static_cast<pvBodyType>(type % 3));
            if (locked && body->GetType() != before) Fail("SetType was accepted while locked");
        } break;
        case 11: {
            pvFixture* fixture = PickFixture(PickBody());
            if (fixture == nullptr) break;
            if (op & 0x80) {
                fixture->Refilter();
            } else {
                pvFilter filter;
                filter.categoryBits = m_in.U16();
                filter.maskBits = m_in.U16();
                filter.groupIndex = static_cast<int16>(m_in.Int(-2, 2));
                fixture->SetFilterData(filter);
            }
        } break;
        case 12: {
            pvFixture* fixture = PickFixture(PickBody());
            if (fixture == nullptr) break;
            uint8_t what = m_in.Byte();
            if (what & 1) fixture->SetSensor(m_in.Bool());
            // The mass is not recomputed as part of this operation; ResetMassData has its own,
            // under code 16.
            if (what & 2) fixture->SetDensity(m_in.Float());
            if (what & 4) fixture->SetFriction(m_in.Float());
            if (what & 8) fixture->SetRestitution(m_in.Float());
        } break;
        case 13: {
            pvBody* body = PickBody();
            if (body == nullptr) break;
            const bool flag = m_in.Bool();
            const bool locked = m_world->IsLocked();
            const bool before = body->IsActive();
            body->SetActive(flag);
            if (locked && body->IsActive() != before) Fail("SetActive was accepted while locked");
        } break;
        case 14: {
            pvBody* body = PickBody();
            if (body == nullptr) break;
            uint8_t what = m_in.Byte();
            if (what & 1) body->SetAwake(m_in.Bool());
            if (what & 2) body->SetSleepingAllowed(m_in.Bool());
            if (what & 4) body->SetBullet(m_in.Bool());
        } break;
        case 15: {
            pvBody* body = PickBody();
            if (body == nullptr) break;
            switch (m_in.Byte() % 4) {
                case 0: {
                    // The force is read before the point in its own statement, to fix the order;
                    // the linear impulse below does the same.
                    pvVec2 force = m_in.Vec();
                    body->ApplyForce(force, m_in.Vec());
                } break;
                case 1:
                    body->ApplyTorque(m_in.Float());
                    break;
                case 2: {
                    pvVec2 impulse = m_in.Vec();
                    body->ApplyLinearImpulse(impulse, m_in.Vec());
                } break;
                default:
                    body->ApplyAngularImpulse(m_in.Float());
                    break;
            }
        } break;
        case 16: {
            pvBody* body = PickBody();
            if (body == nullptr) break;
            switch (m_in.Byte() % 3) {
                case 0: {
                    // Mass, centre and inertia are read independently, so they may contradict each
                    // other, be negative or not be finite.
                    pvMassData data;
                    data.mass = m_in.Float();
                    data.center = m_in.Vec();
                    data.I = m_in.Float();
                    body->SetMassData(&data);
                } break;
                case 1:
                    body->ResetMassData();
                    break;
                default:
                    body->SetFixedRotation(m_in.Bool());
                    break;
            }
        } break;
        case 17:
        case 18:
            QueryAndCast();
            break;
        case 19:
        case 20:
            Step();
            break;
        case 21: {
            // Each bit stands for one setting, applied from the lowest up, so one operation can
            // change several at once.
            uint8_t what = m_in.Byte();
            if (what & 1) m_world->SetGravity(m_in.Vec());
            if (what & 2) m_world->SetAllowSleeping(m_in.Bool());
            if (what & 4) m_world->SetWarmStarting(m_in.Bool());
            if (what & 8) m_world->SetContinuousPhysics(m_in.Bool());
            if (what & 16) m_world->SetSubStepping(m_in.Bool());
            if (what & 32) m_world->SetAutoClearForces(m_in.Bool());
            if (what & 64) m_world->ClearForces();
            if (what & 128) {
                CountingDraw draw;
                m_world->SetDebugDraw(&draw);
                m_world->DrawDebugData();
                // The drawer lives only in this block, so the world must let go of it before the
                // block ends.
                m_world->SetDebugDraw(nullptr);
            }
        } break;
        case 22:
            SetJointValues();
            break;
        default: {
            // Picked before the second byte is looked at, so changing the callback mode also uses
            // up a byte if there are bodies.
            pvBody* body = PickBody();
            uint8_t what = m_in.Byte();
            if (what & 0x80) {
                // How eagerly the callbacks run operations of their own, and which solver runs.
                m_callbackMode = what & 0x07;
                // For example, 0xC9 sets mode 1 and, as bits 0x40 and 0x08 are both set, chooses
                // the coloured order. Without 0x40 the solver order stays as it is.
                if (what & 0x40) m_world->SetSolverOrder((what & 0x08) ? pv_coloredOrder : pv_sequentialOrder);
            } else if (body != nullptr) {
                if (what & 1) body->SetLinearDamping(m_in.Float());
                if (what & 2) body->SetAngularDamping(m_in.Float());
                if (what & 4) body->SetGravityScale(m_in.Float());
            }
        } break;
    }
}

// [SECTION] Taking the world apart

void Program::TearDown() {
    // Bodies go one by one (taking their joints, fixtures and contacts); then nothing may be
    // left in the block allocator.
    while (!m_bodies.empty() && m_failure.empty()) {
        // The remaining input chooses the order of destruction. Once it is used up the index is 0,
        // so the oldest body goes first. The loop tests the list itself rather than a saved count,
        // because callbacks may still run operations that change it.
        pvBody* body = m_bodies[m_in.Byte() % m_bodies.size()];
        m_bodies.erase(std::find(m_bodies.begin(), m_bodies.end(), body));
        m_world->DestroyBody(body);
        // Checked after each body, so that a broken structure is tied to the destruction that
        // caused it.
        if (const char* broken = pvWorldCheck::Check(*m_world)) {
            char text[200];
            std::snprintf(text, sizeof(text), "after destroying a body: %s", broken);
            Fail(text);
        }
    }
    // After a failure the loop may have left bodies behind, and the checks for leftovers would
    // mean nothing.
    if (m_failure.empty()) {
        // m_joints is emptied only by SayGoodbye here, so this also finds a joint that was
        // destroyed without telling the listener.
        if (!m_joints.empty() || m_world->GetJointCount() != 0) Fail("joints left after every body was destroyed");
        if (m_world->GetContactCount() != 0) Fail("contacts left after every body was destroyed");
        if (m_world->GetProxyCount() != 0) Fail("proxies left after every body was destroyed");
        if (pvWorldCheck::LiveBlocks(*m_world) != 0) Fail("blocks left in the allocator after every body was destroyed");
    }
}

std::string Program::Run() {
    // Taken before the world exists, so the check at the end compares with what was already
    // allocated and does not expect zero.
    const int32 heapBefore = pvGetAllocationCount();
    m_world = new pvWorld(pvVec2(0.0f, -10.0f));
    // The world is given plain pointers to this object, which is why Run deletes the world before
    // it returns.
    m_world->SetContactListener(this);
    m_world->SetContactFilter(this);
    m_world->SetDestructionListener(this);

    // A bound on the work of one input, so that no input makes a slow run.
    const int32 maxOps = 400;
    // Nested operations count towards the limit but do not test it, so the total can pass 400
    // before the loop sees it.
    while (!m_in.AtEnd() && m_failure.empty() && m_opCount < maxOps) {
        RunOne();
        // Each operation at the top level must leave the world unlocked; a lock left on would make
        // the world refuse the changes that follow.
        if (m_world->IsLocked()) Fail("the world stayed locked after an operation");
    }
    // Covers the operations since the last step, which no check has seen yet. TearDown runs only
    // if the world is still sound.
    if (m_failure.empty()) CheckAfterStep("at the end");
    if (m_failure.empty()) TearDown();

    // Done after a failure as well, with whatever bodies are left in the world. Only a run without
    // failure goes on to compare the heap count.
    delete m_world;
    m_world = nullptr;
    if (m_failure.empty() && pvGetAllocationCount() != heapBefore) {
        Fail("heap blocks left after the world was deleted");
    }
    return m_failure;
}

}  // namespace

// Each input gets a Program of its own, so nothing carries over from one run to the next. The
// result is empty on success and otherwise describes the first failure. The trace may be null.
std::string pvRunWorldProgram(const uint8_t* data, size_t size, std::FILE* trace) {
    Program program(data, size, trace);
    std::string failure = program.Run();
    // RunOne starts its trace lines with a newline, so the last one has to be ended here.
    if (trace) std::fprintf(trace, "\n");
    return failure;
}
