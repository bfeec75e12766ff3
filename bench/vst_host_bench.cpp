// A small VST 2 host that times plug-ins side by side: it loads each Linux VST 2 library
// given, drives it through the ABI only (as a host does) and reports the thread CPU time
// that one second of audio costs. Runs alternate between the plug-ins, so a change in
// the machine's load reaches all of them alike; the median of the runs is reported, and
// every plug-in's ratio to the first one: of the medians, and the median of the ratios
// within each run.
//
//   vst_host_bench [--rate 48000] [--block 512] [--seconds 5] [--runs 5]
//                  [--automate PARAM=A/B] LIBRARY.so[:PARAM=VALUE,...] ...
//
// PARAM=VALUE pairs are set through setParameter after the plug-in is opened (for
// Kelvoran, 45=1 gives 512 rays and 24=1 stereo sources). --automate sets PARAM before
// every block, A and B in turn, as a host's automation would (for Kelvoran, 2=0.30/0.32
// moves the wall absorption), and counts that in the block's time; PARAM=A/B after a
// library does the same for that entry alone, so the same library listed twice, steady
// and automated, gives the ratio of the two from runs that alternate.
#include <time.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "bench/vst_library.h"

namespace {

struct Settings {
    float rate = 48000.0f;
    int block = 512;
    double seconds = 5.0;
    int runs = 5;
};
Settings settings;

VstIntPtr VSTCALLBACK host(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float) {
    switch (opcode) {
        case audioMasterVersion: return 2400;
        case audioMasterGetSampleRate: return VstIntPtr(settings.rate);
        case audioMasterGetBlockSize: return settings.block;
        default: return 0;
    }
}

using bench::Plugin;

double threadSeconds() {
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + 1e-9 * double(t.tv_nsec);
}

// One instance: opened, set up, warmed up for a second, then timed.
bool timeOnce(Plugin& p) {
    AEffect* e = p.entry(host);
    if (!e || e->magic != kEffectMagic || !(e->flags & effFlagsCanReplacing)) {
        std::fprintf(stderr, "vst_host_bench: %s gave no usable effect\n", p.path.c_str());
        return false;
    }
    auto call = [e](VstInt32 op, VstInt32 index, VstIntPtr value, void* ptr, float opt) {
        return e->dispatcher(e, op, index, value, ptr, opt);
    };
    call(effOpen, 0, 0, nullptr, 0);
    if (p.name.empty()) {
        char text[256] = {};
        call(effGetEffectName, 0, 0, text, 0);
        if (!text[0]) call(effGetProductString, 0, 0, text, 0);
        p.name = text[0] ? text : p.path;
        if (p.automated >= 0) p.name += ", automated";
    }
    call(effSetSampleRate, 0, 0, nullptr, settings.rate);
    call(effSetBlockSize, 0, settings.block, nullptr, 0);
    for (auto [index, value] : p.params) e->setParameter(e, index, value);
    call(effMainsChanged, 0, 1, nullptr, 0);
    call(effStartProcess, 0, 0, nullptr, 0);

    const int n = settings.block, ins = std::max(e->numInputs, 1),
              outs = std::max(e->numOutputs, 1);
    std::vector<std::vector<float>> in(ins, std::vector<float>(n)),
        out(outs, std::vector<float>(n));
    std::vector<float*> inPtr(ins), outPtr(outs);
    for (int c = 0; c < ins; ++c) inPtr[c] = in[c].data();
    for (int c = 0; c < outs; ++c) outPtr[c] = out[c].data();
    uint32_t seed = 1;
    auto fill = [&] {  // quiet stereo noise, new every block
        for (auto& channel : in)
            for (float& x : channel)
                seed = seed * 1664525u + 1013904223u, x = float(int32_t(seed)) * 1e-10f;
    };
    const int warm = int(settings.rate / float(n)) + 1;
    const int blocks = int(settings.seconds * settings.rate / n) + 1;
    auto automate = [&](int b) {
        if (p.automated >= 0) e->setParameter(e, p.automated, p.values[b & 1]);
    };
    for (int b = 0; b < warm; ++b)
        fill(), automate(b), e->processReplacing(e, inPtr.data(), outPtr.data(), n);
    double spent = 0;
    bool finite = true;
    for (int b = 0; b < blocks; ++b) {
        fill();
        const double t0 = threadSeconds();
        automate(b);  // as a host's automation, on the audio thread
        e->processReplacing(e, inPtr.data(), outPtr.data(), n);
        spent += threadSeconds() - t0;
        for (float x : out[0]) finite &= std::isfinite(x);
    }
    call(effStopProcess, 0, 0, nullptr, 0);
    call(effMainsChanged, 0, 0, nullptr, 0);
    call(effClose, 0, 0, nullptr, 0);
    if (!finite)
        std::fprintf(stderr, "vst_host_bench: %s gave values that are not finite\n",
                     p.path.c_str());
    const double audio = double(blocks) * n / settings.rate;
    p.msPerSecond.push_back(1e3 * spent / audio);
    return true;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const size_t m = v.size() / 2;
    return v.size() % 2 ? v[m] : 0.5 * (v[m - 1] + v[m]);
}

int usage() {
    std::fprintf(stderr,
                 "usage: vst_host_bench [--rate HZ] [--block N] [--seconds S] [--runs N] "
                 "[--automate PARAM=A/B] LIBRARY.so[:PARAM=VALUE,...] ...\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<Plugin> plugins;
    Plugin everyOne;  // --automate: for every library that names no automation of its own
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto value = [&] { return i + 1 < argc ? argv[++i] : nullptr; };
        if (a == "--automate") {
            const char* v = value();
            if (!v || !bench::parseAutomation(v, everyOne.automated, everyOne.values))
                return usage();
        } else if (a == "--rate" || a == "--block" || a == "--seconds" || a == "--runs") {
            const char* v = value();
            if (!v) return usage();
            if (a == "--rate") settings.rate = std::strtof(v, nullptr);
            if (a == "--block") settings.block = std::atoi(v);
            if (a == "--seconds") settings.seconds = std::strtod(v, nullptr);
            if (a == "--runs") settings.runs = std::atoi(v);
        } else if (a.rfind("--", 0) == 0) {
            return usage();
        } else {
            plugins.push_back(bench::parsePlugin(a));
        }
    }
    if (plugins.empty() || !(settings.rate > 0) || settings.block < 1 || settings.block > 65536 ||
        !(settings.seconds > 0) || settings.runs < 1)
        return usage();
    for (Plugin& p : plugins) {
        if (p.automated < 0) {
            p.automated = everyOne.automated;
            std::copy(everyOne.values, everyOne.values + 2, p.values);
        }
        if (!bench::load(p, "vst_host_bench")) return 1;
    }
    for (int r = 0; r < settings.runs; ++r)
        for (Plugin& p : plugins)
            if (!timeOnce(p)) return 1;

    std::printf("%.0f Hz, %d-sample blocks, %d runs of %.1f s; thread CPU per second of audio\n",
                settings.rate, settings.block, settings.runs, settings.seconds);
    // The machine's speed can drift between runs; the ratio within each run (one of every
    // plug-in, one after the other) drifts far less than the ratio of the medians.
    const std::vector<double>& first = plugins[0].msPerSecond;
    for (const Plugin& p : plugins) {
        const double m = median(p.msPerSecond);
        std::vector<double> perRun;
        for (size_t r = 0; r < p.msPerSecond.size(); ++r)
            perRun.push_back(p.msPerSecond[r] / first[r]);
        std::printf(
            "%-28s median %7.2f ms (min %.2f, max %.2f)  ratio to the first %.2f, "
            "per run %.2f\n",
            p.name.c_str(), m, *std::min_element(p.msPerSecond.begin(), p.msPerSecond.end()),
            *std::max_element(p.msPerSecond.begin(), p.msPerSecond.end()), m / median(first),
            median(perRun));
    }
    return 0;
}
