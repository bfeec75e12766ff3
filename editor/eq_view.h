// The EQ view (display mode 2): the response of the four-band equaliser, whose bands
// are dragged on the display; also shown for a while after an EQ knob changes.
#pragma once
#include <cstdint>

#include "dsp/eq_filter.h"
#include "dsp/eq_response.h"

namespace kelvoran {

class EqView : public KLFace {
public:
    explicit EqView(KLAnimScreen& screen);

    void buildImage(COffscreenContext* offscreen) override;
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const long& buttons) override;

    // Tested on every redraw before the image is prepared: an EQ change shows this view
    // for a while and then returns to the mode that was shown.
    void temporaryViewTest();
    void resetSelection() { selectedBand = -1; }

    // Frequency in Hz under frame x, and the normalised band frequency of a frequency
    // (the inverse of 20 + 15980 x^3.75).
    static float mouseFrequency(long x, float sampleRate);
    static float frequencyParameter(float hz);
    // Image column of a frequency, 400 being half the sample rate.
    static int column(float hz, float sampleRate);

    int32_t selectedBand = -1;
    EQResponse response;

private:
    void takeFilters();
    void drawResponse(CDrawContext* c);
    void drawBands(CDrawContext* c);
    void drawScales(CDrawContext* c);
    int curveValue(int x, int limit) const;
    float parameter(int index) const;
    void sendParameter(int index, float value);
    void announceKnobs(int firstTag);

    EQfilter filters[4];  // the display chain as last published, computed on here
    // the gesture
    long clickY = 0;
    float clickValue = 0;  // u: the click's frequency parameter, or its width position
    float startFreqOrWidth = 0;
    float startGain = 0;
    CPoint last;
};

}  // namespace kelvoran
