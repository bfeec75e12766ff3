/*
 * Shows the options page inside the main screen: two two-way choices, for the knob mode and for
 * keeping the dry signal, and a back button. Both choices mirror bits of the bank header's
 * preference flags; they are read back before every draw and every click, so a change from
 * elsewhere, such as a bank the host loads, shows at once. A click hands the new flags to the
 * core, and the back button leaves the page through the options parameter.
 */
#include "editor/anim_screen.h"
#include "editor/kelvoran_editor.h"
#include "engine/engine.h"
#include "engine/tags.h"
#include "resources/bitmaps.h"

namespace kelvoran {

OptionsPage::OptionsPage(KLAnimScreen& s)
    : KLFace(s),
      knobMode(32, 128, "Linear", "Circular", 0),
      dryValues(32, 216, "ON", "OFF", 0),
      back(32, 304, "BACK", -1) {
    showStoredFlags();
}

void OptionsPage::showStoredFlags() {
    const uint8_t flags = screen.engine().bankHeader.preferenceFlags;
    const int32_t knobs = (flags & prefCircularKnobs) ? 1 : 0;
    const int32_t dry = (flags & prefKeepDry) ? 1 : 0;
    // The highlight is reset only when the stored flag differs from the shown choice, so an
    // unchanged page keeps its highlight.
    if (knobMode.selected != knobs) knobMode.selected = knobs, knobMode.highlight = 0;
    if (dryValues.selected != dry) dryValues.selected = dry, dryValues.highlight = 0;
}

void OptionsPage::draw(CDrawContext* context) {
    COffscreenContext* image = screen.offscreen();
    if (CBitmap* page = screen.editor().bitmap(kBmpOptionsPage))
        page->draw(image, CRect(0, 0, 408, 408));
    showStoredFlags();
    knobMode.draw(image);
    dryValues.draw(image);
    back.draw(image);
    image->copyFrom(context, screen.getViewSize());
}

CMouseEventResult OptionsPage::onMouseDown(CPoint& where, const long& buttons) {
    if (!(buttons & (kLButton | kRButton))) return kMouseEventNotHandled;
    screen.beginEdit();
    // Syncing before the hit test makes a click toggle from the stored flags rather than from
    // stale choices.
    showStoredFlags();
    const int x = int(where.h - 7), y = int(where.v - 8);
    knobMode.hitTest(x, y);
    dryValues.hitTest(x, y);
    back.hitTest(x, y);
    // The flags travel in the bank chunk: they change in the core's turn.
    screen.editor().core().setPreferences(
        uint8_t((knobMode.selected != 0 ? prefCircularKnobs : 0) |
                (dryValues.selected != 0 ? prefKeepDry : 0)));
    if (back.selected >= 0) {
        // Put back to -1, so the next click on the page does not leave it again.
        back.selected = -1;
        screen.editor().setParameter(tagOptions, 0);
    }
    screen.setDirty();
    screen.endEdit();
    return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
}

}  // namespace kelvoran
