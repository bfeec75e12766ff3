// The editor embedded in the host's X11 window. Its idle runs on the host's timer and on
// the X connection's file descriptor where the host offers them, else on a thread of its
// own that only touches the editor (its window lives on a display connection of its own).
// The editor's gestures reach the host as parameter events from process or flush.
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <new>
#include <thread>

#include "clap/clap_plugin.h"
#include "editor/editor_host.h"
#include "editor/kelvoran_editor.h"

namespace kelvoran::clap {

namespace {
constexpr uint32_t kTimerMs = 20;  // the editor paces its own steps; this only wakes it
}

class Gui : public EditorHost {
public:
    explicit Gui(Instance& instance) : k(instance), editor(instance.core, *this) {}
    ~Gui() override {
        stopIdling();
        std::lock_guard<std::mutex> held(windowLock);
        unwatchConnection();
        editor.close();
    }

    const CRect& size() const { return editor.getRect(); }

    bool setParent(unsigned long window) {
        {
            std::lock_guard<std::mutex> held(windowLock);
            unwatchConnection();
            if (!editor.open(reinterpret_cast<void*>(window)) || !editor.getFrame()) return false;
            watchConnection();
        }
        startIdling();
        return true;
    }

    bool show(bool visible) {
        std::lock_guard<std::mutex> held(windowLock);
        CFrame* frame = editor.getFrame();
        if (!frame) return false;
        frame->setWindowVisible(visible);
        shown = visible;
        return true;
    }

    // The host's timer or descriptor, or our thread.
    void idle() {
        std::lock_guard<std::mutex> held(windowLock);
        if (shown && editor.isWindowOpen()) editor.idle();
    }

    bool ownsTimer(Id id) const { return timerRunning && id == timer; }
    bool ownsFd(int fd) const { return watchedFd >= 0 && fd == watchedFd; }

    // EditorHost: values reach the core at once, and the host by events.
    void beginEdit(int index) override { tell(HostEvent::begin, index, 0); }
    void performEdit(int index, float value) override {
        k.core.setParameter(index, value);
        tell(HostEvent::value, index, value);
    }
    void endEdit(int index) override { tell(HostEvent::end, index, 0); }
    void sendCommand(int index, float value) override {
        k.core.setParameter(index, value);
        tell(HostEvent::value, index, value);
        k.markDirty();  // a room drawn or a program loaded is state the host should save
    }
    void programChanged() override { k.markDirty(); }
    int hostSelectFile(FileSelectRequest&) override { return -1; }  // our own dialog

private:
    void tell(HostEvent::Kind kind, int index, float value) {
        if (index >= 0 && uint32_t(index) < kNumParams)
            k.sendToHost(HostEvent{kind, uint32_t(index), double(value)});
    }

    void watchConnection() {
        CFrame* frame = editor.getFrame();
        const int fd = frame ? frame->getEventFd() : -1;
        if (fd >= 0 && k.hostFds && k.hostFds->registerFd && k.onMainThread() &&
            k.hostFds->registerFd(k.host, fd, kFdRead))
            watchedFd = fd;
    }

    void unwatchConnection() {
        if (watchedFd >= 0 && k.hostFds && k.hostFds->unregisterFd)
            k.hostFds->unregisterFd(k.host, watchedFd);
        watchedFd = -1;
    }

    void startIdling() {
        if (timerRunning || idler.joinable()) return;
        if (k.hostTimers && k.hostTimers->registerTimer && k.onMainThread() &&
            k.hostTimers->registerTimer(k.host, kTimerMs, &timer)) {
            timerRunning = true;
            return;
        }
        stopping = false;
        idler = std::thread([this] {
            std::unique_lock<std::mutex> waiting(stopLock);
            while (!stopWait.wait_for(waiting, std::chrono::milliseconds(kTimerMs),
                                      [this] { return stopping; })) {
                waiting.unlock();
                idle();
                waiting.lock();
            }
        });
    }

    void stopIdling() {
        if (timerRunning && k.hostTimers && k.hostTimers->unregisterTimer)
            k.hostTimers->unregisterTimer(k.host, timer);
        timerRunning = false;
        if (idler.joinable()) {
            {
                std::lock_guard<std::mutex> held(stopLock);
                stopping = true;
            }
            stopWait.notify_all();
            idler.join();
        }
    }

    Instance& k;
    KelvoranEditor editor;
    std::mutex windowLock;  // the editor, between the host's calls and our thread
    bool shown = true;      // the window is mapped when it opens
    Id timer = kInvalidId;
    bool timerRunning = false;
    int watchedFd = -1;
    std::thread idler;
    std::mutex stopLock;
    std::condition_variable stopWait;
    bool stopping = false;
};

void destroyGui(Instance& k) {
    delete k.gui;
    k.gui = nullptr;
}

namespace {

bool isApiSupported(const Plugin*, const char* api, bool floating) {
    return api && !floating && std::strcmp(api, kWindowApiX11) == 0;
}

bool preferredApi(const Plugin*, const char** api, bool* floating) {
    if (api) *api = kWindowApiX11;
    if (floating) *floating = false;
    return true;
}

bool create(const Plugin* plugin, const char* api, bool floating) {
    Instance& k = *instanceOf(plugin);
    if (!isApiSupported(plugin, api, floating)) return false;
    destroyGui(k);
    k.gui = new (std::nothrow) Gui(k);
    return k.gui != nullptr;
}

void destroy(const Plugin* plugin) { destroyGui(*instanceOf(plugin)); }

bool setScale(const Plugin*, double) { return false; }  // a fixed bitmap panel

bool getSize(const Plugin* plugin, uint32_t* width, uint32_t* height) {
    const Instance& k = *instanceOf(plugin);
    if (!k.gui || !width || !height) return false;
    *width = uint32_t(k.gui->size().width());
    *height = uint32_t(k.gui->size().height());
    return true;
}

bool canResize(const Plugin*) { return false; }

bool resizeHints(const Plugin*, GuiResizeHints* hints) {
    if (!hints) return false;
    *hints = GuiResizeHints{false, false, false, 0, 0};
    return true;
}

bool adjustSize(const Plugin* plugin, uint32_t* width, uint32_t* height) {
    return getSize(plugin, width, height);
}

bool setSize(const Plugin* plugin, uint32_t width, uint32_t height) {
    uint32_t w = 0, h = 0;
    return getSize(plugin, &w, &h) && w == width && h == height;
}

bool setParent(const Plugin* plugin, const Window* window) {
    Instance& k = *instanceOf(plugin);
    if (!k.gui || !window || !window->x11) return false;
    if (window->api && std::strcmp(window->api, kWindowApiX11) != 0) return false;
    return k.gui->setParent(window->x11);
}

bool setTransient(const Plugin*, const Window*) { return false; }
void suggestTitle(const Plugin*, const char*) {}

bool show(const Plugin* plugin) {
    Instance& k = *instanceOf(plugin);
    return k.gui && k.gui->show(true);
}

bool hide(const Plugin* plugin) {
    Instance& k = *instanceOf(plugin);
    return k.gui && k.gui->show(false);
}

void onTimer(const Plugin* plugin, Id id) {
    Instance& k = *instanceOf(plugin);
    if (!k.gui || !k.gui->ownsTimer(id)) return;
    k.gui->idle();
    // Hosts that ignore callback requests, or run neither process nor flush while
    // stopped, still hear of what the editor changed.
    k.checkUntaken();
}

void onFd(const Plugin* plugin, int fd, uint32_t) {
    Instance& k = *instanceOf(plugin);
    if (k.gui && k.gui->ownsFd(fd)) k.gui->idle();
}

}  // namespace

const PluginGui kGuiExtension = {isApiSupported, preferredApi, create,     destroy,
                                 setScale,       getSize,      canResize,  resizeHints,
                                 adjustSize,     setSize,      setParent,  setTransient,
                                 suggestTitle,   show,         hide};
const PluginTimerSupport kTimerExtension = {onTimer};
const PluginPosixFdSupport kFdExtension = {onFd};

}  // namespace kelvoran::clap
