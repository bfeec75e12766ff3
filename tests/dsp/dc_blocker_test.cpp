/*
 * Tests the DC blocker's two parts: dcBlockWeight turns a corner frequency and a sample rate into
 * a weight, and DcBlocker::process filters one sample at a time with that weight, keeping its
 * running state in level. Each test computes the weight once and passes it to every process call.
 * The cases check the weight's clamping, the decay of a constant input to zero, the gain at
 * frequencies across the band, the pass-through when the corner is zero, and that the state stays
 * out of the denormal range after a long silence.
 */
#include "dsp/dc_blocker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace kelvoran {
namespace {

// Level of a steady sine after the blocker, in dB against the sine itself.
double sineGainDb(float frequency, float rate, float corner) {
    DcBlocker b;
    const float weight = dcBlockWeight(corner, rate);
    // The first second is discarded so that the start-up transient does not count, and only the
    // second second is measured.
    const int settle = int(rate), n = int(rate);
    double in = 0, out = 0;
    for (int j = 0; j < settle + n; ++j) {
        const float x = float(std::sin(2 * M_PI * frequency * j / rate));
        const float y = b.process(x, weight);
        // Powers are summed in double so that a second of squared samples keeps its precision.
        if (j >= settle) in += double(x) * x, out += double(y) * y;
    }
    // This is a power ratio, so it takes 10·log10. For example, out/in = 0.5 gives about -3 dB.
    return 10 * std::log10(out / in);
}

TEST(DcBlocker, WeightFollowsTheCornerAndStaysWithinZeroAndOne) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        float corner, rate, weight;
    } cases[] = {
        {2.0f, 44100.0f, 6.2831855f * 2.0f / 44100.0f},
        {2.0f, 8000.0f, 6.2831855f * 2.0f / 8000.0f},
        {0.0f, 44100.0f, 0.0f},  // off
        {2.0f, 1.0f, 1.0f},      // a corner above the rate
        {2.0f, 0.0f, 1.0f},
        {2.0f, nan, 0.0f},
        {-1.0f, 44100.0f, 0.0f},
    };
    // Equality is exact, so each expected weight is written as the same float product of a
    // constant and corner over rate. The cases show that the weight is clamped to 1 when the
    // corner is large next to the rate or the rate is zero, and that it is 0 for a zero corner, a
    // negative corner or a NaN rate.
    for (const auto& c : cases)
        EXPECT_EQ(dcBlockWeight(c.corner, c.rate), c.weight) << c.corner << " Hz at " << c.rate;
}

TEST(DcBlocker, AConstantInputSettlesToZero) {
    for (float rate : {11025.0f, 44100.0f, 96000.0f}) {
        DcBlocker b;
        // The same bound holds at 11025, 44100 and 96000, so the decay over one second follows the
        // corner and not the rate.
        const float weight = dcBlockWeight(kDcBlockCorner, rate);
        float y = 0;
        for (int j = 0; j < int(rate); ++j) y = b.process(0.5f, weight);  // one second
        EXPECT_LT(std::fabs(y), 0.5f * 1e-5f) << rate;                    // e^(-2 pi 2) is 3.5e-6
    }
}

TEST(DcBlocker, AudibleFrequenciesPassAndNoneIsRaised) {
    for (float rate : {11025.0f, 44100.0f, 96000.0f}) {
        SCOPED_TRACE(rate);
        EXPECT_GT(sineGainDb(40.0f, rate, kDcBlockCorner), -0.02);
        EXPECT_GT(sineGainDb(20.0f, rate, kDcBlockCorner), -0.05);
        EXPECT_LT(sineGainDb(0.5f, rate, kDcBlockCorner), -10.0);
        // Inside a feedback loop a gain above 1 anywhere would let the loop grow.
        for (float f : {40.0f, 1000.0f, 0.25f * rate, 0.45f * rate})
            EXPECT_LE(sineGainDb(f, rate, kDcBlockCorner), 1e-4) << f;
        DcBlocker b;
        const float weight = dcBlockWeight(kDcBlockCorner, rate);
        float y = 0;
        // An alternating ±1 input is a sine at half the rate. It settles for five seconds, and its
        // peak is then taken over 100 samples and must lie in (0.999, 1].
        const int settle = 5 * int(rate);
        for (int j = 0; j < settle + 100; ++j) {
            const float out = std::fabs(b.process(j & 1 ? -1.0f : 1.0f, weight));
            if (j >= settle) y = std::max(y, out);
        }
        EXPECT_LE(y, 1.0f) << "half the rate";
        EXPECT_GT(y, 0.999f) << "half the rate";
    }
}

TEST(DcBlocker, CornerZeroPassesTheSignal) {
    DcBlocker b;
    const float weight = dcBlockWeight(0.0f, 44100.0f);
    for (int j = 0; j < 44100; ++j) {
        const float x = float(std::sin(0.01 * j)) + 0.25f;
        ASSERT_NEAR(b.process(x, weight), x, 1e-5f) << j;
    }
}

TEST(DcBlocker, SilenceAfterSoundStaysAwayFromDenormalNumbers) {
    DcBlocker b;
    const float weight = dcBlockWeight(kDcBlockCorner, 44100.0f);
    b.process(1.0f, weight);
    // One unit impulse is followed by ten seconds of silence. The level must fall below 1e-15 yet
    // stay at or above the smallest normal float, so it never becomes subnormal.
    for (int j = 0; j < 10 * 44100; ++j) b.process(0.0f, weight);
    EXPECT_GE(std::fabs(b.level), std::numeric_limits<float>::min());
    EXPECT_LT(std::fabs(b.level), 1e-15f);
}

}  // namespace
}  // namespace kelvoran
