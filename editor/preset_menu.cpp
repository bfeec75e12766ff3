// The preset menu with its category sub-menus, the program name field, the preset
// arrows, the preset files, and the pin menus that follow the speaker arrangements.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "editor/anim_screen.h"
#include "editor/custom_controls.h"
#include "editor/kelvoran_editor.h"
#include "engine/engine.h"
#include "engine/tags.h"
#include "presets/factory.h"
#include "presets/fxp.h"
#include "resources/bitmaps.h"

namespace kelvoran {

namespace {

const CRect kPresetMenuRect(8, 536, 60, 552);
const CRect kNameFieldRect(68, 536, 268, 552);
constexpr float kEntryLoad = 0, kEntrySave = 1;  // then "Reset current"

// Every speaker gets an entry, so an entry's index is the speaker index the pin stores.
void fillMenu(COptionMenu* menu, const ChannelLayout& layout) {
    // Caps the entries at kMaxChannels even when the layout reports more speakers.
    const int shown = std::min<int>(layout.numChannels, ChannelLayout::kMaxChannels);
    for (int k = 0; k < shown; ++k) {
        char text[64];
        menu->addEntry(speakerLabel(layout, k, text));
    }
}

}  // namespace

void KelvoranEditor::createPresetMenus() {
    // Tags 58 down to 50: the main menu is added last and lies on top.
    for (int index = kNumPresetMenus - 1; index >= 0; --index) {
        auto* menu = new (std::nothrow) CMenuButton(kPresetMenuRect, this, tagPresetMenu + index,
                                                    nullptr, nullptr, kPopupStyle);
        // A failed allocation stops the loop and leaves the remaining lower indices unset,
        // including the main menu at index 0; every later use checks its presetMenus entry first.
        if (!menu) break;
        presetMenus[index] = menu;
        controls[tagPresetMenu + index] = menu;
        frame->addView(menu);
    }
    // The first three entries give menu values 0, 1 and 2, which runPresetMenu maps to load, save
    // and reset. The separator and the category sub-menus follow them.
    if (CMenuButton* main = presetMenus[0]) {
        main->addEntry("Load preset");
        main->addEntry("Save preset");
        main->addEntry("Reset current");
        main->addEntry("-");
        for (int k = 0; k < kNumCategories; ++k)
            if (presetMenus[k + 1]) main->addEntry(presetMenus[k + 1], kCategories[k].menuTitle);
    }
    // Fills the category sub-menus with the current program names before the editor is shown.
    rebuildPresetMenus();

    // The field starts with the core's program name; renameProgram later reads its text back into
    // the core.
    nameField = new (std::nothrow)
        CTextEdit(kNameFieldRect, this, tagProgramName, currentProgramName().c_str());
    if (nameField) {
        nameField->setFont(kNormalFontSmall);
        nameField->setFontColor(MakeCColor(192, 192, 192));
        nameField->setBackColor(kDisplayColor);
        nameField->setFrameColor(kDisplayColor);
        nameField->setHoriAlign(kCenterText);
        controls[tagProgramName] = nameField;
        frame->addView(nameField);
    }

    const struct {
        int tag, bitmap;
        long left;
    } arrows[] = {{tagPreviousProgram, kBmpPrevPreset, 276}, {tagNextProgram, kBmpNextPreset, 300}};
    for (const auto& a : arrows) {
        CBitmap* b = new (std::nothrow) CBitmap(a.bitmap);
        if (!b) continue;
        // The bitmap holds the button's two images stacked vertically, so the button is half the
        // bitmap's height, and that half is also the image offset passed to the button.
        const long h = b->getHeight() / 2;
        auto* button = new (std::nothrow)
            CKickButton(CRect(a.left, 536, a.left + b->getWidth(), 536 + h), this, a.tag, h, b);
        // Drops this function's reference; under VSTGUI's reference counting the button keeps its
        // own. Because this runs before the null check, a failed button allocation still releases
        // the bitmap.
        b->forget();
        if (!button) continue;
        button->setValue(0);
        controls[a.tag] = button;
        frame->addView(button);
    }
}

// Sub-menu k lists the programs of category k under their current names.
void KelvoranEditor::rebuildPresetMenus() {
    // Category k's sub-menu is presetMenus[k + 1] and lists programs c.first up to c.first +
    // c.count - 1; with first 8 and count 4, that is programs 8 to 11.
    for (int k = 0; k < kNumCategories; ++k) {
        CMenuButton* menu = presetMenus[k + 1];
        if (!menu) continue;
        // Clearing first makes a rename or load replace the names instead of appending duplicates.
        menu->removeAllEntry();
        const Category& c = kCategories[k];
        for (int p = c.first; p < c.first + c.count; ++p)
            menu->addEntry(pluginCore.programName(p).c_str());
    }
    if (presetMenus[0]) presetMenus[0]->setValue(0);
}

void KelvoranEditor::runPresetMenu(float value) {
    if (presetMenus[0]) presetMenus[0]->setValue(value);
    // Any value that is neither load nor save, including the reset entry at 2, takes the reset
    // branch.
    if (value == kEntryLoad) {
        loadPreset();
        // A loaded file can bring a new program name, so the sub-menus are rebuilt.
        rebuildPresetMenus();
    } else if (value == kEntrySave) {
        savePreset();
    } else {
        resetCurrentProgram();
    }
}

// Returns false and leaves path untouched when there is no selector, the dialog is cancelled or it
// returns an empty path. The dialog starts in dialogFolder(), and a chosen path goes to
// rememberFolder.
bool KelvoranEditor::choosePresetFile(bool save, std::string& path) {
    if (!fileSelector) return false;
    FileSelectRequest request;
    request.save = save;
    request.title = save ? "Select filename to SAVE" : "Select filename to LOAD";
    request.initialPath = dialogFolder();
    request.filterName = "VST Effect FXP";
    request.extensions = {"fxp", "FXP"};
    request.allFilesChoice = true;
    if (!fileSelector->run(request) || request.returnPath.empty()) return false;
    path = request.returnPath;
    rememberFolder(path);
    return true;
}

void KelvoranEditor::loadPreset() {
    std::string path;
    // A file that cannot be read leaves the program as it was.
    if (choosePresetFile(false, path) && pluginCore.loadProgramFile(path))
        editorHost.programChanged();
}

void KelvoranEditor::savePreset() {
    std::string path;
    if (!choosePresetFile(true, path)) return;
    if (!pluginCore.saveProgramFile(path)) {
        engine->view.messageCode = 1;  // the banner asks the user to check the file
        // messageTicks sets how long the banner stays up; the function itself returns nothing to
        // its caller.
        engine->view.messageTicks = 100;
    }
}

void KelvoranEditor::resetCurrentProgram() {
    pluginCore.resetProgram();
    editorHost.programChanged();
}

void KelvoranEditor::renameProgram() {
    if (!nameField) return;
    pluginCore.setProgramName(nameField->getText().c_str());
    // The sub-menu entry for this program shows the new name only after the rebuild.
    rebuildPresetMenus();
}

std::string KelvoranEditor::currentProgramName() const { return pluginCore.programName(); }

void KelvoranEditor::showProgramName() {
    if (nameField) nameField->setText(currentProgramName().c_str());
}

// ---- pins ----------------------------------------------------------------------------

// The pin menus list the speakers the core's layout has now: the host's, or ours.
void KelvoranEditor::refreshPins() {
    const uint32_t serial = pluginCore.layoutSerial();
    // Repeated calls with an unchanged layout serial return here and leave the menus alone.
    if (serial == seenLayout) return;
    seenLayout = serial;
    const ChannelLayout in = pluginCore.inputLayout();
    const ChannelLayout out = pluginCore.outputLayout();
    const int outputs = pluginCore.renderedOutputs();
    for (int i = 0; i < 2; ++i) {
        auto* menu = static_cast<COptionMenu*>(controls[kSpeakerIn1 + i]);
        if (!menu) continue;
        menu->removeAllEntry();
        // A pin past the layout's channel count is left with no entries; a mono input fills pin 1
        // and leaves pin 2 empty. Output pins past renderedOutputs are handled the same way.
        if (i < in.numChannels) fillMenu(menu, in);
        // Every rebuilt pin goes back to speaker 0, because its old index may not exist in the new
        // layout.
        setParameter(kSpeakerIn1 + i, 0);
    }
    for (int j = 0; j < 5; ++j) {
        auto* menu = static_cast<COptionMenu*>(controls[kSpeakerOut1 + j]);
        if (!menu) continue;
        menu->removeAllEntry();
        if (j < outputs) fillMenu(menu, out);
        setParameter(kSpeakerOut1 + j, 0);
    }
}

}  // namespace kelvoran
