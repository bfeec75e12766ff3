// kelvoran screenshot: the real editor rendered headless into a PNG, as a host shows it.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "editor/kelvoran_editor.h"
#include "engine/tags.h"
#include "tools/kelvoran/choices.h"
#include "tools/kelvoran/command.h"
#include "tools/kelvoran/host.h"
#include "shell/effect_vst.h"

namespace kelvoran::tools {

namespace {

// A page is selected by sending its tag and value to editor->setParameter, the same way the
// editor's own buttons do.
struct Page {
    const char* name;
    int tag;
    float value;
};
// The command that brings each page up, as the editor's buttons send it.
const Page kPages[] = {{"room", tagViewToggle, 0}, {"3d", tagViewToggle, 1},
                       {"eq", tagEqView, 1},       {"export", tagExport, 1},
                       {"help", tagManual, 1},     {"options", tagOptions, 1}};

// A second of a decaying noise burst, so the taps, meters and rays have something to show.
void playBurst(PluginHost& host) {
    // One second at the host's fixed 44100 Hz.
    const int frames = 44100;
    std::vector<float> in(2 * frames), out(size_t(frames) * host.outputs());
    // A fixed seed for a linear congruential step, so every screenshot is fed the same burst.
    uint32_t r = 1;
    for (int i = 0; i < frames; ++i) {
        r = r * 1664525u + 1013904223u;
        // r>>8 keeps the top 24 bits, 0 to 16777215. Divided by 2^23 (8388608) and reduced by 1,
        // that spans -1 to just under 1. The envelope falls by a factor of e every 2000 samples,
        // about 45 ms.
        const float v = (float(r >> 8) / 8388608.0f - 1.0f) * std::exp(-float(i) / 2000.0f);
        // Both input channels get the same sample.
        in[2 * i] = in[2 * i + 1] = v;
    }
    // The output is thrown away; only the plug-in's internal state after the burst matters here.
    host.process(in.data(), out.data(), frames);
}

int runScreenshot(const Options& o) {
    if (o.positional.size() != 1)
        return fail("screenshot takes one output file (see: kelvoran screenshot --help)",
                    kExitUsage);
    // Without --page the room page is used.
    const std::string pageName = o.page.empty() ? "room" : o.page;
    const Page* page = nullptr;
    for (const Page& p : kPages)
        if (pageName == p.name) page = &p;
    if (!page)
        return fail("--page takes room, 3d, eq, export, help or options, not \"" + pageName + "\"",
                    kExitUsage);

    PluginHost host(44100.0f, 2);
    if (!host.ok()) return fail("the plug-in could not be created", kExitFile);
    // A negative result means no program matched the number or name.
    const int program = findProgram(host, o.program);
    if (program < 0)
        return fail("no program \"" + o.program + "\" (see: kelvoran programs)", kExitUsage);
    // The program is set before the burst, so the burst goes through the chosen program.
    host.setProgram(program);
    playBurst(host);

    // The record's object pointer is cast back to the plug-in class. dynamic_cast yields null if
    // it is not an EffectVST, and that case is reported as the editor failure.
    auto* effect = dynamic_cast<EffectVST*>(static_cast<AudioEffect*>(host.effect->object));
    auto* editor = effect ? effect->kelvoranEditor() : nullptr;
    // A null parent opens the editor without any window, which is what allows rendering without a
    // display.
    if (!editor || !editor->open(nullptr)) return fail("the editor could not be opened", kExitFile);
    editor->setParameter(page->tag, page->value);
    // A few paced idle steps: the views pick up the tracer's copy and draw.
    for (int step = 0; step < 4; ++step) {
        // Each wait is longer than kIdlePeriodMs, so successive idle calls are always at least one
        // idle period apart.
        std::this_thread::sleep_for(std::chrono::milliseconds(kIdlePeriodMs + 5));
        editor->idle();
    }
    const std::string& out = o.positional[0];
    const bool written = editor->getFrame()->renderToPNG(out.c_str());
    // close runs before the write result is checked, so the editor is closed on both the success
    // path and the failure path.
    editor->close();
    if (!written) return fail("cannot write " + out, kExitFile);
    if (!o.quiet) std::printf("wrote %s (program %d, %s page)\n", out.c_str(), program, page->name);
    return 0;
}

}  // namespace

// Only --program, --page and --quiet are accepted; --set and --outputs are rejected during
// parsing.
const Command kScreenshotCommand = {
    "screenshot",
    "screenshot OUT.png [--program N|NAME] [--page room|3d|eq|export|help|options]",
    "usage: kelvoran screenshot OUT.png [--program N|NAME] [--page "
    "room|3d|eq|export|help|options]\n"
    "\n"
    "Renders the plug-in's editor window (704 x 560) without a display into a PNG file,\n"
    "after a second of audio through the program, on the page given (default: room).\n",
    takesProgram | takesPage | takesQuiet,
    runScreenshot,
};

}  // namespace kelvoran::tools
