/*
 * Checks the program record's functions against fixed expectations: initProgram sets a listed
 * group of slots, the name "Init" and a zero wall count, and leaves other slots and the wall
 * records as they were. AddWall derives direction and unit normal and refuses walls past
 * kMaxWalls. convertLegacyProgram moves slot values across, clamps the wall count and keeps the
 * program's name. makeProgramSafe mends or drops stored walls with unusable numbers. Each test
 * builds its own record, so the tests don't depend on one another's order.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "engine/program.h"
#include "tests/engine/fixture.h"

using namespace kelvoran;

TEST(ProgramRecord, InitWritesTheInitValuesAndKeepsWallsAndTwoSlots) {
    KelvoranProgram p;
    // Fills every byte with one nonzero pattern, so any slot or wall field that initProgram leaves
    // alone still reads the same float as `keep` afterwards.
    std::memset(&p, 0x5A, sizeof p);
    const float keep = p.slot[parSpeakerOut5];
    initProgram(p);
    const std::pair<Slot, float> expected[] = {
        {parStereoOnOff, 1},  {parReverseOnOff, 0},      {parGain, 0.55f},     {parDryOut, 0},
        {parAbsorb, 0.4f},    {parHiCut, 0.5f},          {parAbsorbAir, 0.3f}, {parHiCutAir, 0},
        {parNumRays, 1},      {parSpeakerIn1, 0},        {parSpeakerIn2, 1},   {parSpeakerOut1, -1},
        {parSpeakerOut4, -1}, {parEarsX, 0.5f},          {parSource1X, 0.44f}, {parSource2X, 0.56f},
        {parHeadAngle, 0.5f}, {parDiffusion, 0.633333f}, {parSurround, 0},     {parDiffMod, 0.2f},
        {parDiffWidth, 1},    {parHeight, 0.1f},         {parEQfreq1, 0.25f},  {parEQwide3, 0.3f},
        {parEQfreq4, 0.8f},   {parEQwide4, 0.2f},
    };
    for (auto [slot, value] : expected) EXPECT_FLOAT_EQ(p.slot[slot], value) << "slot " << slot;
    // Slots outside the expected list, such as these two, must still hold the fill value.
    EXPECT_EQ(p.slot[parSpeakerOut5], keep);
    EXPECT_EQ(p.slot[parScatter], keep);
    EXPECT_EQ(p.numWalls, 0);
    EXPECT_STREQ(p.name, "Init");
    EXPECT_EQ(p.walls[0].x1, keep) << "wall records stay as they were";
}

TEST(ProgramRecord, AddWallDerivesDirectionAndNormalAndRefusesTheRoomBeyondFull) {
    KelvoranProgram p;
    initProgram(p);
    ASSERT_TRUE(AddWall(p, 0, 0, 50, 0));
    const Wall& w = p.walls[0];
    EXPECT_EQ(w.dx, 50);
    EXPECT_EQ(w.dy, 0);
    EXPECT_EQ(w.nx, 0);
    EXPECT_EQ(w.ny, 1);
    // Wall (0,0)-(3,4) has length 5, so the normal (-dy, dx)/length is (-4/5, 3/5) = (-0.8, 0.6);
    // the first wall's (0, 50)/50 gives (0, 1) the same way.
    ASSERT_TRUE(AddWall(p, 0, 0, 3, 4));
    EXPECT_FLOAT_EQ(p.walls[1].nx, -0.8f);
    EXPECT_FLOAT_EQ(p.walls[1].ny, 0.6f);
    while (p.numWalls < kMaxWalls) ASSERT_TRUE(AddWall(p, 1, 1, 2, 2));
    // Once numWalls reaches kMaxWalls the call returns false and the count stays where it is.
    EXPECT_FALSE(AddWall(p, 1, 1, 2, 2));
    EXPECT_EQ(p.numWalls, kMaxWalls);
}

TEST(ProgramRecord, LegacyConversionMovesSlotsKeepsNameAndSetsModulation) {
    LegacyProgram legacy;
    std::memset(&legacy, 0, sizeof legacy);
    // Each of the 46 legacy slots holds its own index plus 0.5, so any moved value shows which
    // legacy slot it came from.
    for (int i = 0; i < 46; ++i) legacy.slot[i] = float(i) + 0.5f;
    legacy.numWalls = 2;
    legacy.walls[1].x1 = 7;
    legacy.walls[1].ny = 0.25f;
    legacy.walls[1].dragMark = 2;
    KelvoranProgram p;
    initProgram(p);
    std::strcpy(p.name, "Mine");
    convertLegacyProgram(p, legacy);
    // Slots 0 to 28 carry over one to one, except slot 15, which the next check covers.
    for (int i = 0; i <= 28; ++i)
        if (i != 15) {
            EXPECT_EQ(p.slot[i], i + 0.5f) << i;
        }
    EXPECT_EQ(p.slot[parSpeakerOut5], 14.5f) << "slot 15 takes legacy slot 14";
    EXPECT_EQ(p.slot[parDiffMod], 0.5f);
    EXPECT_EQ(p.slot[parDiffSize], 29.5f);
    EXPECT_EQ(p.slot[parHeight], 33.5f);
    EXPECT_EQ(p.slot[parEQwide4], 45.5f);
    EXPECT_EQ(p.numWalls, 2);
    EXPECT_EQ(p.walls[1].x1, 7);
    EXPECT_EQ(p.walls[1].ny, 0.25f);
    EXPECT_EQ(p.walls[1].dragMark, 2);
    // The name set after init survives the conversion; only slots and walls come from the legacy
    // record.
    EXPECT_STREQ(p.name, "Mine");
}

TEST(ProgramRecord, LegacyConversionNeverCopiesMoreThanTheRoomHolds) {
    LegacyProgram legacy;
    std::memset(&legacy, 0, sizeof legacy);
    // A count far above kMaxWalls must come out as kMaxWalls, and the negative count below as 0.
    legacy.numWalls = 100000;
    KelvoranProgram p;
    initProgram(p);
    convertLegacyProgram(p, legacy);
    EXPECT_EQ(p.numWalls, kMaxWalls);
    legacy.numWalls = -5;
    convertLegacyProgram(p, legacy);
    EXPECT_EQ(p.numWalls, 0);
}

TEST(ProgramRecord, EngineStartsWithInitProgramsAndTheBankImageAroundThem) {
    auto e = std::make_unique<ReverbEngine>();
    EXPECT_EQ(sizeof(e->bank), 849244u);
    // The programs array begins 4 bytes into the bank image.
    EXPECT_EQ(reinterpret_cast<char*>(&e->programs[0]) - reinterpret_cast<char*>(&e->bank), 4);
    for (const auto& p : e->programs) {
        EXPECT_STREQ(p.name, "Init");
        EXPECT_EQ(p.numWalls, 0);
    }
    EXPECT_EQ(e->numTaps, 256);
    EXPECT_EQ(e->view.displayMode, 0);  // the room editor
    EXPECT_EQ(e->ready, 0);
    EXPECT_EQ(e->outputPin[4], 4);
}

TEST(ProgramRecord, StoredWallsTheTracerCannotUseAreMendedOrLeaveTheRoom) {
    const float nan = std::nanf(""), inf = INFINITY;
    // Ends (0,0)-(3,4), then direction (3, 4), the unit normal AddWall would derive, and drag mark
    // 1.
    const Wall good = {0, 0, 3, 4, 3, 4, -0.8f, 0.6f, 1, {}};
    struct Case {
        const char* what;
        Wall stored;
        bool kept;
        bool mended;  // direction and normal derived again from the ends
    } cases[] = {
        {"unit normal", good, true, false},
        {"normal fifty times too long", {0, 0, 3, 4, 3, 4, -40, 30, 0, {}}, true, true},
        {"normal not a number", {0, 0, 3, 4, 3, 4, nan, nan, 0, {}}, true, true},
        {"direction infinite", {0, 0, 3, 4, inf, 4, -0.8f, 0.6f, 0, {}}, true, true},
        {"no length, as drawn on one point", {5, 5, 5, 5, 0, 0, nan, nan, 0, {}}, true, false},
        {"end not a number", {nan, 0, 3, 4, 3, 4, -0.8f, 0.6f, 0, {}}, false, false},
        {"end infinite", {0, 0, 3, -inf, 3, 4, -0.8f, 0.6f, 0, {}}, false, false},
        {"end absurdly far", {0, 2.7e23f, 3, 4, 3, 4, -0.8f, 0.6f, 0, {}}, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        KelvoranProgram p;
        initProgram(p);
        // Three walls, so that a dropped middle wall shows the third moving up into index 1, where
        // its x1 of 1 identifies it.
        p.numWalls = 3;
        p.walls[0] = good;
        p.walls[1] = c.stored;
        p.walls[2] = good;
        p.walls[2].x1 = 1;  // marks the wall after the case
        // The cases expect bad ends to drop the wall and close the gap, a normal of wrong length
        // or a non-finite one or a non-finite direction to be derived again from the ends, and a
        // zero-length wall to be kept as it is.
        makeProgramSafe(p);
        ASSERT_EQ(p.numWalls, c.kept ? 3 : 2);
        EXPECT_EQ(p.walls[c.kept ? 2 : 1].x1, 1) << "the walls after it move up";
        if (!c.kept) continue;
        const Wall& w = p.walls[1];
        EXPECT_EQ(w.dragMark, c.stored.dragMark);
        if (!c.mended) {
            // Kept but not mended means untouched, so even the zero-length wall's NaN normal has
            // to survive byte for byte.
            EXPECT_EQ(std::memcmp(&w, &c.stored, sizeof w), 0) << "bytes kept";
            continue;
        }
        EXPECT_EQ(w.dx, 3);
        EXPECT_EQ(w.dy, 4);
        EXPECT_FLOAT_EQ(w.nx, -0.8f);
        EXPECT_FLOAT_EQ(w.ny, 0.6f);
    }
}
