#include "core/parameter_text.h"

#include <cmath>
#include <cstring>

#include "engine/engine.h"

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
        case kStereoWidth: return e.width;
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

}  // namespace kelvoran
