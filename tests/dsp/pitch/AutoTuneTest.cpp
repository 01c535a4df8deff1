// The pitch tracker on rendered tones: sine and harmonic-rich tones across
// the vocal range, silence, pitch jumps, levels, rates and hostile input.

#include "dsp/pitch/CAutoTune.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

using namespace lw;

namespace {

constexpr int kBlock = 128;
constexpr double kFs = 44100;

// A bright, voice-like tone: all harmonics below Nyquist (up to 40) falling
// at 6 dB per octave, peak-normalised to amplitude.
std::vector<float> Harmonic(double freq, double fs, size_t n, double amplitude = 0.5)
{
    const int harmonics = std::min(40, static_cast<int>(fs / 2 / freq));
    std::vector<double> s(n, 0.0);
    double peak = 0;
    for (size_t i = 0; i < n; ++i) {
        const double ph = 2 * std::numbers::pi * freq * static_cast<double>(i) / fs;
        for (int k = 1; k <= harmonics; ++k)
            s[i] += std::sin(k * ph) / k;
        peak = std::max(peak, std::abs(s[i]));
    }
    std::vector<float> x(n);
    for (size_t i = 0; i < n; ++i)
        x[i] = static_cast<float>(amplitude * s[i] / peak);
    return x;
}

// The estimate after every block.
std::vector<float> Track(CAutoTune& tracker, const std::vector<float>& x)
{
    std::vector<float> hz;
    for (size_t pos = 0; pos + kBlock <= x.size(); pos += kBlock)
        hz.push_back(tracker.Act(x.data() + pos, kBlock));
    return hz;
}

double Cents(double hz, double ref) { return 1200.0 * std::log2(hz / ref); }

struct Errors {
    double median, p95, max;
};

// Absolute errors in cents of the blocks from `fromSeconds` on.
Errors ErrorsAfter(const std::vector<float>& hz, double ref, double fromSeconds, double fs = kFs)
{
    std::vector<double> e;
    for (size_t b = 0; b < hz.size(); ++b)
        if (static_cast<double>((b + 1) * kBlock) / fs >= fromSeconds)
            e.push_back(std::abs(Cents(hz[b], ref)));
    std::sort(e.begin(), e.end());
    return {e[e.size() / 2], e[e.size() * 95 / 100], e.back()};
}

// Seconds after `from` until the estimate stays within `cents` of ref.
double SettleTime(const std::vector<float>& hz, double ref, double from, double cents = 25)
{
    double settled = from;
    for (size_t b = 0; b < hz.size(); ++b) {
        const double t = static_cast<double>((b + 1) * kBlock) / kFs;
        if (t >= from && std::abs(Cents(hz[b], ref)) > cents)
            settled = t;
    }
    return settled - from;
}

std::vector<float> Concat(std::vector<float> a, const std::vector<float>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

} // namespace

TEST(CAutoTune, TracksTonesAcrossTheVocalRange)
{
    // One sample of period is 34 cents at 880 Hz; periods are read between
    // samples, so blocks stay far within that.
    for (bool rich : {false, true}) {
        for (double f : {80.0, 110.0, 165.0, 220.0, 330.0, 440.0, 660.0, 880.0}) {
            const size_t n = static_cast<size_t>(kFs);
            const auto x = rich ? Harmonic(f, kFs, n) : lwtest::Sine(f, kFs, n);
            CAutoTune tracker;
            tracker.Init(44100);
            const auto hz = Track(tracker, x);
            const Errors e = ErrorsAfter(hz, f, 0.3);
            EXPECT_LT(e.median, 10) << f << " Hz, harmonic " << rich;
            EXPECT_LT(e.p95, 25) << f << " Hz, harmonic " << rich;
            EXPECT_LT(e.max, 40) << f << " Hz, harmonic " << rich;
            EXPECT_LT(SettleTime(hz, f, 0, 40), 0.2) << f << " Hz, harmonic " << rich;
        }
    }
}

TEST(CAutoTune, ReadsPeriodsBetweenSamples)
{
    // Periods of no whole number of samples (a sample is 8 cents at 220 Hz):
    // every block's estimate lies within a fraction of a cent.
    for (bool rich : {false, true}) {
        for (double f : {82.7, 150.3, 224.5, 217.5, 311.1, 437.7}) {
            const size_t n = static_cast<size_t>(kFs);
            const auto x = rich ? Harmonic(f, kFs, n) : lwtest::Sine(f, kFs, n);
            CAutoTune tracker;
            tracker.Init(44100);
            const Errors e = ErrorsAfter(Track(tracker, x), f, 0.3);
            EXPECT_LT(e.median, 0.2) << f << " Hz, harmonic " << rich;
            EXPECT_LT(e.p95, 1.0) << f << " Hz, harmonic " << rich;
        }
    }
}

TEST(CAutoTune, TopOfTheRangeReadsTheLongestPeriodAtOrBelow1000Hz)
{
    // 1000 Hz is 44.1 samples, read as such between samples; anything
    // shorter lies above 1000 Hz and is ignored, so the estimate settles on
    // 1000 Hz and never goes above it.
    CAutoTune tracker;
    tracker.Init(44100);
    const auto hz = Track(tracker, Harmonic(1000, kFs, 22050));
    EXPECT_NEAR(hz.back(), 1000, 1);
    for (float v : hz)
        EXPECT_LE(v, 1000);
}

TEST(CAutoTune, SilenceKeepsTheEstimate)
{
    CAutoTune tracker;
    tracker.Init(44100);
    const std::vector<float> silence(44100, 0.0f);
    for (float v : Track(tracker, silence))
        ASSERT_EQ(v, 100.0f);

    // After a tone, the resonators' fading ring is too weak to move the
    // estimate noticeably.
    const auto hz = Track(tracker, Concat(Harmonic(220, kFs, 22050), std::vector<float>(88200, 0.0f)));
    EXPECT_LT(std::abs(Cents(hz.back(), 220)), 50);
    // Clean returns to the state after Init.
    tracker.Clean();
    EXPECT_EQ(tracker.Act(silence.data(), kBlock), 100.0f);
}

TEST(CAutoTune, FollowsPitchJumps)
{
    struct {
        double from, to, within;
    } const jumps[] = {{220, 330, 0.1}, {330, 220, 0.1}, {440, 110, 0.15}, {110, 440, 0.35}, {200, 800, 0.25}};
    for (const auto& j : jumps) {
        CAutoTune tracker;
        tracker.Init(44100);
        const auto hz = Track(tracker, Concat(Harmonic(j.from, kFs, 44100), Harmonic(j.to, kFs, 44100)));
        EXPECT_LT(SettleTime(hz, j.to, 1.0), j.within) << j.from << " -> " << j.to;
    }
}

TEST(CAutoTune, IndependentOfLevel)
{
    for (double amplitude : {1e-4, 1e-2, 1.0}) {
        CAutoTune tracker;
        tracker.Init(44100);
        const auto hz = Track(tracker, Harmonic(300, kFs, 44100, amplitude));
        EXPECT_LT(ErrorsAfter(hz, 300, 0.3).median, 10) << amplitude;
    }
}

TEST(CAutoTune, OtherSampleRates)
{
    CAutoTune tracker;
    tracker.Init(48000);
    const auto hz = Track(tracker, Harmonic(220, 48000, 48000));
    EXPECT_LT(ErrorsAfter(hz, 220, 0.3, 48000).median, 10);

    tracker.Init(0); // 0 means the engine rate
    EXPECT_EQ(tracker.m_FS, 44100.0f);
}

TEST(CAutoTune, AcceptsOnlyPeriodsBetween25And1000Hz)
{
    struct {
        int samples;
        bool accepted;
    } const periods[] = {{0, false}, {-100, false}, {43, false}, {44, false}, {45, true},
                         {400, true}, {1764, true}, {1765, false}};
    for (const auto& p : periods) {
        CAutoTune tracker;
        tracker.Init(44100);
        tracker.ap_max = 0.3f;
        tracker.ap_min = -0.2f;
        tracker.Pulse(p.samples);
        EXPECT_EQ(tracker.T_mu != 0.01f, p.accepted) << p.samples;
    }
}

TEST(CAutoTune, FirstPeriodAfterInitIsTakenWhole)
{
    CAutoTune tracker;
    tracker.Init(44100);
    tracker.ap_max = 0.3f;
    tracker.ap_min = -0.2f;
    tracker.Pulse(220);
    const float t = 220.0f / 44100.0f;
    EXPECT_FLOAT_EQ(tracker.T_mu, t);
    EXPECT_FLOAT_EQ(tracker.T_sq, (t - 0.01f) * (t - 0.01f));
    EXPECT_FLOAT_EQ(tracker.T_am, 0.5f);
    EXPECT_FLOAT_EQ(tracker.Frequency(), 44100.0f / 220.0f);
}

TEST(CAutoTune, StaysInRangeForAnyInput)
{
    struct Input {
        std::vector<float> x;
        bool voiceFollowedAfter; // a normal voice afterwards is tracked within 1 s
    };
    std::vector<Input> inputs;
    std::vector<float> noise(44100);
    uint32_t seed = 7;
    for (float& v : noise) {
        seed = seed * 1664525u + 1013904223u;
        v = static_cast<float>(seed >> 8) / 16777216.0f - 0.5f;
    }
    inputs.push_back({noise, true});
    std::vector<float> clicks(44100, 0.0f);
    for (size_t i = 0; i < clicks.size(); i += 10)
        clicks[i] = 1;
    inputs.push_back({clicks, true});
    // Non-finite samples are dropped at the block's end instead of ringing
    // in the resonators for ever.
    inputs.push_back({std::vector<float>(4410, std::numeric_limits<float>::quiet_NaN()), true});
    inputs.push_back({std::vector<float>(4410, std::numeric_limits<float>::infinity()), true});
    // Absurdly loud input is believed for a long time afterwards (its
    // amplitude is the confidence), but the estimate stays in range.
    inputs.push_back({std::vector<float>(4410, 3e38f), false});
    std::vector<float> rails(44100);
    for (size_t i = 0; i < rails.size(); ++i)
        rails[i] = (i / 37) % 2 ? 1e30f : -1e30f;
    inputs.push_back({rails, false});

    for (size_t k = 0; k < inputs.size(); ++k) {
        CAutoTune tracker;
        tracker.Init(44100);
        for (float v : Track(tracker, inputs[k].x)) {
            ASSERT_GE(v, 25.0f) << "input " << k;
            ASSERT_LE(v, 1000.0f) << "input " << k;
        }
        const auto hz = Track(tracker, Harmonic(220, kFs, 44100));
        for (float v : hz) {
            ASSERT_GE(v, 25.0f) << "input " << k;
            ASSERT_LE(v, 1000.0f) << "input " << k;
        }
        if (inputs[k].voiceFollowedAfter) {
            EXPECT_LT(std::abs(Cents(hz.back(), 220)), 25) << "input " << k;
        }
    }
}
