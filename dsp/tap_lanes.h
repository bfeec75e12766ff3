// Taps rendered side by side, one tap per vector lane. The caller fills a LaneBatch with
// the taps' read positions, coefficients, states and gains; a kernel runs every lane's
// one-pole recursion with the same operations as the plain renderer (so each tap's
// filtered signal is the same bit for bit), keeps the output sums per lane and reduces
// them across the lanes once per sub-block. Only the order of that sum differs from the
// plain renderer; for one sample it depends on nothing but the lanes, so the output does
// not depend on the block sizes.
#pragma once
#include <cstdint>

namespace kelvoran {

constexpr int kMaxLaneWidth = 16;
constexpr int kLaneCapacity = 1024 + kMaxLaneWidth;  // every tap, padded to a whole vector

// One set of a tap's values per lane: the steady set, or one side of a cross-fade.
struct LaneSet {
    alignas(64) float coef[kLaneCapacity];   // o
    alignas(64) float rest[kLaneCapacity];   // 1 - o
    alignas(64) float state[kLaneCapacity];  // y, updated by the kernel
    alignas(64) float gain[5][kLaneCapacity];
    alignas(64) float level[kLaneCapacity];  // cross-fades: the level of the set
};

// Structure of arrays, one entry per lane, padded with silent lanes to the kernel's width.
struct LaneBatch {
    int lanes = 0;
    alignas(64) const float* history[kLaneCapacity];  // the tap's whole circular history
    alignas(64) int32_t first[kLaneCapacity];         // history index of block sample 0
    // Filled by the kernel: read pointers at block sample 0, and per group of lanes the
    // first sample at which one of them reaches the end of its history.
    alignas(64) const float* base[kLaneCapacity];
    int32_t safe[kLaneCapacity / 4];
    alignas(64) float step[kLaneCapacity];  // cross-fades: the level's change per sample
    // sets[0] is the steady set, the rising (new) set or the falling (current) set of a
    // cross-fade; sets[1] is the falling set where both sets read the same samples.
    LaneSet sets[2];
};

enum class LaneIsa { Sse2, Avx2, Avx512 };

// Adds the lanes' contributions to outs[0 .. numOuts-1] (numOuts 2, 4 or 5).
using LaneKernel = void (*)(LaneBatch& batch, float* const* outs, int numOuts, int count);

struct LaneKernels {
    LaneIsa isa;
    int width;           // lanes per vector
    LaneKernel steady;   // y = (o x + 1e-20) + (1 - o) y; output += gain y
    LaneKernel rising;   // the new set of a cross-fade: output += gain min(level, 1) y
    LaneKernel falling;  // the current set: output += gain level y while level > 1e-20
    LaneKernel pair;     // rising sets[0] and falling sets[1], reading the same samples
    const char* name;
};

// The widest kernels this processor runs; chosen once.
const LaneKernels& bestLaneKernels();
// The kernels for one instruction set, or nullptr where the processor lacks it.
const LaneKernels* laneKernelsFor(LaneIsa isa);

}  // namespace kelvoran
