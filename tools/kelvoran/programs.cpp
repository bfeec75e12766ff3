// kelvoran programs: the factory programs by category, under their whole names.
#include <cstdio>

#include "presets/factory.h"
#include "tools/kelvoran/command.h"
#include "tools/kelvoran/host.h"

namespace kelvoran::tools {

namespace {
// Only names are read, so a 44100 Hz stereo host is enough.
int runPrograms(const Options& o) {
    if (!o.positional.empty()) return fail("programs takes no arguments", kExitUsage);
    PluginHost host(44100.0f, 2);
    if (!host.ok()) return fail("the plug-in could not be created", kExitFile);
    const auto names = host.programNames();
    // Each category covers the indices first to first+count-1, and names is indexed by program
    // number, so the number printed is the one --program takes.
    for (const Category& c : kCategories) {
        std::printf("%s\n", c.menuTitle);
        for (int i = c.first; i < c.first + c.count; ++i)
            std::printf("  %2d  %s\n", i, names[i].c_str());
    }
    return 0;
}
}  // namespace

// The mask 0 rejects every option except --help, which parseOptions checks first.
const Command kProgramsCommand = {
    "programs",
    "programs",
    "usage: kelvoran programs\n"
    "\n"
    "Lists the 90 factory programs by category, with the numbers and names --program takes\n"
    "(a name with or without its category; case, spaces and punctuation do not matter).\n",
    0,
    runPrograms,
};

}  // namespace kelvoran::tools
