// Programs in the earlier stored layout, as old sessions hold them: the slots the layout
// has room for, the walls and the name. For tests that hand hosts' old state back.
#pragma once
#include <cstring>

#include "engine/program.h"

inline kelvoran::LegacyProgram legacyOf(const kelvoran::KelvoranProgram& p) {
    kelvoran::LegacyProgram l{};
    std::memcpy(l.slot, p.slot, sizeof l.slot);
    l.numWalls = p.numWalls;
    std::memcpy(l.walls, p.walls, sizeof l.walls);
    std::memcpy(l.name, p.name, sizeof l.name);
    return l;
}
