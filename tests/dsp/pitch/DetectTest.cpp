// The voice-activity detector on rendered level sequences: start and stop
// of a voice, hysteresis between twice and three times the noise floor, the
// floor that starts high after a reset, and the low-pass that ignores hiss.

#include "dsp/pitch/CDetect.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

using namespace lw;

namespace {

constexpr int kBlock = 128;
constexpr double kFs = 44100;

struct Segment {
    double amplitude; // of the tone
    double seconds;
};

// A tone whose amplitude steps through the segments; phase continuous.
std::vector<float> Steps(std::initializer_list<Segment> segments, double freq = 200)
{
    std::vector<float> x;
    for (const auto& s : segments) {
        const auto n = static_cast<size_t>(s.seconds * kFs);
        for (size_t i = 0; i < n; ++i) {
            const double t = static_cast<double>(x.size()) / kFs;
            x.push_back(static_cast<float>(s.amplitude * std::sin(2 * std::numbers::pi * freq * t)));
        }
    }
    return x;
}

// Detection after every block.
std::vector<bool> Detections(CDetect& d, const std::vector<float>& x)
{
    std::vector<bool> out;
    for (size_t pos = 0; pos + kBlock <= x.size(); pos += kBlock)
        out.push_back(d.Act(x.data() + pos, kBlock));
    return out;
}

bool AnyBetween(const std::vector<bool>& v, double from, double to)
{
    for (size_t b = 0; b < v.size(); ++b) {
        const double t = static_cast<double>((b + 1) * kBlock) / kFs;
        if (t > from && t <= to && v[b])
            return true;
    }
    return false;
}

bool At(const std::vector<bool>& v, double t) { return v[static_cast<size_t>(t * kFs / kBlock) - 1]; }

} // namespace

TEST(CDetect, SilenceNeverDetects)
{
    CDetect d;
    d.Init(44100);
    EXPECT_FALSE(AnyBetween(Detections(d, std::vector<float>(5 * 44100, 0.0f)), 0, 5));
    EXPECT_GE(d.m_noise, 0.001f); // the floor bottoms out
}

TEST(CDetect, VoiceAfterAQuietMomentStartsAndStopsDetection)
{
    CDetect d;
    d.Init(44100);
    // Room hum at 0.01, then a voice ten times louder, then the hum again.
    const auto v = Detections(d, Steps({{0.01, 3}, {0.1, 1}, {0.01, 3}}));
    EXPECT_FALSE(AnyBetween(v, 0, 3));
    EXPECT_TRUE(At(v, 3.1)); // within 100 ms of the onset
    EXPECT_TRUE(At(v, 4.0));
    EXPECT_TRUE(At(v, 4.1)); // hangs on briefly after the voice
    EXPECT_FALSE(AnyBetween(v, 5.5, 7));
}

TEST(CDetect, HysteresisBetweenTwiceAndThreeTimesTheFloor)
{
    // A level about 2.5 times the settled floor: not enough to start a
    // detection, but enough to keep one that a louder onset started.
    struct Run {
        std::vector<float> x;
        bool heldBetween = false, offBetween = false;
    } runs[2] = {{Steps({{0.01, 3}, {0.025, 1}})}, {Steps({{0.01, 3}, {0.1, 0.5}, {0.025, 1}})}};
    for (auto& r : runs) {
        CDetect d;
        d.Init(44100);
        bool was = false;
        for (size_t pos = 0; pos + kBlock <= r.x.size(); pos += kBlock) {
            const bool now = d.Act(r.x.data() + pos, kBlock);
            const float ratio = d.m_signal / d.m_noise;
            if (now && !was) {
                EXPECT_GT(ratio, 3.0f);
            }
            if (!now && was) {
                EXPECT_LT(ratio, 2.0f);
            }
            if (ratio > 2.05f && ratio < 2.95f)
                (now ? r.heldBetween : r.offBetween) = true;
            was = now;
        }
    }
    EXPECT_TRUE(runs[0].offBetween);
    EXPECT_FALSE(runs[0].heldBetween);
    EXPECT_TRUE(runs[1].heldBetween);
}

TEST(CDetect, FirstDetectionAfterResetNeedsALoudVoice)
{
    // The floor starts at 0.25: a voice at level 0.5 straight after the
    // reset goes unnoticed; after a quiet second a voice at 0.07 is found.
    CDetect d;
    d.Init(44100);
    EXPECT_FALSE(AnyBetween(Detections(d, Steps({{0.7, 1}})), 0, 1));
    d.Clean();
    const auto v = Detections(d, Steps({{0.0, 1.5}, {0.1, 0.5}}));
    EXPECT_TRUE(At(v, 2.0));
    // Clean restores the starting floor and clears the detection.
    d.Clean();
    EXPECT_EQ(d.m_noise, 0.25f);
    EXPECT_FALSE(d.m_detect);
    EXPECT_EQ(d.m_FS, 44100.0f);
}

TEST(CDetect, LowPassIgnoresHiss)
{
    // A 6 kHz hiss after a quiet moment: a voice only without the low-pass.
    for (bool lowpass : {true, false}) {
        CDetect d;
        d.Init(44100);
        d.SetUseLowPass(lowpass);
        const auto quiet = Steps({{0.0, 2}});
        Detections(d, quiet);
        const auto hiss = Steps({{0.1, 1}}, 6000);
        EXPECT_EQ(AnyBetween(Detections(d, hiss), 0, 1), !lowpass) << lowpass;
    }
}

TEST(CDetect, BadSamplesDoNotDisableIt)
{
    CDetect d;
    d.Init(44100);
    std::vector<float> bad(1024, std::numeric_limits<float>::quiet_NaN());
    Detections(d, bad);
    const auto v = Detections(d, Steps({{0.0, 1.5}, {0.1, 0.5}}));
    EXPECT_TRUE(At(v, 2.0));
}
