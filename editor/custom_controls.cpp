/*
 * Implements the editor's own controls on top of the GUI library's animation, knob, menu and
 * control classes. The drawn controls turn their value into a vertical offset into a strip of
 * images and blit it through drawStrip. The drag controls use the knob base's checkPress,
 * beginLinearDrag, linearDragValue and bounceValue, wrap each drag in beginEdit and endEdit, and
 * notify only when the value really changed. KLFakeControl holds back its notification until its
 * next draw or an explicit notifyNow.
 */
#include "editor/custom_controls.h"

#include <cmath>

#include "gui/frame.h"

namespace {
constexpr float kJogRange = 500.f;
constexpr float kRotaryRange = 200.f;
constexpr float kTwoPi = 6.2831853f;

// A null bitmap draws nothing; transparent picks the blit that skips the bitmap's transparent
// colour.
void drawStrip(CBitmap* bitmap, CDrawContext* context, const CRect& size, const CPoint& offset,
               bool transparent) {
    if (!bitmap) return;
    if (transparent) bitmap->drawTransparent(context, size, offset);
    else bitmap->draw(context, size, offset);
}

// A press counts only when the view takes mouse input and the left button is among the pressed
// buttons.
bool ignoresPress(const CView* view, long buttons) {
    return !view->getMouseEnabled() || buttons == 0 || !(buttons & kLButton);
}
}  // namespace

// ---- CInstSelect -------------------------------------------------------------

CInstSelect::CInstSelect(const CRect& rect, CControlListener* l, long t, long sub, long heightOne,
                         CBitmap* background, const CPoint& off)
    : CAutoAnimation(rect, l, t, sub, heightOne, background, off) {
    vmin = 0.f;
    // Each state has two images, normal and pressed, so a strip of 8 gives states 0 to 3.
    vmax = (float)(sub / 2 - 1);
    openWindow();
}

// State n shows image 2n and the half step added while pressed shows 2n + 1. With 20-pixel images,
// value 1.5 gives offset.v + 60, which is image 3.
long CInstSelect::sourceOffset() const { return offset.v + (long)(2.f * heightOfOneImage * value); }

void CInstSelect::draw(CDrawContext* context) {
    drawStrip(pBackground, context, size, CPoint(offset.h, sourceOffset()), transparent);
    setDirty(false);
}

CMouseEventResult CInstSelect::onMouseDown(CPoint& where, const long& buttons) {
    if (ignoresPress(this, buttons)) return kMouseEventNotHandled;
    value += 0.5f;  // the pressed image, shown until the release
    pressed = true;
    return kMouseEventHandled;
}

CMouseEventResult CInstSelect::onMouseUp(CPoint& where, const long& buttons) {
    // Only a release that ends this control's own press counts. The second half step completes the
    // move to the next state. With 8 images, state 3 goes 3.5, then 4, which wraps to 0.
    if (!pressed) return kMouseEventNotHandled;
    pressed = false;
    value += 0.5f;
    if (value >= (float)(subPixmaps / 2)) value = 0.f;
    notify();
    setDirty();
    return kMouseEventHandled;
}

// ---- CJogDial ----------------------------------------------------------------

CJogDial::CJogDial(const CRect& rect, CControlListener* l, long t, CBitmap* background,
                   CBitmap* handle, const CPoint& off)
    : CKnob(rect, l, t, background, handle, off) {}

CMouseEventResult CJogDial::onMouseDown(CPoint& where, const long& buttons) {
    const CMouseEventResult press = checkPress(buttons);
    if (press != kMouseEventHandled) return press;
    beginLinearDrag(where, buttons, kJogRange);
    dragging = true;
    beginEdit();
    return kMouseEventHandled;
}

CMouseEventResult CJogDial::onMouseMoved(CPoint& where, const long& buttons) {
    // Moves are ignored outside a drag this dial began, or once the left button is up.
    if (!dragging || !(buttons & kLButton)) return kMouseEventNotHandled;
    const float before = value;
    value = linearDragValue(where, buttons, kJogRange);
    bounceValue();
    if (value != before) notify();
    return kMouseEventHandled;
}

CMouseEventResult CJogDial::onMouseUp(CPoint& where, const long& buttons) {
    if (!dragging) return kMouseEventNotHandled;
    endEdit();
    dragging = false;
    return kMouseEventHandled;
}

void CJogDial::springBack() {
    // Has no effect while the dial is held or already at 0, so a caller can run it on every idle
    // step. From 0.05 it takes five calls to reach 0. The clamp keeps a last step from 0.005 at 0
    // rather than -0.005.
    if (dragging || value <= 0.f) return;
    value -= 0.01f;
    if (value < 0.f) value = 0.f;
    setDirty();
}

// ---- CAnimJog ----------------------------------------------------------------

CAnimJog::CAnimJog(const CRect& rect, CControlListener* l, long t, long sub, long heightOne,
                   CBitmap* background, const CPoint& off)
    : CJogDial(rect, l, t, background, nullptr, off),
      subPixmaps(sub),
      heightOfOneImage(heightOne) {}

long CAnimJog::frameIndex() const {
    // The fraction of the current turn picks the frame: with 64 images, value 0.25 gives 1.5,
    // fraction 0.5, times 63 = 31.5, so frame 31. Value 1/6 starts over at frame 0.
    return (long)(std::fmod(value * 6.f, 1.f) * (float)(subPixmaps - 1));
}

void CAnimJog::draw(CDrawContext* context) {
    drawStrip(pBackground, context, size,
              CPoint(offset.h, offset.v + frameIndex() * heightOfOneImage), transparent);
    setDirty(false);
}

// ---- CRotary -----------------------------------------------------------------

CRotary::CRotary(const CRect& rect, CControlListener* l, long t, CBitmap* background,
                 CBitmap* handle, const CPoint& off)
    : CKnob(rect, l, t, background, handle, off) {}

float CRotary::wrapToSteps(float raw) {
    // AND on the two's-complement step number: -1 becomes step 31.
    return (float)(((int)(raw * 32.f)) & 31) / 32.f;
}

CMouseEventResult CRotary::onMouseDown(CPoint& where, const long& buttons) {
    const CMouseEventResult press = checkPress(buttons);
    if (press != kMouseEventHandled) return press;
    const long mode = pParentFrame ? pParentFrame->getKnobMode() : (long)kLinearMode;
    const bool alt = (buttons & kAlt) != 0;
    // The Alt key swaps the frame's knob mode for this drag. Without a parent frame the mode is
    // taken as linear.
    circular = (mode == kLinearMode) ? alt : !alt;
    beginLinearDrag(where, buttons, kRotaryRange);
    turning = true;
    beginEdit();
    return kMouseEventHandled;
}

CMouseEventResult CRotary::onMouseMoved(CPoint& where, const long& buttons) {
    if (!turning || !(buttons & kLButton)) return kMouseEventNotHandled;
    const float before = value;
    if (circular) {
        const float x = (float)(where.h - size.left), y = (float)(where.v - size.top);
        // Measures the angle about the centre (radius, radius) with y pointing up. A press at the
        // top centre gives π/2, so (2π − π/2)/2π − 0.25 = 0.5.
        float angle = std::atan2(radius - y, x - radius);
        if (angle < 0.f) angle += kTwoPi;
        // Bottom 0, left 0.25, top 0.5, right 0.75.
        value = wrapToSteps((kTwoPi - angle) / kTwoPi - 0.25f);
    } else {
        // Linear drags are wrapped onto the 32 steps before the base class gets its bounceValue
        // call.
        value = wrapToSteps(linearDragValue(where, buttons, kRotaryRange));
        bounceValue();
    }
    if (value != before) notify();
    return kMouseEventHandled;
}

CMouseEventResult CRotary::onMouseUp(CPoint& where, const long& buttons) {
    if (!turning) return kMouseEventNotHandled;
    turning = false;
    endEdit();
    return kMouseEventHandled;
}

// ---- CAnimRotary -------------------------------------------------------------

CAnimRotary::CAnimRotary(const CRect& rect, CControlListener* l, long t, long sub, long heightOne,
                         CBitmap* background, const CPoint& off)
    : CRotary(rect, l, t, background, nullptr, off), subPixmaps(sub), heightOfOneImage(heightOne) {}

long CAnimRotary::sourceOffset() const {
    // A zero or negative value, or a strip without an image height, shows the first image.
    if (value <= 0.f || heightOfOneImage <= 0) return 0;
    const long last = heightOfOneImage * (subPixmaps - 1);
    const long t = (long)((float)last * value);
    // The first frame boundary past t; t itself at the end of the strip.
    const long next = (t / heightOfOneImage + 1) * heightOfOneImage;
    // With 10-pixel images and 64 of them, last is 630. Value 0.5 gives t = 315 and shows 320. A t
    // of 630 would give next 640, past the strip, so t is returned.
    return next <= last ? next : t;
}

void CAnimRotary::draw(CDrawContext* context) {
    drawStrip(pBackground, context, size, CPoint(offset.h, offset.v + sourceOffset()), transparent);
    setDirty(false);
}

// ---- CMenuButton -------------------------------------------------------------

CMenuButton::CMenuButton(const CRect& rect, CControlListener* l, long t, CBitmap* background,
                         CBitmap* pressed, long s)
    : COptionMenu(rect, l, t, background, pressed, s) {}

// Paints nothing and only marks itself drawn.
void CMenuButton::draw(CDrawContext*) { setDirty(false); }

// ---- KLFakeControl -----------------------------------------------------------

KLFakeControl::KLFakeControl(const CRect& rect, CControlListener* l, long t, CBitmap* background)
    : CControl(rect, l, t, background) {}

void KLFakeControl::setAndNotify(float v) {
    // An equal value changes nothing and queues no notification. Otherwise the dirty flag brings
    // the draw that sends it.
    if (v == value) return;
    value = v;
    notifyPending = true;
    setDirty();
}

void KLFakeControl::notifyNow() {
    if (!notifyPending) return;
    // The flag is cleared before notify, so a listener that reaches notifyNow again from inside
    // notify sends nothing twice.
    notifyPending = false;
    notify();
}

void KLFakeControl::draw(CDrawContext*) {
    // Drawing is what delivers a pending value to the listener.
    notifyNow();
    setDirty(false);
}
