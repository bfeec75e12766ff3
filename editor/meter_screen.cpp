/*
 * Draws the 100 x 100 surround meter into an offscreen image: speaker icons, panner wedges sized
 * from the output gains, level wedges sized from decaying peaks, and a marker at the panner
 * position. The idle calls advance, which decays the peaks the audio thread keeps and compares the
 * pixel sizes it would draw with the last drawing; only a difference marks the control dirty. draw
 * calls advance again and records what it draws in drawn, so the next comparison starts from the
 * image on screen. A left-button drag moves the panner position on the engine and reports each
 * step to the listener, bracketed by beginEdit and endEdit.
 */
#include "editor/meter_screen.h"

#include <algorithm>
#include <cmath>

#include "editor/kelvoran_editor.h"
#include "engine/engine.h"
#include "engine/tags.h"
#include "resources/bitmaps.h"

namespace kelvoran {

namespace {

// Pixel size of a panner wedge for an output gain (46 at gain 4).
int pannerSize(float gain) { return toInt((std::log10(gain * 0.25f) + 1.f) * 46.f); }
// Pixel size of a level wedge: three decades of level (60 dB) over 3 x perDecade pixels.
int levelSize(float level, float perDecade) {
    // Level 1 gives 3 x perDecade (47 pixels for the corner wedges, 43 for the centre), level 0.1
    // about 31 of 47, and anything at or below 0.001 clamps to 0.
    return std::max(toInt((std::log10(level) + 3.f) * perDecade), 0);
}

void drawPart(CBitmap* b, CDrawContext* c, CRect r, CPoint offset = CPoint(0, 0)) {
    if (!b) return;
    // Normalising swaps the corners of a rectangle with its edges in reverse order, so negative
    // sizes draw nothing instead of an inverted area.
    r.normalize();
    b->drawTransparent(c, r, offset);
}

}  // namespace

KLMeterScreen::KLMeterScreen(const CRect& size, KelvoranEditor* editor, COffscreenContext* image)
    : CControl(size, editor, tagMeterScreen),
      clock(&guiTicks),
      editor(editor),
      engine(editor->engine),
      image(image) {
    lastDrawTime = clock();
}

KLMeterScreen::~KLMeterScreen() {
    if (image) image->forget();
}

// The audio thread keeps each output's running peak; the meter lets it fall by 0.5 %
// per millisecond. A peak the audio thread raised meanwhile is kept as it is.
void KLMeterScreen::decayPeaks(uint32_t elapsed) {
    for (Relaxed<float>& p : engine->peak) {
        float old = p.load();
        // Linear fall: after 40 ms a peak keeps 80 % of its value, and after 200 ms or more it
        // clamps to 0.
        const float fallen = std::max(old - old * float(elapsed) * 0.005f, 0.f);
        // Relaxed compare-exchange: if the audio thread raised the peak after the load, the
        // exchange fails and the new peak stays untouched.
        p.v.compare_exchange_strong(old, fallen, std::memory_order_relaxed);
    }
}

KLMeterScreen::Shown KLMeterScreen::shownNow() const {
    Shown s;
    s.outputs = engine->numOutputs;
    for (int k = 0; k < 5; ++k) s.panner[k] = pannerSize(engine->outputGain[k]);
    for (int k = 0; k < 4; ++k) s.levels[k] = levelSize(level[k], 15.6666f);
    s.levels[4] = levelSize(level[4], 14.3333f);
    s.x = toInt(engine->panX), s.y = toInt(engine->panY);
    return s;
}

bool KLMeterScreen::advance() {
    const uint32_t now = clock();
    // Unsigned subtraction, so the elapsed time stays right when the tick count wraps.
    const uint32_t elapsed = now - lastDrawTime;
    if (elapsed > 0) decayPeaks(elapsed);
    lastDrawTime = now;
    const float boost = engine->outputsChoice != 0 ? 2.f : 1.f;
    // The tiny offset keeps log10 finite for a silent output. With outputsChoice nonzero the level
    // is doubled, and every level is capped at 1.
    for (int k = 0; k < 5; ++k) level[k] = std::min((engine->peak[k] + 1e-23f) * boost, 1.f);
    // drawn starts with outputs = -1, so the first call always reports a change.
    return !(shownNow() == drawn);
}

void KLMeterScreen::drawPanner(int numOutputs) {
    const int* s = drawn.panner;
    CBitmap* leftWedge = editor->bitmap(kBmpPanWedgeLeft);
    CBitmap* rightWedge = editor->bitmap(kBmpPanWedgeRight);
    // Wedges grow out of their corners of the 94-pixel inner square. The offset picks the part of
    // the 46-pixel bitmap next to its own corner, e.g. s[1] = 20 draws columns 77..96 from bitmap
    // column 26.
    if (s[0] >= 1) drawPart(leftWedge, image, CRect(3, 3, s[0] + 3, s[0] + 3));
    if (s[1] > 0)
        drawPart(rightWedge, image, CRect(97 - s[1], 3, 97, s[1] + 3), CPoint(46 - s[1], 0));
    // Rear wedges need more than three outputs and the centre wedge more than four.
    if (numOutputs > 3) {
        if (s[2] > 0)
            drawPart(rightWedge, image, CRect(3, 97 - s[2], s[2] + 3, 97), CPoint(0, 46 - s[2]));
        if (s[3] > 0)
            drawPart(leftWedge, image, CRect(97 - s[3], 97 - s[3], 97, 97),
                     CPoint(46 - s[3], 46 - s[3]));
    }
    if (numOutputs > 4 && s[4] > 0)
        drawPart(editor->bitmap(kBmpPanCentre), image, CRect(41, 8, 59, s[4] + 8),
                 CPoint(0, 40 - s[4]));
}

void KLMeterScreen::drawLevels(int numOutputs) {
    const int* m = drawn.levels;
    drawPart(editor->bitmap(kBmpLevelLeft), image, CRect(3, 3, m[0] + 3, m[0] + 3));
    drawPart(editor->bitmap(kBmpLevelRight), image, CRect(97 - m[1], 3, 97, m[1] + 3),
             CPoint(47 - m[1], 0));
    // Level wedges carry no zero check: a size of 0 gives an empty rectangle. Rear levels show
    // from three outputs on, the centre level from five.
    if (numOutputs > 2) {
        drawPart(editor->bitmap(kBmpLevelSurroundLeft), image, CRect(3, 97 - m[2], m[2] + 3, 97),
                 CPoint(0, 47 - m[2]));
        drawPart(editor->bitmap(kBmpLevelSurroundRight), image, CRect(97 - m[3], 97 - m[3], 97, 97),
                 CPoint(47 - m[3], 47 - m[3]));
    }
    if (numOutputs > 4)
        drawPart(editor->bitmap(kBmpLevelCentre), image, CRect(41, 7, 57, m[4] + 7));
}

void KLMeterScreen::draw(CDrawContext* context) {
    // Decays and reads the levels first, then records exactly what this drawing shows.
    advance();
    drawn = shownNow();
    if (image) {
        const int numOutputs = drawn.outputs;
        if (CBitmap* back = editor->bitmap(kBmpMeterBack)) back->draw(image, CRect(0, 0, 100, 100));
        drawPart(editor->bitmap(kBmpSpeaker1), image, CRect(0, 0, 12, 12));
        drawPart(editor->bitmap(kBmpSpeaker2), image, CRect(88, 0, 100, 12));
        if (numOutputs > 2) {
            drawPart(editor->bitmap(kBmpSpeaker3), image, CRect(0, 88, 12, 100));
            drawPart(editor->bitmap(kBmpSpeaker4), image, CRect(88, 88, 100, 100));
        }
        if (numOutputs > 4) drawPart(editor->bitmap(kBmpSpeaker5), image, CRect(39, 0, 61, 8));
        drawPanner(numOutputs);
        drawLevels(numOutputs);
        const int px = drawn.x, py = drawn.y;
        // The position is in steps of two pixels: a position of 25 centres the 16-pixel marker at
        // 50, covering 42..58.
        drawPart(editor->bitmap(kBmpMarkers), image,
                 CRect(2 * px - 8, 2 * py - 8, 2 * px + 8, 2 * py + 8));
        image->copyFrom(context, size);
    }
    setDirty(false);
    context->resetClipRect();
}

// ---- the panner drag ------------------------------------------------------------------

CMouseEventResult KLMeterScreen::onMouseDown(CPoint& where, const long& buttons) {
    // Only a left press without the right button starts a drag; the edit bracket opened here is
    // closed in onMouseUp.
    if (!getMouseEnabled() || !(buttons & kLButton) || (buttons & kRButton))
        return kMouseEventNotHandled;
    grabbed = false;
    firstStep = true;
    grabX = grabY = 0;
    beginEdit();
    dragTo(where);
    return kMouseEventHandled;
}

CMouseEventResult KLMeterScreen::onMouseMoved(CPoint& where, const long& buttons) {
    if (buttons & kLButton) dragTo(where);
    return kMouseEventHandled;
}

CMouseEventResult KLMeterScreen::onMouseUp(CPoint&, const long&) {
    grabbed = false;
    endEdit();
    return kMouseEventHandled;
}

// Two screen pixels per panner step; the dot is grabbed only when the press lands in
// a window from 3 below to 2 above it, and then keeps its offset to the mouse.
void KLMeterScreen::dragTo(const CPoint& where) {
    // Screen pixels halve into panner steps; the grab offset is subtracted and the result is
    // clamped to 2..48.
    int f = std::clamp(int((where.h - size.left) >> 1) - grabX, 2, 48);
    int g = std::clamp(int((where.v - size.top) >> 1) - grabY, 2, 48);
    if (firstStep) {
        firstStep = false;
        const float panX = engine->panX, panY = engine->panY;
        const int px = toInt(panX), py = toInt(panY);
        // Grabbing needs the first step within px-3..px+2 and py-3..py+2. Example: panner at 25
        // and a press 54 pixels in gives f = 27, which is inside; grabX becomes 2 and f snaps back
        // to 25, so the dot does not jump. Moving to 60 pixels then gives 30 - 2 = 28.
        if (px - 4 < f && f < px + 3 && py - 4 < g && g < py + 3) {
            grabbed = true;
            grabX = toInt(float(f) - panX);
            grabY = toInt(float(g) - panY);
            f = px;
            g = py;
        }
    }
    // A press that misses the dot leaves the panner where it is for the whole drag, though the
    // listener is still told.
    if (grabbed) {
        engine->panX = float(f);
        engine->panY = float(g);
    }
    setDirty();
    if (listener) listener->valueChanged(this);
}

}  // namespace kelvoran
