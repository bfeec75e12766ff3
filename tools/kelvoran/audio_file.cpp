/*
 * Reads and writes audio files through libsndfile. AudioInput opens a readable file and hands out
 * frames either with every channel interleaved or folded to stereo. outputFormatFor maps a file
 * name's extension to a libsndfile format. AudioOutput then works in a fixed order: open() checks
 * the target and makes a temporary file beside it, write() appends frames, and finish() closes and
 * syncs the temporary file and moves it onto the target. Any failure calls discard(), which closes
 * what is open and removes the temporary file, and the destructor calls it too.
 */
#include "tools/kelvoran/audio_file.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "tools/kelvoran/files.h"

namespace kelvoran::tools {

namespace {
struct OutputFormat {
    const char* extension;
    int format;
};
// Float WAV keeps whatever headroom the reverb adds; the others are what their users expect.
constexpr OutputFormat kOutputFormats[] = {
    {".wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT},    {".flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_24},
    {".ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS},   {".oga", SF_FORMAT_OGG | SF_FORMAT_VORBIS},
    {".aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_24}, {".aif", SF_FORMAT_AIFF | SF_FORMAT_PCM_24},
};
// Shown in outputFormatFor's refusal, so it has to name the same extensions as kOutputFormats.
constexpr const char* kOutputFormatList =
    ".wav (32-bit float WAV), .flac (24-bit FLAC), .ogg or .oga (Ogg Vorbis), .aiff or .aif "
    "(24-bit AIFF)";
}  // namespace

AudioInput::~AudioInput() {
    if (file) sf_close(file);
}

std::string AudioInput::open(const std::string& path) {
    std::error_code ec;
    // A folder is refused first with its own reason; the access check then gives the system's
    // errno reason for a missing or unreadable file before libsndfile tries to open it.
    if (std::filesystem::is_directory(path, ec)) return "cannot read " + path + ": it is a folder";
    // "-" is standard input to libsndfile.
    if (path != "-" && access(path.c_str(), R_OK) != 0)
        return "cannot read " + path + ": " + std::strerror(errno);
    file = sf_open(path.c_str(), SFM_READ, &info);
    if (!file) return "cannot read " + path + ": " + sf_strerror(nullptr);
    // A file with no channel or no rate is refused here, so callers can divide by rate() and size
    // buffers by channels().
    if (info.channels < 1 || info.samplerate <= 0)
        return "cannot read " + path + ": no audio channels or no sample rate";
    return "";
}

int AudioInput::readStereo(float* stereo, int count) {
    const int c = info.channels;
    frameBuffer.resize(size_t(count) * c);
    const int got = int(sf_readf_float(file, frameBuffer.data(), count));
    for (int j = 0; j < got; ++j) {
        stereo[2 * j] = frameBuffer[size_t(j) * c];
        // Channel 1 for stereo or more, and channel 0 again for mono, so a mono file lands on both
        // sides.
        stereo[2 * j + 1] = frameBuffer[size_t(j) * c + (c > 1 ? 1 : 0)];
    }
    return std::max(got, 0);
}

int AudioInput::read(float* frames, int count) {
    return std::max(int(sf_readf_float(file, frames, count)), 0);
}

std::string outputFormatFor(const std::string& path, int& format) {
    std::string ext = std::filesystem::path(path).extension().string();
    // Case is folded first, so "IR.WAV" matches ".wav".
    for (char& c : ext) c = char(std::tolower(static_cast<unsigned char>(c)));
    for (const OutputFormat& f : kOutputFormats)
        if (ext == f.extension) {
            format = f.format;
            return "";
        }
    return "cannot tell which format to write for " + path + ": the extension chooses it, one of " +
           kOutputFormatList;
}

AudioOutput::~AudioOutput() { discard(); }

std::string AudioOutput::open(const std::string& path, int format, int rate, int channels) {
    SF_INFO info = {};
    info.samplerate = rate;
    info.channels = channels;
    info.format = format;
    if (!sf_format_check(&info))
        return "cannot write " + path + ": its format does not take " + std::to_string(channels) +
               " channels at " + std::to_string(rate) + " Hz";
    if (auto e = checkTarget(path); !e.empty()) return e;
    if (auto e = createTempFileBeside(path, temp, fd); !e.empty()) return e;
    target = path;
    // SF_FALSE leaves the descriptor open when libsndfile closes the file, so finish() can still
    // fsync and close it.
    file = sf_open_fd(fd, SFM_WRITE, &info, SF_FALSE);
    if (!file) {
        std::string reason = sf_strerror(nullptr);
        discard();
        return "cannot write " + path + ": " + reason;
    }
    // With clipping on, float samples beyond ±1 are clipped when written to the integer formats
    // instead of wrapping around.
    sf_command(file, SFC_SET_CLIPPING, nullptr, SF_TRUE);
    return "";
}

std::string AudioOutput::write(const float* frames, int count) {
    // A short write discards the temporary file at once, so no partial file is left behind.
    if (sf_writef_float(file, frames, count) != count) {
        std::string reason = sf_strerror(file);
        discard();
        return "could not write all of " + target + ": " + reason;
    }
    written += count;
    return "";
}

std::string AudioOutput::finish() {
    const int closed = sf_close(file);
    file = nullptr;
    // The data is on disk before the name points at it.
    if (closed != 0 || fsync(fd) != 0) {
        discard();
        return "could not write all of " + target;
    }
    close(fd);
    fd = -1;
    std::string e = moveIntoPlace(temp, target);
    temp.clear();
    return e;
}

// Each step checks its own state and then resets it, so discard() can run after finish() or twice
// (the destructor after a failure) without closing or removing anything a second time.
void AudioOutput::discard() {
    if (file) sf_close(file);
    file = nullptr;
    if (fd >= 0) close(fd);
    fd = -1;
    if (!temp.empty()) discardTemp(temp);
    temp.clear();
}

}  // namespace kelvoran::tools
