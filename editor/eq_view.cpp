/*
 * Draws the equaliser's response image and turns mouse drags on it into band parameter changes.
 * buildImage designs the four display filters from the engine's stored EQ designs and has the
 * response object compute the combined spectrum. It then paints the filled curve, the band lines
 * with their markers and frequency labels, and the dB and Hz scales. Frequencies map to columns by
 * a 1/3.75 power law, with 400 columns at half the sample rate, and mouse x maps back by the
 * inverse. A click picks the nearest band and keeps its start values in member fields, moves send
 * offsets from them, and release clears the selection.
 */
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "editor/anim_screen.h"
#include "editor/kelvoran_editor.h"
#include "engine/engine.h"
#include "engine/tags.h"
#include "resources/bitmaps.h"

namespace kelvoran {

namespace {

// Image row of 0 dB; the curve, the band points and the dB scale all measure from here, at most
// 160 px either way (rows 44 to 364).
constexpr int kZeroY = 204;  // 0 dB line of the image
// Equals 1/3.75, so frequencyParameter and column undo the 3.75 power used by mouseFrequency and
// spectrumPosition.
constexpr float kFreqExponent = 0.2666666805744171f;
constexpr float kBandFreqScale = 0.00006257822f;  // 1 / 15980
const CColor kFillColour = MakeCColor(40, 100, 180);
const CColor kCurveColour = MakeCColor(90, 150, 230);
const CColor kScaleColour = MakeCColor(210, 210, 210);
const CColor kSelectedLine = MakeCColor(210, 210, 210);
const CColor kBandLine = MakeCColor(120, 150, 150);
const CColor kLabelBox = MakeCColor(80, 80, 100);
// Each of these gets a tick and a label at both the top and the bottom of the image.
constexpr int kScaleFrequencies[] = {50, 200, 500, 1000, 2500, 5000, 10000, 20000};

// Spectrum position of image column x: (0.0025 x)^3.75 of the 4096 bins up to half the rate.
float spectrumPosition(int x) { return std::pow(0.0025f * x, 3.75f) * 4096.f; }

}  // namespace

// Each band starts as a placeholder design of its shape: 0 gain, 2500 Hz at 44100 Hz and width 5,
// in setup's argument order. takeFilters replaces all four before every image is built.
EqView::EqView(KLAnimScreen& s)
    : KLFace(s),
      filters{EQfilter(kEqLowShelf, 0, 2500, 44100, 5, true),
              EQfilter(kEqPeaking, 0, 2500, 44100, 5, true),
              EQfilter(kEqPeaking, 0, 2500, 44100, 5, true),
              EQfilter(kEqHighShelf, 0, 2500, 44100, 5, true)} {}

// Frame x less the 7 px border, 400 px to the half rate: x = 207 gives 0.5^3.75 ≈ 0.074 of 22050,
// about 1640 Hz at 44100. Any x left of the border gives 0 Hz.
float EqView::mouseFrequency(long x, float sampleRate) {
    const float d = 0.0025f * float(std::max(x - 7, 0L));
    return std::pow(d, 3.75f) * sampleRate * 0.5f;
}

// Below 20 Hz gives 0 and 16000 Hz gives 1, so the 20 to 16000 Hz range maps onto 0 to 1.
float EqView::frequencyParameter(float hz) {
    return std::pow(std::max(hz - 20.f, 0.f) * kBandFreqScale, kFreqExponent);
}

// 8192 / rate / 4096 reduces to 2 hz / rate, the fraction of the half rate. For example, 1000 Hz
// at 44100 gives 0.0454^(1/3.75) * 400 ≈ 175.
int EqView::column(float hz, float sampleRate) {
    return toInt(std::pow(hz * 8192.f / sampleRate / 4096.f, kFreqExponent) * 400.f);
}

float EqView::parameter(int index) const { return screen.editor().parameter(index); }

// Drag offsets can produce values outside 0 to 1, so they are clamped before reaching the core.
void EqView::sendParameter(int index, float value) {
    screen.editor().core().setParameter(index, std::clamp(value, 0.f, 1.f));
}

// The knobs of one kind (frequency, gain or width) of all four bands send their values
// to the host as automation; the three unchanged ones send what they had.
void EqView::announceKnobs(int firstTag) {
    KelvoranEditor& editor = screen.editor();
    // Knob tags of one kind step by 3 from band to band, starting at the first band's tag.
    for (int band = 0; band < 4; ++band)
        if (CControl* knob = editor.controlFor(firstTag + 3 * band)) editor.valueChanged(knob);
}

// ---- image ----------------------------------------------------------------------

// The bands as the parameter path last stored them, designed here as the block entry
// designs its own chains: another thread may be setting a band while this one draws, and
// that change sets viewDirty again, so the next redraw draws it whole.
void EqView::takeFilters() {
    const EqDesigns& d = screen.engine().eqDesigns;
    for (int b = 0; b < 4; ++b)
        filters[b].setup(eqBandType(b), d.gain[b], d.frequency[b], d.rate[b], d.width[b], true);
}

// Order matters here. The filters are designed before the response is computed from them, and the
// bands and scales are drawn after the fill so their lines and labels stay on top. The context is
// left in antialias mode.
void EqView::buildImage(COffscreenContext* offscreen) {
    if (CBitmap* back = screen.editor().bitmap(kBmpEqBack))
        back->draw(offscreen, CRect(0, 0, 408, 408));
    takeFilters();
    response.compute(&filters[0], &filters[1], &filters[2], &filters[3]);
    drawResponse(offscreen);
    drawBands(offscreen);
    drawScales(offscreen);
    offscreen->setDrawMode(kAntialias);
}

// The curve at column x in pixels (100 per unit of the spectrum), limited to +-limit.
int EqView::curveValue(int x, int limit) const {
    // Fractional spectrum bin of this column: x = 400 gives 4096, and x = 200 gives about 304.
    const float p = spectrumPosition(x);
    // The index stops one short of kEqResponseLength / 2, so the i + 1 read below stays within
    // that range.
    const int i = std::min(toInt(p), kEqResponseLength / 2 - 1);
    const float t = p - float(i);
    // Linear interpolation between the two neighbouring bins, weighted by the fraction t.
    const float s = response.spectrum[i] * (1 - t) + response.spectrum[i + 1] * t;
    // Half a pixel is added before conversion, and the result is held to the given limit.
    return std::clamp(toInt(100.f * s + 0.5f), -limit, limit);
}

void EqView::drawResponse(CDrawContext* c) {
    c->setDrawMode(kCopyMode);
    c->setLineStyle(kLineSolid);
    c->setLineWidth(1);
    c->setFrameColor(kFillColour);
    // One vertical stroke per column, from the 0 dB line to the curve, fills the area between
    // them. Its limit of 161 reaches one pixel past the outline's limit.
    for (int x = 32; x <= 399; ++x)
        c->drawLine(CPoint(x, kZeroY), CPoint(x, kZeroY - curveValue(x, 161)));

    c->setDrawMode(kAntialias);
    c->setLineWidth(2);
    c->setFrameColor(kCurveColour);
    int previous = 0;
    // A segment whose two ends sit at the same limit is skipped, so a curve clipped at +-160 shows
    // no outline along the edge. The first column only seeds previous.
    for (int x = 32; x <= 399; ++x) {
        const int v = curveValue(x, 160);
        const bool pinned = (v == 160 && previous == 160) || (v == -160 && previous == -160);
        if (x != 32 && !pinned)
            c->drawLine(CPoint(x - 1, kZeroY - previous), CPoint(x, kZeroY - v));
        previous = v;
    }
}

void EqView::drawBands(CDrawContext* c) {
    ReverbEngine& engine = screen.engine();
    const float rate = engine.sampleRate;
    CBitmap* numbers = screen.editor().bitmap(kBmpBandNumbers);
    c->setDrawMode(kCopyMode);
    c->setLineWidth(1);
    c->setFont(kNormalFontSmall);
    c->setFontColor(kWhiteCColor);
    CRect labels[4];
    for (int b = 0; b < 4; ++b) {
        const float hz = engine.eqFreq[b];
        // Nearest spectrum bin of the band frequency, on the same 8192 / rate scale as column. The
        // point sits on the curve at that bin, without interpolation.
        const float bin = hz * 8192.f / rate;
        const int i = std::clamp(toInt(bin), 0, kEqResponseLength / 2);
        const int value = std::clamp(toInt(response.spectrum[i] * 100.f + 0.5f), -160, 160);
        const int x = column(hz, rate) + 1;
        const int y = kZeroY - value;

        // The band being dragged gets the brighter line; selectedBand is -1 whenever no drag is
        // under way.
        c->setFrameColor(b == selectedBand ? kSelectedLine : kBandLine);
        c->drawLine(CPoint(x, 44), CPoint(x, 364));
        // Each marker is a 9x9 cell of the numbers bitmap, taken 10 px further down for each band,
        // and is centred on the curve point.
        if (numbers)
            numbers->drawTransparent(c, CRect(x - 4, y - 4, x + 5, y + 5), CPoint(0, 10 * b));

        // Above a raised point, below a lowered one; on the other side when a nearby
        // band's label already sits there.
        const CRect above(x - 18, y - 23, x + 17, y - 11), below(x - 18, y + 11, x + 17, y + 23);
        CRect box = y <= kZeroY ? above : below;
        const CRect other = y <= kZeroY ? below : above;
        // Only the labels of earlier bands are checked. When both sides are taken, the label keeps
        // its preferred side and may overlap.
        auto taken = [&](const CRect& r) {
            for (int k = 0; k < b; ++k)
                if (labels[k].rectOverlap(r)) return true;
            return false;
        };
        if (taken(box) && !taken(other)) box = other;
        labels[b] = box;
        c->setFillColor(kLabelBox);
        c->fillRect(box);
        char text[16];
        // The band frequency in whole Hz, centred on the band line.
        std::snprintf(text, sizeof text, "%d", toInt(hz));
        c->drawString(text, CRect(x - 16, box.top, x + 17, box.bottom), false, kCenterText);
    }
}

void EqView::drawScales(CDrawContext* c) {
    char text[16];
    c->setFontColor(kScaleColour);
    // A label every 5 dB at 6.4 px per dB, so +-25 dB falls on rows 44 and 364, the ends of the
    // band lines and the curve's limit.
    for (int v = -25; v <= 25; v += 5) {
        const int y = toInt(kZeroY - 6.4f * v);
        std::snprintf(text, sizeof text, v == 25 || v == -25 ? "%d dB" : "%d", v);
        c->drawString(text, CRect(2, y - 4, 34, y + 4), false, kLeftText);
    }
    const float rate = screen.engine().sampleRate;
    c->setFrameColor(kScaleColour);
    for (int f : kScaleFrequencies) {
        const int x = column(float(f), rate);
        c->drawLine(CPoint(x, 11), CPoint(x, 16));
        c->drawLine(CPoint(x, 397), CPoint(x, 392));
        std::snprintf(text, sizeof text, f == 20000 ? "%d Hz" : "%d", f);
        // A label near the right edge stays whole inside the view.
        const int shift = std::min(0, 404 - (x + 28));
        c->drawString(text, CRect(x - 28 + shift, 3, x + 28 + shift, 11), false, kCenterText);
        c->drawString(text, CRect(x - 28 + shift, 398, x + 28 + shift, 406), false, kCenterText);
    }
}

// ---- temporary view -----------------------------------------------------------------

void EqView::temporaryViewTest() {
    ReverbEngine& engine = screen.engine();
    // Acts only while an overlay of mode 3 still has ticks left.
    if (engine.view.overlayTicks == 0 || engine.view.overlayMode != 3) return;
    // A savedMode below 0 means this view has not been switched in yet. The mode on screen is
    // drawnMode, or displayMode before anything has been drawn. If that is already the EQ view,
    // the overlay is dropped because there is nothing to return to; otherwise that mode is saved
    // and the EQ view is shown.
    if (screen.savedMode < 0) {
        const int32_t shown = screen.drawnMode < 0 ? screen.displayMode : screen.drawnMode;
        if (shown == modeEq) {
            engine.view.overlayTicks = 0;
        } else {
            screen.savedMode = shown;
            screen.displayMode = modeEq;
        }
    } else if (engine.view.overlayTicks == 1) {
        screen.displayMode = screen.savedMode;
        screen.savedMode = -1;
        engine.view.viewDirty = 1;
    }
}

// ---- mouse ----------------------------------------------------------------------------

CMouseEventResult EqView::onMouseDown(CPoint& where, const long& buttons) {
    if (!(buttons & (kLButton | kRButton))) return kMouseEventNotHandled;
    const float rate = screen.engine().sampleRate;
    // The click's frequency, held to 20..16000 Hz, as a 0..1 band frequency parameter that can be
    // compared with the stored band parameters.
    const float u = frequencyParameter(std::clamp(mouseFrequency(where.h, rate), 20.f, 16000.f));
    // The nearest band by its frequency parameter; the first of equals wins.
    int band = -1;
    // Only a band nearer than 1.0 can be picked. If none is, the click is not handled and no
    // gesture starts.
    float best = 1.0f;
    for (int b = 0; b < 4; ++b) {
        const float d = std::fabs(parameter(eqFreqParam(b)) - u);
        if (d < best) best = d, band = b;
    }
    if (band < 0) return kMouseEventNotHandled;
    selectedBand = band;
    // With the right button, the click's width position at 200 px per unit is kept; with the left,
    // its frequency parameter. Either way the band's current value is kept too, so later moves add
    // only the difference.
    if (buttons & kRButton) {
        clickValue = float(where.h - 7) * 0.005f;
        startFreqOrWidth = parameter(eqWidthParam(band));
    } else {
        clickValue = u;
        startFreqOrWidth = parameter(eqFreqParam(band));
    }
    startGain = parameter(eqGainParam(band));
    clickY = where.v;
    last = where;
    // beginEdit opens the gesture that onMouseUp closes with endEdit. viewDirty rebuilds the image
    // so the picked band shows its brighter line.
    screen.beginEdit();
    screen.engine().view.viewDirty = 1;
    screen.setDirty();
    return kMouseEventHandled;
}

CMouseEventResult EqView::onMouseMoved(CPoint& where, const long& buttons) {
    // Nothing is done without a selected band, without a button held, or when the point has not
    // moved.
    if (selectedBand < 0 || !(buttons & (kLButton | kRButton)) || where == last)
        return kMouseEventHandled;
    last = where;
    const int band = selectedBand;
    // Frame x less the border, never below 1.
    const long x = std::max(where.h - 7, 1L);
    if (buttons & kLButton) {
        // The frequency follows the mouse from the value it had at the click: no jump
        // when the drag starts, and never below 20 Hz.
        const float rate = screen.engine().sampleRate;
        const float hz = std::max(mouseFrequency(x + 7, rate), 20.f);
        sendParameter(eqFreqParam(band), frequencyParameter(hz) - clickValue + startFreqOrWidth);
        announceKnobs(kEq1Freq);
        // Gain changes by 1/320 per pixel, and upward is positive: a 32 px drag up adds 0.1 to the
        // gain at the click.
        sendParameter(eqGainParam(band),
                      float(clickY) * 0.003125f - float(where.v) * 0.003125f + startGain);
        announceKnobs(kEq1Gain);
    } else {
        // Width changes by 0.005 per pixel of horizontal movement from the click.
        sendParameter(eqWidthParam(band), float(x) * 0.005f - clickValue + startFreqOrWidth);
        announceKnobs(kEq1Width);
    }
    screen.setDirty();
    return kMouseEventHandled;
}

CMouseEventResult EqView::onMouseUp(CPoint&, const long&) {
    // Clearing the selection and setting viewDirty redraws the band line in its normal colour.
    selectedBand = -1;
    screen.engine().view.viewDirty = 1;
    screen.setDirty();
    screen.endEdit();
    return kMouseEventHandled;
}

}  // namespace kelvoran
