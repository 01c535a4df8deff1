// The latency the unit reports against where its sound comes out: the
// median delay of sung vowels' onsets and of their level contours, for every
// voice and at host rates with and without rate conversion. Reported and
// measured agree within one host block, except where NATURAL shifts the
// pitch: there the delay moves from syllable to syllable and with the
// setting, and the report (their median over many settings) lies among the
// middle 80 % of the syllables' delays.

#include "support/AUTestHost.h"
#include "support/Delay.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

using lwtest::AUTestHost;

namespace {

struct Case {
    const char* name;
    float voice; // Voco: 0 NATURAL ... 4 DESIGNER TEST
    float mix;   // VoMi: 1 the voice alone, 0 the dry input alone
    int key;     // latched key, or -1 for the default
    bool moving; // NATURAL shifted: the delay moves
};

} // namespace

TEST(Latency, ReportedAgreesWithTheOutputWithinOneBlock)
{
    const Case cases[] = {
        {"NATURAL", 0, 1, -1, true}, {"NATURAL key 60", 0, 1, 60, true}, {"BREATH", 1, 1, -1, false},
        {"ROBOT", 2, 1, -1, false},  {"DESIGNER", 3, 1, -1, false},     {"dry", 2, 0, -1, false},
    };
    constexpr uint32_t kBlock = 256;
    for (double rate : {44100.0, 48000.0, 96000.0}) {
        const auto sung = lwtest::MakeSungVowels(rate, 14);
        for (const Case& c : cases) {
            AUTestHost h("aufx");
            ASSERT_TRUE(h.unit);
            h.Parameter("Voco")->setValue(c.voice);
            h.Parameter("VoMi")->setValue(c.mix);
            if (c.key >= 0) {
                h.controller->Settings.Key.fill(false);
                h.controller->Settings.Key[static_cast<size_t>(c.key)] = true;
            }
            ASSERT_EQ(h.Start(rate), 0);
            const auto out = h.Render(sung.x, {kBlock});
            const auto d = lwtest::MeasureDelay(sung.x, out.left, sung.onsets, rate);
            const double onset = lwtest::Median(d.onset) * rate / 1000, contour = lwtest::Median(d.contour) * rate / 1000;
            const long reported = std::lround(h.unit->latency() * rate);
            std::printf("[latency] %-15s %6.0f Hz: reported %5ld, measured %5.0f (onsets) %5.0f (contours) frames\n",
                c.name, rate, reported, onset, contour);
            if (c.moving) {
                for (const auto* delays : {&d.onset, &d.contour}) {
                    const double ms = 1000.0 * static_cast<double>(reported) / rate;
                    EXPECT_GE(ms, lwtest::Quantile(*delays, 0.1)) << c.name << " at " << rate;
                    EXPECT_LE(ms, lwtest::Quantile(*delays, 0.9)) << c.name << " at " << rate;
                }
                continue;
            }
            EXPECT_NEAR(static_cast<double>(reported), onset, kBlock) << c.name << " at " << rate << " (onsets)";
            EXPECT_NEAR(static_cast<double>(reported), contour, kBlock) << c.name << " at " << rate << " (contours)";
        }
    }
}

// The output's peak limiter looks 64 frames ahead whatever the voice plays.
TEST(Latency, FollowsTheVoiceAndIsTheLimitersAloneForTheCarrierAlone)
{
    AUTestHost h("aufx");
    ASSERT_TRUE(h.unit);
    ASSERT_EQ(h.Start(44100.0), 0);
    h.Parameter("Voco")->setValue(4); // DESIGNER TEST does not hear the input
    EXPECT_NEAR(h.unit->latency(), 64 / 44100.0, 1e-9);
    h.Parameter("Voco")->setValue(0);
    EXPECT_NEAR(h.unit->latency(), (1125 + 64) / 44100.0, 1e-9); // NATURAL on a key: the shifter moves
}
