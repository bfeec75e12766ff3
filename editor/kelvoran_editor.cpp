/*
 * Runs the editor window's life: loading the lifetime bitmaps, building the frame and its controls
 * on open, and clearing every view pointer on close. The host's idle drives it: deferred parameter
 * changes are applied first, the meter is advanced, and every 40 ms a paced step asks the engine
 * for a display copy, traces without audio, and marks the animated views dirty. Display copies
 * arrive through the engine's mailbox; a changed serial with fresh taps raises a flag that the
 * impulse screen consumes. A pending export runs from the idle after a short countdown, so the
 * export page can show its waiting box first.
 */
#include "editor/kelvoran_editor.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstdlib>

#include <filesystem>
#include <new>

#include "editor/anim_screen.h"
#include "editor/custom_controls.h"
#include "editor/impulse_screen.h"
#include "editor/meter_screen.h"
#include "engine/display_copy.h"
#include "engine/engine.h"
#include "engine/tags.h"
#include "presets/exporter.h"
#include "presets/factory.h"
#include "resources/bitmaps.h"

namespace kelvoran {

namespace {

// The bitmaps the editor keeps for its whole life, by resource id.
constexpr int kLifetimeBitmapIds[] = {
    kBmpPanel,       kBmpMarkers,           kBmpLevelSurroundRight, kBmpLevelLeft,
    kBmpLevelRight,  kBmpLevelSurroundLeft, kBmpPanWedgeRight,      kBmpPanWedgeLeft,
    kBmpLevelCentre, kBmpPanCentre,         kBmpRoomGrid,           kBmp3DBack,
    kBmpEqBack,      kBmpMeterBack,         kBmpImpulseBack,        kBmpExportPage,
    kBmpOptionsPage, kBmpBandNumbers,       kBmpSpeaker1,           kBmpSpeaker2,
    kBmpSpeaker3,    kBmpSpeaker4,          kBmpSpeaker5,
};

// Process-wide, so that every editor instance shares the view a user chose last.
std::atomic<int32_t> chosenView{modeRoom};

}  // namespace

void KelvoranEditor::rememberView(int32_t mode) {
    if (mode == modeRoom || mode == mode3D || mode == modeEq) chosenView = mode;
}

KelvoranEditor::KelvoranEditor(PluginCore& core, EditorHost& host)
    : engine(core.engine), exporter(core.exporter), pluginCore(core), editorHost(host) {
    emptyDisplay = new (std::nothrow) DisplayCopy();
    page = pageNormal;
    // The ids array and the bitmaps array run in the same order; bitmap() depends on that order to
    // map an id to its slot.
    static_assert(sizeof kLifetimeBitmapIds / sizeof kLifetimeBitmapIds[0] == kLifetimeBitmaps);
    for (int i = 0; i < kLifetimeBitmaps; ++i) {
        bitmaps[i] = new (std::nothrow) CBitmap(kLifetimeBitmapIds[i]);
        // A bitmap that fails to load is dropped, so bitmap() returns null for it and every caller
        // has to check.
        if (bitmaps[i] && !bitmaps[i]->isLoaded()) {
            bitmaps[i]->forget();
            bitmaps[i] = nullptr;
        }
    }
    const CBitmap* panel = bitmap(kBmpPanel);
    // The 704 x 560 size is used only when the panel bitmap is missing.
    rect = CRect(0, 0, panel ? panel->getWidth() : 704, panel ? panel->getHeight() : 560);
    if (engine) engine->view.displayMode = chosenView.load();
    pluginCore.setView(this);
}

KelvoranEditor::~KelvoranEditor() {
    // Unregisters before anything else is torn down, so the core stops calling into a
    // half-destroyed editor.
    pluginCore.setView(nullptr);
    if (frame) close();
    for (CBitmap*& b : bitmaps)
        if (b) b->forget(), b = nullptr;
    delete fileSelector;
    delete emptyDisplay;
}

CBitmap* KelvoranEditor::bitmap(int id) const {
    for (int i = 0; i < kLifetimeBitmaps; ++i)
        if (kLifetimeBitmapIds[i] == id) return bitmaps[i];
    return nullptr;
}

std::string KelvoranEditor::libraryFolder() {
    Dl_info info;
    // Passes the address of one of its own functions to dladdr to find the shared object that
    // contains it. Returns an empty string when the lookup fails or gives no file name.
    if (!dladdr(reinterpret_cast<void*>(&KelvoranEditor::libraryFolder), &info) || !info.dli_fname)
        return "";
    std::error_code error;
    const std::filesystem::path path = std::filesystem::absolute(info.dli_fname, error);
    return error ? std::string() : path.parent_path().lexically_normal().string();
}

std::string KelvoranEditor::dialogFolder() const {
    if (!lastFolder.empty()) return lastFolder;
    const std::string library = libraryFolder();
    if (!library.empty() && access(library.c_str(), W_OK) == 0) return library;
    const char* home = std::getenv("HOME");
    return home && *home ? std::string(home) : library;
}

void KelvoranEditor::rememberFolder(const std::string& chosenFile) {
    const std::filesystem::path folder = std::filesystem::path(chosenFile).parent_path();
    // A bare file name has an empty parent, so in that case the previous folder is kept.
    if (!folder.empty()) lastFolder = folder.string();
}

// ---- open and close ---------------------------------------------------------------

bool KelvoranEditor::open(void* parent) {
    if (!engine) return false;
    if (frame) close();  // a host that opens twice gets one window
    systemWindow = parent;
    windowThread = std::this_thread::get_id();
    // Discards changes held for an earlier window, so they are not replayed into controls that are
    // about to be recreated.
    for (auto& d : deferred) d.store(0);
    knobMode = kLinearMode;
    frame = new (std::nothrow) CFrame(rect, parent, this);
    if (!frame) return false;
    // Only a parented frame is checked for a window; a null parent is meant to stay headless.
    if (parent && !frame->hasWindow()) {  // no X display to show it on
        frame->forget();
        frame = nullptr;
        systemWindow = nullptr;
        return false;
    }
    frame->setBackground(bitmap(kBmpPanel));
    // Created once and left on the engine, so later windows reuse the same mailbox.
    if (!engine->displayMailbox.load())
        engine->displayMailbox.store(new (std::nothrow) DisplayMailbox());
    // Until the idle takes a copy, display() answers with the empty copy.
    currentDisplay = nullptr;

    for (CControl*& c : controls) c = nullptr;
    for (CParamDisplay*& d : displays) d = nullptr;
    createParameterControls();
    createDisplays();
    createPinMenus();
    createScreens();
    createPresetMenus();
    if (!fileSelector) fileSelector = new (std::nothrow) CFileSelector(frame, &editorHost);
    if (fileSelector) fileSelector->setFrame(frame);  // our own dialog when the host has none

    lastIdleTime = guiTicks();
    isOpenFlag = true;
    // Zero makes refreshPins treat the new pin menus as showing no layout yet.
    seenLayout = 0;
    refreshPins();
    // Runs last because it sets the view controls that the create functions have just built.
    restoreDisplayMode();
    return true;
}

void KelvoranEditor::restoreDisplayMode() {
    switch (engine->view.displayMode) {
        // The two toggles are always switched so the one being turned off goes first; modeExport
        // and unknown modes leave the controls unchanged.
        case modeRoom: setParameter(tagEqView, 0), setParameter(tagViewToggle, 0); break;
        case mode3D: setParameter(tagEqView, 0), setParameter(tagViewToggle, 1); break;
        case modeEq: setParameter(tagViewToggle, 0), setParameter(tagEqView, 1); break;
        default: break;
    }
}

void KelvoranEditor::close() {
    closeScreenGesture();  // a host may close the window in the middle of a drag
    isOpenFlag = false;
    if (fileSelector) fileSelector->setFrame(nullptr);
    if (frame) frame->forget();
    frame = nullptr;
    systemWindow = nullptr;
    mainScreen = nullptr;
    impulseScreen = nullptr;
    meterScreen = nullptr;
    nameField = nullptr;
    // After the frame is released these pointers would dangle; clearing them keeps controlFor, the
    // idle and the destructor off old views.
    for (CControl*& c : controls) c = nullptr;
    for (CParamDisplay*& d : displays) d = nullptr;
    for (CMenuButton*& m : presetMenus) m = nullptr;
}

bool KelvoranEditor::onKeyDown(CKeyCode& key) { return frame && frame->onKeyDown(key) == 1; }

bool KelvoranEditor::onKeyUp(CKeyCode& key) { return frame && frame->onKeyUp(key) == 1; }

// ---- idle -------------------------------------------------------------------------

void KelvoranEditor::idle() {
    if (!isOpenFlag || !frame) return;
    // Refreshed on every idle, because the thread that runs the idle is the window's thread from
    // the editor's point of view.
    windowThread = std::this_thread::get_id();
    applyDeferred();
    knobMode = (engine->bankHeader.preferenceFlags & 1) ? kRelativCircularMode : kLinearMode;
    refreshPins();
    if (meterScreen && meterScreen->advance()) meterScreen->setDirty();
    const uint32_t now = guiTicks();
    // Signed difference: a negative value (the tick count wrapped or went back) runs the step at
    // once. Example: last step at 1000 ms, an idle at 1030 does nothing, and one at 1045 steps.
    const int32_t elapsed = int32_t(now - lastIdleTime);
    if (elapsed < 0 || elapsed >= int32_t(kIdlePeriodMs)) pacedStep();
    // Modal loops (menus, the file dialog) idle the editor from inside the frame's idle.
    if (!inFrameIdle && frame) {
        // The flag stops the frame's idle from entering itself again when a modal loop calls back
        // into this idle.
        inFrameIdle = true;
        frame->idle();
        inFrameIdle = false;
    }
    // Checked again because the frame's idle may have closed the window.
    if (isOpenFlag) runExportCountdown();
}

void KelvoranEditor::pacedStep() {
    lastIdleTime = guiTicks();
    // Release store: the engine side sees the request only after everything written before it.
    if (DisplayMailbox* m = engine->displayMailbox.load())
        m->wanted.store(1, std::memory_order_release);
    // No audio since the last step: trace here, as the block entry would.
    engine->idleTrace();
    takeDisplayCopy();
    // A program chosen or renamed by the host shows in the name field too.
    if (nameField && !nameField->isEditing() && nameField->getText() != currentProgramName())
        showProgramName();
    if (page == pageNormal && mainScreen && mainScreen->animates()) mainScreen->setDirty();
    if (auto* jog = static_cast<CAnimJog*>(controls[tagJog])) {
        jog->springBack();
        // Passes the jog's sprung-back value on as a parameter change, so everything that follows
        // the jog tag updates too.
        setParameter(tagJog, jog->getValue());
    }
    if (impulseScreen && impulseScreen->hasWork()) impulseScreen->setDirty();
}

void KelvoranEditor::takeDisplayCopy() {
    DisplayMailbox* m = engine->displayMailbox.load();
    if (!m) return;
    const DisplayCopy& copy = m->take();
    if (copy.serial == 0) return;  // nothing published yet
    // Only a new serial with the fresh mark raises the flag, so taking the same copy twice does
    // not restart the impulse graphs. The flag stays raised until takeFreshTaps.
    if (copy.serial != displaySerial && copy.fresh) freshTaps = true;
    displaySerial = copy.serial;
    currentDisplay = &copy;
}

const DisplayCopy& KelvoranEditor::display() const {
    return currentDisplay ? *currentDisplay : *emptyDisplay;
}

bool KelvoranEditor::takeFreshTaps() {
    const bool fresh = freshTaps;
    freshTaps = false;
    return fresh;
}

const Room& KelvoranEditor::workingRoom() { return engine->viewRoomMailbox.take(); }

// The countdown gives the export page three idle calls to show its waiting box before
// the export holds the window.
void KelvoranEditor::runExportCountdown() {
    // The export page starts the count by making it nonzero. From 1, idles raise it to 2 and then
    // 3 and return; the third idle reaches 4, resets it and exports.
    if (engine->view.exportCountdown == 0) return;
    engine->view.exportCountdown = engine->view.exportCountdown + 1;
    if (engine->view.exportCountdown < 4) return;
    engine->view.exportCountdown = 0;
    if (exporter && mainScreen) {
        const ExportPage& p = mainScreen->exportPage;
        exporter->exportImpulse(p.formatChoice(), p.exportRate, p.filesChoice(),
                                p.normaliseChoice(), exportRequest.returnPath);
    }
    // Resets the export command once the export has returned, or at once when there is no exporter
    // or main screen.
    setParameter(tagExport, 0);
}

}  // namespace kelvoran
