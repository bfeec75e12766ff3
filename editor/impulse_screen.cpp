#include "editor/impulse_screen.h"

#include "editor/kelvoran_editor.h"
#include "engine/engine.h"
#include "engine/tags.h"
#include "resources/bitmaps.h"

namespace kelvoran {

KLImpulseScreen::KLImpulseScreen(const CRect& size, KelvoranEditor* editor,
                                 COffscreenContext* volumeImage, COffscreenContext* filterImage)
    : CControl(size, editor, tagImpulseScreen),
      editor(editor),
      engine(editor->engine),
      volumeImage(volumeImage),
      filterImage(filterImage) {}

KLImpulseScreen::~KLImpulseScreen() {
    if (volumeImage) volumeImage->forget();
    if (filterImage) filterImage->forget();
}

void KLImpulseScreen::draw(CDrawContext* context) {
    if (volumeImage && filterImage) {
        if (CBitmap* back = editor->bitmap(kBmpImpulseBack)) {
            back->draw(volumeImage, CRect(0, 0, 200, 80), CPoint(0, 0));
            back->draw(filterImage, CRect(0, 0, 200, 80), CPoint(0, 80));
        }
        volumeImage->copyFrom(context, CRect(8, 424, 208, 504));
        filterImage->copyFrom(context, CRect(216, 424, 416, 504));
    }
    context->resetClipRect();
    setDirty(false);
}

}  // namespace kelvoran
