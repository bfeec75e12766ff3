// The frame as an X11 child window of the host's window, on a display
// connection of its own; events are read when the editor idles.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <cairo-xlib.h>
#include <cairo.h>
#include <poll.h>

#include "gui/frame.h"

namespace {

// Xlib reports errors through one process-wide handler; ours is set only
// around calls that may fail on a window the host has already destroyed.
int ignoreError(Display*, XErrorEvent*) { return 0; }

// Sets ignoreError for its lifetime. The first XSync delivers errors from earlier requests to the
// previous handler. The second delivers errors from the trapped calls to ignoreError before the
// previous handler comes back; without it, such an error could arrive later and reach the host's
// handler.
struct ErrorTrap {
    Display* display;
    int (*previous)(Display*, XErrorEvent*);
    explicit ErrorTrap(Display* d) : display(d) {
        XSync(d, False);
        previous = XSetErrorHandler(ignoreError);
    }
    ~ErrorTrap() {
        XSync(display, False);
        XSetErrorHandler(previous);
    }
};

// X's state holds the buttons and modifiers as they were just before the event, so press and
// release handlers adjust the changed button's bit themselves.
long buttonsFromState(unsigned int state) {
    long b = 0;
    if (state & Button1Mask) b |= kLButton;
    if (state & Button2Mask) b |= kMButton;
    if (state & Button3Mask) b |= kRButton;
    if (state & ShiftMask) b |= kShift;
    if (state & ControlMask) b |= kControl;
    if (state & Mod1Mask) b |= kAlt;
    return b;
}

// Any other button, such as the wheel's, gives 0, and dispatch then drops the event.
long buttonBit(unsigned int button) {
    switch (button) {
        case Button1: return kLButton;
        case Button2: return kMButton;
        case Button3: return kRButton;
        default: return 0;
    }
}

struct KeyMap {
    KeySym sym;
    unsigned char virt;
};

const KeyMap kKeys[] = {
    {XK_BackSpace, VKEY_BACK}, {XK_Tab, VKEY_TAB},
    {XK_Return, VKEY_RETURN},  {XK_KP_Enter, VKEY_ENTER},
    {XK_Escape, VKEY_ESCAPE},  {XK_Delete, VKEY_DELETE},
    {XK_Left, VKEY_LEFT},      {XK_Right, VKEY_RIGHT},
    {XK_Up, VKEY_UP},          {XK_Down, VKEY_DOWN},
    {XK_Home, VKEY_HOME},      {XK_End, VKEY_END},
    {XK_Page_Up, VKEY_PAGEUP}, {XK_Page_Down, VKEY_PAGEDOWN},
    {XK_Insert, VKEY_INSERT},
};

// The lookup writes at most 7 bytes, so text stays zero-terminated. A character is kept only when
// no virtual key matched and the lookup gave a single printable byte. For example, Return yields
// byte 13, but it maps to VKEY_RETURN, so character stays 0.
CKeyCode translateKey(XKeyEvent& event) {
    char text[8] = {0};
    KeySym sym = 0;
    const int n = XLookupString(&event, text, sizeof(text) - 1, &sym, nullptr);
    CKeyCode key;
    for (const KeyMap& k : kKeys)
        if (k.sym == sym) key.virt = k.virt;
    if (!key.virt && n == 1 && (unsigned char)text[0] >= 32) key.character = (unsigned char)text[0];
    if (event.state & ShiftMask) key.modifier |= MODIFIER_SHIFT;
    if (event.state & ControlMask) key.modifier |= MODIFIER_CONTROL;
    if (event.state & Mod1Mask) key.modifier |= MODIFIER_ALTERNATE;
    return key;
}

class X11Platform : public FramePlatform {
public:
    // The window sits at the parent's origin with the frame's size. It is mapped and flushed
    // before the cairo surface is made on it, using the visual the caller took from the parent.
    X11Platform(Display* d, Window parent, Visual* visual, const CRect& size)
        : display(d), width(size.width()), height(size.height()) {
        const int screen = DefaultScreen(display);
        window = XCreateSimpleWindow(display, parent, 0, 0, (unsigned)width, (unsigned)height, 0,
                                     BlackPixel(display, screen), BlackPixel(display, screen));
        // A fixed size, so that hosts which embed the window through a toolkit size the
        // place they give it to the editor's.
        XSizeHints hints{};
        hints.flags = PMinSize | PMaxSize | PBaseSize;
        hints.min_width = hints.max_width = hints.base_width = int(width);
        hints.min_height = hints.max_height = hints.base_height = int(height);
        XSetWMNormalHints(display, window, &hints);
        XSelectInput(display, window,
                     ExposureMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask |
                         KeyPressMask | KeyReleaseMask | StructureNotifyMask | FocusChangeMask);
        XMapWindow(display, window);
        XFlush(display);
        surface = cairo_xlib_surface_create(display, window, visual, (int)width, (int)height);
    }

    // The surface goes first, while window and display still exist. The window is destroyed only
    // if no DestroyNotify was seen, and under the trap because the host may have destroyed it
    // before that event was read.
    ~X11Platform() override {
        cairo_surface_destroy(surface);
        if (alive) {
            ErrorTrap trap(display);
            XDestroyWindow(display, window);
        }
        XCloseDisplay(display);
    }

    // Copies only rectangle r of the frame's image, at the same position in the window. SOURCE
    // replaces the window's pixels instead of blending over them. Both flushes push the drawing to
    // the server now rather than with the next request.
    void present(cairo_surface_t* image, const CRect& r) override {
        if (!alive) return;
        cairo_t* cr = cairo_create(surface);
        cairo_rectangle(cr, r.left, r.top, r.width(), r.height());
        cairo_clip(cr);
        cairo_set_source_surface(cr, image, 0, 0);
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        cairo_paint(cr);
        cairo_destroy(cr);
        cairo_surface_flush(surface);
        XFlush(display);
    }

    // Blocks for up to waitMs only when nothing is queued; a waitMs of zero or less never blocks.
    // The loop then drains every queued event, stopping as soon as the window is gone.
    void pumpEvents(CFrame* frame, int waitMs) override {
        if (waitMs > 0 && !XPending(display)) {
            pollfd pfd{ConnectionNumber(display), POLLIN, 0};
            poll(&pfd, 1, waitMs);
        }
        while (alive && XPending(display)) {
            XEvent event;
            XNextEvent(display, &event);
            dispatch(frame, event);
        }
    }

    // Focus is set only while the window is viewable, because setting it on an unmapped window is
    // an X error. The trap covers a window that vanishes between the two calls.
    void takeKeyboardFocus() override {
        if (!alive) return;
        XWindowAttributes a;
        ErrorTrap trap(display);
        if (XGetWindowAttributes(display, window, &a) && a.map_state == IsViewable)
            XSetInputFocus(display, window, RevertToParent, CurrentTime);
    }

    bool isOpen() const override { return alive; }
    unsigned long nativeWindow() const override { return window; }
    void setVisible(bool visible) override {
        if (!alive) return;
        ErrorTrap trap(display);
        if (visible) XMapWindow(display, window);
        else XUnmapWindow(display, window);
    }
    int eventFd() const override { return ConnectionNumber(display); }

private:
    void dispatch(CFrame* frame, XEvent& event) {
        switch (event.type) {
            // X gives the area as x, y, width and height; CRect takes edges. For example, x 10 and
            // width 20 give left 10 and right 30. The image is flushed first so pending cairo
            // drawing is included in the copy.
            case Expose: {
                CRect r(event.xexpose.x, event.xexpose.y, event.xexpose.x + event.xexpose.width,
                        event.xexpose.y + event.xexpose.height);
                cairo_surface_flush(frame->getImage());
                present(frame->getImage(), r);
                break;
            }
            case ButtonPress: {
                const long bit = buttonBit(event.xbutton.button);
                if (!bit) break;
                CPoint where(event.xbutton.x, event.xbutton.y);
                // The state does not yet include the pressed button, so its bit is added.
                frame->onMouseDown(where, buttonsFromState(event.xbutton.state) | bit);
                break;
            }
            case ButtonRelease: {
                const long bit = buttonBit(event.xbutton.button);
                if (!bit) break;
                CPoint where(event.xbutton.x, event.xbutton.y);
                // The state still includes the released button, so its bit is removed.
                frame->onMouseUp(where, buttonsFromState(event.xbutton.state) & ~bit);
                break;
            }
            case MotionNotify: {
                // Only the latest position of a burst of moves matters.
                while (XCheckTypedWindowEvent(display, window, MotionNotify, &event)) {}
                CPoint where(event.xmotion.x, event.xmotion.y);
                frame->onMouseMoved(where, buttonsFromState(event.xmotion.state));
                break;
            }
            case KeyPress: {
                CKeyCode key = translateKey(event.xkey);
                // Keys that give neither a character nor a virtual key, such as modifiers alone,
                // are dropped.
                if (key.character || key.virt) frame->onKeyDown(key);
                break;
            }
            case KeyRelease: {
                CKeyCode key = translateKey(event.xkey);
                if (key.character || key.virt) frame->onKeyUp(key);
                break;
            }
            case DestroyNotify:
                // This event arrives because StructureNotifyMask is selected. From here on,
                // present, focus, visibility and pumping leave the window alone.
                if (event.xdestroywindow.window == window) alive = false;
                break;
            default: break;
        }
    }

    Display* display;
    Window window = 0;
    cairo_surface_t* surface = nullptr;
    long width, height;
    bool alive = true;
};

}  // namespace

// Opens a separate connection to the display named by DISPLAY. The parent is checked under the
// trap, and its visual is used for drawing. On any failure the function returns nullptr and closes
// the connection it opened.
FramePlatform* createX11Platform(unsigned long parentWindow, const CRect& size) {
    Display* display = XOpenDisplay(nullptr);
    if (!display) return nullptr;
    XWindowAttributes parent;
    Status ok;
    {
        ErrorTrap trap(display);
        ok = XGetWindowAttributes(display, (Window)parentWindow, &parent);
    }
    if (!ok) {
        XCloseDisplay(display);
        return nullptr;
    }
    return new X11Platform(display, (Window)parentWindow, parent.visual, size);
}
