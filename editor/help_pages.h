// The help pages (editor page help, opened by the Manual button): eight pages of
// text, paged through by clicking on the main display.
#pragma once
#include <cstdint>

namespace kelvoran {

class HelpPages : public KLFace {
public:
    explicit HelpPages(KLAnimScreen& screen) : KLFace(screen) {}

    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons) override;

    int32_t helpPage = 0;  // 0..7
};

}  // namespace kelvoran
