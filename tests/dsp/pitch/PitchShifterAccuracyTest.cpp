// The pitch shifter's exactness: the pitch of a voice whose period is no
// whole number of samples, kept across the repeated and skipped periods, and
// the images that reading between samples leaves of a high tone.

#include "dsp/pitch/CPitchShifter.h"
#include "support/Signals.h"
#include "support/Spectrum.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

using namespace lw;

namespace {

constexpr int kBlock = 128;
constexpr double kFs = 44100;

std::vector<float> Render(const std::vector<float>& x, float ratio)
{
    auto ps = std::make_unique<CPitchShifter>();
    std::vector<float> y(x.size());
    for (size_t p = 0; p + kBlock <= x.size(); p += kBlock)
        ps->Act(x.data() + p, y.data() + p, kBlock, &ratio, 1, false);
    return y;
}

// Harmonics falling 6 dB per octave up to 6 kHz.
std::vector<float> Buzz(double f0, size_t n)
{
    std::vector<float> x(n, 0.0f);
    for (int k = 1; k * f0 < 6000; ++k)
        for (size_t i = 0; i < n; ++i)
            x[i] += static_cast<float>(0.3 / k * std::sin(2 * std::numbers::pi * k * f0 * static_cast<double>(i) / kFs));
    return x;
}

double Db(double power) { return 10 * std::log10(power + 1e-30); }

} // namespace

// A period of 196.4 or 293.6 samples read slower or faster: every repeat and
// skip keeps the waveform's phase, so the pitch is the ratio times the input's.
TEST(PitchShifterAccuracy, PeriodsBetweenSamplesKeepThePitch)
{
    struct {
        double f0;
        float ratio;
    } const cases[] = {{224.5, 0.98f}, {217.5, 1.0116f}, {150.2, 0.7491f}, {150.2, 1.3348f}};
    for (const auto& c : cases) {
        const auto y = Render(Buzz(c.f0, 3 * 44032), c.ratio);
        std::vector<double> e;
        for (size_t p = 22050; p + 4096 <= y.size(); p += 512)
            e.push_back(std::abs(1200 * std::log2(lwtest::EstimatePitch(y.data() + p, 4096, kFs, 80, 1000)
                                                  / (c.f0 * c.ratio))));
        std::sort(e.begin(), e.end());
        EXPECT_LT(e[e.size() / 2], 0.2) << c.f0 << " Hz at " << c.ratio << " (median)";
        EXPECT_LT(e[e.size() * 95 / 100], 1.0) << c.f0 << " Hz at " << c.ratio << " (p95)";
    }
}

// A 7938 Hz tone over a quiet 147 Hz one (its 54th harmonic, so the periods
// the shifter cuts hold whole cycles of both): read at speed r it sounds at
// r x 7938 Hz, and its images at r x (fs -+ 7938) and r x (2 fs -+ 7938),
// folded, stay 60 dB under it at every shift.
TEST(PitchShifterAccuracy, ImagesOfAHighToneStay60DbUnderIt)
{
    constexpr double f = 7938;
    const size_t n = 3 * 44032;
    std::vector<float> x(n);
    for (size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / kFs;
        x[i] = static_cast<float>(0.1 * std::sin(2 * std::numbers::pi * 147 * t) + 0.4 * std::sin(2 * std::numbers::pi * f * t));
    }
    for (int st : {-12, -11, -7, -5, -3, -1, 1, 2, 4, 5, 7, 11}) {
        const double r = std::exp2(st / 12.0);
        const auto y = Render(x, static_cast<float>(r));
        constexpr size_t kN = 65536;
        const auto p = lwtest::PowerSpectrum(y.data() + 44100, kN);
        const double tone = lwtest::BandPower(p, kFs, r * f - 20, r * f + 20);
        double worst = -300;
        for (int m : {1, 2})
            for (int sign : {-1, 1}) {
                double c = std::fmod(r * (m * kFs + sign * f), kFs);
                c = std::min(c, kFs - c);
                if (std::abs(c - r * f) < 0.05 * r * f || c < 100)
                    continue;
                worst = std::max(worst, Db(lwtest::BandPower(p, kFs, c - 20, c + 20)) - Db(tone));
            }
        EXPECT_LT(worst, -60) << st << " st";
    }
}
