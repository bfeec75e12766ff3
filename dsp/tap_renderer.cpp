// One ray tap into the outputs of a block: a delayed, low-passed read of its history,
// cross-faded from its current to its new values when the tracer re-traced it.
#include "engine/engine.h"

namespace kelvoran {

namespace {
inline int readBase(int writePos, int delay, bool reverse, int reverseBase) {
    return writePos + (reverse ? reverseBase - delay : delay);
}

inline bool steadyAndAudible(const RayTap& t, int numOuts) {
    if (t.pending.load(std::memory_order_acquire)) return false;
    for (int k = 0; k < numOuts; ++k)
        if (t.curGain[k] > 0) return true;
    return false;
}

// Lanes beyond the last tap up to the kernel's width: silent, reading any valid sample.
void padLanes(LaneBatch& b, int used, int width, const float* history) {
    int l = used;
    for (; l % width; ++l) {
        b.history[l] = history, b.first[l] = 0;
        b.coef[l] = 1.0f, b.rest[l] = 0.0f, b.state[l] = 0.0f;
        for (float* g : b.gain) g[l] = 0.0f;
        b.level[l] = b.step[l] = 0.0f;
    }
    b.lanes = l;
}
}  // namespace

// Every steady tap with a level on a rendered output gets a lane, in tap order.
int ReverbEngine::fillSteadyLanes(int numOuts) {
    LaneBatch& b = laneBatch;
    const bool rev = reverse != 0;
    const int rb = reverseBase;
    const int n = numTaps;
    int l = 0;
    for (int i = 0; i < n; ++i) {
        const RayTap& t = taps[i];
        if (!steadyAndAudible(t, numOuts)) continue;
        b.history[l] = t.curHistory;
        b.first[l] = readBase(writePos, t.curDelay, rev, rb) & kHistoryMask;
        b.coef[l] = t.curLowpassCoef, b.rest[l] = 1.0f - t.curLowpassCoef;
        b.state[l] = t.curLowpassState;
        for (int k = 0; k < numOuts; ++k) b.gain[k][l] = t.curGain[k] + kDenormal;
        laneOwner[l++] = i;
    }
    padLanes(b, l, laneKernels->width, history1);
    return l;
}

// One lane per tap in a cross-fade, in tap order: its new set rising (newSet) or its
// current set falling.
int ReverbEngine::fillFadingLanes(int numOuts, bool newSet) {
    LaneBatch& b = laneBatch;
    const bool rev = reverse != 0;
    const int rb = reverseBase;
    const int n = numTaps;
    int l = 0;
    for (int i = 0; i < n; ++i) {
        const RayTap& t = taps[i];
        if (!t.pending.load(std::memory_order_acquire)) continue;
        b.history[l] = newSet ? t.newHistory : t.curHistory;
        b.first[l] = readBase(writePos, newSet ? t.newDelay : t.curDelay, rev, rb) & kHistoryMask;
        const float o = newSet ? t.newLowpassCoef : t.curLowpassCoef;
        b.coef[l] = o, b.rest[l] = 1.0f - o;
        b.state[l] = newSet ? t.newLowpassState : t.curLowpassState;
        for (int k = 0; k < numOuts; ++k) b.gain[k][l] = newSet ? t.newGain[k] : t.curGain[k];
        b.level[l] = newSet ? 1.0f - t.fade : t.fade;
        b.step[l] = t.fadeStep;
        laneOwner[l++] = i;
    }
    padLanes(b, l, laneKernels->width, history1);
    return l;
}

// All taps run side by side in the vector lanes: the steady ones, then the new and the
// current sets of those in a cross-fade. Only the order in which the contributions are
// summed differs from rendering every tap by itself with renderTap.
void ReverbEngine::renderTaps(float* const* outs, int numOuts, int count) {
    if (count <= 0) return;
    LaneBatch& b = laneBatch;
    if (int used = fillSteadyLanes(numOuts)) {
        laneKernels->steady(b, outs, numOuts, count);
        for (int l = 0; l < used; ++l) taps[laneOwner[l]].curLowpassState = b.state[l];
    }
    const int fading = fillFadingLanes(numOuts, true);
    if (!fading) return;
    laneKernels->rising(b, outs, numOuts, count);
    for (int l = 0; l < fading; ++l) taps[laneOwner[l]].newLowpassState = b.state[l];
    fillFadingLanes(numOuts, false);
    laneKernels->falling(b, outs, numOuts, count);
    for (int l = 0; l < fading; ++l) {
        RayTap& t = taps[laneOwner[l]];
        t.curLowpassState = b.state[l];
        if (b.level[l] <= kDenormal) commitTap(t);
        else t.fade = b.level[l];
    }
}

void ReverbEngine::renderTap(RayTap& t, float* const* outs, int numOuts, int count) {
    const bool rev = reverse != 0;
    const int rb = reverseBase;

    if (!t.pending.load(std::memory_order_acquire)) {
        bool audible = false;
        for (int k = 0; k < numOuts; ++k) audible |= t.curGain[k] > 0;
        if (!audible) return;
        float g[5];
        for (int k = 0; k < numOuts; ++k) g[k] = t.curGain[k] + kDenormal;
        const float* h = t.curHistory;
        const int base = readBase(writePos, t.curDelay, rev, rb);
        const float o = t.curLowpassCoef, o1 = 1.0f - o;
        float y = t.curLowpassState;
        for (int j = 0; j < count; ++j) {
            y = (o * h[(base + j) & kHistoryMask] + kDenormal) + o1 * y;
            for (int k = 0; k < numOuts; ++k) outs[k][j] += g[k] * y;
        }
        t.curLowpassState = y;
        return;
    }

    // New set over the whole block, rising to full level.
    {
        const float* h = t.newHistory;
        const int base = readBase(writePos, t.newDelay, rev, rb);
        const float o = t.newLowpassCoef, o1 = 1.0f - o, step = t.fadeStep;
        float y = t.newLowpassState, lambda = 1.0f - t.fade;
        for (int j = 0; j < count; ++j) {
            y = o * h[(base + j) & kHistoryMask] + o1 * y;
            if (lambda < 1.0f) {
                for (int k = 0; k < numOuts; ++k) outs[k][j] += t.newGain[k] * lambda * y;
                lambda += step;
            } else {
                for (int k = 0; k < numOuts; ++k) outs[k][j] += t.newGain[k] * y;
            }
        }
        t.newLowpassState = y;
    }
    // Current set while it is still audible.
    const float* h = t.curHistory;
    const int base = readBase(writePos, t.curDelay, rev, rb);
    const float o = t.curLowpassCoef, o1 = 1.0f - o, step = t.fadeStep;
    float y = t.curLowpassState, mu = t.fade;
    for (int j = 0; j < count && mu > kDenormal; ++j) {
        y = o * h[(base + j) & kHistoryMask] + o1 * y;
        for (int k = 0; k < numOuts; ++k) outs[k][j] += t.curGain[k] * mu * y;
        mu -= step;
    }
    t.curLowpassState = y;
    if (mu <= kDenormal) commitTap(t);
    else t.fade = mu;
}

}  // namespace kelvoran
