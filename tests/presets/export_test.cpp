// Impulse-response export: the files, their headers and samples, and the engine afterwards.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "presets/exporter.h"
#include "presets/factory.h"
#include "tests/engine/fixture.h"

using namespace kelvoran;
using namespace kelvoran::test;

namespace {

// Reads the whole file as raw bytes. A path that cannot be opened gives an empty vector, which
// readWav then reports as too short.
std::vector<unsigned char> readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Assembles a little-endian 32-bit value. The top byte is widened to uint32_t before its shift by
// 24, so it never lands in the sign bit of int. For example, bytes 10 00 00 00 give 16, the fmt
// chunk size that readWav checks.
uint32_t le32(const unsigned char* p) {
    return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24;
}
// Builds a little-endian 16-bit value. readWav reinterprets it as int16_t for 16-bit samples, so
// bytes FF 7F give 32767 and bytes 00 80 give -32768.
uint16_t le16(const unsigned char* p) { return uint16_t(p[0] | p[1] << 8); }

// A WAV file as written: the header fields and the samples (16-bit ones as integers).
struct Wav {
    // The number of bytes actually on disk. It is compared with dataSize to show that no chunk
    // follows the samples.
    size_t fileSize = 0;
    uint32_t riffSize = 0, rate = 0, byteRate = 0, dataSize = 0;
    uint16_t format = 0, channels = 0, blockAlign = 0, bits = 0;
    // The decoded samples: integer-valued floats for 16-bit files, the stored floats otherwise.
    std::vector<float> samples;
    // The raw sample bytes after the header, kept so that files can be compared byte for byte.
    std::vector<unsigned char> data;
};

// Parses only the 44-byte canonical layout: the RIFF header, a 16-byte fmt chunk, then the data
// chunk at offset 36. A header mismatch is recorded as a non-fatal failure and parsing goes on, so
// a single run reports every wrong field.
Wav readWav(const std::string& path) {
    const auto b = readFile(path);
    Wav w;
    w.fileSize = b.size();
    // The file is too short for a header, so only fileSize is set and every other field stays
    // zero.
    if (b.size() < 44) {
        ADD_FAILURE() << path << ": " << b.size() << " bytes";
        return w;
    }
    EXPECT_EQ(std::string(b.begin(), b.begin() + 4), "RIFF");
    EXPECT_EQ(std::string(b.begin() + 8, b.begin() + 16), "WAVEfmt ");
    EXPECT_EQ(le32(&b[16]), 16u);
    EXPECT_EQ(std::string(b.begin() + 36, b.begin() + 40), "data");
    w.riffSize = le32(&b[4]);
    w.format = le16(&b[20]), w.channels = le16(&b[22]);
    w.rate = le32(&b[24]), w.byteRate = le32(&b[28]);
    w.blockAlign = le16(&b[32]), w.bits = le16(&b[34]);
    w.dataSize = le32(&b[40]);
    w.data.assign(b.begin() + 44, b.end());
    // Steps bits/8 bytes per sample and ignores a trailing fragment shorter than one sample. Any
    // width other than 16 is read as a 4-byte float.
    for (size_t i = 0; i + w.bits / 8 <= w.data.size(); i += w.bits / 8) {
        if (w.bits == 16) w.samples.push_back(float(int16_t(le16(&w.data[i]))));
        else {
            float x;
            // Uses memcpy rather than a pointer cast, because the bytes need not be aligned for
            // float.
            std::memcpy(&x, &w.data[i], 4);
            w.samples.push_back(x);
        }
    }
    return w;
}

// Returns the peak absolute value, or 0 for an empty vector.
float largest(const std::vector<float>& v) {
    float m = 0;
    for (float x : v) m = std::max(m, std::fabs(x));
    return m;
}

// A small absorbing box, a listener near the source, 16 rays: short responses.
void setUpRoom(ReverbEngine& e, int outputs) {
    // The output count is set before switchProgram so that the switch sees it.
    e.numOutputs = outputs;
    KelvoranProgram& p = e.programs[0];
    // Clearing the wall count first makes the box the only walls in program 0.
    p.numWalls = 0;
    addBox(p, 18, 18, 32, 30);
    p.slot[parNumRays] = 0.0f;
    p.slot[parAbsorb] = 0.9f;
    p.slot[parDiffMod] = 0.0f;
    p.slot[parEarsX] = 0.52f, p.slot[parEarsY] = 0.5f;
    // The slots are written into program 0 first and only then applied to the engine by switching
    // to it.
    switchProgram(e, 0);
}

// Each test gets a fresh temporary directory and an engine set up with two outputs. engine must be
// declared before exporter: members initialise in declaration order, so engine.get() is already
// valid when the exporter is built.
struct ExportFixture : ::testing::Test {
    std::string dir;
    std::unique_ptr<ReverbEngine> engine = std::make_unique<ReverbEngine>();
    Exporter exporter{engine.get()};

    void SetUp() override {
        // mkdtemp rewrites the XXXXXX in place, so the template must be a writable array.
        char name[] = "/tmp/kelvoran-export-XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        dir = name;
        setUpRoom(*engine, 2);
    }
    // Removes the directory and everything a test left in it, including the directories and links
    // that some tests make.
    void TearDown() override { std::filesystem::remove_all(dir); }
    std::string at(const std::string& file) const { return dir + "/" + file; }
    // Lists only the names directly in the directory. Tests use it to check that an export wrote
    // exactly the expected files and nothing else.
    std::set<std::string> files() const {
        std::set<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(dir))
            names.insert(entry.path().filename().string());
        return names;
    }
    // Called between the cases of one test, so the next file-set comparison sees only the latest
    // export.
    void clearDir() {
        for (const std::string& f : files()) std::filesystem::remove_all(at(f));
    }
    // name is the path handed to the exporter. The files it writes may have other names, as the
    // table in FileTableAndWavHeaders shows.
    ExportResult run(int format, int stereo, int normalise, const std::string& name,
                     float rate = 44100.0f) {
        return exporter.exportImpulse(format, rate, stereo, normalise, at(name));
    }
};

struct ExpectedFile {
    const char* name;
    int channels;
};

}  // namespace

// Each case fixes the output count, stereo flag, format and path, and lists the expected files
// with their channel counts. As the table reads, a single stereo pair keeps the path, gaining
// ".wav" when it lacks it ("irx.a" becomes "irx.a.wav"). Several files are numbered from 1 before
// ".wav" ("ir.raw" gives "ir1.wav"). In stereo the outputs go in pairs and the third file is mono,
// for five and six outputs alike.
TEST_F(ExportFixture, FileTableAndWavHeaders) {
    const struct {
        int outputs, stereo, format;
        const char* path;
        float rate;
        std::vector<ExpectedFile> expected;
    } cases[] = {
        {2, 1, exportWavFloat, "ir.wav", 48000, {{"ir.wav", 2}}},
        {2, 0, exportWavFloat, "ir", 44100, {{"ir1.wav", 1}, {"ir2.wav", 1}}},
        {2, 1, exportWav16, "irx.a", 44100, {{"irx.a.wav", 2}}},
        {4, 1, exportWavFloat, "ir.wav", 44100, {{"ir1.wav", 2}, {"ir2.wav", 2}}},
        {4,
         0,
         exportWav16,
         "ir.raw",
         96000,
         {{"ir1.wav", 1}, {"ir2.wav", 1}, {"ir3.wav", 1}, {"ir4.wav", 1}}},
        {5, 1, exportWavFloat, "ir.wav", 44100, {{"ir1.wav", 2}, {"ir2.wav", 2}, {"ir3.wav", 1}}},
        {5,
         0,
         exportWav16,
         "ir.wav",
         48000,
         {{"ir1.wav", 1}, {"ir2.wav", 1}, {"ir3.wav", 1}, {"ir4.wav", 1}, {"ir5.wav", 1}}},
        {6, 1, exportWav16, "ir.wav", 44100, {{"ir1.wav", 2}, {"ir2.wav", 2}, {"ir3.wav", 1}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.outputs << " outputs, " << c.path);
        clearDir();
        setUpRoom(*engine, c.outputs);
        ASSERT_EQ(run(c.format, c.stereo, 1, c.path, c.rate), ExportResult::written);
        std::set<std::string> names;
        for (const ExpectedFile& f : c.expected) names.insert(f.name);
        EXPECT_EQ(files(), names);
        // Bytes per sample: 2 for 16-bit PCM, 4 for float.
        const uint32_t bytes = c.format == exportWav16 ? 2 : 4;
        for (const ExpectedFile& f : c.expected) {
            SCOPED_TRACE(f.name);
            const Wav w = readWav(at(f.name));
            // These are the WAV format tags: 1 is integer PCM, 3 is IEEE float.
            EXPECT_EQ(w.format, c.format == exportWav16 ? 1 : 3);
            EXPECT_EQ(w.channels, f.channels);
            EXPECT_EQ(w.rate, uint32_t(c.rate));
            // For the first case (48000 Hz, two channels of 4 bytes each) this gives 384000 bytes
            // per second and a block align of 8.
            EXPECT_EQ(w.byteRate, uint32_t(c.rate) * f.channels * bytes);
            EXPECT_EQ(w.blockAlign, f.channels * bytes);
            EXPECT_EQ(w.bits, 8 * bytes);
            // The data chunk runs to the end of the file. The RIFF size counts everything after
            // its own 8 bytes: 36 more header bytes plus the data.
            EXPECT_EQ(w.dataSize, w.fileSize - 44);
            EXPECT_EQ(w.riffSize, w.dataSize + 36);
            EXPECT_GT(w.dataSize, 0u);
            // With kBlock frames per block and blockAlign bytes per frame, the data must hold a
            // whole number of blocks.
            EXPECT_EQ(w.dataSize % (Exporter::kBlock * w.blockAlign), 0u) << "whole blocks";
        }
    }
}

// Exports five outputs once as mono files and once as pairs. The k-th pair file must interleave
// the two mono files of that pair, with the shorter one padded with zeros. The exact comparison
// means both exports must render identical samples.
TEST_F(ExportFixture, PairAndCentreFilesHoldTheSameChannelsAsMonoFiles) {
    setUpRoom(*engine, 5);
    ASSERT_EQ(run(exportWavFloat, 0, 1, "mono.wav"), ExportResult::written);
    ASSERT_EQ(run(exportWavFloat, 1, 1, "pair.wav"), ExportResult::written);
    Wav mono[5];
    for (int k = 0; k < 5; ++k) mono[k] = readWav(at("mono" + std::to_string(k + 1) + ".wav"));
    for (int pair = 0; pair < 2; ++pair) {
        const Wav w = readWav(at("pair" + std::to_string(pair + 1) + ".wav"));
        const Wav &a = mono[2 * pair], &b = mono[2 * pair + 1];
        // A pair file is as long as the longer of its two channels.
        const size_t frames = std::max(a.samples.size(), b.samples.size());
        ASSERT_EQ(w.samples.size(), 2 * frames);
        for (size_t j = 0; j < frames; ++j) {
            const float left = j < a.samples.size() ? a.samples[j] : 0.0f;
            const float right = j < b.samples.size() ? b.samples[j] : 0.0f;
            ASSERT_EQ(w.samples[2 * j], left) << pair << " " << j;
            ASSERT_EQ(w.samples[2 * j + 1], right) << pair << " " << j;
        }
    }
    // With five outputs the fifth is left over and written alone, byte-identical to its mono file.
    EXPECT_EQ(readWav(at("pair3.wav")).data, mono[4].data) << "the third file holds C";
    // Keeps the comparison above from passing on two empty files.
    EXPECT_GT(largest(mono[4].samples), 0.1f);
}

// The same base path with the raw format gives ir1.raw and ir2.raw next to the WAV files. Each raw
// file holds exactly the WAV data bytes, 4 per sample, with no header.
TEST_F(ExportFixture, RawFilesHoldTheFloatSamplesWithoutHeader) {
    setUpRoom(*engine, 4);
    ASSERT_EQ(run(exportWavFloat, 1, 0, "ir.wav"), ExportResult::written);
    ASSERT_EQ(run(exportRawFloat, 1, 0, "ir.wav"), ExportResult::written);
    for (const char* n : {"ir1", "ir2"}) {
        const Wav w = readWav(at(std::string(n) + ".wav"));
        const auto raw = readFile(at(std::string(n) + ".raw"));
        EXPECT_EQ(raw.size(), 4 * w.samples.size()) << n;
        EXPECT_EQ(raw, w.data) << n;
    }
}

// Each setting changes how the response is rendered. Whatever the setting, normalisation must
// bring the float peak to exactly 1.0 and the 16-bit peak to exactly 32767.
TEST_F(ExportFixture, NormalisedExportPeaksAtFullScale) {
    const struct {
        const char* what;
        float modulation, bend;
    } settings[] = {
        {"no modulation", 0.0f, 0.5f}, {"modulation", 0.6f, 0.5f}, {"bend", 0.0f, 0.8f}};
    for (const auto& s : settings) {
        SCOPED_TRACE(s.what);
        setSlot(*engine, parDiffMod, s.modulation);
        setSlot(*engine, parBend, s.bend);
        setSlot(*engine, parDiffusion, 1.0f);
        setSlot(*engine, parHiCut, 1.0f);  // taps with low-pass memory
        ASSERT_EQ(run(exportWavFloat, 1, 1, "f.wav"), ExportResult::written);
        ASSERT_EQ(run(exportWav16, 1, 1, "i.wav"), ExportResult::written);
        EXPECT_EQ(largest(readWav(at("f.wav")).samples), 1.0f);
        EXPECT_EQ(largest(readWav(at("i.wav")).samples), 32767.0f);
    }
}

// Without normalising, a loud program drives the floats past ±1. Each 16-bit sample must then
// equal its float times 32767.9, truncated toward zero and clamped to the 16-bit range.
TEST_F(ExportFixture, SixteenBitSamplesAreTruncatedAndClippedAtFullScale) {
    setSlot(*engine, parGain, 1.0f);
    // Setting the listener X slot to source 1's X puts the listener and the source together.
    setSlot(*engine, parEarsX, engine->programs[0].slot[parSource1X]);  // every ray heard at once
    for (Slot band : {parEQgain1, parEQgain2, parEQgain3, parEQgain4}) setSlot(*engine, band, 0.5f);
    ASSERT_EQ(run(exportWavFloat, 1, 0, "f.wav"), ExportResult::written);
    ASSERT_EQ(run(exportWav16, 1, 0, "i.wav"), ExportResult::written);
    const Wav f = readWav(at("f.wav")), i = readWav(at("i.wav"));
    ASSERT_EQ(f.samples.size(), i.samples.size());
    // Without samples beyond ±1.01 the clamp would never be exercised.
    ASSERT_GT(largest(f.samples), 1.01f) << "needs samples beyond full scale";
    for (size_t j = 0; j < f.samples.size(); ++j) {
        const float scaled = f.samples[j] * 32767.9f;
        // Worked examples: 0.5 gives 16383.95, written as 16383, and -0.5 gives -16383. 1.02 gives
        // 33423.3, clamped to 32767, and -1.02 is clamped to -32768.
        const float expected = std::clamp(std::trunc(scaled), -32768.0f, 32767.0f);
        ASSERT_EQ(i.samples[j], expected) << j << ": " << f.samples[j];
    }
}

// The last whole block of each mono file must hold a sample above kAudible, so the export stops
// before writing a block that is entirely quiet. The small room also keeps the response under 200
// blocks.
TEST_F(ExportFixture, ResponseLengthEndsAfterTheFirstSilentBlock) {
    // Without normalising the impulse is 2.0: the float file is the response at that level.
    ASSERT_EQ(run(exportWavFloat, 0, 0, "ir.wav"), ExportResult::written);
    for (const char* n : {"ir1.wav", "ir2.wav"}) {
        const Wav w = readWav(at(n));
        // Integer division drops any partial block, although FileTableAndWavHeaders already
        // requires whole blocks.
        const int blocks = int(w.samples.size()) / Exporter::kBlock;
        ASSERT_GE(blocks, 1) << n;
        const float* last = w.samples.data() + (blocks - 1) * Exporter::kBlock;
        float lastBlock = 0;
        for (int j = 0; j < Exporter::kBlock; ++j)
            lastBlock = std::max(lastBlock, std::fabs(last[j]));
        EXPECT_GT(lastBlock, Exporter::kAudible) << n << ": every written block is audible here";
        EXPECT_LT(blocks, 200) << n;
    }
}

// With the pan at the far left and front, only the first output sounds. The muted outputs still
// get a file, a bare 44-byte header with no data, and the export still reports written.
TEST_F(ExportFixture, ExportEndsForOutputsThePannerMutes) {
    const struct {
        int outputs;
        std::vector<std::string> silent, sounding;
    } cases[] = {
        {2, {"m2.wav"}, {"m1.wav"}},
        {4, {"m2.wav", "m3.wav", "m4.wav"}, {"m1.wav"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.outputs);
        clearDir();
        setUpRoom(*engine, c.outputs);
        setSlot(*engine, parPanX, 0.04f);  // all the way to the left and the front
        setSlot(*engine, parPanY, 0.04f);
        setSlot(*engine, parDiffWidth, 0.5f);  // width 0.5 keeps a pair as it is
        ASSERT_EQ(run(exportWav16, 0, 1, "m.wav"), ExportResult::written);
        // readWav needs at least the 44-byte header, so this check also shows that the silent
        // files were created.
        for (const std::string& f : c.silent) EXPECT_EQ(readWav(at(f)).dataSize, 0u) << f;
        for (const std::string& f : c.sounding) EXPECT_GT(readWav(at(f)).dataSize, 0u) << f;
    }
}

// A wet gain of 0 is rejected before any file is made. The countdown and message code are preset
// so the test can see the countdown cleared while the message code is left alone.
TEST_F(ExportFixture, WetGainZeroWritesNothing) {
    setSlot(*engine, parGain, 0.0f);
    engine->view.exportCountdown = 4;
    engine->view.messageCode = 7;
    EXPECT_EQ(run(exportWav16, 1, 1, "ir.wav"), ExportResult::silentProgram);
    EXPECT_TRUE(files().empty());
    EXPECT_EQ(engine->view.exportCountdown, 0);
    EXPECT_EQ(engine->view.messageCode, 7);
}

namespace {
// Two engines in the same state, fed the same noise; what one does to the engine between
// two stretches of audio must not show in the second stretch.
struct Twins {
    // a is the engine an export runs on and b is the untouched control. Both are built and set up
    // the same way.
    std::unique_ptr<ReverbEngine> a = std::make_unique<ReverbEngine>();
    std::unique_ptr<ReverbEngine> b = std::make_unique<ReverbEngine>();
    // The host block size is set before setUpRoom, so switchProgram sees it.
    Twins(int outputs, int hostBlock) {
        for (ReverbEngine* e : {a.get(), b.get()}) {
            e->blockSize = hostBlock;
            setUpRoom(*e, outputs);
        }
    }
    // Renders the same two noise inputs through both engines and requires bit-identical output.
    // Each call advances both engines equally, so a later call still compares like with like. The
    // closing check keeps the comparison from passing on silence.
    void expectSameAudio(int samples, uint32_t seed, int block) {
        const auto in1 = noise(samples, seed), in2 = noise(samples, seed + 1);
        const Rendered x = render(*a, in1, in2, block), y = render(*b, in1, in2, block);
        for (int j = 0; j < samples; ++j) {
            ASSERT_EQ(x.left[j], y.left[j]) << j;
            ASSERT_EQ(x.right[j], y.right[j]) << j;
        }
        EXPECT_GT(largest(x.left), 1e-3f);
    }
};
}  // namespace

// A directory named ir3.wav makes the third of five mono files impossible to create. With a
// missing parent directory nothing is created; with the plain path the first two files exist but
// stay empty. Either way the engine must report message 1 for 100 ticks, clear the countdown, and
// carry on its tail exactly as its twin does.
TEST_F(ExportFixture, FileThatCannotBeCreatedReportsAndLeavesTheEngineAsItWas) {
    ASSERT_EQ(mkdir(at("ir3.wav").c_str(), 0700), 0);  // the third of five files
    const struct {
        const char* path;
        std::set<std::string> left;
    } cases[] = {
        {"missing/ir.wav", {"ir3.wav"}},
        {"ir.wav", {"ir1.wav", "ir2.wav", "ir3.wav"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        // Fresh twins for each case, so the first case's export cannot affect the second.
        Twins t(5, 512);
        // Feeding half a second of noise first leaves a tail in the engine that the failed export
        // must not disturb.
        t.expectSameAudio(22050, 5, 512);
        Exporter ex(t.a.get());
        t.a->view.exportCountdown = 4;
        EXPECT_EQ(ex.exportImpulse(exportWavFloat, 96000, 0, 0, at(c.path)),
                  ExportResult::cannotCreate);
        EXPECT_EQ(t.a->view.messageCode, 1);
        EXPECT_EQ(t.a->view.messageTicks, 100);
        EXPECT_EQ(t.a->view.exportCountdown, 0);
        EXPECT_EQ(files(), c.left);
        for (const char* made : {"ir1.wav", "ir2.wav"})
            if (c.left.count(made)) {
                EXPECT_EQ(readFile(at(made)).size(), 0u);
            }
        t.expectSameAudio(44100, 9, 512);  // the tail goes on as if nothing happened
        // Removes the partial files; the ir3.wav directory stays for the next case.
        // std::filesystem::remove returns false rather than throwing when a file is absent, so the
        // first case gets through here too.
        for (const char* made : {"ir1.wav", "ir2.wav"}) std::filesystem::remove(at(made));
    }
}

// After an export at 96000 Hz the engine must be back at 44100 Hz. Its gain, block size and buffer
// capacity must match the twin's, it must be ready with no message, and it must render exactly
// like an engine that never exported.
TEST_F(ExportFixture, AfterAnExportTheEngineRendersAsAFreshlyStartedOne) {
    // A short host block: the export renders in pieces the dry buffers hold.
    for (int hostBlock : {16384, 100}) {
        SCOPED_TRACE(hostBlock);
        Twins t(2, hostBlock);
        Exporter ex(t.a.get());
        setSlot(*t.a, parDiffMod, 0.6f), setSlot(*t.b, parDiffMod, 0.6f);
        ASSERT_EQ(ex.exportImpulse(exportWavFloat, 96000, 1, 1, at("ir.wav")),
                  ExportResult::written);
        EXPECT_EQ(t.a->sampleRate, 44100.0f);
        EXPECT_EQ(t.a->dryGain, t.b->dryGain);
        EXPECT_EQ(t.a->blockSize, hostBlock);
        EXPECT_EQ(t.a->dryCapacity, t.b->dryCapacity);
        EXPECT_EQ(t.a->ready, 1);
        EXPECT_EQ(t.a->view.messageCode, 0);
        t.expectSameAudio(44100, 3, 256);
        // Checked after rendering, when both engines have run the same audio.
        EXPECT_EQ(t.a->numTaps, t.b->numTaps);
    }
}

// The second export runs after the host block size is cut to 100 and the signal path is reset.
// Byte-identical files show that the block size has no effect on what is written.
TEST_F(ExportFixture, FilesDoNotDependOnTheHostBlockSize) {
    ASSERT_EQ(run(exportWavFloat, 1, 1, "big.wav"), ExportResult::written);
    engine->blockSize = 100;
    engine->resetSignalPath();
    ASSERT_EQ(run(exportWavFloat, 1, 1, "small.wav"), ExportResult::written);
    EXPECT_EQ(readFile(at("big.wav")), readFile(at("small.wav")));
}

// /dev/full can be opened, but every write to it fails for lack of space, so the link lets the
// file be created and the writing fail. The engine must report message 1 and be back at 44100 Hz
// and ready.
TEST_F(ExportFixture, WriteFailureIsReportedAndTheEngineRestored) {
    // Skips on systems where /dev/full is absent or not writable.
    if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
    ASSERT_EQ(symlink("/dev/full", at("ir.wav").c_str()), 0);
    EXPECT_EQ(run(exportWavFloat, 1, 1, "ir.wav"), ExportResult::writeFailed);
    EXPECT_EQ(engine->view.messageCode, 1);
    EXPECT_EQ(engine->ready, 1);
    EXPECT_EQ(engine->sampleRate, 44100.0f);
}

// Zero, negative, not-a-number and very large rates are all refused. No file appears and the
// engine's own rate is unchanged.
TEST_F(ExportFixture, UnusableRateChangesNothing) {
    for (float rate : {0.0f, -44100.0f, NAN, 1e12f}) {
        EXPECT_EQ(run(exportWav16, 1, 1, "ir.wav", rate), ExportResult::badRate);
        EXPECT_TRUE(files().empty());
        EXPECT_EQ(engine->sampleRate, 44100.0f);
    }
}

// The reference file is made while nothing else touches the engine. A thread then calls
// processBlock in a loop on the same engine while the export runs. The export must still finish
// with the same bytes and let the audio thread keep going.
TEST_F(ExportFixture, AudioThreadRunningMeanwhileNeitherHangsNorChangesTheFiles) {
    ASSERT_EQ(run(exportWavFloat, 1, 1, "quiet.wav"), ExportResult::written);
    std::atomic<bool> stop{false};
    std::atomic<int> blocks{0};
    std::thread audio([&] {
        const auto in = noise(256, 11);
        std::vector<float> l(256), r(256);
        while (!stop) {
            // processBlock takes non-const pointers, and both inputs share the one noise buffer.
            float* ins[2] = {const_cast<float*>(in.data()), const_cast<float*>(in.data())};
            float* outs[2] = {l.data(), r.data()};
            engine->processBlock(ins, outs, 256, 2, 2);
            ++blocks;
        }
    });
    while (blocks < 20) std::this_thread::yield();
    // The export starts only once 20 blocks have gone by, so the audio thread is already running.
    const ExportResult result = run(exportWavFloat, 1, 1, "busy.wav");
    const int before = blocks;
    while (blocks < before + 20) std::this_thread::yield();  // audio goes on afterwards
    // stop is set only after 20 further blocks, so a hung audio thread would keep the test from
    // finishing.
    stop = true;
    audio.join();
    ASSERT_EQ(result, ExportResult::written);
    EXPECT_EQ(readFile(at("busy.wav")), readFile(at("quiet.wav")));
    EXPECT_EQ(engine->ready, 1);
}

namespace {
// Factory programs are swept at low rates: the properties below hold at any rate, and the
// bank stays quick. Below 22050 Hz the diffusion lines can wrap to their full length and
// ring for a minute, so diffusion is swept at 22050 Hz and the taps alone at 11025 Hz.
float sweepRate(bool diffusion) { return diffusion ? 22050.0f : 11025.0f; }

// A factory program as the exporter and the block entry see it: the wet signal alone.
void loadFactoryProgram(ReverbEngine& e, int program, int outputs, bool diffusion) {
    // The output count is set before the switch, which takes the sweep rate along with the
    // program.
    e.numOutputs = outputs;
    switchProgram(e, program, sweepRate(diffusion));
    // The dry output is muted so that the render holds the wet signal alone.
    setSlot(e, parDryOut, 0.0f);
    // With diffusion turned off, the sweep checks the taps alone.
    if (!diffusion) setSlot(e, parDiffusion, 0.0f);
}

// An upper bound of how far back any tap with a gain reads (mirrored reads included).
int longestTapReach(const ReverbEngine& e) {
    // Only taps with a positive value among their five curGain entries count. Each adds its delay
    // and the reverse base, both taken as absolute values. The result sets how far past a file's
    // end the render must run to catch a late arrival.
    int reach = 0;
    for (int i = 0; i < e.numTaps; ++i) {
        const RayTap& t = e.taps[i];
        if (*std::max_element(t.curGain, t.curGain + 5) > 0)
            reach = std::max(reach, std::abs(t.curDelay) + std::abs(int(e.reverseBase)));
    }
    return reach;
}

// The program number and name, used in traces.
std::string programName(const ReverbEngine& e, int p) {
    return std::to_string(p) + " " + std::string(e.programs[p].name);
}

// A second engine built with the factory bank, with its own exporter. The base fixture's engine
// and directory are still there, and the files go into that directory.
struct FactoryExport : ExportFixture {
    std::unique_ptr<ReverbEngine> factory = std::make_unique<ReverbEngine>(fillFactoryBank);
    Exporter factoryExporter{factory.get()};

    // Every program: the exported files are the impulse of 2.0 the block entry plays,
    // sample for sample, and nothing audible follows their end within the reach of the
    // longest tap (a quiet stretch before a late arrival must not end them). A whole
    // response holds no offset either: it sums to nearly 0 (up to -222 without the DC
    // blockers, program 3 at 48 kHz; below 0.02 with them).
    void expectWholeResponses(bool diffusion) {
        ReverbEngine& e = *factory;
        const float rate = sweepRate(diffusion);
        for (int p = 0; p < kNumPrograms; ++p) {
            SCOPED_TRACE(programName(e, p));
            loadFactoryProgram(e, p, 2, diffusion);
            ASSERT_EQ(factoryExporter.exportImpulse(exportWavFloat, rate, 0, 0, at("ir.wav")),
                      ExportResult::written);
            const Wav files[2] = {readWav(at("ir1.wav")), readWav(at("ir2.wav"))};
            const size_t length = std::max(files[0].samples.size(), files[1].samples.size());
            ASSERT_GT(length, 0u);
            // After the export the engine plays its program from silence, as the files do.
            const int n = int(length) + longestTapReach(e) + int(2 * rate);
            std::vector<float> impulse(n, 0.0f);
            // 2.0 is the impulse level of an unnormalised export, so the files and the playback
            // should match sample for sample.
            impulse[0] = 2.0f;
            // Renders in blocks of 1000 samples, with the same impulse on both inputs.
            const Rendered r = render(e, impulse, impulse, 1000);
            const std::vector<float>* played[2] = {&r.left, &r.right};
            for (int k = 0; k < 2; ++k) {
                SCOPED_TRACE(k ? "right" : "left");
                const std::vector<float>& f = files[k].samples;
                const std::vector<float>& out = *played[k];
                // Exact equality over the whole file, so any difference in state or block handling
                // shows here.
                for (size_t j = 0; j < f.size(); ++j) ASSERT_EQ(f[j], out[j]) << j;
                for (size_t j = f.size(); j < out.size(); ++j)
                    ASSERT_LE(std::fabs(out[j]), Exporter::kAudible)
                        << "cut at " << f.size() << ": " << j;
                // The sum spans the whole render, file and tail together.
                double sum = 0;
                for (float x : out) sum += x;
                EXPECT_LT(std::fabs(sum), 0.02) << "offset";
            }
        }
    }

    // Every program's normalised export peaks at full scale: both passes render the same
    // samples, and the peak lies in what is written. Float and 16-bit files take turns
    // over the bank, each program and output count being exported once.
    void expectFullScale(int outputs) {
        ReverbEngine& e = *factory;
        for (int p = 0; p < kNumPrograms; ++p) {
            SCOPED_TRACE(programName(e, p));
            loadFactoryProgram(e, p, outputs, true);
            // Even programs are exported as float and odd ones as 16-bit, so each format covers
            // half the bank for each output count.
            const bool pcm16 = p % 2;
            // The output count changes the file set, so the directory is cleared for each program.
            clearDir();
            ASSERT_EQ(factoryExporter.exportImpulse(pcm16 ? exportWav16 : exportWavFloat, 22050.0f,
                                                    1, 1, at("n.wav")),
                      ExportResult::written);
            float peak = 0;
            // The peak is taken over every file, because normalisation concerns the loudest
            // output.
            for (const std::string& f : files())
                peak = std::max(peak, largest(readWav(at(f)).samples));
            if (pcm16) {
                // The 16-bit peak may fall one step short of 32767.
                EXPECT_GE(peak, 32766.0f) << "within one step";
                EXPECT_LE(peak, 32767.0f);
            } else {
                EXPECT_EQ(peak, 1.0f);
            }
        }
    }
};
}  // namespace

// Each of these tests sweeps every factory program in the bank.
TEST_F(FactoryExport, ResponsesWithDiffusionAreWholeAndAsPlayed) { expectWholeResponses(true); }
TEST_F(FactoryExport, ResponsesWithoutDiffusionAreWholeAndAsPlayed) { expectWholeResponses(false); }
TEST_F(FactoryExport, NormalisedStereoPeaksAtFullScale) { expectFullScale(2); }
TEST_F(FactoryExport, NormalisedQuadPeaksAtFullScale) { expectFullScale(4); }
TEST_F(FactoryExport, NormalisedFivePeaksAtFullScale) { expectFullScale(5); }
