/*
 * Draws the impulse display as two 200 x 80 offscreen images, volume above and high-frequency loss
 * below, from the taps of the editor's latest display copy, and copies both onto the panel on
 * every draw. When the editor reports freshly finished rays, or the first published copy arrives,
 * the backgrounds are repainted and a countdown spreads the tap bars over several redraws, 32 taps
 * each. hasWork lets the editor's idle ask for another redraw only while one would change the
 * images.
 */
#include "editor/impulse_screen.h"

#include <algorithm>

#include "editor/kelvoran_editor.h"
#include "engine/display_copy.h"
#include "engine/engine.h"
#include "engine/tags.h"
#include "resources/bitmaps.h"

namespace kelvoran {

namespace {

constexpr int kBase = 74;  // bottom row of both graphs
constexpr int kTapsPerRedraw = 32;
constexpr int kLastColumn = 199;

// A bar from its top down to the bottom row: a light cap, a mid band, then the body.
void drawBar(CDrawContext* c, int x, int top) {
    // Example with top 60: the cap fills rows 60..65, the mid band 66..71 and the body 72..74. A
    // top of 72 draws only the cap, rows 72..74, and a top below kBase draws nothing.
    static const CColor shades[3] = {MakeCColor(160, 160, 170), MakeCColor(128, 128, 136),
                                     MakeCColor(102, 102, 108)};
    for (int step = 0; step < 3 && top <= kBase; ++step) {
        const int bottom = step < 2 ? std::min(top + 6, kBase + 1) : kBase + 1;
        c->setFillColor(shades[step]);
        c->fillRect(CRect(x, top, x + 1, bottom));
        top = bottom;
    }
}

}  // namespace

KLImpulseScreen::KLImpulseScreen(const CRect& size, KelvoranEditor* editor,
                                 COffscreenContext* volumeImage, COffscreenContext* filterImage)
    : CControl(size, editor, tagImpulseScreen),
      editor(editor),
      engine(editor->engine),
      volumeImage(volumeImage),
      filterImage(filterImage) {}

KLImpulseScreen::~KLImpulseScreen() {
    if (volumeImage) volumeImage->forget();
    if (filterImage) filterImage->forget();
}

int KLImpulseScreen::column(const TapCopy& tap, const DisplayCopy& copy) {
    // One column spans sampleRate / 64 samples: at 48000 Hz that is 750 samples, so with reverse
    // on, a tap 7500 samples after reverseBase lands in column 11.
    const float samplesPerColumn = copy.sampleRate * 0.015625f;
    if (copy.reverse) return toInt(float(tap.delay - copy.reverseBase) / samplesPerColumn) + 1;
    return 1 - toInt(float(tap.delay) / samplesPerColumn);
}

void KLImpulseScreen::drawTap(const TapCopy& tap, const DisplayCopy& copy) {
    const int x = column(tap, copy);
    // Taps past the image's last column are skipped.
    if (x > kLastColumn) return;
    const float h = 512.f * (tap.gain[0] + tap.gain[1] + tap.gain[2] + tap.gain[3]);
    if (h == 0.f) return;
    // Capped at kBase so that any nonzero tap still draws at least its bottom row. A filter value
    // of 0.5 gives a top of 75 - 44 = 31.
    drawBar(volumeImage, x, std::min(kBase - toInt(h), kBase));
    drawBar(filterImage, x, std::min(75 - toInt(tap.hiCut * 88.f), kBase));
}

bool KLImpulseScreen::hasWork() const {
    if (countdown >= 1 || !painted) return true;
    return editor->freshTapsWaiting() || (!shownCopy && editor->display().serial != 0);
}

void KLImpulseScreen::draw(CDrawContext* context) {
    if (volumeImage && filterImage) {
        const DisplayCopy& copy = editor->display();
        bool repaint = false;
        // New taps are taken only once a countdown has finished, so a half-drawn set is never
        // restarted over itself.
        if (countdown < 1) {
            // New rays, or the first copy since the window opened: a room that is not
            // changing finishes no rays, and its taps are shown all the same.
            repaint = editor->takeFreshTaps() || (!shownCopy && copy.serial != 0);
            shownCopy = shownCopy || repaint;
        }
        if (repaint || !painted) {
            if (CBitmap* back = editor->bitmap(kBmpImpulseBack)) {
                back->draw(volumeImage, CRect(0, 0, 200, 80), CPoint(0, 0));
                back->draw(filterImage, CRect(0, 0, 200, 80), CPoint(0, 80));
            }
            painted = true;
        }
        // Bars go from the last tap to the first. With 70 taps the redraws cover indices 38..69,
        // then 6..37, then 0..5, leaving countdown at -26. The min keeps indices inside a copy
        // with fewer taps than the countdown.
        if (repaint) countdown = copy.numTaps;
        if (countdown >= 1) {
            const int last = std::min(countdown, copy.numTaps);
            for (int i = std::max(countdown - kTapsPerRedraw, 0); i < last; ++i)
                drawTap(copy.taps[i], copy);
            countdown -= kTapsPerRedraw;
        }
        volumeImage->copyFrom(context, CRect(8, 424, 208, 504));
        filterImage->copyFrom(context, CRect(216, 424, 416, 504));
    }
    context->resetClipRect();
    setDirty(false);
}

}  // namespace kelvoran
