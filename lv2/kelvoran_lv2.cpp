// The LV2 plug-in binary: two plug-ins (stereo and surround) over the one core. It only
// translates: control ports to parameter values, audio ports to the core's block, and
// the state extension to the core's program chunk.
#include <lv2/atom/atom.h>
#include <lv2/core/lv2.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>

#include <cstring>
#include <new>

#include "core/plugin_core.h"
#include "engine/engine.h"
#include "lv2/lv2_plugin.h"
#include "lv2/lv2_ports.h"

namespace kelvoran::lv2 {
namespace {

LV2_Handle instantiate(const LV2_Descriptor* descriptor, double rate, const char*,
                       const LV2_Feature* const* features) {
    const LV2_URID_Map* map = nullptr;
    for (int i = 0; features && features[i]; ++i)
        if (std::strcmp(features[i]->URI, LV2_URID__map) == 0)
            map = static_cast<const LV2_URID_Map*>(features[i]->data);
    if (!map) return nullptr;  // required in the description
    auto* p = new (std::nothrow) Plugin();
    if (!p || !p->core.engine) {
        delete p;
        return nullptr;
    }
    p->numOutputs = std::strcmp(descriptor->URI, kSurroundUri) == 0 ? 5 : 2;
    p->uris.program = map->map(map->handle, kProgramKey);
    p->uris.version = map->map(map->handle, kVersionKey);
    p->uris.preferences = map->map(map->handle, kPreferencesKey);
    p->uris.chunk = map->map(map->handle, LV2_ATOM__Chunk);
    p->uris.atomInt = map->map(map->handle, LV2_ATOM__Int);
    // The surround plug-in's five outputs all carry the reverb, whatever a program's
    // outputs choice says; the stereo one's two do anyway.
    p->core.setOutputsFollowLayout(true);
    p->core.setLayout(ownInputLayout(), ownOutputLayout(p->numOutputs == 5 ? 2 : 0));
    // The rate is known from the start: the first program is loaded for it.
    p->core.setSampleRate(float(rate));
    p->core.setProgram(p->core.program());
    p->core.resume();
    for (int i = 0; i < kNumControlPorts; ++i) p->lastPort[i] = p->core.getParameter(i);
    return p;
}

void connectPort(LV2_Handle handle, uint32_t port, void* data) {
    auto* p = static_cast<Plugin*>(handle);
    const int k = int(port);
    if (k < kNumControlPorts) p->controls[k] = static_cast<const float*>(data);
    else if (k < kFirstAudioOut) p->audioIn[k - kFirstAudioIn] = static_cast<float*>(data);
    else if (k < kFirstAudioOut + p->numOutputs)
        p->audioOut[k - kFirstAudioOut] = static_cast<float*>(data);
}

void activate(LV2_Handle handle) { static_cast<Plugin*>(handle)->core.resume(); }

// A port value reaches the core when the host changed it, and only when it differs from
// what the core holds: a preset's ports after its state repeat the program's values, and
// applying them again would start the room over.
void run(LV2_Handle handle, uint32_t frames) {
    auto* p = static_cast<Plugin*>(handle);
    for (int i = 0; i < kNumControlPorts; ++i) {
        if (!p->controls[i]) continue;
        const float v = *p->controls[i];
        if (v == p->lastPort[i]) continue;
        p->lastPort[i] = v;
        // A negative routing value keeps the routing: the presets' "keep" changes nothing.
        const bool keepsRouting = i >= kSpeakerIn1 && i <= kSpeakerOut5 && v < 0;
        if (!keepsRouting && v != p->core.getParameter(i)) p->core.setParameter(i, v);
    }
    float* outs[5];
    for (int k = 0; k < 5; ++k) outs[k] = p->audioOut[k];
    p->core.process(p->audioIn, outs, int(frames), kNumAudioIns, p->numOutputs);
}

void deactivate(LV2_Handle) {}

void cleanup(LV2_Handle handle) { delete static_cast<Plugin*>(handle); }

LV2_State_Status save(LV2_Handle handle, LV2_State_Store_Function store, LV2_State_Handle state,
                      uint32_t, const LV2_Feature* const*) {
    auto* p = static_cast<Plugin*>(handle);
    void* data = nullptr;
    const int size = p->core.getChunk(&data, true);
    if (size <= 0) return LV2_STATE_ERR_UNKNOWN;
    const int32_t version = kProgramVersion;
    const int32_t preferences = p->core.engine->bankHeader.preferenceFlags;
    const uint32_t flags = LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE;
    store(state, p->uris.version, &version, sizeof version, p->uris.atomInt, flags);
    store(state, p->uris.preferences, &preferences, sizeof preferences, p->uris.atomInt, flags);
    return store(state, p->uris.program, data, size_t(size), p->uris.chunk, flags);
}

// As a program chunk load: in the core's turn, values held to their ranges.
LV2_State_Status restore(LV2_Handle handle, LV2_State_Retrieve_Function retrieve,
                         LV2_State_Handle state, uint32_t, const LV2_Feature* const*) {
    auto* p = static_cast<Plugin*>(handle);
    StoredState stored;
    const LV2_State_Status status = readState(p->uris, retrieve, state, stored);
    if (status != LV2_STATE_SUCCESS) return status;
    if (stored.hasPreferences) p->core.setPreferences(uint8_t(stored.preferences));
    return p->core.setChunk(stored.program, int(stored.size), true) ? LV2_STATE_SUCCESS
                                                                    : LV2_STATE_ERR_BAD_TYPE;
}

const void* extensionData(const char* uri) {
    static const LV2_State_Interface state = {save, restore};
    if (std::strcmp(uri, LV2_STATE__interface) == 0) return &state;
    return nullptr;
}

const LV2_Descriptor kDescriptors[] = {
    {kStereoUri, instantiate, connectPort, activate, run, deactivate, cleanup, extensionData},
    {kSurroundUri, instantiate, connectPort, activate, run, deactivate, cleanup, extensionData},
};

}  // namespace

LV2_State_Status readState(const Uris& uris, LV2_State_Retrieve_Function retrieve,
                           LV2_State_Handle state, StoredState& stored) {
    size_t size = 0;
    uint32_t type = 0, flags = 0;
    const void* version = retrieve(state, uris.version, &size, &type, &flags);
    if (version && (size != sizeof(int32_t) || type != uris.atomInt ||
                    *static_cast<const int32_t*>(version) != kProgramVersion))
        return LV2_STATE_ERR_BAD_TYPE;
    const void* preferences = retrieve(state, uris.preferences, &size, &type, &flags);
    if (preferences && size == sizeof(int32_t) && type == uris.atomInt) {
        stored.hasPreferences = true;
        std::memcpy(&stored.preferences, preferences, sizeof stored.preferences);
    }
    const void* program = retrieve(state, uris.program, &size, &type, &flags);
    if (!program) return LV2_STATE_ERR_NO_PROPERTY;
    if (type != uris.chunk) return LV2_STATE_ERR_BAD_TYPE;
    stored.program = program;
    stored.size = size;
    return LV2_STATE_SUCCESS;
}

}  // namespace kelvoran::lv2

extern "C" __attribute__((visibility("default"))) const LV2_Descriptor* lv2_descriptor(
    uint32_t index) {
    using kelvoran::lv2::kDescriptors;
    return index < sizeof kDescriptors / sizeof kDescriptors[0] ? &kDescriptors[index] : nullptr;
}
