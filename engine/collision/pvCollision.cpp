// World manifolds, point states, the segment clipper and the shape overlap test.
#include "collision/pvCollision.h"

#include "collision/pvClipSegment.h"
#include "collision/pvDistance.h"
#include "collision/shapes/pvShape.h"

// Rebuilds world-space contact data from manifolds kept in local frames, and compares or tests
// shapes' contacts with small stateless helpers. Initialize places the local points with the
// transforms and radii passed in, so a stored manifold can be evaluated again after the bodies
// move. Contact ids, not positions, tie the points of two manifolds together. The overlap test
// takes no manifold and rests on the distance query alone.
void pvWorldManifold::Initialize(const pvManifold* manifold, const pvTransform& xfA, float32 radiusA,
                                 const pvTransform& xfB, float32 radiusB) {
    // With no points, normal and points keep their previous contents, so callers must not read
    // them as results.
    if (manifold->pointCount == 0) {
        return;
    }

    switch (manifold->type) {
        case pvManifold::e_circles: {
            normal.Set(1.0f, 0.0f);
            pvVec2 pointA = pvMul(xfA, manifold->localPoint);
            pvVec2 pointB = pvMul(xfB, manifold->points[0].localPoint);
            // Coincident centres keep the fixed normal (1, 0).
            if (pvDistanceSquared(pointA, pointB) > pv_epsilon * pv_epsilon) {
                normal = pointB - pointA;
                normal.Normalize();
            }

            pvVec2 cA = pointA + radiusA * normal;
            pvVec2 cB = pointB - radiusB * normal;
            points[0] = 0.5f * (cA + cB);
        } break;

        case pvManifold::e_faceA: {
            normal = pvMul(xfA.q, manifold->localNormal);
            pvVec2 planePoint = pvMul(xfA, manifold->localPoint);

            for (int32 i = 0; i < manifold->pointCount; ++i) {
                pvVec2 clipPoint = pvMul(xfB, manifold->points[i].localPoint);
                // The dot product is the clip point's height above A's face. With both radii 0.01
                // and a height of 0.015, cA lies at 0.01, cB at 0.005 and the stored midpoint at
                // 0.0075.
                pvVec2 cA = clipPoint + (radiusA - pvDot(clipPoint - planePoint, normal)) * normal;
                pvVec2 cB = clipPoint - radiusB * normal;
                points[i] = 0.5f * (cA + cB);
            }
        } break;

        case pvManifold::e_faceB: {
            // Inside the loop this normal points out of B, as the offsets require, so it may be
            // negated only afterwards.
            normal = pvMul(xfB.q, manifold->localNormal);
            pvVec2 planePoint = pvMul(xfB, manifold->localPoint);

            for (int32 i = 0; i < manifold->pointCount; ++i) {
                pvVec2 clipPoint = pvMul(xfA, manifold->points[i].localPoint);
                pvVec2 cB = clipPoint + (radiusB - pvDot(clipPoint - planePoint, normal)) * normal;
                pvVec2 cA = clipPoint - radiusA * normal;
                points[i] = 0.5f * (cA + cB);
            }

            // The reference face is on B; the world normal always points from A to B.
            normal = -normal;
        } break;
    }
}

// Old keys {5, 7} against new keys {7, 9} give state1 = remove, persist and state2 = persist, add.
void pvGetPointStates(pvPointState state1[pv_maxManifoldPoints], pvPointState state2[pv_maxManifoldPoints],
                      const pvManifold* manifold1, const pvManifold* manifold2) {
    // The later loops stop at pointCount, so unused slots need their null state here.
    for (int32 i = 0; i < pv_maxManifoldPoints; ++i) {
        state1[i] = pv_nullState;
        state2[i] = pv_nullState;
    }

    for (int32 i = 0; i < manifold1->pointCount; ++i) {
        uint32 key = manifold1->points[i].id.key;
        state1[i] = pv_removeState;
        for (int32 j = 0; j < manifold2->pointCount; ++j) {
            if (manifold2->points[j].id.key == key) {
                state1[i] = pv_persistState;
                break;
            }
        }
    }

    for (int32 i = 0; i < manifold2->pointCount; ++i) {
        uint32 key = manifold2->points[i].id.key;
        state2[i] = pv_addState;
        for (int32 j = 0; j < manifold1->pointCount; ++j) {
            if (manifold1->points[j].id.key == key) {
                state2[i] = pv_persistState;
                break;
            }
        }
    }
}

int32 pvClipSegmentToLine(pvClipVertex vOut[2], const pvClipVertex vIn[2], const pvVec2& normal, float32 offset,
                          int32 vertexIndexA) {
    return pvClipSegmentToLineInline(vOut, vIn, normal, offset, vertexIndexA);
}

bool pvTestOverlap(const pvShape* shapeA, int32 indexA, const pvShape* shapeB, int32 indexB, const pvTransform& xfA,
                   const pvTransform& xfB) {
    pvDistanceInput input;
    input.proxyA.Set(shapeA, indexA);
    input.proxyB.Set(shapeB, indexB);
    input.transformA = xfA;
    input.transformB = xfB;
    input.useRadii = true;

    pvSimplexCache cache;
    cache.count = 0;

    pvDistanceOutput output;
    pvDistance(&output, &cache, input);

    // The distance already accounts for the radii; the small tolerance counts shapes that just
    // touch as overlapping despite rounding.
    return output.distance < 10.0f * pv_epsilon;
}
