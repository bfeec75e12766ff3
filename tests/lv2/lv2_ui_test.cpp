// The LV2 UI as an LV2 host shows it: lilv runs the plug-in, the UI binary from the bundle
// opens inside a parent X11 window of the host's (ui:parent) with instance-access, the
// host idles it, and a real pointer drag (xdotool) on a knob comes back as port writes
// between touch gestures.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <lilv/lilv.h>
#include <lv2/instance-access/instance-access.h>
#include <lv2/ui/ui.h>
#include <lv2/urid/urid.h>

#include <chrono>
#include <cstdlib>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "lv2/lv2_ports.h"

#include <X11/Xlib.h>
#undef None
#undef Bool

namespace {

// Global because the UI callbacks receive no useful controller here. It is cleared before
// instantiation and before the second gesture.
std::vector<std::string> heard;  // what the UI told the host, in order

// Only format 0 writes of one float are recorded, as "write <port> <value>" with std::to_string's
// six decimals. Other formats are ignored.
void writePort(LV2UI_Controller, uint32_t port, uint32_t size, uint32_t format, const void* data) {
    if (format == 0 && size == sizeof(float))
        heard.push_back("write " + std::to_string(port) + " " +
                        std::to_string(*static_cast<const float*>(data)));
}

void touch(LV2UI_Feature_Handle, uint32_t port, bool grabbed) {
    heard.push_back(std::string(grabbed ? "grab " : "release ") + std::to_string(port));
}

// The last size the UI asked for through ui:resize.
int resizedWidth = 0, resizedHeight = 0;
int resizeUi(LV2UI_Feature_Handle, int width, int height) {
    resizedWidth = width, resizedHeight = height;
    return 0;
}

LV2_URID mapUri(LV2_URID_Map_Handle h, const char* uri) {
    auto* ids = static_cast<std::map<std::string, LV2_URID>*>(h);
    auto it = ids->find(uri);
    // In C++17 the right side of the assignment is evaluated before operator[] inserts, so the
    // first URI gets 1 and ids never use 0.
    return it != ids->end() ? it->second : ((*ids)[uri] = LV2_URID(ids->size() + 1));
}

TEST(Lv2Ui, OpensInTheHostWindowAndAKnobDragWritesThePortBetweenTouches) {
    Display* display = XOpenDisplay(nullptr);
    if (!display) GTEST_SKIP() << "no X display (run under xvfb-run)";
    if (std::system("command -v xdotool >/dev/null 2>&1") != 0) GTEST_SKIP() << "xdotool missing";
    const int screen = DefaultScreen(display);
    XSetWindowAttributes attributes;
    // override_redirect keeps a window manager from moving or decorating the parent, so it stays
    // at 704 by 560, the size the checks below expect.
    attributes.override_redirect = True;
    const Window parent =
        XCreateWindow(display, RootWindow(display, screen), 0, 0, 704, 560, 0, CopyFromParent,
                      InputOutput, CopyFromParent, CWOverrideRedirect, &attributes);
    XMapWindow(display, parent);
    // The parent has to exist on the server before the UI opens inside it.
    XSync(display, False);

    setenv("LV2_PATH", KELVORAN_LV2_PARENT, 1);
    LilvWorld* world = lilv_world_new();
    lilv_world_load_all(world);
    LilvNode* uri = lilv_new_uri(world, kelvoran::lv2::kStereoUri);
    const LilvPlugin* plugin = lilv_plugins_get_by_uri(lilv_world_get_all_plugins(world), uri);
    ASSERT_NE(plugin, nullptr);
    std::map<std::string, LV2_URID> ids;
    LV2_URID_Map map{&ids, mapUri};
    LV2_Feature mapFeature{LV2_URID__map, &map};
    const LV2_Feature* dspFeatures[] = {&mapFeature, nullptr};
    // The DSP instance needs only the map. It is never activated or run here, and the UI reaches
    // it through instance-access.
    LilvInstance* instance = lilv_plugin_instantiate(plugin, 48000, dspFeatures);
    ASSERT_NE(instance, nullptr);

    // The UI the plug-in names, from the binary the bundle names.
    LilvUIs* uis = lilv_plugin_get_uis(plugin);
    ASSERT_EQ(lilv_uis_size(uis), 1u);
    const LilvUI* ui = lilv_uis_get(uis, lilv_uis_begin(uis));
    LilvNode* x11 = lilv_new_uri(world, LV2_UI__X11UI);
    EXPECT_TRUE(lilv_ui_is_a(ui, x11));
    // The parsed path is allocated by lilv and freed with lilv_free at the end.
    char* binary = lilv_file_uri_parse(lilv_node_as_uri(lilv_ui_get_binary_uri(ui)), nullptr);
    void* library = dlopen(binary, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    auto descriptorOf =
        reinterpret_cast<const LV2UI_Descriptor* (*)(uint32_t)>(dlsym(library, "lv2ui_descriptor"));
    ASSERT_NE(descriptorOf, nullptr);
    const LV2UI_Descriptor* descriptor = descriptorOf(0);
    ASSERT_NE(descriptor, nullptr);

    LV2UI_Touch touchData{nullptr, touch};
    // ui:parent carries the X window id cast to a pointer.
    LV2_Feature parentFeature{LV2_UI__parent, reinterpret_cast<void*>(parent)};
    LV2_Feature instanceFeature{LV2_INSTANCE_ACCESS_URI, lilv_instance_get_handle(instance)};
    LV2_Feature touchFeature{LV2_UI__touch, &touchData};
    LV2UI_Resize resizeData{nullptr, resizeUi};
    LV2_Feature resizeFeature{LV2_UI__resize, &resizeData};
    const LV2_Feature* uiFeatures[] = {&parentFeature, &instanceFeature, &touchFeature,
                                       &resizeFeature, &mapFeature,      nullptr};
    LV2UI_Widget widget = nullptr;
    heard.clear();
    // The controller is null because writePort does not use it.
    LV2UI_Handle handle = descriptor->instantiate(descriptor, kelvoran::lv2::kStereoUri, "",
                                                  writePort, nullptr, &widget, uiFeatures);
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(resizedWidth, 704);  // the host sizes its place for the editor
    EXPECT_EQ(resizedHeight, 560);
    const auto* idle =
        static_cast<const LV2UI_Idle_Interface*>(descriptor->extension_data(LV2_UI__idleInterface));
    ASSERT_NE(idle, nullptr);
    // Calls idle every 10 ms for about ms milliseconds. A nonzero return would mean the UI closed
    // itself.
    auto idleFor = [&](int ms) {
        for (int t = 0; t < ms; t += 10) {
            EXPECT_EQ(idle->idle(handle), 0);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    };
    idleFor(300);

    // The widget is the editor's window, mapped inside the host's.
    Window root, up, *children = nullptr;
    unsigned int count = 0;
    XQueryTree(display, parent, &root, &up, &children, &count);
    ASSERT_EQ(count, 1u);
    EXPECT_EQ(children[0], reinterpret_cast<Window>(widget));
    XWindowAttributes a;
    XGetWindowAttributes(display, children[0], &a);
    EXPECT_EQ(a.map_state, IsViewable);
    EXPECT_EQ(a.width, 704);
    XFree(children);
    // The message, and so heard.front(), is evaluated only on failure, when heard is not empty.
    EXPECT_TRUE(heard.empty()) << "opening told the host " << heard.front();

    // Drag the wall-absorb knob (port 2) upwards.
    const std::string w = " --window " + std::to_string(reinterpret_cast<Window>(widget)) + " ";
    // Press at y 60, move to 40, then release at 20, with idling in between so the UI handles each
    // step of the drag.
    ASSERT_EQ(std::system(("xdotool mousemove" + w + "461 60 mousedown 1").c_str()), 0);
    idleFor(80);
    ASSERT_EQ(std::system(("xdotool mousemove" + w + "461 40").c_str()), 0);
    idleFor(80);
    ASSERT_EQ(std::system(("xdotool mousemove" + w + "461 20 mouseup 1").c_str()), 0);
    idleFor(150);
    ASSERT_GE(heard.size(), 3u);
    EXPECT_EQ(heard.front(), "grab 2");
    EXPECT_EQ(heard.back(), "release 2");
    int writes = 0;
    // rfind at position 0 tests for the prefix "write 2 ".
    for (const std::string& h : heard) writes += h.rfind("write 2 ", 0) == 0;
    EXPECT_GE(writes, 1);

    // The next-program arrow loads program 1 in the core; every port follows it.
    heard.clear();
    ASSERT_EQ(std::system(("xdotool mousemove" + w + "310 544 mousedown 1").c_str()), 0);
    idleFor(60);
    // Released where the pointer already is, over the arrow.
    ASSERT_EQ(std::system("xdotool mouseup 1"), 0);
    idleFor(150);
    int ports[kelvoran::lv2::kNumControlPorts] = {};
    for (const std::string& h : heard)
        if (h.rfind("write ", 0) == 0) ++ports[std::atoi(h.c_str() + 6)];
    for (int p = 0; p < kelvoran::lv2::kNumControlPorts; ++p)
        EXPECT_GE(ports[p], 1) << "port " << p;

    descriptor->cleanup(handle);
    // The server has to finish the UI's cleanup before the parent's children are queried again.
    XSync(display, False);
    XQueryTree(display, parent, &root, &up, &children, &count);
    EXPECT_EQ(count, 0u) << "the editor's window went with the UI";
    if (children) XFree(children);
    lilv_free(binary);
    lilv_node_free(x11);
    lilv_uis_free(uis);
    // Freed without deactivate, since the instance was never activated.
    lilv_instance_free(instance);
    lilv_node_free(uri);
    lilv_world_free(world);
    XDestroyWindow(display, parent);
    XCloseDisplay(display);
}

}  // namespace
