#include "editor/kelvoran_editor.h"

#include <new>

#include "editor/anim_screen.h"
#include "editor/impulse_screen.h"
#include "editor/meter_screen.h"
#include "engine/display_copy.h"
#include "engine/engine.h"
#include "presets/exporter.h"
#include "presets/factory.h"
#include "resources/bitmaps.h"
#include "vst/audioeffectx.h"

namespace kelvoran {

namespace {

// The bitmaps the editor keeps for its whole life, by resource id.
constexpr int kLifetimeBitmapIds[] = {
    kBmpPanel,        kBmpMarkers,      kBmpLevelSurroundRight, kBmpLevelLeft, kBmpLevelRight,
    kBmpLevelSurroundLeft, kBmpPanWedgeRight, kBmpPanWedgeLeft, kBmpLevelCentre, kBmpPanCentre,
    kBmpRoomGrid,     kBmp3DBack,       kBmpEqBack,             kBmpMeterBack, kBmpImpulseBack,
    kBmpExportPage,   kBmpOptionsPage,  kBmpBandNumbers,        kBmpSpeaker1,  kBmpSpeaker2,
    kBmpSpeaker3,     kBmpSpeaker4,     kBmpSpeaker5,
};

}  // namespace

KelvoranEditor::KelvoranEditor(AudioEffectX* effect) : AEffGUIEditor(effect), fx(effect) {
    try {
        engine = new ReverbEngine(fillFactoryBank);
    } catch (const std::bad_alloc&) {
        engine = nullptr;  // the effect reports the failure to the host
    }
    // The category commands count programs by these sizes; the preset menus list the same.
    if (engine)
        for (int k = 0; k < kNumCategories; ++k) engine->categoryCount[k] = kCategories[k].count;
    if (engine) exporter = new (std::nothrow) Exporter(engine);
    emptyDisplay = new (std::nothrow) DisplayCopy();
    page = pageNormal;
    static_assert(sizeof kLifetimeBitmapIds / sizeof kLifetimeBitmapIds[0] == kLifetimeBitmaps);
    for (int i = 0; i < kLifetimeBitmaps; ++i) {
        bitmaps[i] = new (std::nothrow) CBitmap(kLifetimeBitmapIds[i]);
        if (bitmaps[i] && !bitmaps[i]->isLoaded()) {
            bitmaps[i]->forget();
            bitmaps[i] = nullptr;
        }
    }
    const CBitmap* panel = bitmap(kBmpPanel);
    rect.top = 0;
    rect.left = 0;
    rect.bottom = panel ? (short)panel->getHeight() : 560;
    rect.right = panel ? (short)panel->getWidth() : 704;
}

KelvoranEditor::~KelvoranEditor() {
    if (frame) close();
    for (CBitmap*& b : bitmaps)
        if (b) b->forget(), b = nullptr;
    delete exporter;
    delete emptyDisplay;
}

CBitmap* KelvoranEditor::bitmap(int id) const {
    for (int i = 0; i < kLifetimeBitmaps; ++i)
        if (kLifetimeBitmapIds[i] == id) return bitmaps[i];
    return nullptr;
}

const DisplayCopy& KelvoranEditor::display() const { return *emptyDisplay; }

bool KelvoranEditor::open(void* parent) {
    if (!engine) return false;
    AEffGUIEditor::open(parent);
    const CRect size(rect.left, rect.top, rect.right, rect.bottom);
    frame = new CFrame(size, parent, this);
    frame->setBackground(bitmap(kBmpPanel));

    auto* volume = new COffscreenContext(frame, 200, 80, kBlackCColor);
    auto* filter = new COffscreenContext(frame, 200, 80, kBlackCColor);
    impulseScreen = new KLImpulseScreen(CRect(8, 424, 416, 504), this, volume, filter);
    frame->addView(impulseScreen);

    auto* mainImage = new COffscreenContext(frame, 408, 408, kBlackCColor);
    mainScreen = new KLAnimScreen(CRect(8, 8, 416, 416), this, mainImage, engine->displayMode);
    frame->addView(mainScreen);

    auto* meterImage = new COffscreenContext(frame, 100, 100, kBlackCColor);
    meterScreen = new KLMeterScreen(CRect(592, 388, 692, 488), this, meterImage);
    frame->addView(meterScreen);

    lastIdleTime = getTicks();
    engine->viewDirty = 1;
    isOpenFlag = true;
    return true;
}

void KelvoranEditor::close() {
    isOpenFlag = false;
    if (frame) frame->forget();
    frame = nullptr;
    mainScreen = nullptr;
    impulseScreen = nullptr;
    meterScreen = nullptr;
    AEffGUIEditor::close();
}

void KelvoranEditor::idle() {
    if (!isOpenFlag) return;
    if (mainScreen && page == pageNormal) mainScreen->setDirty();
    if (meterScreen) meterScreen->setDirty();
    if (impulseScreen) impulseScreen->setDirty();
    AEffGUIEditor::idle();
}

void KelvoranEditor::setParameter(VstInt32, float) {
    if (!isOpenFlag) return;
}

void KelvoranEditor::valueChanged(CControl*) {}

}  // namespace kelvoran
