// The block entry: routing, input histories, diffusion, equaliser, taps and final mix.
#include <emmintrin.h>

#include <algorithm>
#include <cmath>
#include <mutex>

#include "dsp/diffuser.h"
#include "dsp/eq_filter.h"
#include "engine/engine.h"

namespace kelvoran {

void ReverbEngine::processBlock(float** inputs, float** outputs, int count, int hostInputs,
                                int hostOutputs) {
    FlagScope block(inBlock);  // a pause waits until this block has ended
    if (!ready.load()) return;
    blockCounter.fetch_add(1);
    if (count < 0) count = 0;
    // Tracing on another thread (the editor's idle) never makes this block wait: a block
    // that finds the taps busy renders only the dry path and the histories.
    std::unique_lock<TryLock> tapsHeld(tapsLock, std::try_to_lock);
    const bool held = tapsHeld.owns_lock();
    withoutTaps = !held;
    if (held && rebuildRequested.exchange(0)) {
        commitTaps();
        trace(rebuildBudget);
        commitTaps();
    }

    auto in = [&](int pin) -> const float* {
        return inputs && pin >= 0 && pin < hostInputs && inputs[pin] ? inputs[pin] : silentInput;
    };
    auto out = [&](int pin) -> float* {
        return outputs && pin >= 0 && pin < hostOutputs && outputs[pin] ? outputs[pin]
                                                                        : discardOutput;
    };
    const float* in1 = in(inputPin[0]);
    const float* in2 = numInputs == 1 ? in1 : in(inputPin[1]);
    const int n = numOutputs;
    float* o[5];
    for (int k = 0; k < 5; ++k) o[k] = out(outputPin[k]);
    if (n == 1) o[1] = o[0];
    // No output in use: the histories still run, nothing reaches the host.
    if (n <= 0) std::fill(o, o + 5, discardOutput);

    // A block longer than announced is rendered in pieces that fit the dry buffers.
    // The scratch buffers stand in for missing channels and never advance.
    auto at = [&](auto* p, int done) {
        return p == discardOutput || p == silentInput ? p : p + done;
    };
    for (int done = 0; done < count;) {
        int c = std::min(count - done, dryCapacity);
        float* x[5];
        for (int k = 0; k < 5; ++k) x[k] = at(o[k], done);
        const float *a = at(in1, done), *b = at(in2, done);
        if (n >= 5) renderBlock5(a, b, x[0], x[1], x[2], x[3], x[4], c);
        else if (n == 4) renderBlock4(a, b, x[0], x[1], x[2], x[3], c);
        else renderBlock2(a, b, x[0], x[1], c);
        writePos = (writePos + c) & kHistoryMask;
        done += c;
    }
    if (held) trace(count / 64);
    withoutTaps = false;
}

void ReverbEngine::renderBlock2(const float* in1, const float* in2, float* outL, float* outR,
                                int count) {
    float* outs[2] = {outL, outR};
    renderBlock(in1, in2, outs, 2, count);
}

void ReverbEngine::renderBlock4(const float* in1, const float* in2, float* outL, float* outR,
                                float* outLs, float* outRs, int count) {
    float* outs[4] = {outL, outR, outLs, outRs};
    renderBlock(in1, in2, outs, 4, count);
}

void ReverbEngine::renderBlock5(const float* in1, const float* in2, float* outL, float* outR,
                                float* outLs, float* outRs, float* outC, int count) {
    float* outs[5] = {outL, outR, outLs, outRs, outC};
    renderBlock(in1, in2, outs, 5, count);
}

namespace {

// Two of anything side by side: the first in lane 0 of a vector, the second in lane 1.
__m128 pairOf(float a, float b) { return _mm_setr_ps(a, b, 0.0f, 0.0f); }
float secondOf(__m128 v) { return _mm_cvtss_f32(_mm_shuffle_ps(v, v, 1)); }

// Two DC blockers side by side, each lane with DcBlocker's operations in their order.
struct DcBlockerPair {
    __m128d level;
    explicit DcBlockerPair(const DcBlocker* dc) : level(_mm_setr_pd(dc[0].level, dc[1].level)) {}
    // level += w (x - level) + 1e-20; x - level
    __m128 process(__m128 s, __m128d weight) {
        const __m128d x = _mm_cvtps_pd(s);
        level = _mm_add_pd(
            level, _mm_add_pd(_mm_mul_pd(weight, _mm_sub_pd(x, level)), _mm_set1_pd(1e-20)));
        return _mm_cvtpd_ps(_mm_sub_pd(x, level));
    }
    void store(DcBlocker* dc) const {
        alignas(16) double lv[2];
        _mm_store_pd(lv, level);
        dc[0].level = lv[0], dc[1].level = lv[1];
    }
};

}  // namespace

void ReverbEngine::inputStage(const float* in1, const float* in2, int count) {
    // A host sample that is not a finite number would ring in the histories for ever.
    auto clean = [](float x) { return std::fabs(x) <= 3.0e38f ? x : 0.0f; };
    const int p = writePos;
    const float weight = dcBlockWeight(dcBlockCorner, sampleRate);
    if (stereoSources) {
        // Both sources side by side, with the single-source operations lane by lane.
        DcBlockerPair dc(inputDc);
        const __m128d w = _mm_set1_pd(double(weight));
        const __m128 most = _mm_set1_ps(3.0e38f), guard = _mm_set1_ps(kDenormal);
        const __m128 magnitude = _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF));
        for (int j = 0; j < count; ++j) {
            __m128 x = pairOf(in1[j], in2[j]);
            x = _mm_and_ps(_mm_cmple_ps(_mm_and_ps(x, magnitude), most), x);  // clean
            const __m128 h = _mm_add_ps(dc.process(x, w), guard);
            const __m128 d = _mm_add_ps(x, guard);
            const int i = (p + j) & kHistoryMask;
            _mm_store_ss(history1 + i, h), history2[i] = secondOf(h);
            _mm_store_ss(dryBuffer1 + j, d), dryBuffer2[j] = secondOf(d);
        }
        dc.store(inputDc);
    } else {
        DcBlocker& dc1 = inputDc[0];
        for (int j = 0; j < count; ++j) {
            float a = clean(in1[j]), b = clean(in2[j]);
            history1[(p + j) & kHistoryMask] = dc1.process(a + b, weight) + kDenormal;
            dryBuffer1[j] = a + kDenormal;
            dryBuffer2[j] = b + kDenormal;
        }
    }
}

void ReverbEngine::takeEqDesigns() {
    const uint32_t changes = eqDesigns.changes.load(std::memory_order_acquire);
    if (changes == eqDesigns.seen) return;
    eqDesigns.seen = changes;
    for (int b = 0; b < 4; ++b) {
        const float rate = eqDesigns.rate[b];
        if (rate <= 0.0f) continue;  // never set
        EQfilter& f = *eqFilters1[b];
        if (!f.setup(eqBandType(b), eqDesigns.gain[b], eqDesigns.frequency[b], rate,
                     eqDesigns.width[b], true))
            continue;
        EQfilter& g = *eqFilters2[b];
        g.b0 = f.b0, g.b1 = f.b1, g.b2 = f.b2, g.a1 = f.a1, g.a2 = f.a2;
    }
}

namespace {

// One history's blocker and equaliser chain, copied out of the engine for the length of
// a block so that their states stay in registers (a store and reload per sample would
// lengthen every recursion), and written back afterwards.
struct HistoryFilters {
    DcBlocker dc;
    EQfilter f0, f1, f2, f3;
    HistoryFilters(const DcBlocker& d, EQfilter* const* chain)
        : dc(d), f0(*chain[0]), f1(*chain[1]), f2(*chain[2]), f3(*chain[3]) {}
    float process(float s, float weight) {
        return f3.process(f2.process(f1.process(f0.process(dc.process(s, weight)))));
    }
    void store(DcBlocker& d, EQfilter* const* chain) const {
        d = dc;
        *chain[0] = f0, *chain[1] = f1, *chain[2] = f2, *chain[3] = f3;
    }
};

// Both histories' chains side by side, history 1 in lane 0 of each vector and history 2
// in lane 1: every lane does HistoryFilters' operations in their order, so each history
// comes out bit for bit as through its own chain, at half the instructions.
struct HistoryFilterPair {
    DcBlockerPair dc;
    struct Band {
        __m128 b0, b1, b2, a1, a2, x1, x2, y1, y2;
    } band[4];

    HistoryFilterPair(const DcBlocker* blockers, EQfilter* const* one, EQfilter* const* two)
        : dc(blockers) {
        for (int k = 0; k < 4; ++k) {
            const EQfilter &f = *one[k], &g = *two[k];
            band[k] = {pairOf(f.b0, g.b0), pairOf(f.b1, g.b1), pairOf(f.b2, g.b2),
                       pairOf(f.a1, g.a1), pairOf(f.a2, g.a2), pairOf(f.x1, g.x1),
                       pairOf(f.x2, g.x2), pairOf(f.y1, g.y1), pairOf(f.y2, g.y2)};
        }
    }
    __m128 process(__m128 s, __m128d weight) {
        __m128 v = dc.process(s, weight);
        // EQfilter::process, band by band.
        for (Band& f : band) {
            const __m128 out = _mm_sub_ps(
                _mm_sub_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(f.b0, v), _mm_mul_ps(f.b1, f.x1)),
                                      _mm_mul_ps(f.b2, f.x2)),
                           _mm_mul_ps(f.a1, f.y1)),
                _mm_mul_ps(f.a2, f.y2));
            f.x2 = f.x1, f.x1 = v, f.y2 = f.y1, f.y1 = _mm_add_ps(out, _mm_set1_ps(1e-20f));
            v = out;
        }
        return v;
    }
    void store(DcBlocker* blockers, EQfilter* const* one, EQfilter* const* two, __m128 last) const {
        dc.store(blockers);
        for (int k = 0; k < 4; ++k) {
            const Band& f = band[k];
            EQfilter &a = *one[k], &b = *two[k];
            a.x1 = _mm_cvtss_f32(f.x1), b.x1 = secondOf(f.x1);
            a.x2 = _mm_cvtss_f32(f.x2), b.x2 = secondOf(f.x2);
            a.y1 = _mm_cvtss_f32(f.y1), b.y1 = secondOf(f.y1);
            a.y2 = _mm_cvtss_f32(f.y2), b.y2 = secondOf(f.y2);
            // EQfilter keeps its last output; band k's is band k + 1's last input.
            const __m128 out = k < 3 ? band[k + 1].x1 : last;
            a.y = _mm_cvtss_f32(out), b.y = secondOf(out);
        }
    }
};

}  // namespace

// The DC blocker, then the four equaliser bands, in place on the block's history samples.
void ReverbEngine::filterHistories(bool stereo, int count) {
    const float weight = dcBlockWeight(dcBlockCorner, sampleRate);
    const int p = writePos;
    if (stereo) {
        if (count <= 0) return;
        HistoryFilterPair both(historyDc, eqFilters1, eqFilters2);
        const __m128d w = _mm_set1_pd(double(weight));
        __m128 v = _mm_setzero_ps();
        for (int j = 0; j < count; ++j) {
            const int i = (p + j) & kHistoryMask;
            v = both.process(pairOf(history1[i], history2[i]), w);
            _mm_store_ss(history1 + i, v), history2[i] = secondOf(v);
        }
        both.store(historyDc, eqFilters1, eqFilters2, v);
        return;
    }
    HistoryFilters a(historyDc[0], eqFilters1);
    for (int j = 0; j < count; ++j) {
        const int i = (p + j) & kHistoryMask;
        history1[i] = a.process(history1[i], weight);
    }
    a.store(historyDc[0], eqFilters1);
}

void ReverbEngine::finalMix(float* const* outs, int numOuts, int count) {
    float g[5];
    for (int k = 0; k < numOuts; ++k) g[k] = outputGain[k];
    const float dg = dryGain, w = width;
    float pk[5];
    for (int k = 0; k < numOuts; ++k) pk[k] = peak[k];
    // In place, sample by sample, so that outputs sharing one host buffer add up.
    for (int j = 0; j < count; ++j) {
        for (int k = 0; k < numOuts; ++k) outs[k][j] *= g[k];
        const float d1 = dryBuffer1[j] * dg, d2 = dryBuffer2[j] * dg;
        for (int pair = 0; pair + 1 < std::min(numOuts, 4); pair += 2) {
            float a = outs[pair][j], b = outs[pair + 1][j];
            float mid = (a + b) * 0.5f, side = (a - b) * w;
            outs[pair][j] = d1 + mid + side;
            outs[pair + 1][j] = d2 + mid - side;
        }
        if (numOuts >= 5) outs[4][j] = outs[4][j] + (dryBuffer1[j] + dryBuffer2[j]) * dg * 0.5f;
        for (int k = 0; k < numOuts; ++k) pk[k] = std::max(pk[k], std::fabs(outs[k][j]));
    }
    for (int k = 0; k < numOuts; ++k) peak[k] = pk[k];
}

void ReverbEngine::renderBlock(const float* in1, const float* in2, float* const* outs, int numOuts,
                               int count) {
    if (count <= 0) return;
    takeEqDesigns();
    inputStage(in1, in2, count);
    const bool stereo = stereoSources != 0;
    if (!withoutTaps) diffuser->process(history1, stereo ? history2 : nullptr, writePos, count);
    filterHistories(stereo, count);
    for (int k = 0; k < numOuts; ++k) std::fill(outs[k], outs[k] + count, 0.0f);
    if (!withoutTaps) renderTaps(outs, numOuts, count);
    finalMix(outs, numOuts, count);
}

void ReverbEngine::resizeDryBuffers() {
    // Absurd announced sizes are held to a sane capacity; longer blocks come in pieces.
    int wanted = std::clamp<int>(blockSize, 1, 65536);
    if (wanted == dryCapacity) return;
    for (float** b : {&dryBuffer1, &dryBuffer2, &silentInput, &discardOutput}) {
        delete[] * b;
        *b = new float[wanted]();
    }
    dryCapacity = wanted;
}

void ReverbEngine::resetSignalPath() {
    pauseAudio();
    resizeDryBuffers();
    {
        std::lock_guard<TryLock> held(tapsLock);
        clearSignalPath();
    }
    ready.store(1);
}

void ReverbEngine::clearSignalPath() {
    std::fill(history1, history1 + kHistoryLength, kDenormal);
    std::fill(history2, history2 + kHistoryLength, kDenormal);
    for (int b = 0; b < 4; ++b) {
        eqFilters1[b]->clearState();
        eqFilters2[b]->clearState();
    }
    diffuser->clear();
    for (DcBlocker& b : inputDc) b.clear();
    for (DcBlocker& b : historyDc) b.clear();
    // The taps' filters start from silence too, or a resumed host hears a click of the old tail.
    for (RayTap& t : taps) t.curLowpassState = t.newLowpassState = kDenormal;
}

}  // namespace kelvoran
