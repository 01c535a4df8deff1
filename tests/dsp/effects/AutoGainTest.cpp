// The output auto gain: its level target, its gain limit and its hard limit.

#include "dsp/effects/CAudioAutoGain.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

using namespace lw;

namespace {

constexpr int kBlock = 128;
constexpr double kFs = 44100;

// Stereo through the unit in engine blocks, in place.
void Through(CAudioAutoGain& g, std::vector<float>& l, std::vector<float>& r)
{
    for (size_t w = 0; w < l.size(); w += kBlock) {
        const int n = static_cast<int>(std::min<size_t>(kBlock, l.size() - w));
        g.Act(l.data() + w, r.data() + w, l.data() + w, r.data() + w, n, 1);
    }
}

double Peak(const std::vector<float>& x, size_t from)
{
    double p = 0;
    for (size_t i = from; i < x.size(); ++i)
        p = std::max(p, static_cast<double>(std::fabs(x[i])));
    return p;
}

float MaxGainOf(float autoGainSetting) { return std::pow(10.0f, 1.5f * autoGainSetting); }

} // namespace

// Whatever the level - quiet, loud, far beyond full scale, sudden onsets
// after silence while the gain is high - no output sample leaves [-1, 1].
TEST(CAudioAutoGain, OutputNeverLeavesFullScale)
{
    const float levels[] = {0.001f, 0.3f, 1.0f, 8.0f, 1000.0f};
    const float settings[] = {0.0f, 0.5f, 1.0f};
    std::mt19937 gen(7);
    for (float setting : settings) {
        for (float level : levels) {
            CAudioAutoGain g;
            g.Set(MaxGainOf(setting));
            // 2 s of near silence lets the gain rise to its limit, then a
            // burst of noise at the level hits it.
            std::vector<float> l(3 * 44100), r(3 * 44100);
            std::uniform_real_distribution<float> d(-1.0f, 1.0f);
            for (size_t i = 0; i < l.size(); ++i) {
                const float a = i < 2 * 44100 ? 1e-4f : level;
                l[i] = a * d(gen);
                r[i] = a * d(gen);
            }
            Through(g, l, r);
            EXPECT_LE(Peak(l, 0), 1.0) << setting << " " << level;
            EXPECT_LE(Peak(r, 0), 1.0) << setting << " " << level;
        }
    }
    // The limit really is hit: a loud onset after silence at full gain.
    CAudioAutoGain g;
    g.Set(MaxGainOf(1.0f));
    std::vector<float> l(44100, 0.0f), r(44100, 0.0f);
    std::fill(l.begin() + 40000, l.end(), 0.5f);
    Through(g, l, r);
    EXPECT_EQ(Peak(l, 0), 1.0);
}

// With room to amplify, a steady tone settles with its peak envelope near
// 0.7 (0.7 * A / (A + 0.01) for peak A), whether it came in quiet or loud.
TEST(CAudioAutoGain, SettlesTowardsTheTargetLevel)
{
    const double amplitudes[] = {0.05, 0.1, 0.3, 0.9, 2.0};
    for (double a : amplitudes) {
        CAudioAutoGain g;
        g.Set(MaxGainOf(1.0f)); // up to +30 dB
        auto l = lwtest::Sine(441.0, kFs, 6 * 44100, a);
        auto r = l;
        Through(g, l, r);
        const double expected = 0.7 * a / (a + 0.01);
        EXPECT_NEAR(Peak(l, 5 * 44100), expected, 0.04 * expected) << a;
    }
}

// The maximum gain caps the amplification: a very quiet tone comes out
// exactly that much louder, and gain 1 never amplifies at all.
TEST(CAudioAutoGain, MaximumGainCapsTheAmplification)
{
    const float settings[] = {0.0f, 0.5f, 1.0f};
    for (float setting : settings) {
        const float maxgain = MaxGainOf(setting); // 1x, 5.6x, 31.6x
        CAudioAutoGain g;
        g.Set(maxgain);
        const auto in = lwtest::Sine(441.0, kFs, 4 * 44100, 0.001);
        auto l = in, r = in;
        Through(g, l, r);
        EXPECT_FLOAT_EQ(g.m_curgain, maxgain) << setting;
        for (size_t i = 3 * 44100; i < l.size(); ++i)
            ASSERT_EQ(l[i], in[i] * maxgain) << setting << " " << i;
    }
}

// After a reset the gain starts from 0 and rises; it does not jump.
TEST(CAudioAutoGain, GainRisesFromZeroAfterClean)
{
    CAudioAutoGain g;
    g.Set(MaxGainOf(0.5f));
    auto l = lwtest::Sine(441.0, kFs, 44100, 0.2), r = l;
    Through(g, l, r);
    g.Clean();
    EXPECT_EQ(g.m_curgain, 0.0f);
    EXPECT_FLOAT_EQ(g.m_maxgain, MaxGainOf(0.5f));
    std::vector<float> l2(256, 0.2f), r2 = l2;
    Through(g, l2, r2);
    EXPECT_LT(l2[0], 0.2f * 0.01f);
    for (size_t i = 1; i < l2.size(); ++i)
        ASSERT_GT(l2[i], l2[i - 1]) << i;
    // The start envelope of 5 keeps the gain low at first.
    EXPECT_LT(l2.back(), 0.2f * 0.7f / 4.0f);
}

// Interleaved pairs (stride 2) are processed like two plain buffers.
TEST(CAudioAutoGain, InterleavedFramesMatchPlainBuffers)
{
    auto l = lwtest::Sine(300.0, kFs, 4096, 0.3);
    auto r = lwtest::Sine(520.0, kFs, 4096, 0.05);
    std::vector<float> inter(2 * l.size());
    for (size_t i = 0; i < l.size(); ++i)
        inter[2 * i] = l[i], inter[2 * i + 1] = r[i];
    CAudioAutoGain a, b;
    a.Set(10.0f);
    b.Set(10.0f);
    a.Act(l.data(), r.data(), l.data(), r.data(), static_cast<int>(l.size()), 1);
    b.Act(inter.data(), inter.data() + 1, inter.data(), inter.data() + 1, static_cast<int>(l.size()), 2);
    for (size_t i = 0; i < l.size(); ++i) {
        ASSERT_EQ(inter[2 * i], l[i]) << i;
        ASSERT_EQ(inter[2 * i + 1], r[i]) << i;
    }
}

// A voice's onset: a train of smooth pulses at 130 Hz (each 1.8 ms, as a
// formant rings) growing over 40 ms to 2.5 times the target, the gain at 1. Each louder pulse is turned down as
// it comes, so none passes more than 1 dB over the 0.7 target.
TEST(CAudioAutoGain, AGrowingOnsetIsTurnedDownAsItComes)
{
    CAudioAutoGain g;
    g.Set(1.0f);
    std::vector<float> l(22050, 0.0f);
    const size_t period = 339, rise = 1764;
    for (size_t i = 0; i < l.size(); ++i) {
        const size_t phase = i % period;
        const float s = std::sin(static_cast<float>(phase) * 3.1415927f / 80);
        const float pulse = phase < 80 ? s * s : 0.0f;
        l[i] = 1.75f * std::min(1.0f, static_cast<float>(i) / rise) * pulse;
    }
    std::vector<float> r = l;
    Through(g, l, r);
    EXPECT_LE(20 * std::log10(Peak(l, 0) / 0.7), 1.0);
}
