// kelvoran render: a file through the reverb, streamed, into a file of the format its
// name asks for.
#include "tools/kelvoran/render.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "tools/kelvoran/audio_file.h"
#include "tools/kelvoran/choices.h"
#include "tools/kelvoran/command.h"
#include "tools/kelvoran/files.h"

namespace kelvoran::tools {

// The line is drawn only on a terminal, so stderr that is redirected to a file or pipe gets no
// carriage returns.
Progress::Progress(bool wanted) : on(wanted && isatty(STDERR_FILENO)) {}

// The line is redrawn only when the number on it changes: once per percent when the length is
// known, otherwise once per second.
void Progress::show(sf_count_t done, sf_count_t total, int rate) {
    if (!on) return;
    // Whole seconds of input: 100000 frames at 44100 Hz gives 2.
    const long seconds = long(done / rate);
    // A stream that does not say its length (a pipe) shows the time rendered.
    if (total <= 0 || total == SF_COUNT_MAX) {
        if (seconds == shown) return;
        shown = int(seconds);
        std::fprintf(stderr, "\rrendering  %ld:%02ld", seconds / 60, seconds % 60);
    } else {
        // min holds the figure at 100 if more frames arrive than the stated total. For example,
        // 22050 done of 44100 gives 50.
        const int percent = int(100 * std::min(done, total) / total);
        if (percent == shown) return;
        shown = percent;
        // The total length in whole seconds, shown beside the elapsed time as m:ss.
        const long all = long(total / rate);
        std::fprintf(stderr, "\rrendering %3d%%  %ld:%02ld of %ld:%02ld", percent, seconds / 60,
                     seconds % 60, all / 60, all % 60);
    }
    std::fflush(stderr);
}

// The tail message is printed once. \033[K erases whatever the longer percentage line left to its
// right.
void Progress::ringingOut() {
    if (!on || tailShown) return;
    tailShown = true;
    std::fprintf(stderr, "\r\033[Krendering 100%%  letting the tail ring out");
    std::fflush(stderr);
}

void Progress::end() {
    if (!on) return;
    std::fprintf(stderr, "\r\033[K");  // the line goes; the summary follows on stdout
    std::fflush(stderr);
}

std::string renderStream(PluginHost& host, int rate, sf_count_t total, const ReadStereo& read,
                         const WriteFrames& write, Progress& progress) {
    // kChunk is the number of frames read and written per step. stereo holds 2*kChunk floats, and
    // out holds kChunk frames of every output channel.
    constexpr int kChunk = 4096;
    const int channels = host.outputs();
    std::vector<float> stereo(2 * kChunk), out(size_t(kChunk) * channels);
    // Half a second below about -90 dBFS ends the tail; the history bounds the longest tap.
    const sf_count_t quietEnough = std::max(1, rate / 2),
                     longestTail = (sf_count_t(1) << 20) + rate;
    sf_count_t done = 0, tail = 0, quiet = 0;
    // The loop has two phases. Input runs until read returns 0, and after that only zeros are fed;
    // input never turns back on, so read is not called again.
    for (bool input = true;;) {
        int n = input ? read(stereo.data(), kChunk) : 0;
        if (n == 0) {
            input = false;
            // The stop test comes before each tail chunk. At 44100 Hz with 4096-frame chunks,
            // 22050 quiet frames take six silent chunks (24576 frames) before the loop ends.
            if (tail >= longestTail || quiet >= quietEnough) break;
            // The last tail chunk is shortened so tail never exceeds longestTail.
            n = int(std::min<sf_count_t>(kChunk, longestTail - tail));
            // Only the first 2n floats are cleared, which is all that process reads for n stereo
            // frames.
            std::fill(stereo.begin(), stereo.begin() + 2 * n, 0.0f);
        }
        host.process(stereo.data(), out.data(), n);
        // A write error returns its text at once and ends the render.
        if (auto e = write(out.data(), n); !e.empty()) return e;
        if (input) {
            done += n;
            progress.show(done, total, rate);
        } else {
            tail += n;
            float peak = 0;
            for (size_t i = 0; i < size_t(n) * channels; ++i)
                peak = std::max(peak, std::fabs(out[i]));
            // 3e-5 is about -90.5 dBFS (20·log10 of 3e-5). Any sample at or above it, in any
            // channel, resets the count, so the half second of quiet must be unbroken.
            quiet = peak < 3e-5f ? quiet + n : 0;
            progress.ringingOut();
        }
    }
    progress.end();
    return "";
}

namespace {
int runRender(const Options& o) {
    // Exactly two positional words are required: input first, then output.
    if (o.positional.size() != 2)
        return fail("render needs IN and OUT (see: kelvoran render --help)", kExitUsage);
    const std::string& inPath = o.positional[0];
    const std::string& outPath = o.positional[1];
    int outputs, format;
    if (auto e = resolveOutputs(o, outputs); !e.empty()) return fail(e, kExitUsage);
    // The target and format checks need only the names, so they run before the input is opened.
    if (auto e = checkTarget(outPath); !e.empty()) return fail(e, kExitFile);
    if (auto e = outputFormatFor(outPath, format); !e.empty()) return fail(e, kExitUsage);
    AudioInput in;
    if (auto e = in.open(inPath); !e.empty()) return fail(e, kExitFile);
    // The same-file check runs only once the input has opened successfully.
    if (sameFile(inPath, outPath))
        return fail(
            outPath + " is the input file: give another name, the input is never written over",
            kExitUsage);
    if (in.frames() == 0)
        return fail(inPath + " holds no audio (0 frames): nothing to render", kExitFile);
    if (in.channels() > 2)
        std::fprintf(stderr,
                     "kelvoran: %s has %d channels: channels 1 and 2 go through the reverb, "
                     "channels 3 to %d are "
                     "left out\n",
                     inPath.c_str(), in.channels(), in.channels());

    // The plug-in runs at the input file's rate, and the output is opened at that same rate, so no
    // resampling happens here.
    PluginHost host(float(in.rate()), outputs);
    if (!host.ok())
        return fail("the plug-in could not be created at " + std::to_string(in.rate()) + " Hz",
                    kExitFile);
    if (auto e = applyChoices(host, o, outputs); !e.empty()) return fail(e, kExitUsage);
    // Everything that can be checked is checked before the first block is rendered.
    AudioOutput out;
    // The output is opened with `outputs` channels, the same count the host writes into `out` for
    // each frame.
    if (auto e = out.open(outPath, format, in.rate(), outputs); !e.empty())
        return fail(e, kExitFile);

    Progress progress(!o.quiet);
    // Both lambdas capture `in` and `out` by reference; they are used only within this call.
    const ReadStereo read = [&](float* stereo, int count) { return in.readStereo(stereo, count); };
    const WriteFrames write = [&](const float* frames, int count) {
        return out.write(frames, count);
    };
    if (auto e = renderStream(host, in.rate(), in.frames(), read, write, progress); !e.empty())
        return fail(e, kExitFile);
    // The count includes the tail as well as the input. For example, 10 s of input that rings for
    // 3 s more reports 13.00 s.
    const sf_count_t frames = out.framesWritten();
    if (auto e = out.finish(); !e.empty()) return fail(e, kExitFile);
    if (!o.quiet)
        std::printf("wrote %s: %d channels, %d Hz, %.2f s\n", outPath.c_str(), outputs, in.rate(),
                    double(frames) / in.rate());
    return 0;
}
}  // namespace

// --format, --rate and --page are outside this mask, so render rejects them during parsing.
const Command kRenderCommand = {
    "render",
    "render IN OUT [--program N|NAME] [--set NAME=VALUE ...] [--outputs 2|4|5] [--quiet]",
    "usage: kelvoran render IN OUT [--program N|NAME] [--set NAME=VALUE ...] [--outputs 2|4|5] "
    "[--quiet]\n"
    "\n"
    "Runs IN through the reverb and writes OUT at IN's sample rate, followed by the tail\n"
    "until it has fallen below about -90 dBFS (at most 2^20 samples and a second).\n"
    "\n"
    "  IN                 any file libsndfile reads; channels 1 and 2 go through the reverb\n"
    "                     (a mono file feeds both inputs; further channels are left out)\n"
    "  OUT                the extension chooses the format: .wav (32-bit float), .flac (24-bit),\n"
    "                     .ogg or .oga (Ogg Vorbis), .aiff or .aif (24-bit). OUT is written under\n"
    "                     a hidden name beside it and renamed when complete; never IN itself\n"
    "  --program N|NAME   factory program by number 0..89 or name (kelvoran programs); default 0\n"
    "  --set NAME=VALUE   one parameter by name or index (kelvoran params), after the program;\n"
    "                     VALUE is normalised 0..1, or in the unit the parameter shows where it\n"
    "                     shows dB, ms or %: --set \"Wet gain=-6dB\" --set \"DBT Pre-delay=20ms\"\n"
    "  --outputs 2|4|5    output channels (default 2, or what --set 46=0|1|2 chooses)\n"
    "  --quiet, -q        no progress line and no summary\n"
    "\n"
    "Exit status: 0 written, 1 a file could not be read or written, 2 bad arguments.\n"
    "Interrupted (Ctrl-C), it leaves no OUT and no partial file.\n",
    takesProgram | takesSet | takesOutputs | takesQuiet,
    runRender,
};

}  // namespace kelvoran::tools
