/*
 * Provides the host side and the event helpers of the editor fixture. One process-wide HostLog is
 * filled by hostCallback as the effect calls its host: automation values, begin/end gestures and
 * every file-selector request, with the selector's answer taken from the log's chosenPath. SetUp
 * clears that log and the editor's remembered view before building a fresh EffectVST on the
 * callback, and TearDown deletes it. The remaining helpers reach the editor's frame, so they may
 * only be called once open has created it: they pace idle calls, render, read pixels from the
 * frame's image, find controls by tag, and feed mouse and key events in as the toolkit would.
 */
#include "editor_fixture.h"

#include <chrono>
#include <cstring>
#include <thread>

#include "vst/aeffect.h"

namespace kelvoran::testing {

HostLog& hostLog() {
    // A single function-local log is shared by every effect in the process, including both
    // instances of the two-editor test, so each test must reset it first.
    static HostLog log;
    return log;
}

VstIntPtr VSTCALLBACK hostCallback(AEffect*, VstInt32 opcode, VstInt32 index, VstIntPtr, void* ptr,
                                   float opt) {
    HostLog& log = hostLog();
    switch (opcode) {
        case audioMasterVersion: return 2400;
        // Records the parameter index with its new value; tests read the last entry to check the
        // value the host received.
        case audioMasterAutomate: log.automated.push_back({index, opt}); return 1;
        case audioMasterBeginEdit:
            log.gestures.push_back("begin " + std::to_string(index));
            return 1;
        case audioMasterEndEdit: log.gestures.push_back("end " + std::to_string(index)); return 1;
        case audioMasterCanDo:
            // Only "openFileSelector" is claimed, and only while the test sets fileDialog; every
            // other capability query gets 0.
            return ptr && std::strcmp(static_cast<const char*>(ptr), "openFileSelector") == 0 &&
                   log.fileDialog;
        case audioMasterOpenFileSelector: {
            auto* select = static_cast<VstFileSelect*>(ptr);
            log.dialogTitles.push_back(select->title);
            log.dialogFolders.push_back(select->initialPath ? select->initialPath : "");
            // Cleared on each request, so fileTypes always describes the most recent dialog.
            log.fileTypes.clear();
            for (VstInt32 i = 0; i < select->nbFileTypes; ++i)
                log.fileTypes.push_back(select->fileTypes[i].unixType);
            // An empty chosenPath returns 1 while leaving nbReturnPath as it was, which stands for
            // a cancelled dialog.
            if (log.chosenPath.empty()) return 1;
            // At most sizeReturnPath - 1 bytes are copied, so a longer path is cut short.
            std::strncpy(select->returnPath, log.chosenPath.c_str(),
                         size_t(select->sizeReturnPath) - 1);
            select->nbReturnPath = 1;
            return 1;
        }
        case audioMasterCloseFileSelector: return 1;
        default: return 0;
    }
}

void EditorTest::SetUp() {
    hostLog() = HostLog{};
    // The remembered mode is set through the class rather than an instance, so without this reset
    // one test's view would carry into the next editor.
    KelvoranEditor::rememberView(modeRoom);  // each test starts as a new process would
    effect = new EffectVST(hostCallback);
    ASSERT_NE(effect->engine, nullptr);
}

void EditorTest::TearDown() {
    delete effect;  // closes a window still open
    effect = nullptr;
}

void EditorTest::pacedIdle() {
    const uint32_t before = editor().lastIdleTime;
    // The loop stops as soon as lastIdleTime changes, meaning a paced step has run; after 200
    // tries of 5 ms, about one second, it gives up silently.
    for (int i = 0; i < 200 && editor().lastIdleTime == before; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        idle();
    }
}

void EditorTest::render() {
    frame()->redraw();
    frame()->idle();
}

uint32_t EditorTest::pixel(long x, long y) {
    cairo_surface_t* image = frame()->getImage();
    // The flush makes pending cairo drawing reach the image memory before it is read directly.
    cairo_surface_flush(image);
    const unsigned char* data = cairo_image_surface_get_data(image);
    const int stride = cairo_image_surface_get_stride(image);
    // Rows lie stride bytes apart and each pixel is one 32-bit word; the mask drops the top byte,
    // leaving 0xRRGGBB.
    return reinterpret_cast<const uint32_t*>(data + y * stride)[x] & 0xFFFFFF;
}

CControl* EditorTest::control(long tag, int nth) {
    // Views that are not controls are skipped, and nth counts earlier matches of the same tag:
    // with nth = 1, the first match is passed over and the second returned.
    for (long i = 0; i < frame()->getNbViews(); ++i)
        if (auto* c = dynamic_cast<CControl*>(frame()->getView(i)))
            if (c->getTag() == tag && nth-- == 0) return c;
    return nullptr;
}

void EditorTest::press(long x, long y, long buttons) {
    CPoint p(x, y);
    frame()->onMouseDown(p, buttons);
}

void EditorTest::move(long x, long y, long buttons) {
    CPoint p(x, y);
    frame()->onMouseMoved(p, buttons);
}

void EditorTest::release(long x, long y, long buttons) {
    CPoint p(x, y);
    frame()->onMouseUp(p, buttons);
}

void EditorTest::key(int character, unsigned char virt) {
    CKeyCode k;
    k.character = character;
    k.virt = virt;
    frame()->onKeyDown(k);
}

void EditorTest::typeText(const std::string& text) {
    // Each character is sent as its own key press with no virtual key.
    for (char c : text) key(c);
}

}  // namespace kelvoran::testing
