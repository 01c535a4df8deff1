// The noise-loop player: pitch at playback ratios, the anti-alias copies,
// voices summing, and silence when there is nothing to play.

#include "dsp/voices/CSynth.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

using namespace lw;
using lwtest::EstimatePitch;
using lwtest::ToneAmplitude;

namespace {

constexpr double kFs = 44100;
constexpr double kLoopPitch = 130.8; // the noise loop's pitch at ratio 1

struct Partial {
    double hz;
    double amplitude;
};

// A loop of n samples; each partial is rounded to a whole number of cycles in
// the loop so that the loop joins without a seam.
std::vector<float> Loop(int n, const std::vector<Partial>& partials)
{
    std::vector<float> x(static_cast<size_t>(n));
    for (const auto& p : partials) {
        const double cycles = std::round(p.hz * n / kFs);
        for (int i = 0; i < n; ++i)
            x[static_cast<size_t>(i)] += static_cast<float>(p.amplitude * std::sin(2 * std::numbers::pi * cycles * i / n));
    }
    return x;
}

// A buzzy loop at 130.8 Hz: 33716 samples hold exactly 100 periods of
// 130.7985 Hz, ten harmonics falling as 1/k.
std::vector<float> VoicedLoop()
{
    std::vector<Partial> partials;
    for (int k = 1; k <= 10; ++k)
        partials.push_back({k * kLoopPitch, 0.3 / k});
    return Loop(33716, partials);
}

std::vector<float> Play(CSynth& synth, const std::vector<float>& ratios, int n, int block = 128)
{
    std::vector<float> out(static_cast<size_t>(n));
    for (int i = 0; i < n; i += block)
        synth.Act(out.data() + i, std::min(block, n - i), ratios.data(), static_cast<int>(ratios.size()));
    return out;
}

std::unique_ptr<CSynth> Player(const std::vector<float>& loop)
{
    auto s = std::make_unique<CSynth>();
    s->Init(loop.data(), static_cast<int>(loop.size()), false);
    return s;
}

// Frequency of a clean tone from its rising zero crossings.
double ZeroCrossingFrequency(const std::vector<float>& x)
{
    double first = -1, last = -1;
    int crossings = 0;
    for (size_t i = 1; i < x.size(); ++i) {
        if (x[i - 1] < 0 && x[i] >= 0) {
            const double t = static_cast<double>(i - 1) + x[i - 1] / (x[i - 1] - x[i]);
            if (first < 0)
                first = t;
            last = t;
            ++crossings;
        }
    }
    return crossings > 1 ? (crossings - 1) * kFs / (last - first) : 0;
}

} // namespace

TEST(CSynth, SemitoneRatiosGiveTheRightPitch)
{
    const auto loop = VoicedLoop();
    for (int semitones : {-12, 0, 7, 12, 24}) {
        auto synth = Player(loop);
        const auto out = Play(*synth, {static_cast<float>(std::exp2(semitones / 12.0))}, 16384);
        const double expected = kLoopPitch * std::exp2(semitones / 12.0);
        EXPECT_NEAR(EstimatePitch(out.data() + 4096, 8192, kFs, 50, 1000), expected, 0.01 * expected)
            << semitones << " semitones";
    }
}

// Ratios beyond the copies' range are folded by octaves where that keeps the
// pitch class, and clipped to 1/32 ... 32 otherwise.
TEST(CSynth, ExtremeRatiosAreFoldedOrClipped)
{
    struct Case {
        float ratio;
        double loopHz;
        double expectedHz;
    };
    const Case cases[] = {
        {40, 100, 2000},   // played at 20 from the 1/64 copy
        {150, 100, 3200},  // above the folding range: clipped to 32
        {0.02f, 2000, 80}, // played at 0.04
        {0.005f, 2000, 62.5}, // below the folding range: clipped to 1/32
        {1, 1000, 1000},
    };
    for (const auto& c : cases) {
        auto synth = Player(Loop(44100, {{c.loopHz, 0.5}}));
        const auto out = Play(*synth, {c.ratio}, 22050);
        const std::vector<float> tail(out.begin() + 4410, out.end());
        EXPECT_NEAR(ZeroCrossingFrequency(tail), c.expectedHz, 0.002 * c.expectedHz) << "ratio " << c.ratio;
        EXPECT_GT(lwtest::Rms(tail), 0.5 * 0.5 / std::sqrt(2.0)) << "ratio " << c.ratio;
    }
}

// A 15 kHz partial sped up past the Nyquist frequency would fold back into the
// audible band; the pre-filtered copies hold it far below a low
// partial of the same level (40 dB and more), while at ratio 1 it passes untouched.
TEST(CSynth, SpedUpLoopsDoNotAlias)
{
    const auto loop = Loop(44100, {{500, 0.4}, {15000, 0.4}});
    {
        auto synth = Player(loop);
        const auto out = Play(*synth, {1}, 16384);
        EXPECT_NEAR(ToneAmplitude(out.data(), out.size(), 15000, kFs), 0.4, 0.01);
    }
    for (float ratio : {2.0f, 2.9f, 5.0f, 10.0f, 30.0f}) {
        auto synth = Player(loop);
        const auto out = Play(*synth, {ratio}, 16384);
        const double c = std::lround(ratio * 1024) / 1024.0; // the speed actually played
        double alias = std::fmod(15000 * c, kFs);
        if (alias > kFs / 2)
            alias = kFs - alias;
        const double tone = ToneAmplitude(out.data(), out.size(), 500 * c, kFs);
        const double folded = ToneAmplitude(out.data(), out.size(), alias, kFs);
        EXPECT_LT(lwtest::Db(folded / tone), -40) << "ratio " << ratio << ", alias at " << alias << " Hz";
    }
}

TEST(CSynth, VoicesSum)
{
    const auto loop = VoicedLoop();
    const std::vector<float> ratios = {1, 1.5f, 2.25f, 0.5f};
    auto together = Player(loop);
    const auto sum = Play(*together, ratios, 4000);
    std::vector<double> expected(sum.size());
    for (float r : ratios) {
        auto alone = Player(loop);
        const auto one = Play(*alone, {r}, 4000);
        for (size_t i = 0; i < one.size(); ++i)
            expected[i] += one[i];
    }
    for (size_t i = 0; i < sum.size(); ++i)
        ASSERT_NEAR(sum[i], expected[i], 1e-5) << i;
}

// No voices: silence; voices that come back, or play after Clean, start
// again at the loop's start.
// At ratio 1 the loop itself plays, sample for sample.
TEST(CSynth, VoicesRestartAtTheLoopStart)
{
    const auto loop = VoicedLoop();
    auto synth = Player(loop);
    const auto first = Play(*synth, {1}, 1000);
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ(first[static_cast<size_t>(i)], loop[static_cast<size_t>(i)]);
    std::vector<float> out(128, 1.0f);
    synth->Act(out.data(), 128, nullptr, 0);
    EXPECT_EQ(lwtest::Rms(out), 0.0);
    EXPECT_EQ(Play(*synth, {1}, 1000), first);
    Play(*synth, {1, 2}, 500);
    synth->Clean();
    EXPECT_EQ(Play(*synth, {1}, 1000), first);
}

TEST(CSynth, WithoutALoopItPlaysSilence)
{
    const std::vector<float> ratios = {1, 2, 0.5f};
    CSynth never;
    EXPECT_EQ(lwtest::Rms(Play(never, ratios, 512)), 0.0);

    auto emptied = Player(VoicedLoop());
    emptied->Init(static_cast<const void*>(nullptr), 0, false);
    EXPECT_EQ(emptied->Length(), 0);
    EXPECT_EQ(lwtest::Rms(Play(*emptied, ratios, 512)), 0.0);

    std::vector<float> one(64, 1.0f);
    uint32_t position = 12345;
    emptied->ActVoice(one.data(), 64, 1, position);
    EXPECT_EQ(lwtest::Rms(one), 0.0);
}

TEST(CSynth, SixteenBitLoopsAreScaled)
{
    const std::vector<short> loop = {0, 16384, 32767, -32768, -16384, 100, -100, 1};
    CSynth synth;
    synth.Init(loop.data(), static_cast<int>(loop.size()));
    const auto out = Play(synth, {1}, 16);
    for (size_t i = 0; i < out.size(); ++i)
        EXPECT_EQ(out[i], loop[i % loop.size()] / 32768.0f);
}

// Loops shorter than the warm-up (100 samples) or than one step at the
// highest speed still play as steady tones.
TEST(CSynth, ShortLoopsPlaySteadily)
{
    std::vector<float> cycle(40);
    for (int i = 0; i < 40; ++i)
        cycle[static_cast<size_t>(i)] = static_cast<float>(0.5 * std::sin(2 * std::numbers::pi * i / 40));
    auto synth = Player(cycle);
    const auto out = Play(*synth, {1.25f}, 8192); // from the 1/4 copy
    const std::vector<float> tail(out.begin() + 1000, out.end());
    EXPECT_NEAR(ZeroCrossingFrequency(tail), 1.25 * kFs / 40, 0.5);
    const auto spectrumTone = ToneAmplitude(tail.data(), tail.size(), 1.25 * kFs / 40, kFs);
    EXPECT_GT(spectrumTone, 0.4);
    EXPECT_NEAR(lwtest::Rms(tail), spectrumTone / std::sqrt(2.0), 0.01);

    auto tiny = Player(std::vector<float>(cycle.begin(), cycle.begin() + 20));
    const auto fast = Play(*tiny, {32}, 4096);
    for (float v : fast)
        ASSERT_LE(std::fabs(v), 1.0f);
}
