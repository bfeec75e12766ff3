// The audio thread renders while another thread changes parameters, the room and programs,
// and a third traces as the editor's idle does. Built with ThreadSanitizer in CI.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <mutex>
#include <thread>
#include <vector>

#include "tests/engine/fixture.h"

using namespace kelvoran;
using namespace kelvoran::test;

TEST(Threads, RenderingParametersRoomAndIdleTracingTogether) {
    auto e = makeEngine();
    for (int p = 0; p < 3; ++p) addBox(e->programs[p], 5 + p, 5, 40, 30 + p);
    switchProgram(*e, 0);
    std::atomic<bool> stop{false};
    std::atomic<long> blocks{0}, idleTraces{0};
    std::atomic<bool> finite{true};

    std::thread audio([&] {
        auto in = noise(256);
        std::vector<std::vector<float>> out(6, std::vector<float>(256));
        float* ins[2] = {in.data(), in.data()};
        float* outs[6];
        for (int k = 0; k < 6; ++k) outs[k] = out[k].data();
        while (!stop) {
            e->processBlock(ins, outs, 256);
            for (int k = 0; k < 2; ++k)
                for (float x : out[k])
                    if (!std::isfinite(x)) finite = false;
            ++blocks;
        }
    });
    std::thread idle([&] {
        while (!stop) {
            if (e->tapsLock.try_lock()) {
                e->commitTaps();
                e->trace(32);
                e->tapsLock.unlock();
                ++idleTraces;
            }
            std::this_thread::yield();
        }
    });

    // At least 1.5 s; on a loaded machine longer, until both other threads have had their
    // turns (at most 15 s), so the counts below test the protocol, not the scheduler.
    const auto start = std::chrono::steady_clock::now();
    auto running = [&] {
        const auto t = std::chrono::steady_clock::now() - start;
        if (t < std::chrono::milliseconds(1500)) return true;
        return (blocks <= 10 || idleTraces == 0) && t < std::chrono::seconds(15);
    };
    uint32_t r = 5;
    auto rnd = [&] { return (r = r * 1103515245u + 12345u) >> 8; };
    for (int i = 0; running(); ++i) {
        int index = int(rnd() % 47);
        e->applyParameter(index, float(rnd() % 1000) / 1000.0f);
        if (i % 7 == 0) e->applyParameter(24, float(rnd() % 2));
        if (i % 11 == 0) e->applyParameter(45, float(rnd() % 100) / 100.0f);
        if (i % 5 == 0)
            e->appendWall(int(rnd() % 50), int(rnd() % 50), int(rnd() % 50), int(rnd() % 50));
        if (i % 5 == 2 && e->numWalls > 4) e->removeWall(int(rnd() % e->numWalls));
        if (i % 13 == 0) e->moveWallEnds(5, 5, 6, 6, true);
        if (i % 997 == 0) switchProgram(*e, int(rnd() % 3));
        if (i % 3 == 0) std::this_thread::yield();
    }
    stop = true;
    audio.join();
    idle.join();
    EXPECT_TRUE(finite);
    EXPECT_GT(blocks, 10);
    EXPECT_GT(idleTraces, 0);
}

// The protocol's guards: a pause puts `ready` back as it found it, a block that returns
// early still lowers its flag (or the next pause would wait for ever), and a block finds
// the taps lock busy while another thread holds it.
TEST(Threads, GuardsPairEveryStepOnEveryWayOut) {
    auto e = makeEngine();
    std::vector<float> in(64), out(64);
    float* ins[2] = {in.data(), in.data()};
    float* outs[6] = {out.data(), out.data(), out.data(), out.data(), out.data(), out.data()};
    for (int before : {0, 1}) {
        e->ready = before;
        {
            AudioPause pause(*e);
            EXPECT_EQ(e->ready, 0);
            e->processBlock(ins, outs, 64);  // returns at once: not ready
            EXPECT_EQ(e->inBlock, 0);
        }
        EXPECT_EQ(e->ready, before);
    }
    {
        std::lock_guard<TryLock> other(e->tapsLock);
        std::unique_lock<TryLock> audio(e->tapsLock, std::try_to_lock);
        EXPECT_FALSE(audio.owns_lock());
    }
    std::unique_lock<TryLock> audio(e->tapsLock, std::try_to_lock);
    EXPECT_TRUE(audio.owns_lock());
}
