// The polyphase converter: counts, streaming, and what it does to tones.

#include "dsp/filters/CSampleRateConverter.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <numbers>
#include <random>
#include <vector>

using namespace lw;

namespace {

std::vector<float> Noise(size_t n, unsigned seed = 3) { return lwtest::Noise(n, seed, 0.5f); }

// The whole signal through a fresh converter in one call.
std::vector<float> Convert(int fin, int fout, const std::vector<float>& x)
{
    CSampleRateConverter c;
    c.Init(fin, fout);
    std::vector<float> y(static_cast<size_t>(c.Nout(static_cast<int>(x.size()))));
    int count = 0;
    c.Act(x.data(), 1, static_cast<int>(x.size()), y.data(), 1, count);
    EXPECT_EQ(count, static_cast<int>(y.size()));
    return y;
}

} // namespace

TEST(CSampleRateConverter, RatiosAndCounts)
{
    struct {
        int fin, fout, L, M, n, nout;
    } const cases[] = {{48000, 44100, 147, 160, 480, 441}, {44100, 48000, 160, 147, 441, 480},
                       {96000, 44100, 147, 320, 960, 441}, {44100, 88200, 2, 1, 128, 256},
                       {22050, 44100, 2, 1, 1, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.fin << " -> " << c.fout);
        CSampleRateConverter src;
        src.Init(c.fin, c.fout);
        EXPECT_EQ(src.Phases(), c.L);
        EXPECT_EQ(src.Step(), c.M);
        EXPECT_EQ(src.Nout(c.n), c.nout);
        // Nin is the least input that yields k outputs, from any state.
        auto x = Noise(5000);
        int pos = 0;
        for (int round = 0; round < 6; ++round) {
            for (int k : {1, 2, 100, 441, 512}) {
                const int need = src.Nin(k);
                EXPECT_GE(src.Nout(need), k) << k;
                if (need > 0) {
                    EXPECT_LT(src.Nout(need - 1), k) << k;
                }
            }
            int count = 0;
            std::vector<float> y(2000);
            const int n = 37 + 101 * round;
            src.Act(x.data() + pos, 1, n, y.data(), 1, count);
            pos += n;
        }
    }
}

TEST(CSampleRateConverter, EqualRatesCopy)
{
    CSampleRateConverter c;
    c.Init(44100, 44100);
    const auto x = Noise(64);
    std::vector<float> y(64);
    int count = 0;
    c.Act(x.data(), 1, 64, y.data(), 1, count);
    EXPECT_EQ(count, 64);
    EXPECT_EQ(y, x);
    EXPECT_EQ(c.Nout(10), 10);
}

// Uneven blocks (count 0), strides, and exact-count requests with carried
// surplus all give the same stream as one call over the whole signal.
TEST(CSampleRateConverter, StreamingIsSeamless)
{
    for (auto [fin, fout] : {std::pair{48000, 44100}, std::pair{44100, 48000}}) {
        SCOPED_TRACE(fin);
        const auto x = Noise(20000);
        const auto whole = Convert(fin, fout, x);

        // Count 0, interleaved stereo-like strides.
        CSampleRateConverter a;
        a.Init(fin, fout);
        std::vector<float> got;
        size_t pos = 0;
        const int sizes[] = {1, 256, 17, 4096, 0, 999};
        for (int s = 0; pos < x.size(); ++s) {
            const int n = static_cast<int>(std::min<size_t>(sizes[s % 6], x.size() - pos));
            std::vector<float> in(2 * static_cast<size_t>(n)), out(2 * 5000);
            for (int i = 0; i < n; ++i)
                in[2 * i + 1] = x[pos + i];
            int count = 0;
            const int expect = a.Nout(n);
            a.Act(in.data() + 1, 2, n, out.data(), 2, count);
            ASSERT_EQ(count, expect);
            for (int i = 0; i < count; ++i)
                got.push_back(out[2 * i]);
            pos += n;
        }
        EXPECT_EQ(got, whole);

        // Exact counts, fed a little more input than needed each time, so a
        // surplus builds up and is delivered first.
        CSampleRateConverter b;
        b.Init(fin, fout);
        got.clear();
        pos = 0;
        while (true) {
            const int k = 300;
            const int n = b.Nin(k) + 3;
            if (pos + n > x.size())
                break;
            std::vector<float> out(k);
            int count = k;
            b.Act(x.data() + pos, 1, n, out.data(), 1, count);
            ASSERT_EQ(count, k);
            got.insert(got.end(), out.begin(), out.end());
            pos += static_cast<size_t>(n);
        }
        ASSERT_GT(got.size(), 10000u);
        EXPECT_EQ(std::vector<float>(got.begin(), got.end()),
                  std::vector<float>(whole.begin(), whole.begin() + static_cast<long>(got.size())));
    }
}

TEST(CSampleRateConverter, ShortInputIsPaddedWithSilenceToTheExactCount)
{
    // The output converter is asked for 512 host frames but holds too few
    // engine samples (or none at all): it still delivers 512, the samples it
    // got first and then converted silence.
    for (int n : {400, 0}) {
        SCOPED_TRACE(n);
        const auto x = lwtest::Sine(1000, 44100, 4000);
        CSampleRateConverter c;
        c.Init(44100, 48000);
        int warmCount = 0;
        std::vector<float> warm(5000);
        c.Act(x.data(), 1, 2000, warm.data(), 1, warmCount); // a running state

        std::vector<float> out(512, 7.0f);
        int count = 512;
        ASSERT_GT(c.Nin(512), n);
        c.Act(x.data() + 2000, 1, n, out.data(), 1, count);
        EXPECT_EQ(count, 512);

        std::vector<float> padded(x.begin(), x.begin() + 2000 + n);
        padded.resize(padded.size() + 1000, 0.0f);
        const auto ref = Convert(44100, 48000, padded);
        for (int i = 0; i < 512; ++i)
            ASSERT_EQ(out[i], ref[static_cast<size_t>(warmCount + i)]) << i;
    }
}

namespace {

// Gain in dB of a tone through the converter, measured on the settled middle.
double ToneGainDb(int fin, int fout, double freq, double measureAt)
{
    const auto x = lwtest::Sine(freq, fin, static_cast<size_t>(fin / 2), 0.5);
    const auto y = Convert(fin, fout, x);
    const size_t skip = 200;
    return lwtest::Db(lwtest::ToneAmplitude(y.data() + skip, y.size() - 2 * skip, measureAt, fout) / 0.5);
}

} // namespace

TEST(CSampleRateConverter, PassBandIsFlat)
{
    for (auto [fin, fout] : {std::pair{48000, 44100}, std::pair{44100, 48000}}) {
        double lo = 0, hi = -100;
        for (double f = 50; f <= 16000; f *= 1.25) {
            const double db = ToneGainDb(fin, fout, f, f);
            lo = std::min(lo, db);
            hi = std::max(hi, db);
        }
        std::printf("[ measured ] %d -> %d pass band 50 Hz..16 kHz: %+.4f .. %+.4f dB\n", fin, fout, lo, hi);
        EXPECT_GT(lo, -0.1);
        EXPECT_LT(hi, 0.1);
        // 90 % of the lower Nyquist frequency is the half-amplitude point.
        const double edge = ToneGainDb(fin, fout, 0.9 * 22050, 0.9 * 22050);
        EXPECT_NEAR(edge, -6.0, 1.0);
    }
}

TEST(CSampleRateConverter, TonesAboveTheLowerNyquistAreRejected)
{
    struct {
        int fin, fout;
        double tone, alias; // where the leak would be heard
        double maxDb;
    } const cases[] = {
        {48000, 44100, 23000, 44100 - 23000, -55},
        {48000, 44100, 22500, 44100 - 22500, -50},
        {44100, 48000, 15000, 48000 - (44100 - 15000), -55}, // the image at 29.1 kHz
    };
    for (const auto& c : cases) {
        const double db = ToneGainDb(c.fin, c.fout, c.tone, c.alias);
        std::printf("[ measured ] %d -> %d tone %.0f Hz leaks at %.0f Hz: %.1f dB\n", c.fin, c.fout, c.tone, c.alias, db);
        EXPECT_LT(db, c.maxDb);
    }
}

TEST(CSampleRateConverter, DelayIsTwentyFiveInputSamples)
{
    // Output m is the input at time m * fin / fout - 25 input samples: a low
    // tone comes out as the same tone shifted by exactly that much.
    for (auto [fin, fout] : {std::pair{48000, 44100}, std::pair{44100, 48000}}) {
        const double f = 997;
        const auto x = lwtest::Sine(f, fin, 9600, 0.5);
        const auto y = Convert(fin, fout, x);
        double err = 0;
        for (size_t m = 100; m < y.size(); ++m) {
            const double t = static_cast<double>(m) * fin / fout - 25;
            err = std::max(err, std::fabs(y[m] - 0.5 * std::sin(2 * std::numbers::pi * f * t / fin)));
        }
        EXPECT_LT(err, 1e-3) << fin;
    }
}
