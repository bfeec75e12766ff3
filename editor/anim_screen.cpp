/*
 * Routes the main display's drawing and gestures to one face at a time. draw serves the options or
 * help page first; otherwise it brings drawnMode up to displayMode, rebuilding 3-D geometry as
 * needed, then lets the export page draw itself or copies the offscreen image, draws the face's
 * overlay and runs the common tail. A handled press keeps its gesture on that face.
 */
#include "editor/anim_screen.h"

#include "editor/kelvoran_editor.h"
#include "engine/display_copy.h"
#include "engine/engine.h"
#include "engine/tags.h"

namespace kelvoran {

namespace {
// Indexed by the engine's messageCode; code 0 means no message, and drawBanner only draws codes 1
// to kNumMessages - 1.
const char* const kMessages[] = {"", "ERROR SAVING FILE! CHECK IT IS NOT ALREADY OPEN"};
constexpr int kNumMessages = sizeof kMessages / sizeof kMessages[0];
}  // namespace

KLAnimScreen::KLAnimScreen(const CRect& size, KelvoranEditor* editor, COffscreenContext* offscreen,
                           int32_t mode)
    : CControl(size, editor, tagMainScreen),
      editor_(editor),
      engine_(editor->engine),
      offscreen_(offscreen),
      displayMode(mode),
      room(*this),
      scene(*this),
      eq(*this),
      exportPage(*this),
      help(*this),
      options(*this) {}

KLAnimScreen::~KLAnimScreen() {
    if (offscreen_) offscreen_->forget();
}

const DisplayCopy& KLAnimScreen::display() const { return editor_->display(); }

KLFace* KLAnimScreen::faceForMode(int32_t mode) {
    switch (mode) {
        case modeRoom: return &room;
        case mode3D: return &scene;
        case modeEq: return &eq;
        case modeExport: return &exportPage;
        default: return nullptr;
    }
}

KLFace* KLAnimScreen::faceForPress() {
    if (editor_->page == pageHelp) return &help;
    if (editor_->page == pageOptions) return &options;
    return faceForMode(drawnMode);
}

void KLAnimScreen::draw(CDrawContext* context) {
    setDirty(false);
    if (!offscreen_) return;
    if (editor_->page == pageOptions) {
        options.draw(context);
        return;
    }
    if (editor_->page == pageHelp) {
        help.draw(context);
        return;
    }
    eq.temporaryViewTest();
    const bool modeChanged = displayMode != drawnMode;
    // Geometry is released on any view or mode change and rebuilt only for mode 1, so the other
    // modes hold none.
    if (engine_->view.viewDirty || modeChanged) {
        scene.releaseGeometry();
        if (displayMode == mode3D) scene.buildGeometry();
        if (modeChanged) {
            drawnMode = displayMode;
            eq.resetSelection();
        }
    }
    if (drawnMode == modeExport) {
        exportPage.draw(context);
        return;
    }
    drawImageMode(context);
    commonTail(context);
}

bool KLAnimScreen::animates() const {
    const ViewState& view = engine_->view;
    // The room and 3-D modes animate their marker rings on every redraw, so they always report
    // true.
    if (displayMode != drawnMode || view.viewDirty) return true;
    if (drawnMode == modeExport) return exportPage.animates();
    // The common tail of modes 0 to 2 counts these down, redraw by redraw.
    if ((view.messageCode != 0 && view.messageTicks != 0) || view.overlayTicks != 0) return true;
    return drawnMode == modeRoom || drawnMode == mode3D;
}

// Modes 0 to 2 keep an image of their own and draw their extras over it.
void KLAnimScreen::drawImageMode(CDrawContext* context) {
    KLFace* face = faceForMode(drawnMode);
    // Mode 1 rebuilds its image on every redraw, the others only when the view is dirty; the flag
    // is cleared after the build.
    if (engine_->view.viewDirty || drawnMode == mode3D) {
        if (face) face->buildImage(offscreen_);
        engine_->view.viewDirty = 0;
    }
    offscreen_->copyFrom(context, size);
    context->setClipRect(size);
    if (face) face->drawOverlay(context);
}

void KLAnimScreen::commonTail(CDrawContext* context) {
    // Source rings step forward by 2 and listener rings back by 1 (15 is -1 mod 16): 14 becomes 0,
    // and 0 becomes 15.
    sourcePhase = (sourcePhase + 2) & 15;
    listenerPhase = (listenerPhase + 15) & 15;
    drawBanner(context);
    if (engine_->view.overlayTicks != 0) {
        engine_->view.overlayTicks = engine_->view.overlayTicks - 1;
        if (engine_->view.overlayTicks == 0) engine_->view.overlayMode = 0;
    }
    context->resetClipRect();
}

// The one message the user ever sees; it blinks and goes away after messageTicks redraws.
void KLAnimScreen::drawBanner(CDrawContext* context) {
    const int32_t code = engine_->view.messageCode;
    const int32_t ticks = engine_->view.messageTicks;
    if (code == 0 || ticks == 0) return;
    // Skips drawing at tick values 32, 16 and so on while still counting down once per redraw, so
    // 40 ticks show the banner on 38 of 40 redraws.
    if (ticks % 16 != 0) {
        context->setFillColor(MakeCColor(95, 0, 0));
        const CRect banner(8, 180, 420, 204);
        context->fillRect(banner);
        context->setFont(kNormalFontBig, 0, kBoldFace);
        context->setFontColor(kWhiteCColor);
        if (code > 0 && code < kNumMessages)
            context->drawString(kMessages[code], banner, false, kCenterText);
    }
    engine_->view.messageTicks = ticks - 1;
}

CMouseEventResult KLAnimScreen::onMouseDown(CPoint& where, const long& buttons) {
    if (!getMouseEnabled() || buttons == 0) return kMouseEventNotHandled;
    KLFace* face = faceForPress();
    if (!face) return kMouseEventNotHandled;
    const CMouseEventResult result = face->onMouseDown(where, buttons);
    // Only a handled press keeps its face, so a face left over from an earlier gesture is dropped.
    mouseFace = result == kMouseEventHandled ? face : nullptr;
    return result;
}

CMouseEventResult KLAnimScreen::onMouseMoved(CPoint& where, const long& buttons) {
    return mouseFace ? mouseFace->onMouseMoved(where, buttons) : kMouseEventNotHandled;
}

CMouseEventResult KLAnimScreen::onMouseUp(CPoint& where, const long& buttons) {
    KLFace* face = mouseFace;
    // Cleared before the call, so the next gesture starts without a face whatever the release
    // returns.
    mouseFace = nullptr;
    return face ? face->onMouseUp(where, buttons) : kMouseEventNotHandled;
}

}  // namespace kelvoran
