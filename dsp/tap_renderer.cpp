// One ray tap into the outputs of a block: a delayed, low-passed read of its history,
// cross-faded from its current to its new values when the tracer re-traced it.
#include "engine/engine.h"

namespace kelvoran {

namespace {
inline int readBase(int writePos, int delay, bool reverse, int reverseBase) {
    return writePos + (reverse ? reverseBase - delay : delay);
}

inline bool audible(const RayTap& t, int numOuts) {
    for (int k = 0; k < numOuts; ++k)
        if (t.curGain[k] > 0) return true;
    return false;
}

// Lanes beyond the last tap up to the kernel's width: silent, reading any valid sample.
void padLanes(LaneBatch& b, int used, int width, const float* history) {
    int l = used;
    for (; l % width; ++l) {
        b.history[l] = history, b.first[l] = 0, b.step[l] = 0.0f;
        for (LaneSet& v : b.sets) {
            v.coef[l] = 1.0f, v.rest[l] = 0.0f, v.state[l] = 0.0f, v.level[l] = 0.0f;
            for (float* g : v.gain) g[l] = 0.0f;
        }
    }
    b.lanes = l;
}

void setLane(LaneSet& v, int l, float coef, float state, const float* gain, int numOuts,
             float level) {
    v.coef[l] = coef, v.rest[l] = 1.0f - coef, v.state[l] = state, v.level[l] = level;
    for (int k = 0; k < numOuts; ++k) v.gain[k][l] = gain[k];
}

// Both sets of a cross-fade read the same samples when the re-trace changed only levels
// or the low-pass (as while a wall's absorption is dragged): one lane then plays both.
inline bool readsShared(const RayTap& t) {
    return t.newHistory == t.curHistory && t.newDelay == t.curDelay;
}
}  // namespace

// Every steady tap with a level on a rendered output gets a lane, in tap order; those in
// a cross-fade are listed for fillFadingLanes, apart by whether their sets share reads.
int ReverbEngine::fillSteadyLanes(int numOuts) {
    LaneBatch& b = laneBatch;
    const bool rev = reverse != 0;
    const int rb = reverseBase;
    const int n = numTaps;
    int l = 0;
    numFading[0] = numFading[1] = 0;
    for (int i = 0; i < n; ++i) {
        const RayTap& t = taps[i];
        if (t.pending.load(std::memory_order_acquire)) {
            const int shared = readsShared(t);
            fadingTaps[shared][numFading[shared]++] = i;
            continue;
        }
        if (!audible(t, numOuts)) continue;
        b.history[l] = t.curHistory;
        b.first[l] = readBase(writePos, t.curDelay, rev, rb) & kHistoryMask;
        float g[5];
        for (int k = 0; k < numOuts; ++k) g[k] = t.curGain[k] + kDenormal;
        setLane(b.sets[0], l, t.curLowpassCoef, t.curLowpassState, g, numOuts, 0.0f);
        laneOwner[l++] = i;
    }
    padLanes(b, l, laneKernels->width, history1);
    return l;
}

// One lane per tap in a cross-fade (as fillSteadyLanes listed them), in tap order: for
// the pair kernel those whose sets read the same samples, with both sets; for the
// others, their new set rising or their current set falling.
int ReverbEngine::fillFadingLanes(int numOuts, FadingLanes which) {
    LaneBatch& b = laneBatch;
    const bool rev = reverse != 0;
    const int rb = reverseBase;
    const bool pairs = which == FadingLanes::pairs, newSet = which == FadingLanes::rising;
    int l = 0;
    for (int f = 0; f < numFading[pairs]; ++f) {
        const int i = fadingTaps[pairs][f];
        const RayTap& t = taps[i];
        b.history[l] = newSet ? t.newHistory : t.curHistory;
        b.first[l] = readBase(writePos, newSet ? t.newDelay : t.curDelay, rev, rb) & kHistoryMask;
        b.step[l] = t.fadeStep;
        if (pairs || newSet)
            setLane(b.sets[0], l, t.newLowpassCoef, t.newLowpassState, t.newGain, numOuts,
                    1.0f - t.fade);
        if (!newSet)
            setLane(b.sets[pairs ? 1 : 0], l, t.curLowpassCoef, t.curLowpassState, t.curGain,
                    numOuts, t.fade);
        laneOwner[l++] = i;
    }
    padLanes(b, l, laneKernels->width, history1);
    return l;
}

// The current set's state after a block of its descent; at 1e-20 the new set takes over.
void ReverbEngine::endFadingBlock(RayTap& t, float state, float level) {
    t.curLowpassState = state;
    if (level <= kDenormal) commitTap(t);
    else t.fade = level;
}

// All taps run side by side in the vector lanes: the steady ones, the cross-fades whose
// sets read the same samples, then the new and the current sets of the other cross-fades.
// Only the order in which the contributions are summed differs from rendering every tap
// by itself with renderTap.
void ReverbEngine::renderTaps(float* const* outs, int numOuts, int count) {
    if (count <= 0) return;
    LaneBatch& b = laneBatch;
    if (int used = fillSteadyLanes(numOuts)) {
        laneKernels->steady(b, outs, numOuts, count);
        for (int l = 0; l < used; ++l) taps[laneOwner[l]].curLowpassState = b.sets[0].state[l];
    }
    if (int pairs = fillFadingLanes(numOuts, FadingLanes::pairs)) {
        laneKernels->pair(b, outs, numOuts, count);
        for (int l = 0; l < pairs; ++l) {
            RayTap& t = taps[laneOwner[l]];
            t.newLowpassState = b.sets[0].state[l];
            endFadingBlock(t, b.sets[1].state[l], b.sets[1].level[l]);
        }
    }
    const int fading = fillFadingLanes(numOuts, FadingLanes::rising);
    if (!fading) return;
    laneKernels->rising(b, outs, numOuts, count);
    for (int l = 0; l < fading; ++l) taps[laneOwner[l]].newLowpassState = b.sets[0].state[l];
    fillFadingLanes(numOuts, FadingLanes::falling);
    laneKernels->falling(b, outs, numOuts, count);
    for (int l = 0; l < fading; ++l)
        endFadingBlock(taps[laneOwner[l]], b.sets[0].state[l], b.sets[0].level[l]);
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
