// The VST 2.4 face of the plug-in: answers the dispatcher by handing each call to the
// core, and keeps what only VST 2 has (speaker records, pin properties, identity).
#pragma once
#include <string>

#include "core/plugin_core.h"
#include "engine/engine.h"
#include "engine/params.h"
#include "vst/audioeffectx.h"

namespace kelvoran {

class KelvoranEditor;

// The longest program name a host buffer takes (its nominal 24 bytes with terminator);
// the program itself keeps up to 27 characters.
constexpr int kHostProgramNameLength = kVstMaxProgNameLen - 1;
// Value texts fit the host's nominal 8-byte buffer.
constexpr int kHostDisplayLength = kVstMaxParamStrLen - 1;

class EffectVST : public AudioEffectX, private CoreHost {
public:
    explicit EffectVST(audioMasterCallback host);
    ~EffectVST() override;

    PluginCore core;
    // The core's engine; null only when it could not be made.
    ReverbEngine* engine = nullptr;
    // The editor behind the host's editor calls.
    KelvoranEditor* kelvoranEditor();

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
    bool loadProgramFile(const std::string& chosen) { return core.loadProgramFile(chosen); }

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
    void programChanged() override { updateDisplay(); }

    // What getSpeakerArrangement hands the host: ours until it sets its own, then copies.
    VstSpeakerArrangement* inputArrangement = nullptr;
    VstSpeakerArrangement* outputArrangement = nullptr;
};

}  // namespace kelvoran
