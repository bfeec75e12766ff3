// What an open editor costs while the host only idles it: loads a Linux VST 2 library,
// opens its editor in an X window of its own (run under Xvfb), calls the editor's idle
// every 20 ms as hosts do and reports the CPU that the idling thread and the whole
// process spent per second, after a warm-up (Kelvoran traces its room on the idle
// while no audio arrives). With --audio a second thread plays quiet noise through the
// plug-in in real time, so meters move; the idling thread's figure is then the editor's.
//
//   editor_idle_bench [--seconds S] [--warmup S] [--audio] [--run 'COMMAND']
//                     LIBRARY.so[:PARAM=VALUE,...]
//
// COMMAND runs once the editor is open and warm, with KELVORAN_BENCH_WINDOW set to the
// host window's id: e.g. xdotool clicks that choose a view. The editor keeps being idled
// while it runs, as in a host, so a capture it takes after a click shows the answer.
#include <X11/Xlib.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <time.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "bench/vst_library.h"

namespace {

constexpr float kRate = 48000.0f;
constexpr int kBlock = 512;

VstIntPtr VSTCALLBACK host(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float) {
    switch (opcode) {
        case audioMasterVersion: return 2400;
        case audioMasterGetSampleRate: return VstIntPtr(kRate);
        case audioMasterGetBlockSize: return kBlock;
        default: return 0;
    }
}

double cpuSeconds(clockid_t clock) {
    timespec t;
    clock_gettime(clock, &t);
    return double(t.tv_sec) + 1e-9 * double(t.tv_nsec);
}

// Quiet noise through the plug-in at the pace of real time until told to stop.
void playAudio(AEffect* e, std::atomic<bool>& stop) {
    const int ins = std::max(e->numInputs, 1), outs = std::max(e->numOutputs, 1);
    std::vector<std::vector<float>> in(ins, std::vector<float>(kBlock)),
        out(outs, std::vector<float>(kBlock));
    std::vector<float*> inPtr(ins), outPtr(outs);
    for (int c = 0; c < ins; ++c) inPtr[c] = in[c].data();
    for (int c = 0; c < outs; ++c) outPtr[c] = out[c].data();
    uint32_t seed = 1;
    const auto period = std::chrono::microseconds(int64_t(1e6 * kBlock / kRate));
    auto next = std::chrono::steady_clock::now();
    while (!stop) {
        for (auto& channel : in)
            for (float& x : channel)
                seed = seed * 1664525u + 1013904223u, x = float(int32_t(seed)) * 2e-11f;
        e->processReplacing(e, inPtr.data(), outPtr.data(), kBlock);
        next += period;
        std::this_thread::sleep_until(next);
    }
}

// Idle calls every 20 ms for the given time; the host window's own events are dropped.
void idleFor(AEffect* e, Display* display, double seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
        e->dispatcher(e, effEditIdle, 0, 0, nullptr, 0);
        while (XPending(display)) {
            XEvent event;
            XNextEvent(display, &event);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

// Runs the command through the shell while idling the editor; false if it failed.
bool runWhileIdling(const std::string& command, AEffect* e, Display* display) {
    const char* argv[] = {"/bin/sh", "-c", command.c_str(), nullptr};
    pid_t child = 0;
    if (posix_spawn(&child, "/bin/sh", nullptr, nullptr, const_cast<char**>(argv), environ) != 0)
        return false;
    int status = 0;
    while (waitpid(child, &status, WNOHANG) == 0) idleFor(e, display, 0.02);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

int usage() {
    std::fprintf(stderr, "usage: editor_idle_bench [--seconds S] [--warmup S] [--audio] "
                         "[--run 'COMMAND'] LIBRARY.so[:PARAM=VALUE,...]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    double seconds = 5, warmup = 4;
    bool audio = false;
    std::string command, library;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const char* v = i + 1 < argc ? argv[i + 1] : nullptr;
        if (a == "--audio") audio = true;
        else if ((a == "--seconds" || a == "--warmup" || a == "--run") && v) {
            ++i;
            if (a == "--seconds") seconds = std::strtod(v, nullptr);
            if (a == "--warmup") warmup = std::strtod(v, nullptr);
            if (a == "--run") command = v;
        } else if (a.rfind("--", 0) == 0 || !library.empty()) return usage();
        else library = a;
    }
    if (library.empty() || !(seconds > 0) || !(warmup >= 0)) return usage();
    bench::Plugin p = bench::parsePlugin(library);
    if (!bench::load(p, "editor_idle_bench")) return 1;
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "editor_idle_bench: no X display (run under xvfb-run)\n");
        return 1;
    }
    AEffect* e = p.entry(host);
    if (!e || e->magic != kEffectMagic || !(e->flags & effFlagsHasEditor)) {
        std::fprintf(stderr, "editor_idle_bench: %s gave no effect with an editor\n",
                     p.path.c_str());
        return 1;
    }
    e->dispatcher(e, effOpen, 0, 0, nullptr, 0);
    e->dispatcher(e, effSetSampleRate, 0, 0, nullptr, kRate);
    e->dispatcher(e, effSetBlockSize, 0, kBlock, nullptr, 0);
    for (auto [index, value] : p.params) e->setParameter(e, index, value);
    e->dispatcher(e, effMainsChanged, 0, 1, nullptr, 0);
    e->dispatcher(e, effStartProcess, 0, 0, nullptr, 0);

    ERect* rect = nullptr;
    e->dispatcher(e, effEditGetRect, 0, 0, &rect, 0);
    const int width = rect ? rect->right - rect->left : 704;
    const int height = rect ? rect->bottom - rect->top : 560;
    const Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0,
                                              width > 0 ? width : 704, height > 0 ? height : 560,
                                              0, 0, 0);
    XMapWindow(display, window);
    XSync(display, False);
    e->dispatcher(e, effEditOpen, 0, 0, reinterpret_cast<void*>(window), 0);

    std::atomic<bool> stop{false};
    std::thread player;
    if (audio) player = std::thread(playAudio, e, std::ref(stop));
    idleFor(e, display, warmup);
    if (!command.empty()) {
        setenv("KELVORAN_BENCH_WINDOW", std::to_string(window).c_str(), 1);
        if (!runWhileIdling(command, e, display))
            std::fprintf(stderr, "editor_idle_bench: the command failed\n");
        idleFor(e, display, 1.0);
    }
    const double thread0 = cpuSeconds(CLOCK_THREAD_CPUTIME_ID);
    const double process0 = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
    idleFor(e, display, seconds);
    const double idleThread = cpuSeconds(CLOCK_THREAD_CPUTIME_ID) - thread0;
    const double process = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - process0;
    stop = true;
    if (player.joinable()) player.join();

    e->dispatcher(e, effEditClose, 0, 0, nullptr, 0);
    e->dispatcher(e, effStopProcess, 0, 0, nullptr, 0);
    e->dispatcher(e, effMainsChanged, 0, 0, nullptr, 0);
    e->dispatcher(e, effClose, 0, 0, nullptr, 0);
    XDestroyWindow(display, window);
    XCloseDisplay(display);
    std::printf("%s, editor open%s, %.1f s after a %.1f s warm-up: idling thread %.2f %% of a "
                "core, whole process %.2f %%\n",
                p.path.c_str(), audio ? " with audio playing" : ", no audio", seconds, warmup,
                100.0 * idleThread / seconds, 100.0 * process / seconds);
    return 0;
}
