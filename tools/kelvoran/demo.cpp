// kelvoran demo: the main job on a built-in test phrase, no files needed.
#include <sndfile.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "tools/kelvoran/audio_file.h"
#include "tools/kelvoran/choices.h"
#include "tools/kelvoran/command.h"
#include "tools/kelvoran/export_ir.h"
#include "tools/kelvoran/render.h"

namespace kelvoran::tools {

namespace {
// The one rate for the demo: the phrase's length in frames, the host, both WAV files and the
// durations in the summary all follow from it.
constexpr int kDemoRate = 44100;
constexpr int kDemoFormat = SF_FORMAT_WAV | SF_FORMAT_FLOAT;

// A short dry phrase, interleaved stereo: clicks, a plucked string and noise bursts.
std::vector<float> demoPhrase() {
    // At 44100 Hz, n is 4 s = 176400 frames, and the buffer holds 352800 interleaved samples
    // (left, right) that start silent.
    const int rate = kDemoRate, n = rate * 4;
    std::vector<float> a(2 * size_t(n), 0.0f);
    // A fixed seed gives the same phrase on every run.
    uint32_t seed = 12345;
    auto noise = [&] {
        // Each call steps the seed in place with a linear congruential update, reads the 32 bits
        // as signed and divides by 2^31, giving a value in [-1, 1).
        return float(int32_t(seed = seed * 1664525u + 1013904223u)) / 2147483648.0f;
    };
    // Three clicks of 0.9 on both channels at c*rate/4, so frames 0, 11025 and 22050 (0, 0.25 and
    // 0.5 s).
    for (int c = 0; c < 3; ++c)
        a[2 * size_t(c * rate / 4)] = a[2 * size_t(c * rate / 4) + 1] = 0.9f;
    // Karplus-Strong pluck at 196 Hz from 1 s.
    const int period = rate / 196;
    std::vector<float> string(period);
    for (float& s : string) s = 0.5f * noise();
    // A plucked string has no offset; the string's averaging would keep the noise's own for seconds.
    float offset = 0;
    for (float s : string) offset += s / float(period);
    for (float& s : string) s -= offset;
    // It runs for 1.5 s (66150 frames), from frame 44100 to frame 110249, while k cycles through
    // the 225 slots of the string.
    for (int j = 0, k = 0; j < rate * 3 / 2; ++j, k = (k + 1) % period) {
        const float next = string[(k + 1) % period], v = string[k];
        // The average of two neighbours smooths the highs, and 0.996 makes each pass lose a
        // little. The result goes back into the slot just read, so the next cycle hears the damped
        // string.
        string[k] = 0.996f * 0.5f * (v + next);
        const size_t f = size_t(rate) + j;
        // The left gain is larger than the right, which places the pluck left of centre.
        a[2 * f] += 0.8f * v, a[2 * f + 1] += 0.6f * v;
    }
    // Noise bursts, left then right, at 2.8 and 3.3 s.
    for (int b = 0; b < 2; ++b)
        for (int j = 0; j < rate / 20; ++j) {
            // The bursts start at 2.8 s (frame 123480) and 3.3 s (frame 145530) and last rate/20 =
            // 2205 frames each. The later one ends at frame 147735, inside the 176400 frames.
            const size_t f = size_t(rate) * 28 / 10 + size_t(b) * rate / 2 + j;
            const float env = 1.0f - float(j) / (rate / 20);
            // b is also the channel offset: 0 puts the first burst on the left, 1 puts the second
            // on the right. env falls linearly from 1 toward 0.
            a[2 * f + b] += 0.5f * env * noise();
        }
    return a;
}

int runDemo(const Options& o) {
    if (o.positional.size() > 1)
        return fail("demo takes at most one folder (see: kelvoran demo --help)", kExitUsage);
    // With no folder given, the demo writes into kelvoran-demo under the current directory.
    const std::filesystem::path dir = o.positional.empty() ? "kelvoran-demo" : o.positional[0];
    int outputs;
    // The output count is settled first because the host is built with it.
    if (auto e = resolveOutputs(o, outputs); !e.empty()) return fail(e, kExitUsage);
    PluginHost host(float(kDemoRate), outputs);
    if (!host.ok()) return fail("the plug-in could not be created", kExitFile);
    // The program and the --set values go to a host that was created without error.
    if (auto e = applyChoices(host, o, outputs); !e.empty()) return fail(e, kExitUsage);
    std::error_code ec;
    // An existing folder is not an error; only a failure to create one stops the run.
    std::filesystem::create_directories(dir, ec);
    if (ec) return fail("cannot create " + dir.string() + ": " + ec.message(), kExitFile);

    const std::vector<float> dry = demoPhrase();
    const int dryFrames = int(dry.size() / 2);
    const std::string dryPath = (dir / "dry.wav").string(), wetPath = (dir / "wet.wav").string();
    AudioOutput dryFile;
    // The dry phrase is always stereo and is written and closed before the wet file is opened.
    if (auto e = dryFile.open(dryPath, kDemoFormat, kDemoRate, 2); !e.empty())
        return fail(e, kExitFile);
    if (auto e = dryFile.write(dry.data(), dryFrames); !e.empty()) return fail(e, kExitFile);
    if (auto e = dryFile.finish(); !e.empty()) return fail(e, kExitFile);

    AudioOutput wetFile;
    if (auto e = wetFile.open(wetPath, kDemoFormat, kDemoRate, outputs); !e.empty())
        return fail(e, kExitFile);
    int position = 0;
    // It hands out the phrase from position on, returning fewer frames than asked near the end and
    // 0 after it. position is captured by reference, so each call continues where the last one
    // stopped.
    const ReadStereo read = [&](float* stereo, int count) {
        const int n = std::min(count, dryFrames - position);
        std::copy_n(dry.begin() + 2 * size_t(position), 2 * size_t(n), stereo);
        position += n;
        return n;
    };
    const WriteFrames write = [&](const float* frames, int count) {
        return wetFile.write(frames, count);
    };
    Progress quiet(false);
    // The wet output can run past dryFrames because of the tail. Its frame count is therefore
    // taken from the file at 239, before finish.
    if (auto e = renderStream(host, kDemoRate, dryFrames, read, write, quiet); !e.empty())
        return fail(e, kExitFile);
    const sf_count_t wetFrames = wetFile.framesWritten();
    if (auto e = wetFile.finish(); !e.empty()) return fail(e, kExitFile);

    std::vector<std::string> written;
    // Default settings: float WAV at 44100 Hz, stereo files, normalised. That rate is kDemoRate,
    // the rate the host was built with.
    if (auto e = exportImpulse(host, ExportSettings{}, (dir / "impulse.wav").string(), written);
        !e.empty())
        return fail(e, kExitFile);
    // --quiet only drops the summary; every file has already been written by now.
    if (o.quiet) return 0;
    // The program is looked up again by name or number, only to print its index and name.
    const int program = findProgram(host, o.program);
    std::printf("program %d, %s\n", program, host.programNames()[program].c_str());
    std::printf("wrote %s (%.2f s dry test phrase)\n", dryPath.c_str(),
                double(dryFrames) / kDemoRate);
    std::printf("wrote %s (%.2f s through the reverb)\n", wetPath.c_str(),
                double(wetFrames) / kDemoRate);
    for (const std::string& f : written) std::printf("wrote %s (impulse response)\n", f.c_str());
    return 0;
}
}  // namespace

const Command kDemoCommand = {
    "demo",
    "demo [DIR] [--program N|NAME] [--set NAME=VALUE ...] [--quiet]",
    "usage: kelvoran demo [DIR] [--program N|NAME] [--set NAME=VALUE ...] [--quiet]\n"
    "\n"
    "The main job on a built-in default, no files needed: writes into DIR (default\n"
    "kelvoran-demo) a 4-second dry test phrase (dry.wav), the phrase through the program\n"
    "(wet.wav, with its tail) and the program's impulse response (impulse.wav).\n"
    "\n"
    "  --program N|NAME   factory program by number 0..89 or name; default 0\n"
    "  --set NAME=VALUE   one parameter, as for render (see: kelvoran params)\n"
    "  --quiet, -q        no summary\n",
    takesProgram | takesSet | takesQuiet,
    runDemo,
};

}  // namespace kelvoran::tools
