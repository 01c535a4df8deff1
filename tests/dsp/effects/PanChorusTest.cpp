// The pan-chorus measured on its output: the delays and levels that make the
// pan position, and the depth and rate of the two chorus sweeps.

#include "dsp/effects/CAudioPanChorus.h"

#include "support/Signals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

using namespace lw;

namespace {

constexpr double kFs = 44100;
constexpr int kBlock = 128;

struct Stereo {
    std::vector<float> l, r;
};

Stereo RunPanChorus(CAudioPanChorus& pc, const std::vector<float>& x, float pos, float depth, float speed, float mix,
           int block = kBlock)
{
    Stereo out{std::vector<float>(x.size()), std::vector<float>(x.size())};
    for (size_t w = 0; w < x.size(); w += static_cast<size_t>(block)) {
        const int n = static_cast<int>(std::min(x.size() - w, static_cast<size_t>(block)));
        pc.Set(pos, depth, speed, mix);
        pc.Act(x.data() + w, out.l.data() + w, out.r.data() + w, n);
    }
    return out;
}

std::vector<float> Noise(size_t n, unsigned seed) { return lwtest::Noise(n, seed, 0.5f); }

// Frequency of a sampled sweep from its mid-level crossings.
double SweepRate(const std::vector<double>& v, double step)
{
    const auto [lo, hi] = std::minmax_element(v.begin(), v.end());
    const double mid = 0.5 * (*lo + *hi);
    double first = -1, last = -1;
    int crossings = 0;
    for (size_t i = 1; i < v.size(); ++i)
        if ((v[i - 1] < mid) != (v[i] < mid)) {
            const double t = (static_cast<double>(i - 1) + (mid - v[i - 1]) / (v[i] - v[i - 1])) * step;
            if (first < 0)
                first = t;
            last = t;
            ++crossings;
        }
    return (crossings - 1) / 2.0 / (last - first);
}

} // namespace

TEST(CAudioPanChorus, CentredWithoutChorusIsTheInputDelayedBy20)
{
    CAudioPanChorus pc;
    pc.Init(0);
    const auto x = Noise(2000, 1);
    const Stereo y = RunPanChorus(pc, x, 0, 0.5f, 1, 0);
    for (size_t i = 0; i < x.size(); ++i) {
        const float expected = i < 20 ? 0.0f : x[i - 20];
        ASSERT_EQ(y.l[i], expected) << i;
        ASSERT_EQ(y.r[i], expected) << i;
    }
}

TEST(CAudioPanChorus, PanPositionDelaysAndAttenuatesTheFarChannel)
{
    for (float pos : {-1.0f, -0.5f, 0.5f, 1.0f}) {
        CAudioPanChorus pc;
        pc.Init(44100);
        const auto x = Noise(4 * kBlock, 2);
        // The first block glides from the centre; the later ones hold pos.
        const Stereo y = RunPanChorus(pc, x, pos, 0, 0, 0);
        const int lagL = static_cast<int>(20 + 20 * pos), lagR = static_cast<int>(20 - 20 * pos);
        const float gL = 1 - 0.2f * pos, gR = 1 + 0.2f * pos;
        for (size_t i = kBlock; i < x.size(); ++i) {
            ASSERT_FLOAT_EQ(y.l[i], gL * x[i - static_cast<size_t>(lagL)]) << pos << " at " << i;
            ASSERT_FLOAT_EQ(y.r[i], gR * x[i - static_cast<size_t>(lagR)]) << pos << " at " << i;
        }
    }
}

TEST(CAudioPanChorus, ChorusSweepsItsDelayWithTheSetDepthAndRate)
{
    // A click every 256 samples; the chorus voice alone is 2 x (mix 1) - (mix
    // 0), and the centroid of each click in it gives the sweep's delay.
    constexpr int kSpacing = 256;
    const size_t n = static_cast<size_t>(4 * kFs);
    std::vector<float> x(n, 0.0f);
    for (size_t i = 0; i < n; i += kSpacing)
        x[i] = 1;

    struct Case {
        float depth, speed;
    };
    for (const Case& c : {Case{0.0f, 0.5f}, Case{0.5f, 2.0f}, Case{1.0f, 5.0f}}) {
        CAudioPanChorus dry, wet;
        const Stereo y0 = RunPanChorus(dry, x, 0, c.depth, c.speed, 0);
        const Stereo y1 = RunPanChorus(wet, x, 0, c.depth, c.speed, 1);
        std::vector<double> delayL, delayR;
        for (size_t k = 0; k + kSpacing <= n; k += kSpacing) {
            double sl = 0, wl = 0, sr = 0, wr = 0;
            for (size_t i = k; i < k + kSpacing; ++i) {
                const double cl = 2.0 * y1.l[i] - y0.l[i], cr = 2.0 * y1.r[i] - y0.r[i];
                sl += cl * static_cast<double>(i - k);
                wl += cl;
                sr += cr * static_cast<double>(i - k);
                wr += cr;
            }
            // Beyond the 20-sample centre delay.
            delayL.push_back(sl / wl - 20);
            delayR.push_back(sr / wr - 20);
        }
        const double d = 5 + 80 * c.depth;
        for (const auto* v : {&delayL, &delayR}) {
            const auto [lo, hi] = std::minmax_element(v->begin(), v->end());
            EXPECT_NEAR(*lo, 1.0, 0.5) << c.depth;
            EXPECT_NEAR(*hi, 1 + 2 * d, 0.5) << c.depth;
        }
        const double step = kSpacing / kFs;
        EXPECT_NEAR(SweepRate(delayL, step), 0.1 + 0.9 * c.speed, 0.02 * (0.1 + 0.9 * c.speed)) << c.speed;
        EXPECT_NEAR(SweepRate(delayR, step), 0.2 + 1.1 * c.speed, 0.02 * (0.2 + 1.1 * c.speed)) << c.speed;
    }
}

TEST(CAudioPanChorus, OutOfRangeSettingsAndLongBlocksStayInsideTheHistory)
{
    const auto x = Noise(10000, 3);
    CAudioPanChorus a, b;
    // Held to +-1 and depth 1: the same as the largest valid settings.
    const Stereo ya = RunPanChorus(a, x, 3.0f, 7.0f, 1, 1, 10000);
    const Stereo yb = RunPanChorus(b, x, 1.0f, 1.0f, 1, 1, 10000);
    EXPECT_EQ(ya.l, yb.l);
    EXPECT_EQ(ya.r, yb.r);

    // A block longer than 4096 with a steady position equals shorter blocks.
    CAudioPanChorus c, d;
    const Stereo yc = RunPanChorus(c, x, 0, 1.0f, 1, 1, 10000);
    const Stereo yd = RunPanChorus(d, x, 0, 1.0f, 1, 1, 2500);
    for (size_t i = 0; i < x.size(); ++i) {
        ASSERT_NEAR(yc.l[i], yd.l[i], 1e-4) << i; // phases are kept in float between blocks
        ASSERT_NEAR(yc.r[i], yd.r[i], 1e-4) << i;
    }
}
