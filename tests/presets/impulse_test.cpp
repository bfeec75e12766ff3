// Every factory program, heard through the engine: an impulse rings out and decays.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "dsp/diffuser.h"
#include "engine/engine.h"
#include "engine/params.h"
#include "presets/factory.h"

using namespace kelvoran;

TEST(FactorySound, EveryProgramRingsOutAndDecays) {
    auto e = std::make_unique<ReverbEngine>(fillFactoryBank);
    // Rendered in half-second windows until the level is 30 dB below its loudest window;
    // the history holds 23.8 s, so a tail must get there within 20 s.
    const int rate = 44100, block = 490, window = rate / 2, maxWindows = 40;
    std::vector<float> in(block), l(block), r(block);
    for (int p = 0; p < kNumPrograms; ++p) {
        // The wet signal alone.
        e->switchProgram(p, float(rate),
                         [&](int i, float x) { e->applyParameter(i, i == kDryGain ? 0.0f : x); });
        float peak = 0;
        bool finite = true;
        double loudest = 0, last = 0;
        int windows = 0;
        for (; windows < maxWindows; ++windows) {
            double energy = 0;
            for (int pos = 0; pos < window; pos += block) {
                std::fill(in.begin(), in.end(), 0.0f);
                if (windows == 0 && pos == 0) in[0] = 1.0f;
                float* ins[2] = {in.data(), in.data()};
                float* outs[6] = {l.data(), r.data(), l.data(), r.data(), l.data(), r.data()};
                e->processBlock(ins, outs, block);
                for (int j = 0; j < block; ++j) {
                    float x = 0.5f * (l[j] + r[j]);
                    finite &= std::isfinite(x);
                    peak = std::max(peak, std::fabs(x));
                    energy += double(x) * x;
                }
            }
            loudest = std::max(loudest, energy);
            last = energy;
            if (windows > 0 && last < loudest * 1e-3) break;
        }
        const char* name = e->programs[p].name;
        EXPECT_TRUE(finite) << p << " " << name;
        EXPECT_GT(peak, 1e-3f) << p << " " << name << ": audible";
        EXPECT_LT(peak, 4.0f) << p << " " << name << ": no explosion";
        EXPECT_LT(windows, maxWindows) << p << " " << name << ": rings out within 20 s";
        EXPECT_GT(e->reverseBase, -kHistoryLength) << p << " " << name;
    }
}

namespace {
// A factory program's wet signal alone, at a rate; a corner of 0 turns the DC blockers
// off, as the signal path was without them.
void loadWet(ReverbEngine& e, int p, float rate, float dcCorner = kDcBlockCorner) {
    e.switchProgram(p, rate,
                    [&](int i, float x) { e.applyParameter(i, i == kDryGain ? 0.0f : x); });
    e.dcBlockCorner = dcCorner;
    e.diffuser->dcBlockCorner = dcCorner;
}

// The left output for the same signal in both inputs.
std::vector<float> renderLeft(ReverbEngine& e, const std::vector<float>& in) {
    const int block = 490, n = int(in.size());
    std::vector<float> left(n), right(block), spare(block);
    for (int pos = 0; pos < n; pos += block) {
        const int c = std::min(block, n - pos);
        float* ins[2] = {const_cast<float*>(in.data()) + pos, const_cast<float*>(in.data()) + pos};
        float* outs[6] = {left.data() + pos, right.data(), spare.data(),
                          spare.data(),      spare.data(), spare.data()};
        e.processBlock(ins, outs, c, 2, 2);
    }
    return left;
}

double mean(const std::vector<float>& x, size_t from) {
    double s = 0;
    for (size_t j = from; j < x.size(); ++j) s += x[j];
    return s / double(x.size() - from);
}

// Level in dB of the tone at f over the last `cycles` whole cycles.
double toneDb(const std::vector<float>& x, double f, double rate, int cycles) {
    const int n = int(cycles * rate / f), from = int(x.size()) - n;
    double re = 0, im = 0;
    for (int j = from; j < int(x.size()); ++j) {
        const double phase = 2 * M_PI * f * j / rate;
        re += x[j] * std::cos(phase), im += x[j] * std::sin(phase);
    }
    return 20 * std::log10(2 * std::sqrt(re * re + im * im) / n + 1e-30);
}
}  // namespace

TEST(FactorySound, ConstantInputLeavesNoOffsetInTheWetSignal) {
    auto e = std::make_unique<ReverbEngine>(fillFactoryBank);
    const float rate = 22050.0f;
    const std::vector<float> offset(4 * int(rate), 0.25f);
    double worstWithout = 0;
    for (int p = 0; p < kNumPrograms; ++p) {
        loadWet(*e, p, rate, 0.0f);
        const double without = mean(renderLeft(*e, offset), 3 * int(rate));
        worstWithout = std::max(worstWithout, std::fabs(without));
        loadWet(*e, p, rate);
        // The onset rings out like any sound, and long tails still ring in the last second;
        // what is left there is a fraction of the offset the path kept without the blockers.
        const double with = mean(renderLeft(*e, offset), 3 * int(rate));
        EXPECT_LT(std::fabs(with), std::max(0.25 * std::fabs(without), 0.0025))
            << p << " " << e->programs[p].name << ": " << without << " without the blockers";
    }
    EXPECT_GT(worstWithout, 0.1);
}

TEST(FactorySound, TonesFrom40HzPassAsWithoutTheDcBlockers) {
    auto e = std::make_unique<ReverbEngine>(fillFactoryBank);
    const float rate = 22050.0f;
    for (double f : {40.0, 1000.0}) {
        std::vector<float> tone(int(1.5 * rate));
        for (size_t j = 0; j < tone.size(); ++j)
            tone[j] = float(0.25 * std::sin(2 * M_PI * f * double(j) / rate));
        for (int p = 0; p < kNumPrograms; ++p) {
            // Bent diffusion shifts the pitch of the tail round its loop, where the loop's
            // own blocker works: there the tone's level is not the same measure.
            if (e->programs[p].slot[parBend] != 0.5f) continue;
            loadWet(*e, p, rate, 0.0f);
            const double before = toneDb(renderLeft(*e, tone), f, rate, int(f / 2));
            loadWet(*e, p, rate);
            const double now = toneDb(renderLeft(*e, tone), f, rate, int(f / 2));
            EXPECT_NEAR(now, before, 0.1) << f << " Hz, " << p << " " << e->programs[p].name;
        }
    }
}

// A program switch rebuilds the taps on the caller's thread; the taps and the sound are
// the same bit for bit as with the rebuild left to the first block.
TEST(FactorySound, ProgramSwitchRebuildsBeforeTheFirstBlockWithTheSameResult) {
    auto now = std::make_unique<ReverbEngine>(fillFactoryBank);
    auto inBlock = std::make_unique<ReverbEngine>(fillFactoryBank);
    const int block = 64, length = 4096;
    std::vector<float> in(length);
    uint32_t seed = 3;
    for (float& x : in)
        seed = seed * 1664525u + 1013904223u, x = float(int32_t(seed)) / 2147483648.0f;
    for (int p : {0, 12, 37, 55, 75, 89}) {
        std::vector<float> out[2][2];
        for (ReverbEngine* e : {now.get(), inBlock.get()}) {
            e->setProgramAndRate(p, 48000.0f);
            e->loadRoom(p);
            for (int i : kProgramApplyOrder)
                e->applyParameter(i, e->programs[p].slot[kParameterSlot[i]]);
            e->restart(e == inBlock.get());
            EXPECT_EQ(e->rebuildRequested, e == inBlock.get() ? 1 : 0);
            auto& o = out[e == inBlock.get()];
            o[0].assign(length, 0.0f), o[1].assign(length, 0.0f);
            for (int pos = 0; pos < length; pos += block) {
                float* ins[2] = {in.data() + pos, in.data() + pos};
                float* outs[2] = {o[0].data() + pos, o[1].data() + pos};
                e->processBlock(ins, outs, block, 2, 2);
            }
        }
        ASSERT_EQ(now->numTaps, inBlock->numTaps) << p;
        for (int i = 0; i < now->numTaps; ++i) {
            const RayTap &a = now->taps[i], &b = inBlock->taps[i];
            ASSERT_EQ(a.curDelay, b.curDelay) << p << " tap " << i;
            ASSERT_EQ(std::memcmp(a.curGain, b.curGain, sizeof a.curGain), 0) << p << " tap " << i;
            ASSERT_EQ(a.curLowpassCoef, b.curLowpassCoef) << p << " tap " << i;
            ASSERT_EQ(a.curLowpassState, b.curLowpassState) << p << " tap " << i;
            ASSERT_EQ(a.pending, b.pending) << p << " tap " << i;
        }
        ASSERT_EQ(out[0][0], out[1][0]) << "program " << p;
        ASSERT_EQ(out[0][1], out[1][1]) << "program " << p;
    }
}
