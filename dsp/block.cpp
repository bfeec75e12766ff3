// The block entry: routing, input histories, diffusion, equaliser, taps and final mix.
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

void ReverbEngine::inputStage(const float* in1, const float* in2, int count) {
    // A host sample that is not a finite number would ring in the histories for ever.
    auto clean = [](float x) { return std::fabs(x) <= 3.0e38f ? x : 0.0f; };
    const int p = writePos;
    const float weight = dcBlockWeight(dcBlockCorner, sampleRate);
    DcBlocker &dc1 = inputDc[0], &dc2 = inputDc[1];
    if (stereoSources) {
        for (int j = 0; j < count; ++j) {
            float a = clean(in1[j]), b = clean(in2[j]);
            history1[(p + j) & kHistoryMask] = dc1.process(a, weight) + kDenormal;
            history2[(p + j) & kHistoryMask] = dc2.process(b, weight) + kDenormal;
            dryBuffer1[j] = a + kDenormal;
            dryBuffer2[j] = b + kDenormal;
        }
    } else {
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

}  // namespace

// The DC blocker, then the four equaliser bands, in place on the block's history samples.
// Both histories go through one loop: their recursions are independent and overlap.
void ReverbEngine::filterHistories(bool stereo, int count) {
    const float weight = dcBlockWeight(dcBlockCorner, sampleRate);
    const int p = writePos;
    HistoryFilters a(historyDc[0], eqFilters1);
    if (stereo) {
        HistoryFilters b(historyDc[1], eqFilters2);
        for (int j = 0; j < count; ++j) {
            const int i = (p + j) & kHistoryMask;
            history1[i] = a.process(history1[i], weight);
            history2[i] = b.process(history2[i], weight);
        }
        b.store(historyDc[1], eqFilters2);
    } else {
        for (int j = 0; j < count; ++j) {
            const int i = (p + j) & kHistoryMask;
            history1[i] = a.process(history1[i], weight);
        }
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
