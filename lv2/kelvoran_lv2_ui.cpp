// The LV2 UI binary: the editor in an X11 child window of the host's (ui:parent), idled by
// the host (ui:idleInterface). It reaches the plug-in's core through instance-access and
// tells the host of the user's edits as port writes, bracketed by ui:touch gestures.
#include <lv2/core/lv2.h>
#include <lv2/instance-access/instance-access.h>
#include <lv2/ui/ui.h>

#include <cstring>
#include <memory>
#include <new>

#include "editor/editor_host.h"
#include "editor/kelvoran_editor.h"
#include "lv2/lv2_plugin.h"

namespace kelvoran::lv2 {
namespace {

bool isPort(int index) { return index >= 0 && index < kNumControlPorts; }

class Ui : public EditorHost {
public:
    Ui(PluginCore& core, LV2UI_Write_Function write, LV2UI_Controller controller,
       const LV2UI_Touch* touch)
        : core(core), write(write), controller(controller), touch(touch), editor(core, *this) {}

    KelvoranEditor& view() { return editor; }

    void beginEdit(int index) override {
        if (touch && isPort(index)) touch->touch(touch->handle, uint32_t(index), true);
    }
    // The core takes the value at once, for hosts that do not run the plug-in while its
    // dialog is open (Audacity); run then finds the port at the core's value already.
    void performEdit(int index, float value) override {
        core.setParameter(index, value);
        writePort(index, value);
    }
    void endEdit(int index) override {
        if (touch && isPort(index)) touch->touch(touch->handle, uint32_t(index), false);
    }
    // Switches and pins are ports; the editor's own commands go to the core.
    void sendCommand(int index, float value) override {
        core.setParameter(index, value);
        writePort(index, value);
    }
    // Every port follows a program the editor loaded, so that the host shows what plays.
    void programChanged() override { writeEveryPort(); }
    int hostSelectFile(FileSelectRequest&) override { return -1; }  // our own dialog
    void hostChanged(int index, float value) {
        if (value != core.getParameter(index)) core.setParameter(index, value);
    }

private:
    void writePort(int index, float value) {
        if (isPort(index)) write(controller, uint32_t(index), sizeof value, 0, &value);
    }
    void writeEveryPort() {
        for (int i = 0; i < kNumControlPorts; ++i) writePort(i, core.getParameter(i));
    }

    PluginCore& core;
    LV2UI_Write_Function write;
    LV2UI_Controller controller;
    const LV2UI_Touch* touch;
    KelvoranEditor editor;
};

LV2UI_Handle instantiate(const LV2UI_Descriptor*, const char*, const char*,
                         LV2UI_Write_Function write, LV2UI_Controller controller,
                         LV2UI_Widget* widget, const LV2_Feature* const* features) {
    void* parent = nullptr;
    Plugin* plugin = nullptr;
    const LV2UI_Touch* touch = nullptr;
    const LV2UI_Resize* resize = nullptr;
    for (int i = 0; features && features[i]; ++i) {
        const char* uri = features[i]->URI;
        if (std::strcmp(uri, LV2_UI__parent) == 0) parent = features[i]->data;
        if (std::strcmp(uri, LV2_INSTANCE_ACCESS_URI) == 0)
            plugin = static_cast<Plugin*>(features[i]->data);
        if (std::strcmp(uri, LV2_UI__touch) == 0)
            touch = static_cast<const LV2UI_Touch*>(features[i]->data);
        if (std::strcmp(uri, LV2_UI__resize) == 0)
            resize = static_cast<const LV2UI_Resize*>(features[i]->data);
    }
    if (!parent || !plugin || !plugin->core.engine) return nullptr;  // both required
    auto* ui = new (std::nothrow) Ui(plugin->core, write, controller, touch);
    if (!ui) return nullptr;
    if (!ui->view().open(parent) || !ui->view().getFrame()) {
        delete ui;
        return nullptr;
    }
    *widget = reinterpret_cast<LV2UI_Widget>(ui->view().getFrame()->getNativeWindow());
    const CRect& size = ui->view().getRect();
    if (resize) resize->ui_resize(resize->handle, int(size.width()), int(size.height()));
    return ui;
}

void cleanup(LV2UI_Handle handle) {
    auto* ui = static_cast<Ui*>(handle);
    ui->view().close();
    delete ui;
}

// A port the host changed reaches the core here too, for hosts that do not run the
// plug-in meanwhile; the core then tells the editor, as for every value it applies.
void portEvent(LV2UI_Handle handle, uint32_t port, uint32_t size, uint32_t format,
               const void* buffer) {
    auto* ui = static_cast<Ui*>(handle);
    if (format != 0 || size != sizeof(float) || !isPort(int(port)) || !buffer) return;
    ui->hostChanged(int(port), *static_cast<const float*>(buffer));
}

int idle(LV2UI_Handle handle) {
    auto* ui = static_cast<Ui*>(handle);
    ui->view().idle();
    CFrame* frame = ui->view().getFrame();
    return frame && frame->windowAlive() ? 0 : 1;
}

const void* extensionData(const char* uri) {
    static const LV2UI_Idle_Interface idleInterface = {idle};
    if (std::strcmp(uri, LV2_UI__idleInterface) == 0) return &idleInterface;
    return nullptr;
}

const LV2UI_Descriptor kDescriptor = {kUiUri, instantiate, cleanup, portEvent, extensionData};

}  // namespace
}  // namespace kelvoran::lv2

extern "C" __attribute__((visibility("default"))) const LV2UI_Descriptor* lv2ui_descriptor(
    uint32_t index) {
    return index == 0 ? &kelvoran::lv2::kDescriptor : nullptr;
}
