// The room edited with the mouse on the window's thread, in the room editor and the 3-D
// view, while an audio thread renders and traces; run under ThreadSanitizer by
// scripts/test.
#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

#include "editor/anim_screen.h"
#include "editor_fixture.h"

namespace kelvoran::testing {
namespace {

long px(int g) { return 8 + 8 * g + 4; }

TEST(EditorThreads, RoomEditsWhileAudioPlays) {
    hostLog() = {};
    auto* effect = new EffectVST(hostCallback);
    effect->setSampleRate(44100);
    effect->setBlockSize(256);
    effect->resume();
    auto* editor = static_cast<KelvoranEditor*>(effect->getEditor());
    ASSERT_TRUE(editor->open(nullptr));
    CFrame* frame = editor->getFrame();
    std::atomic<bool> stop{false}, finite{true};
    std::atomic<long> blocks{0};

    std::thread audio([&] {
        std::vector<float> in(256), outs[6];
        for (auto& o : outs) o.assign(256, 0.f);
        float* ins[2] = {in.data(), in.data()};
        float* out[6];
        for (int k = 0; k < 6; ++k) out[k] = outs[k].data();
        for (int t = 0; !stop; ++t) {
            for (int j = 0; j < 256; ++j) in[j] = 0.3f * std::sin(0.01f * float(t * 256 + j));
            effect->processReplacing(ins, out, 256);
            for (float x : outs[0])
                if (!std::isfinite(x)) finite = false;
            ++blocks;
        }
    });

    auto mouse = [&](int kind, int x, int y, long buttons) {
        CPoint p(px(x), px(y));
        if (kind == 0) frame->onMouseDown(p, buttons);
        if (kind == 1) frame->onMouseMoved(p, buttons);
        if (kind == 2) frame->onMouseUp(p, buttons);
        editor->idle();
    };
    auto drag = [&](int x0, int y0, int x1, int y1, long buttons) {
        mouse(0, x0, y0, buttons);
        for (int k = 1; k <= 4; ++k) mouse(1, x0 + (x1 - x0) * k / 4, y0 + (y1 - y0) * k / 4, buttons);
        mouse(2, x1, y1, 0);
    };
    auto command = [&](int tag, float value) {
        effect->setParameter(tag, value);
        editor->idle();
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
    stop = true;
    audio.join();
    editor->close();
    delete effect;
    EXPECT_TRUE(finite);
    EXPECT_GT(blocks, 10);
}

}  // namespace
}  // namespace kelvoran::testing
