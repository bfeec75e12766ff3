#include "engine/engine.h"

#include <cmath>
#include <cstring>
#include <mutex>
#include <thread>

#include "base/random.h"
#include "dsp/diffuser.h"
#include "dsp/eq_filter.h"
#include "engine/display_copy.h"

namespace kelvoran {

bool isUsableSampleRate(float rate) { return rate >= 1000.0f && rate <= 1.0e6f; }

ReverbEngine::ReverbEngine(BankFill fillBank) {
    for (auto& p : programs) {
        std::memset(&p, 0, sizeof p);
        initProgram(p);
    }
    numRays = 256;
    numTaps = 256;
    inputPin[0] = 0, inputPin[1] = 1;
    for (int k = 0; k < 5; ++k) outputPin[k] = k;
    view.displayMode = 0;  // the editor opens on the drawing surface
    roomSerial = 23;
    blockSize = 16384;
    dryCapacity = 16384;
    dryBuffer1 = new float[dryCapacity]();
    dryBuffer2 = new float[dryCapacity]();
    silentInput = new float[dryCapacity]();
    discardOutput = new float[dryCapacity]();
    diffuser = new Diffuser(8);
    sampleRate = 44100.0f;
    for (int b = 0; b < 4; ++b) {
        eqFilters1[b] = new EQfilter(0, 0, 2500, sampleRate, 5, true);
        eqDisplayFilters[b] = new EQfilter(0, 0, 2500, sampleRate, 5, true);
        eqFilters2[b] = new EQfilter(0, 0, 2500, sampleRate, 5, true);
    }
    std::memset(history1, 0, sizeof history1);
    std::memset(history2, 0, sizeof history2);
    std::memset(rayPaths, 0, sizeof rayPaths);
    for (auto& t : taps) {
        t.curHistory = t.newHistory = history1;
        t.source = &source1X;
        t.traceSerial = -1;
    }
    numOutputs = 2;
    view.viewDirty = 1;
    std::memset(&bank.header, 0, sizeof bank.header);
    if (fillBank) fillBank(bank);
    publishRoom();
    tracedRoom = &roomMailbox.take();
    buildRayTable();
    currentProgram = 0;
}

ReverbEngine::~ReverbEngine() {
    pauseAudio();
    for (int b = 0; b < 4; ++b) {
        delete eqFilters1[b];
        delete eqDisplayFilters[b];
        delete eqFilters2[b];
    }
    delete diffuser;
    delete[] dryBuffer1;
    delete[] dryBuffer2;
    delete[] silentInput;
    delete[] discardOutput;
    delete displayMailbox.load();
}

int32_t ReverbEngine::pauseAudio() {
    int32_t was = ready.exchange(0);
    while (inBlock.load()) std::this_thread::yield();
    return was;
}

void ReverbEngine::setProgramAndRate(int program, float rate) {
    // The diffuser's lines are laid out anew: no block may run them and no tracer may
    // configure them meanwhile.
    AudioPause pause(*this);
    std::lock_guard<TryLock> held(tapsLock);
    takeProgramAndRate(program, rate);
}

void ReverbEngine::takeProgramAndRate(int program, float rate) {
    if (program >= 0 && program < kNumPrograms) currentProgram = program;
    if (isUsableSampleRate(rate)) sampleRate = rate;
    seedRandom(141);
    diffuser->prepare(sampleRate);
}

void ReverbEngine::switchProgram(int index, float rate) {
    switchProgram(index, rate, [this](int i, float x) { applyParameter(i, x); });
}

void ReverbEngine::markRestarted() {
    view.viewDirty = 1;
    view.programChanged = 1;
    programLoading = 0;
}

void ReverbEngine::restart(bool rebuildInBlock) {
    markRestarted();
    if (rebuildInBlock) {
        resetSignalPath();
        ready.store(1);
        rebuildRequested.store(1);
        return;
    }
    // The whole room is traced here, on the caller's thread, while no block runs: the
    // first block after a program switch only renders. The result is the same as the
    // rebuild in the block entry: tracing reads nothing that the reset changes.
    pauseAudio();
    rebuildTaps();
    resetSignalPath();
}

void ReverbEngine::rebuildTaps() {
    std::lock_guard<TryLock> held(tapsLock);
    commitTaps();
    trace(rebuildBudget);
    commitTaps();
}

}  // namespace kelvoran
