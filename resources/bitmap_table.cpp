/*
 * Describes each editor bitmap in one static table: an id, two size values, a frame or state count
 * and a readable label. kBitmapCount and findBitmapInfo both read this table, so adding or
 * removing an entry needs no other change. Entries are grouped as knob strips, buttons, then the
 * editor's lifetime bitmaps, but lookup ignores the order.
 */
#include "resources/bitmaps.h"

// The fourth value matches the frame or state count the label gives, e.g. 64 for knob strips and 6
// for the output-count button's three choices, each normal and pressed.
const BitmapInfo kBitmapTable[] = {
    // knob strips, 64 frames each
    {kBmpMainKnob, 42, 2405, 64, "main knobs"},
    {kBmpRayCountKnob, 44, 2470, 64, "ray-count knob"},
    {kBmpHeadRotary, 44, 2752, 64, "head-angle rotary"},
    {kBmpDiffusionKnob, 34, 2015, 64, "diffusion knobs"},
    {kBmpEqKnob, 22, 1300, 64, "EQ knobs"},
    {kBmpJogDial, 70, 960, 64, "ray jog dial"},
    // two-state and multi-state buttons
    {kBmpStereoButton, 58, 32, 2, "Stereo"},
    {kBmpReverseButton, 58, 32, 2, "Reverse"},
    {kBmpOutputCount, 56, 96, 6, "output count 2 / 4 / 5, normal and pressed"},
    {kBmpLineTool, 44, 32, 2, "Line tool"},
    {kBmpBoxTool, 44, 32, 2, "Box tool"},
    {kBmpEditTool, 44, 32, 2, "Edit tool"},
    {kBmpMirrorTool, 44, 32, 2, "Mirror"},
    {kBmpUndoButton, 44, 32, 2, "Undo"},
    {kBmpClearButton, 44, 32, 2, "Clear"},
    {kBmpViewToggle, 88, 64, 4, "view toggle: 3-D view, editor view, normal and pressed"},
    {kBmpManualButton, 52, 32, 2, "Manual"},
    {kBmpOptionsButton, 44, 32, 2, "Options"},
    {kBmpEqViewButton, 32, 32, 2, "EQ View"},
    {kBmpSliderBack, 140, 18, 1, "pitch-bend slider background"},
    {kBmpSliderHandle, 10, 18, 1, "pitch-bend slider handle"},
    {kBmpExportButton, 32, 64, 2, "Export impulse"},
    {kBmpPrevPreset, 20, 32, 2, "previous preset"},
    {kBmpNextPreset, 20, 32, 2, "next preset"},
    // the editor's lifetime bitmaps
    {kBmpPanel, 704, 560, 1, "panel background"},
    {kBmpMarkers, 16, 64, 4, "markers: listener, left, right, mono source"},
    {kBmpLevelSurroundRight, 47, 47, 1, "level wedge surround right"},
    {kBmpLevelLeft, 47, 47, 1, "level wedge left"},
    {kBmpLevelRight, 47, 47, 1, "level wedge right"},
    {kBmpLevelSurroundLeft, 47, 47, 1, "level wedge surround left"},
    {kBmpPanWedgeRight, 46, 46, 1, "panner wedge right and surround left"},
    {kBmpPanWedgeLeft, 46, 46, 1, "panner wedge left and surround right"},
    {kBmpLevelCentre, 17, 43, 1, "centre level bar"},
    {kBmpPanCentre, 18, 40, 1, "centre panner bar"},
    {kBmpRoomGrid, 408, 408, 1, "room editor grid"},
    {kBmp3DBack, 408, 408, 1, "3-D view background"},
    {kBmpEqBack, 408, 408, 1, "EQ view background"},
    {kBmpMeterBack, 100, 100, 1, "meter background"},
    {kBmpImpulseBack, 200, 160, 2, "impulse backgrounds: volume, filter"},
    {kBmpExportPage, 408, 408, 1, "export page"},
    {kBmpOptionsPage, 408, 408, 1, "options page"},
    {kBmpBandNumbers, 9, 40, 4, "EQ band numbers 1 to 4"},
    {kBmpSpeaker1, 12, 12, 1, "speaker 1"},
    {kBmpSpeaker2, 12, 12, 1, "speaker 2"},
    {kBmpSpeaker3, 12, 12, 1, "speaker 3"},
    {kBmpSpeaker4, 12, 12, 1, "speaker 4"},
    {kBmpSpeaker5, 22, 8, 1, "speaker 5"},
};

// Computed at compile time from the array size, so it stays equal to the number of entries,
// currently 47.
const int kBitmapCount = sizeof(kBitmapTable) / sizeof(kBitmapTable[0]);

// Scans linearly and returns the first entry with a matching id, so a duplicate id later in the
// table is never found. The pointer refers into the static table and stays valid for the whole
// program; an unknown id gives nullptr, which callers must check.
const BitmapInfo* findBitmapInfo(int id) {
    for (const BitmapInfo& info : kBitmapTable)
        if (info.id == id) return &info;
    return nullptr;
}
