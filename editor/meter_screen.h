// KLMeterScreen: the 100 x 100 surround field: output levels, the panner's spread of
// the wet signal over the outputs, and the panner position the user drags.
#pragma once
#include <cstdint>

#include "gui/vstgui.h"

namespace kelvoran {

class KelvoranEditor;
struct ReverbEngine;

class KLMeterScreen : public CControl {
public:
    // Takes over the 100 x 100 offscreen context (one reference).
    KLMeterScreen(const CRect& size, KelvoranEditor* editor, COffscreenContext* image);
    ~KLMeterScreen() override;

    void draw(CDrawContext* context) override;
    // Lets the peaks fall by the time since the last call and takes the levels to show;
    // true when the meter would then look different from its last drawing.
    bool advance();
    // Dragging the dot moves the panner in whole steps of 2 pixels within 2..48.
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const long& buttons) override;

    float level[5] = {1.f, 1.f, 1.f, 1.f, 1.f};
    uint32_t lastDrawTime = 0;
    // Milliseconds of the clock the peak decay runs on.
    uint32_t (*clock)() = nullptr;

private:
    void decayPeaks(uint32_t elapsed);
    void drawPanner(int numOutputs);
    void drawLevels(int numOutputs);
    void dragTo(const CPoint& where);
    // What the meter shows, in pixels: output count, panner and level wedges, the dot.
    struct Shown {
        int outputs = -1, panner[5] = {}, levels[5] = {}, x = 0, y = 0;
        bool operator==(const Shown&) const = default;
    };
    Shown shownNow() const;
    Shown drawn;  // as last drawn

    KelvoranEditor* editor;
    ReverbEngine* engine;
    COffscreenContext* image;
    // the drag
    bool grabbed = false;
    bool firstStep = false;
    int grabX = 0, grabY = 0;
};

}  // namespace kelvoran
