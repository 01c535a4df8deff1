// The stereo feedback delay: where its echoes land, how they decay, how a
// fresh or changed tap fades in, and what happens without rings.

#include "dsp/effects/CAudioDelay.h"

#include "support/Signals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

using namespace lw;

namespace {

constexpr int kBlock = 128;

struct Stereo {
    std::vector<float> l, r;
};

// Runs the delay in engine-sized blocks, setting it before each block.
Stereo RunDelay(CAudioDelay& delay, const std::vector<float>& l, const std::vector<float>& r, int samples,
           float feedback, float mix)
{
    Stereo out{std::vector<float>(l.size()), std::vector<float>(l.size())};
    for (size_t w = 0; w < l.size(); w += kBlock) {
        const int n = static_cast<int>(std::min(l.size() - w, static_cast<size_t>(kBlock)));
        delay.Set(samples, feedback, mix);
        delay.Act(l.data() + w, r.data() + w, out.l.data() + w, out.r.data() + w, n);
    }
    return out;
}

std::vector<float> Noise(size_t n, unsigned seed) { return lwtest::Noise(n, seed, 0.5f); }

} // namespace

TEST(CAudioDelay, EchoesRepeatAtTheDelayAndDecayByTheFeedback)
{
    struct Case {
        int samples;
        float feedback, mix;
    };
    for (const Case& c : {Case{5000, 0.5f, 0.7f}, Case{22050, 0.25f, 1.0f}, Case{88700, 0.9f, 0.3f}}) {
        CAudioDelay delay;
        delay.Init();
        delay.SetMaxDelaySamples(128000);
        ASSERT_EQ(delay.RingLength(), 131072);
        // The click comes once the first 256 samples of history exist, so
        // its echo is not inside the fade-in of a fresh tap.
        const size_t click = 1000;
        std::vector<float> l(click + 4 * static_cast<size_t>(c.samples) + 10, 0.0f), r = l;
        l[click] = 1;
        r[click] = -0.5f;
        const Stereo y = RunDelay(delay, l, r, c.samples, c.feedback, c.mix);
        int echoes = 0;
        for (size_t i = 0; i < l.size(); ++i) {
            if (i == click) {
                EXPECT_EQ(y.l[i], 1.0f);
                continue;
            }
            if (i > click && (i - click) % static_cast<size_t>(c.samples) == 0) {
                const int k = static_cast<int>((i - click) / static_cast<size_t>(c.samples));
                const float expected = c.mix * std::pow(c.feedback, static_cast<float>(k - 1));
                EXPECT_FLOAT_EQ(y.l[i], expected) << c.samples << " echo " << k;
                EXPECT_FLOAT_EQ(y.r[i], -0.5f * expected) << c.samples << " echo " << k;
                ++echoes;
            } else {
                ASSERT_EQ(y.l[i], 0.0f) << c.samples << " at " << i;
                ASSERT_EQ(y.r[i], 0.0f) << c.samples << " at " << i;
            }
        }
        EXPECT_EQ(echoes, 4);
    }
}

TEST(CAudioDelay, AfterCleanTheEchoFadesInOver256Samples)
{
    CAudioDelay delay;
    delay.SetMaxDelaySamples(128000);
    delay.Set(700, 0.5f, 0.5f);
    const std::vector<float> warm = Noise(2048, 1);
    std::vector<float> sink(2048);
    delay.Act(warm.data(), warm.data(), sink.data(), sink.data(), 2048);

    // Constant input after Clean: dry only until the history is longer than
    // the delay, then the echo ramps in by 1/256 per sample.
    delay.Clean();
    const int D = 1000;
    const std::vector<float> one(2000, 1.0f);
    const Stereo y = RunDelay(delay, one, one, D, 0, 1);
    for (int i = 0; i < 2000; ++i) {
        const float expected = i <= D ? 1.0f : 1.0f + std::min(i - D, 256) / 256.0f;
        ASSERT_EQ(y.l[static_cast<size_t>(i)], expected) << i;
        ASSERT_EQ(y.r[static_cast<size_t>(i)], expected) << i;
    }
}

TEST(CAudioDelay, ChangingTheTimeCrossfadesTheTapsAcrossOneBlock)
{
    CAudioDelay delay;
    delay.SetMaxDelaySamples(128000);
    const std::vector<float> x = Noise(6 * 1024, 2);
    std::vector<float> yl(x.size()), yr(x.size());
    const int D1 = 1000, D2 = 1500;
    const size_t change = 4096; // a block boundary, well after the fade-in
    for (size_t w = 0; w < x.size(); w += kBlock) {
        delay.Set(w < change ? D1 : D2, 0, 1);
        delay.Act(x.data() + w, x.data() + w, yl.data() + w, yr.data() + w, kBlock);
    }
    for (size_t i = change - kBlock; i < change + 2 * kBlock; ++i) {
        float wet;
        if (i < change) {
            wet = x[i - D1];
        } else if (i < change + kBlock) {
            const float w = 1.0f - static_cast<float>(i - change) / kBlock;
            wet = w * x[i - D1] + (1 - w) * x[i - D2];
        } else {
            wet = x[i - D2];
        }
        ASSERT_NEAR(yl[i], x[i] + wet, 1e-6) << i;
    }
}

TEST(CAudioDelay, RingLengthLimitsAndMissingRings)
{
    CAudioDelay delay;
    delay.SetMaxDelaySamples(1000); // 1256 rounded up
    EXPECT_EQ(delay.RingLength(), 2048);

    // A delay beyond the ring is held to its reach: the ring less the 256
    // samples of slack it was sized with.
    std::vector<float> l(6000, 0.0f);
    l[300] = 1;
    const Stereo y = RunDelay(delay, l, l, 5000, 0, 1);
    for (size_t i = 301; i < l.size(); ++i)
        EXPECT_EQ(y.l[i], i == 300 + 2048 - 256 ? 1.0f : 0.0f) << i;

    // Without rings the signal passes untouched.
    delay.SetMaxDelaySamples(0);
    EXPECT_EQ(delay.RingLength(), 0);
    const std::vector<float> x = Noise(512, 3);
    const Stereo dry = RunDelay(delay, x, x, 100, 0.5f, 1);
    EXPECT_EQ(dry.l, x);
    EXPECT_EQ(dry.r, x);
}

TEST(CAudioDelay, ReportsThePeakWrittenIntoTheRings)
{
    CAudioDelay delay;
    delay.SetMaxDelaySamples(128000);
    std::vector<float> l(kBlock, 0.0f), r(kBlock, 0.0f);
    l[5] = 0.25f;
    r[9] = -0.75f;
    delay.Set(1000, 0.5f, 1);
    delay.Act(l.data(), r.data(), l.data(), r.data(), kBlock);
    EXPECT_EQ(delay.Amplitude(), 0.75f);
}
