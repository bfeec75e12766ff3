// End to end, as a user hears it: the editor open, audio running on its own thread, the
// room drawn and changed with the mouse while the music plays.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

#include "editor/anim_screen.h"
#include "editor_fixture.h"

namespace kelvoran::testing {
namespace {

constexpr int kRate = 44100;
constexpr int kBlock = 256;
constexpr int kImpulseSpacing = kRate / 2;
constexpr int kSinePeriod = kRate / 50;  // 882 samples of a 50 Hz tone

long px(int g) { return 8 + 8 * g + 4; }

// The host's audio thread: renders blocks up to a target the test sets, recording the
// left output at its absolute sample index.
class AudioThread {
public:
    enum Input { silence, impulses, sine };

    explicit AudioThread(EffectVST& effect, int seconds) : effect(effect), output(size_t(seconds) * kRate) {
        worker = std::thread([this] { run(); });
    }
    ~AudioThread() {
        stop = true;
        worker.join();
    }
    // Lets the thread render `samples` more and returns at once.
    void allow(int samples) { target += samples; }
    void waitFor(const std::function<void()>& whileWaiting) {
        while (done.load() < target.load()) whileWaiting();
    }
    int rendered() const { return done.load(); }
    void setInput(Input i) { input = i; }
    const std::vector<float>& left() const { return output; }

private:
    void run() {
        std::vector<float> in(kBlock), discard(kBlock * 5);
        float* ins[2] = {in.data(), in.data()};
        while (!stop) {
            const int at = done.load();
            if (at >= target.load() || at + kBlock > int(output.size())) {
                std::this_thread::yield();
                continue;
            }
            for (int j = 0; j < kBlock; ++j) {
                const int t = at + j;
                switch (input.load()) {
                    case silence: in[j] = 0; break;
                    case impulses: in[j] = t % kImpulseSpacing == 0 ? 1.f : 0.f; break;
                    case sine: in[j] = 0.5f * std::sin(6.2831853f * float(t % kSinePeriod) / kSinePeriod); break;
                }
            }
            float* outs[6] = {output.data() + at, discard.data(), discard.data() + kBlock, discard.data() + 2 * kBlock,
                              discard.data() + 3 * kBlock, discard.data() + 4 * kBlock};
            effect.processReplacing(ins, outs, kBlock);
            done.store(at + kBlock);
        }
    }

    EffectVST& effect;
    std::vector<float> output;
    std::atomic<int> target{0};
    std::atomic<int> done{0};
    std::atomic<int> input{silence};
    std::atomic<bool> stop{false};
    std::thread worker;
};

class RoomSoundTest : public EditorTest {
protected:
    KLAnimScreen& screen() { return *editor().mainScreen; }
    RoomEditor& room() { return screen().room; }

    // Mouse drag in grid steps, with an editor idle between the events as a host gives.
    void drag(int x0, int y0, int x1, int y1) {
        press(px(x0), px(y0));
        idle();
        int x = x0, y = y0;
        while (x != x1 || y != y1) {
            x += (x1 > x) - (x1 < x);
            y += (y1 > y) - (y1 < y);
            move(px(x), px(y));
            idle();
        }
        release(px(x1), px(y1), 0);
        idle();
    }

    // Energy of the response to the impulses in [from, to), after the direct sound.
    static double tailEnergy(const std::vector<float>& out, int from, int to) {
        double energy = 0;
        for (int t = from; t < to; t += kImpulseSpacing)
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
    screen().clearRoom();  // an empty program
    screen().displayMode = modeRoom;
    const std::pair<int, float> settings[] = {
        {kStereo, 0.f},        {kDryGain, 0.f},       {kWetGain, 0.8f},      {kDiffusionGain, 0.f},
        {kWallAbsorb, 0.8f},   {kWallScatter, 0.f},   {kPreDelay, 0.5f},     {kScale, 0.5f},
        {kSource1X, 0.4f},     {kSource1Y, 0.5f},     {kListenerX, 0.6f},    {kListenerY, 0.5f},
    };
    for (auto [index, value] : settings) effect->setParameter(index, value);
    effect->resume();
    ASSERT_EQ(float(engine().source1X), 20.f);
    ASSERT_EQ(float(engine().earsX), 30.f);

    AudioThread audio(*effect, 14);
    auto idleWhileWaiting = [&] {
        idle();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    };
    // A gesture while the audio thread plays on (it may render up to a quarter second
    // meanwhile), then the room settles.
    auto gestureWhilePlaying = [&](int x0, int y0, int x1, int y1, int settleSamples) {
        const int at = audio.rendered();
        audio.allow(at + kRate / 4 - audio.rendered());
        drag(x0, y0, x1, y1);
        audio.waitFor(idleWhileWaiting);
        audio.allow(settleSamples);
        audio.waitFor(idleWhileWaiting);
        return at;
    };

    audio.setInput(AudioThread::impulses);
    audio.allow(2 * kRate);
    audio.waitFor(idleWhileWaiting);
    const double empty = tailEnergy(audio.left(), kRate, 2 * kRate);

    // A closed box around the source and the listener: a tail appears.
    room().tool = toolBoxes;
    gestureWhilePlaying(15, 18, 35, 32, 2 * kRate);
    ASSERT_EQ(engine().numWalls, 4);
    const int boxedEnd = audio.rendered() / kImpulseSpacing * kImpulseSpacing;
    const double boxed = tailEnergy(audio.left(), boxedEnd - kRate, boxedEnd);
    EXPECT_GT(boxed, 1e-4) << "a tail appears";
    EXPECT_GT(boxed, 100.0 * empty) << "empty " << empty << " boxed " << boxed;

    // A steady tone; then the right wall is dragged 5 m outwards, one corner at a time.
    audio.setInput(AudioThread::sine);
    audio.allow(2 * kRate);
    audio.waitFor(idleWhileWaiting);
    room().tool = toolEdit;
    struct Stage {
        int from, to;  // samples of the steady room
    };
    std::vector<Stage> steady{{audio.rendered() - kRate / 2, audio.rendered()}};
    std::vector<int> dragStarts;
    for (auto [y0, y1] : {std::pair{18, 18}, std::pair{32, 32}}) {
        dragStarts.push_back(gestureWhilePlaying(35, y0, 40, y1, 5 * kRate / 2));
        steady.push_back({audio.rendered() - kRate / 2, audio.rendered()});
    }
    EXPECT_EQ(engine().walls[2].x1 + engine().walls[3].x1, 80.f) << "both corners reach x 40";

    // A third drag, after which the whole room switches at once, as a program change does:
    // the output jumps, and the measure below must see it.
    const int abruptAt = audio.rendered();
    audio.allow(kRate / 4);
    drag(40, 18, 43, 18);
    engine().rebuildRequested.store(1);
    audio.waitFor(idleWhileWaiting);
    audio.allow(kRate);
    audio.waitFor(idleWhileWaiting);

    const std::vector<float>& out = audio.left();
    const float steadyRatio = largestStep(out, steady[0].from, steady[0].to) / peak(out, steady[0].from, steady[0].to);
    for (int k = 0; k < 2; ++k) {
        // The tone through the changed room: same input phase, another output.
        float changed = 0;
        const int shift = (steady[k + 1].from - steady[k].from) / kSinePeriod * kSinePeriod;
        for (int t = steady[k + 1].from; t < steady[k + 1].to; ++t)
            changed = std::max(changed, std::fabs(out[t] - out[t - shift]));
        EXPECT_GT(changed, 0.1f * peak(out, steady[k].from, steady[k].to)) << "corner " << k << ": the tail changed";
        EXPECT_LT(clickRatio(out, steady[k + 1].from, steady[k + 1].to, steadyRatio), 1.02f) << "corner " << k;
        EXPECT_LT(clickRatio(out, dragStarts[k], steady[k + 1].from, steadyRatio), 1.05f)
            << "corner " << k << ": no step beyond what the tone's level makes";
    }
    EXPECT_GT(clickRatio(out, abruptAt, abruptAt + kRate, steadyRatio), 2.f) << "an abrupt switch is heard";
}

}  // namespace
}  // namespace kelvoran::testing
