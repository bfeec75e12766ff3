// LV2 state and presets of arbitrary content, restored through the plug-in's state
// interface as a host restores a project or applies a preset (port values, then state),
// then audio through it.
//
// Input: byte 0 chooses the plug-in (bit 0) and the form of each stored property: the
// version (bits 1-2: absent, right, another value, another type), the preferences (bit 3:
// present) and the program (bits 4-6: absent, another type, or a block of chunk kind
// 0..5: program and legacy program patched from the factory program, the payload as the
// block, an empty block). Byte 1 is the program the instance is on, byte 2 the
// preferences; then up to 8 port values (index byte below 128, 32-bit value, held to the
// port's range); the rest patches the
// program block in 7-byte records as the chunk fuzzer does, or is the block.
// A restore must succeed exactly when the program is there as a chunk of an accepted size
// and the version, if there, is this build's; afterwards the program must hold 0..256
// walls, a terminated name and values within their ranges, and an impulse through it
// must give finite, bounded output.
#include <lv2/atom/atom.h>
#include <lv2/core/lv2.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/engine.h"
#include "fuzz_checks.h"
#include "lv2/lv2_plugin.h"
#include "lv2/lv2_ports.h"

using namespace kelvoran;
using namespace kelvoran::lv2;
using fuzz::check;

extern "C" const LV2_Descriptor* lv2_descriptor(uint32_t index);

namespace {

struct Urids {
    std::map<std::string, LV2_URID> ids;
    LV2_URID_Map map{this, [](LV2_URID_Map_Handle h, const char* uri) -> LV2_URID {
                         auto& ids = static_cast<Urids*>(h)->ids;
                         auto it = ids.find(uri);
                         return it != ids.end() ? it->second : (ids[uri] = LV2_URID(ids.size() + 1));
                     }};
    LV2_Feature feature{LV2_URID__map, &map};
    const LV2_Feature* features[2] = {&feature, nullptr};
    LV2_URID id(const char* uri) { return map.map(this, uri); }
};

struct Property {
    bool present = false;
    LV2_URID type = 0;
    std::vector<uint8_t> bytes;
};

struct Stored {
    LV2_URID versionKey, preferencesKey, programKey;
    Property version, preferences, program;
};

const void* retrieve(LV2_State_Handle handle, uint32_t key, size_t* size, uint32_t* type,
                     uint32_t* flags) {
    auto* s = static_cast<Stored*>(handle);
    const Property* p = key == s->versionKey       ? &s->version
                        : key == s->preferencesKey ? &s->preferences
                        : key == s->programKey     ? &s->program
                                                   : nullptr;
    if (!p || !p->present) return nullptr;
    *size = p->bytes.size(), *type = p->type, *flags = LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE;
    static const uint8_t empty = 0;
    return p->bytes.empty() ? &empty : p->bytes.data();
}

template <typename T>
std::vector<uint8_t> bytesOf(const T& value) {
    const auto* b = reinterpret_cast<const uint8_t*>(&value);
    return std::vector<uint8_t>(b, b + sizeof value);
}

struct Instance {
    LV2_Handle handle = nullptr;
    const LV2_Descriptor* descriptor = nullptr;
    const LV2_State_Interface* state = nullptr;
    float controls[kNumControlPorts] = {};
    float in[2][256] = {}, out[5][256] = {};
    int outputs = 2;
};

struct Fixture {
    Urids urids;
    Instance instances[2];
    std::unique_ptr<BankImage> factory = std::make_unique<BankImage>();
    Fixture() {
        for (int v = 0; v < 2; ++v) {
            Instance& in = instances[v];
            in.descriptor = lv2_descriptor(uint32_t(v));
            in.outputs = v == 0 ? 2 : 5;
            in.handle = in.descriptor->instantiate(in.descriptor, 48000, "", urids.features);
            check(in.handle != nullptr);
            static_cast<Plugin*>(in.handle)->core.engine->rebuildBudget = 16;
            in.state = static_cast<const LV2_State_Interface*>(
                in.descriptor->extension_data(LV2_STATE__interface));
            for (int i = 0; i < kNumControlPorts; ++i)
                in.descriptor->connect_port(in.handle, uint32_t(i), &in.controls[i]);
            for (int k = 0; k < 2; ++k)
                in.descriptor->connect_port(in.handle, uint32_t(kFirstAudioIn + k), in.in[k]);
            for (int k = 0; k < in.outputs; ++k)
                in.descriptor->connect_port(in.handle, uint32_t(kFirstAudioOut + k), in.out[k]);
            in.descriptor->activate(in.handle);
        }
        std::memcpy(factory.get(), &static_cast<Plugin*>(instances[0].handle)->core.engine->bank,
                    sizeof(BankImage));
    }
};

void run(Instance& in) {
    for (int block = 0; block < 2; ++block) {
        in.in[0][0] = in.in[1][0] = block == 0 ? 1.0f : 0.0f;
        in.descriptor->run(in.handle, 256);
        for (int k = 0; k < in.outputs; ++k)
            for (float x : in.out[k]) check(std::isfinite(x) && std::fabs(x) < fuzz::kLoudest);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3) return 0;
    static Fixture f;
    const uint8_t form = data[0];
    Instance& in = f.instances[form & 1];
    PluginCore& core = static_cast<Plugin*>(in.handle)->core;
    const int current = data[1] % kNumPrograms;

    Stored s;
    s.versionKey = f.urids.id(kVersionKey);
    s.preferencesKey = f.urids.id(kPreferencesKey);
    s.programKey = f.urids.id(kProgramKey);
    const LV2_URID atomInt = f.urids.id(LV2_ATOM__Int), chunk = f.urids.id(LV2_ATOM__Chunk);
    const int versionForm = (form >> 1) & 3;
    s.version.present = versionForm != 0;
    s.version.type = versionForm == 3 ? chunk : atomInt;
    s.version.bytes = bytesOf(int32_t(versionForm == 2 ? kProgramVersion + data[2] + 1 : kProgramVersion));
    s.preferences.present = form & 8;
    s.preferences.type = atomInt;
    s.preferences.bytes = bytesOf(int32_t(data[2]));

    size_t at = 3;
    std::vector<std::pair<int, float>> ports;
    for (int taken = 0; taken < 8 && at + 5 <= size && data[at] < 0x80; ++taken, at += 5) {
        // Within the port's declared range, as a preset holds it: the plug-in takes host
        // values beyond a range as they come, and only stored state is held to it.
        const int port = data[at] % kNumControlPorts;
        float value;
        std::memcpy(&value, data + at + 1, 4);
        ports.emplace_back(port, std::clamp(value == value ? value : kParameters[port].lowest,
                                            kParameters[port].lowest, kParameters[port].highest));
    }
    const int programForm = (form >> 4) & 7;
    s.program.present = programForm != 0;
    s.program.type = programForm == 1 ? atomInt : chunk;
    if (programForm == 2 || programForm == 3) {
        if (programForm == 2) s.program.bytes = bytesOf(f.factory->programs[current]);
        else s.program.bytes.assign(sizeof(LegacyProgram), 0);
        const int words = int(s.program.bytes.size() / 4);
        for (; at + 7 <= size; at += 7) {
            const int word = (data[at] | data[at + 1] << 8) % words;
            std::memcpy(s.program.bytes.data() + word * 4, data + at + 2, 4);
        }
    } else if (programForm >= 4 && programForm <= 6) {
        s.program.bytes.assign(data + at, data + size);
    } else if (programForm == 1) {
        s.program.bytes = bytesOf(int32_t(0));
    }

    const size_t n = s.program.bytes.size();
    const bool versionOk = versionForm == 0 || versionForm == 1;
    const bool programOk = s.program.present && s.program.type == chunk &&
                           (n == size_t(kProgramChunkSize) || n == size_t(kLegacyProgramChunkSize));

    // What the restore reads, and the program it lays over the current one, at full speed
    // for every input.
    StoredState stored;
    const LV2_State_Status read = readState(static_cast<Plugin*>(in.handle)->uris, retrieve, &s, stored);
    check((read == LV2_STATE_SUCCESS) == (versionOk && s.program.present && s.program.type == chunk));
    if (read == LV2_STATE_SUCCESS) {
        static BankImage* bank = new BankImage;
        bank->programs[current] = f.factory->programs[current];
        check(decodeChunk(static_cast<const unsigned char*>(stored.program), int(stored.size), true,
                          current, *bank) == programOk);
        if (programOk) fuzz::checkProgram(bank->programs[current]);
    }
    if (!fuzz::sampled(data, size)) return 0;

    // One input in 16 as a host applies a preset to the factory program the input names:
    // the port values (taken by run), then the state, then audio.
    std::memcpy(&core.engine->bank, f.factory.get(), sizeof(BankImage));
    core.setProgram(current);
    for (int i = 0; i < kNumControlPorts; ++i) in.controls[i] = core.getParameter(i);
    in.descriptor->run(in.handle, 1);
    for (const auto& [port, value] : ports) in.controls[port] = value;
    in.descriptor->run(in.handle, 1);
    const KelvoranProgram before = core.engine->program();
    const LV2_State_Status status =
        in.state->restore(in.handle, retrieve, &s, LV2_STATE_IS_POD, nullptr);
    check((status == LV2_STATE_SUCCESS) == (versionOk && programOk));
    if (status != LV2_STATE_SUCCESS)
        check(std::memcmp(&before, &core.engine->program(), sizeof before) == 0);
    fuzz::checkProgram(core.engine->program());
    run(in);
    return 0;
}
