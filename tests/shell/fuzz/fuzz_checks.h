// What both fuzzers of stored state demand after a load: every stored program within
// its record and its parameters' ranges, walls a ray can use, and audio that stays
// finite and bounded.
#pragma once
#include <cmath>
#include <cstdint>

#include "engine/params.h"
#include "shell/effect_vst.h"

namespace fuzz {

inline void check(bool ok) {
    if (!ok) __builtin_trap();
}

inline VstIntPtr VSTCALLBACK host(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float) {
    return opcode == audioMasterVersion ? 2400 : 0;
}

inline void checkProgram(const kelvoran::KelvoranProgram& p) {
    using namespace kelvoran;
    check(p.numWalls >= 0 && p.numWalls <= kMaxWalls);
    check(p.name[kNameSize - 1] == 0);
    for (int i = 0; i < p.numWalls; ++i) {  // usable ends; a unit normal unless never hit
        const Wall& w = p.walls[i];
        for (float end : {w.x1, w.y1, w.x2, w.y2}) check(std::fabs(end) <= 1.0e6f);
        const float n2 = w.nx * w.nx + w.ny * w.ny;
        check((w.dx == 0 && w.dy == 0) || std::fabs(n2 - 1.0f) <= 1.0e-5f);
    }
    for (const ParameterRow& row : kParameters) {
        const float x = p.slot[row.slot];
        check(x >= row.lowest && x <= row.highest);
    }
}

// One input in 16, chosen by its bytes, so that a saved input replays the same way: the
// fast fuzzers send these through the whole load as well.
inline bool sampled(const uint8_t* data, size_t size) {
    uint32_t h = 2166136261u ^ uint32_t(size);
    for (size_t i = 0; i < size && i < 64; ++i) h = (h ^ data[i]) * 16777619u;
    return (h >> 7) % 16 == 0;
}

// Far above what any program of in-range values gives for a unit impulse, far below what
// a runaway filter or feedback loop reaches within a few blocks. The loudest found: a
// source on the listener in the smallest room with every EQ band at +15 dB near the top
// of its range peaks near 2e5, and with 512 rays and walls and air that absorb nothing
// near 1.8e7 (tests/shell/audio_test.cpp).
constexpr float kLoudest = 1.0e12f;

// An impulse and then silence: a few blocks through the signal path and the first taps.
inline void checkSound(kelvoran::EffectVST& effect) {
    static float in[256], out[6][256];
    float* ins[2] = {in, in};
    float* outs[6] = {out[0], out[1], out[2], out[3], out[4], out[5]};
    for (int block = 0; block < 4; ++block) {
        in[0] = block == 0 ? 1.0f : 0.0f;
        effect.processReplacing(ins, outs, 256);
        for (auto& channel : out)
            for (float x : channel) check(std::isfinite(x) && std::fabs(x) < kLoudest);
    }
}

}  // namespace fuzz
