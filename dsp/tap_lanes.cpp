// Picks the lane kernels for the processor the library runs on.
#include "dsp/tap_lanes.h"

#include <initializer_list>

namespace kelvoran {

// The AVX2 and AVX-512 versions run as plain x86-64 code and only return kernel addresses. This
// lets the tables below be filled at start-up on any processor.
LaneKernels sse2LaneKernels();
LaneKernels avx2LaneKernels();
LaneKernels avx512LaneKernels();

namespace {
const LaneKernels kSse2 = sse2LaneKernels();
const LaneKernels kAvx2 = avx2LaneKernels();
const LaneKernels kAvx512 = avx512LaneKernels();
}  // namespace

const LaneKernels* laneKernelsFor(LaneIsa isa) {
    // Readies the feature data that __builtin_cpu_supports reads, since this may run during static
    // initialisation.
    __builtin_cpu_init();
    switch (isa) {
        case LaneIsa::Avx512: return __builtin_cpu_supports("avx512f") ? &kAvx512 : nullptr;
        case LaneIsa::Avx2:
            // These kernels use fused multiply-add, so both features are needed.
            return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma") ? &kAvx2
                                                                                   : nullptr;
        case LaneIsa::Sse2: return &kSse2;
    }
    return nullptr;
}

const LaneKernels& bestLaneKernels() {
    // The function-local static runs the lambda once. It tries the widest instruction set first
    // and falls back to SSE2.
    static const LaneKernels& best = []() -> const LaneKernels& {
        for (LaneIsa isa : {LaneIsa::Avx512, LaneIsa::Avx2})
            if (const LaneKernels* k = laneKernelsFor(isa)) return *k;
        return kSse2;
    }();
    return best;
}

}  // namespace kelvoran
