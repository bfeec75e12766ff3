// Kelvoran.clap from the build folder, loaded through its entry and run as a CLAP host
// runs it: its parameters are the parameter table's, texts go both ways, its factory
// programs (listed by its preset provider) render what the VST 2 plug-in renders, and
// its state brings a drawn room back in a fresh instance.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>

#include "core/parameter_text.h"
#include "engine/engine.h"
#include "presets/factory.h"
#include "tests/clap/clap_host.h"
#include "tests/shell/vst_reference.h"

namespace kelvoran::clap::test {
namespace {

constexpr double kRate = 48000;
constexpr int kBlock = 512;
constexpr int kLength = 2 * 48000;
const char* const kStereoId = "com.brenvale.kelvoran";
const char* const kSurroundId = "com.brenvale.kelvoran.surround";

Channels renderVst(int program, int outputs, int length, int block = kBlock,
                   const std::vector<unsigned char>* chunk = nullptr) {
    return reference::renderVstImpulse(program, outputs, length, block, float(kRate), chunk);
}

size_t differingSamples(const Channels& a, const Channels& b) {
    if (a.size() != b.size()) return SIZE_MAX;
    size_t n = 0;
    for (size_t k = 0; k < a.size(); ++k) {
        if (a[k].size() != b[k].size()) return SIZE_MAX;
        for (size_t t = 0; t < a[k].size(); ++t) n += a[k][t] != b[k][t];
    }
    return n;
}

float loudest(const std::vector<float>& x) {
    float m = 0;
    for (float v : x) m = std::max(m, std::fabs(v));
    return m;
}

const BankImage& factory() {
    static const std::unique_ptr<BankImage> bank = [] {
        auto b = std::make_unique<BankImage>();
        fillFactoryBank(*b);
        return b;
    }();
    return *bank;
}

TEST(ClapEntry, ListsBothPluginsWithTheirFeatures) {
    const Library& l = Library::get();
    ASSERT_NE(l.entry, nullptr) << dlerror();
    ASSERT_NE(l.factory, nullptr);
    EXPECT_TRUE(isCompatible(l.entry->version));
    ASSERT_EQ(l.factory->getPluginCount(l.factory), 2u);
    const char* ids[] = {kStereoId, kSurroundId};
    const char* kinds[] = {"stereo", "surround"};
    for (uint32_t i = 0; i < 2; ++i) {
        const PluginDescriptor* d = l.factory->getPluginDescriptor(l.factory, i);
        ASSERT_NE(d, nullptr);
        EXPECT_STREQ(d->id, ids[i]);
        std::vector<std::string> features;
        for (const char* const* f = d->features; f && *f; ++f) features.push_back(*f);
        EXPECT_EQ(features, (std::vector<std::string>{"audio-effect", "reverb", kinds[i]}));
    }
    EXPECT_EQ(l.factory->getPluginDescriptor(l.factory, 2), nullptr);
    TestHost host;
    EXPECT_EQ(l.factory->createPlugin(l.factory, &host.host, "com.brenvale.other"), nullptr);
    // A scanner that offers no extension at all still gets a working instance.
    Host bare = host.host;
    bare.getExtension = [](const Host*, const char*) -> const void* { return nullptr; };
    const Plugin* p = l.factory->createPlugin(l.factory, &bare, kStereoId);
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(p->init(p));
    p->destroy(p);
}

TEST(ClapParams, AreTheParameterTableAndTheirTextsGoBothWays) {
    TestHost host;
    Instance in(host, kStereoId);
    ASSERT_NE(in.params, nullptr);
    ASSERT_EQ(in.params->count(in.plugin), uint32_t(kNumProgramParameters));
    for (int i = 0; i < kNumProgramParameters; ++i) {
        SCOPED_TRACE(kParameters[i].name);
        ParamInfo info{};
        ASSERT_TRUE(in.params->getInfo(in.plugin, uint32_t(i), &info));
        const ParameterRow& row = kParameters[i];
        EXPECT_EQ(info.id, uint32_t(i));
        EXPECT_STREQ(info.name, parameterName(i));
        EXPECT_EQ(info.minValue, row.lowest);
        EXPECT_EQ(info.maxValue, row.highest);
        EXPECT_EQ(info.defaultValue, loadSlot(factory().programs[0].slot[row.slot]));
        EXPECT_TRUE(info.flags & kParamIsAutomatable);
        EXPECT_FALSE(info.flags & (kParamIsHidden | kParamIsReadonly));
        const bool whole = row.highest != 1.0f || i == kStereo || i == kReverse;
        EXPECT_EQ(bool(info.flags & kParamIsStepped), whole);
        double value = -5;
        ASSERT_TRUE(in.params->getValue(in.plugin, uint32_t(i), &value));
        EXPECT_EQ(value, info.defaultValue);

        // Every text the plug-in writes reads back to a value with the same text.
        for (double x : {info.minValue, info.maxValue, info.defaultValue,
                         info.minValue + 0.37 * (info.maxValue - info.minValue)}) {
            if (whole) x = std::trunc(x);
            char text[64], again[64];
            ASSERT_TRUE(in.params->valueToText(in.plugin, uint32_t(i), x, text, sizeof text)) << x;
            double back = -100;
            ASSERT_TRUE(in.params->textToValue(in.plugin, uint32_t(i), text, &back)) << text;
            EXPECT_GE(back, info.minValue) << text;
            EXPECT_LE(back, info.maxValue) << text;
            ASSERT_TRUE(in.params->valueToText(in.plugin, uint32_t(i), back, again, sizeof again));
            EXPECT_STREQ(again, text) << x << " read back as " << back;
        }
    }
    // Defaults are what a fresh instance holds; the surround one's pins take its speakers.
    Instance surround(host, kSurroundId);
    for (int i = 0; i < kNumProgramParameters; ++i) {
        ParamInfo info{};
        double value = -5;
        ASSERT_TRUE(surround.params->getInfo(surround.plugin, uint32_t(i), &info));
        ASSERT_TRUE(surround.params->getValue(surround.plugin, uint32_t(i), &value));
        EXPECT_EQ(info.defaultValue, value) << kParameters[i].name;
    }
    double pin = 0;
    ASSERT_TRUE(surround.params->getValue(surround.plugin, kSpeakerOut5, &pin));
    EXPECT_EQ(pin, 4);
    ParamInfo info{};
    EXPECT_FALSE(in.params->getInfo(in.plugin, uint32_t(kNumProgramParameters), &info));
    char text[8];
    double value = 0;
    EXPECT_FALSE(in.params->valueToText(in.plugin, uint32_t(kReloadProgram), 0.5, text, sizeof text));
    EXPECT_FALSE(in.params->textToValue(in.plugin, 0, "loud", &value));
    // A short buffer gets a cut, terminated text.
    ASSERT_TRUE(in.params->valueToText(in.plugin, kWallHeight, 1.0, text, 4));
    EXPECT_EQ(std::strlen(text), 3u);
}

// The host's values reach the core at their frame, in process and in flush.
TEST(ClapParams, HostValuesTakeEffectAtTheirFrameAndInFlush) {
    TestHost host;
    Instance split(host, kStereoId), pieces(host, kStereoId);
    ASSERT_TRUE(split.activate(kRate, kBlock));
    ASSERT_TRUE(pieces.activate(kRate, kBlock));
    // Wet gain to a quarter at frame 256 of the first block...
    EventList late;
    late.add(kBlock / 2, kWetGain, 0.25);
    const Channels a = split.renderImpulse(4 * kBlock, &late);
    // ...sounds as a first block cut there, the value given between its two pieces.
    Channels b;
    std::thread audio([&] {
        ASSERT_TRUE(pieces.plugin->startProcessing(pieces.plugin));
        b = pieces.renderBlocks({kBlock / 2});
        double before = 0;
        EXPECT_TRUE(pieces.params->getValue(pieces.plugin, kWetGain, &before));
        EXPECT_NE(before, 0.25);
        EventList atStart;
        atStart.add(0, kWetGain, 0.25);
        Channels rest = pieces.renderBlocks({kBlock / 2, kBlock, kBlock, kBlock}, &atStart, false);
        pieces.plugin->stopProcessing(pieces.plugin);
        for (size_t k = 0; k < 2; ++k) b[k].insert(b[k].end(), rest[k].begin(), rest[k].end());
    });
    audio.join();
    EXPECT_EQ(differingSamples(a, b), 0u);
    // Given at the block's start instead, the value makes another sound.
    Instance early(host, kStereoId);
    ASSERT_TRUE(early.activate(kRate, kBlock));
    EventList atZero;
    atZero.add(0, kWetGain, 0.25);
    EXPECT_GT(differingSamples(a, early.renderImpulse(4 * kBlock, &atZero)), 0u);
    double value = 0;
    ASSERT_TRUE(split.params->getValue(split.plugin, kWetGain, &value));
    EXPECT_FLOAT_EQ(value, 0.25);

    // Not processing: flush takes values, the routing's "keep" included.
    Instance idle(host, kStereoId);
    EventList values;
    values.add(0, kWallAbsorb, 0.75);
    values.add(0, kSpeakerOut1, -1);
    values.add(0, 999, 0.5);
    OutputList taken;
    double pin = 0;
    ASSERT_TRUE(idle.params->getValue(idle.plugin, kSpeakerOut1, &pin));
    idle.params->flush(idle.plugin, &values.in, &taken.out);
    ASSERT_TRUE(idle.params->getValue(idle.plugin, kWallAbsorb, &value));
    EXPECT_FLOAT_EQ(value, 0.75);
    ASSERT_TRUE(idle.params->getValue(idle.plugin, kSpeakerOut1, &value));
    EXPECT_EQ(value, pin);
    EXPECT_TRUE(taken.heard.empty());
}

// The host's indexer: what the preset provider declares and lists.
struct Indexed {
    std::vector<PresetLocation> locations;
    std::vector<std::string> names, keys, features, plugins;
    int flags = 0;
};


Indexed indexFactoryPresets() {
    Indexed found;
    const Library& l = Library::get();
    const auto* factory = static_cast<const PresetDiscoveryFactory*>(
        l.entry->getFactory(kPresetDiscoveryFactoryId));
    if (!factory) return found;
    EXPECT_EQ(factory->count(factory), 1u);
    const PresetProviderDescriptor* d = factory->getDescriptor(factory, 0);
    PresetIndexer indexer{kVersion, "tests", "", "", "1", &found,
                          [](const PresetIndexer*, const PresetFiletype*) { return true; },
                          [](const PresetIndexer* i, const PresetLocation* loc) {
                              static_cast<Indexed*>(i->indexerData)->locations.push_back(*loc);
                              return true;
                          },
                          [](const PresetIndexer*, const PresetSoundpack*) { return false; },
                          [](const PresetIndexer*, const char*) -> const void* { return nullptr; }};
    const PresetProvider* provider = factory->create(factory, &indexer, d->id);
    if (!provider) return found;
    EXPECT_TRUE(provider->init(provider));
    PresetMetadataReceiver receiver{};
    receiver.receiverData = &found;
    receiver.beginPreset = [](const PresetMetadataReceiver* r, const char* name, const char* key) {
        auto* f = static_cast<Indexed*>(r->receiverData);
        f->names.push_back(name), f->keys.push_back(key);
        f->features.emplace_back(), f->plugins.emplace_back();
        return true;
    };
    receiver.addPluginId = [](const PresetMetadataReceiver* r, const UniversalPluginId* id) {
        static_cast<Indexed*>(r->receiverData)->plugins.back() += std::string(id->id) + " ";
    };
    receiver.setFlags = [](const PresetMetadataReceiver* r, uint32_t flags) {
        static_cast<Indexed*>(r->receiverData)->flags |= int(flags);
    };
    receiver.addFeature = [](const PresetMetadataReceiver* r, const char* feature) {
        static_cast<Indexed*>(r->receiverData)->features.back() += std::string(feature) + " ";
    };
    for (const PresetLocation& loc : std::vector<PresetLocation>(found.locations))
        EXPECT_TRUE(provider->getMetadata(provider, loc.kind, loc.location, &receiver));
    provider->destroy(provider);
    return found;
}

// Every factory program, listed by the preset provider and loaded by its key as a host's
// preset browser does, renders the impulse the VST 2 plug-in renders on that program.
TEST(ClapPresets, EveryFactoryProgramRendersAsTheVst2PluginBitForBit) {
    const Indexed found = indexFactoryPresets();
    ASSERT_EQ(found.locations.size(), 1u);
    EXPECT_EQ(found.locations[0].kind, kLocationPlugin);
    EXPECT_EQ(found.locations[0].location, nullptr);
    EXPECT_EQ(found.flags, int(kPresetIsFactoryContent));
    ASSERT_EQ(found.names.size(), size_t(kNumPrograms));
    for (int program = 0; program < kNumPrograms; ++program) {
        EXPECT_EQ(found.names[size_t(program)], factory().programs[program].name);
        std::string category = kCategories[categoryOfProgram(program)].menuTitle;
        category.pop_back();  // the colon
        EXPECT_EQ(found.features[size_t(program)], "reverb " + category + " ");
        EXPECT_EQ(found.plugins[size_t(program)], std::string(kStereoId) + " " + kSurroundId + " ");
    }

    for (const char* id : {kStereoId, kSurroundId}) {
        for (int program = 0; program < kNumPrograms; ++program) {
            SCOPED_TRACE(std::string(id) + " " + found.names[size_t(program)]);
            TestHost host;
            Instance in(host, id);
            ASSERT_NE(in.presets, nullptr);
            ASSERT_TRUE(in.presets->fromLocation(in.plugin, kLocationPlugin, nullptr,
                                                 found.keys[size_t(program)].c_str()));
            EXPECT_EQ(host.heard.loaded, 1);
            EXPECT_GE(host.heard.rescans, program == 0 ? 0 : 1);
            ASSERT_TRUE(in.activate(kRate, kBlock));
            const Channels clap = in.renderImpulse(kLength);
            const Channels vst = renderVst(program, in.outputs(), kLength);
            EXPECT_EQ(differingSamples(clap, vst), 0u);
        }
    }
    TestHost host;
    Instance in(host, kStereoId);
    for (const char* key : {"90", "-1", "x", "", "3x"})
        EXPECT_FALSE(in.presets->fromLocation(in.plugin, kLocationPlugin, nullptr, key)) << key;
    EXPECT_EQ(host.heard.errors, 5);
}

using reference::drawnProgram;

// A state of the plug-in's own with other program bytes: its header, then the program.
std::vector<unsigned char> withProgram(std::vector<unsigned char> state,
                                       const std::vector<unsigned char>& program) {
    EXPECT_GT(state.size(), program.size());
    state.resize(state.size() - program.size());
    state.insert(state.end(), program.begin(), program.end());
    return state;
}

// A drawn room saved as CLAP state and loaded into a fresh instance sounds the same in
// both, and as the VST 2 plug-in with that chunk; states it cannot read change nothing.
TEST(ClapState, BringsADrawnRoomBackInAFreshInstance) {
    TestHost host;
    Instance first(host, kStereoId);
    ASSERT_NE(first.state, nullptr);
    const std::vector<unsigned char> program = drawnProgram();
    ASSERT_TRUE(first.loadState(withProgram(first.saveState(), program)));
    const std::vector<unsigned char> saved = first.saveState();

    Instance second(host, kStereoId);
    ASSERT_TRUE(second.loadState(saved));
    // The host reads the values after loading its state: it is not told they changed, or
    // it takes the loaded session for an edited one.
    EXPECT_EQ(host.heard.rescans, 0);
    EXPECT_EQ(second.saveState(), saved);
    ASSERT_TRUE(first.activate(kRate, kBlock));
    ASSERT_TRUE(second.activate(kRate, kBlock));
    const Channels a = first.renderImpulse(kLength);
    const Channels b = second.renderImpulse(kLength);
    EXPECT_EQ(differingSamples(a, b), 0u);
    EXPECT_EQ(differingSamples(a, renderVst(0, 2, kLength, kBlock, &program)), 0u);
    EXPECT_GT(loudest(a[0]), 0.01f);

    // Refused: another version, a cut state, a wrong size, nothing at all.
    std::vector<unsigned char> newer = saved;
    newer[4] += 1;
    std::vector<unsigned char> cut(saved.begin(), saved.end() - 1);
    std::vector<unsigned char> longer = saved;
    longer[12] += 1;
    for (const auto& bad : {newer, cut, longer, std::vector<unsigned char>{}})
        EXPECT_FALSE(second.loadState(bad));
    EXPECT_EQ(second.saveState(), saved);
}

// The state arrives on the main thread while process runs; ThreadSanitizer runs this in
// scripts/test.
TEST(ClapState, LoadsWhileProcessRuns) {
    TestHost host;
    Instance in(host, kStereoId);
    const std::vector<unsigned char> program = drawnProgram();
    std::vector<unsigned char> empty = program;
    std::memset(empty.data() + offsetof(KelvoranProgram, numWalls), 0, sizeof(int32_t));
    const std::vector<unsigned char> drawn = withProgram(in.saveState(), program);
    const std::vector<unsigned char> plain = withProgram(in.saveState(), empty);
    ASSERT_TRUE(in.activate(kRate, kBlock));

    std::atomic<bool> stop{false};
    float peak = 0;
    bool finite = true;
    std::thread audio([&] {
        ASSERT_TRUE(in.plugin->startProcessing(in.plugin));
        for (int round = 0; !stop.load() || round < 8; ++round) {
            const Channels out = in.renderHere(kBlock);
            for (const auto& c : out)
                for (float x : c) finite = finite && std::isfinite(x), peak = std::max(peak, std::fabs(x));
        }
        in.plugin->stopProcessing(in.plugin);
    });
    const char* rounds = std::getenv("KELVORAN_THREAD_ROUNDS");
    const int n = rounds ? std::max(1, std::atoi(rounds)) : 40;
    for (int round = 0; round < n; ++round) EXPECT_TRUE(in.loadState(round % 2 ? plain : drawn));
    stop = true;
    audio.join();
    EXPECT_TRUE(finite);
    EXPECT_LT(peak, 100.f);
}

// Blocks of 1 and of 4096 frames, on both port configurations of the surround plug-in,
// render what the VST 2 plug-in renders in blocks of that size on as many speakers.
TEST(ClapPorts, BlockSizesAndSpeakerSetsRenderAsTheVst2Plugin) {
    for (int config : {0, 1}) {
        for (int block : {1, 4096}) {
            SCOPED_TRACE("config " + std::to_string(config) + ", block " + std::to_string(block));
            TestHost host;
            Instance in(host, kSurroundId);
            const auto* configs = in.ext<PluginAudioPortsConfig>(kExtAudioPortsConfig);
            ASSERT_NE(configs, nullptr);
            ASSERT_EQ(configs->count(in.plugin), 2u);
            ASSERT_TRUE(configs->select(in.plugin, Id(config)));
            const int outputs = config == 0 ? 5 : 4;
            ASSERT_EQ(in.outputs(), outputs);
            ASSERT_TRUE(in.activate(kRate, block));
            EXPECT_FALSE(configs->select(in.plugin, 0)) << "not while active";
            const Channels got = in.renderImpulse(8192);
            EXPECT_EQ(differingSamples(got, renderVst(0, outputs, 8192, block)), 0u);
            for (int k = 0; k < outputs; ++k) EXPECT_GT(loudest(got[size_t(k)]), 1e-4f) << k;
        }
    }
    TestHost host;
    Instance stereo(host, kStereoId);
    EXPECT_EQ(stereo.ext<PluginAudioPortsConfig>(kExtAudioPortsConfig), nullptr);
    EXPECT_EQ(stereo.outputs(), 2);
    const auto* latency = stereo.ext<PluginLatency>(kExtLatency);
    ASSERT_TRUE(stereo.activate(kRate, kBlock));
    ASSERT_NE(latency, nullptr);
    EXPECT_EQ(latency->get(stereo.plugin), 0u);
}

}  // namespace
}  // namespace kelvoran::clap::test
