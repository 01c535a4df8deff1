// The input noise gate: level meter, hysteresis, fades, the automatic
// threshold that learns the background.

#include "dsp/effects/CNoiseGate.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

using namespace lw;

namespace {

constexpr int kBlock = 128;
constexpr float kEngineHysteresis = 0.143f;

// Amplitude whose tenfold logarithm maps to the given normalised level.
float AmplitudeOfLevel(double level) { return static_cast<float>(std::pow(10.0, 5.0 * level - 5.0)); }

// A signal of constant magnitude a (alternating sign): its envelope settles
// exactly on a.
std::vector<float> Steady(float a, int n)
{
    std::vector<float> x(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        x[static_cast<size_t>(i)] = (i & 1) ? -a : a;
    return x;
}

// Runs x through the gate in engine-sized blocks; counts open/close changes.
int Gate(CNoiseGate& g, std::vector<float>& x, std::vector<float>* out = nullptr)
{
    int changes = 0;
    if (out)
        out->assign(x.size(), 0.0f);
    for (size_t w = 0; w + kBlock <= x.size(); w += kBlock) {
        const bool was = g.m_open;
        g.Act(x.data() + w, out ? out->data() + w : nullptr, kBlock);
        changes += g.m_open != was;
    }
    return changes;
}

} // namespace

TEST(CNoiseGate, MeterMapsMinus50To0TenfoldLogUnitsOntoZeroToOne)
{
    struct Case {
        float amplitude;
        float level;
    };
    const Case cases[] = {{1e-6f, 0.0f}, {1e-3f, 0.4f}, {0.01f, 0.6f}, {0.1f, 0.8f}, {1.0f, 1.0f}, {3.0f, 1.0f}};
    for (const Case& c : cases) {
        CNoiseGate g;
        auto x = Steady(c.amplitude, 20000 / kBlock * kBlock);
        Gate(g, x);
        EXPECT_NEAR(g.Get_Volume(), c.level, 1e-4) << c.amplitude;
    }
}

// Threshold 0.5 with the engine's hysteresis: opens above 0.5715, closes
// below 0.4285; a level in between keeps whatever state the gate had.
TEST(CNoiseGate, HysteresisKeepsTheStateBetweenTheTwoEdges)
{
    struct Step {
        double level;
        bool open;
    };
    const Step steps[] = {{0.50, false}, {0.62, true}, {0.50, true}, {0.44, true}, {0.40, false},
                          {0.50, false}, {0.56, false}, {0.59, true}, {0.0, false}};
    CNoiseGate g;
    g.Init();
    g.SetHysterese(kEngineHysteresis);
    g.SetManual(0.5f * 0.857f + 0.0715f);
    ASSERT_FLOAT_EQ(g.m_setting, 0.5f);
    for (const Step& s : steps) {
        auto x = Steady(AmplitudeOfLevel(s.level), 44100 / kBlock * kBlock);
        const bool before = g.m_open;
        const int changes = Gate(g, x);
        EXPECT_EQ(g.m_open, s.open) << "level " << s.level;
        // One clean transition at most: no chatter around an edge.
        EXPECT_EQ(changes, before != s.open ? 1 : 0) << "level " << s.level;
    }
}

// The gain ramps linearly over the block in which the state changes,
// starting from the previous state's gain; steady blocks pass or silence
// exactly.
TEST(CNoiseGate, OpeningAndClosingFadeOverOneBlock)
{
    CNoiseGate g;
    g.SetHysterese(kEngineHysteresis);
    g.SetManual(0.5f);
    std::vector<float> out(kBlock);

    // A loud onset opens the gate within the first block.
    auto loud = Steady(1.0f, kBlock);
    g.Act(loud.data(), out.data(), kBlock);
    ASSERT_TRUE(g.m_open);
    for (int i = 0; i < kBlock; ++i)
        EXPECT_NEAR(out[i], loud[i] * i / static_cast<float>(kBlock), 1e-5f) << i;
    g.Act(loud.data(), out.data(), kBlock);
    EXPECT_EQ(out, loud);

    // A quiet tail (level 0.4) lets the envelope sink until the gate closes.
    auto quiet = Steady(AmplitudeOfLevel(0.4), kBlock);
    int closing = -1;
    for (int b = 0; b < 200 && closing < 0; ++b) {
        g.Act(quiet.data(), out.data(), kBlock);
        if (!g.m_open)
            closing = b;
        else
            ASSERT_EQ(out, quiet);
    }
    ASSERT_GT(closing, 10);
    for (int i = 0; i < kBlock; ++i)
        EXPECT_NEAR(out[i], quiet[i] * (1.0f - i / static_cast<float>(kBlock)), 1e-8f) << i;
    g.Act(quiet.data(), out.data(), kBlock);
    EXPECT_EQ(out, std::vector<float>(kBlock, 0.0f));
}

TEST(CNoiseGate, WithoutInputSilenceAndTheEnvelopeDecaysPerSample)
{
    CNoiseGate g;
    g.SetManual(0.3f);
    auto x = Steady(0.5f, 40 * kBlock);
    Gate(g, x); // measure only: no output buffer
    ASSERT_TRUE(g.m_open);
    const float v0 = g.m_volume;
    std::vector<float> out(100, 1.0f);
    g.Act(nullptr, out.data(), 100);
    EXPECT_EQ(out, std::vector<float>(100, 0.0f));
    EXPECT_NEAR(g.m_volume, v0 * std::pow(0.999, 100), 1e-6 * v0);
    g.Act(nullptr, nullptr, 100);
    EXPECT_NEAR(g.m_volume, v0 * std::pow(0.999, 200), 1e-6 * v0);
}

// In silence the automatic threshold sinks to its floor h/2; the engine's
// manual setting 0 gives the same threshold.
TEST(CNoiseGate, AutomaticThresholdRestsAtHalfTheHysteresisInSilence)
{
    CNoiseGate g;
    g.Init();
    g.SetHysterese(kEngineHysteresis);
    g.SetAuto();
    std::vector<float> silence(44100 / kBlock * kBlock, 0.0f);
    Gate(g, silence);
    EXPECT_FALSE(g.m_open);
    EXPECT_FLOAT_EQ(g.m_setting, 0.0715f);
    EXPECT_FLOAT_EQ(g.m_setting, 0.0f * 0.857f + 0.0715f);
}

// A steady hiss first opens the gate; the automatic threshold then learns
// it and the gate shuts it out, while a voice above the hiss still opens it.
// When the hiss stops the threshold drops back within about a second.
TEST(CNoiseGate, AutomaticThresholdLearnsTheBackgroundAndShutsItOut)
{
    CNoiseGate g;
    g.Init();
    g.SetHysterese(kEngineHysteresis);
    g.SetAuto();

    std::mt19937 gen(3);
    const float sigma = AmplitudeOfLevel(0.4) / 0.8f; // mean |x| about level 0.4
    std::normal_distribution<float> d(0.0f, sigma);
    auto hiss = [&](int n) {
        std::vector<float> x(static_cast<size_t>(n));
        for (auto& v : x)
            v = d(gen);
        return x;
    };

    auto first = hiss(44100 / kBlock * kBlock);
    Gate(g, first);
    EXPECT_TRUE(g.m_open); // not learnt yet
    auto later = hiss(60 * 44100 / kBlock * kBlock);
    Gate(g, later);
    EXPECT_FALSE(g.m_open);
    const float background = g.Get_Volume();
    EXPECT_NEAR(g.m_setting, background + kEngineHysteresis / 2, 0.03);
    auto more = hiss(5 * 44100 / kBlock * kBlock);
    EXPECT_EQ(Gate(g, more), 0) << "the learnt background must not open the gate";

    // A voice 20 dB above the hiss (+0.2 on the normalised scale).
    auto voice = hiss(44100 / kBlock * kBlock);
    for (auto& v : voice)
        v *= 10.0f;
    Gate(g, voice);
    EXPECT_TRUE(g.m_open);

    std::vector<float> silence(int(1.5 * 44100) / kBlock * kBlock, 0.0f);
    Gate(g, silence);
    EXPECT_FALSE(g.m_open);
    EXPECT_NEAR(g.m_setting, kEngineHysteresis / 2, 0.01);
}

// Clean forgets the signal but keeps what was learnt about the background.
TEST(CNoiseGate, CleanKeepsTheBackgroundEstimate)
{
    CNoiseGate g;
    g.SetHysterese(kEngineHysteresis);
    auto x = Steady(AmplitudeOfLevel(0.6), 20 * 44100 / kBlock * kBlock);
    Gate(g, x);
    const float estimate = g.m_noise_db_volume;
    ASSERT_GT(estimate, 0.1f);
    g.Clean();
    EXPECT_FALSE(g.m_open);
    EXPECT_EQ(g.Get_Volume(), 0.0f);
    EXPECT_EQ(g.m_noise_db_volume, estimate);
    g.Init();
    EXPECT_EQ(g.m_noise_db_volume, estimate);
    EXPECT_TRUE(g.m_auto);
}
