// The command line every command shares: positional arguments and the options a command
// takes, parsed once with a message for anything it does not take.
#pragma once
#include <string>
#include <vector>

#include "tools/kelvoran/export_ir.h"

namespace kelvoran::tools {

// The shared options a command takes.
enum OptionSet : unsigned {
    takesProgram = 1,  // --program N|NAME
    takesSet = 2,      // --set NAME=VALUE (repeatable)
    takesOutputs = 4,  // --outputs 2|4|5
    takesQuiet = 8,    // --quiet
    takesExport = 16,  // --format, --mono-files, --no-normalise
    takesPage = 32,    // --page NAME (screenshot)
    takesRate = 64,    // --rate 44100|48000|96000
    takesAll = 128,    // --all (every factory program)
};

struct Options {
    std::vector<std::string> positional;
    std::string program = "0";
    bool programGiven = false;
    std::vector<std::string> sets;
    int outputs = 0;  // 0: not given
    bool quiet = false;
    bool help = false;
    bool formatGiven = false;
    bool rateGiven = false;
    bool all = false;
    std::string page;  // empty: not given
    ExportSettings exportSettings;
};

// Parses args (the words after the command's name); an error text or "". --help or -h
// anywhere sets help and ends parsing.
std::string parseOptions(const std::vector<std::string>& args, unsigned takes,
                         const std::string& command, Options& o);

}  // namespace kelvoran::tools
