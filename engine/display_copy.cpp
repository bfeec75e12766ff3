/*
 * Copies the tracer's taps and ray paths into one of three buffers when the editor asks, and hands
 * the latest copy over without either side waiting. publish fills its own buffer, then swaps it
 * into `latest` with 4 added; take swaps its buffer in only while that 4 is set.
 */
#include "engine/display_copy.h"

#include <cstring>

namespace kelvoran {

namespace {

void copyPath(const RayPath& from, RayPath& to) {
    int32_t n = from.numSegments;
    // Capped at kPathPoints - 1 because n segments need n + 1 points; a negative count still
    // copies one point.
    n = n < 0 ? 0 : n >= kPathPoints ? kPathPoints - 1 : n;
    to.numSegments = n;
    const size_t points = size_t(n) + 1;
    std::memcpy(to.point, from.point, points * sizeof from.point[0]);
    std::memcpy(to.direction, from.direction, points * sizeof from.direction[0]);
    std::memcpy(to.length, from.length, points * sizeof from.length[0]);
}

}  // namespace

void DisplayMailbox::publish(ReverbEngine& e) {
    if (!wanted.load(std::memory_order_acquire)) return;
    DisplayCopy& c = buffers[writerIndex];
    int32_t n = e.numTaps;
    n = n < 0 ? 0 : n > kMaxTaps ? kMaxTaps : n;
    int32_t rays = e.numRays;
    rays = rays < 0 ? 0 : rays > n ? n : rays;
    c.numTaps = n;
    c.numRays = rays;
    c.reverse = e.reverse;
    c.reverseBase = e.reverseBase;
    c.sampleRate = e.sampleRate;
    int32_t fresh = 0;
    for (int i = 0; i < n; ++i) {
        RayTap& t = e.taps[i];
        TapCopy& d = c.taps[i];
        d.delay = t.newDelay;
        std::memcpy(d.gain, t.newGain, sizeof d.gain);
        d.hiCut = t.newHiCut;
        d.firstHitX = t.firstHitX, d.firstHitY = t.firstHitY;
        d.firstDirX = t.firstDirX, d.firstDirY = t.firstDirY;
        d.firstHitGain = t.firstHitGain;
        d.emitDirX = t.emitDirX, d.emitDirY = t.emitDirY;
        d.fromSource2 = t.source == &e.source2X;
        // The exchange clears each tap's flag as it reads it, so `fresh` covers only rays finished
        // since the previous publication.
        fresh |= t.freshForDisplay.exchange(0, std::memory_order_relaxed);
        copyPath(e.rayPaths[i], c.paths[i]);
    }
    c.fresh = fresh;
    c.serial = ++published;
    // Cleared after filling: the editor must ask again for another copy.
    wanted.store(0, std::memory_order_relaxed);
    // The writer takes back whichever buffer `latest` held, taken or not.
    writerIndex = latest.exchange(writerIndex | 4, std::memory_order_acq_rel) & 3;
}

const DisplayCopy& DisplayMailbox::take() {
    // Without the 4, the reader keeps and returns its previous copy.
    if (latest.load(std::memory_order_acquire) & 4)
        readerIndex = latest.exchange(readerIndex, std::memory_order_acq_rel) & 3;
    return buffers[readerIndex];
}

}  // namespace kelvoran
