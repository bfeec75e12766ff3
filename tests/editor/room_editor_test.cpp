// The room editor as a user drives it: mouse gestures on the main display, the walls and
// positions they leave in the engine, the undo groups, and what the display shows.
#include <algorithm>
#include <tuple>
#include <vector>

#include "colour_match.h"
#include "editor/anim_screen.h"
#include "editor_fixture.h"
#include "positions.h"

namespace kelvoran::testing {
namespace {

using WallEnds = std::tuple<int, int, int, int>;

// Frame pixel in the middle of the cell of grid coordinate g.
long px(int g) { return 8 + 8 * g + 4; }

class RoomEditorTest : public EditorTest {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        open();
        // An empty room with the markers out of the way of the drawing.
        screen().clearRoom();
        room().undoRing.clearUndo();
        place(*effect, kListenerX, 25, 45);
        place(*effect, kSource1X, 20, 48);
        place(*effect, kSource2X, 30, 48);
        setStereo(*effect, false);
        effect->setParameter(tagMirror, 0);
        screen().displayMode = modeRoom;
        engine().view.viewDirty = 1;
        render();
    }

    KLAnimScreen& screen() { return *editor().mainScreen; }
    RoomEditor& room() { return screen().room; }
    // The Undo button, as a user presses and releases it.
    void undo() { click(240, 520); }

    // A left drag from one grid point to another, one grid step per move.
    void drag(int x0, int y0, int x1, int y1, long buttons = kLButton) {
        press(px(x0), px(y0), buttons);
        int x = x0, y = y0;
        while (x != x1 || y != y1) {
            x += (x1 > x) - (x1 < x);
            y += (y1 > y) - (y1 < y);
            move(px(x), px(y), buttons);
        }
        release(px(x1), px(y1), 0);
    }

    std::vector<WallEnds> walls() {
        std::vector<WallEnds> out;
        for (int i = 0; i < engine().numWalls; ++i) {
            const Wall& w = engine().walls[i];
            out.emplace_back(int(w.x1), int(w.y1), int(w.x2), int(w.y2));
        }
        return out;
    }
    // The current program holds the same walls as the working room.
    void expectProgramInStep() {
        const KelvoranProgram& p = engine().program();
        ASSERT_EQ(p.numWalls, engine().numWalls);
        for (int i = 0; i < p.numWalls; ++i) {
            EXPECT_EQ(p.walls[i].x1, engine().walls[i].x1);
            EXPECT_EQ(p.walls[i].y2, engine().walls[i].y2);
            EXPECT_EQ(p.walls[i].nx, engine().walls[i].nx);
        }
    }
};

TEST_F(RoomEditorTest, PixelsMapToWholeMetresOnTheGrid) {
    EXPECT_EQ(gridOfPixel(0), 0);
    EXPECT_EQ(gridOfPixel(8), 0);
    EXPECT_EQ(gridOfPixel(15), 0);
    EXPECT_EQ(gridOfPixel(16), 1);
    EXPECT_EQ(gridOfPixel(415), 50);
    EXPECT_EQ(gridOfPixel(1000), 50);
    EXPECT_EQ(wallEndPixel(0, 50), CPoint(12, 412));
}

TEST_F(RoomEditorTest, MirroredLineIsOneUndoStep) {
    effect->setParameter(tagMirror, 1);
    const int32_t serial = engine().roomSerial;
    drag(10, 10, 20, 10);
    EXPECT_EQ(walls(), (std::vector<WallEnds>{{10, 10, 20, 10}, {40, 10, 30, 10}}));
    EXPECT_GT(engine().roomSerial, serial);
    expectProgramInStep();
    undo();
    EXPECT_TRUE(walls().empty());
    expectProgramInStep();
}

TEST_F(RoomEditorTest, BoxIsStoredAsFourWallsFromTheTopLeftCorner) {
    room().tool = toolBoxes;
    drag(30, 30, 20, 20);
    EXPECT_EQ(walls(),
              (std::vector<WallEnds>{
                  {20, 20, 30, 20}, {30, 20, 30, 30}, {30, 30, 20, 30}, {20, 30, 20, 20}}));
    // Normals of a clockwise box on a y-down grid point out of it.
    EXPECT_FLOAT_EQ(engine().walls[0].ny, 1.f);
    undo();
    EXPECT_TRUE(walls().empty());
}

TEST_F(RoomEditorTest, MirroredBoxIsEightWallsAndOneUndoStep) {
    room().tool = toolBoxes;
    effect->setParameter(tagMirror, 1);
    drag(5, 5, 10, 10);
    EXPECT_EQ(walls().size(), 8u);
    EXPECT_EQ(walls()[1], WallEnds(45, 5, 40, 5));
    undo();
    EXPECT_TRUE(walls().empty());
}

TEST_F(RoomEditorTest, NothingIsAddedForAClickAZeroLengthLineOrAFlatBox) {
    const int32_t serial = engine().roomSerial;
    click(px(10), px(10));
    EXPECT_TRUE(walls().empty());
    EXPECT_EQ(engine().roomSerial, serial);
    // out and back to the start: a line of no length
    press(px(10), px(10));
    move(px(14), px(10));
    move(px(10), px(10));
    release(px(10), px(10));
    EXPECT_TRUE(walls().empty());
    EXPECT_FALSE(room().previewOn);
    room().tool = toolBoxes;
    drag(10, 10, 20, 10);
    drag(10, 10, 10, 20);
    EXPECT_TRUE(walls().empty());
}

// The room holds 256 walls; what does not fit is refused without an undo entry.
TEST_F(RoomEditorTest, AFullRoomTakesNoMoreWalls) {
    for (int i = 0; i < kMaxWalls - 1; ++i) engine().appendWall(0, i % 50, 1, i % 50);
    effect->setParameter(tagMirror, 1);
    drag(10, 10, 20, 10);  // the line fits, its mirror image does not
    ASSERT_EQ(engine().numWalls, kMaxWalls);
    EXPECT_EQ(walls().back(), WallEnds(10, 10, 20, 10));
    expectProgramInStep();
    drag(10, 12, 20, 12);
    EXPECT_EQ(engine().numWalls, kMaxWalls);
    undo();
    EXPECT_EQ(engine().numWalls, kMaxWalls - 1);
}

TEST_F(RoomEditorTest, RightSweepDeletesEachWallAsItsOwnUndoStep) {
    for (int x : {10, 12, 14}) drag(x, 0, x, 20);
    room().undoRing.clearUndo();
    drag(8, 5, 16, 5, kRButton);
    EXPECT_TRUE(walls().empty());
    expectProgramInStep();
    undo();
    EXPECT_EQ(walls(), (std::vector<WallEnds>{{14, 0, 14, 20}}));
    undo();
    EXPECT_EQ(walls(), (std::vector<WallEnds>{{14, 0, 14, 20}, {12, 0, 12, 20}}));
    undo();
    EXPECT_EQ(walls().size(), 3u);
    undo();  // nothing left to undo
    EXPECT_EQ(walls().size(), 3u);
}

TEST_F(RoomEditorTest, RightClickOnAWallDeletesIt) {
    drag(10, 0, 10, 20);
    press(px(10), px(7), kRButton);
    release(px(10), px(7), 0);
    EXPECT_TRUE(walls().empty());
}

TEST_F(RoomEditorTest, EditToolMovesASharedCornerAndOneUndoRestoresBothWalls) {
    drag(10, 10, 20, 10);
    drag(10, 10, 10, 20);
    room().tool = toolEdit;
    const int32_t serial = engine().roomSerial;
    drag(10, 10, 13, 12);
    EXPECT_EQ(walls(), (std::vector<WallEnds>{{13, 12, 20, 10}, {13, 12, 10, 20}}));
    EXPECT_GT(engine().roomSerial, serial);
    expectProgramInStep();
    for (int i = 0; i < engine().numWalls; ++i) EXPECT_EQ(engine().walls[i].dragMark, 0);
    // the replaced walls carry fresh directions and normals
    EXPECT_FLOAT_EQ(engine().walls[0].dx, 7.f);
    EXPECT_FLOAT_EQ(engine().walls[0].dy, -2.f);
    undo();
    std::vector<WallEnds> restored = walls();
    std::sort(restored.begin(), restored.end());
    EXPECT_EQ(restored, (std::vector<WallEnds>{{10, 10, 10, 20}, {10, 10, 20, 10}}));
}

TEST_F(RoomEditorTest, EditToolPicksUpAnEndItIsDraggedOnto) {
    drag(10, 10, 20, 10);
    room().tool = toolEdit;
    // press on empty ground, then reach the wall's end: it follows from there
    drag(5, 10, 14, 10);
    EXPECT_EQ(walls(), (std::vector<WallEnds>{{14, 10, 20, 10}}));
}

TEST_F(RoomEditorTest, EditDragOntoTheWallsOtherEndRemovesIt) {
    drag(10, 10, 14, 10);
    room().tool = toolEdit;
    drag(10, 10, 14, 10);
    EXPECT_TRUE(walls().empty());
    undo();
    EXPECT_EQ(walls(), (std::vector<WallEnds>{{10, 10, 14, 10}}));
}

TEST_F(RoomEditorTest, BothButtonsAbandonTheGesture) {
    press(px(10), px(10));
    move(px(15), px(10));
    press(px(15), px(10), kLButton | kRButton);  // the second button joins
    release(px(15), px(10), kRButton);
    release(px(15), px(10), 0);
    EXPECT_TRUE(walls().empty());
    EXPECT_FALSE(room().previewOn);
    // an edit drag abandoned puts the ends back
    drag(10, 10, 20, 10);
    room().tool = toolEdit;
    press(px(20), px(10));
    move(px(22), px(14));
    press(px(22), px(14), kLButton | kRButton);
    release(px(22), px(14), 0);
    EXPECT_EQ(walls(), (std::vector<WallEnds>{{10, 10, 20, 10}}));
    EXPECT_EQ(engine().walls[0].dragMark, 0);
}

// Picking position (x - 10) / 8: a listener at (25, 25) is taken from 1 m, not from 1.5 m.
TEST_F(RoomEditorTest, ListenerIsGrabbedWithinTheSquareRootOfTwoMetres) {
    place(*effect, kListenerX, 25, 25);
    press(26 * 8 + 10, 25 * 8 + 10);
    move(px(30), px(30));
    release(px(30), px(30));
    EXPECT_EQ(float(engine().earsX), 30.f);
    EXPECT_EQ(float(engine().earsY), 30.f);
    EXPECT_TRUE(walls().empty());  // a grab commits nothing
    undo();
    EXPECT_EQ(float(engine().earsX), 25.f);
    EXPECT_EQ(float(engine().earsY), 25.f);

    press(int(26.5 * 8 + 10), 25 * 8 + 10);
    move(px(30), px(30));
    release(px(30), px(30));
    EXPECT_EQ(float(engine().earsX), 25.f);
    EXPECT_EQ(walls().size(), 1u);  // it drew a line instead
}

TEST_F(RoomEditorTest, MarkersNeverLandOnEachOtherInUse) {
    struct Case {
        int stereo;
        int targetX;  // source 1 at (20, 25), source 2 at (30, 25)
        bool allowed;
    };
    for (const Case& c : {Case{0, 20, false}, Case{0, 30, true}, Case{1, 30, false}}) {
        place(*effect, kListenerX, 25, 25);
        place(*effect, kSource1X, 20, 25);
        place(*effect, kSource2X, 30, 25);
        setStereo(*effect, c.stereo);
        drag(25, 25, c.targetX, 25);
        EXPECT_EQ(float(engine().earsX) == float(c.targetX), c.allowed)
            << "stereo " << c.stereo << " to " << c.targetX;
    }
    // a source is kept off the listener
    place(*effect, kListenerX, 25, 25);
    drag(20, 25, 25, 25);
    EXPECT_EQ(float(engine().source1X), 24.f);
}

TEST_F(RoomEditorTest, LoadingAProgramEmptiesTheUndoRingAtTheNextRoomRedraw) {
    drag(10, 10, 20, 10);
    effect->setProgram(3);
    const std::vector<WallEnds> loaded = walls();
    ASSERT_FALSE(loaded.empty());
    render();
    EXPECT_EQ(engine().view.programChanged, 0);
    undo();
    EXPECT_EQ(walls(), loaded);
}

TEST_F(RoomEditorTest, ClearIsOneUndoStepAndRetraces) {
    for (int y : {5, 10, 15}) drag(5, y, 20, y);
    const int32_t serial = engine().roomSerial;
    click(290, 520);  // Clear
    EXPECT_TRUE(walls().empty());
    EXPECT_GT(engine().roomSerial, serial);
    undo();
    EXPECT_EQ(walls(), (std::vector<WallEnds>{{5, 5, 20, 5}, {5, 10, 20, 10}, {5, 15, 20, 15}}));
}

// ---- what the display shows ----

TEST_F(RoomEditorTest, WallsShowInTheRoomImageAndThePreviewWhileDragging) {
    const uint32_t before = pixel(px(15), px(10) - 1);
    press(px(10), px(10));
    move(px(20), px(10));
    render();
    EXPECT_TRUE(room().previewOn);
    EXPECT_EQ(pixel(15 * 8 + 12, 10 * 8 + 12), 0xAAB4BEu);  // 170, 180, 190 face of the preview
    release(px(20), px(10));
    render();
    EXPECT_EQ(pixel(15 * 8 + 12, 10 * 8 + 12), 0xAAB4BEu);      // now in the room image
    EXPECT_EQ(pixel(15 * 8 + 12, 10 * 8 + 12 - 2), 0x78828Cu);  // 120, 130, 140 edge
    EXPECT_NE(pixel(px(15), px(10) - 1), before);
    // the image is rebuilt from the engine's room after an undo
    undo();
    render();
    EXPECT_NE(pixel(15 * 8 + 12, 10 * 8 + 12), 0xAAB4BEu);
}

TEST_F(RoomEditorTest, MirrorAxisShowsWhileTheSwitchIsOn) {
    render();
    const uint32_t off = pixel(212, 30);
    effect->setParameter(tagMirror, 1);
    render();
    bool axis = false;
    for (int y = 20; y < 40; ++y) axis |= pixel(212, y) == 0xEDF3CFu;  // 237, 243, 207, dashed
    EXPECT_TRUE(axis);
    EXPECT_NE(off, 0xEDF3CFu);
}

TEST_F(RoomEditorTest, MarkersRingInTheirColours) {
    place(*effect, kSource1X, 10, 10);
    place(*effect, kSource2X, 40, 10);
    place(*effect, kListenerX, 25, 30);
    struct Case {
        int stereo;
        float x, y;
        uint32_t colour;
    };
    const Case cases[] = {{0, 10, 10, 0xFF96FFu},
                          {1, 10, 10, 0xFF9696u},
                          {1, 40, 10, 0x96FF96u},
                          {0, 25, 30, 0xD2D2D2u}};
    for (const Case& c : cases) {
        setStereo(*effect, c.stereo);
        screen().sourcePhase = 0;
        screen().listenerPhase = 0;
        render();
        // ring of radius 8 to 9 around the centre (8 + 8x + 3, 8 + 8y + 4): its left edge
        const long cx = 8 + long(8 * c.x) + 3, cy = 8 + long(8 * c.y) + 4;
        bool ring = false;
        for (long x = cx - 9; x <= cx - 7; ++x) ring |= nearColour(pixel(x, cy), c.colour);
        EXPECT_TRUE(ring) << c.x << "," << c.y << " stereo " << c.stereo;
    }
    // source 2 is not drawn in mono
    setStereo(*effect, false);
    screen().sourcePhase = 0;
    render();
    for (long x = 40 * 8 + 11 - 9; x <= 40 * 8 + 11 - 7; ++x) {
        EXPECT_FALSE(nearColour(pixel(x, 10 * 8 + 12), 0x96FF96u));
        EXPECT_FALSE(nearColour(pixel(x, 10 * 8 + 12), 0xFF96FFu));
    }
}

}  // namespace
}  // namespace kelvoran::testing
