// The face search of the polygon narrow phase against the plain scalar code it replaced:
// every face separation, every chosen face and every manifold must agree bit for bit, on
// boxes, hulls of 3 to 8 vertices, exact ties, touching and deeply overlapping pairs,
// arbitrary (even inconsistent) polygon data and non-finite inputs.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <utility>

#include "collision/pvCollision.h"
#include "collision/pvPolygonSeparation.h"
#include "collision/shapes/pvPolygonShape.h"

namespace {

// [SECTION] Oracle: the scalar narrow phase as it was, operation for operation.

float32 OracleEdgeSeparation(const pvPolygonShape* poly1, const pvTransform& xf1, int32 edge1,
                             const pvPolygonShape* poly2, const pvTransform& xf2) {
    // Measures how far poly2 lies in front of face edge1 of poly1: it finds the vertex of poly2
    // that reaches deepest against the face normal, then projects the vector from the face's first
    // vertex to it onto that normal. A positive result is a gap, a negative one an overlap.
    const pvVec2* vertices1 = poly1->m_vertices;
    const pvVec2* normals1 = poly1->m_normals;

    int32 count2 = poly2->m_count;
    const pvVec2* vertices2 = poly2->m_vertices;

    // The normal is needed in two frames. normal1World serves the final projection, while normal1
    // is in poly2's frame so that the loop can test vertices2 as stored, without transforming each
    // vertex.
    pvVec2 normal1World = pvMul(xf1.q, normals1[edge1]);
    pvVec2 normal1 = pvMulT(xf2.q, normal1World);

    // The strict comparison keeps the first of several tied vertices, so dots of 2, -1, -1, 2 give
    // index 1. A NaN dot compares false and is skipped; if no dot is below pv_maxFloat, index
    // stays 0 and vertex 0 is used.
    int32 index = 0;
    float32 minDot = pv_maxFloat;
    for (int32 i = 0; i < count2; ++i) {
        float32 dot = pvDot(vertices2[i], normal1);
        if (dot < minDot) {
            minDot = dot;
            index = i;
        }
    }

    // The separation is computed again from world positions instead of being derived from minDot.
    // The two are equal in exact arithmetic but round differently, and the tests compare bits.
    pvVec2 v1 = pvMul(xf1, vertices1[edge1]);
    pvVec2 v2 = pvMul(xf2, vertices2[index]);
    return pvDot(v2 - v1, normal1World);
}

float32 OracleFindMaxSeparation(int32* edgeIndex, const pvPolygonShape* poly1, const pvTransform& xf1,
                                const pvPolygonShape* poly2, const pvTransform& xf2, float32 stopAbove) {
    // A hill climb over the faces of poly1. It starts at the face that points most towards poly2's
    // centroid, measures both neighbours, then walks round the polygon in the direction that
    // improved until the separation stops rising.
    int32 count1 = poly1->m_count;
    const pvVec2* normals1 = poly1->m_normals;

    pvVec2 d = pvMul(xf2, poly2->m_centroid) - pvMul(xf1, poly1->m_centroid);
    pvVec2 dLocal1 = pvMulT(xf1.q, d);

    // Ties go to the lowest index. When both centroids coincide, d is zero, each finite normal
    // gives a zero dot and the climb starts at face 0; it starts there too if all dots are NaN.
    int32 edge = 0;
    float32 maxDot = -pv_maxFloat;
    for (int32 i = 0; i < count1; ++i) {
        float32 dot = pvDot(normals1[i], dLocal1);
        if (dot > maxDot) {
            maxDot = dot;
            edge = i;
        }
    }

    // stopAbove is tested on the starting face alone. Once the climb has moved on, a face above
    // the threshold does not end it, so the result may be a later and larger one.
    float32 s = OracleEdgeSeparation(poly1, xf1, edge, poly2, xf2);
    if (s > stopAbove) {
        *edgeIndex = edge;
        return s;
    }

    // Neighbours wrap round: with four faces, face 0 has 3 before it and face 3 has 0 after it.
    // With a single face both neighbours are face 0 itself, so neither beats s and the function
    // returns below.
    int32 prevEdge = edge - 1 >= 0 ? edge - 1 : count1 - 1;
    float32 sPrev = OracleEdgeSeparation(poly1, xf1, prevEdge, poly2, xf2);

    int32 nextEdge = edge + 1 < count1 ? edge + 1 : 0;
    float32 sNext = OracleEdgeSeparation(poly1, xf1, nextEdge, poly2, xf2);

    int32 bestEdge;
    float32 bestSeparation;
    int32 increment;
    // The order of these tests settles ties and NaN. With s = -0.5 and both neighbours at -0.3,
    // sPrev > sNext fails and the climb goes to the next face. If sNext is NaN both conditions
    // fail, and the starting face is kept even when sPrev is larger.
    if (sPrev > s && sPrev > sNext) {
        increment = -1;
        bestEdge = prevEdge;
        bestSeparation = sPrev;
    } else if (sNext > s) {
        increment = 1;
        bestEdge = nextEdge;
        bestSeparation = sNext;
    } else {
        *edgeIndex = edge;
        return s;
    }

    // The loop ends because it goes on only while the separation strictly rises, which cannot last
    // a whole round of the faces. An equal or NaN value breaks out and keeps the earlier face.
    for (;;) {
        if (increment == -1) {
            edge = bestEdge - 1 >= 0 ? bestEdge - 1 : count1 - 1;
        } else {
            edge = bestEdge + 1 < count1 ? bestEdge + 1 : 0;
        }

        s = OracleEdgeSeparation(poly1, xf1, edge, poly2, xf2);

        if (s > bestSeparation) {
            bestEdge = edge;
            bestSeparation = s;
        } else {
            break;
        }
    }

    *edgeIndex = bestEdge;
    return bestSeparation;
}

// Picks the face of poly2 whose normal points most against the reference normal of poly1 and
// returns its two end vertices in world space, ready to be clipped against the reference face.
void OracleFindIncidentEdge(pvClipVertex c[2], const pvPolygonShape* poly1, const pvTransform& xf1, int32 edge1,
                            const pvPolygonShape* poly2, const pvTransform& xf2) {
    const pvVec2* normals1 = poly1->m_normals;

    int32 count2 = poly2->m_count;
    const pvVec2* vertices2 = poly2->m_vertices;
    const pvVec2* normals2 = poly2->m_normals;

    // Rotated into poly2's frame once, so that the stored normals2 can be compared directly. The
    // smallest dot marks the most opposed face, and the first one wins a tie.
    pvVec2 normal1 = pvMulT(xf2.q, pvMul(xf1.q, normals1[edge1]));

    int32 index = 0;
    float32 minDot = pv_maxFloat;
    for (int32 i = 0; i < count2; ++i) {
        float32 dot = pvDot(normal1, normals2[i]);
        if (dot < minDot) {
            minDot = dot;
            index = i;
        }
    }

    int32 i1 = index;
    int32 i2 = i1 + 1 < count2 ? i1 + 1 : 0;

    c[0].v = pvMul(xf2, vertices2[i1]);
    // The ids are written as if poly1 were shape A: indexA is the reference face, indexB the
    // incident vertex. When poly1 is really shape B, the caller swaps the two halves afterwards.
    c[0].id.cf.indexA = uint8(edge1);
    c[0].id.cf.indexB = uint8(i1);
    c[0].id.cf.typeA = pvContactFeature::e_face;
    c[0].id.cf.typeB = pvContactFeature::e_vertex;

    c[1].v = pvMul(xf2, vertices2[i2]);
    c[1].id.cf.indexA = uint8(edge1);
    c[1].id.cf.indexB = uint8(i2);
    c[1].id.cf.typeA = pvContactFeature::e_face;
    c[1].id.cf.typeB = pvContactFeature::e_vertex;
}

void OracleCollidePolygons(pvManifold* manifold, const pvPolygonShape* polyA, const pvTransform& xfA,
                           const pvPolygonShape* polyB, const pvTransform& xfB) {
    // Cleared before anything else, so each early return below leaves a manifold without points
    // and its other fields as the caller had them. The byte comparison in the manifold test
    // depends on this.
    manifold->pointCount = 0;
    if (polyA->m_count <= 0 || polyB->m_count <= 0) {
        return;
    }

    float32 totalRadius = polyA->m_radius + polyB->m_radius;

    int32 edgeA = 0;
    // totalRadius doubles as the stopping threshold, since a face with a larger separation already
    // proves the shapes apart. The comparison that follows is strict, so a separation exactly
    // equal to totalRadius goes on to clipping.
    float32 separationA = OracleFindMaxSeparation(&edgeA, polyA, xfA, polyB, xfB, totalRadius);
    if (separationA > totalRadius) {
        return;
    }

    int32 edgeB = 0;
    float32 separationB = OracleFindMaxSeparation(&edgeB, polyB, xfB, polyA, xfA, totalRadius);
    if (separationB > totalRadius) {
        return;
    }

    const pvPolygonShape* poly1;
    const pvPolygonShape* poly2;
    pvTransform xf1, xf2;
    int32 edge1;
    bool flip;
    const float32 k_relativeTol = 0.98f;
    const float32 k_absoluteTol = 0.001f;

    pvManifold::Type type;
    // Shape B supplies the reference face only if its separation is larger by a margin. With
    // separationA = -0.1 the limit is -0.098 + 0.001 = -0.097, so -0.098 for B still selects A and
    // -0.096 selects B. Equal overlaps therefore go to A.
    if (separationB > k_relativeTol * separationA + k_absoluteTol) {
        poly1 = polyB;
        poly2 = polyA;
        xf1 = xfB;
        xf2 = xfA;
        edge1 = edgeB;
        type = pvManifold::e_faceB;
        flip = true;
    } else {
        poly1 = polyA;
        poly2 = polyB;
        xf1 = xfA;
        xf2 = xfB;
        edge1 = edgeA;
        type = pvManifold::e_faceA;
        flip = false;
    }

    pvClipVertex incidentEdge[2];
    OracleFindIncidentEdge(incidentEdge, poly1, xf1, edge1, poly2, xf2);

    int32 count1 = poly1->m_count;
    const pvVec2* vertices1 = poly1->m_vertices;

    int32 iv1 = edge1;
    int32 iv2 = edge1 + 1 < count1 ? edge1 + 1 : 0;

    pvVec2 v11 = vertices1[iv1];
    pvVec2 v12 = vertices1[iv2];

    // Tangent and normal are rebuilt from the two face vertices rather than read from m_normals.
    // For arbitrary polygon data the two can disagree, so using the stored normal here would
    // change the manifold.
    pvVec2 localTangent = v12 - v11;
    localTangent.Normalize();

    pvVec2 localNormal = pvCross(localTangent, 1.0f);
    pvVec2 planePoint = 0.5f * (v11 + v12);

    pvVec2 tangent = pvMul(xf1.q, localTangent);
    pvVec2 normal = pvCross(tangent, 1.0f);

    v11 = pvMul(xf1, v11);
    v12 = pvMul(xf1, v12);

    // Position of the reference face along its normal. Subtracting it from a clipped point's
    // projection gives that point's distance in front of the face.
    float32 frontOffset = pvDot(normal, v11);

    // The side planes stand at the two ends of the face, each moved outwards by totalRadius. For a
    // face from x = -0.5 to 0.5 with tangent (1, 0) and totalRadius 0.02, both offsets are 0.52;
    // the first is negated because its plane faces along -tangent.
    float32 sideOffset1 = -pvDot(tangent, v11) + totalRadius;
    float32 sideOffset2 = pvDot(tangent, v12) + totalRadius;

    pvClipVertex clipPoints1[2];
    pvClipVertex clipPoints2[2];

    // The second clip works on the output of the first, so the order fixes both the rounding and
    // the ids. Fewer than two points means no segment is left between the side planes, and the
    // function returns before type, normal and point are written.
    int32 np = pvClipSegmentToLine(clipPoints1, incidentEdge, -tangent, sideOffset1, iv1);
    if (np < 2) {
        return;
    }

    np = pvClipSegmentToLine(clipPoints2, clipPoints1, tangent, sideOffset2, iv2);
    if (np < 2) {
        return;
    }

    // Written before the points are filtered, so a manifold can end with these three fields set
    // and a pointCount of 0.
    manifold->type = type;
    manifold->localNormal = localNormal;
    manifold->localPoint = planePoint;

    int32 pointCount = 0;
    // clipPoints2 has two entries, so pv_maxManifoldPoints must not exceed two here.
    for (int32 i = 0; i < pv_maxManifoldPoints; ++i) {
        float32 separation = pvDot(normal, clipPoints2[i].v) - frontOffset;

        if (separation <= totalRadius) {
            // Accepted points are packed from slot 0: if the first clipped point is too far out
            // and the second is accepted, the second is stored in points[0].
            pvManifoldPoint* cp = manifold->points + pointCount;
            // Stored in the frame of poly2, the incident shape, whereas localNormal and localPoint
            // above are in the frame of the reference shape.
            cp->localPoint = pvMulT(xf2, clipPoints2[i].v);
            cp->id = clipPoints2[i].id;
            if (flip) {
                // A copy is needed because the four assignments overwrite the fields they
                // exchange. After the swap the A half of the id describes shape A again.
                pvContactFeature cf = cp->id.cf;
                cp->id.cf.indexA = cf.indexB;
                cp->id.cf.indexB = cf.indexA;
                cp->id.cf.typeA = cf.typeB;
                cp->id.cf.typeB = cf.typeA;
            }
            ++pointCount;
        }
    }

    manifold->pointCount = pointCount;
}

// [SECTION] Inputs

uint32_t Bits(float32 x) {
    // Comparing bits is stricter than ==: 0.0f and -0.0f compare equal as numbers but differ in
    // the sign bit, so a lost signed zero counts as a mismatch.
    uint32_t b;
    std::memcpy(&b, &x, sizeof b);
    return b;
}

// Equal bits, or both NaN: a NaN's payload depends on operand order, which compilers choose
// freely for the scalar code as well, and it never reaches a manifold.
bool SameFloat(float32 a, float32 b) { return Bits(a) == Bits(b) || (std::isnan(a) && std::isnan(b)); }

// A generator whose output depends only on the seed (the standard distributions may differ
// between libraries).
class Rng {
public:
    explicit Rng(uint32_t seed) : m_engine(seed) {}
    // Uniform in [lo, hi).
    float32 Uniform(float32 lo, float32 hi) {
        // Dropping 8 of the 32 random bits leaves 24, which a float32 holds exactly. Dividing by
        // 2^24 = 16777216 is exact too, so u runs from 0 to 16777215/16777216 and never reaches 1.
        float32 u = float32(m_engine() >> 8) * (1.0f / 16777216.0f);
        return lo + (hi - lo) * u;
    }
    // Uniform in [lo, hi].
    int32 Int(int32 lo, int32 hi) { return lo + int32(m_engine() % uint32_t(hi - lo + 1)); }
    // Draws once from the engine whatever the percentage, so adding or removing a call changes all
    // the pairs that follow in the same family.
    bool Chance(int32 percent) { return Int(0, 99) < percent; }

private:
    std::mt19937 m_engine;
};

struct Pair {
    pvPolygonShape a, b;
    pvTransform xfA, xfB;
};

// Rotations given by their exact sine and cosine: quarter turns, signed zeros and 3-4-5.
const float32 k_exactRotations[][2] = {
    {0.0f, 1.0f}, {1.0f, 0.0f}, {0.0f, -1.0f}, {-1.0f, 0.0f}, {-0.0f, 1.0f},
    {1.0f, -0.0f}, {0.6f, 0.8f}, {0.8f, -0.6f}, {-0.6f, -0.8f},
};

pvTransform RandomTransform(Rng& rng, float32 range) {
    pvTransform xf;
    xf.p.Set(rng.Uniform(-range, range), rng.Uniform(-range, range));
    if (rng.Chance(30)) {
        const float32* r = k_exactRotations[rng.Int(0, int32(sizeof k_exactRotations / sizeof k_exactRotations[0]) - 1)];
        // Sine and cosine are assigned directly because a quarter turn has no exact float32 angle;
        // going through an angle would lose the exact zeros and ones that produce ties.
        xf.q.s = r[0];
        xf.q.c = r[1];
    } else {
        // The range is 8 radians wide, more than a full turn of about 6.28, so all directions can
        // occur.
        xf.q.Set(rng.Uniform(-4.0f, 4.0f));
    }
    return xf;
}

// xf moved by (dx, dy) and keeping its rotation.
pvTransform Offset(const pvTransform& xf, float32 dx, float32 dy) {
    pvTransform out = xf;
    out.p.Set(xf.p.x + dx, xf.p.y + dy);
    return out;
}

pvPolygonShape RandomBox(Rng& rng) {
    pvPolygonShape p;
    float32 hx = rng.Uniform(0.05f, 2.0f);
    float32 hy = rng.Uniform(0.05f, 2.0f);
    // One box in four is shifted and turned inside its own frame, so its centroid no longer lies
    // at the body origin and the centroid term of the search matters.
    if (rng.Chance(25)) {
        p.SetAsBox(hx, hy, pvVec2(rng.Uniform(-1.0f, 1.0f), rng.Uniform(-1.0f, 1.0f)), rng.Uniform(-3.0f, 3.0f));
    } else {
        p.SetAsBox(hx, hy);
    }
    return p;
}

pvPolygonShape RandomHull(Rng& rng) {
    pvVec2 points[pv_maxPolygonVertices];
    int32 n = rng.Int(3, pv_maxPolygonVertices);
    float32 scale = rng.Uniform(0.1f, 2.0f);
    for (int32 i = 0; i < n; ++i) {
        points[i].Set(scale * rng.Uniform(-1.0f, 1.0f), scale * rng.Uniform(-1.0f, 1.0f));
    }
    pvPolygonShape p;
    p.Set(points, n);
    return p;
}

// Regular polygons have faces and vertices that tie exactly under quarter turns.
pvPolygonShape RegularPolygon(int32 n, float32 radius) {
    // n must not exceed pv_maxPolygonVertices, the size of this array. Points run
    // counter-clockwise from angle 0: four points at radius 1 lie near (1, 0), (0, 1), (-1, 0) and
    // (0, -1).
    pvVec2 points[pv_maxPolygonVertices];
    for (int32 i = 0; i < n; ++i) {
        float32 angle = 2.0f * pv_pi * float32(i) / float32(n);
        points[i].Set(radius * std::cos(angle), radius * std::sin(angle));
    }
    pvPolygonShape p;
    p.Set(points, n);
    return p;
}

// Any count from 1 to 8 and any vertices, normals and centroid, consistent or not: the
// search is a fixed sequence of operations on these numbers whatever they mean.
pvPolygonShape ArbitraryPolygon(Rng& rng) {
    pvPolygonShape p;
    p.m_count = rng.Int(1, pv_maxPolygonVertices);
    // Fills all the slots, not just the first m_count, so the entries past the count hold definite
    // numbers as well.
    for (int32 i = 0; i < pv_maxPolygonVertices; ++i) {
        p.m_vertices[i].Set(rng.Uniform(-2.0f, 2.0f), rng.Uniform(-2.0f, 2.0f));
        p.m_normals[i].Set(rng.Uniform(-1.5f, 1.5f), rng.Uniform(-1.5f, 1.5f));
    }
    p.m_centroid.Set(rng.Uniform(-1.0f, 1.0f), rng.Uniform(-1.0f, 1.0f));
    p.m_radius = rng.Uniform(0.0f, 0.1f);
    return p;
}

// Overwrites one input number of the pair with NaN or an infinity.
void PoisonOneNumber(Rng& rng, Pair* pair) {
    const float32 values[] = {std::numeric_limits<float32>::quiet_NaN(), std::numeric_limits<float32>::infinity(),
                              -std::numeric_limits<float32>::infinity()};
    float32 value = values[rng.Int(0, 2)];
    pvPolygonShape* poly = rng.Chance(50) ? &pair->a : &pair->b;
    pvTransform* xf = rng.Chance(50) ? &pair->xfA : &pair->xfB;
    // Drawn below m_count so that the changed vertex or normal is one the search uses. The polygon
    // needs at least one vertex, or Int would take a remainder by zero.
    int32 i = rng.Int(0, poly->m_count - 1);
    switch (rng.Int(0, 8)) {
        case 0: poly->m_vertices[i].x = value; break;
        case 1: poly->m_vertices[i].y = value; break;
        case 2: poly->m_normals[i].x = value; break;
        case 3: poly->m_normals[i].y = value; break;
        case 4: poly->m_centroid.x = value; break;
        case 5: xf->p.x = value; break;
        case 6: xf->p.y = value; break;
        case 7: xf->q.s = value; break;
        default: xf->q.c = value; break;
    }
}

// The make functions are lambdas without captures, which convert to plain function pointers. All
// randomness has to come from the Rng passed in, or a reported pair could not be reproduced.
struct Family {
    const char* name;
    void (*make)(Rng& rng, Pair* pair);
};

const Family k_families[] = {
    {"boxes at random distances and angles",
     [](Rng& rng, Pair* p) {
         p->a = RandomBox(rng);
         p->b = RandomBox(rng);
         p->xfA = RandomTransform(rng, 5.0f);
         // With range 0 RandomTransform contributes just a rotation; Offset then places B relative
         // to A. That keeps the pair close together wherever A landed.
         p->xfB = Offset(RandomTransform(rng, 0.0f), p->xfA.p.x + rng.Uniform(-4.0f, 4.0f),
                         p->xfA.p.y + rng.Uniform(-4.0f, 4.0f));
     }},
    {"boxes on a lattice under quarter turns: exact ties and exact touching",
     [](Rng& rng, Pair* p) {
         // Half sizes and positions are multiples of 0.25, which float32 holds exactly. Half
         // widths of 0.5 and 0.25 with centres 0.75 apart touch with a separation of exactly zero,
         // not merely a small one.
         const float32 sizes[] = {0.25f, 0.5f, 1.0f};
         p->a.SetAsBox(sizes[rng.Int(0, 2)], sizes[rng.Int(0, 2)]);
         p->b.SetAsBox(sizes[rng.Int(0, 2)], sizes[rng.Int(0, 2)]);
         for (pvTransform* xf : {&p->xfA, &p->xfB}) {
             const float32* r = k_exactRotations[rng.Int(0, 3)];
             xf->q.s = r[0];
             xf->q.c = r[1];
             xf->p.Set(0.25f * float32(rng.Int(-8, 8)), 0.25f * float32(rng.Int(-8, 8)));
         }
         // Without skin the corners fall exactly on the side planes and the faces exactly
         // at the contact threshold.
         if (rng.Chance(50)) {
             p->a.m_radius = 0.0f;
             p->b.m_radius = 0.0f;
         }
     }},
    {"box resting on a box, as in a stack",
     [](Rng& rng, Pair* p) {
         p->a.SetAsBox(0.5f, 0.5f);
         p->b.SetAsBox(rng.Chance(50) ? 0.5f : rng.Uniform(0.2f, 1.5f), 0.5f);
         p->xfA.Set(pvVec2(rng.Uniform(-10.0f, 10.0f), rng.Uniform(0.0f, 20.0f)), rng.Uniform(-0.02f, 0.02f));
         p->xfB = p->xfA;
         p->xfB.p.x += rng.Uniform(-1.2f, 1.2f);
         // Both boxes have a half height of 0.5, so a centre distance of 1.0 is exact contact when
         // level, and the added term opens or closes a gap of up to 0.02.
         p->xfB.p.y += 1.0f + rng.Uniform(-0.02f, 0.02f);
         p->xfB.q.Set(rng.Uniform(-0.05f, 0.05f));
         // Swapping makes the upper box shape A in about half the pairs, so neither shape is tied
         // to one role in the stack.
         if (rng.Chance(50)) {
             std::swap(p->a, p->b);
             std::swap(p->xfA, p->xfB);
         }
     }},
    {"deep overlap around a shared centre",
     [](Rng& rng, Pair* p) {
         p->a = rng.Chance(50) ? RandomBox(rng) : RandomHull(rng);
         p->b = rng.Chance(50) ? RandomBox(rng) : RandomHull(rng);
         p->xfA = RandomTransform(rng, 3.0f);
         p->xfB = Offset(RandomTransform(rng, 0.0f), p->xfA.p.x + rng.Uniform(-0.1f, 0.1f),
                         p->xfA.p.y + rng.Uniform(-0.1f, 0.1f));
         // One pair in five shares the very same origin. For shapes centred on it the direction
         // between centroids vanishes, and the climb has to start from a tie among all faces.
         if (rng.Chance(20)) {
             p->xfB.p = p->xfA.p;
         }
     }},
    {"random hulls of 3 to 8 vertices against hulls and boxes",
     [](Rng& rng, Pair* p) {
         p->a = RandomHull(rng);
         p->b = rng.Chance(70) ? RandomHull(rng) : RandomBox(rng);
         if (rng.Chance(50)) {
             std::swap(p->a, p->b);
         }
         p->xfA = RandomTransform(rng, 5.0f);
         p->xfB = Offset(RandomTransform(rng, 0.0f), p->xfA.p.x + rng.Uniform(-3.0f, 3.0f),
                         p->xfA.p.y + rng.Uniform(-3.0f, 3.0f));
     }},
    {"regular polygons of 3 to 8 vertices under exact rotations",
     [](Rng& rng, Pair* p) {
         p->a = RegularPolygon(rng.Int(3, pv_maxPolygonVertices), rng.Chance(50) ? 0.5f : 1.0f);
         p->b = RegularPolygon(rng.Int(3, pv_maxPolygonVertices), rng.Chance(50) ? 0.5f : 1.0f);
         for (pvTransform* xf : {&p->xfA, &p->xfB}) {
             // Indices 0 to 5 are the quarter turns, including the two with a negative zero; the
             // 3-4-5 rotations are left out.
             const float32* r = k_exactRotations[rng.Int(0, 5)];
             xf->q.s = r[0];
             xf->q.c = r[1];
             xf->p.Set(0.5f * float32(rng.Int(-4, 4)), 0.5f * float32(rng.Int(-4, 4)));
         }
     }},
    {"arbitrary polygon data and unnormalised rotations",
     [](Rng& rng, Pair* p) {
         p->a = ArbitraryPolygon(rng);
         p->b = ArbitraryPolygon(rng);
         p->xfA = RandomTransform(rng, 2.0f);
         p->xfB = RandomTransform(rng, 2.0f);
         if (rng.Chance(50)) {
             // Sine and cosine are drawn independently, so the transform also scales, by up to
             // about 2.83 when both are near 2 in size.
             p->xfB.q.s = rng.Uniform(-2.0f, 2.0f);
             p->xfB.q.c = rng.Uniform(-2.0f, 2.0f);
         }
     }},
    {"a NaN or an infinity in one input",
     [](Rng& rng, Pair* p) {
         p->a = rng.Chance(50) ? RandomBox(rng) : RandomHull(rng);
         p->b = rng.Chance(50) ? RandomBox(rng) : ArbitraryPolygon(rng);
         p->xfA = RandomTransform(rng, 2.0f);
         p->xfB = Offset(RandomTransform(rng, 0.0f), p->xfA.p.x + rng.Uniform(-2.0f, 2.0f),
                         p->xfA.p.y + rng.Uniform(-2.0f, 2.0f));
         // Comes last: it needs the final m_count, and a later assignment to the pair would erase
         // the poisoned value.
         PoisonOneNumber(rng, p);
     }},
};

const int32 k_pairsPerFamily = 4000;

// Runs check(pair, index) on every family's pairs; check returns false on a mismatch,
// after which that family stops so that one fault reports once.
template <typename Check>
void ForEachPair(Check check) {
    // Each family gets its own seed, 1234 for the first and 1235 for the next, so a family that
    // stops early does not alter the pairs of the others. Inserting a family in the middle of the
    // table does shift the seeds after it.
    uint32_t seed = 1234;
    for (const Family& family : k_families) {
        SCOPED_TRACE(family.name);
        Rng rng(seed++);
        for (int32 i = 0; i < k_pairsPerFamily; ++i) {
            Pair pair;
            family.make(rng, &pair);
            if (!check(pair, i)) {
                break;
            }
        }
    }
}

// The stopping thresholds a caller may pass: the skin radius sum, none (a full climb), an
// immediate stop, zero and an arbitrary value.
float32 StopAboveFor(const Pair& pair, int32 k) {
    // Nothing exceeds infinity, so case 1 never stops early, while in case 2 a finite starting
    // separation above -pv_maxFloat stops at once. The default, -0.25, stops on shallow overlaps
    // and climbs on deeper ones.
    switch (k) {
        case 0: return pair.a.m_radius + pair.b.m_radius;
        case 1: return std::numeric_limits<float32>::infinity();
        case 2: return -pv_maxFloat;
        case 3: return 0.0f;
        default: return -0.25f;
    }
}

}  // namespace

// Checks the per-face values before any choice is made from them, with each shape in turn
// supplying the faces. Both implementations are held against the oracle and not against each
// other, so an error they share would still show.
TEST(PolygonSeparation, EveryFaceSeparationMatchesTheScalarFormulaInBothImplementations) {
    ForEachPair([](const Pair& pair, int32 index) {
        for (int32 order = 0; order < 2; ++order) {
            const pvPolygonShape& p1 = order == 0 ? pair.a : pair.b;
            const pvPolygonShape& p2 = order == 0 ? pair.b : pair.a;
            const pvTransform& xf1 = order == 0 ? pair.xfA : pair.xfB;
            const pvTransform& xf2 = order == 0 ? pair.xfB : pair.xfA;
            float32 fast[pv_maxPolygonVertices];
            float32 scalar[pv_maxPolygonVertices];
            pvPolygonFaceSeparations(fast, &p1, xf1, &p2, xf2);
            pvPolygonFaceSeparationsScalar(scalar, &p1, xf1, &p2, xf2);
            for (int32 face = 0; face < p1.m_count; ++face) {
                float32 expected = OracleEdgeSeparation(&p1, xf1, face, &p2, xf2);
                if (!SameFloat(fast[face], expected) || !SameFloat(scalar[face], expected)) {
                    ADD_FAILURE() << "pair " << index << " order " << order << " face " << face << " of "
                                  << p1.m_count << " against " << p2.m_count << " vertices: expected " << expected
                                  << ", got " << fast[face] << " and " << scalar[face];
                    return false;
                }
            }
        }
        return true;
    });
}

TEST(PolygonSeparation, MaxSeparationTakesTheScalarClimbsFaceAndValueForEveryThreshold) {
    ForEachPair([](const Pair& pair, int32 index) {
        for (int32 order = 0; order < 2; ++order) {
            const pvPolygonShape& p1 = order == 0 ? pair.a : pair.b;
            const pvPolygonShape& p2 = order == 0 ? pair.b : pair.a;
            const pvTransform& xf1 = order == 0 ? pair.xfA : pair.xfB;
            const pvTransform& xf2 = order == 0 ? pair.xfB : pair.xfA;
            for (int32 k = 0; k < 5; ++k) {
                float32 stopAbove = StopAboveFor(pair, k);
                // Three different starting values, none a valid face index, so an implementation
                // that forgets to write its edge cannot match by accident.
                int32 expectedEdge = -1, fastEdge = -2, scalarEdge = -3;
                float32 expected = OracleFindMaxSeparation(&expectedEdge, &p1, xf1, &p2, xf2, stopAbove);
                float32 fast = pvFindMaxSeparation(&fastEdge, &p1, xf1, &p2, xf2, stopAbove);
                float32 scalar = pvFindMaxSeparationScalar(&scalarEdge, &p1, xf1, &p2, xf2, stopAbove);
                if (fastEdge != expectedEdge || scalarEdge != expectedEdge || !SameFloat(fast, expected) ||
                    !SameFloat(scalar, expected)) {
                    ADD_FAILURE() << "pair " << index << " order " << order << " stopAbove " << stopAbove
                                  << ": expected face " << expectedEdge << " at " << expected << ", got face "
                                  << fastEdge << " at " << fast << " and face " << scalarEdge << " at " << scalar;
                    return false;
                }
            }
        }
        return true;
    });
}

TEST(PolygonSeparation, CollidePolygonsWritesTheScalarManifoldByteForByte) {
    int32 touching = 0, flipped = 0;
    ForEachPair([&](const Pair& pair, int32 index) {
        // Both start from the same filling, so fields that must stay untouched are compared too.
        pvManifold expected, actual;
        std::memset(static_cast<void*>(&expected), 0x5A, sizeof expected);
        std::memset(static_cast<void*>(&actual), 0x5A, sizeof actual);
        OracleCollidePolygons(&expected, &pair.a, pair.xfA, &pair.b, pair.xfB);
        pvCollidePolygons(&actual, &pair.a, pair.xfA, &pair.b, pair.xfB);
        // Compares whole objects, including padding and unused points. That works because both
        // began with the same fill, and it is stricter than SameFloat: a NaN with another payload
        // would count as a mismatch.
        if (std::memcmp(static_cast<const void*>(&expected), static_cast<const void*>(&actual), sizeof expected) != 0) {
            ADD_FAILURE() << "pair " << index << ": expected " << expected.pointCount << " points (type "
                          << int(expected.type) << "), got " << actual.pointCount << " (type " << int(actual.type)
                          << ")";
            return false;
        }
        touching += expected.pointCount > 0 ? 1 : 0;
        // type is read only when there are points, since after an early return it still holds the
        // fill bytes.
        flipped += expected.pointCount > 0 && expected.type == pvManifold::e_faceB ? 1 : 0;
        return true;
    });
    // The families reach the clipping and both reference choices, not only the early outs.
    EXPECT_GT(touching, 2000);
    // Guards the test itself: if the generators changed so that few pairs touched or chose B, the
    // comparison above would pass while covering little.
    EXPECT_GT(flipped, 500);
}
