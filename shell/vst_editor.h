// The editor behind the VST 2 editor opcodes: the host's window, timer and keys go to
// the editor; the editor's gestures, commands and file dialogs go to the host as VST 2
// has them (automation, setParameter, the file-selector request).
#pragma once
#include "core/plugin_core.h"
#include "editor/editor_host.h"
#include "editor/kelvoran_editor.h"
#include "gui/aeffguieditor.h"

namespace kelvoran {

class VstEditor : public AEffGUIEditor, public EditorHost {
public:
    // Registers itself as the effect's editor.
    VstEditor(AudioEffectX* effect, PluginCore& core);

    KelvoranEditor& view() { return editor; }

    bool open(void* parent) override;
    void close() override;
    void idle() override;
    bool onKeyDown(VstKeyCode& keyCode) override;
    bool onKeyUp(VstKeyCode& keyCode) override;

    // EditorHost
    void beginEdit(int index) override;
    void performEdit(int index, float value) override;
    void endEdit(int index) override;
    void sendCommand(int index, float value) override;
    int hostSelectFile(FileSelectRequest& request) override;

private:
    AudioEffectX* effectX;
    KelvoranEditor editor;
};

}  // namespace kelvoran
