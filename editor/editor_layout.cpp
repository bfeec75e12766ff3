// What open builds: every control of the window in creation order, with its tag,
// bitmap, rectangle and first value. Later views lie above earlier ones.
#include <new>

#include "core/parameter_text.h"
#include "editor/anim_screen.h"
#include "editor/custom_controls.h"
#include "editor/impulse_screen.h"
#include "editor/kelvoran_editor.h"
#include "editor/meter_screen.h"
#include "engine/engine.h"
#include "engine/formatters.h"
#include "engine/tags.h"
#include "resources/bitmaps.h"

namespace kelvoran {

namespace {

// Selects which control class makeControl builds for a ControlSpec.
enum class Kind { knob, rotary, onOff, kick, select, slider };
// The value a control gets before it is added: the parameter's current value, a fixed 0 or 1, or
// the dry rule used for kDryGain.
enum class First { parameter, zero, one, dry };

struct ControlSpec {
    int tag;
    Kind kind;
    int bitmap;
    CRect rect;  // right and bottom 0: the bitmap's frame size from left, top
    First first;
};

// Every knob and rotary strip holds 64 images, so one image is the bitmap height / 64; for
// example, 2560 gives 40 pixels. The jog dial's frame count uses it too.
constexpr int kKnobFrames = 64;

// Host parameters (tags below 48) and editor commands, in creation order.
const ControlSpec kControls[] = {
    {kWallAbsorb, Kind::knob, kBmpMainKnob, {440, 41, 0, 0}, First::parameter},
    {kWallHiCut, Kind::knob, kBmpMainKnob, {488, 41, 0, 0}, First::parameter},
    {kWallScatter, Kind::knob, kBmpMainKnob, {536, 41, 0, 0}, First::parameter},
    {kWallHeight, Kind::knob, kBmpMainKnob, {584, 41, 0, 0}, First::parameter},
    {kNumRays, Kind::knob, kBmpRayCountKnob, {646, 41, 0, 0}, First::parameter},
    {kAirAbsorb, Kind::knob, kBmpMainKnob, {439, 153, 0, 0}, First::parameter},
    {kAirHiCut, Kind::knob, kBmpMainKnob, {487, 153, 0, 0}, First::parameter},
    {kPreDelay, Kind::knob, kBmpMainKnob, {440, 264, 0, 0}, First::parameter},
    {kScale, Kind::knob, kBmpMainKnob, {488, 264, 0, 0}, First::parameter},
    {kHeadAngle, Kind::rotary, kBmpHeadRotary, {535, 264, 0, 0}, First::parameter},
    {kWetGain, Kind::knob, kBmpMainKnob, {599, 264, 0, 0}, First::parameter},
    {kDryGain, Kind::knob, kBmpMainKnob, {647, 264, 0, 0}, First::dry},
    {kDiffusionGain, Kind::knob, kBmpDiffusionKnob, {434, 427, 0, 0}, First::parameter},
    {kDiffusionScale, Kind::knob, kBmpDiffusionKnob, {472, 427, 0, 0}, First::parameter},
    {kDiffusionModulation, Kind::knob, kBmpDiffusionKnob, {510, 427, 0, 0}, First::parameter},
    {kStereoWidth, Kind::knob, kBmpDiffusionKnob, {548, 427, 0, 0}, First::parameter},
    {eqFreqParam(0), Kind::knob, kBmpEqKnob, {579, 137, 0, 0}, First::parameter},
    {eqGainParam(0), Kind::knob, kBmpEqKnob, {579, 158, 0, 0}, First::parameter},
    {eqWidthParam(0), Kind::knob, kBmpEqKnob, {579, 179, 0, 0}, First::parameter},
    {eqFreqParam(1), Kind::knob, kBmpEqKnob, {609, 137, 0, 0}, First::parameter},
    {eqGainParam(1), Kind::knob, kBmpEqKnob, {609, 158, 0, 0}, First::parameter},
    {eqWidthParam(1), Kind::knob, kBmpEqKnob, {609, 179, 0, 0}, First::parameter},
    {eqFreqParam(2), Kind::knob, kBmpEqKnob, {639, 137, 0, 0}, First::parameter},
    {eqGainParam(2), Kind::knob, kBmpEqKnob, {639, 158, 0, 0}, First::parameter},
    {eqWidthParam(2), Kind::knob, kBmpEqKnob, {639, 179, 0, 0}, First::parameter},
    {eqFreqParam(3), Kind::knob, kBmpEqKnob, {669, 137, 0, 0}, First::parameter},
    {eqGainParam(3), Kind::knob, kBmpEqKnob, {669, 158, 0, 0}, First::parameter},
    {eqWidthParam(3), Kind::knob, kBmpEqKnob, {669, 179, 0, 0}, First::parameter},
    {kStereo, Kind::onOff, kBmpStereoButton, {431, 336, 0, 0}, First::parameter},
    {kReverse, Kind::onOff, kBmpReverseButton, {431, 360, 0, 0}, First::parameter},
    {kOutputsChoice, Kind::select, kBmpOutputCount, {636, 496, 0, 0}, First::parameter},
    {tagLineTool, Kind::onOff, kBmpLineTool, {8, 512, 56, 528}, First::one},
    {tagBoxTool, Kind::onOff, kBmpBoxTool, {60, 512, 108, 528}, First::zero},
    {tagEditTool, Kind::onOff, kBmpEditTool, {112, 512, 160, 528}, First::zero},
    {tagMirror, Kind::onOff, kBmpMirrorTool, {164, 512, 212, 528}, First::parameter},
    {tagUndo, Kind::kick, kBmpUndoButton, {216, 512, 264, 528}, First::parameter},
    {tagClear, Kind::kick, kBmpClearButton, {268, 512, 316, 528}, First::parameter},
    {tagViewToggle, Kind::select, kBmpViewToggle, {328, 512, 416, 528}, First::one},
    {tagManual, Kind::onOff, kBmpManualButton, {644, 536, 0, 0}, First::zero},
    {tagOptions, Kind::onOff, kBmpOptionsButton, {592, 536, 0, 0}, First::zero},
    {tagEqView, Kind::onOff, kBmpEqViewButton, {544, 200, 0, 0}, First::zero},
    {kDiffusionBend, Kind::slider, kBmpSliderBack, {438, 503, 578, 521}, First::parameter},
    {tagExport, Kind::onOff, kBmpExportButton, {592, 496, 0, 0}, First::zero},
};

// A value display under a control: what it shows and how are the parameter's own
// (displayedValue and the table's formatter), as the host shows them.
struct DisplaySpec {
    // Index into kParameters and into displays.
    int param;
    CRect rect;
};

// Each parameter appears at most once; displaySpec returns the first match.
const DisplaySpec kDisplays[] = {
    {kWallAbsorb, {442, 85, 480, 96}},
    {kWallHiCut, {490, 85, 528, 96}},
    {kWallScatter, {538, 85, 576, 96}},
    {kWallHeight, {586, 85, 624, 96}},
    {kNumRays, {648, 85, 686, 96}},
    {kAirAbsorb, {442, 197, 480, 208}},
    {kAirHiCut, {490, 197, 528, 208}},
    {kPreDelay, {441, 307, 479, 318}},
    {kScale, {489, 307, 527, 318}},
    {kHeadAngle, {537, 307, 575, 318}},
    {kWetGain, {601, 307, 639, 318}},
    {kDryGain, {649, 307, 687, 318}},
    {kDiffusionGain, {436, 461, 466, 472}},
    {kDiffusionScale, {474, 461, 504, 472}},
    {kDiffusionModulation, {512, 461, 542, 472}},
    {kStereoWidth, {550, 461, 580, 472}},
};

// Linear search; returns null for a parameter without a value display.
const DisplaySpec* displaySpec(int param) {
    for (const DisplaySpec& d : kDisplays)
        if (d.param == param) return &d;
    return nullptr;
}

// Left edges of the seven pin menus, indexed by the offset of their tag from kSpeakerIn1; each
// menu is 19 wide.
constexpr int kPinMenuLefts[] = {499, 528, 565, 592, 619, 646, 673};

const CColor kDisplayText = MakeCColor(192, 192, 192);

// Shared by the value displays and the pin menus. Frame and back colour are the same, so no
// separate border shows, and the text is not transparent, so the back colour is painted.
void styleDisplay(CParamDisplay* d) {
    d->setFont(kNormalFontSmall);
    d->setTxtFace(kNormalFace);
    d->setFontColor(kDisplayText);
    d->setBackColor(kDisplayColor);
    d->setFrameColor(kDisplayColor);
    d->setTextTransparency(false);
}

// A non-zero right means the spec's rectangle is used as written. Otherwise one image of the
// bitmap sets the size: {440, 41, 0, 0} with a 40 × 40 image gives 440, 41, 480, 81.
CRect frameRect(const ControlSpec& c, const BitmapInfo& info) {
    if (c.rect.right != 0) return c.rect;
    return CRect(c.rect.left, c.rect.top, c.rect.left + info.width, c.rect.top + frameHeight(info));
}

// Returns null when the bitmap has no BitmapInfo or when the nothrow allocation fails, and callers
// skip that control.
CControl* makeControl(const ControlSpec& c, CControlListener* listener, CBitmap* bitmap,
                      CBitmap* handle) {
    const BitmapInfo* info = findBitmapInfo(c.bitmap);
    if (!info) return nullptr;
    const CRect r = frameRect(c, *info);
    const long h = frameHeight(*info);
    switch (c.kind) {
        case Kind::knob:
            return new (std::nothrow)
                CAnimKnob(r, listener, c.tag, kKnobFrames, info->height / kKnobFrames, bitmap);
        case Kind::rotary:
            return new (std::nothrow)
                CAnimRotary(r, listener, c.tag, kKnobFrames, info->height / kKnobFrames, bitmap);
        case Kind::onOff: return new (std::nothrow) COnOffButton(r, listener, c.tag, bitmap);
        case Kind::kick: return new (std::nothrow) CKickButton(r, listener, c.tag, h, bitmap);
        case Kind::select:
            // The bitmap's frame count becomes subPixmaps, so CInstSelect gets half as many
            // states.
            return new (std::nothrow) CInstSelect(r, listener, c.tag, info->frames, h, bitmap);
        case Kind::slider: {
            // The handle's left edge runs over the width less the handle's own width. For 438–578
            // with a 12-pixel handle, it runs from 438 to 566. Without a handle it uses the full
            // width.
            const long travel = r.width() - (handle ? handle->getWidth() : 0);
            return new (std::nothrow) CHorizontalSlider(r, listener, c.tag, r.left, r.left + travel,
                                                        handle, bitmap, CPoint(0, 0), kLeft);
        }
    }
    // Reached only for a Kind value that the switch does not list.
    return nullptr;
}

}  // namespace

// Builds the controls in kControls order, so later entries lie above earlier ones. A failed bitmap
// or control allocation drops only that entry, and its controls slot stays as it was.
void KelvoranEditor::createParameterControls() {
    CBitmap* handle = new (std::nothrow) CBitmap(kBmpSliderHandle);
    for (const ControlSpec& c : kControls) {
        CBitmap* strip = new (std::nothrow) CBitmap(c.bitmap);
        // Every control receives the same handle bitmap, but only the slider case uses it.
        CControl* control = strip ? makeControl(c, this, strip, handle) : nullptr;
        if (strip) strip->forget();  // the control holds it now
        if (!control) continue;
        switch (c.first) {
            case First::parameter: control->setValue(parameter(c.tag)); break;
            case First::zero: control->setValue(0); break;
            case First::one: control->setValue(1); break;
            case First::dry:
                // With bit value 2 of the bank header's preferenceFlags set, the dry knob starts
                // at 0 rather than at its parameter.
                control->setValue((engine->bankHeader.preferenceFlags & 2) ? 0.f
                                                                           : parameter(c.tag));
                break;
        }
        // Indexed by tag, which is how reflect, setControl and announcePosition later find the
        // control.
        controls[c.tag] = control;
        frame->addView(control);
    }
    // Drops this method's own reference once every control that takes the handle has been built.
    if (handle) handle->forget();
    // Invisible 3 × 3 controls at the origin, one per position tag. They are stored in controls so
    // that announcePosition can reach them by tag.
    for (int tag : kPositionFakes) {
        auto* fake = new (std::nothrow) KLFakeControl(CRect(0, 0, 3, 3), this, tag);
        if (!fake) continue;
        fake->setValue(parameter(tag));
        controls[tag] = fake;
        frame->addView(fake);
    }
}

void KelvoranEditor::createDisplays() {
    for (const DisplaySpec& d : kDisplays) {
        // The displays have no listener, so they report nothing back, and all share tag 1.
        auto* display = new (std::nothrow) CParamDisplay(d.rect, nullptr, 1);
        if (!display) continue;
        styleDisplay(display);
        display->setStringConvert(kParameters[d.param].format);
        // Starts from displayedValue, not from the raw parameter, the same as showQuantity later.
        display->setValue(displayedValue(*engine, d.param));
        displays[d.param] = display;
        frame->addView(display);
    }
}

void KelvoranEditor::showQuantity(int param) {
    const DisplaySpec* d = displaySpec(param);
    // Does nothing for parameters without a display or whose display failed to allocate.
    if (d && displays[param]) displays[param]->setValue(displayedValue(*engine, param));
}

void KelvoranEditor::createPinMenus() {
    constexpr int kFirstPin = kSpeakerIn1;
    // Seven menus, one per entry of kPinMenuLefts, with tags kSpeakerIn1 to kSpeakerIn1 + 6.
    for (int i = 0; i < 7; ++i) {
        const int tag = kFirstPin + i;
        const long left = kPinMenuLefts[i];
        auto* menu = new (std::nothrow) COptionMenu(CRect(left, 367, left + 19, 378), this, tag,
                                                    nullptr, nullptr, kPopupStyle | kCheckStyle);
        if (!menu) continue;
        styleDisplay(menu);
        menu->setHoriAlign(kCenterText);
        // The first two menus start at 0 and 1, and the other five at 0 to 4, so i = 4 starts at
        // 2.
        menu->setValue(float(i < 2 ? i : i - 2));  // its own place in its group
        controls[tag] = menu;
        frame->addView(menu);
    }
}

// Each screen draws into its own offscreen context, created before the screen and passed to it.
void KelvoranEditor::createScreens() {
    auto* volume = new (std::nothrow) COffscreenContext(frame, 200, 80, kBlackCColor);
    auto* filter = new (std::nothrow) COffscreenContext(frame, 200, 80, kBlackCColor);
    impulseScreen =
        new (std::nothrow) KLImpulseScreen(CRect(8, 424, 416, 504), this, volume, filter);
    if (impulseScreen) {
        controls[tagImpulseScreen] = impulseScreen;
        frame->addView(impulseScreen);
    }

    auto* mainImage = new (std::nothrow) COffscreenContext(frame, 408, 408, kBlackCColor);
    mainScreen = new (std::nothrow)
        KLAnimScreen(CRect(8, 8, 416, 416), this, mainImage, engine->view.displayMode);
    if (mainScreen) {
        controls[tagMainScreen] = mainScreen;
        frame->addView(mainScreen);
    }

    auto* meterImage = new (std::nothrow) COffscreenContext(frame, 100, 100, kBlackCColor);
    meterScreen = new (std::nothrow) KLMeterScreen(CRect(592, 388, 692, 488), this, meterImage);
    if (meterScreen) {
        controls[tagMeterScreen] = meterScreen;
        frame->addView(meterScreen);
    }

    // Invisible controls for the pan tags, set up the same way as the position fakes, so
    // announcePan can reach them.
    for (int tag : kPanFakes) {
        auto* fake = new (std::nothrow) KLFakeControl(CRect(0, 0, 3, 3), this, tag);
        if (!fake) continue;
        fake->setValue(parameter(tag));
        controls[tag] = fake;
        frame->addView(fake);
    }

    if (CBitmap* strip = new (std::nothrow) CBitmap(kBmpJogDial)) {
        const BitmapInfo* info = findBitmapInfo(kBmpJogDial);
        // Falls back to a 15-pixel image height when the jog bitmap has no BitmapInfo.
        const long h = info ? frameHeight(*info) : 15;
        auto* jog = new (std::nothrow) CAnimJog(CRect(349, 536, 349 + strip->getWidth(), 536 + h),
                                                this, tagJog, kKnobFrames, h, strip);
        // Released whether or not the jog dial was created.
        strip->forget();
        if (jog) {
            controls[tagJog] = jog;
            frame->addView(jog);
        }
    }
}

}  // namespace kelvoran
