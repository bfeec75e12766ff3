// Lane kernels for AVX2 with FMA: eight taps per vector. Only this unit is built for
// them, and only runs where the processor has both (see tap_lanes.cpp).
#include <immintrin.h>

#include "dsp/tap_lanes.h"

// Every function up to the end of the kernels is built for AVX2 and FMA and has internal linkage.
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2,fma"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2,fma")
#endif
#include "dsp/tap_lanes_kernel.h"

namespace kelvoran {
namespace {

struct Avx2 {
    using T = __m256;
    using M = __m256;
    static constexpr int W = 8;
    static T load(const float* p) { return _mm256_load_ps(p); }
    static void store(float* p, T a) { _mm256_store_ps(p, a); }
    static T set1(float a) { return _mm256_set1_ps(a); }
    static T add(T a, T b) { return _mm256_add_ps(a, b); }
    static T sub(T a, T b) { return _mm256_sub_ps(a, b); }
    static T mul(T a, T b) { return _mm256_mul_ps(a, b); }
    static T madd(T a, T b, T c) { return _mm256_fmadd_ps(b, c, a); }
    static T min(T a, T b) { return _mm256_min_ps(a, b); }
    static M greater(T a, T b) { return _mm256_cmp_ps(a, b, _CMP_GT_OQ); }
    static T keep(M m, T a) { return _mm256_and_ps(m, a); }
    // Taps i and i + 4 share a vector of two four-sample rows; one in-lane 4 x 4
    // transpose then leaves the taps in order.
    static void rows(const float* const* p, int j, T X[4]) {
        T z[4];
        for (int a = 0; a < 4; ++a)
            z[a] = _mm256_insertf128_ps(_mm256_castps128_ps256(_mm_loadu_ps(p[a] + j)),
                                        _mm_loadu_ps(p[a + 4] + j), 1);
        const T t0 = _mm256_unpacklo_ps(z[0], z[1]), t1 = _mm256_unpackhi_ps(z[0], z[1]);
        const T t2 = _mm256_unpacklo_ps(z[2], z[3]), t3 = _mm256_unpackhi_ps(z[2], z[3]);
        X[0] = _mm256_shuffle_ps(t0, t2, _MM_SHUFFLE(1, 0, 1, 0));
        X[1] = _mm256_shuffle_ps(t0, t2, _MM_SHUFFLE(3, 2, 3, 2));
        X[2] = _mm256_shuffle_ps(t1, t3, _MM_SHUFFLE(1, 0, 1, 0));
        X[3] = _mm256_shuffle_ps(t1, t3, _MM_SHUFFLE(3, 2, 3, 2));
    }
    static float sum(T a) {
        __m128 s = _mm_add_ps(_mm256_castps256_ps128(a), _mm256_extractf128_ps(a, 1));
        s = _mm_add_ps(s, _mm_movehl_ps(s, s));
        return _mm_cvtss_f32(_mm_add_ss(s, _mm_shuffle_ps(s, s, 1)));
    }
};

using Kernels = KernelSet<Avx2>;

}  // namespace
}  // namespace kelvoran
#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

// Built for plain x86-64: it only hands out the kernels' addresses.
namespace kelvoran {
LaneKernels avx2LaneKernels() {
    return {LaneIsa::Avx2, 8,     Kernels::steady, Kernels::rising, Kernels::falling,
            Kernels::pair, "AVX2"};
}
}  // namespace kelvoran
