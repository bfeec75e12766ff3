// kelvoran params: every parameter with its index, name, value in a program and the text
// the plug-in shows for it.
#include <cstdio>

#include "engine/params.h"
#include "shell/effect_vst.h"
#include "core/parameter_text.h"
#include "tools/kelvoran/choices.h"
#include "tools/kelvoran/command.h"

namespace kelvoran::tools {

namespace {
// Outputs are resolved first because the host is built with that count, and applyChoices gets the
// same number. The rate is fixed at 44100 Hz because no audio file is involved here.
int runParams(const Options& o) {
    if (!o.positional.empty())
        return fail("params takes no arguments (see: kelvoran params --help)", kExitUsage);
    int outputs;
    if (auto e = resolveOutputs(o, outputs); !e.empty()) return fail(e, kExitUsage);
    PluginHost host(44100.0f, outputs);
    if (!host.ok()) return fail("the plug-in could not be created", kExitFile);
    if (auto e = applyChoices(host, o, outputs); !e.empty()) return fail(e, kExitUsage);
    const EffectVST& effect = host.plugin();
    // The program is read back from the engine after applyChoices rather than taken from
    // o.program, so the header names the program the engine holds.
    const int program = effect.engine->currentProgram;
    std::printf("program %d, %s (at 44100 Hz, %d outputs)\n", program,
                host.programNames()[program].c_str(), outputs);
    // The header widths match the row format below, so the columns line up.
    std::printf("%5s  %-20s  %-8s  %-12s  %s\n", "index", "name", "value", "shown", "--set takes");
    for (int i = 0; i < kNumProgramParameters; ++i) {
        // The whole buffer is zeroed for every row, so no text from the previous parameter remains
        // in it.
        char shown[kFormatSize] = "";
        // The shown text comes from the engine object, not through the host's parameter-display
        // opcode.
        formatParameter(*effect.engine, i, shown);
        // %-8.4g keeps four significant digits: 0.5 prints as "0.5" and 0.123456 as "0.1235".
        std::printf("%5d  %-20s  %-8.4g  %-12s  %s\n", i, toolParameterName(i).c_str(),
                    host.getParameter(i), shown, acceptedValues(host, i, outputs).c_str());
    }
    return 0;
}
}  // namespace

const Command kParamsCommand = {
    "params",
    "params [--program N|NAME] [--set NAME=VALUE ...] [--outputs 2|4|5]",
    "usage: kelvoran params [--program N|NAME] [--set NAME=VALUE ...] [--outputs 2|4|5]\n"
    "\n"
    "Lists the 47 parameters of a program (default 0) after any --set: index, name, value,\n"
    "the text the plug-in shows for it, and what --set takes.\n"
    "\n"
    "Values are normalised 0..1, as hosts automate them; the switches, the routing (38..44)\n"
    "and the outputs choice (46) hold whole numbers. Where the plug-in shows a level in dB,\n"
    "a time in ms or a percentage, --set also takes that unit (\"Wet gain=-6dB\") and finds\n"
    "the value that shows it. The host lists 38..46 without a name; the names here are the\n"
    "tool's own, and --set takes them as well as the index.\n",
    takesProgram | takesSet | takesOutputs,
    runParams,
};

}  // namespace kelvoran::tools
