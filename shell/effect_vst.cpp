#include "shell/effect_vst.h"

#include <cstdio>
#include <cstring>
#include <mutex>
#include <utility>

#include "editor/kelvoran_editor.h"
#include "shell/host_turn.h"

namespace kelvoran {

namespace {

constexpr VstInt32 kMaxInputChannels = 6;

// canDo queries answered with yes; everything else, in any other spelling, is a no.
constexpr const char* kCanDo[] = {"receiveVstEvents", "plugAsChannelInsert", "4in8out",
                                  "mixDryWet"};

struct OutputPin {
    const char* label;
    bool stereo;
};
constexpr OutputPin kOutputPins[] = {
    {"5.1 Out", true}, {"5.1 Out", false},    {"Center", false},
    {"LFE", false},    {"Stereo Back", true}, {"5.1 Out", false},
};

}  // namespace

EffectVST::EffectVST(audioMasterCallback host) : AudioEffectX(host, kNumPrograms, kNumParameters) {
    // The editor builds the engine; we take it from the editor and keep the editor as ours.
    auto* kelvoran = new KelvoranEditor(this);
    setEditor(kelvoran);
    engine = kelvoran->engine;
    setUniqueID(
        vstFourCC(kEffectIdChars[0], kEffectIdChars[1], kEffectIdChars[2], kEffectIdChars[3]));
    programsAreChunks(true);
    setNumInputs(2);
    setNumOutputs(6);
    canProcessReplacing(true);
    canMono(true);
    if (!engine) return;  // the entry point gives the host nothing
    deallocateArrangement(&engine->inputArrangement);
    deallocateArrangement(&engine->outputArrangement);
    allocateArrangement(&engine->outputArrangement, 6);
    if (engine->outputArrangement) engine->outputArrangement->type = kSpeakerArr51;
    engine->numOutputs = 2;
    allocateArrangement(&engine->inputArrangement, 2);
    if (engine->inputArrangement) engine->inputArrangement->type = kSpeakerArrStereo;
    engine->numInputs = 2;
    curProgram = 0;
    setProgram(0);
    engine->setProgramAndRate(curProgram, sampleRate);
    engine->resetSignalPath();
    AudioEffectX::resume();
}

EffectVST::~EffectVST() {
    if (engine) {
        deallocateArrangement(&engine->inputArrangement);
        deallocateArrangement(&engine->outputArrangement);
    }
    // The editor goes before the engine it was built around.
    delete editor;
    editor = nullptr;
    delete engine;
}

KelvoranEditor* EffectVST::kelvoranEditor() { return static_cast<KelvoranEditor*>(editor); }

// ---- threads ---------------------------------------------------------------------------

bool EffectVST::onAudioThread() const {
    return audioThread.load(std::memory_order_relaxed) == std::this_thread::get_id();
}

void EffectVST::catchUp() {
    takeQueued();
    runWaitingCommand(Where::hostTurn);
}

void EffectVST::runWaitingCommand(Where where) {
    const uint64_t command = waitingCommand.exchange(0);
    if (!command) return;
    const uint32_t bits = uint32_t(command);
    float value;
    std::memcpy(&value, &bits, sizeof value);
    runCommand(VstInt32(command >> 32) - 1, value, where);
}

// Between two blocks on the audio thread, everything only tried: a command that finds the
// state, the taps or the block entry taken by another thread waits for a later block.
void EffectVST::switchBetweenBlocks() {
    FlagScope block(engine->inBlock);  // a pause begun elsewhere now waits for this
    if (!engine->ready.load()) return;
    if (!engine->stateLock.tryTake()) return;
    std::unique_lock<TryLock> taps(engine->tapsLock, std::try_to_lock);
    if (taps.owns_lock()) {
        takeQueued();
        runWaitingCommand(Where::betweenBlocks);
    }
    engine->stateLock.release();
}

// ---- state -----------------------------------------------------------------------------

void EffectVST::suspend() {
    if (!engine) return;
    HostTurn turn(*this);
    engine->setProgramAndRate(curProgram, sampleRate);
}

void EffectVST::resume() {
    if (!engine) return;
    {
        HostTurn turn(*this);
        engine->setProgramAndRate(curProgram, sampleRate);
        engine->resetSignalPath();
    }
    AudioEffectX::resume();
}

// Reaches the engine at the next suspend, resume, program change or chunk load.
void EffectVST::setSampleRate(float rate) {
    if (!engine) return;
    HostTurn turn(*this);
    sampleRate = rate;
}

void EffectVST::setBlockSize(VstInt32 size) {
    if (!engine) return;
    HostTurn turn(*this);
    blockSize = size;
    engine->blockSize = size;
}

void EffectVST::processReplacing(float** inputs, float** outputs, VstInt32 sampleFrames) {
    if (!engine || !outputs || sampleFrames <= 0) return;
    audioThread.store(std::this_thread::get_id(), std::memory_order_relaxed);
    takeQueuedIfFree();
    if (waitingCommand.load()) {
        switchBetweenBlocks();
        takeQueuedIfFree();  // what others left while this thread held the state
    }
    // The engine writes only the outputs it uses, and none while it is paused; the host
    // must still get silence on the others. An output that is also an input buffer
    // (in-place hosts) is left for the engine, which reads its input first.
    for (int k = 0; k < cEffect.numOutputs; ++k) {
        float* out = outputs[k];
        bool isInput = false;
        for (int i = 0; inputs && i < cEffect.numInputs; ++i) isInput |= inputs[i] == out;
        if (out && !isInput) std::memset(out, 0, sizeof(float) * sampleFrames);
    }
    engine->processBlock(inputs, outputs, sampleFrames, cEffect.numInputs, cEffect.numOutputs);
}

// ---- pins and speakers --------------------------------------------------------------------

bool EffectVST::getInputProperties(VstInt32 index, VstPinProperties* p) {
    if (index < 0 || index > 1) return false;
    std::snprintf(p->label, sizeof p->label, "My %1d In", index + 1);
    p->flags = kVstPinIsActive | kVstPinIsStereo;
    p->arrangementType = kSpeakerArrStereo;
    return true;
}

bool EffectVST::getOutputProperties(VstInt32 index, VstPinProperties* p) {
    if (index < 0 || index >= (VstInt32)(sizeof kOutputPins / sizeof kOutputPins[0])) return false;
    vst_strncpy(p->label, kOutputPins[index].label, kVstMaxLabelLen - 1);
    p->flags |= kVstPinIsActive | kVstPinUseSpeaker;
    if (kOutputPins[index].stereo) p->flags |= kVstPinIsStereo;
    p->arrangementType = kSpeakerArr51;
    return true;
}

bool EffectVST::setSpeakerArrangement(VstSpeakerArrangement* input, VstSpeakerArrangement* output) {
    if (!engine || !input || !output) return false;
    HostTurn turn(*this);
    // A record that cannot be copied changes nothing.
    if (input->numChannels < 0 || output->numChannels < 0) return false;
    VstSpeakerArrangement* newOutput = nullptr;
    if (!matchArrangement(&newOutput, output)) return false;
    VstSpeakerArrangement* newInput = nullptr;
    const bool inputTaken = input->numChannels <= kMaxInputChannels;
    bool made = inputTaken ? matchArrangement(&newInput, input)
                           : allocateArrangement(&newInput, kMaxInputChannels);
    if (!made) {
        deallocateArrangement(&newOutput);
        return false;
    }
    if (!inputTaken) newInput->type = kSpeakerArr51;
    // The host may hand back our own records, so the old ones go only after copying.
    std::swap(engine->inputArrangement, newInput);
    std::swap(engine->outputArrangement, newOutput);
    deallocateArrangement(&newInput);
    deallocateArrangement(&newOutput);
    engine->layoutChanged = 1;
    engine->refreshControls = 1;
    engine->numInputs = engine->inputArrangement->numChannels;
    engine->numOutputs = engine->outputArrangement->numChannels;
    return inputTaken;
}

bool EffectVST::getSpeakerArrangement(VstSpeakerArrangement** input,
                                      VstSpeakerArrangement** output) {
    *input = engine ? engine->inputArrangement : nullptr;
    *output = engine ? engine->outputArrangement : nullptr;
    return true;
}

// ---- identity ---------------------------------------------------------------------------------

bool EffectVST::getProductString(char* text) {
    vst_strncpy(text, "Kelvoran", kVstMaxProductStrLen - 1);
    return true;
}

bool EffectVST::getVendorString(char* text) {
    vst_strncpy(text, "Brenvale", kVstMaxVendorStrLen - 1);
    return true;
}

VstInt32 EffectVST::canDo(char* text) {
    for (const char* yes : kCanDo)
        if (std::strcmp(text, yes) == 0) return 1;
    return -1;
}

}  // namespace kelvoran
