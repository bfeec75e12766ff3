// KLImpulseScreen: the impulse display under the main display, two bar graphs over
// time (volume and high-frequency loss) drawn from the tracer's taps.
#pragma once
#include <cstdint>

#include "gui/vstgui.h"

namespace kelvoran {

class KelvoranEditor;
struct ReverbEngine;
struct DisplayCopy;
struct TapCopy;

class KLImpulseScreen : public CControl {
public:
    // Takes over both 200 x 80 offscreen contexts (one reference each).
    KLImpulseScreen(const CRect& size, KelvoranEditor* editor, COffscreenContext* volumeImage,
                    COffscreenContext* filterImage);
    ~KLImpulseScreen() override;

    // After the tracer finished new rays, repaints the graphs 32 taps per redraw,
    // from the last tap to the first; otherwise copies the images again.
    void draw(CDrawContext* context) override;
    // True while a redraw would change the graphs: new rays, or taps still to draw.
    bool hasWork() const;

    // Column of a tap in the graphs: 64 pixels per second after the start (reverse
    // off) or after the reversed response's start (reverse on).
    static int column(const TapCopy& tap, const DisplayCopy& copy);

    int32_t countdown = -1;  // taps still to draw

private:
    void drawTap(const TapCopy& tap, const DisplayCopy& copy);

    KelvoranEditor* editor;
    ReverbEngine* engine;
    COffscreenContext* volumeImage;
    COffscreenContext* filterImage;
    bool painted = false;    // the backgrounds are in the images
    bool shownCopy = false;  // a published copy has been drawn
};

}  // namespace kelvoran
