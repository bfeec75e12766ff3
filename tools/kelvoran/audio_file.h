// Audio files through libsndfile, a block at a time so that memory stays the same
// whatever the length of the file.
#pragma once
#include <sndfile.h>

#include <string>
#include <vector>

namespace kelvoran::tools {

class AudioInput {
public:
    AudioInput() = default;
    AudioInput(const AudioInput&) = delete;
    AudioInput& operator=(const AudioInput&) = delete;
    ~AudioInput();

    // An error text (with libsndfile's reason) or "".
    std::string open(const std::string& path);
    int rate() const { return info.samplerate; }
    int channels() const { return info.channels; }
    sf_count_t frames() const { return info.frames; }
    // Up to `count` frames as interleaved stereo: the first two channels, a mono input on
    // both sides. Returns the frames read, 0 at the end.
    int readStereo(float* stereo, int count);
    // Up to `count` frames of every channel, interleaved. Returns the frames read, 0 at the end.
    int read(float* frames, int count);

private:
    SNDFILE* file = nullptr;
    SF_INFO info = {};
    std::vector<float> frameBuffer;
};

// The libsndfile format for a file name's extension; "" or a refusal that lists the
// extensions the tool writes.
std::string outputFormatFor(const std::string& path, int& format);

// An audio file written under a hidden name beside its target and renamed onto the target
// once complete: a failure, an interrupt or destruction before finish() leaves no file.
class AudioOutput {
public:
    AudioOutput() = default;
    AudioOutput(const AudioOutput&) = delete;
    AudioOutput& operator=(const AudioOutput&) = delete;
    ~AudioOutput();

    // Checks the target and creates the temporary file; an error text or "".
    std::string open(const std::string& path, int format, int rate, int channels);
    std::string write(const float* frames, int count);  // interleaved
    std::string finish();
    sf_count_t framesWritten() const { return written; }

private:
    std::string target, temp;
    SNDFILE* file = nullptr;
    int fd = -1;
    sf_count_t written = 0;
    void discard();
};

}  // namespace kelvoran::tools
