// The options page (editor page options): knob mode, dry output preset values, back.
#pragma once
#include <cstdint>

#include "editor/choice_row.h"

namespace kelvoran {

class OptionsPage : public KLFace {
public:
    explicit OptionsPage(KLAnimScreen& screen);

    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons) override;

    ChoiceRow knobMode;
    ChoiceRow dryValues;
    ChoiceRow back;

private:
    // The two settings live in the bank header, which a loaded bank or a reset
    // preset may change while the page is open: the rows show what is stored.
    void showStoredFlags();
};

}  // namespace kelvoran
