// Audio through the plug-in block by block, and the status line that follows it.
#pragma once
#include <sndfile.h>

#include <functional>
#include <string>

#include "tools/kelvoran/host.h"

namespace kelvoran::tools {

// One line on a terminal, rewritten in place as the work goes on; nothing when stderr is
// not a terminal or the user asked for quiet.
class Progress {
public:
    explicit Progress(bool wanted);
    void show(sf_count_t done, sf_count_t total, int rate);
    void ringingOut();
    void end();

private:
    bool on;
    int shown = -1;  // the percentage (or seconds) on the line
    bool tailShown = false;
};

// Fills interleaved stereo frames; returns how many, 0 at the end.
using ReadStereo = std::function<int(float* stereo, int count)>;
// Takes interleaved frames of the host's output count; an error text or "".
using WriteFrames = std::function<std::string(const float* frames, int count)>;

// Everything `read` gives through the plug-in, then silence until the tail has fallen below
// about -90 dBFS for half a second (or the longest tail the history holds). `total` is the
// input length for the progress line (0 when not known). An error text from `write` or "".
std::string renderStream(PluginHost& host, int rate, sf_count_t total, const ReadStereo& read,
                         const WriteFrames& write, Progress& progress);

}  // namespace kelvoran::tools
