// The editor window as a user and a host meet it: controls after open, close and
// reopen, the traffic with the effect, the preset menus, the name field, preset files
// and the idle's pacing.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

#include "editor/anim_screen.h"
#include "editor/custom_controls.h"
#include "editor_fixture.h"
#include "engine/formatters.h"
#include "presets/factory.h"

namespace kelvoran::testing {
namespace {

namespace fs = std::filesystem;

// Every tag open creates, in the frame.
const long kAllTags[] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 17, 18,
                         19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37,
                         38, 39, 40, 41, 42, 43, 44, 45, 46, 48, 49, 50, 51, 52, 53, 54, 55, 56, 57,
                         58, 64, 65, 66, 68, 69, 70, 71, 72, 73, 74, 75, 76, 77, 79, 80, 81};

class EditorWindow : public EditorTest {
protected:
    void openAndSettle() {
        open();
        render();
        // Clearing both logs here means later checks see only the traffic that the test itself
        // causes.
        hostLog().automated.clear();  // the position controls report their first values once
        hostLog().gestures.clear();
    }
    CParamDisplay* displayAt(const CRect& r) {
        for (long i = 0; i < frame()->getNbViews(); ++i)
            if (auto* d = dynamic_cast<CParamDisplay*>(frame()->getView(i)))
                if (d->getViewSize() == r && !dynamic_cast<CControl*>(d)->getListener()) return d;
        return nullptr;
    }
    static CPoint centre(const CRect& r) {
        return CPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    }
    void clickAt(const CRect& r) {
        const CPoint p = centre(r);
        click(p.h, p.v);
    }
    // Opens the main preset menu and picks entry `index`, or entry `sub` of its sub-menu.
    void choosePreset(long index, long sub = -1) {
        // Index 0 of presetMenu is the main menu; in popupEntryRect, level 0 is that popup and
        // level 1 the sub-menu opened from it.
        auto* menu = editor().presetMenu(0);
        clickAt(menu->getViewSize());
        ASSERT_TRUE(menu->isPopupOpen());
        clickAt(menu->popupEntryRect(0, index));
        if (sub >= 0) clickAt(menu->popupEntryRect(1, sub));
    }
    bool automated(int tag) const {
        for (const auto& a : hostLog().automated)
            if (a.first == tag) return true;
        return false;
    }
    std::string scratch(const std::string& name) {
        const fs::path dir =
            fs::temp_directory_path() / ("kelvoran_editor_" + std::to_string(::getpid()));
        fs::create_directories(dir);
        return (dir / name).string();
    }
};

TEST_F(EditorWindow, OpenCloseReopenRebuildsEveryControlWithCurrentValues) {
    // Three full rounds prove that closing tears the controls down and that each open rebuilds
    // them from current values.
    for (int round = 0; round < 3; ++round) {
        open();
        for (long tag : kAllTags) EXPECT_NE(control(tag), nullptr) << "tag " << tag;
        EXPECT_EQ(control(kWallAbsorb)->getViewSize(), CRect(440, 41, 482, 78));  // 42 x 37 frames
        EXPECT_FLOAT_EQ(control(kWallHeight)->getValue(), effect->getParameter(kWallHeight));
        EXPECT_FLOAT_EQ(control(eqGainParam(2))->getValue(), effect->getParameter(eqGainParam(2)));
        EXPECT_EQ(control(tagLineTool)->getValue(), 1.f);
        EXPECT_EQ(control(tagBoxTool)->getValue(), 0.f);
        render();
        editor().close();
        EXPECT_EQ(frame(), nullptr);
        // Host changes while closed reach the engine and leave the editor alone.
        effect->setParameter(kWallHeight, 0.1f * float(round + 2));
        // Display-mode, preset-menu and jog tags set while no window exists must reach only the
        // effect.
        effect->setParameter(tagEqView, 1);
        effect->setParameter(tagViewToggle, 1);
        effect->setParameter(tagPresetMenu, 2);
        effect->setParameter(tagJog, 0.5f);
    }
    open();
    EXPECT_FLOAT_EQ(control(kWallHeight)->getValue(), 0.4f);
}

TEST_F(EditorWindow, ReopensOnTheDisplayModeLastChosen) {
    struct Case {
        int tag;
        float value;
        int32_t mode;
        float toggle, eqButton, exportButton;
    } cases[] = {
        {tagEqView, 1, modeEq, 0, 1, 0},
        {tagViewToggle, 1, mode3D, 1, 0, 0},
        {tagViewToggle, 0, modeRoom, 0, 0, 0},
        {tagExport, 1, modeExport, 1, 0, 0},  // export: back on the page with its button off
    };
    for (const Case& c : cases) {
        open();
        // The mode is chosen while the window is open, so that closing and reopening has to
        // restore it.
        effect->setParameter(c.tag, c.value);
        editor().close();
        open();
        EXPECT_EQ(editor().mainScreen->displayMode, c.mode) << c.tag;
        // Both the screen and the engine's view must agree on the restored mode.
        EXPECT_EQ(engine().view.displayMode, c.mode);
        EXPECT_EQ(control(tagViewToggle)->getValue(), c.toggle) << c.tag;
        EXPECT_EQ(control(tagEqView)->getValue(), c.eqButton) << c.tag;
        EXPECT_EQ(control(tagExport)->getValue(), c.exportButton) << c.tag;
        render();
        // drawnMode is read after render to show the restored mode was actually drawn, not just
        // stored.
        EXPECT_EQ(editor().mainScreen->drawnMode, c.mode);
        editor().close();
    }
}

TEST_F(EditorWindow, DisplaysShowTheEngineQuantities) {
    openAndSettle();
    effect->setParameter(kWallHeight, 0.6f);
    effect->setParameter(kWetGain, 0.3f);
    effect->setParameter(kPreDelay, 0.2f);
    effect->setParameter(kStereoWidth, 0.8f);
    struct Case {
        CRect rect;
        float quantity;
        Formatter format;
    } cases[] = {
        {{442, 85, 480, 96}, 1 - engine().wallAbsorb, formatPercentHundredths},
        {{586, 85, 624, 96}, engine().height * 0.5f + 2, formatMetres},
        {{648, 85, 686, 96}, float(engine().numTaps), formatInteger},
        {{442, 197, 480, 208}, (1 - engine().airAbsorb) * 100, formatPercentHundredths},
        {{441, 307, 479, 318}, engine().preDelayMs, formatMilliseconds},
        {{537, 307, 575, 318}, float(engine().headAngleDegrees), formatInteger},
        {{601, 307, 639, 318}, engine().wetGain * 1.58489f, formatDecibels},
        {{550, 461, 580, 472}, engine().width, formatWidth},
    };
    for (const Case& c : cases) {
        CParamDisplay* d = displayAt(c.rect);
        ASSERT_NE(d, nullptr) << c.rect.left << "," << c.rect.top;
        char expected[kFormatSize];
        c.format(c.quantity, expected);
        // The rectangle is attached to the message so a failing case can be identified.
        EXPECT_EQ(d->displayText(), expected) << c.rect.left << "," << c.rect.top;
    }
}

TEST_F(EditorWindow, KnobsSendAutomationButtonsAndPinMenusDoNot) {
    openAndSettle();
    // Drag the wall-absorb knob and an EQ knob upwards.
    for (int tag : {int(kWallAbsorb), eqGainParam(1)}) {
        const CPoint p = centre(control(tag)->getViewSize());
        const float before = effect->getParameter(tag);
        press(p.h, p.v);
        // A 30-pixel upward drag must change the value and report it to the host through
        // automation.
        move(p.h, p.v - 30);
        release(p.h, p.v - 30);
        EXPECT_TRUE(automated(tag)) << tag;
        EXPECT_NE(effect->getParameter(tag), before);
        // The last automated value must equal the parameter as it now stands, so the host holds
        // the final position.
        EXPECT_FLOAT_EQ(hostLog().automated.back().second, effect->getParameter(tag));
    }
    EXPECT_EQ(hostLog().gestures.front(), "begin 2");
    // After this clear, the empty checks below cover only the buttons and the pin menu.
    hostLog().automated.clear();

    const float stereo = effect->getParameter(kStereo);
    clickAt(control(kStereo)->getViewSize());
    clickAt(control(kReverse)->getViewSize());
    EXPECT_NE(effect->getParameter(kStereo), stereo);
    auto* pin = static_cast<COptionMenu*>(control(kSpeakerIn1));
    ASSERT_EQ(pin->getNbEntries(), 2);  // "L" and "R" of our own arrangement
    EXPECT_STREQ(pin->getEntryText(1), "R");
    clickAt(pin->getViewSize());
    // Picking entry 1, "R", sets the pin parameter to 1 without any automation call.
    clickAt(pin->popupEntryRect(0, 1));
    EXPECT_EQ(effect->getParameter(kSpeakerIn1), 1.f);
    EXPECT_TRUE(hostLog().automated.empty());
    render();  // fake controls report nothing new either
    EXPECT_TRUE(hostLog().automated.empty());
}

// Hosts that name no speakers: each pin menu entry shows the speaker's type, or its
// number where the type says nothing (a zeroed record reads as mono).
TEST_F(EditorWindow, PinMenusNameSpeakersTheHostLeftUnnamed) {
    openAndSettle();
    // Zero-initialised, so no speaker of the input arrangement has a type, and its menu must fall
    // back to numbers.
    VstSpeakerArrangement in{}, out{};
    in.type = kSpeakerArrStereo;
    in.numChannels = 2;
    out.type = kSpeakerArr51;
    out.numChannels = 6;
    const VstInt32 types[] = {kSpeakerL, kSpeakerR, kSpeakerC, kSpeakerLfe, kSpeakerLs, kSpeakerRs};
    for (int k = 0; k < 6; ++k) out.speakers[k].type = types[k];
    ASSERT_TRUE(effect->setSpeakerArrangement(&in, &out));
    effect->setParameter(kOutputsChoice, 2);
    // The idle applies the new arrangement to the pin menus.
    idle();
    auto* outPin = static_cast<COptionMenu*>(control(kSpeakerOut1));
    ASSERT_EQ(outPin->getNbEntries(), 6);
    const char* const shown[] = {"L", "R", "C", "LFE", "Ls", "Rs"};
    for (int k = 0; k < 6; ++k) EXPECT_STREQ(outPin->getEntryText(k), shown[k]);
    auto* inPin = static_cast<COptionMenu*>(control(kSpeakerIn1));
    ASSERT_EQ(inPin->getNbEntries(), 2);
    EXPECT_STREQ(inPin->getEntryText(0), "1");
    EXPECT_STREQ(inPin->getEntryText(1), "2");
}

TEST_F(EditorWindow, MovedPositionsReachTheHostFromTheNextRedraw) {
    openAndSettle();
    engine().earsX = 30;
    // Reporting the change does not automate anything at once; the positions go to the host on the
    // next render.
    editor().valueChanged(editor().mainScreen);
    EXPECT_TRUE(hostLog().automated.empty());
    render();
    ASSERT_TRUE(automated(kListenerX));
    // Every position is announced in whole metres x 0.02; the listener's new one among them.
    const float metres[] = {engine().earsX,    engine().earsY,    engine().source1X,
                            engine().source1Y, engine().source2X, engine().source2Y};
    for (const auto& a : hostLog().automated) {
        ASSERT_GE(a.first, kListenerX);
        ASSERT_LE(a.first, kSource2Y);
        // The tag's offset from kListenerX indexes the metres array, so the six position tags must
        // run in that order; 30 metres gives 30 * 0.02 = 0.6.
        EXPECT_FLOAT_EQ(a.second, metres[a.first - kListenerX] * 0.02f);
    }
    EXPECT_FLOAT_EQ(metres[0] * 0.02f, 0.6f);
}

TEST_F(EditorWindow, PresetMenuCategoriesAndArrowsChoosePrograms) {
    openAndSettle();
    choosePreset(7, 0);  // "Drums:", first entry
    EXPECT_EQ(effect->getProgram(), 26);
    EXPECT_EQ(editor().programNameField()->getText(), std::string(engine().programs[26].name));

    // Next from 89 gives 0, and previous from 0 gives 89 again, so the arrows wrap around the ends
    // of the bank.
    effect->setProgram(89);
    clickAt(control(tagNextProgram)->getViewSize());
    EXPECT_EQ(effect->getProgram(), 0);
    clickAt(control(tagPreviousProgram)->getViewSize());
    EXPECT_EQ(effect->getProgram(), 89);
    EXPECT_EQ(editor().programNameField()->getText(), std::string(engine().programs[89].name));
    // the sub-menus list the bank by category
    auto* vocals = editor().presetMenu(8);
    EXPECT_EQ(vocals->getNbEntries(), 14);
    // Entry 13, the last of the 14, is program 89.
    EXPECT_STREQ(vocals->getEntryText(13), engine().programs[89].name);
    EXPECT_EQ(kCategories[6].count, 19);
}

TEST_F(EditorWindow, ResetCurrentRestoresTheFactoryProgram) {
    openAndSettle();
    effect->setProgram(12);
    engine().appendWall(1, 1, 2, 2);
    effect->setParameter(kWallAbsorb, 0.93f);
    KelvoranProgram factory = engine().programs[12];
    factory.numWalls = 0;
    ASSERT_TRUE(fillFactoryProgram(factory, 12));
    // This confirms the edit really changed the walls, so the reset has something visible to undo.
    ASSERT_NE(engine().programs[12].numWalls, factory.numWalls);

    choosePreset(2);  // "Reset current"
    const KelvoranProgram& now = engine().programs[12];
    EXPECT_EQ(now.numWalls, factory.numWalls);
    // Only the first numWalls walls are compared, since entries beyond the count need not match.
    EXPECT_EQ(std::memcmp(now.walls, factory.walls, sizeof(Wall) * factory.numWalls), 0);
    EXPECT_EQ(engine().numWalls, factory.numWalls);  // reloaded into the working room
    EXPECT_FLOAT_EQ(effect->getParameter(kWallAbsorb), factory.slot[kParameterSlot[kWallAbsorb]]);
    // Both the effect's parameter and the knob must show the factory slot value after the reset.
    EXPECT_FLOAT_EQ(control(kWallAbsorb)->getValue(), factory.slot[kParameterSlot[kWallAbsorb]]);
}

TEST_F(EditorWindow, TypedNameIsCutTo27CharactersAndShowsInTheMenu) {
    openAndSettle();
    effect->setProgram(30);  // Drums, entry 4
    clickAt(editor().programNameField()->getViewSize());
    // Sixty backspaces clear any existing name, which can hold at most 27 characters.
    for (int i = 0; i < 60; ++i) key(0, VKEY_BACK);
    const std::string typed = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmn";  // 40 characters
    typeText(typed);
    key(0, VKEY_RETURN);
    EXPECT_EQ(std::string(engine().programs[30].name), typed.substr(0, 27));
    // Index 27 holds the terminator that follows the 27 characters kept.
    EXPECT_EQ(engine().programs[30].name[27], 0);
    // Program 30 is four past the category's first program, 26, so it appears as entry 4 of the
    // sub-menu.
    EXPECT_EQ(std::string(editor().presetMenu(4)->getEntryText(4)), typed.substr(0, 27));
    char hostName[64] = {};
    effect->getProgramName(hostName);
    EXPECT_EQ(std::string(hostName), typed.substr(0, 23));  // what a host's 24-byte buffer takes
}

TEST_F(EditorWindow, NameFieldFollowsTheHostsProgramAndName) {
    openAndSettle();
    effect->setProgram(57);
    char name[] = "Renamed by host";
    effect->setProgramName(name);
    // The field only follows the host's change on a paced idle step, so one plain idle may not be
    // enough.
    pacedIdle();
    EXPECT_EQ(editor().programNameField()->getText(), "Renamed by host");
}

// Save through our own dialog in the frame, load through the host's dialog.
TEST_F(EditorWindow, SaveThenLoadRoundTripsAProgramFile) {
    openAndSettle();
    effect->setProgram(40);
    engine().appendWall(3, 4, 5, 6);
    const KelvoranProgram saved = engine().programs[40];
    const std::string chosen = scratch("round.txt");
    std::vector<std::string> titles;
    std::string folder;
    // The hook runs while the frame shows its modal dialog. It records the folder the dialog
    // opened in, switches to the scratch folder, types the file name one key at a time and
    // confirms with Return.
    frame()->modalHook = [&](CFrame* f) {
        auto* dialog = dynamic_cast<CFileDialogView*>(f->getModalView());
        ASSERT_NE(dialog, nullptr);
        folder = dialog->folder();
        dialog->enterFolder(fs::path(chosen).parent_path().string());
        CKeyCode k;
        for (char c : fs::path(chosen).filename().string()) {
            k.character = c;
            dialog->onKeyDown(k);
        }
        CKeyCode enter;
        enter.virt = VKEY_RETURN;
        dialog->onKeyDown(enter);
    };
    choosePreset(1);  // "Save preset"
    // Cleared so that no later modal view gets driven by this hook.
    frame()->modalHook = nullptr;
    EXPECT_EQ(folder, KelvoranEditor::libraryFolder());
    // The name typed was round.txt, yet round.fxp is expected, so the save replaces the extension.
    const std::string written = scratch("round.fxp");
    ASSERT_TRUE(fs::exists(written));
    EXPECT_EQ(fs::file_size(written), 9496u);

    effect->setProgram(3);
    hostLog().fileDialog = true;
    // With fileDialog set, the host's own dialog handles the load and answers with the file just
    // written.
    hostLog().chosenPath = written;
    choosePreset(0);  // "Load preset"
    ASSERT_EQ(hostLog().dialogTitles.size(), 1u);
    EXPECT_EQ(hostLog().dialogTitles[0], "Select filename to LOAD");
    // Any case of the extension, or every file; the folder the save chose.
    EXPECT_EQ(hostLog().fileTypes, (std::vector<std::string>{"fxp", "FXP", "*"}));
    EXPECT_EQ(hostLog().dialogFolders[0], fs::path(written).parent_path().string());
    // The whole program record must match byte for byte, name and walls included, although it was
    // saved from slot 40 and loaded into slot 3.
    EXPECT_EQ(std::memcmp(&engine().programs[3], &saved, sizeof saved), 0);
    EXPECT_EQ(engine().numWalls, saved.numWalls);
    EXPECT_STREQ(editor().presetMenu(1)->getEntryText(3), saved.name);  // Cathedrals, program 3
    // Removes the scratch folder and both files inside it.
    fs::remove_all(fs::path(written).parent_path());
}

TEST_F(EditorWindow, CancelledLoadChangesNothing) {
    openAndSettle();
    const KelvoranProgram before = engine().program();
    // chosenPath stays empty, so the callback returns no path, which the load must treat as a
    // cancel.
    hostLog().fileDialog = true;  // answers with no file
    choosePreset(0);
    EXPECT_EQ(std::memcmp(&engine().program(), &before, sizeof before), 0);
}

// Counting ray steps: a trace of 32 units moves the tracer's cursor by 1024 rays, a
// 512-sample block by 256.
class IdleTracing : public EditorTest {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        effect->setParameter(kNumRays, 0.25f);
        // The block is needed so that the rebuild triggered by the parameter change happens before
        // the cursor is read.
        block();  // the program switch's rebuild
        n = engine().numTaps;
        // If 1024 were a multiple of the tap count, a paced step would leave the cursor where it
        // was and the count would prove nothing.
        ASSERT_NE(1024 % n, 0);
    }
    int cursor() { return engine().rayCursor; }
    void block() {
        float* in[2] = {silence.data(), silence.data()};
        float* out[6];
        for (int k = 0; k < 6; ++k) out[k] = outs[k].data();
        effect->processReplacing(in, out, 512);
    }
    std::vector<float> silence = std::vector<float>(512);
    std::vector<std::vector<float>> outs =
        std::vector<std::vector<float>>(6, std::vector<float>(512));
    int n = 0;
};

TEST_F(IdleTracing, WithoutAudioTheIdleTracesAtItsPace) {
    open();
    pacedIdle();  // this step still sees the block of the set-up
    int steps = 0, expected = cursor();
    uint32_t last = editor().lastIdleTime;
    for (int i = 0; i < 150; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        idle();
        if (editor().lastIdleTime != last) {
            // Consecutive paced steps must lie at least kIdlePeriodMs apart.
            EXPECT_GE(editor().lastIdleTime - last, kIdlePeriodMs);
            last = editor().lastIdleTime;
            // Each paced step moves the cursor by 1024 modulo n; idle calls without a step must
            // leave it unmoved.
            expected = (expected + 1024) % n;
            ++steps;
        }
        ASSERT_EQ(cursor(), expected) << "idle call " << i;
    }
    // 150 sleeps of at least 2 ms each span over 300 ms, long enough for two paced steps.
    EXPECT_GE(steps, 2);
}

TEST_F(IdleTracing, WithAudioRunningTheIdleLeavesTracingToTheBlocks) {
    open();
    int steps = 0, expected = cursor();
    uint32_t last = editor().lastIdleTime;
    for (int i = 0; i < 150; ++i) {
        block();
        // Each 512-sample block moves the cursor by 256; the paced steps still run and are
        // counted, but they must add nothing to the cursor.
        expected = (expected + 256) % n;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        idle();
        if (editor().lastIdleTime != last) last = editor().lastIdleTime, ++steps;
        ASSERT_EQ(cursor(), expected) << "idle call " << i;
    }
    EXPECT_GE(steps, 2);
}

TEST_F(EditorWindow, JogSpringsBackAndSwitchesToTheRoomOnlyWhileSpun) {
    openAndSettle();
    effect->setParameter(tagViewToggle, 1);  // 3-D view
    auto* jog = static_cast<CAnimJog*>(control(tagJog));
    // Setting the value directly, with no mouse involved, must spring back on its own and keep the
    // 3-D view.
    jog->setValue(0.5f);
    pacedIdle();
    EXPECT_EQ(editor().mainScreen->displayMode, mode3D);  // springing back alone
    EXPECT_FLOAT_EQ(editor().mainScreen->rayTravel, 0.49f);
    const CPoint p = centre(jog->getViewSize());
    press(p.h, p.v);
    // A 100-pixel drag to the right spins the jog; the switch to the room view and the clearing of
    // the toggle only happen on release.
    move(p.h + 100, p.v);
    EXPECT_GT(editor().mainScreen->rayTravel, 0.f);
    pacedIdle();
    release(p.h + 100, p.v);
    EXPECT_EQ(editor().mainScreen->displayMode, modeRoom);
    EXPECT_EQ(control(tagViewToggle)->getValue(), 0.f);
}

TEST_F(EditorWindow, ManualAndOptionsAreExclusivePages) {
    openAndSettle();
    clickAt(control(tagManual)->getViewSize());
    EXPECT_EQ(editor().page, pageHelp);
    clickAt(control(tagOptions)->getViewSize());
    EXPECT_EQ(editor().page, pageOptions);
    EXPECT_EQ(control(tagManual)->getValue(), 0.f);
    EXPECT_EQ(control(tagOptions)->getValue(), 1.f);
    // Clicking Options a second time closes it and returns to the normal page.
    clickAt(control(tagOptions)->getViewSize());
    EXPECT_EQ(editor().page, pageNormal);
    EXPECT_EQ(control(tagOptions)->getValue(), 0.f);
}

TEST_F(EditorWindow, DryKnobOpensAtZeroWhenDryValuesAreKept) {
    effect->setParameter(kDryGain, 0.7f);
    // With prefKeepDry set, the dry knob must open at 0 although the parameter holds 0.7.
    engine().bankHeader.preferenceFlags = prefKeepDry;
    open();
    EXPECT_EQ(control(kDryGain)->getValue(), 0.f);
}

TEST_F(EditorWindow, ExportCountdownRunsTheExporterOnTheFourthIdle) {
    openAndSettle();
    effect->setParameter(tagExport, 1);
    KLAnimScreen& s = *editor().mainScreen;
    s.exportPage.exportRate = 44100;
    editor().exportRequest.returnPath = scratch("impulse.wav");
    engine().view.exportCountdown = 1;
    idle();
    idle();
    // Starting from 1, two idles bring the countdown to 3; the next idle runs the exporter, resets
    // it to 0 and returns to the room view.
    EXPECT_EQ(engine().view.exportCountdown, 3);
    EXPECT_EQ(s.displayMode, modeExport);
    idle();
    EXPECT_EQ(engine().view.exportCountdown, 0);
    EXPECT_EQ(s.displayMode, modeRoom);
    EXPECT_EQ(control(tagExport)->getValue(), 0.f);
    EXPECT_TRUE(fs::exists(scratch("impulse.wav")));
    // The scratch name only serves to reach the folder, which is then removed along with the
    // exported file.
    fs::remove_all(fs::path(scratch("x")).parent_path());
}

}  // namespace
}  // namespace kelvoran::testing

namespace kelvoran::testing {
namespace {

TEST(TwoEditors, InstancesWithOpenWindowsStayIndependent) {
    // This test has no fixture, so it resets the shared log itself.
    hostLog() = {};
    EffectVST a(hostCallback), b(hostCallback);
    auto& ea = *a.kelvoranEditor();
    auto& eb = *b.kelvoranEditor();
    ASSERT_TRUE(ea.open(nullptr));
    ASSERT_TRUE(eb.open(nullptr));
    a.setParameter(tagEqView, 1);
    a.setParameter(kWallHeight, 0.9f);
    a.setProgram(26);
    // Moving each editor's last idle time 1000 back makes the next idle run a paced step at once.
    ea.lastIdleTime -= 1000;  // a paced step is due in both windows
    eb.lastIdleTime -= 1000;
    ea.idle();
    eb.idle();
    // None of a's changes, whether display mode, program or wall height, may show in b's window or
    // engine.
    EXPECT_EQ(eb.mainScreen->displayMode, b.engine->view.displayMode.load());
    EXPECT_NE(eb.mainScreen->displayMode, modeEq);
    EXPECT_EQ(b.getProgram(), 0);
    EXPECT_EQ(eb.controlFor(kWallHeight)->getValue(), b.getParameter(kWallHeight));
    EXPECT_EQ(ea.controlFor(kWallHeight)->getValue(), a.getParameter(kWallHeight));
    EXPECT_NE(ea.programNameField()->getText(), eb.programNameField()->getText());
    ea.close();
    eb.idle();  // the other window carries on
    EXPECT_TRUE(eb.isWindowOpen());
    eb.close();
}

}  // namespace
}  // namespace kelvoran::testing
