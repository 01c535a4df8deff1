// The octave pyramid and the wavetable mip-map.

#include "dsp/filters/CircularDownsample.h"
#include "dsp/filters/CSubSampler.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <random>
#include <vector>

using namespace lw;

namespace {

std::vector<float> Noise(size_t n, unsigned seed = 5) { return lwtest::Noise(n, seed, 1.0f); }

std::vector<int> Sizes(const CSubSampler& s)
{
    std::vector<int> v;
    for (int k = 0; k < CSubSampler::kLevels; ++k)
        v.push_back(s.Size(k));
    return v;
}

} // namespace

TEST(CSubSampler, LevelSizesFromCleanAndTheSlowLevelsCadence)
{
    auto s = std::make_unique<CSubSampler>();
    const auto x = Noise(128);
    s->EnterData(x.data(), 128);
    EXPECT_EQ(Sizes(*s), (std::vector<int>{128, 64, 32, 16, 8, 4, 2, 1, 1, 1}));
    // Level 7 gets one sample a block; level 8 then one every second block,
    // level 9 one every fourth.
    std::vector<int> l8, l9;
    for (int b = 0; b < 8; ++b) {
        s->EnterData(x.data(), 128);
        l8.push_back(s->Size(8));
        l9.push_back(s->Size(9));
    }
    EXPECT_EQ(l8, (std::vector<int>{0, 1, 0, 1, 0, 1, 0, 1}));
    EXPECT_EQ(l9, (std::vector<int>{0, 0, 0, 1, 0, 0, 0, 1}));
}

// Cutting a signal into blocks of any sizes gives, level by level, exactly
// the samples of one big block; EnterZero lays out the same sizes.
TEST(CSubSampler, AnyBlockingStreamsSeamlessly)
{
    const int total = 4000;
    const auto x = Noise(total);
    auto whole = std::make_unique<CSubSampler>();
    whole->EnterData(x.data(), total);

    auto s = std::make_unique<CSubSampler>();
    auto z = std::make_unique<CSubSampler>();
    std::vector<std::vector<float>> levels(CSubSampler::kLevels);
    const int blocks[] = {128, 37, 1, 0, 64, 255, 3, 512};
    int pos = 0;
    for (int b = 0; pos < total; ++b) {
        const int n = std::min(blocks[b % 8], total - pos);
        s->EnterData(x.data() + pos, n);
        z->EnterZero(n);
        ASSERT_EQ(Sizes(*z), Sizes(*s));
        for (int k = 0; k < CSubSampler::kLevels; ++k) {
            levels[k].insert(levels[k].end(), s->Data(k), s->Data(k) + s->Size(k));
            for (int i = 0; i < z->Size(k); ++i)
                ASSERT_EQ(z->Data(k)[i], 0.0f);
        }
        pos += n;
    }
    for (int k = 0; k < CSubSampler::kLevels; ++k) {
        SCOPED_TRACE(k);
        ASSERT_EQ(static_cast<int>(levels[k].size()), whole->Size(k));
        EXPECT_EQ(levels[k], std::vector<float>(whole->Data(k), whole->Data(k) + whole->Size(k)));
        EXPECT_EQ(whole->Size(k), (total + (1 << k) - 1) >> k);
    }
}

TEST(CSubSampler, BlockLargerThanCapacityIsCut)
{
    auto s = std::make_unique<CSubSampler>();
    std::vector<float> x(8000, 0.1f);
    s->EnterData(x.data(), 8000);
    EXPECT_EQ(s->Size(0), CSubSampler::kMaxBlock);
    int sum = 0;
    for (int k = 0; k < CSubSampler::kLevels; ++k)
        sum += s->Size(k);
    EXPECT_LE(sum, CSubSampler::kCapacity);
}

// A low tone keeps its level down the analysis pyramid; a tone written into
// a coarse level of a synthesis pyramid comes out of Up at full rate, at the
// same level and pitch, its images suppressed.
TEST(CSubSampler, TonesThroughAnalysisAndUp)
{
    const double fs = 44100;
    const int block = 128, blocks = 400;
    for (int level : {1, 3, 5}) {
        SCOPED_TRACE(level);
        const double rate = fs / (1 << level);
        const double f = 0.08 * rate; // within every stage's flat band
        auto ana = std::make_unique<CSubSampler>();
        auto syn = std::make_unique<CSubSampler>();
        const auto x = lwtest::Sine(f, fs, static_cast<size_t>(block) * blocks, 0.5);
        std::vector<float> down, up;
        double t = 0; // phase of the written tone, in level samples
        for (int b = 0; b < blocks; ++b) {
            ana->EnterData(x.data() + b * block, block);
            down.insert(down.end(), ana->Data(level), ana->Data(level) + ana->Size(level));

            syn->EnterZero(block);
            float* d = syn->Data(level);
            for (int i = 0; i < syn->Size(level); ++i, t += 1)
                d[i] = static_cast<float>(0.5 * std::sin(2 * std::numbers::pi * 0.08 * t));
            syn->Up();
            up.insert(up.end(), syn->Data(0), syn->Data(0) + syn->Size(0));
        }
        const size_t skipD = down.size() / 4, skipU = up.size() / 4;
        const double downDb = lwtest::Db(lwtest::ToneAmplitude(down.data() + skipD, down.size() - skipD, f, rate) / 0.5);
        const double upDb = lwtest::Db(lwtest::ToneAmplitude(up.data() + skipU, up.size() - skipU, f, fs) / 0.5);
        const double imageDb = lwtest::Db(lwtest::ToneAmplitude(up.data() + skipU, up.size() - skipU, rate - f, fs) / 0.5);
        std::printf("[ measured ] level %d: analysis %+.2f dB, up %+.2f dB, first image %.1f dB\n", level, downDb, upDb, imageDb);
        EXPECT_NEAR(downDb, 0.0, 0.3 * level);
        EXPECT_NEAR(upDb, 0.0, 0.3 * level);
        EXPECT_LT(imageDb, -30);
        EXPECT_NEAR(lwtest::EstimatePitch(up.data() + skipU, up.size() - skipU, fs, f / 2, f * 2), f, f * 0.01);
    }
}

namespace {

std::vector<float> Cycles(int n, int cycles, double amplitude = 1)
{
    std::vector<float> x(n);
    for (int i = 0; i < n; ++i)
        x[i] = static_cast<float>(amplitude * std::sin(2 * std::numbers::pi * cycles * i / n));
    return x;
}

} // namespace

TEST(CircularDownsample, MipMapKeepsLowTonesInPlaceAndFitsItsLayout)
{
    const int n = 2048;
    std::vector<float> mip(2 * n + 1, 123.0f);
    const auto period = Cycles(n, 8);
    std::copy(period.begin(), period.end(), mip.begin());
    ASSERT_EQ(CircularDownsampleTwofoldHierarchical(mip.data(), n, mip.data() + n), 1);
    EXPECT_EQ(mip[2 * n - 1], 123.0f); // 1024 + 512 + ... + 1 = 2047 written, not one more
    EXPECT_NE(mip[2 * n - 2], 123.0f);

    // While eight cycles stay well below a table's Nyquist frequency, each
    // table is the same sine at nearly the same level; the reduction filter
    // leaves it a little late (one to three of the table's own samples, growing down the map).
    const float* t = mip.data() + n;
    for (int size = n / 2; size >= 64; t += size, size /= 2) {
        SCOPED_TRACE(size);
        double best = 1e9;
        for (double lag = 0; lag <= 3; lag += 0.01) {
            double err = 0;
            for (int i = 0; i < size; ++i)
                err = std::max(err, std::fabs(t[i] - std::sin(2 * std::numbers::pi * 8 * (i - lag) / size)));
            best = std::min(best, err);
        }
        EXPECT_LT(best, 0.035);
    }
}

TEST(CircularDownsample, TonesAboveTheNewNyquistAreRemoved)
{
    const int n = 256;
    for (int cycles : {77, 90, 120}) {
        const auto period = Cycles(n, cycles);
        std::vector<float> out(n / 2);
        ASSERT_EQ(CircularDownsampleTwofold(period.data(), n, out.data()), 1);
        EXPECT_LT(lwtest::Db(lwtest::Rms(out) / lwtest::Rms(period)), -40) << cycles;
    }
}

TEST(CircularDownsample, RejectsSizesItCannotHalve)
{
    std::vector<float> in(1000, 1.0f), out(1000, 5.0f);
    EXPECT_EQ(CircularDownsampleTwofold(in.data(), 7, out.data()), 0);
    EXPECT_EQ(CircularDownsampleTwofoldHierarchical(in.data(), 1000, out.data()), 0);
    EXPECT_EQ(out, std::vector<float>(1000, 5.0f));
}

TEST(CircularDownsample, AccessPicksTheLargestTableReadBelowFourSamplesPerOutput)
{
    const int n = 2048;
    std::vector<float> mip(2 * n);
    struct {
        int n;
        float f;
        int size, offset;
    } const cases[] = {
        {2048, 0.01f, 256, 2048 + 1024 + 512},
        {2048, 0.001f, 2048, 0},
        {2048, 0.25f, 8, 4096 - 16},
        {2048, 5.0f, 1, 4096 - 2}, // stops after leaving the 2-sample table
        {1, 10.0f, 1, 0},
    };
    for (const auto& c : cases) {
        float* table = nullptr;
        int size = 0;
        CircularAccess(mip.data(), c.n, c.f, table, size);
        EXPECT_EQ(size, c.size) << c.f;
        EXPECT_EQ(table - mip.data(), c.offset) << c.f;
    }
}
