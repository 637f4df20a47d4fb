// A field-by-field text description of a world, written with bit-exact floats, so that two
// worlds can be compared line by line. Used both by the tests and by programs built from a
// world dump, so it reads only the public interface.
#ifndef PV_WORLD_SIGNATURE_H
#define PV_WORLD_SIGNATURE_H

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "collision/shapes/pvChainShape.h"
#include "collision/shapes/pvCircleShape.h"
#include "collision/shapes/pvEdgeShape.h"
#include "collision/shapes/pvPolygonShape.h"
#include "dynamics/pvBody.h"
#include "dynamics/pvFixture.h"
#include "dynamics/pvWorld.h"
#include "dynamics/joints/pvDistanceJoint.h"
#include "dynamics/joints/pvFrictionJoint.h"
#include "dynamics/joints/pvGearJoint.h"
#include "dynamics/joints/pvJoint.h"
#include "dynamics/joints/pvMouseJoint.h"
#include "dynamics/joints/pvPrismaticJoint.h"
#include "dynamics/joints/pvPulleyJoint.h"
#include "dynamics/joints/pvRevoluteJoint.h"
#include "dynamics/joints/pvRopeJoint.h"
#include "dynamics/joints/pvWeldJoint.h"
#include "dynamics/joints/pvWheelJoint.h"

namespace signature {

// Describes a world as lines of text and compares two such lines. DescribeWorld walks the bodies,
// their fixtures and the joints and passes them to the other Describe functions, which collect
// name=value fields in a Line. A field whose name starts with '~' is read back as numbers by
// SameLine and may differ slightly; the rest of the text must match to the character. Joints refer
// to bodies by their place in the list from BodiesOldestFirst, so one such list serves a whole
// world. The format written by Line and the parsing in SameLine have to change together.
class Line {
public:
    explicit Line(const char* label) : m_text(label) {}
    Line& f(const char* name, float32 v) {
        char buffer[64];
        // %a writes the hexadecimal form, such as 0x1p-1 for 0.5, which keeps bits that a rounded
        // decimal could lose; widening to double is exact. snprintf cuts a field that does not fit
        // in the buffer, so names must stay short.
        std::snprintf(buffer, sizeof(buffer), " %s=%a", name, static_cast<double>(v));
        m_text += buffer;
        return *this;
    }
    // The pair is written without a space inside it, so that SameLine, which splits on spaces,
    // sees one token.
    Line& v(const char* name, const pvVec2& p) {
        char buffer[96];
        std::snprintf(buffer, sizeof(buffer), " %s=(%a,%a)", name, static_cast<double>(p.x), static_cast<double>(p.y));
        m_text += buffer;
        return *this;
    }
    /// A value recomputed on rebuilding (mass properties, normals): compared with a tolerance.
    Line& a(const char* name, float32 v) {
        char buffer[64];
        std::snprintf(buffer, sizeof(buffer), " ~%s=%a", name, static_cast<double>(v));
        m_text += buffer;
        return *this;
    }
    Line& av(const char* name, const pvVec2& p) {
        char buffer[96];
        std::snprintf(buffer, sizeof(buffer), " ~%s=(%a,%a)", name, static_cast<double>(p.x), static_cast<double>(p.y));
        m_text += buffer;
        return *this;
    }
    Line& i(const char* name, long n) {
        m_text += " " + std::string(name) + "=" + std::to_string(n);
        return *this;
    }
    // The text goes in as it is, spaces included, so a nested description breaks into several
    // tokens in SameLine and the '~' fields inside it keep their tolerance.
    Line& s(const char* name, const std::string& text) {
        m_text += " " + std::string(name) + "=" + text;
        return *this;
    }
    const std::string& str() const { return m_text; }

private:
    std::string m_text;
};

// The type decides the cast, so the static_casts hold only while type and class agree. A type
// without a case gives just the type and radius.
inline std::string DescribeShape(const pvShape* shape) {
    Line line("shape");
    line.i("type", shape->GetType()).f("radius", shape->m_radius);
    switch (shape->GetType()) {
        case pvShape::e_circle: {
            auto* circle = static_cast<const pvCircleShape*>(shape);
            line.v("p", circle->m_p);
            break;
        }
        case pvShape::e_edge: {
            auto* edge = static_cast<const pvEdgeShape*>(shape);
            // The four points are written whatever the two flags say, so a changed v0 or v3 counts
            // as a difference even when its flag is off.
            line.v("v0", edge->m_vertex0).v("v1", edge->m_vertex1).v("v2", edge->m_vertex2).v("v3", edge->m_vertex3);
            line.i("has0", edge->m_hasVertex0).i("has3", edge->m_hasVertex3);
            break;
        }
        case pvShape::e_polygon: {
            // Rebuilding recomputes the hull, which may start at another vertex and derive the
            // normals and centroid afresh: start at the lowest vertex and compare those loosely.
            auto* polygon = static_cast<const pvPolygonShape*>(shape);
            int32 n = polygon->m_count, first = 0;
            for (int32 k = 1; k < n; ++k) {
                const pvVec2& p = polygon->m_vertices[k];
                const pvVec2& q = polygon->m_vertices[first];
                // Equal y falls back to the smaller x, so a flat bottom edge still has one
                // starting corner. For (1,-1), (1,1), (-1,1), (-1,-1) the last point ties with the
                // first on y and wins on x: first becomes 3 and the loop below visits 3, 0, 1, 2.
                if (p.y < q.y || (p.y == q.y && p.x < q.x)) first = k;
            }
            line.i("count", n).av("centroid", polygon->m_centroid);
            for (int32 k = 0; k < n; ++k) {
                // The modulo shifts the start but keeps the cyclic order, so a polygon wound the
                // other way would still differ. Vertex and normal share one index, which keeps
                // them paired.
                line.v("vertex", polygon->m_vertices[(first + k) % n]).av("normal", polygon->m_normals[(first + k) % n]);
            }
            break;
        }
        case pvShape::e_chain: {
            auto* chain = static_cast<const pvChainShape*>(shape);
            line.i("count", chain->m_count);
            for (int32 k = 0; k < chain->m_count; ++k) line.v("vertex", chain->m_vertices[k]);
            line.v("prev", chain->m_prevVertex).v("next", chain->m_nextVertex);
            line.i("hasPrev", chain->m_hasPrevVertex).i("hasNext", chain->m_hasNextVertex);
            break;
        }
        default:
            break;
    }
    return line.str();
}

inline std::string DescribeFixture(const pvFixture* f) {
    Line line("fixture");
    line.f("friction", f->GetFriction()).f("restitution", f->GetRestitution()).f("density", f->GetDensity());
    line.i("sensor", f->IsSensor());
    line.i("category", f->GetFilterData().categoryBits).i("mask", f->GetFilterData().maskBits);
    line.i("group", f->GetFilterData().groupIndex);
    // The shape joins the fixture's own line, so that the sort in DescribeWorld moves a fixture
    // and its shape together.
    line.s("", DescribeShape(f->GetShape()));
    return line.str();
}

// Bodies in creation order (oldest first): a dump rebuilds them in reverse list order.
inline std::vector<const pvBody*> BodiesOldestFirst(const pvWorld& world, bool rebuilt) {
    std::vector<const pvBody*> bodies;
    for (const pvBody* b = world.GetBodyList(); b; b = b->GetNext()) bodies.push_back(b);
    // If one world lists its bodies as C, B, A, the world rebuilt from it lists A, B, C. Reversing
    // just the first gives A, B, C for both, so index 0 names the same body on either side.
    if (!rebuilt) std::reverse(bodies.begin(), bodies.end());
    return bodies;
}

// Pointers differ between two worlds, but positions in equally ordered lists do not, so the
// position stands for the body. A body that is not in the list gives -1.
inline long IndexOf(const std::vector<const pvBody*>& bodies, const pvBody* body) {
    auto it = std::find(bodies.begin(), bodies.end(), body);
    return it == bodies.end() ? -1 : static_cast<long>(it - bodies.begin());
}

inline std::string DescribeJoint(const pvJoint* j, const std::vector<const pvBody*>& bodies) {
    Line line("joint");
    line.i("type", j->GetType()).i("bodyA", IndexOf(bodies, j->GetBodyA())).i("bodyB", IndexOf(bodies, j->GetBodyB()));
    line.i("collide", j->GetCollideConnected()).v("anchorA", j->GetAnchorA()).v("anchorB", j->GetAnchorB());
    switch (j->GetType()) {
        case e_revoluteJoint: {
            auto* r = static_cast<const pvRevoluteJoint*>(j);
            line.v("localA", r->GetLocalAnchorA()).v("localB", r->GetLocalAnchorB()).f("ref", r->GetReferenceAngle());
            // Limit and motor values are written even when switched off, so a difference in a
            // disabled setting still shows.
            line.i("limit", r->IsLimitEnabled()).f("lower", r->GetLowerLimit()).f("upper", r->GetUpperLimit());
            line.i("motor", r->IsMotorEnabled()).f("speed", r->GetMotorSpeed()).f("torque", r->GetMaxMotorTorque());
            break;
        }
        case e_prismaticJoint: {
            auto* p = static_cast<const pvPrismaticJoint*>(j);
            // The dump writes the normalised axis, which the rebuilt joint normalises again.
            line.v("localA", p->GetLocalAnchorA()).v("localB", p->GetLocalAnchorB()).av("axis", p->GetLocalAxisA());
            line.f("ref", p->GetReferenceAngle()).i("limit", p->IsLimitEnabled());
            line.f("lower", p->GetLowerLimit()).f("upper", p->GetUpperLimit()).i("motor", p->IsMotorEnabled());
            line.f("speed", p->GetMotorSpeed()).f("force", p->GetMaxMotorForce());
            break;
        }
        case e_distanceJoint: {
            auto* d = static_cast<const pvDistanceJoint*>(j);
            line.v("localA", d->GetLocalAnchorA()).v("localB", d->GetLocalAnchorB()).f("length", d->GetLength());
            line.f("hz", d->GetFrequency()).f("damping", d->GetDampingRatio());
            break;
        }
        case e_pulleyJoint: {
            auto* p = static_cast<const pvPulleyJoint*>(j);
            line.v("groundA", p->GetGroundAnchorA()).v("groundB", p->GetGroundAnchorB());
            line.f("lengthA", p->GetLengthA()).f("lengthB", p->GetLengthB()).f("ratio", p->GetRatio());
            break;
        }
        case e_gearJoint: {
            auto* g = static_cast<const pvGearJoint*>(j);
            line.f("ratio", g->GetRatio());
            // Joints have no index in this text, so a gear carries the full description of the two
            // joints it couples, made by a recursive call with the same body list. The braces mark
            // where a nested description begins and ends.
            line.s("joint1", "{" + DescribeJoint(g->GetJoint1(), bodies) + "}");
            line.s("joint2", "{" + DescribeJoint(g->GetJoint2(), bodies) + "}");
            break;
        }
        case e_wheelJoint: {
            auto* w = static_cast<const pvWheelJoint*>(j);
            line.v("localA", w->GetLocalAnchorA()).v("localB", w->GetLocalAnchorB()).av("axis", w->GetLocalAxisA());
            line.i("motor", w->IsMotorEnabled()).f("speed", w->GetMotorSpeed()).f("torque", w->GetMaxMotorTorque());
            line.f("hz", w->GetSpringFrequencyHz()).f("damping", w->GetSpringDampingRatio());
            break;
        }
        case e_weldJoint: {
            auto* w = static_cast<const pvWeldJoint*>(j);
            line.v("localA", w->GetLocalAnchorA()).v("localB", w->GetLocalAnchorB()).f("ref", w->GetReferenceAngle());
            line.f("hz", w->GetFrequency()).f("damping", w->GetDampingRatio());
            break;
        }
        case e_frictionJoint: {
            auto* f = static_cast<const pvFrictionJoint*>(j);
            line.v("localA", f->GetLocalAnchorA()).v("localB", f->GetLocalAnchorB());
            line.f("force", f->GetMaxForce()).f("torque", f->GetMaxTorque());
            break;
        }
        case e_ropeJoint: {
            auto* r = static_cast<const pvRopeJoint*>(j);
            line.v("localA", r->GetLocalAnchorA()).v("localB", r->GetLocalAnchorB()).f("max", r->GetMaxLength());
            break;
        }
        // A joint without a case, such as a mouse joint, is described by the common fields alone.
        default:
            break;
    }
    return line.str();
}

/// Compares two description lines: equal text, and values marked '~' equal within a tolerance.
inline bool SameLine(const std::string& a, const std::string& b, std::string* why) {
    // Splits a line into text to match exactly and numbers to match loosely. The name of a loose
    // field stays in the exact text, so a missing, renamed or moved field still shows: "body
    // type=2 ~mass=0x1p+1" gives the text " body type=2 ~mass" and the number 2.
    auto split = [](const std::string& line, std::string* exact, std::vector<double>* loose) {
        size_t start = 0;
        while (start <= line.size()) {
            size_t end = line.find(' ', start);
            if (end == std::string::npos) end = line.size();
            std::string token = line.substr(start, end - start);
            if (!token.empty() && token[0] == '~') {
                size_t eq = token.find('=');
                *exact += " " + token.substr(0, eq);
                const char* p = token.c_str() + eq + 1;
                while (*p) {
                    if (*p == '(' || *p == ',' || *p == ')') {
                        ++p;
                        continue;
                    }
                    char* next = nullptr;
                    // strtod reads the hexadecimal form that %a wrote, so (0x1p+0,0x1p-1) gives 1
                    // and then 0.5.
                    loose->push_back(std::strtod(p, &next));
                    // When strtod converts nothing it leaves next at p; without this exit the loop
                    // would stay on the same character forever.
                    if (next == p) break;
                    p = next;
                }
            } else {
                *exact += " " + token;
            }
            start = end + 1;
        }
    };
    std::string exactA, exactB;
    std::vector<double> looseA, looseB;
    split(a, &exactA, &looseA);
    split(b, &exactB, &looseB);
    // Equal names do not prove equal counts, since a name may carry one number or two. The size
    // test also keeps looseB[k] below within range.
    if (exactA != exactB || looseA.size() != looseB.size()) {
        *why = "fields differ";
        return false;
    }
    for (size_t k = 0; k < looseA.size(); ++k) {
        // The fixed part covers values near zero, where a purely relative margin would shrink to
        // nothing; the rest grows with the value from b. For 100 the margin is 0.001001, for 0 it
        // is 0.000001.
        double tolerance = 1e-6 + 1e-5 * std::fabs(looseB[k]);
        if (std::fabs(looseA[k] - looseB[k]) > tolerance) {
            *why = "value " + std::to_string(k) + " differs: " + std::to_string(looseA[k]) + " vs " + std::to_string(looseB[k]);
            return false;
        }
    }
    return true;
}

/// One line per body (fixtures sorted after it), then the joints sorted; `rebuilt` says the world
/// was created from a dump of the other, whose lists it holds in reverse order.
inline std::vector<std::string> DescribeWorld(const pvWorld& world, bool rebuilt) {
    std::vector<std::string> lines;
    lines.push_back(Line("world").v("gravity", world.GetGravity()).i("bodies", world.GetBodyCount())
                        .i("joints", world.GetJointCount()).str());
    std::vector<const pvBody*> bodies = BodiesOldestFirst(world, rebuilt);
    for (const pvBody* b : bodies) {
        Line line("body");
        line.i("type", b->GetType()).v("position", b->GetPosition()).f("angle", b->GetAngle());
        line.av("velocity", b->GetLinearVelocity()).f("spin", b->GetAngularVelocity());
        line.f("linearDamping", b->GetLinearDamping()).f("angularDamping", b->GetAngularDamping());
        line.f("gravityScale", b->GetGravityScale()).i("sleepy", b->IsSleepingAllowed()).i("awake", b->IsAwake());
        line.i("fixedRotation", b->IsFixedRotation()).i("bullet", b->IsBullet()).i("active", b->IsActive());
        line.a("mass", b->GetMass()).a("inertia", b->GetInertia()).av("localCenter", b->GetLocalCenter());
        lines.push_back(line.str());
        std::vector<std::string> fixtures;
        for (const pvFixture* f = b->GetFixtureList(); f; f = f->GetNext()) fixtures.push_back(DescribeFixture(f));
        // The two worlds hold their fixtures in opposite orders, and sorting the text removes that
        // difference. Sorting inside the body loop keeps fixtures under the body line they belong
        // to.
        std::sort(fixtures.begin(), fixtures.end());
        lines.insert(lines.end(), fixtures.begin(), fixtures.end());
    }
    std::vector<std::string> joints;
    // This is the list that set the order of the body lines, so an index in a joint matches the
    // position of a body in the output.
    for (const pvJoint* j = world.GetJointList(); j; j = j->GetNext()) joints.push_back(DescribeJoint(j, bodies));
    std::sort(joints.begin(), joints.end());
    lines.insert(lines.end(), joints.begin(), joints.end());
    return lines;
}

}  // namespace signature

#endif
