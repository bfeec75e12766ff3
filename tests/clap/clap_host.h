// A small CLAP host for the tests: it loads the built Kelvoran.clap through its entry,
// offers the host extensions the plug-in asks for and records what it is told, and runs
// an instance through the lifecycle the interface lays down (init, activate, processing
// on a thread of its own, deactivate, destroy).
#pragma once
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "clap/clap_api.h"

namespace kelvoran::clap::test {

// Loads the plug-in once per process, on the first get; the handle is kept open for the process's
// life. handle stays null if dlopen fails, and factory stays null if clap_entry is missing or its
// init fails.
struct Library {
    void* handle = nullptr;
    const PluginEntry* entry = nullptr;
    const PluginFactory* factory = nullptr;

    static Library& get() {
        static Library library = [] {
            Library l;
            l.handle = dlopen(KELVORAN_CLAP_FILE, RTLD_NOW | RTLD_LOCAL);
            if (!l.handle) return l;
            l.entry = static_cast<const PluginEntry*>(dlsym(l.handle, "clap_entry"));
            // init is given the library's own path before the factory is asked for.
            if (l.entry && l.entry->init(KELVORAN_CLAP_FILE))
                l.factory = static_cast<const PluginFactory*>(l.entry->getFactory(kPluginFactoryId));
            return l;
        }();
        return library;
    }
};

// What the plug-in told the host.
struct Heard {
    // Counters of host callbacks, each raised by the matching extension or request callback below.
    int rescans = 0, flushRequests = 0, dirty = 0, callbacks = 0, loaded = 0, errors = 0;
    std::vector<Id> timers;
    std::vector<int> fds;
};

// offerTimers decides whether the timer and descriptor extensions are offered at all.
class TestHost {
public:
    explicit TestHost(bool offerTimers = true) : offerTimers(offerTimers) {
        // hostData points at this object; of the three request callbacks only the last does
        // anything, counting into heard.callbacks.
        host = Host{kVersion, this, "Kelvoran tests", "Brenvale", "", "1", extension,
                    [](const Host*) {},
                    [](const Host*) {},
                    [](const Host* h) { self(h)->heard.callbacks++; }};
    }
    Host host;
    Heard heard;
    bool offerTimers;

private:
    // Recovers the TestHost from hostData; every callback below goes through it.
    static TestHost* self(const Host* h) { return static_cast<TestHost*>(h->hostData); }

    // The extension tables are static and shared by all TestHost objects; each callback finds its
    // own host through self(h), so counts land on the right one. Unknown ids return null.
    static const void* extension(const Host* h, const char* id) {
        // Rescan requests and flush requests are counted; the clear call does nothing.
        static const HostParams params = {
            [](const Host* h, uint32_t) { self(h)->heard.rescans++; },
            [](const Host*, Id, uint32_t) {},
            [](const Host* h) { self(h)->heard.flushRequests++; }};
        static const HostState state = {[](const Host* h) { self(h)->heard.dirty++; }};
        static const HostTimerSupport timers = {
            [](const Host* h, uint32_t, Id* id) {
                *id = Id(100 + self(h)->heard.timers.size());
                self(h)->heard.timers.push_back(*id);
                return true;
            },
            [](const Host* h, Id id) {
                auto& t = self(h)->heard.timers;
                for (size_t i = 0; i < t.size(); ++i)
                    if (t[i] == id) return t.erase(t.begin() + long(i)), true;
                return false;
            }};
        static const HostPosixFdSupport fds = {
            [](const Host* h, int fd, uint32_t) { return self(h)->heard.fds.push_back(fd), true; },
            [](const Host*, int, uint32_t) { return true; },
            [](const Host* h, int fd) {
                auto& f = self(h)->heard.fds;
                for (size_t i = 0; i < f.size(); ++i)
                    if (f[i] == fd) return f.erase(f.begin() + long(i)), true;
                return false;
            }};
        static const HostPresetLoad presets = {
            [](const Host* h, uint32_t, const char*, const char*, int32_t, const char*) {
                self(h)->heard.errors++;
            },
            [](const Host* h, uint32_t, const char*, const char*) { self(h)->heard.loaded++; }};
        if (!std::strcmp(id, kExtParams)) return &params;
        if (!std::strcmp(id, kExtState)) return &state;
        if (!std::strcmp(id, kExtPresetLoad)) return &presets;
        // Timers and descriptors are offered only when offerTimers is set.
        if (self(h)->offerTimers && !std::strcmp(id, kExtTimerSupport)) return &timers;
        if (self(h)->offerTimers && !std::strcmp(id, kExtPosixFdSupport)) return &fds;
        return nullptr;
    }
};

// Events the host hands to process or flush, and those it takes back.
struct EventList {
    std::vector<EventParamValue> values;
    InputEvents in{this, [](const InputEvents* l) { return uint32_t(list(l)->values.size()); },
                   [](const InputEvents* l, uint32_t i) -> const EventHeader* {
                       return &list(l)->values[i].header;
                   }};
    static EventList* list(const InputEvents* l) { return static_cast<EventList*>(l->ctx); }

    // Builds a parameter value event in the core event space with flags 0; note, port, channel and
    // key are -1, the CLAP wildcard.
    void add(uint32_t time, Id param, double value) {
        EventParamValue e{};
        e.header = {sizeof e, time, kCoreEventSpace, kEventParamValue, 0};
        e.paramId = param;
        e.noteId = -1, e.portIndex = -1, e.channel = -1, e.key = -1;
        e.value = value;
        values.push_back(e);
    }
};

struct OutputList {
    // Only parameter values and gesture begin and end events are recorded; any other event is
    // accepted and dropped.
    std::vector<std::string> heard;  // "begin 2", "value 2 0.5", "end 2"
    OutputEvents out{this, [](const OutputEvents* l, const EventHeader* e) {
                         auto* self = static_cast<OutputList*>(l->ctx);
                         if (e->type == kEventParamValue) {
                             auto* v = reinterpret_cast<const EventParamValue*>(e);
                             // std::to_string prints six decimals, e.g. 0.5 becomes "0.500000".
                             self->heard.push_back("value " + std::to_string(v->paramId) + " " +
                                                   std::to_string(v->value));
                         } else if (e->type == kEventParamGestureBegin ||
                                    e->type == kEventParamGestureEnd) {
                             auto* g = reinterpret_cast<const EventParamGesture*>(e);
                             self->heard.push_back(
                                 std::string(e->type == kEventParamGestureBegin ? "begin " : "end ") +
                                 std::to_string(g->paramId));
                         }
                         return true;
                     }};
};

using Channels = std::vector<std::vector<float>>;

// One plug-in instance and its extensions.
class Instance {
public:
    // plugin stays null, and every extension with it, when the factory is missing or creation or
    // init fails; a plug-in whose init failed is destroyed first.
    Instance(TestHost& host, const char* id) {
        const Library& l = Library::get();
        if (!l.factory) return;
        plugin = l.factory->createPlugin(l.factory, &host.host, id);
        if (plugin && !plugin->init(plugin)) {
            plugin->destroy(plugin);
            plugin = nullptr;
        }
        if (!plugin) return;
        params = ext<PluginParams>(kExtParams);
        state = ext<PluginState>(kExtState);
        ports = ext<PluginAudioPorts>(kExtAudioPorts);
        presets = ext<PluginPresetLoad>(kExtPresetLoad);
        gui = ext<PluginGui>(kExtGui);
    }
    // Deactivates only what activate switched on, then destroys.
    ~Instance() {
        if (!plugin) return;
        if (active) plugin->deactivate(plugin);
        plugin->destroy(plugin);
    }
    Instance(const Instance&) = delete;
    Instance& operator=(const Instance&) = delete;

    template <typename T>
    const T* ext(const char* id) {
        // Needs a plugin; called on a null one it dereferences null.
        return static_cast<const T*>(plugin->getExtension(plugin, id));
    }

    // Channel count of output port 0, or 0 when the plug-in has no audio ports extension or the
    // query fails.
    int outputs() {
        AudioPortInfo info{};
        return ports && ports->get(plugin, 0, false, &info) ? int(info.channelCount) : 0;
    }

    bool activate(double rate, int block) {
        this->block = block;
        // Minimum frame count 1, maximum the block size, which renderHere then uses.
        active = plugin->activate(plugin, rate, 1, uint32_t(block));
        return active;
    }

    // Blocks of `block` frames with an impulse at the start, on a thread of its own, as
    // the host's audio thread runs it.
    Channels renderImpulse(int length, EventList* events = nullptr) {
        // A failed ASSERT inside the thread returns only from the lambda, so result keeps its
        // empty channels.
        Channels result(static_cast<size_t>(outputs()));
        std::thread audio([&] {
            ASSERT_TRUE(plugin->startProcessing(plugin));
            result = renderHere(length, events);
            plugin->stopProcessing(plugin);
        });
        audio.join();
        return result;
    }

    // The same, on the calling thread, between start and stop processing of the caller's.
    Channels renderHere(int length, EventList* events = nullptr) {
        // Ceiling division: length 1000 with block 512 gives two full blocks, 1024 frames.
        std::vector<int> blocks(size_t((length + block - 1) / block), block);
        return renderBlocks(blocks, events);
    }

    // Blocks of the given sizes, the events in the first block and, when asked, an
    // impulse at its first frame.
    Channels renderBlocks(const std::vector<int>& blocks, EventList* events = nullptr,
                          bool impulse = true) {
        const int n = outputs();
        // Buffers are sized for the largest block; blocks must not be empty.
        const size_t most = size_t(*std::max_element(blocks.begin(), blocks.end()));
        std::vector<float> ins[2], outs[5];
        for (auto& b : ins) b.assign(most, 0.f);
        for (auto& b : outs) b.assign(most, 0.f);
        float* inp[2] = {ins[0].data(), ins[1].data()};
        float* outp[5];
        for (int k = 0; k < 5; ++k) outp[k] = outs[k].data();
        // 32-bit data only, with zero latency and no constant-channel mask.
        AudioBuffer in{inp, nullptr, 2, 0, 0}, out{outp, nullptr, uint32_t(n), 0, 0};
        EventList none;
        OutputList taken;
        Channels result(static_cast<size_t>(n));
        int64_t t = 0;
        for (size_t b = 0; b < blocks.size(); ++b) {
            // Inputs are cleared each block, so the impulse appears only at frame 0 of the first.
            for (auto& x : ins) std::fill(x.begin(), x.end(), 0.f);
            if (b == 0 && impulse) ins[0][0] = ins[1][0] = 1.f;
            // Steady time t counts frames so far; no transport is given, and events go only into
            // the first block.
            Process p{t, uint32_t(blocks[b]), nullptr, &in, &out, 1, 1,
                      b == 0 && events ? &events->in : &none.in, &taken.out};
            EXPECT_EQ(plugin->process(plugin, &p), kProcessContinue);
            // Each output gets the first blocks[b] frames of its buffer appended.
            for (int k = 0; k < n; ++k)
                result[size_t(k)].insert(result[size_t(k)].end(), outs[k].begin(),
                                         outs[k].begin() + blocks[b]);
            t += blocks[b];
        }
        return result;
    }

    std::vector<unsigned char> saveState() {
        std::vector<unsigned char> bytes;
        OutputStream out{&bytes, [](const OutputStream* s, const void* data, uint64_t size) {
                             auto* b = static_cast<std::vector<unsigned char>*>(s->ctx);
                             auto* p = static_cast<const unsigned char*>(data);
                             // A host that takes at most 1000 bytes a call.
                             const uint64_t n = std::min<uint64_t>(size, 1000);
                             b->insert(b->end(), p, p + n);
                             // Returning fewer bytes than offered exercises the plug-in's partial
                             // writes: 2500 bytes need at least three calls of 1000, 1000 and 500.
                             return int64_t(n);
                         }};
        EXPECT_TRUE(state->save(plugin, &out));
        return bytes;
    }

    bool loadState(const std::vector<unsigned char>& bytes) {
        struct Reader {
            const std::vector<unsigned char>* bytes;
            size_t at = 0;
        } reader{&bytes};
        InputStream in{&reader, [](const InputStream* s, void* data, uint64_t size) {
                           auto* r = static_cast<Reader*>(s->ctx);
                           // At most 777 bytes a call, and 0 once all bytes have been read.
                           const uint64_t n =
                               std::min<uint64_t>({size, 777, r->bytes->size() - r->at});
                           std::memcpy(data, r->bytes->data() + r->at, n);
                           r->at += n;
                           return int64_t(n);
                       }};
        return state->load(plugin, &in);
    }

    // Each stays null until the constructor finds it.
    const Plugin* plugin = nullptr;
    const PluginParams* params = nullptr;
    const PluginState* state = nullptr;
    const PluginAudioPorts* ports = nullptr;
    const PluginPresetLoad* presets = nullptr;
    const PluginGui* gui = nullptr;
    bool active = false;
    // renderHere uses 512 until activate sets the block size.
    int block = 512;
};

}  // namespace kelvoran::clap::test
