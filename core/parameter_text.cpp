#include "core/parameter_text.h"

#include <algorithm>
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

namespace {
// The engine quantity behind the value display of index, as applyParameter makes it of x.
float quantityOfValue(int index, float x, float rate) {
    switch (index) {
        case kWetGain:
        case kDryGain: return squaredLevel(x);
        case kWallAbsorb:
        case kWallHiCut: return wallLoss(x);
        case kWallScatter: return scatterAngle(x);
        case kWallHeight: return wallHeight(x);
        case kAirAbsorb:
        case kAirHiCut: return airLoss(x);
        case kListenerX:
        case kListenerY:
        case kSource1X:
        case kSource1Y:
        case kSource2X:
        case kSource2Y:
        case kPanX:
        case kPanY: return gridPosition(x);
        case kPreDelay: return preDelay(x);
        case kScale: return roomScale(x);
        case kHeadAngle: return float(headAngle(x));
        case kDiffusionGain: return diffusionLevel(x);
        case kDiffusionScale: return diffusionScale(x);
        case kDiffusionModulation: return modulationDepth(x);
        case kStereoWidth: return stereoWidth(x);
        case kStereo:
        case kReverse: return float(toInt(x));
        case kNumRays: return float(rayCount(x));
        case kEq1Freq:
        case kEq2Freq:
        case kEq3Freq:
        case kEq4Freq: return eqFrequency(x, rate);
        case kEq1Gain:
        case kEq2Gain:
        case kEq3Gain:
        case kEq4Gain: return eqGainDb(x);
        default: return x;  // bend, widths, routing and the outputs choice
    }
}

// The engine's current quantity behind the value display of index. Not the stored value
// through quantityOfValue: the editor moves markers and the panner, a kept dry level
// outlives a program switch, and the host's value is shown before it is applied.
float currentQuantity(const ReverbEngine& e, int index) {
    switch (index) {
        case kWetGain: return e.wetGain;
        case kDryGain: return e.dryGain;
        case kWallAbsorb: return e.wallAbsorb;
        case kWallHiCut: return e.wallHiCut;
        case kWallScatter: return e.scatter;
        case kWallHeight: return e.height;
        case kAirAbsorb: return e.airAbsorb;
        case kAirHiCut: return e.airHiCut;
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
        case kEq4Gain: return e.eqGain[(index - kEq1Gain) / 3];
        default: break;
    }
    // Widths, routing and the outputs choice: the stored value itself.
    return isProgramParameter(index) ? e.hostValue[index].load() : 0.0f;
}

// What the value display of index shows for the engine quantity q.
float shownQuantity(int index, float q) {
    switch (index) {
        case kWetGain: return q * 1.58489f;
        case kWallAbsorb:
        case kWallHiCut: return 1.0f - q;
        case kWallHeight: return q * 0.5f + 2.0f;
        case kAirAbsorb:
        case kAirHiCut: return (1.0f - q) * 100.0f;
        case kEq1Gain:
        case kEq2Gain:
        case kEq3Gain:
        case kEq4Gain: return std::pow(10.0f, q / 20.0f);
        default: return q;
    }
}

}  // namespace

float displayedValueAt(int index, float value, float rate) {
    return shownQuantity(index, quantityOfValue(index, value, rate));
}

float displayedValue(const ReverbEngine& e, int index) {
    return shownQuantity(index, currentQuantity(e, index));
}

bool formatParameter(const ReverbEngine& engine, int index, char* text) {
    if (!isProgramParameter(index)) return false;
    kParameters[index].format(displayedValue(engine, index), text);
    return true;
}

bool formatParameterValue(int index, float value, float sampleRate, char* text) {
    if (!isProgramParameter(index) || !isUsableValue(value)) return false;
    kParameters[index].format(displayedValueAt(index, value, sampleRate), text);
    return true;
}

bool parseParameterText(int index, const char* text, float sampleRate, float* value) {
    if (!isProgramParameter(index) || !text) return false;
    const ParameterRow& row = kParameters[index];
    const Parser parse = parserOf(row.format);
    double target;
    if (!parse || !parse(text, &target)) return false;
    char typed[kFormatSize];  // the text of the quantity as typed
    row.format(float(target), typed);

    // The shown quantity neither rises everywhere (the head angle wraps) nor moves
    // everywhere (the scale holds at its least): a fine grid over the range first.
    constexpr int kSteps = 4096;
    auto at = [&](int i) { return row.lowest + (row.highest - row.lowest) * (float(i) / kSteps); };
    // A quantity out of reach counts as the nearest one in reach.
    float least = displayedValueAt(index, at(0), sampleRate), most = least;
    for (int i = 1; i <= kSteps; ++i) {
        const float shown = displayedValueAt(index, at(i), sampleRate);
        least = std::min(least, shown), most = std::max(most, shown);
    }
    target = std::clamp(target, double(least), double(most));

    // Best first: the text given, the text of the quantity typed, then the nearest quantity.
    int bestRank = -1;
    double bestDistance = 0;
    float best = row.lowest;
    auto consider = [&](float v) {
        const float shown = displayedValueAt(index, v, sampleRate);
        char t[kFormatSize];
        row.format(shown, t);
        const int rank = std::strcmp(t, text) == 0 ? 2 : std::strcmp(t, typed) == 0 ? 1 : 0;
        const double off = double(shown) - target;
        if (rank > bestRank || (rank == bestRank && std::fabs(off) < bestDistance))
            bestRank = rank, bestDistance = std::fabs(off), best = v;
        return off;
    };
    int nearest = 0;
    double nearestOff = consider(at(0));
    for (int i = 1; i <= kSteps; ++i)
        if (const double off = consider(at(i)); std::fabs(off) < std::fabs(nearestOff))
            nearest = i, nearestOff = off;
    // Texts narrower than a grid step: halving toward the quantity on either side.
    for (int side : {-1, 1}) {
        if (nearest + side < 0 || nearest + side > kSteps) continue;
        float a = at(nearest), b = at(nearest + side);
        const bool below = nearestOff < 0;
        if ((consider(b) < 0) == below) continue;
        for (;;) {
            const float mid = a + 0.5f * (b - a);
            if (mid == a || mid == b) break;
            ((consider(mid) < 0) == below ? a : b) = mid;
        }
    }
    *value = best;
    return true;
}

}  // namespace kelvoran
