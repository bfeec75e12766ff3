/*
 * Applies host parameter values to the engine and keeps the values the host reads back.
 * applyParameter drops unusable values and writes the program slot. It then turns the value into
 * an engine quantity with the parameter_scale formulas, republishes the slot as the host value,
 * and bumps roomSerial unless the index keeps the room. showValue and publishProgramValues only
 * refresh hostValue, which parameterValue returns. setEqBand designs the display filter first and
 * hands a band to the audio chains through eqDesigns only when that design is usable.
 */
#include <cmath>

#include "dsp/eq_filter.h"
#include "engine/engine.h"
#include "engine/params.h"

namespace kelvoran {

namespace {
// Shelves narrow as x rises, from 1.0 at x = 0 to 0.2 at x = 1; peaks widen from 0.1 to 3.1.
float shelfWidth(float x) { return 0.2f + 0.8f * (1.0f - x); }
float peakWidth(float x) { return 0.1f + 3.0f * x; }

// Whether a change at this index leaves the traced room as it is.
bool keepsRoomAt(int index) {
    // Program parameters follow their row's retrace flag. Among other indices only the listed tags
    // keep the room, and any other index counts as a change to it.
    if (isProgramParameter(index)) return kParameters[index].retrace == keepsRoom;
    switch (index) {
        case tagViewToggle:
        case tagEqView:
        case tagExport:
        case tagManual:
        case tagOptions:
        case tagLineTool:
        case tagBoxTool:
        case tagEditTool:
        case tagMirror:
        case tagSpare78: return true;
        default: return false;
    }
}
}  // namespace

void holdToParameterRanges(KelvoranProgram& p) {
    for (const ParameterRow& row : kParameters) {
        float& x = p.slot[row.slot];
        // Written as a negated compare so that NaN, for which every compare is false, goes to the
        // lowest end; values in range are never rewritten.
        if (!(x >= row.lowest)) x = row.lowest;  // NaN too
        if (x > row.highest) x = row.highest;
    }
}

void ReverbEngine::applyParameter(int index, float x) {
    // Hosts and files may carry anything; a value no formula can use changes nothing.
    if (!isUsableValue(x)) return;
    KelvoranProgram& p = program();
    bool overlay = !programLoading;
    // Rows stored by rule skip this and write their slot in their own case below.
    if (isProgramParameter(index) && kParameters[index].store == storedAsGiven)
        storeSlot(p.slot[kParameterSlot[index]], x);

    switch (index) {
        case kWetGain: wetGain = squaredLevel(x); break;
        case kDryGain: dryGain = squaredLevel(x); break;
        case kWallAbsorb: wallAbsorb = wallLoss(x); break;
        case kWallHiCut: wallHiCut = wallLoss(x); break;
        case kWallScatter:
            scatter = scatterAngle(x);
            if (overlay) view.overlayMode = 1, view.overlayTicks = 10;
            break;
        case kWallHeight: height = wallHeight(x); break;
        case kAirAbsorb: airAbsorb = airLoss(x); break;
        case kAirHiCut: airHiCut = airLoss(x); break;
        case kListenerX: earsX = gridPosition(x); break;
        case kListenerY: earsY = gridPosition(x); break;
        case kSource1X: source1X = gridPosition(x); break;
        case kSource1Y: source1Y = gridPosition(x); break;
        case kSource2X: source2X = gridPosition(x); break;
        case kSource2Y: source2Y = gridPosition(x); break;
        case kPreDelay: preDelayMs = preDelay(x); break;
        case kScale: scale = roomScale(x); break;
        case kHeadAngle:
            headAngleDegrees = headAngle(x);
            // The angle runs from x + 0.5 turns, so x = 0.5 gives sin 0 and cos 1, the same
            // heading headAngle reports as 0 degrees.
            headSin = std::sin((x + 0.5f) * 6.2831855f);
            headCos = std::cos((x + 0.5f) * 6.2831855f);
            break;
        case kDiffusionGain: diffusionGain = diffusionLevel(x); break;
        case kDiffusionScale: diffusionSize = diffusionScale(x); break;
        case kDiffusionModulation: diffusionMod = modulationDepth(x); break;
        case kStereoWidth: width = stereoWidth(x); break;
        case kDiffusionBend: bend = x; break;
        case kPanX:
            panX = gridPosition(x);
            updateSurroundGains();
            break;
        case kPanY:
            panY = gridPosition(x);
            updateSurroundGains();
            break;
        case kStereo: {
            if (numInputs == 1) x = 0;  // a mono input has one source
            storeSlot(p.slot[parStereoOnOff], x);
            stereoSources = toInt(x);
            // The table is rebuilt by whichever thread traces next, never under a running trace.
            tableRebuildRequested.store(1);
            break;
        }
        case kReverse: reverse = toInt(x); break;
        case kSpeakerIn1:
        case kSpeakerIn2:
            // A negative channel, such as the -1 the rows allow, stores nothing and leaves the
            // routing as it is.
            if (x >= 0)
                storeSlot(p.slot[kParameterSlot[index]], x),
                    inputPin[index - kSpeakerIn1] = toInt(x);
            break;
        case kSpeakerOut1:
        case kSpeakerOut2:
        case kSpeakerOut3:
        case kSpeakerOut4:
        case kSpeakerOut5:
            if (x >= 0)
                storeSlot(p.slot[kParameterSlot[index]], x),
                    outputPin[index - kSpeakerOut1] = toInt(x);
            break;
        case kNumRays:
            numRays = rayCount(x);
            tableRebuildRequested.store(1);
            if (overlay) view.overlayMode = 2, view.overlayTicks = 10;
            break;
        case kOutputsChoice:
            outputsChoice = toInt(x);
            break;
        // tagMirror has no program slot, so parameterValue reads mirrorDrawing for it.
        case tagMirror: mirrorDrawing = x; break;
        case tagClear:
            if (x <= 0.5f) view.viewDirty = 1;
            break;
        case kEq1Freq:
        case kEq1Gain:
        case kEq1Width:
        case kEq2Freq:
        case kEq2Gain:
        case kEq2Width:
        case kEq3Freq:
        case kEq3Gain:
        case kEq3Width:
        case kEq4Freq:
        case kEq4Gain:
        case kEq4Width: {
            // Relies on the twelve EQ indices being consecutive in freq, gain, width order:
            // kEq3Gain is offset 7, which gives band 2 and which 1.
            int band = (index - kEq1Freq) / 3, which = (index - kEq1Freq) % 3;
            bool shelf = band == 0 || band == 3;
            if (which == 0) eqFreq[band] = eqFrequency(x, sampleRate);
            if (which == 1) eqGain[band] = eqGainDb(x);
            if (which == 2) eqWidth[band] = shelf ? shelfWidth(x) : peakWidth(x);
            // All three stored values are passed, so changing one keeps the other two of the band.
            setEqBand(band, eqGain[band], eqFreq[band], eqWidth[band]);
            break;
        }
        default: break;
    }
    // Read back from the slot rather than from x, so a stereo switch forced off or a negative pin
    // shows what was stored.
    if (isProgramParameter(index)) hostValue[index] = loadSlot(p.slot[kParameterSlot[index]]);
    if (!keepsRoomAt(index)) ++roomSerial;
}

void ReverbEngine::showValue(int index, float x) {
    if (isProgramParameter(index) && kParameters[index].store == storedAsGiven && isUsableValue(x))
        hostValue[index] = x;
}

void ReverbEngine::publishProgramValues() {
    const KelvoranProgram& p = program();
    for (int i = 0; i < kNumProgramParameters; ++i)
        hostValue[i] = loadSlot(p.slot[kParameterSlot[i]]);
}

// Indices other than program parameters, tagMirror and tagImpulseScreen give 0; tagImpulseScreen
// gives whatever the previous call returned.
float ReverbEngine::parameterValue(int index) {
    float v = 0;
    if (isProgramParameter(index)) v = hostValue[index];
    else if (index == tagMirror) v = mirrorDrawing;
    else if (index == tagImpulseScreen) v = readbackValue;
    readbackValue = v;
    return readbackValue;
}

void ReverbEngine::updateSurroundGains() {
    // b and d fall from 1 at grid position 2 to 0 at 48, in steps of 1/46: panX = 25 gives b =
    // 0.5.
    float b = 1.0f - (panX - 2.0f) * 0.02173913f;
    float d = 1.0f - (panY - 2.0f) * 0.02173913f;
    int n = numOutputs;
    // With four or more outputs the two factors split the level over four corners, each gain 1
    // when b = d = 0.5, and a fifth output follows d alone. Fewer outputs get left and right pairs
    // from b only.
    if (n >= 4) {
        outputGain[0] = 4 * b * d;
        outputGain[1] = 4 * (1 - b) * d;
        outputGain[2] = 4 * b * (1 - d);
        outputGain[3] = 4 * (1 - b) * (1 - d);
        if (n >= 5) outputGain[4] = 2 * d;
    } else {
        outputGain[0] = 2 * b;
        outputGain[1] = 2 * (1 - b);
        outputGain[2] = 2 * b;
        outputGain[3] = 2 * (1 - b);
    }
}

int eqBandType(int band) { return band == 0 ? kEqLowShelf : band == 3 ? kEqHighShelf : kEqPeaking; }

void ReverbEngine::setEqBand(int band, float gain, float frequency, float bandWidth) {
    if (band < 0 || band > 3) return;
    int type = eqBandType(band);
    float rate = sampleRate;
    // Capped at 0.45 of the rate, lower than eqFrequency's half-rate limit: at 48000 Hz the cap is
    // 21600 Hz.
    if (frequency >= 0.45f * rate) frequency = 0.45f * rate;
    EQfilter* display = eqDisplayFilters[band];
    // Copied so that a rejected design can restore the band.
    EQfilter before = *display;
    const bool taken = display->setup(type, gain, frequency, rate, bandWidth, true);
    if (!taken ||
        !(std::isfinite(display->b0) && std::isfinite(display->b1) && std::isfinite(display->b2) &&
          std::isfinite(display->a1) && std::isfinite(display->a2))) {
        *display = before;  // a design no filter can run keeps the band as it was
        return;
    }
    // The audio chains design the same band at their next block (see takeEqDesigns): only
    // designs the display took are handed on, so both end on the same coefficients.
    eqDesigns.gain[band] = gain, eqDesigns.frequency[band] = frequency;
    eqDesigns.width[band] = bandWidth, eqDesigns.rate[band] = rate;
    // The count goes up only after the four fields are written.
    eqDesigns.changes.fetch_add(1, std::memory_order_acq_rel);
    view.viewDirty = 1;
    if (!programLoading) view.overlayMode = 3, view.overlayTicks = 30;
}

}  // namespace kelvoran
