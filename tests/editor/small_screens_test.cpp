// The impulse screen and the meter screen: taps drawn from the published copy, peaks
// falling with time, wedges and numbers by the output count, and the panner drag.
#include <cmath>

#include "face_support.h"

namespace kelvoran::testing {
namespace {

// ---- impulse screen -----------------------------------------------------------------------

struct Tap {
    float seconds;
    float gain;  // on the left output only
    float hiCut;
};

class ImpulseTest : public FaceTest {
protected:
    void SetUp() override {
        FaceTest::SetUp();
        open();
        render();
    }
    // Puts taps into the engine and publishes them as the tracer does; the idle then
    // picks the copy up without tracing (as while audio runs elsewhere).
    void showTaps(const std::vector<Tap>& taps) {
        ReverbEngine& e = engine();
        e.numTaps = int32_t(taps.size());
        const float rate = e.sampleRate;
        for (size_t i = 0; i < taps.size(); ++i) {
            RayTap& t = e.taps[i];
            t.newDelay = -int32_t(std::lround(taps[i].seconds * rate));
            for (float& g : t.newGain) g = 0;
            t.newGain[0] = taps[i].gain;
            t.newHiCut = taps[i].hiCut;
            t.freshForDisplay = 1;
        }
        DisplayMailbox* m = e.displayMailbox.load();
        ASSERT_NE(m, nullptr);
        m->wanted = 1;
        m->publish(e);
        ++e.blockCounter;
        pacedIdle();
    }
    uint32_t volume(long x, long y) { return pixel(8 + x, 424 + y); }
    uint32_t filter(long x, long y) { return pixel(216 + x, 424 + y); }
    bool volumeColumnIsBackground(long x) {
        for (long y = 0; y < 80; ++y)
            if (volume(x, y) != bitmapPixel(editor().bitmap(kBmpImpulseBack), x, y)) return false;
        return true;
    }
};

TEST_F(ImpulseTest, ColumnGrowsWithDelayAt64PixelsPerSecond) {
    DisplayCopy copy;
    copy.sampleRate = 44100;
    TapCopy tap{};
    const struct {
        int32_t delay;
        int reverse;
        int32_t reverseBase;
        int column;
    } cases[] = {{-44100, 0, 0, 65}, {-141120, 0, 0, 205},    {0, 0, 0, 1},
                 {-689, 0, 0, 1},    {-44100, 1, -88200, 65}, {0, 1, -88200, 129}};
    for (const auto& c : cases) {
        tap.delay = c.delay;
        copy.reverse = c.reverse;
        copy.reverseBase = c.reverseBase;
        EXPECT_EQ(KLImpulseScreen::column(tap, copy), c.column) << c.delay;
    }
}

TEST_F(ImpulseTest, TapBarsInThreeShadesDownToTheBase) {
    // 1 s: column 65; volume bar 512 x 0.05 = 25.6 high, filter bar from 75 - 44
    showTaps({{1.0f, 0.05f, 0.5f}, {3.2f, 1.0f, 1.0f}});
    const long x = 65;
    EXPECT_EQ(volume(x, 74 - 25), rgb(160, 160, 170));
    EXPECT_EQ(volume(x, 74 - 25 + 5), rgb(160, 160, 170));
    EXPECT_EQ(volume(x, 74 - 25 + 6), rgb(128, 128, 136));
    EXPECT_EQ(volume(x, 74 - 25 + 12), rgb(102, 102, 108));
    EXPECT_EQ(volume(x, 74), rgb(102, 102, 108));
    EXPECT_NE(volume(x, 74 - 26), rgb(160, 160, 170));
    EXPECT_EQ(filter(x, 31), rgb(160, 160, 170));
    EXPECT_NE(filter(x, 30), rgb(160, 160, 170));
    EXPECT_EQ(filter(x, 74), rgb(102, 102, 108));
    // the 3.2 s tap lies past the graph; the rest of it is untouched
    for (long other : {0L, 64L, 66L, 199L}) EXPECT_TRUE(volumeColumnIsBackground(other)) << other;
}

TEST_F(ImpulseTest, TapWithoutGainOnTheFirstFourOutputsDrawsNoBars) {
    showTaps({{1.0f, 0.0f, 0.5f}});
    EXPECT_TRUE(volumeColumnIsBackground(65));
    EXPECT_EQ(filter(65, 40), bitmapPixel(editor().bitmap(kBmpImpulseBack), 65, 80 + 40));
}

TEST_F(ImpulseTest, RepaintsThirtyTwoTapsPerRedrawFromTheLast) {
    std::vector<Tap> taps;
    for (int i = 0; i < 64; ++i)
        taps.push_back({(10 + i - 1) / 64.0f + 0.002f, 0.05f, 0.5f});  // columns 10..73
    showTaps(taps);
    EXPECT_TRUE(volumeColumnIsBackground(10 + 5));    // tap 5: not yet
    EXPECT_FALSE(volumeColumnIsBackground(10 + 40));  // tap 40: drawn first
    render();
    EXPECT_FALSE(volumeColumnIsBackground(10 + 5));
    // without new rays the next redraws only copy the images
    showTaps({});
    render();
    EXPECT_FALSE(volumeColumnIsBackground(10 + 5));
}

// ---- meter screen ---------------------------------------------------------------------------

uint32_t fakeNow = 1000;
uint32_t fakeClock() { return fakeNow; }

class MeterTest : public FaceTest {
protected:
    void SetUp() override {
        FaceTest::SetUp();
        open();
        meter().clock = fakeClock;
        for (auto& p : engine().peak) p = 0.f;
    }
    void setOutputs(float choice) {
        effect->setParameter(kOutputsChoice, choice);
        idle();  // the pin refresh derives the output count
        render();
    }
    // Meter image coordinates to frame.
    bool showsBackground(const CRect& r) {
        return showsBitmap(CRect(r).offset(592, 388), kBmpMeterBack, r.getTopLeft());
    }
};

TEST_F(MeterTest, NumbersAndWedgesFollowTheOutputCount) {
    const struct {
        float choice;
        int outputs;
        bool rear, centre;
    } cases[] = {{0, 2, false, false}, {1, 4, true, false}, {2, 5, true, true}};
    effect->setParameter(kPanX, 0.5f);
    effect->setParameter(kPanY, 0.5f);
    for (const auto& c : cases) {
        setOutputs(c.choice);
        ASSERT_EQ(int(engine().numOutputs), c.outputs);
        EXPECT_FALSE(showsBackground(CRect(0, 0, 22, 22))) << c.outputs;  // number 1 and its wedge
        EXPECT_FALSE(showsBackground(CRect(78, 0, 100, 22)))
            << c.outputs;  // number 2 and its wedge
        EXPECT_EQ(showsBackground(CRect(0, 78, 22, 100)), !c.rear) << c.outputs;
        EXPECT_EQ(showsBackground(CRect(78, 78, 100, 100)), !c.rear) << c.outputs;
        EXPECT_EQ(showsBackground(CRect(39, 0, 61, 8)), !c.centre) << c.outputs;   // number 5
        EXPECT_EQ(showsBackground(CRect(41, 8, 59, 20)), !c.centre) << c.outputs;  // centre bar
    }
}

TEST_F(MeterTest, PeaksFallByElapsedTime) {
    const struct {
        uint32_t elapsed;
        float after;
    } cases[] = {{100, 0.5f}, {200, 0.0f}, {1000, 0.0f}, {0, 1.0f}, {10, 0.95f}};
    for (const auto& c : cases) {
        engine().peak[0] = 1.0f;
        meter().lastDrawTime = fakeNow;
        fakeNow += c.elapsed;
        render();
        EXPECT_NEAR(float(engine().peak[0]), c.after, 1e-6f) << c.elapsed;
        EXPECT_EQ(meter().lastDrawTime, fakeNow);
    }
}

TEST_F(MeterTest, LevelWedgeGrowsWithThePeak) {
    setOutputs(0);
    effect->setParameter(kPanX, 0.04f);  // panner wedges away from the right
    render();
    const CRect right(97 - 47, 3, 97, 50);
    engine().peak[1] = 0.f;
    render();
    const bool quiet = showsBackground(CRect(60, 14, 97, 40));
    engine().peak[1] = 1.f;
    meter().lastDrawTime = fakeNow;  // no time passes: no decay
    render();
    EXPECT_TRUE(quiet);
    EXPECT_FALSE(showsBackground(CRect(60, 14, 97, 40)));
    EXPECT_EQ(meter().level[1], 1.0f);
}

class PannerTest : public MeterTest {
protected:
    CPoint dot() { return CPoint(592 + 2 * long(engine().panX), 388 + 2 * long(engine().panY)); }
};

TEST_F(PannerTest, DraggedIntoTheCornerStopsAtTwoAndTheHostSeesPointZeroFour) {
    effect->setParameter(kPanX, 0.5f);
    effect->setParameter(kPanY, 0.5f);
    ASSERT_EQ(float(engine().panX), 25.f);
    const CPoint p = dot();
    press(p.h, p.v);
    move(p.h - 20, p.v - 10);
    EXPECT_EQ(float(engine().panX), 15.f);
    EXPECT_EQ(float(engine().panY), 20.f);
    move(0, 0);
    EXPECT_EQ(float(engine().panX), 2.f);
    EXPECT_EQ(float(engine().panY), 2.f);
    release(0, 0);
    render();  // the pan controls announce themselves on their next redraw
    EXPECT_FLOAT_EQ(parameter(kPanX), 0.04f);
    EXPECT_FLOAT_EQ(parameter(kPanY), 0.04f);
    bool x = false, y = false;
    for (const auto& a : hostLog().automated) {
        x = x || (a.first == kPanX && a.second == 0.04f);
        y = y || (a.first == kPanY && a.second == 0.04f);
    }
    EXPECT_TRUE(x);
    EXPECT_TRUE(y);
    // the far corner stops at 48
    press(dot().h, dot().v);
    move(2000, 2000);
    release(2000, 2000);
    EXPECT_EQ(float(engine().panX), 48.f);
    EXPECT_EQ(float(engine().panY), 48.f);
}

// The dot is grabbed within 3 steps below and 2 above it, in each direction.
TEST_F(PannerTest, GrabWindowIsThreeBelowToTwoAbove) {
    const struct {
        int dx, dy;
        bool grabbed;
    } cases[] = {{0, 0, true},   {-3, 0, true}, {2, 0, true},   {0, -3, true}, {0, 2, true},
                 {-4, 0, false}, {3, 0, false}, {0, -4, false}, {0, 3, false}};
    for (const auto& c : cases) {
        effect->setParameter(kPanX, 0.5f);
        effect->setParameter(kPanY, 0.5f);
        const CPoint p = dot();
        press(p.h + 2 * c.dx, p.v + 2 * c.dy);
        move(p.h + 2 * c.dx + 10, p.v + 2 * c.dy + 10);
        release(p.h + 2 * c.dx + 10, p.v + 2 * c.dy + 10);
        // a grabbed dot keeps its offset to the mouse and moves by the 5 steps
        EXPECT_EQ(float(engine().panX), c.grabbed ? 30.f : 25.f) << c.dx << "," << c.dy;
        EXPECT_EQ(float(engine().panY), c.grabbed ? 30.f : 25.f) << c.dx << "," << c.dy;
    }
}

}  // namespace
}  // namespace kelvoran::testing
