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
#include <utility>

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

// The voices of a group of lanes held in registers over a span of samples, sets[0]
// first: each one's state, gains and what the voice keeps (coefficients, level).
template <class V, int N, template <class> class... Voices>
struct Held {
    Held(LaneBatch&, int, int) {}
    void play(const typename V::T*, int, typename V::T (*)[4]) {}
    void finish() {}
};

template <class V, int N, template <class> class Voice, template <class> class... Rest>
struct Held<V, N, Voice, Rest...> {
    using T = typename V::T;
    LaneSet& set;
    int l;
    Voice<V> voice;
    T Y, G[N];
    Held<V, N, Rest...> rest;
    Held(LaneBatch& b, int l, int index)
        : set(b.sets[index]), l(l), voice(b.sets[index], b.step, l), rest(b, l, index + 1) {
        Y = V::load(set.state + l);
        for (int k = 0; k < N; ++k) G[k] = V::load(set.gain[k] + l);
    }
    void play(const T* X, int valid, T (*acc)[4]) {
        T Ws[4];
        for (int s = 0; s < 4; ++s) Ws[s] = s < valid ? voice.step(Y, X[s]) : V::set1(0.0f);
        for (int k = 0; k < N; ++k)
            for (int s = 0; s < 4; ++s) acc[k][s] = V::madd(acc[k][s], G[k], Ws[s]);
        rest.play(X, valid, acc);
    }
    void finish() {
        V::store(set.state + l, Y);
        voice.store(set, l);
        rest.finish();
    }
};

// Groups lanes l .. l + G W - 1 through samples j0 .. j0 + n - 1 of the span, G groups
// side by side: a lane's recursion is a serial chain (a multiply, then an add) from one
// sample to the next, so one group alone leaves the processor waiting on its own results
// where another group's chain can run. Each sample's sums still take the groups in order.
template <class V, int N, int G, template <class> class... Voices, size_t... I>
void playGroups(LaneBatch& b, int l, int j0, int n, typename V::T (*acc)[N][4],
                std::index_sequence<I...>) {
    using T = typename V::T;
    Held<V, N, Voices...> held[G] = {Held<V, N, Voices...>(b, l + int(I) * V::W, 0)...};
    // Whole quads that no group reads past the end of a history in run without checks.
    int whole = n / 4;
    for (int g = 0; g < G; ++g) {
        const int safe = (b.safe[(l + g * V::W) / V::W] - j0) / 4;
        whole = safe < whole ? (safe > 0 ? safe : 0) : whole;
    }
    int q = 0;
    for (; q < whole; ++q) {
        T X[G][4];
        for (int g = 0; g < G; ++g) V::rows(b.base + l + g * V::W, j0 + 4 * q, X[g]);
        for (int g = 0; g < G; ++g) held[g].play(X[g], 4, acc[q]);
    }
    for (; q < (n + 3) / 4; ++q) {
        const int j = j0 + 4 * q, valid = n - 4 * q < 4 ? n - 4 * q : 4;
        T X[G][4];
        for (int g = 0; g < G; ++g) loadRows<V>(b, l + g * V::W, j, valid, X[g]);
        for (int g = 0; g < G; ++g) held[g].play(X[g], valid, acc[q]);
    }
    for (int g = 0; g < G; ++g) held[g].finish();
}

// A span of samples at a time: each group of lanes runs through the whole span, reading
// each tap's samples one after the other (a few streams the processor's prefetcher
// follows, where a quad at a time over all lanes jumps between every tap's history). The
// sums of every sample of the span wait in memory; each is still added up over the
// groups in their order and reduced across the lanes once, so the output is the same to
// the bit as a quad at a time.
template <class V, int N, template <class> class... Voices>
void lanes(LaneBatch& b, float* const* outs, int count) {
    using T = typename V::T;
    constexpr int kSpan = 64;
    prepareReads<V>(b);
    alignas(64) T acc[kSpan / 4][N][4];
    for (int j0 = 0; j0 < count; j0 += kSpan) {
        const int n = count - j0 < kSpan ? count - j0 : kSpan;
        const int quads = (n + 3) / 4;
        for (int q = 0; q < quads; ++q)
            for (int k = 0; k < N; ++k)
                for (int s = 0; s < 4; ++s) acc[q][k][s] = V::set1(0.0f);
        int l = 0;
        for (; l + 2 * V::W <= b.lanes; l += 2 * V::W)
            playGroups<V, N, 2, Voices...>(b, l, j0, n, acc, std::make_index_sequence<2>());
        if (l < b.lanes)
            playGroups<V, N, 1, Voices...>(b, l, j0, n, acc, std::make_index_sequence<1>());
        for (int q = 0; q < quads; ++q) {
            const int valid = n - 4 * q < 4 ? n - 4 * q : 4;
            addSums<V, N>(acc[q], outs, j0 + 4 * q, valid);
        }
    }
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
