// The effect the host talks to: a thin layer over the engine that answers the
// dispatcher, negotiates speakers, switches programs and takes chunks.
#pragma once
#include <atomic>
#include <cstddef>
#include <memory>
#include <string>
#include <thread>

#include "engine/engine.h"
#include "engine/params.h"
#include "shell/parameter_queue.h"
#include "vst/audioeffectx.h"

namespace kelvoran {

class KelvoranEditor;

// Chunk sizes the effect writes or accepts.
constexpr VstInt32 kBankChunkSize = sizeof(BankImage);
constexpr VstInt32 kProgramChunkSize = sizeof(KelvoranProgram);
constexpr VstInt32 kLegacyProgramChunkSize = sizeof(LegacyProgram);
constexpr int kLegacyBankPrograms = 45;
constexpr VstInt32 kLegacyBankChunkSize = 4 + kLegacyBankPrograms * sizeof(LegacyProgram);
static_assert(kLegacyBankChunkSize == 430204);

// The longest program name a host buffer takes (its nominal 24 bytes with terminator);
// the program itself keeps up to 27 characters.
constexpr int kHostProgramNameLength = kVstMaxProgNameLen - 1;
constexpr int kProgramNameLength = kNameSize - 1;
// Value texts fit the host's nominal 8-byte buffer.
constexpr int kHostDisplayLength = kVstMaxParamStrLen - 1;

// Threads. Hosts call from two threads at once (audio, and dispatcher or editor), and
// parameter values may come from either. Whatever changes the program state does so
// holding the engine's stateLock: host calls wait their turn; a parameter value is left
// in a queue when another thread holds it, and whoever holds it next applies it; the
// audio thread never waits. A program switch asked for on the audio thread (the reload
// command automated, say) is made there between two blocks, without allocating.
class EffectVST : public AudioEffectX {
public:
    explicit EffectVST(audioMasterCallback host);
    ~EffectVST() override;

    // Taken from the editor once it is built; null only when the engine could not be made.
    ReverbEngine* engine = nullptr;

    // State
    void suspend() override;
    void resume() override;
    void setSampleRate(float rate) override;
    void setBlockSize(VstInt32 size) override;
    void processReplacing(float** inputs, float** outputs, VstInt32 sampleFrames) override;

    // Parameters
    void setParameter(VstInt32 index, float value) override;
    float getParameter(VstInt32 index) override;
    void getParameterName(VstInt32 index, char* text) override;
    void getParameterLabel(VstInt32 index, char* label) override;
    void getParameterDisplay(VstInt32 index, char* text) override;

    // Programs and chunks
    void setProgram(VstInt32 index) override;
    VstInt32 getProgram() override;
    void setProgramName(char* name) override;
    void getProgramName(char* name) override;
    bool getProgramNameIndexed(VstInt32 category, VstInt32 index, char* text) override;
    VstInt32 getChunk(void** data, bool isPreset) override;
    VstInt32 setChunk(void* data, VstInt32 byteSize, bool isPreset) override;

    // Program files (the editor's preset menu): the image of a file (header and record, or
    // less) laid over the current program, values held to their ranges, then the program
    // reloaded. False, with nothing changed, when the image holds no byte past the header
    // or the file cannot be read.
    bool loadProgramImage(const unsigned char* image, size_t size);
    bool loadProgramFile(const std::string& chosen);

    // Pins and speakers
    bool getInputProperties(VstInt32 index, VstPinProperties* properties) override;
    bool getOutputProperties(VstInt32 index, VstPinProperties* properties) override;
    bool setSpeakerArrangement(VstSpeakerArrangement* input,
                               VstSpeakerArrangement* output) override;
    bool getSpeakerArrangement(VstSpeakerArrangement** input,
                               VstSpeakerArrangement** output) override;

    // Identity
    VstPlugCategory getPlugCategory() override { return kPlugCategRoomFx; }
    bool getProductString(char* text) override;
    bool getVendorString(char* text) override;
    VstInt32 getVendorVersion() override { return 2910; }
    VstInt32 canDo(char* text) override;

private:
    class HostTurn;
    // Where a program switch runs: on a host thread in full, or on the audio thread
    // between two blocks (nothing allocated, nothing waited for).
    enum class Where { hostTurn, betweenBlocks };

    KelvoranEditor* kelvoranEditor();
    bool onAudioThread() const;
    // With the program state held: one value through the engine and on to the editor.
    void applyValue(VstInt32 index, float value);
    void takeQueued();
    // Applies the queue while nobody else holds the program state.
    void takeQueuedIfFree();
    // At the start and end of a host turn: what other threads left waiting.
    void catchUp();
    void loadProgram(int index, Where where);
    // The shell's own control commands (reload, category, previous, next).
    void runCommand(VstInt32 index, float value, Where where);
    void stepProgram(int step, Where where);
    void runWaitingCommand(Where where);
    void switchBetweenBlocks();

    ParameterQueue queued;
    std::atomic<uint64_t> waitingCommand{0};  // index + 1 and value bits; 0: none
    std::atomic<std::thread::id> audioThread{};
    std::atomic<bool> displayOwed{false};
    // What getChunk hands out: copies taken during a host turn, valid until the next call.
    std::unique_ptr<BankImage> bankCopy = std::make_unique<BankImage>();
    std::unique_ptr<KelvoranProgram> programCopy = std::make_unique<KelvoranProgram>();
};

// The control commands that switch programs.
constexpr bool isProgramCommand(int index) {
    return index == kReloadProgram || (index >= tagCategoryFirst && index <= tagCategoryLast) ||
           index == tagPreviousProgram || index == tagNextProgram;
}

}  // namespace kelvoran
