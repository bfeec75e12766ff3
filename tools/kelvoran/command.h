// The commands of the kelvoran tool: each is one entry of the table in main.cpp, with its
// own help and the shared options it takes.
#pragma once
#include <string>

#include "tools/kelvoran/options.h"

namespace kelvoran::tools {

struct Command {
    const char* name;
    const char* synopsis;  // its line in `kelvoran --help`
    const char* help;      // what `kelvoran NAME --help` prints
    unsigned options;      // OptionSet: the shared options it takes
    int (*run)(const Options& o);
};

extern const Command kProgramsCommand, kParamsCommand, kRenderCommand, kExportIrCommand,
    kDemoCommand, kScreenshotCommand, kAnalyseCommand;

// Exit status of a run that stops.
constexpr int kExitFile = 1;   // a file could not be read or written
constexpr int kExitUsage = 2;  // bad arguments, unknown programs, parameters or values

// Prints "kelvoran: MESSAGE" on stderr and returns code.
int fail(const std::string& message, int code);

}  // namespace kelvoran::tools
