#include "dsp/diffuser.h"

#include <cfloat>
#include <cmath>
#include <cstring>
#include <thread>

#include <emmintrin.h>

#include "base/random.h"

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
// samples, so a chunk of eight samples holds each line's reads and writes in two SSE
// vectors whose lanes are samples: the matrix, the output sum and the writes are the
// plain network's operations, in its order, on eight samples at once, and the lines and
// histories stay the same bit for bit. The oscillators, which do not depend on the
// signal, are run through the chunk first, four lines per vector. A chunk is taken only
// where no read of it would see a write of the same chunk; elsewhere the plain network
// runs one sample.

constexpr int kChunk = 8;
constexpr int kLineLength = kDiffusionLineLength;

// The oscillators of one network in two vectors: the rotor steps lines 1..4 and lines
// 5, 6, 7, 0 in turn, so these are the halves.
constexpr int kLaneLine[8] = {1, 2, 3, 4, 5, 6, 7, 0};

struct Oscillators {  // per half
    __m128 value[2], step[2], weightNext[2];
    __m128i counter[2], offset[2];
};

struct ModRead {  // the modulated read of every line in a chunk's samples
    alignas(16) float weightNext[8][kChunk];  // the weight of the other read is 1 less this
    alignas(16) int32_t offset[8][kChunk];    // filled only where some offset changes
    int32_t firstOffset[8];
    bool steady[8];  // the offset stays the same through the chunk
};

inline __m128 gather4(const float* line, int32_t first, const int32_t* offsets) {
    alignas(16) float v[4];
    for (int n = 0; n < 4; ++n)
        v[n] = line[(first + n + (offsets ? offsets[n] : 0)) & kDiffusionLineMask];
    return _mm_load_ps(v);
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
void planOscillators(const DiffusionLine* net, int rotor, float depth, ModRead& plan,
                     Oscillators& after) {
    const int first = rotor == 1 ? 0 : 1;  // the half the rotor steps first
    const __m128 D = _mm_set1_ps(depth);
    for (int h = 0; h < 2; ++h) {
        const DiffusionLine& L0 = net[kLaneLine[4 * h]];
        const DiffusionLine& L1 = net[kLaneLine[4 * h + 1]];
        const DiffusionLine& L2 = net[kLaneLine[4 * h + 2]];
        const DiffusionLine& L3 = net[kLaneLine[4 * h + 3]];
        __m128 v = _mm_setr_ps(L0.lfoValue, L1.lfoValue, L2.lfoValue, L3.lfoValue);
        __m128 s = _mm_setr_ps(L0.lfoStep, L1.lfoStep, L2.lfoStep, L3.lfoStep);
        __m128i c = _mm_setr_epi32(L0.lfoCounter, L1.lfoCounter, L2.lfoCounter, L3.lfoCounter);
        const __m128i hp =
            _mm_setr_epi32(L0.lfoHalfPeriod, L1.lfoHalfPeriod, L2.lfoHalfPeriod, L3.lfoHalfPeriod);
        __m128 uNext[5], uOffset[5];
        uNext[0] =
            _mm_setr_ps(L0.modWeightNext, L1.modWeightNext, L2.modWeightNext, L3.modWeightNext);
        uOffset[0] = _mm_castsi128_ps(
            _mm_setr_epi32(L0.modOffset, L1.modOffset, L2.modOffset, L3.modOffset));
        for (int u = 1; u <= 4; ++u) {
            __m128i o;
            stepFour(v, s, c, hp, D, uNext[u], o);
            uOffset[u] = _mm_castsi128_ps(o);
        }
        after.value[h] = v, after.step[h] = s, after.counter[h] = c;
        after.weightNext[h] = uNext[4];
        after.offset[h] = _mm_castps_si128(uOffset[4]);
        spreadOverSamples(uNext, h == first, plan.weightNext, h);
        // The offsets the chunk uses: u0 to u4 for the half stepped first, u0 to u3 else.
        __m128i same = _mm_set1_epi32(-1);
        const __m128i u0 = _mm_castps_si128(uOffset[0]);
        for (int u = 1; u <= (h == first ? 4 : 3); ++u)
            same = _mm_and_si128(same, _mm_cmpeq_epi32(_mm_castps_si128(uOffset[u]), u0));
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

// Eight samples of one network; hist gets the network output added.
void runChunk(DiffusionLine* net, const ModRead& plan, const float* outGain, const float* feedback,
              float* hist) {
    const __m128 guard = _mm_set1_ps(1e-20f), largest = _mm_set1_ps(FLT_MAX),
                 sign = _mm_set1_ps(-0.0f);
    __m128 x[2], y[2];
    for (int h = 0; h < 2; ++h) {
        const __m128 v = _mm_add_ps(_mm_loadu_ps(hist + 4 * h), guard);
        // a sample that is not finite counts as 0 (a bad input must not stay in the loop)
        x[h] = _mm_and_ps(v, _mm_cmple_ps(_mm_andnot_ps(sign, v), largest));
        y[h] = _mm_setzero_ps();
    }
    __m128 v[8][2];
    for (int k = 0; k < 8; ++k) {
        DiffusionLine& L = net[k];
        const int32_t r = L.readIndex;
        const int32_t base = (r + plan.firstOffset[k]) & kDiffusionLineMask;
        const bool straight = plan.steady[k] && base + kChunk + 1 <= kLineLength;
        alignas(16) int32_t same[kChunk];
        const int32_t* offset = plan.offset[k];
        if (!straight && plan.steady[k]) {
            for (int32_t& o : same) o = plan.firstOffset[k];
            offset = same;
        }
        const __m128 g = _mm_set1_ps(outGain[k]), one = _mm_set1_ps(1.0f);
        for (int h = 0; h < 2; ++h) {
            const int32_t at = r + 4 * h;
            v[k][h] = at + 4 <= kLineLength ? _mm_loadu_ps(L.buffer + at)
                                            : gather4(L.buffer, at, nullptr);
            const __m128 a = straight ? _mm_loadu_ps(L.buffer + base + 4 * h)
                                      : gather4(L.buffer, at, offset + 4 * h);
            const __m128 b = straight ? _mm_loadu_ps(L.buffer + base + 4 * h + 1)
                                      : gather4(L.buffer, at + 1, offset + 4 * h);
            const __m128 next = _mm_load_ps(plan.weightNext[k] + 4 * h);
            const __m128 read =
                _mm_add_ps(_mm_mul_ps(_mm_sub_ps(one, next), a), _mm_mul_ps(next, b));
            y[h] = _mm_add_ps(y[h], _mm_mul_ps(g, read));
        }
        L.readIndex = (r + kChunk) & kDiffusionLineMask;
    }
    for (int h = 0; h < 2; ++h) {
        // Sylvester-ordered Hadamard product, the same sums and differences as one sample's.
        const __m128 a0 = _mm_add_ps(v[0][h], v[1][h]), a1 = _mm_sub_ps(v[0][h], v[1][h]);
        const __m128 a2 = _mm_add_ps(v[2][h], v[3][h]), a3 = _mm_sub_ps(v[2][h], v[3][h]);
        const __m128 a4 = _mm_add_ps(v[4][h], v[5][h]), a5 = _mm_sub_ps(v[4][h], v[5][h]);
        const __m128 a6 = _mm_add_ps(v[6][h], v[7][h]), a7 = _mm_sub_ps(v[6][h], v[7][h]);
        const __m128 b0 = _mm_add_ps(a0, a2), b1 = _mm_add_ps(a1, a3), b2 = _mm_sub_ps(a0, a2),
                     b3 = _mm_sub_ps(a1, a3);
        const __m128 b4 = _mm_add_ps(a4, a6), b5 = _mm_add_ps(a5, a7), b6 = _mm_sub_ps(a4, a6),
                     b7 = _mm_sub_ps(a5, a7);
        const __m128 hm[8] = {_mm_add_ps(b0, b4), _mm_add_ps(b1, b5), _mm_add_ps(b2, b6),
                              _mm_add_ps(b3, b7), _mm_sub_ps(b0, b4), _mm_sub_ps(b1, b5),
                              _mm_sub_ps(b2, b6), _mm_sub_ps(b3, b7)};
        for (int k = 0; k < 8; ++k) {
            DiffusionLine& L = net[k];
            const __m128 fed = _mm_mul_ps(_mm_set1_ps(feedback[k]), hm[k]);
            const __m128 w = (k & 1) ? _mm_sub_ps(fed, x[h]) : _mm_add_ps(fed, x[h]);
            const int32_t at = L.writeIndex + 4 * h;
            if (at + 4 <= kLineLength) {
                _mm_storeu_ps(L.buffer + at, w);
            } else {
                alignas(16) float t[4];
                _mm_store_ps(t, w);
                for (int n = 0; n < 4; ++n) L.buffer[(at + n) & kDiffusionLineMask] = t[n];
            }
        }
        _mm_storeu_ps(hist + 4 * h, _mm_add_ps(_mm_loadu_ps(hist + 4 * h), y[h]));
    }
    for (int k = 0; k < 8; ++k)
        net[k].writeIndex = (net[k].writeIndex + kChunk) & kDiffusionLineMask;
}

// Wraps like two's complement without the undefined behaviour of signed overflow.
int32_t wrappingAdd(int32_t a, int32_t b) { return int32_t(uint32_t(a) + uint32_t(b)); }

}  // namespace

Diffuser::Diffuser(int) {}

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
    for (int n = 0; n < count; ++n) {
        if (!prepared.load()) break;
        const bool bend = bendActive.load() != 0;
        const int p = int((uint32_t(start) + uint32_t(n)) & kHistoryWrap);
        if (chunks && !bend && count - n >= kChunk &&
            processChunk(historyA, historyB, p, outGain, feedback)) {
            n += kChunk - 1;
            continue;
        }
        processNetwork(lines, loopDc, outGain, feedback, dcWeight, historyA[p], bend);
        if (historyB)
            processNetwork(lines + kDiffusionNetworkLines, loopDc + kDiffusionNetworkLines,
                           outGain + kDiffusionNetworkLines, feedback + kDiffusionNetworkLines,
                           dcWeight, historyB[p], bend);
        if (!bend) stepOscillators(historyB != nullptr);
    }
    processing.store(false);
}

}  // namespace kelvoran

namespace kelvoran {

// Eight samples of both networks at once, when the history holds them in one piece and
// every read of the chunk is safe from its writes; false leaves everything untouched.
bool Diffuser::processChunk(float* historyA, float* historyB, int p, const float* outGain,
                            const float* feedback) {
    if (p + kChunk > kHistoryWrap + 1 || (rotor != 1 && rotor != 5)) return false;
    const float depth = modDepth.load();
    ModRead plan[2];
    Oscillators after[2];
    const int networks = historyB ? 2 : 1;
    for (int i = 0; i < networks; ++i) {
        DiffusionLine* net = lines + i * kDiffusionNetworkLines;
        planOscillators(net, rotor, depth, plan[i], after[i]);
        if (!chunkIsSafe(net, plan[i])) return false;
    }
    float* history[2] = {historyA + p, historyB ? historyB + p : nullptr};
    for (int i = 0; i < networks; ++i) {
        DiffusionLine* net = lines + i * kDiffusionNetworkLines;
        runChunk(net, plan[i], outGain + i * kDiffusionNetworkLines,
                 feedback + i * kDiffusionNetworkLines, history[i]);
        keepOscillators(net, after[i]);
    }
    return true;  // eight times four oscillator steps bring the rotor back where it was
}

}  // namespace kelvoran
