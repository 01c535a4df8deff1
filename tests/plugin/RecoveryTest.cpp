// What a host can do to the unit that must not break it: invalid samples, a
// full main queue, destroying the unit with work still posted for it.

#include "support/AUTestHost.h"
#include "support/UnitHarness.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace lw;
using lwtest::AUTestHost;

namespace {

double RmsOf(const std::vector<float>& x, size_t from, size_t to)
{
    return lwtest::Rms(x.data() + from, to - from);
}

} // namespace

TEST(Recovery, ASilencedCallStillAppliesItsEvents)
{
    lwtest::UnitHarness h;
    auto in = lwtest::Sine(300, 44100, 512);
    in[0] = std::numeric_limits<float>::quiet_NaN();
    h.AddParameterEvent(100, "DeMi", 0.7f);
    lw::CEvent noteOn{FourCC("midi"), 10, 0x90, 61, 100, 0, 0.0f}, noteOff{FourCC("midi"), 20, 0x80, 61, 0, 0, 0.0f};
    h.events.insert(h.events.begin(), {noteOn, noteOff});
    std::vector<float> l, r;
    h.Call(in.data(), 512, 0, l, r);
    EXPECT_EQ(lwtest::Rms(l), 0.0) << "the call is silent";
    EXPECT_EQ(h.unit->Settings.Delay_Mix, 0.7f) << "but its automation step counts";
    EXPECT_FALSE(h.unit->State.MidiKey[61]) << "and its note-off too";
}

TEST(Recovery, ACleanUpTheFullQueueRefusedIsAskedForAgain)
{
    lwtest::UnitHarness h;
    h.unit->Settings.VoiceVocoderMix = 0;
    const auto in = lwtest::Sine(440, 44100, 512);
    std::vector<float> l, r;
    int filled = 0;
    while (CMainQueue::Get().PostRealtime([](void*, int64_t) {}, nullptr))
        ++filled;
    ASSERT_GT(filled, 0);
    h.BreakAUnit(); // its output is no number: a clean-up is asked for
    h.Call(in.data(), 512, 0, l, r);
    EXPECT_TRUE(h.engine().m_cleanInProgress);
    CMainQueue::Get().Pump(); // empties the queue; the clean-up was not in it
    EXPECT_TRUE(h.engine().m_cleanInProgress);
    h.Call(in.data(), 512, 512, l, r); // silent, and asks again
    CMainQueue::Get().Pump();
    EXPECT_FALSE(h.engine().m_cleanInProgress);
    h.Call(in.data(), 512, 1024, l, r);
    EXPECT_GT(lwtest::Rms(l), 0.01);
}

TEST(Recovery, EveryVoiceSoundsAgainAfterOneInvalidInputSample)
{
    const auto voice = lwtest::Sine(150, 44100, 3 * 44100, 0.4f);
    for (const char* mode : {"robo", "natu", "brea", "desi"}) {
        lwtest::Stereo clean, hit;
        for (bool invalid : {false, true}) {
            AUTestHost h("aufx");
            ASSERT_EQ(h.Start(), 0);
            h.controller->Settings.Voice_Mode = FourCC(mode);
            auto in = voice;
            if (invalid)
                in[44100 + 77] = std::numeric_limits<float>::quiet_NaN(); // inside a block, not its first sample
            (invalid ? hit : clean) = h.Render(in, {256});
        }
        // From 0.2 s after the bad sample on, the voice is back at its level.
        const size_t from = 44100 + 8820, to = 3 * 44100;
        const double a = RmsOf(clean.left, from, to), b = RmsOf(hit.left, from, to);
        EXPECT_GT(a, 0.001) << mode;
        EXPECT_GT(b, 0.5 * a) << mode << " stayed silent after one invalid sample";
    }
}

TEST(Recovery, DestroyingTheUnitWithWorkPostedForItIsSafe)
{
    auto h = std::make_unique<AUTestHost>("aumf");
    ASSERT_EQ(h->Start(), 0);
    h->AddMIDI(5, 0x90, 60, 100);
    h->AddMIDI(6, 0xC0, 3, 0);  // program change: the preset choice is posted to the main thread
    h->AddMIDI(7, 0xB0, 24, 127); // a preset button by controller: posted as well
    const std::vector<float> in(256, 0.1f);
    const float* input[1] = {in.data()};
    std::vector<float> l(256), r(256);
    float* output[2] = {l.data(), r.data()};
    ASSERT_EQ(h->host->Render(input, 256, output), 0); // no pump: the posts wait
    h.reset();
    CMainQueue::Get().Pump(); // nothing posted for the gone unit runs
    SUCCEED();
}
