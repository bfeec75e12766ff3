// The room editor (display mode 0): the 50 x 50 m grid where walls are drawn, edited
// and deleted, the sources and the listener moved, and the rays watched.
#pragma once
#include <cstdint>

#include "engine/undo.h"

namespace kelvoran {

enum DrawingTool : int32_t { toolLines = 2, toolBoxes = 4, toolEdit = 8 };

// Pixel mapping of the main display, in frame coordinates (the view starts at 8, 8).
// Grid point of a mouse coordinate: whole metres 0..50.
inline int32_t gridOfPixel(long pixel) {
    const long m = pixel < 8 ? 0 : (pixel - 8) >> 3;
    return int32_t(m > 50 ? 50 : m);
}
// Where a wall end in metres is drawn on the screen.
inline CPoint wallEndPixel(int32_t mx, int32_t my) { return CPoint(8 * mx + 12, 8 * my + 12); }

class RoomEditor : public KLFace {
public:
    explicit RoomEditor(KLAnimScreen& screen) : KLFace(screen) {}

    void buildImage(COffscreenContext* offscreen) override;
    void drawOverlay(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const long& buttons) override;

    // The Undo and Clear buttons; both make the tracer follow.
    void undo();
    void clearRoom();

    int32_t tool = toolLines;
    UndoRing undoRing;
    int32_t dragStartX = 0, dragStartY = 0;
    int32_t dragEndX = 0, dragEndY = 0;
    bool previewOn = false;

private:
    // What the left button took at the press: nothing or a marker (its undo kind).
    enum Grab : uint8_t {
        grabNothing = 0,
        grabListener = undoListenerMoved,
        grabSource1 = undoSource1Moved,
        grabSource2 = undoSource2Moved
    };

    void step(const CPoint& where, long buttons, bool first);
    void editAt(const CPoint& where, bool first);  // the room part of a step, in turn
    void grabMarker(const CPoint& where);
    void moveGrabbed(int32_t x, int32_t y);
    void dragWallEnds(int32_t x, int32_t y);
    void finishLeft();
    void abandon();
    void endGesture();
    void commitLine(int32_t a, int32_t b, int32_t c, int32_t d, bool joined);
    void commitBox(int32_t a, int32_t b, int32_t c, int32_t d);
    void replaceMarkedWalls();
    void clearMarks();
    void roomChanged();
    void announce();
    bool mirrorOn() const;
    void drawMarkers(CDrawContext* context);
    void drawPreview(CDrawContext* context);

    bool active = false;        // a gesture is running
    bool rightGesture = false;  // it sweeps walls away
    bool marked = false;        // the edit tool has marked wall ends
    Grab grabbed = grabNothing;
    int32_t lastX = -1, lastY = -1;  // grid point of the previous step
};

}  // namespace kelvoran
