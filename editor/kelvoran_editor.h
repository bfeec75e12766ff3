// The editor object: it lives as long as the effect, builds the engine the effect
// plays through, and will carry the window while one is open.
#pragma once
#include <cstdint>

#include "vst/aeffeditor.h"

namespace kelvoran {

struct ReverbEngine;

enum EditorPage : int32_t { pageNormal, pageHelp, pageOptions };

class KelvoranEditor : public AEffEditor {
public:
    // Builds the engine (left null when it cannot be allocated); the effect takes it
    // from `engine` after constructing the editor.
    explicit KelvoranEditor(AudioEffect* effect);
    ~KelvoranEditor() override;  // the engine belongs to the effect

    bool getRect(ERect** rect) override;
    bool open(void* parent) override;  // no window yet: answers false
    void close() override;
    bool setKnobMode(VstInt32 mode) override;

    // Editor side of a parameter change; only an open window has anything to update.
    void setParameter(VstInt32 index, float value);

    ReverbEngine* engine = nullptr;
    EditorPage page = pageNormal;
    uint32_t lastIdleTime = 0;
    VstInt32 knobMode = 0;

private:
    ERect rect = {0, 0, 560, 704};
};

}  // namespace kelvoran
