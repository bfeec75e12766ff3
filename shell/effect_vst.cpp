/*
 * Implements the VST 2 calls of EffectVST. Most calls pass straight to the shared PluginCore; the
 * VST-only questions are answered from small fixed tables: output pin labels, accepted canDo
 * strings, product, vendor and input pin texts. Speaker records are kept as VST structs owned by
 * the effect and are translated into the core's ChannelLayout whenever the host sets new ones. A
 * missing engine recurs throughout: the constructor stops before the editor and speaker records
 * are made, and the calls that depend on them refuse or report nothing.
 */
#include "shell/effect_vst.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>

#include "shell/vst_editor.h"

namespace kelvoran {

namespace {

// An input record with more channels than this is not copied; a six-channel 5.1 record is
// installed instead and setSpeakerArrangement reports false.
constexpr VstInt32 kMaxInputChannels = 6;

// canDo queries answered with yes; everything else, in any other spelling, is a no.
constexpr const char* kCanDo[] = {"receiveVstEvents", "plugAsChannelInsert", "4in8out",
                                  "mixDryWet"};

// One output pin's label and whether it reports itself as part of a stereo pair.
struct OutputPin {
    const char* label;
    bool stereo;
};
// Indexed by output pin 0..5, one entry for each of the six outputs the constructor declares.
constexpr OutputPin kOutputPins[] = {
    {"5.1 Out", true}, {"5.1 Out", false},    {"Center", false},
    {"LFE", false},    {"Stereo Back", true}, {"5.1 Out", false},
};

// Maps a VST speaker type onto the core's roles; any type other than the six 5.1 speakers becomes
// other.
SpeakerRole roleOf(VstInt32 type) {
    switch (type) {
        case kSpeakerL: return SpeakerRole::left;
        case kSpeakerR: return SpeakerRole::right;
        case kSpeakerC: return SpeakerRole::centre;
        case kSpeakerLfe: return SpeakerRole::lfe;
        case kSpeakerLs: return SpeakerRole::surroundLeft;
        case kSpeakerRs: return SpeakerRole::surroundRight;
        default: return SpeakerRole::other;
    }
}

// Copies the role and name of at most kMaxChannels speakers, while numChannels keeps the host's
// count as given.
ChannelLayout layoutOf(const VstSpeakerArrangement& a) {
    ChannelLayout layout;
    layout.numChannels = a.numChannels;
    for (int k = 0; k < a.numChannels && k < ChannelLayout::kMaxChannels; ++k) {
        layout.role[k] = roleOf(a.speakers[k].type);
        // strnlen stops at the field's end, so a name with no terminator is read no further than
        // its array, and the copy leaves at least one byte of the destination unwritten.
        const size_t length = strnlen(a.speakers[k].name, sizeof a.speakers[k].name);
        std::memcpy(layout.name[k], a.speakers[k].name,
                    std::min(length, sizeof layout.name[k] - 1));
    }
    return layout;
}

}  // namespace

// Two inputs and six outputs are always declared; the editor and speaker records are set up only
// with an engine, since without one the entry point deletes the effect at once.
EffectVST::EffectVST(audioMasterCallback host) : AudioEffectX(host, kNumPrograms, kNumParameters) {
    engine = core.engine;
    core.setHost(this);
    setUniqueID(
        vstFourCC(kEffectIdChars[0], kEffectIdChars[1], kEffectIdChars[2], kEffectIdChars[3]));
    programsAreChunks(true);
    setNumInputs(2);
    setNumOutputs(6);
    canProcessReplacing(true);
    canMono(true);
    if (!engine) return;  // the entry point gives the host nothing
    // The editor is made before the speaker records and only with an engine, so kelvoranEditor
    // returns null for an engine-less effect.
    setEditor(new VstEditor(this, core));
    // The speaker type is set only when the allocation succeeded.
    allocateArrangement(&outputArrangement, 6);
    if (outputArrangement) outputArrangement->type = kSpeakerArr51;
    allocateArrangement(&inputArrangement, 2);
    if (inputArrangement) inputArrangement->type = kSpeakerArrStereo;
    AudioEffectX::resume();
}

// Frees both speaker records before the editor goes.
EffectVST::~EffectVST() {
    deallocateArrangement(&inputArrangement);
    deallocateArrangement(&outputArrangement);
    // The editor goes before the core it shows.
    delete editor;
    // Nulled after deleting, so nothing later in the teardown reaches the freed editor through
    // this field.
    editor = nullptr;
}

KelvoranEditor* EffectVST::kelvoranEditor() {
    // The cast holds because the only editor this class sets is a VstEditor; with no engine no
    // editor was set, and null comes back.
    auto* adapter = static_cast<VstEditor*>(editor);
    return adapter ? &adapter->view() : nullptr;
}

// ---- state -----------------------------------------------------------------------------

void EffectVST::suspend() { core.suspend(); }

// The core always resumes; the base class's resume runs only with an engine, as in the
// constructor.
void EffectVST::resume() {
    core.resume();
    if (engine) AudioEffectX::resume();
}

// Ignored without an engine; otherwise the core gets the rate first and the base class's field
// keeps a copy.
void EffectVST::setSampleRate(float rate) {
    if (!engine) return;
    core.setSampleRate(rate);
    sampleRate = rate;
}

void EffectVST::setBlockSize(VstInt32 size) {
    if (!engine) return;
    core.setBlockSize(size);
    blockSize = size;
}

// Channel counts come from the AEffect record, so the core sees the input and output counts
// currently declared to the host.
void EffectVST::processReplacing(float** inputs, float** outputs, VstInt32 sampleFrames) {
    core.process(inputs, outputs, sampleFrames, cEffect.numInputs, cEffect.numOutputs);
}

// ---- pins and speakers --------------------------------------------------------------------

bool EffectVST::getInputProperties(VstInt32 index, VstPinProperties* p) {
    // Only pins 0 and 1 exist, labelled "My 1 In" and "My 2 In".
    if (index < 0 || index > 1) return false;
    std::snprintf(p->label, sizeof p->label, "My %1d In", index + 1);
    p->flags = kVstPinIsActive | kVstPinIsStereo;
    p->arrangementType = kSpeakerArrStereo;
    return true;
}

bool EffectVST::getOutputProperties(VstInt32 index, VstPinProperties* p) {
    // Valid indices are 0..5, the size of kOutputPins; index 4, for example, gives "Stereo Back"
    // with the stereo flag.
    if (index < 0 || index >= (VstInt32)(sizeof kOutputPins / sizeof kOutputPins[0])) return false;
    vst_strncpy(p->label, kOutputPins[index].label, kVstMaxLabelLen - 1);
    p->flags |= kVstPinIsActive | kVstPinUseSpeaker;
    if (kOutputPins[index].stereo) p->flags |= kVstPinIsStereo;
    p->arrangementType = kSpeakerArr51;
    return true;
}

// Example: a host offering 8 inputs gets its output copied, a new six-channel 5.1 input record,
// the core told the new layout, and false back; with 2 inputs the host's record is copied and true
// comes back.
bool EffectVST::setSpeakerArrangement(VstSpeakerArrangement* input, VstSpeakerArrangement* output) {
    if (!engine || !input || !output) return false;
    // A record that cannot be copied changes nothing.
    if (input->numChannels < 0 || output->numChannels < 0) return false;
    VstSpeakerArrangement* newOutput = nullptr;
    // The output is copied first; if that fails, nothing has been changed.
    if (!matchArrangement(&newOutput, output)) return false;
    VstSpeakerArrangement* newInput = nullptr;
    const bool inputTaken = input->numChannels <= kMaxInputChannels;
    bool made = inputTaken ? matchArrangement(&newInput, input)
                           : allocateArrangement(&newInput, kMaxInputChannels);
    if (!made) {
        // A failed input copy frees the output copy already made, so the failed call leaves the
        // effect's records as they were.
        deallocateArrangement(&newOutput);
        return false;
    }
    if (!inputTaken) newInput->type = kSpeakerArr51;
    {
        // The host may hand back our own records, so the old ones go only after copying.
        PluginCore::Turn turn(core);
        // After the swaps, newInput and newOutput hold the previous records, which the two
        // deallocations below free.
        std::swap(inputArrangement, newInput);
        std::swap(outputArrangement, newOutput);
        core.setLayout(layoutOf(*inputArrangement), layoutOf(*outputArrangement));
    }
    deallocateArrangement(&newInput);
    deallocateArrangement(&newOutput);
    return inputTaken;
}

// Always reports success; without an engine both pointers are null.
bool EffectVST::getSpeakerArrangement(VstSpeakerArrangement** input,
                                      VstSpeakerArrangement** output) {
    *input = engine ? inputArrangement : nullptr;
    *output = engine ? outputArrangement : nullptr;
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

// Matching is exact and case-sensitive; 1 means yes and -1 means no, and 0 is never returned.
VstInt32 EffectVST::canDo(char* text) {
    for (const char* yes : kCanDo)
        if (std::strcmp(text, yes) == 0) return 1;
    return -1;
}

}  // namespace kelvoran
