// The filter-bank vocoder heard through its output: the voice's spectral
// envelope imposed on a flat carrier, formant shift, test mode, strobe,
// pause; and the band gains made from the equalizer settings.

#include "dsp/voices/CVocoder.h"
#include "dsp/filters/FilterBanks.h"
#include "dsp/voices/VocoderGains.h"
#include "support/Signals.h"
#include "support/Spectrum.h"
#include "support/Voices.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <numeric>
#include <vector>

using namespace lw;

namespace {

constexpr int kBlock = 128;
constexpr double kFs = 44100;
constexpr size_t kFft = 32768;
constexpr float kFloor = 24 * 0.001f; // the noise floor the engine passes

struct Setting {
    const float* gains = nullptr;
    float shift = 0;
    float slew = 1;
    int strobe = 1;
    bool test = false;
};

// Streams voice and carrier through the vocoder in engine blocks; pauseFrom
// pauses every block from that sample on.
std::vector<float> Vocode(CVocoder& vc, const std::vector<float>& voice, const std::vector<float>& carrier,
                       const Setting& s, size_t pauseFrom = SIZE_MAX)
{
    std::vector<float> out(voice.size());
    for (size_t w = 0; w + kBlock <= voice.size(); w += kBlock)
        vc.Act(voice.data() + w, carrier.data() + w, out.data() + w, kBlock, CConst::FilterBank(), s.gains, s.shift,
               s.slew, s.strobe, w >= pauseFrom, kFloor, 1, 0, s.test);
    return out;
}

// Lower and upper edge of bank band l (1..22) in Hz.
double Lo(int l) { return CConst::FilterBankEdge(l - 1); }
double Hi(int l) { return CConst::FilterBankEdge(l); }
double Centre(int l) { return 0.5 * (Lo(l) + Hi(l)); }

// Power of the last kFft samples in each band 1..22, in dB (index = band).
std::vector<double> BandDb(const std::vector<float>& x)
{
    const auto p = lwtest::PowerSpectrum(x.data() + x.size() - kFft, kFft);
    std::vector<double> db(24, -400.0);
    for (int l = 1; l <= 22; ++l)
        db[static_cast<size_t>(l)] = 10 * std::log10(lwtest::BandPower(p, kFs, Lo(l), Hi(l)) + 1e-30);
    return db;
}

// Output band level relative to the carrier's in the same band: the gain
// the vocoder applied to each band.
std::vector<double> AppliedDb(const std::vector<float>& out, const std::vector<float>& carrier)
{
    auto a = BandDb(out);
    const auto c = BandDb(carrier);
    for (size_t l = 0; l < a.size(); ++l)
        a[l] -= c[l];
    return a;
}

int ArgMax(const std::vector<double>& v, int from, int to)
{
    int best = from;
    for (int l = from; l <= to; ++l)
        if (v[static_cast<size_t>(l)] > v[static_cast<size_t>(best)])
            best = l;
    return best;
}

double Correlation(const std::vector<double>& a, const std::vector<double>& b)
{
    const double n = static_cast<double>(a.size());
    const double ma = std::accumulate(a.begin(), a.end(), 0.0) / n;
    const double mb = std::accumulate(b.begin(), b.end(), 0.0) / n;
    double sab = 0, saa = 0, sbb = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        sab += (a[i] - ma) * (b[i] - mb);
        saa += (a[i] - ma) * (a[i] - ma);
        sbb += (b[i] - mb) * (b[i] - mb);
    }
    return sab / std::sqrt(saa * sbb);
}

} // namespace

// A vowel (110 Hz, formants at 700 and 2200 Hz) on white noise: the
// output's band spectrum has the vowel's envelope - the bands the voice
// fills are where the carrier is let through, by the voice's contrast.
TEST(CVocoder, OutputSpectrumFollowsTheVoicesEnvelope)
{
    const size_t n = 13230 + kFft;
    const auto voice = lwtest::Vowel(110, kFs, n, 700, 2200);
    const auto carrier = lwtest::WhiteNoise(n, 7);
    auto vc = std::make_unique<CVocoder>();
    const auto out = Vocode(*vc, voice, carrier, {});

    const auto g = AppliedDb(out, carrier);
    const auto v = BandDb(voice);
    // Bands 9..19 all hold harmonics of 110 Hz below the vowel's top.
    const std::vector<double> gs(g.begin() + 9, g.begin() + 20), vs(v.begin() + 9, v.begin() + 20);
    EXPECT_GT(Correlation(gs, vs), 0.95);
    const int f1 = 11, f2 = 17, valley = 14; // 700 Hz, 2200 Hz, 1250 Hz
    EXPECT_EQ(ArgMax(g, 9, 14), f1);
    EXPECT_EQ(ArgMax(g, 14, 19), f2);
    const double contrast = g[f1] - g[valley];
    EXPECT_GT(contrast, 12.0);
    // A little less than the voice's: the carrier bands' skirts overlap.
    EXPECT_NEAR(contrast, v[f1] - v[valley], 5.0);
}

// A tone in band 12: with shift s the carrier is let through in band
// 12 + s, at the level band 12 has without a shift.
TEST(CVocoder, FormantShiftMovesEnvelopesByWholeBands)
{
    const size_t n = 13230 + kFft;
    const auto voice = lwtest::Sine(Centre(12), kFs, n, 0.3);
    const auto carrier = lwtest::WhiteNoise(n, 8);
    double unshifted = 0;
    for (const float shift : {0.0f, 1.0f, -1.0f, 2.0f, -3.0f}) {
        auto vc = std::make_unique<CVocoder>();
        Setting s;
        s.shift = shift;
        const auto g = AppliedDb(Vocode(*vc, voice, carrier, s), carrier);
        const int target = 12 + static_cast<int>(shift);
        EXPECT_EQ(ArgMax(g, 1, 22), target) << shift;
        if (shift == 0)
            unshifted = g[12];
        EXPECT_NEAR(g[static_cast<size_t>(target)], unshifted, 2.0) << shift;
    }
}

// DESIGNER TEST: the voice plays no part; the carrier passes the bank
// weighted by the gains alone.
TEST(CVocoder, TestModeIgnoresTheVoiceAndWeightsTheCarrierByTheGains)
{
    const size_t n = 13230 + kFft;
    const auto carrier = lwtest::WhiteNoise(n, 9);
    std::vector<float> gains(24, 1.0f);
    gains[10] = 4.0f;
    gains[16] = 0.0f;
    Setting s;
    s.gains = gains.data();
    s.test = true;

    auto a = std::make_unique<CVocoder>();
    const auto withVoice = Vocode(*a, lwtest::Vowel(110, kFs, n, 700, 2200, 0.3), carrier, s);
    auto b = std::make_unique<CVocoder>();
    const auto silent = Vocode(*b, std::vector<float>(n, 0.0f), carrier, s);
    EXPECT_EQ(withVoice, silent);

    const auto g = AppliedDb(silent, carrier);
    for (int l = 2; l <= 21; ++l) {
        if (l == 10) {
            EXPECT_NEAR(g[10], 12.0, 3.0);
        } else if (l == 16) {
            EXPECT_LT(g[16], -6.0);
        } else if (std::abs(l - 10) > 1 && std::abs(l - 16) > 1) {
            // Unit gain: near the carrier's own level.
            EXPECT_NEAR(g[static_cast<size_t>(l)], 0.0, 3.0) << l;
        }
    }
}

// The carrier meters: a carrier tone reads in its own band, at the mean of
// its rectified level (2/pi of the amplitude).
TEST(CVocoder, CarrierLevelsShowWhereTheCarrierIs)
{
    const double A = 0.5;
    for (int l : {3, 10, 20}) {
        const auto carrier = lwtest::Sine(Centre(l), kFs, 22050, A);
        auto vc = std::make_unique<CVocoder>();
        Setting s;
        s.test = true;
        Vocode(*vc, std::vector<float>(carrier.size(), 0.0f), carrier, s);
        EXPECT_EQ(std::max_element(vc->m_RCar, vc->m_RCar + 24) - vc->m_RCar, l);
        EXPECT_NEAR(vc->m_RCar[l], 2 / std::numbers::pi * A, 0.15 * A) << l;
    }
}

// Equal equalizer settings give unit gains whatever their common value; a
// raised band is 4 times a centred one and the mean stays 1.
TEST(VocoderGains, KeepUnitMean)
{
    for (const float common : {0.0f, 0.3f, 0.5f, 1.0f}) {
        std::vector<float> settings(24, common), g(24, -1.0f);
        VocoderGains(settings.data(), 24, g.data());
        for (float v : g)
            ASSERT_EQ(v, 1.0f) << common;
    }
    std::vector<float> settings(24, 0.5f), g(24);
    settings[0] = 1.0f;
    VocoderGains(settings.data(), 24, g.data());
    EXPECT_FLOAT_EQ(g[0] / g[1], 4.0f);
    EXPECT_NEAR(std::accumulate(g.begin(), g.end(), 0.0) / 24, 1.0, 1e-6);
}

// A rising voice under a strobe of 0.1 s: the output level stands still
// within each period and steps up at its boundaries. Without the strobe it
// rises throughout.
TEST(CVocoder, StrobeHoldsEnvelopesForAPeriod)
{
    const int P = 4410;
    const size_t n = 10 * P;
    const double f = Centre(5); // a coarse level: 32 engine samples per level sample
    auto voice = lwtest::Sine(f, kFs, n, 1.0);
    for (size_t i = 0; i < n; ++i)
        voice[i] *= static_cast<float>(0.1 + 0.9 * static_cast<double>(i) / static_cast<double>(n));
    const auto carrier = lwtest::Sine(f, kFs, n, 0.5);
    for (const int strobe : {1, P}) {
        auto vc = std::make_unique<CVocoder>();
        Setting s;
        s.strobe = strobe;
        const auto out = Vocode(*vc, voice, carrier, s);
        auto level = [&](size_t period, double from, double to) {
            const size_t a = period * P + static_cast<size_t>(from * P), b = period * P + static_cast<size_t>(to * P);
            return lwtest::Rms(out.data() + a, b - a);
        };
        for (size_t k = 4; k < 9; ++k) {
            const double early = level(k, 0.3, 0.5), late = level(k, 0.75, 0.95), next = level(k + 1, 0.3, 0.5);
            if (strobe == P) {
                EXPECT_NEAR(late / early, 1.0, 0.02) << k;
                EXPECT_GT(next / late, 1.04) << k;
            } else {
                EXPECT_GT(late / early, 1.025) << k;
            }
        }
    }
}

// Pause freezes the envelopes: the voice stops, the output keeps its level.
// Without the pause it falls silent.
TEST(CVocoder, PauseFreezesTheEnvelopes)
{
    const size_t half = 22050;
    const double f = Centre(10);
    auto voice = lwtest::Sine(f, kFs, 2 * half, 0.3);
    std::fill(voice.begin() + half, voice.end(), 0.0f);
    const auto carrier = lwtest::Sine(f, kFs, 2 * half, 0.5);
    for (const bool pause : {true, false}) {
        auto vc = std::make_unique<CVocoder>();
        const auto out = Vocode(*vc, voice, carrier, {}, pause ? half : SIZE_MAX);
        const double before = lwtest::Rms(out.data() + half - 4410, 4410);
        const double after = lwtest::Rms(out.data() + 2 * half - 4410, 4410);
        if (pause)
            EXPECT_NEAR(lwtest::Db(after / before), 0.0, 0.5);
        else
            EXPECT_LT(lwtest::Db(after / before), -40.0);
    }
}
