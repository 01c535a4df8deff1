// The latency the unit reports against where its sound comes out: syllable
// onsets of a speech-like input, found by aligning the log envelopes of
// input and output, for every voice and at host rates with and without
// rate conversion. Reported and measured agree within one host block.

#include "support/AUTestHost.h"
#include "support/Voices.h"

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
};

} // namespace

TEST(Latency, ReportedAgreesWithTheOutputWithinOneBlock)
{
    const Case cases[] = {
        {"NATURAL", 0, 1, -1}, {"NATURAL key 60", 0, 1, 60}, {"BREATH", 1, 1, -1},
        {"ROBOT", 2, 1, -1},   {"DESIGNER", 3, 1, -1},      {"dry", 2, 0, -1},
    };
    constexpr uint32_t kBlock = 256;
    for (double rate : {44100.0, 48000.0, 96000.0}) {
        const auto in = lwtest::Syllables(rate, 4.0, 7);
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
            const auto out = h.Render(in, {kBlock});
            const long measured = lwtest::EnvelopeLag(in, out.left, rate, 0.06);
            const long reported = std::lround(h.unit->latency() * rate);
            std::printf("[latency] %-15s %6.0f Hz: reported %5ld, measured %5ld frames (%.1f / %.1f ms)\n", c.name, rate,
                reported, measured, 1000.0 * reported / rate, 1000.0 * measured / rate);
            EXPECT_NEAR(static_cast<double>(reported), static_cast<double>(measured), kBlock) << c.name << " at " << rate;
        }
    }
}

TEST(Latency, FollowsTheVoiceAndIsNoneForTheCarrierAlone)
{
    AUTestHost h("aufx");
    ASSERT_TRUE(h.unit);
    ASSERT_EQ(h.Start(44100.0), 0);
    h.Parameter("Voco")->setValue(4); // DESIGNER TEST does not hear the input
    EXPECT_EQ(h.unit->latency(), 0.0);
    h.Parameter("Voco")->setValue(0);
    EXPECT_NEAR(h.unit->latency(), 1222 / 44100.0, 1e-9);
}
