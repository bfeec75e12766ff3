/*
 * Checks the real FFT against a direct double-precision transform for power-of-two lengths up to
 * 8192, reading its half-complex output: the real part of bin k sits in f[k] for k up to n/2, and
 * the imaginary part of bins 1 to n/2-1 sits in f[n/2+k]. It also pins the sizes and contents of
 * the tables each length builds, and checks that a rejected length gives a transform of length 0
 * that leaves its output untouched.
 */
#include "dsp/real_fft.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "base/random.h"

namespace kelvoran {
namespace {

std::vector<float> randomSignal(int n, uint32_t seed) {
    // Reseeding on every call makes each length's signal repeatable, because the seed is derived
    // from n by the caller.
    seedRandom(seed);
    std::vector<float> x(n);
    for (auto& v : x) v = float(drawRandom()) / 16384.0f - 1.0f;
    return x;
}

// Bin k of sum x[n] e^(-2 pi i k n / N), in double.
void naiveBin(const std::vector<float>& x, int k, double& re, double& im) {
    const int n = int(x.size());
    re = im = 0;
    for (int j = 0; j < n; ++j) {
        // Reducing k*j modulo n in 64-bit before scaling keeps the phase below 2 pi, so the cosine
        // stays accurate for large products: with n = 8192, k = 4096 and j = 8191, the product
        // 33,550,336 reduces to 4096, which gives a phase of pi.
        const double phase = 2.0 * M_PI * double((long long)k * j % n) / n;
        re += x[j] * std::cos(phase);
        // The minus sign comes from the negative exponent of the forward transform.
        im -= x[j] * std::sin(phase);
    }
}

TEST(RealFFTTest, MatchesANaiveTransformInTheHalfComplexLayout) {
    for (int n : {1, 2, 4, 8, 16, 32, 64, 128, 1024, 8192}) {
        SCOPED_TRACE(n);
        RealFFT fft(n);
        ASSERT_EQ(fft.length, n);
        const auto x = randomSignal(n, 1000 + n);
        // Filling with -99 makes any slot the transform leaves unwritten fail the comparison.
        std::vector<float> f(n, -99.0f);
        fft.forward(x.data(), f.data());
        // The tolerance grows with the square root of n and with the number of butterfly stages;
        // for n = 1024 it is 2e-7 * 32 * 11, about 7.0e-5.
        const double tolerance = 2e-7 * std::sqrt(double(n)) * (1 + fft.numBits);
        for (int k = 0; k <= n / 2; ++k) {
            double re, im;
            naiveBin(x, k, re, im);
            ASSERT_NEAR(f[k], re, tolerance) << "re " << k;
            // A real signal has zero imaginary part at bins 0 and n/2, so the layout keeps no slot
            // for them; for n = 1, only bin 0 is checked.
            if (k > 0 && k < n / 2) {
                ASSERT_NEAR(f[n / 2 + k], im, tolerance) << "im " << k;
            }
        }
    }
}

TEST(RealFFTTest, TablesFollowTheLength) {
    struct Case {
        int n, bits, cosines, buffer;
    } cases[] = {{1, 0, 0, 0},   {4, 2, 0, 0},    {8, 3, 0, 8},
                 {16, 4, 4, 16}, {64, 6, 28, 64}, {8192, 13, 4092, 8192}};
    for (const auto& c : cases) {
        RealFFT fft(c.n);
        EXPECT_EQ(fft.numBits, c.bits) << c.n;
        EXPECT_EQ(int(fft.cosTable.size()), c.cosines) << c.n;
        EXPECT_EQ(int(fft.buffer.size()), c.buffer) << c.n;
        EXPECT_EQ(int(fft.bitReverse.size()), c.n) << c.n;
    }
    RealFFT fft(64);
    RealFFT eight(8);
    // With three bits, index 1 (001) reverses to 100, which is 4, and index 3 (011) reverses to 6.
    EXPECT_EQ(eight.bitReverse, (std::vector<int>{0, 4, 2, 6, 1, 5, 3, 7}));
    // level 2 (cos of i pi/8) from index 0, level 3 (cos of i pi/16) from index 4, ...
    const float level2[4] = {1.0f, 0.92387953f, 0.70710678f, 0.38268343f};
    for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(fft.cosTable[i], level2[i]) << i;
    EXPECT_FLOAT_EQ(fft.cosTable[4], 1.0f);
    EXPECT_FLOAT_EQ(fft.cosTable[4 + 4], 0.70710678f);   // cos(4 pi/16)
    // Level 4 starts at index 4 + 8 = 12, and its entry 8 is cos(8 pi/32) = cos(pi/4).
    EXPECT_FLOAT_EQ(fft.cosTable[12 + 8], 0.70710678f);  // level 4: cos(8 pi/32)
    EXPECT_FLOAT_EQ(fft.sqrtHalf, 0.70710677f);
}

TEST(RealFFTTest, LengthsThatAreNotPowersOfTwoGiveAnEmptyTransform) {
    // 1 << 25 is a power of two, yet it too must give length 0, so accepted lengths also have an
    // upper bound; zero and negative lengths are rejected as well.
    for (int n : {0, -8, 3, 6, 12, 1000, (1 << 24) + 1, 1 << 25}) {
        RealFFT fft(n);
        EXPECT_EQ(fft.length, 0) << n;
        float x[16] = {1, 2, 3}, f[16] = {};
        // The empty transform must leave the zeroed output as it was, even though the input holds
        // nonzero values.
        fft.forward(x, f);
        for (float v : f) EXPECT_EQ(v, 0.0f) << n;
    }
}

}  // namespace
}  // namespace kelvoran
