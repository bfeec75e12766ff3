// kelvoran export-ir: the impulse response of a program, as the editor's export page
// writes it.
#include "tools/kelvoran/export_ir.h"

#include <cctype>
#include <cstdio>
#include <filesystem>

#include "presets/exporter.h"
#include "shell/effect_vst.h"
#include "tools/kelvoran/choices.h"
#include "tools/kelvoran/cleanup.h"
#include "tools/kelvoran/command.h"
#include "tools/kelvoran/files.h"

namespace kelvoran::tools {

namespace fs = std::filesystem;

namespace {
// Both WAV formats share .wav; only the raw format writes .raw.
const char* extensionOf(int format) { return format == exportRawFloat ? ".raw" : ".wav"; }

// From the last dot of the file name on, in lower case ("" without one).
std::string extensionOfName(const std::string& path) {
    // Only the file name is searched, so a dot in a folder name does not count: for "out.d/ir" the
    // result is "".
    std::string file = fs::path(path).filename().string();
    const auto dot = file.rfind('.');
    // The dot is kept and the text is lowered, so "IR.WAV" gives ".wav" and "a.tar.gz" gives
    // ".gz".
    std::string ext = dot == std::string::npos ? "" : file.substr(dot);
    for (char& c : ext) c = char(std::tolower(static_cast<unsigned char>(c)));
    return ext;
}
}  // namespace

// On an unknown word, s is left as it was and false is returned.
bool parseExportFormat(const std::string& text, ExportSettings& s) {
    if (text == "wav16") s.format = exportWav16;
    else if (text == "wav32") s.format = exportWavFloat;
    else if (text == "raw") s.format = exportRawFloat;
    else return false;
    return true;
}

std::string checkExportName(const std::string& path, const ExportSettings& s) {
    std::error_code ec;
    if (path.empty()) return "export-ir needs a file name";
    // The trailing slash catches a folder that does not exist yet, which is_directory would miss.
    if (path.back() == '/' || fs::is_directory(path, ec))
        return path + " is a folder: give a file name, such as " +
               (fs::path(path) / "ir.wav").string();
    const std::string file = fs::path(path).filename().string(), ext = extensionOfName(path);
    // A name that is all extension, such as ".wav", makes file and ext the same length.
    if (file.size() == ext.size())
        return "\"" + file + "\" has no name before its extension: give one, such as ir.wav";
    // An empty extension passes, because the exporter adds the format's own. For example, "ir.wav"
    // with --format raw is refused.
    if (!ext.empty() && ext != extensionOf(s.format))
        return std::string("the ") +
               (s.format == exportRawFloat ? "raw"
                : s.format == exportWav16  ? "wav16"
                                           : "wav32") +
               " export writes " + extensionOf(s.format) + " files, not " + ext +
               " (--format wav16 or wav32 for .wav, raw for .raw)";
    return "";
}

std::string exportImpulse(PluginHost& host, const ExportSettings& s, const std::string& path,
                          std::vector<std::string>& written) {
    // The engine's output count was set when the host was built, and it decides how many files the
    // exporter names.
    ReverbEngine* engine = host.plugin().engine;
    const int stereoFiles = s.monoFiles ? 0 : 1;
    // These are the same names the exporter would write at path. Each one is checked before
    // anything is created, so an unwritable target stops the run with no work done.
    const auto targets = Exporter::fileNames(engine->numOutputs, stereoFiles, s.format, path);
    for (const std::string& t : targets)
        if (auto e = checkTarget(t); !e.empty()) return e;
    // The files appear under their names only once every one of them is complete.
    std::string folder;
    // The folder sits beside path, so the final renames stay in one directory tree and do not copy
    // the data.
    if (auto e = createTempFolderBeside(path, folder); !e.empty()) return e;
    // The file name inside the folder is the one asked for. The exporter's naming then gives
    // temps[i] the same numbering as targets[i].
    const std::string inside = (fs::path(folder) / fs::path(path).filename()).string();
    const auto temps = Exporter::fileNames(engine->numOutputs, stereoFiles, s.format, inside);
    // These are registered after the folder, so on an interrupt the files are removed before it.
    // The result is not checked.
    for (const std::string& t : temps) removeOnInterrupt(t);
    auto discardAll = [&] {
        for (const std::string& t : temps) discardTemp(t);
        discardTemp(folder);
    };
    Exporter exporter(engine);
    std::string error;
    // The rate is passed as a float and normalising as 1 or 0. Every ExportResult case maps to a
    // message except written.
    switch (
        exporter.exportImpulse(s.format, float(s.rate), stereoFiles, s.normalise ? 1 : 0, inside)) {
        case ExportResult::written: break;
        case ExportResult::silentProgram:
            error = "the wet gain is 0: there is no impulse response to write";
            break;
        case ExportResult::cannotCreate: error = "cannot create the files for " + path; break;
        case ExportResult::writeFailed:
            error = "could not write all of the files for " + path;
            break;
        case ExportResult::badRate:
            error = "cannot export at " + std::to_string(s.rate) + " Hz";
            break;
    }
    // Temps and targets are paired by index, so a different count would move files onto the wrong
    // names.
    if (error.empty() && temps.size() != targets.size())
        error = "the export named its files unexpectedly";
    // Files are moved one at a time, stopping at the first failure. Files already moved stay at
    // their targets and stay listed in written.
    for (size_t i = 0; error.empty() && i < targets.size(); ++i) {
        error = moveIntoPlace(temps[i], targets[i]);
        if (error.empty()) written.push_back(targets[i]);
    }
    // This runs whether or not there was an error. Moved files are gone from the folder, so their
    // unlink and rmdir both fail quietly, and rmdir removes the folder only once it is empty.
    discardAll();
    return error;
}

namespace {
int runExportIr(const Options& given) {
    // A copy, because a .raw name may change the format below.
    Options o = given;
    if (o.positional.size() != 1)
        return fail("export-ir needs OUT (see: kelvoran export-ir --help)", kExitUsage);
    const std::string& path = o.positional[0];
    // Without --format, a .raw name asks for raw floats.
    if (!o.formatGiven && extensionOfName(path) == ".raw") o.exportSettings.format = exportRawFloat;
    if (auto e = checkExportName(path, o.exportSettings); !e.empty()) return fail(e, kExitUsage);
    int outputs;
    if (auto e = resolveOutputs(o, outputs); !e.empty()) return fail(e, kExitUsage);
    // The host runs at the export rate, so the engine and the exported response share one rate.
    PluginHost host(float(o.exportSettings.rate), outputs);
    if (!host.ok()) return fail("the plug-in could not be created", kExitFile);
    if (auto e = applyChoices(host, o, outputs); !e.empty()) return fail(e, kExitUsage);
    std::vector<std::string> written;
    // Every failure inside the export counts as a file error, exit status 1.
    if (auto e = exportImpulse(host, o.exportSettings, path, written); !e.empty())
        return fail(e, kExitFile);
    if (!o.quiet)
        for (const std::string& f : written) std::printf("wrote %s\n", f.c_str());
    return 0;
}
}  // namespace

// Its entry in the command table: the shared options it takes and runExportIr as its body.
const Command kExportIrCommand = {
    "export-ir",
    "export-ir OUT [--program N|NAME] [--set NAME=VALUE ...] [--format wav16|wav32|raw]\n"
    "                     [--rate 44100|48000|96000] [--mono-files] [--no-normalise] [--outputs "
    "2|4|5]",
    "usage: kelvoran export-ir OUT [--program N|NAME] [--set NAME=VALUE ...] [--format "
    "wav16|wav32|raw]\n"
    "                          [--rate 44100|48000|96000] [--mono-files] [--no-normalise]\n"
    "                          [--outputs 2|4|5] [--quiet]\n"
    "\n"
    "Writes the impulse response of a program, for convolution reverbs, as the plug-in's\n"
    "export page does: one file per channel pair (L R, Ls Rs, C), or per channel with\n"
    "--mono-files; several files are numbered from 1 (ir1.wav, ir2.wav, ...).\n"
    "\n"
    "  OUT                a file name ending in .wav, .raw or nothing (the format's extension\n"
    "                     is added); not a folder. The files are written in a hidden folder\n"
    "                     beside OUT and renamed into place when all are complete\n"
    "  --program N|NAME   factory program by number 0..89 or name; default 0\n"
    "  --set NAME=VALUE   one parameter, as for render (see: kelvoran params)\n"
    "  --format F         wav16 (16-bit WAV), wav32 (32-bit float WAV, the default) or raw\n"
    "                     (headerless 32-bit float; the default for a .raw name)\n"
    "  --rate R           44100 (default), 48000 or 96000 Hz\n"
    "  --mono-files       one file per channel\n"
    "  --no-normalise     leave the level as the room gives it (default: peak at full scale)\n"
    "  --outputs 2|4|5    output channels (default 2)\n"
    "  --quiet, -q        no list of the files written\n"
    "\n"
    "Exit status: 0 written, 1 a file could not be written, 2 bad arguments.\n",
    takesProgram | takesSet | takesOutputs | takesQuiet | takesExport | takesRate,
    runExportIr,
};

}  // namespace kelvoran::tools
