/*
 * Renders a perspective view of the working room into a 408 x 408 image. Walls become upright
 * quads, the floor a 10 x 10 grid of 5 m cells, and the two sources and the listener become
 * markers. buildGeometry makes the polygons when rebuild3D is set, and project places them for the
 * current yaw, pitch, pan and distance and sorts them floor first, then far to near. buildImage
 * paints them; when only the markers' pulsing rings changed since the last full paint, it reuses a
 * cached ring-less image and repaints only the areas around the rings. A left drag turns the
 * camera, and a right drag pans and moves it nearer or farther.
 */
#include <algorithm>
#include <cmath>
#include <new>

#include "editor/anim_screen.h"
#include "editor/kelvoran_editor.h"
#include "engine/engine.h"
#include "resources/bitmaps.h"

namespace kelvoran {

namespace {
// Must equal the 10 x 10 cells the floor loop in buildGeometry fills, since n reserves exactly
// that many polygons for it.
constexpr int kFloorCells = 100;
constexpr int kMarkers = 3;
constexpr float kFocal = 300.f;
constexpr long kCentre = 204;
// Pitch is held between about minus a quarter turn and 0.
constexpr float kPitchMin = -1.5707964f;

const CColor kWallFrame = MakeCColor(245, 245, 255);
const CColor kFloorFill = MakeCColor(48, 57, 96);
const CColor kListenerColour = MakeCColor(210, 210, 210);
const CColor kMonoColour = MakeCColor(255, 150, 255);
const CColor kLeftColour = MakeCColor(255, 150, 150);
const CColor kRightColour = MakeCColor(150, 255, 150);

// Perspective onto the 408 x 408 image, centred at (204, 204).
CPoint screenPoint(float u, float v, float d) {
    // A point at offset u, v and depth d lands 300 * u / d pixels from the centre; u = 10 at d =
    // 100 gives 204 + 30 = 234.
    return CPoint(kCentre - toInt((-1.f / d) * u * kFocal),
                  kCentre - toInt((-1.f / d) * v * kFocal));
}

void setVertex(float (&v)[3], float x, float y, float z) { v[0] = x, v[1] = y, v[2] = z; }

long clampLong(long x, long lo, long hi) { return x < lo ? lo : x > hi ? hi : x; }

// A marker's ring radius in pixels; one far beyond the image (a marker next to the
// camera) is held to its size.
long ringRadius(const ScenePolygon& p) {
    // The ring radius is the vertical gap between the ring point and the centre that projectMarker
    // sets; it is held to plus or minus 1000.
    return clampLong(p.point[2].v - p.point[0].v, -1000, 1000);
}
}  // namespace

Scene3D::~Scene3D() {
    releaseGeometry();
    if (cache) cache->forget();
    if (scratch) scratch->forget();
}

// ---- geometry ----

void Scene3D::releaseGeometry() {
    delete[] polygons;
    delete[] order;
    polygons = nullptr;
    order = nullptr;
    numPolygons = 0;
    // An empty lastDrawn makes sameAsLastDrawn fail, so the next image is painted whole.
    lastDrawn.clear();  // a changed room or view is drawn whole
}

void Scene3D::buildGeometry() {
    releaseGeometry();
    rebuild3D = 0;
    const ReverbEngine& e = screen.engine();
    const Room& room = screen.editor().workingRoom();
    // Bounds the polygon count to at most kMaxWalls walls.
    const int walls = std::clamp<int>(room.numWalls, 0, kMaxWalls);
    const int n = walls + kFloorCells + kMarkers;
    // The array is value-initialised, so the marker polygons, which get only a kind below, start
    // with all other fields zero.
    polygons = new (std::nothrow) ScenePolygon[n]();
    order = new (std::nothrow) ScenePolygon*[n];
    // If either allocation fails, both arrays are freed and numPolygons stays 0, so only the
    // background is drawn. rebuild3D is already cleared, so nothing retries until it is set again.
    if (!polygons || !order) return releaseGeometry();
    numPolygons = n;
    const float h = e.height;
    // The wall tops and bottoms follow the room height; a height of 8 gives yc = -5 and yf = 3,
    // and the floor cells lie at yf.
    const float yc = -0.25f * h - 3.f, yf = 0.25f * h + 1.f;
    ScenePolygon* p = polygons;
    for (int i = 0; i < walls; ++i, ++p) {
        const Wall& w = room.walls[i];
        // Room metres 0 to 50 are shifted by -25, so the room's centre sits at the origin the
        // camera turns around. Room x becomes X and room y becomes Z.
        setVertex(p->vertex[0], w.x1 - 25.f, yc, w.y1 - 25.f);
        setVertex(p->vertex[1], w.x2 - 25.f, yc, w.y2 - 25.f);
        setVertex(p->vertex[2], w.x2 - 25.f, yf, w.y2 - 25.f);
        setVertex(p->vertex[3], w.x1 - 25.f, yf, w.y1 - 25.f);
        p->normal[0] = w.nx, p->normal[1] = w.ny;
        p->kind = ScenePolygon::wall;
    }
    for (int j = 0; j < 10; ++j)
        for (int k = 0; k < 10; ++k, ++p) {
            const float x0 = -25.f + 5.f * k, x1 = -20.f + 5.f * k;
            const float z0 = 5.f * (j - 5), z1 = 5.f * (j - 4);
            setVertex(p->vertex[0], x0, yf, z0);
            setVertex(p->vertex[1], x1, yf, z0);
            setVertex(p->vertex[2], x1, yf, z1);
            setVertex(p->vertex[3], x0, yf, z1);
            p->kind = ScenePolygon::floorCell;
        }
    // The markers follow the walls and floor in this order; projectMarker picks each one's
    // position by its kind.
    for (uint8_t kind : {ScenePolygon::source1, ScenePolygon::source2, ScenePolygon::listener})
        (p++)->kind = kind;
    // Sorting later reorders these pointers only, leaving the polygons where buildGeometry put
    // them.
    for (int i = 0; i < n; ++i) order[i] = &polygons[i];
}

// ---- projection ----

void Scene3D::projectFlat(ScenePolygon& p, float cY, float sY, float cP, float sP) const {
    p.visible = 1;
    p.depthKey = 0.f;
    for (int k = 0; k < 4; ++k) {
        const float X = p.vertex[k][0], Y = p.vertex[k][1], Z = p.vertex[k][2];
        const float a = X * sY + Z * cY;
        // a is the corner's depth after yaw; d subtracts it, with pitch, from the camera distance.
        // At pitch 0, the origin lies exactly `distance` away.
        const float d = distance - (Y * sP + a * cP);
        // If any corner is at or behind the camera, the whole polygon is hidden.
        if (d <= 0.f) {
            p.visible = 0;  // behind the camera: hidden, not clipped
            return;
        }
        p.point[k] = screenPoint(pan + X * cY - Z * sY, Y * cP - a * sP, d);
        // The key sums distance - a over the four corners and ignores pitch; a larger key means
        // farther, which is painted first.
        p.depthKey += distance - a;
    }
    // The fifth point repeats the first, so polyLine with 5 points closes the outline.
    p.point[4] = p.point[0];
    if (p.kind == ScenePolygon::wall)
        p.shade = int16_t(toInt(std::fabs(p.normal[1] * cY + p.normal[0] * sY) * 170.f) + 85);
}

void Scene3D::projectMarker(ScenePolygon& p, float cY, float sY, float cP, float sP) const {
    const ReverbEngine& e = screen.engine();
    float px, py;
    int32_t phase = screen.sourcePhase;
    switch (p.kind) {
        case ScenePolygon::source1: px = e.source1X, py = e.source1Y; break;
        case ScenePolygon::source2: px = e.source2X, py = e.source2Y; break;
        default: px = e.earsX, py = e.earsY, phase = screen.listenerPhase; break;
    }
    // Markers sit at Y = 0, so this is projectFlat's formula with the Y terms dropped: n matches
    // a, and ee matches the horizontal offset.
    const float n = (py - 25.f) * cY + (px - 25.f) * sY;
    const float ee = (px - 25.f) * cY - (py - 25.f) * sY;
    const float d = distance - n * cP;
    // Sorted on the same measure as the walls (four corners of distance - a), so a marker
    // is never painted over by a wall standing behind it.
    p.depthKey = 4.f * (distance - n);
    p.visible = d > 0.f;
    if (!p.visible) return;
    const float u = pan + ee, v = -n * sP;
    p.point[0] = screenPoint(u, v, d);
    // point[1] lies 0.9 units off, and its gap to the centre is the disc radius. point[2] lies
    // (phase + 9) * 0.1 units off and sets the ring: phase 0 matches the disc, and phase 11 gives
    // 2.0.
    p.point[1] = screenPoint(u, v + 0.9f, d);
    p.point[2] = screenPoint(u, v + float(phase + 9) * 0.1f, d);
    if (p.kind == ScenePolygon::listener) {
        // The head point lies 2.5 units out along the facing direction, projected with its own
        // depth d + n2 * cP.
        const float ox = 2.5f * e.headSin, oz = -2.5f * e.headCos;
        const float e2 = ox * cY - oz * sY, n2 = oz * cY + ox * sY;
        p.point[3] = screenPoint(pan + ee + e2, -n * sP - n2 * sP, d + n2 * cP);
    }
}

void Scene3D::project() {
    const float cY = std::cos(yaw), sY = std::sin(yaw), cP = std::cos(pitch), sP = std::sin(pitch);
    for (int i = 0; i < numPolygons; ++i) {
        ScenePolygon& p = polygons[i];
        // Every kind up to floorCell is treated as a quad, so walls must keep a kind value at or
        // below floorCell.
        if (p.kind <= ScenePolygon::floorCell) projectFlat(p, cY, sY, cP, sP);
        else projectMarker(p, cY, sY, cP, sP);
    }
    // The floor lies under everything; the rest from the farthest to the nearest.
    std::stable_sort(order, order + numPolygons, [](const ScenePolygon* a, const ScenePolygon* b) {
        const bool fa = a->kind == ScenePolygon::floorCell, fb = b->kind == ScenePolygon::floorCell;
        if (fa != fb) return fa;
        return a->depthKey > b->depthKey;
    });
}

// ---- drawing ----

void Scene3D::buildImage(COffscreenContext* offscreen) {
    if (rebuild3D) buildGeometry();
    // Geometry is rebuilt only when flagged, but projection runs on every image because the camera
    // or the markers may have moved.
    if (polygons) project();
    // A changed view is drawn whole; kept without its rings once it stays still.
    if (!sameAsLastDrawn()) {
        drawScene(offscreen, nullptr, true);
        keepLastDrawn();
        cacheHolds = false;
        return;
    }
    if (!cache) cache = new (std::nothrow) COffscreenContext(nullptr, 408, 408, kBlackCColor);
    if (!cache) return drawScene(offscreen, nullptr, true);
    // The ring-less cache is painted once and reused for as long as sameAsLastDrawn holds.
    if (!cacheHolds) drawScene(cache, nullptr, false), cacheHolds = true;
    cache->copyFrom(offscreen, CRect(0, 0, 408, 408));
    // The parts around the rings drawn again, everything in its order: on an image of
    // their own, unclipped, so that blended edges round as in a whole redraw.
    if (!scratch) scratch = new (std::nothrow) COffscreenContext(nullptr, 408, 408, kBlackCColor);
    if (!scratch) return drawScene(offscreen, nullptr, true);
    for (int i = 0; i < numPolygons; ++i) {
        const CRect area = ringArea(polygons[i]);
        if (area.isEmpty()) continue;
        // Markers are drawn whatever the area, and quads only where they reach into it; the result
        // goes into the image at the area's own place.
        drawScene(scratch, &area, true);
        scratch->copyFrom(offscreen, area, area.getTopLeft());
    }
}

// The background, then the polygons from the farthest; `within` limits them to those
// that reach into it.
void Scene3D::drawScene(CDrawContext* c, const CRect* within, bool withRings) const {
    if (CBitmap* back = screen.editor().bitmap(kBmp3DBack))
        back->draw(c, within ? *within : CRect(0, 0, 408, 408), within ? within->getTopLeft() : CPoint());
    if (!polygons) return;
    c->setLineWidth(1);
    c->setLineStyle(kLineSolid);
    for (int i = 0; i < numPolygons; ++i) {
        const ScenePolygon& p = *order[i];
        if (!p.visible) continue;
        if (p.kind <= ScenePolygon::floorCell) {
            if (within) {  // the outline reaches a pixel and a half past the corners
                CRect box;
                // Each corner adds 2 px above and to the left and 3 px below and to the right.
                for (const CPoint& q : p.point)
                    box.unite(CRect(q.h - 2, q.v - 2, q.h + 3, q.v + 3));
                if (!box.rectOverlap(*within)) continue;
            }
            drawPolygon(c, p);
        } else {
            drawMarker(c, p, withRings);
        }
    }
}

// The same drawing but for the rings: the camera, the room, the markers' places.
bool Scene3D::sameAsLastDrawn() const {
    // A differing count, stereo flag, kind, visibility, shade or any point other than point[2]
    // counts as changed. point[2] carries only the ring, so pulsing alone keeps the cache.
    if (!polygons || lastDrawn.size() != size_t(numPolygons)) return false;
    if (bool(screen.engine().stereoSources) != lastStereo) return false;
    for (int i = 0; i < numPolygons; ++i) {
        const ScenePolygon &a = *order[i], &b = lastDrawn[size_t(i)];
        if (a.kind != b.kind || a.visible != b.visible || a.shade != b.shade) return false;
        for (int k = 0; k < 5; ++k)
            if (k != 2 && (a.point[k].h != b.point[k].h || a.point[k].v != b.point[k].v))
                return false;
    }
    return true;
}

void Scene3D::keepLastDrawn() {
    // Copied in painting order, so sameAsLastDrawn pairs order[i] with lastDrawn[i].
    lastDrawn.assign(numPolygons, ScenePolygon{});
    for (int i = 0; i < numPolygons; ++i) lastDrawn[size_t(i)] = *order[i];
    lastStereo = screen.engine().stereoSources;
}

void Scene3D::drawPolygon(CDrawContext* c, const ScenePolygon& p) const {
    if (p.kind == ScenePolygon::wall) {
        const unsigned char grey = (unsigned char)(7 * p.shade / 8);
        c->setFillColor(MakeCColor(grey, grey, grey));
        c->setFrameColor(kWallFrame);
    } else {
        c->setFillColor(kFloorFill);
        c->setFrameColor(kBlackCColor);
    }
    // Four points fill the quad, and the fifth closes its outline.
    c->drawPolygon(p.point, 4, kDrawFilled);
    c->polyLine(p.point, 5);
}

// Where a marker's ring may reach; empty for what has none.
CRect Scene3D::ringArea(const ScenePolygon& p) const {
    if (p.kind <= ScenePolygon::floorCell || !p.visible) return CRect();
    // A mono setup draws no second source, so that marker has no ring area.
    if (p.kind == ScenePolygon::source2 && !screen.engine().stereoSources) return CRect();
    // Two pixels of margin around the ring, plus one on the right and bottom for the exclusive
    // rectangle edge, cut to the image.
    const long ring = std::abs(ringRadius(p)) + 2;
    const CPoint& c = p.point[0];
    return CRect(c.h - ring, c.v - ring, c.h + ring + 1, c.v + ring + 1).bound(CRect(0, 0, 408, 408));
}

void Scene3D::drawMarker(CDrawContext* c, const ScenePolygon& p, bool withRing) const {
    const ReverbEngine& e = screen.engine();
    CColor colour = kListenerColour;
    if (p.kind == ScenePolygon::source1) colour = e.stereoSources ? kLeftColour : kMonoColour;
    if (p.kind == ScenePolygon::source2) {
        if (!e.stereoSources) return;
        colour = kRightColour;
    }
    const CPoint& centre = p.point[0];
    // Radii far beyond the image (a marker next to the camera) are held to its size.
    const long disc = clampLong(p.point[1].v - centre.v, -1000, 1000);
    const long ring = ringRadius(p);
    c->setFillColor(colour);
    c->fillEllipse(CRect(centre.h - disc, centre.v - disc, centre.h + disc, centre.v + disc));
    c->setFrameColor(colour);
    if (withRing)
        c->drawEllipse(CRect(centre.h - ring, centre.v - ring, centre.h + ring, centre.v + ring));
    // The listener also gets a line from its head point to its centre.
    if (p.kind == ScenePolygon::listener) c->drawLine(p.point[3], centre);
}

// ---- camera ----

CMouseEventResult Scene3D::onMouseDown(CPoint& where, const long& buttons) {
    const long held = buttons & (kLButton | kRButton);
    if (held == 0) return kMouseEventNotHandled;
    // Both buttons at the press are ignored without starting an edit, so no endEdit is owed.
    if (held == (kLButton | kRButton)) return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    screen.beginEdit();
    dragging = true;
    turning = held == kLButton;
    clickPoint = where;
    // Moves apply offsets from the press to these saved values instead of adding up step by step.
    yaw0 = yaw, pitch0 = pitch, pan0 = pan, distance0 = distance;
    return kMouseEventHandled;
}

CMouseEventResult Scene3D::onMouseMoved(CPoint& where, const long& buttons) {
    if (!dragging) return kMouseEventHandled;
    // Pressing both buttons mid-drag stops the drag and leaves the camera where it is.
    if ((buttons & (kLButton | kRButton)) == (kLButton | kRButton)) {
        dragging = false;
        screen.endEdit();
        return kMouseEventHandled;
    }
    const float dx = float(where.h - clickPoint.h), dy = float(where.v - clickPoint.v);
    if (turning) {
        // 100 px of horizontal drag turns yaw by one radian. Pitch moves the same way vertically
        // and is held between kPitchMin and 0.
        yaw = yaw0 - dx * 0.01f;
        pitch = std::clamp(pitch0 - dy * 0.01f, kPitchMin, 0.f);
    } else {
        // 4 px of drag pan one unit, up to plus or minus 50; each vertical pixel changes the
        // distance by one, within -20 to 150.
        pan = std::clamp(dx * 0.25f + pan0, -50.f, 50.f);
        distance = std::clamp(dy + distance0, -20.f, 150.f);
    }
    screen.setDirty();
    return kMouseEventHandled;
}

CMouseEventResult Scene3D::onMouseUp(CPoint& where, const long&) {
    if (!dragging) return kMouseEventHandled;
    // The release is applied as a final move with the gesture's own button, so it cannot read as
    // both buttons.
    onMouseMoved(where, turning ? kLButton : kRButton);
    dragging = false;
    screen.endEdit();
    return kMouseEventHandled;
}

}  // namespace kelvoran
