// The editor object: it lives as long as the effect, builds the engine the effect
// plays through, holds its lifetime bitmaps, and carries the window while one is open.
#pragma once
#include <cstdint>
#include <string>

#include "gui/aeffguieditor.h"
#include "gui/fileselector.h"

class CAnimKnob;
class CParamDisplay;
class COnOffButton;
class CKickButton;
class CHorizontalSlider;
class CTextEdit;
class COptionMenu;
class CInstSelect;
class CAnimJog;
class CAnimRotary;
class CMenuButton;
class KLFakeControl;

namespace kelvoran {

struct ReverbEngine;
struct DisplayCopy;
class Exporter;
class KLAnimScreen;
class KLImpulseScreen;
class KLMeterScreen;

enum EditorPage : int32_t { pageNormal, pageHelp, pageOptions };

// Display modes of the main display; the engine keeps the number.
enum DisplayMode : int32_t { modeRoom = 0, mode3D = 1, modeEq = 2, modeExport = 3 };

class KelvoranEditor : public AEffGUIEditor, public CControlListener {
public:
    // Registers itself as the effect's editor and builds the engine (left null when it
    // cannot be allocated); the effect takes it from `engine` after constructing the editor.
    explicit KelvoranEditor(AudioEffectX* effect);
    ~KelvoranEditor() override;  // the engine belongs to the effect

    bool open(void* parent) override;
    void close() override;
    void idle() override;
    // Editor side of a parameter change: controls, displays and views follow.
    void setParameter(VstInt32 index, float value) override;
    void valueChanged(CControl* control) override;

    // A lifetime bitmap by resource id; null for an id the editor does not keep.
    CBitmap* bitmap(int id) const;
    // The latest copy of the tracer's results the idle picked up.
    const DisplayCopy& display() const;
    AudioEffectX* effectX() const { return fx; }
    bool isWindowOpen() const { return isOpenFlag; }

    ReverbEngine* engine = nullptr;
    Exporter* exporter = nullptr;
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

private:
    static constexpr int kLifetimeBitmaps = 23;
    CBitmap* bitmaps[kLifetimeBitmaps] = {};
    AudioEffectX* fx = nullptr;
    DisplayCopy* emptyDisplay = nullptr;
    bool isOpenFlag = false;
};

}  // namespace kelvoran
