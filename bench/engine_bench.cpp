// Engine benchmarks. Every iteration processes one second of audio at 48 kHz in blocks of
// 512 samples, so the reported CPU time is the CPU cost of one second of audio.
#include <benchmark/benchmark.h>

#include <time.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "dsp/diffuser.h"
#include "engine/display_copy.h"
#include "engine/engine.h"
#include "engine/params.h"
#include "engine/tags.h"
#include "presets/factory.h"

using namespace kelvoran;

namespace {
constexpr float kRate = 48000.0f;
constexpr int kBlock = 512;
constexpr int kBlocksPerSecond = 94;  // 48,128 samples

void box(KelvoranProgram& p, int x1, int y1, int x2, int y2) {
    AddWall(p, x1, y1, x2, y1), AddWall(p, x2, y1, x2, y2);
    AddWall(p, x2, y2, x1, y2), AddWall(p, x1, y2, x1, y1);
}

// A long hall with two rows of square pillars: 4 + 19 * 4 + 3 = 83 walls.
void hall83(KelvoranProgram& p) {
    box(p, 2, 5, 48, 45);
    for (int i = 0; i < 10; ++i) box(p, 6 + 4 * i, 15, 7 + 4 * i, 16);
    for (int i = 0; i < 9; ++i) box(p, 8 + 4 * i, 34, 9 + 4 * i, 35);
    AddWall(p, 20, 40, 30, 40), AddWall(p, 20, 40, 18, 44), AddWall(p, 30, 40, 32, 44);
}

struct Setup {
    std::unique_ptr<ReverbEngine> e = std::make_unique<ReverbEngine>();
    std::vector<float> in1 = std::vector<float>(kBlock), in2 = std::vector<float>(kBlock);
    std::vector<std::vector<float>> out =
        std::vector<std::vector<float>>(6, std::vector<float>(kBlock));
    float* ins[2];
    float* outs[6];
    Setup(bool stereo, int outputs) {
        box(e->programs[0], 10, 10, 40, 40);
        e->programs[0].slot[parStereoOnOff] = stereo ? 1.0f : 0.0f;
        e->programs[0].slot[parNumRays] = 1.0f;
        e->switchProgram(0, kRate);
        e->numOutputs = outputs;
        e->updateSurroundGains();
        uint32_t s = 1;
        for (int j = 0; j < kBlock; ++j) {
            s = s * 1664525u + 1013904223u;
            in1[j] = float(int32_t(s)) / 4.3e9f;
            in2[j] = -in1[j];
        }
        ins[0] = in1.data(), ins[1] = in2.data();
        for (int k = 0; k < 6; ++k) outs[k] = out[k].data();
        second();  // the rebuild block and the first tracing slices
    }
    void second() {
        for (int b = 0; b < kBlocksPerSecond; ++b) e->processBlock(ins, outs, kBlock);
    }
    // Every tap audible and settled, with spread delays; the tracer leaves them alone.
    void steadyTaps(int n) {
        for (int i = 0; i < n; ++i) {
            RayTap& t = e->taps[i];
            t.pending = 0;
            t.inFlight = 0;
            t.traceSerial = e->roomSerial;
            t.curDelay = -(200 + i * 97) % 90000 - 10;
            t.curLowpassCoef = 0.3f + 0.001f * i;
            for (int k = 0; k < 5; ++k) t.curGain[k] = 0.01f * (1 + (i + k) % 5);
        }
        e->numTaps = n;
    }
    // Every tap in the middle of a cross-fade, as while a wall's absorption is dragged: the
    // new set's gains differ, and with `shared` it reads the same samples as the current
    // one (a pair), without it another delay.
    void fadingTaps(int n, bool shared) {
        steadyTaps(n);
        for (int i = 0; i < n; ++i) {
            RayTap& t = e->taps[i];
            t.newHistory = t.curHistory;
            t.newDelay = shared ? t.curDelay : t.curDelay - 1000 - i;
            t.newLowpassCoef = t.curLowpassCoef;
            for (int k = 0; k < 5; ++k) t.newGain[k] = 0.8f * t.curGain[k];
            t.fade = 0.95f - 0.01f * float(i % 64);
            t.fadeStep = 1e-5f + 1e-8f * float(i);
            t.pending = 1;
        }
    }
};

void BM_BlockNoTaps(benchmark::State& state) {
    Setup s(state.range(0) != 0, int(state.range(1)));
    s.e->applyParameter(kWetGain, 0.0f);  // silent taps are skipped
    s.e->commitTaps();                    // every ray re-traced and committed before timing
    s.e->trace(1 << 16);
    s.e->commitTaps();
    s.second();
    for (auto _ : state) s.second();
}
BENCHMARK(BM_BlockNoTaps)
    ->ArgNames({"stereo", "outputs"})
    ->Args({0, 2})
    ->Args({1, 2})
    ->Args({0, 5})
    ->Args({1, 5})
    ->Unit(benchmark::kMillisecond);

// isa: 0 SSE2, 1 AVX2, 2 AVX-512 (skipped where the processor lacks it), 3 the widest.
const LaneKernels* kernelsFor(benchmark::State& state, int64_t isa) {
    const LaneKernels* k = isa == 3 ? &bestLaneKernels() : laneKernelsFor(LaneIsa(isa));
    if (!k) state.SkipWithError("not on this processor");
    else state.SetLabel(k->name);
    return k;
}

void BM_Block512Taps(benchmark::State& state) {
    Setup s(true, int(state.range(0)));
    s.steadyTaps(512);
    if (!(s.e->laneKernels = kernelsFor(state, state.range(1)))) return;
    for (auto _ : state) s.second();
}
BENCHMARK(BM_Block512Taps)
    ->ArgNames({"outputs", "isa"})
    ->ArgsProduct({{2, 5}, {0, 1, 2}})
    ->Unit(benchmark::kMillisecond);

// The 512 steady taps alone, a second's worth of blocks: the plain per-tap loop
// (renderer 0) beside the vector lanes the block uses (renderer 1 + isa: 1 SSE2,
// 2 AVX2, 3 AVX-512).
void BM_TapRenderer(benchmark::State& state) {
    const int renderer = int(state.range(0));
    const int outputs = int(state.range(1));
    Setup s(true, outputs);
    s.steadyTaps(512);
    ReverbEngine& e = *s.e;
    if (renderer && !(e.laneKernels = kernelsFor(state, renderer - 1))) return;
    for (auto _ : state) {
        for (int b = 0; b < kBlocksPerSecond; ++b) {
            if (renderer) {
                e.renderTaps(s.outs, outputs, kBlock);
            } else {
                for (int i = 0; i < e.numTaps; ++i) e.renderTap(e.taps[i], s.outs, outputs, kBlock);
            }
        }
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_TapRenderer)
    ->ArgNames({"renderer", "outputs"})
    ->ArgsProduct({{0, 1, 2, 3}, {2, 5}})
    ->Unit(benchmark::kMillisecond);

// 512 taps in cross-fades alone, a second's worth of blocks from the same start each
// time: pairs (shared 1) or sets reading apart (shared 0), in the widest lanes.
void BM_TapsFading(benchmark::State& state) {
    Setup s(true, 2);
    ReverbEngine& e = *s.e;
    for (auto _ : state) {
        state.PauseTiming();
        s.fadingTaps(512, state.range(0) != 0);
        state.ResumeTiming();
        for (int b = 0; b < kBlocksPerSecond; ++b) e.renderTaps(s.outs, 2, kBlock);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_TapsFading)->ArgNames({"shared"})->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

// The traced box room at 512 rays: steady (moving 0), or with the wall absorption
// changed every block (moving 1), so the tracer re-traces the room all the time, as
// while a user drags a wall, and most taps are in a cross-fade.
void BM_Block512Room(benchmark::State& state) {
    Setup s(true, 2);
    if (!(s.e->laneKernels = kernelsFor(state, state.range(1)))) return;
    s.e->commitTaps();
    s.e->trace(1 << 16);
    s.e->commitTaps();
    s.second();
    const bool moving = state.range(0) != 0;
    int flip = 0;
    for (auto _ : state)
        for (int b = 0; b < kBlocksPerSecond; ++b) {
            if (moving) s.e->applyParameter(kWallAbsorb, (flip ^= 1) ? 0.30f : 0.32f);
            s.e->processBlock(s.ins, s.outs, kBlock);
        }
    int fading = 0;
    for (int i = 0; i < s.e->numTaps; ++i) fading += s.e->taps[i].pending.load();
    state.counters["fading"] = fading;
}
BENCHMARK(BM_Block512Room)
    ->ArgNames({"moving", "isa"})
    ->ArgsProduct({{0, 1}, {0, 1, 2}})
    ->Unit(benchmark::kMillisecond);

// The diffusion network alone on stereo histories, a second's worth of 512-sample blocks
// at 48 kHz: one sample at a time (chunks 0) and eight at a time where it may (chunks 1).
void BM_Diffuser(benchmark::State& state) {
    const bool chunks = state.range(0) != 0;
    auto d = std::make_unique<Diffuser>(8);
    d->prepare(kRate);
    d->configure(-0.9f, 1.2f, 0.5f, 100.0f);
    std::vector<float> a(kHistoryLength), b(kHistoryLength);
    uint32_t seed = 7;
    for (size_t j = 0; j < a.size(); ++j)
        seed = seed * 1664525u + 1013904223u, a[j] = float(int32_t(seed)) * 1e-10f, b[j] = -a[j];
    int pos = 0;
    for (auto _ : state)
        for (int blk = 0; blk < kBlocksPerSecond; ++blk) {
            if (chunks) d->process(a.data(), b.data(), pos, kBlock);
            else d->processPlain(a.data(), b.data(), pos, kBlock);
            pos = (pos + kBlock) & kHistoryMask;
        }
}
BENCHMARK(BM_Diffuser)->ArgNames({"chunks"})->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The rebuild of a program switch (commit, trace 4096 units, commit) and the first block.
void BM_RebuildAfterSwitch(benchmark::State& state) {
    auto e = std::make_unique<ReverbEngine>();
    if (state.range(0) == 83) hall83(e->programs[1]);
    else box(e->programs[1], 10, 10, 40, 40);
    e->programs[1].slot[parNumRays] = 1.0f;
    e->programs[1].slot[parAbsorb] = 0.4f;
    e->switchProgram(1, kRate);
    std::vector<float> in(kBlock), out(kBlock);
    float* ins[2] = {in.data(), in.data()};
    float* outs[6] = {out.data(), out.data(), out.data(), out.data(), out.data(), out.data()};
    for (auto _ : state) {
        state.PauseTiming();
        ++e->roomSerial;
        state.ResumeTiming();
        e->restart();
        e->processBlock(ins, outs, kBlock);
    }
}
BENCHMARK(BM_RebuildAfterSwitch)
    ->ArgNames({"walls"})
    ->Arg(4)
    ->Arg(83)
    ->Unit(benchmark::kMillisecond);
// What the tracing thread adds when the editor asks for a copy (at most once per 40 ms
// idle step): every ray's tap and traced path in the 83-wall hall.
void BM_DisplayCopy(benchmark::State& state) {
    Setup s(true, 2);
    hall83(s.e->programs[0]);
    s.e->switchProgram(0, kRate);
    s.second();
    auto mailbox = std::make_unique<DisplayMailbox>();
    for (auto _ : state) {
        mailbox->wanted.store(1);
        mailbox->publish(*s.e);
        benchmark::DoNotOptimize(mailbox->take().serial);
    }
    state.counters["rays"] = float(s.e->numRays);
}
BENCHMARK(BM_DisplayCopy)->Unit(benchmark::kMicrosecond);

double threadSeconds() {
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + 1e-9 * double(t.tv_nsec);
}

// Every factory program in turn at 64-sample blocks, 48 kHz, 2 outputs: the costliest
// of the first eight blocks after each switch (thread CPU time; the budget of a block is
// 1.33 ms), and what the switch itself takes on the host's thread.
void BM_ProgramSwitchWorstBlock(benchmark::State& state) {
    auto e = std::make_unique<ReverbEngine>(fillFactoryBank);
    e->numOutputs = 2;
    std::vector<float> in(64), l(64), r(64);
    for (int j = 0; j < 64; ++j) in[j] = j % 7 == 0 ? 0.5f : -0.1f;
    float* ins[2] = {in.data(), in.data()};
    float* outs[2] = {l.data(), r.data()};
    for (int p = 0; p < kNumPrograms; ++p) {  // every page and cache warmed once
        e->switchProgram(p, kRate);
        e->processBlock(ins, outs, 64, 2, 2);
    }
    double worstBlock = 0, worstSwitch = 0;
    int worstProgram = 0;
    for (auto _ : state)
        for (int p = 0; p < kNumPrograms; ++p) {
            const double s0 = threadSeconds();
            e->switchProgram(p, kRate);
            worstSwitch = std::max(worstSwitch, threadSeconds() - s0);
            for (int b = 0; b < 8; ++b) {
                const double t0 = threadSeconds();
                e->processBlock(ins, outs, 64, 2, 2);
                const double t = threadSeconds() - t0;
                if (t > worstBlock) worstBlock = t, worstProgram = p;
            }
        }
    state.counters["worst_block_ms"] = 1e3 * worstBlock;
    state.counters["worst_program"] = worstProgram;
    state.counters["worst_switch_ms"] = 1e3 * worstSwitch;
}
BENCHMARK(BM_ProgramSwitchWorstBlock)->Iterations(3)->Unit(benchmark::kMillisecond);
}  // namespace

BENCHMARK_MAIN();
