/*
 * Draws the ray display from the display copy and the engine's source positions. drawRayTrails
 * turns the jog dial's travel into a window of path distance and hands each ray to drawRayTrail,
 * which walks that ray's recorded segments and draws only the part inside the window.
 * drawKnobOverlay draws one short stroke per tap: either from its first wall hit along its first
 * reflection, or near its source along its emission direction. Both draw only as many rays as the
 * copy has both rays and taps for, capped at kMaxTaps.
 */
#include "editor/ray_display.h"

#include <algorithm>

#include "engine/display_copy.h"
#include "engine/engine.h"

namespace kelvoran {

namespace {
const CColor kTrailColour = MakeCColor(210, 210, 210);
const CColor kOverlayColour = MakeCColor(200, 200, 200);

// The point at distance `along` (pixels) on segment j of the path.
CPoint pointOnSegment(const RayPath& path, int j, float along) {
    // Path distances are in pixels at 8 per metre, so 0.125 converts them to metres; for example,
    // 40 px along is 5 direction units along the segment.
    const float metres = along * 0.125f;
    return rayPixel(path.point[j][0] + path.direction[j][0] * metres,
                    path.point[j][1] + path.direction[j][1] * metres);
}

bool nearView(const CPoint& p, const CRect& view) {
    // Allows a 400 px margin on every side of the view; a trail end further out is not drawn at
    // all.
    return p.h > -400 && p.h < view.right + 400 && p.v > -400 && p.v < view.bottom + 400;
}
}  // namespace

void drawRayTrail(CDrawContext* context, const RayPath& path, float d0, float d1,
                  const CRect& view) {
    const int n = std::min<int>(path.numSegments, kPathPoints);
    // Nothing is drawn for a path with no segments or for an empty or reversed window.
    if (n <= 0 || d1 <= d0) return;
    // Find the segment holding the trail's start.
    int j = 0;
    float sum = 0.f;
    CPoint from = rayPixel(path.point[0][0], path.point[0][1]);
    if (d0 > 0.f) {
        while (j < n && sum + path.length[j] <= d0) sum += path.length[j++];
        if (j >= n) return;  // the path ends before the trail begins
        from = pointOnSegment(path, j, d0 - sum);
    }
    context->moveTo(from);
    for (; j < n; ++j) {
        const float end = sum + path.length[j];
        // A segment's end is the next recorded point, except for the last one (the way
        // to the listener, or out of the room), which only its length says.
        const bool last = j + 1 >= n;
        if (end >= d1 || last) {
            // Stops at d1 when it falls inside this segment, otherwise at the end of the last
            // segment. With segment 1 spanning 100 to 150 and d1 = 140, the end lies 40 px into
            // it.
            const CPoint to = pointOnSegment(path, j, (end >= d1 ? d1 : end) - sum);
            if (nearView(to, view)) context->lineTo(to);
            return;
        }
        context->lineTo(rayPixel(path.point[j + 1][0], path.point[j + 1][1]));
        sum = end;
    }
}

void drawRayTrails(CDrawContext* context, const DisplayCopy& copy, float travel,
                   const CRect& view) {
    // Travel 0 to 1 becomes a window from d1 - 60 to d1; travel 0.5 draws 1440 to 1500. While d1 -
    // 60 is below zero, each trail starts at its path's first point. The negated test also returns
    // on a NaN travel.
    const float d1 = travel * kTravelRange;
    if (!(d1 > 1.f)) return;
    context->setLineWidth(1);
    context->setFrameColor(kTrailColour);
    const int n = std::min(std::min(copy.numRays, copy.numTaps), kMaxTaps);
    for (int i = 0; i < n; ++i) drawRayTrail(context, copy.paths[i], d1 - kTrailLength, d1, view);
}

void drawKnobOverlay(CDrawContext* context, const DisplayCopy& copy, int32_t mode,
                     const ReverbEngine& engine) {
    if (mode != overlayScatter && mode != overlayRayCount) return;
    context->setLineWidth(1);
    context->setFrameColor(kOverlayColour);
    const int n = std::min(std::min(copy.numRays, copy.numTaps), kMaxTaps);
    for (int i = 0; i < n; ++i) {
        const TapCopy& t = copy.taps[i];
        if (mode == overlayScatter) {
            // A tap whose first hit is exactly (0, 0) is skipped.
            if (t.firstHitX == 0.f && t.firstHitY == 0.f) continue;
            // The stroke runs from the hit pixel along the first reflection direction, with
            // firstHitGain as its length factor in pixels.
            const CPoint hit(long(8.f * t.firstHitX + 10.f), long(8.f * t.firstHitY + 10.f));
            context->drawLine(hit, CPoint(long(float(hit.h) + t.firstDirX * t.firstHitGain),
                                          long(float(hit.v) + t.firstDirY * t.firstHitGain)));
        } else {
            const float sx = t.fromSource2 ? engine.source2X : engine.source1X;
            const float sy = t.fromSource2 ? engine.source2Y : engine.source1Y;
            // The dash runs from 20 to 30 px out from the tap's source along its emission
            // direction, so it starts clear of the source marker.
            const float px = 8.f * sx + 11.f, py = 8.f * sy + 11.f;
            context->drawLine(CPoint(long(px + 20.f * t.emitDirX), long(py + 20.f * t.emitDirY)),
                              CPoint(long(px + 30.f * t.emitDirX), long(py + 30.f * t.emitDirY)));
        }
    }
}

}  // namespace kelvoran
