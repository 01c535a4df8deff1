// A bad input sample (not a number, infinite, or absurdly loud) costs only
// itself: every voice, with any effect on, sounds at its level again within
// 0.2 s, without waiting for the main thread. The hosts here keep their main
// thread busy while they render, so nothing the engine posts runs.

#include "engine/CEngine.h"
#include "support/EngineHarness.h"
#include "support/Signals.h"
#include "support/Voices.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

using namespace lw;
using lwtest::EngineHarness;

namespace {

constexpr size_t kRate = 44100;
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// Where the bad sample falls (inside a 256-frame block, not on its first
// frame) and the window judged: from 0.2 s after it, for 0.2 s.
struct Timing {
    size_t length, bad, from, to;
};
constexpr Timing kSteadyVoice{kRate, 3 * kRate / 5 + 77, 4 * kRate / 5 + 77, kRate};
// The repeater is silent while the singer sings and repeats the phrase about
// two seconds after it ends: a phrase from 1 s to 2 s, the bad sample in it,
// and its repeat judged.
constexpr Timing kPhrase{11 * kRate / 2, 3 * kRate / 2 + 77, 9 * kRate / 2, 5 * kRate};

struct Effect {
    const char* name;
    std::function<void(CEngineController&)> set;
    const Timing& timing = kSteadyVoice;
};

const Effect kEffects[] = {
    {"no effect", [](CEngineController&) {}},
    {"delay", [](CEngineController& c) { c.Settings.Delay_Mix = 0.6f; c.Settings.Delay_Time = 0.3f; c.Settings.Delay_Loop = 0.6f; }},
    {"reverb", [](CEngineController& c) { c.Settings.Reverb_Mix = 0.6f; c.Settings.Reverb_Time = 0.6f; }},
    {"chorus", [](CEngineController& c) { c.Settings.Chorus_NewMix = 0.8f; c.Settings.Chorus_Speed = 0.5f; }},
    {"auto pan", [](CEngineController& c) { c.Settings.Auto_Pan = 1.0f; }},
    {"distortion", [](CEngineController& c) { c.Settings.Auto_Clip = 0.8f; }},
    {"equalizer", [](CEngineController& c) { for (size_t b = 0; b < 24; ++b) c.Settings.Equalizer[b] = b % 2 ? 0.9f : 0.2f; }},
    {"auto gain", [](CEngineController& c) { c.Settings.Auto_Gain = 0.8f; }},
    {"automatic gate", [](CEngineController& c) { c.Settings.AutoNoiseGate = true; }},
    {"manual gate", [](CEngineController& c) { c.Settings.AutoNoiseGate = false; c.Settings.NoiseGate = 0.2f; }},
    {"strobe", [](CEngineController& c) { c.Settings.Strobo_Slew = 0.2f; }},
    {"slew", [](CEngineController& c) { c.Settings.Strobo_Slew = 0.8f; }},
    {"formant shift", [](CEngineController& c) { c.Settings.Formant_Shift = 0.8f; }},
    {"pitch tracking", [](CEngineController& c) { c.Settings.Pitch_Tracking = true; c.Settings.Enable_Scale = true; }},
    {"arpeggio", [](CEngineController& c) { c.Settings.KeyMode = FourCC("arp"); c.Settings.Key[52] = c.Settings.Key[55] = true; }},
    {"dry mix", [](CEngineController& c) { c.Settings.VoiceVocoderMix = 0.5f; }},
    {"input gain", [](CEngineController& c) { c.Settings.Input_Gain = 0.8f; }},
    {"repeater", [](CEngineController& c) { c.State.IsFeedbackProof = false; }, kPhrase},
};

// Every effect of the steady voice at once (of two settings of one control,
// the later one).
void EveryEffect(CEngineController& c)
{
    for (const Effect& e : kEffects)
        if (&e.timing == &kSteadyVoice)
            e.set(c);
}

const char* const kVoices[] = {"natu", "brea", "robo", "desi", "test"};

std::vector<float> Voice(const Timing& t)
{
    auto x = lwtest::Vowel(150, kRate, t.length, 500, 1500, 0.2);
    if (&t == &kPhrase)
        for (size_t i = 0; i < x.size(); ++i)
            if (i < kRate || i >= 2 * kRate)
                x[i] = 0.0f;
    return x;
}

std::vector<float> RenderBusy(const char* voice, const std::function<void(CEngineController&)>& set, const std::vector<float>& in)
{
    EngineHarness h;
    h.pumpMainQueue = false;
    h.unit->Settings.Voice_Mode = FourCC(voice);
    set(*h.unit);
    std::vector<float> l, r;
    h.Render(in, 256, l, r);
    return l;
}

// The level of the judged window with the bad sample, against without it.
void ExpectSoundsAgain(const char* voice, const char* what, const std::function<void(CEngineController&)>& set,
    const Timing& t, float bad)
{
    const auto in = Voice(t);
    auto hit = in;
    hit[t.bad] = bad;
    const auto a = RenderBusy(voice, set, in), b = RenderBusy(voice, set, hit);
    const double clean = lwtest::Rms(a.data() + t.from, t.to - t.from);
    const double after = lwtest::Rms(b.data() + t.from, t.to - t.from);
    ASSERT_GT(clean, 0.001) << voice << " with " << what;
    EXPECT_GT(after, 0.5 * clean) << voice << " with " << what << " and " << bad << ": "
                                  << lwtest::Db(after / clean) << " dB 0.2 s after it";
}

} // namespace

TEST(BadInput, EveryVoiceWithEachEffectSoundsWithinAFifthOfASecondAfterANaN)
{
    for (const char* voice : kVoices)
        for (const Effect& effect : kEffects)
            ExpectSoundsAgain(voice, effect.name, effect.set, effect.timing, kNaN);
}

// 100 (+40 dBFS) is the loudest sample kept; every value beyond it is
// silenced like one that is no number.
TEST(BadInput, EveryVoiceWithEveryEffectSoundsWithinAFifthOfASecondAfterAnyBadValue)
{
    for (const char* voice : kVoices)
        for (float bad : {kNaN, kInf, -kInf, 1e30f, -1e30f, 100.5f, 100.0f})
            ExpectSoundsAgain(voice, "every effect", EveryEffect, kSteadyVoice, bad);
}

// On the dry path (the voice mixed out; sample-exact once the gate has
// opened and the auto gain settled) the bad sample becomes a single silent
// one and everything around it stays as it was.
TEST(BadInput, ABadSampleCostsOnlyItself)
{
    const auto in = lwtest::Sine(440, kRate, kRate);
    // The pan-chorus's centre (20 samples) and the output limiter's
    // look-ahead hold the dry voice back.
    constexpr size_t kAt = kRate / 2 + 77, kOutputDelay = 20 + CPeakLimiter::kLatency;
    for (float bad : {kNaN, kInf, 1e30f}) {
        auto hit = in;
        hit[kAt] = bad;
        const auto dry = [](CEngineController& c) { c.Settings.VoiceVocoderMix = 0; };
        const auto a = RenderBusy("robo", dry, in), b = RenderBusy("robo", dry, hit);
        for (size_t i = kRate / 4; i < in.size(); ++i)
            ASSERT_EQ(b[i], i == kAt + kOutputDelay ? 0.0f : a[i]) << "sample " << i << " with " << bad;
    }
}
