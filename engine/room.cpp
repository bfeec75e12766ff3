// Room operations: the working room's walls, edited on the editor's or host's thread and
// handed to the tracer through the room mailbox.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "engine/engine.h"

namespace kelvoran {

// Fills the writer's own buffer with at most 256 walls, then makes it the latest with bit 4 set to
// mark it fresh; the buffer that was latest before becomes the next one written.
void RoomMailbox::publish(int32_t count, const Wall* source) {
    Room& room = buffers[writerIndex];
    room.numWalls = count < 0 ? 0 : count > kMaxWalls ? kMaxWalls : count;
    std::memcpy(room.walls, source, sizeof(Wall) * room.numWalls);
    writerIndex = latest.exchange(writerIndex | 4, std::memory_order_acq_rel) & 3;
}

// Only a fresh publish (bit 4) makes the reader trade its buffer for the latest; otherwise the
// room taken last time is returned again.
const Room& RoomMailbox::take() {
    if (latest.load(std::memory_order_acquire) & 4)
        readerIndex = latest.exchange(readerIndex, std::memory_order_acq_rel) & 3;
    return buffers[readerIndex];
}

void ReverbEngine::publishRoom() {
    roomMailbox.publish(numWalls, walls);
    viewRoomMailbox.publish(numWalls, walls);
}

// Out-of-range indices change nothing; the stored walls are copied into the working room, count
// clamped into 0..256, then published.
void ReverbEngine::loadRoom(int index) {
    if (index < 0 || index >= kNumPrograms) return;
    currentProgram = index;
    programLoading = 1;
    const KelvoranProgram& p = programs[index];
    numWalls = p.numWalls < 0 ? 0 : p.numWalls > kMaxWalls ? kMaxWalls : p.numWalls;
    std::memcpy(walls, p.walls, sizeof(Wall) * numWalls);
    publishRoom();
}

// AddWall on a scratch record derives dx, dy and the normal; the working copy gets dragMark 0,
// while the program's slot keeps the mark it already held. Fails once 256 walls exist.
bool ReverbEngine::appendWall(int x1, int y1, int x2, int y2) {
    KelvoranProgram& p = program();
    int k = numWalls;
    if (k >= kMaxWalls) return false;
    KelvoranProgram scratch;
    scratch.numWalls = 0;
    AddWall(scratch, x1, y1, x2, y2);
    walls[k] = scratch.walls[0];
    uint8_t keptMark = p.walls[k].dragMark;
    p.walls[k] = scratch.walls[0];
    p.walls[k].dragMark = keptMark;
    numWalls = k + 1;
    p.numWalls = k + 1;
    publishRoom();
    return true;
}

// Later walls shift down by one in both the working and program arrays, so wall order is kept.
void ReverbEngine::removeWall(int i) {
    if (numWalls <= 0 || i < 0 || i >= numWalls) return;
    KelvoranProgram& p = program();
    for (int j = i + 1; j < numWalls; ++j) {
        walls[j - 1] = walls[j];
        p.walls[j - 1] = walls[j];
    }
    --numWalls;
    p.numWalls = numWalls;
    publishRoom();
}

bool ReverbEngine::removeWallAt(int x1, int y1, int x2, int y2) {
    bool removed = false;
    for (int i = 0; i < numWalls; ++i) {
        const Wall& w = walls[i];
        if (int(w.x1) == x1 && int(w.y1) == y1 && int(w.x2) == x2 && int(w.y2) == y2) {
            removeWall(i);
            removed = true;
        }
    }
    return removed;
}

// With start set, each end lying at (fx, fy) is marked (1 first end, 2 second) and moved; later
// calls move only ends whose mark matches, so a drag keeps following the end it grabbed.
bool ReverbEngine::moveWallEnds(int fx, int fy, int tx, int ty, bool start) {
    bool moved = false;
    for (int i = 0; i < numWalls; ++i) {
        Wall& w = walls[i];
        int a = int(w.x1), b = int(w.y1), c = int(w.x2), d = int(w.y2);
        if (a == fx && b == fy) {
            if (start) w.dragMark = 1;
            if (start || w.dragMark == 1) w.x1 = float(tx), w.y1 = float(ty), moved = true;
        }
        if (c == fx && d == fy) {
            if (start) w.dragMark = 2;
            if (start || w.dragMark == 2) w.x2 = float(tx), w.y2 = float(ty), moved = true;
        }
    }
    if (moved) publishRoom();
    return moved;
}

int ReverbEngine::findMarkedWall(int x, int y) const {
    for (int i = 0; i < numWalls; ++i) {
        const Wall& w = walls[i];
        if (w.dragMark == 0) continue;
        if ((int(w.x1) == x && int(w.y1) == y) || (int(w.x2) == x && int(w.y2) == y)) return i;
    }
    return -1;
}

int ReverbEngine::pickWall(int px, int py) const {
    for (int i = 0; i < numWalls; ++i) {
        const Wall& w = walls[i];
        int x1 = int(w.x1), y1 = int(w.y1), x2 = int(w.x2), y2 = int(w.y2);
        int dx = x2 - x1, dy = y2 - y1;
        // The cross product is the perpendicular distance times the wall's length and must stay
        // under max(|dx|,|dy|): for wall (0,0)-(10,0), point (5,0) gives 0 and is picked, (5,1)
        // gives 10 and is not. A wall of no length is never picked.
        int cross = std::abs((px - x1) * dy - (py - y1) * dx);
        int tolerance = std::max(std::abs(dx), std::abs(dy));
        if (!(cross < tolerance)) continue;
        if (x1 != x2 && (px < std::min(x1, x2) || px > std::max(x1, x2))) continue;
        if (y1 != y2 && (py < std::min(y1, y2) || py > std::max(y1, y2))) continue;
        return i;
    }
    return -1;
}

}  // namespace kelvoran
