// The 3-D view: geometry, camera drags and their limits, what hides behind the camera,
// the marker discs and the rebuild after a height change.
#include <cmath>
#include <vector>

#include "colour_match.h"
#include "editor/anim_screen.h"
#include "editor_fixture.h"
#include "positions.h"

namespace kelvoran::testing {
namespace {

class Scene3DTest : public EditorTest {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        open();
        screen().clearRoom();
        // a 10 x 10 m box in the middle, markers inside it
        for (const int* w : {box[0], box[1], box[2], box[3]})
            engine().appendWall(w[0], w[1], w[2], w[3]);
        place(*effect, kListenerX, 25, 27);
        place(*effect, kSource1X, 22, 23);
        place(*effect, kSource2X, 28, 23);
        setStereo(*effect, false);
        show3D();
    }
    void show3D() {
        screen().displayMode = mode3D;
        engine().view.viewDirty = 1;
        render();
    }
    KLAnimScreen& screen() { return *editor().mainScreen; }
    Scene3D& scene() { return screen().scene; }
    const ScenePolygon* polygonOfKind(uint8_t kind) {
        for (int i = 0; i < scene().numPolygons; ++i)
            if (scene().polygons[i].kind == kind) return &scene().polygons[i];
        return nullptr;
    }
    // Frame pixel of a point of the 408 x 408 image.
    uint32_t imagePixel(const CPoint& p) { return pixel(p.h + 8, p.v + 8); }

    static constexpr int box[4][4] = {
        {20, 20, 30, 20}, {30, 20, 30, 30}, {30, 30, 20, 30}, {20, 30, 20, 20}};
};

TEST_F(Scene3DTest, GeometryHoldsWallsFloorCellsAndMarkers) {
    ASSERT_EQ(scene().numPolygons, 4 + 103);
    const ScenePolygon& wall = scene().polygons[0];
    const float h = engine().height;
    EXPECT_FLOAT_EQ(wall.vertex[0][0], -5.f);
    EXPECT_FLOAT_EQ(wall.vertex[0][1], -0.25f * h - 3.f);
    EXPECT_FLOAT_EQ(wall.vertex[2][1], 0.25f * h + 1.f);
    EXPECT_FLOAT_EQ(wall.vertex[1][2], -5.f);
    int floor = 0;
    for (int i = 0; i < scene().numPolygons; ++i)
        floor += scene().polygons[i].kind == ScenePolygon::floorCell;
    EXPECT_EQ(floor, 100);
    // every wall and cell is in view from the starting camera; walls are shaded 85..255
    for (int i = 0; i < scene().numPolygons; ++i) {
        const ScenePolygon& p = scene().polygons[i];
        EXPECT_TRUE(p.visible) << i;
        if (p.kind == ScenePolygon::wall) {
            EXPECT_TRUE(p.shade >= 85 && p.shade <= 255);
        }
    }
    // drawing order: floor cells first, then the rest from far to near
    for (int i = 0; i < 100; ++i) EXPECT_EQ(scene().order[i]->kind, ScenePolygon::floorCell);
    for (int i = 101; i < scene().numPolygons; ++i)
        EXPECT_GE(scene().order[i - 1]->depthKey, scene().order[i]->depthKey);
}

TEST_F(Scene3DTest, ProjectionCentresTheRoomAndWallsAreDrawnShaded) {
    // the room's centre at floor level, seen from the starting camera, is below the image centre
    const ScenePolygon* listener = polygonOfKind(ScenePolygon::listener);
    ASSERT_NE(listener, nullptr);
    EXPECT_NEAR(listener->point[0].h, 204, 60);
    // a wall's fill: a grey of 7/8 of its shade somewhere inside its quadrilateral
    // the nearest wall is drawn last: its centre shows its grey, 7/8 of its shade
    const ScenePolygon* nearest = scene().order[scene().numPolygons - 1];
    for (int i = scene().numPolygons - 1; nearest->kind != ScenePolygon::wall; --i)
        nearest = scene().order[i];
    const CPoint mid((nearest->point[0].h + nearest->point[2].h) / 2,
                     (nearest->point[0].v + nearest->point[2].v) / 2);
    const uint32_t grey = uint32_t(7 * nearest->shade / 8);
    EXPECT_TRUE(nearColour(imagePixel(mid), grey * 0x010101u, 1)) << std::hex << imagePixel(mid);
}

TEST_F(Scene3DTest, LeftDragTurnsWithPitchHeldBetweenStraightDownAndEdgeOn) {
    const float yaw = scene().yaw;
    press(200, 200);
    move(250, 200);
    EXPECT_FLOAT_EQ(scene().yaw, yaw - 0.5f);
    move(200, -1000);  // far up: pitch stops at 0
    EXPECT_EQ(scene().pitch, 0.f);
    move(200, 2000);  // far down: straight down
    EXPECT_FLOAT_EQ(scene().pitch, -1.5707964f);
    release(200, 2000, 0);
    render();
    for (int i = 0; i < scene().numPolygons; ++i) EXPECT_TRUE(scene().polygons[i].visible);
}

TEST_F(Scene3DTest, RightDragPansAndZoomsWithinLimits) {
    press(200, 200, kRButton);
    move(240, 210, kRButton);
    EXPECT_FLOAT_EQ(scene().pan, 10.f);
    EXPECT_FLOAT_EQ(scene().distance, 62.f);
    move(2000, 2000, kRButton);
    EXPECT_EQ(scene().pan, 50.f);
    EXPECT_EQ(scene().distance, 150.f);
    move(-2000, -2000, kRButton);
    EXPECT_EQ(scene().pan, -50.f);
    EXPECT_EQ(scene().distance, -20.f);
    release(-2000, -2000, 0);
}

TEST_F(Scene3DTest, BothButtonsLeaveTheCameraAlone) {
    press(200, 200, kLButton | kRButton);
    move(300, 300, kLButton | kRButton);
    release(300, 300, 0);
    EXPECT_EQ(scene().yaw, -0.71f);
    EXPECT_EQ(scene().distance, 52.f);
}

// Zooming in past the walls hides every polygon with a corner behind the camera
// instead of clipping it.
TEST_F(Scene3DTest, PolygonsWithACornerBehindTheCameraAreHidden) {
    for (float distance : {20.f, 10.f, 0.f, -20.f}) {
        scene().distance = distance;
        render();
        const float cY = std::cos(scene().yaw), sY = std::sin(scene().yaw);
        const float cP = std::cos(scene().pitch), sP = std::sin(scene().pitch);
        int hidden = 0;
        for (int i = 0; i < scene().numPolygons; ++i) {
            const ScenePolygon& p = scene().polygons[i];
            if (p.kind > ScenePolygon::floorCell) continue;
            bool behind = false;
            for (const auto& v : p.vertex)
                behind |= distance - (v[1] * sP + (v[0] * sY + v[2] * cY) * cP) <= 0;
            EXPECT_EQ(p.visible, !behind) << "distance " << distance << " polygon " << i;
            hidden += behind;
        }
        if (distance <= 10.f) {
            EXPECT_GT(hidden, 0);
        }
    }
}

// Corners just in front of the camera project far outside the image; the view draws on
// afterwards as before.
TEST_F(Scene3DTest, HugeProjectionsLeaveTheImageUsable) {
    render();
    const ScenePolygon* listener = polygonOfKind(ScenePolygon::listener);
    const CPoint centre = listener->point[0];
    const uint32_t before = imagePixel(centre);
    for (float distance : {0.001f, 0.01f, 0.3f, 1.f, 3.f, 8.f}) {
        for (float pitch : {-1.5707964f, -1.0253983f, -0.2f, 0.f}) {
            scene().distance = distance;
            scene().pitch = pitch;
            render();
            ASSERT_EQ(cairo_status(screen().offscreen()->getCairo()), CAIRO_STATUS_SUCCESS)
                << distance << " " << pitch;
        }
    }
    scene().distance = 52.f;
    scene().pitch = -1.0253983f;
    render();
    EXPECT_EQ(polygonOfKind(ScenePolygon::listener)->point[0], centre);
    EXPECT_EQ(imagePixel(centre), before);
}

TEST_F(Scene3DTest, OneDiscInMonoTwoInStereo) {
    struct Case {
        int stereo;
        uint32_t source1, source2;  // 0: not drawn
    };
    // low walls, so the markers inside the box are not hidden behind them
    effect->setParameter(kWallHeight, 0.f);
    engine().view.viewDirty = 1;
    for (const Case& c : {Case{0, 0xFF96FFu, 0}, Case{1, 0xFF9696u, 0x96FF96u}}) {
        setStereo(*effect, c.stereo);
        render();
        const ScenePolygon* s1 = polygonOfKind(ScenePolygon::source1);
        const ScenePolygon* s2 = polygonOfKind(ScenePolygon::source2);
        EXPECT_EQ(imagePixel(s1->point[0]), c.source1);
        if (c.source2) EXPECT_EQ(imagePixel(s2->point[0]), c.source2);
        else
            for (uint32_t colour : {0xFF96FFu, 0xFF9696u, 0x96FF96u})
                EXPECT_NE(imagePixel(s2->point[0]), colour);
    }
    const ScenePolygon* listener = polygonOfKind(ScenePolygon::listener);
    EXPECT_EQ(imagePixel(listener->point[0]), 0xD2D2D2u);
}

TEST_F(Scene3DTest, RaisingTheHeightMovesTheFloorDownAndTheCeilingUp) {
    const ScenePolygon* cell = polygonOfKind(ScenePolygon::floorCell);
    const long floorBefore = cell->point[0].v;
    const long ceilingBefore = scene().polygons[0].point[0].v;
    effect->setParameter(kWallHeight, 0.9f);
    render();
    cell = polygonOfKind(ScenePolygon::floorCell);
    EXPECT_GT(cell->point[0].v, floorBefore);
    EXPECT_LT(scene().polygons[0].point[0].v, ceilingBefore);
}

// While only the marker rings change, a redraw copies the scene it kept and draws again
// what lies over the rings: the image must be the one a whole redraw gives, at every
// ring size, with walls in front of the markers and with a marker near the camera.
TEST_F(Scene3DTest, RingsOverTheKeptSceneLookAsAWholeRedraw) {
    setStereo(*effect, true);
    const struct {
        float yaw, pitch, distance;
    } cameras[] = {{-0.71f, -1.0253983f, 52.f}, {0.3f, -0.25f, 30.f}, {2.0f, -0.1f, 8.f}};
    auto image = [&] {
        std::vector<uint32_t> pixels;
        for (long y = 8; y < 416; ++y)
            for (long x = 8; x < 416; ++x) pixels.push_back(pixel(x, y));
        return pixels;
    };
    for (const auto& c : cameras) {
        scene().yaw = c.yaw, scene().pitch = c.pitch, scene().distance = c.distance;
        engine().view.viewDirty = 1;
        render();
        for (int step = 0; step < 16; ++step) {
            const int32_t source = screen().sourcePhase, listener = screen().listenerPhase;
            render();  // the kept scene
            const std::vector<uint32_t> kept = image();
            screen().sourcePhase = source, screen().listenerPhase = listener;
            engine().view.viewDirty = 1;
            render();  // drawn whole
            ASSERT_EQ(kept, image()) << "camera distance " << c.distance << ", step " << step;
        }
    }
}

TEST_F(Scene3DTest, CameraStartsAfreshOnEveryOpen) {
    press(200, 200);
    move(260, 230);
    release(260, 230, 0);
    editor().close();
    open();
    EXPECT_EQ(screen().scene.yaw, -0.71f);
    EXPECT_EQ(screen().scene.pitch, -1.0253983f);
}

}  // namespace
}  // namespace kelvoran::testing
