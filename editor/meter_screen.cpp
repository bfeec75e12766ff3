#include "editor/meter_screen.h"

#include "editor/kelvoran_editor.h"
#include "engine/engine.h"
#include "engine/tags.h"
#include "resources/bitmaps.h"

namespace kelvoran {

KLMeterScreen::KLMeterScreen(const CRect& size, KelvoranEditor* editor, COffscreenContext* image)
    : CControl(size, editor, tagMeterScreen), editor(editor), engine(editor->engine), image(image) {}

KLMeterScreen::~KLMeterScreen() {
    if (image) image->forget();
}

void KLMeterScreen::draw(CDrawContext* context) {
    if (image) {
        if (CBitmap* back = editor->bitmap(kBmpMeterBack)) back->draw(image, CRect(0, 0, 100, 100));
        image->copyFrom(context, size);
    }
    setDirty(false);
    context->resetClipRect();
}

CMouseEventResult KLMeterScreen::onMouseDown(CPoint&, const long&) { return kMouseEventNotHandled; }
CMouseEventResult KLMeterScreen::onMouseMoved(CPoint&, const long&) { return kMouseEventNotHandled; }
CMouseEventResult KLMeterScreen::onMouseUp(CPoint&, const long&) { return kMouseEventNotHandled; }

}  // namespace kelvoran
