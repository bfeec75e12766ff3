/*
 * COptionMenu is a value display holding a list of entries (text, enabled, checked, optional
 * sub-menu) whose value is the index of the current entry, with vmax the last index. A click opens
 * a COptionMenuPopup covering the whole frame and sets it as the frame's modal view, so the popup
 * gets every later event. The popup keeps a stack of levels, one panel per open menu: it lays out
 * entries, tracks the highlighted entry, opens sub-menus beside their entry and handles the
 * keyboard. Choosing a plain entry calls choose, which closes the popup, sets the value of the
 * menu holding that entry and tells a listener; lastMenu and lastResult keep the choice for
 * getLastItemMenu.
 */
#include "gui/optionmenu.h"

#include <algorithm>
#include <cstring>

#include "gui/frame.h"

namespace {
constexpr long kItemHeight = 16;
constexpr long kSeparatorHeight = 7;
constexpr long kCheckColumn = 16;
constexpr long kArrowColumn = 16;
const CColor kMenuBack = MakeCColor(palette::kMenuBack);
const CColor kMenuBorder = kPopupBorderColor;
const CColor kMenuText = kPopupTextColor;
const CColor kMenuDisabledText = MakeCColor(palette::kMenuDisabledText);
const CColor kMenuHighlight = kDisplayColor;
const CColor kMenuSeparator = MakeCColor(palette::kMenuSeparator);
}  // namespace

// The open menu and its open sub-menus, one panel per level.
class COptionMenuPopup : public CView {
public:
    // Spanning the whole frame lets the popup see clicks outside its panels; the first level opens
    // below the owner's own rectangle.
    COptionMenuPopup(COptionMenu* owner, const CRect& frameSize) : CView(frameSize), owner(owner) {
        openLevel(owner, owner->getViewSize(), true);
    }

    struct Level {
        COptionMenu* menu;
        CRect panel;
        // -1 means no entry is highlighted.
        long highlight = -1;
    };

    long itemTop(const Level& level, long index) const {
        // Entries are stacked from 2 px below the panel top, items 16 px and separators 7 px.
        // Example: for index 3 after item, separator, item the top is panel.top + 2 + 16 + 7 + 16
        // = panel.top + 41.
        long y = level.panel.top + 2;
        for (long i = 0; i < index; ++i)
            y += level.menu->isSeparator(i) ? kSeparatorHeight : kItemHeight;
        return y;
    }

    CRect itemRect(const Level& level, long index) const {
        const long top = itemTop(level, index);
        const long h = level.menu->isSeparator(index) ? kSeparatorHeight : kItemHeight;
        // The row is inset 1 px from each side so the border line stays visible.
        return CRect(level.panel.left + 1, top, level.panel.right - 1, top + h);
    }

    void openLevel(COptionMenu* menu, const CRect& anchor, bool below) {
        // Height starts at 4 for 2 px padding above and below; without a frame to measure text,
        // width is only the columns plus 8.
        long height = 4, width = 0;
        CDrawContext* measure = owner->getFrame() ? owner->getFrame()->getDrawContext() : nullptr;
        if (measure) measure->setFont(kNormalFont);
        for (long i = 0; i < menu->getNbEntries(); ++i) {
            height += menu->isSeparator(i) ? kSeparatorHeight : kItemHeight;
            if (measure) width = std::max(width, measure->getStringWidth(menu->getEntryText(i)));
        }
        width += kCheckColumn + kArrowColumn + 8;
        // A first-level panel is at least as wide as the control it drops from.
        if (below) width = std::max(width, anchor.width());
        CRect panel;
        if (below) {
            panel = CRect(anchor.left, anchor.bottom, anchor.left + width, anchor.bottom + height);
            // Past the frame's bottom, the panel flips so its bottom meets the anchor's top.
            if (panel.bottom > size.bottom) panel.offset(0, anchor.top - height - panel.top);
        } else {
            // A sub-menu opens 2 px into the right edge of its entry and 2 px above it, so its
            // first item (2 px below its top) lines up with the entry.
            panel = CRect(anchor.right - 2, anchor.top - 2, anchor.right - 2 + width,
                          anchor.top - 2 + height);
            // Past the frame's right edge, the sub-menu flips so its right edge lies 2 px inside
            // the entry's left edge.
            if (panel.right > size.right) panel.offset(anchor.left + 2 - width - panel.left, 0);
        }
        // Keep the whole panel inside the frame, its border line included.
        if (panel.bottom > size.bottom - 1) panel.offset(0, size.bottom - 1 - panel.bottom);
        // The top is checked after the bottom, so a panel taller than the frame ends with its top
        // at the frame's top.
        if (panel.top < size.top) panel.offset(0, size.top - panel.top);
        if (panel.right > size.right - 1) panel.offset(size.right - 1 - panel.right, 0);
        if (panel.left < size.left) panel.offset(size.left - panel.left, 0);
        levels.push_back(Level{menu, panel});
        setDirty();
    }

    void closeLevelsAbove(size_t keep) {
        if (levels.size() > keep) {
            levels.resize(keep);
            // The closed panels lay over other views, so the whole frame is repainted; marking
            // only the popup dirty would leave their pixels behind.
            if (getFrame()) getFrame()->redraw();
        }
    }

    // Level and entry under the point; false when outside every panel.
    bool find(const CPoint& p, long& level, long& index) const {
        // The deepest level is searched first because sub-menu panels overlap their parents; a
        // point on a panel's padding or border yields index -1.
        for (long l = (long)levels.size() - 1; l >= 0; --l) {
            if (!levels[l].panel.pointInside(p)) continue;
            level = l;
            index = -1;
            for (long i = 0; i < levels[l].menu->getNbEntries(); ++i)
                if (itemRect(levels[l], i).pointInside(p)) index = i;
            return true;
        }
        return false;
    }

    bool selectable(const Level& level, long index) const {
        return index >= 0 && !level.menu->isSeparator(index) && level.menu->isEnabled(index);
    }

    void hover(long level, long index) {
        // Only a real change of highlight marks the popup for redrawing.
        if (levels[level].highlight != index) {
            levels[level].highlight = index;
            setDirty();
        }
        COptionMenu* sub = index >= 0 ? levels[level].menu->getSubMenu(index) : nullptr;
        if (sub && levels[level].menu->isEnabled(index)) {
            // The same sub-menu already open is kept, so moving within its entry does not reset
            // its highlight.
            if ((long)levels.size() > level + 1 && levels[level + 1].menu == sub) return;
            closeLevelsAbove(level + 1);
            openLevel(sub, itemRect(levels[level], index), false);
        } else {
            // Hovering any other entry closes every level deeper than this one; a disabled
            // sub-menu entry is highlighted but never opened.
            closeLevelsAbove(level + 1);
        }
    }

    // True when the entry was a plain one and the menu is now closed.
    bool activate(long level, long index) {
        if (!selectable(levels[level], index)) return false;
        COptionMenu* menu = levels[level].menu;
        if (menu->getSubMenu(index)) {
            hover(level, index);
            // Opening a sub-menu from a click or key highlights its first selectable entry, so the
            // keyboard carries on inside it.
            if ((long)levels.size() > level + 1)
                levels[level + 1].highlight = firstSelectable(levels[level + 1], 0, 1);
            setDirty();
            return false;
        }
        // choose closes and forgets this popup, so nothing here touches a member after it.
        owner->choose(menu, index);
        return true;
    }

    long firstSelectable(const Level& level, long from, long step) const {
        const long n = level.menu->getNbEntries();
        for (long k = 0; k < n; ++k) {
            // The double modulo keeps negative positions in range. Example: n = 5, from = -1, step
            // = -1 gives i = 4 at k = 0, the last entry. With no entries, or none selectable, the
            // result is -1.
            long i = ((from + step * k) % n + n) % n;
            if (selectable(level, i)) return i;
        }
        return -1;
    }

    void draw(CDrawContext* context) override {
        // Levels are drawn parent first, so each sub-menu lands on top of the panel it came from.
        for (const Level& level : levels) drawLevel(context, level);
        setDirty(false);
    }

    void drawLevel(CDrawContext* c, const Level& level) {
        // The popup may extend beyond any view's clip, so clipping is turned off.
        c->resetClipRect();
        CRect shadow = level.panel;
        shadow.offset(3, 3);
        c->setFillColor(
            MakeCColor(palette::kPopupShadow));  // opaque: the pop-up is drawn again over itself
        c->drawRect(shadow, kDrawFilled);
        c->setFillColor(kMenuBack);
        c->drawRect(level.panel, kDrawFilled);
        c->setLineWidth(1);
        c->setLineStyle(kLineSolid);
        c->setFrameColor(kMenuBorder);
        c->drawRect(level.panel, kDrawStroked);
        c->setFont(kNormalFont);
        COptionMenu* menu = level.menu;
        // With kCheckStyle the entry matching the current value is ticked as well as entries
        // checked explicitly.
        const bool checkCurrent = (menu->getStyle() & kCheckStyle) != 0;
        for (long i = 0; i < menu->getNbEntries(); ++i) {
            CRect r = itemRect(level, i);
            if (menu->isSeparator(i)) {
                c->setFrameColor(kMenuSeparator);
                c->drawLine(CPoint(r.left + 4, r.top + 3), CPoint(r.right - 5, r.top + 3));
                continue;
            }
            if (i == level.highlight) {
                c->setFillColor(kMenuHighlight);
                c->drawRect(r, kDrawFilled);
            }
            c->setFontColor(menu->isEnabled(i) ? kMenuText : kMenuDisabledText);
            // Text leaves the check column on the left and the arrow column on the right.
            CRect text(r.left + kCheckColumn, r.top, r.right - kArrowColumn, r.bottom);
            c->drawString(menu->getEntryText(i), text, false, kLeftText);
            const bool checked =
                menu->isCheckEntry(i) || (checkCurrent && (long)menu->getValue() == i);
            if (checked) {
                c->setLineWidth(2);
                c->setFrameColor(kMenuText);
                CPoint tick[3] = {CPoint(r.left + 4, r.top + 8), CPoint(r.left + 7, r.top + 11),
                                  CPoint(r.left + 12, r.top + 4)};
                c->polyLine(tick, 3);
                c->setLineWidth(1);
            }
            if (menu->getSubMenu(i)) {
                c->setFillColor(kMenuText);
                CPoint arrow[3] = {CPoint(r.right - 10, r.top + 4), CPoint(r.right - 5, r.top + 8),
                                   CPoint(r.right - 10, r.top + 12)};
                c->drawPolygon(arrow, 3, kDrawFilled);
            }
        }
    }

    CMouseEventResult onMouseDown(CPoint& where, const long& buttons) override {
        long level, index;
        if (!find(where, level, index)) {
            // The click is consumed whether or not it hits a panel.
            owner->closePopup();  // a click outside cancels
            return kMouseEventHandled;
        }
        // A press inside the popup lets the following release activate an entry.
        pressed = true;
        hover(level, index);
        return kMouseEventHandled;
    }

    CMouseEventResult onMouseMoved(CPoint& where, const long& buttons) override {
        // Once the pointer leaves the point where the menu opened, moved stays true for the rest
        // of the popup's life.
        moved = moved || where != openedAt;
        long level, index;
        if (find(where, level, index)) hover(level, index);
        return kMouseEventHandled;
    }

    CMouseEventResult onMouseUp(CPoint& where, const long& buttons) override {
        long level, index;
        // A release right where the menu opened leaves it open for a click.
        if ((pressed || moved) && find(where, level, index)) activate(level, index);
        return kMouseEventHandled;
    }

    long onKeyDown(CKeyCode& key) override {
        // The keyboard always acts on the deepest open level.
        Level& level = levels.back();
        const long depth = (long)levels.size() - 1;
        switch (key.virt) {
            case VKEY_UP:
                level.highlight =
                    firstSelectable(level, level.highlight < 0 ? -1 : level.highlight - 1, -1);
                break;
            case VKEY_DOWN: level.highlight = firstSelectable(level, level.highlight + 1, 1); break;
            case VKEY_RIGHT:
                if (level.highlight >= 0 && level.menu->getSubMenu(level.highlight))
                    activate(depth, level.highlight);
                break;
            case VKEY_LEFT:
                if (depth > 0) closeLevelsAbove(depth);
                break;
            case VKEY_ESCAPE:
                if (depth > 0) closeLevelsAbove(depth);
                else owner->closePopup();
                // These cases return before setDirty, because the popup may already be closed and
                // forgotten.
                return 1;
            case VKEY_RETURN:
            case VKEY_ENTER:
            case VKEY_SPACE:
                if (level.highlight >= 0) activate(depth, level.highlight);
                return 1;
            default:
                // Keys that arrive only as characters: carriage return and space choose, 27 (the
                // ASCII escape code) closes the whole menu.
                if (key.character == '\r' || key.character == ' ') {
                    if (level.highlight >= 0) activate(depth, level.highlight);
                    return 1;
                }
                if (key.character == 27) {
                    owner->closePopup();
                    return 1;
                }
                // -1 leaves the key unhandled.
                return -1;
        }
        setDirty();
        return 1;
    }

    COptionMenu* owner;
    std::vector<Level> levels;
    // Set by the owner's onMouseDown to where the press happened.
    CPoint openedAt;
    bool pressed = false;
    bool moved = false;
};

COptionMenu::COptionMenu(const CRect& rect, CControlListener* l, long t, CBitmap* background,
                         CBitmap* whenClick, long s)
    : CParamDisplay(rect, background, s), bgWhenClick(whenClick) {
    listener = l;
    tag = t;
    // The click bitmap is held here and released in the destructor.
    if (bgWhenClick) bgWhenClick->remember();
    // vmin and vmax both stay 0 until entries are added.
    vmin = 0.f;
    vmax = 0.f;
}

COptionMenu::~COptionMenu() {
    // Closing first takes the popup out of the frame's modal slot before the entries go.
    closePopup();
    removeAllEntry();
    if (bgWhenClick) bgWhenClick->forget();
}

bool COptionMenu::addEntry(const char* text, long index, long itemFlags) {
    Entry e;
    e.text = text ? text : "";
    e.enabled = !(itemFlags & kMenuDisabled);
    // An out-of-range index, -1 included, appends; vmax follows the last index.
    if (index < 0 || index > (long)entries.size()) entries.push_back(e);
    else entries.insert(entries.begin() + index, e);
    vmax = (float)std::max<long>(0, (long)entries.size() - 1);
    setDirty();
    return true;
}

bool COptionMenu::addEntry(COptionMenu* subMenu, const char* text) {
    // A menu cannot hold itself; the sub-menu is remembered here and forgotten when its entry is
    // removed.
    if (!subMenu || subMenu == this) return false;
    subMenu->remember();
    Entry e;
    e.text = text ? text : "";
    e.subMenu = subMenu;
    entries.push_back(e);
    vmax = (float)((long)entries.size() - 1);
    setDirty();
    return true;
}

bool COptionMenu::removeEntry(long index) {
    if (index < 0 || index >= (long)entries.size()) return false;
    if (entries[index].subMenu) entries[index].subMenu->forget();
    entries.erase(entries.begin() + index);
    vmax = (float)std::max<long>(0, (long)entries.size() - 1);
    setDirty();
    return true;
}

bool COptionMenu::removeAllEntry() {
    closePopup();
    for (Entry& e : entries)
        if (e.subMenu) e.subMenu->forget();
    entries.clear();
    vmax = 0.f;
    setDirty();
    return true;
}

bool COptionMenu::getEntry(long index, char* text) const {
    if (index < 0 || index >= (long)entries.size()) {
        // An out-of-range index leaves text emptied.
        if (text) text[0] = 0;
        return false;
    }
    if (text) std::strcpy(text, entries[index].text.c_str());
    return true;
}

const char* COptionMenu::getEntryText(long index) const {
    return (index >= 0 && index < (long)entries.size()) ? entries[index].text.c_str() : "";
}

COptionMenu* COptionMenu::getSubMenu(long index) const {
    return (index >= 0 && index < (long)entries.size()) ? entries[index].subMenu : nullptr;
}

bool COptionMenu::isSeparator(long index) const {
    // An entry is a separator only when its text is exactly "-" and it has no sub-menu.
    return index >= 0 && index < (long)entries.size() && !entries[index].subMenu &&
           entries[index].text == "-";
}

bool COptionMenu::isEnabled(long index) const {
    return index >= 0 && index < (long)entries.size() && entries[index].enabled;
}

bool COptionMenu::setCurrent(long index) {
    if (index < 0 || index >= (long)entries.size()) return false;
    // Unlike setValue, which stores any number as given, only an existing index is accepted.
    value = (float)index;
    setDirty();
    return true;
}

long COptionMenu::getCurrent(char* text) const {
    // The float value is truncated to an index.
    const long index = (long)value;
    if (text) getEntry(index, text);
    return index;
}

bool COptionMenu::checkEntry(long index, bool checked) {
    if (index < 0 || index >= (long)entries.size()) return false;
    entries[index].checked = checked;
    return true;
}

bool COptionMenu::checkEntryAlone(long index) {
    if (index < 0 || index >= (long)entries.size()) return false;
    // Every other entry loses its check; an out-of-range index changes nothing.
    for (long i = 0; i < (long)entries.size(); ++i) entries[i].checked = (i == index);
    return true;
}

bool COptionMenu::isCheckEntry(long index) const {
    return index >= 0 && index < (long)entries.size() && entries[index].checked;
}

COptionMenu* COptionMenu::getLastItemMenu(long& indexInMenu) const {
    // lastMenu is this menu or the sub-menu holding the last chosen entry; it is null before any
    // choice since the popup last opened.
    indexInMenu = lastMenu ? lastMenu->lastResult : -1;
    return lastMenu;
}

void COptionMenu::setValue(float v) { value = v; }

void COptionMenu::draw(CDrawContext* context) {
    // While the popup is open, the click bitmap replaces the box.
    if (popup && bgWhenClick) {
        bgWhenClick->draw(context, size);
    } else {
        drawBox(context);
    }
    if (!(style & kNoTextStyle)) {
        CRect inner = size;
        inner.inset(1, 0);
        drawTextIn(context, getEntryText((long)value), inner);
    }
    setDirty(false);
}

CMouseEventResult COptionMenu::onMouseDown(CPoint& where, const long& buttons) {
    // Only left or right presses open the menu; a modifier click is offered to the listener first,
    // which may consume it.
    if (!mouseEnabled || !(buttons & (kLButton | kRButton))) return kMouseEventNotHandled;
    if ((buttons & kModifierMask) && listener && listener->controlModifierClicked(this, buttons))
        return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    takeFocus();
    // The popup, now modal, gets the following moves and release, so the frame does not capture
    // the mouse for this view.
    if (popup) popup->openedAt = where;
    return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
}

void COptionMenu::takeFocus() {
    // Nothing opens when a popup is already open, without a frame, or with no entries.
    if (popup || !pParentFrame || entries.empty()) return;
    lastResult = -1;
    lastMenu = nullptr;
    popup = new COptionMenuPopup(this, pParentFrame->getViewSize());
    pParentFrame->setModalView(popup);
    // beginEdit here is paired with endEdit in closePopup.
    beginEdit();
    setDirty();
}

void COptionMenu::looseFocus() { closePopup(); }

void COptionMenu::closePopup() {
    if (!popup) return;
    COptionMenuPopup* p = popup;
    // popup is cleared first, so calls made while closing (such as looseFocus) find it closed and
    // return.
    popup = nullptr;
    // The modal view is cleared only if it is still this popup.
    if (pParentFrame && pParentFrame->getModalView() == p) pParentFrame->setModalView(nullptr);
    p->forget();
    endEdit();
    setDirty();
}

void COptionMenu::choose(COptionMenu* menu, long index) {
    // The popup closes before anything is reported, so the listener sees the menu closed.
    closePopup();
    // A sub-menu's choice sets the sub-menu's value, not this menu's, while this menu keeps
    // lastMenu and lastResult.
    menu->value = (float)index;
    menu->lastResult = index;
    lastMenu = menu;
    lastResult = index;
    menu->setDirty();
    // The menu that holds the entry tells its own listener; a sub-menu
    // without one reports through this menu's listener.
    CControlListener* target = menu->listener ? menu->listener : listener;
    if (target) target->valueChanged(menu);
}

CRect COptionMenu::popupEntryRect(long level, long index) const {
    // An empty rectangle when no popup is open or the level or index is out of range.
    if (!popup || level < 0 || level >= (long)popup->levels.size()) return CRect();
    const auto& l = popup->levels[level];
    if (index < 0 || index >= l.menu->getNbEntries()) return CRect();
    return popup->itemRect(l, index);
}
