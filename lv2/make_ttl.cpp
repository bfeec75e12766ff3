// Writes the bundle's Turtle from the parameter table and the factory bank: manifest.ttl,
// kelvoran.ttl (both plug-ins and their ports) and presets.ttl (the 90 programs, their
// port values and their state). Run by the build: nothing here is written by hand.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "base/shared.h"
#include "engine/params.h"
#include "engine/program.h"
#include "lv2/lv2_ports.h"
#include "presets/factory.h"

using namespace kelvoran;
using namespace kelvoran::lv2;

namespace {

// Every file starts with these prefixes, so each of the three Turtle files parses on its own.
const char* const kPrefixes =
    "@prefix atom: <http://lv2plug.in/ns/ext/atom#> .\n"
    "@prefix doap: <http://usefulinc.com/ns/doap#> .\n"
    "@prefix foaf: <http://xmlns.com/foaf/0.1/> .\n"
    "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
    "@prefix pset: <http://lv2plug.in/ns/ext/presets#> .\n"
    "@prefix rdf: <http://www.w3.org/1999/02/22-rdf-syntax-ns#> .\n"
    "@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .\n"
    "@prefix state: <http://lv2plug.in/ns/ext/state#> .\n"
    "@prefix ui: <http://lv2plug.in/ns/extensions/ui#> .\n"
    "@prefix urid: <http://lv2plug.in/ns/ext/urid#> .\n"
    "@prefix xsd: <http://www.w3.org/2001/XMLSchema#> .\n\n";

// A float that reads back to the same bits, as a Turtle double.
std::string number(float x) {
    char text[40];
    // Nine digits after the point make ten significant ones, more than a float needs to read back
    // exactly; 0.5 gives "5.000000000e-01".
    std::snprintf(text, sizeof text, "%.9e", double(x));
    return text;
}

// Only the double quote and the backslash get a backslash before them; the result is wrapped in
// double quotes.
std::string quoted(const std::string& s) {
    std::string out = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

// Each group of three bytes gives four characters, and an empty input gives an empty string; 5
// bytes give 8 characters, the last one '=' because the second group lacks its third byte.
std::string base64(const unsigned char* data, size_t size) {
    static const char* const kAlphabet =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (size_t i = 0; i < size; i += 3) {
        // Up to three bytes are packed into 24 bits, with missing bytes read as zero, then cut
        // into four 6-bit indices.
        const uint32_t n = (uint32_t(data[i]) << 16) |
                           (i + 1 < size ? uint32_t(data[i + 1]) << 8 : 0) |
                           (i + 2 < size ? uint32_t(data[i + 2]) : 0);
        out += kAlphabet[(n >> 18) & 63];
        out += kAlphabet[(n >> 12) & 63];
        out += i + 1 < size ? kAlphabet[(n >> 6) & 63] : '=';
        out += i + 2 < size ? kAlphabet[n & 63] : '=';
    }
    return out;
}

std::string programName(const KelvoranProgram& p) {
    // The name field need not end in a nul, so strnlen stops at kNameSize.
    return std::string(p.name, strnlen(p.name, kNameSize));
}

float slotValue(const KelvoranProgram& p, int param) {
    // The parameter's value is read from the slot that kParameterSlot assigns to it.
    return loadSlot(p.slot[kParameterSlot[param]]);
}

// One control port as a blank node: its default comes from `defaults` (the bank's first program at
// the call site), its range from the table row.
void writeControlPort(std::ostream& out, int param, const KelvoranProgram& defaults) {
    const ParameterRow& row = kParameters[param];
    out << "    [\n        a lv2:InputPort, lv2:ControlPort ;\n"
        << "        lv2:index " << param << " ;\n"
        << "        lv2:symbol " << quoted(portSymbol(param)) << " ;\n"
        << "        lv2:name " << quoted(row.name) << " ;\n"
        << "        lv2:default " << number(slotValue(defaults, param)) << " ;\n"
        << "        lv2:minimum " << number(row.lowest) << " ;\n"
        << "        lv2:maximum " << number(row.highest);
    // Integer ports get a "keep" point at -1 and points 0..5 labelled 1..6; the choice port maps
    // 0, 1 and 2 to 2, 4 and 5 outputs.
    switch (portKind(param)) {
        case PortKind::toggle:
            out << " ;\n        lv2:portProperty lv2:toggled, lv2:integer";
            break;
        case PortKind::integer:
            out << " ;\n        lv2:portProperty lv2:integer ;\n        lv2:scalePoint [ "
                   "rdfs:label \"keep\" ; rdf:value -1 ]";
            for (int k = 0; k < 6; ++k)
                out << ", [ rdfs:label \"" << k + 1 << "\" ; rdf:value " << k << " ]";
            break;
        case PortKind::choice:
            out << " ;\n        lv2:portProperty lv2:integer, lv2:enumeration ;\n"
                << "        lv2:scalePoint [ rdfs:label \"2 outputs\" ; rdf:value 0 ], "
                << "[ rdfs:label \"4 outputs\" ; rdf:value 1 ], [ rdfs:label \"5 outputs\" ; "
                   "rdf:value 2 ]";
            break;
        case PortKind::continuous: break;
    }
    // No separator is written after the closing bracket; the caller adds " ,\n" or " .".
    out << "\n    ]";
}

void writeAudioPort(std::ostream& out, int index, bool input, const char* symbol,
                    const char* name) {
    // The symbol and name are written without escaping, since every caller passes fixed literals.
    out << "    [\n        a lv2:" << (input ? "InputPort" : "OutputPort") << ", lv2:AudioPort ;\n"
        << "        lv2:index " << index << " ;\n"
        << "        lv2:symbol \"" << symbol << "\" ;\n"
        << "        lv2:name \"" << name << "\"\n    ]";
}

// Per variant, all control ports come first, then the two inputs, then v.outputs outputs from
// kFirstAudioOut: out_l and out_r for stereo, all five for surround.
void writePlugins(std::ostream& out, const BankImage& bank) {
    static const char* const kOutSymbols[] = {"out_l", "out_r", "out_ls", "out_rs", "out_c"};
    static const char* const kOutNames[] = {"Out L", "Out R", "Out Ls", "Out Rs", "Out C"};
    out << kPrefixes;
    for (const Variant& v : kVariants) {
        out << "<" << v.uri << ">\n"
            << "    a lv2:Plugin, lv2:ReverbPlugin, doap:Project ;\n"
            << "    doap:name " << quoted(v.name) << " ;\n"
            << "    doap:maintainer [ foaf:name \"Brenvale\" ] ;\n"
            << "    lv2:minorVersion 9 ;\n    lv2:microVersion 10 ;\n"
            << "    lv2:requiredFeature urid:map ;\n"
            << "    lv2:optionalFeature lv2:hardRTCapable ;\n"
            << "    lv2:extensionData state:interface ;\n"
            << "    ui:ui <" << kUiUri << "> ;\n"
            << "    lv2:port\n";
        for (int p = 0; p < kNumControlPorts; ++p) {
            // Each control port ends in a comma because the audio ports always follow it.
            writeControlPort(out, p, bank.programs[0]);
            out << " ,\n";
        }
        writeAudioPort(out, kFirstAudioIn, true, "in_l", "In L");
        out << " ,\n";
        writeAudioPort(out, kFirstAudioIn + 1, true, "in_r", "In R");
        // The comma comes before each output, so the last port is closed by " ." below.
        for (int k = 0; k < v.outputs; ++k) {
            out << " ,\n";
            writeAudioPort(out, kFirstAudioOut + k, false, kOutSymbols[k], kOutNames[k]);
        }
        out << " .\n\n";
    }
    // The UI's required features are the ones instantiate in the UI binary refuses to run without.
    out << "<" << kUiUri << ">\n    a ui:X11UI ;\n    ui:binary <kelvoran_ui.so> ;\n"
        << "    lv2:requiredFeature ui:parent, ui:idleInterface,\n"
        << "        <http://lv2plug.in/ns/ext/instance-access> ;\n"
        << "    lv2:optionalFeature ui:touch, ui:resize ;\n"
        << "    lv2:extensionData ui:idleInterface .\n\n";
    // The keys of the state this plug-in saves.
    const struct {
        const char* uri;
        const char* label;
        const char* comment;
    } keys[] = {
        {kProgramKey, "program",
         "The current program: the same bytes as a VST 2 program chunk of Kelvoran."},
        {kVersionKey, "program version", "Layout version of the program bytes."},
        {kPreferencesKey, "preferences", "The editor's knob mode and dry-value option bits."},
    };
    // Each state key is described as an rdf:Property with a label and a comment.
    for (const auto& k : keys)
        out << "<" << k.uri << ">\n    a rdf:Property ;\n    rdfs:label " << quoted(k.label)
            << " ;\n    rdfs:comment " << quoted(k.comment) << " .\n\n";
}

// writeManifest and writePresets both name presets through this, so their URIs agree; index 3
// gives "urn:brenvale:kelvoran:preset:3".
std::string presetUri(int index) {
    return std::string(kUriBase) + ":preset:" + std::to_string(index);
}

// Each preset holds its port values by symbol, plus a state with the layout version and the
// program's sizeof p bytes as they lie in memory, in base64.
void writePresets(std::ostream& out, const BankImage& bank) {
    out << kPrefixes;
    for (int i = 0; i < kNumPrograms; ++i) {
        const KelvoranProgram& p = bank.programs[i];
        out << "<" << presetUri(i) << ">\n    a pset:Preset ;\n"
            << "    lv2:appliesTo <" << kStereoUri << ">, <" << kSurroundUri << "> ;\n"
            << "    rdfs:label " << quoted(programName(p)) << " ;\n    lv2:port";
        for (int param = 0; param < kNumControlPorts; ++param)
            out << (param ? " ,\n" : "\n") << "        [ lv2:symbol " << quoted(portSymbol(param))
                << " ; pset:value " << number(slotValue(p, param)) << " ]";
        out << " ;\n    state:state [\n"
            << "        <" << kVersionKey << "> " << kProgramVersion << " ;\n"
            << "        <" << kProgramKey << "> \""
            << base64(reinterpret_cast<const unsigned char*>(&p), sizeof p)
            << "\"^^xsd:base64Binary\n    ] .\n\n";
    }
}

// The plug-in binary's name comes from the command line, while the UI binary's name is fixed; each
// preset is listed here with a pointer to presets.ttl.
void writeManifest(std::ostream& out, const BankImage& bank, const std::string& binary) {
    out << kPrefixes;
    for (const Variant& v : kVariants)
        out << "<" << v.uri << ">\n    a lv2:Plugin ;\n    lv2:binary <" << binary << "> ;\n"
            << "    rdfs:seeAlso <kelvoran.ttl> .\n\n";
    out << "<" << kUiUri << ">\n    a ui:X11UI ;\n    ui:binary <kelvoran_ui.so> ;\n"
        << "    rdfs:seeAlso <kelvoran.ttl> .\n\n";
    for (int i = 0; i < kNumPrograms; ++i)
        out << "<" << presetUri(i) << ">\n    a pset:Preset ;\n"
            << "    lv2:appliesTo <" << kStereoUri << ">, <" << kSurroundUri << "> ;\n"
            << "    rdfs:label " << quoted(programName(bank.programs[i])) << " ;\n"
            << "    rdfs:seeAlso <presets.ttl> .\n\n";
}

bool writeFile(const std::string& path, const std::string& text) {
    // Binary mode writes the text byte for byte; the stream's state reports a failed open or
    // write.
    std::ofstream f(path, std::ios::binary);
    f << text;
    return bool(f);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s BUNDLE_DIR BINARY_NAME\n", argv[0]);
        // Exit code 2 marks a usage error, and 1 marks a failed write.
        return 2;
    }
    const std::string dir = argv[1];
    auto bank = std::make_unique<BankImage>();
    // The factory bank is filled before any text is built, since all three files read it.
    fillFactoryBank(*bank);
    // All three texts are built in memory first, so no file is touched until the whole Turtle
    // exists.
    std::ostringstream manifest, plugins, presets;
    writeManifest(manifest, *bank, argv[2]);
    writePlugins(plugins, *bank);
    writePresets(presets, *bank);
    // The && stops at the first failed file; later files are not attempted, and earlier ones stay
    // written.
    const bool ok = writeFile(dir + "/manifest.ttl", manifest.str()) &&
                    writeFile(dir + "/kelvoran.ttl", plugins.str()) &&
                    writeFile(dir + "/presets.ttl", presets.str());
    if (!ok) std::fprintf(stderr, "cannot write the Turtle files in %s\n", dir.c_str());
    return ok ? 0 : 1;
}
