#include "editor/anim_screen.h"
#include "editor/kelvoran_editor.h"
#include "engine/engine.h"
#include "resources/bitmaps.h"

namespace kelvoran {

void ExportPage::draw(CDrawContext* context) {
    COffscreenContext* image = screen.offscreen();
    if (CBitmap* back = screen.editor().bitmap(kBmpExportPage)) back->draw(image, CRect(0, 0, 408, 408));
    image->copyFrom(context, screen.getViewSize());
}

CMouseEventResult ExportPage::onMouseDown(CPoint&, const long&) { return kMouseEventNotHandled; }

}  // namespace kelvoran
