// What the editor draws of the tracer's results: a copy the tracing thread publishes on
// request, so the editor never reads taps or ray paths while the tracer writes them and
// never holds the taps flag a block needs.
#pragma once
#include <atomic>
#include <cstdint>

#include "engine/engine.h"

namespace kelvoran {

// One ray's tap and the points the overlays draw, as the tracer last left them.
struct TapCopy {
    int32_t delay;  // newDelay: negative samples from the write position
    float gain[5];  // newGain
    float hiCut;    // newHiCut
    float firstHitX, firstHitY, firstDirX, firstDirY, firstHitGain;
    float emitDirX, emitDirY;
    int32_t fromSource2;  // the ray starts at source 2
};

struct DisplayCopy {
    uint32_t serial = 0;  // counts publications
    int32_t fresh = 0;    // a ray finished since the previous publication (freshForDisplay)
    int32_t numTaps = 0;
    int32_t numRays = 0;
    int32_t reverse = 0;
    int32_t reverseBase = 0;
    float sampleRate = 44100.f;
    TapCopy taps[kMaxTaps] = {};
    RayPath paths[kMaxTaps] = {};
};

// Single-writer (the tracing thread), single-reader (the editor) hand-over of the
// latest copy without waiting, as the room mailbox does for walls.
struct DisplayMailbox {
    DisplayCopy buffers[3];
    std::atomic<int> latest{0};      // index, plus 4 when not yet taken
    std::atomic<uint8_t> wanted{0};  // the editor asks for one more copy
    int writerIndex = 1;
    int readerIndex = 2;
    uint32_t published = 0;  // writer side

    // Writer: copies what the editor draws when a copy is wanted.
    void publish(ReverbEngine& engine);
    // Reader: the latest copy published (the previous one when nothing new came).
    const DisplayCopy& take();
};

}  // namespace kelvoran
