// The pitch shifter on rendered tones: transposed pitch and level, seams,
// chords, anti-aliasing, latency, the voice start, pause, ratio folding,
// block splitting and clean-up.

#include "dsp/pitch/CPitchShifter.h"
#include "dsp/pitch/RingReader.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

using namespace lw;

namespace {

constexpr int kBlock = 128;
constexpr double kFs = 44100;
constexpr size_t kSecond = 44032; // whole blocks

// A periodic tone of harmonics falling by `slope` (1: 6 dB per octave, a
// bright buzz; 1.5: a softer, voice-like tone), with an optional vibrato of
// `vibrato` semitones at 5.5 Hz; peak-normalised to amplitude.
std::vector<float> Tone(double freq, size_t n, double amplitude, double slope = 1, double vibrato = 0)
{
    const int harmonics = std::min(40, static_cast<int>(kFs / 2 / (freq * 1.1)));
    std::vector<double> s(n, 0.0);
    double phase = 0, peak = 0;
    for (size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / kFs;
        const double f = freq * std::exp2(vibrato / 12 * std::sin(2 * std::numbers::pi * 5.5 * t));
        for (int k = 1; k <= harmonics; ++k)
            s[i] += std::sin(k * phase) / std::pow(k, slope);
        phase += 2 * std::numbers::pi * f / kFs;
        peak = std::max(peak, std::abs(s[i]));
    }
    std::vector<float> x(n);
    for (size_t i = 0; i < n; ++i)
        x[i] = static_cast<float>(amplitude * s[i] / peak);
    return x;
}

// Runs x through the shifter in blocks (the last partial block too).
std::vector<float> Render(CPitchShifter& ps, const std::vector<float>& x, const std::vector<float>& ratios,
                          int block = kBlock, bool pause = false)
{
    std::vector<float> y(x.size());
    for (size_t p = 0; p < x.size(); p += static_cast<size_t>(block)) {
        const int n = static_cast<int>(std::min(x.size() - p, static_cast<size_t>(block)));
        ps.Act(x.data() + p, y.data() + p, n, ratios.data(), static_cast<int>(ratios.size()), pause);
    }
    return y;
}

std::unique_ptr<CPitchShifter> Shifter() { return std::make_unique<CPitchShifter>(); }

double MaxJump(const float* x, size_t n)
{
    double m = 0;
    for (size_t i = 1; i < n; ++i)
        m = std::max(m, static_cast<double>(std::abs(x[i] - x[i - 1])));
    return m;
}

double Semitones(double s) { return std::exp2(s / 12); }

constexpr size_t kEnvStep = 8;

// Sliding RMS over the w samples up to each position, every kEnvStep-th
// position (enough to align envelopes, and cheap to cross-correlate).
std::vector<float> Envelope(const std::vector<float>& x, size_t w)
{
    std::vector<float> e;
    double s = 0;
    for (size_t i = 0; i < x.size(); ++i) {
        s += static_cast<double>(x[i]) * x[i];
        if (i >= w)
            s -= static_cast<double>(x[i - w]) * x[i - w];
        if (i % kEnvStep == 0)
            e.push_back(static_cast<float>(std::sqrt(std::max(s, 0.0) / static_cast<double>(w))));
    }
    return e;
}

long FirstAbove(const std::vector<float>& x, float level)
{
    for (size_t i = 0; i < x.size(); ++i)
        if (std::abs(x[i]) > level)
            return static_cast<long>(i);
    return -1;
}

bool SameBits(const std::vector<float>& a, const std::vector<float>& b)
{
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}

// ---------------------------------------------------------------------------

struct ShiftCase {
    const char* name;
    double freq;
    double slope;
    double vibrato;
    double semitones;
};

class ShiftTones : public ::testing::TestWithParam<ShiftCase> {};

// The transposed tone has the shifted fundamental, the input's level and no
// seams: its steepest step is no steeper than the input's steepest step
// played r times as fast.
TEST_P(ShiftTones, PitchLevelAndContinuity)
{
    const ShiftCase& c = GetParam();
    const double r = Semitones(c.semitones);
    const auto x = Tone(c.freq, kSecond, 0.5, c.slope, c.vibrato);
    auto ps = Shifter();
    const auto y = Render(*ps, x, {static_cast<float>(r)});

    // Measure after the start-up, over about two vibrato cycles, so that the
    // vibrato averages out the same way on both sides.
    const size_t from = 16384, n = 16384;
    const double fin = lwtest::EstimatePitch(x.data() + from, n, kFs, 40, 2000);
    const double fout = lwtest::EstimatePitch(y.data() + from, n, kFs, 40, 2000);
    EXPECT_NEAR(fout / (fin * r), 1.0, 0.01) << "in " << fin << " Hz, out " << fout << " Hz";

    const double level = lwtest::Db(lwtest::Rms(y.data() + from, n) / lwtest::Rms(x.data() + from, n));
    EXPECT_NEAR(level, 0.0, 1.0);

    const double jumpIn = MaxJump(x.data() + from, x.size() - from);
    const double jumpOut = MaxJump(y.data() + from, y.size() - from);
    EXPECT_LE(jumpOut, 1.1 * r * jumpIn) << "largest step " << jumpOut << " against " << jumpIn << " in";
}

INSTANTIATE_TEST_SUITE_P(
    Tones, ShiftTones,
    ::testing::Values(ShiftCase{"Buzz196Up12", 196, 1, 0, 12}, ShiftCase{"Buzz196Down12", 196, 1, 0, -12},
                      ShiftCase{"Buzz196Up7", 196, 1, 0, 7}, ShiftCase{"Buzz196Up4", 196, 1, 0, 4},
                      ShiftCase{"Buzz110Up12", 110, 1, 0, 12}, ShiftCase{"Buzz330Down12", 330, 1, 0, -12},
                      ShiftCase{"Sung220Up12", 220, 1.5, 0.5, 12}, ShiftCase{"Sung220Down12", 220, 1.5, 0.5, -12},
                      ShiftCase{"Sung220Up7", 220, 1.5, 0.5, 7}, ShiftCase{"Sung220Up4", 220, 1.5, 0.5, 4},
                      ShiftCase{"Sung147Down5", 147, 1.5, 0.5, -5}, ShiftCase{"Sung147Unison", 147, 1.5, 0.5, 0}),
    [](const ::testing::TestParamInfo<ShiftCase>& tc) { return std::string(tc.param.name); });

// A pure tone whose pitch keeps moving is the hardest case for the seams:
// consecutive periods differ, so a jump by one period lands at a slightly
// different phase, and nothing in the waveform hides a step. The
// cross-fade after each jump keeps every step within what the transposed
// tone itself takes.
TEST(PitchShifter, SeamsOnAGlidingSine)
{
    for (double f0 : {110.0, 147.0}) {
        std::vector<float> x(kSecond);
        double phase = 0;
        for (size_t i = 0; i < x.size(); ++i) {
            x[i] = static_cast<float>(0.5 * std::sin(phase));
            phase += 2 * std::numbers::pi * f0 * std::exp2(std::sin(2 * std::numbers::pi * 5.5 * static_cast<double>(i) / kFs) / 12) / kFs;
        }
        for (float r : {0.5f, static_cast<float>(Semitones(4)), 1.5f, 2.0f}) {
            auto ps = Shifter();
            const auto y = Render(*ps, x, {r});
            const size_t from = 8192;
            const double jumpIn = MaxJump(x.data() + from, x.size() - from);
            const double jumpOut = MaxJump(y.data() + from, y.size() - from);
            EXPECT_LE(jumpOut, 1.1 * r * jumpIn) << f0 << " Hz, ratio " << r;
        }
    }
}

// k voices in one shifter are exactly the sum of k shifters with one voice
// each (the analysis is shared, the voices are independent), and the chord's
// three fundamentals are all present at about the single tone's level.
TEST(PitchShifter, ChordIsTheSumOfItsVoices)
{
    const auto x = Tone(196, kSecond / 2, 0.4, 1.5, 0.3);
    const std::vector<float> chord = {1.0f, static_cast<float>(Semitones(4)), static_cast<float>(Semitones(7))};
    auto all = Shifter();
    const auto y = Render(*all, x, chord);

    std::vector<double> sum(x.size(), 0.0);
    for (float r : chord) {
        auto one = Shifter();
        const auto yi = Render(*one, x, {r});
        for (size_t i = 0; i < x.size(); ++i)
            sum[i] += yi[i];
    }
    double err = 0;
    for (size_t i = 0; i < x.size(); ++i)
        err = std::max(err, std::abs(sum[i] - y[i]));
    EXPECT_LT(err, 1e-5);

    const auto tone = Tone(196, kSecond / 2, 0.4, 1.5, 0);
    auto plain = Shifter();
    const auto yp = Render(*plain, tone, chord);
    const size_t from = 8192, n = 8192;
    const double single = lwtest::ToneAmplitude(tone.data() + from, n, 196, kFs);
    for (float r : chord) {
        const double a = lwtest::ToneAmplitude(yp.data() + from, n, 196 * r, kFs);
        EXPECT_NEAR(a / single, 1.0, 0.15) << "ratio " << r;
    }
}

TEST(PitchShifter, SilenceGivesSilence)
{
    const std::vector<float> silence(kSecond / 2, 0.0f);
    auto ps = Shifter();
    const auto y = Render(*ps, silence, {0.5f, 1.0f, 1.5f, 3.0f, 20.0f});
    EXPECT_EQ(*std::max_element(y.begin(), y.end()), 0.0f);
    EXPECT_EQ(*std::min_element(y.begin(), y.end()), 0.0f);

    // After a tone, silence again: the voices fall silent once they have
    // read past the tone, the low-passed copies included.
    auto tone = Tone(220, kSecond / 2, 0.5);
    tone.resize(kSecond + kSecond / 2, 0.0f);
    auto after = Shifter();
    const auto z = Render(*after, tone, {0.5f, 1.0f, 1.5f, 3.0f, 20.0f});
    const size_t from = kSecond;
    EXPECT_LT(MaxJump(z.data() + from, z.size() - from), 1e-12);
    EXPECT_LT(lwtest::Rms(z.data() + from, z.size() - from), 1e-12);
}

// Reading faster than real time comes from the low-passed copies: a partial
// at 0.4 of the rate would fold back into the audible band when played
// twice as fast, and is suppressed instead. Ratio 1 reads the unfiltered
// ring; ratio 1.5 takes half of it.
TEST(PitchShifter, UpwardShiftsDoNotAlias)
{
    constexpr double f0 = 210, high = 84 * f0; // 17640 Hz, a harmonic of f0
    std::vector<float> x(kSecond);
    for (size_t i = 0; i < x.size(); ++i) {
        const double t = static_cast<double>(i) / kFs;
        x[i] = static_cast<float>(0.3 * std::sin(2 * std::numbers::pi * f0 * t) + 0.2 * std::sin(2 * std::numbers::pi * high * t));
    }
    struct Case {
        float ratio;
        double minGain, maxGain;
    };
    for (const Case& c : {Case{1, 0.95, 1.05}, Case{1.5f, 0.15, 0.6}, Case{2, 0, 0.056}, Case{3, 0, 0.056}}) {
        auto ps = Shifter();
        const auto y = Render(*ps, x, {c.ratio});
        double f = std::fmod(c.ratio * high, kFs);
        if (f > kFs / 2)
            f = kFs - f;
        const size_t from = 16384, n = 16384;
        const double gain = lwtest::ToneAmplitude(y.data() + from, n, f, kFs) / 0.2;
        EXPECT_GE(gain, c.minGain) << "ratio " << c.ratio;
        EXPECT_LE(gain, c.maxGain) << "ratio " << c.ratio;
        EXPECT_NEAR(lwtest::ToneAmplitude(y.data() + from, n, c.ratio * f0, kFs) / 0.3, 1.0, 0.02) << "ratio " << c.ratio;
    }
}

// Input onset to output onset of a gated tone. At unison the output is the
// input delayed, found by cross-correlating the waveforms; other ratios are
// aligned on their RMS envelopes.
TEST(PitchShifter, Latency)
{
    const size_t n = 300 * kBlock, on = 100 * kBlock + 37, length = 12000;
    std::vector<float> x(n, 0.0f);
    const auto burst = Tone(220, length, 0.3);
    std::copy(burst.begin(), burst.end(), x.begin() + static_cast<long>(on));
    for (float r : {1.0f, 0.5f, static_cast<float>(Semitones(4)), 1.5f, 2.0f}) {
        auto ps = Shifter();
        const auto y = Render(*ps, x, {r});
        const long onset = FirstAbove(y, 0.01f) - FirstAbove(x, 0.01f);
        const long envLag = static_cast<long>(kEnvStep) * lwtest::BestLag(Envelope(x, 256), Envelope(y, 256), 4000 / kEnvStep);
        std::printf("[latency] ratio %.3f: onset %ld samples (%.1f ms), envelope cross-correlation %ld samples\n", r,
                    onset, 1000.0 * static_cast<double>(onset) / kFs, envLag);
        if (r == 1.0f) {
            const long lag = lwtest::BestLag(x, y, 4000);
            std::printf("[latency] ratio 1: waveform cross-correlation %ld samples (%.1f ms)\n", lag,
                        1000.0 * static_cast<double>(lag) / kFs);
            ::testing::Test::RecordProperty("latency_unison_samples", static_cast<int>(lag));
            // Near unison the read position is held between about 815 and
            // 1630 samples (plus a period) behind the write position.
            EXPECT_GE(lag, 815);
            EXPECT_LE(lag, 1630 + 735);
            EXPECT_EQ(onset, lag);
        }
        // Whatever the ratio, the voice reads only what was written, and
        // never falls further behind than the catch-up allows.
        EXPECT_GT(onset, 0) << "ratio " << r;
        EXPECT_LT(onset, 2500) << "ratio " << r;
    }
}

// A new voice starts at the mark before the newest one and fades in over
// 80 / r output samples; after the fade it is the input read at speed r
// (between samples with the shifter's own interpolation, here read from a
// ring that holds the input where the shifter wrote it).
TEST(PitchShifter, NewVoiceFadesIn)
{
    const auto x = Tone(196, 40 * kBlock, 0.5, 1.5);
    std::vector<float> ring(CPitchShifter::kRing + CPitchShifter::kGuard, 0.0f);
    std::copy(x.begin(), x.end(), ring.begin() + 800);
    for (float r : {1.0f, 0.5f}) {
        auto ps = Shifter();
        std::vector<float> y(kBlock);
        for (int b = 0; b < 30; ++b) // no voice yet: analysis only
            ps->Act(x.data() + b * kBlock, y.data(), kBlock, &r, 0, false);
        ps->Act(x.data() + 30 * kBlock, y.data(), kBlock, &r, 1, false);
        // The first input sample went to ring position 800 (after a clean).
        const double start = static_cast<double>(static_cast<uint16_t>(ps->ppseg - 800));
        const int fade = static_cast<int>(80 / r);
        const auto step = static_cast<uint32_t>(std::lround(r * 65536.0f));
        for (int j = 0; j < kBlock; ++j) {
            const auto pos = (static_cast<uint32_t>(start + 800) << 16) + static_cast<uint32_t>(j) * step;
            const double input = RingReader::Read(ring.data(), pos);
            const double gain = std::min(1.0, (j + 1) * static_cast<double>(r) / 80);
            EXPECT_NEAR(y[j], gain * input, 1e-6) << "ratio " << r << " sample " << j << " of a " << fade << "-sample fade";
        }
    }
}

// With pause held the analysis stops and every voice loops the newest
// period: the output repeats with that period (stretched by 1 / r) even
// though the input has gone silent.
TEST(PitchShifter, PauseLoopsTheNewestPeriod)
{
    auto tone = Tone(196, 60 * kBlock, 0.5, 1.5);
    for (float r : {1.0f, 0.5f}) {
        auto ps = Shifter();
        Render(*ps, tone, {r});
        const int period = static_cast<uint16_t>(ps->pseg - ps->ppseg);
        const std::vector<float> silence(60 * kBlock, 0.0f);
        const auto y = Render(*ps, silence, {r}, kBlock, true);
        const auto loop = static_cast<size_t>(period / r);
        const size_t from = 20 * kBlock;
        // 196 Hz is 225 samples: the marks, read between samples, lie whole
        // periods apart to within a few thousandths of a sample, so the loop
        // repeats to within what that moves a 0.5 tone (1e-3).
        for (size_t i = from; i + loop < y.size(); ++i)
            ASSERT_NEAR(y[i + loop], y[i], 1e-3) << "ratio " << r << " at " << i;
        EXPECT_NEAR(lwtest::Rms(y.data() + from, y.size() - from) / lwtest::Rms(tone), 1.0, 0.1) << "ratio " << r;
    }
}

// Ratios outside 1/32 ... 32 are folded: 150 plays at 32, 0.005 at 1/32,
// 40 at 20 (whole octaves); a missing number (NaN) plays at unison.
TEST(PitchShifter, RatioFolding)
{
    const auto x = Tone(150, kSecond / 4, 0.5, 1.5);
    struct Case {
        float given, plays;
    };
    for (const Case& c : {Case{150, 32}, Case{0.005f, 1.0f / 32}, Case{40, 20}, Case{0, 1.0f / 32}, Case{-3, 1.0f / 32},
                          Case{0.02f, 0.04f}, Case{std::numeric_limits<float>::infinity(), 32},
                          Case{std::numeric_limits<float>::quiet_NaN(), 1}}) {
        auto a = Shifter();
        auto b = Shifter();
        EXPECT_TRUE(SameBits(Render(*a, x, {c.given}), Render(*b, x, {c.plays}))) << c.given << " should play at " << c.plays;
    }
    auto high = Shifter();
    const auto y = Render(*high, x, {150});
    EXPECT_GT(lwtest::Rms(y.data() + 4096, y.size() - 4096), 0.01);
}

// Long calls are cut into pieces of 256: a call of 600 samples is exactly
// 256 + 256 + 88.
TEST(PitchShifter, LongCallsAreCutInto256)
{
    const auto x = Tone(180, 600 * 40, 0.5, 1, 0.4);
    const std::vector<float> ratios = {0.7f, 1.0f, 1.3f, 2.5f};
    auto whole = Shifter();
    const auto a = Render(*whole, x, ratios, 600);
    auto cut = Shifter();
    std::vector<float> b(x.size());
    for (size_t p = 0; p < x.size(); p += 600)
        for (int off : {0, 256, 512})
            cut->Act(x.data() + p + off, b.data() + p + off, off == 512 ? 88 : 256, ratios.data(), 4, false);
    EXPECT_TRUE(SameBits(a, b));
    EXPECT_GT(lwtest::Rms(a), 0.1);
}

// Clean forgets everything: the output is silent until real periods have
// been analysed, and from then on is exactly that of a new shifter.
TEST(PitchShifter, CleanStartsAfresh)
{
    const auto noise = Tone(97, kSecond / 4, 0.8, 0.5, 2);
    const auto x = Tone(230, kSecond / 2, 0.5, 1.5, 0.3);
    const std::vector<float> ratios = {0.5f, 1.0f, 2.0f};
    auto used = Shifter();
    Render(*used, noise, ratios);
    used->Clean();
    const auto a = Render(*used, x, ratios);
    auto fresh = Shifter();
    const auto b = Render(*fresh, x, ratios);
    EXPECT_TRUE(SameBits(a, b));
    for (int j = 0; j < kBlock; ++j)
        ASSERT_EQ(a[j], 0.0f) << j;
    EXPECT_GT(lwtest::Rms(a.data() + kSecond / 4, kSecond / 4), 0.1);
}

// A voice that goes away and comes back starts afresh (with its fade-in);
// the voices below it are not disturbed.
TEST(PitchShifter, FewerVoicesForgetTheOnesAbove)
{
    const auto x = Tone(200, 80 * kBlock, 0.5, 1.5);
    const std::vector<float> ratios = {1.0f, 1.5f};
    auto ps = Shifter();
    auto solo = Shifter();
    std::vector<float> y(kBlock), s(kBlock);
    for (int b = 0; b < 80; ++b) {
        const int k = b >= 40 && b < 50 ? 1 : 2;
        ps->Act(x.data() + b * kBlock, y.data(), kBlock, ratios.data(), k, false);
        solo->Act(x.data() + b * kBlock, s.data(), kBlock, ratios.data(), 1, false);
        if (k == 1) {
            for (int j = 0; j < kBlock; ++j)
                ASSERT_EQ(y[j], s[j]);
        }
        if (b == 50) { // voice 1 is back and fades in from nothing
            EXPECT_NEAR(y[0], s[0], 0.5f * 1.5f / 80 + 1e-6f);
        }
    }
}

} // namespace
