// Lane kernels for AVX-512: sixteen taps per vector. Only this unit is built for
// AVX-512, and only runs where the processor has it (see tap_lanes.cpp).
#include <immintrin.h>

#include "dsp/tap_lanes.h"

// Every function up to the end of the kernels is built for AVX-512 and has internal linkage.
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx512f"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx512f")
// GCC 12 takes the deliberately undefined upper halves of the 512-bit casts for uninitialised.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"
#endif
#include "dsp/tap_lanes_kernel.h"

namespace kelvoran {
namespace {

struct Avx512 {
    using T = __m512;
    using M = __mmask16;
    static constexpr int W = 16;
    static T load(const float* p) { return _mm512_load_ps(p); }
    static void store(float* p, T a) { _mm512_store_ps(p, a); }
    static T set1(float a) { return _mm512_set1_ps(a); }
    static T add(T a, T b) { return _mm512_add_ps(a, b); }
    static T sub(T a, T b) { return _mm512_sub_ps(a, b); }
    static T mul(T a, T b) { return _mm512_mul_ps(a, b); }
    static T madd(T a, T b, T c) { return _mm512_fmadd_ps(b, c, a); }
    static T min(T a, T b) { return _mm512_min_ps(a, b); }
    static M greater(T a, T b) { return _mm512_cmp_ps_mask(a, b, _CMP_GT_OQ); }
    static T keep(M m, T a) { return _mm512_maskz_mov_ps(m, a); }
    // Taps i, i + 4, i + 8 and i + 12 share a vector of four-sample rows; one in-lane
    // 4 x 4 transpose then leaves the taps in order.
    static void rows(const float* const* p, int j, T X[4]) {
        T z[4];
        for (int a = 0; a < 4; ++a) {
            T v = _mm512_castps128_ps512(_mm_loadu_ps(p[a] + j));
            v = _mm512_insertf32x4(v, _mm_loadu_ps(p[a + 4] + j), 1);
            v = _mm512_insertf32x4(v, _mm_loadu_ps(p[a + 8] + j), 2);
            z[a] = _mm512_insertf32x4(v, _mm_loadu_ps(p[a + 12] + j), 3);
        }
        const T t0 = _mm512_unpacklo_ps(z[0], z[1]), t1 = _mm512_unpackhi_ps(z[0], z[1]);
        const T t2 = _mm512_unpacklo_ps(z[2], z[3]), t3 = _mm512_unpackhi_ps(z[2], z[3]);
        X[0] = _mm512_shuffle_ps(t0, t2, _MM_SHUFFLE(1, 0, 1, 0));
        X[1] = _mm512_shuffle_ps(t0, t2, _MM_SHUFFLE(3, 2, 3, 2));
        X[2] = _mm512_shuffle_ps(t1, t3, _MM_SHUFFLE(1, 0, 1, 0));
        X[3] = _mm512_shuffle_ps(t1, t3, _MM_SHUFFLE(3, 2, 3, 2));
    }
    // Halves added pairwise down to four lanes, then as the SSE2 sum.
    static float sum(T a) {
        const __m256 h = _mm256_add_ps(
            _mm512_castps512_ps256(a),
            _mm512_castps512_ps256(_mm512_shuffle_f32x4(a, a, _MM_SHUFFLE(3, 2, 3, 2))));
        __m128 s = _mm_add_ps(_mm256_castps256_ps128(h), _mm256_extractf128_ps(h, 1));
        s = _mm_add_ps(s, _mm_movehl_ps(s, s));
        return _mm_cvtss_f32(_mm_add_ss(s, _mm_shuffle_ps(s, s, 1)));
    }
};

using Kernels = KernelSet<Avx512>;

}  // namespace
}  // namespace kelvoran
#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

// Built for plain x86-64: it only hands out the kernels' addresses.
namespace kelvoran {
LaneKernels avx512LaneKernels() {
    return {LaneIsa::Avx512, 16,       Kernels::steady, Kernels::rising, Kernels::falling,
            Kernels::pair,   "AVX-512"};
}
}  // namespace kelvoran
