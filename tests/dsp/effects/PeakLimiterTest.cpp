// The output's peak limiter: what stays under its ceiling passes untouched
// (only delayed), what would go over comes out at -1 dBFS without distortion
// on a steady tone, and the gain comes back after the release.

#include "dsp/effects/CPeakLimiter.h"
#include "support/Signals.h"
#include "support/VoicedPhrase.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

using namespace lw;

namespace {

constexpr double kFs = 44100;
constexpr int kBlock = 128;
constexpr int kDelay = CPeakLimiter::kLatency;
// The ceiling, and a hair over it for the last float rounding.
constexpr float kCeiling = CPeakLimiter::kCeiling * 1.000001f;

// The signal on both channels, in engine blocks; returns the left output.
std::vector<float> Limit(CPeakLimiter& limiter, const std::vector<float>& x)
{
    std::vector<float> l = x, r = x;
    for (size_t w = 0; w < l.size(); w += kBlock) {
        const int n = static_cast<int>(std::min<size_t>(kBlock, l.size() - w));
        limiter.Act(l.data() + w, r.data() + w, n);
    }
    EXPECT_EQ(l, r);
    return l;
}

std::vector<float> Scaled(std::vector<float> x, double db)
{
    for (float& v : x)
        v = static_cast<float>(v * std::pow(10.0, db / 20));
    return x;
}

} // namespace

// A voice whose peaks stay under -1 dBFS, and a sine just under it, come out
// sample for sample as they went in, kLatency frames later.
TEST(PeakLimiter, UnderTheCeilingTheOutputIsTheInputDelayed)
{
    const auto phrase = lwtest::VoicedPhrase(kFs, -18); // peaks at -0.85 dBFS
    const std::vector<float> signals[] = {
        Scaled(phrase, -0.3),
        lwtest::Sine(997, kFs, 44100, 0.89f),
    };
    for (const auto& x : signals) {
        CPeakLimiter limiter;
        limiter.Init(static_cast<float>(kFs));
        const auto y = Limit(limiter, x);
        ASSERT_EQ(y.size(), x.size());
        for (int i = 0; i < kDelay; ++i)
            ASSERT_EQ(y[static_cast<size_t>(i)], 0.0f) << i;
        for (size_t i = kDelay; i < x.size(); ++i)
            ASSERT_EQ(y[i], x[i - kDelay]) << i;
        EXPECT_EQ(limiter.LowestGain(), 1.0f);
    }
}

// Hot signals of every kind stay at or under -1 dBFS: a voice 12 dB too
// loud, a full-scale tone starting at once, a lone spike, square waves.
TEST(PeakLimiter, NoSampleGoesOverMinusOneDbfs)
{
    std::vector<float> step(22050, 0.0f), spike(22050, 0.0f), square(44100);
    for (size_t i = 11025; i < step.size(); ++i)
        step[i] = static_cast<float>(std::sin(2 * std::numbers::pi * 1000 * static_cast<double>(i) / kFs));
    spike[10000] = 4.0f;
    spike[10001] = -3.0f;
    for (size_t i = 0; i < square.size(); ++i)
        square[i] = (i / 40) % 2 ? 1.5f : -1.5f;
    const struct {
        const char* signal;
        std::vector<float> x;
    } cases[] = {
        {"voice +12 dB", Scaled(lwtest::VoicedPhrase(kFs, -18), 12)},
        {"sine step to 0 dBFS", step},
        {"spike of +12 dB", spike},
        {"square at +3.5 dBFS", square},
    };
    for (const auto& c : cases) {
        CPeakLimiter limiter;
        limiter.Init(static_cast<float>(kFs));
        const auto y = Limit(limiter, c.x);
        EXPECT_LE(lwtest::Peak(y), kCeiling) << c.signal;
        EXPECT_LT(limiter.LowestGain(), 1.0f) << c.signal;
    }
}

// A steady tone 6 dB over full scale comes out a clean tone at -1 dBFS: the
// gain settles and stays, so no harmonics are added.
TEST(PeakLimiter, ASteadyLoudToneComesOutCleanAtTheCeiling)
{
    CPeakLimiter limiter;
    limiter.Init(static_cast<float>(kFs));
    const auto y = Limit(limiter, lwtest::Sine(1000, kFs, 88200, 2.0));
    const float* tail = y.data() + 44100;
    const double fundamental = lwtest::ToneAmplitude(tail, 44100, 1000, kFs);
    EXPECT_NEAR(lwtest::Db(fundamental), -1.0, 0.05);
    for (double harmonic : {2000.0, 3000.0, 5000.0})
        EXPECT_LT(lwtest::Db(lwtest::ToneAmplitude(tail, 44100, harmonic, kFs) / fundamental), -80.0) << harmonic;
}

// After a loud burst a quiet tone is still turned down 20 ms later, comes
// back within a fraction of a decibel after 250 ms, and to the bit after a
// second.
TEST(PeakLimiter, TheGainComesBackAfterTheRelease)
{
    const size_t burst = 22050;
    auto x = lwtest::Sine(440, kFs, 3 * 44100, 0.25);
    for (size_t i = 0; i < burst; ++i)
        x[i] *= 8.0f; // +6 dBFS
    CPeakLimiter limiter;
    limiter.Init(static_cast<float>(kFs));
    const auto y = Limit(limiter, x);
    const auto gainAt = [&](double seconds) {
        const size_t at = burst + static_cast<size_t>(seconds * kFs);
        return lwtest::Db(lwtest::Rms(y.data() + at + kDelay, 441) / lwtest::Rms(x.data() + at, 441));
    };
    EXPECT_LT(gainAt(0.02), -1.0);
    EXPECT_GT(gainAt(0.25), -0.2);
    EXPECT_LE(gainAt(0.25), 0.0);
    for (size_t i = burst + 44100; i + kDelay < x.size(); ++i)
        ASSERT_EQ(y[i + kDelay], x[i]) << i;
}
