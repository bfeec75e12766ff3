// CLAP state of arbitrary bytes, loaded through the plug-in's state extension as a host
// loads a project, then audio through it and the state saved and loaded again.
//
// Input: byte 0 chooses the form, byte 1 the program the instance is on.
//   form % 2 = 0: a state the plug-in itself would write around a program chunk built
//     from that factory program with payload patches of 7 bytes (16-bit word index, then
//     a 32-bit value, two bytes spare), the header then spoilt where form bits ask
//     (bit 1 the magic, bit 2 the version, bit 3 the size, bit 4 the stream cut short);
//   form % 2 = 1: the payload itself as the whole stream.
// Every input goes through what the state extension reads (the header, then the program
// laid over the current one, values held to their ranges, walls checked): it must be
// accepted exactly when the header is whole and right and the stream holds the program it
// announces, and the program must hold 0..256 walls, a terminated name and values within
// their ranges. One input in 16 also goes through the whole load (a short trace): a
// refused load changes nothing, an impulse gives finite, bounded output, and what the
// plug-in then saves loads back to itself.
#include <cstdint>
#include <cstring>
#include <vector>

#include "clap/clap_plugin.h"
#include "engine/engine.h"
#include "fuzz_checks.h"

using namespace kelvoran;
using namespace kelvoran::clap;
using fuzz::check;

extern "C" const PluginEntry clap_entry;

namespace {

constexpr uint32_t kHeaderSize = 16;

struct Stream {
    const std::vector<uint8_t>* bytes;
    size_t at = 0;
    static int64_t read(const InputStream* s, void* data, uint64_t size) {
        auto* self = static_cast<Stream*>(s->ctx);
        // Hosts hand state over in pieces of their own choosing.
        const uint64_t left = self->bytes->size() - self->at;
        const uint64_t n = size < left ? (size < 1000 ? size : 1000) : left;
        if (n == 0) return 0;
        std::memcpy(data, self->bytes->data() + self->at, n);
        self->at += n;
        return int64_t(n);
    }
};

bool load(const Plugin* plugin, const PluginState* state, const std::vector<uint8_t>& bytes) {
    Stream s{&bytes};
    InputStream in{&s, Stream::read};
    return state->load(plugin, &in);
}

std::vector<uint8_t> save(const Plugin* plugin, const PluginState* state) {
    std::vector<uint8_t> bytes;
    OutputStream out{&bytes, [](const OutputStream* s, const void* data, uint64_t size) {
                         auto* b = static_cast<std::vector<uint8_t>*>(s->ctx);
                         const auto* p = static_cast<const uint8_t*>(data);
                         b->insert(b->end(), p, p + size);
                         return int64_t(size);
                     }};
    check(state->save(plugin, &out));
    return bytes;
}

// What the state extension must accept: a whole header of this build and the program
// it announces.
bool wellFormed(const std::vector<uint8_t>& bytes, const std::vector<uint8_t>& own) {
    if (bytes.size() < kHeaderSize || std::memcmp(bytes.data(), own.data(), 8) != 0) return false;
    uint32_t size;
    std::memcpy(&size, bytes.data() + 12, 4);
    return (size == uint32_t(kProgramChunkSize) || size == uint32_t(kLegacyProgramChunkSize)) &&
           bytes.size() >= kHeaderSize + size;
}

struct Fixture {
    Host host{kVersion, nullptr, "fuzz", "", "", "1",
              [](const Host*, const char*) -> const void* { return nullptr; },
              [](const Host*) {}, [](const Host*) {}, [](const Host*) {}};
    const Plugin* plugin = nullptr;
    const PluginState* state = nullptr;
    std::vector<uint8_t> factoryState[kNumPrograms];
    Fixture() {
        check(clap_entry.init(""));
        const auto* factory =
            static_cast<const PluginFactory*>(clap_entry.getFactory(kPluginFactoryId));
        plugin = factory->createPlugin(factory, &host, "com.brenvale.kelvoran");
        check(plugin && plugin->init(plugin));
        // A short trace after each load: the room's checks and the audio, not the full rebuild.
        instanceOf(plugin)->core.engine->rebuildBudget = 16;
        check(plugin->activate(plugin, 48000, 1, 1024));
        state = static_cast<const PluginState*>(plugin->getExtension(plugin, kExtState));
        const auto* presets =
            static_cast<const PluginPresetLoad*>(plugin->getExtension(plugin, kExtPresetLoad));
        for (int k = 0; k < kNumPrograms; ++k) {
            check(presets->fromLocation(plugin, kLocationPlugin, nullptr, std::to_string(k).c_str()));
            factoryState[k] = save(plugin, state);
        }
    }
};

void play(const Plugin* plugin) {
    static float in[2][256], out[2][256];
    float* ins[2] = {in[0], in[1]};
    float* outs[2] = {out[0], out[1]};
    AudioBuffer inBuffer{ins, nullptr, 2, 0, 0}, outBuffer{outs, nullptr, 2, 0, 0};
    InputEvents none{nullptr, [](const InputEvents*) { return 0u; },
                     [](const InputEvents*, uint32_t) -> const EventHeader* { return nullptr; }};
    for (int block = 0; block < 2; ++block) {
        in[0][0] = in[1][0] = block == 0 ? 1.0f : 0.0f;
        Process p{block * 256, 256, nullptr, &inBuffer, &outBuffer, 1, 1, &none, nullptr};
        check(plugin->process(plugin, &p) == kProcessContinue);
        for (auto& channel : out)
            for (float x : channel) check(std::isfinite(x) && std::fabs(x) < fuzz::kLoudest);
    }
}

// The whole load through the plug-in: the answer, a refused load changing nothing, the
// program's checks, audio, and what it saves loading back to itself.
void loadAndPlay(Fixture& f, const std::vector<uint8_t>& bytes, bool expected, int current) {
    const std::vector<uint8_t>& own = f.factoryState[current];
    check(load(f.plugin, f.state, own));  // from the factory program the input names
    const bool loaded = load(f.plugin, f.state, bytes);
    check(loaded == expected);
    const std::vector<uint8_t> now = save(f.plugin, f.state);
    if (!loaded) check(now == own);
    fuzz::checkProgram(instanceOf(f.plugin)->core.engine->program());
    play(f.plugin);
    if (loaded) {
        check(load(f.plugin, f.state, now));
        check(save(f.plugin, f.state) == now);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    static Fixture f;
    const uint8_t form = data[0];
    const int current = data[1] % kNumPrograms;
    const std::vector<uint8_t>& own = f.factoryState[current];

    std::vector<uint8_t> bytes;
    if (form % 2 == 0) {
        bytes = own;
        for (size_t i = 2; i + 7 <= size; i += 7) {
            const int word = (data[i] | data[i + 1] << 8) % (kProgramChunkSize / 4);
            std::memcpy(bytes.data() + kHeaderSize + word * 4, data + i + 2, 4);
        }
        if (form & 2) bytes[0] ^= 0x20;
        if (form & 4) bytes[4] += 1;
        if (form & 8) bytes[12] ^= data[1] | 1;
        if (form & 16) bytes.resize(bytes.size() - 1 - data[1] % 64);
    } else {
        bytes.assign(data + 2, data + size);
    }

    // What the state extension reads, and the program it lays over the current one, at
    // full speed for every input.
    Stream s{&bytes};
    InputStream in{&s, Stream::read};
    StateImage image;
    const bool read = readState(&in, image);
    const bool expected = wellFormed(bytes, own);
    check(read == expected);
    if (read) {
        static BankImage* bank = new BankImage;
        bank->programs[current] = factoryBank().programs[current];
        check(decodeChunk(image.program.data(), int(image.program.size()), true, current, *bank));
        fuzz::checkProgram(bank->programs[current]);
    }
    if (fuzz::sampled(data, size)) loadAndPlay(f, bytes, expected, current);
    return 0;
}
