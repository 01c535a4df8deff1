#include "engine/CEngine.h"
#include "engine/TimeEffects.h"
#include "support/EngineHarness.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace lw;
using lwtest::EngineHarness;

namespace {

double GainDb(const std::vector<float>& out, const std::vector<float>& in, size_t from)
{
    return lwtest::Db(lwtest::Rms(out.data() + from, out.size() - from) / lwtest::Rms(in.data() + from, in.size() - from));
}

// The noise gate opens over its first block and the auto gain rises from 0
// after a reset; a second of input lets both settle (at gain 1 for inputs
// below about 0.69).
void Settle(EngineHarness& h, const std::vector<float>& in)
{
    std::vector<float> l, r;
    for (int i = 0; i < 44100; i += static_cast<int>(in.size()))
        h.Render(in, 256, l, r);
}

} // namespace

// The pan-chorus holds the centred voice 20 samples back (its panning is an
// inter-channel delay of up to +-20 samples around that point), and the
// output limiter's look-ahead holds the whole output back once more.
constexpr size_t kOutputDelay = 20 + CPeakLimiter::kLatency;

TEST(Engine, DryPathReachesBothChannelsUnchanged)
{
    EngineHarness h;
    h.unit->Settings.VoiceVocoderMix = 0;
    const auto in = lwtest::Sine(440, 44100, 44100);
    std::vector<float> l, r;
    h.Render(in, 256, l, r);
    ASSERT_EQ(l.size(), in.size());
    // Once the noise gate has opened and the auto gain has risen to 1.
    for (size_t i = 22050; i < in.size(); ++i) {
        ASSERT_FLOAT_EQ(l[i], in[i - kOutputDelay]) << i;
        ASSERT_FLOAT_EQ(r[i], in[i - kOutputDelay]) << i;
    }
}

TEST(Engine, GainKnobsSpanTwentyDecibelsEachWay)
{
    const struct {
        float input, output, db;
    } cases[] = {{1.0f, 0.5f, 20.0f}, {0.5f, 0.0f, -20.0f}, {0.0f, 0.5f, -20.0f}, {0.5f, 1.0f, 20.0f}};
    for (const auto& c : cases) {
        EngineHarness h;
        h.unit->Settings.VoiceVocoderMix = 0;
        h.unit->Settings.Input_Gain = c.input;
        h.unit->Settings.Output_Gain = c.output;
        const auto in = lwtest::Sine(440, 44100, 3 * 44100, 0.01);
        std::vector<float> l, r;
        h.Render(in, 256, l, r);
        // The output gain ramps per frame (coefficient 0.001); judge the last second.
        EXPECT_NEAR(GainDb(l, in, 2 * 44100), c.db, 0.01) << c.input << " " << c.output;
        EXPECT_NEAR(GainDb(r, in, 2 * 44100), c.db, 0.01);
    }
}

TEST(Engine, SilentUntilSwitchedOnAndWhileMuted)
{
    EngineHarness h;
    h.unit->Settings.VoiceVocoderMix = 0;
    const auto in = lwtest::Sine(440, 44100, 512);
    std::vector<float> l, r;
    h.unit->State.VU.fill(0.5f);
    h.unit->State.Main = FourCC("off");
    h.Call(in.data(), 512, 0, l, r);
    EXPECT_EQ(lwtest::Rms(l) + lwtest::Rms(r), 0.0);
    for (float v : h.unit->State.VU)
        EXPECT_EQ(v, 0.0f);

    h.unit->State.Main = FourCC("on");
    h.unit->State.Mute = true;
    h.Call(in.data(), 512, 512, l, r);
    EXPECT_EQ(lwtest::Rms(l), 0.0);
    h.unit->State.Mute = false;
    h.Call(in.data(), 512, 1024, l, r);
    EXPECT_GT(lwtest::Rms(l), 0.01);
}

TEST(Engine, NanAtTheStartOfAnInputSilencesThatCallOnly)
{
    EngineHarness h;
    h.unit->Settings.VoiceVocoderMix = 0;
    auto in = lwtest::Sine(440, 44100, 512);
    std::vector<float> l, r;
    h.Call(in.data(), 512, 0, l, r);
    EXPECT_EQ(h.unit->State.prepeatmode, 0);
    in[0] = std::numeric_limits<float>::quiet_NaN();
    h.Call(in.data(), 512, 512, l, r);
    EXPECT_EQ(lwtest::Rms(l) + lwtest::Rms(r), 0.0);
    EXPECT_EQ(h.unit->State.prepeatmode, -1);
    in[0] = 0.0f;
    h.Call(in.data(), 512, 1024, l, r);
    EXPECT_GT(lwtest::Rms(l), 0.01);
}

TEST(Engine, InvalidOutputSilencesUntilTheCleanUpHasRun)
{
    EngineHarness h;
    h.unit->Settings.VoiceVocoderMix = 0;
    const auto in = lwtest::Sine(440, 44100, 512);
    h.BreakAUnit();
    std::vector<float> l, r;
    h.Call(in.data(), 512, 0, l, r);
    EXPECT_EQ(lwtest::Rms(l) + lwtest::Rms(r), 0.0);
    EXPECT_TRUE(h.engine().m_cleanInProgress);

    h.Call(in.data(), 512, 512, l, r); // clean-up still pending
    EXPECT_EQ(lwtest::Rms(l), 0.0);

    h.unit->State.engine_time = 5.0;
    CMainQueue::Get().Pump(); // the main thread runs the posted clean-up
    EXPECT_FALSE(h.engine().m_cleanInProgress);
    EXPECT_EQ(h.unit->State.engine_time, 0.0);
    h.Call(in.data(), 512, 1024, l, r);
    EXPECT_GT(lwtest::Rms(l), 0.01);
}

TEST(Engine, SubBlocksAreEqualAndAtMost128Frames)
{
    const struct {
        int N, L;
    } cases[] = {{0, 0}, {1, 1}, {128, 128}, {129, 65}, {256, 128}, {300, 100}, {1000, 125}, {4096, 128}};
    for (const auto& c : cases)
        EXPECT_EQ(CEngine::SubBlockLength(c.N), c.L) << c.N;
}

// In arpeggio mode with no key latched the arpeggio gate stays closed, so the
// voice is silent and the output is the dry share (1 - VoiceVocoderMix) of
// the input, which shows when a 'VoMi' event takes effect.
TEST(Engine, EventsApplyBeforeTheSubBlockThatContainsThem)
{
    EngineHarness h;
    h.unit->Settings.KeyMode = FourCC("arp");
    h.unit->Settings.Key.fill(false);
    h.unit->Settings.VoiceVocoderMix = 0.0f;
    std::vector<float> in(300, 0.25f);
    Settle(h, in);
    h.unit->Settings.VoiceVocoderMix = 1.0f;
    const double timeBefore = h.unit->State.engine_time;
    std::vector<float> l, r;
    h.AddParameterEvent(1000 + 150, "VoMi", 0.0f);
    h.AddParameterEvent(1000 + 301, "DeMi", 0.7f); // after the end of the call
    h.Call(in.data(), 300, 1000, l, r);
    for (size_t i = kOutputDelay; i < 100 + kOutputDelay; ++i)
        ASSERT_EQ(l[i], 0.0f) << i;
    for (size_t i = 100 + kOutputDelay; i < 300; ++i)
        ASSERT_FLOAT_EQ(l[i], 0.25f) << i;
    EXPECT_EQ(h.unit->Settings.Delay_Mix, 0.0f);
    EXPECT_NEAR(h.unit->State.engine_time - timeBefore, 300 / 44100.0, 1e-12);
}

TEST(Engine, RenderTimeEventsSkipTheVoiceParameters)
{
    EngineHarness h;
    std::vector<float> in(128, 0.1f), l, r;
    h.AddParameterEvent(0, "Voco", 0.0f);
    h.AddParameterEvent(0, "DeMi", 0.5f);
    h.AddParameterEvent(0, "Eq03", 0.9f);
    h.Call(in.data(), 128, 0, l, r);
    EXPECT_EQ(h.unit->Settings.Voice_Mode, FourCC("robo"));
    EXPECT_EQ(h.unit->Settings.Delay_Mix, 0.5f);
    EXPECT_EQ(h.unit->Settings.Equalizer[3], 0.9f);
}

TEST(Engine, EmptyCallAppliesNoEvent)
{
    EngineHarness h;
    std::vector<float> in(1, 0.0f), l, r;
    h.AddParameterEvent(0, "DeMi", 0.5f);
    h.Call(in.data(), 0, 0, l, r);
    EXPECT_EQ(h.unit->Settings.Delay_Mix, 0.0f);
    EXPECT_EQ(h.unit->State.engine_time, 0.0);
}

TEST(Engine, PassThroughFadesOutToExactlyZero)
{
    EngineHarness h;
    h.unit->Settings.KeyMode = FourCC("arp"); // no key: the voice is silent, only the microphone is heard
    h.unit->Settings.Key.fill(false);
    h.unit->State.MicThru = true;
    const std::vector<float> in(4096, 0.5f);
    Settle(h, in);
    std::vector<float> l, r;
    h.Render(in, 512, l, r);
    EXPECT_NEAR(h.unit->State.thrumix, 1.0f, 1e-4);
    EXPECT_NEAR(lwtest::Rms(l.data() + 3000, 1000), lwtest::Rms(in.data() + 3000, 1000), 1e-3);
    h.unit->State.MicThru = false;
    h.Render(in, 512, l, r);
    EXPECT_EQ(h.unit->State.thrumix, 0.0f);
    // Coefficient 0.01 per sample: after 100 samples about a third remains
    // (heard the limiter's look-ahead later).
    EXPECT_NEAR(l[100 + CPeakLimiter::kLatency] / 0.5, std::pow(0.99, 100), 0.01);
}

TEST(Engine, TapePlaybackFadesTheEngineOut)
{
    EngineHarness h;
    h.unit->State.Tape = FourCC("play"); // the tape player sounds instead of the engine
    std::vector<float> in(1000, 0.5f), l, r;
    h.Render(in, 250, l, r);
    EXPECT_NEAR(h.unit->State.volumePost, std::pow(0.999, 1000), 1e-3); // coefficient 0.001 per frame
    EXPECT_EQ(lwtest::Rms(l), 0.0);
    in.assign(20000, 0.5f);
    h.Render(in, 250, l, r);
    EXPECT_LT(h.unit->State.volumePost, 1e-8);
}

TEST(Engine, RateConversionOnlyBeyondOnePercent)
{
    const struct {
        float rate;
        bool converts;
    } cases[] = {{44100, false}, {44500, false}, {43700, false}, {48000, true}, {22050, true}, {96000, true}};
    for (const auto& c : cases) {
        EngineHarness h(c.rate);
        EXPECT_EQ(h.engine().m_conv_in_use, c.converts) << c.rate;
    }
}

TEST(Engine, LongCallsAtLowHostRatesStayInsideTheBuffers)
{
    for (float rate : {8000.0f, 16000.0f, 22050.0f}) {
        EngineHarness h(rate);
        h.unit->Settings.VoiceVocoderMix = 0;
        const auto in = lwtest::Sine(300, rate, 4 * 4096, 0.3);
        std::vector<float> l, r;
        h.Render(in, 4096, l, r);
        ASSERT_EQ(l.size(), in.size());
        EXPECT_GT(lwtest::Rms(l.data() + 4096, 3 * 4096), 0.15) << rate;
    }
}

// Up to the highest rate interfaces offer, the voice comes through at its
// pitch and level; what the engine cannot carry above its own band is gone.
TEST(Engine, HighHostRatesKeepPitchAndLevel)
{
    for (float rate : {96000.0f, 192000.0f, 384000.0f}) {
        EngineHarness h(rate);
        h.unit->Settings.VoiceVocoderMix = 0;
        const auto in = lwtest::Sine(440, rate, static_cast<size_t>(rate), 0.3);
        std::vector<float> l, r;
        h.Render(in, 4096, l, r);
        ASSERT_EQ(l.size(), in.size());
        const size_t tail = in.size() / 2;
        EXPECT_NEAR(lwtest::Db(lwtest::Rms(l.data() + tail, tail) / lwtest::Rms(in.data() + tail, tail)), 0.0, 0.5) << rate;
        EXPECT_NEAR(lwtest::EstimatePitch(l.data() + tail, tail, rate), 440.0, 1.0) << rate;
    }
}

TEST(Engine, MetersShowTheBandLevelsMovedByTheFormantShift)
{
    EngineHarness h;
    CEngine::BandLevels eq;
    for (int b = 0; b < 24; ++b)
        eq.level[b] = b == 10 ? 1.0f : 0.0f;
    eq.written = true;
    h.unit->Settings.Formant_Shift = 0.5f + 2.0f / 8.0f; // +2 bands
    h.engine().SetVUEQState(eq);
    EXPECT_NEAR(h.unit->State.VU[12], 1.0f, 1e-6); // ln(1) * 0.3 + 1.6 clips to 1
    EXPECT_EQ(h.unit->State.VU[10], 0.0f);
    h.unit->Settings.Voice_Mode = FourCC("test"); // no shift in designer test
    h.engine().SetVUEQState(eq);
    EXPECT_NEAR(h.unit->State.VU[10], 1.0f, 1e-6);
}

TEST(TimeEffects, PeriodsSnapToSimpleRatiosOfTheFirst)
{
    float two[] = {1.0f, 0.35f};
    SynchronisePeriods(two, 2);
    EXPECT_EQ(two[0], 1.0f);
    EXPECT_NEAR(two[1], 0.25 * (1.0 / 0.75), 1e-5); // mantissa 1.4 -> 4/3

    float one[] = {0.35f};
    SynchronisePeriods(one, 1);
    EXPECT_EQ(one[0], 0.35f);
}

TEST(TimeEffects, EngineDerivesAndSynchronisesItsPeriods)
{
    EngineHarness h;
    CSettings& s = h.unit->Settings;
    s.Delay_Time = 0.0f;
    s.ArpSpeed = 1.0f;
    s.Strobo_Slew = 0.0f;
    h.engine().GetTimeEffects();
    EXPECT_NEAR(h.engine().T_delay, 500.0 / 44100, 1e-7);
    EXPECT_NEAR(h.engine().T_arp, 0.05, 1e-6);
    EXPECT_NEAR(h.engine().T_strobo, 1.0, 1e-6);
    EXPECT_EQ(h.engine().W_slew, 0.0f);

    // Only the arpeggio takes part: nothing changes.
    s.KeyMode = FourCC("arp");
    s.SyncArp = true;
    s.ArpSpeed = 0.5f;
    h.engine().GetTimeEffects();
    EXPECT_NEAR(h.engine().T_arp, 8 * std::pow(0.00625, 0.5), 1e-5);

    // Arpeggio 0.632 s against a delay of 0.35 s: the delay snaps to 2/3 of
    // the arpeggio's mantissa within its own octave.
    s.SyncDelay = true;
    s.Delay_Mix = 0.5f;
    s.Delay_Time = std::sqrt((0.35f * 44100 - 500) / 88200);
    h.engine().GetTimeEffects();
    float expect[] = {static_cast<float>(8 * std::pow(0.00625, 0.5)), 0.35f};
    SynchronisePeriods(expect, 2);
    EXPECT_NEAR(h.engine().T_delay, expect[1], 1e-5);
    EXPECT_NE(h.engine().T_delay, 0.35f);
}

// On a route that can feed back, live play becomes REPEATED LIVE: the phrase
// is heard only when the singer has stopped.
TEST(Engine, RepeatedLiveRepeatsThePhraseAfterTheSingerStops)
{
    EngineHarness h;
    h.unit->State.IsFeedbackProof = false;
    h.unit->Settings.VoiceVocoderMix = 0;
    std::vector<float> in(6 * 44100, 0.0f);
    const auto phrase = lwtest::Sine(330, 44100, 44100, 0.3);
    std::copy(phrase.begin(), phrase.end(), in.begin() + 44100); // 1 s silence, 1 s sung, silence
    std::vector<float> l, r;
    h.Render(in, 256, l, r);
    EXPECT_EQ(h.unit->State.engine_playmode, FourCC("repe"));
    EXPECT_LT(lwtest::Rms(l.data() + 44100 + 11025, 22050), 0.01); // not heard while singing
    // The detector lets the level fall well below the voice before it calls
    // the phrase finished (about two seconds here); then it is repeated.
    EXPECT_GT(lwtest::Rms(l.data() + 9 * 44100 / 2, 22050), 0.15);
}
