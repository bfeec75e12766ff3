// The room editor (display mode 0): the 50 x 50 m grid where walls are drawn, edited
// and deleted, the sources and the listener moved, and the rays watched.
#pragma once
#include <cstdint>

#include "engine/undo.h"

namespace kelvoran {

enum DrawingTool : int32_t { toolLines = 2, toolBoxes = 4, toolEdit = 8 };

class RoomEditor : public KLFace {
public:
    explicit RoomEditor(KLAnimScreen& screen) : KLFace(screen) {}

    void buildImage(COffscreenContext* offscreen) override;
    void drawOverlay(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const long& buttons) override;

    void undo();
    void clearRoom();

    int32_t tool = toolLines;
    UndoRing undoRing;
};

}  // namespace kelvoran
