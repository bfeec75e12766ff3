// The factory programs for hosts that list presets themselves: one provider that declares
// the presets inside the plug-in, each by name, category and program number, and the
// plug-in side that loads one by that number.
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "clap/clap_plugin.h"
#include "presets/factory.h"

namespace kelvoran::clap {

namespace {

// The only descriptor the discovery factory offers. createProvider accepts just its id, and every
// provider it makes points back to it.
const PresetProviderDescriptor kProviderDescriptor = {kVersion, "com.brenvale.kelvoran.factory",
                                                      "Kelvoran factory programs", "Brenvale"};

// The PresetProvider handed to the host lives inside this struct, and its providerData points at
// the whole struct, so each callback gets from the PresetProvider to the indexer through
// providerOf.
struct Provider {
    PresetProvider provider;
    // Belongs to the host; kept so that providerInit can declare the location.
    const PresetIndexer* indexer;
};

const Provider* providerOf(const PresetProvider* p) {
    return static_cast<const Provider*>(p->providerData);
}

// Declares one location of kind kLocationPlugin with no path. The host later asks metadata about
// that kind. Fails when the indexer offers no declareLocation.
bool providerInit(const PresetProvider* p) {
    const PresetIndexer* indexer = providerOf(p)->indexer;
    if (!indexer->declareLocation) return false;
    const PresetLocation location = {kPresetIsFactoryContent, "Kelvoran factory programs",
                                     kLocationPlugin, nullptr};
    return indexer->declareLocation(indexer, &location);
}

// Frees the Provider allocated by createProvider. The PresetProvider is a member of it, so the
// host's pointer is gone afterwards.
void providerDestroy(const PresetProvider* p) { delete providerOf(p); }

// A category's menu title without its colon: "Cathedrals:" gives "Cathedrals".
std::string categoryName(int program) {
    // A negative category means the program has none, and the result is an empty string.
    const int c = categoryOfProgram(program);
    if (c < 0) return {};
    std::string title = kCategories[c].menuTitle;
    if (!title.empty() && title.back() == ':') title.pop_back();
    return title;
}

// Reports each factory program as one preset whose key is its number in decimal: program 12 gets
// key "12", which programOfKey in loadPreset reads back. When beginPreset refuses, the loop stops,
// and true is still returned.
bool metadata(const PresetProvider*, uint32_t kind, const char*,
              const PresetMetadataReceiver* receiver) {
    if (kind != kLocationPlugin || !receiver || !receiver->beginPreset) return false;
    const BankImage& bank = factoryBank();
    for (int program = 0; program < kNumPrograms; ++program) {
        const char* stored = bank.programs[program].name;
        // The stored name may fill its array with no terminator, so strnlen caps the length at the
        // array size.
        const std::string name(stored, strnlen(stored, sizeof bank.programs[program].name));
        const std::string key = std::to_string(program);
        if (!receiver->beginPreset(receiver, name.c_str(), key.c_str())) break;
        // Each preset is offered to every variant, stereo and surround, since both load programs
        // by the same number.
        for (const Variant& v : kVariants) {
            const UniversalPluginId id = {"clap", v.id};
            if (receiver->addPluginId) receiver->addPluginId(receiver, &id);
        }
        // Each optional receiver call is skipped when the host leaves it null.
        if (receiver->setFlags) receiver->setFlags(receiver, kPresetIsFactoryContent);
        if (receiver->addCreator) receiver->addCreator(receiver, "Brenvale");
        if (receiver->addFeature) {
            receiver->addFeature(receiver, "reverb");
            // The second feature is the program's category title without its colon.
            receiver->addFeature(receiver, categoryName(program).c_str());
        }
    }
    return true;
}

const void* providerExtension(const PresetProvider*, const char*) { return nullptr; }

// Exactly one provider, at index 0, matching providerDescriptor.
uint32_t providerCount(const PresetDiscoveryFactory*) { return 1; }

const PresetProviderDescriptor* providerDescriptor(const PresetDiscoveryFactory*, uint32_t index) {
    return index == 0 ? &kProviderDescriptor : nullptr;
}

const PresetProvider* createProvider(const PresetDiscoveryFactory*, const PresetIndexer* indexer,
                                     const char* id) {
    // A null indexer is refused here, so providerInit can use it without a check.
    if (!indexer || !id || std::strcmp(id, kProviderDescriptor.id) != 0) return nullptr;
    // The nothrow form of new makes a failed allocation return null to the host instead of
    // throwing out of a C callback.
    auto* p = new (std::nothrow) Provider{};
    if (!p) return nullptr;
    // Fields in PresetProvider order: the descriptor, the data pointer back to this Provider, then
    // the callbacks.
    p->provider = PresetProvider{&kProviderDescriptor, p,       providerInit, providerDestroy,
                                 metadata,             providerExtension};
    p->indexer = indexer;
    return &p->provider;
}

// The number a load key names, or -1.
int programOfKey(const char* key) {
    // The empty key is refused here because strtol reads "" as 0 with end at the start, which
    // would pass the check below and load program 0.
    if (!key || !*key) return -1;
    char* end = nullptr;
    const long n = std::strtol(key, &end, 10);
    // The whole key must be consumed: "7" gives 7, "7a" stops at 'a' and gives -1, and "-3" parses
    // but fails n >= 0. Leading white space and a '+' are accepted by strtol.
    return *end == 0 && n >= 0 && n < kNumPrograms ? int(n) : -1;
}

// Only kind kLocationPlugin has programs, and the location string itself is never read. A failure
// is reported through the host's onError with code 0 when the host provides it.
bool loadPreset(const Plugin* plugin, uint32_t kind, const char* location, const char* key) {
    Instance& k = *instanceOf(plugin);
    const int program = kind == kLocationPlugin ? programOfKey(key) : -1;
    const HostPresetLoad* host = k.hostPresetLoad;
    if (program < 0) {
        if (host && host->onError) host->onError(k.host, kind, location, key, 0, "no such program");
        return false;
    }
    // The program is set first, so the rescan that tellOwed passes on, if one is owed, reads the
    // new program's values. markDirty then tells the host its state changed.
    k.core.setProgram(program);
    k.tellOwed();
    k.markDirty();
    if (host && host->loaded) host->loaded(k.host, kind, location, key);
    return true;
}

}  // namespace

// entryFactory returns this factory for both the discovery id and its draft id.
const PresetDiscoveryFactory kPresetDiscoveryFactory = {providerCount, providerDescriptor,
                                                        createProvider};
// getExtension answers both preset-load ids with this one table.
const PluginPresetLoad kPresetLoadExtension = {loadPreset};

}  // namespace kelvoran::clap
