#include "editor/anim_screen.h"
#include "editor/kelvoran_editor.h"
#include "engine/engine.h"
#include "resources/bitmaps.h"

namespace kelvoran {

void RoomEditor::buildImage(COffscreenContext* offscreen) {
    if (CBitmap* grid = screen.editor().bitmap(kBmpRoomGrid)) grid->draw(offscreen, CRect(0, 0, 408, 408));
}

void RoomEditor::drawOverlay(CDrawContext*) {}

CMouseEventResult RoomEditor::onMouseDown(CPoint&, const long&) { return kMouseEventNotHandled; }
CMouseEventResult RoomEditor::onMouseMoved(CPoint&, const long&) { return kMouseEventNotHandled; }
CMouseEventResult RoomEditor::onMouseUp(CPoint&, const long&) { return kMouseEventNotHandled; }

void RoomEditor::undo() { undoRing.undo(screen.engine()); }
void RoomEditor::clearRoom() { undoRing.clearRoomUndoable(screen.engine()); }

}  // namespace kelvoran
