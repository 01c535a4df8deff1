#include "engine/CEngine.h"
#include "support/EngineHarness.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace lw;
using lwtest::EngineHarness;

namespace {

struct VoicePitches : ::testing::Test {
    EngineHarness h;
    CSettings& S() { return h.unit->Settings; }
    CState& St() { return h.unit->State; }
    std::vector<float> silence = std::vector<float>(128, 0.0f);

    // The engine advances its time before the first sub-block's pitches.
    void SetUp() override { St().engine_time = 1.0; }

    void Latch(std::initializer_list<int> keys, std::initializer_list<int> registers)
    {
        S().Key.fill(false);
        S().Register.fill(false);
        for (int k : keys)
            S().Key[static_cast<size_t>(k)] = true;
        for (int r : registers)
            S().Register[static_cast<size_t>(r + 24)] = true;
    }
    std::vector<float> Pitches(const float* in = nullptr, int n = 128)
    {
        float p[24];
        float inputpitch = 0;
        h.engine().GetTimeEffects();
        const int count = h.engine().ArpKeysPitchModeVoice(const_cast<float*>(in ? in : silence.data()), n, p, inputpitch, false);
        return std::vector<float>(p, p + count);
    }
};

} // namespace

TEST_F(VoicePitches, ChordsAreKeysTimesRegisters)
{
    Latch({57}, {0});
    EXPECT_EQ(Pitches(), std::vector<float>({9.0f})); // A, 220 Hz
    Latch({48, 52, 55}, {-12, 0});
    EXPECT_EQ(Pitches(), std::vector<float>({-12, 0, -8, 4, -5, 7}));
    Latch({40, 41, 42, 43, 44, 45, 46, 47, 48, 49}, {-12, 0, 12});
    EXPECT_EQ(Pitches().size(), 24u);
}

TEST_F(VoicePitches, ArpeggioUpStepsRegistersThenKeysThenOctaves)
{
    Latch({48, 52}, {0, 12});
    S().KeyMode = FourCC("arp");
    S().ArpNumOctaves = 2;
    const std::vector<float> expected = {0, 12, 4, 16, 12, 24, 16, 28, 0, 12};
    for (float e : expected) {
        const auto p = Pitches();
        ASSERT_EQ(p.size(), 1u);
        EXPECT_EQ(p[0], e);
        St().engine_time += h.engine().T_arp; // one step per call
    }
}

TEST_F(VoicePitches, ArpeggioDownUpBouncesWithoutRepeatingTheEnds)
{
    Latch({48, 52, 55}, {0});
    S().KeyMode = FourCC("arp");
    S().ArpPattern = FourCC("du");
    std::vector<float> seen;
    for (int i = 0; i < 7; ++i) {
        seen.push_back(Pitches().at(0));
        St().engine_time += h.engine().T_arp;
    }
    EXPECT_EQ(seen, std::vector<float>({0, 4, 7, 4, 0, 4, 7}));
}

TEST_F(VoicePitches, ArpeggioGroupsSoundTogether)
{
    Latch({48, 52}, {0, 12});
    S().KeyMode = FourCC("arp");
    S().ArpGroupKeys = true;
    EXPECT_EQ(Pitches(), std::vector<float>({0, 4}));
    St().engine_time += h.engine().T_arp;
    EXPECT_EQ(Pitches(), std::vector<float>({12, 16}));
}

TEST_F(VoicePitches, ArpeggioGateAtZeroOpensForTheFirstHundredth)
{
    Latch({48}, {0});
    S().KeyMode = FourCC("arp");
    S().ArpGate = 0.0f;
    Pitches();
    EXPECT_TRUE(St().ArpGateOn);
    St().engine_time += 0.02 * h.engine().T_arp;
    Pitches();
    EXPECT_FALSE(St().ArpGateOn);
}

TEST_F(VoicePitches, TrackingFollowsTheSungPitchWithTheGear)
{
    Latch({48}, {0});
    S().Pitch_Tracking = true;
    const auto tone = lwtest::Sine(220, 44100, 44100, 0.5);
    std::vector<float> p;
    for (size_t pos = 0; pos + 128 <= tone.size(); pos += 128)
        p = Pitches(tone.data() + pos);
    EXPECT_NEAR(p.at(0), 9.0, 0.1);
    S().Pitch_Exponent = 2.0f;
    EXPECT_NEAR(Pitches(tone.data()).at(0), 18.0, 0.2);
    S().Pitch_Shift = -1.0f;
    EXPECT_NEAR(Pitches(tone.data()).at(0), 6.0, 0.2);
}

TEST_F(VoicePitches, ScaleCorrectionPlaysKeysAsScaleIntervals)
{
    S().Enable_Scale = true;
    S().Scale_Shift = 1.0f / 12; // G major
    Latch({48, 52}, {0});        // C and E: the first and third scale steps
    EXPECT_EQ(Pitches(), std::vector<float>({7, 11}));
    S().Voice_Mode = FourCC("test");
    EXPECT_EQ(Pitches(), std::vector<float>({7, 11}));
}
