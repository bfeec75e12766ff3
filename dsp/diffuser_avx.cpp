// The diffusion network's chunks in AVX vectors: eight samples in one. Only this unit is
// built for AVX, and only runs where the processor has it (see Diffuser::avxChunks).
#include <cfloat>

#include <immintrin.h>

// Every function up to the end of the chunk code is built for AVX and has internal linkage.
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx")
#endif
#include "dsp/diffuser_chunk.h"

namespace kelvoran {
namespace {

struct Avx8 {
    using T = __m256;
    static T load(const float* p) { return _mm256_loadu_ps(p); }
    static T loadAligned(const float* p) { return _mm256_load_ps(p); }
    static void store(float* p, T a) { _mm256_storeu_ps(p, a); }
    static T set1(float a) { return _mm256_set1_ps(a); }
    static T add(T a, T b) { return _mm256_add_ps(a, b); }
    static T sub(T a, T b) { return _mm256_sub_ps(a, b); }
    static T mul(T a, T b) { return _mm256_mul_ps(a, b); }
    static T finiteOrZero(T v) {
        const T magnitude = _mm256_andnot_ps(_mm256_set1_ps(-0.0f), v);
        return _mm256_and_ps(v, _mm256_cmp_ps(magnitude, _mm256_set1_ps(FLT_MAX), _CMP_LE_OQ));
    }
    static T gather(const float* line, int32_t first, const int32_t* offsets) {
        alignas(32) float v[kDiffusionChunk];
        gatherEight(line, first, offsets, v);
        return _mm256_load_ps(v);
    }
    static void scatter(float* line, int32_t first, T a) {
        alignas(32) float v[kDiffusionChunk];
        _mm256_store_ps(v, a);
        scatterEight(line, first, v);
    }
};

void runChunkAvx8(DiffusionLine* net, const ModRead& plan, const float* outGain,
                  const float* feedback, float* hist) {
    runChunkWith<Avx8>(net, plan, outGain, feedback, hist);
}

}  // namespace
}  // namespace kelvoran
#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

// Built for plain x86-64: it only passes the call on.
namespace kelvoran {
void runChunkAvx(DiffusionLine* net, const ModRead& plan, const float* outGain,
                 const float* feedback, float* hist) {
    runChunkAvx8(net, plan, outGain, feedback, hist);
}
}  // namespace kelvoran
