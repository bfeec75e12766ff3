// DcBlocker: a first-order high-pass with its corner a few hertz above 0. It keeps an
// offset or a slow drift out of the histories and out of the diffusion loop, where the
// taps' low-passes and the loop would otherwise carry it on at full level.
#pragma once

namespace kelvoran {

// 2 Hz: a first-order high-pass there takes 0.01 dB from 40 Hz, and an offset is gone
// within a fraction of a second (time constant 80 ms).
constexpr float kDcBlockCorner = 2.0f;

// How fast the blocker's level follows the input for a corner in hertz at a sample rate:
// 2 pi corner / rate, within 0..1. A corner of 0 gives 0, where the blocker passes
// everything (but for 1e-20 a sample).
inline float dcBlockWeight(float corner, float rate) {
    const float w = 6.2831855f * corner / rate;
    return w >= 0.0f && w <= 1.0f ? w : w > 1.0f ? 1.0f : 0.0f;
}

// The input less a slowly following level: y = x - s, s += w (x - s). As a filter,
// (1 - w)(1 - 1/z) / (1 - (1 - w)/z): its gain stays below 1 at every frequency, and the
// signal itself passes straight, so rounding cannot lift it above 1 either. Inside a
// feedback loop it therefore never raises the loop gain. The level is a double: in float
// its small steps would stall up to 1e-4 short of a constant input.
struct DcBlocker {
    double level = 0.0;

    float process(float x, float weight) {
        // 1e-20 keeps the level away from denormal numbers once the input is silent.
        level += double(weight) * (double(x) - level) + 1e-20;
        return float(double(x) - level);
    }
    void clear() { level = 0.0; }
};

}  // namespace kelvoran
