// Program files: the header bytes, the path rule, and what a load replaces.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "presets/factory.h"
#include "presets/fxp.h"

using namespace kelvoran;

namespace {

// Reads the whole file as raw bytes; a missing file gives an empty vector, as the stream just
// fails.
std::vector<unsigned char> readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeFile(const std::string& path, const std::vector<unsigned char>& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// The program's object bytes exactly as they sit in memory, so tests compare programs byte for
// byte, any padding included.
std::vector<unsigned char> bytesOf(const KelvoranProgram& p) {
    auto* b = reinterpret_cast<const unsigned char*>(&p);
    return {b, b + sizeof p};
}

// Each test gets its own temporary folder and a full factory bank, so saves and loads never touch
// shared files or programs.
struct FxpFiles : ::testing::Test {
    std::string dir;
    std::unique_ptr<BankImage> bank = std::make_unique<BankImage>();
    void SetUp() override {
        char name[] = "/tmp/kelvoran-fxp-XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        dir = name;
        fillFactoryBank(*bank);
    }
    void TearDown() override { std::system(("rm -rf '" + dir + "'").c_str()); }
    std::string at(const std::string& file) const { return dir + "/" + file; }
};

}  // namespace

// The cases show the rule: when the fourth character from the end is a dot that is not the first
// character, the last four characters become ".fxp"; otherwise ".fxp" is appended. So "a.b.c"
// becomes "a.fxp", while "a.fx", ".fxp" and "/d.ir/x" only gain a suffix.
TEST(FxpPath, ExtensionOfFourCharactersBecomesFxp) {
    const struct {
        const char *chosen, *used;
    } cases[] = {
        {"room.fxp", "room.fxp"}, {"room.wav", "room.fxp"},   {"room", "room.fxp"},
        {"a.fx", "a.fx.fxp"},     {"x.txt", "x.fxp"},         {".fxp", ".fxp.fxp"},
        {"a.b.c", "a.fxp"},       {"/d.ir/x", "/d.ir/x.fxp"},
    };
    for (const auto& c : cases) EXPECT_EQ(fxpPath(c.chosen), c.used) << c.chosen;
}

TEST_F(FxpFiles, SavedFileIsHeaderThenProgramImage) {
    KelvoranProgram& p = bank->programs[58];
    ASSERT_TRUE(saveProgramFile(p, at("x.txt")));
    // Saving goes through the path rule, so nothing is written under the name as given.
    EXPECT_FALSE(std::ifstream(at("x.txt")).good());
    const auto file = readFile(at("x.fxp"));
    // The file is a 60-byte header followed by the 9436-byte program image (0x24DC, checked at
    // offset 56).
    ASSERT_EQ(file.size(), 9496u);
    // Four-character tags and counts are big-endian; bytes 4 to 7 hold 0x2510 = 9488, the file
    // size 9496 less the first 8 bytes.
    const unsigned char header[28] = {'C', 'c', 'n', 'K', 0, 0, 0x25, 0x10, 'F', 'P',
                                      'C', 'h', 0,   0,   0, 1, 'K',  'L',  'v', 'n',
                                      0,   0,   0,   1,   0, 0, 0,    1};
    EXPECT_EQ(std::memcmp(file.data(), header, 28), 0);
    const unsigned char chunkSize[4] = {0, 0, 0x24, 0xDC};  // 9436
    EXPECT_EQ(std::memcmp(file.data() + 56, chunkSize, 4), 0);
    EXPECT_STREQ(reinterpret_cast<const char*>(file.data() + 28), p.name);
    // The name field runs from offset 28 to 55 and is zero-filled after the text.
    for (size_t i = 28 + std::strlen(p.name); i < 56; ++i) EXPECT_EQ(file[i], 0) << i;
    EXPECT_EQ(std::vector<unsigned char>(file.begin() + 60, file.end()), bytesOf(p));
}

// The 30-character name keeps only its first 27 characters, so byte 55 always stays the field's
// terminator; the % signs show the name is copied as plain text.
TEST_F(FxpFiles, NameIsStoredAsTextAndCutTo27Characters) {
    const struct {
        const char* name;
        const char* stored;
    } cases[] = {
        {"100% wet %s %n", "100% wet %s %n"},
        {"abcdefghijklmnopqrstuvwxyz0123", "abcdefghijklmnopqrstuvwxyz0"},
    };
    for (const auto& c : cases) {
        KelvoranProgram p = bank->programs[3];
        std::memset(p.name, 0, kNameSize);
        std::memcpy(p.name, c.name, std::min<size_t>(std::strlen(c.name), kNameSize));
        ASSERT_TRUE(saveProgramFile(p, at("n.fxp")));
        const auto file = readFile(at("n.fxp"));
        ASSERT_EQ(file.size(), 9496u);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(file.data() + 28)), c.stored);
        EXPECT_EQ(file[55], 0);
    }
}

TEST_F(FxpFiles, LoadingAFileFromAnotherSlotMakesAnExactCopy) {
    ASSERT_TRUE(saveProgramFile(bank->programs[12], at("copy")));
    KelvoranProgram& target = bank->programs[40];
    // The target must differ from the source, so that an unchanged target would fail the copy
    // check.
    ASSERT_NE(std::strcmp(target.name, bank->programs[12].name), 0);
    // Loading applies the same path rule, so "copy.wav" reads "copy.fxp".
    ASSERT_TRUE(loadProgramFile(target, at("copy.wav")));  // the same path rule
    EXPECT_EQ(bytesOf(target), bytesOf(bank->programs[12]));
}

// The 1000-byte file holds 940 image bytes after its header, so only the program's first 940 bytes
// should change.
TEST_F(FxpFiles, ShortFileReplacesOnlyTheBytesItHolds) {
    // A foreign header and a short image: the header is not looked at.
    std::vector<unsigned char> file(1000);
    // The byte pattern wraps past 255 (i = 40 gives 281, stored as 25), so neighbouring bytes
    // differ.
    for (size_t i = 0; i < file.size(); ++i) file[i] = uint8_t(i * 7 + 1);
    for (int k = 0; k < kNumSlots; ++k) {  // values the parameters allow, each of its own bytes
        const float x = float(k + 1) / 64.0f;
        std::memcpy(file.data() + 60 + 4 * k, &x, 4);
    }
    KelvoranProgram drawn;  // five walls the load keeps as they are
    initProgram(drawn);
    for (int k = 0; k < 5; ++k) AddWall(drawn, k, 2 * k, 10 + k, 3 * k + 1);
    // Copies the wall count and five walls into the image, placing them inside the 940 bytes the
    // load replaces.
    std::memcpy(file.data() + 60 + offsetof(KelvoranProgram, numWalls), &drawn.numWalls,
                4 + 5 * sizeof(Wall));
    writeFile(at("short.fxp"), file);
    KelvoranProgram& target = bank->programs[7];
    const auto before = bytesOf(target);
    ASSERT_TRUE(loadProgramFile(target, at("short.fxp")));
    const auto after = bytesOf(target);
    // The first 940 bytes come from the file, and every later byte keeps what the slot held
    // before.
    EXPECT_TRUE(std::equal(after.begin(), after.begin() + 940, file.begin() + 60));
    EXPECT_TRUE(std::equal(after.begin() + 940, after.end(), before.begin() + 940));
}

TEST_F(FxpFiles, LoadedWallCountAndNameAreMadeSafe) {
    // A negative wall count becomes 0, a huge count becomes kMaxWalls, and a count in range is
    // kept.
    const struct { int32_t count, kept; } cases[] = {{-5, 0}, {1000000, kMaxWalls}, {17, 17}};
    for (const auto& c : cases) {
        KelvoranProgram p = bank->programs[1];
        p.numWalls = c.count;
        std::memset(p.name, 'Z', kNameSize);  // no terminator
        ASSERT_TRUE(saveProgramFile(p, at("bad.fxp")));
        KelvoranProgram target = bank->programs[2];
        ASSERT_TRUE(loadProgramFile(target, at("bad.fxp")));
        EXPECT_EQ(target.numWalls, c.kept);
        // A name that fills its field without a terminator gets its last byte cut, leaving
        // kNameSize - 1 characters.
        EXPECT_EQ(std::strlen(target.name), size_t(kNameSize - 1));
    }
}

// A file may hold any value: what its parameter allows is kept to the byte, anything else
// is held to the nearest end of the range (NaN to the lowest), and the file still loads.
TEST_F(FxpFiles, ValuesOutsideTheirRangeAreHeldAndTheRestKeptExactly) {
    const float nan = __builtin_nanf(""), inf = __builtin_inff();
    const struct {
        Slot slot;
        float stored, loaded;
    } cases[] = {
        {parGain, 1000.0f, 1.0f},       {parHiCut, 2.0f, 1.0f},
        {parEQgain2, -3.0f, 0.0f},      {parEQfreq1, nan, 0.0f},
        {parAbsorb, inf, 1.0f},         {parDryOut, -inf, 0.0f},
        {parPanX, 1.0000001f, 1.0f},    {parHeight, -0.0f, -0.0f},
        {parScale, 0.3f, 0.3f},         {parSpeakerOut1, -1.0f, -1.0f},
        {parSpeakerOut2, -7.0f, -1.0f}, {parSpeakerIn1, 3.0f, 3.0f},
        {parSpeakerIn2, 1e9f, 31.0f},   {parSurround, 3.0f, 2.0f},
        {parStereoOnOff, 5.0f, 1.0f},   {parNumRays, 0.999f, 0.999f},
    };
    KelvoranProgram p = bank->programs[3];
    for (const auto& c : cases) p.slot[c.slot] = c.stored;
    ASSERT_TRUE(saveProgramFile(p, at("wild.fxp")));
    KelvoranProgram target = bank->programs[4];
    ASSERT_TRUE(loadProgramFile(target, at("wild.fxp")));
    for (const auto& c : cases) {
        // Values are compared as bit patterns, so -0.0 must stay -0.0 and a NaN cannot slip
        // through as unequal to itself.
        uint32_t got, want;
        std::memcpy(&got, &target.slot[c.slot], 4);
        std::memcpy(&want, &c.loaded, 4);
        EXPECT_EQ(got, want) << "slot " << c.slot << " stored " << c.stored;
    }
    KelvoranProgram expected = p;
    for (const auto& c : cases) expected.slot[c.slot] = c.loaded;
    // Only the listed slots may differ from the saved program.
    EXPECT_EQ(bytesOf(target), bytesOf(expected)) << "every other byte as the file holds it";
}

TEST_F(FxpFiles, EveryFactoryProgramComesBackByteForByte) {
    for (int k = 0; k < kNumPrograms; ++k) {
        ASSERT_TRUE(saveProgramFile(bank->programs[k], at("factory.fxp")));
        // Loads into the next program, wrapping from the last to the first, so each load has to
        // change its target.
        KelvoranProgram target = bank->programs[(k + 1) % kNumPrograms];
        ASSERT_TRUE(loadProgramFile(target, at("factory.fxp")));
        EXPECT_EQ(bytesOf(target), bytesOf(bank->programs[k])) << k;
    }
}

// Save fails both into a folder that does not exist and onto a path that is a folder. Load fails
// on a missing file, a folder, and a file holding only a 60-byte header with no image. Each failed
// load must leave the target exactly as it was.
TEST_F(FxpFiles, FailuresAreReportedAndChangeNothing) {
    ASSERT_EQ(mkdir(at("folder.fxp").c_str(), 0700), 0);
    writeFile(at("header.fxp"), std::vector<unsigned char>(60, 0xAB));
    const KelvoranProgram& p = bank->programs[20];
    const auto before = bytesOf(p);

    EXPECT_FALSE(saveProgramFile(p, at("missing/x.fxp")));
    EXPECT_FALSE(saveProgramFile(p, at("folder.fxp")));
    const char* unreadable[] = {"missing.fxp", "missing/x.fxp", "folder.fxp", "header.fxp"};
    for (const char* name : unreadable) {
        KelvoranProgram target = p;
        EXPECT_FALSE(loadProgramFile(target, at(name))) << name;
        EXPECT_EQ(bytesOf(target), before) << name;
    }
}

// Writes to /dev/full fail with no space left, so the save reports failure and the path is gone
// afterwards; lstat shows that even the link itself was removed.
TEST_F(FxpFiles, FileThatCannotBeWrittenInFullIsReportedAndRemoved) {
    if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
    ASSERT_EQ(symlink("/dev/full", at("full.fxp").c_str()), 0);
    EXPECT_FALSE(saveProgramFile(bank->programs[0], at("full.fxp")));
    struct stat s;
    EXPECT_NE(lstat(at("full.fxp").c_str(), &s), 0);
}
