/*
 * Adapts the VST 2 editor base to the shared KelvoranEditor. The host's open, close, idle and key
 * calls are forwarded to the editor, and the editor's gestures and commands go back through the
 * effect as begin, automated set and end calls.
 */
#include "shell/vst_editor.h"

#include "vst/audioeffectx.h"

namespace kelvoran {

VstEditor::VstEditor(AudioEffectX* effect, PluginCore& core)
    : AEffGUIEditor(effect), effectX(effect), editor(core, *this) {
    const CRect& r = editor.getRect();
    // ERect takes top, left, bottom, right in that order, each narrowed to short from the editor's
    // rectangle.
    rect = ERect{short(r.top), short(r.left), short(r.bottom), short(r.right)};
}

bool VstEditor::open(void* parent) {
    // The base class is opened only after the editor opened; a failed open reports false and
    // leaves the base untouched.
    if (!editor.open(parent)) return false;
    AEffGUIEditor::open(parent);
    return true;
}

void VstEditor::close() {
    editor.close();
    AEffGUIEditor::close();
}

void VstEditor::idle() { editor.idle(); }

bool VstEditor::onKeyDown(VstKeyCode& keyCode) {
    CKeyCode key = keyCodeOf(keyCode);
    return editor.onKeyDown(key);
}

bool VstEditor::onKeyUp(VstKeyCode& keyCode) {
    CKeyCode key = keyCodeOf(keyCode);
    return editor.onKeyUp(key);
}

void VstEditor::beginEdit(int index) { effectX->beginEdit(index); }

void VstEditor::performEdit(int index, float value) {
    effectX->setParameterAutomated(index, value);
}

void VstEditor::endEdit(int index) { effectX->endEdit(index); }

// Commands use setParameter, not setParameterAutomated, so the host is not told of them as
// automation.
void VstEditor::sendCommand(int index, float value) { effectX->setParameter(index, value); }

int VstEditor::hostSelectFile(FileSelectRequest& request) {
    return hostFileDialog(effectX, request);
}

}  // namespace kelvoran
