// The coloured solver's contact and joint kernels on eight AVX lanes. This file alone is compiled
// with AVX2 enabled (and without FMA, so that no multiply and add is fused); the solver
// calls it only when the processor has AVX2. As in the SSE2 path, every operation is the
// lane-wise IEEE operation of the scalar path.
#include "dynamics/contacts/pvContactLanes.h"
#include "dynamics/contacts/pvJointLanes.h"

#if defined(__AVX2__)
#include <immintrin.h>

namespace {

struct pvAvx2Mask {
    __m256 m;
};

inline __m256 Join(__m128 low, __m128 high) {
    return _mm256_insertf128_ps(_mm256_castps128_ps256(low), high, 1);
}

struct pvAvx2Lane {
    static constexpr int32 width = 8;
    typedef pvAvx2Mask Mask;

    __m256 v;

    static pvAvx2Lane Load(const float32* p) { return {_mm256_load_ps(p)}; }
    static void Store(float32* p, pvAvx2Lane a) { _mm256_store_ps(p, a.v); }
    static pvAvx2Lane Zero() { return {_mm256_setzero_ps()}; }

    friend pvAvx2Lane operator+(pvAvx2Lane a, pvAvx2Lane b) { return {_mm256_add_ps(a.v, b.v)}; }
    friend pvAvx2Lane operator-(pvAvx2Lane a, pvAvx2Lane b) { return {_mm256_sub_ps(a.v, b.v)}; }
    friend pvAvx2Lane operator*(pvAvx2Lane a, pvAvx2Lane b) { return {_mm256_mul_ps(a.v, b.v)}; }
    friend pvAvx2Lane operator/(pvAvx2Lane a, pvAvx2Lane b) { return {_mm256_div_ps(a.v, b.v)}; }
    friend pvAvx2Lane operator-(pvAvx2Lane a) { return {_mm256_xor_ps(a.v, _mm256_set1_ps(-0.0f))}; }
    static pvAvx2Lane Sqrt(pvAvx2Lane a) { return {_mm256_sqrt_ps(a.v)}; }
    static pvAvx2Lane Set(float32 x) { return {_mm256_set1_ps(x)}; }

    static pvAvx2Lane Min(pvAvx2Lane a, pvAvx2Lane b) { return {_mm256_min_ps(a.v, b.v)}; }
    static pvAvx2Lane Max(pvAvx2Lane a, pvAvx2Lane b) { return {_mm256_max_ps(a.v, b.v)}; }
    // Ordered and quiet: false when either side is NaN, like the scalar a >= b.
    static Mask GreaterEqual(pvAvx2Lane a, pvAvx2Lane b) { return {_mm256_cmp_ps(a.v, b.v, _CMP_GE_OQ)}; }
    static Mask Greater(pvAvx2Lane a, pvAvx2Lane b) { return {_mm256_cmp_ps(a.v, b.v, _CMP_GT_OQ)}; }
    static Mask Less(pvAvx2Lane a, pvAvx2Lane b) { return {_mm256_cmp_ps(a.v, b.v, _CMP_LT_OQ)}; }
    static Mask LoadMask(const int32* p) {
        return {_mm256_castsi256_ps(_mm256_load_si256(reinterpret_cast<const __m256i*>(p)))};
    }
    static Mask And(Mask a, Mask b) { return {_mm256_and_ps(a.m, b.m)}; }
    static Mask Or(Mask a, Mask b) { return {_mm256_or_ps(a.m, b.m)}; }
    static pvAvx2Lane Select(Mask m, pvAvx2Lane a, pvAvx2Lane b) { return {_mm256_blendv_ps(b.v, a.v, m.m)}; }

    static void Gather(const float32* velocities, const int32* index, pvAvx2Lane* x, pvAvx2Lane* y,
                       pvAvx2Lane* w) {
        __m128 x0, y0, w0, x1, y1, w1;
        pvGatherFour(velocities, index, &x0, &y0, &w0);
        pvGatherFour(velocities, index + 4, &x1, &y1, &w1);
        x->v = Join(x0, x1);
        y->v = Join(y0, y1);
        w->v = Join(w0, w1);
    }

    static void Scatter(float32* velocities, const int32* store, pvAvx2Lane x, pvAvx2Lane y, pvAvx2Lane w) {
        pvScatterFour(velocities, store, _mm256_castps256_ps128(x.v), _mm256_castps256_ps128(y.v),
                      _mm256_castps256_ps128(w.v));
        pvScatterFour(velocities, store + 4, _mm256_extractf128_ps(x.v, 1), _mm256_extractf128_ps(y.v, 1),
                      _mm256_extractf128_ps(w.v, 1));
    }
};

const pvLaneKernels k_avx2Kernels = LaneKernels<pvAvx2Lane>();
const pvJointLaneKernels k_avx2JointKernels = JointLaneKernels<pvAvx2Lane>();

}  // namespace

const pvLaneKernels* const pv_avx2LaneKernels = &k_avx2Kernels;
const pvJointLaneKernels* const pv_avx2JointKernels = &k_avx2JointKernels;

#else

const pvLaneKernels* const pv_avx2LaneKernels = nullptr;
const pvJointLaneKernels* const pv_avx2JointKernels = nullptr;

#endif
