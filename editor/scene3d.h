// The 3-D view (display mode 1): the room in perspective, turned by left dragging,
// panned and zoomed by right dragging. Also the ray display the room editor draws
// over the room: the jog dial's ray trails and the overlays after a knob change.
#pragma once
#include <cstdint>

namespace kelvoran {

class Scene3D : public KLFace {
public:
    explicit Scene3D(KLAnimScreen& screen) : KLFace(screen) {}
    ~Scene3D() override { releaseGeometry(); }

    void buildImage(COffscreenContext* offscreen) override;
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const long& buttons) override;

    // Polygon buffers: released on every mode change or dirty view, built for mode 1.
    void releaseGeometry();
    void buildGeometry();
    // The editor asks for this after a height change while the 3-D view is shown.
    void requestRebuild() { rebuild3D = 1; }

    // Ray display over the room editor, in frame coordinates.
    void drawRayTrails(CDrawContext* context);
    void drawKnobOverlay(CDrawContext* context);

    // Camera; back to these values on every open.
    float yaw = -0.71f;
    float pitch = -1.0253983f;
    float pan = 0.f;
    float distance = 52.f;
    int32_t rebuild3D = 0;
};

}  // namespace kelvoran
