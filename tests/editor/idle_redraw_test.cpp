// What an idle editor draws: with nothing changing on screen (no audio, the room traced,
// nothing dragged) a paced step draws no view at all; the marker rings of the room and
// 3-D views and the meters while audio plays are the only things that redraw by themselves.
#include <chrono>
#include <string>
#include <thread>

#include "editor_fixture.h"

namespace kelvoran::testing {
namespace {

class IdleRedraw : public EditorTest {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        open();
        render();
    }
    // Paced steps until the room is traced and what it showed has been drawn.
    void settle() {
        for (int i = 0; i < 40; ++i) pacedIdle();
    }
    // The tags of the views drawn over a number of paced steps, by every idle call.
    std::string drawnOver(int steps) {
        std::string tags;
        for (int i = 0; i < steps; ++i) {
            const uint32_t before = editor().lastIdleTime;
            for (int n = 0; n < 200 && editor().lastIdleTime == before; ++n) {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
                idle();
                for (CView* v : frame()->getLastDrawn()) {
                    auto* c = dynamic_cast<CControl*>(v);
                    tags += std::to_string(c ? c->getTag() : -1) + " ";
                }
            }
        }
        return tags;
    }
};

// The EQ view has nothing that moves by itself: once the room is traced an idle editor
// draws nothing, until a host change or audio gives it something to show.
TEST_F(IdleRedraw, EqViewDrawsOnlyWhatChanges) {
    editor().setParameter(tagEqView, 1);
    settle();
    EXPECT_EQ(drawnOver(10), "");
    effect->setParameter(kEq2Gain, 0.8f);
    EXPECT_NE(drawnOver(1).find(std::to_string(tagMainScreen)), std::string::npos);
    settle();  // the knob's overlay counts down, the view returns
    EXPECT_EQ(drawnOver(10), "");
    engine().peak[0] = 0.5f;  // a block played
    EXPECT_NE(drawnOver(1).find(std::to_string(tagMeterScreen)), std::string::npos);
    settle();  // the peak falls away
    EXPECT_EQ(drawnOver(10), "");
}

// The room and 3-D views redraw each step for their marker rings; the small screens
// around them stay as they are.
TEST_F(IdleRedraw, RingsRedrawOnlyTheMainDisplay) {
    const std::string mainOnly = std::to_string(tagMainScreen) + " ";
    for (int mode : {0, 1}) {
        editor().setParameter(tagViewToggle, float(mode));
        settle();
        std::string expected;
        for (int i = 0; i < 5; ++i) expected += mainOnly;
        EXPECT_EQ(drawnOver(5), expected) << "mode " << mode;
    }
}

}  // namespace
}  // namespace kelvoran::testing
