// Every number that travels through setParameter: the host parameter indices in the
// host's order, and the editor's control tags and commands above them. One home, so a
// control, the effect and the engine never disagree about what a number means.
#pragma once

namespace kelvoran {

// Host parameter indices 0..46 (each drives one program slot) and 47, the reload
// command the host also sees.
enum Param : int {
    kWetGain,
    kDryGain,
    kWallAbsorb,
    kWallHiCut,
    kWallScatter,
    kWallHeight,
    kAirAbsorb,
    kAirHiCut,
    kListenerX,
    kListenerY,
    kSource1X,
    kSource1Y,
    kSource2X,
    kSource2Y,
    kPreDelay,
    kScale,
    kHeadAngle,
    kDiffusionGain,
    kDiffusionScale,
    kDiffusionModulation,
    kDiffusionLowPass,
    kDiffusionBend,
    kPanX,
    kPanY,
    kStereo,
    kEq1Freq,
    kEq1Gain,
    kEq1Width,
    kEq2Freq,
    kEq2Gain,
    kEq2Width,
    kEq3Freq,
    kEq3Gain,
    kEq3Width,
    kEq4Freq,
    kEq4Gain,
    kEq4Width,
    kReverse,
    kSpeakerIn1,
    kSpeakerIn2,
    kSpeakerOut1,
    kSpeakerOut2,
    kSpeakerOut3,
    kSpeakerOut4,
    kSpeakerOut5,
    kNumRays,
    kSurround,
    kReloadProgram,  // 47: command, not a program value
};
static_assert(kReverse == 37 && kNumRays == 45 && kSurround == 46 && kReloadProgram == 47);

// EQ band b (0..3): frequency, gain and width indices.
constexpr int eqFreqParam(int band) { return kEq1Freq + 3 * band; }
constexpr int eqGainParam(int band) { return kEq1Gain + 3 * band; }
constexpr int eqWidthParam(int band) { return kEq1Width + 3 * band; }

// Editor control tags and commands (48 and above).
enum Tag : int {
    tagMainScreen = 48,     // main display changed a position
    tagProgramName = 49,    // name field edited
    tagPresetMenu = 50,     // main preset menu
    tagCategoryFirst = 51,  // + category 0..7; value = entry in the category
    tagCategoryLast = 58,
    tagMeterScreen = 64,  // panner moved on the meter screen
    tagViewToggle = 65,   // room editor / 3-D view
    tagEqView = 66,
    tagExport = 68,
    tagImpulseScreen = 69,  // also the engine's read-back index
    tagManual = 70,
    tagOptions = 71,
    tagLineTool = 72,
    tagBoxTool = 73,
    tagEditTool = 74,
    tagMirror = 75,
    tagClear = 76,
    tagUndo = 77,
    tagSpare78 = 78,  // sent by no control; like the view switches, keeps the room
    tagPreviousProgram = 79,
    tagNextProgram = 80,
    tagJog = 81,
};
constexpr int kNumTags = tagJog + 1;  // tags 0..81, parameters included

}  // namespace kelvoran
