/*
 * Loads the plug-in library once with dlopen, creates instances through its entry point with a
 * recording callback, and drives them only through the dispatcher and processReplacing. The
 * callback writes what the plug-in asks into one shared Requests record, and each new Instance
 * resets it, so a test only sees requests since its latest Instance. Construction opens the
 * effect, sets 44100 Hz and 512-sample blocks, then resumes unless asked not to.
 */
#include "host.h"

#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <mutex>
#include <stdexcept>

namespace host {

Requests& requests() {
    // A function-local static, so the callback and every Instance share this one record.
    static Requests r;
    return r;
}

VstIntPtr VSTCALLBACK callback(AEffect*, VstInt32 opcode, VstInt32 index, VstIntPtr, void*,
                               float opt) {
    static std::mutex calls;  // the plug-in may call from any of its host's threads
    std::lock_guard<std::mutex> one(calls);
    Requests& r = requests();
    switch (opcode) {
        case audioMasterVersion: return r.version;
        case audioMasterUpdateDisplay: ++r.updateDisplay; return 1;
        case audioMasterAutomate: r.automated.push_back({index, opt}); return 1;
        default: return 0;
    }
}

void* library() {
    // The lambda runs once; if dlopen fails it throws with dlerror's text, and because the static
    // was never initialised, the next call tries to load again.
    static void* lib = [] {
        // Another build of the library may be tried with the same tests.
        const char* other = std::getenv("KELVORAN_PLUGIN");
        void* l = dlopen(other && *other ? other : KELVORAN_PLUGIN_PATH, RTLD_NOW | RTLD_LOCAL);
        if (!l) throw std::runtime_error(dlerror());
        return l;
    }();
    return lib;
}

Entry entry(const char* name) { return reinterpret_cast<Entry>(dlsym(library(), name)); }

Instance::Instance(bool resume) {
    // The reset comes before the entry call, so requests made while the effect is being created
    // count for this instance.
    requests() = Requests{};
    e = entry()(callback);
    if (!e) throw std::runtime_error("the plug-in gave no effect");
    dispatch(effOpen);
    setSampleRate(44100);
    dispatch(effSetBlockSize, 0, 512);
    if (resume) this->resume();
}

Instance::~Instance() {
    if (e) dispatch(effClose);
}

std::string Instance::text(VstInt32 opcode, VstInt32 index) {
    char buffer[256] = {};
    dispatch(opcode, index, 0, buffer);
    return buffer;
}

Bytes Instance::chunk(bool preset) {
    void* data = nullptr;
    VstIntPtr size = dispatch(effGetChunk, preset ? 1 : 0, 0, &data);
    // A zero or negative size, or a null pointer, gives an empty vector; otherwise the plug-in's
    // block is copied out.
    if (size <= 0 || !data) return {};
    auto* p = static_cast<uint8_t*>(data);
    return Bytes(p, p + size);
}

VstIntPtr Instance::setChunk(Bytes data, bool preset) {
    // A block of the host's own, as hosts hand over stored state.
    return dispatch(effSetChunk, preset ? 1 : 0, VstIntPtr(data.size()), data.data());
}

Channels Instance::render(const std::vector<float>& left, const std::vector<float>& right,
                          int block) {
    const size_t n = left.size();
    Channels out(6, std::vector<float>(n));
    std::vector<float> l(left), r(right);
    // The input is copied first because processReplacing takes non-const pointers. For 1000
    // samples with block 512, this makes calls of 512 and then 488.
    for (size_t pos = 0; pos < n; pos += block) {
        int count = int(std::min<size_t>(block, n - pos));
        float* ins[2] = {l.data() + pos, r.data() + pos};
        float* outs[6];
        for (int k = 0; k < 6; ++k) outs[k] = out[k].data() + pos;
        e->processReplacing(e, ins, outs, count);
    }
    return out;
}

Channels Instance::impulse(int length, int block) {
    std::vector<float> x(length);
    x[0] = 1;
    return render(x, x, block);
}

float peak(const std::vector<float>& x, size_t from, size_t to) {
    float p = 0;
    // The end is clamped to the vector's size, so the default SIZE_MAX scans to the last sample.
    for (size_t i = from; i < std::min(to, x.size()); ++i) p = std::max(p, std::fabs(x[i]));
    return p;
}

}  // namespace host
