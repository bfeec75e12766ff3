// The editor idles on its own thread while an audio thread renders and a third thread
// makes host parameter changes; run under ThreadSanitizer by scripts/test.
#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

#include "editor/anim_screen.h"
#include "editor_fixture.h"

namespace kelvoran::testing {
namespace {

TEST(EditorThreads, AudioIdleAndHostChangesTogether) {
    hostLog() = {};
    auto* effect = new EffectVST(hostCallback);
    effect->setSampleRate(44100);
    effect->setBlockSize(256);
    effect->resume();
    auto* editor = effect->kelvoranEditor();
    std::atomic<bool> stop{false}, finite{true};
    std::atomic<long> blocks{0}, idles{0}, changes{0};

    std::thread audio([&] {
        std::vector<float> in(256), outs[6];
        for (auto& o : outs) o.assign(256, 0.f);
        float* ins[2] = {in.data(), in.data()};
        float* out[6];
        for (int k = 0; k < 6; ++k) out[k] = outs[k].data();
        uint32_t r = 7;
        while (!stop) {
            for (float& x : in) x = float(int32_t(r = r * 1664525u + 1013904223u)) * 1e-10f;
            effect->processReplacing(ins, out, 256);
            for (float x : outs[0])
                if (!std::isfinite(x)) finite = false;
            ++blocks;
        }
    });
    // The window's thread: opens the editor, idles it as a host timer does, shows every
    // page and mode on the way, then closes it.
    std::thread window([&] {
        if (!editor->open(nullptr)) return;
        const int commands[][2] = {{tagViewToggle, 1}, {tagEqView, 1},  {tagExport, 1},
                                   {tagManual, 1},     {tagOptions, 1}, {tagOptions, 0},
                                   {tagViewToggle, 0}};
        int step = 0;
        while (!stop) {
            editor->idle();
            editor->getFrame()->redraw();
            if (++idles % 20 == 0) {
                const auto& c = commands[step++ % 7];
                effect->setParameter(c[0], float(c[1]));
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        editor->close();
    });
    // The host: automation of every parameter, now and then a program switch.
    uint32_t r = 3;
    auto rnd = [&] { return (r = r * 1103515245u + 12345u) >> 8; };
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(2500);
    while (std::chrono::steady_clock::now() < end) {
        const int index = int(rnd() % kReloadProgram);
        effect->setParameter(index, float(rnd() % 1000) / 1000.f);
        if (++changes % 500 == 0) effect->setProgram(int(rnd() % kNumPrograms));
        if (changes % 50 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    stop = true;
    audio.join();
    window.join();
    delete effect;
    EXPECT_TRUE(finite);
    EXPECT_GT(blocks, 10);
    EXPECT_GT(idles, 10);
    EXPECT_GT(changes, 100);
}

}  // namespace
}  // namespace kelvoran::testing
