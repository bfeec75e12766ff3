/*
 * Turns the tool's --program, --outputs and --set options into plug-in state. findProgram and
 * findParameter accept either a number or a name compared with case and punctuation folded away.
 * settingValue turns one --set value (plain 0..1, a whole number, or a figure in dB, ms or %) into
 * the normalised value the host takes, searching the plug-in's display formulas by halving.
 * resolveOutputs fixes the output count, which applyChoices uses to check routing values.
 * applyChoices sets the program, applies each --set in order and writes the outputs choice last,
 * returning any refusal as text that says what the parameter accepts.
 */
#include "tools/kelvoran/choices.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "engine/tags.h"
#include "shell/effect_vst.h"
#include "core/parameter_text.h"

namespace kelvoran::tools {

namespace {
// Names for the values the host lists with a blank name, indices 38 to 46.
constexpr const char* kUnnamedParameters[] = {
    "Input 1 channel",   "Input 2 channel",   "Output L channel", "Output R channel",
    "Output Ls channel", "Output Rs channel", "Output C channel", "Rays",
    "Outputs choice",
};
// This ties kUnnamedParameters to indices 38..46; toolParameterName subtracts kSpeakerIn1 to index
// it, so index 45 is named "Rays".
static_assert(kSpeakerIn1 == 38 && kOutputsChoice == 46);

// The outputs choice (index 46) for each output count, and back.
int outputsOfChoice(int choice) { return choice == 0 ? 2 : choice == 1 ? 4 : 5; }
// The inverse of outputsOfChoice: 2 gives 0, 4 gives 1, and anything else gives 2. outputsOfChoice
// maps 0 to 2, 1 to 4, and anything else to 5.
int choiceOfOutputs(int outputs) { return outputs == 2 ? 0 : outputs == 4 ? 1 : 2; }
constexpr const char* kOutputsChoices = "0, 1 or 2 (two, four or five outputs)";

// Keeps only letters and digits, lower-cased: "Hall: Large Room" folds to "halllargeroom", so
// spacing, case and punctuation never stop a match.
std::string folded(const std::string& s) {
    std::string out;
    for (char c : s)
        if (std::isalnum(static_cast<unsigned char>(c)))
            out += char(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// The whole text must be the number: "12" passes, while "12x" and "" fail; strtol skips leading
// spaces. The ±1,000,000 bound keeps the long value within int before the cast.
bool parseWholeNumber(const std::string& s, int& value) {
    char* end = nullptr;
    long v = std::strtol(s.c_str(), &end, 10);
    if (s.empty() || *end != 0 || v < -1000000 || v > 1000000) return false;
    value = int(v);
    return true;
}

// The unit a parameter's value display shows, which --set also takes.
enum class Unit { none, decibels, milliseconds, percent, unknown };

// The unit is decided by which formatter the parameter's display uses; this never returns
// Unit::unknown, which only parseTypedValue sets.
Unit displayUnit(int index) {
    Formatter f = kParameters[index].format;
    if (f == formatDecibels) return Unit::decibels;
    if (f == formatMilliseconds) return Unit::milliseconds;
    if (f == formatPercentRounded || f == formatPercentTruncated || f == formatPercentHundredths)
        return Unit::percent;
    return Unit::none;
}

// Parameters that hold a whole number: the switches, the routing and the outputs choice.
struct WholeRange {
    int low, high;
};
// Fills r and returns true only for whole-number parameters. Routing outputs run 0..outputs-1, so
// four outputs give 0..3.
bool wholeRange(int index, int outputs, WholeRange& r) {
    if (index == kStereo || index == kReverse) r = {0, 1};
    else if (index == kSpeakerIn1 || index == kSpeakerIn2) r = {0, 1};  // the two host inputs
    else if (index >= kSpeakerOut1 && index <= kSpeakerOut5) r = {0, outputs - 1};
    else if (index == kOutputsChoice) r = {0, 2};
    else return false;
    return true;
}

// A value as typed: a number with an optional unit.
struct TypedValue {
    double number = 0;
    Unit unit = Unit::none;
};

// False when the text is no number; an unknown unit is kept as Unit::unknown.
bool parseTypedValue(const std::string& text, TypedValue& v) {
    const char* start = text.c_str();
    char* end = nullptr;
    // strtod takes the leading number, "inf" included. What follows, with spaces dropped and
    // lower-cased, is the unit, so "-3 dB" and "-3db" both read as decibels and "3 foo" as
    // unknown.
    v.number = std::strtod(start, &end);
    if (end == start || std::isnan(v.number)) return false;
    std::string unit;
    for (const char* c = end; *c; ++c)
        if (!std::isspace(static_cast<unsigned char>(*c)))
            unit += char(std::tolower(static_cast<unsigned char>(*c)));
    v.unit = unit.empty()   ? Unit::none
             : unit == "db" ? Unit::decibels
             : unit == "ms" ? Unit::milliseconds
             : unit == "%"  ? Unit::percent
                            : Unit::unknown;
    // Only a level may be minus infinity: silence.
    return !std::isinf(v.number) || (v.unit == Unit::decibels && v.number < 0);
}

// The display's quantity for a typed value in the display's unit.
float displayQuantity(const TypedValue& v) {
    // A dB level becomes the display's linear quantity: -6 dB gives 10^(-6/20) ≈ 0.501 and -inf
    // gives 0. 50% gives 0.5, and milliseconds pass through unchanged.
    switch (v.unit) {
        case Unit::decibels:
            return std::isinf(v.number) ? 0.0f : float(std::pow(10.0, v.number / 20.0));
        case Unit::percent: return float(v.number / 100.0);
        default: return float(v.number);
    }
}

// The display's quantity for normalised value x, by the plug-in's own formulas.
float displayedAt(PluginHost& host, int index, float x) {
    // This uses the engine's current sample rate, so a display that depends on the rate follows
    // the host's rate.
    return displayedValueAt(index, x, host.plugin().engine->sampleRate);
}

// The quantity at one end of the range, in the unit typed: "-inf", "4.0", "70".
std::string unitText(Unit unit, float quantity) {
    // A quantity of 0.5 shows as "-6.0" in dB and 0.123456 as "12.35" in percent; other units
    // round to two decimals.
    char text[32];
    if (unit == Unit::decibels) {
        if (quantity <= 0) return "-inf";
        std::snprintf(text, sizeof text, "%.1f", 20.0 * std::log10(quantity));
    } else if (unit == Unit::percent) {
        std::snprintf(text, sizeof text, "%g", std::round(quantity * 10000.0) / 100.0);
    } else {
        std::snprintf(text, sizeof text, "%g", std::round(quantity * 100.0) / 100.0);
    }
    return text;
}

const char* unitName(Unit unit) {
    return unit == Unit::decibels       ? " dB"
           : unit == Unit::milliseconds ? " ms"
           : unit == Unit::percent      ? "%"
                                        : "";
}

// Quotes a parameter's name and adds its index, as in "Rays" (45).
std::string described(int index) {
    std::string text = toolParameterName(index);
    return text.insert(0, 1, '"') + "\" (" + std::to_string(index) + ")";
}

// The normalised value for a typed value in the display's unit: the display's quantity
// rises with the value for every parameter that has a unit, so halving finds it.
std::string valueForDisplay(PluginHost& host, int index, const TypedValue& typed, float& x,
                            const std::string& text, int outputs) {
    // The display's quantities at the two ends of the range. A slack of 1e-4 of the span absorbs
    // float rounding, both in the range check and in the final check.
    const float low = displayedAt(host, index, 0.0f), high = displayedAt(host, index, 1.0f);
    const float target = displayQuantity(typed);
    const float slack = 1e-4f * (high - low);
    if (!(target >= low - slack && target <= high + slack)) {
        return described(index) + " takes " + acceptedValues(host, index, outputs) + ": got " +
               text;
    }
    float a = 0.0f, b = 1.0f;
    // Forty halvings narrow [a, b] far below float resolution. While the display rises, a stays
    // below the target and b at or above it.
    for (int k = 0; k < 40; ++k) {
        const float mid = 0.5f * (a + b);
        (displayedAt(host, index, mid) < target ? a : b) = mid;
    }
    // Whichever end of the final interval displays closer to the target is taken.
    x = std::fabs(displayedAt(host, index, a) - target) <=
                std::fabs(displayedAt(host, index, b) - target)
            ? a
            : b;
    // A display that stopped rising with its value would leave the halving off target.
    if (std::fabs(displayedAt(host, index, x) - target) > slack) {
        return described(index) + " cannot be set to " + text + "; give a value 0..1";
    }
    return "";
}

// The normalised value --set gives a parameter; an error text that says what it takes.
std::string settingValue(PluginHost& host, int index, const std::string& text, int outputs,
                         float& x) {
    // Built first, so every refusal below says what the parameter accepts.
    const std::string takes = described(index) + " takes " + acceptedValues(host, index, outputs);
    TypedValue typed;
    if (!parseTypedValue(text, typed)) return takes + ": \"" + text + "\" is not a number";
    WholeRange whole;
    const bool isWhole = wholeRange(index, outputs, whole);
    // Without a unit, a whole-number parameter takes the integer itself (a routing output of 3 is
    // set as 3.0), and any other parameter takes a normalised 0..1.
    if (typed.unit == Unit::none) {
        const bool fits = isWhole ? typed.number == std::floor(typed.number) &&
                                        typed.number >= whole.low && typed.number <= whole.high
                                  : typed.number >= 0.0 && typed.number <= 1.0;
        if (!fits) return takes + ": got " + text;
        x = float(typed.number);
        return "";
    }
    // A unit is refused on whole-number and unitless parameters, and when it is not dB, ms or %. A
    // known unit other than the display's, such as ms on a dB parameter, is refused next.
    if (isWhole || displayUnit(index) == Unit::none || typed.unit == Unit::unknown)
        return takes + (displayUnit(index) == Unit::none ? " with no unit" : "") + ": got " + text +
               " (--set converts dB, ms and %, where the parameter shows them)";
    if (typed.unit != displayUnit(index)) return takes + ": got " + text;
    return valueForDisplay(host, index, typed, x, text, outputs);
}
}  // namespace

// Returns the index, or -1. A number must lie in 0..kNumPrograms-1. A name first matches a
// program's full folded name, then the part after its first colon, so "Large Room" finds "Hall:
// Large Room"; among equal matches the lowest index wins.
int findProgram(PluginHost& host, const std::string& what) {
    int n;
    if (parseWholeNumber(what, n)) return n >= 0 && n < kNumPrograms ? n : -1;
    const auto names = host.programNames();
    for (int i = 0; i < int(names.size()); ++i)
        if (folded(names[i]) == folded(what)) return i;
    for (int i = 0; i < int(names.size()); ++i)  // the name without its category
        if (auto colon = names[i].find(':');
            colon != std::string::npos && folded(names[i].substr(colon + 1)) == folded(what))
            return i;
    return -1;
}

int findParameter(const std::string& what) {
    int n;
    if (parseWholeNumber(what, n)) return n >= 0 && n < kNumProgramParameters ? n : -1;
    // A name with no letters or digits is refused before the search.
    if (folded(what).empty()) return -1;
    for (int i = 0; i < kNumProgramParameters; ++i)
        if (folded(toolParameterName(i)) == folded(what)) return i;
    return -1;
}

std::string toolParameterName(int index) {
    // The indices the host lists with a blank name get the tool's own names.
    if (index >= kSpeakerIn1 && index <= kOutputsChoice) return kUnnamedParameters[index - kSpeakerIn1];
    return parameterName(index);
}

// Describes the input a parameter accepts: "0 or 1" for switches, "a whole number 0..4" for
// routing with five outputs, and "0..1, or -inf to 6.0 dB" for a dB display whose quantity runs
// from 0 to 2.
std::string acceptedValues(PluginHost& host, int index, int outputs) {
    WholeRange whole;
    if (index == kOutputsChoice) return kOutputsChoices;
    if (wholeRange(index, outputs, whole)) {
        if (whole.high == whole.low + 1)
            return std::to_string(whole.low) + " or " + std::to_string(whole.high);
        return "a whole number " + std::to_string(whole.low) + ".." + std::to_string(whole.high);
    }
    const Unit unit = displayUnit(index);
    if (unit == Unit::none) return "0..1";
    const float low = displayedAt(host, index, 0.0f), high = displayedAt(host, index, 1.0f);
    return "0..1, or " + unitText(unit, low) + " to " + unitText(unit, high) + unitName(unit);
}

// Starts from --outputs, or 2, and checks each --set that names the outputs choice: "Outputs
// choice=1" means four outputs. A value outside 0..2, or one that disagrees with a given
// --outputs, is an error. With several such --set options, the last one decides.
std::string resolveOutputs(const Options& o, int& outputs) {
    outputs = o.outputs ? o.outputs : 2;
    for (const std::string& s : o.sets) {
        const auto eq = s.find('=');
        if (eq == std::string::npos || findParameter(s.substr(0, eq)) != kOutputsChoice) continue;
        int choice;
        if (!parseWholeNumber(s.substr(eq + 1), choice) || choice < 0 || choice > 2)
            return described(kOutputsChoice) + " takes " + kOutputsChoices + ": got " + s.substr(eq + 1);
        if (o.outputs && o.outputs != outputsOfChoice(choice))
            return "--set " + s + " asks for " + std::to_string(outputsOfChoice(choice)) +
                   " outputs and --outputs " + std::to_string(o.outputs) + " for " +
                   std::to_string(o.outputs) + ": give only one of them";
        outputs = outputsOfChoice(choice);
    }
    return "";
}

// The program is chosen before any --set, so each --set applies on top of it. The outputs choice
// is skipped in the loop and written last from `outputs`.
std::string applyChoices(PluginHost& host, const Options& o, int outputs) {
    const int program = findProgram(host, o.program);
    if (program < 0)
        return "no program \"" + o.program + "\": give 0..89 or a name (see: kelvoran programs)";
    host.setProgram(program);
    for (const std::string& s : o.sets) {
        const auto eq = s.find('=');
        if (eq == std::string::npos) return "--set needs NAME=VALUE, got \"" + s + "\"";
        const int index = findParameter(s.substr(0, eq));
        if (index < 0) return "no parameter \"" + s.substr(0, eq) + "\" (see: kelvoran params)";
        if (index == kOutputsChoice) continue;  // resolved with --outputs
        float x;
        if (auto e = settingValue(host, index, s.substr(eq + 1), outputs, x); !e.empty()) return e;
        host.setParameter(index, x);
    }
    host.setParameter(kOutputsChoice, float(choiceOfOutputs(outputs)));
    return "";
}

}  // namespace kelvoran::tools
