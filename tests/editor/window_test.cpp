// The editor in a host-like parent X11 window under Xvfb, driven only by real pointer and
// key events (xdotool) through the X11 backend, as a user drives it in a host.
// - The built Kelvoran.so, loaded as hosts load it: what the host hears (automation,
//   gestures) and what the effect renders after the user draws a room.
// - The same effect linked in, so that every button, menu and screen can be checked by
//   the state it leaves behind.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "editor/anim_screen.h"
#include "editor/custom_controls.h"
#include "editor/meter_screen.h"
#include "editor_fixture.h"
#include "gui/optionmenu.h"

#include "headless_pixels.h"

namespace kelvoran::testing {
namespace {

// Asks the shell whether xdotool is on the PATH. command -v exits 0 only when it finds the
// program, and its output is discarded so nothing reaches the test log.
bool haveXdotool() { return std::system("command -v xdotool >/dev/null 2>&1") == 0; }

// A parent window as a host makes one, an effect whose editor goes into it, and the
// host's editor timer.
class HostWindow : public ::testing::Test {
public:
    // Every later step needs an X display (DISPLAY, as xvfb-run sets it) and xdotool, so a missing
    // one skips the test instead of failing it. The parent is 704 by 560 at the root's origin, the
    // editor size the first PluginWindow test checks. override_redirect keeps any window manager
    // from moving or decorating it, so coordinates given to xdotool land where the tests expect.
    // XSync makes the window exist on the server before an editor is opened into it.
    void SetUp() override {
        display = XOpenDisplay(nullptr);
        if (!display) GTEST_SKIP() << "no X display (run under xvfb-run)";
        if (!haveXdotool()) GTEST_SKIP() << "xdotool missing";
        const int screen = DefaultScreen(display);
        XSetWindowAttributes attributes;
        attributes.override_redirect = True;
        attributes.background_pixel = BlackPixel(display, screen);
        parent = XCreateWindow(display, RootWindow(display, screen), 0, 0, 704, 560, 0,
                               CopyFromParent, InputOutput, CopyFromParent,
                               CWOverrideRedirect | CWBackPixel, &attributes);
        XMapWindow(display, parent);
        XSync(display, False);
    }
    // The editor is closed before effClose because, as freshPlugin notes, the host's close deletes
    // the effect; the pointer is then dangling and is cleared. The display check covers a SetUp
    // that skipped before opening one.
    void TearDown() override {
        if (effect) {
            dispatch(effEditClose);
            dispatch(effClose);
            effect = nullptr;
        }
        if (display) {
            XDestroyWindow(display, parent);
            XCloseDisplay(display);
        }
    }
    // Calls the plug-in's dispatcher the way a host does. effect must already be set, and unused
    // arguments default to zero.
    VstIntPtr dispatch(VstInt32 op, VstInt32 index = 0, VstIntPtr value = 0, void* ptr = nullptr,
                       float opt = 0) {
        return effect->dispatcher(effect, op, index, value, ptr, opt);
    }
    // Opens and resumes the effect in a host's order, at 44100 Hz with 512-sample blocks;
    // tailLevel renders with these same numbers.
    void startEffect() {
        dispatch(effOpen);
        dispatch(effSetSampleRate, 0, 0, nullptr, 44100);
        dispatch(effSetBlockSize, 0, 512);
        dispatch(effMainsChanged, 0, 1);
    }
    // The parent's X window id goes in as the pointer argument, and 1 means the editor opened.
    // Idling for 150 ms gives the editor time to create its child, which is then taken as the
    // parent's first child. An ASSERT here only leaves this helper, which is why the case loop
    // checks HasFatalFailure.
    void openEditor() {
        ASSERT_EQ(dispatch(effEditOpen, 0, 0, reinterpret_cast<void*>(parent)), 1);
        idleFor(150);
        child = editorWindow();
        ASSERT_NE(child, 0u) << "the editor made no child window";
    }
    // child is reset so that the next openEditor must find the new window.
    void closeEditor() {
        dispatch(effEditClose);
        child = 0;
    }
    // The host's editor timer.
    void idleFor(int ms) {
        for (int t = 0; t < ms; t += 10) {
            dispatch(effEditIdle);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    // Returns the parent's first child, or 0 when it has none. XQueryTree hands back a list that
    // must be released with XFree. Used both to find the editor and to check that closing it
    // removed the window.
    Window editorWindow() {
        Window root, up, *children = nullptr;
        unsigned int count = 0;
        XQueryTree(display, parent, &root, &up, &children, &count);
        Window w = count ? children[0] : 0;
        if (children) XFree(children);
        return w;
    }
    // Runs one xdotool command line through the shell. A nonzero exit fails the test and prints
    // the arguments; being an ASSERT in a helper, it ends only this call.
    void xdotool(const std::string& args) {
        ASSERT_EQ(std::system(("xdotool " + args).c_str()), 0) << args;
    }
    // Moves the pointer relative to the editor's child window, so x and y are editor coordinates.
    // The trailing space lets a second xdotool command follow in the same invocation, as in at(x,
    // y) + "mousedown 1".
    std::string at(long x, long y) {
        return " mousemove --window " + std::to_string(child) + " " + std::to_string(x) + " " +
               std::to_string(y) + " ";
    }
    // A press and release where the pointer is, the host idling in between.
    void click(long x, long y, int button = 1) {
        xdotool(at(x, y) + "mousedown " + std::to_string(button));
        idleFor(60);
        xdotool("mouseup " + std::to_string(button));
        idleFor(80);
    }
    // Integer midpoint: a rect from 10 to 31 is clicked at 20.
    void clickCentre(const CRect& r) { click((r.left + r.right) / 2, (r.top + r.bottom) / 2); }
    // A drag in `steps` moves; with Shift held when `fine`.
    void drag(long x0, long y0, long x1, long y1, int button = 1, bool fine = false,
              int steps = 6) {
        if (fine) xdotool("keydown shift");
        xdotool(at(x0, y0) + "mousedown " + std::to_string(button));
        idleFor(50);
        for (int s = 1; s <= steps; ++s) {
            xdotool(at(x0 + (x1 - x0) * s / steps, y0 + (y1 - y0) * s / steps));
            idleFor(50);
        }
        xdotool("mouseup " + std::to_string(button));
        if (fine) xdotool("keyup shift");
        idleFor(80);
    }
    // Types with 20 ms between keys. The text sits inside single quotes in a shell command, so it
    // must not contain one.
    void type(const std::string& text) {
        xdotool("type --delay 20 '" + text + "'");
        idleFor(60);
    }
    // name is an X keysym name such as Return or BackSpace.
    void pressKey(const std::string& name) {
        xdotool("key " + name);
        idleFor(60);
    }

    // Renders an impulse and returns the RMS level in dB of the left output from 20 ms on.
    float tailLevel() {
        // The same rate and block size that startEffect set. The silent run that follows lasts 3 *
        // 44100 / 512 = 258 blocks.
        constexpr int kBlock = 512, kRate = 44100;
        std::vector<float> in1(kBlock), in2(kBlock), outs[6];
        for (auto& o : outs) o.assign(kBlock, 0.f);
        float* ins[] = {in1.data(), in2.data()};
        float* outp[6];
        for (int k = 0; k < 6; ++k) outp[k] = outs[k].data();
        // Silence first, so that the tracer has followed the room.
        for (int b = 0; b < 3 * kRate / kBlock; ++b) {
            effect->processReplacing(effect, ins, outp, kBlock);
            // The editor idles during the render too, every 20 blocks (about 0.23 s of audio).
            if (b % 20 == 0) dispatch(effEditIdle);
        }
        double energy = 0;
        long counted = 0;
        // One second of audio: 44100 / 512 = 86 blocks, or 44032 samples.
        for (int b = 0; b < kRate / kBlock; ++b) {
            // A unit impulse on both inputs at the very first sample; every later block feeds
            // zeros again.
            in1[0] = in2[0] = b == 0 ? 1.f : 0.f;
            effect->processReplacing(effect, ins, outp, kBlock);
            // Only samples from 44100 / 50 = 882 on count, 20 ms after the impulse; that is 43150
            // samples.
            for (int i = 0; i < kBlock; ++i)
                if (b * kBlock + i >= kRate / 50)
                    energy += double(outs[0][i]) * outs[0][i], ++counted;
        }
        // Mean square in dB. The 1e-30 keeps a silent output finite, at about -300 dB.
        return float(10.0 * std::log10(energy / double(counted) + 1e-30));
    }

    // Stays null when SetUp skipped before opening a display; TearDown relies on that.
    Display* display = nullptr;
    Window parent = 0;
    // The editor's window inside parent; openEditor sets it, and it is 0 while no editor is open.
    Window child = 0;
    // Released by effClose in TearDown or freshPlugin, then cleared or replaced.
    AEffect* effect = nullptr;
};

// ---- the built plug-in, as a host loads it --------------------------------------------

std::vector<std::string> heard;  // what the plug-in told the host, in order

// Host callback handed to the loaded plug-in. It answers the version query with 2400 and records
// automation, gesture begin and gesture end as "set i", "begin i" and "end i"; every other request
// gets 0. The log is a global because this is a plain function with no test object to reach.
VstIntPtr VSTCALLBACK soHost(AEffect*, VstInt32 opcode, VstInt32 index, VstIntPtr, void*,
                             float opt) {
    if (opcode == audioMasterVersion) return 2400;
    if (opcode == audioMasterAutomate) heard.push_back("set " + std::to_string(index));
    if (opcode == audioMasterBeginEdit) heard.push_back("begin " + std::to_string(index));
    if (opcode == audioMasterEndEdit) heard.push_back("end " + std::to_string(index));
    (void)opt;
    return 0;
}

// Loads the built shared object from KELVORAN_PLUGIN_PATH and creates the effect through
// VSTPluginMain, with soHost as its host. The plug-in is thus reached only through the AEffect
// interface, as a host reaches it.
class PluginWindow : public HostWindow {
protected:
    void SetUp() override {
        HostWindow::SetUp();
        // GTEST_SKIP in the base SetUp returns only from that function, so the skip must be
        // checked here before dlopen.
        if (IsSkipped()) return;
        // RTLD_NOW resolves every symbol at load, so a missing one fails here with dlerror's text
        // instead of at a later call.
        library = dlopen(KELVORAN_PLUGIN_PATH, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(library, nullptr) << dlerror();
        auto entry =
            reinterpret_cast<AEffect* (*)(audioMasterCallback)>(dlsym(library, "VSTPluginMain"));
        ASSERT_NE(entry, nullptr);
        // The log is cleared before the entry point runs, so anything the plug-in says while being
        // created is in it.
        heard.clear();
        effect = entry(soHost);
        ASSERT_NE(effect, nullptr);
        startEffect();
    }
    // True if any entry starts with what; rfind at position 0 is a prefix test, so "set" matches
    // automation of every index.
    bool heardAny(const std::string& what) const {
        for (const std::string& h : heard)
            if (h.rfind(what, 0) == 0) return true;
        return false;
    }
    void* library = nullptr;
};

TEST_F(PluginWindow, KnobDragReachesTheHostAndTheWindowMatchesTheHeadlessEditor) {
    ERect* rect = nullptr;
    // The plug-in fills in a pointer to its editor rect, whose width must match the 704-pixel
    // parent.
    ASSERT_EQ(dispatch(effEditGetRect, 0, 0, &rect), 1);
    ASSERT_EQ(rect->right - rect->left, 704);
    openEditor();
    // More idling, so the first paint is done before the window is read back.
    idleFor(150);

    // What the window shows before anything is touched, read back from the server.
    XSync(display, False);
    // XGetImage copies the child's pixels from the server; the XSync before it makes the server
    // process every request sent so far.
    XImage* shot = XGetImage(display, child, 0, 0, 704, 560, AllPlanes, ZPixmap);
    ASSERT_NE(shot, nullptr);

    // The same editor rendered headless by the same code, linked into this test.
    hostLog() = {};
    // The reference effect talks to the linked-in hostCallback, whose log is emptied first. It
    // only renders the headless picture and is deleted right after.
    auto* reference = new EffectVST(hostCallback);
    const PixelCount pixels = compareWithHeadless(shot, *reference->kelvoranEditor());
    XDestroyImage(shot);
    delete reference;
    EXPECT_GT(pixels.compared, 150000);  // the whole right-hand panel and the bottom row
    EXPECT_EQ(pixels.differing, 0);

    // Drag the wall-absorb knob upwards (frame rectangle 440, 41 to 482, 78).
    const float before = effect->getParameter(effect, 2);
    // 461 is the frame's horizontal centre, (440 + 482) / 2, and 60 lies inside 41..78. The
    // 40-pixel move up must raise the value and reach the host as automation of index 2.
    drag(461, 60, 461, 20);
    EXPECT_TRUE(heardAny("set 2"));
    EXPECT_GT(effect->getParameter(effect, 2), before);
    closeEditor();
    EXPECT_EQ(editorWindow(), 0u);  // the child window went with the editor
}

// A new user's first room: open the plug-in, Clear, Box, drag on the grid, and listen.
TEST_F(PluginWindow, OpensOnTheRoomEditorWhereClearBoxAndADragMakeAnAudibleRoom) {
    openEditor();
    // Two seconds of idling with nothing touched must leave the host's log empty.
    idleFor(2000);
    EXPECT_TRUE(heard.empty()) << "opening and idling told the host " << heard.size()
                               << " things, the first " << heard.front();
    click(292, 520);  // CLEAR
    // Level with no walls, the baseline for the drawn room.
    const float cleared = tailLevel();
    click(84, 520);  // BOX
    // At 8 pixels a metre after an offset of 8 + 4, 92 and 332 are the grid points at 10 m and 40
    // m: (92 - 12) / 8 = 10 and (332 - 12) / 8 = 40.
    drag(92, 92, 332, 332);
    const float drawn = tailLevel();
    // Without walls only the direct sound and its diffusion are left (about -69 dB here);
    // the box's reflections lift the tail by about 18 dB.
    EXPECT_GT(drawn, cleared + 10.f) << "the 10..40 m box has no tail: the drag drew nothing";
    EXPECT_GT(drawn, -60.f);
    EXPECT_FALSE(heardAny("set")) << "drawing walls is no automation";

    // From here on, only what reopening and closing the editor says is checked.
    heard.clear();
    closeEditor();
    openEditor();
    idleFor(500);
    closeEditor();
    EXPECT_TRUE(heard.empty()) << "reopening and closing told the host " << heard.front();
}

// Positions dragged on the screens reach the host as automation inside begin/end.
TEST_F(PluginWindow, MarkerAndPannerDragsAreAutomationBracketedByTheirGestures) {
    openEditor();
    idleFor(200);
    // Parameters run 0..1 and positions 0..50 m, so multiplying by 50 gives metres.
    const float x = effect->getParameter(effect, kListenerX) * 50.f;
    const float y = effect->getParameter(effect, kListenerY) * 50.f;
    // The listener's pixel is an 8-pixel border plus 8 pixels a metre, then 3 across and 4 down;
    // at x = 25 m that is 8 + 200 + 3 = 211.
    const long cx = 8 + long(8 * x) + 3, cy = 8 + long(8 * y) + 4;
    // 40 pixels left is 5 m at 8 pixels a metre, hence the expected x - 5.
    drag(cx, cy, cx - 40, cy);
    EXPECT_NEAR(effect->getParameter(effect, kListenerX) * 50.f, x - 5, 0.01f);
    ASSERT_FALSE(heard.empty());
    // The gesture for index 8, kListenerX here, must open before and close after everything else
    // the drag sent.
    EXPECT_EQ(heard.front(), "begin 8");
    EXPECT_EQ(heard.back(), "end 8");
    // open counts begins minus ends, so each "set 8" must arrive while exactly one gesture is
    // open.
    int open = 0;
    for (const std::string& h : heard) {
        if (h == "begin 8") ++open;
        if (h == "end 8") --open;
        if (h == "set 8") {
            EXPECT_EQ(open, 1) << "automation outside the gesture";
        }
    }
    EXPECT_TRUE(heardAny("set 8"));

    heard.clear();
    const float panX = effect->getParameter(effect, kPanX) * 50.f;
    const float panY = effect->getParameter(effect, kPanY) * 50.f;
    // The panner maps 0..50 at 2 pixels a unit from 592, 388. A 20-pixel move right is 10 units,
    // and the check asks for more than 5.
    const long px = 592 + long(2 * panX), py = 388 + long(2 * panY);
    drag(px, py, px + 20, py);
    EXPECT_GT(effect->getParameter(effect, kPanX) * 50.f, panX + 5);
    ASSERT_FALSE(heard.empty());
    EXPECT_EQ(heard.front(), "begin 22");
    EXPECT_EQ(heard.back(), "end 22");
    EXPECT_TRUE(heardAny("set 22"));
}

// ---- every control by the pointer, the effect linked in --------------------------------

class EditorByPointer : public HostWindow {
public:
    void SetUp() override {
        HostWindow::SetUp();
        // Each case calls freshPlugin again, which closes this first instance.
        if (!IsSkipped()) freshPlugin();
    }
    // A new effect (the host's close deletes the old one) with its editor open.
    void freshPlugin() {
        // The old effect's editor is closed before effClose deletes the effect.
        if (effect) {
            dispatch(effEditClose);
            dispatch(effClose);
        }
        // A new log in the linked-in host, so each case sees only its own calls.
        hostLog() = HostLog{};
        // The chosen view outlives an instance, as the new-instance case shows, so each fresh
        // plug-in is reset to open on the room editor.
        KelvoranEditor::rememberView(modeRoom);
        owner = new EffectVST(hostCallback);
        effect = owner->getAeffect();
        startEffect();
        openEditor();
        // A snapshot of every parameter just after opening, for checks that compare against the
        // starting values.
        for (int p = 0; p < kNumParameters; ++p) before[p] = owner->getParameter(p);
    }
    KelvoranEditor& editor() { return *owner->kelvoranEditor(); }
    ReverbEngine& engine() { return *owner->engine; }
    KLAnimScreen& screen() { return *editor().mainScreen; }
    CControl* control(long tag) { return editor().controlFor(tag); }
    CRect rectOf(long tag) { return control(tag)->getViewSize(); }
    void clickTag(long tag) { clickCentre(rectOf(tag)); }
    // Opens a pop-up menu by its control and picks an entry, or an entry of its sub-menu.
    void pick(long tag, long index, long sub = -1) {
        auto* menu = static_cast<COptionMenu*>(control(tag));
        clickTag(tag);
        // The menu must be open after the click, or its entry rects could not be clicked.
        ASSERT_TRUE(menu->isPopupOpen()) << "tag " << tag;
        clickCentre(menu->popupEntryRect(0, index));
        // Level 1 is the sub-menu opened by the chosen entry; pick(tagPresetMenu, 7, 0) takes the
        // first item of the eighth entry's sub-menu.
        if (sub >= 0) clickCentre(menu->popupEntryRect(1, sub));
    }
    float value(long tag) { return owner->getParameter(tag); }
    // The pixel of a grid point in metres: grid(10) = 8 + 80 + 4 = 92 and grid(40) = 332.
    long grid(int metres) { return 8 + 8 * metres + 4; }

    EffectVST* owner = nullptr;
    float before[kNumParameters] = {};  // the values when the editor opened
};

// act does what the user does; check then reads the state left behind, and may act further itself,
// as the Undo and closing clicks do.
struct PointerCase {
    const char* name;
    std::function<void(EditorByPointer&)> act;
    std::function<void(EditorByPointer&)> check;
};

using E = EditorByPointer;

int wallsOf(E& t) { return t.engine().numWalls; }

// Run in order by EveryControlDoesWhatItShows, each case on a fresh effect opened on the room
// view.
const PointerCase kCases[] = {
    {"opens on the room editor", [](E&) {},
     [](E& t) {
         EXPECT_EQ(t.screen().displayMode, modeRoom);
         // A toggle value of 0 goes with the room view and 1 with the 3-D view, as the
         // new-instance case checks.
         EXPECT_EQ(t.control(tagViewToggle)->getValue(), 0.f);
         EXPECT_EQ(hostLog().automated.size(), 0u);
     }},
    {"Box, Edit and Line tools", [](E& t) { t.clickTag(tagBoxTool); },
     [](E& t) {
         EXPECT_EQ(t.screen().room.tool, toolBoxes);
         // The tool buttons act as a group: picking one sets it to 1 and the others to 0.
         EXPECT_EQ(t.control(tagBoxTool)->getValue(), 1.f);
         EXPECT_EQ(t.control(tagLineTool)->getValue(), 0.f);
         t.clickTag(tagEditTool);
         EXPECT_EQ(t.screen().room.tool, toolEdit);
         EXPECT_EQ(t.control(tagBoxTool)->getValue(), 0.f);
         t.clickTag(tagLineTool);
         EXPECT_EQ(t.screen().room.tool, toolLines);
         EXPECT_EQ(t.control(tagEditTool)->getValue(), 0.f);
     }},
    {"Clear, Box and a drag draw the 10..40 m box",
     [](E& t) {
         t.clickTag(tagClear);
         t.clickTag(tagBoxTool);
         t.drag(92, 92, 332, 332);
     },
     [](E& t) {
         // A box is four walls, and the first runs along the top edge from (10, 10) to (40, 10).
         ASSERT_EQ(wallsOf(t), 4);
         const Wall& w = t.engine().walls[0];
         EXPECT_EQ(std::make_tuple(w.x1, w.y1, w.x2, w.y2),
                   std::make_tuple(10.f, 10.f, 40.f, 10.f));
     }},
    {"a line with Mirror on is drawn twice; Undo takes both back",
     [](E& t) {
         t.clickTag(tagClear);
         t.clickTag(tagMirror);
         // A line from 10 m to 20 m along y = 10. Its mirrored copy is checked to start at 40 m,
         // which is 50 - 10.
         t.drag(t.grid(10), t.grid(10), t.grid(20), t.grid(10));
     },
     [](E& t) {
         EXPECT_GT(t.engine().mirrorDrawing, 0.5f);
         EXPECT_EQ(t.control(tagMirror)->getValue(), 1.f);
         ASSERT_EQ(wallsOf(t), 2);
         EXPECT_EQ(t.engine().walls[1].x1, 40.f);
         // One Undo removes the line and its mirror together.
         t.clickTag(tagUndo);
         EXPECT_EQ(wallsOf(t), 0);
     }},
    {"Clear, then Undo brings the program's walls back", [](E& t) { t.clickTag(tagClear); },
     [](E& t) {
         EXPECT_EQ(wallsOf(t), 0);
         t.clickTag(tagUndo);
         // The restored count equals program 0's, the program a fresh instance starts on.
         EXPECT_EQ(wallsOf(t), t.engine().programs[0].numWalls);
     }},
    {"a right-button sweep deletes the walls it crosses",
     [](E& t) {
         t.clickTag(tagClear);
         t.clickTag(tagBoxTool);
         t.drag(t.grid(10), t.grid(10), t.grid(30), t.grid(30));
         // Button 3 sweeps along y = 20 m from 5 m to 45 m in 40 moves of 8 pixels (1 m) each. It
         // crosses the box's sides at x = 10 and x = 30 and leaves the top and bottom.
         t.drag(t.grid(5), t.grid(20), t.grid(45), t.grid(20), 3, false, 40);
     },
     [](E& t) { EXPECT_EQ(wallsOf(t), 2); }},
    {"the Edit tool drags a shared corner",
     [](E& t) {
         t.clickTag(tagClear);
         t.clickTag(tagBoxTool);
         t.drag(t.grid(10), t.grid(10), t.grid(30), t.grid(30));
         t.clickTag(tagEditTool);
         // The Edit tool moves the corner at (30, 30) to (35, 35). Two walls end there, so both
         // ends must follow.
         t.drag(t.grid(30), t.grid(30), t.grid(35), t.grid(35));
     },
     [](E& t) {
         int atNewCorner = 0;
         for (int i = 0; i < wallsOf(t); ++i) {
             const Wall& w = t.engine().walls[i];
             atNewCorner += (w.x1 == 35.f && w.y1 == 35.f) + (w.x2 == 35.f && w.y2 == 35.f);
         }
         EXPECT_EQ(atNewCorner, 2);
     }},
    {"the view toggle goes to the 3-D view and back", [](E& t) { t.clickTag(tagViewToggle); },
     [](E& t) {
         EXPECT_EQ(t.screen().displayMode, mode3D);
         EXPECT_EQ(t.engine().view.displayMode, mode3D);
         // Idles first, so drawnMode is read after the editor has had time to draw the new mode.
         t.idleFor(100);
         EXPECT_EQ(t.screen().drawnMode, mode3D);
         t.clickTag(tagViewToggle);
         EXPECT_EQ(t.screen().displayMode, modeRoom);
     }},
    {"a left drag on the 3-D view turns it and draws no wall",
     [](E& t) {
         t.clickTag(tagViewToggle);
         t.drag(150, 200, 250, 200);
     },
     [](E& t) {
         EXPECT_NE(t.screen().scene.yaw, -0.71f);
         // Turning the 3-D view must leave program 0's walls as they were.
         EXPECT_EQ(wallsOf(t), t.engine().programs[0].numWalls);
     }},
    {"a closed and reopened editor shows the display mode it had",
     [](E& t) {
         t.clickTag(tagEqView);
         // Closed and reopened on the same effect, not a new one.
         t.closeEditor();
         t.openEditor();
     },
     [](E& t) {
         EXPECT_EQ(t.screen().displayMode, modeEq);
         EXPECT_EQ(t.control(tagEqView)->getValue(), 1.f);
         EXPECT_EQ(t.control(tagViewToggle)->getValue(), 0.f);
     }},
    {"a new instance opens on the view last chosen (hosts make one per dialog)",
     [](E& t) {
         t.clickTag(tagViewToggle);
         t.closeEditor();
     },
     [](E& t) {
         // A second effect made inside the check. Its editor is opened with no parent window and
         // must start on the 3-D view chosen in the first instance.
         EffectVST other(hostCallback);
         KelvoranEditor& editor = *other.kelvoranEditor();
         ASSERT_TRUE(editor.open(nullptr));
         EXPECT_EQ(editor.mainScreen->displayMode, mode3D);
         EXPECT_EQ(editor.controlFor(tagViewToggle)->getValue(), 1.f);
         editor.close();
     }},
    {"a click on EQ View repaints the window: it shows what the same view draws headless",
     [](E& t) {
         t.clickTag(tagEqView);
         t.idleFor(200);
     },
     [](E& t) {
         XSync(t.display, False);
         XImage* shot = XGetImage(t.display, t.child, 0, 0, 704, 560, AllPlanes, ZPixmap);
         ASSERT_NE(shot, nullptr);
         // The reference instance must open on the EQ view to match the clicked window.
         KelvoranEditor::rememberView(modeEq);
         EffectVST reference(hostCallback);
         const PixelCount pixels =
             compareWithHeadless(shot, *reference.kelvoranEditor(), animatedBesideTheEq);
         XDestroyImage(shot);
         EXPECT_GT(pixels.compared, 300000);  // the EQ curve's display too
         EXPECT_EQ(pixels.differing, 0);
     }},
    {"EQ View, then a drag on the curve moves a band",
     [](E& t) {
         t.clickTag(tagEqView);
         t.drag(212, 212, 260, 150);
     },
     [](E& t) {
         EXPECT_EQ(t.screen().displayMode, modeEq);
         EXPECT_EQ(t.control(tagEqView)->getValue(), 1.f);
         int moved = 0;
         // Counts the EQ parameters from kEq1Freq to kEq4Width that differ from the snapshot; at
         // least one must have moved.
         for (int p = kEq1Freq; p <= kEq4Width; ++p) moved += t.value(p) != t.before[p];
         EXPECT_GE(moved, 1);
     }},
    {"I.R. opens the export page, a rate row takes a click, I.R. closes it",
     [](E& t) {
         t.clickTag(tagExport);
         // The export page's choices lie 88 pixels apart from x = 8 + 32, and the click is 39
         // pixels into one: 8 + 32 + 176 + 39 = 255 for choice 2, at y = 144.
         t.click(8 + 32 + 88 * 2 + 40 - 1, 8 + 128 + 8);
     },
     [](E& t) {
         EXPECT_EQ(t.screen().displayMode, modeExport);
         EXPECT_EQ(t.screen().exportPage.rate.selected, 2);
         t.clickTag(tagExport);
         EXPECT_NE(t.screen().displayMode, modeExport);
     }},
    {"Manual opens the help; eight clicks page through it and close it",
     [](E& t) {
         t.clickTag(tagManual);
         // Three clicks on the help, after which the check expects helpPage 3.
         for (int i = 0; i < 3; ++i) t.click(200, 200);
     },
     [](E& t) {
         EXPECT_EQ(t.editor().page, pageHelp);
         EXPECT_EQ(t.screen().help.helpPage, 3);
         // Five more clicks, eight in all, must close the help and release the Manual button.
         for (int i = 0; i < 5; ++i) t.click(200, 200);
         EXPECT_EQ(t.editor().page, pageNormal);
         EXPECT_EQ(t.control(tagManual)->getValue(), 0.f);
     }},
    {"Options: circular knobs, dry values off, BACK",
     [](E& t) {
         t.clickTag(tagOptions);
         // Same layout as the export page: column 1 is at x = 167, with rows at y = 144 and y =
         // 232.
         t.click(8 + 32 + 88 + 40 - 1, 8 + 128 + 8);
         t.click(8 + 32 + 88 + 40 - 1, 8 + 216 + 8);
     },
     [](E& t) {
         EXPECT_EQ(t.editor().page, pageOptions);
         EXPECT_EQ(t.engine().bankHeader.preferenceFlags & (prefCircularKnobs | prefKeepDry),
                   prefCircularKnobs | prefKeepDry);
         EXPECT_EQ(t.editor().getKnobMode(), kRelativCircularMode);
         // BACK sits in column 0 at x = 79, y = 320.
         t.click(8 + 32 + 40 - 1, 8 + 304 + 8);
         EXPECT_EQ(t.editor().page, pageNormal);
     }},
    {"the arrows step through the programs, wrapping", [](E& t) { t.clickTag(tagPreviousProgram); },
     [](E& t) {
         // A fresh effect starts on program 0. Previous wraps to 89, and two Next clicks go to 0
         // and then 1.
         EXPECT_EQ(t.owner->getProgram(), 89);
         t.clickTag(tagNextProgram);
         t.clickTag(tagNextProgram);
         EXPECT_EQ(t.owner->getProgram(), 1);
         EXPECT_EQ(t.editor().programNameField()->getText(),
                   std::string(t.engine().programs[1].name));
     }},
    {"the preset menu's Drums entry loads program 26",
     [](E& t) { t.pick(tagPresetMenu, 4 + 3, 0); },
     [](E& t) {
         EXPECT_EQ(t.owner->getProgram(), 26);
         EXPECT_EQ(t.editor().programNameField()->getText(),
                   std::string(t.engine().programs[26].name));
     }},
    {"an output pin menu picks a speaker without automation", [](E& t) { t.pick(kSpeakerOut1, 1); },
     [](E& t) {
         // Entry 1 sets the pin to 1, and choosing it sends no automation to the host.
         EXPECT_EQ(t.value(kSpeakerOut1), 1.f);
         EXPECT_EQ(hostLog().automated.size(), 0u);
     }},
    {"Stereo, Reverse and the outputs selector step",
     [](E& t) {
         // One click each; the check expects Stereo at 0, Reverse at 1 and the outputs selector at
         // 1 afterwards.
         t.clickTag(kStereo);
         t.clickTag(kReverse);
         t.clickTag(kOutputsChoice);
     },
     [](E& t) {
         EXPECT_EQ(t.value(kStereo), 0.f);
         EXPECT_EQ(t.value(kReverse), 1.f);
         EXPECT_EQ(t.value(kOutputsChoice), 1.f);
         EXPECT_EQ(t.control(kOutputsChoice)->getValue(), 1.f);
     }},
    {"the jog dial runs the rays and springs back",
     [](E& t) {
         t.clickTag(tagViewToggle);
         const CRect r = t.rectOf(tagJog);
         // A 50-pixel drag to the right, starting 10 pixels into the jog's frame.
         t.drag(r.left + 10, r.top + 7, r.left + 60, r.top + 7);
     },
     [](E& t) {
         EXPECT_EQ(t.screen().displayMode, modeRoom);  // spun in the 3-D view
         const float travel = t.screen().rayTravel;
         EXPECT_GT(travel, 0.f);
         // After 300 ms of idling, rayTravel must be lower than it was right after the drag.
         t.idleFor(300);
         EXPECT_LT(t.screen().rayTravel, travel);
     }},
    {"the panner dot follows the pointer on the meter",
     [](E& t) {
         const float x = t.engine().panX, y = t.engine().panY;
         // 30 pixels left at 2 pixels a unit moves the pan 15 units.
         t.drag(592 + long(2 * x), 388 + long(2 * y), 592 + long(2 * x) - 30, 388 + long(2 * y));
     },
     [](E& t) {
         // The parameter times 50 must equal the engine's panX; below 0.5 means left of 25.
         EXPECT_NEAR(t.value(kPanX) * 50.f, t.engine().panX, 1e-4f);
         EXPECT_LT(t.value(kPanX), 0.5f);
         bool automated = false;
         // automated holds pairs whose first member is the parameter index.
         for (const auto& a : hostLog().automated) automated |= a.first == kPanX;
         EXPECT_TRUE(automated);
     }},
    {"a knob drag, and a fine drag with Shift that moves less",
     [](E& t) {
         const CRect r = t.rectOf(kWallAbsorb);
         // A 30-pixel drag straight up, starting 18 pixels into the knob's frame.
         t.drag(r.left + 20, r.top + 18, r.left + 20, r.top - 12);
     },
     [](E& t) {
         const float plain = t.value(kWallAbsorb) - t.before[kWallAbsorb];
         EXPECT_GT(plain, 0.f);
         const CRect r = t.rectOf(kWallScatter);
         // The same 30 pixels on the scatter knob, with Shift held.
         t.drag(r.left + 20, r.top + 18, r.left + 20, r.top - 12, 1, true);
         const float fine = t.value(kWallScatter) - t.before[kWallScatter];
         EXPECT_GT(fine, 0.f);
         EXPECT_NEAR(fine, plain / 1.5f, 0.01f);  // Shift: 1.5 times the pixels
     }},
    {"the pitch-bend slider follows a drag",
     [](E& t) {
         // The handle sits at 443 plus 130 pixels per unit: at 0.5 that is 508. A 40-pixel drag is
         // about 0.31, more than the 0.1 checked.
         const float x = 438 + 5 + t.value(kDiffusionBend) * 130.f;
         t.drag(long(x), 512, long(x) + 40, 512);
     },
     [](E& t) { EXPECT_GT(t.value(kDiffusionBend), t.before[kDiffusionBend] + 0.1f); }},
    {"the name field takes typed text",
     [](E& t) {
         t.clickTag(tagProgramName);
         // Thirty BackSpace presses empty a field of up to thirty characters before the new name
         // is typed, and Return commits it.
         for (int i = 0; i < 30; ++i) t.xdotool("key BackSpace");
         t.type("My hall");
         t.pressKey("Return");
     },
     [](E& t) {
         EXPECT_STREQ(t.engine().programs[0].name, "My hall");
         // The renamed program 0 must show in the first entry of the preset menu too.
         EXPECT_STREQ(t.editor().presetMenu(1)->getEntryText(0), "My hall");
     }},
    {"dragging the listener moves it and tells the host inside a gesture",
     [](E& t) {
         // The same mapping as for the built plug-in: 8 + 8 * metres + 3 across and + 4 down. A
         // move 40 pixels up is 5 m.
         const long cx = 8 + long(8 * t.engine().earsX) + 3;
         const long cy = 8 + long(8 * t.engine().earsY) + 4;
         t.drag(cx, cy, cx, cy - 40);
     },
     [](E& t) {
         EXPECT_NEAR(t.value(kListenerY) * 50.f, t.engine().earsY, 1e-4f);
         const auto& g = hostLog().gestures;
         ASSERT_FALSE(g.empty());
         // The gesture log must begin and end with index 9, kListenerY here.
         EXPECT_EQ(g.front(), "begin 9");
         EXPECT_EQ(g.back(), "end 9");
     }},
};

// Each case in a fresh plug-in; the case's name says which one failed.
TEST_F(EditorByPointer, EveryControlDoesWhatItShows) {
    // KELVORAN_POINTER_CASE=text runs only the cases whose name holds the text.
    const char* only = std::getenv("KELVORAN_POINTER_CASE");
    for (const PointerCase& c : kCases) {
        // strstr matches the text anywhere in the case's name.
        if (only && !std::strstr(c.name, only)) continue;
        // Adds the case's name to every failure reported inside it.
        SCOPED_TRACE(c.name);
        freshPlugin();
        // ASSERTs in helpers such as openEditor only return from the helper, so a fatal failure is
        // caught here before a case runs without an editor window. The flag stays set for the rest
        // of the test, so the loop stops at that point.
        if (HasFatalFailure()) return;
        c.act(*this);
        c.check(*this);
    }
}

}  // namespace
}  // namespace kelvoran::testing
