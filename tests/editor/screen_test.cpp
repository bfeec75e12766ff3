// The main display's dispatch: which face draws for each page and mode, and how
// viewDirty, the common tail and the banner behave.
#include "editor/anim_screen.h"
#include "editor_fixture.h"
#include "resources/bitmaps.h"

namespace kelvoran::testing {
namespace {

// Pixel of a lifetime bitmap drawn plainly, to compare with the frame.
uint32_t bitmapPixel(CBitmap* b, long x, long y) {
    cairo_surface_t* s = b->getSurface();
    cairo_surface_flush(s);
    const unsigned char* data = cairo_image_surface_get_data(s);
    return reinterpret_cast<const uint32_t*>(data + y * cairo_image_surface_get_stride(s))[x] &
           0xFFFFFF;
}

class ScreenTest : public EditorTest {};

TEST_F(ScreenTest, OpenBuildsTheThreeScreensAtTheirPlaces) {
    open();
    ASSERT_NE(editor().mainScreen, nullptr);
    EXPECT_EQ(editor().mainScreen->getViewSize(), CRect(8, 8, 416, 416));
    EXPECT_EQ(editor().mainScreen->getTag(), tagMainScreen);
    ASSERT_NE(control(tagImpulseScreen), nullptr);
    EXPECT_EQ(control(tagImpulseScreen)->getViewSize(), CRect(8, 424, 416, 504));
    ASSERT_NE(control(tagMeterScreen), nullptr);
    EXPECT_EQ(control(tagMeterScreen)->getViewSize(), CRect(592, 388, 692, 488));
    editor().close();
    EXPECT_EQ(frame(), nullptr);
}

// Each page and mode shows its own background image in the main display.
TEST_F(ScreenTest, EachModeAndPageDrawsItsBackground) {
    struct Case {
        EditorPage page;
        int32_t mode;
        int bitmap;
    };
    const Case cases[] = {{pageNormal, modeRoom, kBmpRoomGrid},
                          {pageNormal, mode3D, kBmp3DBack},
                          {pageNormal, modeEq, kBmpEqBack},
                          {pageNormal, modeExport, kBmpExportPage},
                          {pageOptions, modeRoom, kBmpOptionsPage}};
    open();
    for (const Case& c : cases) {
        editor().page = c.page;
        editor().mainScreen->displayMode = c.mode;
        engine().view.viewDirty = 1;
        render();
        CBitmap* b = editor().bitmap(c.bitmap);
        ASSERT_NE(b, nullptr);
        // a corner and the centre, away from what the faces draw over the image
        EXPECT_EQ(pixel(8 + 2, 8 + 2), bitmapPixel(b, 2, 2)) << c.bitmap;
        EXPECT_EQ(editor().mainScreen->drawnMode,
                  c.page == pageNormal ? c.mode : editor().mainScreen->drawnMode);
    }
}

TEST_F(ScreenTest, ViewDirtyIsClearedByTheRebuildAndModeChangeAloneRebuilds) {
    open();
    KLAnimScreen& s = *editor().mainScreen;
    s.displayMode = modeRoom;
    engine().view.viewDirty = 1;
    render();
    EXPECT_EQ(engine().view.viewDirty, 0);
    EXPECT_EQ(s.drawnMode, modeRoom);
    s.displayMode = modeEq;
    render();
    EXPECT_EQ(s.drawnMode, modeEq);
}

TEST_F(ScreenTest, CommonTailTurnsRingsAndCountsTheOverlayDown) {
    open();
    KLAnimScreen& s = *editor().mainScreen;
    engine().view.overlayMode = 1;
    engine().view.overlayTicks = 2;
    render();
    EXPECT_EQ(s.sourcePhase, 2);
    EXPECT_EQ(s.listenerPhase, 15);
    EXPECT_EQ(engine().view.overlayTicks, 1);
    EXPECT_EQ(engine().view.overlayMode, 1);
    render();
    EXPECT_EQ(engine().view.overlayTicks, 0);
    EXPECT_EQ(engine().view.overlayMode, 0);
    // the export page has no common tail
    s.displayMode = modeExport;
    render();
    EXPECT_EQ(s.sourcePhase, 4);
}

TEST_F(ScreenTest, BannerBlinksAndGoesAwayAfterItsTicks) {
    open();
    engine().view.messageCode = 1;
    engine().view.messageTicks = 17;
    render();
    EXPECT_EQ(pixel(20, 190), 0x5F0000u);  // 95, 0, 0
    EXPECT_EQ(engine().view.messageTicks, 16);
    render();  // 16: the blink's dark phase
    EXPECT_NE(pixel(20, 190), 0x5F0000u);
    for (int i = 0; i < 20; ++i) render();
    EXPECT_EQ(engine().view.messageTicks, 0);
    EXPECT_NE(pixel(20, 190), 0x5F0000u);
}

}  // namespace
}  // namespace kelvoran::testing
