/*
 * Answers the host's parameter queries. Values pass straight to the core, names and labels come
 * from the shared parameter tables, and value texts are formatted from the engine and then cut to
 * the host's short display buffer.
 */
#include "core/parameter_text.h"
#include "shell/effect_vst.h"

namespace kelvoran {

// ---- the host's parameter calls ---------------------------------------------------------

void EffectVST::setParameter(VstInt32 index, float value) { core.setParameter(index, value); }

float EffectVST::getParameter(VstInt32 index) { return core.getParameter(index); }

void EffectVST::getParameterName(VstInt32 index, char* text) {
    vst_strncpy(text, parameterName(index), kVstMaxNameLen - 1);
}

void EffectVST::getParameterLabel(VstInt32 index, char* label) {
    vst_strncpy(label, parameterLabel(index), kVstMaxParamStrLen - 1);
}

// Hosts show this text beside their own parameter controls.
void EffectVST::getParameterDisplay(VstInt32 index, char* text) {
    // Starts empty, so without an engine the host is given an empty string.
    char full[kFormatSize] = "";
    if (engine) formatParameter(*engine, index, full);
    vst_strncpy(text, full, kHostDisplayLength);
}

}  // namespace kelvoran
