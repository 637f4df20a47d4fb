// The coloured solver's contact and joint kernels on four SSE2 lanes. Every operation is the
// lane-wise IEEE operation of the scalar path: MINPS and MAXPS return their second
// operand unless the first is smaller (larger), which is Min and Max exactly, and the
// selections are bitwise.
#include "dynamics/contacts/pvContactLanes.h"
#include "dynamics/contacts/pvJointLanes.h"

#if defined(__SSE2__) || defined(_M_X64)
namespace {

// Supplies the four-float vector type from which the shared kernel templates build this path's two
// tables. Comparisons and LoadMask produce masks whose lanes are all ones or all zeros, And and Or
// combine them, and Select uses them to merge two results without branching. Velocities enter
// through Gather and leave through Scatter, with the arithmetic between them done on whole
// registers.
struct pvSse2Mask {
    __m128 m;
};

struct pvSse2Lane {
    static constexpr int32 width = 4;
    typedef pvSse2Mask Mask;

    __m128 v;

    // Needs a 16-byte aligned address, as do Store and LoadMask; a wide kernel may therefore start
    // only at lane 0 or 4 of an aligned array.
    static pvSse2Lane Load(const float32* p) { return {_mm_load_ps(p)}; }
    static void Store(float32* p, pvSse2Lane a) { _mm_store_ps(p, a.v); }
    static pvSse2Lane Zero() { return {_mm_setzero_ps()}; }

    friend pvSse2Lane operator+(pvSse2Lane a, pvSse2Lane b) { return {_mm_add_ps(a.v, b.v)}; }
    friend pvSse2Lane operator-(pvSse2Lane a, pvSse2Lane b) { return {_mm_sub_ps(a.v, b.v)}; }
    friend pvSse2Lane operator*(pvSse2Lane a, pvSse2Lane b) { return {_mm_mul_ps(a.v, b.v)}; }
    friend pvSse2Lane operator/(pvSse2Lane a, pvSse2Lane b) { return {_mm_div_ps(a.v, b.v)}; }
    // Toggles only the sign bit, so +0 becomes -0 as in the scalar negation; subtracting from zero
    // would not.
    friend pvSse2Lane operator-(pvSse2Lane a) { return {_mm_xor_ps(a.v, _mm_set1_ps(-0.0f))}; }
    static pvSse2Lane Sqrt(pvSse2Lane a) { return {_mm_sqrt_ps(a.v)}; }
    static pvSse2Lane Set(float32 x) { return {_mm_set1_ps(x)}; }

    static pvSse2Lane Min(pvSse2Lane a, pvSse2Lane b) { return {_mm_min_ps(a.v, b.v)}; }
    static pvSse2Lane Max(pvSse2Lane a, pvSse2Lane b) { return {_mm_max_ps(a.v, b.v)}; }
    static Mask GreaterEqual(pvSse2Lane a, pvSse2Lane b) { return {_mm_cmpge_ps(a.v, b.v)}; }
    static Mask Greater(pvSse2Lane a, pvSse2Lane b) { return {_mm_cmpgt_ps(a.v, b.v)}; }
    static Mask Less(pvSse2Lane a, pvSse2Lane b) { return {_mm_cmplt_ps(a.v, b.v)}; }
    // Reinterprets the integers' bits without converting them, so each must be 0 or -1. A value of
    // 1 would set one bit and make Select mix bits of both operands.
    static Mask LoadMask(const int32* p) {
        return {_mm_castsi128_ps(_mm_load_si128(reinterpret_cast<const __m128i*>(p)))};
    }
    static Mask And(Mask a, Mask b) { return {_mm_and_ps(a.m, b.m)}; }
    static Mask Or(Mask a, Mask b) { return {_mm_or_ps(a.m, b.m)}; }
    static pvSse2Lane Select(Mask m, pvSse2Lane a, pvSse2Lane b) {
        // Where the mask is all ones the first term keeps a and the second is zero; where it is
        // zero the roles swap, so the OR joins them without overlap.
        return {_mm_or_ps(_mm_and_ps(m.m, a.v), _mm_andnot_ps(m.m, b.v))};
    }

    static void Gather(const float32* velocities, const int32* index, pvSse2Lane* x, pvSse2Lane* y,
                       pvSse2Lane* w) {
        // The helper fills the three registers in place; the AVX2 path calls it twice for its
        // eight lanes.
        pvGatherFour(velocities, index, &x->v, &y->v, &w->v);
    }

    static void Scatter(float32* velocities, const int32* store, pvSse2Lane x, pvSse2Lane y, pvSse2Lane w) {
        pvScatterFour(velocities, store, x.v, y.v, w.v);
    }
};

const pvLaneKernels k_sse2Kernels = LaneKernels<pvSse2Lane>();
const pvJointLaneKernels k_sse2JointKernels = JointLaneKernels<pvSse2Lane>();

}  // namespace

// Taking the address exposes the otherwise file-local tables.
const pvLaneKernels* const pv_sse2LaneKernels = &k_sse2Kernels;
const pvJointLaneKernels* const pv_sse2JointKernels = &k_sse2JointKernels;

#else

// Without SSE2 the same names still exist but are null, so code that picks a path must test them
// before use.
const pvLaneKernels* const pv_sse2LaneKernels = nullptr;
const pvJointLaneKernels* const pv_sse2JointKernels = nullptr;

#endif
