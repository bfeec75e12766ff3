// A minimal plug-in library built on the interface layer, loaded by the
// library test exactly as a host loads one.
#include <cstring>

#include "vst/audioeffectx.h"

namespace {

// Stereo effect with 2 programs and 1 parameter, a gain applied to both channels.
class TinyEffect : public AudioEffectX {
public:
    explicit TinyEffect(audioMasterCallback host) : AudioEffectX(host, 2, 1) {
        setUniqueID(vstFourCC('T', 'e', 's', 't'));
        setNumInputs(2);
        setNumOutputs(2);
    }
    void processReplacing(float** in, float** out, VstInt32 n) override {
        // Processes exactly two channels, matching the counts set in the constructor, so a host
        // must pass two input and two output buffers.
        for (int c = 0; c < 2; ++c)
            for (VstInt32 i = 0; i < n; ++i) out[c][i] = in[c][i] * gain;
    }
    void setParameter(VstInt32 index, float value) override {
        // Other indices are ignored, and getParameter reports 0 for them.
        if (index == 0) gain = value;
    }
    float getParameter(VstInt32 index) override { return index == 0 ? gain : 0; }
    bool getProductString(char* text) override {
        // Copies at most kVstMaxProductStrLen - 1 characters into the host's buffer.
        vst_strncpy(text, "Tiny", kVstMaxProductStrLen - 1);
        return true;
    }
    VstInt32 canDo(char* text) override {
        // "plugAsChannelInsert" answers 1 and any other query answers -1.
        return std::strcmp(text, "plugAsChannelInsert") == 0 ? 1 : -1;
    }

private:
    float gain = 1;
};

}  // namespace

extern "C" __attribute__((visibility("default"))) AEffect* VSTPluginMain(audioMasterCallback host) {
    // Returns null when there is no callback or when the host answers 0 to the version request, so
    // no effect is built for such a host.
    if (!host || !host(nullptr, audioMasterVersion, 0, 0, nullptr, 0)) return nullptr;
    return (new TinyEffect(host))->getAeffect();
}
