// The plug-in, whatever format a host loads it in: it owns the engine and the exporter
// and keeps, once, the rules of the program state between the host's threads, the
// parameter path, the program commands, chunk and program-file state, and the channel
// layout that decides which outputs are rendered. A format folder only translates its
// host's calls into these.
//
// Threads. Hosts call from two threads at once (audio, and a main or editor thread), and
// parameter values may come from either. Whatever changes the program state does so
// holding the engine's stateLock (a Turn): host calls wait their turn; a parameter value
// is left in a queue when another thread holds it, and whoever holds it next applies it;
// the audio thread never waits. A program switch asked for on the audio thread (the
// reload command automated, say) is made there between two blocks, without allocating.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>

#include "core/channel_layout.h"
#include "core/parameter_queue.h"
#include "engine/program.h"

namespace kelvoran {

struct ReverbEngine;
class Exporter;

// Chunk sizes the plug-in writes or accepts.
constexpr int kBankChunkSize = sizeof(BankImage);
constexpr int kProgramChunkSize = sizeof(KelvoranProgram);
constexpr int kLegacyProgramChunkSize = sizeof(LegacyProgram);
constexpr int kLegacyBankPrograms = 45;
constexpr int kLegacyBankChunkSize = 4 + kLegacyBankPrograms * sizeof(LegacyProgram);
static_assert(kLegacyBankChunkSize == 430204);
// The layout version formats store beside the program bytes in their own state.
constexpr int32_t kProgramStateVersion = 1;

// The editor's side of a change that reached the engine: its controls follow.
class ParameterView {
public:
    virtual ~ParameterView() = default;
    virtual void setParameter(int index, float value) = 0;
};

// What the core tells the format it runs in.
class CoreHost {
public:
    virtual ~CoreHost() = default;
    // The program changed as a whole (switch, chunk): the host reads names and values again.
    virtual void programChanged() {}
};

class PluginCore {
public:
    // Builds the engine with the factory bank and the exporter; engine stays null when
    // memory is short, and every call then does nothing.
    PluginCore();
    ~PluginCore();
    PluginCore(const PluginCore&) = delete;
    PluginCore& operator=(const PluginCore&) = delete;

    ReverbEngine* engine = nullptr;
    Exporter* exporter = nullptr;

    void setHost(CoreHost* host) { coreHost = host; }
    // The editor, while one exists; null otherwise. Setting another waits until no thread
    // is still telling the old one (an LV2 host may close the UI while audio runs).
    void setView(ParameterView* view);

    // A host thread's turn at the program state (see the top of this file). Turns nest on
    // one thread.
    class Turn {
    public:
        explicit Turn(PluginCore& core);
        ~Turn();
        Turn(const Turn&) = delete;
        Turn& operator=(const Turn&) = delete;

    private:
        PluginCore& core;
    };

    // ---- rate, block size, audio
    void suspend();
    void resume();
    // Clears the signal path (delays, filters) on the audio thread when the program
    // state is free; otherwise nothing, since the audio thread never waits.
    void clearSignal();
    // Reaches the engine at the next resume, program change or chunk load.
    void setSampleRate(float rate);
    void setBlockSize(int size);
    // The host's rate; the engine takes it at the next resume.
    float sampleRate() const { return rate.load(); }
    int blockSize() const;
    // The host's block: outputs the engine does not write are silenced.
    void process(float** inputs, float** outputs, int frames, int numInputs, int numOutputs);

    // ---- parameters: host indices 0..47 and the editor's commands above them
    void setParameter(int index, float value);
    float getParameter(int index);

    // ---- programs
    void setProgram(int index);
    int program() const;
    void setProgramName(const char* name);
    std::string programName();
    std::string programName(int index);  // empty outside 0..89
    // The bank (849,244 bytes) or the current program (9,436 bytes): a copy taken in a
    // turn, valid until the next call. 0 when there is no engine.
    int getChunk(void** data, bool isPreset);
    // Either size of either kind; false, with nothing changed, for any other.
    bool setChunk(const void* data, int size, bool isPreset);
    // Program files: the image of a file (header and record, or less) laid over the
    // current program, values held to their ranges, then the program reloaded. False,
    // with nothing changed, when the image holds no byte past the header or the file
    // cannot be read.
    bool loadProgramImage(const unsigned char* image, size_t size);
    bool loadProgramFile(const std::string& path);
    bool saveProgramFile(const std::string& path);
    // The current program back to its factory walls and values, then reloaded.
    void resetProgram();
    // Bits of the bank header the options page sets (prefCircularKnobs, prefKeepDry).
    void setPreferences(uint8_t flags);

    // ---- channels
    // The host's speakers (numChannels may exceed the roles and names a layout keeps).
    // The routing pins then take the speakers of their default roles.
    void setLayout(const ChannelLayout& input, const ChannelLayout& output);
    // What the pin menus show: the host's speakers, or ours (2, 4 or 5 by the outputs
    // choice) where it announced none. Copies, taken in a turn.
    ChannelLayout inputLayout();
    ChannelLayout outputLayout();
    // Counts every change of what inputLayout and outputLayout answer.
    uint32_t layoutSerial() const { return layoutChanges.load(); }
    // How many outputs the engine renders now.
    int renderedOutputs() const;
    // For a format whose plug-in has a fixed speaker set (the LV2 surround plug-in): every
    // output of the host's layout is rendered, whatever the program's outputs choice.
    void setOutputsFollowLayout(bool follow);

private:
    enum class Where { hostTurn, betweenBlocks };

    bool onAudioThread() const;
    void applyValue(int index, float value);
    void takeQueued();
    void takeQueuedIfFree();
    void catchUp();
    void loadProgram(int index, Where where);
    void runCommand(int index, float value, Where where);
    void stepProgram(int step, Where where);
    void runWaitingCommand(Where where);
    void switchBetweenBlocks();
    void tellView(int index, float value);
    // The outputs rule: the choice and the host's layout give the rendered outputs.
    void applyOutputsRule();
    void chooseDefaultPins();

    CoreHost* coreHost = nullptr;
    std::atomic<ParameterView*> parameterView{nullptr};
    std::atomic<int> viewCalls{0};  // threads inside tellView
    ParameterQueue queued;
    std::atomic<uint64_t> waitingCommand{0};  // index + 1 and value bits; 0: none
    std::atomic<std::thread::id> audioThread{};
    std::atomic<bool> displayOwed{false};
    std::atomic<float> rate{44100.0f};
    ChannelLayout hostInput, hostOutput;  // in a turn; 0 channels: none announced
    bool outputsFollowLayout = false;
    std::atomic<uint32_t> layoutChanges{1};
    std::unique_ptr<BankImage> bankCopy = std::make_unique<BankImage>();
    std::unique_ptr<KelvoranProgram> programCopy = std::make_unique<KelvoranProgram>();
};

// The control commands that switch programs.
bool isProgramCommand(int index);

// What a host's chunk holds, laid over `bank` as setChunk lays it: the size and kind say
// the layout (bank or program, present or legacy); values are held to their parameters'
// ranges and walls made traceable. False, with `bank` untouched, for any other size. It
// touches no engine, so it can be checked on its own at full speed.
bool decodeChunk(const unsigned char* bytes, int size, bool isPreset, int currentProgram,
                 BankImage& bank);

}  // namespace kelvoran
