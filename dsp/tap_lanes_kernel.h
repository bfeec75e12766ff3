// The lane kernels, written once over a vector type V (see the tap_lanes_*.cpp units,
// each of which includes this file for its own instruction set). Everything here has
// internal linkage, so no copy built for a wider instruction set can stand in for
// another at link time.
//
// V provides: T (vector), M (lane mask), W (lanes), load, store, set1, add, sub, mul,
// madd(a, b, c) = a + b c (fused where the processor can: it only adds to the output
// sums), min, greater, keep(m, a) = m ? a : 0,
// rows(p, j, X) (X[s] = lane i: p[i][j + s], s = 0..3) and sum (across the lanes, in a
// fixed order).
#pragma once

namespace kelvoran {
namespace {

constexpr int kWrap = 1 << 20;
constexpr int kWrapMask = kWrap - 1;
constexpr float kGuard = 1e-20f;  // as the plain renderer adds against denormal numbers

// The read pointer of every lane at block sample 0, and per group of W lanes the first
// sample at which one of them would pass the end of its history.
template <class V>
inline void prepareReads(LaneBatch& b) {
    for (int l = 0; l < b.lanes; l += V::W) {
        int safe = kWrap;
        for (int i = l; i < l + V::W; ++i) {
            b.base[i] = b.history[i] + b.first[i];
            if (kWrap - b.first[i] < safe) safe = kWrap - b.first[i];
        }
        b.safe[l / V::W] = safe;
    }
}

// Samples j .. j + valid - 1 of lanes l .. l + W - 1 (valid 1 .. 4), transposed: X[s]
// holds sample j + s of every lane. Where the group would read past the end of a history,
// or the block ends inside the four samples, the rows are gathered one sample at a time.
template <class V>
inline void loadRows(const LaneBatch& b, int l, int j, int valid, typename V::T X[4]) {
    // Every lane reads forward in its history: the processor's own prefetcher keeps up
    // (software prefetches cost more than they saved here).
    if (valid == 4 && j + 4 <= b.safe[l / V::W]) {
        V::rows(b.base + l, j, X);
        return;
    }
    alignas(64) float tmp[V::W][4];
    const float* p[V::W];
    for (int i = 0; i < V::W; ++i) {
        for (int s = 0; s < 4; ++s)
            tmp[i][s] = s < valid ? b.history[l + i][(b.first[l + i] + j + s) & kWrapMask] : 0.0f;
        p[i] = tmp[i];
    }
    V::rows(p, 0, X);
}

template <class V, int N>
inline void addSums(const typename V::T (*acc)[4], float* const* outs, int j, int valid) {
    for (int k = 0; k < N; ++k)
        for (int s = 0; s < valid; ++s) outs[k][j + s] += V::sum(acc[k][s]);
}

// What a lane plays, sample by sample: step advances the low-pass state Y by one input
// sample X exactly as the plain renderer does and returns the signal that goes to the
// outputs, each output weighting it by its gain.
template <class V>
struct SteadyVoice {  // y = (o x + 1e-20) + (1 - o) y
    using T = typename V::T;
    T O, O1, D = V::set1(kGuard);
    SteadyVoice(const LaneSet& v, const float*, int l)
        : O(V::load(v.coef + l)), O1(V::load(v.rest + l)) {}
    T step(T& Y, T X) { return Y = V::add(V::add(V::mul(O, X), D), V::mul(O1, Y)); }
    void store(LaneSet&, int) {}
};

// A set of a cross-fade: its low-pass, and its level with the change per sample.
template <class V>
struct FadingSet {
    using T = typename V::T;
    T O, O1, L, S;
    FadingSet(const LaneSet& v, const float* step, int l)
        : O(V::load(v.coef + l)),
          O1(V::load(v.rest + l)),
          L(V::load(v.level + l)),
          S(V::load(step + l)) {}
    T lowPass(T Y, T X) const { return V::add(V::mul(O, X), V::mul(O1, Y)); }
    void store(LaneSet& v, int l) { V::store(v.level + l, L); }
};

template <class V>
struct RisingVoice : FadingSet<V> {  // the new set, rising to full level and staying there
    using T = typename V::T;
    using FadingSet<V>::FadingSet;
    // The step is positive: once the level reaches 1 it stays above, and min holds it at
    // 1 as the plain renderer does by no longer stepping it.
    T step(T& Y, T X) {
        Y = this->lowPass(Y, X);
        const T w = V::mul(V::min(this->L, V::set1(1.0f)), Y);
        this->L = V::add(this->L, this->S);
        return w;
    }
};

template <class V>
struct FallingVoice : FadingSet<V> {  // the current set: falls and stops at 1e-20
    using T = typename V::T;
    using FadingSet<V>::FadingSet;
    // Past its end the set runs on unheard and its level keeps falling: a set that ends
    // in a block is replaced by the new set at the end of it, state and level included,
    // so nothing of that run is kept.
    T step(T& Y, T X) {
        const auto playing = V::greater(this->L, V::set1(kGuard));
        Y = this->lowPass(Y, X);
        const T w = V::keep(playing, V::mul(this->L, Y));
        this->L = V::sub(this->L, this->S);
        return w;
    }
};

// One set of lanes l .. l + W - 1 through the samples X: its state and level move on and
// its signal, weighted by its gains, goes into the sums.
template <class V, int N, template <class> class Voice>
inline void play(LaneBatch& b, LaneSet& v, int l, const typename V::T X[4], int valid,
                 typename V::T (*acc)[4]) {
    using T = typename V::T;
    Voice<V> voice(v, b.step, l);
    T Ws[4], Y = V::load(v.state + l);
    for (int s = 0; s < 4; ++s) Ws[s] = s < valid ? voice.step(Y, X[s]) : V::set1(0.0f);
    V::store(v.state + l, Y);
    voice.store(v, l);
    for (int k = 0; k < N; ++k) {
        const T G = V::load(v.gain[k] + l);
        for (int s = 0; s < 4; ++s) acc[k][s] = V::madd(acc[k][s], G, Ws[s]);
    }
}

// Four samples (fewer at the end of a block) of every lane: the sums per output and
// sample stay in registers across all groups and are reduced across the lanes once. The
// voices play sets[0], sets[1] ... of the lanes from the same samples.
template <class V, int N, template <class> class... Voices>
inline void quad(LaneBatch& b, float* const* outs, int j, int valid) {
    using T = typename V::T;
    T acc[N][4];
    for (int k = 0; k < N; ++k)
        for (int s = 0; s < 4; ++s) acc[k][s] = V::set1(0.0f);
    for (int l = 0; l < b.lanes; l += V::W) {
        T X[4];
        loadRows<V>(b, l, j, valid, X);
        int set = 0;
        (play<V, N, Voices>(b, b.sets[set++], l, X, valid, acc), ...);
    }
    addSums<V, N>(acc, outs, j, valid);
}

template <class V, int N, template <class> class... Voices>
void lanes(LaneBatch& b, float* const* outs, int count) {
    prepareReads<V>(b);
    int j = 0;
    for (; j + 4 <= count; j += 4) quad<V, N, Voices...>(b, outs, j, 4);
    if (j < count) quad<V, N, Voices...>(b, outs, j, count - j);
}

template <class V, template <class> class... Voices>
void byOutputs(LaneBatch& b, float* const* outs, int numOuts, int count) {
    if (numOuts >= 5) lanes<V, 5, Voices...>(b, outs, count);
    else if (numOuts == 4) lanes<V, 4, Voices...>(b, outs, count);
    else lanes<V, 2, Voices...>(b, outs, count);
}

// The four kernels for V, instantiated where this file is included.
template <class V>
struct KernelSet {
    static constexpr LaneKernel steady = byOutputs<V, SteadyVoice>;
    static constexpr LaneKernel rising = byOutputs<V, RisingVoice>;
    static constexpr LaneKernel falling = byOutputs<V, FallingVoice>;
    static constexpr LaneKernel pair = byOutputs<V, RisingVoice, FallingVoice>;
};

}  // namespace
}  // namespace kelvoran
