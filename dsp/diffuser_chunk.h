// Eight samples of one diffusion network at once, written once over a vector type V
// that holds the eight samples (two SSE vectors, or one AVX vector where the processor
// has it; see diffuser.cpp and diffuser_avx.cpp, each of which includes this file for
// its own instruction set). Everything here but ModRead has internal linkage, so no copy
// built for a wider instruction set can stand in for another at link time.
//
// V provides: T, load (unaligned), loadAligned, store (unaligned), set1, add, sub, mul,
// finiteOrZero, gather(line, first, offsets) (sample n: line[(first + n + offsets[n]) &
// mask], offsets nullptr for none) and scatter(line, first, value) (the same positions
// without offsets).
#pragma once
#include <cstdint>

#include "dsp/diffuser.h"

namespace kelvoran {

constexpr int kDiffusionChunk = 8;

// The modulated read of every line in a chunk's samples.
struct ModRead {
    alignas(32) float weightNext[8][kDiffusionChunk];  // the weight of the other read is 1 less
    alignas(32) int32_t offset[8][kDiffusionChunk];    // filled only where some offset changes
    int32_t firstOffset[8];
    bool steady[8];    // the offset stays the same through the chunk
    bool withinReach;  // every line's offsets stay clear of the chunk's writes
};

// Eight samples of one network, in SSE vectors (diffuser.cpp) or in one AVX vector
// (diffuser_avx.cpp, only where the processor has AVX).
using ChunkRunner = void (*)(DiffusionLine* net, const ModRead& plan, const float* outGain,
                             const float* feedback, float* hist);
void runChunkAvx(DiffusionLine* net, const ModRead& plan, const float* outGain,
                 const float* feedback, float* hist);

namespace {

// A chunk's positions in a line, one at a time where they wrap or are modulated: sample
// n at (first + n + offsets[n]) & mask (offsets nullptr for none).
inline void gatherEight(const float* line, int32_t first, const int32_t* offsets, float* v) {
    for (int n = 0; n < kDiffusionChunk; ++n)
        v[n] = line[(first + n + (offsets ? offsets[n] : 0)) & kDiffusionLineMask];
}
inline void scatterEight(float* line, int32_t first, const float* v) {
    for (int n = 0; n < kDiffusionChunk; ++n) line[(first + n) & kDiffusionLineMask] = v[n];
}

// Eight samples of one network; hist gets the network output added. The plain network's
// operations in its order, on eight samples at once.
template <class V>
void runChunkWith(DiffusionLine* net, const ModRead& plan, const float* outGain,
                  const float* feedback, float* hist) {
    using T = typename V::T;
    constexpr int n8 = kDiffusionChunk;
    constexpr int length = kDiffusionLineLength;
    // a sample that is not finite counts as 0 (a bad input must not stay in the loop)
    const T x = V::finiteOrZero(V::add(V::load(hist), V::set1(1e-20f)));
    T y = V::set1(0.0f);
    T v[8];
    const T one = V::set1(1.0f);
    for (int k = 0; k < 8; ++k) {
        DiffusionLine& L = net[k];
        const int32_t r = L.readIndex;
        const int32_t base = (r + plan.firstOffset[k]) & kDiffusionLineMask;
        const bool straight = plan.steady[k] && base + n8 + 1 <= length;
        alignas(32) int32_t same[n8];
        const int32_t* offset = plan.offset[k];
        if (!straight && plan.steady[k]) {
            for (int32_t& o : same) o = plan.firstOffset[k];
            offset = same;
        }
        v[k] = r + n8 <= length ? V::load(L.buffer + r) : V::gather(L.buffer, r, nullptr);
        const T a = straight ? V::load(L.buffer + base) : V::gather(L.buffer, r, offset);
        const T b = straight ? V::load(L.buffer + base + 1) : V::gather(L.buffer, r + 1, offset);
        const T next = V::loadAligned(plan.weightNext[k]);
        const T read = V::add(V::mul(V::sub(one, next), a), V::mul(next, b));
        y = V::add(y, V::mul(V::set1(outGain[k]), read));
        L.readIndex = (r + n8) & kDiffusionLineMask;
    }
    // Sylvester-ordered Hadamard product, the same sums and differences as one sample's.
    const T a0 = V::add(v[0], v[1]), a1 = V::sub(v[0], v[1]);
    const T a2 = V::add(v[2], v[3]), a3 = V::sub(v[2], v[3]);
    const T a4 = V::add(v[4], v[5]), a5 = V::sub(v[4], v[5]);
    const T a6 = V::add(v[6], v[7]), a7 = V::sub(v[6], v[7]);
    const T b0 = V::add(a0, a2), b1 = V::add(a1, a3), b2 = V::sub(a0, a2), b3 = V::sub(a1, a3);
    const T b4 = V::add(a4, a6), b5 = V::add(a5, a7), b6 = V::sub(a4, a6), b7 = V::sub(a5, a7);
    const T hm[8] = {V::add(b0, b4), V::add(b1, b5), V::add(b2, b6), V::add(b3, b7),
                     V::sub(b0, b4), V::sub(b1, b5), V::sub(b2, b6), V::sub(b3, b7)};
    for (int k = 0; k < 8; ++k) {
        DiffusionLine& L = net[k];
        const T fed = V::mul(V::set1(feedback[k]), hm[k]);
        const T w = (k & 1) ? V::sub(fed, x) : V::add(fed, x);
        const int32_t at = L.writeIndex;
        if (at + n8 <= length) V::store(L.buffer + at, w);
        else V::scatter(L.buffer, at, w);
        L.writeIndex = (at + n8) & kDiffusionLineMask;
    }
    V::store(hist, V::add(V::load(hist), y));
}

}  // namespace
}  // namespace kelvoran
