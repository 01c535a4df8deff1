// "Auto Clip": the envelope-relative soft clipper.

#include "dsp/effects/CAudioDistortion.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

using namespace lw;

TEST(CAudioDistortion, StrengthZeroPassesTheInputExactly)
{
    std::mt19937 gen(2);
    std::uniform_real_distribution<float> d(-1.0f, 1.0f);
    std::vector<float> x(4096);
    for (size_t i = 0; i < x.size(); ++i)
        x[i] = d(gen) * (i < 2048 ? 0.01f : 1e20f);
    CAudioDistortion dist;
    dist.Init();
    dist.SetStrength(0.0f);
    std::vector<float> y(x.size());
    for (size_t w = 0; w < x.size(); w += 128)
        dist.Act(x.data() + w, y.data() + w, 128);
    EXPECT_EQ(y, x);
}

// A constant input settles where the envelope equals it:
// x * (1 - strength * (x / (x + 0.001))^2).
TEST(CAudioDistortion, ConstantInputSettlesAtTheEnvelopeRelativeValue)
{
    struct Case {
        float x;
        float strength;
    };
    const Case cases[] = {{0.5f, 1.0f}, {0.01f, 1.0f}, {0.5f, 0.5f}, {-0.3f, 1.0f}};
    for (const Case& c : cases) {
        CAudioDistortion dist;
        dist.SetStrength(c.strength);
        std::vector<float> buf(1000, c.x);
        dist.Act(buf.data(), buf.data(), static_cast<int>(buf.size()));
        const double r = std::fabs(c.x) / (std::fabs(c.x) + 0.001);
        const double expected = c.x * (1.0 - c.strength * r * r);
        EXPECT_NEAR(buf.back(), expected, 1e-6) << c.x << " " << c.strength;
    }
    // Strength 1 on a steady level is nearly silence.
    CAudioDistortion dist;
    dist.SetStrength(1.0f);
    std::vector<float> buf(1000, 0.5f);
    dist.Act(buf.data(), buf.data(), 1000);
    EXPECT_LT(buf.back(), 0.5f * 0.005f);
}

// On a sustained tone the clipper works relative to the tone's own level:
// the same shape (and so the same relative distortion) at any loudness, and
// the waveform peaks are flattened.
TEST(CAudioDistortion, FlattensPeaksRelativeToTheSignalsOwnLevel)
{
    const double fs = 44100, f = 441;
    auto shaped = [&](double amplitude) {
        auto x = lwtest::Sine(f, fs, 8820, amplitude);
        CAudioDistortion dist;
        dist.SetStrength(0.5f);
        dist.Act(x.data(), x.data(), static_cast<int>(x.size()));
        return x;
    };
    const auto quiet = shaped(0.05), loud = shaped(0.8);
    const size_t from = 4410;
    const double q1 = lwtest::ToneAmplitude(quiet.data() + from, 4410, f, fs);
    const double q3 = lwtest::ToneAmplitude(quiet.data() + from, 4410, 3 * f, fs);
    const double l1 = lwtest::ToneAmplitude(loud.data() + from, 4410, f, fs);
    const double l3 = lwtest::ToneAmplitude(loud.data() + from, 4410, 3 * f, fs);
    // Odd harmonics appear, in about the same proportion at both levels.
    EXPECT_GT(q3 / q1, 0.05);
    EXPECT_NEAR(q3 / q1, l3 / l1, 0.1 * (l3 / l1));
    // The peak is pulled down below the shoulders of the wave.
    double peak = 0;
    for (size_t i = from; i < loud.size(); ++i)
        peak = std::max(peak, static_cast<double>(loud[i]));
    EXPECT_LT(peak, 0.8 * 0.75);
}
