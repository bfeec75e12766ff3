#include "editor/anim_screen.h"
#include "editor/kelvoran_editor.h"
#include "engine/engine.h"
#include "resources/bitmaps.h"

namespace kelvoran {

OptionsPage::OptionsPage(KLAnimScreen& s)
    : KLFace(s),
      knobMode(32, 128, "Linear", "Circular", s.engine().bankHeader.preferenceFlags & 1),
      dryValues(32, 216, "ON", "OFF", (s.engine().bankHeader.preferenceFlags >> 1) & 1),
      back(32, 304, "BACK", -1) {}

void OptionsPage::draw(CDrawContext* context) {
    COffscreenContext* image = screen.offscreen();
    if (CBitmap* page = screen.editor().bitmap(kBmpOptionsPage)) page->draw(image, CRect(0, 0, 408, 408));
    image->copyFrom(context, screen.getViewSize());
}

CMouseEventResult OptionsPage::onMouseDown(CPoint&, const long&) { return kMouseEventNotHandled; }

}  // namespace kelvoran
