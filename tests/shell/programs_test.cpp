// Program switching, program names and the chunks a host stores and restores.
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>

#include "engine/program.h"
#include "host.h"

using namespace host;
using kelvoran::BankImage;
using kelvoran::KelvoranProgram;
using kelvoran::LegacyProgram;

namespace {

// With the sizes checked in SizesAndHeader the bank works out as 849244 = 4 + 90 * 9436 bytes: 90
// program records and a few leading bytes.
constexpr size_t kBank = sizeof(BankImage), kProgram = sizeof(KelvoranProgram);
// A legacy bank is a 4-byte header followed by 45 legacy records, half the bank's 90 programs.
constexpr size_t kLegacyProgram = sizeof(LegacyProgram),
                 kLegacyBank = 4 + 45 * sizeof(LegacyProgram);

// Byte offset of a program record inside a bank chunk; index 30, for example, starts 30 * 9436 =
// 283080 bytes after the start of the programs field.
size_t programOffset(int index) { return offsetof(BankImage, programs) + index * kProgram; }

// Copies the record at that offset out of the chunk bytes.
KelvoranProgram programIn(const Bytes& bank, int index) {
    return recordAt<KelvoranProgram>(bank, programOffset(index));
}

// Half-open range: bytes from up to, but not including, to.
Bytes slice(const Bytes& b, size_t from, size_t to) {
    return Bytes(b.begin() + from, b.begin() + to);
}

// A legacy record with recognisable values.
LegacyProgram legacyProgram(float base) {
    LegacyProgram l{};
    // Slot i holds base + 0.001 * i, so with base 0.1 slot 14 holds 0.114 and can be recognised
    // after it moves to another slot.
    for (int i = 0; i < 46; ++i) l.slot[i] = base + 0.001f * i;
    l.numWalls = 1;
    // The third value, 3, is what LegacyProgramKeepsTheNameAndMovesSlots reads back as x2.
    l.walls[0] = {1, 2, 3, 4, 2, 2, 0, 1, 0, {}};
    std::strcpy(l.name, "legacy");
    return l;
}

// Sample 0 of output L for an impulse on input L: the dry level alone.
float dryLevel(Instance& p) {
    std::vector<float> l(64), r(64);
    l[0] = 1;
    // Only output 0's first sample is returned; the reverb has not arrived by then.
    return p.render(l, r, 64)[0][0];
}

}  // namespace

// The host reads a program name as its first 23 characters, program indices outside 0 to 89 leave
// the current program alone, and the indexed name query ignores its category argument.
TEST(Programs, SwitchAndNames) {
    Instance p;
    Bytes bank = p.chunk(false);
    p.selectProgram(33);
    EXPECT_EQ(p.program(), 33);
    EXPECT_EQ(p.text(effGetProgramName), std::string(programIn(bank, 33).name).substr(0, 23));
    p.selectProgram(90);
    p.selectProgram(-1);
    EXPECT_EQ(p.program(), 33) << "indices outside the bank are ignored";
    for (VstIntPtr category : {0, 3, -1, 1000}) {
        char name[64] = {};
        EXPECT_EQ(p.dispatch(effGetProgramNameIndexed, 89, category, name), 1);
        EXPECT_EQ(std::string(name), std::string(programIn(bank, 89).name).substr(0, 23));
    }
    char name[64] = "untouched";
    EXPECT_EQ(p.dispatch(effGetProgramNameIndexed, 90, 0, name), 0);
    EXPECT_EQ(p.dispatch(effGetProgramNameIndexed, -1, 0, name), 0);
    // Neither refused index wrote into the buffer.
    EXPECT_STREQ(name, "untouched");
}

TEST(Programs, LongNamesAreCutForTheHostButKeptWhole) {
    Instance p;
    Bytes bank = p.chunk(false);
    int longest = -1;
    for (int i = 0; i < 90; ++i)
        if (std::strlen(programIn(bank, i).name) > 23) longest = i;
    ASSERT_GE(longest, 0) << "the factory bank has names longer than a host's 24 bytes";
    // Every byte starts as 'x', so both the terminator's position and any write beyond the host's
    // 24 bytes show up.
    char buffer[64];
    std::memset(buffer, 'x', sizeof buffer);
    p.dispatch(effGetProgramNameIndexed, longest, 0, buffer);
    EXPECT_EQ(std::strlen(buffer), 23u);
    EXPECT_EQ(buffer[24], 'x') << "nothing written past the host's 24 bytes";

    // A 40-character name with a marker at index 26: the stored name keeps 27 characters, so 'L'
    // is its last, while the host gets 23.
    std::string forty(40, 'n');
    forty[26] = 'L';
    p.dispatch(effSetProgramName, 0, 0, forty.data());
    KelvoranProgram stored = recordAt<KelvoranProgram>(p.chunk(true), 0);
    EXPECT_EQ(std::string(stored.name), forty.substr(0, 27));
    EXPECT_EQ(p.text(effGetProgramName), forty.substr(0, 23));
}

// An edit belongs to its program and outlives switches away and back; parameter 9 is stored in
// slot parEarsY, as the bank chunk shows.
TEST(Programs, ProgramEditsLiveAsLongAsTheInstance) {
    Instance p;
    p.selectProgram(3);
    p.set(9, 0.125f);
    p.selectProgram(4);
    EXPECT_NE(p.get(9), 0.125f);
    p.selectProgram(3);
    EXPECT_EQ(p.get(9), 0.125f);
    EXPECT_EQ(programIn(p.chunk(false), 3).slot[kelvoran::parEarsY], 0.125f);
}

TEST(Chunks, SizesAndHeader) {
    Instance p;
    Bytes bank = p.chunk(false), program = p.chunk(true);
    // A first byte of 35 is what the bank header carries; the hostile-host test checks the same
    // value.
    ASSERT_EQ(bank.size(), 849244u);
    EXPECT_EQ(bank[0], 35);
    EXPECT_EQ(program.size(), 9436u);
    EXPECT_EQ(program, slice(bank, programOffset(0), programOffset(1)))
        << "the current program's record";
}

// Instance a is destroyed before b loads, so everything b shows has to come from the saved bytes,
// and a second export must match them byte for byte.
TEST(Chunks, BankRoundTripsIntoAnotherInstance) {
    Bytes saved;
    {
        Instance a;
        a.selectProgram(12);
        a.set(2, 0.375f);
        char name[] = "Saved room";
        a.dispatch(effSetProgramName, 0, 0, name);
        saved = a.chunk(false);
    }
    Instance b;
    b.selectProgram(12);
    ASSERT_EQ(b.setChunk(saved, false), 1);
    EXPECT_EQ(b.get(2), 0.375f);
    EXPECT_EQ(b.text(effGetProgramName), "Saved room");
    EXPECT_EQ(b.chunk(false), saved);
    EXPECT_GT(peak(b.impulse(22050)[0]), 1e-3f) << "audio runs after the load";
}

// A program chunk overwrites only the record of the current program, 30 here; every byte before
// and after it stays, and parameter 0 then reads the new parGain slot.
TEST(Chunks, ProgramChunkReplacesOnlyTheCurrentProgram) {
    Instance p;
    p.selectProgram(20);
    Bytes program = p.chunk(true);
    p.selectProgram(30);
    Bytes before = p.chunk(false);
    ASSERT_EQ(p.setChunk(program, true), 1);
    Bytes after = p.chunk(false);
    EXPECT_EQ(slice(after, programOffset(30), programOffset(31)), program);
    EXPECT_EQ(slice(after, 0, programOffset(30)), slice(before, 0, programOffset(30)));
    EXPECT_EQ(slice(after, programOffset(31), kBank), slice(before, programOffset(31), kBank));
    EXPECT_EQ(p.program(), 30);
    EXPECT_EQ(p.get(0), recordAt<KelvoranProgram>(program, 0).slot[kelvoran::parGain]);
}

// Each size is wrong for its kind: one byte off either way, empty, the other kind's size, or a
// legacy size the kind does not accept.
TEST(Chunks, WrongSizesAreRefusedAndChangeNothing) {
    Instance p;
    p.selectProgram(5);
    Bytes bank = p.chunk(false);
    struct Case {
        size_t size;
        bool preset;
    } cases[] = {{kBank - 1, false},  {kBank + 1, false},        {0, false},
                 {kProgram, false},   {kLegacyProgram, false},   {kBank, true},
                 {kLegacyBank, true}, {kProgram - 1, true},      {kProgram + 1, true},
                 {0, true},           {kLegacyProgram + 4, true}};
    for (const Case& c : cases) {
        // At least one byte, so a size of 0 still passes a real pointer and only the size is under
        // test.
        Bytes data(std::max<size_t>(c.size, 1), 0x5A);
        // An unchanged display-update count shows that no refused chunk caused a reload.
        int shown = requests().updateDisplay;
        EXPECT_EQ(p.dispatch(effSetChunk, c.preset, VstIntPtr(c.size), data.data()), 0) << c.size;
        EXPECT_EQ(requests().updateDisplay, shown) << "no reload for " << c.size;
    }
    EXPECT_EQ(p.dispatch(effSetChunk, 0, VstIntPtr(kBank), nullptr), 0);
    // The low 32 bits of this size equal the bank size but bit 32 is set; it is refused as well,
    // so the whole pointer-width size is compared.
    EXPECT_EQ(p.dispatch(effSetChunk, 0, VstIntPtr(kBank) + (VstIntPtr(1) << 32), bank.data()), 0);
    EXPECT_EQ(p.chunk(false), bank);
    EXPECT_EQ(p.program(), 5);
}

// Stored wall counts are clamped to 0..256, an unterminated name comes back as 27 characters (23
// for the host), and the clamped program still renders finite output.
TEST(Chunks, WallCountsOutsideTheRecordAreClamped) {
    struct Case {
        int32_t count;
        int32_t stored;
    } cases[] = {{-1, 0},          {INT32_MIN, 0}, {257, 256}, {100000, 256},
                 {INT32_MAX, 256}, {256, 256},     {7, 7}};
    Instance p;
    for (const Case& c : cases) {
        Bytes program = p.chunk(true);
        KelvoranProgram record = recordAt<KelvoranProgram>(program, 0);
        record.numWalls = c.count;
        std::memset(record.name, 'q', sizeof record.name);  // no terminator either
        putRecord(program, 0, record);
        ASSERT_EQ(p.setChunk(program, true), 1) << c.count;
        KelvoranProgram taken = recordAt<KelvoranProgram>(p.chunk(true), 0);
        EXPECT_EQ(taken.numWalls, c.stored);
        EXPECT_EQ(std::string(taken.name), std::string(27, 'q'));
        EXPECT_EQ(p.text(effGetProgramName), std::string(23, 'q'));
        Channels out = p.impulse(4096);
        EXPECT_TRUE(std::isfinite(peak(out[0])));
    }
    // The same in a bank, for every program.
    Bytes bank = p.chunk(false);
    for (int i = 0; i < 90; ++i) {
        KelvoranProgram record = programIn(bank, i);
        // Odd programs get -5 and even ones 1 << 20, which must load as 0 and 256.
        record.numWalls = i % 2 ? -5 : 1 << 20;
        putRecord(bank, programOffset(i), record);
    }
    ASSERT_EQ(p.setChunk(bank, false), 1);
    Bytes taken = p.chunk(false);
    for (int i = 0; i < 90; ++i) EXPECT_EQ(programIn(taken, i).numWalls, i % 2 ? 0 : 256) << i;
}

// A stored wall's normal steers every ray that hits it: one that is not a unit vector
// gave taps of any level (a fuzzed program file rang at 1e22). Mended from the wall's
// ends, the room sounds as drawn; walls with unusable ends leave it.
TEST(Chunks, WallsTheTracerCannotUseAreMendedAndTheRoomSoundsAsDrawn) {
    // Both instances load program 10: one reloads the record unchanged, the other a copy with
    // every wall's normal spoilt and two walls appended with unusable ends.
    Instance drawn, stored;
    drawn.selectProgram(10);
    stored.selectProgram(10);
    const Bytes program = drawn.chunk(true);
    KelvoranProgram record = recordAt<KelvoranProgram>(program, 0);
    ASSERT_GT(record.numWalls, 4);
    // At most 254 walls, so the two appended walls stay within the 256 that clamping allows.
    ASSERT_LE(record.numWalls, 254);
    for (int i = 0; i < record.numWalls; ++i) {
        kelvoran::Wall& w = record.walls[i];
        // Odd walls get NaN normals; even walls keep their direction but have 50 times the length,
        // so they are no longer unit vectors.
        if (i % 2) w.nx = w.ny = std::nanf("");
        else w.nx *= 50, w.ny *= 50;
    }
    record.walls[record.numWalls] = record.walls[0];
    record.walls[record.numWalls++].x1 = INFINITY;
    record.walls[record.numWalls] = record.walls[1];
    record.walls[record.numWalls++].y2 = 2.7e23f;
    Bytes broken = program;
    putRecord(broken, 0, record);
    ASSERT_EQ(drawn.setChunk(program, true), 1);
    ASSERT_EQ(stored.setChunk(broken, true), 1);
    const Channels want = drawn.impulse(48000), got = stored.impulse(48000);
    EXPECT_LT(peak(got[0]), 4.0f);
    EXPECT_LT(peak(got[1]), 4.0f);
    // The mended room must render bit for bit like the record as drawn.
    EXPECT_TRUE(got[0] == want[0] && got[1] == want[1]);
    const KelvoranProgram mended = recordAt<KelvoranProgram>(stored.chunk(true), 0),
                          original = recordAt<KelvoranProgram>(program, 0);
    // The mended record has the original count, so both appended walls were dropped, and its walls
    // match the originals byte for byte, normals included.
    ASSERT_EQ(mended.numWalls, original.numWalls);
    EXPECT_EQ(std::memcmp(mended.walls, original.walls, original.numWalls * sizeof(kelvoran::Wall)),
              0);
}

// A legacy program chunk keeps the current program's name, sets parDiffMod to 0.5, moves legacy
// slot 14 into parSpeakerOut5 and takes the walls as stored.
TEST(Chunks, LegacyProgramKeepsTheNameAndMovesSlots) {
    Instance p;
    p.selectProgram(8);
    const std::string name = p.text(effGetProgramName);
    LegacyProgram legacy = legacyProgram(0.1f);
    Bytes data(kLegacyProgram);
    putRecord(data, 0, legacy);
    ASSERT_EQ(p.setChunk(data, true), 1);
    KelvoranProgram taken = recordAt<KelvoranProgram>(p.chunk(true), 0);
    EXPECT_EQ(p.text(effGetProgramName), name);
    EXPECT_EQ(taken.slot[kelvoran::parDiffMod], 0.5f);
    EXPECT_EQ(taken.slot[kelvoran::parSpeakerOut5], legacy.slot[14]);
    EXPECT_EQ(taken.numWalls, 1);
    EXPECT_EQ(taken.walls[0].x2, 3.0f);
}

// A legacy bank rewrites the values of programs 0 to 44 only: the header and programs 45 to 89
// stay byte for byte, and names stay; program k's parSpeakerOut5 becomes 0.01 * k + 0.014.
TEST(Chunks, LegacyBankChangesProgramsZeroTo44Only) {
    Instance p;
    Bytes before = p.chunk(false);
    Bytes data(kLegacyBank, 0);
    for (int k = 0; k < 45; ++k) putRecord(data, 4 + k * kLegacyProgram, legacyProgram(0.01f * k));
    ASSERT_EQ(p.setChunk(data, false), 1);
    Bytes after = p.chunk(false);
    EXPECT_EQ(slice(after, 0, 4), slice(before, 0, 4)) << "header kept";
    EXPECT_EQ(slice(after, programOffset(45), kBank), slice(before, programOffset(45), kBank));
    for (int k = 0; k < 45; ++k) {
        KelvoranProgram taken = programIn(after, k);
        EXPECT_EQ(taken.slot[kelvoran::parSpeakerOut5], 0.01f * k + 0.001f * 14) << k;
        EXPECT_STREQ(taken.name, programIn(before, k).name);
    }
}

TEST(Chunks, BankBringsTheKeepDryPreference) {
    Instance p;
    p.set(1, 0.5f);
    // The level at sample 0 is the square of the parameter: 0.5 gives 0.25.
    ASSERT_NEAR(dryLevel(p), 0.25f, 1e-6f);
    Bytes bank = p.chunk(false);
    KelvoranProgram first = programIn(bank, 0), second = programIn(bank, 1);
    first.slot[kelvoran::parDryOut] = 0.3f;
    second.slot[kelvoran::parDryOut] = 0.8f;
    putRecord(bank, programOffset(0), first);
    putRecord(bank, programOffset(1), second);

    // Byte 1 of the bank carries the preference; with prefKeepDry set, neither this load nor a
    // later switch changes the 0.25 dry level.
    bank[1] = kelvoran::prefKeepDry;
    ASSERT_EQ(p.setChunk(bank, false), 1);
    EXPECT_NEAR(dryLevel(p), 0.25f, 1e-6f) << "the load keeps the dry level";
    p.selectProgram(1);
    EXPECT_NEAR(dryLevel(p), 0.25f, 1e-6f) << "and so does a switch";

    // With the byte cleared the stored dry values apply: program 1, still current, gives 0.8
    // squared, 0.64, and program 0 gives 0.3 squared, 0.09.
    bank[1] = 0;
    ASSERT_EQ(p.setChunk(bank, false), 1);
    EXPECT_EQ(p.program(), 1);
    EXPECT_NEAR(dryLevel(p), 0.64f, 1e-6f);
    p.selectProgram(0);
    EXPECT_NEAR(dryLevel(p), 0.09f, 1e-6f);
}
