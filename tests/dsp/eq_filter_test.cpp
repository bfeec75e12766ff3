/*
 * Tests the EQ biquad's coefficient design for each type and both width modes, its refusal of
 * unusable designs, its state handling and its recursion. It also tests the response curve
 * EQResponse::compute builds from up to four filters. magnitudeAt evaluates |H| directly from a
 * filter's coefficients in double. The fixture builds four filters from bands, runs compute, and
 * compares its 4097 spectrum bins with 1.5·log10 of the product of the four magnitudes, where bin
 * 0 is DC.
 */
#include "dsp/eq_filter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <limits>
#include <memory>

#include "dsp/eq_response.h"

namespace kelvoran {
namespace {

constexpr float kRate = 44100.0f;
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// |H| of the filter's coefficients at a frequency, evaluated in double.
double magnitudeAt(const EQfilter& f, double hz, double rate = kRate) {
    // z1 is e^(-jω) with ω = 2π·hz/rate. At hz 0, z1 is 1, so the result is the DC gain
    // (b0+b1+b2)/(1+a1+a2), with a0 taken as 1.
    const std::complex<double> z1 = std::polar(1.0, -2.0 * M_PI * hz / rate);
    const std::complex<double> z2 = z1 * z1;
    return std::abs((double(f.b0) + double(f.b1) * z1 + double(f.b2) * z2) /
                    (1.0 + double(f.a1) * z1 + double(f.a2) * z2));
}

// Bin k lies at k × kRate / kEqResponseLength Hz, and this rounds a frequency to the nearest bin.
int binOf(double hz) { return int(std::lround(hz * kEqResponseLength / kRate)); }

struct Band {
    int type;
    float gain, frequency, width;
};

struct EqResponseTest : ::testing::Test {
    std::unique_ptr<EQResponse> response = std::make_unique<EQResponse>();
    std::unique_ptr<EQfilter> f[4];
    // With bandwidthMode true the width is read as octaves, and with false it is read as Q.
    void chain(const Band (&bands)[4], bool bandwidthMode = true) {
        for (int i = 0; i < 4; ++i)
            f[i] = std::make_unique<EQfilter>(bands[i].type, bands[i].gain, bands[i].frequency,
                                              kRate, bands[i].width, bandwidthMode);
        response->compute(f[0].get(), f[1].get(), f[2].get(), f[3].get());
    }
    double chainMagnitude(double hz) const {
        double m = 1;
        for (const auto& band : f) m *= magnitudeAt(*band, hz);
        return m;
    }
};

// ---- coefficient designs ----

TEST(EQfilterTest, EveryTypeHasItsShapeAtDcCentreAndNyquist) {
    // pow(10, 0.1·gain) is the magnitude at the centre, so 12 gives about 15.85 and -12 gives its
    // reciprocal.
    const float A2 = std::pow(10.0f, 0.1f * 12.0f);  // gain 12 reaches 24 dB
    struct Case {
        int type;
        float gain;
        double dc, centre, nyquist;
    } cases[] = {{kEqLowPass, 0, 1, -1, 0},     {kEqHighPass, 0, 0, -1, 1},
                 {kEqBandPass, 0, 0, 1, 0},     {kEqNotch, 0, 1, 0, 1},
                 {kEqPeaking, 12, 1, A2, 1},    {kEqPeaking, -12, 1, 1 / A2, 1},
                 {kEqLowShelf, 12, A2, -1, 1},  {kEqLowShelf, -12, 1 / A2, -1, 1},
                 {kEqHighShelf, 12, 1, -1, A2}, {kEqHighShelf, -12, 1, -1, 1 / A2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " gain " << c.gain);
        EQfilter f(c.type, c.gain, 2000.0f, kRate, 1.0f, true);
        EXPECT_NEAR(magnitudeAt(f, 0), c.dc, 1e-3 * std::max(1.0, c.dc));
        EXPECT_NEAR(magnitudeAt(f, kRate / 2), c.nyquist, 1e-3 * std::max(1.0, c.nyquist));
        // A centre value of -1 marks shapes that have no fixed value at 2000 Hz. The tolerance
        // becomes relative for values above 1.
        if (c.centre >= 0) {
            EXPECT_NEAR(magnitudeAt(f, 2000.0), c.centre, 1e-3 * std::max(1.0, c.centre));
        }
    }
}

TEST(EQfilterTest, PeakAtFifteenIsThirtyDecibelsAtItsCentre) {
    EQfilter f(kEqPeaking, 15.0f, 1000.0f, kRate, 1.0f, true);
    // 10^(0.1 × 15) = 10^1.5 ≈ 31.62.
    EXPECT_NEAR(magnitudeAt(f, 1000.0), 31.62, 0.05);
}

TEST(EQfilterTest, BandwidthModeWidthIsOctavesBetweenTheHalfPowerPoints) {
    for (float octaves : {0.5f, 1.0f, 2.0f}) {
        EQfilter f(kEqBandPass, 0.0f, 1000.0f, kRate, octaves, true);
        // The half-power points lie octaves/2 either side on a log scale. For example, 1 octave
        // gives 1000/√2 ≈ 707 Hz and 1414 Hz.
        const double edge = std::pow(2.0, octaves / 2.0);
        EXPECT_NEAR(magnitudeAt(f, 1000.0 / edge), std::sqrt(0.5), 5e-3) << octaves;
        EXPECT_NEAR(magnitudeAt(f, 1000.0 * edge), std::sqrt(0.5), 5e-3) << octaves;
    }
}

TEST(EQfilterTest, QModeWidthIsTheQualityFactor) {
    for (float q : {0.7f, 2.0f, 4.0f}) {
        EQfilter f(kEqBandPass, 0.0f, 1000.0f, kRate, q, false);
        // analogue half-power points; at 1 kHz the digital ones are within a fraction of this
        const double half = 1.0 / (2.0 * q);
        const double lo = 1000.0 * (std::sqrt(1.0 + half * half) - half);
        const double hi = 1000.0 * (std::sqrt(1.0 + half * half) + half);
        // For example, Q 2 gives half = 0.25 and edges at about 781 Hz and 1281 Hz.
        EXPECT_NEAR(magnitudeAt(f, lo), std::sqrt(0.5), 1e-2) << q;
        EXPECT_NEAR(magnitudeAt(f, hi), std::sqrt(0.5), 1e-2) << q;
    }
}

TEST(EQfilterTest, ShelfWidthZeroStaysFinite) {
    for (int type : {kEqLowShelf, kEqHighShelf}) {
        EQfilter f(type, 10.0f, 1000.0f, kRate, 0.0f, true);
        float peak = 0;
        for (int n = 0; n < 20000; ++n)
            peak = std::max(peak, std::fabs(f.process(n % 100 == 0 ? 1.0f : 0.0f)));
        EXPECT_TRUE(std::isfinite(peak)) << type;
        EXPECT_LT(peak, 100.0f) << type;
    }
}

TEST(EQfilterTest, UnusableDesignsAreRefusedAndKeepTheCoefficients) {
    struct Case {
        int type;
        float gain, frequency, rate, width;
    } cases[] = {{kEqPeaking, 6, 1000, 0, 1},
                 {kEqPeaking, 6, 1000, -1, 1},
                 {kEqPeaking, 6, 1000, kNaN, 1},
                 {kEqPeaking, kNaN, 1000, kRate, 1},
                 {kEqPeaking, 6, kNaN, kRate, 1},
                 {kEqPeaking, 6, 1000, kRate, kNaN},
                 {kEqLowShelf, 6, 0, kRate, 1},
                 {7, 6, 1000, kRate, 1},
                 {-1, 6, 1000, kRate, 1},
                 {kEqLowPass, 0, 1000, kRate, -1},
                 {kEqPeaking, 6, 22050, kRate, 1},
                 {kEqPeaking, 6, 30000, kRate, 1},
                 {kEqPeaking, 6, -100, kRate, 1},
                 {kEqPeaking, 1e6f, 1000, kRate, 1},
                 {kEqPeaking, -1e6f, 1000, kRate, 1},
                 {kEqHighShelf, 6, 1000, kRate, -1e-9f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.type << " " << c.gain << " " << c.frequency << " "
                                        << c.rate << " " << c.width);
        EQfilter f(kEqPeaking, 3.0f, 500.0f, kRate, 1.0f, true);
        const float before[5] = {f.b0, f.b1, f.b2, f.a1, f.a2};
        // Each refused case leaves the five coefficients of the earlier good design unchanged. The
        // refused cases are a zero, negative or NaN rate, a NaN gain, frequency or width,
        // frequency 0 for a shelf, types 7 and -1, a frequency at or above half the rate or below
        // zero, gains of ±1e6 and a negative width.
        EXPECT_FALSE(f.setup(c.type, c.gain, c.frequency, c.rate, c.width, true));
        const float after[5] = {f.b0, f.b1, f.b2, f.a1, f.a2};
        for (int i = 0; i < 5; ++i) EXPECT_EQ(after[i], before[i]) << i;
    }
    // a filter constructed from an unusable design passes its input through
    EQfilter f(kEqPeaking, 6.0f, 1000.0f, 0.0f, 1.0f, true);
    EXPECT_EQ(f.process(0.25f), 0.25f);
    // a Q of 0 is refused, a bandwidth of 0 octaves is not a division by zero
    EXPECT_FALSE(f.setup(kEqPeaking, 6.0f, 1000.0f, kRate, 0.0f, false));
    EXPECT_TRUE(f.setup(kEqLowShelf, 6.0f, 1000.0f, kRate, 0.0f, true));
}

TEST(EQfilterTest, SetupKeepsTheStateAndClearStateKeepsTheCoefficients) {
    EQfilter f(kEqPeaking, 6.0f, 1000.0f, kRate, 1.0f, true);
    for (int n = 0; n < 10; ++n) f.process(float(n));
    const float x1 = f.x1, y1 = f.y1;
    // setup changes only the coefficients, so a retuned filter carries on from its delayed
    // samples.
    ASSERT_TRUE(f.setup(kEqLowShelf, -3.0f, 200.0f, kRate, 0.5f, true));
    EXPECT_EQ(f.x1, x1);
    EXPECT_EQ(f.y1, y1);
    const float b0 = f.b0;
    // clearState zeroes only the four delayed samples.
    f.clearState();
    EXPECT_EQ(f.x1, 0.0f);
    EXPECT_EQ(f.x2, 0.0f);
    EXPECT_EQ(f.y1, 0.0f);
    EXPECT_EQ(f.y2, 0.0f);
    EXPECT_EQ(f.b0, b0);
}

TEST(EQfilterTest, ProcessIsTheDirectFormRecursion) {
    EQfilter f(kEqPeaking, 9.0f, 3000.0f, kRate, 0.7f, true);
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    for (int n = 0; n < 200; ++n) {
        const float x = std::sin(0.05f * n) + (n == 3 ? 1.0f : 0.0f);
        const double out = f.b0 * x + f.b1 * x1 + f.b2 * x2 - f.a1 * y1 - f.a2 * y2;
        ASSERT_NEAR(f.process(x), out, 1e-5) << n;
        x2 = x1, x1 = x, y2 = y1, y1 = out;
    }
}

// ---- response curve ----

TEST_F(EqResponseTest, AllGainsZeroIsFlat) {
    chain({{kEqLowShelf, 0, 200, 0.6f},
           {kEqPeaking, 0, 1000, 1.0f},
           {kEqPeaking, 0, 2500, 5.0f},
           {kEqHighShelf, 0, 8000, 0.2f}});
    // Zero-gain shelves and peaks are flat, so every bin is 1.5·log10(1) = 0.
    for (int k = 0; k <= 4096; ++k) ASSERT_NEAR(response->spectrum[k], 0.0f, 1e-4f) << k;
    for (const auto& band : f) EXPECT_NEAR(band->process(0.5f), 0.5f, 1e-6f);
}

TEST_F(EqResponseTest, PeakAtFifteenShowsAboutTwoAndAQuarterNearItsCentre) {
    chain({{kEqLowShelf, 0, 200, 0.6f},
           {kEqPeaking, 15, 1000, 1.0f},
           {kEqPeaking, 0, 2500, 1.0f},
           {kEqHighShelf, 0, 8000, 0.6f}});
    // 1.5 × log10(31.62) = 1.5 × 1.5 = 2.25 at the bin nearest 1 kHz, while DC and the last bin
    // stay flat.
    EXPECT_NEAR(response->spectrum[binOf(1000)], 2.25f, 0.01f);
    EXPECT_NEAR(response->spectrum[0], 0.0f, 1e-3f);
    EXPECT_NEAR(response->spectrum[4096], 0.0f, 1e-3f);
}

TEST_F(EqResponseTest, LowShelfAtMinusFifteenShowsMinusTwoAndAQuarterAtDc) {
    chain({{kEqLowShelf, -15, 300, 0.6f},
           {kEqPeaking, 0, 1000, 1.0f},
           {kEqPeaking, 0, 2500, 1.0f},
           {kEqHighShelf, 0, 8000, 0.6f}});
    // A shelf at -15 gives 1.5 × -1.5 = -2.25 at DC.
    EXPECT_NEAR(response->spectrum[0], -2.25f, 0.01f);
    EXPECT_NEAR(response->spectrum[4096], 0.0f, 1e-3f);
}

TEST_F(EqResponseTest, EveryBinIsOneAndAHalfTimesTheLogMagnitude) {
    chain({{kEqLowShelf, 6, 150, 0.5f},
           {kEqPeaking, -9, 700, 0.8f},
           {kEqPeaking, 12, 4000, 2.0f},
           {kEqHighShelf, -6, 9000, 0.4f}});
    for (int k = 0; k <= 4096; ++k) {
        const double expected = 1.5 * std::log10(chainMagnitude(k * kRate / kEqResponseLength));
        ASSERT_NEAR(response->spectrum[k], expected, 2e-3) << k;
    }
}

TEST_F(EqResponseTest, ComputeStartsFromAClearedStateEachTime) {
    chain({{kEqLowShelf, 6, 150, 0.5f},
           {kEqPeaking, -9, 700, 0.8f},
           {kEqPeaking, 12, 4000, 2.0f},
           {kEqHighShelf, -6, 9000, 0.4f}});
    std::vector<float> first(response->spectrum, response->spectrum + 4097);
    // Running filter 2 leaves it with state, yet the curve must come out the same, so it does not
    // depend on the filters' running state.
    for (int n = 0; n < 100; ++n) f[2]->process(1.0f);
    response->compute(f[0].get(), f[1].get(), f[2].get(), f[3].get());
    EXPECT_EQ(std::vector<float>(response->spectrum, response->spectrum + 4097), first);
}

TEST_F(EqResponseTest, NullFiltersAreSkippedAndZerosOfTheResponseStayFinite) {
    response->compute(nullptr, nullptr, nullptr, nullptr);
    // Null filters are skipped, so all four null gives a flat zero curve.
    for (int k = 0; k <= 4096; ++k) ASSERT_EQ(response->spectrum[k], 0.0f) << k;

    // a notch centred on a bin has no energy there
    EQfilter notch(kEqNotch, 0.0f, 1024 * kRate / kEqResponseLength, kRate, 1.0f, true);
    response->compute(&notch, nullptr, nullptr, nullptr);
    for (int k = 0; k <= 4096; ++k) ASSERT_TRUE(std::isfinite(response->spectrum[k])) << k;
    // An exact zero would be log10(0). The curve stays finite, below -4 at the notch, and never
    // under 1.5·log10 of kEqResponseFloor.
    EXPECT_LT(response->spectrum[1024], -4.0f);
    EXPECT_GE(response->spectrum[1024], 1.5f * std::log10(kEqResponseFloor));
}

}  // namespace
}  // namespace kelvoran
