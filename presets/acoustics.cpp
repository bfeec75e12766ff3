#include "presets/acoustics.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "dsp/eq_filter.h"

namespace kelvoran {

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
// A regression over more points than this says nothing more about a smooth curve.
constexpr size_t kFitPoints = 4000;
constexpr double kFitHeadroom = 10.0;  // dB

// Where the response starts: the first sample within 20 dB of the loudest one.
size_t onsetOf(const float* h, size_t length) {
    float peak = 0;
    for (size_t i = 0; i < length; ++i) peak = std::max(peak, std::fabs(h[i]));
    const float threshold = 0.1f * peak;
    for (size_t i = 0; i < length; ++i)
        if (std::fabs(h[i]) >= threshold) return i;
    return length;
}

// Energy from each sample to the end (backward integration), from `from` on.
std::vector<double> schroeder(const float* h, size_t from, size_t length) {
    std::vector<double> e(length - from + 1, 0.0);
    for (size_t i = length; i-- > from;) e[i - from] = e[i - from + 1] + double(h[i]) * h[i];
    e.pop_back();
    return e;
}

// The first index from `start` on where the curve has fallen `dB` below its start, or
// the curve's length when it never does.
size_t crossing(const std::vector<double>& e, size_t start, double dB) {
    const double level = e[0] * std::pow(10.0, -dB / 10.0);
    for (size_t i = start; i < e.size(); ++i)
        if (e[i] <= level) return i;
    return e.size();
}

// Mean energy per sample of the response over `span` samples centred on i, read off the
// decay curve.
double densityAround(const std::vector<double>& e, size_t i, size_t span) {
    const size_t a = i > span / 2 ? i - span / 2 : 0, b = std::min(e.size() - 1, i + span / 2);
    return b > a ? (e[a] - e[b]) / double(b - a) : 0.0;
}

// The decay time of the straight line fitted (least squares) to the decay curve in dB
// between its falls of `from` and `to` dB, extrapolated to 60 dB. Where the response ends
// (cut off, or sunk into noise) the curve bends down, so the fit must end where the response
// still stands kFitHeadroom above its last 50 ms.
float decayTime(const std::vector<double>& e, float rate, double from, double to) {
    if (e.empty() || !(e[0] > 0)) return kNaN;
    const size_t a = crossing(e, 0, from), b = crossing(e, a, to);
    if (b >= e.size() || b <= a + 1 || !(e[b] > 0)) return kNaN;
    size_t last = b;  // the last sample that is not silent
    while (last + 1 < e.size() && e[last + 1] > 0) ++last;
    const size_t span = std::max<size_t>(2, size_t(0.050 * rate));
    const double end = densityAround(e, last > span / 2 ? last - span / 2 : 0, span);
    if (densityAround(e, b, span) < end * std::pow(10.0, kFitHeadroom / 10.0)) return kNaN;
    const size_t step = std::max<size_t>(1, (b - a) / kFitPoints);
    double n = 0, st = 0, sl = 0, stt = 0, stl = 0;
    for (size_t i = a; i <= b; i += step) {
        const double t = double(i) / rate, l = 10.0 * std::log10(e[i] / e[0]);
        n += 1, st += t, sl += l, stt += t * t, stl += t * l;
    }
    const double slope = (n * stl - st * sl) / (n * stt - st * st);
    return slope < 0 ? float(-60.0 / slope) : kNaN;
}

// The octave band around `centre`: fourth-order Butterworth high- and low-pass at the band
// edges, the low-pass left out where its edge lies too near half the rate.
std::vector<float> octaveBand(const float* h, size_t length, float rate, float centre) {
    constexpr float kQ[2] = {0.5411961f, 1.3065630f};  // the two sections of a fourth order
    const float low = centre / std::sqrt(2.0f), high = centre * std::sqrt(2.0f);
    std::vector<EQfilter> sections;
    for (float q : kQ) sections.emplace_back(kEqHighPass, 0.0f, low, rate, q, false);
    if (high < 0.45f * rate)
        for (float q : kQ) sections.emplace_back(kEqLowPass, 0.0f, high, rate, q, false);
    std::vector<float> band(h, h + length);
    for (EQfilter& f : sections)
        for (float& x : band) x = f.process(x);
    return band;
}

double energy(const float* h, size_t from, size_t to) {
    double sum = 0;
    for (size_t i = from; i < to; ++i) sum += double(h[i]) * h[i];
    return sum;
}

// Late windows that stand more than kBurstExcess above the median of the windows around
// them; a run of such windows is one burst.
void countBursts(const float* h, size_t onset, size_t length, float rate, DecayMeasures& m) {
    const size_t w = std::max<size_t>(1, size_t(kBurstWindow * rate));
    std::vector<double> win;
    for (size_t i = onset; i + w <= length; i += w) win.push_back(energy(h, i, i + w));
    if (win.empty()) return;
    const double loudest = *std::max_element(win.begin(), win.end());
    const double audible = loudest * std::pow(10.0, -kBurstAudible / 10.0);
    const int span = int(std::lround(kBurstSpan / kBurstWindow));
    const size_t late = size_t(std::ceil(kBurstLate / kBurstWindow));
    std::vector<double> around;
    bool inBurst = false;
    for (size_t i = late; i < win.size(); ++i) {
        bool stands = false;
        if (win[i] > 0 && win[i] >= audible) {
            around.clear();
            for (int k = -span; k <= span; ++k) {
                const long j = long(i) + k;
                if (k != 0 && j >= 0 && j < long(win.size())) around.push_back(win[size_t(j)]);
            }
            std::nth_element(around.begin(), around.begin() + around.size() / 2, around.end());
            const double median = around[around.size() / 2];
            // Against silence around it, any window stands out as far as we care to say.
            const float excess = median > 0 ? float(10.0 * std::log10(win[i] / median)) : 99.0f;
            if (excess > m.loudestBurst)
                m.loudestBurst = excess, m.loudestBurstAt = float(i * w) / rate;
            stands = excess > kBurstExcess;
        }
        if (stands && !inBurst) ++m.lateBursts;
        inBurst = stands;
    }
}

}  // namespace

float midT30(const DecayMeasures& m) { return 0.5f * (m.bandT30[1] + m.bandT30[2]); }

DecayMeasures measureImpulse(const float* h, size_t length, float rate) {
    DecayMeasures m;
    const size_t onset = onsetOf(h, length);
    m.onset = float(onset) / rate;
    const std::vector<double> e = schroeder(h, onset, length);
    m.t20 = decayTime(e, rate, 5, 25);
    m.t30 = decayTime(e, rate, 5, 35);
    m.edt = decayTime(e, rate, 0, 10);
    const size_t at50 = std::min(length, onset + size_t(0.050 * rate));
    const size_t at80 = std::min(length, onset + size_t(0.080 * rate));
    const double total = energy(h, onset, length), early80 = energy(h, onset, at80);
    m.c80 = float(10.0 * std::log10(early80 / (total - early80)));
    m.d50 = total > 0 ? float(energy(h, onset, at50) / total) : kNaN;
    for (int b = 0; b < kNumOctaveBands; ++b) {
        if (kOctaveBandCentres[b] / std::sqrt(2.0f) >= 0.45f * rate) {
            m.bandT30[b] = kNaN;
            continue;
        }
        const std::vector<float> band = octaveBand(h, length, rate, kOctaveBandCentres[b]);
        m.bandT30[b] = decayTime(schroeder(band.data(), onset, length), rate, 5, 35);
    }
    countBursts(h, onset, length, rate, m);
    return m;
}

}  // namespace kelvoran
