/*
 * Solves small linear systems and inverts matrices through determinants. The determinant is
 * replaced by its reciprocal only when nonzero, so an exactly singular matrix scales the results
 * to zero instead of dividing by zero.
 */
#include "common/pvMath.h"

const pvVec2 pvVec2_zero(0.0f, 0.0f);

pvVec3 pvMat33::Solve33(const pvVec3& b) const {
    float32 det = pvDot(ex, pvCross(ey, ez));
    if (det != 0.0f) {
        det = 1.0f / det;
    }
    pvVec3 x;
    // Cramer's rule: b replaces one column at a time in the triple product.
    x.x = det * pvDot(b, pvCross(ey, ez));
    x.y = det * pvDot(ex, pvCross(b, ez));
    x.z = det * pvDot(ex, pvCross(ey, b));
    return x;
}

pvVec2 pvMat33::Solve22(const pvVec2& b) const {
    float32 a11 = ex.x, a12 = ey.x, a21 = ex.y, a22 = ey.y;
    float32 det = a11 * a22 - a12 * a21;
    if (det != 0.0f) {
        det = 1.0f / det;
    }
    pvVec2 x;
    x.x = det * (a22 * b.x - a12 * b.y);
    x.y = det * (a11 * b.y - a21 * b.x);
    return x;
}

void pvMat33::GetInverse22(pvMat33* M) const {
    // The entries are copied before any write, so M may be this matrix itself.
    float32 a = ex.x, b = ey.x, c = ex.y, d = ey.y;
    float32 det = a * d - b * c;
    if (det != 0.0f) {
        det = 1.0f / det;
    }
    M->ex.x = det * d;
    M->ey.x = -det * b;
    M->ex.z = 0.0f;
    M->ex.y = -det * c;
    M->ey.y = det * a;
    M->ey.z = 0.0f;
    M->ez.x = 0.0f;
    M->ez.y = 0.0f;
    M->ez.z = 0.0f;
}

void pvMat33::GetSymInverse33(pvMat33* M) const {
    float32 det = pvDot(ex, pvCross(ey, ez));
    if (det != 0.0f) {
        det = 1.0f / det;
    }
    // Only the diagonal and the entries above it are read here; the cofactors take the lower ones
    // as their mirror image.
    float32 a11 = ex.x, a12 = ey.x, a13 = ez.x;
    float32 a22 = ey.y, a23 = ez.y;
    float32 a33 = ez.z;

    M->ex.x = det * (a22 * a33 - a23 * a23);
    M->ex.y = det * (a13 * a23 - a12 * a33);
    M->ex.z = det * (a12 * a23 - a13 * a22);

    M->ey.x = M->ex.y;
    M->ey.y = det * (a11 * a33 - a13 * a13);
    M->ey.z = det * (a13 * a12 - a11 * a23);

    M->ez.x = M->ex.z;
    M->ez.y = M->ey.z;
    M->ez.z = det * (a11 * a22 - a12 * a12);
}
