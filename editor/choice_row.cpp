/*
 * Lays out one to three labelled buttons in a row, selects one from a click and draws the labels
 * with an outline around the selected one. The constructors pass their labels to place. hitTest
 * changes the selection and restarts the outline animation. Each draw call brightens that outline
 * by one step.
 */
#include "editor/choice_row.h"

#include <cstring>

#include "gui/vstgui.h"

namespace kelvoran {

namespace {
constexpr int kButtonWidth = 80;
constexpr int kButtonHeight = 16;
// Buttons are 80 wide with an 8-pixel gap. A row starting at x0 = 100 covers 100–180, 188–268 and
// 276–356.
constexpr int kButtonPitch = 88;
}  // namespace

ChoiceRow::ChoiceRow(int x0, int y0, const char* a, int32_t chosen) {
    const char* names[] = {a};
    place(x0, y0, 1, names, chosen);
}

ChoiceRow::ChoiceRow(int x0, int y0, const char* a, const char* b, int32_t chosen) {
    const char* names[] = {a, b};
    place(x0, y0, 2, names, chosen);
}

ChoiceRow::ChoiceRow(int x0, int y0, const char* a, const char* b, const char* c, int32_t chosen) {
    const char* names[] = {a, b, c};
    place(x0, y0, 3, names, chosen);
    highlight = 128;
}

void ChoiceRow::place(int x0, int y0, int n, const char* const* names, int32_t chosen) {
    count = n;
    selected = chosen;
    for (int i = 0; i < n; ++i) {
        // labels starts zeroed and at most 31 bytes are copied, so the last byte stays a
        // terminator even for a longer name.
        std::strncpy(labels[i], names[i], sizeof labels[i] - 1);
        x[i] = x0 + kButtonPitch * i;
        y[i] = y0;
    }
}

int32_t ChoiceRow::hitTest(int px, int py) {
    for (int i = 0; i < count; ++i) {
        // The comparisons are strict: for a button at x = 100 only px 101 to 179 hits, so a click
        // on the box edge selects nothing.
        if (x[i] < px && px < x[i] + kButtonWidth && y[i] < py && py < y[i] + kButtonHeight) {
            selected = i;
            highlight = 0;
            return i;
        }
    }
    return -1;
}

void ChoiceRow::draw(CDrawContext* context) {
    context->setFont(kNormalFont, 0, kBoldFace);
    context->setLineWidth(1);
    for (int i = 0; i < count; ++i) {
        const CRect box(x[i], y[i], x[i] + kButtonWidth, y[i] + kButtonHeight);
        if (i == selected) {
            // The blue channel runs from 80 to 208 as highlight climbs by 8 per draw; starting
            // from 0 it takes 16 draws to reach 128 and stop.
            context->setFrameColor(MakeCColor(255, 225, (unsigned char)(80 + highlight)));
            context->drawRect(box);
            highlight = highlight + 8 > 128 ? 128 : highlight + 8;
            context->setFontColor(kWhiteCColor);
        } else {
            context->setFontColor(MakeCColor(220, 200, 195));
        }
        context->drawString(labels[i], box, false, kCenterText);
    }
}

}  // namespace kelvoran
