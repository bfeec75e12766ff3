/*
 * Adds the 2.x opcodes to the core effect. dispatcher decodes each one, checks the host's
 * pointers, turns bool answers into 1 or 0 and hands every opcode it does not know to
 * AudioEffect::dispatcher. Thin wrappers send requests to the host through callHost and reduce the
 * answer to a bool. Speaker arrangements are single calloc blocks holding a header and a run of
 * speaker records. allocate, deallocate and match replace them through a pointer-to-pointer and
 * free the old block only once the new one exists.
 */
#include "vst/audioeffectx.h"

#include <cstdlib>

#include "vst/aeffeditor.h"

namespace {

// More channels than any real layout; a count beyond it is a corrupt record,
// and copying it would read far past the host's block.
constexpr VstInt32 kMaxArrangementChannels = 128;

// The size is the header up to the speakers field plus one record per channel, with at least eight
// records. Two channels therefore take the header plus 8 records, and 12 channels take the header
// plus 12.
size_t arrangementBytes(VstInt32 nbChannels) {
    // Never smaller than the declared record, for hosts that read all eight speakers.
    VstInt32 records = nbChannels > 8 ? nbChannels : 8;
    return offsetof(VstSpeakerArrangement, speakers) +
           (size_t)records * sizeof(VstSpeakerProperties);
}

}  // namespace

AudioEffectX::AudioEffectX(audioMasterCallback host, VstInt32 programs, VstInt32 params)
    : AudioEffect(host, programs, params) {}

// canDo takes a non-const char*, so the query lives in a local array rather than a string literal.
// An instrument asks for events without consulting canDo; any other effect asks only when its own
// canDo answers exactly 1.
void AudioEffectX::resume() {
    char midi[] = "receiveVstMidiEvent";
    if ((cEffect.flags & effFlagsIsSynth) || canDo(midi) == 1) wantEvents();
}

VstPlugCategory AudioEffectX::getPlugCategory() {
    return (cEffect.flags & effFlagsIsSynth) ? kPlugCategSynth : kPlugCategUnknown;
}

// ---- host requests --------------------------------------------------------------

bool AudioEffectX::beginEdit(VstInt32 index) { return callHost(audioMasterBeginEdit, index) != 0; }
bool AudioEffectX::endEdit(VstInt32 index) { return callHost(audioMasterEndEdit, index) != 0; }
bool AudioEffectX::updateDisplay() { return callHost(audioMasterUpdateDisplay) != 0; }
bool AudioEffectX::ioChanged() { return callHost(audioMasterIOChanged) != 0; }
bool AudioEffectX::sizeWindow(VstInt32 width, VstInt32 height) {
    return callHost(audioMasterSizeWindow, width, height) != 0;
}
// Only a positive answer counts: the host's -1 (cannot) and 0 (unknown) both give false. A null
// text never reaches the host.
bool AudioEffectX::canHostDo(char* text) {
    return text && callHost(audioMasterCanDo, 0, 0, text) > 0;
}
bool AudioEffectX::openFileSelector(VstFileSelect* fileSelect) {
    return fileSelect && callHost(audioMasterOpenFileSelector, 0, 0, fileSelect) != 0;
}
bool AudioEffectX::closeFileSelector(VstFileSelect* fileSelect) {
    return fileSelect && callHost(audioMasterCloseFileSelector, 0, 0, fileSelect) != 0;
}
void AudioEffectX::wantEvents(VstInt32 filter) { callHost(audioMasterWantMidi, 0, filter); }

// ---- speaker arrangements ----------------------------------------------------------

bool AudioEffectX::allocateArrangement(VstSpeakerArrangement** arrangement, VstInt32 nbChannels) {
    // Any count from 0 to 128 is accepted; 0 still gets a block with eight zeroed records.
    if (!arrangement || nbChannels < 0 || nbChannels > kMaxArrangementChannels) return false;
    // calloc zeroes the type field and every speaker record, so only numChannels needs setting.
    auto* fresh = static_cast<VstSpeakerArrangement*>(std::calloc(1, arrangementBytes(nbChannels)));
    if (!fresh) return false;
    fresh->numChannels = nbChannels;
    // The old block is freed only after the new one exists, so after any failure above
    // *arrangement still holds its previous block. Freeing a null pointer does nothing.
    std::free(*arrangement);
    *arrangement = fresh;
    return true;
}

bool AudioEffectX::deallocateArrangement(VstSpeakerArrangement** arrangement) {
    // Repeating the call on a handle that is already null is harmless and leaves it null.
    if (!arrangement) return false;
    std::free(*arrangement);
    *arrangement = nullptr;
    return true;
}

// The fields are copied one by one so that the name goes through vst_strncpy, which bounds it and
// terminates it in to->name.
bool AudioEffectX::copySpeaker(VstSpeakerProperties* to, VstSpeakerProperties* from) {
    if (!to || !from) return false;
    to->azimuth = from->azimuth;
    to->elevation = from->elevation;
    to->radius = from->radius;
    to->reserved = from->reserved;
    // Reads at most 63 bytes: the host's name need not be terminated in its field.
    vst_strncpy(to->name, from->name, kVstMaxNameLen - 1);
    to->type = from->type;
    return true;
}

bool AudioEffectX::matchArrangement(VstSpeakerArrangement** to, VstSpeakerArrangement* from) {
    if (!to || !from) return false;
    // Matching a handle to the block it already holds does nothing, so from stays valid for the
    // caller.
    if (*to == from) return true;
    VstSpeakerArrangement* copy = nullptr;
    // A channel count outside 0 to 128 fails here before anything is freed, leaving *to unchanged.
    if (!allocateArrangement(&copy, from->numChannels)) return false;
    copy->type = from->type;
    // Only numChannels records are copied; any padding records up to eight stay zero from calloc.
    for (VstInt32 i = 0; i < from->numChannels; ++i)
        copySpeaker(&copy->speakers[i], &from->speakers[i]);
    std::free(*to);
    *to = copy;
    return true;
}

// ---- dispatcher ---------------------------------------------------------------------

VstIntPtr AudioEffectX::dispatcher(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                                   float opt) {
    // Numeric answers, such as canDo's -1 or the chunk-info verdicts, pass through unchanged.
    char* text = static_cast<char*>(ptr);
    switch (opcode) {
        case effProcessEvents: return ptr ? processEvents(static_cast<VstEvents*>(ptr)) : 0;
        case effCanBeAutomated: return canParameterBeAutomated(index) ? 1 : 0;
        case effString2Parameter: return text && string2parameter(index, text) ? 1 : 0;
        // The category travels in value, the program in index.
        case effGetProgramNameIndexed:
            return text && getProgramNameIndexed((VstInt32)value, index, text) ? 1 : 0;
        case effGetInputProperties:
            return ptr && getInputProperties(index, static_cast<VstPinProperties*>(ptr)) ? 1 : 0;
        case effGetOutputProperties:
            return ptr && getOutputProperties(index, static_cast<VstPinProperties*>(ptr)) ? 1 : 0;
        case effGetPlugCategory: return getPlugCategory();
        // The input arrangement travels in value, the output in ptr.
        case effSetSpeakerArrangement:
            // Neither pointer is checked here, so an override must accept null for either.
            return setSpeakerArrangement(reinterpret_cast<VstSpeakerArrangement*>(value),
                                         static_cast<VstSpeakerArrangement*>(ptr))
                       ? 1
                       : 0;
        case effGetSpeakerArrangement: {
            // Both out-pointers must be present, because the base getSpeakerArrangement writes
            // null through each.
            auto** in = reinterpret_cast<VstSpeakerArrangement**>(value);
            auto** out = static_cast<VstSpeakerArrangement**>(ptr);
            return in && out && getSpeakerArrangement(in, out) ? 1 : 0;
        }
        case effSetBlockSizeAndSampleRate:
            setBlockSizeAndSampleRate((VstInt32)value, opt);
            return 0;
        case effSetBypass: return setBypass(value != 0) ? 1 : 0;
        case effGetEffectName: return text && getEffectName(text) ? 1 : 0;
        case effGetVendorString: return text && getVendorString(text) ? 1 : 0;
        case effGetProductString: return text && getProductString(text) ? 1 : 0;
        case effGetVendorVersion: return getVendorVersion();
        case effVendorSpecific: return vendorSpecific(index, value, ptr, opt);
        // canDo's answer is passed on as it is, so the host sees -1, 0 or 1.
        case effCanDo: return text ? canDo(text) : 0;
        case effGetTailSize: return getGetTailSize();
        case effGetParameterProperties:
            return ptr && getParameterProperties(index, static_cast<VstParameterProperties*>(ptr))
                       ? 1
                       : 0;
        case effGetVstVersion: return getVstVersion();
        case effEditKeyDown:
        case effEditKeyUp: {
            if (!editor) return 0;
            // index, value and opt fill the key in its declared order, with value and opt each
            // narrowed to one byte. An opt of 2.0, for example, becomes 2.
            VstKeyCode key{index, (unsigned char)value, (unsigned char)opt};
            bool used = opcode == effEditKeyDown ? editor->onKeyDown(key) : editor->onKeyUp(key);
            return used ? 1 : 0;
        }
        case effSetEditKnobMode: return editor && editor->setKnobMode((VstInt32)value) ? 1 : 0;
        case effBeginSetProgram: return beginSetProgram() ? 1 : 0;
        case effEndSetProgram: return endSetProgram() ? 1 : 0;
        case effShellGetNextPlugin: return text ? getNextShellPlugin(text) : 0;
        case effStartProcess: return startProcess();
        case effStopProcess: return stopProcess();
        // The base version returns value as it is: 4096 comes back as 4096.
        case effSetTotalSampleToProcess: return setTotalSampleToProcess((VstInt32)value);
        case effSetPanLaw: return setPanLaw((VstInt32)value, opt) ? 1 : 0;
        case effBeginLoadBank: return ptr ? beginLoadBank(static_cast<VstPatchChunkInfo*>(ptr)) : 0;
        case effBeginLoadProgram:
            return ptr ? beginLoadProgram(static_cast<VstPatchChunkInfo*>(ptr)) : 0;
        case effSetProcessPrecision: return setProcessPrecision((VstInt32)value) ? 1 : 0;
        case effGetNumMidiInputChannels: return getNumMidiInputChannels();
        case effGetNumMidiOutputChannels: return getNumMidiOutputChannels();
        // Every opcode not decoded here, including the editor rect, open, close and idle opcodes,
        // goes to the base decoder, which also answers 0 for any opcode it does not know.
        default: return AudioEffect::dispatcher(opcode, index, value, ptr, opt);
    }
}
