#include "core/plugin_core.h"

#include <cmath>
#include <cstring>
#include <mutex>
#include <new>

#include "engine/engine.h"
#include "engine/params.h"
#include "presets/exporter.h"
#include "presets/factory.h"

namespace kelvoran {

bool isProgramCommand(int index) {
    return index == kReloadProgram || (index >= tagCategoryFirst && index <= tagCategoryLast) ||
           index == tagPreviousProgram || index == tagNextProgram;
}

PluginCore::PluginCore() {
    try {
        engine = new ReverbEngine(fillFactoryBank);
    } catch (const std::bad_alloc&) {
        engine = nullptr;  // the format reports the failure to the host
        return;
    }
    exporter = new (std::nothrow) Exporter(engine);
    engine->numOutputs = 2;
    engine->numInputs = 2;
    setProgram(0);
    engine->setProgramAndRate(program(), sampleRate());
    engine->resetSignalPath();
}

PluginCore::~PluginCore() {
    delete exporter;
    delete engine;
}

// ---- threads --------------------------------------------------------------------------

PluginCore::Turn::Turn(PluginCore& c) : core(c) {
    core.engine->stateLock.lock();
    core.catchUp();
}

// On leaving: what came meanwhile is applied, and the host hears of a program change
// after letting go, so that it may call back in.
PluginCore::Turn::~Turn() {
    core.catchUp();
    if (!core.engine->stateLock.unlock()) return;  // an outer turn of this thread goes on
    core.takeQueuedIfFree();
    if (core.displayOwed.exchange(false) && core.coreHost) core.coreHost->programChanged();
}

bool PluginCore::onAudioThread() const {
    return audioThread.load(std::memory_order_relaxed) == std::this_thread::get_id();
}

void PluginCore::catchUp() {
    takeQueued();
    runWaitingCommand(Where::hostTurn);
}

void PluginCore::runWaitingCommand(Where where) {
    const uint64_t command = waitingCommand.exchange(0);
    if (!command) return;
    const uint32_t bits = uint32_t(command);
    float value;
    std::memcpy(&value, &bits, sizeof value);
    runCommand(int(command >> 32) - 1, value, where);
}

// Between two blocks on the audio thread, everything only tried: a command that finds the
// state, the taps or the block entry taken by another thread waits for a later block.
void PluginCore::switchBetweenBlocks() {
    FlagScope inBlock(engine->inBlock);  // a pause begun elsewhere now waits for this
    if (!engine->ready.load()) return;
    if (!engine->stateLock.tryTake()) return;
    std::unique_lock<TryLock> taps(engine->tapsLock, std::try_to_lock);
    if (taps.owns_lock()) {
        takeQueued();
        runWaitingCommand(Where::betweenBlocks);
    }
    engine->stateLock.release();
}

// ---- rate, block size, audio ----------------------------------------------------------

void PluginCore::suspend() {
    if (!engine) return;
    Turn turn(*this);
    engine->setProgramAndRate(program(), sampleRate());
}

void PluginCore::resume() {
    if (!engine) return;
    Turn turn(*this);
    engine->setProgramAndRate(program(), sampleRate());
    engine->resetSignalPath();
}

void PluginCore::clearSignal() {
    if (!engine || !engine->stateLock.tryTake()) return;
    {
        std::unique_lock<TryLock> taps(engine->tapsLock, std::try_to_lock);
        if (taps.owns_lock()) engine->clearSignalPath();
    }
    engine->stateLock.release();
}

void PluginCore::setSampleRate(float newRate) {
    if (!engine) return;
    Turn turn(*this);
    rate = newRate;
}

void PluginCore::setBlockSize(int size) {
    if (!engine) return;
    Turn turn(*this);
    engine->blockSize = size;
}

int PluginCore::blockSize() const { return engine ? engine->blockSize.load() : 0; }

int PluginCore::program() const { return engine ? engine->currentProgram.load() : 0; }

void PluginCore::process(float** inputs, float** outputs, int frames, int numInputs,
                         int numOutputs) {
    if (!engine || !outputs || frames <= 0) return;
    audioThread.store(std::this_thread::get_id(), std::memory_order_relaxed);
    takeQueuedIfFree();
    if (waitingCommand.load()) {
        switchBetweenBlocks();
        takeQueuedIfFree();  // what others left while this thread held the state
    }
    // The engine writes only the outputs it uses, and none while it is paused; the host
    // must still get silence on the others. An output that is also an input buffer
    // (in-place hosts) is left for the engine, which reads its input first.
    for (int k = 0; k < numOutputs; ++k) {
        float* out = outputs[k];
        bool isInput = false;
        for (int i = 0; inputs && i < numInputs; ++i) isInput |= inputs[i] == out;
        if (out && !isInput) std::memset(out, 0, sizeof(float) * size_t(frames));
    }
    engine->processBlock(inputs, outputs, frames, numInputs, numOutputs);
}

// ---- parameters -----------------------------------------------------------------------

void PluginCore::setParameter(int index, float value) {
    // A value no formula can use changes nothing; queued, it would take the place of one
    // that does.
    if (!engine || !isUsableValue(value)) return;
    if (isProgramCommand(index)) {
        if (onAudioThread()) {
            // Made between two blocks: the engine's own part and the editor's now, if free.
            uint32_t bits;
            std::memcpy(&bits, &value, sizeof bits);
            waitingCommand.store((uint64_t(uint32_t(index) + 1) << 32) | bits);
            queued.put(index, value);
            takeQueuedIfFree();
            return;
        }
        Turn turn(*this);
        engine->applyParameter(index, value);
        runCommand(index, value, Where::hostTurn);
        tellView(index, value);
        return;
    }
    engine->showValue(index, value);
    // A negative routing value stores nothing and only has the room traced again.
    const bool keepsRouting = index >= kSpeakerIn1 && index <= kSpeakerOut5 && value < 0;
    queued.put(keepsRouting ? ParameterQueue::kOther : index, value);
    takeQueuedIfFree();
}

float PluginCore::getParameter(int index) { return engine ? engine->parameterValue(index) : 0.0f; }

void PluginCore::setView(ParameterView* view) {
    parameterView.store(view);
    while (viewCalls.load() != 0) std::this_thread::yield();
}

// Counted before the pointer is read, so setView sees every call that may still use it.
void PluginCore::tellView(int index, float value) {
    viewCalls.fetch_add(1);
    if (ParameterView* view = parameterView.load()) view->setParameter(index, value);
    viewCalls.fetch_sub(1);
}

// With the program state held: one value through the engine and on to the editor.
void PluginCore::applyValue(int index, float value) {
    engine->applyParameter(index, value);
    if (index == kOutputsChoice) applyOutputsRule();
    tellView(index, value);
}

void PluginCore::takeQueued() {
    queued.take([this](int index, float value) { applyValue(index, value); });
}

void PluginCore::takeQueuedIfFree() {
    // The queue and the flag are sequentially consistent: a thread that put a value and
    // then finds the state taken can rely on the holder looking again after letting go.
    StateLock& state = engine->stateLock;
    while (!queued.empty() && state.tryTake()) {
        takeQueued();
        state.release();
    }
}

// ---- program commands -----------------------------------------------------------------

void PluginCore::runCommand(int index, float value, Where where) {
    if (!std::isfinite(value)) return;
    if (index == kReloadProgram) {
        loadProgram(program(), where);
    } else if (index >= tagCategoryFirst && index <= tagCategoryLast) {
        const Category& category = kCategories[index - tagCategoryFirst];
        const int entry = toInt(value);
        // Only an entry of the chosen category picks a program.
        if (entry < 0 || entry >= category.count) return;
        if (category.first + entry != program()) loadProgram(category.first + entry, where);
    } else if (index == tagPreviousProgram && value == 0.0f) {
        stepProgram(-1, where);
    } else if (index == tagNextProgram && value == 0.0f) {
        stepProgram(+1, where);
    }
}

void PluginCore::stepProgram(int step, Where where) {
    const int target = (program() + step + kNumPrograms) % kNumPrograms;
    if (target == program()) return;
    loadProgram(target, where);
    tellView(tagProgramName, float(target));
}

void PluginCore::loadProgram(int index, Where where) {
    if (index < 0 || index >= kNumPrograms) return;
    auto apply = [this](int i, float x) { applyValue(i, x); };
    if (where == Where::hostTurn) engine->switchProgram(index, sampleRate(), apply);
    else engine->switchProgramBetweenBlocks(index, sampleRate(), apply);
    displayOwed = true;
}

}  // namespace kelvoran
