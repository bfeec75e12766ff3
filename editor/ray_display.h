// The ray display over the room editor: the jog dial's ray trails and the short-lived
// overlays after a scatter or ray-count change. Everything is read from the published
// copy of the tracer's results, never from the taps the tracer is writing.
#pragma once
#include <cstdint>

#include "gui/vstgui.h"

namespace kelvoran {

struct DisplayCopy;
struct RayPath;
struct ReverbEngine;

// Path lengths are in editor pixels, 8 per metre; a trail is 60 long and the dial's
// full turn covers 3000.
constexpr float kTrailLength = 60.f;
constexpr float kTravelRange = 3000.f;

enum OverlayMode : int32_t {
    overlayNone = 0,
    overlayScatter = 1,
    overlayRayCount = 2,
    overlayEq = 3
};

// Screen point of a room position in metres (frame coordinates of the main display).
inline CPoint rayPixel(float x, float y) {
    return CPoint(long(8.f * x + 11.f), long(8.f * y + 11.f));
}

// One ray's trail: the part of its path between path distances d0 and d1. view bounds
// how far outside the display a trail's end may lie and still be drawn.
void drawRayTrail(CDrawContext* context, const RayPath& path, float d0, float d1,
                  const CRect& view);
// Every ray's trail for the jog dial at travel (0 to 1); nothing while the dial rests.
void drawRayTrails(CDrawContext* context, const DisplayCopy& copy, float travel, const CRect& view);
// Scatter: each ray's first reflection; ray count: each ray's direction of emission.
void drawKnobOverlay(CDrawContext* context, const DisplayCopy& copy, int32_t mode,
                     const ReverbEngine& engine);

}  // namespace kelvoran
