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

// The quantity the value display of index 0..46 would show once the engine applied
// value, at that sample rate.
float displayedValueAt(int index, float value, float sampleRate);

// The value text index 0..46 would show once the engine applied value, at that sample
// rate; false for other indices and for values no formula can use.
bool formatParameterValue(int index, float value, float sampleRate, char* text);

// The value in the range of index 0..46 whose text is text, as written above or as typed
// ("-3 dB", "25", "off"): one that shows the same text where there is one, else the one
// whose quantity is nearest. False, with *value untouched, for other indices and for
// text that holds no number and none of the display's words.
bool parseParameterText(int index, const char* text, float sampleRate, float* value);

}  // namespace kelvoran
