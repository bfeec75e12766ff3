/*
 * Drives the editor's custom controls through a headless frame: press, move and release synthesize
 * mouse events, and frame->idle redraws. Rendered regions are compared with offsets into bitmap
 * strips through differingPixels, and listener.heard collects value notifications. Parameterized
 * cases cover the rotary's knob modes with and without Alt, and the jog dial's pixel ranges with
 * and without Shift. CAnimRotary and CAnimJog are built without a frame, so only their
 * value-to-frame mapping is checked, and they are released with forget at the end.
 */
#include "editor/custom_controls.h"

#include "support.h"

namespace {

class CustomControls : public HeadlessFrame {};

// ---- CInstSelect ---------------------------------------------------------------

TEST_F(CustomControls, InstSelectStepsThroughStatesAndShowsPressedImages) {
    // Strip 130 is 56 x 96: six 16-row images, a normal and a pressed image for each of three
    // states.
    CBitmap* strip = new CBitmap(130);
    const CRect rect(636, 496, 692, 512);
    // The test releases its own reference to the strip with forget right after handing it to the
    // control.
    CInstSelect* select = add(new CInstSelect(rect, &listener, 46, 6, 16, strip));
    strip->forget();
    frame->idle();
    EXPECT_EQ(differingPixels(frame->getImage(), rect, 130, CPoint(0, 0)), 0);

    const float states[] = {1, 2, 0};
    const long pressedImages[] = {1, 3, 5};
    // A press shows the pressed image of the current state (y = 32 * state + 16). A release
    // advances the state 0 → 1 → 2 → 0 and shows y = 32 * state. For example, the second click
    // shows y 48 while held, then state 2 at y 64.
    for (int click = 0; click < 3; ++click) {
        press(650, 500);
        frame->idle();
        EXPECT_EQ(
            differingPixels(frame->getImage(), rect, 130, CPoint(0, 16 * pressedImages[click])), 0)
            << "click " << click;
        release(650, 500);
        frame->idle();
        EXPECT_EQ(select->getValue(), states[click]);
        EXPECT_EQ(
            differingPixels(frame->getImage(), rect, 130, CPoint(0, 32 * (long)states[click])), 0);
        // One notification per release, carrying the control's tag 46 and the new state.
        ASSERT_EQ(listener.heard.size(), (size_t)click + 1);
        EXPECT_EQ(listener.heard.back().tag, 46);
        EXPECT_EQ(listener.heard.back().value, states[click]);
    }
}

// A right-button press neither changes the state nor notifies.
TEST_F(CustomControls, InstSelectIgnoresOtherButtons) {
    CBitmap* strip = new CBitmap(125);
    CInstSelect* select =
        add(new CInstSelect(CRect(328, 512, 416, 528), &listener, 65, 4, 16, strip));
    strip->forget();
    press(340, 520, kRButton);
    release(340, 520);
    EXPECT_EQ(select->getValue(), 0.f);
    EXPECT_TRUE(listener.heard.empty());
}

// ---- CRotary -------------------------------------------------------------------

struct RotaryCase {
    const char* name;
    long mode;          // frame knob mode
    long extraButtons;  // Alt swaps the gesture
};
void PrintTo(const RotaryCase& c, std::ostream* os) { *os << c.name; }

class RotaryWrap : public HeadlessFrame, public ::testing::WithParamInterface<RotaryCase> {};

// Rotary at 535, 264 (44 x 43): radius 22, centre (557, 286).
TEST_P(RotaryWrap, WrapsPastTheLastStepBothWays) {
    const RotaryCase& c = GetParam();
    editor.setMode(c.mode);
    CRotary* rotary = add(new CRotary(CRect(535, 264, 579, 307), &listener, 16, nullptr));
    // Alt inverts the frame mode. In linear mode without Alt, true == false gives false, so the
    // gesture is linear. In linear mode with Alt, true == true gives true, so it is circular.
    const bool circular = (c.mode == kLinearMode) == ((c.extraButtons & kAlt) != 0);
    const long b = kLButton | c.extraButtons;
    std::vector<float> seen;
    if (circular) {
        // Just right of the bottom is step 31, just left of it step 0.
        rotary->setValue(31.f / 32.f);
        // The press lands 14 px below the centre. The path then crosses the bottom from 3 px left
        // to 6 px right and back.
        press(557, 300, b);
        const long path[][2] = {{554, 306}, {563, 306}, {554, 306}};
        for (const auto& p : path) {
            move(p[0], p[1], b);
            seen.push_back(rotary->getValue());
        }
    } else {
        rotary->setValue(31.f / 32.f);
        press(557, 286, b);
        move(557, 279, b);  // 7 up: 31/32 + 0.035 wraps to 0
        seen.push_back(rotary->getValue());
        move(557, 286, b);
        seen.push_back(rotary->getValue());
        move(557, 279, b);
        seen.push_back(rotary->getValue());
    }
    // Each move is one notification, three in total. The wraps do not split the gesture: there is
    // a single begin/end pair for tag 16.
    release(557, 286);
    const std::vector<float> expected = {0.f, 31.f / 32.f, 0.f};
    EXPECT_EQ(seen, expected);
    ASSERT_EQ(listener.heard.size(), 3u);
    EXPECT_EQ(editor.gestures, (std::vector<std::string>{"begin 16", "end 16"}));
}

INSTANTIATE_TEST_SUITE_P(Gestures, RotaryWrap,
                         ::testing::Values(RotaryCase{"linear", kLinearMode, 0},
                                           RotaryCase{"circularByAlt", kLinearMode, kAlt},
                                           RotaryCase{"circular", kRelativCircularMode, 0},
                                           RotaryCase{"linearByAlt", kRelativCircularMode, kAlt}),
                         [](const auto& info) { return std::string(info.param.name); });

// In circular mode the value is measured from the bottom, through the left (0.25) and then the top
// (0.5).
TEST_F(CustomControls, RotaryCircularPositionsMapToQuarterTurns) {
    editor.setMode(kRelativCircularMode);
    CRotary* rotary = add(new CRotary(CRect(535, 264, 579, 307), &listener, 16, nullptr));
    press(557, 300);
    const struct {
        long x, y;
        float value;
    } points[] = {
        {536, 284, 0.25f},  // just above the left
        {559, 265, 0.5f},   // just right of the top
        {554, 306, 0.f},    // just left of the bottom
    };
    for (const auto& p : points) {
        move(p.x, p.y);
        EXPECT_EQ(rotary->getValue(), p.value) << p.x << "," << p.y;
    }
}

// Without setMode the rotary uses the frame's default knob mode, which this test relies on being
// linear. Dragging 7 px down from 0 wraps to the last of 32 steps.
TEST_F(CustomControls, RotaryLinearDragDownFromZeroWrapsToLastStep) {
    CRotary* rotary = add(new CRotary(CRect(535, 264, 579, 307), &listener, 16, nullptr));
    rotary->setValue(0);
    press(557, 286);
    move(557, 293);  // 7 down
    EXPECT_EQ(rotary->getValue(), 31.f / 32.f);
    move(557, 286);
    EXPECT_EQ(rotary->getValue(), 0.f);
}

// Strip 163 has 64 frames of 43 rows. The cases fit offset = ceil(value * 63) * 43 with negatives
// clamped to 0. For example, 0.5 * 63 = 31.5 rounds up to 32, and 32 * 43 = 1376.
TEST(AnimRotary, SourceOffsetIsTheNextFrameBoundary) {
    CBitmap* strip = new CBitmap(163);
    CAnimRotary* rotary = new CAnimRotary(CRect(535, 264, 579, 307), nullptr, 16, 64, 43, strip);
    strip->forget();
    const struct {
        float value;
        long offset;
    } cases[] = {
        {-0.5f, 0}, {0.f, 0}, {0.0001f, 43}, {0.5f, 1376}, {1.f, 2709},
    };
    for (const auto& c : cases) {
        rotary->setValue(c.value);
        EXPECT_EQ(rotary->sourceOffset(), c.offset) << c.value;
    }
    // No frame owns this control, so the test releases it.
    rotary->forget();
}

// ---- CJogDial ------------------------------------------------------------------

struct JogCase {
    long buttons;
    long pixels;
    float value;
};
void PrintTo(const JogCase& c, std::ostream* os) {
    *os << c.pixels << " px, buttons " << c.buttons;
}

class JogRange : public HeadlessFrame, public ::testing::WithParamInterface<JogCase> {};

// The full range takes 500 px, or 750 px with Shift, and the value clamps to [0, 1]. For example,
// 499 px gives 0.998, 900 px stays at 1, and -40 px stays at 0.
TEST_P(JogRange, FullRangeNeeds500PixelsOr750WithShift) {
    const JogCase& c = GetParam();
    CJogDial* jog = add(new CJogDial(CRect(349, 536, 419, 551), &listener, 81, nullptr));
    press(360, 540, c.buttons);
    // Dragging starts on the press itself, before any movement.
    EXPECT_TRUE(jog->isDragging());
    move(360 + c.pixels, 540, c.buttons);
    EXPECT_NEAR(jog->getValue(), c.value, 1e-5);
    release(360 + c.pixels, 540);
    EXPECT_FALSE(jog->isDragging());
}

INSTANTIATE_TEST_SUITE_P(
    Ranges, JogRange,
    ::testing::Values(JogCase{kLButton, 250, 0.5f}, JogCase{kLButton, 500, 1.f},
                      JogCase{kLButton, 499, 0.998f}, JogCase{kLButton, 900, 1.f},
                      JogCase{kLButton | kShift, 500, 2.f / 3.f},
                      JogCase{kLButton | kShift, 750, 1.f}, JogCase{kLButton, -40, 0.f}));

// Upward and rightward distances add: 100 + 150 = 250 px, and 250 / 500 = 0.5.
TEST_F(CustomControls, JogUpwardsCountsLikeRightwards) {
    CJogDial* jog = add(new CJogDial(CRect(349, 536, 419, 551), &listener, 81, nullptr));
    press(360, 540);
    move(360 + 100, 540 - 150);
    EXPECT_NEAR(jog->getValue(), 0.5f, 1e-6);
}

// When Shift toggles, the current value becomes the new base at the current position, so 0.5 + 75
// / 750 = 0.6.
TEST_F(CustomControls, JogRebasesWhenShiftChangesMidDrag) {
    CJogDial* jog = add(new CJogDial(CRect(349, 536, 419, 551), &listener, 81, nullptr));
    press(360, 540);
    move(610, 540);  // 250 px: 0.5
    move(610, 540, kLButton | kShift);
    EXPECT_NEAR(jog->getValue(), 0.5f, 1e-6);  // no jump
    move(685, 540, kLButton | kShift);         // 75 px more at 1/750
    EXPECT_NEAR(jog->getValue(), 0.6f, 1e-5);
}

// After a 500 px drag to 1, springBack does nothing while the button is held. Once released, each
// call subtracts 0.01: 50 calls reach 0.5, and the last 60 clamp at 0 instead of going negative.
TEST_F(CustomControls, JogSpringsBackByOneHundredthPerStepOnlyWhenReleased) {
    CJogDial* jog = add(new CJogDial(CRect(349, 536, 419, 551), &listener, 81, nullptr));
    press(360, 540);
    move(860, 540);
    jog->springBack();
    EXPECT_EQ(jog->getValue(), 1.f);  // held
    release(860, 540);
    jog->springBack();
    EXPECT_NEAR(jog->getValue(), 0.99f, 1e-6);
    for (int i = 0; i < 49; ++i) jog->springBack();
    EXPECT_NEAR(jog->getValue(), 0.5f, 1e-4);
    for (int i = 0; i < 60; ++i) jog->springBack();
    EXPECT_EQ(jog->getValue(), 0.f);
    EXPECT_TRUE(jog->isDirty());
}

// A Control-click sets the default value and notifies once, without starting a drag.
TEST_F(CustomControls, JogControlClickSetsDefault) {
    CJogDial* jog = add(new CJogDial(CRect(349, 536, 419, 551), &listener, 81, nullptr));
    jog->setDefaultValue(0.f);
    jog->setValue(0.7f);
    press(360, 540, kLButton | kControl);
    EXPECT_EQ(jog->getValue(), 0.f);
    EXPECT_FALSE(jog->isDragging());
    ASSERT_EQ(listener.heard.size(), 1u);
}

// Strip 161 has 64 frames of 15 rows. The cases fit frame = floor(value * 6 * 63) mod 63. For
// example, 1/12 gives 31.5, which floors to frame 31, and 1/6 is a whole turn, back to frame 0.
TEST(AnimJog, TurnsSixTimesOverTheRange) {
    CBitmap* strip = new CBitmap(161);
    CAnimJog* jog = new CAnimJog(CRect(349, 536, 419, 551), nullptr, 81, 64, 15, strip);
    strip->forget();
    const struct {
        float value;
        long frame;
    } cases[] = {
        {0.f, 0}, {1.f / 6.f, 0}, {1.f / 12.f, 31}, {0.16f, 60}, {2.f / 6.f + 0.01f, 3},
    };
    for (const auto& c : cases) {
        jog->setValue(c.value);
        EXPECT_EQ(jog->frameIndex(), c.frame) << c.value;
    }
    jog->forget();
}

// ---- KLFakeControl -------------------------------------------------------------

TEST_F(CustomControls, FakeControlNotifiesOncePerChangeFromTheNextRedraw) {
    // Notifications are deferred to redraws. Setting an unchanged value, or the same value twice,
    // reports nothing. The test runs two idle passes before expecting exactly one report.
    KLFakeControl* fake = add(new KLFakeControl(CRect(0, 0, 3, 3), &listener, 8));
    frame->idle();
    EXPECT_EQ(listener.heard.size(), 0u);  // the starting value is the host's: nothing to report
    fake->setAndNotify(0.f);               // unchanged
    frame->idle();
    EXPECT_EQ(listener.heard.size(), 0u);
    fake->setAndNotify(0.42f);
    EXPECT_EQ(listener.heard.size(), 0u);  // not before the redraw
    frame->idle();
    frame->idle();
    ASSERT_EQ(listener.heard.size(), 1u);
    EXPECT_EQ(listener.heard.back().tag, 8);
    EXPECT_EQ(listener.heard.back().value, 0.42f);
    fake->setAndNotify(0.42f);
    frame->idle();
    EXPECT_EQ(listener.heard.size(), 1u);
}

// Strip 152 matches the 704 x 560 frame, so the menu button's area must show the panel at the same
// offset.
TEST_F(CustomControls, MenuButtonPaintsNothingButOpensItsMenu) {
    CBitmap* panel = new CBitmap(152);
    frame->setBackground(panel);
    panel->forget();
    CMenuButton* menu =
        add(new CMenuButton(CRect(8, 536, 60, 552), &listener, 50, nullptr, nullptr, kPopupStyle));
    menu->addEntry("Load preset");
    menu->addEntry("Save preset");
    frame->idle();
    // The panel needs no black behind it: it is opaque.
    EXPECT_EQ(differingPixels(frame->getImage(), CRect(8, 536, 60, 552), 152, CPoint(8, 536)), 0)
        << "panel shows through";
    // A press inside the button opens its popup.
    press(20, 540);
    EXPECT_TRUE(menu->isPopupOpen());
}

}  // namespace
