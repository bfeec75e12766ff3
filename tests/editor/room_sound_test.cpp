// End to end, as a user hears it: the editor open, audio running on its own thread, the
// room drawn and changed with the mouse while the music plays.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

#include "audio_thread.h"
#include "editor/anim_screen.h"
#include "editor_fixture.h"
#include "positions.h"

namespace kelvoran::testing {
namespace {

constexpr int kRate = AudioThread::kRate;
constexpr int kImpulseSpacing = AudioThread::kImpulseSpacing;
constexpr int kSinePeriod = AudioThread::kSinePeriod;
constexpr double kSpeed = 4.0;  // audio runs at four times real time

long px(int g) { return 8 + 8 * g + 4; }

class RoomSoundTest : public EditorTest {
protected:
    // The host's idle call while its audio runs. On a loaded machine the audio thread may
    // stall for longer than the editor's 40 ms step, which the editor takes for stopped
    // audio and traces itself; a real host would have dropped out by then. So the idle
    // waits for the audio to be running.
    void hostIdle(const AudioThread& audio) {
        while (!audio.playing(10)) std::this_thread::sleep_for(std::chrono::microseconds(200));
        idle();
    }
    // Mouse drag in grid steps, with the host's idle between the events.
    void drag(const AudioThread& audio, int x0, int y0, int x1, int y1) {
        press(px(x0), px(y0));
        hostIdle(audio);
        int x = x0, y = y0;
        while (x != x1 || y != y1) {
            x += (x1 > x) - (x1 < x);
            y += (y1 > y) - (y1 < y);
            move(px(x), px(y));
            hostIdle(audio);
        }
        release(px(x1), px(y1), 0);
        hostIdle(audio);
    }
    // Idles the editor until the audio has reached `sample`.
    void waitFor(const AudioThread& audio, int sample) {
        while (audio.rendered() < sample) {
            hostIdle(audio);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }

    // Energy of the response to the impulses in [from, to), after the direct sound.
    static double tailEnergy(const std::vector<float>& out, int from, int to) {
        double energy = 0;
        for (int t = (from + kImpulseSpacing - 1) / kImpulseSpacing * kImpulseSpacing;
             t + kImpulseSpacing <= to; t += kImpulseSpacing)
            for (int j = 3000; j < kImpulseSpacing; ++j) energy += double(out[t + j]) * out[t + j];
        return energy;
    }
    static float largestStep(const std::vector<float>& out, int from, int to) {
        float m = 0;
        for (int t = from + 1; t < to; ++t) m = std::max(m, std::fabs(out[t] - out[t - 1]));
        return m;
    }
    static float peak(const std::vector<float>& out, int from, int to) {
        float m = 0;
        for (int t = from; t < to; ++t) m = std::max(m, std::fabs(out[t]));
        return m;
    }
    // The largest step of [from, to) against the step a steady tone of the level around it
    // makes (steadyRatio = the steady room's largest step per unit of level): about 1 for a
    // tone whose level swells or sinks smoothly, well above 1 where the output jumps.
    static float clickRatio(const std::vector<float>& out, int from, int to, float steadyRatio) {
        float worst = 0;
        for (int t = from + 1; t < to; ++t) {
            const float level = peak(out, t - kSinePeriod / 2, t + kSinePeriod / 2);
            worst = std::max(worst, std::fabs(out[t] - out[t - 1]) / (steadyRatio * level + 1e-9f));
        }
        return worst;
    }
};

TEST_F(RoomSoundTest, DrawnBoxRingsAndDraggingItsCornersChangesTheTailWithoutAClick) {
    open();
    effect->setProgram(0);
    effect->setParameter(tagViewToggle, 0);  // the room editor
    render();
    click(290, 520);  // Clear: an empty program
    ASSERT_EQ(engine().numWalls, 0);
    const std::pair<int, float> settings[] = {
        {kDryGain, 0.f},     {kWetGain, 0.8f},  {kDiffusionGain, 0.f}, {kWallAbsorb, 0.8f},
        {kWallScatter, 0.f}, {kPreDelay, 0.5f}, {kScale, 0.5f}};
    for (auto [index, value] : settings) effect->setParameter(index, value);
    setStereo(*effect, false);
    place(*effect, kSource1X, 20, 25);
    place(*effect, kListenerX, 30, 25);
    effect->resume();

    AudioThread audio(*effect, 16, kSpeed);
    waitFor(audio, 2 * kRate);
    const double empty = tailEnergy(audio.left(), kRate, 2 * kRate);

    // The Box tool, and a closed box around the source and the listener: a tail appears.
    click(84, 520);
    const int boxAt = audio.rendered();
    drag(audio, 15, 18, 35, 32);
    ASSERT_EQ(engine().numWalls, 4);
    waitFor(audio, boxAt + 3 * kRate);
    const double boxed = tailEnergy(audio.left(), boxAt + 2 * kRate, boxAt + 3 * kRate);
    EXPECT_GT(boxed, 1e-4) << "a tail appears";
    EXPECT_GT(boxed, 100.0 * empty) << "empty " << empty << " boxed " << boxed;

    // A steady tone; then, with the Edit tool, the right wall is dragged 5 m outwards one
    // corner at a time.
    audio.setInput(AudioThread::sine);
    waitFor(audio, audio.rendered() + 2 * kRate);
    click(136, 520);
    struct Stage {
        int from, to;  // half a second of the settled room
    };
    std::vector<Stage> steady{{audio.rendered() - kRate / 2, audio.rendered()}};
    std::vector<int> dragStarts;
    for (int y : {18, 32}) {
        dragStarts.push_back(audio.rendered());
        drag(audio, 35, y, 40, y);
        const int settled = audio.rendered() + 2 * kRate;
        waitFor(audio, settled + kRate / 2);
        steady.push_back({settled, settled + kRate / 2});
    }
    EXPECT_EQ(engine().walls[2].x1 + engine().walls[3].x1, 80.f) << "both corners reach x 40";
    // A third drag, after which the whole room switches at once, as a program change does:
    // the output jumps, and the measure below must see it.
    const int abruptAt = audio.rendered();
    drag(audio, 40, 18, 43, 18);
    engine().rebuildRequested.store(1);
    waitFor(audio, abruptAt + kRate);

    const std::vector<float>& out = audio.left();
    const float steadyRatio =
        largestStep(out, steady[0].from, steady[0].to) / peak(out, steady[0].from, steady[0].to);
    for (int k = 0; k < 2; ++k) {
        // The tone through the changed room: same input phase, another output.
        float changed = 0;
        const int shift = (steady[k + 1].from - steady[k].from) / kSinePeriod * kSinePeriod;
        for (int t = steady[k + 1].from; t < steady[k + 1].to; ++t)
            changed = std::max(changed, std::fabs(out[t] - out[t - shift]));
        EXPECT_GT(changed, 0.1f * peak(out, steady[k].from, steady[k].to))
            << "corner " << k << ": the tail changed";
        EXPECT_LT(clickRatio(out, steady[k + 1].from, steady[k + 1].to, steadyRatio), 1.02f)
            << "corner " << k;
        EXPECT_LT(clickRatio(out, dragStarts[k], steady[k + 1].from, steadyRatio), 1.05f)
            << "corner " << k << ": no step beyond what the tone's level makes";
    }
    EXPECT_GT(clickRatio(out, abruptAt, abruptAt + kRate, steadyRatio), 2.f)
        << "an abrupt switch is heard";
}

}  // namespace
}  // namespace kelvoran::testing
