// The EQ view (display mode 2): the response of the four-band equaliser, whose bands
// are dragged on the display; also shown for a while after an EQ knob changes.
#pragma once
#include <cstdint>

namespace kelvoran {

class EqView : public KLFace {
public:
    explicit EqView(KLAnimScreen& screen) : KLFace(screen) {}

    void buildImage(COffscreenContext* offscreen) override;
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const long& buttons) override;

    // Tested on every redraw before the image is prepared: an EQ change shows this view
    // for a while and then returns to the mode that was shown.
    void temporaryViewTest();
    void resetSelection() { selectedBand = -1; }

    int32_t selectedBand = -1;
};

}  // namespace kelvoran
