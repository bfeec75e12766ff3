// The CLAP editor as a host shows it: created, parented into the host's X11 window,
// shown, idled by the host's timer (or by the plug-in's own thread where the host has no
// timers), dragged with real pointer events (xdotool), hidden and destroyed.
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "core/plugin_core.h"
#include "editor/editor_host.h"
#include "editor/kelvoran_editor.h"
#include "tests/clap/clap_host.h"
#include "tests/editor/headless_pixels.h"

namespace kelvoran::clap::test {
namespace {

const char* const kStereoId = "com.brenvale.kelvoran";

// An editor host that ignores every gesture and command and refuses file dialogs; it backs the
// reference editor whose pixels are compared.
struct NoHost : EditorHost {
    void beginEdit(int) override {}
    void performEdit(int, float) override {}
    void endEdit(int) override {}
    void sendCommand(int, float) override {}
    int hostSelectFile(FileSelectRequest&) override { return -1; }
};

// SetUp skips without an X display or xdotool, then maps a 704x560 override-redirect window, the
// editor's size, to serve as the host's parent window.
class ClapGui : public ::testing::Test {
protected:
    void SetUp() override {
        display = XOpenDisplay(nullptr);
        if (!display) GTEST_SKIP() << "no X display (run under xvfb-run)";
        if (std::system("command -v xdotool >/dev/null 2>&1") != 0) GTEST_SKIP() << "no xdotool";
        const int screen = DefaultScreen(display);
        XSetWindowAttributes attributes;
        attributes.override_redirect = True;
        parent = XCreateWindow(display, RootWindow(display, screen), 0, 0, 704, 560, 0,
                               CopyFromParent, InputOutput, CopyFromParent, CWOverrideRedirect,
                               &attributes);
        XMapWindow(display, parent);
        // Syncs so the parent exists on the server before the plug-in is given it.
        XSync(display, False);
    }
    void TearDown() override {
        // Only an opened display has a window to destroy.
        if (!display) return;
        XDestroyWindow(display, parent);
        XCloseDisplay(display);
    }

    // The one child of the host's window, or 0.
    ::Window child() {
        // Flushes this connection's requests before querying the tree.
        XSync(display, False);
        ::Window root, up, *children = nullptr;
        unsigned int count = 0;
        XQueryTree(display, parent, &root, &up, &children, &count);
        // Zero children, or more than one, both give 0.
        const ::Window w = count == 1 ? children[0] : 0;
        if (children) XFree(children);
        return w;
    }

    bool viewable(::Window w) {
        XWindowAttributes a;
        // IsViewable needs the window and all its ancestors mapped, so hiding either one makes
        // this false.
        return XGetWindowAttributes(display, w, &a) && a.map_state == IsViewable;
    }

    void pointer(const std::string& what) {
        // Coordinates are relative to the editor's window; e.g. "461 60 mousedown 1" moves to x
        // 461, y 60 and then presses button 1.
        const std::string command = "xdotool mousemove --window " + std::to_string(child()) + " " + what;
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
    }

    Display* display = nullptr;
    ::Window parent = 0;
};

void wait(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// Checks that X11 embedding is the only supported mode (not floating, not wayland), at a fixed
// size of 704x560 with no resizing.
TEST_F(ClapGui, OpensInTheHostWindowPaintsAsTheHeadlessEditorAndAKnobDragReachesTheHost) {
    TestHost host;
    Instance in(host, kStereoId);
    ASSERT_NE(in.gui, nullptr);
    const auto* timer = in.ext<PluginTimerSupport>(kExtTimerSupport);
    ASSERT_NE(timer, nullptr);
    const char* api = nullptr;
    bool floating = true;
    ASSERT_TRUE(in.gui->getPreferredApi(in.plugin, &api, &floating));
    EXPECT_STREQ(api, kWindowApiX11);
    EXPECT_FALSE(floating);
    EXPECT_FALSE(in.gui->isApiSupported(in.plugin, kWindowApiX11, true));
    EXPECT_FALSE(in.gui->isApiSupported(in.plugin, "wayland", false));
    ASSERT_TRUE(in.gui->create(in.plugin, kWindowApiX11, false));
    uint32_t width = 0, height = 0;
    ASSERT_TRUE(in.gui->getSize(in.plugin, &width, &height));
    EXPECT_EQ(width, 704u);
    EXPECT_EQ(height, 560u);
    EXPECT_FALSE(in.gui->canResize(in.plugin));
    kelvoran::clap::Window window{};
    window.api = kWindowApiX11;
    window.x11 = parent;
    ASSERT_TRUE(in.gui->setParent(in.plugin, &window));
    ASSERT_TRUE(in.gui->show(in.plugin));
    // Showing registered exactly one timer and one descriptor with the host.
    ASSERT_EQ(host.heard.timers.size(), 1u) << "idled by the host's timer";
    ASSERT_EQ(host.heard.fds.size(), 1u) << "and its X connection watched";
    const Id id = host.heard.timers[0];
    // One onTimer call per 10 ms, so idleFor(300) gives about 30 ticks.
    auto idleFor = [&](int ms) {
        for (int t = 0; t < ms; t += 10) timer->onTimer(in.plugin, id), wait(10);
    };
    idleFor(300);
    const ::Window editor = child();
    ASSERT_NE(editor, 0u);
    EXPECT_TRUE(viewable(editor));

    // The window's pixels, read back from the server, are the headless editor's.
    XImage* shot = XGetImage(display, editor, 0, 0, 704, 560, AllPlanes, ZPixmap);
    ASSERT_NE(shot, nullptr);
    {
        // A fresh core with default state, drawn headless, is the expected picture.
        PluginCore core;
        NoHost none;
        KelvoranEditor reference(core, none);
        const kelvoran::testing::PixelCount pixels = kelvoran::testing::compareWithHeadless(shot, reference);
        // At least 150000 of the 394240 window pixels must be compared, and none may differ.
        EXPECT_GT(pixels.compared, 150000);
        EXPECT_EQ(pixels.differing, 0);
    }
    XDestroyImage(shot);

    // Opening told the host nothing; a drag of the wall-absorb knob upwards tells it a
    // gesture with values, through flush.
    OutputList taken;
    EventList none;
    // Flushing right after opening must produce no events.
    in.params->flush(in.plugin, &none.in, &taken.out);
    EXPECT_TRUE(taken.heard.empty());
    double before = 0, after = 0;
    ASSERT_TRUE(in.params->getValue(in.plugin, 2, &before));
    const int rescans = host.heard.rescans;
    // Presses at y 60 and releases at y 20, 40 pixels higher, with idling between so the editor
    // sees each motion.
    pointer("461 60 mousedown 1");
    idleFor(80);
    pointer("461 40");
    idleFor(80);
    pointer("461 20 mouseup 1");
    idleFor(150);
    EXPECT_GT(host.heard.flushRequests, 0);
    // A host that neither processes nor flushes while stopped is told to read the values.
    EXPECT_GT(host.heard.rescans, rescans);
    in.params->flush(in.plugin, &none.in, &taken.out);
    // At least a begin, one value and an end.
    ASSERT_GE(taken.heard.size(), 3u);
    EXPECT_EQ(taken.heard.front(), "begin 2");
    EXPECT_EQ(taken.heard.back(), "end 2");
    ASSERT_TRUE(in.params->getValue(in.plugin, 2, &after));
    EXPECT_GT(after, before);
    // The last value before the end is the final value; both sides use to_string, so formatting
    // matches.
    EXPECT_EQ(taken.heard[taken.heard.size() - 2], "value 2 " + std::to_string(after));

    // Hidden, the window is unmapped and the editor stays; destroyed, it is gone, its
    // timer and descriptor given back.
    ASSERT_TRUE(in.gui->hide(in.plugin));
    // Syncs before reading the map state.
    XSync(display, False);
    EXPECT_FALSE(viewable(editor));
    ASSERT_TRUE(in.gui->show(in.plugin));
    XSync(display, False);
    EXPECT_TRUE(viewable(editor));
    // Destroying must unregister the timer and descriptor, which the host's unregister callbacks
    // erase from heard.
    in.gui->destroy(in.plugin);
    EXPECT_EQ(child(), 0u);
    EXPECT_TRUE(host.heard.timers.empty());
    EXPECT_TRUE(host.heard.fds.empty());
}

// A host without timer support: the editor idles itself.
TEST_F(ClapGui, IdlesItselfWhereTheHostHasNoTimers) {
    // No timer or descriptor support is offered, so the waits below are plain sleeps and the
    // editor has to handle events on its own.
    TestHost host(false);
    Instance in(host, kStereoId);
    ASSERT_TRUE(in.gui->create(in.plugin, kWindowApiX11, false));
    kelvoran::clap::Window window{};
    window.api = kWindowApiX11;
    window.x11 = parent;
    ASSERT_TRUE(in.gui->setParent(in.plugin, &window));
    ASSERT_TRUE(in.gui->show(in.plugin));
    wait(300);
    double before = 0, after = 0;
    ASSERT_TRUE(in.params->getValue(in.plugin, 2, &before));
    pointer("461 60 mousedown 1");
    wait(100);
    pointer("461 30");
    wait(100);
    pointer("461 20 mouseup 1");
    wait(200);
    // The value moved although the host never idled the editor.
    ASSERT_TRUE(in.params->getValue(in.plugin, 2, &after));
    EXPECT_GT(after, before);
    OutputList taken;
    EventList none;
    in.params->flush(in.plugin, &none.in, &taken.out);
    ASSERT_GE(taken.heard.size(), 3u);
    EXPECT_EQ(taken.heard.front(), "begin 2");
    EXPECT_EQ(taken.heard.back(), "end 2");
    in.gui->destroy(in.plugin);
    EXPECT_EQ(child(), 0u);
}

}  // namespace
}  // namespace kelvoran::clap::test
