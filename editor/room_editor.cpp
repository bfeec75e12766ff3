#include <cmath>
#include <mutex>
#include <utility>

#include "editor/anim_screen.h"
#include "editor/kelvoran_editor.h"
#include "editor/ray_display.h"
#include "engine/display_copy.h"
#include "engine/engine.h"
#include "resources/bitmaps.h"

namespace kelvoran {

namespace {
const CColor kWallEdge = MakeCColor(120, 130, 140);
const CColor kWallFace = MakeCColor(170, 180, 190);
const CColor kMirrorAxis = MakeCColor(237, 243, 207);
const CColor kListenerColour = MakeCColor(210, 210, 210);
const CColor kMonoColour = MakeCColor(255, 150, 255);
const CColor kLeftColour = MakeCColor(255, 150, 150);
const CColor kRightColour = MakeCColor(150, 255, 150);

// The host's program switches and chunk loads write the working room too, on their own
// thread: every edit takes the core's turn at the program state. Host callbacks (the
// positions announced, begin and end of an edit) are made outside it.
using Turn = PluginCore::Turn;

// Sub-images of the marker bitmap.
enum MarkerImage { markerListener = 0, markerLeft = 1, markerRight = 2, markerMono = 3 };

// A wall between two points of a context: a dark edge, a light face, round ends.
void drawWallLine(CDrawContext* c, const CPoint& p1, const CPoint& p2) {
    c->setLineStyle(kLineSolid);
    c->setLineWidth(4);
    c->setFrameColor(kWallEdge);
    c->drawLine(p1, p2);
    c->setLineWidth(2);
    c->setFrameColor(kWallFace);
    c->drawLine(p1, p2);
    c->setFillColor(kWallFace);
    for (const CPoint& p : {p1, p2}) c->fillEllipse(CRect(p.h - 5, p.v - 5, p.h + 6, p.v + 6));
    c->setLineWidth(1);
}

// A wall in metres; `origin` is where metre 0 lies (4 in the image, 12 on the screen).
void drawWall(CDrawContext* c, int32_t x1, int32_t y1, int32_t x2, int32_t y2, long origin) {
    drawWallLine(c, CPoint(8 * x1 + origin, 8 * y1 + origin),
                 CPoint(8 * x2 + origin, 8 * y2 + origin));
}

constexpr long kImageOrigin = 4;
constexpr long kScreenOrigin = 12;

// Marker with its pulsing ring; (px, py) in metres.
void drawMarker(CDrawContext* c, CBitmap* markers, float px, float py, const CColor& colour,
                int image, int32_t phase) {
    const long cx = 8 + toInt(8.f * px) + 3, cy = 8 + toInt(8.f * py) + 4;
    const long r = phase / 2;
    c->setLineWidth(1);
    c->setLineStyle(kLineSolid);
    c->setFrameColor(colour);
    c->drawEllipse(CRect(cx - 8 - r, cy - 8 - r, cx + 9 + r, cy + 9 + r));
    if (markers)
        markers->drawTransparent(c, CRect(cx - 7, cy - 7, cx + 9, cy + 9), CPoint(0, 16 * image));
}

long rounded(float offset) { return long(offset + 0.5f); }
}  // namespace

// ---- image and extras ----

void RoomEditor::buildImage(COffscreenContext* offscreen) {
    ReverbEngine& e = screen.engine();
    if (CBitmap* grid = screen.editor().bitmap(kBmpRoomGrid))
        grid->draw(offscreen, CRect(0, 0, 408, 408));
    // The published copy: a program switch on the host's thread may be rewriting the room.
    const Room& room = screen.editor().workingRoom();
    for (int i = 0; i < room.numWalls; ++i) {
        const Wall& w = room.walls[i];
        drawWall(offscreen, toInt(w.x1), toInt(w.y1), toInt(w.x2), toInt(w.y2), kImageOrigin);
    }
    // A program switch ends the undo history: its edits belong to another room.
    if (e.view.programChanged) {
        e.view.programChanged = 0;
        undoRing.clearUndo();
    }
}

void RoomEditor::drawOverlay(CDrawContext* context) {
    ReverbEngine& e = screen.engine();
    drawRayTrails(context, screen.display(), screen.rayTravel, screen.getViewSize());
    if (mirrorOn()) {
        context->setLineWidth(1);
        context->setLineStyle(kLineOnOffDash);
        context->setFrameColor(kMirrorAxis);
        context->drawLine(CPoint(212, 8), CPoint(212, 416));
        context->setLineStyle(kLineSolid);
    }
    drawMarkers(context);
    if (e.view.overlayTicks != 0) drawKnobOverlay(context, screen.display(), e.view.overlayMode, e);
    if (previewOn) drawPreview(context);
}

void RoomEditor::drawMarkers(CDrawContext* c) {
    ReverbEngine& e = screen.engine();
    CBitmap* markers = screen.editor().bitmap(kBmpMarkers);
    if (e.stereoSources) {
        drawMarker(c, markers, e.source1X, e.source1Y, kLeftColour, markerLeft, screen.sourcePhase);
        drawMarker(c, markers, e.source2X, e.source2Y, kRightColour, markerRight,
                   screen.sourcePhase);
    } else {
        drawMarker(c, markers, e.source1X, e.source1Y, kMonoColour, markerMono, screen.sourcePhase);
    }
    const float ex = std::trunc(float(e.earsX)), ey = std::trunc(float(e.earsY));
    drawMarker(c, markers, ex, ey, kListenerColour, markerListener, screen.listenerPhase);
    // The head arrow points where the listener faces.
    const float bx = 8.f + 8.f * e.earsX + 3.f, by = 8.f + 8.f * e.earsY + 4.f;
    const float s = e.headSin, co = e.headCos;
    const long x = long(bx), y = long(by);
    const CPoint arrow[3] = {CPoint(x + rounded(-5.f * co), y + rounded(-5.f * s)),
                             CPoint(x + rounded(co + 16.f * s), y + rounded(s - 16.f * co)),
                             CPoint(x + rounded(5.f * co), y + rounded(5.f * s))};
    c->setLineWidth(1);
    c->setFrameColor(kListenerColour);
    c->polyLine(arrow, 3);
}

void RoomEditor::drawPreview(CDrawContext* c) {
    const int32_t a = dragStartX, b = dragStartY, cx = dragEndX, d = dragEndY;
    const bool mirror = mirrorOn();
    auto line = [&](int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
        drawWall(c, x1, y1, x2, y2, kScreenOrigin);
        if (mirror) drawWall(c, 50 - x1, y1, 50 - x2, y2, kScreenOrigin);
    };
    if (tool == toolLines) {
        line(a, b, cx, d);
    } else if (tool == toolBoxes) {
        if (a == cx || b == d) return;
        line(a, b, cx, b);
        line(cx, b, cx, d);
        line(cx, d, a, d);
        line(a, d, a, b);
    } else if (tool == toolEdit) {
        c->setLineWidth(1);
        c->setFrameColor(kWhiteCColor);
        c->drawEllipse(CRect(8 * cx + 4, 8 * d + 4, 8 * cx + 18, 8 * d + 18));
    }
}

bool RoomEditor::mirrorOn() const { return screen.engine().mirrorDrawing > 0.5f; }

// ---- the gesture ----

CMouseEventResult RoomEditor::onMouseDown(CPoint& where, const long& buttons) {
    const long held = buttons & (kLButton | kRButton);
    if (held == 0) return kMouseEventNotHandled;
    screen.beginEdit();
    // Both buttons at once abandon the gesture before it starts.
    if (held == (kLButton | kRButton)) {
        screen.endEdit();
        return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    }
    active = true;
    rightGesture = held == kRButton;
    grabbed = grabNothing;
    marked = false;
    dragStartX = dragEndX = gridOfPixel(where.h);
    dragStartY = dragEndY = gridOfPixel(where.v);
    // A sweep deletes from the press on; a left gesture acts once the grid point changes.
    lastX = rightGesture ? -1 : dragStartX;
    lastY = rightGesture ? -1 : dragStartY;
    if (!rightGesture && tool == toolEdit) {
        Turn turn(screen.editor().core());
        marked = screen.engine().moveWallEnds(dragStartX, dragStartY, dragStartX, dragStartY, true);
    }
    step(where, held, true);
    return kMouseEventHandled;
}

CMouseEventResult RoomEditor::onMouseMoved(CPoint& where, const long& buttons) {
    if (!active) return kMouseEventHandled;
    step(where, buttons, false);
    return kMouseEventHandled;
}

CMouseEventResult RoomEditor::onMouseUp(CPoint& where, const long&) {
    if (!active) return kMouseEventHandled;
    // The release point counts as the last step's position.
    step(where, rightGesture ? kRButton : kLButton, false);
    if (!active) return kMouseEventHandled;
    if (!rightGesture) finishLeft();
    endGesture();
    return kMouseEventHandled;
}

void RoomEditor::step(const CPoint& where, long buttons, bool first) {
    if ((buttons & (kLButton | kRButton)) == (kLButton | kRButton)) return abandon();
    editAt(where, first);
    announce();
}

void RoomEditor::editAt(const CPoint& where, bool first) {
    ReverbEngine& e = screen.engine();
    const int32_t cx = gridOfPixel(where.h), cy = gridOfPixel(where.v);
    const bool changed = cx != lastX || cy != lastY;
    Turn turn(screen.editor().core());
    if (rightGesture) {
        if (changed) {
            const int w = e.pickWall(cx, cy);
            if (w >= 0) {
                undoRing.removeWallUndoable(e, w, false);
                roomChanged();
            }
        }
    } else {
        if (first) grabMarker(where);
        if (changed) {
            if (grabbed == grabNothing && tool == toolEdit) dragWallEnds(cx, cy);
            if (grabbed != grabNothing) moveGrabbed(cx, cy);
            else previewOn = true, dragEndX = cx, dragEndY = cy;
        }
    }
    lastX = cx, lastY = cy;
}

// The listener, then source 1, then source 2: the first within sqrt(2) m is taken.
void RoomEditor::grabMarker(const CPoint& where) {
    ReverbEngine& e = screen.engine();
    const float fx = float(where.h - 10) * 0.125f, fy = float(where.v - 10) * 0.125f;
    struct Candidate {
        Grab grab;
        float x, y;
    };
    const Candidate candidates[] = {{grabListener, e.earsX, e.earsY},
                                    {grabSource1, e.source1X, e.source1Y},
                                    {grabSource2, e.source2X, e.source2Y}};
    for (const Candidate& m : candidates) {
        if ((fy - m.y) * (fy - m.y) + (fx - m.x) * (fx - m.x) < 2.f) {
            grabbed = m.grab;
            undoRing.push(
                UndoEntry{int8_t(toInt(m.x)), int8_t(toInt(m.y)), 0, 0, uint8_t(m.grab), 0});
            return;
        }
    }
}

// Markers never land on one another: the listener keeps off the sources in use,
// a source off the listener.
void RoomEditor::moveGrabbed(int32_t x, int32_t y) {
    ReverbEngine& e = screen.engine();
    const float fx = float(x), fy = float(y);
    auto at = [&](float px, float py) { return px == fx && py == fy; };
    if (grabbed == grabListener) {
        if (at(e.source1X, e.source1Y) || (e.stereoSources && at(e.source2X, e.source2Y))) return;
        if (at(e.earsX, e.earsY)) return;
        e.earsX = fx, e.earsY = fy;
    } else {
        Relaxed<float>& px = grabbed == grabSource1 ? e.source1X : e.source2X;
        Relaxed<float>& py = grabbed == grabSource1 ? e.source1Y : e.source2Y;
        if (at(e.earsX, e.earsY) || at(px, py)) return;
        px = fx, py = fy;
    }
    ++e.roomSerial;
}

void RoomEditor::dragWallEnds(int32_t x, int32_t y) {
    ReverbEngine& e = screen.engine();
    if (!marked) {
        marked = e.moveWallEnds(x, y, x, y, true);
        if (marked) dragStartX = x, dragStartY = y;
    } else {
        e.moveWallEnds(lastX, lastY, x, y, false);
    }
    e.view.viewDirty = 1;
}

void RoomEditor::finishLeft() {
    Turn turn(screen.editor().core());
    if (dragEndX == dragStartX && dragEndY == dragStartY) {
        previewOn = false;
        return;
    }
    if (grabbed == grabNothing) {
        if (tool == toolLines) commitLine(dragStartX, dragStartY, dragEndX, dragEndY, false);
        else if (tool == toolBoxes) commitBox(dragStartX, dragStartY, dragEndX, dragEndY);
        else if (tool == toolEdit) replaceMarkedWalls();
    }
    previewOn = false;
    ++screen.engine().roomSerial;
}

// Both buttons: nothing is committed, and dragged wall ends go back where they were.
void RoomEditor::abandon() {
    ReverbEngine& e = screen.engine();
    if (marked) {
        Turn turn(screen.editor().core());
        if (lastX >= 0) e.moveWallEnds(lastX, lastY, dragStartX, dragStartY, false);
        e.view.viewDirty = 1;
    }
    previewOn = false;
    endGesture();
}

void RoomEditor::endGesture() {
    active = false;
    if (marked) {
        Turn turn(screen.editor().core());
        clearMarks();
    }
    marked = false;
    screen.setDirty();
    screen.endEdit();
}

// Marks belong to one gesture; a mark left behind would drag that end in the next one.
void RoomEditor::clearMarks() {
    ReverbEngine& e = screen.engine();
    for (int i = 0; i < e.numWalls; ++i) e.walls[i].dragMark = 0;
    e.publishRoom();
}

// ---- commits ----

void RoomEditor::commitLine(int32_t a, int32_t b, int32_t c, int32_t d, bool joined) {
    ReverbEngine& e = screen.engine();
    COffscreenContext* image = screen.offscreen();
    if (undoRing.addWallUndoable(e, a, b, c, d, joined) && image)
        drawWall(image, a, b, c, d, kImageOrigin);
    if (!mirrorOn()) return;
    if (undoRing.addWallUndoable(e, 50 - a, b, 50 - c, d, true) && image)
        drawWall(image, 50 - a, b, 50 - c, d, kImageOrigin);
}

void RoomEditor::commitBox(int32_t a, int32_t b, int32_t c, int32_t d) {
    if (a == c || b == d) return;
    if (a > c) std::swap(a, c);
    if (b > d) std::swap(b, d);
    commitLine(a, b, c, b, false);
    commitLine(c, b, c, d, true);
    commitLine(c, d, a, d, true);
    commitLine(a, d, a, b, true);
}

// Each dragged wall is replaced by one with its new ends, all as one undo step. A wall
// dragged onto its own other end would have no length and no direction: it goes.
void RoomEditor::replaceMarkedWalls() {
    ReverbEngine& e = screen.engine();
    bool joined = false;
    for (int w = e.findMarkedWall(dragEndX, dragEndY); w >= 0;
         w = e.findMarkedWall(dragEndX, dragEndY)) {
        Wall& wall = e.walls[w];
        const int32_t x1 = toInt(wall.x1), y1 = toInt(wall.y1), x2 = toInt(wall.x2),
                      y2 = toInt(wall.y2);
        if (wall.dragMark == 1) wall.x1 = float(dragStartX), wall.y1 = float(dragStartY);
        else wall.x2 = float(dragStartX), wall.y2 = float(dragStartY);
        undoRing.removeWallUndoable(e, w, joined);
        joined = true;
        if (x1 != x2 || y1 != y2) undoRing.addWallUndoable(e, x1, y1, x2, y2, true);
    }
    e.view.viewDirty = 1;
}

// ---- undo, clear and notifications ----

void RoomEditor::undo() {
    {
        Turn turn(screen.editor().core());
        undoRing.undo(screen.engine());
        ++screen.engine().roomSerial;
        screen.engine().view.viewDirty = 1;
    }
    announce();
}

// The room changes after the walls are gone, so no ray restarts in the old room.
void RoomEditor::clearRoom() {
    Turn turn(screen.editor().core());
    if (screen.engine().numWalls == 0) return;
    undoRing.clearRoomUndoable(screen.engine());
    roomChanged();
}

void RoomEditor::roomChanged() {
    ReverbEngine& e = screen.engine();
    e.view.viewDirty = 1;
    ++e.roomSerial;
}

// The editor re-announces the positions to the host, and the screen redraws.
void RoomEditor::announce() {
    screen.setDirty();
    if (CControlListener* l = screen.getListener()) l->valueChanged(&screen);
}

}  // namespace kelvoran
