// The VST 2 plug-in as the reference the other formats are held to: an impulse rendered on
// a program (or a program chunk) with the host announcing stereo in and the given outputs,
// and a program chunk with a room drawn into it.
#pragma once
#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "engine/engine.h"
#include "shell/effect_vst.h"

namespace kelvoran::reference {

using Channels = std::vector<std::vector<float>>;

inline VstIntPtr VSTCALLBACK quietHost(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*,
                                       float) {
    return opcode == audioMasterVersion ? 2400 : 0;
}

// With more than 2 outputs the program itself asks for all of them, as the other formats'
// surround plug-ins render every output whatever a program's outputs choice says.
inline Channels renderVstImpulse(int program, int outputs, int length, int block, float rate,
                                 const std::vector<unsigned char>* chunk = nullptr) {
    EffectVST effect(quietHost);
    effect.setSampleRate(rate);
    effect.setBlockSize(block);
    VstSpeakerArrangement in{}, out{};
    in.type = kSpeakerArrStereo;
    in.numChannels = 2;
    in.speakers[0].type = kSpeakerL, in.speakers[1].type = kSpeakerR;
    out.numChannels = outputs;
    const VstInt32 types[] = {kSpeakerL, kSpeakerR, kSpeakerLs, kSpeakerRs, kSpeakerC};
    for (int k = 0; k < outputs; ++k) out.speakers[k].type = types[k];
    effect.setSpeakerArrangement(&in, &out);
    effect.setProgram(program);
    if (chunk)
        effect.setChunk(const_cast<unsigned char*>(chunk->data()), VstInt32(chunk->size()), true);
    if (outputs > 2) {
        void* data = nullptr;
        const VstInt32 size = effect.getChunk(&data, true);
        KelvoranProgram all;
        std::memcpy(&all, data, sizeof all);
        all.slot[parSurround] = outputs == 5 ? 2 : 1;
        effect.setChunk(&all, size, true);
    }
    effect.resume();
    std::vector<float> ins[2], outs[6];
    for (auto& b : ins) b.assign(size_t(block), 0.f);
    for (auto& b : outs) b.assign(size_t(block), 0.f);
    float* inp[2] = {ins[0].data(), ins[1].data()};
    float* outp[6];
    for (int k = 0; k < 6; ++k) outp[k] = outs[k].data();
    Channels result(static_cast<size_t>(outputs));
    for (int t = 0; t < length; t += block) {
        for (auto& b : ins) std::fill(b.begin(), b.end(), 0.f);
        if (t == 0) ins[0][0] = ins[1][0] = 1.f;
        effect.processReplacing(inp, outp, block);
        for (int k = 0; k < outputs; ++k)
            result[size_t(k)].insert(result[size_t(k)].end(), outs[k].begin(), outs[k].end());
    }
    return result;
}

// The program chunk of program 10 with a box added, as a user draws it.
inline std::vector<unsigned char> drawnProgram() {
    EffectVST effect(quietHost);
    effect.setProgram(10);
    ReverbEngine& e = *effect.engine;
    for (auto [x1, y1, x2, y2] :
         {std::array<int, 4>{12, 12, 30, 12}, {30, 12, 30, 30}, {30, 30, 12, 30}, {12, 30, 12, 12}})
        e.appendWall(x1, y1, x2, y2);
    void* data = nullptr;
    const int size = effect.getChunk(&data, true);
    const auto* bytes = static_cast<const unsigned char*>(data);
    return std::vector<unsigned char>(bytes, bytes + size);
}

}  // namespace kelvoran::reference
