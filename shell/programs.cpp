// Programs, names and the chunk state the host stores, handed to the core.
#include "shell/effect_vst.h"

namespace kelvoran {

void EffectVST::setProgram(VstInt32 index) { core.setProgram(index); }

VstInt32 EffectVST::getProgram() { return core.program(); }

void EffectVST::setProgramName(char* name) { core.setProgramName(name); }

void EffectVST::getProgramName(char* name) {
    // Cut to kHostProgramNameLength, so a longer program name reaches the host truncated.
    vst_strncpy(name, core.programName().c_str(), kHostProgramNameLength);
}

// The category is ignored; a missing engine or an index outside 0..kNumPrograms-1 gets false with
// text unwritten.
bool EffectVST::getProgramNameIndexed(VstInt32, VstInt32 index, char* text) {
    if (!engine || index < 0 || index >= kNumPrograms) return false;
    vst_strncpy(text, core.programName(index).c_str(), kHostProgramNameLength);
    return true;
}

VstInt32 EffectVST::getChunk(void** data, bool isPreset) { return core.getChunk(data, isPreset); }

VstInt32 EffectVST::setChunk(void* data, VstInt32 size, bool isPreset) {
    // The core's success becomes 1 and its failure 0 for the host.
    return core.setChunk(data, size, isPreset) ? 1 : 0;
}

}  // namespace kelvoran
