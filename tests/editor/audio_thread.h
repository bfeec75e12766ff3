// A host's audio thread for editor tests: renders blocks of 256 until stopped, at a
// steady multiple of real time (0: as fast as it can), recording the left output of
// the first seconds at its absolute sample index.
#pragma once
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <thread>
#include <vector>

#include "shell/effect_vst.h"

namespace kelvoran::testing {

class AudioThread {
public:
    static constexpr int kRate = 44100;
    static constexpr int kBlock = 256;
    static constexpr int kImpulseSpacing = kRate / 2;
    static constexpr int kSinePeriod = kRate / 50;  // a 50 Hz tone
    enum Input { impulses, sine };

    AudioThread(EffectVST& effect, int recordSeconds, double speed)
        : effect(effect), output(size_t(recordSeconds) * kRate), speed(speed) {
        worker = std::thread([this] { run(); });
    }
    ~AudioThread() { stop(); }
    void stop() {
        stopping = true;
        if (worker.joinable()) worker.join();
    }
    int rendered() const { return done.load(); }
    // A block came within the last `ms` milliseconds: the host's audio is running.
    bool playing(int ms) const {
        const int64_t now = std::chrono::steady_clock::now().time_since_epoch().count();
        return now - lastBlock.load() < int64_t(ms) * 1000000;
    }
    bool allFinite() const { return finite.load(); }
    void setInput(Input i) { input = i; }
    const std::vector<float>& left() const { return output; }

private:
    void run() {
        std::vector<float> in(kBlock), scratch(kBlock);
        float* ins[2] = {in.data(), in.data()};
        float* outs[6] = {};
        const auto start = std::chrono::steady_clock::now();
        for (long at = 0; !stopping; at += kBlock) {
            if (speed > 0)
                std::this_thread::sleep_until(
                    start + std::chrono::microseconds(int64_t(double(at) * 1e6 / kRate / speed)));
            for (int j = 0; j < kBlock; ++j) {
                const long t = at + j;
                in[j] = input == impulses
                            ? (t % kImpulseSpacing == 0 ? 1.f : 0.f)
                            : 0.5f * std::sin(6.2831853f * float(t % kSinePeriod) / kSinePeriod);
            }
            const bool recording = at + kBlock <= long(output.size());
            outs[0] = recording ? output.data() + at : scratch.data();
            for (int k = 1; k < 6; ++k) outs[k] = scratch.data();
            effect.processReplacing(ins, outs, kBlock);
            for (int j = 0; j < kBlock; ++j)
                if (!std::isfinite(outs[0][j])) finite = false;
            if (recording) done.store(int(at + kBlock));
            lastBlock.store(std::chrono::steady_clock::now().time_since_epoch().count());
        }
    }

    EffectVST& effect;
    std::vector<float> output;
    const double speed;
    std::atomic<int> done{0};
    std::atomic<int> input{impulses};
    std::atomic<bool> stopping{false};
    std::atomic<bool> finite{true};
    std::atomic<int64_t> lastBlock{0};  // steady clock, nanoseconds
    std::thread worker;
};

}  // namespace kelvoran::testing
