/*
 * Builds the AEffect record the host holds and routes the host's calls on it back to this object.
 * Each entry function reads the object field, which the constructor sets to this, and calls the
 * matching virtual. dispatcher decodes the core opcodes, checks buffer pointers before using them,
 * and passes editor opcodes on when an editor is set. Calls to the host go through callHost, which
 * answers 0 when no callback was given. On effClose the entry point lets dispatcher run close()
 * and then deletes the effect, which also deletes its editor.
 */
#include "vst/audioeffect.h"

#include <cstring>

#include "vst/aeffeditor.h"

// Stops at the first terminator in src or after maxLen characters, so src need not be terminated
// within maxLen. The terminator goes at dst[n]: with maxLen 3 and src "abcdef", dst gets "abc" and
// dst[3] = 0.
char* vst_strncpy(char* dst, const char* src, size_t maxLen) {
    size_t n = 0;
    while (n < maxLen && src[n]) {
        dst[n] = src[n];
        ++n;
    }
    dst[n] = 0;
    return dst;
}

namespace {

// A null record, or one whose object field is null, gives null, and every entry below then does
// nothing and answers 0.
AudioEffect* effectOf(AEffect* e) { return e ? static_cast<AudioEffect*>(e->object) : nullptr; }

VstIntPtr VSTCALLBACK dispatchEntry(AEffect* e, VstInt32 opcode, VstInt32 index, VstIntPtr value,
                                    void* ptr, float opt) {
    AudioEffect* effect = effectOf(e);
    if (!effect) return 0;
    if (opcode == effClose) {
        // The host gives up the record with this call; nothing may touch it afterwards.
        effect->dispatcher(opcode, index, value, ptr, opt);
        // This runs ~AudioEffect, which deletes the editor too. The record is a member of the
        // object, so it is freed here as well.
        delete effect;
        return 1;
    }
    return effect->dispatcher(opcode, index, value, ptr, opt);
}

void VSTCALLBACK processEntry(AEffect* e, float** in, float** out, VstInt32 n) {
    if (AudioEffect* effect = effectOf(e)) effect->process(in, out, n);
}

void VSTCALLBACK processReplacingEntry(AEffect* e, float** in, float** out, VstInt32 n) {
    if (AudioEffect* effect = effectOf(e)) effect->processReplacing(in, out, n);
}

void VSTCALLBACK processDoubleEntry(AEffect* e, double** in, double** out, VstInt32 n) {
    if (AudioEffect* effect = effectOf(e)) effect->processDoubleReplacing(in, out, n);
}

void VSTCALLBACK setParameterEntry(AEffect* e, VstInt32 index, float value) {
    if (AudioEffect* effect = effectOf(e)) effect->setParameter(index, value);
}

// With no object attached the host reads 0.0 rather than calling through a null pointer.
float VSTCALLBACK getParameterEntry(AEffect* e, VstInt32 index) {
    AudioEffect* effect = effectOf(e);
    return effect ? effect->getParameter(index) : 0.0f;
}

}  // namespace

// The whole record is zeroed first, so every field not set below, such as initialDelay and the
// has-editor flag, starts at 0. The defaults declare one input, two outputs and replacing
// processing; a derived constructor changes them through the setters.
AudioEffect::AudioEffect(audioMasterCallback host, VstInt32 programs, VstInt32 params)
    : audioMaster(host), numPrograms(programs), numParams(params) {
    std::memset(&cEffect, 0, sizeof cEffect);
    cEffect.magic = kEffectMagic;
    cEffect.dispatcher = dispatchEntry;
    cEffect.process = processEntry;
    cEffect.setParameter = setParameterEntry;
    cEffect.getParameter = getParameterEntry;
    cEffect.numPrograms = numPrograms;
    cEffect.numParams = numParams;
    cEffect.numInputs = 1;
    cEffect.numOutputs = 2;
    cEffect.flags = effFlagsCanReplacing;
    cEffect.ioRatio = 1.0f;
    // effectOf reads this back on every host call, so the record must stay inside this instance
    // for as long as the host uses it.
    cEffect.object = this;
    cEffect.uniqueID = vstFourCC('N', 'o', 'E', 'f');
    cEffect.version = 1;
    cEffect.processReplacing = processReplacingEntry;
    cEffect.processDoubleReplacing = processDoubleEntry;
}

AudioEffect::~AudioEffect() { delete editor; }

// Touches only the given bits. Clearing effFlagsHasEditor, for example, leaves
// effFlagsCanReplacing set.
void AudioEffect::setFlag(VstInt32 flag, bool state) {
    if (state) cEffect.flags |= flag;
    else cEffect.flags &= ~flag;
}

void AudioEffect::setEditor(AEffEditor* newEditor) {
    editor = newEditor;
    // The flag follows the pointer, so passing null tells the host there is no editor.
    setFlag(effFlagsHasEditor, newEditor != nullptr);
}

VstIntPtr AudioEffect::callHost(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                                float opt) {
    return audioMaster ? audioMaster(&cEffect, opcode, index, value, ptr, opt) : 0;
}

VstInt32 AudioEffect::getMasterVersion() {
    if (!audioMaster) return 1;
    VstInt32 version = (VstInt32)callHost(audioMasterVersion);
    return version ? version : 1;
}

// The effect's own value changes before the host is told of it.
void AudioEffect::setParameterAutomated(VstInt32 index, float value) {
    setParameter(index, value);
    callHost(audioMasterAutomate, index, 0, nullptr, value);
}

// ptr is viewed as text up front, but only the string opcodes read it that way, and each checks it
// for null first. Only effGetProgram, the editor rect and open results and the two chunk calls can
// answer anything other than 0.
VstIntPtr AudioEffect::dispatcher(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                                  float opt) {
    char* text = static_cast<char*>(ptr);
    switch (opcode) {
        case effOpen: open(); return 0;
        case effClose: close(); return 0;
        case effSetProgram:
            // An out-of-range number never reaches setProgram. With numPrograms 5, for example, 0
            // to 4 are accepted and 5 is ignored.
            if (value >= 0 && value < numPrograms) setProgram((VstInt32)value);
            return 0;
        case effGetProgram: return getProgram();
        // Every opcode that hands over a buffer is refused when the buffer is missing.
        case effSetProgramName:
            if (text) setProgramName(text);
            return 0;
        case effGetProgramName:
            if (text) getProgramName(text);
            return 0;
        case effGetParamLabel:
            if (text) getParameterLabel(index, text);
            return 0;
        case effGetParamDisplay:
            if (text) getParameterDisplay(index, text);
            return 0;
        case effGetParamName:
            if (text) getParameterName(index, text);
            return 0;
        case effSetSampleRate: setSampleRate(opt); return 0;
        case effSetBlockSize: setBlockSize((VstInt32)value); return 0;
        case effMainsChanged:
            // A non-zero value switches the effect on through resume, and zero switches it off
            // through suspend.
            if (value) resume();
            else suspend();
            return 0;
        case effEditGetRect:
            // Both the editor and the out-pointer must exist. The base editor writes null and
            // answers false, so this gives 0 unless a derived editor supplies a rect.
            return editor && ptr && editor->getRect(static_cast<ERect**>(ptr)) ? 1 : 0;
        // ptr, the parent window, is passed on even when null. The base open records it but
        // answers false, so only a derived editor that builds its window yields 1.
        case effEditOpen: return editor && editor->open(ptr) ? 1 : 0;
        case effEditClose:
            if (editor) editor->close();
            return 0;
        case effEditIdle:
            if (editor) editor->idle();
            return 0;
        // A non-zero index asks for a single program rather than the bank. The return is the
        // chunk's byte count, 0 by default.
        case effGetChunk: return ptr ? getChunk(static_cast<void**>(ptr), index != 0) : 0;
        case effSetChunk:
            // A size that does not fit the 32-bit argument must not wrap into a valid one.
            if (!ptr || value < 0 || value > INT32_MAX) return 0;
            return setChunk(ptr, (VstInt32)value, index != 0);
        default: return 0;
    }
}
