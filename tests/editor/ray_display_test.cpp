// The ray display from a published copy: which part of each path the jog dial shows,
// and the overlays after a knob change, on the screen as the room editor draws them.
#include <cairo.h>
#include <gtest/gtest.h>

#include <memory>

#include "colour_match.h"
#include "editor/anim_screen.h"
#include "editor/ray_display.h"
#include "editor_fixture.h"
#include "engine/display_copy.h"

namespace kelvoran::testing {
namespace {

constexpr uint32_t kTrail = 0xD2D2D2u;    // 210, 210, 210
constexpr uint32_t kOverlay = 0xC8C8C8u;  // 200, 200, 200

// A context on a black image the size of the frame's main display corner.
struct Canvas {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 424, 424);
    CDrawContext* context = nullptr;
    Canvas() {
        context = new CDrawContext(surface);
        context->setFillColor(kBlackCColor);
        context->fillRect(CRect(0, 0, 424, 424));
    }
    ~Canvas() {
        context->forget();
        cairo_surface_destroy(surface);
    }
    uint32_t at(long x, long y) {
        cairo_surface_flush(surface);
        const unsigned char* data = cairo_image_surface_get_data(surface);
        return reinterpret_cast<const uint32_t*>(data +
                                                 y * cairo_image_surface_get_stride(surface))[x] &
               0xFFFFFF;
    }
};

// A ray running round the square (5, 5) - (45, 5) - (45, 45) - (5, 45) and on: every side
// is 40 m, 320 path units.
void squarePath(RayPath& p, int sides) {
    const float corners[4][2] = {{5, 5}, {45, 5}, {45, 45}, {5, 45}};
    const float dirs[4][2] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};
    for (int i = 0; i <= sides && i < kPathPoints; ++i) {
        p.point[i][0] = corners[i % 4][0], p.point[i][1] = corners[i % 4][1];
        p.direction[i][0] = dirs[i % 4][0], p.direction[i][1] = dirs[i % 4][1];
        p.length[i] = i < sides ? 320.f : 0.f;
    }
    p.numSegments = sides;
}

const CRect kView(8, 8, 416, 416);

TEST(RayTrail, HalfTravelShowsPathDistances1440To1500) {
    auto copy = std::make_unique<DisplayCopy>();
    copy->numRays = copy->numTaps = 1;
    squarePath(copy->paths[0], 8);
    Canvas canvas;
    drawRayTrails(canvas.context, *copy, 0.5f, kView);
    // 1440 = 4 sides + 160: (25, 5) on the fifth side; 1500 ends at (32.5, 5)
    const long y = 8 * 5 + 11;
    EXPECT_EQ(canvas.at(8 * 25 + 11 + 1, y), kTrail);
    EXPECT_EQ(canvas.at(8 * 30 + 11, y), kTrail);
    EXPECT_EQ(canvas.at(8 * 32 + 11, y), kTrail);
    EXPECT_EQ(canvas.at(8 * 25 + 11 - 3, y), 0u);
    EXPECT_EQ(canvas.at(8 * 33 + 11 + 3, y), 0u);
    EXPECT_EQ(canvas.at(8 * 45 + 11, 8 * 20 + 11), 0u);  // nothing on the other sides
}

TEST(RayTrail, TrailsFollowAPathRoundItsCorners) {
    RayPath path{};
    squarePath(path, 8);
    Canvas canvas;
    canvas.context->setFrameColor(MakeCColor(210, 210, 210));
    // from 300 (42.5, 5) over the corner (45, 5) to 360 (45, 10)
    drawRayTrail(canvas.context, path, 300.f, 360.f, kView);
    EXPECT_EQ(canvas.at(8 * 44 + 11, 8 * 5 + 11), kTrail);
    EXPECT_EQ(canvas.at(8 * 45 + 11, 8 * 8 + 11), kTrail);
    EXPECT_EQ(canvas.at(8 * 45 + 11, 8 * 12 + 11), 0u);
    EXPECT_EQ(canvas.at(8 * 40 + 11, 8 * 5 + 11), 0u);
}

TEST(RayTrail, NothingAtRestBeyondThePathOrForAnEmptyPath) {
    auto copy = std::make_unique<DisplayCopy>();
    copy->numRays = copy->numTaps = 2;
    squarePath(copy->paths[0], 2);  // 640 long
    Canvas canvas;
    for (float travel : {0.f, 0.0003f, 0.5f}) drawRayTrails(canvas.context, *copy, travel, kView);
    for (long x = 0; x < 424; x += 3)
        for (long y = 0; y < 424; y += 3) ASSERT_EQ(canvas.at(x, y), 0u) << x << "," << y;
    // a trail that starts inside the path and runs past its end stops at the end
    drawRayTrails(canvas.context, *copy, 0.22f, kView);  // 600 .. 660
    EXPECT_EQ(canvas.at(8 * 45 + 11, 8 * 43 + 11), kTrail);
    EXPECT_EQ(canvas.at(8 * 44 + 11, 8 * 45 + 11), 0u);
}

// A ray that left the room runs 150 m on; its end is drawn only near the display.
TEST(RayTrail, ARayLeavingTheRoomIsDrawnWhileItsEndIsNearTheDisplay) {
    RayPath path{};
    path.point[0][0] = 25, path.point[0][1] = 25;
    path.direction[0][0] = 1, path.direction[0][1] = 0;
    path.length[0] = 1200.f;
    path.numSegments = 1;
    Canvas canvas;
    canvas.context->setFrameColor(MakeCColor(210, 210, 210));
    drawRayTrail(canvas.context, path, 100.f, 160.f, kView);
    EXPECT_EQ(canvas.at(8 * 25 + 11 + 130, 8 * 25 + 11), kTrail);
    Canvas far;
    far.context->setFrameColor(MakeCColor(210, 210, 210));
    drawRayTrail(far.context, path, 1000.f, 1060.f, kView);  // ends at x 1271: too far
    EXPECT_EQ(far.at(420, 8 * 25 + 11), 0u);
}

TEST(KnobOverlay, ScatterShowsFirstReflectionsRayCountTheEmissionDirections) {
    auto copy = std::make_unique<DisplayCopy>();
    copy->numRays = copy->numTaps = 2;
    copy->taps[0].firstHitX = 20, copy->taps[0].firstHitY = 10;
    copy->taps[0].firstDirX = 0, copy->taps[0].firstDirY = 20;
    copy->taps[0].firstHitGain = 1;
    copy->taps[0].emitDirX = 1, copy->taps[0].emitDirY = 0;
    copy->taps[1].emitDirX = 0, copy->taps[1].emitDirY = 1;  // no reflection yet
    copy->taps[1].fromSource2 = 1;
    auto owned = std::make_unique<ReverbEngine>();
    ReverbEngine& engine = *owned;
    engine.source1X = 10, engine.source1Y = 30;
    engine.source2X = 40, engine.source2Y = 30;
    Canvas scatter;
    drawKnobOverlay(scatter.context, *copy, overlayScatter, engine);
    EXPECT_EQ(scatter.at(8 * 20 + 10, 8 * 10 + 10 + 10), kOverlay);
    EXPECT_EQ(scatter.at(8 * 20 + 10, 8 * 10 + 10 + 25), 0u);
    Canvas rays;
    drawKnobOverlay(rays.context, *copy, overlayRayCount, engine);
    EXPECT_EQ(rays.at(8 * 10 + 11 + 25, 8 * 30 + 11), kOverlay);  // source 1, along +x
    EXPECT_EQ(rays.at(8 * 10 + 11 + 15, 8 * 30 + 11), 0u);
    EXPECT_EQ(rays.at(8 * 40 + 11, 8 * 30 + 11 + 25), kOverlay);  // source 2, along +y
}

// On the screen, from the copies the tracer publishes while the editor idles.
class RayScreenTest : public EditorTest {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        open();
        effect->setParameter(tagViewToggle, 0);
        effect->setProgram(0);  // a cathedral: long paths
        // No audio: the room is traced here, and the idle's own slice publishes the copy.
        for (int i = 0; i < 8; ++i) engine().commitTaps(), engine().trace(4096);
        pacedIdle();
        engine().view.overlayTicks = 0;
        engine().view.overlayMode = 0;
    }
    KLAnimScreen& screen() { return *editor().mainScreen; }
    // Pixels of one colour in the main display; with a tolerance, the anti-aliased edges
    // of lines in that colour count too.
    int count(uint32_t colour, int tolerance = 0) {
        int n = 0;
        for (long y = 8; y < 416; ++y)
            for (long x = 8; x < 416; ++x) n += nearColour(pixel(x, y), colour, tolerance);
        return n;
    }
};

TEST_F(RayScreenTest, KnobOverlaysShowForTenRedraws) {
    ASSERT_GT(editor().display().numRays, 0);
    render();
    const int none = count(kOverlay);
    struct Case {
        int param;
        float value;
        int mode;
    };
    for (const Case& c :
         {Case{kWallScatter, 0.3f, overlayScatter}, Case{kNumRays, 0.5f, overlayRayCount}}) {
        effect->setParameter(c.param, c.value);
        EXPECT_EQ(engine().view.overlayMode, c.mode);
        for (int i = 0; i < 10; ++i) {
            render();
            EXPECT_GT(count(kOverlay), none + 100) << "mode " << c.mode << " redraw " << i;
        }
        EXPECT_EQ(engine().view.overlayMode, overlayNone);
        render();
        EXPECT_EQ(count(kOverlay), none);
    }
}

// The rays of a cathedral are caught within some 40 m; the trails run along them.
TEST_F(RayScreenTest, JogDialRunsTheTrailsAlongThePaths) {
    auto shownAt = [&](float travel) {
        effect->setParameter(tagJog, travel);
        EXPECT_EQ(screen().rayTravel, travel);
        screen().sourcePhase = screen().listenerPhase = 0;  // the same rings every time
        render();
        return count(kTrail, 40);
    };
    const int atRest = shownAt(0.f);
    const int early = shownAt(0.05f), later = shownAt(0.1f);
    EXPECT_GT(early, atRest + 200);
    EXPECT_GT(later, atRest + 200);
    EXPECT_NE(early, later);
    EXPECT_EQ(shownAt(0.f), atRest);
}

}  // namespace
}  // namespace kelvoran::testing
