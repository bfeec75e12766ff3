// A row of up to three labelled buttons drawn over a page's background bitmap (the
// boxes belong to the bitmap): the options page and the export page use it.
#pragma once
#include <cstdint>

class CDrawContext;

namespace kelvoran {

struct ChoiceRow {
    static constexpr int kMaxButtons = 3;
    int32_t selected = -1;  // chosen button, -1 for none
    int32_t count = 0;
    int32_t highlight = 0;  // 0..128, animates the chosen button's outline
    char labels[kMaxButtons][32] = {};
    int32_t x[kMaxButtons] = {};
    int32_t y[kMaxButtons] = {};

    // Buttons 88 pixels apart from (x0, y0); a row of three starts fully highlighted.
    ChoiceRow(int x0, int y0, const char* a, int32_t selected);
    ChoiceRow(int x0, int y0, const char* a, const char* b, int32_t selected);
    ChoiceRow(int x0, int y0, const char* a, const char* b, const char* c, int32_t selected);

    // Selects and returns the button strictly inside (x, y) (main-display
    // coordinates); -1 and no change otherwise.
    int32_t hitTest(int x, int y);
    // Labels and the chosen button's outline; origin is the context's (0, 0).
    void draw(CDrawContext* context);

private:
    void place(int x0, int y0, int n, const char* const* names, int32_t chosen);
};

}  // namespace kelvoran
