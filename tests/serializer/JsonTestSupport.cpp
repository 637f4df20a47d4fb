/*
 * Compares worlds and documents for the serializer tests and supplies their small helpers.
 * expectWorldsMatch pairs the objects of two worlds through the writer's index tables and the
 * reader's lists, then compares each pair field by field. expectDocumentsMatch walks two JSON
 * trees together, usually with an expected tree that reverseDocument has put into the order a read
 * world is written in. In both, values that are merely stored must match exactly, while values
 * recomputed on reading are allowed a small tolerance.
 */
#include "JsonTestSupport.h"

#include <cmath>
#include <cstring>
#include <map>

#include <unistd.h>

// Runs f and returns what it printed. Google Test allows one capture at a time, so f must not
// start another one.
std::string captureStdout(const std::function<void()>& f) {
    testing::internal::CaptureStdout();
    f();
    return testing::internal::GetCapturedStdout();
}

// The process id becomes part of the name, as in pvjson_4321_round_trip.json, so parallel runs do
// not overwrite each other's files.
std::string tempPath(const std::string& name) {
    // Test processes of several build trees may run at once.
    return testing::TempDir() + "pvjson_" + std::to_string(static_cast<long>(getpid())) + "_" + name;
}

// A syntax error is recorded as a non-fatal failure with the parser's message, and the caller
// still gets a value and goes on.
Json::Value parseJson(const std::string& text) {
    Json::Value root;
    Json::Reader reader;
    EXPECT_TRUE(reader.parse(text, root)) << reader.getFormattedErrorMessages();
    return root;
}

// Counts by walking the list itself, so a broken link between bodies would show up as a wrong
// count. The two functions below do the same for fixtures and joints.
int bodyCount(pvWorld* world) {
    int n = 0;
    for (pvBody* b = world->GetBodyList(); b; b = b->GetNext()) ++n;
    return n;
}

int fixtureCount(pvBody* body) {
    int n = 0;
    for (pvFixture* f = body->GetFixtureList(); f; f = f->GetNext()) ++n;
    return n;
}

int jointCount(pvWorld* world) {
    int n = 0;
    for (pvJoint* j = world->GetJointList(); j; j = j->GetNext()) ++n;
    return n;
}

// [SECTION] World comparison

namespace {

// Relative tolerance with a floor: below magnitude 1 the allowed difference is 1e-5, at 50 it is
// 5e-4. NaN on either side makes the comparison false, so it counts as a mismatch.
bool closeTo(float32 a, float32 b) {
    return std::fabs(a - b) <= 1e-5f * std::fmax(1.0f, std::fmax(std::fabs(a), std::fabs(b)));
}

// The do-while makes the two checks one statement, so the macro can follow an if without braces.
// Each argument is evaluated once per component and should have no side effects.
#define EXPECT_VEC_EQ(a, b)            \
    do {                               \
        EXPECT_EQ((a).x, (b).x) << #a; \
        EXPECT_EQ((a).y, (b).y) << #a; \
    } while (0)

// For vectors that are computed anew on reading, where rounding may differ.
#define EXPECT_VEC_NEAR(a, b)                                \
    do {                                                     \
        EXPECT_TRUE(closeTo((a).x, (b).x)) << #a << ".x " << (a).x << " vs " << (b).x; \
        EXPECT_TRUE(closeTo((a).y, (b).y)) << #a << ".y " << (a).y << " vs " << (b).y; \
    } while (0)

// The kinds must agree before the casts below. A failed ASSERT leaves this function only, so the
// caller goes on with its next fixture.
void expectShapesMatch(const pvShape* a, const pvShape* b) {
    ASSERT_EQ(a->GetType(), b->GetType());
    switch (a->GetType()) {
        case pvShape::e_circle: {
            const pvCircleShape* ca = static_cast<const pvCircleShape*>(a);
            const pvCircleShape* cb = static_cast<const pvCircleShape*>(b);
            EXPECT_EQ(ca->m_radius, cb->m_radius);
            EXPECT_VEC_EQ(ca->m_p, cb->m_p);
            break;
        }
        case pvShape::e_edge: {
            const pvEdgeShape* ea = static_cast<const pvEdgeShape*>(a);
            const pvEdgeShape* eb = static_cast<const pvEdgeShape*>(b);
            EXPECT_VEC_EQ(ea->m_vertex1, eb->m_vertex1);
            EXPECT_VEC_EQ(ea->m_vertex2, eb->m_vertex2);
            EXPECT_EQ(ea->m_hasVertex0, eb->m_hasVertex0);
            EXPECT_EQ(ea->m_hasVertex3, eb->m_hasVertex3);
            // The neighbour vertex is compared just when the original has one, since without the
            // flag its content carries no meaning.
            if (ea->m_hasVertex0) EXPECT_VEC_EQ(ea->m_vertex0, eb->m_vertex0);
            if (ea->m_hasVertex3) EXPECT_VEC_EQ(ea->m_vertex3, eb->m_vertex3);
            break;
        }
        case pvShape::e_polygon: {
            const pvPolygonShape* pa = static_cast<const pvPolygonShape*>(a);
            const pvPolygonShape* pb = static_cast<const pvPolygonShape*>(b);
            ASSERT_EQ(pa->m_count, pb->m_count);
            // The hull is built again, so the ring may start at another vertex.
            int shift = -1;
            // Looks for the original's first vertex in the read ring by exact equality. If the
            // original is P0, P1, P2 and the copy P2, P0, P1, the shift is 1, and the original's
            // last vertex is compared with index (2 + 1) % 3 = 0.
            for (int s = 0; s < pa->m_count && shift < 0; ++s) {
                if (pa->m_vertices[0] == pb->m_vertices[s]) shift = s;
            }
            ASSERT_GE(shift, 0) << "first vertex missing from the read polygon";
            for (int i = 0; i < pa->m_count; ++i) {
                const int k = (i + shift) % pa->m_count;
                EXPECT_VEC_EQ(pa->m_vertices[i], pb->m_vertices[k]);
                // Normals and centroid follow from the vertices and are computed again, hence the
                // tolerance.
                EXPECT_VEC_NEAR(pa->m_normals[i], pb->m_normals[k]);
            }
            EXPECT_VEC_NEAR(pa->m_centroid, pb->m_centroid);
            break;
        }
        case pvShape::e_chain: {
            const pvChainShape* ca = static_cast<const pvChainShape*>(a);
            const pvChainShape* cb = static_cast<const pvChainShape*>(b);
            ASSERT_EQ(ca->m_count, cb->m_count);
            // A chain must keep its order and its starting vertex, so there is no search for a
            // shift as with polygons.
            for (int i = 0; i < ca->m_count; ++i) EXPECT_VEC_EQ(ca->m_vertices[i], cb->m_vertices[i]);
            EXPECT_EQ(ca->m_hasPrevVertex, cb->m_hasPrevVertex);
            EXPECT_EQ(ca->m_hasNextVertex, cb->m_hasNextVertex);
            if (ca->m_hasPrevVertex) EXPECT_VEC_EQ(ca->m_prevVertex, cb->m_prevVertex);
            if (ca->m_hasNextVertex) EXPECT_VEC_EQ(ca->m_nextVertex, cb->m_nextVertex);
            break;
        }
        default:
            FAIL() << "unexpected shape kind";
    }
}

// Compares one body pair with its fixtures. The names come from two objects because the writer
// knows those of the original and the reader those of the copy.
void expectBodiesMatch(pvJson& writer, pvBody* a, JsonProbe& reader, pvBody* b) {
    EXPECT_EQ(a->GetType(), b->GetType());
    EXPECT_VEC_EQ(a->GetPosition(), b->GetPosition());
    EXPECT_EQ(a->GetAngle(), b->GetAngle());
    EXPECT_VEC_EQ(a->GetLinearVelocity(), b->GetLinearVelocity());
    EXPECT_EQ(a->GetAngularVelocity(), b->GetAngularVelocity());
    EXPECT_EQ(a->GetLinearDamping(), b->GetLinearDamping());
    EXPECT_EQ(a->GetAngularDamping(), b->GetAngularDamping());
    EXPECT_EQ(a->GetGravityScale(), b->GetGravityScale());
    EXPECT_EQ(a->IsBullet(), b->IsBullet());
    EXPECT_EQ(a->IsSleepingAllowed(), b->IsSleepingAllowed());
    EXPECT_EQ(a->IsAwake(), b->IsAwake());
    EXPECT_EQ(a->IsActive(), b->IsActive());
    EXPECT_EQ(a->IsFixedRotation(), b->IsFixedRotation());
    EXPECT_EQ(a->GetMass(), b->GetMass());
    EXPECT_VEC_EQ(a->GetLocalCenter(), b->GetLocalCenter());
    // Without positive inertia about its centre of mass a body reads back with none at all.
    const float32 offsetInertia = a->GetMass() * pvDot(a->GetLocalCenter(), a->GetLocalCenter());
    // With mass 2, centre (1, 0) and inertia 0 the offset's share is 2, so 2 is expected. With
    // mass 3, centre (0.2, -0.1) and inertia 2 the share is 0.15, and the original value stands.
    const float32 expectedInertia = a->GetInertia() > offsetInertia ? a->GetInertia() : offsetInertia;
    EXPECT_TRUE(closeTo(expectedInertia, b->GetInertia())) << expectedInertia << " vs " << b->GetInertia();
    EXPECT_VEC_NEAR(a->GetWorldCenter(), b->GetWorldCenter());
    EXPECT_EQ(writer.getBodyName(a), reader.getBodyName(b));

    // A read body lists its fixtures in reverse order of the document.
    std::vector<pvFixture*> fa, fb;
    for (pvFixture* f = a->GetFixtureList(); f; f = f->GetNext()) fa.push_back(f);
    // Inserting at the front turns the copy's list around, so equal positions in fa and fb mean
    // the same fixture.
    for (pvFixture* f = b->GetFixtureList(); f; f = f->GetNext()) fb.insert(fb.begin(), f);
    ASSERT_EQ(fa.size(), fb.size());
    for (size_t i = 0; i < fa.size(); ++i) {
        SCOPED_TRACE("fixture " + std::to_string(i));
        EXPECT_EQ(fa[i]->GetFriction(), fb[i]->GetFriction());
        EXPECT_EQ(fa[i]->GetRestitution(), fb[i]->GetRestitution());
        EXPECT_EQ(fa[i]->GetDensity(), fb[i]->GetDensity());
        EXPECT_EQ(fa[i]->IsSensor(), fb[i]->IsSensor());
        EXPECT_EQ(fa[i]->GetFilterData().categoryBits, fb[i]->GetFilterData().categoryBits);
        EXPECT_EQ(fa[i]->GetFilterData().maskBits, fb[i]->GetFilterData().maskBits);
        EXPECT_EQ(fa[i]->GetFilterData().groupIndex, fb[i]->GetFilterData().groupIndex);
        EXPECT_EQ(writer.getFixtureName(fa[i]), reader.getFixtureName(fb[i]));
        expectShapesMatch(fa[i]->GetShape(), fb[i]->GetShape());
    }
}

// Compares one joint pair. The common part comes first, then the fields of the particular kind
// after a cast that the type check has made valid.
void expectJointsMatch(pvJson& writer, pvJoint* a, JsonProbe& reader, pvJoint* b) {
    ASSERT_EQ(a->GetType(), b->GetType());
    const std::vector<pvBody*>& bodies = reader.readBodies();
    // Bodies of two worlds cannot be compared by pointer directly. The original's body is turned
    // into its document index, and the body read for that index must be the one the joint holds.
    EXPECT_EQ(bodies.at(writer.lookupBodyIndex(a->GetBodyA())), b->GetBodyA());
    EXPECT_EQ(bodies.at(writer.lookupBodyIndex(a->GetBodyB())), b->GetBodyB());
    EXPECT_EQ(a->GetCollideConnected(), b->GetCollideConnected());
    EXPECT_EQ(writer.getJointName(a), reader.getJointName(b));
    switch (a->GetType()) {
        case e_revoluteJoint: {
            auto* ja = static_cast<pvRevoluteJoint*>(a);
            auto* jb = static_cast<pvRevoluteJoint*>(b);
            EXPECT_VEC_EQ(ja->GetLocalAnchorA(), jb->GetLocalAnchorA());
            EXPECT_VEC_EQ(ja->GetLocalAnchorB(), jb->GetLocalAnchorB());
            EXPECT_EQ(ja->GetReferenceAngle(), jb->GetReferenceAngle());
            EXPECT_EQ(ja->IsLimitEnabled(), jb->IsLimitEnabled());
            EXPECT_EQ(ja->GetLowerLimit(), jb->GetLowerLimit());
            EXPECT_EQ(ja->GetUpperLimit(), jb->GetUpperLimit());
            EXPECT_EQ(ja->IsMotorEnabled(), jb->IsMotorEnabled());
            EXPECT_EQ(ja->GetMotorSpeed(), jb->GetMotorSpeed());
            EXPECT_EQ(ja->GetMaxMotorTorque(), jb->GetMaxMotorTorque());
            break;
        }
        case e_prismaticJoint: {
            auto* ja = static_cast<pvPrismaticJoint*>(a);
            auto* jb = static_cast<pvPrismaticJoint*>(b);
            EXPECT_VEC_EQ(ja->GetLocalAnchorA(), jb->GetLocalAnchorA());
            EXPECT_VEC_EQ(ja->GetLocalAnchorB(), jb->GetLocalAnchorB());
            // The read joint normalises the stored axis once more, so the last bit may differ.
            EXPECT_VEC_NEAR(ja->GetLocalAxisA(), jb->GetLocalAxisA());
            EXPECT_EQ(ja->GetReferenceAngle(), jb->GetReferenceAngle());
            EXPECT_EQ(ja->IsLimitEnabled(), jb->IsLimitEnabled());
            EXPECT_EQ(ja->GetLowerLimit(), jb->GetLowerLimit());
            EXPECT_EQ(ja->GetUpperLimit(), jb->GetUpperLimit());
            EXPECT_EQ(ja->IsMotorEnabled(), jb->IsMotorEnabled());
            EXPECT_EQ(ja->GetMaxMotorForce(), jb->GetMaxMotorForce());
            EXPECT_EQ(ja->GetMotorSpeed(), jb->GetMotorSpeed());
            break;
        }
        case e_distanceJoint: {
            auto* ja = static_cast<pvDistanceJoint*>(a);
            auto* jb = static_cast<pvDistanceJoint*>(b);
            EXPECT_VEC_EQ(ja->GetLocalAnchorA(), jb->GetLocalAnchorA());
            EXPECT_VEC_EQ(ja->GetLocalAnchorB(), jb->GetLocalAnchorB());
            EXPECT_EQ(ja->GetLength(), jb->GetLength());
            EXPECT_EQ(ja->GetFrequency(), jb->GetFrequency());
            EXPECT_EQ(ja->GetDampingRatio(), jb->GetDampingRatio());
            break;
        }
        case e_pulleyJoint: {
            auto* ja = static_cast<pvPulleyJoint*>(a);
            auto* jb = static_cast<pvPulleyJoint*>(b);
            EXPECT_VEC_EQ(ja->GetGroundAnchorA(), jb->GetGroundAnchorA());
            EXPECT_VEC_EQ(ja->GetGroundAnchorB(), jb->GetGroundAnchorB());
            // The document describes these anchors in another form than the joint holds them, so
            // they are recomputed on reading. The ground anchors are world points already and must
            // match exactly.
            EXPECT_VEC_NEAR(ja->GetAnchorA(), jb->GetAnchorA());
            EXPECT_VEC_NEAR(ja->GetAnchorB(), jb->GetAnchorB());
            // The document keeps the current lengths as the new reference lengths.
            EXPECT_EQ(ja->GetCurrentLengthA(), jb->GetLengthA());
            EXPECT_EQ(ja->GetCurrentLengthB(), jb->GetLengthB());
            EXPECT_EQ(ja->GetRatio(), jb->GetRatio());
            break;
        }
        case e_mouseJoint: {
            auto* ja = static_cast<pvMouseJoint*>(a);
            auto* jb = static_cast<pvMouseJoint*>(b);
            // Target and anchor are checked separately, since the target may have moved away from
            // the anchor after the joint was created.
            EXPECT_VEC_EQ(ja->GetTarget(), jb->GetTarget());
            EXPECT_VEC_NEAR(ja->GetAnchorB(), jb->GetAnchorB());
            EXPECT_EQ(ja->GetMaxForce(), jb->GetMaxForce());
            EXPECT_EQ(ja->GetFrequency(), jb->GetFrequency());
            EXPECT_EQ(ja->GetDampingRatio(), jb->GetDampingRatio());
            break;
        }
        case e_gearJoint: {
            auto* ja = static_cast<pvGearJoint*>(a);
            auto* jb = static_cast<pvGearJoint*>(b);
            const std::vector<pvJoint*>& joints = reader.readJoints();
            // The two coupled joints are matched by way of the document index, as the bodies are
            // above, so a gear attached to the wrong joint of the right kind is still found.
            EXPECT_EQ(joints.at(writer.lookupJointIndex(ja->GetJoint1())), jb->GetJoint1());
            EXPECT_EQ(joints.at(writer.lookupJointIndex(ja->GetJoint2())), jb->GetJoint2());
            EXPECT_EQ(ja->GetRatio(), jb->GetRatio());
            break;
        }
        case e_wheelJoint: {
            auto* ja = static_cast<pvWheelJoint*>(a);
            auto* jb = static_cast<pvWheelJoint*>(b);
            EXPECT_VEC_EQ(ja->GetLocalAnchorA(), jb->GetLocalAnchorA());
            EXPECT_VEC_EQ(ja->GetLocalAnchorB(), jb->GetLocalAnchorB());
            EXPECT_VEC_EQ(ja->GetLocalAxisA(), jb->GetLocalAxisA());
            EXPECT_EQ(ja->IsMotorEnabled(), jb->IsMotorEnabled());
            EXPECT_EQ(ja->GetMotorSpeed(), jb->GetMotorSpeed());
            EXPECT_EQ(ja->GetMaxMotorTorque(), jb->GetMaxMotorTorque());
            EXPECT_EQ(ja->GetSpringFrequencyHz(), jb->GetSpringFrequencyHz());
            EXPECT_EQ(ja->GetSpringDampingRatio(), jb->GetSpringDampingRatio());
            break;
        }
        case e_weldJoint: {
            auto* ja = static_cast<pvWeldJoint*>(a);
            auto* jb = static_cast<pvWeldJoint*>(b);
            EXPECT_VEC_EQ(ja->GetLocalAnchorA(), jb->GetLocalAnchorA());
            EXPECT_VEC_EQ(ja->GetLocalAnchorB(), jb->GetLocalAnchorB());
            EXPECT_EQ(ja->GetReferenceAngle(), jb->GetReferenceAngle());
            break;  // frequency and damping are not part of the document
        }
        case e_frictionJoint: {
            auto* ja = static_cast<pvFrictionJoint*>(a);
            auto* jb = static_cast<pvFrictionJoint*>(b);
            EXPECT_VEC_EQ(ja->GetLocalAnchorA(), jb->GetLocalAnchorA());
            EXPECT_VEC_EQ(ja->GetLocalAnchorB(), jb->GetLocalAnchorB());
            EXPECT_EQ(ja->GetMaxForce(), jb->GetMaxForce());
            EXPECT_EQ(ja->GetMaxTorque(), jb->GetMaxTorque());
            break;
        }
        case e_ropeJoint: {
            auto* ja = static_cast<pvRopeJoint*>(a);
            auto* jb = static_cast<pvRopeJoint*>(b);
            EXPECT_VEC_EQ(ja->GetLocalAnchorA(), jb->GetLocalAnchorA());
            EXPECT_VEC_EQ(ja->GetLocalAnchorB(), jb->GetLocalAnchorB());
            EXPECT_EQ(ja->GetMaxLength(), jb->GetMaxLength());
            break;
        }
        default:
            FAIL() << "unexpected joint kind";
    }
}

}  // namespace

// Needs a writer whose index tables describe the original, so pvj must have run on it, and the
// very reader that produced the copy. The fatal checks on counts and sizes come first because the
// indexing below depends on them.
void expectWorldsMatch(pvJson& writer, pvWorld* original, JsonProbe& reader, pvWorld* copy) {
    ASSERT_NE(copy, nullptr);
    EXPECT_VEC_EQ(original->GetGravity(), copy->GetGravity());
    EXPECT_EQ(original->GetAllowSleeping(), copy->GetAllowSleeping());
    EXPECT_EQ(original->GetAutoClearForces(), copy->GetAutoClearForces());
    EXPECT_EQ(original->GetWarmStarting(), copy->GetWarmStarting());
    EXPECT_EQ(original->GetContinuousPhysics(), copy->GetContinuousPhysics());
    EXPECT_EQ(original->GetSubStepping(), copy->GetSubStepping());
    ASSERT_EQ(bodyCount(original), bodyCount(copy));
    ASSERT_EQ(jointCount(original), jointCount(copy));

    const std::vector<pvBody*>& bodies = reader.readBodies();
    // The original's count is used as the size the reader's list must have, so that the writer's
    // indices fit into it.
    ASSERT_EQ(static_cast<int>(bodies.size()), bodyCount(original));
    for (pvBody* a = original->GetBodyList(); a; a = a->GetNext()) {
        const int index = writer.lookupBodyIndex(a);
        SCOPED_TRACE("body " + std::to_string(index));
        // An empty slot ends the comparison before it is dereferenced.
        ASSERT_NE(bodies[index], nullptr);
        expectBodiesMatch(writer, a, reader, bodies[index]);
    }

    const std::vector<pvJoint*>& joints = reader.readJoints();
    // The list holds gear joints too, so its size must equal the full joint count and not just
    // that of the plain joints.
    ASSERT_EQ(static_cast<int>(joints.size()), jointCount(original));
    for (pvJoint* a = original->GetJointList(); a; a = a->GetNext()) {
        const int index = writer.lookupJointIndex(a);
        SCOPED_TRACE("joint " + std::to_string(index));
        ASSERT_NE(joints[index], nullptr);
        expectJointsMatch(writer, a, reader, joints[index]);
    }
}

// [SECTION] Document comparison

Json::Value reverseDocument(const Json::Value& doc) {
    // Starts from a full copy, so the world's own settings pass through unchanged and just the
    // lists and the indices into them are rewritten.
    Json::Value out = doc;
    const Json::Value& bodies = doc["body"];
    const int n = static_cast<int>(bodies.size());
    // An empty or missing list is left as it is, so that no new key appears in the expected
    // document.
    if (n > 0) {
        out["body"] = Json::Value(Json::arrayValue);
        for (int i = 0; i < n; ++i) {
            Json::Value body = bodies[n - 1 - i];
            if (body.isMember("fixture")) {
                // Refers to the source document and not to the local copy, whose list is replaced
                // two lines below.
                const Json::Value& fixtures = bodies[n - 1 - i]["fixture"];
                const int m = static_cast<int>(fixtures.size());
                body["fixture"] = Json::Value(Json::arrayValue);
                for (int k = 0; k < m; ++k) body["fixture"][k] = fixtures[m - 1 - k];
            }
            out["body"][i] = body;
        }
    }

    const Json::Value& joints = doc["joint"];
    if (joints.size() > 0) {
        // Plain joints and gears are reversed separately and the gears placed last, because a gear
        // needs its two joints to exist before it.
        std::vector<int> plain, gears;
        for (Json::ArrayIndex j = 0; j < joints.size(); ++j) {
            (joints[j]["type"].asString() == "gear" ? gears : plain).push_back(static_cast<int>(j));
        }
        // For joints 0 hinge, 1 gear, 2 weld and 3 rope the order becomes 3, 2, 0, 1. The map then
        // holds the way back, from old index to new: 3 to 0, 2 to 1, 0 to 2 and 1 to 3.
        std::vector<int> order(plain.rbegin(), plain.rend());
        order.insert(order.end(), gears.rbegin(), gears.rend());
        std::map<int, int> newIndex;
        for (size_t k = 0; k < order.size(); ++k) newIndex[order[k]] = static_cast<int>(k);

        out["joint"] = Json::Value(Json::arrayValue);
        for (size_t k = 0; k < order.size(); ++k) {
            Json::Value joint = joints[order[k]];
            // The body list was reversed above, so its indices are mirrored: with six bodies, 0
            // becomes 5 and 4 becomes 1.
            joint["bodyA"] = n - 1 - joint["bodyA"].asInt();
            joint["bodyB"] = n - 1 - joint["bodyB"].asInt();
            if (joint["type"].asString() == "gear") {
                // A gear that referred to the hinge as joint 0 in the example above now refers to
                // it as joint 2.
                joint["joint1"] = newIndex[joint["joint1"].asInt()];
                joint["joint2"] = newIndex[joint["joint2"].asInt()];
            }
            out["joint"][static_cast<Json::ArrayIndex>(k)] = joint;
        }
    }
    return out;
}

namespace {

// A float appears in a document either as a JSON number or as a string of hex digits. Both forms
// are accepted, so one side may use one and the other side the other.
float32 decodeFloat(const Json::Value& v) {
    return v.isString() ? pvJson::hexToFloat(v.asString()) : v.asFloat();
}

// Tells which keys hold values that are recomputed on reading and may differ by rounding. Apart
// from the inertia this depends on the joint kind: anchorB is derived for pulley and mouse joints
// but must match exactly for the others.
bool isDerivedKey(const std::string& key, const std::string& jointType) {
    if (key == "massData-I") return true;
    // Pulley anchors and lengths come from the anchors' world points.
    if (jointType == "pulley") return key == "anchorA" || key == "anchorB" || key == "lengthA" || key == "lengthB";
    // The joint normalises its axis again, which may move a unit axis by one bit.
    if (jointType == "prismatic") return key == "localAxisA";
    if (jointType == "mouse") return key == "anchorB";
    return false;
}

// Walks both trees together and reports each difference with its path, such as
// .joint[2].anchorB.x. Once a key is derived, everything below it is compared with the tolerance,
// because the flag is passed down.
void compareValues(const Json::Value& a, const Json::Value& b, const std::string& path, bool derived,
                   const std::string& jointType) {
    // Objects are excluded so that a derived vector is taken apart into x and y first, and the
    // tolerance applies to those numbers.
    if (derived && !a.isObject() && !b.isObject()) {
        const float32 fa = decodeFloat(a), fb = decodeFloat(b);
        EXPECT_TRUE(closeTo(fa, fb)) << path << ": " << fa << " vs " << fb;
        return;
    }
    if (a.isObject() && b.isObject()) {
        // A joint names its kind in a string. The type of a body is a number, so it is skipped
        // here and the inherited kind stays in force.
        const std::string type = a.isMember("type") && a["type"].isString() ? a["type"].asString() : jointType;
        for (const std::string& key : a.getMemberNames()) {
            if (!b.isMember(key)) {
                ADD_FAILURE() << path << "." << key << " is missing";
                continue;
            }
            compareValues(a[key], b[key], path + "." + key, derived || isDerivedKey(key, type), type);
        }
        // The loop above visits the expected keys; this one finds keys that exist in the actual
        // document alone.
        for (const std::string& key : b.getMemberNames()) {
            if (!a.isMember(key)) ADD_FAILURE() << path << "." << key << " is unexpected";
        }
        return;
    }
    if (a.isArray() && b.isArray()) {
        // A different length would pair unrelated elements, so this level stops here. Its siblings
        // are still compared.
        ASSERT_EQ(a.size(), b.size()) << path;
        for (Json::ArrayIndex i = 0; i < a.size(); ++i) {
            compareValues(a[i], b[i], path + "[" + std::to_string(i) + "]", derived, jointType);
        }
        return;
    }
    // Remaining values must be equal as JSON. Two different kinds, such as an object against a
    // number, also end up here and fail.
    EXPECT_EQ(a, b) << path << ": " << a.toStyledString() << " vs " << b.toStyledString();
}

}  // namespace

// Compares two documents after adjusting the inertia in a copy of the expected one. The caller's
// document stays as it was.
void expectDocumentsMatch(const Json::Value& expected, const Json::Value& actual) {
    // A body without positive inertia about its centre of mass reads back with none, so it
    // is written again with only the offset's share mass * |centre|^2.
    Json::Value adjusted = expected;
    for (Json::Value& body : adjusted["body"]) {
        // Type 2 is the dynamic body. Other bodies, and those without a stored inertia, need no
        // adjustment.
        if (!body.isMember("massData-I") || body["type"].asInt() != 2) continue;
        // A missing mass counts as 1, and missing parts of the centre count as 0 below.
        const float32 mass = body.isMember("massData-mass") ? decodeFloat(body["massData-mass"]) : 1.0f;
        pvVec2 c(0.0f, 0.0f);
        if (body.isMember("massData-center") && body["massData-center"].isObject()) {
            const Json::Value& center = body["massData-center"];
            if (center.isMember("x")) c.x = decodeFloat(center["x"]);
            if (center.isMember("y")) c.y = decodeFloat(center["y"]);
        }
        const float32 offset = mass * pvDot(c, c);
        // With mass 2 and centre (1, 0) the share is 2; a stored inertia of 0 is not above it, so
        // 2 is expected. It is stored as a plain number even if the document uses hex strings,
        // which works because massData-I is a derived key and is decoded before comparison.
        if (decodeFloat(body["massData-I"]) <= offset) body["massData-I"] = static_cast<double>(offset);
    }
    // The loop's non-const lookup adds a null entry when the document has no bodies. Without its
    // removal the comparison would report a missing key.
    if (adjusted["body"].isNull()) adjusted.removeMember("body");
    compareValues(adjusted, actual, "", false, "");
}
