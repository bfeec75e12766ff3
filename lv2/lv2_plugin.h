// One instance of the LV2 plug-in. The UI binary reaches it through instance-access,
// so both binaries read this one definition.
#pragma once
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>

#include <cstddef>
#include <cstdint>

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

// The plug-in's properties in a host's state: the version, when there, checked; the
// preferences taken when they are an int; the program's bytes (the host's, valid until
// the restore returns) when it is a chunk. What the restore does before the core's load.
struct StoredState {
    bool hasPreferences = false;
    int32_t preferences = 0;
    const void* program = nullptr;
    size_t size = 0;
};
LV2_State_Status readState(const Uris& uris, LV2_State_Retrieve_Function retrieve,
                           LV2_State_Handle state, StoredState& stored);

}  // namespace kelvoran::lv2
