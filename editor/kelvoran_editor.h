// The editor object: it lives as long as the plug-in, shows the core's state, holds its
// lifetime bitmaps, and carries the window while one is open. It knows nothing of plug-in
// formats: values come from the core, changes go out through the editor host.
#pragma once
#include <atomic>
#include <cstdint>
#include <string>
#include <thread>

#include "core/plugin_core.h"
#include "editor/editor_host.h"
#include "engine/tags.h"
#include "gui/fileselector.h"
#include "gui/frame.h"

class CParamDisplay;
class CTextEdit;
class CMenuButton;

namespace kelvoran {

struct ReverbEngine;
struct DisplayCopy;
struct Room;
class Exporter;
class KLAnimScreen;
class KLImpulseScreen;
class KLMeterScreen;

enum EditorPage : int32_t { pageNormal, pageHelp, pageOptions };

// Display modes of the main display; the engine keeps the number.
enum DisplayMode : int32_t { modeRoom = 0, mode3D = 1, modeEq = 2, modeExport = 3 };

constexpr int kNumPresetMenus = 9;
// Listener and source positions travel through invisible controls; pan after the meter.
// The screens move them, and the host hears them as automation.
constexpr int kPositionFakes[] = {kListenerX, kListenerY, kSource1X,
                                  kSource1Y,  kSource2X,  kSource2Y};
constexpr int kPanFakes[] = {kPanX, kPanY};
// The idle's paced step: redraws, tracing without audio, jog spring-back.
constexpr uint32_t kIdlePeriodMs = 40;

class KelvoranEditor : public VSTGUIEditorInterface, public CControlListener, public ParameterView {
public:
    // Registers itself as the core's view for as long as it lives.
    KelvoranEditor(PluginCore& core, EditorHost& host);
    ~KelvoranEditor() override;

    // The window's size: the panel bitmap's.
    const CRect& getRect() const { return rect; }
    // parent: the host's X11 window; null opens a headless frame (tests, screenshots).
    bool open(void* parent);
    void close();
    // The host's timer: paced redraws, tracing without audio, the window's events.
    void idle();
    void doIdleStuff() override { idle(); }
    // Keys a host passes on from its own window; true when the editor used one.
    bool onKeyDown(CKeyCode& key);
    bool onKeyUp(CKeyCode& key);
    // Editor side of a parameter change: controls, displays and views follow. A change
    // that arrives on another thread than the window's (automation on the audio thread,
    // a host's worker) is kept and shown by the next idle, so controls are touched by
    // one thread only.
    void setParameter(int index, float value) override;
    void valueChanged(CControl* control) override;
    // Only host parameters reach the host as gestures; commands do not. A gesture on a
    // screen that moves positions (main display, meter) brackets each position parameter
    // it moves.
    void beginEdit(long index) override;
    void endEdit(long index) override;

    // A lifetime bitmap by resource id; null for an id the editor does not keep.
    CBitmap* bitmap(int id) const;
    // The latest copy of the tracer's results the idle picked up.
    const DisplayCopy& display() const;
    // True once after the tracer finished rays the impulse screen has not shown yet.
    bool takeFreshTaps();
    bool freshTapsWaiting() const { return freshTaps; }
    // The working room as last published by whoever edited it.
    const Room& workingRoom();
    PluginCore& core() const { return pluginCore; }
    EditorHost& host() const { return editorHost; }
    // A value as the core answers it.
    float parameter(int index) const { return pluginCore.getParameter(index); }
    bool isWindowOpen() const { return isOpenFlag; }
    // The control of a tag while the window is open.
    CControl* controlFor(long tag) const {
        return tag >= 0 && tag < kNumTags ? controls[tag] : nullptr;
    }
    CMenuButton* presetMenu(int index) const { return presetMenus[index]; }
    CTextEdit* programNameField() const { return nameField; }

    ReverbEngine* engine = nullptr;  // the core's
    Exporter* exporter = nullptr;    // the core's
    EditorPage page = pageNormal;
    uint32_t lastIdleTime = 0;

    // The window's views (valid between open and close).
    KLAnimScreen* mainScreen = nullptr;
    KLImpulseScreen* impulseScreen = nullptr;
    KLMeterScreen* meterScreen = nullptr;

    // The file dialog for presets and the export page; the export page leaves the
    // chosen file here for the idle's countdown.
    CFileSelector* fileSelector = nullptr;
    FileSelectRequest exportRequest;

    // The view (room editor, 3-D or EQ) a user last chose in any editor of this process: a
    // new instance opens on it, since hosts such as Audacity make a new instance for
    // every effect dialog.
    static void rememberView(int32_t mode);

    // The folder the plug-in library was loaded from.
    static std::string libraryFolder();
    // Where a file dialog starts: the folder of the file last chosen, else the library's
    // folder when the user may write there (an installation for all users is not), else
    // the user's home.
    std::string dialogFolder() const;
    void rememberFolder(const std::string& chosenFile);

private:
    // open, in its order
    void createParameterControls();
    void createDisplays();
    void createPinMenus();
    void createScreens();
    void createPresetMenus();
    void restoreDisplayMode();

    // parameter sync
    void applyParameter(int index, float value);
    void applyDeferred();
    void reflect(long tag);
    void showQuantity(int param);
    void setControl(long tag, float value);
    void setDisplayMode(int32_t mode);
    void applyPage();
    void setTool(long tag);
    void announcePositions();
    void announcePan();
    void announcePosition(int tag, float metres);
    void runPresetMenu(float value);
    void renameProgram();
    void showProgramName();
    std::string currentProgramName() const;

    // presets and pins
    void rebuildPresetMenus();
    void refreshPins();
    bool choosePresetFile(bool save, std::string& path);
    void loadPreset();
    void savePreset();
    void resetCurrentProgram();

    // idle
    void pacedStep();
    void takeDisplayCopy();
    void runExportCountdown();

    static constexpr int kLifetimeBitmaps = 23;
    CBitmap* bitmaps[kLifetimeBitmaps] = {};
    PluginCore& pluginCore;
    EditorHost& editorHost;
    CRect rect;
    void* systemWindow = nullptr;
    bool inFrameIdle = false;
    uint32_t seenLayout = 0;  // the core's layout serial the pin menus show

    CControl* controls[kNumTags] = {};
    CParamDisplay* displays[kNumTags] = {};
    CMenuButton* presetMenus[kNumPresetMenus] = {};
    CTextEdit* nameField = nullptr;

    void closeScreenGesture();
    bool screenGesture = false;
    bool positionBegun[kNumTags] = {};
    std::string lastFolder;
    DisplayCopy* emptyDisplay = nullptr;
    const DisplayCopy* currentDisplay = nullptr;
    uint32_t displaySerial = 0;
    bool freshTaps = false;
    std::atomic<bool> isOpenFlag{false};
    std::atomic<std::thread::id> windowThread{};
    std::atomic<uint8_t> deferred[kNumTags] = {};
    std::atomic<float> deferredValue[kNumTags] = {};
};

}  // namespace kelvoran
