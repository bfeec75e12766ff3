// Helpers of the face and small-screen tests: clicks in main-display terms, pixels of
// lifetime bitmaps, and regions of the frame compared with them.
#pragma once
#include "editor/anim_screen.h"
#include "editor/impulse_screen.h"
#include "editor/meter_screen.h"
#include "editor_fixture.h"
#include "engine/display_copy.h"
#include "resources/bitmaps.h"

namespace kelvoran::testing {

inline uint32_t bitmapPixel(CBitmap* b, long x, long y) {
    cairo_surface_t* s = b->getSurface();
    cairo_surface_flush(s);
    const unsigned char* data = cairo_image_surface_get_data(s);
    return reinterpret_cast<const uint32_t*>(data + y * cairo_image_surface_get_stride(s))[x] &
           0xFFFFFF;
}

constexpr uint32_t rgb(unsigned r, unsigned g, unsigned b) { return (r << 16) | (g << 8) | b; }

class FaceTest : public EditorTest {
protected:
    KLAnimScreen& screen() { return *editor().mainScreen; }
    KLMeterScreen& meter() { return *editor().meterScreen; }
    float parameter(int index) { return effect->getParameter(index); }

    // A click on the editor's own button of a tag, at the middle of its rectangle.
    void clickControl(long tag) {
        const CRect r = control(tag)->getViewSize();
        click((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    }
    // A click on button i of a page row whose left edge is x0 and top y0 (the rows' own
    // coordinates: the frame point is 7 and 8 pixels further on).
    void clickRowButton(int x0, int y0, int i) { click(x0 + 88 * i + 40 + 7, y0 + 8 + 8); }

    // Whether the frame's pixels in r equal the bitmap's from offset on.
    bool showsBitmap(const CRect& r, int id, CPoint offset = CPoint(0, 0)) {
        CBitmap* b = editor().bitmap(id);
        for (long y = r.top; y < r.bottom; ++y)
            for (long x = r.left; x < r.right; ++x)
                if (pixel(x, y) != bitmapPixel(b, x - r.left + offset.h, y - r.top + offset.v))
                    return false;
        return true;
    }
    int countPixels(const CRect& r, uint32_t colour) {
        int n = 0;
        for (long y = r.top; y < r.bottom; ++y)
            for (long x = r.left; x < r.right; ++x) n += pixel(x, y) == colour;
        return n;
    }
};

}  // namespace kelvoran::testing
