// The value texts: the formatters called directly, and a parameter's text for any value
// and the value for a text.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "core/parameter_text.h"
#include "engine/engine.h"
#include "engine/formatters.h"

using namespace kelvoran;

TEST(Formatters, Texts) {
    struct Case {
        Formatter format;
        float value;
        const char* text;
    } cases[] = {
        {formatDecibels, 1.0f, "0 db"},
        {formatDecibels, 0.0f, "-inf."},
        {formatDecibels, -2.0f, "-inf."},
        {formatDecibels, 0.5f, "-6.0db"},
        {formatDecibels, 1.58489f, "4.0db"},
        {formatWidth, 0.5f, "OFF"},
        {formatWidth, 0.004f, "mono"},
        {formatWidth, 0.0045f, "mono"},
        {formatWidth, 0.25f, "0.50"},
        {formatWidth, 1.0f, "2.00"},
        {formatPercentRounded, 0.125f, "13%"},
        {formatPercentTruncated, 0.125f, "12%"},
        {formatPercentRounded, -0.004f, "0%"},
        {formatPercentHundredths, 0.125f, "12.50%"},
        {formatInteger, 2.9f, "2"},
        {formatInteger, -2.9f, "-2"},
        {formatMilliseconds, -499.7f, "-499ms"},
        {formatMetres, 12.0f, "12.00m"},
    };
    for (const Case& c : cases) {
        char text[kFormatSize];
        c.format(c.value, text);
        EXPECT_EQ(std::string(text), c.text) << c.value;
    }
}

TEST(Formatters, AnyValueStaysInsideTheBuffer) {
    Formatter all[] = {formatInteger,           formatPercentRounded, formatPercentTruncated,
                       formatPercentHundredths, formatWidth,          formatDecibels,
                       formatMilliseconds,      formatMetres};
    for (Formatter f : all)
        for (float v : {NAN, INFINITY, -INFINITY, 3.4e38f, -3.4e38f, 1e-45f}) {
            char text[kFormatSize + 8];
            std::fill(text, text + sizeof text, 'x');
            f(v, text);
            EXPECT_LT(std::string(text, kFormatSize).find('\0'), kFormatSize);
            EXPECT_EQ(std::string(text + kFormatSize, 8), std::string(8, 'x'));
        }
}

namespace {
// A spread over the row's range: both ends, even steps, and points beside the kinks
// (clamps, the head angle's wrap, the width's OFF).
std::vector<float> spread(const ParameterRow& row, int steps) {
    std::vector<float> values;
    for (int k = 0; k <= steps; ++k)
        values.push_back(row.lowest + (row.highest - row.lowest) * (float(k) / float(steps)));
    for (float x : {0.0137f, 0.0499f, 0.05f, 0.4999f, 0.5001f, 0.7071f, 0.9999f})
        values.push_back(row.lowest + (row.highest - row.lowest) * x);
    return values;
}

// A negative routing value leaves the routing as it is: the engine goes on showing the
// channel before.
bool engineTakes(int index, float value) {
    return !(value < 0 && index >= kSpeakerIn1 && index <= kSpeakerOut5);
}

std::unique_ptr<ReverbEngine> engineAt(float rate) {
    auto e = std::make_unique<ReverbEngine>();
    e->switchProgram(0, rate);
    return e;
}

std::string shown(const ReverbEngine& e, int index) {
    char text[kFormatSize];
    EXPECT_TRUE(formatParameter(e, index, text));
    return text;
}

std::string textOf(int index, float value, float rate) {
    char text[kFormatSize];
    EXPECT_TRUE(formatParameterValue(index, value, rate, text)) << index << " " << value;
    return text;
}
}  // namespace

TEST(ParameterText, AnyValueShowsWhatTheEngineShowsOnceApplied) {
    // At 22.05 kHz the top EQ frequencies stop at the Nyquist frequency.
    for (float rate : {22050.0f, 44100.0f, 48000.0f, 96000.0f}) {
        auto e = engineAt(rate);
        for (int i = 0; i < kNumProgramParameters; ++i)
            for (float v : spread(kParameters[i], 64)) {
                if (!engineTakes(i, v)) continue;
                e->applyParameter(i, v);
                EXPECT_EQ(textOf(i, v, rate), shown(*e, i))
                    << kParameters[i].name << " " << v << " at " << rate;
            }
    }
    char text[kFormatSize];
    EXPECT_FALSE(formatParameterValue(-1, 0.5f, 44100.0f, text));
    EXPECT_FALSE(formatParameterValue(kNumProgramParameters, 0.5f, 44100.0f, text));
    EXPECT_FALSE(formatParameterValue(kWetGain, NAN, 44100.0f, text));
}

// Every text a value shows reads back as a value in range that, applied, shows it again
// (at a rate where the top EQ frequencies stop at the Nyquist frequency).
TEST(ParameterText, TextsReadBackToTheirValues) {
    const float rate = 22050.0f;
    auto e = engineAt(rate);
    for (int i = 0; i < kNumProgramParameters; ++i) {
        const ParameterRow& row = kParameters[i];
        for (float v : spread(row, 16)) {
            if (!engineTakes(i, v)) continue;
            const std::string text = textOf(i, v, rate);
            float x = NAN;
            ASSERT_TRUE(parseParameterText(i, text.c_str(), rate, &x)) << row.name << " " << text;
            EXPECT_TRUE(x >= row.lowest && x <= row.highest) << row.name << " " << x;
            e->applyParameter(i, x);
            EXPECT_EQ(shown(*e, i), text) << row.name << " " << v << " read as " << x;
        }
    }
}

TEST(ParameterText, TypedTexts) {
    const struct {
        int index;
        const char* typed;
        const char* shows;  // null: refused
    } cases[] = {
        {kWetGain, "-6 dB", "-6.0db"},
        {kWetGain, " -6.0DB ", "-6.0db"},
        {kWetGain, "-inf", "-inf."},
        {kWetGain, "-INF. dB", "-inf."},
        {kWetGain, "+40 dB", "4.0db"},  // beyond the range: its end
        {kEq2Gain, "0", "0 db"},
        {kEq2Gain, "-inf.", "-15.0db"},
        {kWallAbsorb, "35", "35.00%"},
        {kWallAbsorb, "12.5 %", "12.50%"},
        {kPreDelay, "25 MS", "25ms"},
        {kPreDelay, "1e30 ms", "500ms"},  // far beyond: still its end
        {kListenerX, "12 m", "12.00m"},
        {kListenerX, "12.3", "12.00m"},
        {kScale, "5%", "10%"},  // the scale holds at 10%
        {kHeadAngle, "359", "359"},
        {kStereoWidth, "off", "OFF"},
        {kStereoWidth, "Mono", "mono"},
        {kStereoWidth, "1.25", "1.25"},
        {kEq1Freq, "100.0", "100"},  // not 99, though 99.99... may lie nearer
        {kSpeakerOut2, "0", "0"},    // channel 0, not a negative value that keeps channel 1
        {kNumRays, "100", "100"},
        {kWetGain, "loud", nullptr},
        {kWetGain, "", nullptr},
        {kWetGain, "nan", nullptr},
        {kWetGain, "inf dB", nullptr},
        {kWetGain, "-6 dB x", nullptr},
        {kPreDelay, "-inf", nullptr},
        {kPreDelay, "1e999", nullptr},
        {kWallAbsorb, "25ms", nullptr},
        {kListenerX, "12 ms", nullptr},
        {kStereoWidth, "offf", nullptr},
        {-1, "0", nullptr},
        {kNumProgramParameters, "0", nullptr},
    };
    auto e = engineAt(44100.0f);
    for (const auto& c : cases) {
        float x = 123.0f;
        const bool read = parseParameterText(c.index, c.typed, 44100.0f, &x);
        EXPECT_EQ(read, c.shows != nullptr) << c.index << " \"" << c.typed << "\"";
        if (!read) {
            EXPECT_EQ(x, 123.0f) << c.typed;
            continue;
        }
        e->applyParameter(c.index, x);
        EXPECT_EQ(shown(*e, c.index), c.shows) << c.index << " \"" << c.typed << "\"";
    }
}
