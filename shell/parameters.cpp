#include "shell/parameters.h"

#include <cmath>
#include <cstring>

#include "editor/kelvoran_editor.h"
#include "shell/effect_vst.h"
#include "shell/host_turn.h"

namespace kelvoran {

// Every index the host sees has a name of its own: hosts that keep settings by name
// (Audacity) gave one stored value to all parameters sharing a blank name.
const char* parameterName(int index) {
    if (isProgramParameter(index)) return kParameters[index].name;
    return index == kReloadProgram ? "Reload program" : " ";
}

const char* parameterLabel(int index) {
    return isProgramParameter(index) ? kParameters[index].label : kParameters[0].label;
}

float displayedValue(const ReverbEngine& e, int index) {
    switch (index) {
        case kWetGain: return e.wetGain * 1.58489f;
        case kDryGain: return e.dryGain;
        case kWallAbsorb: return 1.0f - e.wallAbsorb;
        case kWallHiCut: return 1.0f - e.wallHiCut;
        case kWallScatter: return e.scatter;
        case kWallHeight: return e.height * 0.5f + 2.0f;
        case kAirAbsorb: return (1.0f - e.airAbsorb) * 100.0f;
        case kAirHiCut: return (1.0f - e.airHiCut) * 100.0f;
        case kListenerX: return e.earsX;
        case kListenerY: return e.earsY;
        case kSource1X: return e.source1X;
        case kSource1Y: return e.source1Y;
        case kSource2X: return e.source2X;
        case kSource2Y: return e.source2Y;
        case kPreDelay: return e.preDelayMs;
        case kScale: return e.scale;
        case kHeadAngle: return float(e.headAngleDegrees);
        case kDiffusionGain: return e.diffusionGain;
        case kDiffusionScale: return e.diffusionSize;
        case kDiffusionModulation: return e.diffusionMod;
        case kDiffusionLowPass: return e.width;
        case kDiffusionBend: return e.bend;
        case kPanX: return e.panX;
        case kPanY: return e.panY;
        case kStereo: return float(e.stereoSources);
        case kReverse: return float(e.reverse);
        case kNumRays: return float(e.numRays);
        case kEq1Freq:
        case kEq2Freq:
        case kEq3Freq:
        case kEq4Freq: return e.eqFreq[(index - kEq1Freq) / 3];
        case kEq1Gain:
        case kEq2Gain:
        case kEq3Gain:
        case kEq4Gain: return std::pow(10.0f, e.eqGain[(index - kEq1Gain) / 3] / 20.0f);
        default: break;
    }
    // Widths, routing and the outputs choice: the stored value itself.
    return isProgramParameter(index) ? e.hostValue[index].load() : 0.0f;
}

bool formatParameter(const ReverbEngine& engine, int index, char* text) {
    if (!isProgramParameter(index)) return false;
    kParameters[index].format(displayedValue(engine, index), text);
    return true;
}

// ---- the effect's parameter path ------------------------------------------------------

void EffectVST::setParameter(VstInt32 index, float value) {
    // A value no formula can use changes nothing; queued, it would take the place of one
    // that does.
    if (!engine || !isUsableValue(value)) return;
    if (isProgramCommand(index)) {
        if (onAudioThread()) {
            // Made between two blocks: the engine's own part and the editor's now, if free.
            uint32_t bits;
            std::memcpy(&bits, &value, sizeof bits);
            waitingCommand.store((uint64_t(uint32_t(index) + 1) << 32) | bits);
            queued.put(index, value);
            takeQueuedIfFree();
            return;
        }
        HostTurn turn(*this);
        engine->applyParameter(index, value);
        runCommand(index, value, Where::hostTurn);
        if (KelvoranEditor* e = kelvoranEditor()) e->setParameter(index, value);
        return;
    }
    engine->showValue(index, value);
    // A negative routing value stores nothing and only has the room traced again.
    const bool keepsRouting = index >= kSpeakerIn1 && index <= kSpeakerOut5 && value < 0;
    queued.put(keepsRouting ? ParameterQueue::kOther : index, value);
    takeQueuedIfFree();
}

void EffectVST::applyValue(VstInt32 index, float value) {
    engine->applyParameter(index, value);
    if (KelvoranEditor* e = kelvoranEditor()) e->setParameter(index, value);
}

void EffectVST::takeQueued() {
    queued.take([this](int index, float value) { applyValue(index, value); });
}

void EffectVST::takeQueuedIfFree() {
    // The queue and the flag are sequentially consistent: a thread that put a value and
    // then finds the state taken can rely on the holder looking again after letting go.
    StateLock& state = engine->stateLock;
    while (!queued.empty() && state.tryTake()) {
        takeQueued();
        state.release();
    }
}

void EffectVST::runCommand(VstInt32 index, float value, Where where) {
    if (!std::isfinite(value)) return;
    if (index == kReloadProgram) {
        loadProgram(curProgram, where);
    } else if (index >= tagCategoryFirst && index <= tagCategoryLast) {
        const int category = index - tagCategoryFirst;
        const int entry = toInt(value);
        int first = 0;
        for (int k = 0; k < category; ++k) first += engine->categoryCount[k];
        // Only an entry of the chosen category picks a program.
        if (entry < 0 || entry >= engine->categoryCount[category]) return;
        if (first + entry != curProgram) loadProgram(first + entry, where);
    } else if (index == tagPreviousProgram && value == 0.0f) {
        stepProgram(-1, where);
    } else if (index == tagNextProgram && value == 0.0f) {
        stepProgram(+1, where);
    }
}

void EffectVST::stepProgram(int step, Where where) {
    const int target = (curProgram + step + kNumPrograms) % kNumPrograms;
    if (target == curProgram) return;
    loadProgram(target, where);
    if (KelvoranEditor* e = kelvoranEditor()) e->setParameter(tagProgramName, float(target));
}

float EffectVST::getParameter(VstInt32 index) {
    return engine ? engine->parameterValue(index) : 0.0f;
}

void EffectVST::getParameterName(VstInt32 index, char* text) {
    vst_strncpy(text, parameterName(index), kVstMaxNameLen - 1);
}

void EffectVST::getParameterLabel(VstInt32 index, char* label) {
    vst_strncpy(label, parameterLabel(index), kVstMaxParamStrLen - 1);
}

// Hosts show this text beside their own parameter controls.
void EffectVST::getParameterDisplay(VstInt32 index, char* text) {
    char full[kFormatSize] = "";
    if (engine) formatParameter(*engine, index, full);
    vst_strncpy(text, full, kHostDisplayLength);
}

}  // namespace kelvoran
