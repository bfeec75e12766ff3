// Programs and parameter values as a user names them on the command line, checked
// before anything is rendered.
#pragma once
#include <string>

#include "tools/kelvoran/host.h"
#include "tools/kelvoran/options.h"

namespace kelvoran::tools {

// A program by number 0..89 or by its whole name, with or without its category (case,
// spaces and punctuation do not matter); -1 when there is none.
int findProgram(PluginHost& host, const std::string& what);

// A parameter by name or index 0..46; -1 when there is none.
int findParameter(const std::string& what);

// The host's name of a parameter, or the tool's own for those the host shows unnamed
// (routing, rays, outputs).
std::string toolParameterName(int index);

// What --set takes for a parameter, as shown in messages and by `kelvoran params`:
// "0..1 or -inf to 4.0 dB", "0 or 1", ...
std::string acceptedValues(PluginHost& host, int index, int outputs);

// The output count: --outputs, else what --set 46 chooses, else 2. An error text when the
// two disagree or 46 is given a value it cannot take.
std::string resolveOutputs(const Options& o, int& outputs);

// The program, then each --set in order, then the outputs choice; an error text or "".
std::string applyChoices(PluginHost& host, const Options& o, int outputs);

}  // namespace kelvoran::tools
