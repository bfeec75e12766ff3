// The preset menu with its category sub-menus, the program name field, the preset
// arrows, the preset files, and the pin menus that follow the speaker arrangements.
#include <cstdio>
#include <cstring>
#include <mutex>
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
#include "vst/audioeffectx.h"

namespace kelvoran {

namespace {

const CRect kPresetMenuRect(8, 536, 60, 552);
const CRect kNameFieldRect(68, 536, 268, 552);
constexpr float kEntryLoad = 0, kEntrySave = 1;  // then "Reset current"

// The speaker a pin menu chooses by default for output position j.
constexpr VstInt32 kDefaultSpeaker[5] = {kSpeakerL, kSpeakerR, kSpeakerLs, kSpeakerRs, kSpeakerC};

void setSpeaker(VstSpeakerProperties& s, const char* name, VstInt32 type) {
    std::memset(&s, 0, sizeof s);
    std::strncpy(s.name, name, sizeof s.name - 1);
    s.type = type;
}

// What a pin menu shows for speaker k: its name, or where the host gave none, the
// speaker's type, or its number. Every speaker gets an entry, so an entry's index is the
// speaker index the pin parameter stores.
std::string speakerLabel(const VstSpeakerProperties& s, VstInt32 k) {
    const size_t length = strnlen(s.name, sizeof s.name);
    if (length > 0) return std::string(s.name, length);
    // Type 0 (mono) is also what a zeroed record says, so it shows as a number.
    static const char* const kTypeNames[] = {"L", "R", "C", "LFE", "Ls", "Rs"};
    if (s.type >= kSpeakerL && s.type <= kSpeakerRs) return kTypeNames[s.type - kSpeakerL];
    return std::to_string(k + 1);
}

void fillMenu(COptionMenu* menu, const VstSpeakerArrangement* a) {
    for (VstInt32 k = 0; k < a->numChannels; ++k)
        menu->addEntry(speakerLabel(a->speakers[k], k).c_str());
}

}  // namespace

void KelvoranEditor::createPresetMenus() {
    // Tags 58 down to 50: the main menu is added last and lies on top.
    for (int index = kNumPresetMenus - 1; index >= 0; --index) {
        auto* menu = new (std::nothrow) CMenuButton(kPresetMenuRect, this, tagPresetMenu + index,
                                                    nullptr, nullptr, kPopupStyle);
        if (!menu) break;
        presetMenus[index] = menu;
        controls[tagPresetMenu + index] = menu;
        frame->addView(menu);
    }
    if (CMenuButton* main = presetMenus[0]) {
        main->addEntry("Load preset");
        main->addEntry("Save preset");
        main->addEntry("Reset current");
        main->addEntry("-");
        for (int k = 0; k < kNumCategories; ++k)
            if (presetMenus[k + 1]) main->addEntry(presetMenus[k + 1], kCategories[k].menuTitle);
    }
    rebuildPresetMenus();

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
        const long h = b->getHeight() / 2;
        auto* button = new (std::nothrow)
            CKickButton(CRect(a.left, 536, a.left + b->getWidth(), 536 + h), this, a.tag, h, b);
        b->forget();
        if (!button) continue;
        button->setValue(0);
        controls[a.tag] = button;
        frame->addView(button);
    }
}

// Sub-menu k lists the programs of category k under their current names; the effect's
// category commands count programs with the sizes written here.
void KelvoranEditor::rebuildPresetMenus() {
    for (int k = 0; k < kNumCategories; ++k) {
        CMenuButton* menu = presetMenus[k + 1];
        if (!menu) continue;
        menu->removeAllEntry();
        const Category& c = kCategories[k];
        for (int p = c.first; p < c.first + c.count; ++p)
            menu->addEntry(
                std::string(engine->programs[p].name, strnlen(engine->programs[p].name, kNameSize))
                    .c_str());
        engine->categoryCount[k] = c.count;
    }
    if (presetMenus[0]) presetMenus[0]->setValue(0);
}

void KelvoranEditor::runPresetMenu(float value) {
    if (presetMenus[0]) presetMenus[0]->setValue(value);
    if (value == kEntryLoad) {
        loadPreset();
        rebuildPresetMenus();
    } else if (value == kEntrySave) {
        savePreset();
    } else {
        resetCurrentProgram();
    }
}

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
    if (!choosePresetFile(false, path)) return;
    // A file that cannot be read leaves the program as it was. The program is written in
    // turn with the host's switches and chunk loads; the reload goes through the effect.
    bool loaded;
    {
        std::lock_guard<StateLock> turn(engine->stateLock);
        loaded = loadProgramFile(engine->program(), path);
    }
    if (loaded) fx->setParameter(kReloadProgram, 0);
}

void KelvoranEditor::savePreset() {
    std::string path;
    if (!choosePresetFile(true, path)) return;
    if (!saveProgramFile(engine->program(), path)) {
        engine->messageCode = 1;  // the banner asks the user to check the file
        engine->messageTicks = 100;
    }
}

void KelvoranEditor::resetCurrentProgram() {
    {
        std::lock_guard<StateLock> turn(engine->stateLock);
        KelvoranProgram& p = engine->program();
        p.numWalls = 0;
        fillFactoryProgram(p, engine->currentProgram);
    }
    fx->setParameter(kReloadProgram, 0);
}

void KelvoranEditor::renameProgram() {
    if (!nameField) return;
    {
        std::lock_guard<StateLock> turn(engine->stateLock);
        char* stored = engine->program().name;
        std::memset(stored, 0, kNameSize);
        std::strncpy(stored, nameField->getText().c_str(), kNameSize - 1);
    }
    rebuildPresetMenus();
}

std::string KelvoranEditor::currentProgramName() const {
    const char* name = engine->program().name;
    return std::string(name, strnlen(name, kNameSize));
}

void KelvoranEditor::showProgramName() {
    if (nameField) nameField->setText(currentProgramName().c_str());
}

// ---- pins ----------------------------------------------------------------------------

void KelvoranEditor::refreshPins() {
    ReverbEngine& e = *engine;
    if (!e.refreshControls || !e.inputArrangement || !e.outputArrangement) return;
    VstSpeakerArrangement& in = *e.inputArrangement;
    VstSpeakerArrangement& out = *e.outputArrangement;
    const int choice = e.outputsChoice;
    if (e.layoutChanged == 0) {
        // Our own arrangements: stereo in, 2, 4 or 5 outputs by the outputs choice.
        in.numChannels = 2;
        setSpeaker(in.speakers[0], "L", kSpeakerL);
        setSpeaker(in.speakers[1], "R", kSpeakerR);
        setSpeaker(out.speakers[0], "L", kSpeakerL);
        setSpeaker(out.speakers[1], "R", kSpeakerR);
        out.numChannels = 2;
        if (choice >= 1) {
            setSpeaker(out.speakers[2], "3", kSpeakerLs);
            setSpeaker(out.speakers[3], "4", kSpeakerRs);
            out.numChannels = 4;
        }
        if (choice >= 2) {
            setSpeaker(out.speakers[4], "5", kSpeakerC);
            out.numChannels = 5;
        }
    }
    int outputs = out.numChannels;
    if (outputs >= 2 && choice == 0) outputs = 2;
    if (outputs > 4 && choice == 1) outputs = 4;
    e.numOutputs = outputs;

    for (int i = 0; i < 2; ++i) {
        auto* menu = static_cast<COptionMenu*>(controls[kSpeakerIn1 + i]);
        if (!menu) continue;
        menu->removeAllEntry();
        if (i < in.numChannels) fillMenu(menu, &in);
        setParameter(kSpeakerIn1 + i, 0);
    }
    for (int j = 0; j < 5; ++j) {
        auto* menu = static_cast<COptionMenu*>(controls[kSpeakerOut1 + j]);
        if (!menu) continue;
        menu->removeAllEntry();
        if (j < outputs) fillMenu(menu, &out);
        for (VstInt32 k = 0; k < out.numChannels; ++k) {
            if (out.speakers[k].type == kDefaultSpeaker[j]) {
                fx->setParameter(kSpeakerOut1 + j, float(k));
                break;
            }
        }
    }
    e.updateSurroundGains();
    ++e.roomSerial;
    e.refreshControls = 0;
}

}  // namespace kelvoran
