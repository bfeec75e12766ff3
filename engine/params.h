// The host parameters: one row each, in host order. The slot map, the program apply
// order and the names the host sees all come from here.
#pragma once
#include <array>

#include "engine/formatters.h"
#include "engine/parameter_scale.h"
#include "engine/program.h"
#include "engine/tags.h"

namespace kelvoran {

constexpr int kNumParameters = kReloadProgram + 1;     // what the host sees
constexpr int kNumProgramParameters = kReloadProgram;  // those that drive a program slot
static_assert(kNumParameters == 48 && kNumProgramParameters == kNumSlots);

// Whether a change makes the tracer start the room over.
enum Retrace : bool { keepsRoom = false, retraces = true };
// Whether the editor's control of it reaches the host as automation, or as a plain value
// (the switches, routing, ray count and outputs choice).
enum Automation : bool { notAutomated = false, automated = true };
// Whether the value goes into the program slot as it arrives, or only by the rule of the
// parameter (a mono input forces the stereo switch off; a negative pin stores nothing).
enum Store : bool { storedByRule = false, storedAsGiven = true };

// Highest host channel a routing slot may name; -1 leaves the routing as it is.
constexpr float kHighestChannel = 31;

struct ParameterRow {
    Param param;       // host index; equals the row's position
    Slot slot;         // the program slot it drives
    const char* name;  // shown to the host
    Formatter format;  // turns the displayed quantity into the value text
    Retrace retrace;
    Automation automation;
    Store store = storedAsGiven;
    // What a stored program (chunk, file) may hold in the slot.
    float lowest = 0, highest = 1;
    const char* label = "amount";
};

// Routing, ray count and outputs have controls of their own in the editor: the host
// sees a single space as their name.
constexpr ParameterRow kParameters[kNumProgramParameters] = {
    {kWetGain, parGain, "Wet gain", formatDecibels, retraces, automated},
    {kDryGain, parDryOut, "Dry gain", formatDecibels, keepsRoom, automated},
    {kWallAbsorb, parAbsorb, "Wall absorb", formatPercentHundredths, retraces, automated},
    {kWallHiCut, parHiCut, "Wall hi-cut", formatPercentHundredths, retraces, automated},
    {kWallScatter, parScatter, "Wall scatter", formatPercentHundredths, retraces, automated},
    {kWallHeight, parHeight, "Wall height", formatMetres, retraces, automated},
    {kAirAbsorb, parAbsorbAir, "Air absorb", formatPercentHundredths, retraces, automated},
    {kAirHiCut, parHiCutAir, "Air Hi-cut", formatPercentHundredths, retraces, automated},
    {kListenerX, parEarsX, "Listener X", formatMetres, retraces, automated},
    {kListenerY, parEarsY, "Listener Y", formatMetres, retraces, automated},
    {kSource1X, parSource1X, "Source 1 X", formatMetres, retraces, automated},
    {kSource1Y, parSource1Y, "Source 1 Y", formatMetres, retraces, automated},
    {kSource2X, parSource2X, "Source 2 X", formatMetres, retraces, automated},
    {kSource2Y, parSource2Y, "Source 2 Y", formatMetres, retraces, automated},
    {kPreDelay, parPreDelay, "DBT Pre-delay", formatMilliseconds, retraces, automated},
    {kScale, parScale, "DBT Scale", formatPercentRounded, retraces, automated},
    {kHeadAngle, parHeadAngle, "DBT Head angle", formatInteger, retraces, automated},
    {kDiffusionGain, parDiffusion, "Diffusion Gain", formatDecibels, keepsRoom, automated},
    {kDiffusionScale, parDiffSize, "Diffusion Scale", formatPercentTruncated, keepsRoom, automated},
    {kDiffusionModulation, parDiffMod, "Diffusion Modulation", formatInteger, keepsRoom, automated},
    {kStereoWidth, parDiffWidth, "Diffusion Low-Pass", formatWidth, keepsRoom, automated},
    {kDiffusionBend, parBend, "Diffusion Bend", formatPercentRounded, retraces, automated},
    {kPanX, parPanX, "Pan L-R", formatMetres, keepsRoom, automated},
    {kPanY, parPanY, "Pan F-B", formatMetres, keepsRoom, automated},
    {kStereo, parStereoOnOff, "Stereo button", formatInteger, retraces, notAutomated, storedByRule},
    {kEq1Freq, parEQfreq1, "EQ 1 Freq", formatInteger, keepsRoom, automated},
    {kEq1Gain, parEQgain1, "EQ 1 Gain", formatDecibels, keepsRoom, automated},
    {kEq1Width, parEQwide1, "EQ 1 Width", formatPercentRounded, keepsRoom, automated},
    {kEq2Freq, parEQfreq2, "EQ 2 Freq", formatInteger, keepsRoom, automated},
    {kEq2Gain, parEQgain2, "EQ 2 Gain", formatDecibels, keepsRoom, automated},
    {kEq2Width, parEQwide2, "EQ 2 Width", formatPercentRounded, keepsRoom, automated},
    {kEq3Freq, parEQfreq3, "EQ 3 Freq", formatInteger, keepsRoom, automated},
    {kEq3Gain, parEQgain3, "EQ 3 Gain", formatDecibels, keepsRoom, automated},
    {kEq3Width, parEQwide3, "EQ 3 Width", formatPercentRounded, keepsRoom, automated},
    {kEq4Freq, parEQfreq4, "EQ 4 Freq", formatInteger, keepsRoom, automated},
    {kEq4Gain, parEQgain4, "EQ 4 Gain", formatDecibels, keepsRoom, automated},
    {kEq4Width, parEQwide4, "EQ 4 Width", formatPercentRounded, keepsRoom, automated},
    {kReverse, parReverseOnOff, "Reverse button", formatInteger, retraces, notAutomated},
    {kSpeakerIn1, parSpeakerIn1, "Input 1 channel", formatInteger, retraces, notAutomated,
     storedByRule, -1, kHighestChannel},
    {kSpeakerIn2, parSpeakerIn2, "Input 2 channel", formatInteger, retraces, notAutomated,
     storedByRule, -1, kHighestChannel},
    {kSpeakerOut1, parSpeakerOut1, "Output 1 channel", formatInteger, retraces, notAutomated,
     storedByRule, -1, kHighestChannel},
    {kSpeakerOut2, parSpeakerOut2, "Output 2 channel", formatInteger, retraces, notAutomated,
     storedByRule, -1, kHighestChannel},
    {kSpeakerOut3, parSpeakerOut3, "Output 3 channel", formatInteger, retraces, notAutomated,
     storedByRule, -1, kHighestChannel},
    {kSpeakerOut4, parSpeakerOut4, "Output 4 channel", formatInteger, retraces, notAutomated,
     storedByRule, -1, kHighestChannel},
    {kSpeakerOut5, parSpeakerOut5, "Output 5 channel", formatInteger, retraces, notAutomated,
     storedByRule, -1, kHighestChannel},
    {kNumRays, parNumRays, "Rays", formatInteger, retraces, notAutomated},
    {kOutputsChoice, parSurround, "Surround", formatInteger, retraces, notAutomated, storedAsGiven, 0,
     2},
};

// Values no formula can use: a host's or file's NaN, infinities and absurd magnitudes.
inline bool isUsableValue(float x) { return x == x && x >= -1000.0f && x <= 1000.0f; }

// A program read from outside (chunk, file) with every slot held to its parameter's
// range (NaN to the lowest end); a value already in range keeps its exact bytes.
void holdToParameterRanges(KelvoranProgram& p);

constexpr bool isProgramParameter(int index) { return index >= 0 && index < kNumProgramParameters; }

// Program slot of each host index 0..46, derived from the rows.
constexpr std::array<Slot, kNumProgramParameters> kParameterSlot = [] {
    std::array<Slot, kNumProgramParameters> slots{};
    for (int i = 0; i < kNumProgramParameters; ++i) slots[i] = kParameters[i].slot;
    return slots;
}();

// Host parameter index of each program slot (the inverse of kParameterSlot).
constexpr int parameterOfSlot(int slot) {
    for (int i = 0; i < kNumProgramParameters; ++i)
        if (kParameterSlot[i] == slot) return i;
    return -1;
}

// The order in which a program switch applies a program's values.
constexpr Param kProgramApplyOrder[kNumProgramParameters] = {
    kListenerX,      kListenerY,
    kSource1X,       kSource1Y,
    kSource2X,       kSource2Y,
    kSpeakerIn1,     kSpeakerIn2,
    kSpeakerOut1,    kSpeakerOut2,
    kSpeakerOut3,    kSpeakerOut4,
    kSpeakerOut5,    kHeadAngle,
    kDiffusionGain,  kDiffusionModulation,
    kDiffusionScale, kStereoWidth,
    kStereo,         kReverse,
    kWetGain,        kDryGain,
    kWallAbsorb,     kWallHiCut,
    kAirAbsorb,      kAirHiCut,
    kScale,          kPreDelay,
    kNumRays,        kPanX,
    kPanY,           kOutputsChoice,
    kDiffusionBend,  kWallHeight,
    kWallScatter,    kEq1Freq,
    kEq1Gain,        kEq1Width,
    kEq2Freq,        kEq2Gain,
    kEq2Width,       kEq3Freq,
    kEq3Gain,        kEq3Width,
    kEq4Freq,        kEq4Gain,
    kEq4Width,
};

namespace detail {
constexpr bool rowsInHostOrder() {
    for (int i = 0; i < kNumProgramParameters; ++i)
        if (kParameters[i].param != i) return false;
    return true;
}
constexpr bool eachSlotOnce() {
    for (int s = 0; s < kNumSlots; ++s) {
        int uses = 0;
        for (const ParameterRow& row : kParameters) uses += row.slot == s;
        if (uses != 1) return false;
    }
    return true;
}
constexpr bool applyOrderCoversAll() {
    for (int i = 0; i < kNumProgramParameters; ++i) {
        int uses = 0;
        for (Param p : kProgramApplyOrder) uses += p == i;
        if (uses != 1) return false;
    }
    return true;
}
}  // namespace detail
static_assert(detail::rowsInHostOrder(), "kParameters must list the host indices in order");
static_assert(detail::eachSlotOnce(), "every program slot belongs to exactly one parameter");
static_assert(detail::applyOrderCoversAll(), "a program switch applies every parameter once");

}  // namespace kelvoran
