// The export page (display mode 3): sample rate, format, mono or stereo files and
// normalising, and SAVE, which asks for a file name and starts the export countdown.
#pragma once
#include <cstdint>

#include "editor/choice_row.h"

namespace kelvoran {

class ExportPage : public KLFace {
public:
    explicit ExportPage(KLAnimScreen& screen) : KLFace(screen) {}

    void draw(CDrawContext* context) override;
    // A chosen button's outline still brightening, or the waiting box up.
    bool animates() const;
    // A whole gesture: the click, and for SAVE the file dialog.
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons) override;

    // The choices the editor's idle hands to the exporter.
    int32_t formatChoice() const { return format.selected; }
    int32_t filesChoice() const { return files.selected; }
    int32_t normaliseChoice() const { return normalise.selected; }

    ChoiceRow rate{32, 128, "44100", "48000", "96000", 0};
    ChoiceRow format{32, 184, "16 bit Wav", "Float WAV", "Float RAW", 0};
    ChoiceRow files{32, 216, "Mono files", "Stereo files", 1};
    ChoiceRow normalise{32, 272, "Off", "On", 1};
    ChoiceRow save{32, 344, "SAVE", -1};
    float exportRate = -1.f;  // set once a file name has been chosen

private:
    // Asks for the file name; true when one was chosen.
    bool chooseFile();
};

}  // namespace kelvoran
