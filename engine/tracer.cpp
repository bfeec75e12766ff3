// The incremental ray tracer: rays from the sources through the working room become
// delay taps. Every draw of the generator follows an explicit seed, so a room traces the
// same whatever the block sizes that spread the work.
#include <emmintrin.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <mutex>

#include "base/random.h"
#include "dsp/diffuser.h"
#include "engine/display_copy.h"
#include "engine/engine.h"

namespace kelvoran {

namespace {
constexpr float kTwoPi = 6.2831855f;
constexpr float kHalfPi = 1.5707964f;
constexpr float kHistoryLimit = -1048576.0f;

uint32_t bitsOf(float v) { return std::bit_cast<uint32_t>(v); }

void setPathStart(RayPath& path, float x, float y, float dx, float dy) {
    path.numSegments = 0;
    path.point[0][0] = x, path.point[0][1] = y;
    path.direction[0][0] = dx, path.direction[0][1] = dy;
    path.length[0] = 0;
}
}  // namespace

void ReverbEngine::buildRayTable() {
    ++roomSerial;
    seedRandom(6413237);
    int n = numRays;
    n = n < 2 ? 2 : n > kMaxTaps ? kMaxTaps : n;
    bool stereo = stereoSources != 0;
    int perAngle = stereo ? 2 : 1;
    for (int i = 0; i + perAngle <= n; i += perAngle) {
        float angle = float(i) / float(n) * kTwoPi;
        float step = float(drawRandom()) * 3.0517577e-9f + 0.00005f;
        for (int k = 0; k < perAngle; ++k) {
            RayTap& t = taps[i + k];
            t.rayIndex = float(i);
            t.source = k == 0 ? &source1X : &source2X;
            t.newHistory = k == 0 ? history1 : history2;
            t.emitDirX = std::sin(angle);
            t.emitDirY = std::cos(angle);
            t.fadeStep = step;
        }
    }
    float spacing = kTwoPi * float(perAngle) / float(n);
    rayStepSin = std::sin(spacing);
    rayStepCos = std::cos(spacing);
    for (int i = 0; i < n; ++i) {
        RayTap& t = taps[i];
        t.amplitude = t.hiCut = 1;
        t.posX = t.source[0], t.posY = t.source[1];
        t.dirX = t.emitDirX, t.dirY = t.emitDirY;
        t.traceSerial = -1;
        t.inFlight = 0;
        t.hasFirstHit = t.newHasFirstHit = 0;
        t.curHistory = t.newHistory;
        t.curLowpassState = t.newLowpassState = kDenormal;
        for (float& g : t.newGain) g = 0;
        t.newHiCut = t.newLowpassCoef = 0;
        t.fade = 1;
        t.seed = drawRandom();
        t.pending.store(1, std::memory_order_release);
        setPathStart(rayPaths[i], t.posX, t.posY, t.emitDirX, t.emitDirY);
    }
    numTaps = n;
    seedRandom(141);
}

void ReverbEngine::takeTableRebuild() {
    if (tableRebuildRequested.exchange(0)) buildRayTable();
}

void ReverbEngine::commitTaps() {
    takeTableRebuild();
    int n = numTaps;
    for (int i = 0; i < n; ++i) {
        RayTap& t = taps[i];
        if (t.pending.load(std::memory_order_acquire)) commitTap(t);
    }
}

void ReverbEngine::finishRay(RayTap& t, bool audible) {
    if (!audible) {
        for (float& g : t.newGain) g = 0;
        t.newHiCut = t.newLowpassCoef = 0;
    }
    t.freshForDisplay.store(1, std::memory_order_relaxed);
    t.fade = 1;
    t.newLowpassState = kDenormal;
    t.inFlight = 0;
    nextSegment[&t - taps] = 0;  // where its next trace starts
    t.pending.store(1, std::memory_order_release);
}

void WallLanes::fill(const Room& room) {
    const int n = std::clamp<int>(room.numWalls, 0, kMaxWalls);
    const int padded = (n + 3) & ~3;
    bool changed = padded != count;
    auto set = [&changed](float& slot, float value) {
        changed |= bitsOf(slot) != bitsOf(value);
        slot = value;
    };
    for (int i = 0; i < n; ++i) {
        const Wall& w = room.walls[i];
        set(x1[i], w.x1), set(y1[i], w.y1), set(dx[i], w.dx), set(dy[i], w.dy);
    }
    for (int i = n; i < padded; ++i)  // never met
        set(x1[i], 0), set(y1[i], 0), set(dx[i], 0), set(dy[i], 0);
    count = padded;
    if (changed && ++generation == 0) generation = 1;
}

// Four walls at a time, each wall with the operations of a plain loop over the walls, in
// wall order, so the same wall wins at the same distance.
int nearestWall(const WallLanes& w, int skip, float px, float py, float probeX, float probeY,
                float& best, float& hitX, float& hitY) {
    const __m128 PX = _mm_set1_ps(px), PY = _mm_set1_ps(py);
    const __m128 RX = _mm_set1_ps(probeX), RY = _mm_set1_ps(probeY);
    const __m128 zero = _mm_setzero_ps(), one = _mm_set1_ps(1.0f);
    const __m128 tiny = _mm_set1_ps(1e-10f),
                 magnitude = _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF));
    int hit = -1;
    for (int i = 0; i < w.count; i += 4) {
        const __m128 dx = _mm_load_ps(w.dx + i), dy = _mm_load_ps(w.dy + i);
        const __m128 denom = _mm_sub_ps(_mm_mul_ps(dx, RY), _mm_mul_ps(dy, RX));
        const __m128 qx = _mm_sub_ps(_mm_load_ps(w.x1 + i), PX);
        const __m128 qy = _mm_sub_ps(_mm_load_ps(w.y1 + i), PY);
        const __m128 s = _mm_div_ps(_mm_sub_ps(_mm_mul_ps(qy, RX), _mm_mul_ps(qx, RY)), denom);
        const __m128 t = _mm_div_ps(_mm_sub_ps(_mm_mul_ps(qy, dx), _mm_mul_ps(qx, dy)), denom);
        // Parallel walls (|denom| < 1e-10) are left out; NaN fails every comparison.
        __m128 meets = _mm_cmpnlt_ps(_mm_and_ps(denom, magnitude), tiny);
        meets = _mm_and_ps(meets, _mm_and_ps(_mm_cmpge_ps(s, zero), _mm_cmple_ps(s, one)));
        meets = _mm_and_ps(meets, _mm_and_ps(_mm_cmpge_ps(t, zero), _mm_cmple_ps(t, one)));
        const __m128 ox = _mm_mul_ps(t, RX), oy = _mm_mul_ps(t, RY);
        const __m128 d2 = _mm_add_ps(_mm_mul_ps(ox, ox), _mm_mul_ps(oy, oy));
        meets = _mm_and_ps(meets, _mm_cmpgt_ps(d2, zero));
        int lanes = _mm_movemask_ps(meets);
        if (!lanes) continue;
        alignas(16) float D[4], OX[4], OY[4];
        _mm_store_ps(D, d2), _mm_store_ps(OX, ox), _mm_store_ps(OY, oy);
        for (int k = 0; k < 4; ++k)
            if ((lanes >> k & 1) && i + k != skip && D[k] < best)
                best = D[k], hit = i + k, hitX = px + OX[k], hitY = py + OY[k];
    }
    return hit;
}

// The wall search for the tap's next segment, answered from the memo when the same walls
// were searched from the same start along the same probe.
int ReverbEngine::wallAhead(RayTap& t, float px, float py, float probeX, float probeY, float& best,
                            float& hitX, float& hitY) {
    best = 1e11f;
    const int segment = nextSegment[&t - taps]++;
    if (segment >= kMemoSegments)
        return nearestWall(wallLanes, t.lastWall, px, py, probeX, probeY, best, hitX, hitY);
    WallHitMemo& m = wallMemo[&t - taps][segment];
    if (m.generation == wallLanes.generation && m.skip == t.lastWall && m.px == bitsOf(px) &&
        m.py == bitsOf(py) && m.probeX == bitsOf(probeX) && m.probeY == bitsOf(probeY)) {
        best = m.best, hitX = m.hitX, hitY = m.hitY;
        return m.wall;
    }
    m.wall = nearestWall(wallLanes, t.lastWall, px, py, probeX, probeY, best, hitX, hitY);
    m.px = bitsOf(px), m.py = bitsOf(py), m.probeX = bitsOf(probeX), m.probeY = bitsOf(probeY);
    m.skip = t.lastWall, m.generation = wallLanes.generation;
    m.best = best, m.hitX = hitX, m.hitY = hitY;
    return m.wall;
}

void ReverbEngine::raySegment(RayTap& t, RayPath& path, const Room& room, float preDelaySamples) {
    const float px = t.posX, py = t.posY;
    float ux = t.dirX, uy = t.dirY;
    const float probeX = 80.0f * ux, probeY = 80.0f * uy;

    float best, hitX = 0, hitY = 0;
    const int hitWall = wallAhead(t, px, py, probeX, probeY, best, hitX, hitY);

    // Listener test: is the point of the ray nearest the listener before the wall?
    const float ex = earsX, ey = earsY;
    float g = ux * (ex - px) + uy * (ey - py);
    if (g >= 0 && g * g < best) {
        t.pathLength = t.pathLength + g;
        float L = t.pathLength;
        float a = L - L * rayStepCos, b = L * rayStepSin;
        float radius = std::sqrt(a * a + b * b) + 0.1f;
        if (radius > 9.0f) radius = 9.0f;
        if (radius < 0.01f) radius = 0.01f;
        captureRadius = radius;
        float cx = ex - (px + g * ux), cy = ey - (py + g * uy);
        float off = std::sqrt(cx * cx + cy * cy);
        if (radius >= off) {
            t.amplitude *= std::pow(float(airAbsorb), L);
            t.hiCut *= std::pow(float(airHiCut), L);
            t.pathLength *= scale;
            float delay = -(t.pathLength * samplesPerMetre) - preDelaySamples;
            if (delay <= kHistoryLimit || (reverse == 0 && delay > 0)) return finishRay(t, false);
            t.newDelay = int32_t(delay);
            float hc = headCos, hs = headSin;
            float hx = ux * hc + uy * hs, hy = uy * hc - ux * hs;
            t.dirX = hx, t.dirY = hy;
            t.amplitude *= wetGain;
            if (path.numSegments < 63) {
                float lx = ex - px, ly = ey - py;
                path.length[path.numSegments++] = std::sqrt(lx * lx + ly * ly) * 8.0f;
            }
            float amp = t.amplitude, V = (hx + 1) * 0.5f, F = (hy + 1) * 0.5f;
            int outs = numOutputs;
            if (outs >= 5) {
                t.newGain[0] = amp * std::max(hx, 0.0f) * F;
                t.newGain[1] = amp * std::max(-hx, 0.0f) * F;
                t.newGain[2] = amp * V * (1 - F);
                t.newGain[3] = amp * (1 - V) * (1 - F);
                t.newGain[4] = amp * std::max(1 - std::fabs(hx), 0.0f) * F;
            } else if (outs == 4) {
                t.newGain[0] = amp * V * F;
                t.newGain[1] = amp * (1 - V) * F;
                t.newGain[2] = amp * V * (1 - F);
                t.newGain[3] = amp * (1 - V) * (1 - F);
            } else {
                t.newGain[0] = amp * V;
                t.newGain[1] = amp * (1 - V);
                t.newGain[2] = t.newGain[3] = 0;
            }
            if (t.hiCut < 0.0001f) t.hiCut = 0.0001f;
            t.newHiCut = t.hiCut;
            t.newHasFirstHit = t.hasFirstHit;
            t.newLowpassCoef = 1.0f - std::cos(t.hiCut * kHalfPi);
            return finishRay(t, true);
        }
    }

    if (hitWall < 0) {
        if (path.numSegments < kPathPoints) path.length[path.numSegments++] = 1200.0f;
        return finishRay(t, false);
    }

    // Reflection: the height adds a seeded random length, the scatter a seeded turn.
    const Wall& w = room.walls[hitWall];
    float dist = std::sqrt(best);
    seedRandom(uint32_t(hitWall + 33) * uint32_t(t.seed));
    float r1 = float(drawRandom());
    t.pathLength = (dist + t.pathLength) + r1 * 0.000030518509f * height;
    t.amplitude *= wallAbsorb;
    t.hiCut *= wallHiCut;
    if (-(t.pathLength * samplesPerMetre) - preDelaySamples <= kHistoryLimit || t.amplitude < 0.01f)
        return finishRay(t, false);
    t.lastWall = hitWall;
    t.posX = hitX, t.posY = hitY;
    float k = w.nx * ux + w.ny * uy;
    ux = ux - 2 * k * w.nx;
    uy = uy - 2 * k * w.ny;
    float theta = scatter * (float(drawRandom()) * 0.000030518509f - 0.5f);
    // Scattering takes level out of the ray whichever way it turns; it never adds any.
    t.hiCut *= 1 - std::fabs(theta);
    t.amplitude *= 1 - std::fabs(theta);
    float c = std::cos(theta), s = std::sin(theta);
    float rx = ux * c - uy * s, ry = uy * c + ux * s;
    t.dirX = rx, t.dirY = ry;
    if (path.numSegments < 63) {
        path.length[path.numSegments] = dist * 8.0f;
        int n = ++path.numSegments;
        path.point[n][0] = hitX, path.point[n][1] = hitY;
        path.direction[n][0] = rx, path.direction[n][1] = ry;
        path.length[n] = 0;
    }
    if (!t.hasFirstHit) {
        t.firstHitGain = t.amplitude;
        t.firstHitX = hitX, t.firstHitY = hitY;
        t.firstDirX = 20.0f * rx, t.firstDirY = 20.0f * ry;
        t.hasFirstHit = 1;
    }
}

// What the step of ray m will read first, fetched a dozen steps before it: the history's
// reads push the rays' data out of the caches between one visit of the cursor and the next.
constexpr int kPrefetchAhead = 12;
inline void ReverbEngine::prefetchRay(int m) {
    __builtin_prefetch(&taps[m].posX);
    __builtin_prefetch(&rayPaths[m].numSegments);
    if (nextSegment[m] < kMemoSegments) __builtin_prefetch(&wallMemo[m][nextSegment[m]]);
}

void ReverbEngine::trace(int budget) {
    takeTableRebuild();
    // The serial first: an edit publishes its room before it counts, so a ray started
    // under the new serial never traces the room before the edit.
    int serial = roomSerial;
    const Room& room = roomMailbox.take();
    tracedRoom = &room;
    float rate = sampleRate;
    samplesPerMetre = rate * 0.0029411765f;
    float preDelaySamples = rate * preDelayMs * 0.001f;
    int n = numTaps;
    long steps = budget == 0 ? 32 : long(budget) * 32;
    const bool settled = n > 0 && serial == settledSerial && n == settledTaps;
    // A settled call traces no ray, so it needs no copy of the walls.
    if (!settled) wallLanes.fill(room);
    int idle = 0;  // steps in a row that found their ray traced under this serial
    for (long step = 0; step < steps; ++step) {
        if (settled || idle >= n) {
            // The cursor moves on as if every step ran, so the next edit is traced in the
            // same order.
            const int m = rayCursor < 0 || rayCursor >= n ? 0 : rayCursor;
            rayCursor = int((m + (steps - step)) % n);
            settledSerial = serial, settledTaps = n;
            break;
        }
        int m = rayCursor;
        if (m < 0 || m >= n) m = 0;
        rayCursor = m + 1 >= n ? 0 : m + 1;
        const int ahead = m + kPrefetchAhead;
        prefetchRay(ahead < n ? ahead : ahead % n);
        RayTap& t = taps[m];
        if (!t.inFlight && t.traceSerial == serial) {
            ++idle;
            continue;
        }
        idle = 0;
        if (t.pending.load(std::memory_order_acquire)) continue;
        if (!t.inFlight) {
            t.traceSerial = serial;
            t.inFlight = 1;
            t.amplitude = t.hiCut = 1;
            t.posX = t.source[0], t.posY = t.source[1];
            t.dirX = t.emitDirX, t.dirY = t.emitDirY;
            t.pathLength = 0;
            t.lastWall = -1;
            nextSegment[m] = 0;
            t.hasFirstHit = 0;
            t.firstHitX = t.firstHitY = 0;
            setPathStart(rayPaths[m], t.posX, t.posY, t.emitDirX, t.emitDirY);
        }
        raySegment(t, rayPaths[m], room, preDelaySamples);
    }

    // Only the tracer changes the new taps, and a settled trace changed none.
    if (!settled) {
        tapsBase = 0;
        for (int i = 0; i < n; ++i) {
            const RayTap& t = taps[i];
            if (t.newGain[0] + t.newGain[1] + t.newGain[2] + t.newGain[3] > 0 &&
                t.newDelay < tapsBase)
                tapsBase = t.newDelay;
        }
    }
    int base = tapsBase;
    if (reverse) base -= toInt(preDelaySamples);
    reverseBase = base;
    diffuser->configure(std::atan(2.0f * diffusionSize * float(base) / rate) * 0.6370253f,
                        diffusionGain, bend, diffusionMod);
    // The editor draws from a copy made here, never from the taps themselves.
    if (DisplayMailbox* m = displayMailbox.load(std::memory_order_acquire)) m->publish(*this);
}

bool ReverbEngine::idleTrace() {
    int seen = blockCounter.load();
    if (seen != idleSeenBlock) {
        idleSeenBlock = seen;
        return false;
    }
    std::unique_lock<TryLock> held(tapsLock, std::try_to_lock);
    if (!held) return false;
    commitTaps();
    trace(32);
    return true;
}

}  // namespace kelvoran
