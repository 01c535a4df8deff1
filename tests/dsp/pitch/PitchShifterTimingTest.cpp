// What the shifter does to time: every click of a click train comes out at
// every shift, and a scale correction driven by the pitch tracker leaves the
// same vibrato whether it corrects down or up.

#include "dsp/pitch/CAutoTune.h"
#include "dsp/pitch/CPitchShifter.h"
#include "support/Signals.h"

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

// Clicks (a short ringing burst each) every quarter second after half a
// second, over a quiet sung tone whose periods the shifter skips and repeats.
struct ClickTrain {
    std::vector<float> x;
    std::vector<size_t> at;
};

ClickTrain Clicks(int count)
{
    ClickTrain c;
    const size_t spacing = static_cast<size_t>(0.25 * kFs), lead = static_cast<size_t>(0.5 * kFs);
    c.x.assign((lead + static_cast<size_t>(count + 1) * spacing) / kBlock * kBlock, 0.0f);
    for (size_t i = 0; i < c.x.size(); ++i) {
        const double ph = 2 * std::numbers::pi * 147 * static_cast<double>(i) / kFs;
        c.x[i] = static_cast<float>(0.05 * (std::sin(ph) + 0.5 * std::sin(2 * ph) + 0.3 * std::sin(3 * ph)));
    }
    for (int k = 0; k < count; ++k) {
        const size_t p = lead + static_cast<size_t>(k) * spacing;
        c.at.push_back(p);
        for (int i = 0; i < 64; ++i)
            c.x[p + static_cast<size_t>(i)] =
                static_cast<float>(0.8 * std::exp(-i / 8.0) * std::cos(std::numbers::pi * i / 4));
    }
    return c;
}

// A sung tone: harmonics falling 4.5 dB per octave, with a vibrato of
// `cents` at 5.5 Hz.
std::vector<float> VibratoTone(double freq, double cents, size_t n)
{
    std::vector<float> x(n);
    double phase = 0;
    for (size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / kFs;
        const double f = freq * std::exp2(cents / 1200 * std::sin(2 * std::numbers::pi * 5.5 * t));
        double s = 0;
        for (int k = 1; k * freq < 8000; ++k)
            s += std::sin(k * phase) / std::pow(k, 0.75);
        x[i] = static_cast<float>(0.15 * s);
        phase += 2 * std::numbers::pi * f / kFs;
    }
    return x;
}

} // namespace

// Shifting down reads slower than the input comes in, so whole periods are
// left out; shifting up repeats them. Neither may drop a transient.
TEST(PitchShifterTiming, NoClickIsLostAtAnyShift)
{
    const ClickTrain c = Clicks(16);
    for (int st = -12; st <= 12; ++st) {
        auto ps = std::make_unique<CPitchShifter>();
        const std::vector<float> ratio = {static_cast<float>(std::exp2(st / 12.0))};
        std::vector<float> y(c.x.size());
        for (size_t p = 0; p < c.x.size(); p += kBlock)
            ps->Act(c.x.data() + p, y.data() + p, kBlock, ratio.data(), 1, false);
        float loudest = 0;
        std::vector<float> peaks;
        // Latency is 18 to 37 ms plus up to two periods of reading: look
        // 150 ms on (the clicks are 250 ms apart).
        for (size_t at : c.at) {
            peaks.push_back(lwtest::Peak(y.data() + at, static_cast<size_t>(0.15 * kFs)));
            loudest = std::max(loudest, peaks.back());
        }
        int lost = 0;
        for (float p : peaks)
            lost += p < 0.25f * loudest ? 1 : 0;
        EXPECT_EQ(lost, 0) << st << " semitones";
        EXPECT_GT(loudest, 0.1f) << st << " semitones";
    }
}

// The correction as the NATURAL voice does it: once per block the tracked
// pitch sets the ratio to a note two semitones down or up. The tracker follows
// the vibrato, so the correction takes most of it out; how much is left must
// not depend on the direction.
TEST(PitchShifterTiming, CorrectionLeavesTheSameVibratoDownAndUp)
{
    const size_t n = static_cast<size_t>(4 * kFs) / kBlock * kBlock;
    const std::vector<float> x = VibratoTone(220, 30, n);
    double left[2];
    for (int dir = 0; dir < 2; ++dir) {
        const double target = 220 * std::exp2((dir ? 2 : -2) / 12.0);
        CAutoTune tracker;
        tracker.Init(kFs);
        auto ps = std::make_unique<CPitchShifter>();
        std::vector<float> y(n), block(kBlock);
        for (size_t p = 0; p < n; p += kBlock) {
            std::copy(x.begin() + static_cast<long>(p), x.begin() + static_cast<long>(p + kBlock), block.begin());
            const float f = tracker.Act(block.data(), kBlock);
            const float ratio = static_cast<float>(target / f);
            ps->Act(x.data() + p, y.data() + p, kBlock, &ratio, 1, false);
        }
        // Pitch in 1024-sample frames every 256 samples, after the start.
        std::vector<double> c;
        for (size_t p = static_cast<size_t>(0.6 * kFs); p + 1024 < n; p += 256)
            c.push_back(1200 * std::log2(lwtest::EstimatePitch(y.data() + p, 1024, kFs, 150, 400) / target));
        std::sort(c.begin(), c.end());
        left[dir] = c[c.size() * 98 / 100] - c[c.size() * 2 / 100];
    }
    EXPECT_LT(std::fabs(left[0] - left[1]), 3.0) << "down " << left[0] << " c, up " << left[1] << " c";
    EXPECT_LT(std::max(left[0], left[1]), 30.0); // most of the 60 c is taken out
}
