// kelvoran: the command-line face of the plug-in. Every command runs the same effect
// object a host loads; each lives in its own file and has one entry in the table below.
#include <cstdio>
#include <string>
#include <vector>

#include "tools/kelvoran/command.h"

namespace kelvoran::tools {

// Writes the message to stderr after the tool's name and hands the code back, so a caller can end
// with `return fail(...)` in one statement.
int fail(const std::string& message, int code) {
    std::fprintf(stderr, "kelvoran: %s\n", message.c_str());
    return code;
}

}  // namespace kelvoran::tools

using namespace kelvoran::tools;

namespace {

// The usage lines come out in this order, and findCommand returns the first entry whose name
// matches the word exactly.
const Command* const kCommands[] = {
    &kProgramsCommand, &kParamsCommand,     &kRenderCommand,  &kExportIrCommand,
    &kDemoCommand,     &kScreenshotCommand, &kAnalyseCommand,
};

const Command* findCommand(const std::string& name) {
    for (const Command* c : kCommands)
        if (name == c->name) return c;
    return nullptr;
}

// Usage goes to stdout when it was asked for and to stderr when no arguments were given; in that
// second case main returns kExitUsage.
void printUsage(FILE* to) {
    std::fputs("usage:\n", to);
    for (const Command* c : kCommands) std::fprintf(to, "  kelvoran %s\n", c->synopsis);
    std::fputs("\n`kelvoran COMMAND --help` (or `kelvoran help COMMAND`) describes each command.\n",
               to);
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty()) {
        printUsage(stderr);
        return kExitUsage;
    }
    // "help" on its own counts as --help, so the "help COMMAND" branch below only runs when
    // args[1] exists.
    if (args[0] == "--help" || args[0] == "-h" || (args[0] == "help" && args.size() == 1)) {
        printUsage(stdout);
        return 0;
    }
    if (args[0] == "help") {
        const Command* c = findCommand(args[1]);
        if (!c)
            return fail("unknown command \"" + args[1] + "\" (see: kelvoran --help)", kExitUsage);
        std::fputs(c->help, stdout);
        return 0;
    }
    const Command* command = findCommand(args[0]);
    if (!command)
        return fail("unknown command \"" + args[0] + "\" (see: kelvoran --help)", kExitUsage);
    Options o;
    // The command's OptionSet mask limits which options parse. An error in a word before --help
    // still fails, and --help ends parsing, so words after it are never checked.
    if (auto e = parseOptions({args.begin() + 1, args.end()}, command->options, command->name, o);
        !e.empty())
        return fail(e, kExitUsage);
    if (o.help) {
        std::fputs(command->help, stdout);
        return 0;
    }
    // Whatever run returns becomes the process exit status.
    return command->run(o);
}
