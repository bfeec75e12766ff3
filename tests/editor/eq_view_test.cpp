// The EQ view: its image, the band picked by a click, the drags and the automation they
// send, and the temporary view after an EQ change elsewhere.
#include <algorithm>
#include <cmath>

#include "face_support.h"

namespace kelvoran::testing {
namespace {

class EqViewTest : public FaceTest {
protected:
    void SetUp() override {
        FaceTest::SetUp();
        open();
        // Four bands far apart, all flat.
        for (int b = 0; b < 4; ++b) {
            effect->setParameter(eqFreqParam(b), 0.2f * float(b + 1));
            effect->setParameter(eqGainParam(b), 0.5f);
        }
        editor().setParameter(tagEqView, 1);
        render();
        hostLog().automated.clear();
    }
    EqView& eq() { return screen().eq; }
    float rate() { return engine().sampleRate; }
    // Frame x of a band's line.
    long bandLine(int b) { return 8 + EqView::column(engine().eqFreq[b], rate()) + 1; }
    bool automated(int index) {
        for (const auto& a : hostLog().automated)
            if (a.first == index) return true;
        return false;
    }
};

TEST_F(EqViewTest, FrequencyParameterInvertsTheBandMapping) {
    for (float x : {0.0f, 0.1f, 0.3f, 0.5f, 0.75f, 1.0f})
        EXPECT_NEAR(EqView::frequencyParameter(20.f + 15980.f * std::pow(x, 3.75f)), x, 1e-5f) << x;
    // 400 image columns span half the sample rate
    EXPECT_EQ(EqView::column(22050.f, 44100.f), 400);
    EXPECT_NEAR(EqView::mouseFrequency(407, 44100.f), 22050.f, 1.f);
}

TEST_F(EqViewTest, ClickNearABandLineSelectsThatBand) {
    for (int b = 0; b < 4; ++b) {
        for (long dx : {-3L, 0L, 3L}) {
            press(bandLine(b) + dx, 250);
            EXPECT_EQ(eq().selectedBand, b) << "band " << b << " dx " << dx;
            render();
            // the chosen band's line is light, the others stay dim
            for (int other = 0; other < 4; ++other)
                EXPECT_EQ(pixel(bandLine(other), 8 + 300),
                          other == b ? rgb(210, 210, 210) : rgb(120, 150, 150));
            release(bandLine(b) + dx, 250);
            EXPECT_EQ(eq().selectedBand, -1);
        }
    }
}

TEST_F(EqViewTest, ClickExactlyBetweenTwoBandsSelectsTheLowerNumbered) {
    // A column whose frequency parameter lies where u - 0.125 and u + 0.125 are exact.
    long x = 40;
    float u = 0;
    for (; x < 400; ++x) {
        u = EqView::frequencyParameter(
            std::clamp(EqView::mouseFrequency(x, rate()), 20.f, 16000.f));
        if (u > 0.26f && u < 0.36f) break;
    }
    ASSERT_LT(x, 400);
    for (bool swapped : {false, true}) {
        effect->setParameter(eqFreqParam(0), 0.0f);
        effect->setParameter(eqFreqParam(1), swapped ? u + 0.125f : u - 0.125f);
        effect->setParameter(eqFreqParam(2), swapped ? u - 0.125f : u + 0.125f);
        effect->setParameter(eqFreqParam(3), 1.0f);
        press(x, 200);
        EXPECT_EQ(eq().selectedBand, 1) << swapped;
        release(x, 200);
    }
}

TEST_F(EqViewTest, LeftDragStopsFrequencyAtOneAndGainAtZeroAndAutomatesTheKnobs) {
    const long x0 = bandLine(1), y0 = 200;
    press(x0, y0);
    move(x0, y0 + 1);
    // the frequency follows from where it was: no jump when the drag starts
    EXPECT_NEAR(parameter(kEq2Freq), 0.4f, 1e-6f);
    EXPECT_NEAR(parameter(kEq2Gain), 0.5f - 0.003125f, 1e-6f);
    move(2000, y0 + 1);
    EXPECT_EQ(parameter(kEq2Freq), 1.0f);
    move(2000, 3000);
    EXPECT_EQ(parameter(kEq2Gain), 0.0f);
    move(2000, -3000);
    EXPECT_EQ(parameter(kEq2Gain), 1.0f);
    release(2000, -3000);
    EXPECT_EQ(eq().selectedBand, -1);
    // the other bands keep their values; every frequency and gain knob announced itself
    EXPECT_NEAR(parameter(kEq1Freq), 0.2f, 1e-6f);
    EXPECT_NEAR(parameter(kEq3Freq), 0.6f, 1e-6f);
    for (int index :
         {kEq1Freq, kEq2Freq, kEq3Freq, kEq4Freq, kEq1Gain, kEq2Gain, kEq3Gain, kEq4Gain})
        EXPECT_TRUE(automated(index)) << index;
    for (int index : {kEq1Width, kEq2Width, kEq3Width, kEq4Width})
        EXPECT_FALSE(automated(index)) << index;
    EXPECT_EQ(hostLog().automated.back(), (std::pair<int, float>(kEq4Gain, parameter(kEq4Gain))));
}

TEST_F(EqViewTest, RightDragSetsTheWidthOnly) {
    effect->setParameter(kEq3Width, 0.3f);
    const long x0 = bandLine(2), y0 = 150;
    press(x0, y0, kRButton);
    EXPECT_EQ(eq().selectedBand, 2);
    move(x0 + 40, y0 + 50, kRButton);
    EXPECT_NEAR(parameter(kEq3Width), 0.5f, 1e-5f);
    EXPECT_NEAR(parameter(kEq3Freq), 0.6f, 1e-6f);
    EXPECT_NEAR(parameter(kEq3Gain), 0.5f, 1e-6f);
    move(-500, y0, kRButton);
    EXPECT_EQ(parameter(kEq3Width), 0.0f);
    release(-500, y0);
    for (int index : {kEq1Width, kEq2Width, kEq3Width, kEq4Width})
        EXPECT_TRUE(automated(index)) << index;
    EXPECT_FALSE(automated(kEq3Freq));
}

TEST_F(EqViewTest, ImageShowsTheCurveBandNumbersAndLabels) {
    const long x = bandLine(2) + 3;
    EXPECT_NE(pixel(x, 8 + 200), rgb(40, 100, 180));  // flat: nothing above the 0 dB line
    effect->setParameter(kEq3Gain, 1.0f);             // +15 dB peak
    render();
    EXPECT_EQ(pixel(x, 8 + 200), rgb(40, 100, 180));
    EXPECT_EQ(pixel(x, 8 + 150), rgb(40, 100, 180));
    // the band's frequency label sits in its box above the raised point
    const long lx = bandLine(2) - 1;
    EXPECT_GT(countPixels(CRect(lx - 18, 8, lx + 17, 8 + 204), rgb(80, 80, 100)), 100);
}

// Labels of bands close together do not cover each other: the later one moves below.
TEST_F(EqViewTest, LabelsOfNearbyBandsDoNotOverlap) {
    effect->setParameter(kEq2Freq, 0.40f);
    effect->setParameter(kEq3Freq, 0.42f);
    render();
    const long x1 = bandLine(1) - 8, x2 = bandLine(2) - 8;
    ASSERT_LT(x2 - x1, 35);
    const CRect aboveFirst(8 + x1 - 18, 8 + 204 - 23, 8 + x1 + 17, 8 + 204 - 11);
    const CRect belowSecond(8 + x2 - 18, 8 + 204 + 11, 8 + x2 + 17, 8 + 204 + 23);
    EXPECT_GT(countPixels(aboveFirst, rgb(80, 80, 100)), 200);
    EXPECT_GT(countPixels(belowSecond, rgb(80, 80, 100)), 200);
    // far apart, every label keeps its place above the flat curve
    EXPECT_GT(countPixels(CRect(bandLine(3) - 18, 8 + 204 - 23, bandLine(3) + 17, 8 + 204 - 11),
                          rgb(80, 80, 100)),
              200);
}

TEST_F(EqViewTest, EqChangeInTheRoomEditorShowsTheEqViewFor29Redraws) {
    editor().setParameter(tagViewToggle, 0);
    render();
    ASSERT_EQ(screen().drawnMode, modeRoom);
    effect->setParameter(kEq2Gain, 0.7f);
    int eqRedraws = 0;
    for (int i = 0; i < 40; ++i) {
        render();
        if (screen().drawnMode == modeEq) ++eqRedraws;
        if (i == 0) {
            EXPECT_EQ(screen().savedMode, modeRoom);
            EXPECT_EQ(engine().view.displayMode, modeRoom);  // only the view's own mode changes
            EXPECT_EQ(pixel(8 + 2, 8 + 2), bitmapPixel(editor().bitmap(kBmpEqBack), 2, 2));
        }
    }
    EXPECT_EQ(eqRedraws, 29);
    EXPECT_EQ(screen().drawnMode, modeRoom);
    EXPECT_EQ(screen().savedMode, -1);

    // in the EQ view itself the change leaves everything in place
    editor().setParameter(tagEqView, 1);
    render();
    effect->setParameter(kEq2Gain, 0.2f);
    render();
    EXPECT_EQ(engine().view.overlayTicks, 0);
    EXPECT_EQ(screen().savedMode, -1);
    for (int i = 0; i < 40; ++i) render();
    EXPECT_EQ(screen().drawnMode, modeEq);
}

}  // namespace
}  // namespace kelvoran::testing
