// Pin properties and the speaker-arrangement negotiation.
#include <gtest/gtest.h>

#include <cstdio>

#include "host.h"

using namespace host;

namespace {

// Returns pin properties with every byte set to 0xAB except the flags, so a memcmp against a copy
// shows any byte the dispatcher writes, and the flags a host passed in can be checked for
// survival.
VstPinProperties filled(VstInt32 flags = 0) {
    VstPinProperties p;
    std::memset(&p, 0xAB, sizeof p);
    p.flags = flags;
    return p;
}

// Builds a zero-initialised arrangement whose first speakers, at most eight, get consecutive types
// from kSpeakerL and the names spk0, spk1 and so on. The cap lets the corrupt counts used below
// (-3 and 1 << 30) be built without a huge loop; a count of -3 fills no speaker.
VstSpeakerArrangement arrangement(VstInt32 type, VstInt32 channels) {
    VstSpeakerArrangement a{};
    a.type = type;
    a.numChannels = channels;
    for (int i = 0; i < channels && i < 8; ++i) {
        a.speakers[i].type = kSpeakerL + i;
        std::snprintf(a.speakers[i].name, sizeof a.speakers[i].name, "spk%d", i);
    }
    return a;
}

// Filled by the get opcode with pointers to the plug-in's own arrangement records, not the host's.
struct Arrangements {
    VstSpeakerArrangement* input = nullptr;
    VstSpeakerArrangement* output = nullptr;
};

// The address of the input pointer travels in the value argument and that of the output pointer in
// ptr; the dispatcher must answer 1 for the pointers to be usable.
Arrangements current(Instance& p) {
    Arrangements a;
    EXPECT_EQ(
        p.dispatch(effGetSpeakerArrangement, 0, reinterpret_cast<VstIntPtr>(&a.input), &a.output),
        1);
    return a;
}

// Returns the plug-in's answer: 1 when it accepts the pair, 0 when it refuses.
VstIntPtr offer(Instance& p, VstSpeakerArrangement* input, VstSpeakerArrangement* output) {
    return p.dispatch(effSetSpeakerArrangement, 0, reinterpret_cast<VstIntPtr>(input), output);
}

// Sample 0 of each output for a unit impulse on the given inputs, with the dry path at
// full level: no reflection arrives that early, so these are the dry signals alone.
std::pair<float, float> dryAtStart(Instance& p, float left, float right) {
    p.set(1, 1.0f);
    std::vector<float> l(64), r(64);
    l[0] = left, r[0] = right;
    // Only the first sample of the two main outputs is kept; outputs 3 to 6 are ignored.
    Channels out = p.render(l, r, 64);
    return {out[0][0], out[1][0]};
}

}  // namespace

TEST(Pins, Inputs) {
    Instance p;
    for (int i = 0; i < 2; ++i) {
        VstPinProperties pin = filled();
        // Only input pins 0 and 1 exist: each is labelled from its one-based number, is active and
        // stereo, and names the stereo arrangement.
        ASSERT_EQ(p.dispatch(effGetInputProperties, i, 0, &pin), 1);
        EXPECT_EQ(std::string(pin.label), "My " + std::to_string(i + 1) + " In");
        EXPECT_EQ(pin.flags, kVstPinIsActive | kVstPinIsStereo);
        EXPECT_EQ(pin.arrangementType, kSpeakerArrStereo);
    }
    // An index one past the last input, a negative one, or one valid only for outputs must return
    // 0 and leave every byte as it was.
    for (int i : {2, -1, 6}) {
        VstPinProperties pin = filled(), before = pin;
        EXPECT_EQ(p.dispatch(effGetInputProperties, i, 0, &pin), 0);
        EXPECT_EQ(std::memcmp(&pin, &before, sizeof pin), 0) << "input " << i << " untouched";
    }
}

TEST(Pins, Outputs) {
    Instance p;
    struct Case {
        const char* label;
        bool stereo;
    } cases[] = {{"5.1 Out", true}, {"5.1 Out", false},    {"Center", false},
                 {"LFE", false},    {"Stereo Back", true}, {"5.1 Out", false}};
    const VstInt32 hostFlag = 1 << 5;  // a flag the host already set stays set
    // Each output pin adds active and use-speaker to whatever flags the host set, adds stereo only
    // for pins 0 and 4, and names the 5.1 arrangement for all six.
    for (int i = 0; i < 6; ++i) {
        VstPinProperties pin = filled(hostFlag);
        ASSERT_EQ(p.dispatch(effGetOutputProperties, i, 0, &pin), 1);
        EXPECT_STREQ(pin.label, cases[i].label) << i;
        VstInt32 want = hostFlag | kVstPinIsActive | kVstPinUseSpeaker |
                        (cases[i].stereo ? kVstPinIsStereo : 0);
        EXPECT_EQ(pin.flags, want) << i;
        EXPECT_EQ(pin.arrangementType, kSpeakerArr51);
    }
    // Index 6 is one past the last output pin.
    for (int i : {6, -1}) {
        VstPinProperties pin = filled(), before = pin;
        EXPECT_EQ(p.dispatch(effGetOutputProperties, i, 0, &pin), 0);
        EXPECT_EQ(std::memcmp(&pin, &before, sizeof pin), 0);
    }
}

// Before any offer the records describe two input channels in stereo and six output channels in
// 5.1.
TEST(Speakers, StartsStereoInAndSixOut) {
    Instance p;
    Arrangements a = current(p);
    ASSERT_NE(a.input, nullptr);
    ASSERT_NE(a.output, nullptr);
    EXPECT_EQ(a.input->type, kSpeakerArrStereo);
    EXPECT_EQ(a.input->numChannels, 2);
    EXPECT_EQ(a.output->type, kSpeakerArr51);
    EXPECT_EQ(a.output->numChannels, 6);
}

// A seven-channel input is refused with 0, yet the input record becomes six-channel 5.1 and the
// four-channel output is copied in whole, speaker names included.
TEST(Speakers, SevenInputChannelsAreRefusedAsSixChannelSurround) {
    Instance p;
    VstSpeakerArrangement in = arrangement(kSpeakerArr70Music, 7),
                          out = arrangement(kSpeakerArr40Music, 4);
    EXPECT_EQ(offer(p, &in, &out), 0);
    Arrangements a = current(p);
    EXPECT_EQ(a.input->numChannels, 6);
    EXPECT_EQ(a.input->type, kSpeakerArr51);
    EXPECT_EQ(a.output->numChannels, 4) << "the output is taken anyway";
    EXPECT_EQ(a.output->type, kSpeakerArr40Music);
    EXPECT_STREQ(a.output->speakers[3].name, "spk3");
}

// The offered records are copied: changing the host's record after the offer leaves the stored one
// alone, an unterminated 63-byte name comes back as 63 characters, and the azimuth survives.
TEST(Speakers, CopiesAreTaken) {
    Instance p;
    VstSpeakerArrangement in = arrangement(kSpeakerArrStereo, 2),
                          out = arrangement(kSpeakerArr50, 5);
    std::memset(in.speakers[1].name, 'x', sizeof in.speakers[1].name);  // no terminator
    in.speakers[0].azimuth = 0.5f;
    EXPECT_EQ(offer(p, &in, &out), 1);
    in.numChannels = 1;  // the host's records stay the host's
    Arrangements a = current(p);
    EXPECT_NE(a.input, &in);
    EXPECT_EQ(a.input->numChannels, 2);
    EXPECT_EQ(a.input->speakers[0].azimuth, 0.5f);
    EXPECT_EQ(std::string(a.input->speakers[1].name), std::string(63, 'x'));
    EXPECT_EQ(a.output->numChannels, 5);
    // Our own records handed back are accepted as they are.
    EXPECT_EQ(offer(p, a.input, a.output), 1);
    Arrangements again = current(p);
    EXPECT_EQ(again.input->numChannels, 2);
    EXPECT_EQ(again.output->speakers[4].type, kSpeakerL + 4);
}

// A null record on either side, a negative channel count or a count of 1 << 30 makes the whole
// offer fail: neither side is taken, so the records stay at two inputs and six outputs.
TEST(Speakers, NullOrCorruptRecordsChangeNothing) {
    Instance p;
    VstSpeakerArrangement mono = arrangement(kSpeakerArrMono, 1),
                          bad = arrangement(kSpeakerArrMono, -3);
    VstSpeakerArrangement huge = arrangement(kSpeakerArrMono, 1 << 30);
    EXPECT_EQ(offer(p, nullptr, &mono), 0);
    EXPECT_EQ(offer(p, &mono, nullptr), 0);
    EXPECT_EQ(offer(p, &bad, &mono), 0);
    EXPECT_EQ(offer(p, &mono, &huge), 0);
    Arrangements a = current(p);
    EXPECT_EQ(a.input->numChannels, 2);
    EXPECT_EQ(a.output->numChannels, 6);
}

// With the default stereo input an impulse on input 2 reaches only output 2; once a mono input is
// accepted, input 2 is silent and input 1 is copied to both sides.
TEST(Speakers, OneInputChannelMakesTheInputMono) {
    Instance p;
    auto [stereoL, stereoR] = dryAtStart(p, 0.0f, 1.0f);
    EXPECT_NEAR(stereoL, 0.0f, 1e-6f);
    EXPECT_NEAR(stereoR, 1.0f, 1e-6f);

    VstSpeakerArrangement in = arrangement(kSpeakerArrMono, 1),
                          out = arrangement(kSpeakerArrStereo, 2);
    ASSERT_EQ(offer(p, &in, &out), 1);
    EXPECT_EQ(current(p).input->numChannels, 1);
    // The second host input is no longer heard; the first feeds both sides.
    auto [rightOnlyL, rightOnlyR] = dryAtStart(p, 0.0f, 1.0f);
    EXPECT_NEAR(rightOnlyL, 0.0f, 1e-6f);
    EXPECT_NEAR(rightOnlyR, 0.0f, 1e-6f);
    auto [leftOnlyL, leftOnlyR] = dryAtStart(p, 1.0f, 0.0f);
    EXPECT_NEAR(leftOnlyL, 1.0f, 1e-6f);
    EXPECT_NEAR(leftOnlyR, 1.0f, 1e-6f);
    // A stereo-sources request on a mono input is stored as off.
    p.set(24, 1.0f);
    EXPECT_EQ(p.get(24), 0.0f);
}

// The outputs choice and the host's layout decide which outputs carry the reverb,
// whether or not an editor was ever opened.
TEST(Speakers, OutputsChoiceAndHostLayoutDecideTheRenderedOutputsWithOrWithoutAnEditor) {
    // Each case lists which of the six outputs must carry the reverb, checked once without an
    // editor and once with an opened headless one.
    struct Case {
        const char* what;
        bool announce51;
        float choice;  // parameter 46: 0 two, 1 four, 2 five outputs
        bool heard[6];
    };
    const Case cases[] = {
        {"5 outputs, nothing announced", false, 2, {true, true, true, true, true, false}},
        {"2 outputs on a 5.1 host", true, 0, {true, true, false, false, false, false}},
        // L, R, C, LFE, Ls, Rs: the surround pair goes to the host's surround speakers.
        {"4 outputs on a 5.1 host", true, 1, {true, true, false, false, true, true}},
        {"2 outputs, nothing announced", false, 0, {true, true, false, false, false, false}},
    };
    for (const Case& c : cases)
        for (bool withEditor : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (withEditor ? ", editor open" : ", no editor"));
            Instance p;
            // Without this offer the instance keeps its default six-output record; the offer is
            // the host explicitly announcing 5.1.
            if (c.announce51) {
                VstSpeakerArrangement in = arrangement(kSpeakerArrStereo, 2),
                                      out = arrangement(kSpeakerArr51, 6);
                ASSERT_EQ(offer(p, &in, &out), 1);
            }
            p.set(46, c.choice);
            if (withEditor) {
                ASSERT_EQ(p.dispatch(effEditOpen), 1);  // headless: no parent window
                // Idle calls arrive as a host sends them while an editor is open, before any
                // rendering.
                for (int i = 0; i < 5; ++i) p.dispatch(effEditIdle);
            }
            // One second of impulse response at 44100 samples; an output counts as heard when its
            // peak exceeds 1e-4.
            const Channels out = p.impulse(44100);
            for (int k = 0; k < 6; ++k)
                EXPECT_EQ(peak(out[k]) > 1e-4f, c.heard[k]) << "output " << k + 1;
            if (withEditor) p.dispatch(effEditClose);
        }
}
