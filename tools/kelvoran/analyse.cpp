// kelvoran analyse: the room-acoustic measures of a program's impulse response, as the
// export writes it, or of any impulse-response file.
#include <sndfile.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/tags.h"
#include "presets/acoustics.h"
#include "presets/exporter.h"
#include "presets/factory.h"
#include "tools/kelvoran/audio_file.h"
#include "tools/kelvoran/choices.h"
#include "tools/kelvoran/cleanup.h"
#include "tools/kelvoran/command.h"
#include "tools/kelvoran/export_ir.h"
#include "tools/kelvoran/files.h"

namespace kelvoran::tools {

namespace {
namespace fs = std::filesystem;

// The rate for the plug-in and the export whenever --rate is not given; runAnalyse and runAll both
// fall back to it.
constexpr int kDefaultRate = 48000;
// This caps readResponse: at 48000 Hz it reads at most 120 × 48000 = 5,760,000 frames, and a
// longer file is measured on its first 120 s.
constexpr int kLongestFileSeconds = 120;  // of a file, what a room's response can need

// An impulse response split into channels: channels[k] holds every sample of channel k in time
// order, all channels the same length, at `rate` frames per second.
struct Response {
    int rate = 0;
    std::vector<std::vector<float>> channels;
};

// Reads the file at path into r and returns an error text or "". Frames come in blocks of up to
// 4096 interleaved frames and are split per channel; with c = 2, frame j's right sample sits at
// block[2j + 1]. Reading stops at the end of the file or at the kLongestFileSeconds cap, whichever
// comes first. r.rate is positive here because AudioInput::open refuses a file with no sample
// rate.
std::string readResponse(const std::string& path, Response& r) {
    AudioInput in;
    if (auto e = in.open(path); !e.empty()) return e;
    r.rate = in.rate();
    const int c = in.channels();
    r.channels.assign(size_t(c), {});
    // The cap in frames, held in sf_count_t like `done` so the remaining count below is computed
    // in one type.
    const sf_count_t longest = sf_count_t(kLongestFileSeconds) * r.rate;
    std::vector<float> block(size_t(4096) * c);
    for (sf_count_t done = 0; done < longest;) {
        // The request never exceeds the frames left under the cap, so the last block ends exactly
        // on it: with 5000 frames left the requests are 4096 and then 904.
        const int got = in.read(block.data(), int(std::min<sf_count_t>(4096, longest - done)));
        // read() returns 0 at the end of the file and never a negative count, which ends the loop
        // before the cap.
        if (got == 0) break;
        for (int j = 0; j < got; ++j)
            for (int k = 0; k < c; ++k) r.channels[size_t(k)].push_back(block[size_t(j) * c + k]);
        done += got;
    }
    return "";
}

// The current program's response as export-ir writes it (float, not normalised), read back
// from a scratch folder that is gone afterwards. The wet gain only scales the response, but
// the export ends where the response falls below a fixed level, so a quiet program would
// lose its tail: it is measured at full wet gain.
std::string exportedResponse(PluginHost& host, int rate, Response& r) {
    // Only a positive wet gain is raised to full; a program whose wet gain is 0 is exported at 0.
    if (host.getParameter(kWetGain) > 0) host.setParameter(kWetGain, 1.0f);
    std::error_code ec;
    // The scratch folder goes under the system's temporary directory; without one there is nowhere
    // to write the export.
    const fs::path scratch = fs::temp_directory_path(ec);
    if (ec) return "no folder for scratch files: " + ec.message();
    std::string folder;
    if (auto e = createTempFolderBeside((scratch / "kelvoran-analyse").string(), folder);
        !e.empty())
        return e;
    const std::string file = (fs::path(folder) / "ir.wav").string();
    // Registered before the export starts, so an interrupt during the export still removes the
    // file.
    removeOnInterrupt(file);
    ExportSettings s;
    // One multichannel 32-bit float WAV at the chosen rate, with levels left as rendered, so every
    // channel is measured at the level the program produces.
    s.format = exportWavFloat, s.rate = rate, s.monoFiles = false, s.normalise = false;
    std::vector<std::string> written;
    std::string e = exportImpulse(host, s, file, written);
    // The file is read back only if the export succeeded; either way the first error met is the
    // one returned.
    if (e.empty()) e = readResponse(file, r);
    // Both scratch paths are discarded on success and failure alike, the file before the folder
    // that holds it.
    discardTemp(file);
    discardTemp(folder);
    return e;
}

// One DecayMeasures per channel, in r's channel order, each measured over that channel's whole
// length.
std::vector<DecayMeasures> measureAll(const Response& r) {
    std::vector<DecayMeasures> m;
    for (const auto& c : r.channels) m.push_back(measureImpulse(c.data(), c.size(), float(r.rate)));
    return m;
}

// A figure, or "-" where there is none.
std::string figure(float v, const char* format) {
    // A figure that is not there arrives as NaN; any other value, infinities included, is
    // formatted.
    if (std::isnan(v)) return "-";
    char text[32];
    std::snprintf(text, sizeof text, format, double(v));
    return text;
}

// The column heading for channel k of `channels`: one channel reads "mono", two to five take the
// speaker names in order (two give L R, five give L R Ls Rs C), and six or more are numbered from
// 1.
std::string channelName(int k, int channels) {
    static const char* const kNames[5] = {"L", "R", "Ls", "Rs", "C"};
    return channels <= 5 && channels > 1 ? kNames[k]
           : channels == 1               ? "mono"
                                         : std::to_string(k + 1);
}

// One line of measures: its label, how to take the value from a channel's DecayMeasures, and its
// printf format.
struct Row {
    const char* label;
    // The captureless lambdas in kRows convert to this plain function pointer.
    float (*value)(const DecayMeasures&);
    const char* format;
    // mean averages the channels, most takes the largest, and notInTable leaves the row out of the
    // --all table while keeping it in the per-channel one.
    enum Across { mean, most, notInTable } across = mean;  // how the --all table joins channels
};
// Row order is printed order. printTableHead's twelve columns follow the rows that are not
// notInTable, which are the first twelve here. D50 is scaled from a share to a percent, and the
// burst count becomes a float to fit Row::value.
const Row kRows[] = {
    {"T20 (s)", [](const DecayMeasures& m) { return m.t20; }, "%.2f"},
    {"T30 (s)", [](const DecayMeasures& m) { return m.t30; }, "%.2f"},
    {"EDT (s)", [](const DecayMeasures& m) { return m.edt; }, "%.2f"},
    {"C80 (dB)", [](const DecayMeasures& m) { return m.c80; }, "%.1f"},
    {"D50 (%)", [](const DecayMeasures& m) { return 100 * m.d50; }, "%.0f"},
    {"T30 125 Hz (s)", [](const DecayMeasures& m) { return m.bandT30[0]; }, "%.2f"},
    {"T30 500 Hz (s)", [](const DecayMeasures& m) { return m.bandT30[1]; }, "%.2f"},
    {"T30 2 kHz (s)", [](const DecayMeasures& m) { return m.bandT30[2]; }, "%.2f"},
    {"T30 8 kHz (s)", [](const DecayMeasures& m) { return m.bandT30[3]; }, "%.2f"},
    {"T30 mid (s)", [](const DecayMeasures& m) { return midT30(m); }, "%.2f"},
    {"late bursts", [](const DecayMeasures& m) { return float(m.lateBursts); }, "%.0f", Row::most},
    {"loudest (dB)", [](const DecayMeasures& m) { return m.loudestBurst; }, "%.1f", Row::most},
    {"  at (s)", [](const DecayMeasures& m) { return m.loudestBurstAt; }, "%.2f", Row::notInTable},
};

// Prints one column per channel under a heading with title, rate and length. The length comes from
// the first channel, which readResponse makes as long as every other, and it is 0 when there are
// no channels.
void printChannels(const std::string& title, const Response& r) {
    const auto m = measureAll(r);
    const double seconds = r.channels.empty() ? 0 : double(r.channels[0].size()) / r.rate;
    std::printf("%s: %d Hz, %.2f s\n", title.c_str(), r.rate, seconds);
    std::printf("%-16s", "");
    for (size_t k = 0; k < m.size(); ++k)
        std::printf("%8s", channelName(int(k), int(m.size())).c_str());
    std::printf("\n");
    for (const Row& row : kRows) {
        std::printf("%-16s", row.label);
        for (const DecayMeasures& c : m)
            std::printf("%8s", figure(row.value(c), row.format).c_str());
        std::printf("\n");
    }
}

// One line per program: the mean of its channels, and the most bursts any channel has.
void printTableLine(int program, const std::string& name, const Response& r) {
    const auto m = measureAll(r);
    std::printf("%2d  %-26s", program, name.c_str());
    for (const Row& row : kRows) {
        if (row.across == Row::notInTable) continue;
        // Both joins start at 0. The mean adds each channel's share: T30s of 2.0 and 2.4 give 1.0
        // + 1.2 = 2.2, and a NaN in any channel makes the mean NaN and so "-". fmax passes over a
        // NaN channel, so "most" shows the largest figure among the others, or 0 if no channel has
        // one.
        float v = 0;
        for (const DecayMeasures& c : m)
            v = row.across == Row::most ? std::fmax(v, row.value(c))
                                        : v + row.value(c) / float(m.size());
        std::printf("%7s", figure(v, row.format).c_str());
    }
    std::printf("\n");
}

// Headings and units for the --all table, in kRows order without the notInTable row. The widths
// match printTableLine: 30 for number and name, then 7 per measure.
void printTableHead() {
    std::printf("%-30s%7s%7s%7s%7s%7s%7s%7s%7s%7s%7s%7s%7s\n", "    program", "T20", "T30", "EDT",
                "C80", "D50", "125", "500", "2k", "8k", "mid", "bursts", "loud");
    std::printf("%-30s%7s%7s%7s%7s%7s%7s%7s%7s%7s%7s%7s%7s\n", "", "s", "s", "s", "dB", "%", "s",
                "s", "s", "s", "s", "", "dB");
}

int runAll(const Options& o) {
    // One host serves every program in turn, at --rate or at kDefaultRate.
    const int rate = o.rateGiven ? o.exportSettings.rate : kDefaultRate;
    PluginHost host(float(rate), 2);
    if (!host.ok()) return fail("the plug-in could not be created", kExitFile);
    const auto names = host.programNames();
    std::printf(
        "Every factory program at %d Hz: the mean of the two channels; bursts and loudest from "
        "the\n"
        "channel with the most\n",
        rate);
    printTableHead();
    // Each program is chosen by number through a copy of the options, so the same --set list is
    // applied on top of every program; the first failure ends the run with its exit code.
    for (int p = 0; p < kNumPrograms; ++p) {
        Options one = o;
        one.program = std::to_string(p);
        if (auto e = applyChoices(host, one, 2); !e.empty()) return fail(e, kExitUsage);
        Response r;
        if (auto e = exportedResponse(host, rate, r); !e.empty()) return fail(e, kExitFile);
        // Flushed after each line, so each program's figures show as soon as they are measured.
        printTableLine(p, names[size_t(p)], r);
        std::fflush(stdout);
    }
    return 0;
}

// Checks come in order: at most one file; then --all with neither a file nor --program; then a
// file, measured as read and with no program options; otherwise the chosen program's exported
// response.
int runAnalyse(const Options& o) {
    if (o.positional.size() > 1)
        return fail("analyse takes at most one file (see: kelvoran analyse --help)", kExitUsage);
    const bool file = o.positional.size() == 1;
    if (o.all && (file || o.programGiven))
        return fail("--all measures every program: give no file and no --program", kExitUsage);
    if (o.all) return runAll(o);
    Response r;
    if (file) {
        // A file is measured as it is, so options that pick or change a program are refused rather
        // than ignored.
        if (o.programGiven || o.rateGiven || !o.sets.empty())
            return fail(
                "a file is measured as it is: --program, --set and --rate go with the programs",
                kExitUsage);
        if (auto e = readResponse(o.positional[0], r); !e.empty()) return fail(e, kExitFile);
        printChannels(o.positional[0], r);
        return 0;
    }
    const int rate = o.rateGiven ? o.exportSettings.rate : kDefaultRate;
    PluginHost host(float(rate), 2);
    if (!host.ok()) return fail("the plug-in could not be created", kExitFile);
    // With two outputs, applyChoices ends by setting the outputs choice to 0, whatever --set gave
    // for it.
    if (auto e = applyChoices(host, o, 2); !e.empty()) return fail(e, kExitUsage);
    if (auto e = exportedResponse(host, rate, r); !e.empty()) return fail(e, kExitFile);
    // applyChoices has already accepted o.program, so findProgram returns a valid index for the
    // title.
    const int program = findProgram(host, o.program);
    printChannels(std::to_string(program) + " " + host.programNames()[size_t(program)], r);
    return 0;
}
}  // namespace

// The analyse command as the tool registers it: name, usage line, help text, accepted options and
// runAnalyse.
const Command kAnalyseCommand = {
    "analyse",
    "analyse [IR] [--program N|NAME] [--set NAME=VALUE ...] [--rate 44100|48000|96000] [--all]",
    "usage: kelvoran analyse [--program N|NAME] [--set NAME=VALUE ...] [--rate 44100|48000|96000]\n"
    "       kelvoran analyse IR\n"
    "       kelvoran analyse --all [--set NAME=VALUE ...] [--rate 44100|48000|96000]\n"
    "\n"
    "Measures an impulse response as room acousticians do (ISO 3382-1): a program's, as\n"
    "export-ir writes it (float, not normalised, at full wet gain so that the export's end\n"
    "does not cut a quiet tail short), or that of an audio file. Per channel:\n"
    "\n"
    "  T20, T30, EDT      decay times from the backward-integrated decay curve, fitted over\n"
    "                     -5 to -25 dB, -5 to -35 dB and 0 to -10 dB, extrapolated to 60 dB;\n"
    "                     the curve starts where the response first comes within 20 dB of its "
    "peak\n"
    "  C80                clarity: energy of the first 80 ms against the rest, in dB\n"
    "  D50                definition: share of the energy in the first 50 ms\n"
    "  T30 125 Hz ... 8 kHz  T30 in octave bands (fourth-order Butterworth band edges);\n"
    "                     mid is the mean of 500 Hz and 2 kHz\n"
    "  late bursts        echoes from 50 ms on: runs of 10 ms windows more than 10 dB above the\n"
    "                     median of the windows 100 ms either side, within 60 dB of the loudest;\n"
    "                     loudest gives the most any window stands out, and where\n"
    "\n"
    "A decay the response does not reach shows as \"-\".\n"
    "\n"
    "  IR                 an audio file (WAV, FLAC, AIFF, Ogg ...); its first 120 s are measured\n"
    "  --program N|NAME   factory program by number 0..89 or name; default 0\n"
    "  --set NAME=VALUE   one parameter, as for render (see: kelvoran params)\n"
    "  --rate R           44100, 48000 (default) or 96000 Hz\n"
    "  --all              every factory program, one line each: the mean of its two channels,\n"
    "                     bursts and loudest from the channel with the most\n"
    "\n"
    "Exit status: 0 measured, 1 a file could not be read or written, 2 bad arguments.\n",
    takesProgram | takesSet | takesRate | takesAll,
    runAnalyse,
};

}  // namespace kelvoran::tools
