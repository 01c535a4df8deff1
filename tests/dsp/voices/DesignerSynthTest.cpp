// The designer synthesizer measured on its output: the pitch and spectrum of
// each part, the three mixes and their weights, the product's phase modes,
// band-limiting of high notes, noise colour, voiced noise, voice fades, the
// parameter cross-fade and the output stage.

#include "dsp/voices/CDesignerSynth.h"
#include "dsp/voices/CSynth.h"
#include "support/Signals.h"
#include "support/Spectrum.h"
#include "sys/foundation/FourCC.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <numbers>
#include <numeric>
#include <string>
#include <vector>

using namespace lw;
using lwtest::Db;
using lwtest::ToneAmplitude;

namespace {

constexpr double kFs = 44100;
constexpr double kC3 = 0.0029659865; // 130.8 Hz in cycles per engine sample
constexpr double kPi = std::numbers::pi;

float Pitch(double semitones) { return static_cast<float>(kC3 * std::exp2(semitones / 12)); }
double Hz(float f) { return f * kFs; }

// Every part silent, additive mix, types 1, white noise, knobs centred.
CDesignerParams Quiet()
{
    CDesignerParams p;
    p.m_FS = 44100;
    p.m_F_C0 = 130.8f;
    p.m_Lwave = 1024;
    p.m_mix_plus = 1;
    p.m_mix_prod_phasetype = static_cast<float>(FourCC("free"));
    p.m_sine_type = p.m_trisaw_type = p.m_square_type = 1;
    p.m_noise_type = static_cast<float>(FourCC("WT"));
    return p;
}
CDesignerParams Sine(float a = 1)
{
    auto p = Quiet();
    p.m_sine_amplitude = a;
    return p;
}
CDesignerParams Trisaw(float skew, float a = 1)
{
    auto p = Quiet();
    p.m_trisaw_amplitude = a;
    p.m_trisaw_skew = skew;
    return p;
}
CDesignerParams Pulse(double duty, float a = 1)
{
    auto p = Quiet();
    p.m_square_amplitude = a;
    // duty = (0.5 - 0.01 type) knob + 0.5
    p.m_square_dutycycle = static_cast<float>((duty - 0.5) / 0.49);
    return p;
}
CDesignerParams Noise(float filter, float a = 1)
{
    auto p = Quiet();
    p.m_noise_amplitude = a;
    p.m_noise_filter = filter;
    return p;
}
CDesignerParams Mixed(CDesignerParams p, float plus, float max, float prod)
{
    p.m_mix_plus = plus;
    p.m_mix_max = max;
    p.m_mix_prod = prod;
    return p;
}

// The engine's way: 128-sample calls of the parameter form.
std::vector<float> Render(CDesignerSynth& s, const CDesignerParams& p, const std::vector<float>& freqs, int n)
{
    std::vector<float> out(static_cast<size_t>(n));
    for (int i = 0; i < n; i += 128)
        s.Act(out.data() + i, std::min(128, n - i), static_cast<int>(freqs.size()), freqs.data(), p, false);
    return out;
}

// Steady state: 16384 samples after 8192 of settling (fade-in, DC remover).
std::vector<float> Steady(const CDesignerParams& p, const std::vector<float>& freqs)
{
    auto s = std::make_unique<CDesignerSynth>();
    const auto out = Render(*s, p, freqs, 8192 + 16384);
    return {out.begin() + 8192, out.end()};
}

double Harmonic(const std::vector<float>& x, double f0, int k)
{
    return ToneAmplitude(x.data(), x.size(), k * f0, kFs);
}

// One period as the display sees it: W samples at frequency 1 / W, on the
// second call (the first fades the voice in).
std::vector<float> Period(const CDesignerParams& p, int W = 1024)
{
    auto s = std::make_unique<CDesignerSynth>();
    std::vector<float> out(static_cast<size_t>(W));
    const float f = 1.0f / static_cast<float>(W);
    s->Act(out.data(), W, 1, &f, p, true);
    s->Act(out.data(), W, 1, &f, p, true);
    return out;
}

// A voiced-noise loop: 33716 samples hold 100 periods of 130.8 Hz.
std::vector<float> VoicedLoop()
{
    const int n = 33716;
    std::vector<float> x(n);
    for (int k = 1; k <= 10; ++k)
        for (int i = 0; i < n; ++i)
            x[static_cast<size_t>(i)] += static_cast<float>(0.3 / k * std::sin(2 * kPi * 100 * k * i / n));
    return x;
}

} // namespace

TEST(CDesignerSynth, EachPartAloneHasTheRightFundamental)
{
    struct Part {
        const char* name;
        CDesignerParams params;
    };
    const Part parts[] = {
        {"sine", Sine()}, {"triangle", Trisaw(0)}, {"saw", Trisaw(1)}, {"falling saw", Trisaw(-1)}, {"pulse", Pulse(0.5)},
    };
    for (const auto& part : parts) {
        for (double semitones : {-12.0, 0.0, 12.0, 19.0}) {
            const float f = Pitch(semitones);
            const auto out = Steady(part.params, {f});
            EXPECT_NEAR(lwtest::EstimatePitch(out.data(), 8192, kFs, 50, 1000), Hz(f), 0.01 * Hz(f))
                << part.name << " at " << semitones;
        }
    }
}

// Harmonic amplitudes relative to the fundamental: a sine is pure, a saw falls
// as 1/k, a triangle has odd harmonics falling as 1/k^2, a pulse of duty d
// follows |sin(pi k d)| / k. Levels stay below the limiter's threshold, whose
// gain changes would add sidebands; the filters ripple by a few tenths of a dB.
TEST(CDesignerSynth, PartsHaveTheirSpectra)
{
    const double f0 = Hz(Pitch(12));
    auto relative = [&](const std::vector<float>& x, int k) { return Harmonic(x, f0, k) / Harmonic(x, f0, 1); };

    const auto sine = Steady(Sine(0.5f), {Pitch(12)});
    for (int k = 2; k <= 6; ++k)
        EXPECT_LT(Db(relative(sine, k)), -60) << "sine harmonic " << k;

    for (float skew : {1.0f, -1.0f}) {
        const auto saw = Steady(Trisaw(skew, 0.5f), {Pitch(12)});
        for (int k = 2; k <= 10; ++k)
            EXPECT_NEAR(relative(saw, k) * k, 1.0, 0.05) << "saw " << skew << " harmonic " << k;
    }

    const auto triangle = Steady(Trisaw(0, 0.5f), {Pitch(12)});
    for (int k = 2; k <= 9; ++k) {
        if (k % 2 == 0)
            EXPECT_LT(Db(relative(triangle, k)), -60) << "triangle harmonic " << k;
        else
            EXPECT_NEAR(relative(triangle, k) * k * k, 1.0, 0.05) << "triangle harmonic " << k;
    }

    for (double duty : {0.25, 0.5, 0.75, 0.1}) {
        const auto pulse = Steady(Pulse(duty, 0.4f), {Pitch(12)});
        for (int k = 2; k <= 8; ++k) {
            const double expected = std::fabs(std::sin(kPi * k * duty)) / (k * std::sin(kPi * duty));
            EXPECT_NEAR(relative(pulse, k), expected, 0.02) << "duty " << duty << " harmonic " << k;
        }
    }
}

// The sine's harmonics knob folds the sine into odd harmonics; its type sets
// the cycles per period.
TEST(CDesignerSynth, SineHarmonicsAndType)
{
    const double f0 = Hz(Pitch(0));
    auto folded = Sine();
    folded.m_sine_harmonics = 0.3f;
    const auto x = Steady(folded, {Pitch(0)});
    EXPECT_GT(Harmonic(x, f0, 3) / Harmonic(x, f0, 1), 0.2);
    EXPECT_LT(Db(Harmonic(x, f0, 2) / Harmonic(x, f0, 1)), -60);

    auto three = Sine();
    three.m_sine_type = 3;
    const auto period = Period(three, 1024);
    for (int j = 0; j < 1024; ++j)
        ASSERT_NEAR(period[static_cast<size_t>(j)], std::sin(2 * kPi * 3 * j / 1024), 1e-6) << j;
}

// The display copy, W samples at 1 / W: one period of the unfiltered mix from
// phase 0, faded in over min(W, 256) samples on its first call, for table
// and non-table widths alike.
TEST(CDesignerSynth, DisplayShowsOnePeriodFromPhaseZero)
{
    for (int W : {1024, 500, 200}) {
        auto s = std::make_unique<CDesignerSynth>();
        const float f = 1.0f / static_cast<float>(W);
        std::vector<float> out(static_cast<size_t>(W));
        s->Act(out.data(), W, 1, &f, Sine(), true);
        const int M = std::min(W, 256);
        for (int j = 0; j < W; ++j) {
            const double fade = j < M ? static_cast<double>(j) / M : 1.0;
            ASSERT_NEAR(out[static_cast<size_t>(j)], fade * std::sin(2 * kPi * j / W), 2e-4) << W << " " << j;
        }
    }
}

// The three mixes, seen on the display period: the sum, the largest, and the
// signed product of the parts, shared by the mix weights.
TEST(CDesignerSynth, MixesCombineThePartsByTheirWeights)
{
    const auto s = Period(Sine());
    const auto t = Period(Trisaw(1));
    auto both = Sine();
    both.m_trisaw_amplitude = 1;
    both.m_trisaw_skew = 1;
    struct Mix {
        float plus, max, prod;
    };
    const Mix mixes[] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0.5f, 0, 0.5f}, {0.25f, 0.75f, 0}};
    for (const auto& m : mixes) {
        const auto out = Period(Mixed(both, m.plus, m.max, m.prod));
        for (size_t j = 0; j < out.size(); ++j) {
            const double expected = m.plus * (s[j] + t[j]) + m.max * std::max(s[j], t[j]) + m.prod * s[j] * t[j];
            ASSERT_NEAR(out[j], expected, 2e-3) << m.plus << "/" << m.max << "/" << m.prod << " at " << j;
        }
    }
}

// On audio: the product of a sine and a square in phase with it is the
// rectified sine, an octave up with no fundamental; their sum keeps it.
TEST(CDesignerSynth, ProductRingModulates)
{
    const double f0 = Hz(Pitch(0));
    auto both = Sine();
    both.m_square_amplitude = 1;
    const auto product = Steady(Mixed(both, 0, 0, 1), {Pitch(0)});
    EXPECT_LT(Db(Harmonic(product, f0, 1) / Harmonic(product, f0, 2)), -50);
    EXPECT_LT(Db(Harmonic(product, f0, 3) / Harmonic(product, f0, 2)), -50);
    EXPECT_NEAR(Harmonic(product, f0, 4) / Harmonic(product, f0, 2), 0.2, 0.01); // |sin|: 4/(3 pi), 4/(15 pi)
    const auto sum = Steady(both, {Pitch(0)});
    EXPECT_GT(Harmonic(sum, f0, 1), 3 * Harmonic(sum, f0, 2));
}

// 'free' moves the product's partials off the harmonic series when the phase
// count per period plus the phase knob is not whole; 'sync' restarts the
// phase each period and keeps them harmonic.
TEST(CDesignerSynth, PhaseModesOfTheProduct)
{
    const float sync = static_cast<float>(FourCC("sync"));
    const float free = static_cast<float>(FourCC("free"));
    auto sineSquare = Mixed(Sine(), 0, 0, 1);
    sineSquare.m_square_amplitude = 1; // two sign changes each: whole count
    const auto halfSine = Mixed(Sine(0.5f), 0, 0, 1); // half a cycle per period
    struct Case {
        const char* name;
        CDesignerParams params;
        float type, phase;
        bool harmonic;
    };
    const Case cases[] = {
        {"sine x square, free, 0", sineSquare, free, 0, true},
        {"sine x square, free, 0.25", sineSquare, free, 0.25f, false},
        {"sine x square, free, 1", sineSquare, free, 1, true},
        {"sine x square, sync, 0.25", sineSquare, sync, 0.25f, true},
        {"half-phase sine, free, 0", halfSine, free, 0, false},
        {"half-phase sine, free, 0.5", halfSine, free, 0.5f, true},
        {"half-phase sine, sync, 0", halfSine, sync, 0, true},
    };
    const double f0 = Hz(Pitch(0));
    for (const auto& c : cases) {
        auto p = c.params;
        p.m_mix_prod_phasetype = c.type;
        p.m_mix_prod_phasespeed = c.phase;
        const auto x = Steady(p, {Pitch(0)});
        const double share = lwtest::HarmonicFraction(lwtest::PowerSpectrum(x.data(), 16384), kFs, f0, 10);
        if (c.harmonic)
            EXPECT_GT(share, 0.999) << c.name;
        else
            EXPECT_LT(share, 0.2) << c.name;
    }
}

// High notes: reading band-limited mip-maps at the doubled rate keeps the
// aliased partials of a saw more than 36 dB below it (what remains are images
// of the linear interpolation); the display path, the raw table at the engine
// rate, folds them back at 10 to 15 dB.
TEST(CDesignerSynth, HighNotesDoNotAlias)
{
    const auto saw = Trisaw(1, 0.5f); // below the limiter, whose gain steps add sidebands
    for (double hz : {1000.0, 2093.0, 3000.0, 5000.0, 9000.0}) {
        const float f = static_cast<float>(hz / kFs);
        const auto audio = Steady(saw, {f});
        const double audioAlias = 1 - lwtest::HarmonicFraction(lwtest::PowerSpectrum(audio.data(), 16384), kFs, hz, 25);
        EXPECT_LT(10 * std::log10(audioAlias), -36) << hz << " Hz";

        auto s = std::make_unique<CDesignerSynth>();
        std::vector<float> display(16384 + 4096);
        s->Act(display.data(), static_cast<int>(display.size()), 1, &f, saw, true);
        const double displayAlias =
            1 - lwtest::HarmonicFraction(lwtest::PowerSpectrum(display.data() + 4096, 16384), kFs, hz, 25);
        EXPECT_GT(10 * std::log10(displayAlias), -25) << hz << " Hz";
    }
}

// The noise knob: centred leaves white noise white; left of centre low-passes
// it, right of centre band-passes it.
TEST(CDesignerSynth, NoiseFilterShapesTheNoise)
{
    auto density = [](const std::vector<double>& p, double f1, double f2) {
        return lwtest::BandPower(p, kFs, f1, f2) / (f2 - f1);
    };
    struct Case {
        float knob;
        double lowVsHighDb; // density 500-3000 Hz over 10-16 kHz
        double tolerance;
    };
    const Case cases[] = {{0, 0, 1.5}, {-1, 60, 30}, {-0.5f, 25, 15}};
    for (const auto& c : cases) {
        const auto x = Steady(Noise(c.knob), {Pitch(0)});
        const auto p = lwtest::PowerSpectrum(x.data(), 16384);
        const double ratio = 10 * std::log10(density(p, 500, 3000) / density(p, 10000, 16000));
        EXPECT_NEAR(ratio, c.lowVsHighDb, c.tolerance) << "knob " << c.knob;
    }
    const auto band = Steady(Noise(1), {Pitch(0)});
    const auto pb = lwtest::PowerSpectrum(band.data(), 16384);
    EXPECT_GT(10 * std::log10(density(pb, 12500, 15500) / density(pb, 200, 2000)), 20);
}

// Voiced noise is the noise loop played at the voice's pitch; without a loop
// player it is silent.
TEST(CDesignerSynth, VoicedNoiseFollowsTheVoicePitch)
{
    const auto loop = VoicedLoop();
    CSynth player;
    player.Init(loop.data(), static_cast<int>(loop.size()), false);
    auto voiced = Noise(0);
    voiced.m_noise_type = static_cast<float>(FourCC("VC"));
    for (double semitones : {0.0, 12.0, 7.0}) {
        auto s = std::make_unique<CDesignerSynth>();
        s->m_VoicedNoisePlayer = &player;
        const float f = Pitch(semitones);
        const auto out = Render(*s, voiced, {f}, 16384);
        EXPECT_NEAR(lwtest::EstimatePitch(out.data() + 4096, 8192, kFs, 50, 1000), Hz(f), 0.01 * Hz(f)) << semitones;
    }
    auto lonely = std::make_unique<CDesignerSynth>();
    EXPECT_EQ(lwtest::Rms(Render(*lonely, voiced, {Pitch(0)}, 4096)), 0.0);
}

// Several voices sound together at their own pitches, up to all 24, each as
// loud as the others (within the tables' 0.2 dB per octave of ripple).
TEST(CDesignerSynth, VoicesSoundTogether)
{
    std::vector<float> freqs;
    for (int i = 0; i < 24; ++i)
        freqs.push_back(Pitch(i));
    const auto x = Steady(Sine(0.04f), freqs);
    std::vector<double> levels;
    for (float f : freqs)
        levels.push_back(ToneAmplitude(x.data(), x.size(), Hz(f), kFs));
    const double mean = std::accumulate(levels.begin(), levels.end(), 0.0) / 24;
    EXPECT_NEAR(mean, 0.04, 0.004);
    for (size_t i = 0; i < levels.size(); ++i)
        EXPECT_NEAR(Db(levels[i] / mean), 0, 0.5) << Hz(freqs[i]) << " Hz";
}

// A voice fades in over min(count, 256) samples of its rate and, when its
// frequency drops to 0, fades out over as many at its last pitch, then is
// silent. Seen exactly on the display path; on audio the voice is gone a call
// later.
TEST(CDesignerSynth, VoicesFadeInAndOut)
{
    auto s = std::make_unique<CDesignerSynth>();
    const float f = 1.0f / 1024;
    const float off = 0;
    std::vector<float> out(1024);
    s->Act(out.data(), 1024, 1, &f, Sine(), true);
    s->Act(out.data(), 1024, 1, &off, Sine(), true);
    for (int j = 0; j < 1024; ++j) {
        const double fade = j < 256 ? 1 - j / 256.0 : 0.0;
        ASSERT_NEAR(out[static_cast<size_t>(j)], fade * std::sin(2 * kPi * j / 1024), 1e-6) << j;
    }
    s->Act(out.data(), 1024, 1, &f, Sine(), true);
    for (int j = 0; j < 256; ++j)
        ASSERT_NEAR(out[static_cast<size_t>(j)], j / 256.0 * std::sin(2 * kPi * j / 1024), 1e-6) << j;

    auto a = std::make_unique<CDesignerSynth>();
    const auto playing = Render(*a, Sine(0.5f), {Pitch(12)}, 4096);
    EXPECT_NEAR(lwtest::Rms(std::vector<float>(playing.end() - 1024, playing.end())), 0.5 / std::sqrt(2.0), 0.03);
    const auto fading = Render(*a, Sine(0.5f), {0.0f}, 128);
    EXPECT_GT(lwtest::Rms(std::vector<float>(fading.begin(), fading.begin() + 32)), 0.2);
    const auto after = Render(*a, Sine(0.5f), {0.0f}, 256);
    EXPECT_LT(lwtest::Rms(std::vector<float>(after.begin() + 128, after.end())), 1e-4);
}

// A parameter change within a call of 64 samples: the old wave's weight falls
// from 1 (to 0.37 at the last sample) and the new wave is heard alone from the
// next call on.
TEST(CDesignerSynth, ParameterChangesCrossFade)
{
    const auto oldP = Sine(0.3f);
    const auto newP = Trisaw(1, 0.3f);
    auto newWave = std::make_unique<CDesignerWave>();
    newWave->Set(newP);
    const std::vector<float> f = {Pitch(12), Pitch(19)};
    const int n = 64;
    auto x = std::make_unique<CDesignerSynth>();
    auto keepsOld = std::make_unique<CDesignerSynth>();
    auto takesNew = std::make_unique<CDesignerSynth>();
    std::vector<float> bx(n), bo(n), bn(n);
    for (int call = 0; call < 8; ++call) {
        x->Act(bx.data(), n, 2, f.data(), oldP, false);
        keepsOld->Act(bo.data(), n, 2, f.data(), oldP, false);
        takesNew->Act(bn.data(), n, 2, f.data(), oldP, false);
    }
    x->Act(bx.data(), n, 2, f.data(), newP, false);
    keepsOld->Act(bo.data(), n, 2, f.data(), oldP, false);
    takesNew->Act(bn.data(), n, 2, f.data(), *newWave, false);
    for (int i = 0; i < n; ++i) {
        const double w = 1 - i / 100.0;
        ASSERT_NEAR(bx[static_cast<size_t>(i)], bn[static_cast<size_t>(i)] + w * (bo[static_cast<size_t>(i)] - bn[static_cast<size_t>(i)]), 1e-6) << i;
    }
    EXPECT_NEAR(1 - 63 / 100.0, 0.37, 1e-12);
    x->Act(bx.data(), n, 2, f.data(), newP, false);
    takesNew->Act(bn.data(), n, 2, f.data(), *newWave, false);
    EXPECT_EQ(bx, bn);
}

// The output stage: quiet sums pass unchanged (the additive mix is then
// linear), loud ones are held to about 1, and DC is removed.
TEST(CDesignerSynth, OutputStageLimitsLevelAndRemovesDc)
{
    const std::vector<float> f = {Pitch(0), Pitch(4)};
    const auto a = Steady(Sine(0.2f), f);
    const auto b = Steady(Pulse(0.5, 0.2f), f);
    auto both = Sine(0.2f);
    both.m_square_amplitude = 0.2f;
    const auto sum = Steady(both, f);
    for (size_t i = 0; i < sum.size(); ++i)
        ASSERT_NEAR(sum[i], a[i] + b[i], 1e-4) << i;

    auto loud = Pulse(0.5);
    loud.m_sine_amplitude = 1;
    loud.m_trisaw_amplitude = 1;
    loud.m_trisaw_skew = 1;
    const auto limited = Steady(loud, f);
    const float peak = *std::max_element(limited.begin(), limited.end(),
                                         [](float x, float y) { return std::fabs(x) < std::fabs(y); });
    EXPECT_LT(std::fabs(peak), 1.1f); // the envelope rises half-way per sample
    EXPECT_GT(std::fabs(peak), 0.9f);

    auto s = std::make_unique<CDesignerSynth>();
    const auto narrow = Render(*s, Pulse(0.2, 0.4f), {Pitch(0)}, 88200); // mean -0.24
    double mean = 0;
    for (size_t i = narrow.size() - 8192; i < narrow.size(); ++i)
        mean += narrow[i];
    EXPECT_LT(std::fabs(mean / 8192), 0.005);
}

// Clip/flat: a positive knob clips the sine and renormalises it to +-1, a
// negative one cuts a dead band around zero; centred, the sine is untouched.
TEST(CDesignerSynth, ClipAndFlatShapeTheSine)
{
    for (float q : {0.5f, 0.2f, -0.5f, -0.9f, 0.0f}) {
        auto p = Sine();
        p.m_sine_clipflat = q;
        const auto period = Period(p);
        const double r = 2 * std::fabs(q) - q * q;
        const double h = 0.98;
        int atTop = 0, inBand = 0;
        for (float v : period) {
            atTop += std::fabs(v) >= 0.99999f;
            inBand += std::fabs(v) < 1e-6f;
        }
        const double top = q > 0 ? 1 - h * r : 1;
        const double flat = q < 0 ? h * r * r * r : 0;
        // Shares of the period where |sin| is above top, or below flat.
        EXPECT_NEAR(atTop / 1024.0, 1 - 2 * std::asin(top) / kPi, 0.01) << q;
        EXPECT_NEAR(inBand / 1024.0, q < 0 ? 2 * std::asin(flat) / kPi : 0.0, 0.01) << q;
        EXPECT_NEAR(*std::max_element(period.begin(), period.end()), 1.0, 1e-3) << q;
    }
}

// Inputs outside the contract stay safe: undefined, negative or infinite
// frequencies are silent voices, frequencies of a cycle per sample or more
// still wrap within the table, a wave never built is silent, and table
// lengths other than 1024 are honoured (rounded down to a power of two).
TEST(CDesignerSynth, OutOfRangeInputsAreSafe)
{
    const float nan = std::nanf("");
    const std::vector<float> invalid = {nan, -0.01f, std::numeric_limits<float>::infinity(), 0.0f};
    EXPECT_EQ(lwtest::Rms(Steady(Trisaw(1), invalid)), 0.0);

    const auto fast = Steady(Trisaw(1, 0.5f), {1.5f, 0.9f, 3.0f});
    for (float v : fast)
        ASSERT_TRUE(std::isfinite(v) && std::fabs(v) < 1.2f);

    auto s = std::make_unique<CDesignerSynth>();
    CDesignerWave never;
    std::vector<float> out(256, 1.0f);
    const float f = Pitch(0);
    s->Act(out.data(), 256, 1, &f, never, false);
    EXPECT_EQ(lwtest::Rms(out), 0.0);

    for (int requested : {256, 1000, 64}) {
        auto p = Sine();
        p.m_Lwave = requested;
        const int L = requested == 1000 ? 512 : requested;
        const auto period = Period(p, L);
        for (int j = 0; j < L; ++j)
            ASSERT_NEAR(period[static_cast<size_t>(j)], std::sin(2 * kPi * j / L), 1e-5) << requested << " " << j;
    }
}
