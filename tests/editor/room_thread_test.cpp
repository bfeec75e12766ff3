// The room edited with the mouse on the window's thread, in the room editor and the 3-D
// view, while an audio thread renders and traces (and, in the second test, the host
// switches programs on a thread of its own); run under ThreadSanitizer by scripts/test.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>

#include <unistd.h>

#include "audio_thread.h"
#include "editor/anim_screen.h"
#include "editor_fixture.h"
#include "presets/exporter.h"

namespace kelvoran::testing {
namespace {

long px(int g) { return 8 + 8 * g + 4; }

// An open editor on this (the window's) thread with audio running on another.
struct EditingWhileAudioPlays {
    EffectVST effect{hostCallback};
    KelvoranEditor& editor;
    std::unique_ptr<AudioThread> audio;

    EditingWhileAudioPlays() : editor(*effect.kelvoranEditor()) {
        hostLog() = {};
        effect.resume();
        if (editor.open(nullptr)) audio = std::make_unique<AudioThread>(effect, 1, 0.0);
    }
    // Mouse events as the window delivers them, each followed by the host's idle call.
    void drag(int x0, int y0, int x1, int y1, long buttons, int steps = 4) {
        CPoint p(px(x0), px(y0));
        editor.getFrame()->onMouseDown(p, buttons);
        for (int k = 1; k <= steps; ++k) {
            editor.idle();
            p = CPoint(px(x0 + (x1 - x0) * k / steps), px(y0 + (y1 - y0) * k / steps));
            editor.getFrame()->onMouseMoved(p, buttons);
        }
        editor.getFrame()->onMouseUp(p, 0);
        editor.idle();
    }
    void command(int tag, float value) {
        effect.setParameter(tag, value);
        editor.idle();
    }
    // Stops the audio and closes the editor; true when every rendered sample was finite.
    bool finish() {
        audio->stop();
        editor.close();
        return audio->allFinite();
    }
};

TEST(EditorThreads, RoomEditsWhileAudioPlays) {
    EditingWhileAudioPlays t;
    ASSERT_TRUE(t.audio);
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(2500);
    for (int round = 0; std::chrono::steady_clock::now() < end; ++round) {
        t.command(tagViewToggle, 0);
        t.command(tagBoxTool, 1);
        t.drag(10 + round % 5, 10, 40, 35, kLButton);
        t.command(tagMirror, float(round % 2));
        t.command(tagLineTool, 1);
        t.drag(12, 20, 20, 30, kLButton);
        t.command(tagEditTool, 1);
        t.drag(40, 35, 44, 38, kLButton);
        t.drag(25, 25, 27, 22, kLButton);  // the listener, when it is there
        t.drag(5, 30, 45, 30, kRButton);   // sweep
        t.command(tagUndo, 1), t.command(tagUndo, 0);
        t.command(tagJog, 0.3f);
        t.command(tagViewToggle, 1);
        t.drag(20, 20, 26, 17, kLButton);  // turn the 3-D view
        t.command(kWallHeight, float(round % 10) / 10.f);
        if (round % 3 == 2) t.command(tagClear, 1), t.command(tagClear, 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    const long rendered = t.audio->rendered();
    EXPECT_TRUE(t.finish());
    EXPECT_GT(rendered, 10 * AudioThread::kBlock);
}

// Room edits on the window's thread while the host switches programs on its own: both
// write the working room and hand it to the tracer, so they must take turns.
TEST(EditorThreads, RoomEditsWhileTheHostSwitchesPrograms) {
    EditingWhileAudioPlays t;
    ASSERT_TRUE(t.audio);
    std::atomic<bool> stop{false};
    std::atomic<int> switches{0};
    std::thread host([&] {
        for (uint32_t r = 5; !stop; ++switches) {
            r = r * 1103515245u + 12345u;
            t.effect.setProgram(int((r >> 8) % kNumPrograms));
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    // Edits go on for at least 1.5 s and until the host has switched a few times: a
    // program switch under a sanitizer on a slow machine can take over 100 ms.
    const auto start = std::chrono::steady_clock::now();
    auto editing = [&] {
        const auto spent = std::chrono::steady_clock::now() - start;
        if (spent > std::chrono::seconds(60)) return false;
        return spent < std::chrono::milliseconds(1500) || switches <= 10;
    };
    for (int round = 0; editing(); ++round) {
        t.command(tagBoxTool, 1);
        t.drag(10 + round % 5, 10, 40, 35, kLButton, 1);
        t.command(tagEditTool, 1);
        t.drag(40, 35, 44, 38, kLButton, 1);
        t.drag(5, 30, 45, 30, kRButton, 1);
        t.command(tagUndo, 1), t.command(tagUndo, 0);
        if (round % 3 == 2) t.command(tagClear, 1), t.command(tagClear, 0);
    }
    stop = true;
    host.join();
    EXPECT_TRUE(t.finish());
    EXPECT_GT(switches, 10);
}

// An impulse-response export, which the export page runs on the window's thread, while
// the host switches programs: the export has the engine to itself until it is done.
TEST(EditorThreads, ExportWhileTheHostSwitchesPrograms) {
    EditingWhileAudioPlays t;
    ASSERT_TRUE(t.audio);
    const int shortRooms[] = {26, 58, 59, 62};  // quick to export
    std::atomic<bool> stop{false};
    std::atomic<int> switches{0};
    std::thread host([&] {
        for (uint32_t r = 9; !stop; ++switches) {
            r = r * 1103515245u + 12345u;
            t.effect.setProgram(shortRooms[(r >> 8) % 4]);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    const std::string path =
        ::testing::TempDir() + "kelvoran_export_thread_" + std::to_string(::getpid()) + ".wav";
    Exporter exporter(t.effect.engine);
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(exporter.exportImpulse(exportWav16, 44100.0f, 1, 1, path), ExportResult::written);
    stop = true;
    host.join();
    std::remove(path.c_str());
    EXPECT_TRUE(t.finish());
    EXPECT_GT(switches, 0);
}

}  // namespace
}  // namespace kelvoran::testing
