// The help pages (editor page help, opened by the Manual button): eight pages of
// text, paged through by clicking on the main display.
#pragma once
#include <cstdint>

namespace kelvoran {

// One heading and the lines under it.
struct HelpSection {
    const char* heading;
    const char* lines[8];  // ends at the first null
};

constexpr int kHelpPages = 8;
constexpr int kMaxHelpSections = 5;
// Pages 2 to 8; page 1 only says how to page through.
extern const HelpSection kHelpText[kHelpPages][kMaxHelpSections];

class HelpPages : public KLFace {
public:
    explicit HelpPages(KLAnimScreen& screen) : KLFace(screen) {}

    void draw(CDrawContext* context) override;
    // Either button turns the page; the last page closes the help.
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons) override;

    int32_t helpPage = 0;  // 0..7

private:
    void drawBody(CDrawContext* context, int page);
};

}  // namespace kelvoran
