// Our declarations of the CLAP plug-in interface (version 1.2), written from its published
// description: the entry, the factories, plug-in and host, processing and events, and the
// extensions Kelvoran uses. Only what Kelvoran reads or fills is declared; the layouts are
// the interface's C layouts on 64-bit Linux, pinned by the asserts at the end.
#pragma once
#include <cstddef>
#include <cstdint>

namespace kelvoran::clap {

using Id = uint32_t;
// Sentinel for "no id": 4294967295. The editor's timer field starts at this value, and ownsTimer
// relies on timerRunning rather than on this value.
constexpr Id kInvalidId = UINT32_MAX;
// These array lengths fix later offsets: in ParamInfo, name begins at 16, module at 16+256=272 and
// minValue at 272+1024=1296.
constexpr size_t kNameSize = 256;
constexpr size_t kPathSize = 1024;

// Three 4-byte fields with no padding give 12 bytes at 4-byte alignment, so a pointer that follows
// a Version starts at offset 16.
struct Version {
    uint32_t major, minor, revision;
};
// isCompatible checks only the major number, so {1,0,0} passes and any version with major 0 is
// refused.
constexpr Version kVersion = {1, 2, 10};
// Hosts and plug-ins of any 1.x understand each other.
constexpr bool isCompatible(const Version& v) { return v.major >= 1; }

// Forward declarations let the factory, plug-in and host tables name each other's pointer types
// before their definitions.
struct Host;
struct Plugin;
struct Process;

// ---- entry and factories --------------------------------------------------------------

struct PluginEntry {
    // Version takes 0–11 and padding takes 12–15, so init sits at 16, deinit at 24 and getFactory
    // at 32, for 40 bytes in all.
    Version version;
    bool (*init)(const char* pluginPath);
    void (*deinit)();
    // The result is an untyped pointer; the caller casts it to the struct that matches the id it
    // asked for, e.g. PluginFactory for kPluginFactoryId.
    const void* (*getFactory)(const char* factoryId);
};

constexpr const char* kPluginFactoryId = "clap.plugin-factory";
// This id and the draft id below both describe the same layout, PresetDiscoveryFactory; only one
// factory struct is declared for them.
constexpr const char* kPresetDiscoveryFactoryId = "clap.preset-discovery-factory/2";
constexpr const char* kPresetDiscoveryFactoryIdDraft = "clap.preset-discovery-factory/draft-2";

struct PluginDescriptor {
    // After the 12-byte Version and 4 bytes of padding come eight string pointers at 16 through
    // 72, then features at 80, for 88 bytes.
    Version version;
    const char* id;
    const char* name;
    const char* vendor;
    const char* url;
    const char* manualUrl;
    const char* supportUrl;
    const char* versionText;
    const char* description;
    const char* const* features;  // null-terminated
};

struct PluginFactory {
    // Three function pointers, 24 bytes; each takes its own factory as the first argument.
    uint32_t (*getPluginCount)(const PluginFactory*);
    const PluginDescriptor* (*getPluginDescriptor)(const PluginFactory*, uint32_t index);
    // The Host pointer given here is the one an Instance keeps in its host field.
    const Plugin* (*createPlugin)(const PluginFactory*, const Host*, const char* pluginId);
};

// ---- plug-in and host -----------------------------------------------------------------

struct Plugin {
    // desc is at 0 and pluginData at 8, then ten function pointers from 16: process lands at
    // 16+7×8=72 and onMainThread at 88, for 96 bytes in all.
    const PluginDescriptor* desc;
    void* pluginData;
    bool (*init)(const Plugin*);
    void (*destroy)(const Plugin*);
    // minFrames and maxFrames bound the framesCount of later Process calls; Instance keeps a
    // maxFrames of its own.
    bool (*activate)(const Plugin*, double sampleRate, uint32_t minFrames, uint32_t maxFrames);
    void (*deactivate)(const Plugin*);
    bool (*startProcessing)(const Plugin*);
    void (*stopProcessing)(const Plugin*);
    void (*reset)(const Plugin*);
    // The int32_t result carries one of the ProcessStatus values below, with kProcessError as 0.
    int32_t (*process)(const Plugin*, const Process*);
    const void* (*getExtension)(const Plugin*, const char* id);
    void (*onMainThread)(const Plugin*);
};

struct Host {
    // As in PluginEntry, the 12-byte Version is padded to 16, so hostData is at 16 and the four
    // name strings fill 24–55.
    Version version;
    void* hostData;
    const char* name;
    const char* vendor;
    const char* url;
    const char* versionText;
    // Gives the host tables that Instance stores as hostParams, hostState and so on; each may come
    // back null, which is why every use in the editor checks the pointer and the function first.
    const void* (*getExtension)(const Host*, const char* id);
    void (*requestRestart)(const Host*);
    void (*requestProcess)(const Host*);
    void (*requestCallback)(const Host*);
};

// ---- processing -----------------------------------------------------------------------

enum ProcessStatus : int32_t {
    kProcessError = 0,
    kProcessContinue = 1,
    kProcessContinueIfNotQuiet = 2,
    kProcessTail = 3,
    kProcessSleep = 4,
};

struct AudioBuffer {
    // The two buffer-array pointers are at 0 and 8, channelCount and latency at 16 and 20, and
    // constantMask at 24, for 32 bytes.
    float** data32;
    double** data64;
    uint32_t channelCount;
    uint32_t latency;
    uint64_t constantMask;
};

// Four bytes each for size and time, two each for spaceId and type (type at 10), then flags at 12:
// 16 bytes at the front of every event.
struct EventHeader {
    // A reader uses this together with type to pick the struct; an EventParamValue carries 56
    // here.
    uint32_t size;  // of the whole event
    uint32_t time;  // frame within the block
    uint16_t spaceId;
    uint16_t type;
    uint32_t flags;
};
// The EventType numbers below are read together with a spaceId equal to this.
constexpr uint16_t kCoreEventSpace = 0;
enum EventType : uint16_t {
    kEventParamValue = 5,
    kEventParamMod = 6,
    kEventParamGestureBegin = 7,
    kEventParamGestureEnd = 8,
};

struct EventParamValue {
    // Header 0–15 and paramId 16–19, with padding to 24 for cookie. noteId is at 32, then three
    // int16s at 36, 38 and 40; padding to 48 gives value its 8-byte place, for 56 bytes.
    EventHeader header;
    Id paramId;
    void* cookie;
    int32_t noteId;
    int16_t portIndex;
    int16_t channel;
    int16_t key;
    double value;
};

struct EventParamGesture {
    // A 16-byte header plus a 4-byte id gives 20 bytes; 4-byte alignment leaves no tail padding.
    EventHeader header;
    Id paramId;
};

struct InputEvents {
    // Each callback receives the struct itself so it can reach ctx. This one is 24 bytes, and
    // OutputEvents, with one function, is 16.
    void* ctx;
    uint32_t (*size)(const InputEvents*);
    const EventHeader* (*get)(const InputEvents*, uint32_t index);
};

struct OutputEvents {
    void* ctx;
    bool (*tryPush)(const OutputEvents*, const EventHeader*);
};

struct EventTransport;  // not read

struct Process {
    // steadyTime is at 0 and framesCount at 8, with padding to 16 for transport. The input and
    // output buffer pointers are at 24 and 32, the two counts at 40 and 44, and the event tables
    // at 48 and 56, for 64 bytes.
    int64_t steadyTime;
    uint32_t framesCount;
    const EventTransport* transport;
    const AudioBuffer* audioInputs;
    // Outputs are not const because the plug-in writes into them; inputs are read only.
    AudioBuffer* audioOutputs;
    uint32_t audioInputsCount;
    uint32_t audioOutputsCount;
    const InputEvents* inEvents;
    const OutputEvents* outEvents;
};

// ---- streams --------------------------------------------------------------------------

struct InputStream {
    void* ctx;
    // A loop reads until it gets 0 and stops on -1; readState consumes a stream like this.
    int64_t (*read)(const InputStream*, void* buffer, uint64_t size);  // 0: end, -1: error
};

struct OutputStream {
    void* ctx;
    int64_t (*write)(const OutputStream*, const void* buffer, uint64_t size);  // -1: error
};

// ---- extensions -----------------------------------------------------------------------

constexpr const char* kExtParams = "clap.params";
enum ParamFlags : uint32_t {
    // Only the flags that are read are declared, so bits 1 and 4 are gaps. As numbers: 1, 4, 8,
    // 32, 65536; stepped and automatable together make 33.
    kParamIsStepped = 1u << 0,
    kParamIsHidden = 1u << 2,
    kParamIsReadonly = 1u << 3,
    kParamIsAutomatable = 1u << 5,
    kParamIsEnum = 1u << 16,
};
enum ParamRescan : uint32_t {
    // HostParams::rescan takes these ORed together, e.g. values and text is 3.
    kRescanValues = 1u << 0,
    kRescanText = 1u << 1,
    kRescanInfo = 1u << 2,
    kRescanAll = 1u << 3,
};

struct ParamInfo {
    // id is at 0, flags at 4 and cookie at 8. The two character arrays end at 1296, then three
    // doubles run to 1320.
    Id id;
    uint32_t flags;
    void* cookie;
    char name[kNameSize];
    char module[kPathSize];
    double minValue;
    double maxValue;
    double defaultValue;
};

struct PluginParams {
    uint32_t (*count)(const Plugin*);
    bool (*getInfo)(const Plugin*, uint32_t index, ParamInfo* info);
    bool (*getValue)(const Plugin*, Id id, double* value);
    bool (*valueToText)(const Plugin*, Id id, double value, char* text, uint32_t capacity);
    bool (*textToValue)(const Plugin*, Id id, const char* text, double* value);
    // Carries events outside process; the editor's edits, queued in toHost, leave through process
    // or through this call.
    void (*flush)(const Plugin*, const InputEvents* in, const OutputEvents* out);
};

struct HostParams {
    // Three host functions, 24 bytes, matched by the assert further down.
    void (*rescan)(const Host*, uint32_t flags);
    void (*clear)(const Host*, Id id, uint32_t flags);
    void (*requestFlush)(const Host*);
};

constexpr const char* kExtState = "clap.state";
struct PluginState {
    // The state is written to and read from the streams above; readState accepts only a whole
    // state of its own layout version.
    bool (*save)(const Plugin*, const OutputStream*);
    bool (*load)(const Plugin*, const InputStream*);
};
struct HostState {
    void (*markDirty)(const Host*);
};

constexpr const char* kExtLatency = "clap.latency";
struct PluginLatency {
    uint32_t (*get)(const Plugin*);
};

constexpr const char* kExtAudioPorts = "clap.audio-ports";
constexpr const char* kPortStereo = "stereo";
constexpr const char* kPortSurround = "surround";
// Bit 0 of AudioPortInfo::flags.
constexpr uint32_t kAudioPortIsMain = 1u << 0;

struct AudioPortInfo {
    // Id is at 0 and the 256-byte name fills 4–259, then flags at 260 and channelCount at 264.
    // Padding to 272 places portType; inPlacePair is at 280, with 4 tail bytes making 288.
    Id id;
    char name[kNameSize];
    uint32_t flags;
    uint32_t channelCount;
    const char* portType;
    Id inPlacePair;
};

struct PluginAudioPorts {
    uint32_t (*count)(const Plugin*, bool isInput);
    bool (*get)(const Plugin*, uint32_t index, bool isInput, AudioPortInfo* info);
};

constexpr const char* kExtAudioPortsConfig = "clap.audio-ports-config";
struct AudioPortsConfig {
    // name ends at 260, then two counts at 260 and 264 and a bool at 268, padded to 272 for the
    // channel count. Padding to 280 places the pointer, and the output trio repeats at 288, 292
    // and 296, for 304 bytes.
    Id id;
    char name[kNameSize];
    uint32_t inputPortCount;
    uint32_t outputPortCount;
    bool hasMainInput;
    uint32_t mainInputChannelCount;
    const char* mainInputPortType;
    bool hasMainOutput;
    uint32_t mainOutputChannelCount;
    const char* mainOutputPortType;
};

struct PluginAudioPortsConfig {
    uint32_t (*count)(const Plugin*);
    bool (*get)(const Plugin*, uint32_t index, AudioPortsConfig* config);
    bool (*select)(const Plugin*, Id configId);
};

constexpr const char* kExtSurround = "clap.surround/4";
constexpr const char* kExtSurroundDraft = "clap.surround.draft/4";
enum SurroundChannel : uint8_t {
    // These are channel positions; 3 is not declared.
    kSurroundFL = 0,
    kSurroundFR = 1,
    kSurroundFC = 2,
    kSurroundBL = 4,
    kSurroundBR = 5,
};
struct PluginSurround {
    bool (*isChannelMaskSupported)(const Plugin*, uint64_t mask);
    // map has room for capacity entries of the SurroundChannel values above.
    uint32_t (*getChannelMap)(const Plugin*, bool isInput, uint32_t portIndex, uint8_t* map,
                              uint32_t capacity);
};

constexpr const char* kExtGui = "clap.gui";
constexpr const char* kWindowApiX11 = "x11";

struct Window {
    // api is at 0 and the 8-byte union at 8, for 16 bytes. The editor's setParent accepts a null
    // api but refuses an x11 of 0.
    const char* api;
    union {
        unsigned long x11;
        void* ptr;
    };
};

struct GuiResizeHints {
    // Three bools at 0–2 and one pad byte, then the two ratios at 4 and 8: 12 bytes. The editor
    // fills every field false or 0.
    bool canResizeHorizontally;
    bool canResizeVertically;
    bool preserveAspectRatio;
    uint32_t aspectRatioWidth;
    uint32_t aspectRatioHeight;
};

struct PluginGui {
    // Fifteen function pointers make 120 bytes; kGuiExtension must list its functions in exactly
    // this order.
    bool (*isApiSupported)(const Plugin*, const char* api, bool isFloating);
    bool (*getPreferredApi)(const Plugin*, const char** api, bool* isFloating);
    bool (*create)(const Plugin*, const char* api, bool isFloating);
    void (*destroy)(const Plugin*);
    bool (*setScale)(const Plugin*, double scale);
    bool (*getSize)(const Plugin*, uint32_t* width, uint32_t* height);
    bool (*canResize)(const Plugin*);
    bool (*getResizeHints)(const Plugin*, GuiResizeHints* hints);
    bool (*adjustSize)(const Plugin*, uint32_t* width, uint32_t* height);
    bool (*setSize)(const Plugin*, uint32_t width, uint32_t height);
    bool (*setParent)(const Plugin*, const Window* window);
    bool (*setTransient)(const Plugin*, const Window* window);
    void (*suggestTitle)(const Plugin*, const char* title);
    bool (*show)(const Plugin*);
    bool (*hide)(const Plugin*);
};

struct HostGui {
    // Five functions, 40 bytes.
    void (*resizeHintsChanged)(const Host*);
    bool (*requestResize)(const Host*, uint32_t width, uint32_t height);
    bool (*requestShow)(const Host*);
    bool (*requestHide)(const Host*);
    void (*closed)(const Host*, bool wasDestroyed);
};

constexpr const char* kExtTimerSupport = "clap.timer-support";
struct PluginTimerSupport {
    void (*onTimer)(const Plugin*, Id timerId);
};
struct HostTimerSupport {
    // The id comes back through the pointer; the editor keeps it and matches it in onTimer.
    bool (*registerTimer)(const Host*, uint32_t periodMs, Id* timerId);
    bool (*unregisterTimer)(const Host*, Id timerId);
};

constexpr const char* kExtPosixFdSupport = "clap.posix-fd-support";
// As numbers these are 1, 2 and 4; the editor registers its descriptor with kFdRead alone, and
// onFd ignores the flags.
enum PosixFdFlags : uint32_t { kFdRead = 1u << 0, kFdWrite = 1u << 1, kFdError = 1u << 2 };
struct PluginPosixFdSupport {
    void (*onFd)(const Plugin*, int fd, uint32_t flags);
};
struct HostPosixFdSupport {
    bool (*registerFd)(const Host*, int fd, uint32_t flags);
    bool (*modifyFd)(const Host*, int fd, uint32_t flags);
    bool (*unregisterFd)(const Host*, int fd);
};

constexpr const char* kExtPresetLoad = "clap.preset-load/2";
constexpr const char* kExtPresetLoadDraft = "clap.preset-load.draft/2";
struct PluginPresetLoad {
    // locationKind takes a PresetLocationKind value; location and loadKey are interpreted
    // according to it.
    bool (*fromLocation)(const Plugin*, uint32_t locationKind, const char* location,
                         const char* loadKey);
};
struct HostPresetLoad {
    // Two functions, 16 bytes, checked by the assert below.
    void (*onError)(const Host*, uint32_t locationKind, const char* location, const char* loadKey,
                    int32_t osError, const char* message);
    void (*loaded)(const Host*, uint32_t locationKind, const char* location, const char* loadKey);
};

// ---- preset discovery -----------------------------------------------------------------

enum PresetLocationKind : uint32_t { kLocationFile = 0, kLocationPlugin = 1 };
// Two separate bits, 1 and 2, so a preset may carry both or neither.
enum PresetFlags : uint32_t { kPresetIsFactoryContent = 1u << 0, kPresetIsUserContent = 1u << 1 };

struct UniversalPluginId {
    const char* abi;
    const char* id;
};

struct PresetMetadataReceiver {
    // receiverData is at 0, then ten function pointers from 8: addFeature is the ninth, at
    // 8+8×8=72, and the struct is 88 bytes.
    void* receiverData;
    void (*onError)(const PresetMetadataReceiver*, int32_t osError, const char* message);
    bool (*beginPreset)(const PresetMetadataReceiver*, const char* name, const char* loadKey);
    void (*addPluginId)(const PresetMetadataReceiver*, const UniversalPluginId* pluginId);
    void (*setSoundpackId)(const PresetMetadataReceiver*, const char* soundpackId);
    void (*setFlags)(const PresetMetadataReceiver*, uint32_t flags);
    void (*addCreator)(const PresetMetadataReceiver*, const char* creator);
    void (*setDescription)(const PresetMetadataReceiver*, const char* description);
    void (*setTimestamps)(const PresetMetadataReceiver*, uint64_t created, uint64_t modified);
    void (*addFeature)(const PresetMetadataReceiver*, const char* feature);
    void (*addExtraInfo)(const PresetMetadataReceiver*, const char* key, const char* value);
};

struct PresetFiletype {
    const char* name;
    const char* description;
    const char* fileExtension;
};

struct PresetLocation {
    // flags is at 0 with padding to 8 for name; kind is at 16 with padding to 24 for location, for
    // 32 bytes.
    uint32_t flags;
    const char* name;
    uint32_t kind;
    const char* location;  // null for presets inside the plug-in
};

// Only ever used through a pointer, so it needs no definition.
struct PresetSoundpack;  // not declared by Kelvoran

struct PresetProviderDescriptor {
    // Version and padding take 0–15, then three string pointers at 16, 24 and 32: 40 bytes.
    Version version;
    const char* id;
    const char* name;
    const char* vendor;
};

struct PresetProvider {
    // Two data pointers and four functions make 48 bytes.
    const PresetProviderDescriptor* desc;
    void* providerData;
    bool (*init)(const PresetProvider*);
    void (*destroy)(const PresetProvider*);
    bool (*getMetadata)(const PresetProvider*, uint32_t locationKind, const char* location,
                        const PresetMetadataReceiver* receiver);
    const void* (*getExtension)(const PresetProvider*, const char* id);
};

struct PresetIndexer {
    // After 16 bytes for the padded Version come four strings at 16–47, indexerData at 48, and
    // four functions to 88.
    Version version;
    const char* name;
    const char* vendor;
    const char* url;
    const char* versionText;
    void* indexerData;
    bool (*declareFiletype)(const PresetIndexer*, const PresetFiletype*);
    bool (*declareLocation)(const PresetIndexer*, const PresetLocation*);
    bool (*declareSoundpack)(const PresetIndexer*, const PresetSoundpack*);
    const void* (*getExtension)(const PresetIndexer*, const char* id);
};

struct PresetDiscoveryFactory {
    // Three functions, 24 bytes; create receives the indexer that the provider reports its file
    // types and locations to.
    uint32_t (*count)(const PresetDiscoveryFactory*);
    const PresetProviderDescriptor* (*getDescriptor)(const PresetDiscoveryFactory*, uint32_t index);
    const PresetProvider* (*create)(const PresetDiscoveryFactory*, const PresetIndexer*,
                                    const char* providerId);
};

// ---- layouts --------------------------------------------------------------------------
// Sizes and offsets of the interface on 64-bit Linux; a field out of place would pass
// every host a wrong pointer.

static_assert(sizeof(void*) == 8, "64-bit layouts");
static_assert(sizeof(Version) == 12);
// 40 = 16 for the padded Version plus three 8-byte pointers.
static_assert(sizeof(PluginEntry) == 40 && offsetof(PluginEntry, init) == 16);
static_assert(sizeof(PluginDescriptor) == 88 && offsetof(PluginDescriptor, id) == 16 &&
              offsetof(PluginDescriptor, features) == 80);
static_assert(sizeof(PluginFactory) == 24);
// 96 = two data pointers (16) plus ten function pointers (80).
static_assert(sizeof(Plugin) == 96 && offsetof(Plugin, process) == 72 &&
              offsetof(Plugin, onMainThread) == 88);
static_assert(sizeof(Host) == 88 && offsetof(Host, hostData) == 16 &&
              offsetof(Host, getExtension) == 56 && offsetof(Host, requestCallback) == 80);
static_assert(sizeof(AudioBuffer) == 32 && offsetof(AudioBuffer, constantMask) == 24);
static_assert(sizeof(EventHeader) == 16 && offsetof(EventHeader, type) == 10);
// Checks the padding before cookie and before value; without it, value would sit at 42 and be
// misaligned.
static_assert(sizeof(EventParamValue) == 56 && offsetof(EventParamValue, cookie) == 24 &&
              offsetof(EventParamValue, noteId) == 32 && offsetof(EventParamValue, key) == 40 &&
              offsetof(EventParamValue, value) == 48);
static_assert(sizeof(EventParamGesture) == 20);
static_assert(sizeof(InputEvents) == 24 && sizeof(OutputEvents) == 16);
static_assert(sizeof(Process) == 64 && offsetof(Process, transport) == 16 &&
              offsetof(Process, audioInputsCount) == 40 && offsetof(Process, outEvents) == 56);
static_assert(sizeof(InputStream) == 16 && sizeof(OutputStream) == 16);
// 1320 = 16 + 256 + 1024 + 3×8.
static_assert(sizeof(ParamInfo) == 1320 && offsetof(ParamInfo, name) == 16 &&
              offsetof(ParamInfo, module) == 272 && offsetof(ParamInfo, minValue) == 1296);
static_assert(sizeof(PluginParams) == 48 && sizeof(HostParams) == 24);
static_assert(sizeof(AudioPortInfo) == 288 && offsetof(AudioPortInfo, flags) == 260 &&
              offsetof(AudioPortInfo, portType) == 272 && offsetof(AudioPortInfo, inPlacePair) == 280);
// The bool fields leave 3-byte gaps before each 4-byte count; these offsets make those gaps
// explicit.
static_assert(sizeof(AudioPortsConfig) == 304 && offsetof(AudioPortsConfig, hasMainInput) == 268 &&
              offsetof(AudioPortsConfig, mainInputChannelCount) == 272 &&
              offsetof(AudioPortsConfig, mainInputPortType) == 280 &&
              offsetof(AudioPortsConfig, hasMainOutput) == 288 &&
              offsetof(AudioPortsConfig, mainOutputChannelCount) == 292 &&
              offsetof(AudioPortsConfig, mainOutputPortType) == 296);
// unsigned long is 8 bytes on 64-bit Linux, so the union begins at 8.
static_assert(sizeof(Window) == 16 && offsetof(Window, x11) == 8);
static_assert(sizeof(GuiResizeHints) == 12);
static_assert(sizeof(PluginGui) == 120 && sizeof(HostGui) == 40);
static_assert(sizeof(HostTimerSupport) == 16 && sizeof(HostPosixFdSupport) == 24);
static_assert(sizeof(HostPresetLoad) == 16);
static_assert(sizeof(PresetMetadataReceiver) == 88 &&
              offsetof(PresetMetadataReceiver, addFeature) == 72);
static_assert(sizeof(PresetLocation) == 32 && offsetof(PresetLocation, kind) == 16);
static_assert(sizeof(PresetProviderDescriptor) == 40 && offsetof(PresetProviderDescriptor, id) == 16);
static_assert(sizeof(PresetProvider) == 48);
static_assert(sizeof(PresetIndexer) == 88 && offsetof(PresetIndexer, indexerData) == 48);
static_assert(sizeof(PresetDiscoveryFactory) == 24);

}  // namespace kelvoran::clap
