// One instance of the CLAP plug-in: the core, the host's extensions it found, and what
// the editor has for the host. The plug-in calls, the editor and the preset loader each
// live in a file of their own and share this.
#pragma once
#include <atomic>
#include <thread>
#include <vector>

#include "clap/clap_api.h"
#include "clap/host_events.h"
#include "core/plugin_core.h"
#include "engine/params.h"

namespace kelvoran::clap {

struct Variant {
    const char* id;
    const char* name;
    const char* const* features;
    int outputs;  // at first; the surround plug-in's port configurations give 4 or 5
};
extern const Variant kVariants[2];
extern const PluginDescriptor kDescriptors[2];

// Parameter ids are the host indices of the other formats; the reload command is left out.
constexpr uint32_t kNumParams = kNumProgramParameters;

class Gui;

struct Instance : CoreHost {
    Instance(const Variant& variant, const PluginDescriptor& descriptor, const Host* host);
    ~Instance() override;

    Plugin plugin{};
    const Host* host;
    const Variant& variant;
    PluginCore core;
    int numOutputs;

    // The host's extensions, taken in init; each may be null.
    const HostParams* hostParams = nullptr;
    const HostState* hostState = nullptr;
    const HostGui* hostGui = nullptr;
    const HostTimerSupport* hostTimers = nullptr;
    const HostPosixFdSupport* hostFds = nullptr;
    const HostPresetLoad* hostPresetLoad = nullptr;

    std::thread::id mainThread;
    bool active = false;
    // Inputs the host does not give read silence; outputs it does not take are written
    // here. Sized when activated.
    std::vector<float> silence, discard;
    uint32_t maxFrames = 0;

    // The editor's edits on their way to the host, sent from process or flush.
    HostEvents toHost;
    // The program changed as a whole while the host could not be told at once.
    std::atomic<bool> valuesOwed{false};
    // Timer ticks the editor's events have waited for a process or flush: some hosts run
    // neither while stopped, and are then told to read the values again.
    std::atomic<int> untakenTicks{0};
    bool loadingState = false;  // the host reads the values after its own state load
    // Parameter values at init: what a fresh instance of this plug-in holds.
    float defaults[kNumProgramParameters] = {};
    Gui* gui = nullptr;  // between the host's create and destroy of the editor

    bool onMainThread() const { return std::this_thread::get_id() == mainThread; }
    // The program changed as a whole (CoreHost): on the main thread the host reads the
    // values again now; elsewhere at its next main-thread call.
    void programChanged() override;
    // What the core owes the host from other threads, told on the main thread.
    void tellOwed();
    // An edit of ours the host should know of: in the next process or flush.
    void sendToHost(HostEvent event);
    // The host's timer: edits left waiting too long reach the host as new values.
    void checkUntaken();
    void markDirty();
};

Instance* instanceOf(const Plugin* plugin);
// The 90 factory programs, built once.
const BankImage& factoryBank();

// Extensions of their own files.
extern const PluginGui kGuiExtension;
extern const PluginTimerSupport kTimerExtension;
extern const PluginPosixFdSupport kFdExtension;
extern const PluginPresetLoad kPresetLoadExtension;
extern const PresetDiscoveryFactory kPresetDiscoveryFactory;

// A state stream as the state extension reads it: its header checked, the program bytes
// taken. False for anything but a whole state of this layout version.
struct StateImage {
    uint32_t preferences = 0;
    std::vector<unsigned char> program;
};
bool readState(const InputStream* stream, StateImage& state);

// Called from the plug-in's destroy: the editor goes first.
void destroyGui(Instance& instance);

}  // namespace kelvoran::clap
