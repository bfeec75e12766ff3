// The CLAP plug-in: two plug-ins (stereo, and surround with 4 or 5 outputs) over the one
// core. It only translates: parameter events to the core's values, the host's buffers to
// the core's block, and state to the core's program chunk.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "clap/clap_plugin.h"
#include "core/channel_layout.h"
#include "core/parameter_text.h"
#include "engine/engine.h"
#include "presets/factory.h"

namespace kelvoran::clap {

namespace {
// Each feature list ends in nullptr, which marks its end for whoever reads it.
const char* const kStereoFeatures[] = {"audio-effect", "reverb", "stereo", nullptr};
const char* const kSurroundFeatures[] = {"audio-effect", "reverb", "surround", nullptr};
}  // namespace

// kVariants and kDescriptors are paired by index in createPlugin, so both arrays must keep the
// same order. The outputs count is where an instance starts; selectConfig may change a surround
// instance to 4.
const Variant kVariants[2] = {
    {"com.brenvale.kelvoran", "Kelvoran", kStereoFeatures, 2},
    {"com.brenvale.kelvoran.surround", "Kelvoran Surround", kSurroundFeatures, 5},
};

const PluginDescriptor kDescriptors[2] = {
    {kVersion, kVariants[0].id, kVariants[0].name, "Brenvale", "", "", "", "2.9.1",
     "Room reverb traced through a room you draw", kStereoFeatures},
    {kVersion, kVariants[1].id, kVariants[1].name, "Brenvale", "", "", "", "2.9.1",
     "Room reverb traced through a room you draw, on 4 or 5 speakers", kSurroundFeatures},
};

// pluginData is set to the Instance itself in the Instance constructor.
Instance* instanceOf(const Plugin* plugin) { return static_cast<Instance*>(plugin->pluginData); }

// Built on the first call only; C++ makes the initialisation of a function-local static run once,
// even with concurrent first callers. The bank is shared by the preset metadata and any other
// caller.
const BankImage& factoryBank() {
    static const std::unique_ptr<BankImage> bank = [] {
        auto b = std::make_unique<BankImage>();
        fillFactoryBank(*b);
        return b;
    }();
    return *bank;
}

namespace {

// The outputs choice whose own layout has this many speakers.
int outputsChoiceFor(int outputs) { return outputs == 5 ? 2 : outputs == 4 ? 1 : 0; }

// Returns null when there is no host or it has no getExtension. Otherwise it casts whatever the
// host returns for the id.
template <typename T>
const T* hostExtension(const Host* host, const char* id) {
    return host && host->getExtension ? static_cast<const T*>(host->getExtension(host, id))
                                      : nullptr;
}

// ---- lifecycle ------------------------------------------------------------------------

bool init(const Plugin* plugin) {
    // init fails when the core has no engine. The thread that calls init is recorded as the main
    // thread, which onMainThread compares against.
    Instance& k = *instanceOf(plugin);
    if (!k.core.engine) return false;
    k.mainThread = std::this_thread::get_id();
    // Scanners may offer none of these; each is used only where present.
    k.hostParams = hostExtension<HostParams>(k.host, kExtParams);
    k.hostState = hostExtension<HostState>(k.host, kExtState);
    k.hostGui = hostExtension<HostGui>(k.host, kExtGui);
    k.hostTimers = hostExtension<HostTimerSupport>(k.host, kExtTimerSupport);
    k.hostFds = hostExtension<HostPosixFdSupport>(k.host, kExtPosixFdSupport);
    k.hostPresetLoad = hostExtension<HostPresetLoad>(k.host, kExtPresetLoad);
    // Falls back to the draft id for hosts that offer only that version of the preset-load
    // extension.
    if (!k.hostPresetLoad) k.hostPresetLoad = hostExtension<HostPresetLoad>(k.host, kExtPresetLoadDraft);
    // Every output carries the reverb, whatever a program's outputs choice says: the host
    // chose the speakers through the port configuration.
    k.core.setOutputsFollowLayout(true);
    // The layout follows numOutputs: the stereo plug-in gets outputs choice 0 (L R), and a
    // 5-output surround instance gets choice 2 (L R 3 4 5).
    k.core.setLayout(ownInputLayout(), ownOutputLayout(outputsChoiceFor(k.numOutputs)));
    // Defaults are taken after the layout is set and before any host state is loaded, so paramInfo
    // reports the values a fresh instance starts with.
    for (uint32_t i = 0; i < kNumParams; ++i) k.defaults[i] = k.core.getParameter(int(i));
    return true;
}

// Tears down the GUI, then frees the Instance allocated in createPlugin. The plugin pointer must
// not be used afterwards.
void destroy(const Plugin* plugin) {
    Instance* k = instanceOf(plugin);
    destroyGui(*k);
    delete k;
}

bool activate(const Plugin* plugin, double rate, uint32_t, uint32_t maxFrames) {
    Instance& k = *instanceOf(plugin);
    // !(rate > 0) also refuses NaN, which a rate <= 0 test would let through.
    if (!(rate > 0) || maxFrames == 0) return false;
    try {
        // process uses these scratch buffers in place of a missing input or output, which is why
        // process refuses blocks longer than maxFrames. If allocation fails, activation fails
        // instead of throwing into the host.
        k.silence.assign(maxFrames, 0.0f);
        k.discard.assign(maxFrames, 0.0f);
    } catch (const std::bad_alloc&) {
        return false;
    }
    k.maxFrames = maxFrames;
    // Values that depend on the rate (the EQ's) are set as a program loads: at a new rate
    // the program is loaded again, the host's state and the user's edits being in it.
    const bool newRate = k.core.engine->sampleRate != float(rate);
    k.core.setSampleRate(float(rate));
    // The cap keeps the int conversion in range: a maxFrames of 4294967295 would otherwise become
    // negative.
    k.core.setBlockSize(int(std::min<uint32_t>(maxFrames, 1u << 30)));
    if (newRate) k.core.setProgram(k.core.program());
    k.core.resume();
    k.active = true;
    return true;
}

void deactivate(const Plugin* plugin) {
    Instance& k = *instanceOf(plugin);
    // active is cleared first; selectConfig is refused while it is set.
    k.active = false;
    k.core.suspend();
}

bool startProcessing(const Plugin*) { return true; }
void stopProcessing(const Plugin*) {}

// Clears the signal that is still sounding; parameters and the program are untouched.
void reset(const Plugin* plugin) { instanceOf(plugin)->core.clearSignal(); }

// Runs after a requestCallback from programChanged and passes on the rescan owed from another
// thread.
void mainThreadCallback(const Plugin* plugin) { instanceOf(plugin)->tellOwed(); }

// ---- events -----------------------------------------------------------------------------

void applyEvent(Instance& k, const EventHeader* e) {
    // Anything but a core parameter-value event is ignored. The size check ensures the event is
    // large enough before it is read as an EventParamValue.
    if (!e || e->spaceId != kCoreEventSpace || e->type != kEventParamValue ||
        e->size < sizeof(EventParamValue))
        return;
    const auto* v = reinterpret_cast<const EventParamValue*>(e);
    // Unknown ids are dropped. The value is narrowed to float for the core.
    if (v->paramId < kNumParams) k.core.setParameter(int(v->paramId), float(v->value));
}

void sendOwedEvents(Instance& k, const OutputEvents* out) {
    // With no output queue the edits stay in the ring, and untakenTicks keeps counting until
    // checkUntaken forces a rescan.
    if (!out || !out->tryPush) return;
    // The patience count restarts because the ring is being drained now.
    k.untakenTicks.store(0, std::memory_order_relaxed);
    // Each returned tryPush result tells take whether to go on. A refused push leaves that edit
    // and all later ones in the ring for the next flush or process.
    k.toHost.take([out](const HostEvent& h) {
        if (h.kind == HostEvent::value) {
            EventParamValue e{};
            e.header = {sizeof e, 0, kCoreEventSpace, kEventParamValue, 0};
            e.paramId = h.param;
            // -1 in each note field: the value is not tied to a particular note, port, channel or
            // key.
            e.noteId = -1, e.portIndex = -1, e.channel = -1, e.key = -1;
            e.value = h.amount;
            return out->tryPush(out, &e.header);
        }
        // Every kind other than value is a begin or end gesture.
        EventParamGesture g{};
        const uint16_t type = h.kind == HostEvent::begin ? kEventParamGestureBegin
                                                         : kEventParamGestureEnd;
        g.header = {sizeof g, 0, kCoreEventSpace, type, 0};
        g.paramId = h.param;
        return out->tryPush(out, &g.header);
    });
}

// ---- audio ------------------------------------------------------------------------------

int32_t process(const Plugin* plugin, const Process* p) {
    Instance& k = *instanceOf(plugin);
    const uint32_t frames = p->framesCount;
    // The scratch buffers hold maxFrames samples, so a longer block would overrun them.
    if (frames > k.maxFrames) return kProcessError;
    // Without an input both channels read silence. A mono input feeds both channels through the
    // assignment below.
    float* in[2] = {k.silence.data(), k.silence.data()};
    if (p->audioInputsCount > 0 && p->audioInputs[0].data32) {
        const AudioBuffer& b = p->audioInputs[0];
        for (uint32_t c = 0; c < 2 && c < b.channelCount; ++c) in[c] = b.data32[c];
        if (b.channelCount == 1) in[1] = in[0];
    }
    float* out[5];
    // Outputs the host does not supply are written into one shared scratch buffer and thrown away.
    for (float*& o : out) o = k.discard.data();
    if (p->audioOutputsCount > 0 && p->audioOutputs[0].data32) {
        AudioBuffer& b = p->audioOutputs[0];
        for (uint32_t c = 0; c < uint32_t(k.numOutputs) && c < b.channelCount; ++c)
            out[c] = b.data32[c];
        // All channels are rewritten each block, so none is declared constant.
        b.constantMask = 0;
    }

    // Values take effect at their frame: the block is rendered in pieces between them.
    const InputEvents* events = p->inEvents;
    const uint32_t count = events && events->size ? events->size(events) : 0;
    uint32_t next = 0, start = 0;
    while (start < frames) {
        // Applies every event timed at or before start. For 128 frames with events at 0 and 64:
        // the event at 0 is applied, frames 0 to 64 render, then the event at 64 is applied, and
        // frames 64 to 128 render.
        for (; next < count; ++next) {
            const EventHeader* e = events->get(events, next);
            // A null event is passed on, and applyEvent ignores it.
            if (e && e->time > start) break;
            applyEvent(k, e);
        }
        uint32_t end = frames;
        // The loop above stopped only at a time after start, so each piece is at least one frame
        // long. Times past the block are clipped to frames, which ends the loop.
        if (next < count)
            if (const EventHeader* e = events->get(events, next)) end = std::min(e->time, frames);
        float* ins[2] = {in[0] + start, in[1] + start};
        float* outs[5];
        for (int c = 0; c < 5; ++c) outs[c] = out[c] + start;
        // The core reads 2 inputs and writes numOutputs outputs, each pointer already advanced to
        // start.
        k.core.process(ins, outs, int(end - start), 2, k.numOutputs);
        start = end;
    }
    // Events timed past the block, or all events when frames is 0, take effect after the audio.
    for (; next < count; ++next) applyEvent(k, events->get(events, next));
    // The editor's queued gestures and values go out after the block is rendered.
    sendOwedEvents(k, p->outEvents);
    return kProcessContinue;
}

// ---- parameters -------------------------------------------------------------------------

bool holdsWholeNumbers(int param) {
    // These parameters hold whole numbers, so hosts are told they are stepped.
    return param == kStereo || param == kReverse || param == kOutputsChoice ||
           (param >= kSpeakerIn1 && param <= kSpeakerOut5);
}

uint32_t paramCount(const Plugin*) { return kNumParams; }

// The id of each parameter equals its index, and paramValue and the event paths rely on that.
bool paramInfo(const Plugin* plugin, uint32_t index, ParamInfo* info) {
    if (index >= kNumParams || !info) return false;
    const ParameterRow& row = kParameters[index];
    *info = ParamInfo{};
    info->id = index;
    info->flags = kParamIsAutomatable;
    if (holdsWholeNumbers(int(index))) info->flags |= kParamIsStepped;
    if (index == kOutputsChoice) info->flags |= kParamIsEnum;
    std::snprintf(info->name, sizeof info->name, "%s", parameterName(int(index)));
    info->minValue = row.lowest;
    info->maxValue = row.highest;
    // The default is the value init read from the core, not a value from the parameter table.
    info->defaultValue = instanceOf(plugin)->defaults[index];
    return true;
}

bool paramValue(const Plugin* plugin, Id id, double* value) {
    if (id >= kNumParams || !value) return false;
    *value = instanceOf(plugin)->core.getParameter(int(id));
    return true;
}

bool valueToText(const Plugin* plugin, Id id, double value, char* text, uint32_t capacity) {
    char shown[kFormatSize];
    // NaN and infinity are refused before the narrowing to float. The instance's sample rate is
    // passed on because some displays depend on it, as the EQ frequencies do. snprintf cuts the
    // text to capacity and always terminates it.
    if (id >= kNumParams || !text || capacity == 0 || !std::isfinite(value) ||
        !formatParameterValue(int(id), float(value), instanceOf(plugin)->core.sampleRate(), shown))
        return false;
    std::snprintf(text, capacity, "%s", shown);
    return true;
}

bool textToValue(const Plugin* plugin, Id id, const char* text, double* value) {
    // x is written only when parseParameterText succeeds; otherwise value is left untouched.
    float x = 0;
    if (id >= kNumParams || !text || !value ||
        !parseParameterText(int(id), text, instanceOf(plugin)->core.sampleRate(), &x))
        return false;
    *value = x;
    return true;
}

// While not processing: the host's values in order, then the editor's edits out.
void flush(const Plugin* plugin, const InputEvents* in, const OutputEvents* out) {
    Instance& k = *instanceOf(plugin);
    const uint32_t count = in && in->size ? in->size(in) : 0;
    // Without a block there are no frame times: every value takes effect at once, in the given
    // order.
    for (uint32_t i = 0; i < count; ++i) applyEvent(k, in->get(in, i));
    sendOwedEvents(k, out);
    // flush may also run off the main thread; the rescan is then left to mainThreadCallback or
    // checkUntaken.
    if (k.onMainThread()) k.tellOwed();
}

const PluginParams kParamsExtension = {paramCount, paramInfo, paramValue, valueToText, textToValue,
                                       flush};

// ---- state: the program chunk of the other formats, behind a header ----------------------

struct StateHeader {
    char magic[4];
    uint32_t version;
    uint32_t preferences;
    uint32_t size;
};
constexpr char kStateMagic[4] = {'K', 'l', 'v', 'n'};

// A stream may take fewer bytes than it is offered, so this loops. Zero, a negative count, or more
// than was asked means failure.
bool writeAll(const OutputStream* stream, const void* data, uint64_t size) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    while (size > 0) {
        const int64_t n = stream->write(stream, bytes, size);
        if (n <= 0 || uint64_t(n) > size) return false;
        bytes += n, size -= uint64_t(n);
    }
    return true;
}

// Reads in a loop on the same terms as writeAll. A short stream fails, and the bytes already read
// are left in data.
bool readAll(const InputStream* stream, void* data, uint64_t size) {
    auto* bytes = static_cast<unsigned char*>(data);
    while (size > 0) {
        const int64_t n = stream->read(stream, bytes, size);
        if (n <= 0 || uint64_t(n) > size) return false;
        bytes += n, size -= uint64_t(n);
    }
    return true;
}

bool saveState(const Plugin* plugin, const OutputStream* stream) {
    Instance& k = *instanceOf(plugin);
    if (!stream || !stream->write) return false;
    void* data = nullptr;
    // A size of 0 or less from the core fails the save before anything is written.
    const int size = k.core.getChunk(&data, true);
    if (size <= 0) return false;
    StateHeader header{};
    std::memcpy(header.magic, kStateMagic, 4);
    header.version = uint32_t(kProgramStateVersion);
    // The preferences travel in the header beside the chunk, and loadState restores them only when
    // the chunk itself is accepted.
    header.preferences = k.core.engine->bankHeader.preferenceFlags;
    header.size = uint32_t(size);
    return writeAll(stream, &header, sizeof header) && writeAll(stream, data, uint64_t(size));
}

// As a program chunk load: in the core's turn, values held to their ranges. Anything but
// a whole state of a known version changes nothing.
bool loadState(const Plugin* plugin, const InputStream* stream) {
    Instance& k = *instanceOf(plugin);
    StateImage state;
    // readState checks the whole header and body before the core is touched, so a refused state
    // changes nothing.
    if (!readState(stream, state)) return false;
    // While the flag is set, programChanged returns at once, so a state load neither marks values
    // owed nor calls the host back.
    k.loadingState = true;
    const bool loaded = k.core.setChunk(state.program.data(), int(state.program.size()), true);
    k.loadingState = false;
    if (loaded) k.core.setPreferences(uint8_t(state.preferences));
    return loaded;
}

const PluginState kStateExtension = {saveState, loadState};

// Always reports 0 samples of latency.
uint32_t latency(const Plugin*) { return 0; }
const PluginLatency kLatencyExtension = {latency};

// ---- audio ports ------------------------------------------------------------------------

uint32_t portCount(const Plugin*, bool) { return 1; }

// One port each way: a 2-channel input, and an output with the instance's current count of
// channels.
bool portInfo(const Plugin* plugin, uint32_t index, bool isInput, AudioPortInfo* info) {
    const Instance& k = *instanceOf(plugin);
    if (index != 0 || !info) return false;
    *info = AudioPortInfo{};
    info->id = 0;
    info->flags = kAudioPortIsMain;
    info->channelCount = isInput ? 2 : uint32_t(k.numOutputs);
    // Two channels are stereo; 4 or 5 are surround.
    info->portType = info->channelCount == 2 ? kPortStereo : kPortSurround;
    // The core reads its inputs before writing: stereo may run in place.
    info->inPlacePair = info->channelCount == 2 ? 0 : kInvalidId;
    std::snprintf(info->name, sizeof info->name, "%s", isInput ? "Input" : "Output");
    return true;
}

const PluginAudioPorts kPortsExtension = {portCount, portInfo};

// The surround plug-in's speaker sets: 5.0 (L R Ls Rs C) or quad.
struct PortsConfig {
    Id id;
    const char* name;
    int outputs;
};
// selectConfig indexes this array by id, so the ids must stay equal to their positions.
constexpr PortsConfig kSurroundConfigs[] = {{0, "5.0 surround", 5}, {1, "Quad", 4}};

uint32_t configCount(const Plugin*) { return 2; }

// Both configurations take stereo in through one main port and differ only in their count of
// output channels.
bool configInfo(const Plugin*, uint32_t index, AudioPortsConfig* config) {
    if (index >= 2 || !config) return false;
    const PortsConfig& c = kSurroundConfigs[index];
    *config = AudioPortsConfig{};
    config->id = c.id;
    std::snprintf(config->name, sizeof config->name, "%s", c.name);
    config->inputPortCount = config->outputPortCount = 1;
    config->hasMainInput = config->hasMainOutput = true;
    config->mainInputChannelCount = 2;
    config->mainInputPortType = kPortStereo;
    config->mainOutputChannelCount = uint32_t(c.outputs);
    config->mainOutputPortType = kPortSurround;
    return true;
}

// Only while inactive, since the core's layout and the port count change. The new layout is set
// the same way init sets it.
bool selectConfig(const Plugin* plugin, Id id) {
    Instance& k = *instanceOf(plugin);
    if (k.active || id >= 2) return false;
    k.numOutputs = kSurroundConfigs[id].outputs;
    k.core.setLayout(ownInputLayout(), ownOutputLayout(outputsChoiceFor(k.numOutputs)));
    return true;
}

const PluginAudioPortsConfig kPortsConfigExtension = {configCount, configInfo, selectConfig};

// The output channel order: L, R, the two rear speakers, then centre. This matches
// ownOutputLayout, where channels 2 and 3 are surround left and right and 4 is centre.
constexpr uint8_t kSpeakerOrder[5] = {kSurroundFL, kSurroundFR, kSurroundBL, kSurroundBR,
                                      kSurroundFC};

// The bits of the first channels speakers: maskOf(4) sets the bits of the front left, front right,
// back left and back right speakers.
uint64_t maskOf(int channels) {
    uint64_t mask = 0;
    for (int c = 0; c < channels; ++c) mask |= uint64_t(1) << kSpeakerOrder[c];
    return mask;
}

// Only exactly 2, 4 or 5 of these speakers in this order; any other mask is refused.
bool channelMaskSupported(const Plugin*, uint64_t mask) {
    return mask == maskOf(2) || mask == maskOf(4) || mask == maskOf(5);
}

uint32_t channelMap(const Plugin* plugin, bool isInput, uint32_t port, uint8_t* map,
                    uint32_t capacity) {
    // Returns 0 when the port is not 0 or the map has too little room; otherwise it copies the
    // first n speakers.
    const uint32_t n = isInput ? 2 : uint32_t(instanceOf(plugin)->numOutputs);
    if (port != 0 || !map || capacity < n) return 0;
    std::memcpy(map, kSpeakerOrder, n);
    return n;
}

const PluginSurround kSurroundExtension = {channelMaskSupported, channelMap};

const void* getExtension(const Plugin* plugin, const char* id) {
    if (!id) return nullptr;
    // Surround-only entries depend on the variant, not on numOutputs, so a quad instance still
    // answers them.
    const bool surround = instanceOf(plugin)->variant.outputs != 2;
    struct Entry {
        const char* id;
        const void* extension;
        bool surroundOnly;
    };
    const Entry entries[] = {
        {kExtParams, &kParamsExtension, false},
        {kExtState, &kStateExtension, false},
        {kExtLatency, &kLatencyExtension, false},
        {kExtAudioPorts, &kPortsExtension, false},
        {kExtAudioPortsConfig, &kPortsConfigExtension, true},
        {kExtSurround, &kSurroundExtension, true},
        {kExtSurroundDraft, &kSurroundExtension, true},
        {kExtGui, &kGuiExtension, false},
        {kExtTimerSupport, &kTimerExtension, false},
        {kExtPosixFdSupport, &kFdExtension, false},
        {kExtPresetLoad, &kPresetLoadExtension, false},
        {kExtPresetLoadDraft, &kPresetLoadExtension, false},
    };
    for (const Entry& e : entries)
        if (std::strcmp(id, e.id) == 0 && (surround || !e.surroundOnly)) return e.extension;
    return nullptr;
}

// ---- factory and entry ------------------------------------------------------------------

uint32_t pluginCount(const PluginFactory*) { return 2; }

const PluginDescriptor* pluginDescriptor(const PluginFactory*, uint32_t index) {
    return index < 2 ? &kDescriptors[index] : nullptr;
}

// Refuses a missing host or id and any host whose version fails isCompatible. Returns null for an
// id that matches no variant.
const Plugin* createPlugin(const PluginFactory*, const Host* host, const char* id) {
    if (!host || !id || !isCompatible(host->version)) return nullptr;
    for (int v = 0; v < 2; ++v) {
        if (std::strcmp(id, kVariants[v].id) != 0) continue;
        auto* k = new (std::nothrow) Instance(kVariants[v], kDescriptors[v], host);
        // An Instance whose core built no engine is deleted at once, so each plug-in handed out
        // has an engine, and init relies on that.
        if (k && !k->core.engine) {
            delete k;
            return nullptr;
        }
        return k ? &k->plugin : nullptr;
    }
    return nullptr;
}

const PluginFactory kPluginFactory = {pluginCount, pluginDescriptor, createPlugin};

bool entryInit(const char*) { return true; }
void entryDeinit() {}

// Both discovery ids, final and draft, get the same preset factory.
const void* entryFactory(const char* id) {
    if (!id) return nullptr;
    if (std::strcmp(id, kPluginFactoryId) == 0) return &kPluginFactory;
    if (std::strcmp(id, kPresetDiscoveryFactoryId) == 0 ||
        std::strcmp(id, kPresetDiscoveryFactoryIdDraft) == 0)
        return &kPresetDiscoveryFactory;
    return nullptr;
}

}  // namespace

bool readState(const InputStream* stream, StateImage& state) {
    if (!stream || !stream->read) return false;
    StateHeader header{};
    if (!readAll(stream, &header, sizeof header)) return false;
    // Refuses a header with the wrong magic or version, or whose size is neither the current chunk
    // size nor the older one.
    if (std::memcmp(header.magic, kStateMagic, 4) != 0 ||
        header.version != uint32_t(kProgramStateVersion) ||
        (header.size != uint32_t(kProgramChunkSize) && header.size != uint32_t(kLegacyProgramChunkSize)))
        return false;
    try {
        // A failed resize is caught, so no exception leaves the call.
        state.program.resize(header.size);
    } catch (const std::bad_alloc&) {
        return false;
    }
    if (!readAll(stream, state.program.data(), header.size)) return false;
    // state.program may already hold bytes when a later check fails, which is why callers rely
    // only on the bool result.
    state.preferences = header.preferences;
    return true;
}

// ---- the instance -------------------------------------------------------------------------

Instance::Instance(const Variant& v, const PluginDescriptor& descriptor, const Host* h)
    : host(h), variant(v), numOutputs(v.outputs) {
    // Fields in Plugin order; pluginData is this, which lets instanceOf recover the Instance.
    plugin = Plugin{&descriptor, this,          init,         destroy,
                    activate,    deactivate,    startProcessing, stopProcessing,
                    reset,       process,       getExtension, mainThreadCallback};
    // Registers the instance with the core; the destructor clears the registration before the
    // instance is freed.
    core.setHost(this);
}

Instance::~Instance() { core.setHost(nullptr); }

// Marks the values owed. On the main thread the host is told at once; elsewhere requestCallback
// leads to mainThreadCallback, which tells it later.
void Instance::programChanged() {
    if (loadingState) return;
    valuesOwed.store(true);
    if (onMainThread()) tellOwed();
    else if (host && host->requestCallback) host->requestCallback(host);
}

void Instance::tellOwed() {
    // exchange clears the flag in the same step as reading it, so one change gives one rescan even
    // when two threads call this.
    if (!valuesOwed.exchange(false)) return;
    if (hostParams && hostParams->rescan) hostParams->rescan(host, kRescanValues | kRescanText);
}

void Instance::sendToHost(HostEvent event) {
    // When the ring is full the edit is dropped, and the owed flag makes the host reread every
    // value instead.
    if (!toHost.put(event)) valuesOwed.store(true);  // full: the values are read again instead
    // Asks for a flush where the host supports it, otherwise for a process call; either one drains
    // the ring through sendOwedEvents.
    if (hostParams && hostParams->requestFlush) hostParams->requestFlush(host);
    else if (host && host->requestProcess) host->requestProcess(host);
}

void Instance::checkUntaken() {
    constexpr int kPatienceTicks = 5;
    // The count rises on each call while edits wait, and the owed flag is set only on the fifth
    // one. sendOwedEvents sets the count back to 0.
    if (!toHost.empty() && untakenTicks.fetch_add(1, std::memory_order_relaxed) + 1 == kPatienceTicks)
        valuesOwed.store(true);
    tellOwed();
}

void Instance::markDirty() {
    // Only on the main thread, and only when the host offers markDirty.
    if (hostState && hostState->markDirty && onMainThread()) hostState->markDirty(host);
}

}  // namespace kelvoran::clap

// extern "C" and default visibility export the entry under its plain name, where the host looks it
// up.
extern "C" __attribute__((visibility("default"))) const kelvoran::clap::PluginEntry clap_entry = {
    kelvoran::clap::kVersion, kelvoran::clap::entryInit, kelvoran::clap::entryDeinit,
    kelvoran::clap::entryFactory};
