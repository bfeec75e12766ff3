// Loading a Linux VST 2 library by hand, as the benchmark hosts do, and reading the
// LIBRARY.so[:PARAM=VALUE,...] argument they take. A value written A/B is automated:
// set before every block, A and B in turn.
#pragma once
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "vst/aeffect.h"

namespace bench {

using Entry = AEffect* (*)(audioMasterCallback);

struct Plugin {
    std::string path;
    std::vector<std::pair<int, float>> params;  // set through setParameter once opened
    int automated = -1;                         // a parameter set before every block
    float values[2] = {0, 0};                   // ... to these in turn
    Entry entry = nullptr;
    std::string name;
    std::vector<double> msPerSecond;
};

inline bool load(Plugin& p, const char* tool) {
    void* lib = dlopen(p.path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!lib) {
        std::fprintf(stderr, "%s: %s\n", tool, dlerror());
        return false;
    }
    p.entry = reinterpret_cast<Entry>(dlsym(lib, "VSTPluginMain"));
    if (!p.entry) p.entry = reinterpret_cast<Entry>(dlsym(lib, "main"));
    if (!p.entry) {
        std::fprintf(stderr, "%s: %s has no VST 2 entry point\n", tool, p.path.c_str());
        return false;
    }
    return true;
}

// PARAM=A/B: the parameter set before every block, and its two values.
// Leaves both untouched unless the whole form is there.
inline bool parseAutomation(const char* text, int& index, float (&values)[2]) {
    int i;
    float a, b;
    if (std::sscanf(text, "%d=%f/%f", &i, &a, &b) != 3) return false;
    index = i, values[0] = a, values[1] = b;
    return true;
}

// LIBRARY.so[:PARAM=VALUE,...], a VALUE of A/B automating PARAM
inline Plugin parsePlugin(const std::string& arg) {
    Plugin p;
    const size_t colon = arg.find(':');
    p.path = arg.substr(0, colon);
    if (colon == std::string::npos) return p;
    const std::string rest = arg.substr(colon + 1);
    for (size_t start = 0; start < rest.size();) {
        size_t end = rest.find(',', start);
        if (end == std::string::npos) end = rest.size();
        const std::string pair = rest.substr(start, end - start);
        const size_t eq = pair.find('=');
        if (!parseAutomation(pair.c_str(), p.automated, p.values) && eq != std::string::npos)
            p.params.push_back(
                {std::atoi(pair.c_str()), std::strtof(pair.c_str() + eq + 1, nullptr)});
        start = end + 1;
    }
    return p;
}

}  // namespace bench
