// KLAnimScreen: the 408 x 408 main display at 8, 8 of the editor frame. It only
// dispatches; each face of the display lives in its own unit.
//
// The face interface
// ------------------
// A face is one of the things the main display can show: the room editor (mode 0,
// room_editor.*), the 3-D view (mode 1, scene3d.*), the EQ view (mode 2, eq_view.*),
// the export page (mode 3, export_page.*), the help pages and the options page
// (editor pages, help_pages.* and options_page.*). Each derives from KLFace, is a
// member of the screen and lives as long as the screen, that is from the editor's open
// to its close (so camera, tool, choices and undo history start afresh on every open).
//
// What a face receives, through `screen` (given to its constructor):
//   screen.editor()     the KelvoranEditor: page, lifetime bitmaps (editor.bitmap(id)),
//                       its setParameter / valueChanged, the file selector and the
//                       export request, the core (editor.core()) for parameter values
//   screen.engine()     the ReverbEngine: working room, parameters, flags
//   screen.offscreen()  the 408 x 408 image of the current mode; its origin is the
//                       view's top-left corner (frame point (8, 8))
//   screen.display()    the latest published copy of taps and ray paths (never read the
//                       engine's taps or ray paths directly: the tracer writes them);
//                       the editor takes a new copy on every paced idle step, and
//                       editor.takeFreshTaps() says once when rays finished since
//   editor.workingRoom() the walls as last published by whoever edited them (valid
//                       until the next call); the room editor's own edits publish at once
//   screen's shared state: rayTravel, displayMode, drawnMode, savedMode, the ring
//                       phases, and the other faces (screen.scene, screen.eq, ...)
//
// Entry points the screen calls (all on the editor's thread, from the frame's redraw
// or its event routing):
//   buildImage(offscreen)  modes 0 to 2: redraw this mode's image into the offscreen
//                          context. Called when the engine's viewDirty is set, and on
//                          every redraw in mode 1. The screen clears viewDirty after.
//   drawOverlay(context)   modes 0 to 2: draw over the copied image, in frame
//                          coordinates, clipped to the view (room editor: rays, axis,
//                          markers, preview). The screen then runs the common tail
//                          (ring phases, message banner, overlay countdown).
//   draw(context)          whole pages (help, options, export): draw everything, in
//                          frame coordinates; no common tail follows.
//   onMouseDown / onMouseMoved / onMouseUp (where, buttons)
//                          the toolkit's gesture, in frame coordinates: the press goes
//                          to the face of the current page or drawn mode (the drawn
//                          mode decides, not the requested one); when the face answers
//                          kMouseEventHandled, the moves and the release of that
//                          gesture go to the same face, whatever happens to the mode
//                          meanwhile. `buttons` carries kLButton / kRButton and the
//                          modifier bits; the release carries the buttons still held.
//                          Faces call screen.beginEdit() / endEdit() themselves and
//                          mark the screen dirty (screen.setDirty()) when they change
//                          what is shown; the editor's idle redraws it.
#pragma once
#include <cstdint>

#include "gui/vstgui.h"

namespace kelvoran {

struct ReverbEngine;
struct DisplayCopy;
class KelvoranEditor;
class KLAnimScreen;

class KLFace {
public:
    explicit KLFace(KLAnimScreen& screen) : screen(screen) {}
    virtual ~KLFace() = default;
    KLFace(const KLFace&) = delete;
    KLFace& operator=(const KLFace&) = delete;

    virtual void buildImage(COffscreenContext* offscreen) {}
    virtual void drawOverlay(CDrawContext* context) {}
    virtual void draw(CDrawContext* context) {}
    virtual CMouseEventResult onMouseDown(CPoint& where, const long& buttons) {
        return kMouseEventNotHandled;
    }
    virtual CMouseEventResult onMouseMoved(CPoint& where, const long& buttons) {
        return kMouseEventNotHandled;
    }
    virtual CMouseEventResult onMouseUp(CPoint& where, const long& buttons) {
        return kMouseEventNotHandled;
    }

protected:
    KLAnimScreen& screen;
};

}  // namespace kelvoran

// The faces' own headers need KLFace above.
#include "editor/eq_view.h"
#include "editor/export_page.h"
#include "editor/help_pages.h"
#include "editor/options_page.h"
#include "editor/room_editor.h"
#include "editor/scene3d.h"

namespace kelvoran {

class KLAnimScreen : public CControl {
    // First, so the faces below can use them while they are constructed.
    KelvoranEditor* editor_;
    ReverbEngine* engine_;
    COffscreenContext* offscreen_;

public:
    // Takes over the offscreen context (one reference). displayMode is the engine's.
    KLAnimScreen(const CRect& size, KelvoranEditor* editor, COffscreenContext* offscreen,
                 int32_t displayMode);
    ~KLAnimScreen() override;

    void draw(CDrawContext* context) override;
    // True when the next paced redraw would show something new with nothing edited: a
    // view to rebuild, the marker rings (room and 3-D views), a banner or knob overlay
    // counting down, an export page highlight or its waiting box.
    bool animates() const;
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const long& buttons) override;

    KelvoranEditor& editor() const { return *editor_; }
    ReverbEngine& engine() const { return *engine_; }
    COffscreenContext* offscreen() const { return offscreen_; }
    const DisplayCopy& display() const;

    // The editor's Undo and Clear buttons act on the room editor's history.
    void undo() { room.undo(); }
    void clearRoom() { room.clearRoom(); }

    // Shared state of the faces.
    float rayTravel = 0.f;    // the jog dial, 0 to 1
    int32_t displayMode = 0;  // requested mode
    int32_t drawnMode = -1;   // mode of the current image
    int32_t savedMode = -1;   // mode to return to after a temporary EQ view
    int32_t sourcePhase = 0;  // 0..15, marker ring animation
    int32_t listenerPhase = 0;

    // The faces (declared after the shared state they read at construction).
    RoomEditor room;
    Scene3D scene;
    EqView eq;
    ExportPage exportPage;
    HelpPages help;
    OptionsPage options;

private:
    KLFace* faceForMode(int32_t mode);
    KLFace* faceForPress();
    void drawImageMode(CDrawContext* context);
    void commonTail(CDrawContext* context);
    void drawBanner(CDrawContext* context);

    KLFace* mouseFace = nullptr;  // the face that took the current gesture
};

}  // namespace kelvoran
