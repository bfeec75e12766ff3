/*
 * Turns the words after a command name into Options. A word of two or more characters that starts
 * with '-' is looked up in a fixed table and checked against the command's OptionSet mask. If it
 * takes a value, that value is the next word, and takeOption stores the result. Every other word
 * becomes positional. The first problem ends parsing with a message that points at that command's
 * help.
 */
#include "tools/kelvoran/options.h"

namespace kelvoran::tools {

namespace {
// hasValue decides whether the following word is consumed as this option's value.
struct OptionInfo {
    const char* name;
    OptionSet set;
    bool hasValue;
};
// Several names share one set bit: --quiet and -q, and the four export options under takesExport.
// A command therefore takes the whole group or none of it.
constexpr OptionInfo kOptions[] = {
    {"--program", takesProgram, true},
    {"--set", takesSet, true},
    {"--outputs", takesOutputs, true},
    {"--quiet", takesQuiet, false},
    {"-q", takesQuiet, false},
    {"--format", takesExport, true},
    {"--rate", takesRate, true},
    {"--mono-files", takesExport, false},
    {"--no-normalise", takesExport, false},
    {"--no-normalize", takesExport, false},
    {"--page", takesPage, true},
    {"--all", takesAll, false},
};

const OptionInfo* findOption(const std::string& name) {
    for (const OptionInfo& info : kOptions)
        if (name == info.name) return &info;
    return nullptr;
}

// One option with its value (empty for a flag); an error text or "".
std::string takeOption(const std::string& name, const std::string& value, Options& o) {
    // Only names in kOptions reach this point, so the final else catches --no-normalise and
    // --no-normalize alone. The comma operator sets both program fields in one statement.
    if (name == "--program") o.program = value, o.programGiven = true;
    else if (name == "--set") o.sets.push_back(value);
    else if (name == "--outputs") {
        // The value is matched against the fixed list before std::stoi, so stoi never sees text it
        // could throw on.
        if (value != "2" && value != "4" && value != "5")
            return "--outputs takes 2, 4 or 5, not \"" + value + "\"";
        o.outputs = std::stoi(value);
    } else if (name == "--format") {
        if (!parseExportFormat(value, o.exportSettings))
            return "--format takes wav16, wav32 or raw, not \"" + value + "\"";
        o.formatGiven = true;
    } else if (name == "--rate") {
        if (value != "44100" && value != "48000" && value != "96000")
            return "--rate takes 44100, 48000 or 96000, not \"" + value + "\"";
        o.exportSettings.rate = std::stoi(value);
        o.rateGiven = true;
    } else if (name == "--quiet" || name == "-q") o.quiet = true;
    else if (name == "--mono-files") o.exportSettings.monoFiles = true;
    else if (name == "--page") o.page = value;
    else if (name == "--all") o.all = true;
    else o.exportSettings.normalise = false;  // --no-normalise
    return "";
}
}  // namespace

std::string parseOptions(const std::vector<std::string>& args, unsigned takes,
                         const std::string& command, Options& o) {
    const std::string seeHelp = " (see: kelvoran " + command + " --help)";
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // --help is tested before any other check on the word, so it also works for a command
        // whose mask is 0.
        if (a == "--help" || a == "-h") {
            o.help = true;
            return "";
        }
        // "-" alone and any word not starting with '-' are positional. A negative number such as
        // "-6" is looked up as an option and fails as unknown.
        if (a.size() < 2 || a[0] != '-') {
            o.positional.push_back(a);
            continue;
        }
        const OptionInfo* info = findOption(a);
        if (!info) return "unknown option " + a + seeHelp;
        // The option exists but is outside this command's mask.
        if (!(takes & info->set)) return command + " does not take " + a + seeHelp;
        std::string value;
        if (info->hasValue) {
            // The value is the next word as it stands, even one that starts with '-'. For example,
            // "--set --help" stores "--help" in sets.
            if (i + 1 >= args.size()) return a + " needs a value" + seeHelp;
            value = args[++i];
        }
        if (auto e = takeOption(a, value, o); !e.empty()) return e;
    }
    return "";
}

}  // namespace kelvoran::tools
