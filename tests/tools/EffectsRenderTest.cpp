// The effect chain heard through the renderer: reverb decay, delay time and
// the auto gain's ceiling.

#include "support/RenderFixture.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr int kFs = 44100;

// A short, quiet tone burst (Hann-shaped): loud enough to open the noise
// gate, quiet enough that the auto gain stays at 1.
std::vector<float> Burst(double freq, double seconds, double total, double amplitude)
{
    std::vector<float> x(static_cast<size_t>(total * kFs), 0.0f);
    const auto n = static_cast<size_t>(seconds * kFs);
    for (size_t i = 0; i < n; ++i) {
        const double w = 0.5 - 0.5 * std::cos(2 * std::numbers::pi * static_cast<double>(i) / static_cast<double>(n));
        x[i] = static_cast<float>(amplitude * w * std::sin(2 * std::numbers::pi * freq * static_cast<double>(i) / kFs));
    }
    return x;
}

// Decay time from the backward-integrated energy, fitted between -5 and -25 dB.
double Rt60(const std::vector<float>& x, size_t from)
{
    std::vector<double> energy(x.size() - from + 1, 0.0);
    for (size_t i = x.size(); i-- > from;)
        energy[i - from] = energy[i - from + 1] + static_cast<double>(x[i]) * x[i];
    const double total = energy[0];
    double t5 = -1, t25 = -1;
    for (size_t i = 0; i < energy.size(); ++i) {
        const double db = 10 * std::log10(energy[i] / total + 1e-300);
        if (t5 < 0 && db <= -5)
            t5 = static_cast<double>(i) / kFs;
        if (t25 < 0 && db <= -25)
            t25 = static_cast<double>(i) / kFs;
    }
    return 3.0 * (t25 - t5);
}

// Where in x (searching positions from ... to) the probe fits best.
long FindProbe(const std::vector<float>& probe, const std::vector<float>& x, long from, long to)
{
    long best = from;
    double bestScore = -1e300;
    for (long pos = std::max(from, 0L); pos <= to && pos + static_cast<long>(probe.size()) <= static_cast<long>(x.size()); ++pos) {
        double s = 0;
        for (size_t i = 0; i < probe.size(); ++i)
            s += static_cast<double>(probe[i]) * x[static_cast<size_t>(pos) + i];
        if (s > bestScore) {
            bestScore = s;
            best = pos;
        }
    }
    return best;
}

} // namespace

using EffectsRender = lwtest::RenderFixture;

TEST_F(EffectsRender, ReverbDecaysAtTheTimeTheSettingsAskFor)
{
    const auto src = WriteMono("burst.wav", Burst(200, 0.03, 0.1, 0.1), kFs);
    for (const double reverbTime : {0.25, 0.75}) { // 1 s and 3 s
        std::string err;
        ASSERT_EQ(Run("-q --set VoiceVocoderMix=0 --set Reverb_Mix=1 --set Reverb_Time=" + std::to_string(reverbTime) + " --tail 8 " + src + " "
                          + Path("out.wav"),
                      err),
            0)
            << err;
        const auto l = Left(Path("out.wav"));
        const double rt = Rt60(l, static_cast<size_t>(0.05 * kFs));
        EXPECT_NEAR(rt, 4 * reverbTime, 0.2 * 4 * reverbTime) << "Reverb_Time " << reverbTime;
    }
}

TEST_F(EffectsRender, DelayRepeatsAtTheDelayTime)
{
    const auto burst = Burst(2000, 0.02, 0.1, 0.3);
    const auto src = WriteMono("burst.wav", burst, kFs);
    for (const double delayTime : {0.3, 0.5, 0.9}) {
        std::string err;
        ASSERT_EQ(Run("-q --set VoiceVocoderMix=0 --set Delay_Mix=1 --set Delay_Loop=0.5 --set Delay_Time=" + std::to_string(delayTime)
                          + " --tail 2 " + src + " " + Path("out.wav"),
                      err),
            0)
            << err;
        const auto l = Left(Path("out.wav"));
        const double expected = (delayTime * delayTime * 88200 + 500) / 44100;
        // The first arrival and its echo, each found by fitting the burst.
        const std::vector<float> probe(burst.begin(), burst.begin() + static_cast<long>(0.02 * kFs));
        const long first = FindProbe(probe, l, 0, 200);
        const auto around = static_cast<long>((expected + 0.05) * kFs);
        const long echo = FindProbe(probe, l, first + around - 2 * static_cast<long>(0.05 * kFs), first + around);
        const double echoAt = static_cast<double>(echo - first) / kFs;
        EXPECT_NEAR(echoAt, expected, 0.001) << "Delay_Time " << delayTime;
    }
}

TEST_F(EffectsRender, AutoGainNeverExceedsFullScale)
{
    auto loud = lwtest::Sine(300, kFs, kFs, 1.0);
    for (size_t i = kFs / 2; i < loud.size(); ++i) // a sudden jump in level halfway
        loud[i] *= 5.0f;
    const auto src = WriteMono("loud.wav", loud, kFs);
    for (const char* extra : {"", " --set Input_Gain=1 --set Delay_Mix=1 --set Reverb_Mix=1"}) {
        std::string err;
        ASSERT_EQ(Run(std::string("-q --set Auto_Gain=1") + extra + " " + src + " " + Path("out.wav"), err), 0) << err;
        const auto out = Read(Path("out.wav"));
        const float peak = lwtest::Peak(out.samples);
        EXPECT_LE(peak, 1.0f) << extra;
        EXPECT_GT(peak, 0.5f) << extra;
    }
}
