// Lane kernels for SSE2, which every x86-64 processor has: four taps per vector.
#include <emmintrin.h>

#include "dsp/tap_lanes.h"
#include "dsp/tap_lanes_kernel.h"

namespace kelvoran {
namespace {

// The vector type the kernel header is written over: four float lanes per __m128, and a lane mask
// that is itself an __m128, each lane all ones or all zeros as _mm_cmpgt_ps makes it.
struct Sse2 {
    using T = __m128;
    using M = __m128;
    static constexpr int W = 4;
    static T load(const float* p) { return _mm_load_ps(p); }
    static void store(float* p, T a) { _mm_store_ps(p, a); }
    static T set1(float a) { return _mm_set1_ps(a); }
    static T add(T a, T b) { return _mm_add_ps(a, b); }
    static T sub(T a, T b) { return _mm_sub_ps(a, b); }
    static T mul(T a, T b) { return _mm_mul_ps(a, b); }
    // Two rounded steps, not fused, since SSE2 has no fused multiply-add.
    static T madd(T a, T b, T c) { return _mm_add_ps(a, _mm_mul_ps(b, c)); }
    static T min(T a, T b) { return _mm_min_ps(a, b); }
    static M greater(T a, T b) { return _mm_cmpgt_ps(a, b); }
    static T keep(M m, T a) { return _mm_and_ps(m, a); }
    // Four unaligned loads of samples j to j + 3, one per lane pointer; the transpose then turns
    // lane rows into sample rows.
    static void rows(const float* const* p, int j, T X[4]) {
        T a = _mm_loadu_ps(p[0] + j), b = _mm_loadu_ps(p[1] + j);
        T c = _mm_loadu_ps(p[2] + j), d = _mm_loadu_ps(p[3] + j);
        _MM_TRANSPOSE4_PS(a, b, c, d);
        X[0] = a, X[1] = b, X[2] = c, X[3] = d;
    }
    // Always lanes 0 + 2 and 1 + 3, then their sum, so the same vector gives the same float to the
    // bit.
    static float sum(T a) {
        const T h = _mm_add_ps(a, _mm_movehl_ps(a, a));  // lanes 0 + 2, 1 + 3
        return _mm_cvtss_f32(_mm_add_ss(h, _mm_shuffle_ps(h, h, 1)));
    }
};

using Kernels = KernelSet<Sse2>;

}  // namespace

LaneKernels sse2LaneKernels() {
    return {LaneIsa::Sse2,    Sse2::W,       Kernels::steady, Kernels::rising,
            Kernels::falling, Kernels::pair, "SSE2"};
}

}  // namespace kelvoran
