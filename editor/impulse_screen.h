// KLImpulseScreen: the impulse display under the main display, two bar graphs over
// time (volume and high-frequency loss) drawn from the tracer's taps.
#pragma once
#include <cstdint>

#include "gui/vstgui.h"

namespace kelvoran {

class KelvoranEditor;
struct ReverbEngine;

class KLImpulseScreen : public CControl {
public:
    // Takes over both 200 x 80 offscreen contexts (one reference each).
    KLImpulseScreen(const CRect& size, KelvoranEditor* editor, COffscreenContext* volumeImage,
                    COffscreenContext* filterImage);
    ~KLImpulseScreen() override;

    void draw(CDrawContext* context) override;

    int32_t countdown = -1;  // taps still to draw

private:
    KelvoranEditor* editor;
    ReverbEngine* engine;
    COffscreenContext* volumeImage;
    COffscreenContext* filterImage;
};

}  // namespace kelvoran
