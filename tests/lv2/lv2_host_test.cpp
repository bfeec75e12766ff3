// The LV2 bundle from the build folder, loaded and run by Debian's lilv as an LV2 host
// does: its ports and presets are the parameter table's and the factory bank's, every
// factory preset renders what the VST 2 plug-in renders for the same program, and a
// saved state brings a drawn room back.
#include <gtest/gtest.h>
#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/presets/presets.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/engine.h"
#include "lv2/lv2_ports.h"
#include "presets/factory.h"
#include "tests/shell/vst_reference.h"

namespace kelvoran::lv2 {
namespace {

constexpr double kRate = 48000;
constexpr int kBlock = 512;
// Two seconds at 48 kHz, which is not a whole number of blocks (96000 / 512 = 187.5), so the
// kBlock overload of renderImpulse runs 188 blocks and returns 96256 samples per channel.
constexpr int kLength = 2 * 48000;

// The host's URID map.
struct UridMap {
    // ids gives each URI its URID, and uris keeps the URIs in the order they were issued, so URID
    // n unmaps to uris[n - 1].
    std::map<std::string, LV2_URID> ids;
    std::vector<std::string> uris;
    // A URI seen before gets its old id back. A new one is appended and gets the new size as its
    // id, so ids start at 1 and 0 is never issued: the first URI gets 1, a second gets 2, and the
    // first again gets 1.
    LV2_URID_Map map{this, [](LV2_URID_Map_Handle h, const char* uri) -> LV2_URID {
                         auto* self = static_cast<UridMap*>(h);
                         auto it = self->ids.find(uri);
                         if (it != self->ids.end()) return it->second;
                         self->uris.push_back(uri);
                         return self->ids[uri] = LV2_URID(self->uris.size());
                     }};
    // Returns null for 0 and for any id not yet issued.
    LV2_URID_Unmap unmap{this, [](LV2_URID_Unmap_Handle h, LV2_URID id) -> const char* {
                             auto* self = static_cast<UridMap*>(h);
                             return id >= 1 && id <= self->uris.size() ? self->uris[id - 1].c_str()
                                                                       : nullptr;
                         }};
    LV2_Feature mapFeature{LV2_URID__map, &map};
    LV2_Feature unmapFeature{LV2_URID__unmap, &unmap};
    // A null-terminated array, as lilv_plugin_instantiate expects. The map and unmap handles hold
    // this object's address, so the object has to stay where it is while any instance uses them.
    const LV2_Feature* features[3] = {&mapFeature, &unmapFeature, nullptr};
};

using Channels = std::vector<std::vector<float>>;

class Lv2Host : public ::testing::Test {
public:
    // Runs once before the suite. LV2_PATH lists the build's bundle folder before the system
    // folder, so lilv finds the built plug-in. It has to be set before lilv_world_load_all reads
    // it.
    static void SetUpTestSuite() {
        const std::string path = std::string(KELVORAN_LV2_PARENT) + ":/usr/lib/lv2";
        setenv("LV2_PATH", path.c_str(), 1);
        world = lilv_world_new();
        lilv_world_load_all(world);
    }
    // Runs after the last test. Every plugin and node pointer taken from the world is invalid
    // after this.
    static void TearDownTestSuite() {
        lilv_world_free(world);
        world = nullptr;
    }

    // Returns null when no loaded bundle has the URI. The plugin belongs to the world, so callers
    // do not free it.
    const LilvPlugin* plugin(const char* uri) {
        LilvNode* node = lilv_new_uri(world, uri);
        const LilvPlugin* p = lilv_plugins_get_by_uri(lilv_world_get_all_plugins(world), node);
        lilv_node_free(node);
        return p;
    }

    // A running instance with its port buffers.
    struct Instance {
        // Stays null when instantiation fails, and the destructor then does nothing.
        LilvInstance* instance = nullptr;
        // One float per control port, connected by index, so port i reads controls[i] on every
        // run.
        float controls[kNumControlPorts] = {};
        // Two inputs, and room for five outputs, of which only the first `outputs` are connected.
        std::vector<float> in[2], out[5];
        int outputs = 2;
        // Borrowed from the fixture, so that setPort and portValue can map and unmap atom type
        // URIDs.
        UridMap* urids = nullptr;
        ~Instance() {
            if (instance) {
                lilv_instance_deactivate(instance);
                lilv_instance_free(instance);
            }
        }
    };

    // Each control starts at the port's default from lilv, or 0 when the port has none. The audio
    // buffers are zeroed, kBlock long and connected. The instance is not activated here, so
    // callers can restore state first. If instantiation fails, the Instance comes back with a null
    // handle for the caller's assertion.
    std::unique_ptr<Instance> instantiate(const LilvPlugin* p, int outputs) {
        auto in = std::make_unique<Instance>();
        in->outputs = outputs;
        in->urids = &urids;
        in->instance = lilv_plugin_instantiate(p, kRate, urids.features);
        if (!in->instance) return in;
        // Control ports are taken to be indices 0 to kNumControlPorts - 1, the layout the port
        // test checks.
        for (int i = 0; i < kNumControlPorts; ++i) {
            const LilvPort* port = lilv_plugin_get_port_by_index(p, uint32_t(i));
            LilvNode* def = nullptr;
            lilv_port_get_range(p, port, &def, nullptr, nullptr);
            in->controls[i] = def ? lilv_node_as_float(def) : 0.f;
            // lilv_port_get_range hands back a new node that the caller owns.
            lilv_node_free(def);
            lilv_instance_connect_port(in->instance, uint32_t(i), &in->controls[i]);
        }
        // Buffers are sized before connecting, because connect_port keeps the data pointer. A
        // later reallocation has to reconnect, as the block-size overload does.
        for (auto& b : in->in) b.assign(kBlock, 0.f);
        for (auto& b : in->out) b.assign(kBlock, 0.f);
        for (int k = 0; k < 2; ++k)
            lilv_instance_connect_port(in->instance, uint32_t(kFirstAudioIn + k), in->in[k].data());
        // Two outputs for the stereo variant and five for the surround one.
        for (int k = 0; k < outputs; ++k)
            lilv_instance_connect_port(in->instance, uint32_t(kFirstAudioOut + k),
                                       in->out[k].data());
        return in;
    }

    // Port values from a state or preset, by symbol, in whatever number type Turtle gave.
    static void setPort(const char* symbol, void* data, const void* value, uint32_t size,
                        uint32_t type) {
        // data is the Instance given to lilv_state_restore as its user data.
        auto* in = static_cast<Instance*>(data);
        const char* typeUri = in->urids->unmap.unmap(in->urids, type);
        // A value typed Float, Double, Int or Long with the matching size becomes a float. Any
        // other type fails the test and leaves x at 0.
        float x = 0;
        if (typeUri && std::strcmp(typeUri, LV2_ATOM__Float) == 0 && size == 4)
            x = *static_cast<const float*>(value);
        else if (typeUri && std::strcmp(typeUri, LV2_ATOM__Double) == 0 && size == 8)
            x = float(*static_cast<const double*>(value));
        else if (typeUri && std::strcmp(typeUri, LV2_ATOM__Int) == 0 && size == 4)
            x = float(*static_cast<const int32_t*>(value));
        else if (typeUri && std::strcmp(typeUri, LV2_ATOM__Long) == 0 && size == 8)
            x = float(*static_cast<const int64_t*>(value));
        else
            ADD_FAILURE() << "port " << symbol << " has a value of type "
                          << (typeUri ? typeUri : "?");
        // A symbol that no port has changes no control.
        for (int i = 0; i < kNumControlPorts; ++i)
            if (portSymbol(i) == symbol) in->controls[i] = x;
    }

    // A unit impulse goes on both inputs at sample 0, then silence follows. Output is appended
    // whole block by whole block, so the length is rounded up to a multiple of kBlock.
    static Channels renderImpulse(Instance& in, int length) {
        Channels result(in.outputs);
        for (int t = 0; t < length; t += kBlock) {
            // Zeroing every block clears the impulse that was set for the first block.
            for (auto& b : in.in) std::fill(b.begin(), b.end(), 0.f);
            if (t == 0) in.in[0][0] = in.in[1][0] = 1.f;
            lilv_instance_run(in.instance, kBlock);
            for (int k = 0; k < in.outputs; ++k)
                result[k].insert(result[k].end(), in.out[k].begin(), in.out[k].end());
        }
        return result;
    }

    // Renders the VST 2 reference at the same rate as the LV2 side. The optional chunk is handed
    // on to the reference renderer unchanged.
    static Channels renderVst(int program, int outputs, int length, int block = kBlock,
                              const std::vector<unsigned char>* chunk = nullptr) {
        return reference::renderVstImpulse(program, outputs, length, block, float(kRate), chunk);
    }

    // Renders in blocks of `block` samples, the buffers connected anew for that size.
    static Channels renderImpulse(Instance& in, int length, int block) {
        // Reassigning the vectors moves their storage, so all the audio ports are connected again
        // before any run. With block 1 and length 8192 that means 8192 runs of one sample each.
        for (auto& b : in.in) b.assign(size_t(block), 0.f);
        for (auto& b : in.out) b.assign(size_t(block), 0.f);
        for (int k = 0; k < 2; ++k)
            lilv_instance_connect_port(in.instance, uint32_t(kFirstAudioIn + k), in.in[k].data());
        for (int k = 0; k < in.outputs; ++k)
            lilv_instance_connect_port(in.instance, uint32_t(kFirstAudioOut + k), in.out[k].data());
        Channels result(in.outputs);
        for (int t = 0; t < length; t += block) {
            for (auto& b : in.in) std::fill(b.begin(), b.end(), 0.f);
            if (t == 0) in.in[0][0] = in.in[1][0] = 1.f;
            lilv_instance_run(in.instance, uint32_t(block));
            for (int k = 0; k < in.outputs; ++k)
                result[k].insert(result[k].end(), in.out[k].begin(), in.out[k].end());
        }
        return result;
    }

    // Shared by every test in the suite, made in SetUpTestSuite.
    static LilvWorld* world;
    // Each test's fixture object gets a new map, so URIDs start again at 1 in every test.
    UridMap urids;
};

LilvWorld* Lv2Host::world = nullptr;

TEST_F(Lv2Host, PortsArePresentAsTheParameterTableSays) {
    auto bank = std::make_unique<BankImage>();
    fillFactoryBank(*bank);
    for (const Variant& v : kVariants) {
        SCOPED_TRACE(v.uri);
        const LilvPlugin* p = plugin(v.uri);
        ASSERT_NE(p, nullptr) << "not found in the bundle";
        // Two inputs come after the control ports and the outputs come last, so the total is
        // kFirstAudioOut plus the variant's output count.
        ASSERT_EQ(lilv_plugin_get_num_ports(p), uint32_t(kFirstAudioOut + v.outputs));
        for (int i = 0; i < kNumControlPorts; ++i) {
            const LilvPort* port = lilv_plugin_get_port_by_index(p, uint32_t(i));
            EXPECT_EQ(lilv_node_as_string(lilv_port_get_symbol(p, port)), portSymbol(i));
            LilvNode *def = nullptr, *min = nullptr, *max = nullptr;
            lilv_port_get_range(p, port, &def, &min, &max);
            ASSERT_TRUE(def && min && max) << i;
            // The default has to equal exactly program 0's slot value as loadSlot converts it.
            EXPECT_EQ(lilv_node_as_float(def), loadSlot(bank->programs[0].slot[kParameterSlot[i]]))
                << i;
            EXPECT_EQ(lilv_node_as_float(min), kParameters[i].lowest) << i;
            EXPECT_EQ(lilv_node_as_float(max), kParameters[i].highest) << i;
            // The comma operator frees all three range nodes.
            lilv_node_free(def), lilv_node_free(min), lilv_node_free(max);
        }
    }
}

// Every factory preset, applied as a host applies it (port values and state), renders the
// impulse the VST 2 plug-in renders on that program, bit for bit.
TEST_F(Lv2Host, EveryFactoryPresetRendersAsTheVst2PluginBitForBit) {
    auto bank = std::make_unique<BankImage>();
    fillFactoryBank(*bank);
    // These nodes belong to the test and are freed at its end.
    LilvNode* presetClass = lilv_new_uri(world, LV2_PRESETS__Preset);
    LilvNode* label = lilv_new_uri(world, LILV_NS_RDFS "label");
    for (const Variant& v : kVariants) {
        const LilvPlugin* p = plugin(v.uri);
        ASSERT_NE(p, nullptr);
        LilvNodes* presets = lilv_plugin_get_related(p, presetClass);
        ASSERT_EQ(lilv_nodes_size(presets), unsigned(kNumPrograms));
        // Indexing by URI finds each program's preset as kUriBase:preset:N, whatever order lilv
        // lists them in.
        std::map<std::string, const LilvNode*> byUri;
        LILV_FOREACH(nodes, i, presets) {
            const LilvNode* preset = lilv_nodes_get(presets, i);
            byUri[lilv_node_as_uri(preset)] = preset;
        }
        for (int program = 0; program < kNumPrograms; ++program) {
            SCOPED_TRACE(std::string(v.uri) + " program " + std::to_string(program));
            const std::string uri = std::string(kUriBase) + ":preset:" + std::to_string(program);
            ASSERT_TRUE(byUri.count(uri));
            // The preset's own data is loaded into the world before its label and port values are
            // read from it.
            lilv_world_load_resource(world, byUri[uri]);
            LilvNodes* labels = lilv_world_find_nodes(world, byUri[uri], label, nullptr);
            ASSERT_NE(labels, nullptr);
            EXPECT_STREQ(lilv_node_as_string(lilv_nodes_get_first(labels)),
                         bank->programs[program].name);
            lilv_nodes_free(labels);
            // Builds a state from the preset's port values and properties, mapping property URIs
            // with the fixture's map.
            LilvState* state = lilv_state_new_from_world(world, &urids.map, byUri[uri]);
            ASSERT_NE(state, nullptr);
            auto in = instantiate(p, v.outputs);
            ASSERT_NE(in->instance, nullptr);
            // Restored before activate, as a host does on load. setPort takes the port values, and
            // lilv hands any properties to the plug-in's state interface.
            lilv_state_restore(state, in->instance, setPort, in.get(), 0, nullptr);
            lilv_state_free(state);
            lilv_instance_activate(in->instance);
            const Channels lv2 = renderImpulse(*in, kLength);
            const Channels vst = renderVst(program, v.outputs, kLength);
            for (int k = 0; k < v.outputs; ++k) {
                size_t differing = 0;
                // Counts every sample that differs at all, so any rounding difference fails the
                // test.
                for (size_t t = 0; t < lv2[k].size(); ++t) differing += lv2[k][t] != vst[k][t];
                EXPECT_EQ(differing, 0u) << "output " << k;
            }
        }
        lilv_nodes_free(presets);
    }
    lilv_node_free(label);
    lilv_node_free(presetClass);
}

using reference::drawnProgram;

// Serves the restore callback: the program bytes under programKey typed atom Chunk, and the
// version under versionKey typed atom Int. The URIDs are filled in from the fixture's map before
// use.
struct StoredState {
    std::vector<unsigned char> program;
    LV2_URID chunk = 0, atomInt = 0, programKey = 0, versionKey = 0;
    int32_t version = kProgramVersion;
};

// Any key other than the two returns null. The returned pointers point into the StoredState, so it
// has to outlive the restore call.
const void* retrieveStored(LV2_State_Handle handle, uint32_t key, size_t* size, uint32_t* type,
                           uint32_t* flags) {
    auto* s = static_cast<StoredState*>(handle);
    *flags = LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE;
    if (key == s->programKey) {
        *size = s->program.size(), *type = s->chunk;
        return s->program.data();
    }
    if (key == s->versionKey) {
        *size = sizeof s->version, *type = s->atomInt;
        return &s->version;
    }
    return nullptr;
}

// Gives lilv_state_new_from_instance each control as a 4-byte atom Float taken from controls. An
// unknown symbol gives null.
const void* portValue(const char* symbol, void* data, uint32_t* size, uint32_t* type) {
    auto* in = static_cast<Lv2Host::Instance*>(data);
    *size = sizeof(float);
    *type = in->urids->map.map(in->urids, LV2_ATOM__Float);
    for (int i = 0; i < kNumControlPorts; ++i)
        if (portSymbol(i) == symbol) return &in->controls[i];
    return nullptr;
}

// A drawn room restored into one instance, saved by the host as LV2 state and restored
// into a fresh instance, sounds the same in both, and as the VST 2 plug-in with that chunk.
TEST_F(Lv2Host, SavedStateBringsADrawnRoomBack) {
    const LilvPlugin* p = plugin(kStereoUri);
    ASSERT_NE(p, nullptr);
    StoredState stored;
    stored.program = drawnProgram();
    stored.chunk = urids.map.map(&urids, LV2_ATOM__Chunk);
    stored.atomInt = urids.map.map(&urids, LV2_ATOM__Int);
    stored.programKey = urids.map.map(&urids, kProgramKey);
    stored.versionKey = urids.map.map(&urids, kVersionKey);

    // The first instance gets the drawn program straight through the plug-in's state interface,
    // without lilv.
    auto first = instantiate(p, 2);
    ASSERT_NE(first->instance, nullptr);
    const auto* state = static_cast<const LV2_State_Interface*>(
        lilv_instance_get_extension_data(first->instance, LV2_STATE__interface));
    ASSERT_NE(state, nullptr);
    ASSERT_EQ(state->restore(lilv_instance_get_handle(first->instance), retrieveStored, &stored, 0,
                             nullptr),
              LV2_STATE_SUCCESS);
    // lilv then saves that instance. The null directories mean no files are written, and portValue
    // supplies the control values.
    LilvState* saved =
        lilv_state_new_from_instance(p, first->instance, &urids.map, nullptr, nullptr, nullptr,
                                     nullptr, portValue, first.get(), 0, nullptr);
    ASSERT_NE(saved, nullptr);

    auto second = instantiate(p, 2);
    ASSERT_NE(second->instance, nullptr);
    // The second instance gets the saved state through lilv: the controls by setPort and the
    // program through the state interface.
    lilv_state_restore(saved, second->instance, setPort, second.get(), 0, nullptr);
    lilv_state_free(saved);
    // Both are activated only after their restores.
    lilv_instance_activate(first->instance);
    lilv_instance_activate(second->instance);
    const Channels a = renderImpulse(*first, kLength);
    const Channels b = renderImpulse(*second, kLength);

    KelvoranProgram drawn;
    std::memcpy(&drawn, stored.program.data(), sizeof drawn);
    auto bank = std::make_unique<BankImage>();
    fillFactoryBank(*bank);
    // The drawn room has four walls more than factory program 10, so the room under test is not a
    // factory one.
    ASSERT_EQ(drawn.numWalls, bank->programs[10].numWalls + 4);
    // Program 0 with the same chunk, in blocks of kBlock, as the reference.
    const Channels vst = renderVst(0, 2, kLength, kBlock, &stored.program);
    for (int k = 0; k < 2; ++k) {
        EXPECT_EQ(a[k], b[k]) << "output " << k;
        EXPECT_EQ(a[k], vst[k]) << "output " << k;
        // Requiring a peak above 0.01 keeps three silent outputs from passing as equal.
        EXPECT_GT(*std::max_element(a[k].begin(), a[k].end()), 0.01f);
    }
    // A version this build does not know is refused, and the room stays.
    stored.version = kProgramVersion + 1;
    EXPECT_EQ(state->restore(lilv_instance_get_handle(first->instance), retrieveStored, &stored, 0,
                             nullptr),
              LV2_STATE_ERR_BAD_TYPE);
}

// Hosts restore state on their main or a worker thread while the audio thread goes on
// calling run; ThreadSanitizer runs this in scripts/test.
TEST_F(Lv2Host, StateRestoresWhileRunRuns) {
    const LilvPlugin* p = plugin(kStereoUri);
    ASSERT_NE(p, nullptr);
    auto in = instantiate(p, 2);
    ASSERT_NE(in->instance, nullptr);
    const auto* state = static_cast<const LV2_State_Interface*>(
        lilv_instance_get_extension_data(in->instance, LV2_STATE__interface));
    ASSERT_NE(state, nullptr);
    // drawn and plain differ only in numWalls, which is zeroed in plain, so the restores alternate
    // between a room with walls and one with none.
    StoredState drawn, plain;
    for (StoredState* s : {&drawn, &plain}) {
        s->chunk = urids.map.map(&urids, LV2_ATOM__Chunk);
        s->atomInt = urids.map.map(&urids, LV2_ATOM__Int);
        s->programKey = urids.map.map(&urids, kProgramKey);
        s->versionKey = urids.map.map(&urids, kVersionKey);
    }
    drawn.program = drawnProgram();
    plain.program = drawnProgram();
    std::memset(plain.program.data() + offsetof(KelvoranProgram, numWalls), 0, sizeof(int32_t));
    lilv_instance_activate(in->instance);

    // The main thread sets stop after its last restore. The audio loop still runs at least 8
    // blocks if stop comes early.
    std::atomic<bool> stop{false};
    float loudest = 0;
    bool finite = true;
    // loudest and finite are read only after join, so only the audio thread touches them while it
    // runs.
    std::thread audio([&] {
        for (int block = 0; !stop.load() || block < 8; ++block) {
            for (auto& b : in->in) std::fill(b.begin(), b.end(), 0.f);
            // An impulse every 16 blocks keeps sound passing through while the rooms are swapped.
            if (block % 16 == 0) in->in[0][0] = in->in[1][0] = 1.f;
            lilv_instance_run(in->instance, kBlock);
            for (int k = 0; k < 2; ++k)
                for (float x : in->out[k])
                    finite = finite && std::isfinite(x), loudest = std::max(loudest, std::fabs(x));
        }
    });
    const char* rounds = std::getenv("KELVORAN_THREAD_ROUNDS");
    // KELVORAN_THREAD_ROUNDS overrides the 40 rounds and is clamped to at least 1. A value that is
    // not a number reads as 0 and so gives 1.
    const int n = rounds ? std::max(1, std::atoi(rounds)) : 40;
    // Even rounds restore drawn and odd rounds restore plain.
    for (int round = 0; round < n; ++round)
        EXPECT_EQ(state->restore(lilv_instance_get_handle(in->instance), retrieveStored,
                                 round % 2 ? &plain : &drawn, 0, nullptr),
                  LV2_STATE_SUCCESS);
    stop = true;
    audio.join();
    EXPECT_TRUE(finite);
    // A peak of 100 or more would show the output blowing up during a swap.
    EXPECT_LT(loudest, 100.f);
}

// Hosts call run with any count up to their block: with 1 and with 4096 the plug-in
// renders what the VST 2 plug-in renders in blocks of that size.
TEST_F(Lv2Host, BlockSizesOneAndLargeRenderAsTheVst2Plugin) {
    const LilvPlugin* p = plugin(kSurroundUri);
    ASSERT_NE(p, nullptr);
    // 8192 is a multiple of both block sizes, so each render is exactly 8192 samples long.
    for (int block : {1, 4096}) {
        SCOPED_TRACE(block);
        auto in = instantiate(p, 5);
        ASSERT_NE(in->instance, nullptr);
        lilv_instance_activate(in->instance);
        const Channels got = renderImpulse(*in, 8192, block);
        // The reference runs in the same block size, and the outputs are compared exactly.
        const Channels want = renderVst(0, 5, 8192, block);
        for (int k = 0; k < 5; ++k) {
            EXPECT_EQ(got[k], want[k]) << "output " << k;
            // Program 0 asks for 2 outputs; the surround plug-in uses all five.
            float loudest = 0;
            for (float x : got[k]) loudest = std::max(loudest, std::fabs(x));
            EXPECT_GT(loudest, 1e-4f) << "output " << k << " is silent";
        }
    }
}

}  // namespace
}  // namespace kelvoran::lv2
