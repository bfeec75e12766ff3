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
    kStereoWidth,  // hosts see "Diffusion Low-Pass": the final mix's stereo width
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
    kOutputsChoice,  // hosts see "Surround": 2, 4 or 5 outputs
    kReloadProgram,  // 47: command, not a program value
};
static_assert(kReverse == 37 && kNumRays == 45 && kOutputsChoice == 46 && kReloadProgram == 47);

// EQ band b (0..3): frequency, gain and width indices.
constexpr int eqFreqParam(int band) { return kEq1Freq + 3 * band; }
constexpr int eqGainParam(int band) { return kEq1Gain + 3 * band; }
constexpr int eqWidthParam(int band) { return kEq1Width + 3 * band; }

// Editor control tags and commands, right after the host's parameters. The gaps are
// tags no control uses.
enum Tag : int {
    tagMainScreen = kReloadProgram + 1,    // main display changed a position
    tagProgramName = tagMainScreen + 1,    // name field edited
    tagPresetMenu = tagProgramName + 1,    // main preset menu
    tagCategoryFirst = tagPresetMenu + 1,  // + category 0..7; value = entry in the category
    tagCategoryLast = tagCategoryFirst + 7,
    tagMeterScreen = tagCategoryLast + 6,  // panner moved on the meter screen
    tagViewToggle = tagMeterScreen + 1,    // room editor / 3-D view
    tagEqView = tagViewToggle + 1,
    tagExport = tagEqView + 2,
    tagImpulseScreen = tagExport + 1,  // also the engine's read-back index
    tagManual = tagImpulseScreen + 1,
    tagOptions = tagManual + 1,
    tagLineTool = tagOptions + 1,
    tagBoxTool = tagLineTool + 1,
    tagEditTool = tagBoxTool + 1,
    tagMirror = tagEditTool + 1,
    tagClear = tagMirror + 1,
    tagUndo = tagClear + 1,
    tagSpare78 = tagUndo + 1,  // sent by no control; like the view switches, keeps the room
    tagPreviousProgram = tagSpare78 + 1,
    tagNextProgram = tagPreviousProgram + 1,
    tagJog = tagNextProgram + 1,
};
// Stored in programs and sent by hosts as setParameter indices: the numbers never move.
static_assert(tagMainScreen == 48 && tagCategoryLast == 58 && tagMeterScreen == 64 &&
              tagExport == 68 && tagLineTool == 72 && tagUndo == 77 && tagJog == 81);
constexpr int kNumTags = tagJog + 1;  // tags 0..81, parameters included

}  // namespace kelvoran
