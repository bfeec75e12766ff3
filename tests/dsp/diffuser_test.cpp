#include "dsp/diffuser.h"

#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <thread>
#include <vector>

#include "base/random.h"
#include "dsp/eq_filter.h"

// Allocations made so far by this test program (allocation_counter.cpp).
long allocationCount();

namespace kelvoran {
namespace {

// Histories are 2^20 samples long, a power of two, so kMask wraps every index. Some tests start a
// process call just before the end of the history.
constexpr int kHistory = 1 << 20;
constexpr int kMask = kHistory - 1;
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// The index difference is masked with the line buffer's own mask, so a write index that has
// wrapped below the read index still gives the positive delay.
int delayOf(const DiffusionLine& line) {
    return (line.writeIndex - line.readIndex) & kDiffusionLineMask;
}

std::vector<float> noise(int count, uint32_t seed) {
    // This reseeds the generator that the tests also use to replay prepare's draws. The same seed
    // always gives the same noise.
    seedRandom(seed);
    std::vector<float> v(count);
    for (auto& s : v) s = float(drawRandom()) / 16384.0f - 1.0f;
    return v;
}

bool allFinite(const std::vector<float>& v) {
    for (float s : v)
        if (!std::isfinite(s)) return false;
    return true;
}

struct DiffuserTest : ::testing::Test {
    // Each test gets a fresh network on the heap and two zeroed histories: a for the first channel
    // and b for the second.
    std::unique_ptr<Diffuser> d = std::make_unique<Diffuser>(8);
    std::vector<float> a = std::vector<float>(kHistory, 0.0f);
    std::vector<float> b = std::vector<float>(kHistory, 0.0f);

    // ASSERT inside a helper ends only the helper, and the test goes on after a failed prepare.
    void prepare(float rate = 44100.0f) { ASSERT_TRUE(d->prepare(rate)); }
    void mono(int start, int count) { d->process(a.data(), nullptr, start, count); }
    void stereo(int start, int count) { d->process(a.data(), b.data(), start, count); }
    // Energy held in the lines' delay windows (the part still to be read).
    double stateEnergy() const {
        double e = 0;
        for (const auto& line : d->lines)
            for (int n = 0; n < delayOf(line); ++n) {
                double v = line.buffer[(line.readIndex + n) & kDiffusionLineMask];
                e += v * v;
            }
        return e;
    }
};

// ---- layout ----

TEST_F(DiffuserTest, LayoutAt44100MatchesTheLineTable) {
    prepare();
    const int nominal[8] = {2072, 1900, 1742, 1598, 1465, 1343, 1232, 1130};
    const float decay[8] = {0.75f, 0.7681f, 0.7851f, 0.8010f, 0.8159f, 0.8298f, 0.8428f, 0.8548f};
    for (int i = 0; i < 8; ++i) {
        for (int line : {i, 8 + i}) {
            SCOPED_TRACE(line);
            const auto& L = d->lines[line];
            // The write index starts at the design length, so the first delay is the design length
            // minus the random read start.
            EXPECT_EQ(L.writeIndex, nominal[i]);
            EXPECT_NEAR(L.decay, decay[i], 5e-5);
            EXPECT_GE(L.readIndex, 0);
            EXPECT_LE(L.readIndex, 511);
            EXPECT_EQ(delayOf(L), nominal[i] - L.readIndex);
            // a cycle of 1.2 .. 4.8 s, one step every two samples
            EXPECT_GE(L.lfoHalfPeriod, 13229);
            EXPECT_LE(L.lfoHalfPeriod, 52920);
            EXPECT_GE(L.lfoValue, -1e-3f);
            EXPECT_LE(L.lfoValue, 1.001f);
            EXPECT_EQ(L.modOffset, 0);
        }
    }
    EXPECT_EQ(d->rotor, 1);
    EXPECT_TRUE(d->prepared.load());
}

// A line is never longer than its design, at any rate: the random start never reaches
// past the write position (at low rates it would wrap round the whole buffer); where the
// drawn 0..511 falls short of it, as always at 20 kHz and above, it is the start.
TEST_F(DiffuserTest, LinesAreNoLongerThanTheirDesignAtAnyRate) {
    for (float rate : {8000.0f, 11025.0f, 16000.0f, 22050.0f, 44100.0f, 96000.0f, 192000.0f}) {
        prepare(rate);
        // Reseeding with the seed prepare uses replays its sequence. Each line takes three draws,
        // and the first is masked to 0..511 as the read start.
        seedRandom(70192012);
        for (int i = 0; i < 8; ++i)
            for (int line : {i, 8 + i}) {
                SCOPED_TRACE(std::to_string(rate) + " line " + std::to_string(line));
                const int drawn = drawRandom() & 0x1FF;
                drawRandom(), drawRandom();
                const auto& L = d->lines[line];
                // For example, i = 0 at 44100 gives 47 × 0.001 × 44100 = 2072.7, which truncates
                // to 2072, the first entry of the 44100 table. Each step in i divides by the
                // eighth root of two.
                const int design = int(47.0f / std::pow(2.0f, float(i) / 8.0f) * 0.001f * rate);
                EXPECT_EQ(L.writeIndex, design);
                EXPECT_GT(delayOf(L), 0);
                EXPECT_LE(delayOf(L), design);
                if (drawn < design) {
                    EXPECT_EQ(L.readIndex, drawn);
                } else {
                    // When the draw would reach past the write position, the test only bounds the
                    // delay from below by half the design.
                    EXPECT_GT(delayOf(L), design / 2);
                }
                if (rate >= 20000.0f) {
                    EXPECT_LT(drawn, design);
                }
            }
    }
}

TEST_F(DiffuserTest, LinesDrawInOrderFromTheFixedSeed) {
    prepare();
    // Each line draws read start, rate and phase; line i draws before line 8 + i.
    seedRandom(70192012);
    for (int i = 0; i < 8; ++i) {
        for (int line : {i, 8 + i}) {
            const int readStart = drawRandom() & 0x1FF;
            const int rate = drawRandom();
            drawRandom();
            // The half period in steps is computed from the second draw as prepare does. The third
            // draw is taken but not checked here.
            const float h = 44100.0f / ((10.0f + 30.0f * float(rate) / 32768.0f) * 0.083333336f);
            EXPECT_EQ(d->lines[line].readIndex, readStart) << line;
            EXPECT_EQ(d->lines[line].lfoHalfPeriod, int(h)) << line;
            // The step's sign gives the starting direction, so only its size, 1/h, is compared.
            // With that step the value moves from 0 to 1 in h steps.
            EXPECT_FLOAT_EQ(d->lines[line].lfoStep * (d->lines[line].lfoStep > 0 ? 1 : -1),
                            1.0f / h);
        }
    }
}

TEST_F(DiffuserTest, LayoutDependsOnTheRateAlone) {
    prepare(48000.0f);
    std::vector<int> first;
    for (const auto& L : d->lines)
        first.insert(first.end(), {L.readIndex, L.writeIndex, L.lfoCounter});
    // Processing and a reseed to another value disturb the generator and the lines. A second
    // prepare at the same rate must still give the same read, write and counter values.
    seedRandom(12345);
    drawRandom();
    mono(0, 5000);
    prepare(48000.0f);
    std::vector<int> second;
    for (const auto& L : d->lines)
        second.insert(second.end(), {L.readIndex, L.writeIndex, L.lfoCounter});
    EXPECT_EQ(first, second);
}

// ---- configure ----

TEST_F(DiffuserTest, FeedbackIsSizeOverRootEightWithTheLoopGainKeptBelowOne) {
    prepare();
    struct Case {
        float size, loopGain;
    } cases[] = {{0.0f, 0.0f},
                 {-0.5f, -0.5f},
                 {-0.99f, -0.99f},
                 {-1.00064f, -kMaxDiffusionLoopGain},
                 {-7.0f, -kMaxDiffusionLoopGain},
                 {3.0f, kMaxDiffusionLoopGain},
                 {kNaN, 0.0f},
                 {-kInf, -kMaxDiffusionLoopGain}};
    // configure keeps the sign of size, clamps its magnitude to kMaxDiffusionLoopGain and treats
    // NaN as 0, then divides by √8. An unnormalised 8×8 Hadamard mix scales a vector's length by
    // √8, so the loop gain is the clamped |size|. Even -1.00064 is clamped.
    for (const auto& c : cases) {
        d->configure(c.size, 1.0f, 0.5f, 0.0f);
        for (const auto& L : d->lines) ASSERT_EQ(L.feedback, c.loopGain / 2.8284271f) << c.size;
    }
    EXPECT_LT(kMaxDiffusionLoopGain, 1.0f);
}

TEST_F(DiffuserTest, OutGainIsDecayTimesTwoSeventhsTimesGainCubed) {
    prepare();
    d->configure(-0.5f, 1.5f, 0.5f, 0.0f);
    // 1.5 cubed is 3.375. For example, decay 0.75 gives 0.75 × 2/7 × 3.375 ≈ 0.723.
    for (const auto& L : d->lines) EXPECT_FLOAT_EQ(L.outGain, L.decay * 2.0f / 7.0f * 3.375f);
    d->configure(-0.5f, kNaN, 0.5f, 0.0f);
    // A NaN gain gives an output gain of exactly 0.
    for (const auto& L : d->lines) EXPECT_EQ(L.outGain, 0.0f);
}

TEST_F(DiffuserTest, BendAtExactlyHalfIsNormalModeAndAnyOtherValueBendsEveryLine) {
    const float justAbove = std::nextafter(0.5f, 1.0f);
    const float justBelow = std::nextafter(0.5f, 0.0f);
    struct Case {
        float rate, bend;
        int active;
        int base;
        bool negative;
    } cases[] = {{44100, 0.5f, 0, 0, false},      {44100, justAbove, 1, 0, false},
                 {44100, justBelow, 1, 0, false}, {44100, 1.0f, 1, 30, false},
                 {44100, 0.0f, 1, -30, true},     {22050, 1.0f, 1, 60, false},
                 {88200, 0.25f, 1, -7, true},     {44100, kNaN, 0, 0, false}};
    // At 44100, bend 1 gives a base of 30 and bend 0 gives -30, so the base is 60 × (bend - 0.5),
    // scaled by 44100/rate and truncated. For example, 88200 with bend 0.25 gives 30 × -0.25 =
    // -7.5, which truncates to -7, and 22050 with bend 1 gives 60. A NaN bend counts as normal
    // mode.
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rate << " " << c.bend);
        ASSERT_TRUE(d->prepare(c.rate));
        d->configure(-0.5f, 1.0f, c.bend, 10.0f);
        EXPECT_EQ(d->bendActive, c.active);
        for (int k = 0; k < 16; ++k) {
            const int i = k % 8;
            const int expected = c.active ? (c.negative ? c.base - 3 * i : c.base + 3 * i) : 0;
            EXPECT_EQ(d->lines[k].bendRate, expected) << k;
        }
    }
}

TEST_F(DiffuserTest, BendPhaseRunsOnAcrossSettingsAndResetsAtTheCentre) {
    prepare();
    d->configure(0.0f, 1.0f, 1.0f, 0.0f);
    mono(0, 100);
    // The phase grows by bendRate each sample: 100 samples at 30 + 3i.
    for (int i = 0; i < 8; ++i) EXPECT_EQ(d->lines[i].bendPhase, 100 * (30 + 3 * i));
    d->configure(0.0f, 1.0f, 0.0f, 0.0f);
    mono(100, 10);
    // Changing bend to 0 does not reset the phase. It runs backwards at -30, giving 3000 - 300.
    EXPECT_EQ(d->lines[0].bendPhase, 100 * 30 - 10 * 30);
    d->configure(0.0f, 1.0f, 0.5f, 0.0f);
    // Only configure with exactly 0.5 zeroes the phase.
    for (const auto& L : d->lines) EXPECT_EQ(L.bendPhase, 0);
}

// ---- process ----

TEST_F(DiffuserTest, GainZeroAddsNothing) {
    prepare();
    // Strong feedback, bend and depth are set, yet a gain of 0 leaves every sample exactly equal
    // to its input, so the network adds nothing to the dry signal.
    d->configure(-0.9f, 0.0f, 0.5f, 100.0f);
    auto in = noise(20000, 7);
    std::copy(in.begin(), in.end(), a.begin());
    mono(0, 20000);
    for (int n = 0; n < 20000; ++n) ASSERT_EQ(a[n], in[n]) << n;
}

TEST_F(DiffuserTest, SizeZeroIsEightPlainDelaysWithAlternatingSigns) {
    for (bool useB : {false, true}) {
        SCOPED_TRACE(useB ? "second network" : "first network");
        prepare();
        // Size 0 removes feedback, so the impulse leaves each line once, after that line's delay,
        // scaled by its outGain with the sign alternating by line, on top of the dry impulse at 0.
        d->configure(0.0f, 1.2f, 0.5f, 0.0f);
        std::fill(a.begin(), a.end(), 0.0f);
        std::fill(b.begin(), b.end(), 0.0f);
        (useB ? b : a)[0] = 1.0f;
        stereo(0, 4096);
        std::vector<double> expected(4096, 0.0);
        expected[0] = 1.0;
        for (int k = 0; k < 8; ++k) {
            const auto& L = d->lines[(useB ? 8 : 0) + k];
            expected[delayOf(L)] += (k % 2 ? -1.0 : 1.0) * L.outGain;
        }
        const auto& out = useB ? b : a;
        for (int n = 0; n < 4096; ++n) ASSERT_NEAR(out[n], expected[n], 1e-6) << n;
        const auto& other = useB ? a : b;
        // The other channel's history must stay silent.
        for (int n = 0; n < 4096; ++n) ASSERT_NEAR(other[n], 0.0f, 1e-15f) << n;
    }
}

TEST_F(DiffuserTest, ModulationMovesTheOutputReadTowardsTheWritePosition) {
    prepare();
    d->configure(0.0f, 1.0f, 0.5f, 0.0f);
    // With depth 0 the offset stays 0 and the weights are 1 and 0, so every read lands exactly on
    // a stored sample.
    stereo(0, 64);
    for (int k = 0; k < 16; ++k) {
        EXPECT_EQ(d->lines[k].modOffset, 0) << k;
        EXPECT_EQ(d->lines[k].modWeightThis, 1.0f) << k;
        EXPECT_EQ(d->lines[k].modWeightNext, 0.0f) << k;
    }

    // With depth, the copies of an impulse arrive early, by at most the depth.
    const float mod = 150.0f;
    d->clear();
    d->configure(0.0f, 1.0f, 0.5f, mod);
    std::fill(a.begin(), a.end(), 0.0f);
    mono(0, 2);  // every oscillator has stepped and placed its read
    a[2] = 1.0f;
    mono(2, 4000);
    int earliest = -1;
    // The earliest sample above 1e-6 after the impulse at 2 gives the shortest delay actually
    // heard.
    for (int n = 3; n < 4002 && earliest < 0; ++n)
        if (std::fabs(a[n]) > 1e-6f) earliest = n - 2;
    int shortest = 1 << 30;
    for (int k = 0; k < 8; ++k) shortest = std::min(shortest, delayOf(d->lines[k]));
    EXPECT_LT(earliest, shortest);
    // Modulation only shortens the delay, and this test allows up to twice the depth plus one
    // sample.
    EXPECT_GE(earliest, shortest - int(2 * mod) - 1);
}

TEST_F(DiffuserTest, HadamardMixIsScaledByFeedbackAndFedWithAlternatingInput) {
    prepare();
    const float size = -0.7f;
    d->configure(size, 0.0f, 0.5f, 0.0f);
    const float v[8] = {1.0f, -2.0f, 0.5f, 3.0f, -1.5f, 0.25f, 2.0f, -0.75f};
    int written[8];
    for (int k = 0; k < 8; ++k) {
        // Each line's sample at its read index is set, so the first step reads v[k].
        d->lines[k].buffer[d->lines[k].readIndex] = v[k];
        written[k] = d->lines[k].writeIndex;
    }
    a[0] = 0.5f;
    mono(0, 1);
    for (int r = 0; r < 8; ++r) {
        double h = 0;
        for (int c = 0; c < 8; ++c) h += (std::popcount(unsigned(r & c)) % 2 ? -1.0 : 1.0) * v[c];
        // The input enters every line, negated on odd lines.
        const double x = (r % 2 ? -1.0 : 1.0) * 0.5;
        EXPECT_NEAR(d->lines[r].buffer[written[r]], size / std::sqrt(8.0) * h + x, 1e-6) << r;
    }
}

TEST_F(DiffuserTest, OscillatorsStepFourLinesPerSampleFromTheRotor) {
    prepare();
    d->configure(-0.5f, 1.0f, 0.5f, 50.0f);
    float before[16];
    for (int k = 0; k < 16; ++k) before[k] = d->lines[k].lfoValue;
    mono(0, 1);
    const bool steppedFirst[8] = {false, true, true, true, true, false, false, false};
    for (int k = 0; k < 8; ++k) EXPECT_EQ(d->lines[k].lfoValue != before[k], steppedFirst[k]) << k;
    mono(1, 1);
    for (int k = 0; k < 16; ++k) EXPECT_EQ(d->lines[k].lfoValue != before[k], k < 8) << k;
    stereo(2, 2);
    for (int k = 8; k < 16; ++k) EXPECT_NE(d->lines[k].lfoValue, before[k]) << k;
    // After four samples the rotor's low three bits are back at 1.
    EXPECT_EQ(d->rotor & 7, 1);
}

TEST_F(DiffuserTest, OscillatorRisesToOneAndFallsBackToZero) {
    prepare();
    d->configure(0.0f, 0.0f, 0.5f, 0.0f);
    const auto& L = d->lines[0];
    // a full cycle is 2 * (halfPeriod + 1) steps, one step every two samples
    const int samples = 4 * (L.lfoHalfPeriod + 1) + 8;
    float lo = 10, hi = -10;
    // Two samples per call make each pass one oscillator step.
    for (int n = 0; n < samples; n += 2) {
        mono(n, 2);
        lo = std::min(lo, L.lfoValue);
        hi = std::max(hi, L.lfoValue);
    }
    EXPECT_NEAR(lo, 0.0f, 2e-3f);
    EXPECT_NEAR(hi, 1.0f, 2e-3f);
}

TEST_F(DiffuserTest, BendModeStopsTheOscillatorsAndStillDiffuses) {
    prepare();
    d->configure(-0.8f, 1.0f, 0.9f, 100.0f);
    float before[8];
    for (int k = 0; k < 8; ++k) before[k] = d->lines[k].lfoValue;
    auto in = noise(3000, 3);
    std::copy(in.begin(), in.end(), a.begin());
    mono(0, 10000);
    // Any bend other than 0.5 freezes the oscillators.
    for (int k = 0; k < 8; ++k) EXPECT_EQ(d->lines[k].lfoValue, before[k]);
    double tail = 0;
    // The input ends at 3000, so energy after it is the network's tail.
    for (int n = 3000; n < 10000; ++n) tail += a[n] * a[n];
    EXPECT_GT(tail, 1.0);
    EXPECT_TRUE(allFinite(a));
}

TEST_F(DiffuserTest, LoopEnergyNeverGrowsEvenAtTheLargestSize) {
    prepare(8000.0f);  // low rate: the room hand-off may ask for |size| above 1
    // Size -1.00064 is clamped below 1, so the energy held in the lines may not rise from one
    // 1000-sample block to the next beyond a 1e-5 rounding margin. It must still be above zero
    // after 100 blocks.
    d->configure(-1.00064f, 1.0f, 0.5f, 0.0f);
    auto in = noise(1000, 11);
    std::copy(in.begin(), in.end(), a.begin());
    mono(0, 1000);
    double last = stateEnergy();
    for (int block = 1; block < 100; ++block) {
        mono(block * 1000, 1000);
        const double e = stateEnergy();
        ASSERT_LE(e, last * (1 + 1e-5)) << block;
        last = e;
    }
    EXPECT_GT(last, 0.0);
}

TEST_F(DiffuserTest, BendModeCannotBuildUpAnOffsetInTheLoop) {
    // The drifting reads turn what they read into an offset of their own; a constant input
    // shows what the loop would do with it, at the largest loop gain.
    auto peakInLines = [&](float corner) {
        // A constant 0.1 runs for five seconds at size -1 with bend 0.8, with the network's
        // dcBlockCorner set before configure.
        prepare(44100.0f);
        d->dcBlockCorner = corner;
        d->configure(-1.0f, 1.0f, 0.8f, 0.0f);
        std::fill(a.begin(), a.end(), 0.1f);
        mono(0, 5 * 44100);
        float peak = 0;
        for (int k = 0; k < 8; ++k)
            for (float s : d->lines[k].buffer) peak = std::max(peak, std::fabs(s));
        return peak;
    };
    EXPECT_LT(peakInLines(kDcBlockCorner), 0.5f);
    // A corner of 0 gives weight 0, and the DC blocker test shows that weight 0 passes the signal
    // unchanged, so the offset is left in the loop.
    EXPECT_GT(peakInLines(0.0f), 5.0f) << "without the blocker the offset builds up";
}

TEST_F(DiffuserTest, CountZeroOrUnpreparedChangesNothing) {
    auto in = noise(5000, 5);
    std::copy(in.begin(), in.end(), a.begin());
    d->configure(-0.9f, 1.5f, 0.5f, 10.0f);
    // Before prepare, process leaves the history untouched.
    mono(0, 5000);  // before prepare
    for (int n = 0; n < 5000; ++n) ASSERT_EQ(a[n], in[n]);

    prepare();
    d->configure(-0.9f, 1.5f, 0.5f, 10.0f);
    const int readIndex = d->lines[3].readIndex;
    const float lfo = d->lines[3].lfoValue;
    mono(0, 0);
    mono(0, -5);
    // A count of 0 or a negative count changes neither the samples nor the line state.
    for (int n = 0; n < 5000; ++n) ASSERT_EQ(a[n], in[n]);
    EXPECT_EQ(d->lines[3].readIndex, readIndex);
    EXPECT_EQ(d->lines[3].lfoValue, lfo);
    d->process(nullptr, b.data(), 0, 100);
    // A null first channel does not advance the lines either, even with a valid second channel.
    EXPECT_EQ(d->lines[3].readIndex, readIndex);
}

TEST_F(DiffuserTest, HistoriesWrapAtTheEnd) {
    const int count = 5000;
    auto in = noise(count, 9);
    auto run = [&](int start) {
        prepare();
        d->configure(-0.9f, 1.4f, 0.5f, 120.0f);
        std::fill(a.begin(), a.end(), 0.0f);
        std::fill(b.begin(), b.end(), 0.0f);
        // The same input is written once after position 1000 and once across the end of the
        // history. The outputs must match, and the samples just outside the span must stay zero.
        for (int n = 0; n < count; ++n) a[(start + n) & kMask] = b[(start + n) & kMask] = in[n];
        stereo(start, count);
        std::vector<float> out;
        for (int n = 0; n < count; ++n) out.push_back(a[(start + n) & kMask]);
        for (int n = 0; n < count; ++n) out.push_back(b[(start + n) & kMask]);
        return out;
    };
    const auto plain = run(1000);
    const int start = kHistory - 10;
    const auto wrapped = run(start);
    EXPECT_EQ(plain, wrapped);
    EXPECT_EQ(a[(start - 1) & kMask], 0.0f);
    EXPECT_EQ(a[(start + count) & kMask], 0.0f);
}

TEST_F(DiffuserTest, BlockSizesGiveTheSameSamples) {
    auto in = noise(20000, 21);
    auto run = [&](int block, float bend) {
        prepare();
        d->configure(-0.95f, 1.3f, 0.5f,
                     200.0f);  // the bend phase runs on until the centre resets it
        // The first configure with bend 0.5 zeroes the bend phase left from the previous run, so
        // each run starts alike.
        d->configure(-0.95f, 1.3f, bend, 200.0f);
        std::copy(in.begin(), in.end(), a.begin());
        std::copy(in.rbegin(), in.rend(), b.begin());
        // Blocks of 1, 3, 64 and 1000 samples must give the same bits as one call of 20000, so the
        // rotor, the oscillators and the read positions all carry over between calls.
        for (int n = 0; n < 20000; n += block) stereo(n, std::min(block, 20000 - n));
        std::vector<float> out(a.begin(), a.begin() + 20000);
        out.insert(out.end(), b.begin(), b.begin() + 20000);
        return out;
    };
    for (float bend : {0.5f, 0.8f}) {
        const auto whole = run(20000, bend);
        for (int block : {1, 3, 64, 1000})
            EXPECT_EQ(run(block, bend), whole) << block << " " << bend;
    }
}

// Eight samples at a time (in SSE and in AVX vectors) against the plain network: lines,
// oscillators and histories the same bit for bit, mono and stereo, across the ends of the history and of the lines, at
// rates and depths where the modulated read passes the write position, and with bad
// input samples.
TEST_F(DiffuserTest, ChunksEqualThePlainNetworkBitForBit) {
    struct Case {
        float rate, size, gain, mod;
        bool stereo;
        int start;
    };
    const Case cases[] = {
        {44100.0f, -0.95f, 1.3f, 200.0f, true, 0},
        {48000.0f, -0.5f, 1.0f, 0.0f, false, 7},
        {96000.0f, -0.99f, 1.58f, 300.0f, true, kHistory - 5000},
        {8000.0f, -0.9f, 1.0f, 300.0f, true, 100},  // reads passing the write position
        {22050.0f, 0.0f, 0.7f, 37.5f, false, kHistory - 1},
    };
    auto plainDiffuser = std::make_unique<Diffuser>(8);
    std::vector<float> pa(kHistory), pb(kHistory);
    auto in = noise(40000, 5);
    // A NaN, an infinity and a huge finite sample make both paths handle bad input.
    in[100] = kNaN, in[2000] = kInf, in[2001] = 1e30f;
    for (bool avx : {false, true})
        for (const Case& c : cases) {
            // AVX cases are skipped on processors without AVX, and avxChunks selects the vector
            // width for d only.
            if (avx && !Diffuser::processorHasAvx()) continue;
            SCOPED_TRACE(std::to_string(c.rate) + (avx ? " AVX" : " SSE"));
            d->avxChunks = avx;
            prepare(c.rate);
            ASSERT_TRUE(plainDiffuser->prepare(c.rate));
            for (Diffuser* x : {d.get(), plainDiffuser.get()})
                x->configure(c.size, c.gain, 0.5f, c.mod);
            for (int j = 0; j < 40000; ++j) {
                const int p = (c.start + j) & kMask;
                a[p] = pa[p] = in[j];
                // The second channel gets the input negated and reordered in steps of 7. Because 7
                // and 40000 share no factor, this reorders every sample.
                b[p] = pb[p] = -in[(j * 7) % 40000];
            }
            // Block sizes follow block × 3 mod 1021 + 1: 1, 4, 13, 40, 121, 364, 72, and so on.
            // This puts chunk starts at many offsets and leaves short tails.
            for (int n = 0, block = 1; n < 40000; n += block, block = block * 3 % 1021 + 1) {
                const int count = std::min(block, 40000 - n), at = (c.start + n) & kMask;
                d->process(a.data(), c.stereo ? b.data() : nullptr, at, count);
                plainDiffuser->processPlain(pa.data(), c.stereo ? pb.data() : nullptr, at, count);
            }
            for (int j = 0; j < 40000; ++j) {
                const int p = (c.start + j) & kMask;
                // bit_cast compares bit patterns, so NaNs and the sign of zero must match as well.
                ASSERT_EQ(std::bit_cast<uint32_t>(a[p]), std::bit_cast<uint32_t>(pa[p])) << j;
                ASSERT_EQ(std::bit_cast<uint32_t>(b[p]), std::bit_cast<uint32_t>(pb[p])) << j;
            }
            for (int k = 0; k < 16; ++k) {
                const DiffusionLine &x = d->lines[k], &y = plainDiffuser->lines[k];
                ASSERT_EQ(std::memcmp(x.buffer, y.buffer, sizeof x.buffer), 0) << "line " << k;
                ASSERT_EQ(x.readIndex, y.readIndex);
                ASSERT_EQ(x.writeIndex, y.writeIndex);
                ASSERT_EQ(x.lfoValue, y.lfoValue);
                ASSERT_EQ(x.modOffset, y.modOffset);
            }
            ASSERT_EQ(d->rotor, plainDiffuser->rotor);
        }
}

TEST_F(DiffuserTest, MonoLeavesTheSecondNetworkAlone) {
    prepare();
    d->configure(-0.9f, 1.0f, 0.5f, 50.0f);
    const int readIndex = d->lines[9].readIndex;
    const float lfo = d->lines[9].lfoValue;
    a[0] = 1.0f;
    mono(0, 3000);
    EXPECT_EQ(d->lines[9].readIndex, readIndex);
    EXPECT_EQ(d->lines[9].lfoValue, lfo);
}

TEST_F(DiffuserTest, ClearEmptiesTheLinesAndKeepsTheLayout) {
    prepare();
    d->configure(-0.9f, 1.0f, 0.5f, 50.0f);
    auto in = noise(3000, 1);
    std::copy(in.begin(), in.end(), a.begin());
    mono(0, 3000);
    const int readIndex = d->lines[2].readIndex;
    d->clear();
    // clear zeroes every buffer but keeps the read indices and the prepared flag, so silence
    // afterwards gives silence.
    EXPECT_EQ(d->lines[2].readIndex, readIndex);
    EXPECT_TRUE(d->prepared.load());
    for (const auto& L : d->lines)
        for (float s : L.buffer) ASSERT_EQ(s, 0.0f);
    std::fill(a.begin(), a.end(), 0.0f);
    mono(3000, 3000);
    for (int n = 3000; n < 6000; ++n) ASSERT_NEAR(a[n], 0.0f, 1e-15f);
}

TEST_F(DiffuserTest, ProcessAndFilteringAllocateNothing) {
    prepare();
    EQfilter eq(kEqPeaking, 6.0f, 1000.0f, 44100.0f, 1.0f, true);
    // allocationCount counts allocations made by this program. Both bend modes, a stereo run
    // across the end of the history and EQ filtering must add none.
    const long before = allocationCount();
    for (float bend : {0.5f, 0.8f}) {
        d->configure(-0.9f, 1.2f, bend, 100.0f);
        stereo(kHistory - 100, 4096);
        mono(0, 4096);
    }
    for (int n = 0; n < 4096; ++n) a[n] = eq.process(a[n]);
    EXPECT_EQ(allocationCount(), before);
}

// ---- robustness ----

TEST_F(DiffuserTest, UnusableRatesAreRefusedAndKeepThePreviousLayout) {
    // Zero, negative, NaN and infinite rates are refused, and a fresh network then stays
    // unprepared.
    for (float rate : {0.0f, -1.0f, -44100.0f, kNaN, kInf, -kInf}) {
        Diffuser fresh(8);
        EXPECT_FALSE(fresh.prepare(rate)) << rate;
        EXPECT_FALSE(fresh.prepared.load());
    }
    prepare();
    const int writeIndex = d->lines[0].writeIndex, readIndex = d->lines[0].readIndex;
    // A refused prepare on a prepared network keeps its layout, its sampleRate and its prepared
    // flag.
    for (float rate : {0.0f, -1.0f, kNaN}) {
        EXPECT_FALSE(d->prepare(rate));
        EXPECT_TRUE(d->prepared.load());
        EXPECT_EQ(d->lines[0].writeIndex, writeIndex);
        EXPECT_EQ(d->lines[0].readIndex, readIndex);
        EXPECT_EQ(d->sampleRate, 44100.0f);
    }
}

TEST_F(DiffuserTest, ExtremeRatesAndSettingsGiveFiniteOutput) {
    auto in = noise(4000, 17);
    for (float rate : {1e-3f, 1.0f, 8000.0f, 384000.0f, 1e9f, FLT_MAX}) {
        SCOPED_TRACE(rate);
        ASSERT_TRUE(d->prepare(rate));
        // From 1e-3 up to FLT_MAX, the write indices stay within the line mask, the half periods
        // are at least 1 and the steps are at most 1.
        for (const auto& L : d->lines) {
            ASSERT_GE(L.writeIndex, 0);
            ASSERT_LE(L.writeIndex, kDiffusionLineMask);
            ASSERT_GE(L.lfoHalfPeriod, 1);
            ASSERT_LE(std::fabs(L.lfoStep), 1.0f);
        }
        for (float bend : {0.5f, 1.0f, 0.0f, 1e30f, kNaN}) {
            for (float mod : {300.0f, 1e30f, -5.0f, kNaN}) {
                // With size and gain beyond their limits, huge or NaN bend and depth values must
                // still give finite output.
                d->configure(-1.00064f, 1.58489f, bend, mod);
                std::copy(in.begin(), in.end(), a.begin());
                std::copy(in.begin(), in.end(), b.begin());
                stereo(0, 4000);
                ASSERT_TRUE(allFinite(a)) << bend << " " << mod;
                ASSERT_TRUE(allFinite(b)) << bend << " " << mod;
            }
        }
        d->configure(kNaN, kInf, kNaN, kNaN);
        std::copy(in.begin(), in.end(), a.begin());
        mono(0, 4000);
        ASSERT_TRUE(allFinite(a));
    }
}

TEST_F(DiffuserTest, BadInputSamplesDoNotStayInTheLoop) {
    prepare();
    d->configure(-0.99f, 1.0f, 0.5f, 20.0f);
    a[0] = kNaN;
    a[1] = kInf;
    a[2] = -kInf;
    mono(0, 20000);
    // The first three samples are not checked. From sample 3 on the output is finite, so the bad
    // values do not stay in the loop.
    for (int n = 3; n < 20000; ++n) ASSERT_TRUE(std::isfinite(a[n])) << n;
}

TEST_F(DiffuserTest, PrepareClearAndConfigureMayRunBesideProcess) {
    prepare();
    auto in = noise(512, 4);
    std::atomic<bool> done{false};
    // The audio thread processes stereo blocks over sixteen 512-sample places while the main
    // thread calls prepare, configure and clear 40 times.
    std::thread audio([&] {
        for (int block = 0; !done.load(); ++block) {
            std::copy(in.begin(), in.end(), a.begin() + (block % 16) * 512);
            stereo((block % 16) * 512, 512);
        }
    });
    for (int n = 0; n < 40; ++n) {
        ASSERT_TRUE(d->prepare(n % 2 ? 48000.0f : 44100.0f));
        d->configure(-0.9f, 1.2f, n % 3 ? 0.5f : 0.7f, 100.0f);
        d->clear();
    }
    done = true;
    audio.join();
    EXPECT_TRUE(allFinite(a));
    // The last pass is n = 39, which is odd, so the rate must end at 48000.
    EXPECT_EQ(d->sampleRate, 48000.0f);
}

}  // namespace
}  // namespace kelvoran
