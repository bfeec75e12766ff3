#include "editor/anim_screen.h"
#include "editor/kelvoran_editor.h"

namespace kelvoran {

void HelpPages::draw(CDrawContext* context) {
    context->setFillColor(kBlackCColor);
    context->fillRect(screen.getViewSize());
}

CMouseEventResult HelpPages::onMouseDown(CPoint&, const long&) { return kMouseEventNotHandled; }

}  // namespace kelvoran
