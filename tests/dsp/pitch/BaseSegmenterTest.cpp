// The period segmenter on recordings: where the marks fall on voiced and
// unvoiced signals, what the marks do to the samples, and the hand-out
// bookkeeping between Data and Exit.

#include "dsp/pitch/CBaseSegmenter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <memory>
#include <numbers>
#include <vector>

using namespace lw;

namespace {

constexpr int kBlock = 128;
constexpr double kFs = 44100;

std::vector<float> Tone(double freq, size_t n, double amplitude)
{
    std::vector<float> x(n);
    const int harmonics = std::min(30, static_cast<int>(kFs / 2 / freq));
    for (size_t i = 0; i < n; ++i) {
        const double ph = 2 * std::numbers::pi * freq * static_cast<double>(i) / kFs;
        double s = 0;
        for (int k = 1; k <= harmonics; ++k)
            s += std::sin(k * ph) / std::pow(k, 1.5);
        x[i] = static_cast<float>(amplitude * s / 2);
    }
    return x;
}

struct Recording {
    std::vector<float> out;
    std::vector<size_t> marks;
    int maxPerCall = 0;
};

// One recording: Init, the signal in blocks, Exit.
Recording Record(const std::vector<float>& x, int version = 0, int block = kBlock)
{
    auto seg = std::make_unique<CBaseSegmenter>();
    seg->Init(version);
    Recording r;
    std::vector<float> dst(static_cast<size_t>(block) + 800);
    for (size_t p = 0; p < x.size(); p += static_cast<size_t>(block)) {
        const int n = static_cast<int>(std::min(x.size() - p, static_cast<size_t>(block)));
        int count = -1;
        seg->Data(x.data() + p, n, dst.data(), count);
        EXPECT_GE(count, 0);
        EXPECT_LE(count, n + 800);
        r.maxPerCall = std::max(r.maxPerCall, count);
        r.out.insert(r.out.end(), dst.begin(), dst.begin() + count);
        // Everything not yet handed out waits in the ring: never more than
        // one longest period.
        EXPECT_LE(p + static_cast<size_t>(n) - r.out.size(), 800u);
    }
    int count = -1;
    seg->Exit(dst.data(), count);
    EXPECT_GE(count, 0);
    EXPECT_LE(count, 800);
    r.out.insert(r.out.end(), dst.begin(), dst.begin() + count);
    for (size_t i = 0; i < r.out.size(); ++i)
        if (CBaseSegmenter::IsMarked(r.out[i]))
            r.marks.push_back(i);
    return r;
}

std::vector<long> Spacings(const std::vector<size_t>& marks, size_t from, size_t to)
{
    std::vector<long> d;
    for (size_t i = 1; i < marks.size(); ++i)
        if (marks[i - 1] >= from && marks[i] < to)
            d.push_back(static_cast<long>(marks[i] - marks[i - 1]));
    return d;
}

long Median(std::vector<long> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// Every sample comes out once, in order, changed by at most its lowest bit;
// the first and the last carry a mark.
TEST(BaseSegmenter, HandsOutEverySampleMarkedInTheLowestBit)
{
    const auto x = Tone(150, 20000, 0.6);
    for (int block : {1, 128, 1000}) {
        const auto r = Record(x, 0, block);
        ASSERT_EQ(r.out.size(), x.size()) << "block " << block;
        for (size_t i = 0; i < x.size(); ++i) {
            const uint32_t a = std::bit_cast<uint32_t>(x[i]), b = std::bit_cast<uint32_t>(r.out[i]);
            ASSERT_EQ(a | 1u, b | 1u) << "sample " << i;
        }
        ASSERT_FALSE(r.marks.empty());
        EXPECT_EQ(r.marks.front(), 0u);
        EXPECT_EQ(r.marks.back(), x.size() - 1);
        // Samples are handed out with a delay, once the mark after them is
        // known, so some calls give nothing and some more than a block.
        if (block == 128) {
            EXPECT_GT(r.maxPerCall, 128);
        }
    }
}

// On a voice the marks fall once per period; the version that smooths the
// detector output does the same on a low voice.
TEST(BaseSegmenter, MarksFollowThePeriod)
{
    struct Case {
        double freq;
        int version;
    };
    for (const Case& c : {Case{110, 0}, Case{147, 0}, Case{220, 0}, Case{330, 0}, Case{110, 1}}) {
        const auto x = Tone(c.freq, 44100, 0.5);
        const auto r = Record(x, c.version);
        const double period = kFs / c.freq;
        const auto d = Spacings(r.marks, 4410, 44100 - 1000);
        ASSERT_GT(d.size(), 20u) << c.freq;
        // Whole-sample marks of a period that is not a whole number.
        EXPECT_NEAR(static_cast<double>(Median(d)), period, 1.0) << c.freq << " Hz, version " << c.version;
        const double mean = static_cast<double>(r.marks.back() - r.marks.front()) / static_cast<double>(r.marks.size() - 1);
        EXPECT_NEAR(mean, period, 0.05 * period) << c.freq << " Hz, version " << c.version;
    }
}

// Without any swing (silence; a constant once the step into it has rung
// out) a mark is forced every 800 samples; on noise the marks stay between
// 88 and 800 samples apart.
TEST(BaseSegmenter, UnvoicedSignals)
{
    struct Case {
        float value;
        size_t from;
    };
    for (const Case& c : {Case{0.0f, 0}, Case{0.2f, 20000}}) {
        const std::vector<float> x(40000, c.value);
        const auto r = Record(x);
        const auto d = Spacings(r.marks, c.from, x.size() - 1);
        ASSERT_FALSE(d.empty());
        for (long s : d)
            EXPECT_EQ(s, 800);
    }

    std::vector<float> noise(44100);
    uint32_t state = 12345;
    for (auto& v : noise) {
        state = state * 1664525u + 1013904223u;
        v = static_cast<float>(static_cast<int32_t>(state) / 2147483648.0 * 0.5);
    }
    const auto r = Record(noise);
    const auto d = Spacings(r.marks, 0, noise.size() - 1);
    ASSERT_FALSE(d.empty());
    EXPECT_GE(*std::min_element(d.begin(), d.end()), 88);
    EXPECT_LE(*std::max_element(d.begin(), d.end()), 800);
}

// A new recording starts afresh after an old one, whatever that left.
TEST(BaseSegmenter, InitStartsANewRecording)
{
    auto seg = std::make_unique<CBaseSegmenter>();
    std::vector<float> dst(kBlock + 800);
    const auto x = Tone(130, 5000, 0.7);
    seg->Init(0);
    int count = 0;
    for (size_t p = 0; p + kBlock <= x.size(); p += kBlock)
        seg->Data(x.data() + p, kBlock, dst.data(), count);
    seg->Init(0);
    const float one = 0.25f;
    seg->Data(&one, 1, dst.data(), count);
    ASSERT_EQ(count, 1);
    EXPECT_TRUE(CBaseSegmenter::IsMarked(dst[0]));
    EXPECT_EQ(CBaseSegmenter::WithMark(dst[0], false), 0.25f);
    seg->Exit(dst.data(), count);
    EXPECT_EQ(count, 0); // nothing left: the only sample was already handed out
    seg->Init(0);
    seg->Exit(dst.data(), count);
    EXPECT_EQ(count, 0); // an empty recording
}

} // namespace
