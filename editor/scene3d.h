// The 3-D view (display mode 1): the room in perspective, turned by left dragging,
// panned and zoomed by right dragging.
#pragma once
#include <vector>
#include <cstdint>

namespace kelvoran {

// One thing the scene draws: a wall, a floor cell or a marker.
struct ScenePolygon {
    enum Kind : uint8_t { wall = 0, floorCell = 1, source1 = 2, source2 = 3, listener = 4 };
    float vertex[4][3];  // scene corners (walls and floor cells)
    float normal[2];     // the wall's unit normal (nx, ny), which shades it
    CPoint point[5];     // projected corners, the fifth repeats the first; for markers:
                         // centre, disc edge, ring edge, head point
    int16_t shade;       // 85 to 255 (walls)
    uint8_t kind;
    uint8_t visible;  // 0 when a corner lies behind the camera
    float depthKey;   // larger is farther
};

class Scene3D : public KLFace {
public:
    explicit Scene3D(KLAnimScreen& screen) : KLFace(screen) {}
    ~Scene3D() override;

    void buildImage(COffscreenContext* offscreen) override;
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const long& buttons) override;

    // Polygon buffers: released on every mode change or dirty view, built for mode 1.
    void releaseGeometry();
    void buildGeometry();
    // The editor asks for this after a height change while the 3-D view is shown.
    void requestRebuild() { rebuild3D = 1; }
    // Rotates, projects and sorts the polygons for the current camera.
    void project();

    // Camera; back to these values on every open.
    float yaw = -0.71f;
    float pitch = -1.0253983f;
    float pan = 0.f;
    float distance = 52.f;
    int32_t rebuild3D = 0;

    // The geometry: numWalls walls, 100 floor cells, 3 markers; `order` is the drawing order.
    ScenePolygon* polygons = nullptr;
    ScenePolygon** order = nullptr;
    int32_t numPolygons = 0;

private:
    void projectFlat(ScenePolygon& p, float cY, float sY, float cP, float sP) const;
    void projectMarker(ScenePolygon& p, float cY, float sY, float cP, float sP) const;
    void drawPolygon(CDrawContext* c, const ScenePolygon& p) const;
    void drawMarker(CDrawContext* c, const ScenePolygon& p, bool withRing) const;
    void drawScene(CDrawContext* c, const CRect* within, bool withRings) const;
    bool sameAsLastDrawn() const;
    void keepLastDrawn();
    CRect ringArea(const ScenePolygon& p) const;

    // The scene without the marker rings, which turn on every redraw: while nothing else
    // changes a redraw copies it and draws again only around them.
    COffscreenContext* cache = nullptr;
    COffscreenContext* scratch = nullptr;  // where the part around the rings is drawn
    bool cacheHolds = false;               // the cache shows the last drawn scene
    std::vector<ScenePolygon> lastDrawn;  // in drawing order, as projected then
    bool lastStereo = false;

    // Camera drag
    bool dragging = false;
    bool turning = false;  // left button turns, right pans and zooms
    CPoint clickPoint;
    float yaw0 = 0, pitch0 = 0, pan0 = 0, distance0 = 0;
};

}  // namespace kelvoran
