// One instance of the LV2 plug-in. The UI binary reaches it through instance-access,
// so both binaries read this one definition.
#pragma once
#include <lv2/urid/urid.h>

#include "core/plugin_core.h"
#include "lv2/lv2_ports.h"

namespace kelvoran::lv2 {

struct Uris {
    LV2_URID program = 0, version = 0, preferences = 0, chunk = 0, atomInt = 0;
};

struct Plugin {
    // The core of this instance; the UI shows it and sends it the editor's commands.
    PluginCore core;
    int numOutputs = 2;
    Uris uris;
    const float* controls[kNumControlPorts] = {};
    float lastPort[kNumControlPorts] = {};  // what run saw last on each control port
    float* audioIn[kNumAudioIns] = {};
    float* audioOut[5] = {};
};

}  // namespace kelvoran::lv2
