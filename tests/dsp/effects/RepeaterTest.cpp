// The phrase repeater through whole sung phrases: it waits, records with
// pre-roll, plays the phrase back sample for sample, and listens again; plus
// the voice detector it relies on.

#include "dsp/pitch/CDetect.h"
#include "dsp/effects/CRepeater.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <utility>
#include <random>
#include <vector>

using namespace lw;

namespace {

constexpr double kFs = 44100;
constexpr int kBlock = 128;

// Segments of (seconds, amplitude): a sung 220 Hz tone with 10 ms fades at
// both ends, or silence where the amplitude is 0.
std::vector<float> Sing(const std::vector<std::pair<double, float>>& segments)
{
    std::vector<float> x;
    for (const auto& [seconds, amplitude] : segments) {
        const size_t n = static_cast<size_t>(seconds * kFs);
        const double fade = 0.010 * kFs;
        for (size_t i = 0; i < n; ++i) {
            const double env = std::min({1.0, i / fade, (n - i) / fade});
            x.push_back(static_cast<float>(amplitude * env * std::sin(2 * std::numbers::pi * 220 * i / kFs)));
        }
    }
    return x;
}

// Silence, a tone, silence.
std::vector<float> Phrase(double before, double sung, double after, float amplitude = 0.3f)
{
    return Sing({{before, 0.0f}, {sung, amplitude}, {after, 0.0f}});
}

struct Take {
    std::vector<float> out;
    std::vector<int32_t> state; // after each block
};

Take Play(CRepeater& rep, const std::vector<float>& x)
{
    Take r{std::vector<float>(x.size(), 7.0f), {}};
    for (size_t w = 0; w + kBlock <= x.size(); w += kBlock) {
        rep.Act(x.data() + w, r.out.data() + w, kBlock);
        r.state.push_back(rep.GetState());
    }
    return r;
}

size_t FirstBlockIn(const Take& r, int32_t state, size_t from = 0)
{
    for (size_t k = from; k < r.state.size(); ++k)
        if (r.state[k] == state)
            return k;
    return r.state.size();
}

} // namespace

TEST(CRepeater, RecordsAPhraseWithPreRollAndPlaysItBackOnce)
{
    CRepeater rep;
    EXPECT_EQ(rep.GetState(), CRepeater::kNotInitialised);
    rep.Init(44100, 10, true);
    EXPECT_EQ(rep.RingLength(), 524288);
    EXPECT_EQ(rep.GetState(), CRepeater::kIdle);

    // 2.5 s of silence lets the noise floor settle, so a moderate voice is heard.
    const double onset = 2.5;
    const auto x = Phrase(onset, 1.5, 6.0);
    const Take r = Play(rep, x);

    const size_t heard = FirstBlockIn(r, CRepeater::kListening);
    const size_t playing = FirstBlockIn(r, CRepeater::kRepeating, heard);
    const size_t again = FirstBlockIn(r, CRepeater::kIdle, playing);
    ASSERT_LT(again, r.state.size());
    for (size_t k = 0; k < heard; ++k)
        ASSERT_EQ(r.state[k], CRepeater::kIdle) << k;
    // Heard within 60 ms of the onset; playback once the voice has died away.
    const double heardAt = (heard + 1) * kBlock / kFs;
    EXPECT_GT(heardAt, onset);
    EXPECT_LT(heardAt, onset + 0.06);
    EXPECT_GT(playing * kBlock / kFs, onset + 1.5);

    // Silent until playback; then exactly the recording, starting 0.2 s
    // before the detection (so before the onset); then silent again.
    const size_t start = (heard + 1) * kBlock - 8820;
    const size_t end = (playing + 1) * kBlock; // where recording stopped
    EXPECT_LT(start, static_cast<size_t>(onset * kFs));
    const size_t from = playing * kBlock;
    for (size_t i = 0; i < from; ++i)
        ASSERT_EQ(r.out[i], 0.0f) << i;
    for (size_t j = 0; j < end - start; ++j)
        ASSERT_EQ(r.out[from + j], x[start + j]) << j;
    for (size_t i = from + (end - start); i < r.state.size() * kBlock; ++i)
        ASSERT_EQ(r.out[i], 0.0f) << i;
    // Back to listening: no further state but idle.
    for (size_t k = again; k < r.state.size(); ++k)
        EXPECT_EQ(r.state[k], CRepeater::kIdle) << k;
}

TEST(CRepeater, CutsALongPhraseAtTheLongestLengthPlusPreRoll)
{
    CRepeater rep;
    rep.Init(44100, 10, true);
    // 12 s of syllables (a steady tone would soon count as the noise floor).
    std::vector<std::pair<double, float>> song{{2.0, 0.0f}};
    for (int k = 0; k < 24; ++k) {
        song.emplace_back(0.25, 0.3f);
        song.emplace_back(0.25, 0.0f);
    }
    const auto x = Sing(song);
    const Take r = Play(rep, x);
    const size_t heard = FirstBlockIn(r, CRepeater::kListening);
    const size_t playing = FirstBlockIn(r, CRepeater::kRepeating, heard);
    ASSERT_LT(playing, r.state.size());
    const long start = static_cast<long>((heard + 1) * kBlock) - 8820;
    const long length = static_cast<long>((playing + 1) * kBlock) - start;
    // Cut while still singing, 10 s plus the pre-roll (to within a block).
    EXPECT_LT((playing + 1) * kBlock / kFs, 2.0 + 12.0);
    EXPECT_LE(length, 441000 + 8820);
    EXPECT_GT(length, 441000 + 8820 - kBlock);
    const size_t from = playing * kBlock;
    for (long j = 0; j < 2000; ++j)
        ASSERT_EQ(r.out[from + static_cast<size_t>(j)], x[static_cast<size_t>(start + j)]) << j;
}

TEST(CRepeater, WithoutAVoiceItWaitsInSilence)
{
    CRepeater rep;
    rep.Init(0, 10, true);
    // 60 s of faint room noise.
    std::mt19937 gen(4);
    std::normal_distribution<float> d(0, 0.001f);
    std::vector<float> x(static_cast<size_t>(60 * kFs));
    for (auto& v : x)
        v = d(gen);
    const Take r = Play(rep, x);
    for (int32_t s : r.state)
        ASSERT_EQ(s, CRepeater::kIdle);
    for (size_t i = 0; i + kBlock <= x.size(); ++i)
        ASSERT_EQ(r.out[i], 0.0f) << i;
}

TEST(CRepeater, PausedOrUninitialisedItStaysSilent)
{
    const auto x = Phrase(0.2, 1.0, 1.0, 1.5f);

    CRepeater none;
    const Take r0 = Play(none, x);
    for (int32_t s : r0.state)
        ASSERT_EQ(s, CRepeater::kNotInitialised);
    for (size_t i = 0; i + kBlock <= x.size(); ++i)
        ASSERT_EQ(r0.out[i], 0.0f) << i;
    none.Clean();
    EXPECT_EQ(none.GetState(), CRepeater::kNotInitialised);

    CRepeater paused;
    paused.Init(44100, 10, false);
    EXPECT_EQ(paused.GetState(), CRepeater::kPaused);
    const Take r1 = Play(paused, x);
    for (int32_t s : r1.state)
        ASSERT_EQ(s, CRepeater::kPaused);
    for (size_t i = 0; i + kBlock <= x.size(); ++i)
        ASSERT_EQ(r1.out[i], 0.0f) << i;
}

TEST(CRepeater, CleanWhileRecordingStartsListeningAfresh)
{
    CRepeater rep;
    rep.Init(44100, 10, true);
    const auto x = Phrase(0.1, 0.5, 0.0, 1.5f);
    const Take r = Play(rep, x);
    ASSERT_EQ(rep.GetState(), CRepeater::kListening);
    rep.Clean();
    EXPECT_EQ(rep.GetState(), CRepeater::kIdle);
    // The detector was reset too: a moderate voice right after is not heard.
    const auto quiet = Phrase(0.0, 0.3, 0.0, 0.3f);
    const Take q = Play(rep, quiet);
    for (int32_t s : q.state)
        ASSERT_EQ(s, CRepeater::kIdle);
}

TEST(RepeaterDetector, NeedsALoudVoiceUntilTheFloorHasSettled)
{
    const auto detect = [](const std::vector<float>& x) {
        CDetect d; // as the repeater resets it
        bool any = false;
        for (size_t w = 0; w + kBlock <= x.size(); w += kBlock)
            any |= d.Act(x.data() + w, kBlock);
        return any;
    };
    EXPECT_FALSE(detect(std::vector<float>(static_cast<size_t>(5 * kFs), 0.0f)));
    EXPECT_FALSE(detect(Phrase(0.0, 0.3, 0.0, 0.3f)));
    EXPECT_TRUE(detect(Phrase(0.0, 0.5, 0.0, 1.5f)));
    EXPECT_TRUE(detect(Phrase(2.0, 0.3, 0.0, 0.3f)));
}
