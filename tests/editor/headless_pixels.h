// A window's pixels, read back from the X server, against the same editor drawn headless
// by the same code: how many of the still parts differ.
#pragma once
#include <cairo.h>
#include <cstdint>

#include "editor/kelvoran_editor.h"

// After the test framework: Xlib's macros would clash with its names.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#undef None
#undef Bool

namespace kelvoran::testing {

// Parts of the window that move by themselves (main display, impulse, meter).
inline bool animated(long x, long y) {
    return (x < 420 && y < 508) || (x >= 590 && x < 694 && y >= 386 && y < 490);
}

struct PixelCount {
    long compared = 0, differing = 0;
};

// The impulse displays and the meter only: the main display is still in the EQ view.
inline bool animatedBesideTheEq(long x, long y) {
    return (x < 420 && y >= 414 && y < 508) || (x >= 590 && x < 694 && y >= 386 && y < 490);
}

// `reference` is opened headless, drawn whole and closed again.
inline PixelCount compareWithHeadless(XImage* shot, KelvoranEditor& reference,
                                      bool (*skip)(long, long) = animated) {
    PixelCount count;
    if (!reference.open(nullptr)) return count;
    reference.getFrame()->redraw();
    reference.getFrame()->idle();
    cairo_surface_t* image = reference.getFrame()->getImage();
    cairo_surface_flush(image);
    const unsigned char* data = cairo_image_surface_get_data(image);
    const int stride = cairo_image_surface_get_stride(image);
    for (long y = 0; y < 560; ++y)
        for (long x = 0; x < 704; ++x) {
            if (skip(x, y)) continue;
            ++count.compared;
            const uint32_t headless = reinterpret_cast<const uint32_t*>(data + y * stride)[x];
            count.differing += (XGetPixel(shot, int(x), int(y)) & 0xFFFFFF) != (headless & 0xFFFFFF);
        }
    reference.close();
    return count;
}

}  // namespace kelvoran::testing
