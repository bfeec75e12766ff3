// The traffic between the editor and the effect: a control's change goes to the effect
// (as automation for parameters, plainly for commands), and every change that reaches
// the effect comes back here so that controls, displays and views show it.
#include <cmath>

#include "editor/anim_screen.h"
#include "editor/custom_controls.h"
#include "editor/kelvoran_editor.h"
#include "engine/engine.h"
#include "engine/params.h"
#include "engine/tags.h"

namespace kelvoran {

namespace {
// True only for program parameters whose table entry asks for automation. These are the ones that
// go to the host through performEdit.
bool isAutomated(long tag) { return isProgramParameter(int(tag)) && kParameters[tag].automation; }
// Values and commands the host is not told of as automation.
bool isPlainCommand(long tag) {
    // The ranges tagPresetMenu to tagCategoryLast and tagLineTool to tagClear are inclusive, so
    // this depends on how those tags are numbered.
    return (isProgramParameter(int(tag)) && !kParameters[tag].automation) ||
           tag == kReloadProgram || (tag >= tagPresetMenu && tag <= tagCategoryLast) ||
           tag == tagViewToggle || tag == tagEqView || tag == tagExport ||
           (tag >= tagLineTool && tag <= tagClear) || tag == tagPreviousProgram ||
           tag == tagNextProgram;
}
// Linear scan of both lists of invisible position and pan controls.
bool isPosition(long tag) {
    for (int t : kPositionFakes)
        if (t == tag) return true;
    for (int t : kPanFakes)
        if (t == tag) return true;
    return false;
}
// Tags of the two screens whose drags move points, and whose edits open a screen gesture rather
// than a host edit.
bool movesPositions(long tag) { return tag == tagMainScreen || tag == tagMeterScreen; }
// NaN or infinity gives mode 0; otherwise the value is truncated toward zero, so 2.7 gives 2.
int32_t truncMode(float value) { return std::isfinite(value) ? int32_t(value) : 0; }
}  // namespace

// There are three routes: automated parameters go to the host as edits, plain commands go straight
// to the core, and the remaining tags are handled here in the editor.
void KelvoranEditor::valueChanged(CControl* control) {
    if (!control || !engine) return;
    const long tag = control->getTag();
    const float value = control->getValue();
    if (isAutomated(tag)) {
        // While a screen gesture is open, each position tag gets one beginEdit the first time it
        // changes; closeScreenGesture sends the matching endEdit.
        if (screenGesture && isPosition(tag) && !positionBegun[tag]) {
            positionBegun[tag] = true;
            editorHost.beginEdit(int(tag));
        }
        editorHost.performEdit(int(tag), value);
    } else if (isPlainCommand(tag)) {
        editorHost.sendCommand(int(tag), value);
        if (isProgramCommand(int(tag))) editorHost.programChanged();
    } else {
        switch (tag) {
            case tagUndo:
                // The main screen's own undo runs only for values at or below 0.5, but the core
                // gets the command for every value.
                if (value <= 0.5f && mainScreen) mainScreen->undo();
                editorHost.sendCommand(tagUndo, value);
                break;
            // Only queues values on the invisible position controls. Their next draw calls notify,
            // which comes back into this method as an automated position tag.
            case tagMainScreen: announcePositions(); break;
            case tagMeterScreen: announcePan(); break;
            case tagProgramName:
                renameProgram();
                editorHost.sendCommand(tagProgramName, value);
                break;
            case tagManual:
            // Goes through setParameter, so applyParameter updates the page and its buttons.
            case tagOptions: setParameter(tag, value); break;
            case tagJog:
                if (mainScreen) mainScreen->rayTravel = value;
                break;
            default: break;
        }
    }
    // Every route ends with a redraw of the control that changed.
    control->setDirty();
}

// Positions changed on the main display reach the host as automation at the next redraw.
void KelvoranEditor::announcePositions() {
    const struct {
        int tag;
        const Relaxed<float>& metres;
    } positions[] = {{kListenerX, engine->earsX},   {kListenerY, engine->earsY},
                     {kSource1X, engine->source1X}, {kSource1Y, engine->source1Y},
                     {kSource2X, engine->source2X}, {kSource2Y, engine->source2Y}};
    // Each listener or source coordinate is checked on its own, so only the points that moved are
    // sent.
    for (const auto& p : positions) announcePosition(p.tag, p.metres);
}

void KelvoranEditor::announcePan() {
    announcePosition(kPanX, engine->panX);
    announcePosition(kPanY, engine->panY);
}

// Only a point that moved: the host's value already stands for the one it has, and
// metres x 0.02 need not give that value back to the bit.
void KelvoranEditor::announcePosition(int tag, float metres) {
    // The cast relies on createParameterControls and createScreens storing KLFakeControl objects
    // at every position and pan tag. A point at 10 metres is sent as 0.2.
    auto* fake = static_cast<KLFakeControl*>(controls[tag]);
    if (fake && gridPosition(fake->getValue()) != metres) fake->setAndNotify(metres * 0.02f);
}

void KelvoranEditor::reflect(long tag) {
    // Shows the engine's current value, not a passed one; tags without a control are skipped.
    if (controls[tag]) controls[tag]->setValue(parameter(int(tag)));
}

void KelvoranEditor::setControl(long tag, float value) {
    if (controls[tag]) controls[tag]->setValue(value);
}

void KelvoranEditor::setDisplayMode(int32_t mode) {
    rememberView(mode);
    // The view is marked dirty so the display picks up the mode change.
    engine->view.displayMode = mode;
    engine->view.viewDirty = 1;
    if (mainScreen) mainScreen->displayMode = mode;
}

void KelvoranEditor::applyPage() {
    engine->view.viewDirty = 1;
    setControl(tagManual, page == pageHelp ? 1.f : 0.f);
    setControl(tagOptions, page == pageOptions ? 1.f : 0.f);
    // The normal page needs no explicit redraw of the main screen here.
    if (page != pageNormal && mainScreen) mainScreen->setDirty();
}

void KelvoranEditor::setTool(long tag) {
    setControl(tagLineTool, tag == tagLineTool);
    setControl(tagBoxTool, tag == tagBoxTool);
    setControl(tagEditTool, tag == tagEditTool);
    // Any tag other than the line or box tool selects the edit tool. The three buttons get 1 or 0
    // from their comparisons.
    if (mainScreen)
        mainScreen->room.tool = tag == tagLineTool  ? toolLines
                                : tag == tagBoxTool ? toolBoxes
                                                    : toolEdit;
}

void KelvoranEditor::beginEdit(long index) {
    // A screen drag opens a gesture instead of a host edit. An index outside 0 to kNumParameters −
    // 1 is ignored.
    if (movesPositions(index)) {
        closeScreenGesture();  // one abandoned with both buttons never ended
        screenGesture = true;
    } else if (index >= 0 && index < kNumParameters) {
        editorHost.beginEdit(int(index));
    }
}

void KelvoranEditor::endEdit(long index) {
    // Ends a screen gesture or the host edit for a parameter, under the same rules as beginEdit.
    if (movesPositions(index)) closeScreenGesture();
    else if (index >= 0 && index < kNumParameters) editorHost.endEdit(int(index));
}

// The last positions go out before the gesture's ends, not at the next redraw.
void KelvoranEditor::closeScreenGesture() {
    if (!screenGesture) return;
    // notifyNow runs while screenGesture is still set, so a position that moved only in this last
    // step still gets its beginEdit before its performEdit. Clearing the flag first would send it
    // without a beginEdit.
    for (long tag = 0; tag < kNumParameters; ++tag)
        if (isPosition(tag))
            if (auto* fake = static_cast<KLFakeControl*>(controls[tag])) fake->notifyNow();
    screenGesture = false;
    // Every tag that was begun in this gesture is ended, and positionBegun is cleared for the next
    // gesture.
    for (long tag = 0; tag < kNumParameters; ++tag)
        if (positionBegun[tag]) {
            positionBegun[tag] = false;
            editorHost.endEdit(int(tag));
        }
}

void KelvoranEditor::setParameter(int index, float value) {
    // Values that arrive while the editor is closed or has no engine are dropped.
    if (!isOpenFlag || !engine) return;
    if (std::this_thread::get_id() != windowThread.load()) {
        if (index < 0 || index >= kNumTags) return;
        // The value is stored before the release store of the flag. applyDeferred's acquire
        // exchange then sees it. Only the last value per tag is kept.
        deferredValue[index].store(value, std::memory_order_relaxed);
        deferred[index].store(1, std::memory_order_release);
        return;
    }
    // On the window thread the value is applied at once, with no range check.
    applyParameter(index, value);
}

void KelvoranEditor::applyDeferred() {
    for (int tag = 0; tag < kNumTags; ++tag)
        if (deferred[tag].exchange(0, std::memory_order_acquire))
            applyParameter(tag, deferredValue[tag].load(std::memory_order_relaxed));
}

void KelvoranEditor::applyParameter(int index, float value) {
    switch (index) {
        case kWetGain:
        case kDryGain:
        case kWallAbsorb:
        case kWallHiCut:
        case kWallScatter:
        case kAirAbsorb:
        case kAirHiCut:
        case kPreDelay:
        case kScale:
        case kHeadAngle:
        case kDiffusionGain:
        case kDiffusionScale:
        case kDiffusionModulation:
        case kStereoWidth:
        case kNumRays:
            // These cases show the engine's current parameter and its display; value is not used.
            reflect(index);
            showQuantity(index);
            break;
        case kWallHeight:
            reflect(index);
            showQuantity(index);
            // A new wall height rebuilds the scene only when the main screen last drew in 3D.
            if (mainScreen && mainScreen->drawnMode == mode3D) mainScreen->scene.requestRebuild();
            break;
        case kListenerX:
        case kListenerY:
        case kSource1X:
        case kSource1Y:
        case kSource2X:
        case kSource2Y:
        case kPanX:
        case kPanY:
        case kDiffusionBend:
        case kStereo:
        case kReverse:
        case kSpeakerIn1:
        case kSpeakerIn2:
        case kSpeakerOut1:
        case kSpeakerOut2:
        case kSpeakerOut3:
        case kSpeakerOut4:
        case kSpeakerOut5:
        case kOutputsChoice:
        case tagMirror: reflect(index); break;
        case kReloadProgram:
        case tagProgramName: showProgramName(); break;
        case tagMainScreen:
            if (mainScreen) {
                mainScreen->setValue(value);
                mainScreen->setDirty();
            }
            break;
        case tagPresetMenu: runPresetMenu(value); break;
        case tagMeterScreen:
        case tagPreviousProgram:
        // These controls take the passed value directly.
        case tagNextProgram: setControl(index, value); break;
        case tagViewToggle:
            setControl(tagViewToggle, value);
            // Choosing a view through the toggle turns off the EQ and export buttons.
            setDisplayMode(truncMode(value));
            setControl(tagEqView, 0);
            setControl(tagExport, 0);
            break;
        case tagEqView:
        case tagExport: {
            const int32_t lit = index == tagEqView ? modeEq : modeExport;
            setControl(index, value);
            // Value 1 lights that button's own mode; any other value is truncated into a mode
            // number, so 0 gives mode 0.
            setDisplayMode(value == 1 ? lit : truncMode(value));
            setControl(tagViewToggle, 0);
            setControl(index == tagEqView ? tagExport : tagEqView, 0);
            if (mainScreen) mainScreen->savedMode = -1;
            break;
        }
        case tagManual:
        case tagOptions:
            if (value != 0) {
                // Opening help or options shows its first help page; 0 returns to the normal page.
                page = index == tagManual ? pageHelp : pageOptions;
                if (mainScreen) mainScreen->help.helpPage = 0;
            } else {
                page = pageNormal;
            }
            applyPage();
            break;
        case tagLineTool:
        case tagBoxTool:
        case tagEditTool: setTool(index); break;
        case tagClear:
            if (mainScreen) mainScreen->clearRoom();
            break;
        case tagJog:
            if (mainScreen) mainScreen->rayTravel = value;
            if (value > 0) {
                auto* jog = static_cast<CAnimJog*>(controls[tagJog]);
                // Pushing the jog dial forward by hand resets the view toggle to 0, which also
                // switches the display to mode 0.
                if (jog && jog->isDragging()) setParameter(tagViewToggle, 0);
            }
            break;
        default:
            // Tags outside every listed case are either EQ knobs or category entries; any others
            // are ignored.
            if (index >= kEq1Freq && index <= kEq4Width) {
                setControl(index, value);
            } else if (index >= tagCategoryFirst && index <= tagCategoryLast) {
                setControl(index, value);
                showProgramName();
            }
            break;
    }
}

}  // namespace kelvoran
