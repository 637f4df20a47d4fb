// The step's fast paths against plain implementations kept here. The engine solves contacts on
// constraints laid out in solving order, independent neighbours side by side, and searches the
// continuous pass's earliest impact among candidates chosen by the collide pass. Here the
// contact solver's passes run in island order, one constraint after the other as the solver is
// described, and the search walks the whole contact list in list order. A few hundred random
// worlds (boxes, circles, polygons, chains, joints, bullets, a kinematic platform, sensors and
// bullets toggled from callbacks) run both ways and must agree bit for bit after every step.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "dynamics/StepTestScenes.h"
#include "dynamics/contacts/pvContactSolver.h"
#include "dynamics/joints/pvDistanceJoint.h"
#include "dynamics/joints/pvFrictionJoint.h"
#include "dynamics/joints/pvPrismaticJoint.h"
#include "dynamics/joints/pvPulleyJoint.h"
#include "dynamics/joints/pvRevoluteJoint.h"
#include "dynamics/joints/pvRopeJoint.h"
#include "dynamics/joints/pvWeldJoint.h"
#include "dynamics/joints/pvWheelJoint.h"
#include "dynamics/pvContactManager.h"
#include "dynamics/pvStepHooks.h"

using namespace steptest;

namespace {

// [SECTION] The plain contact solver

pvTransform BodyFrame(const pvPosition& p, const pvVec2& localCenter) {
    // The solver stores a body's centre of mass, while manifold points are local to the body's
    // origin, so the origin is found by stepping back along the rotated local centre. With c = (5,
    // 5), a quarter turn and localCenter (1, 0), the rotated centre is (0, 1) and the origin lands
    // at (5, 4).
    pvTransform xf;
    xf.q.Set(p.a);
    xf.p = p.c - pvMul(xf.q, localCenter);
    return xf;
}

// Pushes B by P and A by the opposite, each scaled by its inverse mass and inertia, so a body with
// zero inverses does not move. The velocities are changed through the pointers, and whatever is
// solved next starts from them.
void Apply(const pvVec2& P, const pvVec2& rA, const pvVec2& rB, const pvContactVelocityConstraint* vc, pvVec2* vA,
           float32* wA, pvVec2* vB, float32* wB) {
    *vA -= vc->invMassA * P;
    *wA -= vc->invIA * pvCross(rA, P);
    *vB += vc->invMassB * P;
    *wB += vc->invIB * pvCross(rB, P);
}

// Every pass visits the island's contacts in island order; the solver's records are only found
// through their slots.
class PlainContactSolver : public pvContactSolverPasses {
  public:
    // Fills in what the velocity passes need: normal, arms, effective masses, restitution targets
    // and the two-point matrix. It must run before WarmStart and SolveVelocityConstraints, which
    // read these values without checking them.
    void InitializeVelocityConstraints(pvContactSolver* s) override {
        for (int32 i = 0; i < s->m_count; ++i) {
            pvContactVelocityConstraint* vc = Velocity(s, i);
            const pvContactPositionConstraint* pc = Position(s, i);
            const pvManifold* manifold = s->m_contacts[i]->GetManifold();
            const pvPosition& pA = s->m_positions[vc->indexA];
            const pvPosition& pB = s->m_positions[vc->indexB];
            const pvVelocity& velA = s->m_velocities[vc->indexA];
            const pvVelocity& velB = s->m_velocities[vc->indexB];
            const float32 mA = vc->invMassA, mB = vc->invMassB, iA = vc->invIA, iB = vc->invIB;

            // The contact points are worked out afresh from the positions the solver holds,
            // because the arms rA and rB below are measured from those same centres of mass.
            pvWorldManifold wm;
            wm.Initialize(manifold, BodyFrame(pA, pc->localCenterA), pc->radiusA, BodyFrame(pB, pc->localCenterB),
                          pc->radiusB);
            vc->normal = wm.normal;
            // The same expression gives the tangent in WarmStart and SolveVelocityConstraints. The
            // sign of a stored tangentImpulse is only meaningful while all three agree.
            const pvVec2 tangent = pvCross(vc->normal, 1.0f);

            for (int32 j = 0; j < vc->pointCount; ++j) {
                pvVelocityConstraintPoint* vcp = vc->points + j;
                vcp->rA = wm.points[j] - pA.c;
                vcp->rB = wm.points[j] - pB.c;
                float32 rnA = pvCross(vcp->rA, vc->normal);
                float32 rnB = pvCross(vcp->rB, vc->normal);
                // How much the normal velocity at the point changes per unit of impulse. With a
                // static A, invMassB = 1, invIB = 2 and rnB = 0.5 it is 1 + 2 * 0.25 = 1.5, so
                // normalMass becomes 0.667.
                float32 kNormal = mA + mB + iA * rnA * rnA + iB * rnB * rnB;
                // When neither body can respond the sum is zero; a zero mass then makes the
                // impulse zero instead of dividing by it.
                vcp->normalMass = kNormal > 0.0f ? 1.0f / kNormal : 0.0f;
                float32 rtA = pvCross(vcp->rA, tangent);
                float32 rtB = pvCross(vcp->rB, tangent);
                float32 kTangent = mA + mB + iA * rtA * rtA + iB * rtB * rtB;
                vcp->tangentMass = kTangent > 0.0f ? 1.0f / kTangent : 0.0f;
                vcp->velocityBias = 0.0f;
                // Separating speed of B from A at the point, negative while they approach. Float
                // sums depend on grouping, so a rearranged but algebraically equal form could
                // break the bitwise comparison.
                float32 vRel =
                    pvDot(vc->normal, velB.v + pvCross(velB.w, vcp->rB) - velA.v - pvCross(velA.w, vcp->rA));
                // Only an approach faster than the threshold bounces. If 4 is above the threshold,
                // an approach at 4 with restitution 0.5 gives vRel = -4 and a bias of 2, the
                // separating speed that the normal constraint then aims for.
                if (vRel < -pv_velocityThreshold) {
                    vcp->velocityBias = -vc->restitution * vRel;
                }
                // Counts points rather than contacts, and a fast approach with zero restitution
                // leaves a zero bias and does not count.
                restitutionTargets += vcp->velocityBias != 0.0f ? 1 : 0;
            }

            // K couples the two points: k12 is how much an impulse at one point changes the normal
            // velocity at the other.
            if (vc->pointCount == 2) {
                const pvVelocityConstraintPoint* p1 = vc->points + 0;
                const pvVelocityConstraintPoint* p2 = vc->points + 1;
                float32 rn1A = pvCross(p1->rA, vc->normal), rn1B = pvCross(p1->rB, vc->normal);
                float32 rn2A = pvCross(p2->rA, vc->normal), rn2B = pvCross(p2->rB, vc->normal);
                float32 k11 = mA + mB + iA * rn1A * rn1A + iB * rn1B * rn1B;
                float32 k22 = mA + mB + iA * rn2A * rn2A + iB * rn2B * rn2B;
                float32 k12 = mA + mB + iA * rn1A * rn2A + iB * rn1B * rn2B;
                // Accepts K only if its determinant is not tiny beside k11 squared. With k11 = k22
                // = 1.5, a k12 of 0.5 gives 2.25 < 2000 and passes. A k12 of 1.4999, from nearly
                // coinciding points, gives 2.25 against about 0.3 and fails, as the inverse would
                // magnify rounding errors.
                if (k11 * k11 < 1000.0f * (k11 * k22 - k12 * k12)) {
                    vc->K.ex.Set(k11, k12);
                    vc->K.ey.Set(k12, k22);
                    vc->normalMass = vc->K.GetInverse();
                    ++blockConstraints;
                } else {
                    // From here on the velocity passes and StoreImpulses see the first point only.
                    // The position constraint has its own pointCount, so SolvePositions still
                    // corrects both points.
                    vc->pointCount = 1;
                }
            }
            tangentSpeeds += vc->tangentSpeed != 0.0f ? 1 : 0;
        }
        // Reads the engine's own pairing flags, which are indexed by slot and not by island order.
        // Each flag speaks about a slot and the one after it, so the last slot is left out.
        for (int32 slot = 0; slot + 1 < s->m_count; ++slot) {
            pairedInTheEngine += s->m_independentOfNext[slot] ? 1 : 0;
        }
        constraints += s->m_count;
    }

    // Applies the impulses the constraints already hold, so the iterations start near the earlier
    // solution. It leaves the accumulated impulses alone; only the body velocities change.
    void WarmStart(pvContactSolver* s) override {
        for (int32 i = 0; i < s->m_count; ++i) {
            const pvContactVelocityConstraint* vc = Velocity(s, i);
            // A contact's two bodies are never the same, so they are updated in place.
            pvVelocity& a = s->m_velocities[vc->indexA];
            pvVelocity& b = s->m_velocities[vc->indexB];
            const pvVec2 tangent = pvCross(vc->normal, 1.0f);
            // Uses the pointCount that InitializeVelocityConstraints may have lowered to one, so
            // the impulse of a dropped second point is not applied.
            for (int32 j = 0; j < vc->pointCount; ++j) {
                const pvVelocityConstraintPoint* vcp = vc->points + j;
                pvVec2 P = vcp->normalImpulse * vc->normal + vcp->tangentImpulse * tangent;
                Apply(P, vcp->rA, vcp->rB, vc, &a.v, &a.w, &b.v, &b.w);
            }
        }
    }

    // One iteration over the island. The bodies are updated through references, so a contact sees
    // the changes of the contacts before it, and the visiting order is therefore part of the
    // result.
    void SolveVelocityConstraints(pvContactSolver* s) override {
        for (int32 i = 0; i < s->m_count; ++i) {
            pvContactVelocityConstraint* vc = Velocity(s, i);
            pvVelocity& a = s->m_velocities[vc->indexA];
            pvVelocity& b = s->m_velocities[vc->indexB];
            pvVec2& vA = a.v;
            pvVec2& vB = b.v;
            float32& wA = a.w;
            float32& wB = b.w;
            const pvVec2 normal = vc->normal;
            const pvVec2 tangent = pvCross(normal, 1.0f);

            // Friction first, point by point.
            for (int32 j = 0; j < vc->pointCount; ++j) {
                pvVelocityConstraintPoint* vcp = vc->points + j;
                pvVec2 dv = vB + pvCross(wB, vcp->rB) - vA - pvCross(wA, vcp->rA);
                float32 vt = pvDot(dv, tangent) - vc->tangentSpeed;
                float32 lambda = vcp->tangentMass * (-vt);
                // The friction limit comes from the normal impulse accumulated so far, since this
                // iteration's normal part runs afterwards. With friction 0.5 and a normal impulse
                // of 4 the limit is 2: an accumulated 1.8 plus a lambda of 0.5 is clamped to 2,
                // and only 0.2 is applied.
                float32 maxFriction = vc->friction * vcp->normalImpulse;
                float32 newImpulse = pvClamp(vcp->tangentImpulse + lambda, -maxFriction, maxFriction);
                lambda = newImpulse - vcp->tangentImpulse;
                vcp->tangentImpulse = newImpulse;
                Apply(lambda * tangent, vcp->rA, vcp->rB, vc, &vA, &wA, &vB, &wB);
            }

            // The velocities are read again here, after friction has changed them, so the normal
            // part has the last word in the iteration.
            if (vc->pointCount == 1) {
                pvVelocityConstraintPoint* vcp = vc->points + 0;
                pvVec2 dv = vB + pvCross(wB, vcp->rB) - vA - pvCross(wA, vcp->rA);
                float32 vn = pvDot(dv, normal);
                float32 lambda = -vcp->normalMass * (vn - vcp->velocityBias);
                // The clamp is on the running total, not on the increment, so a later iteration
                // may take back an earlier push. A total of 3 with a lambda of -5 ends at 0 and
                // applies -3.
                float32 newImpulse = pvMax(vcp->normalImpulse + lambda, 0.0f);
                lambda = newImpulse - vcp->normalImpulse;
                vcp->normalImpulse = newImpulse;
                Apply(lambda * normal, vcp->rA, vcp->rB, vc, &vA, &wA, &vB, &wB);
            } else {
                // Constraints still holding two points passed the determinant check, so K and its
                // inverse are set.
                SolveBlock(vc, &vA, &wA, &vB, &wB);
            }
        }
    }

    // Copies the accumulated impulses back to the manifolds, from where StateBits reads them.
    // Point j of the constraint is point j of the manifold; a second point dropped during
    // initialization keeps the value it had.
    void StoreImpulses(pvContactSolver* s) override {
        for (int32 i = 0; i < s->m_count; ++i) {
            const pvContactVelocityConstraint* vc = Velocity(s, i);
            pvManifold* manifold = s->m_contacts[i]->GetManifold();
            for (int32 j = 0; j < vc->pointCount; ++j) {
                manifold->points[j].normalImpulse = vc->points[j].normalImpulse;
                manifold->points[j].tangentImpulse = vc->points[j].tangentImpulse;
            }
        }
    }

    bool SolvePositionConstraints(pvContactSolver* s) override {
        // True once the deepest overlap met during this pass is at most three slops. Each
        // separation is measured before its own correction, so the answer describes the state the
        // pass found and not the one it left.
        return SolvePositions(s, pv_baumgarte, false, -1, -1) >= -3.0f * pv_linearSlop;
    }

    bool SolveTOIPositionConstraints(pvContactSolver* s, int32 toiIndexA, int32 toiIndexB) override {
        // Counts calls of this pass, not distinct islands.
        ++impactIslands;
        return SolvePositions(s, pv_toiBaumgarte, true, toiIndexA, toiIndexB) >= -1.5f * pv_linearSlop;
    }

    // These totals run on over the solver's whole life, across scenes and steps, and are read only
    // after the last scene, to show that the worlds reached the cases being compared.
    int64_t constraints = 0;
    int64_t blockConstraints = 0;
    int64_t pairedInTheEngine = 0;
    int64_t restitutionTargets = 0;
    int64_t tangentSpeeds = 0;
    int64_t impactIslands = 0;

  private:
    // The records lie in the engine's solving order, while i counts contacts in island order.
    // Going through m_slotOfContact is what gives the passes here their plain order; indexing by i
    // directly would pair a contact with another contact's record.
    static pvContactVelocityConstraint* Velocity(pvContactSolver* s, int32 i) {
        return s->m_velocityConstraints + s->m_slotOfContact[i];
    }
    static const pvContactPositionConstraint* Position(pvContactSolver* s, int32 i) {
        return s->m_positionConstraints + s->m_slotOfContact[i];
    }

    // Both points at once on the accumulated impulses, trying the four cases in turn.
    static void SolveBlock(pvContactVelocityConstraint* vc, pvVec2* vA, float32* wA, pvVec2* vB, float32* wB) {
        // Looks for new total impulses x such that neither pulls, neither point approaches faster
        // than its target, and a point that pushes sits exactly on its target. The four cases are:
        // both push, only the first, only the second, neither.
        pvVelocityConstraintPoint* cp1 = vc->points + 0;
        pvVelocityConstraintPoint* cp2 = vc->points + 1;
        const pvVec2 normal = vc->normal;
        // The old totals. They are kept until the end because the bodies have already received
        // them and only the difference may be applied.
        pvVec2 a(cp1->normalImpulse, cp2->normalImpulse);
        pvVec2 dv1 = *vB + pvCross(*wB, cp1->rB) - *vA - pvCross(*wA, cp1->rA);
        pvVec2 dv2 = *vB + pvCross(*wB, cp2->rB) - *vA - pvCross(*wA, cp2->rA);
        pvVec2 b(pvDot(dv1, normal) - cp1->velocityBias, pvDot(dv2, normal) - cp2->velocityBias);
        // Taking K * a out of the measured velocities leaves what they would be without any
        // impulse at these points, so the outcome of a candidate x is simply K * x + b.
        b -= pvMul(vc->K, a);

        // Both points push: solves K * x + b = 0. With K = (1.5, 0.5; 0.5, 1.5) and b = (-2, 1)
        // this gives x = (1.75, -1.25), rejected because the second point would have to pull.
        pvVec2 x = -pvMul(vc->normalMass, b);
        bool holds = x.x >= 0.0f && x.y >= 0.0f;
        if (!holds) {
            // Only the first point pushes, and the second must not end up approaching. Continuing
            // with b = (-2, 1): x.x = 2 / 1.5 = 1.333, and the second velocity is 0.5 * 1.333 + 1
            // = 1.667, so this case holds.
            x.Set(-cp1->normalMass * b.x, 0.0f);
            holds = x.x >= 0.0f && vc->K.ex.y * x.x + b.y >= 0.0f;
        }
        if (!holds) {
            // The mirror image: only the second point pushes, and the first point's resulting
            // velocity is checked through the other off-diagonal entry of K.
            x.Set(0.0f, -cp2->normalMass * b.y);
            holds = x.y >= 0.0f && vc->K.ey.x * x.y + b.x >= 0.0f;
        }
        if (!holds) {
            // Neither point pushes, which is right only if both are already separating at least as
            // fast as their targets.
            x.Set(0.0f, 0.0f);
            holds = b.x >= 0.0f && b.y >= 0.0f;
        }
        // Rounding can leave all four cases just short of holding. The old impulses and velocities
        // then stay as they are for this iteration.
        if (!holds) {
            return;
        }
        // Both increments go into the bodies together, computed from the same starting velocities,
        // unlike the friction loop, where the second point sees the first one's effect.
        pvVec2 d = x - a;
        pvVec2 P1 = d.x * normal;
        pvVec2 P2 = d.y * normal;
        *vA -= vc->invMassA * (P1 + P2);
        *wA -= vc->invIA * (pvCross(cp1->rA, P1) + pvCross(cp2->rA, P2));
        *vB += vc->invMassB * (P1 + P2);
        *wB += vc->invIB * (pvCross(cp1->rB, P1) + pvCross(cp2->rB, P2));
        cp1->normalImpulse = x.x;
        cp2->normalImpulse = x.y;
    }

    static float32 SolvePositions(pvContactSolver* s, float32 baumgarte, bool impactBodiesOnlyA, int32 toiIndexA,
                                  int32 toiIndexB) {
        // Starts at zero, so the result is never positive: separated contacts do not count as
        // progress beyond touching.
        float32 minSeparation = 0.0f;
        for (int32 i = 0; i < s->m_count; ++i) {
            const pvContactPositionConstraint* pc = Position(s, i);
            // Working copies, written back after the last point. Within a contact the second point
            // builds on the first one's correction, and the next contact reads the stored result.
            pvPosition a = s->m_positions[pc->indexA];
            pvPosition b = s->m_positions[pc->indexB];
            float32 mA = pc->invMassA, iA = pc->invIA;
            if (impactBodiesOnlyA && pc->indexA != toiIndexA && pc->indexA != toiIndexB) {
                mA = 0.0f;
                iA = 0.0f;
            }
            const float32 mB = pc->invMassB, iB = pc->invIB;

            for (int32 j = 0; j < pc->pointCount; ++j) {
                // The frames are rebuilt for each point because the previous point has moved a and
                // b; frames from before the loop would give outdated separations.
                const pvTransform xfA = BodyFrame(a, pc->localCenterA);
                const pvTransform xfB = BodyFrame(b, pc->localCenterB);
                pvVec2 normal, point;
                float32 separation;
                if (pc->type == pvManifold::e_circles) {
                    pvVec2 pointA = pvMul(xfA, pc->localPoint);
                    pvVec2 pointB = pvMul(xfB, pc->localPoints[0]);
                    // For two circles the normal runs from A's centre to B's, and the separation
                    // is the centre distance less both radii: centres 1.5 apart with radii 1 and
                    // 0.6 give -0.1.
                    normal = pointB - pointA;
                    normal.Normalize();
                    point = 0.5f * (pointA + pointB);
                    separation = pvDot(pointB - pointA, normal) - pc->radiusA - pc->radiusB;
                } else if (pc->type == pvManifold::e_faceA) {
                    // The reference face belongs to A, so the plane moves with A and the clip
                    // points are local to B.
                    normal = pvMul(xfA.q, pc->localNormal);
                    pvVec2 planePoint = pvMul(xfA, pc->localPoint);
                    point = pvMul(xfB, pc->localPoints[j]);
                    separation = pvDot(point - planePoint, normal) - pc->radiusA - pc->radiusB;
                } else {
                    normal = pvMul(xfB.q, pc->localNormal);
                    pvVec2 planePoint = pvMul(xfB, pc->localPoint);
                    point = pvMul(xfA, pc->localPoints[j]);
                    separation = pvDot(point - planePoint, normal) - pc->radiusA - pc->radiusB;
                    // The face belongs to B here, so its normal points from B to A. It is turned
                    // round only after the separation has been measured along it, since the
                    // correction below expects a direction from A to B.
                    normal = -normal;
                }
                minSeparation = pvMin(minSeparation, separation);

                pvVec2 rA = point - a.c;
                pvVec2 rB = point - b.c;
                // Corrects only part of the overlap beyond the slop, and no more than the maximum
                // per point. With a factor of 0.2 and a slop of 0.005, a separation of -0.055
                // gives C = -0.01. The upper bound of zero keeps points that are apart, or within
                // the slop, from being drawn together.
                float32 C = pvClamp(baumgarte * (separation + pv_linearSlop), -pv_maxLinearCorrection, 0.0f);
                float32 rnA = pvCross(rA, normal);
                float32 rnB = pvCross(rB, normal);
                float32 K = mA + mB + iA * rnA * rnA + iB * rnB * rnB;
                float32 impulse = K > 0.0f ? -C / K : 0.0f;
                // A position impulse: it shifts centres and angles directly and leaves velocities
                // and accumulated impulses untouched.
                pvVec2 P = impulse * normal;
                a.c -= mA * P;
                a.a -= iA * pvCross(rA, P);
                b.c += mB * P;
                b.a += iB * pvCross(rB, P);
            }

            s->m_positions[pc->indexA] = a;
            s->m_positions[pc->indexB] = b;
        }
        return minSeparation;
    }
};

// [SECTION] The plain impact search

class WholeListSearch : public pvImpactSearch {
  public:
    // minAlpha is both input and output: the caller's value is the limit to beat, and it stays
    // unchanged with a null result if no contact beats it.
    pvContact* FindEarliest(pvContact* contactList, float32* minAlpha) override {
        pvContact* earliest = nullptr;
        for (pvContact* c = contactList; c != nullptr; c = c->GetNext()) {
            float32 alpha;
            // When this returns false the contact is no candidate, and alpha, which has no initial
            // value, must not be read.
            if (!pvContactManager::ImpactTime(c, &alpha)) {
                continue;
            }
            // The strict comparison lets the first contact in list order win a tie. Another way of
            // settling ties could pick a different contact and send the two worlds apart.
            if (alpha < *minAlpha) {
                earliest = c;
                *minAlpha = alpha;
            }
        }
        ++searches;
        // Counts a search only if it found a contact with an alpha below 1.
        impacts += earliest != nullptr && *minAlpha < 1.0f ? 1 : 0;
        return earliest;
    }

    int64_t searches = 0;
    int64_t impacts = 0;
};

// [SECTION] Random scenes

enum ShapeKind { kBox, kCircle, kPolygon };

// Plain values with no pointers into a world, so one recipe can be built twice and give both
// worlds the same start.
struct BodyRecipe {
    pvBodyType type;
    pvVec2 position;
    float32 angle;
    pvVec2 velocity;
    float32 angularVelocity;
    bool bullet;
    bool fixedRotation;
    ShapeKind shape;
    float32 size;
    std::vector<pvVec2> points;  // polygon
    bool second;                 // a second, offset box fixture
    Material material;
};

// Body a, when not the ground, always has a smaller index than b, because RandomScene looks only
// among earlier bodies.
struct JointRecipe {
    int kind;  // 0 revolute, 1 distance, 2 weld, 3 prismatic with limits
    int a, b;  // body indices; -1 is the ground
    pvVec2 anchor;
};

// Everything Build needs, drawn beforehand, so building a world uses no random numbers of its own.
struct SceneRecipe {
    int ground;  // 0 box, 1 edge, 2 chain
    std::vector<pvVec2> chain;
    std::vector<pvVec2> walls;  // x, height of thin static walls
    std::vector<BodyRecipe> bodies;
    std::vector<JointRecipe> joints;
    bool platform;
    bool warmStarting;
    bool subStepping;
    bool allowSleep;
    uint32 seed;
};

// The draws come from one generator in sequence, so adding, removing or reordering a draw changes
// everything after it for all seeds, and with it the event counts the test expects.
SceneRecipe RandomScene(uint32 seed) {
    std::mt19937 rng(seed);
    // Takes one draw and picks one of 100000 even steps, from lo up to 0.99999 of the way to hi.
    auto uniform = [&](float32 lo, float32 hi) {
        return lo + (hi - lo) * static_cast<float32>(rng() % 100000u) / 100000.0f;
    };
    auto chance = [&](int percent) { return static_cast<int>(rng() % 100u) < percent; };

    SceneRecipe s;
    s.seed = seed;
    s.ground = static_cast<int>(rng() % 3u);
    // Nine vertices from x = -20 to 20, five apart, as wide as the box and edge grounds. They are
    // drawn even if another ground is used.
    for (int i = 0; i <= 8; ++i) {
        s.chain.push_back(pvVec2(-20.0f + 5.0f * i, uniform(-0.5f, 0.5f)));
    }
    const int walls = static_cast<int>(rng() % 3u);
    for (int i = 0; i < walls; ++i) {
        // The compiler may choose the order in which the arguments make their draws, so a seed may
        // give another scene elsewhere. Both worlds are built from the same recipe, so the
        // comparison does not depend on it.
        s.walls.push_back(pvVec2(uniform(8.0f, 15.0f) * (chance(50) ? 1.0f : -1.0f), uniform(3.0f, 8.0f)));
    }
    s.platform = chance(30);
    s.warmStarting = chance(80);
    s.subStepping = chance(15);
    s.allowSleep = chance(70);

    // 6 to 19 bodies.
    const int count = 6 + static_cast<int>(rng() % 14u);
    for (int i = 0; i < count; ++i) {
        BodyRecipe b;
        b.type = pv_dynamicBody;
        b.position = pvVec2(uniform(-4.0f, 4.0f), uniform(0.6f, 9.0f));
        b.angle = uniform(-3.0f, 3.0f);
        b.velocity = pvVec2(uniform(-2.0f, 2.0f), uniform(-3.0f, 1.0f));
        b.angularVelocity = uniform(-2.0f, 2.0f);
        b.bullet = false;
        b.fixedRotation = chance(5);
        b.shape = static_cast<ShapeKind>(rng() % 3u);
        b.size = uniform(0.2f, 0.8f);
        // The chance is drawn only for boxes, because the && stops early for other shapes.
        b.second = b.shape == kBox && chance(15);
        if (b.shape == kPolygon) {
            const int n = 5 + static_cast<int>(rng() % 4u);
            for (int k = 0; k < n; ++k) {
                // Each vertex stays in the first 0.6 of its own sector, so the angles keep
                // increasing and neighbours are at least 0.4 of a sector apart. With n = 6, k = 2
                // and a jitter of 0.3, t is 2.3 sixths of a turn, about 2.41 radians.
                float32 t = 6.2831855f * (static_cast<float32>(k) + uniform(0.0f, 0.6f)) / static_cast<float32>(n);
                float32 r = b.size * uniform(0.7f, 1.0f);
                b.points.push_back(pvVec2(r * std::cos(t), r * std::sin(t)));
            }
        }
        b.material.density = uniform(0.5f, 3.0f);
        b.material.friction = uniform(0.0f, 0.9f);
        b.material.restitution = chance(25) ? uniform(0.1f, 0.9f) : 0.0f;
        b.material.isSensor = chance(5);
        // Fast bodies: bullets fired sideways at the walls or down at the ground, and fast
        // plain bodies the continuous pass stops at static bodies only.
        if (chance(20)) {
            // The remaining 30 percent stay plain fast bodies. At 200 units a second a body covers
            // about 3.3 units in a sixtieth of a second, many times its own size.
            b.bullet = chance(70);
            b.position = pvVec2(uniform(-3.0f, 3.0f), uniform(2.0f, 7.0f));
            b.velocity = chance(50) ? pvVec2(uniform(-200.0f, 200.0f), uniform(-10.0f, 10.0f))
                                    : pvVec2(uniform(-20.0f, 20.0f), uniform(-150.0f, -60.0f));
            b.size = uniform(0.05f, 0.2f);
            // The polygon's points were scaled by the size drawn before, whereas a box takes the
            // new small size directly.
            b.shape = b.shape == kPolygon ? kBox : b.shape;
            b.second = false;
        }
        if (chance(5)) {
            b.type = pv_kinematicBody;
            // Replaces a fast velocity too, so such a body counts as slow in the joint loop below.
            b.velocity = pvVec2(uniform(-1.0f, 1.0f), 0.0f);
        }
        s.bodies.push_back(b);
    }

    // Joints form a forest: each body hangs from at most one earlier body or the ground, so no two
    // joints constrain the same motion twice.
    // Fast bodies carry no joints: the continuous pass moves them without their joints, and the
    // joints' position correction is not meant to catch up with such jumps.
    auto slow = [&s](int i) { return i < 0 || s.bodies[static_cast<size_t>(i)].velocity.LengthSquared() < 100.0f; };
    for (int b = 0; b < count; ++b) {
        // Slow means below 10 units a second. Ordinary bodies start at no more than about 3.6, so
        // only those from the fast branch can be refused. The chance is drawn first, for every
        // body, whatever its speed.
        if (!chance(25) || !slow(b)) {
            continue;
        }
        JointRecipe j;
        j.kind = static_cast<int>(rng() % 4u);
        // The nearest earlier slow body within reach, else the ground: long joint arms between
        // light bodies are beyond what the joints' position correction keeps stable.
        j.a = -1;
        float32 nearest = 1.5f;
        // Shrinking nearest with each hit leaves the closest body: distances of 1.2, 0.9 and 1.1
        // select the second. With none under 1.5, j.a stays -1 and Build uses the ground.
        for (int a = 0; a < b; ++a) {
            float32 d = pvDistance(s.bodies[static_cast<size_t>(a)].position, s.bodies[static_cast<size_t>(b)].position);
            if (slow(a) && d < nearest) {
                nearest = d;
                j.a = a;
            }
        }
        j.b = b;
        j.anchor = s.bodies[static_cast<size_t>(b)].position + pvVec2(uniform(-0.3f, 0.3f), uniform(-0.3f, 0.3f));
        s.joints.push_back(j);
    }
    return s;
}

// Decides from a scene's event counts, the same in both worlds as long as they agree, when a
// callback toggles a sensor or a bullet, disables a contact or sets a belt speed.
struct Toggler : public pvContactListener {
    // Multiplying by a large odd number, with unsigned wraparound, spreads neighbouring scene
    // seeds far apart before the sequence starts.
    explicit Toggler(uint32 seed) : state(seed * 2654435761u + 1u) {}

    // The low bits of such a generator repeat after very short periods, so the lowest eight are
    // dropped before callers take remainders.
    uint32 Next() {
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    }

    // Draws exactly once per call, whether or not anything is toggled. The state therefore depends
    // only on the number of callbacks so far, and one extra or missing callback in a world shifts
    // all its later decisions.
    void BeginContact(pvContact* contact) override {
        uint32 r = Next();
        if (r % 23u == 0u) {
            pvFixture* f = (r & 64u) ? contact->GetFixtureA() : contact->GetFixtureB();
            // The ground, walls and kinematic bodies keep their flags; otherwise the ground could
            // become a sensor and let the whole scene fall through.
            if (f->GetBody()->GetType() == pv_dynamicBody) {
                f->SetSensor(!f->IsSensor());
                ++sensorToggles;
            }
        } else if (r % 29u == 0u) {
            pvBody* body = contact->GetFixtureB()->GetBody();
            body->SetBullet(!body->IsBullet());
            ++bulletToggles;
        }
    }

    void PreSolve(pvContact* contact, const pvManifold* oldManifold) override {
        PV_NOT_USED(oldManifold);
        uint32 r = Next();
        // The tests run in order and the first match wins: a number divisible by both 41 and 17
        // disables the contact and sets no belt speed.
        if (r % 41u == 0u) {
            contact->SetEnabled(false);
        } else if (r % 17u == 0u) {
            // Belt speeds are whole numbers from -3 to 3: r = 17 gives 17 % 7 - 3 = 0, and r = 34
            // gives 3.
            contact->SetTangentSpeed(static_cast<float32>(r % 7u) - 3.0f);
        } else if (r % 97u == 0u) {
            pvFixture* f = contact->GetFixtureA();
            if (f->GetBody()->GetType() == pv_dynamicBody) {
                f->SetSensor(!f->IsSensor());
                ++sensorToggles;
            }
        }
    }

    // Compared between the two worlds at the end of each scene, as a check on the number of
    // callbacks.
    uint32 state;
    int64_t sensorToggles = 0;
    int64_t bulletToggles = 0;
};

// Creates everything in a fixed order. StateBits walks the world's lists without identifying
// bodies, so both worlds must be filled in the same sequence for the entries to line up.
pvBody* Build(const SceneRecipe& s, pvWorld* world) {
    world->SetWarmStarting(s.warmStarting);
    world->SetSubStepping(s.subStepping);
    world->SetAllowSleeping(s.allowSleep);

    pvBody* ground = MakeBody(world, pv_staticBody, pvVec2(0.0f, 0.0f));
    if (s.ground == 0) {
        pvPolygonShape box;
        // The top face lies at y = 0, level with the edge ground.
        box.SetAsBox(20.0f, 0.5f, pvVec2(0.0f, -0.5f), 0.0f);
        AddShape(ground, &box);
    } else if (s.ground == 1) {
        AddEdge(ground, pvVec2(-20.0f, 0.0f), pvVec2(20.0f, 0.0f));
    } else {
        AddChain(ground, s.chain);
    }
    for (const pvVec2& w : s.walls) {
        pvBody* wall = MakeBody(world, pv_staticBody, pvVec2(w.x, 0.0f));
        // Walls on the right are edges and those on the left are boxes 0.1 wide, both standing on
        // y = 0 and w.y high, so fast bodies meet both kinds of shape.
        if (w.x > 0.0f) {
            AddEdge(wall, pvVec2(0.0f, 0.0f), pvVec2(0.0f, w.y));
        } else {
            pvPolygonShape box;
            box.SetAsBox(0.05f, 0.5f * w.y, pvVec2(0.0f, 0.5f * w.y), 0.0f);
            AddShape(wall, &box);
        }
    }
    // Starts left of the area where bodies are placed and drifts right into it while slowly
    // turning.
    if (s.platform) {
        pvBody* platform = MakeBody(world, pv_kinematicBody, pvVec2(-6.0f, 3.0f));
        AddBox(platform, 2.0f, 0.2f);
        platform->SetLinearVelocity(pvVec2(1.5f, 0.0f));
        platform->SetAngularVelocity(0.2f);
    }

    std::vector<pvBody*> bodies;
    for (const BodyRecipe& b : s.bodies) {
        pvBody* body = MakeBody(world, b.type, b.position, b.angle);
        switch (b.shape) {
            case kBox:
                AddBox(body, b.size, 0.6f * b.size, b.material);
                break;
            case kCircle:
                AddCircle(body, b.size, b.material);
                break;
            case kPolygon: {
                pvPolygonShape polygon;
                polygon.Set(b.points.data(), static_cast<int32>(b.points.size()));
                AddShape(body, &polygon, b.material);
            } break;
        }
        if (b.second) {
            pvPolygonShape box;
            box.SetAsBox(0.5f * b.size, 0.5f * b.size, pvVec2(b.size, 0.0f), 0.3f);
            AddShape(body, &box, b.material);
        }
        body->SetLinearVelocity(b.velocity);
        body->SetAngularVelocity(b.angularVelocity);
        body->SetBullet(b.bullet);
        body->SetFixedRotation(b.fixedRotation);
        bodies.push_back(body);
    }

    for (const JointRecipe& j : s.joints) {
        // Recipe indices match the order of this vector, so a body must be added for every recipe
        // entry, without skipping.
        pvBody* a = j.a < 0 ? ground : bodies[static_cast<size_t>(j.a)];
        pvBody* b = bodies[static_cast<size_t>(j.b)];
        switch (j.kind) {
            case 0: {
                pvRevoluteJointDef d;
                d.Initialize(a, b, j.anchor);
                world->CreateJoint(&d);
            } break;
            case 1: {
                pvDistanceJointDef d;
                // Runs from the centre of a to the anchor near b. The frequency and damping set
                // next make it a soft spring rather than a rigid rod.
                d.Initialize(a, b, a->GetWorldCenter(), j.anchor);
                d.frequencyHz = 2.0f;
                d.dampingRatio = 0.3f;
                world->CreateJoint(&d);
            } break;
            case 2: {
                pvWeldJointDef d;
                d.Initialize(a, b, j.anchor);
                world->CreateJoint(&d);
            } break;
            default: {
                pvPrismaticJointDef d;
                // The axis has unit length, since 0.36 + 0.64 = 1, so the translation limits are
                // real distances.
                d.Initialize(a, b, j.anchor, pvVec2(0.6f, 0.8f));
                d.enableLimit = true;
                d.lowerTranslation = -1.0f;
                d.upperTranslation = 1.5f;
                world->CreateJoint(&d);
            } break;
        }
    }
    return ground;
}

// Flattens a world into words that can be compared with ==. Order matters as well as values: the
// same contacts listed in another order count as a difference.
std::vector<uint32_t> StateBits(const pvWorld& world) {
    std::vector<uint32_t> bits;
    auto add = [&bits](float32 f) {
        uint32_t u;
        // Copying the bits makes the comparison exact: 0 and -0 differ, and two NaNs with the same
        // bits are equal, neither of which holds for a float comparison.
        std::memcpy(&u, &f, sizeof(u));
        bits.push_back(u);
    };
    for (const pvBody* b = world.GetBodyList(); b; b = b->GetNext()) {
        add(b->GetPosition().x);
        add(b->GetPosition().y);
        add(b->GetAngle());
        add(b->GetLinearVelocity().x);
        add(b->GetLinearVelocity().y);
        add(b->GetAngularVelocity());
        bits.push_back(b->IsAwake() ? 1u : 0u);
    }
    for (const pvContact* c = world.GetContactList(); c; c = c->GetNext()) {
        const pvManifold* m = c->GetManifold();
        // The count goes in before the impulses, so a contact that lost a point shows up as itself
        // and not merely as shifted values.
        bits.push_back(static_cast<uint32_t>(m->pointCount));
        for (int32 j = 0; j < m->pointCount; ++j) {
            add(m->points[j].normalImpulse);
            add(m->points[j].tangentImpulse);
        }
    }
    return bits;
}


}  // namespace

TEST(Differential, FastPathsGiveTheResultsOfThePlainOrderOnRandomWorlds) {
    const int kScenes = 300;
    const int kSteps = 90;
    // The passes, the search and the hooks live outside the scene loop, so they outlast every
    // world that uses them and their counts cover all scenes.
    PlainContactSolver plain;
    WholeListSearch search;
    pvStepHooks hooks;
    hooks.contactSolver = &plain;
    hooks.impactSearch = &search;
    int64_t sensorToggles = 0, bulletToggles = 0;

    for (int scene = 0; scene < kScenes; ++scene) {
        const SceneRecipe recipe = RandomScene(1000u + static_cast<uint32>(scene));
        pvWorld engine(pvVec2(0.0f, -10.0f));
        pvWorld reference(pvVec2(0.0f, -10.0f));
        Build(recipe, &engine);
        Build(recipe, &reference);
        // Only the reference world gets the hooks; the other one keeps the engine's own passes.
        pvSetStepHooks(&reference, &hooks);
        // Two listeners with the same seed rather than one shared listener: with a shared one,
        // each world's callbacks would advance the other's sequence.
        Toggler engineToggles(recipe.seed), referenceToggles(recipe.seed);
        engine.SetContactListener(&engineToggles);
        reference.SetContactListener(&referenceToggles);

        for (int step = 0; step < kSteps; ++step) {
            engine.Step(kHz60, 8, 3);
            reference.Step(kHz60, 8, 3);
            // Comparing after every step names the step where the worlds first part, before the
            // difference spreads. FAIL leaves the test at once, so later scenes and the count
            // checks are not reached.
            if (StateBits(engine) != StateBits(reference)) {
                FAIL() << "scene seed " << recipe.seed << " differs after step " << step + 1;
            }
        }
        // The reference's counts stand for both worlds, because the states have just been
        // compared.
        sensorToggles += referenceToggles.sensorToggles;
        bulletToggles += referenceToggles.bulletToggles;
        // Catches a differing number of callbacks even if it had no visible effect on bodies or
        // impulses.
        EXPECT_EQ(engineToggles.state, referenceToggles.state) << "scene seed " << recipe.seed;
    }

    // The worlds exercised what is compared: impacts found, block and restitution constraints,
    // belts, neighbours the engine solved side by side, and flags changed from callbacks.
    EXPECT_GT(search.impacts, 200);
    EXPECT_GT(plain.impactIslands, 200);
    EXPECT_GT(plain.blockConstraints, 10000);
    EXPECT_GT(plain.pairedInTheEngine, 2000);
    EXPECT_GT(plain.restitutionTargets, 100);
    EXPECT_GT(plain.tangentSpeeds, 100);
    EXPECT_GT(sensorToggles, 100);
    EXPECT_GT(bulletToggles, 100);
}

namespace {

// A joint between a and b of the given kind at anchor; the links never collide (group -1), so
// every island of these worlds has joints only.
void AddJoint(pvWorld* world, int kind, pvBody* a, pvBody* b, const pvVec2& anchor) {
    // Callers pass 0 to 13, so each of the seven joint types is reached by two numbers, and the
    // revolute joint uses the full number to vary its settings.
    switch (kind % 7) {
        case 0: {
            pvRevoluteJointDef d;
            d.Initialize(a, b, anchor);
            // Kind 0 gets both limit and motor (0 % 2 and 0 % 3 are zero), while kind 7 gets
            // neither (both remainders are 1).
            d.enableLimit = kind % 2 == 0;
            d.lowerAngle = -0.4f;
            d.upperAngle = 0.3f;
            d.enableMotor = kind % 3 == 0;
            d.motorSpeed = 1.5f;
            d.maxMotorTorque = 40.0f;
            world->CreateJoint(&d);
        } break;
        case 1: {
            pvDistanceJointDef d;
            d.Initialize(a, b, a->GetWorldCenter(), anchor);
            d.frequencyHz = 3.0f;
            d.dampingRatio = 0.4f;
            world->CreateJoint(&d);
        } break;
        case 2: {
            pvWeldJointDef d;
            d.Initialize(a, b, anchor);
            world->CreateJoint(&d);
        } break;
        case 3: {
            pvPrismaticJointDef d;
            d.Initialize(a, b, anchor, pvVec2(0.6f, 0.8f));
            d.enableLimit = true;
            d.lowerTranslation = -0.5f;
            d.upperTranslation = 0.5f;
            world->CreateJoint(&d);
        } break;
        case 4: {
            pvWheelJointDef d;
            d.Initialize(a, b, anchor, pvVec2(0.0f, 1.0f));
            d.enableMotor = true;
            d.motorSpeed = -2.0f;
            d.maxMotorTorque = 20.0f;
            world->CreateJoint(&d);
        } break;
        case 5: {
            pvRopeJointDef d;
            d.bodyA = a;
            d.bodyB = b;
            d.localAnchorA.SetZero();
            d.localAnchorB.SetZero();
            // Shorter than the present distance, so the rope starts overstretched and is active
            // from the first step: centres 1 apart get a length of 0.9.
            d.maxLength = 0.9f * (b->GetWorldCenter() - a->GetWorldCenter()).Length();
            world->CreateJoint(&d);
        } break;
        // Reached for 6 and 13 only.
        default: {
            pvFrictionJointDef d;
            d.Initialize(a, b, anchor);
            d.maxForce = 15.0f;
            d.maxTorque = 5.0f;
            world->CreateJoint(&d);
        } break;
    }
}

// Islands of joints only: chains hanging from the ground, a body with several children, loops,
// every joint kind but the gear, and a pulley, from a fixed seed.
void BuildJointWorld(uint32 seed, pvWorld* world) {
    // The generator belongs to the call, so two calls with the same seed fill two worlds alike,
    // which the comparison relies on.
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    pvBodyDef groundDef;
    pvBody* ground = world->CreateBody(&groundDef);

    pvPolygonShape box;
    box.SetAsBox(0.1f, 0.3f);
    pvFixtureDef fd;
    fd.shape = &box;
    fd.density = 5.0f;
    fd.filter.groupIndex = -1;

    for (int island = 0; island < 6; ++island) {
        std::vector<pvBody*> bodies;
        // Groups sit 3 apart and are joined to one another only through the ground.
        float32 x = 3.0f * static_cast<float32>(island);
        // 3 to 14 bodies, each placed 0.6 below the one before: the first at y = -0.3, the third
        // at -1.5.
        int count = 3 + static_cast<int>(rng() % 12u);
        for (int i = 0; i < count; ++i) {
            pvBodyDef bd;
            bd.type = pv_dynamicBody;
            bd.position.Set(x + 0.7f * unit(rng), -0.6f * static_cast<float32>(i) - 0.3f);
            bd.angle = unit(rng) - 0.5f;
            bd.angularVelocity = 2.0f * unit(rng) - 1.0f;
            pvBody* body = world->CreateBody(&bd);
            body->CreateFixture(&fd);
            // Mostly a chain; now and then a branch from an earlier body or a second joint to it
            // (a loop), and a second anchor on the ground.
            int parent = static_cast<int>(bodies.size()) - 1;
            // The body itself is not in the list yet, so parent is the index of the one before it,
            // or -1 for the first. For the sixth body parent is 4, and one time in four it is
            // replaced by an index from 0 to 3.
            if (parent > 0 && rng() % 4u == 0u) {
                parent = static_cast<int>(rng() % static_cast<uint32>(parent));
            }
            pvBody* above = parent < 0 ? ground : bodies[static_cast<size_t>(parent)];
            pvVec2 anchor = 0.5f * (above->GetWorldCenter() + body->GetWorldCenter());
            AddJoint(world, static_cast<int>(rng() % 14u), above, body, anchor);
            // Ties the body to the group's first body as well, closing a loop through its parent.
            // A parent of 0 is left out because that body is already joined to the first one.
            if (parent > 0 && rng() % 5u == 0u) {
                AddJoint(world, static_cast<int>(rng() % 14u), bodies[0], body, body->GetWorldCenter());
            }
            if (rng() % 7u == 0u) {
                AddJoint(world, 0, ground, body, body->GetWorldCenter());
            }
            // Added only after its joints exist, so a body is never chosen as its own parent.
            bodies.push_back(body);
        }
        if (bodies.size() >= 2) {
            // Links the first and last body of the group, so an impulse at one end reaches the
            // other directly and not just along the chain.
            pvPulleyJointDef d;
            pvBody* a = bodies[0];
            pvBody* b = bodies.back();
            d.Initialize(a, b, a->GetWorldCenter() + pvVec2(0.0f, 4.0f), b->GetWorldCenter() + pvVec2(0.0f, 4.0f),
                         a->GetWorldCenter(), b->GetWorldCenter(), 1.5f);
            world->CreateJoint(&d);
        }
    }
}

}  // namespace

// The velocity iterations of an island of joints only go in waves; a world with a contact pass
// installed (any hook) takes the plain loop, iteration after iteration.
TEST(Differential, JointIslandsSolvedInWavesGiveThePlainLoopsResults) {
    // There are no contacts to solve here; installing the solver serves to make the reference
    // world take the plain loop.
    PlainContactSolver plain;
    pvStepHooks hooks;
    hooks.contactSolver = &plain;
    for (uint32 seed = 1; seed <= 12; ++seed) {
        SCOPED_TRACE(seed);
        pvWorld engine(pvVec2(0.0f, -10.0f));
        pvWorld reference(pvVec2(0.0f, -10.0f));
        BuildJointWorld(seed, &engine);
        BuildJointWorld(seed, &reference);
        // Six groups of at least three bodies, plus a pulley each, guarantee only 24 joints; this
        // makes sure the seed gave a larger world than that.
        ASSERT_GT(engine.GetJointCount(), 30);
        pvSetStepHooks(&reference, &hooks);
        for (int step = 0; step < 120; ++step) {
            // Warm starting off for a while gives the iterations other start values.
            engine.SetWarmStarting(step < 60 || step >= 80);
            // On for steps 0 to 59, off for 60 to 79, then on again. Both worlds must switch at
            // the same step.
            reference.SetWarmStarting(step < 60 || step >= 80);
            engine.Step(kHz60, 8, 3);
            reference.Step(kHz60, 8, 3);
            ASSERT_EQ(StateBits(engine), StateBits(reference)) << "after step " << step + 1;
            // A contact would give the islands more than joints to solve, and the comparison would
            // no longer be about the waves.
            ASSERT_EQ(engine.GetContactCount(), 0);
        }
    }
}
