// Room-acoustic measures on synthetic responses whose answers are known: exponentially
// decaying noise of a given T60, tones decaying at their own rates in each octave band,
// and echoes placed in a smooth decay.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "presets/acoustics.h"

namespace kelvoran {
namespace {

// Deterministic white noise in -1..1.
struct Noise {
    uint32_t state = 12345;
    float next() { return float(int32_t(state = state * 1664525u + 1013904223u)) / 2147483648.0f; }
};

// Amplitude of a decay that falls 60 dB in t60 seconds, t seconds in.
double decayAt(double t, double t60) { return std::pow(10.0, -3.0 * t / t60); }

// Noise decaying with T60 = t60, long enough to fall 90 dB, after `lead` seconds of silence.
std::vector<float> decayingNoise(double t60, float rate, double lead = 0) {
    Noise noise;
    const size_t start = size_t(lead * rate), n = start + size_t(1.5 * t60 * rate);
    std::vector<float> h(n, 0.0f);
    for (size_t i = start; i < n; ++i)
        h[i] = float(noise.next() * decayAt(double(i - start) / rate, t60));
    return h;
}

struct DecayCase {
    double t60;
    float rate;
};

class KnownDecay : public ::testing::TestWithParam<DecayCase> {};

TEST_P(KnownDecay, DecayTimesAreTheT60InEveryMeasureAndBand) {
    const auto [t60, rate] = GetParam();
    const auto h = decayingNoise(t60, rate);
    const DecayMeasures m = measureImpulse(h.data(), h.size(), rate);
    EXPECT_NEAR(m.t20, t60, 0.04 * t60);
    EXPECT_NEAR(m.t30, t60, 0.04 * t60);
    EXPECT_NEAR(m.edt, t60, 0.06 * t60);
    for (int b = 0; b < kNumOctaveBands; ++b)
        EXPECT_NEAR(m.bandT30[b], t60, 0.08 * t60) << kOctaveBandCentres[b] << " Hz";
    EXPECT_NEAR(midT30(m), t60, 0.06 * t60);
    EXPECT_EQ(m.lateBursts, 0);
    EXPECT_LT(m.loudestBurst, 6.0f);
}

TEST_P(KnownDecay, ClarityAndDefinitionFollowTheDecay) {
    const auto [t60, rate] = GetParam();
    const auto h = decayingNoise(t60, rate);
    const DecayMeasures m = measureImpulse(h.data(), h.size(), rate);
    // Energy falls as exp(-k t): the share before t0 is 1 - exp(-k t0).
    const double k = 6.0 * std::log(10.0) / t60;
    const double before80 = 1 - std::exp(-k * 0.080);
    EXPECT_NEAR(m.c80, 10 * std::log10(before80 / (1 - before80)), 0.4);
    EXPECT_NEAR(m.d50, 1 - std::exp(-k * 0.050), 0.03);
}

INSTANTIATE_TEST_SUITE_P(Rooms, KnownDecay,
                         ::testing::Values(DecayCase{0.3, 48000}, DecayCase{1.0, 48000},
                                           DecayCase{2.0, 48000}, DecayCase{5.0, 48000},
                                           DecayCase{1.0, 24000}, DecayCase{2.0, 96000}));

TEST(DecayMeasures, EachOctaveBandKeepsItsOwnDecay) {
    // One tone a band, each dying away at its own rate, as in a hall whose highs die first.
    const float rate = 48000;
    const double t60[kNumOctaveBands] = {2.4, 1.8, 1.2, 0.6};
    const double phase[kNumOctaveBands] = {0.3, 1.1, 2.0, 2.9};
    std::vector<float> h(size_t(3.6 * rate));
    for (size_t i = 0; i < h.size(); ++i) {
        const double t = double(i) / rate;
        double x = 0;
        for (int b = 0; b < kNumOctaveBands; ++b)
            x += decayAt(t, t60[b]) * std::sin(2 * M_PI * kOctaveBandCentres[b] * t + phase[b]);
        h[i] = float(0.25 * x);
    }
    const DecayMeasures m = measureImpulse(h.data(), h.size(), rate);
    for (int b = 0; b < kNumOctaveBands; ++b)
        EXPECT_NEAR(m.bandT30[b], t60[b], 0.05 * t60[b]) << kOctaveBandCentres[b] << " Hz";
    EXPECT_NEAR(midT30(m), 1.5, 0.08);
}

TEST(DecayMeasures, TheCurveStartsAtTheOnsetNotAtTheFirstSample) {
    const float rate = 48000;
    auto h = decayingNoise(1.0, rate, 0.25);
    h[1000] = 1e-3f;  // a faint click long before, 50 dB down: not the onset
    const DecayMeasures m = measureImpulse(h.data(), h.size(), rate);
    EXPECT_NEAR(m.onset, 0.25, 0.002);
    EXPECT_NEAR(m.edt, 1.0, 0.06);
    EXPECT_NEAR(m.d50, 1 - std::exp(-6.0 * std::log(10.0) * 0.050), 0.03);
}

// A 10 ms echo `dB` above the decay at `at` seconds into a 1.5 s decay.
std::vector<float> decayWithEcho(double at, double dB, float rate) {
    auto h = decayingNoise(1.5, rate);
    Noise other{999};
    const size_t from = size_t(at * rate), to = from + size_t(0.010 * rate);
    const double gain = std::pow(10.0, dB / 20.0);
    for (size_t i = from; i < to; ++i) h[i] = float(other.next() * gain * decayAt(at, 1.5));
    return h;
}

TEST(DecayMeasures, ALateEchoStandingOutOfTheDecayIsCounted) {
    const float rate = 48000;
    const auto h = decayWithEcho(0.6, 20, rate);
    const DecayMeasures m = measureImpulse(h.data(), h.size(), rate);
    EXPECT_EQ(m.lateBursts, 1);
    EXPECT_GT(m.loudestBurst, 14.0f);
    EXPECT_LT(m.loudestBurst, 22.0f);
    EXPECT_NEAR(m.loudestBurstAt, 0.6, 0.011);
    // the decay times hardly notice one echo
    EXPECT_NEAR(m.t30, 1.5, 0.1);
}

TEST(DecayMeasures, EchoesThatDoNotCountAreLeftOut) {
    const float rate = 48000;
    const struct {
        const char* what;
        double at, dB;
    } cases[] = {
        {"an early reflection, within 50 ms", 0.02, 20},
        {"an echo only 5 dB above the decay", 0.6, 5},
        {"an echo below what is heard: 70 dB down", 2.15, 15},
    };
    for (const auto& c : cases) {
        const auto h = decayWithEcho(c.at, c.dB, rate);
        const DecayMeasures m = measureImpulse(h.data(), h.size(), rate);
        EXPECT_EQ(m.lateBursts, 0) << c.what;
    }
}

TEST(DecayMeasures, AnEchoAfterSilenceIsCountedAndTwoEchoesTwice) {
    // A slap: the sound, a gap, then two repeats of it.
    const float rate = 48000;
    std::vector<float> h(size_t(rate), 0.0f);
    Noise noise;
    for (double at : {0.0, 0.3, 0.6})
        for (size_t i = size_t(at * rate); i < size_t((at + 0.005) * rate); ++i)
            h[i] = float(noise.next() * decayAt(at, 1.0));
    const DecayMeasures m = measureImpulse(h.data(), h.size(), rate);
    EXPECT_EQ(m.lateBursts, 2);
    EXPECT_GE(m.loudestBurst, 40.0f);
}

TEST(DecayMeasures, WhatCannotBeMeasuredIsNotANumber) {
    const float rate = 48000;
    const std::vector<float> silent(4800, 0.0f);
    DecayMeasures m = measureImpulse(silent.data(), silent.size(), rate);
    EXPECT_TRUE(std::isnan(m.t20) && std::isnan(m.t30) && std::isnan(m.edt));
    EXPECT_TRUE(std::isnan(m.bandT30[0]));
    EXPECT_EQ(m.lateBursts, 0);
    EXPECT_TRUE(std::isnan(measureImpulse(silent.data(), 0, rate).t30));

    // Cut off 40 dB down: EDT and T20 are there; T30 would end too near the cut.
    const auto h = decayingNoise(1.0, rate);
    m = measureImpulse(h.data(), size_t(0.667 * rate), rate);
    EXPECT_NEAR(m.edt, 1.0, 0.08);
    EXPECT_NEAR(m.t20, 1.0, 0.06);
    EXPECT_TRUE(std::isnan(m.t30));

    // At 8 kHz the 8 kHz band lies above half the rate.
    const auto low = decayingNoise(1.0, 8000);
    m = measureImpulse(low.data(), low.size(), 8000);
    EXPECT_TRUE(std::isnan(m.bandT30[3]));
    EXPECT_NEAR(m.bandT30[1], 1.0, 0.08);
}

}  // namespace
}  // namespace kelvoran
