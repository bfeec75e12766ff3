// Every factory program's impulse response, exported at 48 kHz as a user exports it (at
// full wet gain) and measured as room acousticians measure rooms, stays where presets/ROOMS.md records it:
// the mid-frequency T30 within the range of rooms of its name, the highs of big halls
// dying faster than their mids, and no late echo standing out of the decay beyond what
// the room's name calls for.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "presets/acoustics.h"
#include "presets/exporter.h"
#include "presets/factory.h"
#include "tests/engine/fixture.h"

namespace kelvoran {
namespace {

constexpr float kRate = 48000.0f;

// What ROOMS.md records for one program.
struct Recorded {
    float midLow, midHigh;  // mid T30 (mean of 500 Hz and 2 kHz, mean of L and R), s
    float hfRatioMost;      // most T30 8 kHz / T30 500 Hz; 0: not checked
    float burstMost;        // most any late window stands above the decay around it, dB
};

// Mid T30 of rooms of a kind (ROOMS.md names their sources), and for names that are no
// kind of room, the recorded figure with a quarter either side.
constexpr Recorded kCathedral = {3.5f, 10.0f, 0, 0};
constexpr Recorded kConcertHall = {1.8f, 2.2f, 0, 0};
constexpr Recorded kSmallHall = {1.2f, 1.8f, 0, 0};
constexpr Recorded kSmallRoom = {0.3f, 1.5f, 0, 0};
constexpr Recorded kPlate = {1.5f, 4.0f, 0, 0};
constexpr Recorded kSportsHall = {1.5f, 3.0f, 0, 0};
constexpr Recorded kLivingRoom = {0.3f, 0.8f, 0, 0};
constexpr Recorded within(float mid) { return {0.75f * mid, 1.25f * mid, 0, 0}; }
constexpr float kLateEchoMost = 10;  // dB above the decay around it
constexpr Recorded kind(Recorded r, float hfRatioMost = 0) {
    return {r.midLow, r.midHigh, hfRatioMost, kLateEchoMost};
}
// Names that call for echoes ("delay", "repeater", "slap", "late arrival", a street): any.
constexpr Recorded echoing(Recorded r) { return {r.midLow, r.midHigh, 0, 1000}; }

// The concert halls also keep the 8 kHz / 500 Hz T30 ratio they give now, with 0.03 to
// spare: the engine cannot bring it down to the half that real halls reach (ROOMS.md).
constexpr Recorded kRecorded[kNumPrograms] = {
    kind(kCathedral),           // 0 Cathedral: Complex
    kind(kCathedral),           // 1 Cathedral: Power vocal
    kind(kCathedral),           // 2 Cathedral: Rush
    kind(kCathedral),           // 3 Cathedral: Soft boom
    kind(kCathedral),           // 4 Cathedral: Thick
    kind(kSmallRoom),           // 5 Chamber: Boomy studio
    kind(kSmallRoom),           // 6 Chamber: Cafe duet
    kind(kSmallRoom),           // 7 Chamber: Goes around
    kind(kSmallRoom),           // 8 Chamber: Guitar room
    kind(kSmallRoom),           // 9 Chamber: Head spin
    kind(kSmallRoom),           // 10 Chamber: Heavy curtains
    echoing(kSmallRoom),        // 11 Chamber: Late arrival
    kind(kSmallRoom),           // 12 Chamber: Off the walls
    kind(kSmallRoom),           // 13 Chamber: String reflect
    kind(kSmallRoom),           // 14 Chamber: Vanilla cone
    kind(kSmallHall),           // 15 Concert: Cramped
    kind(kConcertHall, 0.68f),  // 16 Concert: Elmia hall
    kind(kConcertHall, 0.72f),  // 17 Concert: Flat
    kind(kConcertHall, 0.63f),  // 18 Concert: Large
    kind(kConcertHall, 0.65f),  // 19 Concert: Large & far
    kind(kConcertHall, 0.78f),  // 20 Concert: Medium ensemble
    kind(kSmallHall),           // 21 Concert: Old light
    kind(kSmallHall),           // 22 Concert: Playhouse
    kind(kConcertHall, 0.71f),  // 23 Concert: Reflective
    kind(kConcertHall, 0.63f),  // 24 Concert: The Great Hall
    kind(kSmallHall),           // 25 Concert: Theatre
    kind(within(1.42f)),        // 26 Drum: 200 snares
    kind(within(1.20f)),        // 27 Drum: Air sizzle
    echoing(within(4.11f)),     // 28 Drum: Clap repeater
    kind(within(1.38f)),        // 29 Drum: Dome reflect
    kind(within(1.73f)),        // 30 Drum: Large room
    kind(within(2.99f)),        // 31 Drum: Mono clanky
    kind(within(1.07f)),        // 32 Drum: Reverse gate
    echoing(within(1.63f)),     // 33 Drum: Ripple kick
    kind(within(1.17f)),        // 34 Drum: Round chamber
    kind(within(1.56f)),        // 35 Drum: Snare lift
    kind(within(1.92f)),        // 36 Drum: Stage complex
    kind(within(10.58f)),       // 37 FX: Alien duct tape
    kind(within(8.98f)),        // 38 FX: Doomed beach
    kind(within(5.68f)),        // 39 FX: Hollow drone
    kind(within(11.00f)),       // 40 FX: Horror scream
    kind(within(14.64f)),       // 41 FX: Infinity and Before
    kind(within(12.43f)),       // 42 FX: Low crawler
    kind(within(3.43f)),        // 43 FX: Silo boom
    kind(within(4.32f)),        // 44 FX: Tank kick
    kind(within(9.33f)),        // 45 FX: Thick 'n' mad
    kind(within(6.79f)),        // 46 FX: Tinkerbright
    kind(within(10.10f)),       // 47 FX: Wizard takes off
    kind(within(3.62f)),        // 48 Pads: Ambient light
    kind(within(2.54f)),        // 49 Pads: Flower
    kind(within(4.56f)),        // 50 Pads: Lost in y'box
    kind(kPlate),               // 51 Pads: Plate large
    kind(kPlate),               // 52 Pads: Plate medium
    kind(within(2.92f)),        // 53 Pads: Pockets
    kind(within(3.61f)),        // 54 Pads: Round ambience
    kind(within(3.69f)),        // 55 Pads: Slow spriral
    kind(within(2.93f)),        // 56 Pads: Thunder rumbler
    kind(within(5.17f)),        // 57 Production: Airport P.A.
    kind(within(0.32f)),        // 58 Production: Bathroom
    kind(within(0.16f)),        // 59 Production: Car talk
    kind(within(4.49f)),        // 60 Production: Carpark
    kind(within(1.96f)),        // 61 Production: Cellar walk
    kind(kLivingRoom),          // 62 Production: Drawing room
    kind(within(1.48f)),        // 63 Production: Forest hiding
    kind(kSportsHall),          // 64 Production: Gymnasium
    kind(within(1.07f)),        // 65 Production: Kitchen off
    kind(within(1.11f)),        // 66 Production: Library
    kind(within(2.40f)),        // 67 Production: Lost in a cave
    kind(within(3.51f)),        // 68 Production: Museum
    kind(within(1.99f)),        // 69 Production: Open tunnel
    kind(within(1.29f)),        // 70 Production: Sewer pipe
    kind(within(3.24f)),        // 71 Production: Stairway chat
    kind(within(5.48f)),        // 72 Production: UK station P.A
    kind(within(1.87f)),        // 73 Production: Underground
    echoing(within(1.44f)),     // 74 Production: Urban shouter
    kind(within(3.51f)),        // 75 Production: Warehouse
    kind(within(2.98f)),        // 76 Vocal: Ambient hall
    kind(within(2.34f)),        // 77 Vocal: Backing
    kind(within(3.71f)),        // 78 Vocal: Bright space
    kind(within(1.03f)),        // 79 Vocal: Damp cave
    kind(within(8.22f)),        // 80 Vocal: Haunted radio (fem)
    echoing(within(0.75f)),     // 81 Vocal: Intimate slap
    echoing(within(4.80f)),     // 82 Vocal: Nice delay
    kind(within(2.02f)),        // 83 Vocal: Poisoned!
    kind(within(5.04f)),        // 84 Vocal: Shine
    kind(within(1.53f)),        // 85 Vocal: Shout room
    kind(within(2.72f)),        // 86 Vocal: Simple stereo
    kind(within(4.30f)),        // 87 Vocal: Single ethereal
    kind(within(1.22f)),        // 88 Vocal: Subtle space
    kind(within(9.28f)),        // 89 Voice: Wacky harmony
};

// The stereo pair of a program as the exporter writes it: float, not normalised.
std::vector<float> exportedPair(ReverbEngine& e, const std::string& dir,
                                std::vector<float>& right) {
    const std::string base = dir + "/ir";
    EXPECT_EQ(Exporter(&e).exportImpulse(exportRawFloat, kRate, 1, 0, base), ExportResult::written);
    std::vector<float> both;
    if (FILE* f = std::fopen((base + ".raw").c_str(), "rb")) {
        float frame[2];
        std::vector<float> left;
        while (std::fread(frame, sizeof frame, 1, f) == 1)
            left.push_back(frame[0]), right.push_back(frame[1]);
        std::fclose(f);
        both.swap(left);
    }
    std::filesystem::remove(base + ".raw");
    return both;
}

class FactoryRoom : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override {
        char name[] = "/tmp/kelvoran-rooms-XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        dir = name;
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    std::string dir;
};

TEST_P(FactoryRoom, MeasuresStayWhereRecorded) {
    const int p = GetParam();
    auto e = std::make_unique<ReverbEngine>(fillFactoryBank);
    test::switchProgram(*e, p, kRate);
    // As kelvoran analyse measures: the wet gain only scales the response, and at full gain
    // the export's fixed end level leaves the whole tail in.
    test::setSlot(*e, parGain, 1.0f);
    SCOPED_TRACE(std::to_string(p) + " " + e->programs[p].name);
    std::vector<float> right;
    const std::vector<float> left = exportedPair(*e, dir, right);
    ASSERT_FALSE(left.empty());
    const DecayMeasures m[2] = {measureImpulse(left.data(), left.size(), kRate),
                                measureImpulse(right.data(), right.size(), kRate)};
    const Recorded& r = kRecorded[p];
    const float mid = 0.5f * (midT30(m[0]) + midT30(m[1]));
    EXPECT_GE(mid, r.midLow);
    EXPECT_LE(mid, r.midHigh);
    if (r.hfRatioMost > 0) {
        const float ratio =
            (m[0].bandT30[3] + m[1].bandT30[3]) / (m[0].bandT30[1] + m[1].bandT30[1]);
        EXPECT_LE(ratio, r.hfRatioMost) << "T30 8 kHz / 500 Hz";
    }
    EXPECT_LE(std::fmax(m[0].loudestBurst, m[1].loudestBurst), r.burstMost) << "late echo, dB";
}

INSTANTIATE_TEST_SUITE_P(Bank, FactoryRoom, ::testing::Range(0, kNumPrograms));

}  // namespace
}  // namespace kelvoran
