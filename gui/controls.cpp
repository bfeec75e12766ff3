/*
 * Implements the toolkit's stock controls: a knob with three drag gestures, a filmstrip knob,
 * toggle and momentary buttons, a horizontal slider, a value display, an inline text field and a
 * filmstrip animation. Each draw paints its bitmap through drawImage, adds its own handle, text or
 * caret, then clears the dirty flag. Most mouse handlers change value and call notify only when it
 * moved, and drag gestures sit between beginEdit on press and endEdit on release. A press answered
 * with kMouseDownEventHandledButDontNeedMovedOrUpEvents finishes its work at once. Knobs read
 * their drag style from the parent frame's knob mode.
 */
#include "gui/controls.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "gui/frame.h"

namespace {
constexpr float kTwoPi = 6.2831853f;
// Pixels of linear drag that cover the whole value range, before Shift widens it.
constexpr float kLinearRange = 200.f;

void drawImage(CBitmap* bitmap, CDrawContext* context, const CRect& rect, const CPoint& offset,
               bool transparent) {
    // A missing bitmap draws nothing, so a control without artwork paints only its own extras.
    if (!bitmap) return;
    if (transparent) bitmap->drawTransparent(context, rect, offset);
    else bitmap->draw(context, rect, offset);
}
}  // namespace

// ---- CKnob -------------------------------------------------------------------

CKnob::CKnob(const CRect& rect, CControlListener* l, long t, CBitmap* background, CBitmap* handle,
             const CPoint& off)
    : CControl(rect, l, t, background), pHandle(handle), offset(off) {
    if (pHandle) {
        pHandle->remember();
        // Keeps the handle inside the knob's edge. For example, a 10-pixel-wide handle gives
        // (long)(5 + 2.5) = 7 pixels of inset.
        inset = (long)(pHandle->getWidth() * 0.5 + 2.5);
    }
    // Half the rectangle's width is used for both axes, so the knob is taken to be round within a
    // square box.
    radius = (float)(rect.right - rect.left) / 2.f;
}

CKnob::~CKnob() {
    if (pHandle) pHandle->forget();
}

void CKnob::draw(CDrawContext* context) {
    drawImage(pBackground, context, size, offset, transparent);
    drawHandle(context);
    setDirty(false);
}

void CKnob::valueToPoint(CPoint& point) const {
    const float span = vmax - vmin;
    // With vmin equal to vmax, t is 0 and the handle sits at the start angle instead of dividing
    // by zero.
    const float t = span != 0.f ? (value - vmin) / span : 0.f;
    const float alpha = startAngle + t * rangeAngle;
    // The point is relative to the knob's top-left corner, and sine is subtracted because screen v
    // grows downward. For example, with radius 20, inset 7 and alpha 0, the point is (33, 20):
    // right of centre.
    point.h = (long)(radius + std::cos(alpha) * (radius - inset) + 0.5f);
    point.v = (long)(radius - std::sin(alpha) * (radius - inset) + 0.5f);
}

float CKnob::angleOf(const CPoint& p) const {
    // Inverts v so that angles count counter-clockwise from the right, as in valueToPoint; atan2
    // gives -pi..pi, which is shifted into 0..2 pi.
    float alpha = std::atan2(radius - (float)p.v, (float)p.h - radius);
    if (alpha < 0.f) alpha += kTwoPi;
    return alpha;
}

float CKnob::valueFromPoint(const CPoint& p) const {
    const float sweep = std::fabs(rangeAngle);
    // A zero sweep gives no angle to map, so every point reads as vmin.
    if (sweep <= 0.f) return vmin;
    // Angle travelled from the start in the knob's direction, 0 .. 2 pi.
    float travelled = rangeAngle < 0.f ? startAngle - angleOf(p) : angleOf(p) - startAngle;
    // Adding 4 pi before fmod makes a negative difference positive. For example, -0.5 pi becomes
    // 1.5 pi.
    travelled = std::fmod(travelled + 2.f * kTwoPi, kTwoPi);
    float t;
    if (travelled <= sweep) t = travelled / sweep;
    else t = (travelled < sweep + (kTwoPi - sweep) / 2.f) ? 1.f : 0.f;  // the gap: nearer end
    return vmin + t * (vmax - vmin);
}

void CKnob::drawHandle(CDrawContext* context) {
    CPoint where;
    valueToPoint(where);
    where.offset(size.left, size.top);
    if (pHandle) {
        const long w = pHandle->getWidth(), h = pHandle->getHeight();
        // Centres the handle bitmap on the computed point; the rectangle is built from w and h so
        // that odd sizes keep their full width.
        CRect r(where.h - w / 2, where.v - h / 2, where.h - w / 2 + w, where.v - h / 2 + h);
        pHandle->drawTransparent(context, r);
        return;
    }
    CPoint centre(size.left + (long)radius, size.top + (long)radius);
    context->setLineWidth(1);
    context->setLineStyle(kLineSolid);
    context->setFrameColor(colorShadowHandle);
    // The shadow line, one pixel down and right, is drawn first so the handle line is painted over
    // it.
    context->drawLine(CPoint(centre.h + 1, centre.v + 1), CPoint(where.h + 1, where.v + 1));
    context->setFrameColor(colorHandle);
    context->drawLine(centre, where);
}

void CKnob::setLinearRange(float pixels, long buttons) {
    float range = pixels;
    if (buttons & kShift) range *= zoomFactor;
    // Value per pixel of drag. For example, a range of 0..1 over 200 pixels gives 0.005; with
    // Shift, the 200 is multiplied by zoomFactor, making the drag finer.
    perPixel = (vmax - vmin) / range;
}

CMouseEventResult CKnob::checkPress(long buttons) {
    if (!mouseEnabled || !(buttons & kLButton)) return kMouseEventNotHandled;
    // A modified click goes to the listener first; if the listener takes it, the knob starts no
    // drag.
    if ((buttons & kModifierMask) && listener && listener->controlModifierClicked(this, buttons))
        return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    // A click that resets to the default value also ends the press with no drag.
    if (checkDefaultValue(buttons)) return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    return kMouseEventHandled;
}

void CKnob::beginLinearDrag(const CPoint& where, long buttons, float pixels) {
    // lastPoint is needed by the relative circular gesture, and firstPoint and startValue by the
    // linear one; both are recorded for every gesture.
    firstPoint = lastPoint = where;
    startValue = value;
    lastButtons = buttons;
    setLinearRange(pixels, buttons);
}

float CKnob::linearDragValue(const CPoint& where, long buttons, float pixels) {
    // Rightward and upward motion both add. For example, 30 pixels right and 20 pixels down give a
    // delta of 10.
    const long delta = (where.h - firstPoint.h) + (firstPoint.v - where.v);
    if ((buttons & kModifierMask) != (lastButtons & kModifierMask)) {
        const float oldPerPixel = perPixel;
        setLinearRange(pixels, buttons);
        // Rebases the start so the value does not jump when a modifier changes mid-drag. For
        // example, with a delta of 50 and perPixel going from 0.005 to 0.0005, the start rises by
        // 0.225 and the value stays at start + 0.25.
        startValue += (oldPerPixel - perPixel) * delta;
        lastButtons = buttons;
    }
    return startValue + delta * perPixel;
}

CMouseEventResult CKnob::onMouseDown(CPoint& where, const long& buttons) {
    const CMouseEventResult press = checkPress(buttons);
    if (press != kMouseEventHandled) return press;

    const long mode = pParentFrame ? pParentFrame->getKnobMode() : (long)kLinearMode;
    // Alt flips between linear and the frame's circular mode. Without a parent frame the mode
    // counts as linear, so Alt then gives relative circular.
    const bool linear = (mode == kLinearMode) != ((buttons & kAlt) != 0);
    gesture = linear ? kLinear : (mode == kCircularMode ? kCircular : kRelativeCircular);
    beginLinearDrag(where, buttons, kLinearRange);
    beginEdit();
    // Only the absolute circular gesture jumps to the clicked angle on press; the other gestures
    // wait for movement.
    if (gesture == kCircular) {
        const float before = value;
        value = valueFromPoint(CPoint(where.h - size.left, where.v - size.top));
        if (value != before) notify();
    }
    return kMouseEventHandled;
}

CMouseEventResult CKnob::onMouseMoved(CPoint& where, const long& buttons) {
    if (gesture == kNone || !(buttons & kLButton)) return kMouseEventNotHandled;
    const float before = value;
    if (gesture == kLinear) {
        value = linearDragValue(where, buttons, kLinearRange);
    } else if (gesture == kCircular) {
        value = valueFromPoint(CPoint(where.h - size.left, where.v - size.top));
    } else {
        float turned = angleOf(CPoint(lastPoint.h - size.left, lastPoint.v - size.top)) -
                       angleOf(CPoint(where.h - size.left, where.v - size.top));
        // Wraps the turn into -pi..pi so that crossing the zero angle between two events does not
        // read as almost a full turn.
        if (turned > kTwoPi / 2) turned -= kTwoPi;
        if (turned < -kTwoPi / 2) turned += kTwoPi;
        // Clockwise turning raises a knob whose range runs clockwise.
        float step = turned / std::fabs(rangeAngle) * (vmax - vmin);
        if (rangeAngle > 0) step = -step;
        if (buttons & kShift) step /= zoomFactor;
        value += step;
    }
    lastPoint = where;
    bounceValue();
    // The comparison is made after bounceValue, so notify sees only the value that is finally
    // kept.
    if (value != before) notify();
    return kMouseEventHandled;
}

CMouseEventResult CKnob::onMouseUp(CPoint& where, const long& buttons) {
    if (gesture == kNone) return kMouseEventNotHandled;
    // Clearing the gesture makes later moves without a press return not handled.
    gesture = kNone;
    endEdit();
    return kMouseEventHandled;
}

// ---- CAnimKnob ---------------------------------------------------------------

CAnimKnob::CAnimKnob(const CRect& rect, CControlListener* l, long t, long sub, long heightOne,
                     CBitmap* background, const CPoint& off)
    : CKnob(rect, l, t, background, nullptr, off), subPixmaps(sub), heightOfOneImage(heightOne) {}

void CAnimKnob::draw(CDrawContext* context) {
    float v = inverseBitmap ? 1.f - value : value;
    // Treats value as 0..1 and rounds to the nearest frame, then clamps. For example, 31 frames at
    // 0.5 give frame 15, drawn from offset.v + 15 * heightOfOneImage.
    long index = v >= 0.f ? (long)(v * (float)(subPixmaps - 1) + 0.5f) : 0;
    if (index > subPixmaps - 1) index = subPixmaps - 1;
    if (index < 0) index = 0;
    drawImage(pBackground, context, size, CPoint(offset.h, offset.v + index * heightOfOneImage),
              transparent);
    setDirty(false);
}

// ---- COnOffButton ------------------------------------------------------------

COnOffButton::COnOffButton(const CRect& rect, CControlListener* l, long t, CBitmap* background,
                           long s)
    : CControl(rect, l, t, background), style(s) {}

void COnOffButton::draw(CDrawContext* context) {
    // The bitmap holds two states stacked vertically; any nonzero value shows the lower half.
    const long off = (value != 0.f && pBackground) ? pBackground->getHeight() / 2 : 0;
    drawImage(pBackground, context, size, CPoint(0, off), transparent);
    setDirty(false);
}

CMouseEventResult COnOffButton::onMouseDown(CPoint& where, const long& buttons) {
    if (!mouseEnabled || !(buttons & kLButton)) return kMouseEventNotHandled;
    // Toggles on the integer part, so 1 becomes 0 while 0 or 0.5 become 1. The whole edit is
    // bracketed within this one press.
    value = ((long)value) ? 0.f : 1.f;
    beginEdit();
    notify();
    endEdit();
    return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
}

// ---- CKickButton -------------------------------------------------------------

CKickButton::CKickButton(const CRect& rect, CControlListener* l, long t, long heightOne,
                         CBitmap* background, const CPoint& off)
    : CControl(rect, l, t, background), heightOfOneImage(heightOne), offset(off) {}

void CKickButton::draw(CDrawContext* context) {
    const long off = value != 0.f ? heightOfOneImage : 0;
    drawImage(pBackground, context, size, CPoint(offset.h, offset.v + off), transparent);
    setDirty(false);
}

CMouseEventResult CKickButton::onMouseDown(CPoint& where, const long& buttons) {
    if (!mouseEnabled || !(buttons & kLButton)) return kMouseEventNotHandled;
    // The edit stays open from press until onMouseUp.
    beginEdit();
    value = vmax;
    notify();
    return kMouseEventHandled;
}

CMouseEventResult CKickButton::onMouseMoved(CPoint& where, const long& buttons) {
    // Dragging off the button drops the value to vmin and dragging back restores vmax, so a
    // release outside leaves it off.
    const float wanted = size.pointInside(where) ? vmax : vmin;
    if (wanted != value) {
        value = wanted;
        notify();
    }
    return kMouseEventHandled;
}

CMouseEventResult CKickButton::onMouseUp(CPoint& where, const long& buttons) {
    // Release always ends at vmin, notifying only when the value was not already there.
    if (value != vmin) {
        value = vmin;
        notify();
    }
    endEdit();
    return kMouseEventHandled;
}

// ---- CHorizontalSlider -------------------------------------------------------

CHorizontalSlider::CHorizontalSlider(const CRect& rect, CControlListener* l, long t, long iMinPos,
                                     long iMaxPos, CBitmap* handle, CBitmap* background,
                                     const CPoint& off, long s)
    : CControl(rect, l, t, background),
      pHandle(handle),
      offset(off),
      style(s),
      minPos(iMinPos - rect.left),
      rangeHandle(iMaxPos - iMinPos) {
    if (pHandle) pHandle->remember();
    transparent = false;
}

CHorizontalSlider::~CHorizontalSlider() {
    if (pHandle) pHandle->forget();
}

float CHorizontalSlider::normalized() const {
    const float span = vmax - vmin;
    float n = span != 0.f ? (value - vmin) / span : 0.f;
    if (n < 0.f) n = 0.f;
    if (n > 1.f) n = 1.f;
    // Clamped to 0..1. With kRight the scale runs backwards, so vmax puts the handle at the left.
    return (style & kRight) ? 1.f - n : n;
}

long CHorizontalSlider::handleLeft() const {
    // For example, left 100, minPos 5, rangeHandle 90 and a normalized value of 0.5 put the
    // handle's left edge at 150.
    return size.left + minPos + (long)(normalized() * rangeHandle);
}

void CHorizontalSlider::draw(CDrawContext* context) {
    drawImage(pBackground, context, size, offset, transparent);
    if (pHandle) {
        const long left = handleLeft();
        const long top = size.top + (size.height() - pHandle->getHeight()) / 2;
        CRect r(left, top, left + pHandle->getWidth(), top + pHandle->getHeight());
        drawImage(pHandle, context, r, CPoint(0, 0), transparentHandle);
    }
    setDirty(false);
}

float CHorizontalSlider::valueAt(long x) const {
    const long handleWidth = pHandle ? pHandle->getWidth() : 0;
    // Subtracts half the handle width so the pointer holds the handle's centre. For example, with
    // left 100, minPos 5, a 10-pixel handle and a range of 90, x = 155 gives 0.5. The result is
    // not clamped here.
    float n = rangeHandle > 0
                  ? (float)(x - size.left - minPos - handleWidth / 2) / (float)rangeHandle
                  : 0.f;
    if (style & kRight) n = 1.f - n;
    return vmin + n * (vmax - vmin);
}

CMouseEventResult CHorizontalSlider::onMouseDown(CPoint& where, const long& buttons) {
    if (!mouseEnabled || !(buttons & kLButton)) return kMouseEventNotHandled;
    if ((buttons & kModifierMask) && listener && listener->controlModifierClicked(this, buttons))
        return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    if (checkDefaultValue(buttons)) return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    beginEdit();
    fine = false;
    // Clearing fine first, then treating the press as a move, makes the value jump to the clicked
    // spot; if Shift is held, it instead anchors a fine drag at the press.
    onMouseMoved(where, buttons);
    return kMouseEventHandled;
}

CMouseEventResult CHorizontalSlider::onMouseMoved(CPoint& where, const long& buttons) {
    if (!(buttons & kLButton)) return kMouseEventNotHandled;
    const float before = value;
    if (buttons & kShift) {
        // Fine: the value follows the mouse zoomFactor times slower from where Shift began.
        if (!fine) {
            fine = true;
            fineX = where.h;
            fineValue = value;
        }
        // Moving rangeHandle pixels with Shift changes the value by (vmax - vmin) / zoomFactor
        // from the anchor.
        const float n =
            rangeHandle > 0 ? (float)(where.h - fineX) / (float)rangeHandle / zoomFactor : 0.f;
        value = fineValue + ((style & kRight) ? -n : n) * (vmax - vmin);
    } else {
        // Releasing Shift returns to absolute tracking, so the value jumps to the pointer, and a
        // later Shift sets a new anchor.
        fine = false;
        value = valueAt(where.h);
    }
    bounceValue();
    if (value != before) notify();
    return kMouseEventHandled;
}

CMouseEventResult CHorizontalSlider::onMouseUp(CPoint& where, const long& buttons) {
    endEdit();
    return kMouseEventHandled;
}

// ---- CParamDisplay -----------------------------------------------------------

CParamDisplay::CParamDisplay(const CRect& rect, CBitmap* background, long s)
    : CControl(rect, nullptr, 0, background), style(s) {}

std::string CParamDisplay::displayText() const {
    char text[256] = {0};
    // A plain converter wins over the one taking userData_; without either, the value is shown
    // with two decimals, so 0.5 becomes "0.50".
    if (stringConvert) stringConvert(value, text);
    else if (stringConvertData) stringConvertData(value, text, userData_);
    else std::snprintf(text, sizeof(text), "%2.2f", value);
    // Terminates the text even when a converter fills all 256 bytes.
    text[255] = 0;
    return text;
}

void CParamDisplay::drawBox(CDrawContext* context) {
    if (pBackground) drawImage(pBackground, context, size, CPoint(0, 0), transparent);
    else if (!textTransparent) {
        context->setFillColor(backColor);
        context->drawRect(size, kDrawFilled);
    }
    // k3DIn draws the top and left edges dark and the bottom and right edges light; k3DOut swaps
    // them. The right and bottom lines sit one pixel inside the rectangle.
    if (style & (k3DIn | k3DOut)) {
        // Bevel: light on the lit edges, dark on the others.
        const CColor light = MakeCColor(200, 205, 215), dark = MakeCColor(20, 24, 30);
        context->setLineWidth(1);
        context->setLineStyle(kLineSolid);
        context->setFrameColor((style & k3DIn) ? dark : light);
        context->drawLine(CPoint(size.left, size.bottom - 1), CPoint(size.left, size.top));
        context->drawLine(CPoint(size.left, size.top), CPoint(size.right - 1, size.top));
        context->setFrameColor((style & k3DIn) ? light : dark);
        context->drawLine(CPoint(size.right - 1, size.top),
                          CPoint(size.right - 1, size.bottom - 1));
        context->drawLine(CPoint(size.right - 1, size.bottom - 1),
                          CPoint(size.left, size.bottom - 1));
    } else if (!(style & kNoFrame) && !pBackground && !textTransparent) {
        context->setLineWidth(1);
        context->setLineStyle(kLineSolid);
        context->setFrameColor(frameColor);
        context->drawRect(size, kDrawStroked);
    }
}

void CParamDisplay::drawTextIn(CDrawContext* context, const char* text, const CRect& rect) {
    context->setFont(fontID, 0, txtFace);
    // The shadow is drawn first, one pixel down and right, so the main text covers it.
    if (style & kShadowText) {
        CRect shadow = rect;
        shadow.offset(1, 1);
        context->setFontColor(shadowColor);
        context->drawString(text, shadow, false, horiAlign);
    }
    context->setFontColor(fontColor);
    context->drawString(text, rect, false, horiAlign);
}

void CParamDisplay::draw(CDrawContext* context) {
    if (!(style & kNoDrawStyle)) {
        drawBox(context);
        if (!(style & kNoTextStyle)) {
            CRect inner = size;
            // Leaves one pixel on each side so the text does not touch the frame.
            inner.inset(1, 0);
            drawTextIn(context, displayText().c_str(), inner);
        }
    }
    setDirty(false);
}

// ---- CTextEdit ---------------------------------------------------------------

CTextEdit::CTextEdit(const CRect& rect, CControlListener* l, long t, const char* txt,
                     CBitmap* background, long s)
    : CParamDisplay(rect, background, s) {
    // CParamDisplay passes no listener or tag, so they are set here for notify to use.
    listener = l;
    tag = t;
    setText(txt);
}

void CTextEdit::setText(const char* txt) {
    text = txt ? txt : "";
    // Longer text is cut to kMaxLength characters. While editing, the edit buffer is replaced and
    // the caret moves to its end.
    if (text.size() > kMaxLength) text.resize(kMaxLength);
    if (editing) {
        editText = text;
        caret = editText.size();
    }
    setDirty();
}

void CTextEdit::getText(char* out) const {
    if (!out) return;
    // Copies the terminator too, so out needs room for text.size() + 1 bytes, at most kMaxLength +
    // 1.
    std::memcpy(out, text.c_str(), text.size() + 1);
}

void CTextEdit::draw(CDrawContext* context) {
    drawBox(context);
    CRect inner = size;
    inner.inset(2, 0);
    const std::string& shown = editing ? editText : text;
    drawTextIn(context, shown.c_str(), inner);
    if (editing) {
        // Caret after the first `caret` characters of the shown text.
        const long full = context->getStringWidth(shown.c_str());
        const long before = context->getStringWidth(shown.substr(0, caret).c_str());
        long x = inner.left;
        // Matches drawString's alignment. For example, centred, with an inner width of 100, a
        // string 40 pixels wide and 10 pixels before the caret, x = inner.left + 30 + 10.
        if (horiAlign == kCenterText) x = inner.left + (inner.width() - full) / 2;
        else if (horiAlign == kRightText) x = inner.right - full;
        x += before;
        context->setLineWidth(1);
        context->setLineStyle(kLineSolid);
        context->setFrameColor(fontColor);
        context->drawLine(CPoint(x, size.top + 2), CPoint(x, size.bottom - 3));
    }
    setDirty(false);
}

CMouseEventResult CTextEdit::onMouseDown(CPoint& where, const long& buttons) {
    if (!mouseEnabled || !(buttons & kLButton)) return kMouseEventNotHandled;
    if (!editing) takeFocus();
    // A click only starts editing; no move or release is needed, and the caret does not follow the
    // click position.
    return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
}

void CTextEdit::takeFocus() {
    if (editing) return;
    editing = true;
    editText = text;
    caret = editText.size();
    // Registering as the frame's focus view is how key events reach onKeyDown.
    if (pParentFrame) pParentFrame->setFocusView(this);
    setDirty();
}

void CTextEdit::looseFocus() {
    if (editing) finishEditing(true);
}

void CTextEdit::finishEditing(bool keep) {
    if (!editing) return;
    editing = false;
    // With keep false, the edit buffer is dropped and text stays as it was.
    const bool changed = keep && editText != text;
    if (keep) text = editText;
    // Focus is cleared only if this field still holds it, so a focus already handed to another
    // view is kept.
    if (pParentFrame && pParentFrame->getFocusView() == this) pParentFrame->setFocusView(nullptr);
    setDirty();
    // notify runs last, after text and state are final, and only for a kept change.
    if (changed) notify();
}

long CTextEdit::onKeyDown(CKeyCode& key) {
    // -1 means not handled, so the key goes on; 1 tells the editor base it was used.
    if (!editing) return -1;
    const bool enter = key.virt == VKEY_RETURN || key.virt == VKEY_ENTER || key.character == '\r' ||
                       key.character == '\n';
    if (enter) finishEditing(true);
    else if (key.virt == VKEY_ESCAPE || key.character == 27) finishEditing(false);
    else if (key.virt == VKEY_BACK || key.character == 8) {
        // Backspace removes the character before the caret and moves the caret back one.
        if (caret > 0) editText.erase(--caret, 1);
    } else if (key.virt == VKEY_DELETE || key.character == 127) {
        if (caret < editText.size()) editText.erase(caret, 1);
    } else if (key.virt == VKEY_LEFT) {
        if (caret > 0) --caret;
    } else if (key.virt == VKEY_RIGHT) {
        if (caret < editText.size()) ++caret;
    } else if (key.virt == VKEY_HOME) caret = 0;
    else if (key.virt == VKEY_END) caret = editText.size();
    else if (key.virt == 0 && key.character >= 32 && key.character < 256) {
        if (editText.size() < kMaxLength) editText.insert(caret++, 1, (char)key.character);
    } else return -1;
    setDirty();
    return 1;
}

// ---- CAutoAnimation ----------------------------------------------------------

CAutoAnimation::CAutoAnimation(const CRect& rect, CControlListener* l, long t, long sub,
                               long heightOne, CBitmap* background, const CPoint& off)
    : CControl(rect, l, t, background),
      offset(off),
      subPixmaps(sub),
      heightOfOneImage(heightOne),
      totalHeightOfBitmap(sub * heightOne) {
    vmin = 0.f;
    // value is a pixel offset into the image strip, not a 0..1 fraction. For example, 4 frames of
    // 20 pixels give a range of 0..80.
    vmax = (float)totalHeightOfBitmap;
}

void CAutoAnimation::draw(CDrawContext* context) {
    // Nothing is drawn while the window is closed; the dirty flag is still cleared.
    if (windowOpened)
        drawImage(pBackground, context, size, CPoint(offset.h, offset.v + (long)value),
                  transparent);
    setDirty(false);
}

CMouseEventResult CAutoAnimation::onMouseDown(CPoint& where, const long& buttons) {
    if (!mouseEnabled || !(buttons & kLButton)) return kMouseEventNotHandled;
    // Each click rewinds to the first frame and toggles the window open or closed.
    value = 0.f;
    if (windowOpened) closeWindow();
    else openWindow();
    notify();
    return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
}

void CAutoAnimation::nextPixmap() {
    value += (float)heightOfOneImage;
    // Wraps to the first frame. For example, with 4 frames of 20, stepping from 60 reaches 80,
    // which becomes 0.
    if (value >= (float)totalHeightOfBitmap) value = 0.f;
    setDirty();
}

void CAutoAnimation::previousPixmap() {
    value -= (float)heightOfOneImage;
    // Wraps to the last frame's offset. For example, stepping back from 0 gives 60.
    if (value < 0.f) value = (float)(totalHeightOfBitmap - heightOfOneImage);
    setDirty();
}
