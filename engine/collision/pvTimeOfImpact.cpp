// Time of impact by conservative advancement: GJK gives the closest features at
// t1, a separation function along a fixed axis is built from them, and its
// deepest point at t2 is pushed back with a bisection/secant root finder until
// the separation equals the target; then t1 advances and a new axis is taken.
#include "collision/pvTimeOfImpact.h"

#include "collision/pvDistance.h"

// Statistics that build up over all calls; the algorithm makes no decision from them. A root step
// that converges leaves its loop before the increment, so a search that succeeds on its first
// bisection counts as 0 steps.
int32 pv_toiCalls = 0;
int32 pv_toiIters = 0;
int32 pv_toiMaxIters = 0;
int32 pv_toiRootIters = 0;
int32 pv_toiMaxRootIters = 0;

namespace {

// The separation of the two shapes along one axis as a function of time.
struct pvSeparationFunction {
    // The type also fixes the frame of m_axis: world space for e_points, the local frame of A for
    // e_faceA and of B for e_faceB.
    enum Type {
        e_points = 0,
        e_faceA = 1,
        e_faceB = 2
    };

    void Initialize(const pvSimplexCache* cache, const pvDistanceProxy* proxyA, const pvSweep& sweepA,
                    const pvDistanceProxy* proxyB, const pvSweep& sweepB, float32 t1) {
        m_proxyA = proxyA;
        m_proxyB = proxyB;
        int32 count = cache->count;

        m_sweepA = sweepA;
        m_sweepB = sweepB;

        pvTransform xfA, xfB;
        m_sweepA.GetTransform(&xfA, t1);
        m_sweepB.GetTransform(&xfB, t1);

        if (count == 1) {
            m_type = e_points;
            pvVec2 localPointA = m_proxyA->GetVertex(cache->indexA[0]);
            pvVec2 localPointB = m_proxyB->GetVertex(cache->indexB[0]);
            pvVec2 pointA = pvMul(xfA, localPointA);
            pvVec2 pointB = pvMul(xfB, localPointB);
            m_axis = pointB - pointA;
            m_axis.Normalize();
            m_localPoint.SetZero();
            return;
        }

        if (cache->indexA[0] == cache->indexA[1]) {
            // Two points on B and one on A: B's face is the axis.
            m_type = e_faceB;
            pvVec2 localPointB1 = proxyB->GetVertex(cache->indexB[0]);
            pvVec2 localPointB2 = proxyB->GetVertex(cache->indexB[1]);

            m_axis = pvCross(localPointB2 - localPointB1, 1.0f);
            m_axis.Normalize();
            pvVec2 normal = pvMul(xfB.q, m_axis);

            m_localPoint = 0.5f * (localPointB1 + localPointB2);
            pvVec2 pointB = pvMul(xfB, m_localPoint);

            pvVec2 localPointA = proxyA->GetVertex(cache->indexA[0]);
            pvVec2 pointA = pvMul(xfA, localPointA);

            float32 s = pvDot(pointA - pointB, normal);
            if (s < 0.0f) {
                m_axis = -m_axis;
            }
            return;
        }

        // Two points on A and one or two on B: A's face is the axis.
        m_type = e_faceA;
        pvVec2 localPointA1 = m_proxyA->GetVertex(cache->indexA[0]);
        pvVec2 localPointA2 = m_proxyA->GetVertex(cache->indexA[1]);

        m_axis = pvCross(localPointA2 - localPointA1, 1.0f);
        m_axis.Normalize();
        pvVec2 normal = pvMul(xfA.q, m_axis);

        m_localPoint = 0.5f * (localPointA1 + localPointA2);
        pvVec2 pointA = pvMul(xfA, m_localPoint);

        pvVec2 localPointB = m_proxyB->GetVertex(cache->indexB[0]);
        pvVec2 pointB = pvMul(xfB, localPointB);

        float32 s = pvDot(pointB - pointA, normal);
        if (s < 0.0f) {
            m_axis = -m_axis;
        }
    }

    // The deepest points along the axis at time t and their separation.
    float32 FindMinSeparation(int32* indexA, int32* indexB, float32 t) const {
        // Searches all vertices anew at time t, so the deepest pair may differ from the one the
        // axis was built from. In the face cases the side owning the face gets index -1, because
        // its point is m_localPoint and not a vertex.
        pvTransform xfA, xfB;
        m_sweepA.GetTransform(&xfA, t);
        m_sweepB.GetTransform(&xfB, t);

        switch (m_type) {
            case e_points: {
                // Vertices are stored in local space, so the axis is rotated back into each frame
                // instead of transforming every vertex. A is searched along the axis and B against
                // it.
                pvVec2 axisA = pvMulT(xfA.q, m_axis);
                pvVec2 axisB = pvMulT(xfB.q, -m_axis);

                *indexA = m_proxyA->GetSupport(axisA);
                *indexB = m_proxyB->GetSupport(axisB);

                pvVec2 pointA = pvMul(xfA, m_proxyA->GetVertex(*indexA));
                pvVec2 pointB = pvMul(xfB, m_proxyB->GetVertex(*indexB));
                return pvDot(pointB - pointA, m_axis);
            }

            case e_faceA: {
                // The face normal turns with A, so the same local axis gives a different world
                // normal at each t.
                pvVec2 normal = pvMul(xfA.q, m_axis);
                pvVec2 pointA = pvMul(xfA, m_localPoint);

                pvVec2 axisB = pvMulT(xfB.q, -normal);

                *indexA = -1;
                *indexB = m_proxyB->GetSupport(axisB);

                pvVec2 pointB = pvMul(xfB, m_proxyB->GetVertex(*indexB));
                return pvDot(pointB - pointA, normal);
            }

            case e_faceB: {
                pvVec2 normal = pvMul(xfB.q, m_axis);
                pvVec2 pointB = pvMul(xfB, m_localPoint);

                pvVec2 axisA = pvMulT(xfA.q, -normal);

                *indexB = -1;
                *indexA = m_proxyA->GetSupport(axisA);

                pvVec2 pointA = pvMul(xfA, m_proxyA->GetVertex(*indexA));
                return pvDot(pointA - pointB, normal);
            }

            default:
                pvAssert(false);
                *indexA = -1;
                *indexB = -1;
                return 0.0f;
        }
    }

    // The separation of the given points along the axis at time t.
    float32 Evaluate(int32 indexA, int32 indexB, float32 t) const {
        // Unlike FindMinSeparation, this keeps the given vertices, so the root finder follows one
        // pair as t varies. An index of -1 is never read, as each face case uses only the other
        // shape's index.
        pvTransform xfA, xfB;
        m_sweepA.GetTransform(&xfA, t);
        m_sweepB.GetTransform(&xfB, t);

        switch (m_type) {
            case e_points: {
                pvVec2 pointA = pvMul(xfA, m_proxyA->GetVertex(indexA));
                pvVec2 pointB = pvMul(xfB, m_proxyB->GetVertex(indexB));
                return pvDot(pointB - pointA, m_axis);
            }

            case e_faceA: {
                pvVec2 normal = pvMul(xfA.q, m_axis);
                pvVec2 pointA = pvMul(xfA, m_localPoint);
                pvVec2 pointB = pvMul(xfB, m_proxyB->GetVertex(indexB));
                return pvDot(pointB - pointA, normal);
            }

            case e_faceB: {
                pvVec2 normal = pvMul(xfB.q, m_axis);
                pvVec2 pointB = pvMul(xfB, m_localPoint);
                pvVec2 pointA = pvMul(xfA, m_proxyA->GetVertex(indexA));
                return pvDot(pointA - pointB, normal);
            }

            default:
                pvAssert(false);
                return 0.0f;
        }
    }

    // Not owned: both proxies must outlive this object, whereas the sweeps are copies.
    const pvDistanceProxy* m_proxyA;
    const pvDistanceProxy* m_proxyB;
    pvSweep m_sweepA, m_sweepB;
    Type m_type;
    pvVec2 m_localPoint;
    pvVec2 m_axis;
};

}  // namespace

void pvTimeOfImpact(pvTOIOutput* output, const pvTOIInput& input) {
    ++pv_toiCalls;

    output->state = pvTOIOutput::e_unknown;
    output->t = input.tMax;

    const pvDistanceProxy* proxyA = &input.proxyA;
    const pvDistanceProxy* proxyB = &input.proxyB;

    pvSweep sweepA = input.sweepA;
    pvSweep sweepB = input.sweepB;

    // Large rotations would spoil the interpolation's precision.
    sweepA.Normalize();
    sweepB.Normalize();

    float32 tMax = input.tMax;

    float32 totalRadius = proxyA->m_radius + proxyB->m_radius;
    float32 target = pvMax(pv_linearSlop, totalRadius - 3.0f * pv_linearSlop);
    float32 tolerance = 0.25f * pv_linearSlop;

    // Numbers that are not finite give no time to work towards: a NaN radius, a sweep that is
    // not finite or a time limit that is not.
    if (!(target > tolerance) || !pvIsValid(totalRadius) || !pvIsValid(tMax) || !sweepA.c0.IsValid() ||
        !sweepA.c.IsValid() || !pvIsValid(sweepA.a0) || !pvIsValid(sweepA.a) || !sweepB.c0.IsValid() ||
        !sweepB.c.IsValid() || !pvIsValid(sweepB.a0) || !pvIsValid(sweepB.a)) {
        output->state = pvTOIOutput::e_failed;
        output->t = 0.0f;
        return;
    }

    float32 t1 = 0.0f;
    const int32 k_maxIterations = 20;
    int32 iter = 0;

    // One cache serves every distance call of this query.
    pvSimplexCache cache;
    cache.count = 0;
    pvDistanceInput distanceInput;
    distanceInput.proxyA = input.proxyA;
    distanceInput.proxyB = input.proxyB;
    distanceInput.useRadii = false;

    for (;;) {
        pvTransform xfA, xfB;
        sweepA.GetTransform(&xfA, t1);
        sweepB.GetTransform(&xfB, t1);

        distanceInput.transformA = xfA;
        distanceInput.transformB = xfB;
        pvDistanceOutput distanceOutput;
        pvDistance(&distanceOutput, &cache, distanceInput);

        // Coordinates near the largest float overflow the distance; nothing safe lies beyond t1.
        if (!pvIsValid(distanceOutput.distance)) {
            output->state = pvTOIOutput::e_failed;
            output->t = t1;
            break;
        }

        if (distanceOutput.distance <= 0.0f) {
            output->state = pvTOIOutput::e_overlapped;
            output->t = 0.0f;
            break;
        }

        if (distanceOutput.distance < target + tolerance) {
            output->state = pvTOIOutput::e_touching;
            output->t = t1;
            break;
        }

        // A separating axis needs one or two points on each side (three mean overlap, which
        // the distance has reported above unless rounding hid it).
        if (cache.count < 1 || cache.count > 2) {
            output->state = pvTOIOutput::e_failed;
            output->t = t1;
            break;
        }

        pvSeparationFunction fcn;
        fcn.Initialize(&cache, proxyA, sweepA, proxyB, sweepB, t1);

        // Resolve the deepest point along the axis; each round may find another
        // deepest vertex, at most one round per polygon vertex.
        bool done = false;
        float32 t2 = tMax;
        int32 pushBackIter = 0;
        for (;;) {
            int32 indexA, indexB;
            float32 s2 = fcn.FindMinSeparation(&indexA, &indexB, t2);

            if (s2 > target + tolerance) {
                output->state = pvTOIOutput::e_separated;
                output->t = tMax;
                done = true;
                break;
            }

            if (s2 > target - tolerance) {
                t1 = t2;
                break;
            }

            float32 s1 = fcn.Evaluate(indexA, indexB, t1);

            if (s1 < target - tolerance) {
                output->state = pvTOIOutput::e_failed;
                output->t = t1;
                done = true;
                break;
            }

            if (s1 <= target + tolerance) {
                output->state = pvTOIOutput::e_touching;
                output->t = t1;
                done = true;
                break;
            }

            // s1 > target > s2 here, so the bracket [a1, a2] holds a root.
            int32 rootIterCount = 0;
            float32 a1 = t1, a2 = t2;
            for (;;) {
                // Alternating bisection and secant steps, starting with bisection,
                // keeps the secant rule's speed without its stalls.
                float32 t;
                if (rootIterCount & 1) {
                    t = a1 + (target - s1) * (a2 - a1) / (s2 - s1);
                } else {
                    t = 0.5f * (a1 + a2);
                }

                float32 s = fcn.Evaluate(indexA, indexB, t);

                if (pvAbs(s - target) < tolerance) {
                    t2 = t;
                    break;
                }

                if (s > target) {
                    a1 = t;
                    s1 = s;
                } else {
                    a2 = t;
                    s2 = s;
                }

                ++rootIterCount;
                ++pv_toiRootIters;

                if (rootIterCount == 50) {
                    break;
                }
            }

            pv_toiMaxRootIters = pvMax(pv_toiMaxRootIters, rootIterCount);

            ++pushBackIter;
            if (pushBackIter == pv_maxPolygonVertices) {
                break;
            }
        }

        ++iter;
        ++pv_toiIters;

        if (done) {
            break;
        }

        if (iter == k_maxIterations) {
            output->state = pvTOIOutput::e_failed;
            output->t = t1;
            break;
        }
    }

    pv_toiMaxIters = pvMax(pv_toiMaxIters, iter);
}
