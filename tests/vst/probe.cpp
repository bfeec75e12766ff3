/*
 * Implements the probe editor's logging overrides and the recording host's C callback. Each editor
 * override appends a Call to the shared log and reports answer != 0, and open and close also
 * forward to the AEffEditor base. The static callback reaches the one live RecordingHost through a
 * file-scope pointer that the constructor sets and the destructor clears.
 */
#include "probe.h"

bool ProbeEditor::getRect(ERect** r) {
    // The caller's out-parameter is logged first and then pointed at the editor's own rect, so the
    // caller sees later changes to it.
    log.push_back({"getRect", 0, 0, r});
    *r = &rect;
    return answer != 0;
}
bool ProbeEditor::open(void* ptr) {
    log.push_back({"editorOpen", 0, 0, ptr});
    AEffEditor::open(ptr);
    return answer != 0;
}
void ProbeEditor::close() {
    log.push_back({"editorClose"});
    AEffEditor::close();
}
void ProbeEditor::idle() { log.push_back({"editorIdle"}); }
bool ProbeEditor::onKeyDown(VstKeyCode& key) {
    // The modifier has no integer slot left, so it goes into the float field.
    log.push_back({"onKeyDown", key.character, key.virt, nullptr, (float)key.modifier});
    return answer != 0;
}
bool ProbeEditor::onKeyUp(VstKeyCode& key) {
    log.push_back({"onKeyUp", key.character, key.virt, nullptr, (float)key.modifier});
    return answer != 0;
}
bool ProbeEditor::setKnobMode(VstInt32 mode) {
    log.push_back({"setKnobMode", mode});
    return answer != 0;
}

namespace {
// The most recently constructed host replaces any earlier one, and destroying either host clears
// the pointer.
RecordingHost* currentHost = nullptr;
}

RecordingHost::RecordingHost() { currentHost = this; }
RecordingHost::~RecordingHost() { currentHost = nullptr; }

VstIntPtr VSTCALLBACK RecordingHost::callback(AEffect* effect, VstInt32 opcode, VstInt32 index,
                                              VstIntPtr value, void* ptr, float opt) {
    // With no live recorder, every request is answered 0.
    if (!currentHost) return 0;
    // Snapshots how many effect calls are logged when the request arrives, so a test can order
    // host requests against effect operations; it is 0 when nothing is watched.
    size_t before = currentHost->watched ? currentHost->watched->size() : 0;
    currentHost->requests.push_back({effect, opcode, index, value, ptr, opt, before});
    return currentHost->answer;
}
