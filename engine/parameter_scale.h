// What a host value stands for in the engine: one formula per quantity, used when the
// engine applies a value and when a value's text is written without applying it.
#pragma once
#include <algorithm>
#include <cmath>

#include "base/shared.h"

namespace kelvoran {

// The grid point, in whole metres, that a position parameter's value stands for.
inline float gridPosition(float x) { return std::trunc(50.0f * x + 0.5f); }

// Loss factors per reflection or per metre: values beyond 0..1 would make rays gain level
// at every bounce (or, for the air, take powers of negative numbers).
inline float lossFactor(float f) { return f < 0.0f ? 0.0f : f > 1.0f ? 1.0f : f; }

inline float squaredLevel(float x) { return x * x; }  // wet and dry gain
inline float wallLoss(float x) { return lossFactor(1.0f - 0.7f * x * x * x); }
inline float airLoss(float x) { return lossFactor(1.0f - 0.005f * x * x * x); }
// At most a quarter radian either way.
inline float scatterAngle(float x) { return 0.5f * std::clamp(x, 0.0f, 1.0f); }
inline float wallHeight(float x) { return 40.0f * x; }
inline float preDelay(float x) { return 1000.0f * x - 500.0f; }
inline float roomScale(float x) { return 2.0f * x < 0.1f ? 0.1f : 2.0f * x; }

// Whole degrees 0..359; the middle of the range is 0.
inline int headAngle(float x) {
    int degrees = toInt(360.0f * x) - 180;
    return degrees < 0 ? degrees + 360 : degrees;
}

inline float diffusionLevel(float x) { return 1.58489f * x; }
inline float diffusionScale(float x) { return x >= 0.5f ? 8.0f * x * x * x : 2.0f * x; }
inline float modulationDepth(float x) { return 300.0f * x * x; }
inline float stereoWidth(float x) { return 2.0f * x * x; }

inline int rayCount(float x) {
    int steps = toInt(248.0f * x);
    steps = steps < 0 ? 0 : steps > 248 ? 248 : steps;
    return 2 * (8 + steps);
}

// Equaliser band frequency in Hz, held below the Nyquist frequency of the rate.
inline float eqFrequency(float x, float rate) {
    float f = 20.0f + 15980.0f * std::pow(x, 3.75f);
    return f > 0.5f * rate ? 0.5f * rate : f;
}
inline float eqGainDb(float x) { return 30.0f * (x - 0.5f); }

}  // namespace kelvoran
