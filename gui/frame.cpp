/*
 * Keeps every pixel in a cairo RGB24 image drawn through one draw context, and, only when a parent
 * window is given, an X11 platform that shows changed parts of that image and feeds events back
 * in. Views sit in one list, drawn in list order and hit-tested in reverse, so the last view added
 * is on top and gets clicks first. At idle the dirty views are repainted over the background, or
 * all of them when fullRedraw is set, and a modal view is painted last above everything while it
 * also takes every event. mouseDownView and focusView hold the gesture and keyboard targets and
 * are cleared whenever their view leaves the list.
 */
#include "gui/frame.h"

#include <cairo.h>

#include <algorithm>
#include <ctime>

// Seconds and nanoseconds are widened to 64 bits before combining, so the product cannot overflow;
// the cast to 32 bits then wraps. Example: 5 s and 250000000 ns give 5000 + 250 = 5250.
uint32_t guiTicks() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (uint32_t)((uint64_t)t.tv_sec * 1000u + (uint64_t)t.tv_nsec / 1000000u);
}

CFrame::CFrame(const CRect& rect, void* window, VSTGUIEditorInterface* owner)
    : CView(rect), editor(owner), systemWindow(window) {
    // The image is at least 1x1 even for a zero or negative size.
    image = cairo_image_surface_create(CAIRO_FORMAT_RGB24, std::max(1L, rect.width()),
                                       std::max(1L, rect.height()));
    context = new CDrawContext(image);
    // The pointer carries an X11 Window id; createX11Platform may return null, which leaves the
    // frame headless.
    if (window)
        platform = createX11Platform((unsigned long)(uintptr_t)window,
                                     CRect(0, 0, rect.width(), rect.height()));
    pParentFrame = this;
}

CFrame::~CFrame() {
    // The modal view is not owned, so it is dropped before the views are forgotten and nothing
    // routes or draws to it during teardown.
    modalView = nullptr;
    removeAll(true);
    delete platform;
    // The context is released before the surface it draws into is destroyed.
    context->forget();
    cairo_surface_destroy(image);
}

bool CFrame::addView(CView* view) {
    // Null and already-added views are refused.
    if (!view || isChild(view)) return false;
    views.push_back(view);
    view->setFrame(this);
    view->setDirty(true);
    return true;
}

bool CFrame::removeView(CView* view, bool withForget) {
    auto it = std::find(views.begin(), views.end(), view);
    if (it == views.end()) return false;
    views.erase(it);
    // Both event targets are cleared so no later event reaches a view that has left the frame.
    if (mouseDownView == view) mouseDownView = nullptr;
    if (focusView == view) focusView = nullptr;
    // The area the view covered must be repainted from the background.
    fullRedraw = true;
    if (withForget) view->forget();
    return true;
}

void CFrame::removeAll(bool withForget) {
    std::vector<CView*> old;
    // The list is already empty while the old views are forgotten; without withForget they are
    // only dropped.
    old.swap(views);
    mouseDownView = nullptr;
    focusView = nullptr;
    for (CView* v : old)
        if (withForget) v->forget();
    fullRedraw = true;
}

CView* CFrame::getView(long index) const {
    return (index >= 0 && index < (long)views.size()) ? views[index] : nullptr;
}

bool CFrame::isChild(CView* view) const {
    return std::find(views.begin(), views.end(), view) != views.end();
}

void CFrame::setBackground(CBitmap* bitmap) {
    CView::setBackground(bitmap);
    fullRedraw = true;
}

long CFrame::getKnobMode() const { return editor ? editor->getKnobMode() : (long)kLinearMode; }

void CFrame::redraw() { fullRedraw = true; }

void CFrame::drawBackground(const CRect& rect) {
    context->setClipRect(rect);
    // The bitmap is laid over the whole frame but clipped to rect, so only that part changes.
    if (pBackground) pBackground->draw(context, size);
    else {
        context->setFillColor(kBlackCColor);
        context->drawRect(size, kDrawFilled);
    }
}

// The passed context is ignored; drawing always goes into the frame's own image. Invisible views
// keep their dirty flag.
void CFrame::draw(CDrawContext*) {
    drawBackground(size);
    for (CView* v : views) {
        if (!v->isVisible()) continue;
        context->setClipRect(v->getViewSize());
        v->draw(context);
        v->setDirty(false);
        ++viewsDrawn;
        lastDrawn.push_back(v);
    }
    context->resetClipRect();
}

void CFrame::drawOneView(CView* view, CRect& changed) {
    // The panel goes back behind every redrawn view, so images with soft
    // edges and views that paint nothing never pile up over old pixels.
    const CRect& r = view->getViewSize();
    drawBackground(r);
    context->setClipRect(r);
    view->draw(context);
    view->setDirty(false);
    ++viewsDrawn;
    lastDrawn.push_back(view);
    context->resetClipRect();
    changed.unite(r);
}

void CFrame::redrawDirty() {
    // changed grows to the union of every redrawn rectangle and decides what is presented.
    CRect changed;
    lastDrawn.clear();
    if (fullRedraw) {
        fullRedraw = false;
        draw(context);
        changed = size;
    } else {
        // Views may change one another while drawing; the copy keeps the walk safe.
        std::vector<CView*> snapshot = views;
        for (CView* v : snapshot)
            if (isChild(v) && v->isVisible() && v->isDirty()) drawOneView(v, changed);
    }
    // Views redrawn beneath paint over the modal view, so it is drawn again, unclipped, whenever
    // anything changed under it.
    if (modalView && (modalView->isDirty() || changed.rectOverlap(modalView->getViewSize()))) {
        context->resetClipRect();
        modalView->draw(context);
        modalView->setDirty(false);
        ++viewsDrawn;
        lastDrawn.push_back(modalView);
        changed.unite(modalView->getViewSize());
    }
    cairo_surface_flush(image);
    // Headless frames only update the image.
    if (platform && !changed.isEmpty()) platform->present(image, changed);
}

void CFrame::idle() {
    if (platform) platform->pumpEvents(this, 0);
    redrawDirty();
}

CView* CFrame::viewAt(const CPoint& where, const long& buttons, CMouseEventResult& result,
                      CPoint& p) {
    for (auto it = views.rbegin(); it != views.rend(); ++it) {
        CView* v = *it;
        if (!v->isVisible() || !v->getMouseEnabled() || !v->hitTest(where)) continue;
        p = where;
        // Hit-testing and delivery are one step: a view that declines the press lets it fall
        // through to the views below, and p is reset so each sees the original point.
        result = v->onMouseDown(p, buttons);
        if (result != kMouseEventNotHandled) return v;
    }
    result = kMouseEventNotHandled;
    return nullptr;
}

CMouseEventResult CFrame::onMouseDown(CPoint& where, const long& buttons) {
    currentButtons = buttons;
    if (modalView) return modalView->onMouseDown(where, buttons);
    // A second button during a gesture: the view sees it as a change of buttons.
    if (mouseDownView) return mouseDownView->onMouseMoved(where, buttons);
    CMouseEventResult result;
    CPoint p;
    // The focused view (a text being edited) keeps focus only when clicked again.
    if (focusView && !focusView->hitTest(where)) setFocusView(nullptr);
    CView* v = viewAt(where, buttons, result, p);
    // Only kMouseEventHandled starts a gesture; a view answering
    // kMouseDownEventHandledButDontNeedMovedOrUpEvents gets no moves or release.
    if (v && result == kMouseEventHandled) mouseDownView = v;
    return result;
}

CMouseEventResult CFrame::onMouseUp(CPoint& where, const long& buttons) {
    currentButtons = buttons;
    if (modalView) return modalView->onMouseUp(where, buttons);
    // The gesture ends with the last button; until then its view sees the change.
    if (mouseDownView && (buttons & (kLButton | kMButton | kRButton)))
        return mouseDownView->onMouseMoved(where, buttons);
    CView* v = mouseDownView;
    // The gesture target is cleared before the release is delivered, so the view's handler already
    // sees the gesture ended.
    mouseDownView = nullptr;
    return v ? v->onMouseUp(where, buttons) : kMouseEventNotHandled;
}

CMouseEventResult CFrame::onMouseMoved(CPoint& where, const long& buttons) {
    currentButtons = buttons;
    if (modalView) return modalView->onMouseMoved(where, buttons);
    return mouseDownView ? mouseDownView->onMouseMoved(where, buttons) : kMouseEventNotHandled;
}

long CFrame::onKeyDown(CKeyCode& key) {
    if (modalView) return modalView->onKeyDown(key);
    // -1 means no view took the key.
    return focusView ? focusView->onKeyDown(key) : -1;
}

long CFrame::onKeyUp(CKeyCode& key) {
    if (modalView) return modalView->onKeyUp(key);
    return focusView ? focusView->onKeyUp(key) : -1;
}

void CFrame::setFocusView(CView* view) {
    if (view == focusView) return;
    CView* old = focusView;
    focusView = view;
    // The old view is told after focusView has changed, so its looseFocus sees itself no longer
    // focused.
    if (old) old->looseFocus();
    if (view && platform) platform->takeKeyboardFocus();
}

void CFrame::setModalView(CView* view) {
    if (view == modalView) return;
    if (modalView) fullRedraw = true;  // uncover what lay below
    modalView = view;
    if (view) {
        view->setFrame(this);
        view->setDirty(true);
        if (platform) platform->takeKeyboardFocus();
    }
    // Any gesture in progress ends, so a later release never reaches the view that was pressed
    // before the modal change.
    if (mouseDownView) mouseDownView = nullptr;
}

bool CFrame::runModal(const std::function<bool()>& finished) {
    int guard = 0;
    while (!finished()) {
        if (platform) {
            if (!platform->isOpen()) return false;
            platform->pumpEvents(this, 20);
        } else {
            // The guard caps a headless loop at 100000 hook calls, so a hook that never finishes
            // cannot hang it.
            if (!modalHook || ++guard > 100000) return false;
            modalHook(this);
        }
        // Redrawing every pass lets changes show while the loop waits.
        redrawDirty();
    }
    return true;
}

bool CFrame::renderToPNG(const char* path) {
    redrawDirty();
    return cairo_surface_write_to_png(image, path) == CAIRO_STATUS_SUCCESS;
}
