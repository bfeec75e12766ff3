#include "dsp/diffuser.h"

#include <cfloat>
#include <cmath>
#include <cstring>
#include <thread>

#include <emmintrin.h>

#include "base/random.h"
#include "dsp/diffuser_chunk.h"

namespace kelvoran {

namespace {

constexpr uint32_t kDiffusionSeed = 70192012;
constexpr int kHistoryWrap = 0xFFFFF;
constexpr float kSqrt8 = 2.8284271f;
constexpr float kTwoSevenths = 0.2857143f;
// Half periods of the oscillators are kept within 1 .. 1e9 steps, so the step is at
// most 1 and the counter never overflows, whatever the rate.
constexpr float kMinHalfPeriod = 1.0f;
constexpr float kMaxHalfPeriod = 1e9f;
constexpr float kMaxBendRate = float(1 << 23);

void stepOscillator(DiffusionLine& line) {
    line.lfoValue += line.lfoStep;
    if (line.lfoCounter == 0) {
        line.lfoCounter = line.lfoHalfPeriod;
        line.lfoStep = -line.lfoStep;
    } else {
        line.lfoCounter -= 1;
    }
}

void updateModulatedRead(DiffusionLine& line, float depth) {
    // The oscillator stays within about 0..1 and the depth within 0..16384: a plain cast.
    float offset = line.lfoValue * depth;
    line.modOffset = int32_t(offset);
    line.modWeightNext = offset - float(line.modOffset);
    line.modWeightThis = 1.0f - line.modWeightNext;
}

// ---- eight samples at a time ----
//
// In the normal mode every line reads and writes eight consecutive positions in eight
// samples, so a chunk of eight samples holds each line's reads and writes in vectors
// whose lanes are samples (diffuser_chunk.h): the matrix, the output sum and the writes are the
// plain network's operations, in its order, on eight samples at once, and the lines and
// histories stay the same bit for bit. The oscillators, which do not depend on the
// signal, are run through the chunk first, four lines per vector. A chunk is taken only
// where no read of it would see a write of the same chunk; elsewhere the plain network
// runs one sample.

constexpr int kChunk = kDiffusionChunk;
constexpr int kLineLength = kDiffusionLineLength;

// The oscillators of one network in two vectors: the rotor steps lines 1..4 and lines
// 5, 6, 7, 0 in turn, so these are the halves.
constexpr int kLaneLine[8] = {1, 2, 3, 4, 5, 6, 7, 0};

struct Oscillators {  // per half
    __m128 value[2], step[2], weightNext[2];
    __m128i counter[2], halfPeriod[2], offset[2];
    // The line's delay less a chunk: reads at offsets from 0 up to below it never meet
    // the chunk's writes. Reads and writes move on together, so it never changes.
    __m128i reach[2];
};

// The oscillators of a network, from its lines.
Oscillators loadOscillators(const DiffusionLine* net) {
    Oscillators o;
    for (int h = 0; h < 2; ++h) {
        const DiffusionLine& L0 = net[kLaneLine[4 * h]];
        const DiffusionLine& L1 = net[kLaneLine[4 * h + 1]];
        const DiffusionLine& L2 = net[kLaneLine[4 * h + 2]];
        const DiffusionLine& L3 = net[kLaneLine[4 * h + 3]];
        o.value[h] = _mm_setr_ps(L0.lfoValue, L1.lfoValue, L2.lfoValue, L3.lfoValue);
        o.step[h] = _mm_setr_ps(L0.lfoStep, L1.lfoStep, L2.lfoStep, L3.lfoStep);
        o.counter[h] = _mm_setr_epi32(L0.lfoCounter, L1.lfoCounter, L2.lfoCounter, L3.lfoCounter);
        o.halfPeriod[h] =
            _mm_setr_epi32(L0.lfoHalfPeriod, L1.lfoHalfPeriod, L2.lfoHalfPeriod, L3.lfoHalfPeriod);
        o.weightNext[h] =
            _mm_setr_ps(L0.modWeightNext, L1.modWeightNext, L2.modWeightNext, L3.modWeightNext);
        o.offset[h] = _mm_setr_epi32(L0.modOffset, L1.modOffset, L2.modOffset, L3.modOffset);
        auto reach = [](const DiffusionLine& L) {
            return ((L.writeIndex - L.readIndex) & kDiffusionLineMask) - kChunk;
        };
        o.reach[h] = _mm_setr_epi32(reach(L0), reach(L1), reach(L2), reach(L3));
    }
    return o;
}

// One oscillator step of four lines (stepOscillator and updateModulatedRead, lane-wise).
inline void stepFour(__m128& value, __m128& step, __m128i& counter, __m128i half, __m128 depth,
                     __m128& weightNext, __m128i& offset) {
    value = _mm_add_ps(value, step);
    const __m128i turn = _mm_cmpeq_epi32(counter, _mm_setzero_si128());
    counter = _mm_or_si128(_mm_and_si128(turn, half),
                           _mm_andnot_si128(turn, _mm_sub_epi32(counter, _mm_set1_epi32(1))));
    step = _mm_xor_ps(step, _mm_and_ps(_mm_castsi128_ps(turn), _mm_set1_ps(-0.0f)));
    const __m128 at = _mm_mul_ps(value, depth);
    offset = _mm_cvttps_epi32(at);
    weightNext = _mm_sub_ps(at, _mm_cvtepi32_ps(offset));  // the other weight is 1 less this
}

// u[0] is the value before the chunk, u[1..4] after each of the half's four steps. The
// half stepped first (after samples 0, 2, 4, 6) holds u0 u1 u1 u2 u2 u3 u3 u4 in the
// chunk's samples, the other (after samples 1, 3, 5, 7) u0 u0 u1 u1 u2 u2 u3 u3.
inline void spreadOverSamples(const __m128 u[5], bool steppedFirst, float (*rows)[kChunk],
                              int half) {
    __m128 t0 = u[0], t1 = u[1], t2 = u[2], t3 = u[3];  // rows: u0 u1 u2 u3 of each line
    _MM_TRANSPOSE4_PS(t0, t1, t2, t3);
    __m128 r0 = u[1], r1 = u[2], r2 = u[3], r3 = u[4];  // rows: u1 u2 u3 u4
    _MM_TRANSPOSE4_PS(r0, r1, r2, r3);
    const __m128 t[4] = {t0, t1, t2, t3}, r[4] = {r0, r1, r2, r3};
    for (int l = 0; l < 4; ++l) {
        float* row = rows[kLaneLine[4 * half + l]];
        if (steppedFirst) {
            _mm_store_ps(row, _mm_shuffle_ps(t[l], t[l], _MM_SHUFFLE(2, 1, 1, 0)));
            _mm_store_ps(row + 4, _mm_shuffle_ps(r[l], r[l], _MM_SHUFFLE(3, 2, 2, 1)));
        } else {
            _mm_store_ps(row, _mm_unpacklo_ps(t[l], t[l]));
            _mm_store_ps(row + 4, _mm_unpackhi_ps(t[l], t[l]));
        }
    }
}

// Runs the oscillators of one network through a chunk without touching the lines: the
// modulated read of every line at every sample, and the state to keep afterwards.
void planOscillators(const Oscillators& before, int rotor, float depth, ModRead& plan,
                     Oscillators& after) {
    const int first = rotor == 1 ? 0 : 1;  // the half the rotor steps first
    const __m128 D = _mm_set1_ps(depth);
    plan.withinReach = true;
    for (int h = 0; h < 2; ++h) {
        __m128 v = before.value[h], s = before.step[h];
        __m128i c = before.counter[h];
        const __m128i hp = before.halfPeriod[h];
        __m128 uNext[5], uOffset[5];
        uNext[0] = before.weightNext[h];
        uOffset[0] = _mm_castsi128_ps(before.offset[h]);
        for (int u = 1; u <= 4; ++u) {
            __m128i o;
            stepFour(v, s, c, hp, D, uNext[u], o);
            uOffset[u] = _mm_castsi128_ps(o);
        }
        after.value[h] = v, after.step[h] = s, after.counter[h] = c, after.halfPeriod[h] = hp;
        after.reach[h] = before.reach[h];
        after.weightNext[h] = uNext[4];
        after.offset[h] = _mm_castps_si128(uOffset[4]);
        spreadOverSamples(uNext, h == first, plan.weightNext, h);
        // The offsets the chunk uses: u0 to u4 for the half stepped first, u0 to u3 else.
        __m128i same = _mm_set1_epi32(-1);
        const __m128i u0 = _mm_castps_si128(uOffset[0]);
        for (int u = 1; u <= (h == first ? 4 : 3); ++u)
            same = _mm_and_si128(same, _mm_cmpeq_epi32(_mm_castps_si128(uOffset[u]), u0));
        // All of them (u4 too) within reach: the chunk is safe without looking closer.
        __m128i within = _mm_set1_epi32(-1);
        for (int u = 0; u <= 4; ++u) {
            const __m128i o = _mm_castps_si128(uOffset[u]);
            within = _mm_and_si128(within, _mm_cmpgt_epi32(o, _mm_set1_epi32(-1)));
            within = _mm_and_si128(within, _mm_cmplt_epi32(o, before.reach[h]));
        }
        plan.withinReach = plan.withinReach && _mm_movemask_epi8(within) == 0xFFFF;
        alignas(16) int32_t firstOffset[4], steady[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(firstOffset), u0);
        _mm_store_si128(reinterpret_cast<__m128i*>(steady), same);
        for (int l = 0; l < 4; ++l) {
            const int k = kLaneLine[4 * h + l];
            plan.firstOffset[k] = firstOffset[l];
            plan.steady[k] = steady[l] != 0;
        }
        if (_mm_movemask_epi8(same) != 0xFFFF)
            spreadOverSamples(uOffset, h == first, reinterpret_cast<float(*)[kChunk]>(plan.offset),
                              h);
    }
}

// Both networks' oscillators, held in vectors while chunks follow one another.
struct HeldOscillators {
    Oscillators net[2];
    bool valid = false;
};

// The lines take the oscillators' state after the chunk: four steps each.
void keepOscillators(DiffusionLine* net, const Oscillators& after) {
    for (int h = 0; h < 2; ++h) {
        alignas(16) float value[4], step[4], wNext[4];
        alignas(16) int32_t counter[4], offset[4];
        _mm_store_ps(value, after.value[h]), _mm_store_ps(step, after.step[h]);
        _mm_store_ps(wNext, after.weightNext[h]);
        _mm_store_si128(reinterpret_cast<__m128i*>(counter), after.counter[h]);
        _mm_store_si128(reinterpret_cast<__m128i*>(offset), after.offset[h]);
        for (int l = 0; l < 4; ++l) {
            DiffusionLine& L = net[kLaneLine[4 * h + l]];
            L.lfoValue = value[l], L.lfoStep = step[l], L.lfoCounter = counter[l];
            L.modWeightNext = wNext[l], L.modWeightThis = 1.0f - wNext[l], L.modOffset = offset[l];
        }
    }
}

// A network may run a chunk when no read of it would see a write of the same chunk: a
// read at sample n of a position written at sample m < n of the chunk.
bool chunkIsSafe(const DiffusionLine* net, const ModRead& plan) {
    for (int k = 0; k < 8; ++k) {
        const int32_t r = net[k].readIndex, w = net[k].writeIndex;
        if (((r - w) & kDiffusionLineMask) > kLineLength - kChunk) return false;
        // position r + n + offset is written at sample (r + n + offset - w) & mask
        if (plan.steady[k]) {
            if (((r + plan.firstOffset[k] - w) & kDiffusionLineMask) + kChunk < kLineLength)
                continue;
        }
        for (int n = 0; n < kChunk; ++n) {
            const int32_t offset = plan.steady[k] ? plan.firstOffset[k] : plan.offset[k][n];
            const int32_t e = (r + n + offset - w) & kDiffusionLineMask;
            if (e < n || ((e + 1) & kDiffusionLineMask) < n) return false;
        }
    }
    return true;
}

// Eight samples in two SSE vectors, which every x86-64 processor has.
struct Sse8 {
    struct T {
        __m128 lo, hi;
    };
    static T load(const float* p) { return {_mm_loadu_ps(p), _mm_loadu_ps(p + 4)}; }
    static T loadAligned(const float* p) { return {_mm_load_ps(p), _mm_load_ps(p + 4)}; }
    static void store(float* p, T a) { _mm_storeu_ps(p, a.lo), _mm_storeu_ps(p + 4, a.hi); }
    static T set1(float a) { return {_mm_set1_ps(a), _mm_set1_ps(a)}; }
    static T add(T a, T b) { return {_mm_add_ps(a.lo, b.lo), _mm_add_ps(a.hi, b.hi)}; }
    static T sub(T a, T b) { return {_mm_sub_ps(a.lo, b.lo), _mm_sub_ps(a.hi, b.hi)}; }
    static T mul(T a, T b) { return {_mm_mul_ps(a.lo, b.lo), _mm_mul_ps(a.hi, b.hi)}; }
    static __m128 finite(__m128 v) {
        const __m128 magnitude = _mm_andnot_ps(_mm_set1_ps(-0.0f), v);
        return _mm_and_ps(v, _mm_cmple_ps(magnitude, _mm_set1_ps(FLT_MAX)));
    }
    static T finiteOrZero(T a) { return {finite(a.lo), finite(a.hi)}; }
    static T gather(const float* line, int32_t first, const int32_t* offsets) {
        alignas(16) float v[kChunk];
        gatherEight(line, first, offsets, v);
        return loadAligned(v);
    }
    static void scatter(float* line, int32_t first, T a) {
        alignas(16) float v[kChunk];
        store(v, a);
        scatterEight(line, first, v);
    }
};

// Eight samples of both networks at once, when the history holds them in one piece and
// every read of the chunk is safe from its writes; false leaves everything untouched.
// While chunks follow one another the oscillators stay in held (not yet in the lines).
bool runBothChunks(Diffuser& d, float* historyA, float* historyB, int p, const float* outGain,
                   const float* feedback, HeldOscillators& held) {
    if (p + kChunk > kHistoryWrap + 1 || (d.rotor != 1 && d.rotor != 5)) return false;
    const float depth = d.modDepth.load();
    ModRead plan[2];
    Oscillators after[2];
    const int networks = historyB ? 2 : 1;
    for (int i = 0; i < networks; ++i) {
        DiffusionLine* net = d.lines + i * kDiffusionNetworkLines;
        if (!held.valid) held.net[i] = loadOscillators(net);
        planOscillators(held.net[i], d.rotor, depth, plan[i], after[i]);
        if (!plan[i].withinReach && !chunkIsSafe(net, plan[i])) return false;
    }
    float* history[2] = {historyA + p, historyB ? historyB + p : nullptr};
    const ChunkRunner runChunk = d.avxChunks ? runChunkAvx : runChunkWith<Sse8>;
    for (int i = 0; i < networks; ++i) {
        runChunk(d.lines + i * kDiffusionNetworkLines, plan[i],
                 outGain + i * kDiffusionNetworkLines, feedback + i * kDiffusionNetworkLines,
                 history[i]);
        held.net[i] = after[i];
    }
    held.valid = true;
    return true;  // eight times four oscillator steps bring the rotor back where it was
}

// Wraps like two's complement without the undefined behaviour of signed overflow.
int32_t wrappingAdd(int32_t a, int32_t b) { return int32_t(uint32_t(a) + uint32_t(b)); }

}  // namespace

Diffuser::Diffuser(int) {}

bool Diffuser::processorHasAvx() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx");
}

void Diffuser::waitWhileProcessing() {
    while (processing.load()) std::this_thread::yield();
}

void Diffuser::zeroLines() {
    for (auto& line : lines) std::memset(line.buffer, 0, sizeof line.buffer);
    for (DcBlocker& b : loopDc) b.clear();
}

void Diffuser::layoutLine(DiffusionLine& line, int i, float rate) {
    const float T = -141.0f / std::log10(0.75f);
    const float D = 47.0f / std::pow(2.0f, float(i) / 8.0f);
    line.decay = std::pow(10.0f, -3.0f * D / T);
    line.readIndex = drawRandom() & 0x1FF;
    // Only the length modulo the line matters; fmod keeps huge rates in int range.
    line.writeIndex =
        int32_t(std::fmod(std::trunc(D * 0.001f * rate), float(kDiffusionLineLength)));
    // The random start shortens the line by up to 511 samples. Below about 20 kHz it can
    // reach past the write position of the shorter lines, whose delay would then wrap round
    // to nearly the whole buffer (a tail ringing for a minute and more); such a start is
    // taken within the line's first half instead. Where it falls short, nothing changes.
    if (line.readIndex >= line.writeIndex)
        line.readIndex = line.writeIndex > 1 ? line.readIndex % (line.writeIndex / 2) : 0;
    std::memset(line.buffer, 0, sizeof line.buffer);
    line.modOffset = 0;
    float h = rate / ((10.0f + 30.0f * float(drawRandom()) / 32768.0f) * 0.083333336f);
    h = std::fmin(std::fmax(h, kMinHalfPeriod), kMaxHalfPeriod);
    line.lfoHalfPeriod = line.lfoCounter = int32_t(h);
    line.lfoStep = 1.0f / h;
    line.lfoValue = 0.0f;
    const int n = drawRandom() & 0x7FFF;
    for (int s = 0; s < n; ++s) stepOscillator(line);
}

bool Diffuser::prepare(float rate) {
    if (!std::isfinite(rate) || rate <= 0.0f) return false;
    prepared.store(false);
    waitWhileProcessing();
    sampleRate = rate;
    seedRandom(kDiffusionSeed);
    for (int i = 0; i < kDiffusionNetworkLines; ++i) {
        layoutLine(lines[i], i, rate);
        layoutLine(lines[kDiffusionNetworkLines + i], i, rate);
    }
    rotor = 1;
    for (DcBlocker& b : loopDc) b.clear();
    prepared.store(true);  // the lines were emptied as they were laid out
    return true;
}

void Diffuser::clear() {
    const bool wasPrepared = prepared.exchange(false);
    waitWhileProcessing();
    zeroLines();
    if (wasPrepared) prepared.store(true);
}

void Diffuser::configure(float size, float gain, float bend, float mod) {
    // A NaN size or gain counts as 0, a bend that is not finite as the centre, and the
    // loop gain stays below 1 at any rate.
    if (std::isnan(size)) size = 0.0f;
    size = std::fmin(std::fmax(size, -kMaxDiffusionLoopGain), kMaxDiffusionLoopGain);
    float gain3 = gain * gain * gain;
    if (!std::isfinite(gain3)) gain3 = 0.0f;
    const float feedback = size / kSqrt8;
    for (auto& line : lines) {
        line.feedback = feedback;
        line.outGain = line.decay * kTwoSevenths * gain3;
    }

    if (!std::isfinite(bend)) bend = 0.5f;
    if (bend == 0.5f) {
        bendActive = 0;
        for (auto& line : lines) {
            line.bendRate = 0;
            line.bendPhase = 0;
        }
    } else {
        // A whole line is 2^23 steps of the phase: larger rates only wrap around.
        float rate = std::trunc(44100.0f / sampleRate * (bend - 0.5f) * 60.0f);
        const int32_t r = toInt(std::fmin(std::fmax(rate, -kMaxBendRate), kMaxBendRate));
        for (int k = 0; k < 2 * kDiffusionNetworkLines; ++k) {
            const int32_t i = k % kDiffusionNetworkLines;
            lines[k].bendRate = r < 0 ? r - 3 * i : r + 3 * i;
        }
        bendActive = 1;
    }

    // Beyond a whole line the read only wraps around; NaN reads at the line's read index.
    float depth = 2.0f * mod;
    if (!(depth > 0.0f)) depth = 0.0f;
    modDepth = std::fmin(depth, float(kDiffusionLineLength));
}

// One sample of one network of eight lines; sample gets the network output added.
void Diffuser::processNetwork(DiffusionLine* net, DcBlocker* dc, const float* outGain,
                              const float* feedback, float dcWeight, float& sample, bool bend) {
    float x = sample + 1e-20f;
    if (!std::isfinite(x)) x = 0.0f;  // a bad input must not stay in the loop for ever

    float v[8];
    float y = 0.0f;
    for (int k = 0; k < 8; ++k) {
        DiffusionLine& L = net[k];
        if (bend) {
            const int32_t phase = L.bendPhase.load();
            v[k] = L.buffer[(L.readIndex + (phase >> 9)) & kDiffusionLineMask];
            L.bendPhase = wrappingAdd(phase, L.bendRate.load());
            y += outGain[k] * v[k];
        } else {
            v[k] = L.buffer[L.readIndex];
            const int32_t m = L.readIndex + L.modOffset;
            const float read = L.modWeightThis * L.buffer[m & kDiffusionLineMask] +
                               L.modWeightNext * L.buffer[(m + 1) & kDiffusionLineMask];
            y += outGain[k] * read;
        }
        L.readIndex = (L.readIndex + 1) & kDiffusionLineMask;
    }

    // The loop's own DC blocker, for bend mode: its drifting reads make an offset of their
    // own from an input without one, and the loop would carry it on. Only what goes round
    // again passes it, not the output. With fixed delays the loop makes none from the
    // blocked input, and a blocker there would move its resonances.
    if (bend)
        for (int k = 0; k < 8; ++k) v[k] = dc[k].process(v[k], dcWeight);

    // Sylvester-ordered Hadamard product from three stages of sums and differences.
    const float a0 = v[0] + v[1], a1 = v[0] - v[1], a2 = v[2] + v[3], a3 = v[2] - v[3];
    const float a4 = v[4] + v[5], a5 = v[4] - v[5], a6 = v[6] + v[7], a7 = v[6] - v[7];
    const float b0 = a0 + a2, b1 = a1 + a3, b2 = a0 - a2, b3 = a1 - a3;
    const float b4 = a4 + a6, b5 = a5 + a7, b6 = a4 - a6, b7 = a5 - a7;
    const float h[8] = {b0 + b4, b1 + b5, b2 + b6, b3 + b7, b0 - b4, b1 - b5, b2 - b6, b3 - b7};

    for (int k = 0; k < 8; ++k) {
        DiffusionLine& L = net[k];
        const float fed = feedback[k] * h[k];
        L.buffer[L.writeIndex] = (k & 1) ? fed - x : fed + x;
        L.writeIndex = (L.writeIndex + 1) & kDiffusionLineMask;
    }
    sample = sample + y;
}

// Four lines of each network step their oscillator per sample: each steps every second sample.
void Diffuser::stepOscillators(bool stereo) {
    const float depth = modDepth.load();
    for (int n = 0; n < 4; ++n) {
        const int j = rotor & 7;
        stepOscillator(lines[j]);
        updateModulatedRead(lines[j], depth);
        if (stereo) {
            stepOscillator(lines[kDiffusionNetworkLines + j]);
            updateModulatedRead(lines[kDiffusionNetworkLines + j], depth);
        }
        rotor = (rotor + 1) & 7;
    }
}

void Diffuser::process(float* historyA, float* historyB, int start, int count) {
    run(historyA, historyB, start, count, true);
}

void Diffuser::processPlain(float* historyA, float* historyB, int start, int count) {
    run(historyA, historyB, start, count, false);
}

void Diffuser::run(float* historyA, float* historyB, int start, int count, bool chunks) {
    if (!historyA) return;
    processing.store(true);
    // Gains change only through configure, which never runs during a block.
    float outGain[2 * kDiffusionNetworkLines], feedback[2 * kDiffusionNetworkLines];
    for (int k = 0; k < 2 * kDiffusionNetworkLines; ++k)
        outGain[k] = lines[k].outGain.load(), feedback[k] = lines[k].feedback.load();
    const float dcWeight = dcBlockWeight(dcBlockCorner, sampleRate);
    HeldOscillators held;
    auto keepHeld = [&] {
        if (!held.valid) return;
        for (int i = 0; i < (historyB ? 2 : 1); ++i)
            keepOscillators(lines + i * kDiffusionNetworkLines, held.net[i]);
        held.valid = false;
    };
    for (int n = 0; n < count; ++n) {
        if (!prepared.load()) break;
        const bool bend = bendActive.load() != 0;
        const int p = int((uint32_t(start) + uint32_t(n)) & kHistoryWrap);
        if (chunks && !bend && count - n >= kChunk &&
            runBothChunks(*this, historyA, historyB, p, outGain, feedback, held)) {
            n += kChunk - 1;
            continue;
        }
        keepHeld();
        processNetwork(lines, loopDc, outGain, feedback, dcWeight, historyA[p], bend);
        if (historyB)
            processNetwork(lines + kDiffusionNetworkLines, loopDc + kDiffusionNetworkLines,
                           outGain + kDiffusionNetworkLines, feedback + kDiffusionNetworkLines,
                           dcWeight, historyB[p], bend);
        if (!bend) stepOscillators(historyB != nullptr);
    }
    keepHeld();
    processing.store(false);
}

}  // namespace kelvoran
