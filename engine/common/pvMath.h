// Value types of the engine (vectors, matrices, rotations, transforms, sweeps)
// and their inline operations. Nothing here allocates or fails.
#ifndef PV_MATH_H
#define PV_MATH_H

#include <cmath>

#include "common/pvSettings.h"

/// True when x is neither NaN nor infinite.
inline bool pvIsValid(float32 x) {
    return std::isfinite(x);
}

/// Square root in single precision.
inline float32 pvSqrt(float32 x) {
    return std::sqrt(x);
}

/// Sine and cosine of angle (rad) in single precision, from one call of the C library's
/// combined routine in every build: an optimiser otherwise picks the combined routine or
/// two separate ones depending on the optimisation level, and a C library need not give
/// the same bits from both.
inline void pvSinCos(float32 angle, float32* s, float32* c) {
#if defined(__GLIBC__)
    ::sincosf(angle, s, c);
#else
    *s = std::sin(angle);
    *c = std::cos(angle);
#endif
}

/// Arc tangent of y / x in single precision, in (-pi, pi].
inline float32 pvAtan2(float32 y, float32 x) {
    return std::atan2(y, x);
}

/// A 2-D column vector or point.
struct pvVec2 {
    pvVec2() {}
    pvVec2(float32 xIn, float32 yIn) : x(xIn), y(yIn) {}

    /// Sets both components to zero.
    void SetZero() { x = 0.0f; y = 0.0f; }
    /// Sets both components.
    void Set(float32 x_, float32 y_) { x = x_; y = y_; }

    pvVec2 operator-() const { return pvVec2(-x, -y); }
    /// Component 0 is x, 1 is y.
    float32 operator()(int32 i) const { return (&x)[i]; }
    /// Component 0 is x, 1 is y.
    float32& operator()(int32 i) { return (&x)[i]; }

    void operator+=(const pvVec2& v) { x += v.x; y += v.y; }
    void operator-=(const pvVec2& v) { x -= v.x; y -= v.y; }
    void operator*=(float32 a) { x *= a; y *= a; }

    /// Euclidean length.
    float32 Length() const { return pvSqrt(x * x + y * y); }
    /// Squared length, cheaper than Length().
    float32 LengthSquared() const { return x * x + y * y; }

    /// Normalizes in place and returns the former length; a vector shorter than pv_epsilon is left unchanged and 0 is returned.
    float32 Normalize() {
        float32 length = Length();
        if (length < pv_epsilon) {
            return 0.0f;
        }
        float32 invLength = 1.0f / length;
        x *= invLength;
        y *= invLength;
        return length;
    }

    /// True when both components are finite.
    bool IsValid() const { return pvIsValid(x) && pvIsValid(y); }

    /// The vector turned counter-clockwise by a quarter turn: (-y, x).
    pvVec2 Skew() const { return pvVec2(-y, x); }

    float32 x, y;
};

/// Whether both coordinates are of magnitude at most bound (so neither is NaN nor infinite).
inline bool pvIsWithin(const pvVec2& v, float32 bound) {
    return std::fabs(v.x) <= bound && std::fabs(v.y) <= bound;
}

/// A 3-D column vector.
struct pvVec3 {
    pvVec3() {}
    pvVec3(float32 xIn, float32 yIn, float32 zIn) : x(xIn), y(yIn), z(zIn) {}

    void SetZero() { x = 0.0f; y = 0.0f; z = 0.0f; }
    void Set(float32 x_, float32 y_, float32 z_) { x = x_; y = y_; z = z_; }

    pvVec3 operator-() const { return pvVec3(-x, -y, -z); }
    void operator+=(const pvVec3& v) { x += v.x; y += v.y; z += v.z; }
    void operator-=(const pvVec3& v) { x -= v.x; y -= v.y; z -= v.z; }
    void operator*=(float32 s) { x *= s; y *= s; z *= s; }

    float32 x, y, z;
};

/// A 2x2 matrix stored as columns ex, ey (a11 = ex.x, a21 = ex.y, a12 = ey.x, a22 = ey.y).
struct pvMat22 {
    pvMat22() {}
    pvMat22(const pvVec2& c1, const pvVec2& c2) : ex(c1), ey(c2) {}
    pvMat22(float32 a11, float32 a12, float32 a21, float32 a22) : ex(a11, a21), ey(a12, a22) {}

    void Set(const pvVec2& c1, const pvVec2& c2) { ex = c1; ey = c2; }
    void SetIdentity() { ex.x = 1.0f; ey.x = 0.0f; ex.y = 0.0f; ey.y = 1.0f; }
    void SetZero() { ex.x = 0.0f; ey.x = 0.0f; ex.y = 0.0f; ey.y = 0.0f; }

    /// The inverse; a singular matrix (determinant exactly 0) gives the zero matrix.
    pvMat22 GetInverse() const {
        float32 a = ex.x, b = ey.x, c = ex.y, d = ey.y;
        pvMat22 B;
        float32 det = a * d - b * c;
        if (det != 0.0f) {
            det = 1.0f / det;
        }
        B.ex.x = det * d;
        B.ey.x = -det * b;
        B.ex.y = -det * c;
        B.ey.y = det * a;
        return B;
    }

    /// Solves A * x = b; a singular matrix gives (0, 0).
    pvVec2 Solve(const pvVec2& b) const {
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

    pvVec2 ex, ey;
};

/// A 3x3 matrix stored as columns ex, ey, ez.
struct pvMat33 {
    pvMat33() {}
    pvMat33(const pvVec3& c1, const pvVec3& c2, const pvVec3& c3) : ex(c1), ey(c2), ez(c3) {}

    void SetZero() { ex.SetZero(); ey.SetZero(); ez.SetZero(); }

    /// Solves A * x = b; a singular matrix gives (0, 0, 0).
    pvVec3 Solve33(const pvVec3& b) const;
    /// Solves with the upper-left 2x2 block only; a singular block gives (0, 0).
    pvVec2 Solve22(const pvVec2& b) const;
    /// Writes the inverse of the upper-left 2x2 block into M and zero into the third row and column.
    void GetInverse22(pvMat33* M) const;
    /// Writes the inverse of this matrix, taken as symmetric, into M; a singular matrix gives zeros.
    void GetSymInverse33(pvMat33* M) const;

    pvVec3 ex, ey, ez;
};

/// A rotation stored as the sine and cosine of its angle.
struct pvRot {
    pvRot() {}
    /// The rotation by angle (rad).
    explicit pvRot(float32 angle) { Set(angle); }

    /// Sets from an angle (rad); sine and cosine are evaluated together.
    void Set(float32 angle) { pvSinCos(angle, &s, &c); }
    void SetIdentity() { s = 0.0f; c = 1.0f; }
    /// The angle (rad) in (-pi, pi].
    float32 GetAngle() const { return pvAtan2(s, c); }
    /// The rotated x axis.
    pvVec2 GetXAxis() const { return pvVec2(c, s); }
    /// The rotated y axis.
    pvVec2 GetYAxis() const { return pvVec2(-s, c); }

    float32 s, c;
};

/// A rigid frame: position p, then rotation q. Maps local points to world points.
struct pvTransform {
    pvTransform() {}
    pvTransform(const pvVec2& position, const pvRot& rotation) : p(position), q(rotation) {}

    void SetIdentity() { p.SetZero(); q.SetIdentity(); }
    void Set(const pvVec2& position, float32 angle) { p = position; q.Set(angle); }

    pvVec2 p;
    pvRot q;
};

/// Motion of a body's centre of mass over one step; c0/a0 hold at fraction alpha0, c/a at the step's end.
struct pvSweep {
    /// The body transform at time fraction beta in [0, 1] (from the start to the end of the sweep).
    void GetTransform(pvTransform* xf, float32 beta) const;
    /// Moves the start of the sweep forward to fraction alpha; requires alpha0 < 1.
    void Advance(float32 alpha);
    /// Shifts both angles by a multiple of 2 pi so that a0 lies in [0, 2 pi).
    void Normalize();

    pvVec2 localCenter;  ///< centre of mass in body coordinates
    pvVec2 c0, c;        ///< world centre at alpha0 and at the end
    float32 a0, a;       ///< world angle at alpha0 and at the end
    float32 alpha0;      ///< fraction of the step at which c0 and a0 hold
};

/// The vector (0, 0).
extern const pvVec2 pvVec2_zero;

// [SECTION] Vector operations

inline float32 pvDot(const pvVec2& a, const pvVec2& b) { return a.x * b.x + a.y * b.y; }
/// The scalar a.x * b.y - a.y * b.x.
inline float32 pvCross(const pvVec2& a, const pvVec2& b) { return a.x * b.y - a.y * b.x; }
/// (s * a.y, -s * a.x): a turned clockwise by a quarter turn and scaled.
inline pvVec2 pvCross(const pvVec2& a, float32 s) { return pvVec2(s * a.y, -s * a.x); }
/// (-s * a.y, s * a.x): a turned counter-clockwise by a quarter turn and scaled.
inline pvVec2 pvCross(float32 s, const pvVec2& a) { return pvVec2(-s * a.y, s * a.x); }

inline pvVec2 operator+(const pvVec2& a, const pvVec2& b) { return pvVec2(a.x + b.x, a.y + b.y); }
inline pvVec2 operator-(const pvVec2& a, const pvVec2& b) { return pvVec2(a.x - b.x, a.y - b.y); }
inline pvVec2 operator*(float32 s, const pvVec2& a) { return pvVec2(s * a.x, s * a.y); }
inline bool operator==(const pvVec2& a, const pvVec2& b) { return a.x == b.x && a.y == b.y; }
inline bool operator!=(const pvVec2& a, const pvVec2& b) { return a.x != b.x || a.y != b.y; }

inline float32 pvDistance(const pvVec2& a, const pvVec2& b) {
    pvVec2 c = a - b;
    return c.Length();
}
inline float32 pvDistanceSquared(const pvVec2& a, const pvVec2& b) {
    pvVec2 c = a - b;
    return pvDot(c, c);
}

inline pvVec3 operator*(float32 s, const pvVec3& a) { return pvVec3(s * a.x, s * a.y, s * a.z); }
inline pvVec3 operator+(const pvVec3& a, const pvVec3& b) { return pvVec3(a.x + b.x, a.y + b.y, a.z + b.z); }
inline pvVec3 operator-(const pvVec3& a, const pvVec3& b) { return pvVec3(a.x - b.x, a.y - b.y, a.z - b.z); }
inline float32 pvDot(const pvVec3& a, const pvVec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline pvVec3 pvCross(const pvVec3& a, const pvVec3& b) {
    return pvVec3(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

// [SECTION] Matrix operations

/// A * v.
inline pvVec2 pvMul(const pvMat22& A, const pvVec2& v) {
    return pvVec2(A.ex.x * v.x + A.ey.x * v.y, A.ex.y * v.x + A.ey.y * v.y);
}
/// transpose(A) * v.
inline pvVec2 pvMulT(const pvMat22& A, const pvVec2& v) {
    return pvVec2(pvDot(v, A.ex), pvDot(v, A.ey));
}
inline pvMat22 operator+(const pvMat22& A, const pvMat22& B) { return pvMat22(A.ex + B.ex, A.ey + B.ey); }
/// A * B.
inline pvMat22 pvMul(const pvMat22& A, const pvMat22& B) { return pvMat22(pvMul(A, B.ex), pvMul(A, B.ey)); }
/// transpose(A) * B.
inline pvMat22 pvMulT(const pvMat22& A, const pvMat22& B) {
    pvVec2 c1(pvDot(A.ex, B.ex), pvDot(A.ey, B.ex));
    pvVec2 c2(pvDot(A.ex, B.ey), pvDot(A.ey, B.ey));
    return pvMat22(c1, c2);
}
/// A * v (3-D).
inline pvVec3 pvMul(const pvMat33& A, const pvVec3& v) { return v.x * A.ex + v.y * A.ey + v.z * A.ez; }
/// The upper-left 2x2 block of A times v.
inline pvVec2 pvMul22(const pvMat33& A, const pvVec2& v) {
    return pvVec2(A.ex.x * v.x + A.ey.x * v.y, A.ex.y * v.x + A.ey.y * v.y);
}

// [SECTION] Rotation and transform operations

/// q * r: rotate by r, then by q.
inline pvRot pvMul(const pvRot& q, const pvRot& r) {
    pvRot qr;
    qr.s = q.s * r.c + q.c * r.s;
    qr.c = q.c * r.c - q.s * r.s;
    return qr;
}
/// transpose(q) * r: the rotation r relative to q.
inline pvRot pvMulT(const pvRot& q, const pvRot& r) {
    pvRot qr;
    qr.s = q.c * r.s - q.s * r.c;
    qr.c = q.c * r.c + q.s * r.s;
    return qr;
}
/// Rotates v by q.
inline pvVec2 pvMul(const pvRot& q, const pvVec2& v) {
    return pvVec2(q.c * v.x - q.s * v.y, q.s * v.x + q.c * v.y);
}
/// Rotates v by the inverse of q.
inline pvVec2 pvMulT(const pvRot& q, const pvVec2& v) {
    return pvVec2(q.c * v.x + q.s * v.y, -q.s * v.x + q.c * v.y);
}
/// Local point to world point: q * v + p.
inline pvVec2 pvMul(const pvTransform& T, const pvVec2& v) {
    float32 x = (T.q.c * v.x - T.q.s * v.y) + T.p.x;
    float32 y = (T.q.s * v.x + T.q.c * v.y) + T.p.y;
    return pvVec2(x, y);
}
/// World point to local point: transpose(q) * (v - p).
inline pvVec2 pvMulT(const pvTransform& T, const pvVec2& v) {
    float32 px = v.x - T.p.x;
    float32 py = v.y - T.p.y;
    float32 x = (T.q.c * px + T.q.s * py);
    float32 y = (-T.q.s * px + T.q.c * py);
    return pvVec2(x, y);
}
/// A * B: the frame B expressed in A's parent.
inline pvTransform pvMul(const pvTransform& A, const pvTransform& B) {
    pvTransform C;
    C.q = pvMul(A.q, B.q);
    C.p = pvMul(A.q, B.p) + A.p;
    return C;
}
/// transpose(A) * B: the frame B expressed in A's frame.
inline pvTransform pvMulT(const pvTransform& A, const pvTransform& B) {
    pvTransform C;
    C.q = pvMulT(A.q, B.q);
    C.p = pvMulT(A.q, B.p - A.p);
    return C;
}

// [SECTION] Small helpers

template <typename T>
inline T pvAbs(T a) {
    return a > T(0) ? a : -a;
}
inline pvVec2 pvAbs(const pvVec2& a) { return pvVec2(pvAbs(a.x), pvAbs(a.y)); }
inline pvMat22 pvAbs(const pvMat22& A) { return pvMat22(pvAbs(A.ex), pvAbs(A.ey)); }

template <typename T>
inline T pvMin(T a, T b) {
    return a < b ? a : b;
}
inline pvVec2 pvMin(const pvVec2& a, const pvVec2& b) { return pvVec2(pvMin(a.x, b.x), pvMin(a.y, b.y)); }

template <typename T>
inline T pvMax(T a, T b) {
    return a > b ? a : b;
}
inline pvVec2 pvMax(const pvVec2& a, const pvVec2& b) { return pvVec2(pvMax(a.x, b.x), pvMax(a.y, b.y)); }

/// max(low, min(a, high)).
template <typename T>
inline T pvClamp(T a, T low, T high) {
    return pvMax(low, pvMin(a, high));
}
inline pvVec2 pvClamp(const pvVec2& a, const pvVec2& low, const pvVec2& high) {
    return pvMax(low, pvMin(a, high));
}

template <typename T>
inline void pvSwap(T& a, T& b) {
    T tmp = a;
    a = b;
    b = tmp;
}

/// The smallest power of two not below x (for x > 0 that fits in 32 bits).
inline uint32 pvNextPowerOfTwo(uint32 x) {
    x |= (x >> 1);
    x |= (x >> 2);
    x |= (x >> 4);
    x |= (x >> 8);
    x |= (x >> 16);
    return x + 1;
}

inline bool pvIsPowerOfTwo(uint32 x) { return x > 0 && (x & (x - 1)) == 0; }

// [SECTION] Sweep

inline void pvSweep::GetTransform(pvTransform* xf, float32 beta) const {
    xf->p = (1.0f - beta) * c0 + beta * c;
    float32 angle = (1.0f - beta) * a0 + beta * a;
    xf->q.Set(angle);
    xf->p -= pvMul(xf->q, localCenter);
}

inline void pvSweep::Advance(float32 alpha) {
    pvAssert(alpha0 < 1.0f);
    float32 beta = (alpha - alpha0) / (1.0f - alpha0);
    c0 = beta * c + (1.0f - beta) * c0;
    a0 = (1.0f - beta) * a0 + beta * a;
    alpha0 = alpha;
}

inline void pvSweep::Normalize() {
    float32 twoPi = 2.0f * pv_pi;
    float32 d = twoPi * std::floor(a0 / twoPi);
    a0 -= d;
    a -= d;
}

#endif
