// The room edited with the mouse on the window's thread, in the room editor and the 3-D
// view, while an audio thread renders and traces; run under ThreadSanitizer by
// scripts/test.
#include <atomic>
#include <chrono>
#include <thread>

#include "audio_thread.h"
#include "editor/anim_screen.h"
#include "editor_fixture.h"

namespace kelvoran::testing {
namespace {

long px(int g) { return 8 + 8 * g + 4; }

TEST(EditorThreads, RoomEditsWhileAudioPlays) {
    hostLog() = {};
    EffectVST effect(hostCallback);
    effect.resume();
    auto& editor = *static_cast<KelvoranEditor*>(effect.getEditor());
    ASSERT_TRUE(editor.open(nullptr));
    AudioThread audio(effect, 1, 0.0);
    // Mouse events as the window delivers them, each followed by the host's idle call.
    auto drag = [&](int x0, int y0, int x1, int y1, long buttons) {
        CPoint p(px(x0), px(y0));
        editor.getFrame()->onMouseDown(p, buttons);
        for (int k = 1; k <= 4; ++k) {
            editor.idle();
            p = CPoint(px(x0 + (x1 - x0) * k / 4), px(y0 + (y1 - y0) * k / 4));
            editor.getFrame()->onMouseMoved(p, buttons);
        }
        editor.getFrame()->onMouseUp(p, 0);
        editor.idle();
    };
    auto command = [&](int tag, float value) {
        effect.setParameter(tag, value);
        editor.idle();
    };
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(2500);
    for (int round = 0; std::chrono::steady_clock::now() < end; ++round) {
        command(tagViewToggle, 0);
        command(tagBoxTool, 1);
        drag(10 + round % 5, 10, 40, 35, kLButton);
        command(tagMirror, float(round % 2));
        command(tagLineTool, 1);
        drag(12, 20, 20, 30, kLButton);
        command(tagEditTool, 1);
        drag(40, 35, 44, 38, kLButton);
        drag(25, 25, 27, 22, kLButton);  // the listener, when it is there
        drag(5, 30, 45, 30, kRButton);   // sweep
        command(tagUndo, 1), command(tagUndo, 0);
        command(tagJog, 0.3f);
        command(tagViewToggle, 1);
        drag(20, 20, 26, 17, kLButton);  // turn the 3-D view
        command(kWallHeight, float(round % 10) / 10.f);
        if (round % 3 == 2) command(tagClear, 1), command(tagClear, 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    audio.stop();
    editor.close();
    EXPECT_TRUE(audio.allFinite());
    EXPECT_GT(audio.rendered(), 10 * AudioThread::kBlock);
}

// Room edits on the window's thread while the host switches programs on its own: both
// write the working room and hand it to the tracer, so they must take turns.
TEST(EditorThreads, RoomEditsWhileTheHostSwitchesPrograms) {
    hostLog() = {};
    EffectVST effect(hostCallback);
    effect.resume();
    auto& editor = *static_cast<KelvoranEditor*>(effect.getEditor());
    ASSERT_TRUE(editor.open(nullptr));
    AudioThread audio(effect, 1, 0.0);
    std::atomic<bool> stop{false};
    std::atomic<int> switches{0};
    std::thread host([&] {
        for (uint32_t r = 5; !stop; ++switches) {
            r = r * 1103515245u + 12345u;
            effect.setProgram(int((r >> 8) % kNumPrograms));
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    auto drag = [&](int x0, int y0, int x1, int y1, long buttons) {
        CPoint p(px(x0), px(y0));
        editor.getFrame()->onMouseDown(p, buttons);
        p = CPoint(px(x1), px(y1));
        editor.getFrame()->onMouseMoved(p, buttons);
        editor.getFrame()->onMouseUp(p, 0);
        editor.idle();
    };
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
    for (int round = 0; std::chrono::steady_clock::now() < end; ++round) {
        effect.setParameter(tagBoxTool, 1), editor.idle();
        drag(10 + round % 5, 10, 40, 35, kLButton);
        effect.setParameter(tagEditTool, 1), editor.idle();
        drag(40, 35, 44, 38, kLButton);
        drag(5, 30, 45, 30, kRButton);
        effect.setParameter(tagUndo, 1), effect.setParameter(tagUndo, 0), editor.idle();
        if (round % 3 == 2) effect.setParameter(tagClear, 1), effect.setParameter(tagClear, 0);
    }
    stop = true;
    host.join();
    audio.stop();
    editor.close();
    EXPECT_TRUE(audio.allFinite());
    EXPECT_GT(switches, 10);
}

}  // namespace
}  // namespace kelvoran::testing
