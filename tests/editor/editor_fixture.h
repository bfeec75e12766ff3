// A headless editor on a real effect: the host callback records what the plug-in asks,
// the window is an image, and events go in through the frame as the toolkit delivers them.
#pragma once
#include <cairo.h>
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "editor/kelvoran_editor.h"
#include "engine/engine.h"
#include "engine/tags.h"
#include "gui/vstgui.h"
#include "shell/effect_vst.h"

namespace kelvoran::testing {

struct HostLog {
    std::vector<std::pair<int, float>> automated;
    std::vector<std::string> gestures;  // "begin N" / "end N"
    bool fileDialog = false;            // the host offers its own file dialog
    std::string chosenPath;             // what that dialog answers; empty cancels
    std::vector<std::string> dialogTitles;
    std::vector<std::string> dialogFolders;  // where each host dialog was asked to start
    std::vector<std::string> fileTypes;      // the extensions of the last host dialog
};
HostLog& hostLog();
VstIntPtr VSTCALLBACK hostCallback(AEffect* effect, VstInt32 opcode, VstInt32 index,
                                   VstIntPtr value, void* ptr, float opt);

class EditorTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    KelvoranEditor& editor() { return *effect->kelvoranEditor(); }
    ReverbEngine& engine() { return *effect->engine; }
    CFrame* frame() { return editor().getFrame(); }
    void open() { ASSERT_TRUE(editor().open(nullptr)); }
    // One host idle call; drawing happens here.
    void idle() { editor().idle(); }
    // Idle calls until at least one paced step has run.
    void pacedIdle();
    // Redraws every view into the frame's image.
    void render();
    uint32_t pixel(long x, long y);

    CControl* control(long tag, int nth = 0);
    void press(long x, long y, long buttons = kLButton);
    void move(long x, long y, long buttons = kLButton);
    void release(long x, long y, long buttons = 0);
    void click(long x, long y, long buttons = kLButton) {
        press(x, y, buttons);
        release(x, y);
    }
    void typeText(const std::string& text);
    void key(int character, unsigned char virt = 0);

    EffectVST* effect = nullptr;
};

}  // namespace kelvoran::testing
