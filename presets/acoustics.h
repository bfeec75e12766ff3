// Room-acoustic measures of an impulse response, as room acousticians take them from a
// measured one: decay times from the backward-integrated (Schroeder) decay curve, clarity
// and definition from the energy before and after 80 and 50 ms, the decay in octave bands,
// and the late echoes that stand out of the decay around them.
#pragma once
#include <cstddef>

namespace kelvoran {

inline constexpr int kNumOctaveBands = 4;
inline constexpr float kOctaveBandCentres[kNumOctaveBands] = {125, 500, 2000, 8000};

// Times in seconds, levels in dB; a decay time the curve does not reach (too short a
// response, a band above half the rate) is NaN.
struct DecayMeasures {
    float t20 = 0, t30 = 0, edt = 0;  // fitted over -5..-25 dB, -5..-35 dB, 0..-10 dB
    float c80 = 0;                    // early (0..80 ms) to late energy
    float d50 = 0;                    // share of the energy in the first 50 ms, 0..1
    float bandT30[kNumOctaveBands] = {};
    int lateBursts = 0;        // echoes more than kBurstExcess above the decay around them
    float loudestBurst = 0;    // the most any late window stands above its surroundings
    float loudestBurstAt = 0;  // where that window starts, after the onset
    float onset = 0;           // where the response starts, from the start of the data
};

// "Mid" decay: the mean of the 500 Hz and 2 kHz bands.
float midT30(const DecayMeasures& m);

// The parts of the burst count, for readers of the figures.
inline constexpr float kBurstWindow = 0.010f;  // energy windows of 10 ms
inline constexpr float kBurstLate = 0.050f;    // windows from 50 ms after the onset
inline constexpr float kBurstSpan = 0.100f;    // the surroundings: 100 ms either side
inline constexpr float kBurstExcess = 10.0f;   // dB above their median
inline constexpr float kBurstAudible = 60.0f;  // windows within 60 dB of the loudest

// The measures of one channel of `length` samples at `rate`. A silent channel gives
// NaN decay times and no bursts.
DecayMeasures measureImpulse(const float* h, size_t length, float rate);

}  // namespace kelvoran
