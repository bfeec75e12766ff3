// The built Kelvoran.so in a host-like parent X11 window, driven only through the VST
// 2.4 ABI: effEditOpen puts the editor in the window, an xdotool drag on a knob comes
// back to the host as automation, and the window shows what the headless editor renders.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "editor_fixture.h"

// After the test framework: Xlib's macros would clash with its names.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#undef None
#undef Bool

namespace {

std::vector<std::pair<int, float>> automated;

VstIntPtr VSTCALLBACK soHost(AEffect*, VstInt32 opcode, VstInt32 index, VstIntPtr, void*,
                             float opt) {
    if (opcode == audioMasterVersion) return 2400;
    if (opcode == audioMasterAutomate) automated.push_back({index, opt});
    return 0;
}

bool haveXdotool() { return std::system("command -v xdotool >/dev/null 2>&1") == 0; }

// Parts of the window that move by themselves (main display, impulse, meter).
bool animated(long x, long y) {
    return (x < 420 && y < 508) || (x >= 590 && x < 694 && y >= 386 && y < 490);
}

class PluginWindow : public ::testing::Test {
protected:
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
        library = dlopen(KELVORAN_PLUGIN_PATH, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(library, nullptr) << dlerror();
        auto entry =
            reinterpret_cast<AEffect* (*)(audioMasterCallback)>(dlsym(library, "VSTPluginMain"));
        ASSERT_NE(entry, nullptr);
        automated.clear();
        effect = entry(soHost);
        ASSERT_NE(effect, nullptr);
        dispatch(effOpen);
        dispatch(effSetSampleRate, 0, 0, nullptr, 44100);
        dispatch(effSetBlockSize, 0, 512);
        dispatch(effMainsChanged, 0, 1);
    }
    void TearDown() override {
        if (effect) {
            dispatch(effEditClose);
            dispatch(effClose);
        }
        if (display) {
            XDestroyWindow(display, parent);
            XCloseDisplay(display);
        }
    }
    VstIntPtr dispatch(VstInt32 op, VstInt32 index = 0, VstIntPtr value = 0, void* ptr = nullptr,
                       float opt = 0) {
        return effect->dispatcher(effect, op, index, value, ptr, opt);
    }
    // The host's editor timer.
    void idleFor(int ms) {
        for (int t = 0; t < ms; t += 10) {
            dispatch(effEditIdle);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    Window editorWindow() {
        Window root, up, *children = nullptr;
        unsigned int count = 0;
        XQueryTree(display, parent, &root, &up, &children, &count);
        Window w = count ? children[0] : 0;
        if (children) XFree(children);
        return w;
    }
    void xdotool(const std::string& args) {
        ASSERT_EQ(std::system(("xdotool " + args).c_str()), 0) << args;
    }

    Display* display = nullptr;
    Window parent = 0;
    void* library = nullptr;
    AEffect* effect = nullptr;
};

TEST_F(PluginWindow, KnobDragReachesTheHostAndTheWindowMatchesTheHeadlessEditor) {
    ERect* rect = nullptr;
    ASSERT_EQ(dispatch(effEditGetRect, 0, 0, &rect), 1);
    ASSERT_EQ(rect->right - rect->left, 704);
    ASSERT_EQ(dispatch(effEditOpen, 0, 0, reinterpret_cast<void*>(parent)), 1);
    idleFor(300);
    const Window child = editorWindow();
    ASSERT_NE(child, 0u) << "the editor made no child window";

    // What the window shows before anything is touched, read back from the server.
    XSync(display, False);
    XImage* shot = XGetImage(display, child, 0, 0, 704, 560, AllPlanes, ZPixmap);
    ASSERT_NE(shot, nullptr);

    // The same editor rendered headless by the same code, linked into this test.
    kelvoran::testing::hostLog() = {};
    auto* reference = new kelvoran::EffectVST(kelvoran::testing::hostCallback);
    auto* editor = static_cast<kelvoran::KelvoranEditor*>(reference->getEditor());
    ASSERT_TRUE(editor->open(nullptr));
    editor->getFrame()->redraw();
    editor->getFrame()->idle();
    cairo_surface_t* image = editor->getFrame()->getImage();
    cairo_surface_flush(image);
    const unsigned char* data = cairo_image_surface_get_data(image);
    const int stride = cairo_image_surface_get_stride(image);
    long differing = 0, compared = 0;
    for (long y = 0; y < 560; ++y)
        for (long x = 0; x < 704; ++x) {
            if (animated(x, y)) continue;
            ++compared;
            const uint32_t headless =
                reinterpret_cast<const uint32_t*>(data + y * stride)[x] & 0xFFFFFF;
            if ((XGetPixel(shot, x, y) & 0xFFFFFF) != headless) ++differing;
        }
    XDestroyImage(shot);
    editor->close();
    delete reference;
    EXPECT_GT(compared, 150000);  // the whole right-hand panel and the bottom row
    EXPECT_EQ(differing, 0);

    // Drag the wall-absorb knob upwards (frame rectangle 440, 41 to 482, 78).
    const float before = effect->getParameter(effect, 2);
    const std::string w = " --window " + std::to_string(child) + " ";
    xdotool("mousemove" + w + "461 60 mousedown 1");
    idleFor(100);
    xdotool("mousemove" + w + "461 40");
    idleFor(100);
    xdotool("mousemove" + w + "461 20 mouseup 1");
    idleFor(200);
    bool knobAutomated = false;
    for (const auto& a : automated) knobAutomated = knobAutomated || a.first == 2;
    EXPECT_TRUE(knobAutomated);
    EXPECT_GT(effect->getParameter(effect, 2), before);
    dispatch(effEditClose);
    EXPECT_EQ(editorWindow(), 0u);  // the child window went with the editor
}

}  // namespace
