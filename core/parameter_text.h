// What the host sees of the 48 parameters, and the control commands the editor sends
// through the same setParameter path.
#pragma once
#include "engine/params.h"

namespace kelvoran {

struct ReverbEngine;

const char* parameterName(int index);   // a single space outside 0..46
const char* parameterLabel(int index);  // "amount" for every index

// The quantity a value display shows for host parameter index 0..46: the engine's
// physical value where the editor has a display for it, else the nearest plain figure.
float displayedValue(const ReverbEngine& engine, int index);

// Writes the value text of index 0..46 into text (kFormatSize bytes); false otherwise.
bool formatParameter(const ReverbEngine& engine, int index, char* text);

}  // namespace kelvoran
