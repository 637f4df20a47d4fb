/*
 * Pins down the numeric constants and the small vector, matrix, rotation, transform and sweep
 * types. Constants are compared bit for bit, while computed results are checked either against
 * hand-worked values or by undoing the operation and comparing with the input. Singular matrices
 * and very short vectors get their own cases, because they yield defined results instead of a
 * division by zero.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "pivex.h"

namespace {

// Copies the bytes with memcpy because reading a float through an integer pointer would break the
// aliasing rules. Comparing the integers demands an exact match, with no tolerance for a last-bit
// difference.
uint32 Bits(float32 f) {
    uint32 u;
    std::memcpy(&u, &f, sizeof u);
    return u;
}

}  // namespace

TEST(Settings, ConstantsHaveTheirSinglePrecisionBitPatterns) {
    struct Case {
        const char* name;
        float32 value;
        uint32 bits;
    } cases[] = {
        {"pi", pv_pi, 0x40490FDBu},
        {"angularSlop", pv_angularSlop, 0x3D0EFA36u},
        {"maxAngularCorrection", pv_maxAngularCorrection, 0x3E0EFA36u},
        {"maxRotation", pv_maxRotation, 0x3FC90FDBu},
        {"maxRotationSquared", pv_maxRotationSquared, 0x401DE9E7u},
        {"angularSleepToleranceSquared", pv_angularSleepTolerance * pv_angularSleepTolerance, 0x3A9FB511u},
        {"polygonRadius", pv_polygonRadius, Bits(0.01f)},
        {"maxTranslationSquared", pv_maxTranslationSquared, Bits(4.0f)},
        {"twoPi", 2.0f * pv_pi, Bits(6.2831855f)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Bits(c.value), c.bits);
    }
    EXPECT_EQ(pv_maxManifoldPoints, 2);
    EXPECT_EQ(pv_maxPolygonVertices, 8);
    EXPECT_EQ(pv_maxSubSteps, 8);
    EXPECT_EQ(pv_maxTOIContacts, 32);
    EXPECT_EQ(pv_linearSleepTolerance * pv_linearSleepTolerance, 0.01f * 0.01f);
    EXPECT_EQ(pv_maxFloat, 3.4028235e38f);
    EXPECT_EQ(pv_epsilon, 1.1920929e-7f);
}

TEST(Settings, VersionIs230AndZeroVectorIsZero) {
    EXPECT_EQ(pv_version.major, 2);
    EXPECT_EQ(pv_version.minor, 3);
    EXPECT_EQ(pv_version.revision, 0);
    EXPECT_EQ(pvVec2_zero.x, 0.0f);
    EXPECT_EQ(pvVec2_zero.y, 0.0f);
}

// The tiny vector's length, 1e-8, lies below pv_epsilon. Normalize then reports length 0 and
// leaves the components alone, so a caller can't take the vector for a unit one just because the
// call returned.
TEST(Vec2, NormalizeLeavesShortVectorsUnchanged) {
    struct Case {
        const char* name;
        pvVec2 in;
        float32 length;
        pvVec2 out;
    } cases[] = {
        {"zero", pvVec2(0.0f, 0.0f), 0.0f, pvVec2(0.0f, 0.0f)},
        {"tiny", pvVec2(1e-8f, 0.0f), 0.0f, pvVec2(1e-8f, 0.0f)},
        {"3-4-5", pvVec2(3.0f, 4.0f), 5.0f, pvVec2(0.6f, 0.8f)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pvVec2 v = c.in;
        EXPECT_FLOAT_EQ(v.Normalize(), c.length);
        EXPECT_FLOAT_EQ(v.x, c.out.x);
        EXPECT_FLOAT_EQ(v.y, c.out.y);
    }
}

TEST(Vec2, CrossProductsTurnByAQuarter) {
    pvVec2 v(2.0f, 3.0f);
    // With the scalar on the right the result is (s * y, -s * x), here (2 * 3, -2 * 2). Putting
    // the scalar on the left flips both signs, so the argument order decides which way the vector
    // turns.
    EXPECT_EQ(pvCross(v, 2.0f), pvVec2(6.0f, -4.0f));
    EXPECT_EQ(pvCross(2.0f, v), pvVec2(-6.0f, 4.0f));
    // Two vectors give a scalar: 2 * 1 - 3 * 1 = -1.
    EXPECT_EQ(pvCross(v, pvVec2(1.0f, 1.0f)), -1.0f);
    EXPECT_EQ(v(0), 2.0f);
    EXPECT_EQ(v(1), 3.0f);
    // The index operator must return a reference here, since the write has to reach v.y.
    v(1) = 7.0f;
    EXPECT_EQ(v.y, 7.0f);
    EXPECT_FLOAT_EQ(pvDistance(pvVec2(1.0f, 1.0f), pvVec2(4.0f, 5.0f)), 5.0f);
    EXPECT_EQ(pvClamp(5.0f, -1.0f, 2.0f), 2.0f);
    EXPECT_EQ(pvMin(pvVec2(1, 5), pvVec2(3, 2)), pvVec2(1, 2));
    EXPECT_EQ(pvAbs(pvVec2(-1, 2)), pvVec2(1, 2));
}

TEST(Mat22, SingularMatrixInvertsAndSolvesToZero) {
    // The determinant is 1 * 4 - 2 * 2 = 0. Both the inverse and the solution then come out as
    // exact zeros, not as infinities.
    pvMat22 singular(pvVec2(1.0f, 2.0f), pvVec2(2.0f, 4.0f));
    pvMat22 inv = singular.GetInverse();
    EXPECT_EQ(inv.ex, pvVec2(0.0f, 0.0f));
    EXPECT_EQ(inv.ey, pvVec2(0.0f, 0.0f));
    EXPECT_EQ(singular.Solve(pvVec2(1.0f, 1.0f)), pvVec2(0.0f, 0.0f));

    // The determinant is 4 * 3 - 2 * 1 = 10, so this system has one solution. It is checked by
    // multiplying back, and then against the route through the inverse.
    pvMat22 A(pvVec2(4.0f, 2.0f), pvVec2(1.0f, 3.0f));
    pvVec2 b(1.0f, 2.0f);
    pvVec2 x = A.Solve(b);
    pvVec2 back = pvMul(A, x);
    EXPECT_NEAR(back.x, b.x, 1e-6f);
    EXPECT_NEAR(back.y, b.y, 1e-6f);
    pvVec2 viaInverse = pvMul(A.GetInverse(), b);
    EXPECT_NEAR(viaInverse.x, x.x, 1e-6f);
    EXPECT_NEAR(viaInverse.y, x.y, 1e-6f);
}

TEST(Mat33, SolversFollowTheZeroDeterminantRule) {
    // Regular 3x3 whose upper-left 2x2 block is singular.
    pvMat33 A(pvVec3(1, 2, 0), pvVec3(2, 4, 0), pvVec3(0, 1, 1));
    // Solve22 looks at the upper-left block alone, whose determinant is 1 * 4 - 2 * 2 = 0, and so
    // returns zero.
    pvVec2 x2 = A.Solve22(pvVec2(1, 1));
    EXPECT_EQ(x2.x, 0.0f);
    EXPECT_EQ(x2.y, 0.0f);

    // The first two vectors are parallel, which makes the full determinant zero. All three
    // components must be zero, including z, which could have been solved on its own.
    pvMat33 singular(pvVec3(1, 0, 0), pvVec3(2, 0, 0), pvVec3(0, 0, 1));
    pvVec3 x3 = singular.Solve33(pvVec3(1, 2, 3));
    EXPECT_EQ(x3.x, 0.0f);
    EXPECT_EQ(x3.y, 0.0f);
    EXPECT_EQ(x3.z, 0.0f);

    pvMat33 B(pvVec3(3, 1, 0), pvVec3(1, 2, 1), pvVec3(0, 1, 4));
    pvVec3 b(1, 2, 3);
    pvVec3 x = B.Solve33(b);
    pvVec3 back = pvMul(B, x);
    EXPECT_NEAR(back.x, b.x, 1e-5f);
    EXPECT_NEAR(back.y, b.y, 1e-5f);
    EXPECT_NEAR(back.z, b.z, 1e-5f);
}

TEST(Mat33, SymmetricInverseOfDiagonalAndInverse22) {
    pvMat33 D(pvVec3(2, 0, 0), pvVec3(0, 4, 0), pvVec3(0, 0, 8));
    pvMat33 M;
    // The inverse of a diagonal matrix holds the reciprocals 1/2, 1/4 and 1/8, which floats
    // represent exactly, so exact comparison works.
    D.GetSymInverse33(&M);
    EXPECT_EQ(M.ex.x, 0.5f);
    EXPECT_EQ(M.ey.y, 0.25f);
    EXPECT_EQ(M.ez.z, 0.125f);
    EXPECT_EQ(M.ex.y, 0.0f);
    EXPECT_EQ(M.ez.x, 0.0f);

    // The nines lie outside the upper-left block and would distort the result if GetInverse22 read
    // them. M still holds the previous inverse with 0.125 in ez.z, so the zero checks below also
    // show that the unused entries are overwritten.
    pvMat33 B(pvVec3(4, 2, 9), pvVec3(1, 3, 9), pvVec3(9, 9, 9));
    B.GetInverse22(&M);
    pvVec2 x = pvMul22(M, pvVec2(1, 2));
    pvVec2 y = pvMat22(pvVec2(4, 2), pvVec2(1, 3)).Solve(pvVec2(1, 2));
    EXPECT_FLOAT_EQ(x.x, y.x);
    EXPECT_FLOAT_EQ(x.y, y.y);
    EXPECT_EQ(M.ex.z, 0.0f);
    EXPECT_EQ(M.ey.z, 0.0f);
    EXPECT_EQ(M.ez.x, 0.0f);
    EXPECT_EQ(M.ez.y, 0.0f);
    EXPECT_EQ(M.ez.z, 0.0f);
}

TEST(Rot, CompositionAndInverseRoundTrip) {
    pvRot q(0.7f), r(-1.9f);
    pvRot qr = pvMul(q, r);
    // The combined angle, -1.2, stays within half a turn, so it can be compared directly without
    // allowing for a wrap.
    EXPECT_NEAR(qr.GetAngle(), 0.7f - 1.9f, 1e-6f);
    // pvMulT applies the inverse of its first argument, so q cancels and r remains.
    pvRot back = pvMulT(q, qr);
    EXPECT_NEAR(back.GetAngle(), r.GetAngle(), 1e-6f);
    pvVec2 v(1.5f, -2.0f);
    pvVec2 w = pvMulT(q, pvMul(q, v));
    EXPECT_NEAR(w.x, v.x, 1e-6f);
    EXPECT_NEAR(w.y, v.y, 1e-6f);
    pvRot id;
    id.SetIdentity();
    EXPECT_EQ(pvMul(id, v), v);
    EXPECT_EQ(q.GetXAxis(), pvVec2(q.c, q.s));
    EXPECT_EQ(q.GetYAxis(), pvVec2(-q.s, q.c));
}

TEST(Transform, RelativeFrameMapsPointsLikeTheTwoFrames) {
    pvTransform A(pvVec2(1.0f, 2.0f), pvRot(0.3f));
    pvTransform B(pvVec2(-3.0f, 0.5f), pvRot(2.1f));
    // BinA is the inverse of A combined with B. Applying A afterwards must therefore give B again,
    // both for a mapped point and for the composed transform.
    pvTransform BinA = pvMulT(A, B);
    pvVec2 local(0.25f, -0.75f);
    pvVec2 world = pvMul(B, local);
    pvVec2 viaA = pvMul(A, pvMul(BinA, local));
    EXPECT_NEAR(viaA.x, world.x, 1e-5f);
    EXPECT_NEAR(viaA.y, world.y, 1e-5f);
    pvVec2 back = pvMulT(B, world);
    EXPECT_NEAR(back.x, local.x, 1e-5f);
    EXPECT_NEAR(back.y, local.y, 1e-5f);
    pvTransform AB = pvMul(A, BinA);
    EXPECT_NEAR(AB.p.x, B.p.x, 1e-5f);
    EXPECT_NEAR(AB.p.y, B.p.y, 1e-5f);
}

// One whole number of turns, chosen from a0, is taken off both angles. For 7.0 and 7.5 that is one
// turn, leaving 0.7168 and 1.2168; for -0.5 one turn is added. Only a0 is sure to land in the
// range, as a keeps its distance from a0 and may reach 2 pi or more.
TEST(Sweep, NormalizeKeepsTheOffsetAndLandsInZeroToTwoPi) {
    struct Case {
        float32 a0, a, expectA0, expectA;
    } cases[] = {
        {7.0f, 7.5f, 0.7168145f, 1.2168145f},
        {-0.5f, 0.0f, 5.7831855f, 6.2831855f},
        {1.0f, 2.0f, 1.0f, 2.0f},
    };
    for (const Case& c : cases) {
        pvSweep s{};
        s.a0 = c.a0;
        s.a = c.a;
        s.Normalize();
        EXPECT_NEAR(s.a0, c.expectA0, 2e-6f);
        EXPECT_NEAR(s.a, c.expectA, 2e-6f);
    }
}

TEST(Sweep, TransformEndsPlaceTheCentreAndAdvanceMovesTheStart) {
    pvSweep s;
    // The centre of mass is off the body origin, so GetTransform has to shift the position by the
    // rotated local centre. Mapping that centre back to the world shows whether it did.
    s.localCenter.Set(1.0f, 0.0f);
    s.c0.Set(0.0f, 0.0f);
    s.c.Set(4.0f, 2.0f);
    s.a0 = 0.0f;
    s.a = 1.0f;
    s.alpha0 = 0.0f;
    pvTransform xf;
    s.GetTransform(&xf, 0.0f);
    pvVec2 centre = pvMul(xf, s.localCenter);
    EXPECT_NEAR(centre.x, 0.0f, 1e-6f);
    EXPECT_NEAR(centre.y, 0.0f, 1e-6f);
    s.GetTransform(&xf, 1.0f);
    centre = pvMul(xf, s.localCenter);
    EXPECT_NEAR(centre.x, 4.0f, 1e-6f);
    EXPECT_NEAR(centre.y, 2.0f, 1e-6f);
    EXPECT_NEAR(xf.q.GetAngle(), 1.0f, 1e-6f);

    // Half of the way from (0, 0) to (4, 2) is (2, 1), and half of the turn is 0.5. The end pose
    // stays where it was.
    s.Advance(0.5f);
    EXPECT_EQ(s.alpha0, 0.5f);
    EXPECT_FLOAT_EQ(s.c0.x, 2.0f);
    EXPECT_FLOAT_EQ(s.c0.y, 1.0f);
    EXPECT_FLOAT_EQ(s.a0, 0.5f);
    // Advancing from 0.5 to 0.75 covers half of the remaining sweep.
    s.Advance(0.75f);
    // The step is (0.75 - 0.5) / (1 - 0.5) = 0.5 of what is left, so x goes from 2 to 2 + 0.5 * (4
    // - 2) = 3.
    EXPECT_FLOAT_EQ(s.c0.x, 3.0f);
    EXPECT_FLOAT_EQ(s.a0, 0.75f);
}
