// The editor's screens draw while the host's audio thread runs and automates an EQ band:
// the EQ view, the meter and the impulse screen read what the audio thread and the
// tracer write only through published copies and single atomic values (scripts/test
// runs this under ThreadSanitizer).
#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

#include "editor/anim_screen.h"
#include "editor/meter_screen.h"
#include "editor_fixture.h"
#include "vst/aeffect.h"

namespace kelvoran::testing {
namespace {

class EditorThreadsScreens : public EditorTest {};

TEST_F(EditorThreadsScreens, ScreensDrawWhileAudioRunsAndAutomatesTheEq) {
    open();
    editor().setParameter(tagEqView, 1);
    AEffect* e = effect->getAeffect();
    e->dispatcher(e, effSetSampleRate, 0, 0, nullptr, 44100.f);
    e->dispatcher(e, effSetBlockSize, 0, 256, nullptr, 0);
    e->dispatcher(e, effMainsChanged, 0, 1, nullptr, 0);
    std::atomic<bool> stop{false};
    std::atomic<bool> finite{true};
    std::thread audio([&] {
        std::vector<float> in(256), out[6];
        for (auto& c : out) c.resize(256);
        float* ins[2] = {in.data(), in.data()};
        float* outs[6];
        for (int k = 0; k < 6; ++k) outs[k] = out[k].data();
        uint32_t r = 1;
        for (int block = 0; !stop; ++block) {
            // host automation of an EQ band arriving on the audio thread
            if (block % 2 == 0) engine().applyParameter(kEq2Gain, float(block % 32) / 32.0f);
            for (float& x : in)
                r = r * 1664525u + 1013904223u, x = float(r >> 8) / 16777216.0f - 0.5f;
            e->processReplacing(e, ins, outs, 256);
            for (float x : out[0]) finite = finite && std::isfinite(x);
        }
    });
    const CRect meter = editor().meterScreen->getViewSize();
    for (int round = 0; round < 300; ++round) {
        if (round % 10 == 0) {
            // drag the panner and let a paced idle step pick up the tracer's copy
            const long px = meter.left + 2 * long(engine().panX),
                       py = meter.top + 2 * long(engine().panY);
            press(px, py);
            move(px + (round % 20 ? 6 : -6), py);
            release(px + (round % 20 ? 6 : -6), py);
            pacedIdle();
        }
        render();
    }
    stop = true;
    audio.join();
    EXPECT_TRUE(finite);
    EXPECT_GT(engine().blockCounter.load(), 30);
    EXPECT_EQ(editor().mainScreen->drawnMode, modeEq);
}

}  // namespace
}  // namespace kelvoran::testing
