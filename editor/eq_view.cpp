#include "editor/anim_screen.h"
#include "editor/kelvoran_editor.h"
#include "engine/engine.h"
#include "resources/bitmaps.h"

namespace kelvoran {

void EqView::buildImage(COffscreenContext* offscreen) {
    if (CBitmap* back = screen.editor().bitmap(kBmpEqBack)) back->draw(offscreen, CRect(0, 0, 408, 408));
}

CMouseEventResult EqView::onMouseDown(CPoint&, const long&) { return kMouseEventNotHandled; }
CMouseEventResult EqView::onMouseMoved(CPoint&, const long&) { return kMouseEventNotHandled; }
CMouseEventResult EqView::onMouseUp(CPoint&, const long&) { return kMouseEventNotHandled; }

void EqView::temporaryViewTest() {}

}  // namespace kelvoran
