/*
 * Exercises the engine's room editing: picking a wall near a point; appending and removing walls
 * while the engine's room and the current program's wall list stay in step; marking and dragging
 * the wall ends that meet at a corner; and undoing additions, a cleared room and a listener move
 * through UndoRing. Dragged ends change only the engine's walls, and the program's copy follows
 * when the drag ends. The ring keeps a bounded history, drops its oldest entries and takes no
 * entry for a refused wall.
 */
#include <gtest/gtest.h>

#include "engine/undo.h"
#include "tests/engine/fixture.h"

using namespace kelvoran;
using namespace kelvoran::test;

namespace {
// Truncates a wall's four end coordinates to ints, so a whole wall compares in one expectation.
std::array<int, 4> ends(const Wall& w) { return {int(w.x1), int(w.y1), int(w.x2), int(w.y2)}; }
}  // namespace

TEST(Room, PickWallNearTheLineWithinTheBounds) {
    auto e = makeEngine();
    e->appendWall(0, 5, 20, 5);
    e->appendWall(30, 30, 40, 40);
    e->appendWall(45, 45, 45, 45);  // zero length: never picked
    struct {
        int x, y, wall;
    } cases[] = {
        {10, 5, 0},  {10, 6, -1},  {21, 5, -1},  {0, 5, 0},    {20, 5, 0},
        {35, 35, 1}, {35, 34, -1}, {41, 41, -1}, {45, 45, -1},
    };
    // Wall 0 runs (0,5)-(20,5): a point on it, ends included, is picked, but (10,6), one unit off
    // the line, and (21,5), past the end, are not; diagonal wall 1 behaves the same way, and the
    // zero-length wall at (45,45) gives -1.
    for (auto c : cases) EXPECT_EQ(e->pickWall(c.x, c.y), c.wall) << c.x << "," << c.y;
}

TEST(Room, AppendAndRemoveKeepProgramInStep) {
    auto e = makeEngine();
    e->appendWall(1, 2, 3, 4);
    e->appendWall(5, 6, 7, 8);
    e->appendWall(9, 10, 11, 12);
    // Marks the program's slot 3 before the fourth append fills it, to show that the append writes
    // the ends into the program without overwriting its mark byte.
    e->program().walls[3].dragMark = 2;
    e->appendWall(13, 14, 15, 16);
    EXPECT_EQ(e->program().walls[3].dragMark, 2) << "the program's mark byte is kept";
    EXPECT_EQ(e->walls[3].dragMark, 0);
    // Removal shifts later walls down in both lists: engine wall 1 becomes the old wall 2, and
    // program wall 2 the old wall 3.
    e->removeWall(1);
    ASSERT_EQ(e->numWalls, 3);
    ASSERT_EQ(e->program().numWalls, 3);
    EXPECT_EQ(ends(e->walls[1]), (std::array<int, 4>{9, 10, 11, 12}));
    EXPECT_EQ(ends(e->program().walls[2]), (std::array<int, 4>{13, 14, 15, 16}));
    e->removeWall(7);  // out of range: nothing
    EXPECT_EQ(e->numWalls, 3);
}

TEST(Room, RemoveWallAtSkipsTheWallMovedIntoTheEmptiedSlot) {
    auto e = makeEngine();
    for (auto w : {std::array{0, 0, 1, 1}, {2, 2, 3, 3}, {5, 5, 6, 6}, {5, 5, 6, 6}, {7, 7, 8, 8}})
        e->appendWall(w[0], w[1], w[2], w[3]);
    // Walls 2 and 3 both match. After wall 2 goes, the old wall 3 moves into index 2 and the
    // search continues past it, so only one wall is removed and a match is left at index 2.
    EXPECT_TRUE(e->removeWallAt(5, 5, 6, 6));
    ASSERT_EQ(e->numWalls, 4);
    EXPECT_EQ(ends(e->walls[2]), (std::array<int, 4>{5, 5, 6, 6}));
    EXPECT_FALSE(e->removeWallAt(9, 9, 9, 9));
}

TEST(Room, DragMovesEveryEndAtTheCorner) {
    auto e = makeEngine();
    e->appendWall(10, 10, 20, 10);
    e->appendWall(20, 20, 10, 10);
    e->appendWall(10, 10, 10, 30);
    e->appendWall(10, 10, 10, 10);  // both ends at the corner: only the second end follows
    e->appendWall(40, 40, 45, 45);
    // With marking on, each wall records which of its ends lies at (10,10): 1 for the first end, 2
    // for the second. Wall 3 has both ends there but records 2, and wall 4 records nothing.
    EXPECT_TRUE(e->moveWallEnds(10, 10, 10, 10, true));
    EXPECT_EQ(e->walls[0].dragMark, 1);
    EXPECT_EQ(e->walls[1].dragMark, 2);
    EXPECT_EQ(e->walls[3].dragMark, 2);
    EXPECT_EQ(e->walls[4].dragMark, 0);
    // With marking off, every marked end moves to (12,11), whichever end it is, while the program
    // keeps the old ends until the drag is committed.
    EXPECT_TRUE(e->moveWallEnds(10, 10, 12, 11, false));
    EXPECT_EQ(ends(e->walls[0]), (std::array<int, 4>{12, 11, 20, 10}));
    EXPECT_EQ(ends(e->walls[1]), (std::array<int, 4>{20, 20, 12, 11}));
    EXPECT_EQ(ends(e->walls[2]), (std::array<int, 4>{12, 11, 10, 30}));
    EXPECT_EQ(ends(e->walls[3]), (std::array<int, 4>{10, 10, 12, 11}));
    EXPECT_EQ(ends(e->program().walls[0]), (std::array<int, 4>{10, 10, 20, 10}))
        << "the program follows only when the drag ends";
    // Returns the first wall with a marked end at the point, or -1.
    EXPECT_EQ(e->findMarkedWall(12, 11), 0);
    EXPECT_EQ(e->findMarkedWall(40, 40), -1);
    // No marked end lies at (1,1), so nothing moves and the call returns false.
    EXPECT_FALSE(e->moveWallEnds(1, 1, 2, 2, false));
}

TEST(Room, UndoRestoresClearedRoomsAndPositions) {
    auto e = makeEngine();
    UndoRing ring;
    ring.addWallUndoable(*e, 0, 0, 10, 0, false);
    ring.addWallUndoable(*e, 10, 0, 10, 10, false);
    ring.addWallUndoable(*e, 10, 10, 0, 0, false);
    // Clearing is a single undo entry that holds all three walls, so one undo restores them in
    // their original order.
    ring.clearRoomUndoable(*e);
    EXPECT_EQ(e->numWalls, 0);
    ring.undo(*e);
    ASSERT_EQ(e->numWalls, 3);
    EXPECT_EQ(ends(e->walls[0]), (std::array<int, 4>{0, 0, 10, 0}));
    EXPECT_EQ(ends(e->walls[2]), (std::array<int, 4>{10, 10, 0, 0}));
    ring.undo(*e);
    EXPECT_EQ(e->numWalls, 2) << "the newest addition goes";
    // A listener entry restores earsX and earsY from its first two fields, 7 and 8.
    ring.push(UndoEntry{7, 8, 0, 0, undoListenerMoved, 0});
    e->earsX = 30;
    ring.undo(*e);
    EXPECT_EQ(e->earsX, 7);
    EXPECT_EQ(e->earsY, 8);
    // These two undos remove the two remaining walls; the third finds the ring empty.
    ring.undo(*e);
    ring.undo(*e);
    ring.undo(*e);  // nothing left: no change, no crash
    EXPECT_EQ(e->numWalls, 0);
}

TEST(Room, TheRingDropsTheOldestAndARoomBeyondFullIsRefused) {
    auto e = makeEngine();
    UndoRing ring;
    for (int i = 0; i < kMaxWalls; ++i)
        ASSERT_TRUE(ring.addWallUndoable(*e, i % 50, 0, i % 50, 5, false));
    int head = ring.undoHead;
    // The room is already full at kMaxWalls, so this add fails and pushes no undo entry.
    EXPECT_FALSE(ring.addWallUndoable(*e, 1, 1, 2, 2, false));
    EXPECT_EQ(ring.undoHead, head) << "no undo entry for a refused wall";
    EXPECT_EQ(e->numWalls, kMaxWalls);
    // 3000 pushes overflow the ring, which drops the oldest entries. Counting undos until undoHead
    // stops moving shows how many it keeps: 2042.
    for (int i = 0; i < 3000; ++i) ring.push(UndoEntry{1, 1, 0, 0, undoSource1Moved, 0});
    int undone = 0;
    for (int i = 0; i < 3000; ++i) {
        int before = ring.undoHead;
        ring.undo(*e);
        if (ring.undoHead == before) break;
        ++undone;
    }
    EXPECT_EQ(undone, 2042);
}
