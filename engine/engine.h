// ReverbEngine: the bank, the working room, the derived quantities, the histories, the
// ray taps and the signal path of one plug-in instance.
#pragma once
#include <atomic>
#include <cstdint>

#include "base/shared.h"
#include "dsp/dc_blocker.h"
#include "dsp/tap_lanes.h"
#include "engine/params.h"
#include "engine/program.h"

namespace kelvoran {

class Diffuser;
class EQfilter;
struct DisplayMailbox;

constexpr int kHistoryLength = 1 << 20;
constexpr int kHistoryMask = kHistoryLength - 1;
constexpr int kMaxTaps = 1024;
static_assert(kMaxTaps + kMaxLaneWidth <= kLaneCapacity, "every tap fits the vector lanes");
constexpr int kPathPoints = 64;
constexpr float kDenormal = 1e-20f;

struct RayTap {
    // current tap, played by the renderer
    float* curHistory;
    int32_t curDelay;
    float curLowpassState;
    float curGain[5];
    float curLowpassCoef;
    float curHiCut;
    // hand-over: the tracer sets it last, the renderer or commitTaps clears it last
    std::atomic<uint8_t> pending;
    float fade;
    float newLowpassState;
    float fadeStep;
    // tracing state
    int32_t traceSerial;
    int32_t inFlight;
    float rayIndex;
    float* newHistory;
    const Relaxed<float>* source;  // x, y pair in the engine
    float posX, posY;
    float dirX, dirY;
    float emitDirX, emitDirY;
    float firstHitX, firstHitY;
    float firstDirX, firstDirY;
    float firstHitGain;
    float pathLength;
    int32_t lastWall;
    // new tap, written by the tracer while pending is clear
    int32_t newDelay;
    float newGain[5];
    float newLowpassCoef;
    float newHiCut;
    float amplitude;
    float hiCut;
    int32_t hasFirstHit;
    int32_t newHasFirstHit;
    std::atomic<int32_t> freshForDisplay;
    int32_t seed;
};

struct RayPath {
    float point[kPathPoints][2];
    float direction[kPathPoints][2];
    float length[kPathPoints];
    int32_t numSegments;
};

// The walls as the tracer sees them. Room edits happen on the editor's or host's
// thread; each edit publishes a copy that the tracer picks up at its next call.
struct Room {
    int32_t numWalls;
    Wall walls[kMaxWalls];
};

// The traced room's walls as the tracer's wall search reads them, four at a time: start
// point and direction in arrays of their own, padded with walls a ray never meets.
struct WallLanes {
    int count = 0;            // a multiple of four
    uint32_t generation = 1;  // counts the fills that changed the walls, never 0
    alignas(16) float x1[kMaxWalls + 4];
    alignas(16) float y1[kMaxWalls + 4];
    alignas(16) float dx[kMaxWalls + 4];
    alignas(16) float dy[kMaxWalls + 4];
    void fill(const Room& room);
};

// What the wall search answered for one segment of one ray, and what it was asked (the
// start and probe as bit patterns, the wall left out, the walls' generation): an edit that
// leaves the walls and the ray's path alone, such as a wall's absorption or the listener,
// re-traces the same segments, and those need no new search.
struct WallHitMemo {
    uint32_t px, py, probeX, probeY;
    int32_t skip;
    uint32_t generation = 0;  // no fill has generation 0
    int32_t wall;
    float best, hitX, hitY;
};
constexpr int kMemoSegments = 32;  // most rays end within this many segments

// The nearest wall the probe from (px, py) to (px + probeX, py + probeY) meets, leaving out
// wall skip, as a plain loop over the walls finds it (the first of equal distances): its
// index, with its squared distance in best (which it must beat) and the point met in hitX,
// hitY; -1 when it meets none.
int nearestWall(const WallLanes& w, int skip, float px, float py, float probeX, float probeY,
                float& best, float& hitX, float& hitY);

// Single-writer, single-reader hand-over of the latest room without waiting.
struct RoomMailbox {
    Room buffers[3];
    std::atomic<int> latest{0};  // index, plus 4 when not yet taken
    int writerIndex = 1;
    int readerIndex = 2;
    void publish(int32_t numWalls, const Wall* walls);
    const Room& take();  // tracer side
};

// The equaliser bands as last designed, on their way to the audio chains. Whichever thread
// sets a band stores its design values and then counts the change; the block entry
// designs its own chains when the count has moved since it last looked. Nobody waits,
// and no change is lost: values read while another thread was storing them are designed
// again at the next block, because that thread's count comes after its values.
struct EqDesigns {
    Relaxed<float> gain[4], frequency[4], width[4], rate[4];
    std::atomic<uint32_t> changes{0};
    uint32_t seen = 0;  // audio side
};

// Filter type of equaliser band 0..3: low shelf, two peaks, high shelf.
int eqBandType(int band);

// Fills the bank at construction; the factory programs live with the presets.
using BankFill = void (*)(BankImage&);

// What the editor shows besides the sound. The engine holds it so that it outlives the
// editor's window; the engine, the core and the exporter raise flags here for the editor
// (each a single relaxed value), and only the editor reads, clears and counts them down.
// displayMode and exportCountdown are the editor's own. Nothing audible depends on it.
struct ViewState {
    Relaxed<uint8_t> viewDirty;        // the main display rebuilds its background
    Relaxed<uint8_t> programChanged;   // a program was loaded: the undo history ends
    Relaxed<int32_t> displayMode;      // 0 room editor, 1 3-D view, 2 EQ view, 3 export page
    Relaxed<int32_t> exportCountdown;  // idle calls until a chosen export runs
    Relaxed<int32_t> overlayMode, overlayTicks;  // what a knob change shows, how long
    Relaxed<int32_t> messageCode, messageTicks;  // the banner, how long
};

struct ReverbEngine {
    explicit ReverbEngine(BankFill fillBank = nullptr);
    ~ReverbEngine();
    ReverbEngine(const ReverbEngine&) = delete;
    ReverbEngine& operator=(const ReverbEngine&) = delete;

    ViewState view;

    // working room
    int32_t numWalls = 0;
    Wall walls[kMaxWalls] = {};
    Relaxed<float> source1X, source1Y;
    Relaxed<float> source2X, source2Y;
    Relaxed<float> earsX, earsY;
    Relaxed<float> captureRadius;
    int32_t rayCursor = 0;
    // Every ray traced under this room serial with this many taps: the tracer's steps
    // would only find that again, ray by ray, until the serial or the taps change.
    int32_t settledSerial = -1, settledTaps = -1;
    int32_t tapsBase = 0;  // the earliest delay of an audible new tap, as the last trace found
    Relaxed<float> samplesPerMetre;
    std::atomic<int32_t> ready{0};
    std::atomic<uint8_t> rebuildRequested{0};
    Relaxed<uint8_t> programLoading;
    Relaxed<float> readbackValue;
    BankImage bank;  // header and programs as the bank chunk carries them
    BankHeader& bankHeader = bank.header;
    KelvoranProgram (&programs)[kNumPrograms] = bank.programs;
    float history1[kHistoryLength];
    float history2[kHistoryLength];
    RayTap taps[kMaxTaps];
    RayPath rayPaths[kMaxTaps];
    WallHitMemo wallMemo[kMaxTaps][kMemoSegments];
    // Each ray's next segment, apart from the taps: the tracer reads it some rays ahead to
    // fetch the memo entry that ray's step will want without touching its tap.
    int32_t nextSegment[kMaxTaps] = {};
    Diffuser* diffuser = nullptr;
    int32_t writePos = 0;
    float rayStepCos = 1, rayStepSin = 0;
    Relaxed<int32_t> reverseBase;
    Relaxed<int32_t> roomSerial;
    Relaxed<int32_t> numOutputs;
    Relaxed<int32_t> numInputs;
    Relaxed<float> sampleRate;
    Relaxed<int32_t> currentProgram;
    Relaxed<float> wetGain, dryGain;
    Relaxed<int32_t> stereoSources;
    Relaxed<int32_t> reverse;
    Relaxed<float> wallHiCut, wallAbsorb;
    Relaxed<float> airHiCut, airAbsorb;
    Relaxed<int32_t> numTaps;
    Relaxed<int32_t> numRays;
    Relaxed<float> mirrorDrawing;
    Relaxed<int32_t> inputPin[2];
    Relaxed<int32_t> outputPin[5];
    Relaxed<int32_t> headAngleDegrees;
    Relaxed<float> headSin, headCos;
    Relaxed<float> diffusionGain, diffusionSize, diffusionMod, width;
    Relaxed<float> scale;
    Relaxed<float> preDelayMs;
    Relaxed<float> panX, panY;
    Relaxed<float> outputGain[5];
    Relaxed<int32_t> outputsChoice;
    Relaxed<float> bend, scatter, height;
    Relaxed<float> eqFreq[4], eqGain[4], eqWidth[4];
    Relaxed<float> peak[5];
    EQfilter* eqFilters1[4] = {};
    EQfilter* eqDisplayFilters[4] = {};
    EQfilter* eqFilters2[4] = {};
    Relaxed<int32_t> blockSize;
    int32_t dryCapacity = 0;
    float* dryBuffer1 = nullptr;
    float* dryBuffer2 = nullptr;
    // DC blockers on history1 and history2: where the input enters them, so that no
    // offset reaches the diffusion loop, and once the network has added its output,
    // before the equaliser, so that no offset of its moving reads reaches the taps,
    // whose low-passes pass 0 Hz at full level. A corner of 0 turns them off.
    DcBlocker inputDc[2];
    DcBlocker historyDc[2];
    Relaxed<float> dcBlockCorner{kDcBlockCorner};
    std::atomic<int32_t> blockCounter{0};
    std::atomic<int32_t> inBlock{0};
    Relaxed<int32_t> idleSeenBlock;

    // Coordination beyond the stored fields.
    TryLock tapsLock;  // tracing, commits and table rebuilds
    std::atomic<uint8_t> tableRebuildRequested{0};
    RoomMailbox roomMailbox;
    const Room* tracedRoom = nullptr;  // the tracer's copy of the room
    WallLanes wallLanes;               // the same walls, laid out for the wall search
    EqDesigns eqDesigns;
    // Program state changes: switches, chunks, parameter values (see StateLock).
    StateLock stateLock;
    // What getParameter answers for host indices 0..46: the current program's values,
    // published by whoever changes them, so that any thread reads them without a lock.
    Relaxed<float> hostValue[kNumProgramParameters];
    // The editor's copies: the room as last edited, and what the tracer found (made by
    // the editor on its first open, released with the engine).
    RoomMailbox viewRoomMailbox;
    std::atomic<DisplayMailbox*> displayMailbox{nullptr};
    float* silentInput = nullptr;    // for input pins the host does not have
    float* discardOutput = nullptr;  // for output pins the host does not have

    // The program switch: rate and diffuser, the room, the program's values in
    // kProgramApplyOrder (the dry gain stays as it is when the bank keeps it), a restart.
    // `apply(index, value)` takes each value; the effect passes its own parameter path.
    template <typename Apply>
    void switchProgram(int index, float rate, Apply apply);
    void switchProgram(int index, float rate);
    // The same switch made by the audio thread between two blocks, holding the taps and
    // the program state: it allocates nothing, waits for nothing and leaves `ready` alone
    // (a pause another thread began stays in force). The dry buffers keep their size.
    template <typename Apply>
    void switchProgramBetweenBlocks(int index, float rate, Apply apply);
    // Part of the program switch and the sample-rate set-up.
    void setProgramAndRate(int program, float rate);
    // Resets the signal path and rebuilds every tap for the loaded program at once, or
    // (rebuildInBlock) leaves the rebuild to the next block through rebuildRequested.
    void restart(bool rebuildInBlock = false);
    // Commit, a large tracing slice, commit: a newly loaded room heard at once. Takes the
    // taps lock, so not for the audio thread.
    void rebuildTaps();
    // Their steps for a caller that already keeps blocks and tracing out.
    void takeProgramAndRate(int program, float rate);
    void markRestarted();
    void clearSignalPath();
    // Stops the block entry and waits for a running block to end (never on the audio
    // thread); returns what `ready` was.
    int32_t pauseAudio();

    // Room operations.
    void loadRoom(int program);
    bool appendWall(int x1, int y1, int x2, int y2);
    void removeWall(int index);
    bool removeWallAt(int x1, int y1, int x2, int y2);
    bool moveWallEnds(int fx, int fy, int tx, int ty, bool start);
    int findMarkedWall(int x, int y) const;
    int pickWall(int px, int py) const;
    void publishRoom();

    // Parameter path.
    void applyParameter(int index, float value);
    float parameterValue(int index);
    // A value on its way to applyParameter, answered by getParameter meanwhile.
    void showValue(int index, float value);
    void publishProgramValues();
    void updateSurroundGains();
    void setEqBand(int band, float gain, float frequency, float width);

    // Tracer and taps.
    void buildRayTable();
    void trace(int budget);
    // The budget of the whole-room trace after a program switch (4096: every ray to its
    // end). Fuzzers of stored state shorten it to check the rebuild quickly.
    int rebuildBudget = 4096;
    void commitTaps();
    // The editor idle's share of tracing: returns true when it traced.
    bool idleTrace();

    // Signal path.
    void processBlock(float** inputs, float** outputs, int count, int hostInputs = 2,
                      int hostOutputs = 6);
    void renderBlock2(const float* in1, const float* in2, float* outL, float* outR, int count);
    void renderBlock4(const float* in1, const float* in2, float* outL, float* outR, float* outLs,
                      float* outRs, int count);
    void renderBlock5(const float* in1, const float* in2, float* outL, float* outR, float* outLs,
                      float* outRs, float* outC, int count);
    void resetSignalPath();
    // The plain renderer of one tap; renderTaps gives the same result for all of them faster.
    void renderTap(RayTap& tap, float* const* outs, int numOuts, int count);
    void renderTaps(float* const* outs, int numOuts, int count);
    // The vector kernels renderTaps uses: the processor's widest unless a test or a
    // benchmark picks others.
    const LaneKernels* laneKernels = &bestLaneKernels();

    KelvoranProgram& program() { return programs[currentProgram.load()]; }

private:
    bool withoutTaps = false;  // this block found the taps busy on another thread
    void renderBlock(const float* in1, const float* in2, float* const* outs, int numOuts,
                     int count);
    void inputStage(const float* in1, const float* in2, int count);
    void filterHistories(bool stereo, int count);
    void takeEqDesigns();
    void finalMix(float* const* outs, int numOuts, int count);
    void raySegment(RayTap& tap, RayPath& path, const Room& room, float preDelaySamples);
    // nearestWall for the tap's next segment, from a search starting at 1e11 (which sets best).
    int wallAhead(RayTap& tap, float px, float py, float probeX, float probeY, float& best,
                  float& hitX, float& hitY);
    void finishRay(RayTap& tap, bool audible);
    void prefetchRay(int m);
    // A table rebuild asked for by the parameter path happens here, on the tracing thread.
    void takeTableRebuild();
    void resizeDryBuffers();
    LaneBatch laneBatch;
    int laneOwner[kLaneCapacity];  // the tap behind each lane
    int fadingTaps[2][kMaxTaps];   // taps in a cross-fade: sets apart [0], sharing reads [1]
    int numFading[2] = {};
    int fillSteadyLanes(int numOuts);
    enum class FadingLanes { pairs, rising, falling };
    int fillFadingLanes(int numOuts, FadingLanes which);
    void endFadingBlock(RayTap& t, float state, float level);
    template <typename Apply>
    void applyProgram(int index, Apply apply);
};

// The new tap becomes the current one: at the end of a cross-fade or all at once.
inline void commitTap(RayTap& t) {
    t.curLowpassCoef = t.newLowpassCoef;
    t.curDelay = t.newDelay;
    for (int k = 0; k < 5; ++k) t.curGain[k] = t.newGain[k];
    t.curHistory = t.newHistory;
    t.curHiCut = t.newHiCut;
    t.curLowpassState = t.newLowpassState;
    t.pending.store(0, std::memory_order_release);
}

template <typename Apply>
void ReverbEngine::applyProgram(int index, Apply apply) {
    loadRoom(index);
    const bool keepDry = bankHeader.preferenceFlags & prefKeepDry;
    const KelvoranProgram& p = programs[index];
    for (Param i : kProgramApplyOrder)
        if (!(keepDry && i == kDryGain)) apply(i, loadSlot(p.slot[kParameterSlot[i]]));
    publishProgramValues();
}

template <typename Apply>
void ReverbEngine::switchProgram(int index, float rate, Apply apply) {
    if (index < 0 || index >= kNumPrograms) return;
    setProgramAndRate(index, rate);
    applyProgram(index, apply);
    restart();
}

template <typename Apply>
void ReverbEngine::switchProgramBetweenBlocks(int index, float rate, Apply apply) {
    if (index < 0 || index >= kNumPrograms) return;
    takeProgramAndRate(index, rate);
    applyProgram(index, apply);
    markRestarted();
    clearSignalPath();
    rebuildRequested.store(1);
}

// Stops the block entry for a scope (waiting for a running block to end) and puts
// `ready` back as it was at the end. Never on the audio thread.
class AudioPause {
public:
    explicit AudioPause(ReverbEngine& e) : engine(e), wasReady(e.pauseAudio()) {}
    ~AudioPause() { engine.ready.store(wasReady); }
    AudioPause(const AudioPause&) = delete;
    AudioPause& operator=(const AudioPause&) = delete;

private:
    ReverbEngine& engine;
    int32_t wasReady;
};

// Bounds of a sample rate the engine accepts; any other keeps the previous rate.
bool isUsableSampleRate(float rate);

}  // namespace kelvoran
