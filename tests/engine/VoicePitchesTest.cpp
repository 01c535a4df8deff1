#include "engine/CEngine.h"
#include "sys/assets/CAssets.h"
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

// A 220 Hz voice (9 semitones above 130.8 Hz) through the pitch modes.
TEST_F(VoicePitches, PitchModeTable)
{
    const auto tone = lwtest::Sine(220, 44100, 22050, 0.5);
    const struct {
        bool tracking, scale;
        float gear, shift, scaleShift;
        std::vector<int> keys, registers;
        std::vector<float> expected;
    } cases[] = {
        // Tracking off: keys are plain semitones above C, plus registers and shift.
        {false, false, 1, 0, 0, {48, 55}, {0}, {0, 7}},
        {false, false, 1, 1, 0, {48}, {-12, 12}, {0, 24}},
        // Tracking on: keys add to the sung pitch; the gear multiplies it.
        {true, false, 1, 0, 0, {48, 52}, {0}, {9, 13}},
        {true, false, 2, 0, 0, {48}, {0}, {18}},
        {true, false, -1, 0, 0, {48}, {0}, {-9}},
        {true, false, 1, -1, 0, {48}, {12}, {9}},
        // Scale correction: the sung A is a scale step; keys are scale intervals above it.
        {true, true, 1, 0, 0, {48, 52}, {0}, {9, 12}},
        {true, true, 1, 0.4f, 0, {48}, {0}, {9}},  // shift in whole octaves only
        {true, true, 1, 0.6f, 0, {48}, {0}, {21}},
        // Scale correction without tracking: intervals above the key of the scale (D major here).
        {false, true, 1, 0, 2.0f / 12, {48, 50}, {0}, {2, 4}},
    };
    for (const auto& c : cases) {
        EngineHarness fresh;
        CSettings& s = fresh.unit->Settings;
        s.Pitch_Tracking = c.tracking;
        s.Enable_Scale = c.scale;
        s.Pitch_Exponent = c.gear;
        s.Pitch_Shift = c.shift;
        s.Scale_Shift = c.scaleShift;
        s.Key.fill(false);
        s.Register.fill(false);
        for (int k : c.keys)
            s.Key[static_cast<size_t>(k)] = true;
        for (int r : c.registers)
            s.Register[static_cast<size_t>(r + 24)] = true;
        fresh.unit->State.engine_time = 1.0;
        std::vector<float> p;
        float out[24];
        float inputpitch = 0;
        for (size_t pos = 0; pos + 128 <= tone.size(); pos += 128) {
            const int n = fresh.engine().ArpKeysPitchModeVoice(const_cast<float*>(tone.data() + pos), 128, out, inputpitch, false);
            p.assign(out, out + n);
        }
        ASSERT_EQ(p.size(), c.expected.size());
        for (size_t i = 0; i < p.size(); ++i)
            EXPECT_NEAR(p[i], c.expected[i], 0.15) << "case tracking " << c.tracking << " scale " << c.scale << " gear " << c.gear
                                                    << " shift " << c.shift << " voice " << i;
    }
}

// The engine steps the arpeggio every T_arp seconds (within one sub-block).
TEST_F(VoicePitches, ArpeggioStepsAtThePeriodItsSpeedAsksFor)
{
    Latch({48, 52, 55}, {0});
    S().KeyMode = FourCC("arp");
    S().ArpSpeed = 0.8f;
    const double period = 8 * std::pow(0.00625, 0.8);
    std::vector<float> in(128, 0.0f), l, r;
    std::vector<double> stepTimes;
    int lastKey = -1;
    for (int call = 0; call < 44100 / 128; ++call) {
        h.Call(in.data(), 128, static_cast<uint64_t>(call) * 128, l, r);
        if (St().ArpKey != lastKey) {
            stepTimes.push_back(St().engine_time);
            lastKey = St().ArpKey;
        }
    }
    ASSERT_GE(stepTimes.size(), 6u);
    for (size_t i = 2; i < stepTimes.size(); ++i)
        EXPECT_NEAR(stepTimes[i] - stepTimes[i - 1], period, 128.0 / 44100 + 1e-9) << i;
}

// A note change in ROBOT mode fades from the old notes to the new over the
// first 80 samples of the sub-block: two identical engines, one asked to
// cross-fade and one not, agree from sample 80 on and differ before.
TEST(RobotVoice, NoteChangeCrossFadesOverEightySamples)
{
    EngineHarness a, b;
    const auto tone = lwtest::Sine(200, 44100, 128 * 40, 0.3);
    float outA[128], outB[128];
    CEngine::BandLevels eq;
    float pitchA[1] = {9.0f}, pitchC[1] = {12.0f};
    for (int block = 0; block < 39; ++block) {
        for (EngineHarness* h : {&a, &b}) {
            eq = {};
            h->engine().Vocoders(const_cast<float*>(tone.data() + 128 * block), 128, block % 2 ? outA : outB, eq, 1, pitchA,
                false, 0.0f, true);
        }
    }
    eq = {};
    a.engine().Vocoders(const_cast<float*>(tone.data() + 128 * 39), 128, outA, eq, 1, pitchC, false, 0.0f, true);
    eq = {};
    b.engine().Vocoders(const_cast<float*>(tone.data() + 128 * 39), 128, outB, eq, 1, pitchC, false, 0.0f, false);
    double before = 0;
    for (int i = 0; i < 80; ++i)
        before += std::fabs(outA[i] - outB[i]);
    EXPECT_GT(before, 1e-3);
    for (int i = 80; i < 128; ++i)
        EXPECT_EQ(outA[i], outB[i]) << i;
}

// Without the data sets the engine still runs: the robot banks are empty and
// the noise loop holds nothing, so ROBOT and BREATH fall silent (ROBOT keeps
// only the voice's own hiss above 5 kHz, next to nothing for a tone).
TEST(MissingDataSets, RobotAndBreathFallSilent)
{
    CAssets::OverrideDataSetForTesting("Robot Banks", std::nullopt);
    CAssets::OverrideDataSetForTesting("Audio", std::nullopt);
    for (const char* voice : {"robo", "brea"}) {
        EngineHarness h;
        h.unit->Settings.Voice_Mode = FourCC(voice);
        EXPECT_TRUE(h.engine().BankKey[57].Empty());
        const auto tone = lwtest::Sine(200, 44100, 22050, 0.3);
        std::vector<float> l, r;
        h.Render(tone, 256, l, r);
        EXPECT_LT(lwtest::Rms(l), 1e-4) << voice;
    }
    CAssets::RestoreDataSetsForTesting();
    EngineHarness h;
    EXPECT_FALSE(h.engine().BankKey[57].Empty());
}
