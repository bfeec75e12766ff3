/*
 * Runs the plug-in in process through its VST 2 entry point: the tool plays the host, answering
 * the plug-in's few questions and driving it through its dispatcher. The constructor opens the
 * plug-in, sets rate, block size and speakers, then resumes it, and the destructor suspends and
 * closes it. process takes interleaved stereo, splits it into per-channel blocks of kBlock frames,
 * and interleaves the plug-in's outputs back.
 */
#include "tools/kelvoran/host.h"

#include <algorithm>
#include <cstring>

#include "shell/effect_vst.h"

// The plug-in's entry point, linked into the tool.
extern "C" AEffect* VSTPluginMain(audioMasterCallback host);

namespace kelvoran::tools {

namespace {
// The callback receives no pointer back to its PluginHost, so the rate is kept here. It is set
// before the plug-in is created, which lets a question asked during creation get the right answer.
thread_local float hostRate = 44100.0f;

// Only the version, the sample rate and the block size are answered; every other request gets 0.
VstIntPtr hostCallback(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float) {
    switch (opcode) {
        case audioMasterVersion: return 2400;
        case audioMasterGetSampleRate: return VstIntPtr(hostRate);
        case audioMasterGetBlockSize: return PluginHost::kBlock;
        default: return 0;
    }
}

VstSpeakerArrangement arrangement(int channels) {
    VstSpeakerArrangement a;
    std::memset(&a, 0, sizeof a);
    a.numChannels = channels;
    // Any count other than 2 or 4 is given the five-channel arrangement.
    a.type = channels == 2 ? kSpeakerArrStereo : channels == 4 ? kSpeakerArr40Music : kSpeakerArr50;
    return a;
}
}  // namespace

PluginHost::PluginHost(float sampleRate, int outputs) : rate(sampleRate), numOutputs(outputs) {
    hostRate = sampleRate;
    effect = VSTPluginMain(hostCallback);
    if (!effect) return;
    dispatch(effOpen);
    dispatch(effSetSampleRate, 0, 0, nullptr, sampleRate);
    dispatch(effSetBlockSize, 0, kBlock);
    // The input is always stereo; only the output side follows outputs.
    VstSpeakerArrangement in = arrangement(2), out = arrangement(outputs);
    dispatch(effSetSpeakerArrangement, 0, VstIntPtr(&in), &out);
    for (auto& b : inBuf) b.assign(kBlock, 0.0f);
    for (auto& b : outBuf) b.assign(kBlock, 0.0f);
    // Resuming comes last, after the rate, block size, speakers and buffers are set.
    dispatch(effMainsChanged, 0, 1);
}

// A plug-in that was never created is neither suspended nor closed.
PluginHost::~PluginHost() {
    if (!effect) return;
    dispatch(effMainsChanged, 0, 0);
    dispatch(effClose);
}

VstIntPtr PluginHost::dispatch(VstInt32 op, VstInt32 index, VstIntPtr value, void* ptr, float opt) {
    return effect->dispatcher(effect, op, index, value, ptr, opt);
}

EffectVST& PluginHost::plugin() {
    return *static_cast<EffectVST*>(static_cast<AudioEffect*>(effect->object));
}

std::vector<std::string> PluginHost::programNames() {
    // The host interface hands out at most 23 characters; the bank keeps up to 27.
    const ReverbEngine& engine = *plugin().engine;
    std::vector<std::string> names;
    for (const KelvoranProgram& p : engine.programs)
        names.emplace_back(p.name, strnlen(p.name, kNameSize));
    return names;
}

void PluginHost::setProgram(int index) {
    // A program change arrives while suspended, as hosts do it.
    dispatch(effMainsChanged, 0, 0);
    // The program is switched between a suspend and a resume.
    dispatch(effSetProgram, 0, index);
    dispatch(effMainsChanged, 0, 1);
}

void PluginHost::setParameter(int index, float value) {
    effect->setParameter(effect, index, value);
}

float PluginHost::getParameter(int index) { return effect->getParameter(effect, index); }

void PluginHost::process(const float* in, float* out, int frames) {
    float* ins[2] = {inBuf[0].data(), inBuf[1].data()};
    // All six output buffers are passed to the plug-in, but only the first numOutputs are copied
    // out.
    float* outs[6];
    for (int k = 0; k < 6; ++k) outs[k] = outBuf[k].data();
    for (int done = 0; done < frames;) {
        int n = std::min(kBlock, frames - done);
        for (int j = 0; j < n; ++j)
            ins[0][j] = in[2 * (done + j)], ins[1][j] = in[2 * (done + j) + 1];
        effect->processReplacing(effect, ins, outs, n);
        for (int j = 0; j < n; ++j)
            for (int k = 0; k < numOutputs; ++k) out[(done + j) * numOutputs + k] = outs[k][j];
        done += n;
    }
}

}  // namespace kelvoran::tools
