// What a host keeps and gives back: full state between instances, damaged
// state, the older settings key; and the context name, which our own app
// uses as a message channel.

#include "plugin/CGlobals.h"
#include "support/AUTestHost.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>

using namespace lw;
using namespace lw::au;
using lwtest::AUTestHost;

namespace {

// Plays one fixed phrase: two MIDI note-ons (0x90) at frames 1000 and 9000, a DeMi change at 12000
// and a note-off (0x80) for the first note at 15000. The phrase runs over 22050 frames (half a
// second at 44100 Hz) of a 165 Hz sine, with the block sizes given. Both instances in the restore
// test play exactly this, so any difference in their output comes from the state alone.
lwtest::Stereo PlayPhrase(AUTestHost& h)
{
    h.AddMIDI(1000, 0x90, 57, 100);
    h.AddMIDI(9000, 0x90, 64, 90);
    h.AddParameter(12000, "DeMi", 0.7f);
    h.AddMIDI(15000, 0x80, 57, 0);
    return h.Render(lwtest::Sine(165, 44100, 22050, 0.3f), {256, 77, 1024});
}

// Reads the AU_APP entry from the globals. Set as the context name, with or without a message
// after it, it marks the host as our own app in the tests below.
std::string Marker() { return *CGlobals::Info("AU_APP").AsString(); }

} // namespace

// State is captured before Start and before any rendering, so it depends only on the settings. A
// second instance that restores it must give the same samples, bit for bit.
TEST(HostState, RestoredInAFreshInstanceRendersTheSameSamples)
{
    CPlist saved;
    lwtest::Stereo first;
    {
        AUTestHost a("aumf");
        // Voco 2 is the ROBOT voice, which the restored instance must report as 'robo'.
        a.Parameter("Voco")->setValue(2);
        a.Parameter("ReMi")->setValue(0.4f);
        a.Parameter("Eq03")->setValue(0.9f);
        // These are written straight into the controller's settings rather than through a
        // parameter. They can only reach the second instance through the settingsAppController
        // part of the state.
        a.controller->Settings.Register[24 + 12] = true;
        a.controller->Settings.Formant_Shift = 0.6f;
        saved = a.unit->fullState();
        ASSERT_EQ(a.Start(), 0);
        first = PlayPhrase(a);
    }
    // A full state must carry both the settings dictionary and the parameter values.
    ASSERT_NE(saved.Find("settingsAppController"), nullptr);
    ASSERT_NE(saved.Find("parameters"), nullptr);

    AUTestHost b("aumf");
    b.unit->setFullState(saved);
    EXPECT_TRUE(b.controller->m_didGetSettingsFromHost);
    EXPECT_EQ(b.controller->Settings.Voice_Mode, FourCC("robo"));
    ASSERT_EQ(b.Start(), 0);
    const lwtest::Stereo second = PlayPhrase(b);
    EXPECT_EQ(first.left, second.left);
    EXPECT_EQ(first.right, second.right);
}

// Starts from a valid state and damages single keys with a wrong kind, a string, values beyond
// float range and NaN. The unit must restore the good keys, keep the damaged ones in range and
// still render finite sound.
TEST(HostState, DamagedSettingsAreSkippedKeyByKeyAndTheUnitKeepsRunning)
{
    AUTestHost good("aufx");
    good.Parameter("DeMi")->setValue(0.3f);
    CPlist state = good.unit->fullState();
    // Find hands back a const pointer; the cast lets the test edit the saved state in place.
    CPlist* preset = const_cast<CPlist*>(state.Find("settingsAppController")->Find("Preset"));
    ASSERT_NE(preset, nullptr);
    preset->Set("Voice Mode", CPlist(CPlist::Array{CPlist("robo")})); // wrong kind
    preset->Set("Reverb Mix", CPlist("loud"));                          // a text where a number belongs
    preset->Set("Pitch Shift", CPlist(1e300));                          // no float can hold it
    preset->Set("Pitch Exponent", CPlist(std::nan("")));
    preset->Set("Chorus Speed", CPlist(-1e300));
    CPlist* values = const_cast<CPlist*>(state.Find("parameters"));
    // The parameters dictionary is keyed by each parameter's FourCC, written as a decimal uint32
    // string.
    values->Set(std::to_string(static_cast<uint32_t>(FourCC("PiSh"))), CPlist(1e30));
    values->Set(std::to_string(static_cast<uint32_t>(FourCC("ChSp"))), CPlist(std::nan("")));
    values->Set(std::to_string(static_cast<uint32_t>(FourCC("AuPa"))), CPlist("left"));

    AUTestHost h("aufx");
    h.unit->setFullState(state);
    // DeMi was set to 0.3 on the good unit, and it lands in Delay_Mix.
    EXPECT_EQ(h.controller->Settings.Delay_Mix, 0.3f) << "the good keys are restored";
    const CSettings& s = h.controller->Settings;
    // A damaged value must either be skipped or held inside these bounds; neither the huge value
    // nor NaN may get through.
    EXPECT_TRUE(s.Pitch_Shift >= -3.0f && s.Pitch_Shift <= 3.0f) << s.Pitch_Shift;
    EXPECT_TRUE(s.Chorus_Speed >= 0.0f && s.Chorus_Speed <= 1.0f) << s.Chorus_Speed;
    EXPECT_TRUE(s.Pitch_Exponent >= -1.0f && s.Pitch_Exponent <= 2.0f) << s.Pitch_Exponent;
    EXPECT_TRUE(std::isfinite(h.controller->Settings.Reverb_Mix));

    // Settings that are no dictionary at all change nothing.
    CPlist junk;
    // Both keys hold the wrong kind (a string and an integer where dictionaries belong), so the
    // whole call must leave the settings as they were.
    junk.Set("settingsAppController", CPlist("not a preset"));
    junk.Set("parameters", CPlist(int64_t{5}));
    h.unit->setFullState(junk);
    EXPECT_EQ(h.controller->Settings.Delay_Mix, 0.3f);

    ASSERT_EQ(h.Start(), 0);
    // After all the damage the unit must still make finite sound above 0.01 peak, not silence.
    const auto out = h.Render(lwtest::Sine(220, 44100, 8192, 0.5f));
    float peak = 0;
    for (float v : out.left) {
        ASSERT_TRUE(std::isfinite(v));
        peak = std::max(peak, std::fabs(v));
    }
    EXPECT_GT(peak, 0.01f);
}

TEST(HostState, TheOlderSettingsKeyIsReadWhenTheNewOneIsMissing)
{
    AUTestHost robot("aufx"), designer("aufx");
    robot.Parameter("Voco")->setValue(2);
    designer.Parameter("Voco")->setValue(3);
    // Copies only the settings dictionary out of each unit's full state: one ROBOT, one DESIGNER.
    const CPlist robotSettings = *robot.unit->fullState().Find("settingsAppController");
    const CPlist designerSettings = *designer.unit->fullState().Find("settingsAppController");

    AUTestHost h("aufx");
    CPlist older;
    // Only the older key is present, so its ROBOT settings are the ones loaded.
    older.Set("settingsUnitController", robotSettings);
    h.unit->setFullState(older);
    EXPECT_EQ(h.controller->Settings.Voice_Mode, FourCC("robo"));

    CPlist both;
    both.Set("settingsUnitController", robotSettings);
    // With both keys present the newer one wins, so the result is DESIGNER, not ROBOT.
    both.Set("settingsAppController", designerSettings);
    h.unit->setFullState(both);
    EXPECT_EQ(h.controller->Settings.Voice_Mode, FourCC("desi"));
    EXPECT_EQ(h.unit->fullState().Find("settingsUnitController"), nullptr) << "the older key is never written";
}

TEST(ContextName, OwnAppMessagesAndPlainNames)
{
    // Checks the marker's length only, so the messages built on it below start where expected.
    ASSERT_EQ(Marker().size(), 17u);
    {
        AUTestHost h("aufx");
        h.unit->setContextName("Vocals 2");
        // Runs the work the name queued on the main queue before the controller's fields are
        // checked.
        CMainQueue::Get().Pump();
        EXPECT_FALSE(h.controller->m_isHostedByOwnApp);
        EXPECT_EQ(h.controller->m_contextName, "Vocals 2");
        EXPECT_EQ(h.unit->contextName(), "Vocals 2");
    }
    {
        AUTestHost h("aufx");
        // The marker alone names no track: the host becomes our own app and the context name stays
        // empty.
        h.unit->setContextName(Marker());
        CMainQueue::Get().Pump();
        EXPECT_TRUE(h.controller->m_isHostedByOwnApp);
        EXPECT_EQ(h.controller->m_contextName, "") << "the marker is no track name";
        EXPECT_FALSE(h.controller->State.NoMic);
    }
    {
        // From another thread a message waits for the main thread; a fast
        // one runs at once on the thread that set the name.
        AUTestHost h("aufx");
        // Set from another thread, the message waits on the main queue: NoMic changes only after
        // the Pump below.
        std::thread([&h] { h.unit->setContextName(Marker() + "MicAccess:NO"); }).join();
        EXPECT_FALSE(h.controller->State.NoMic);
        CMainQueue::Get().Pump();
        EXPECT_TRUE(h.controller->State.NoMic);
        // With the Fast: prefix the message runs at once on the setting thread. NoMic is already
        // false with no Pump.
        std::thread([&h] { h.unit->setContextName(Marker() + "Fast:MicAccess:YES"); }).join();
        EXPECT_FALSE(h.controller->State.NoMic);
    }
    {
        AUTestHost h("aufx");
        // The route message is set on this thread and checked without a Pump. Its pipe-separated
        // fields give the input name and output type; a speaker output is not feedback-proof,
        // headphones are.
        h.unit->setContextName(Marker() + "Audio Route|Mic|MicrophoneBuiltIn|Speaker|Speaker");
        EXPECT_EQ(h.controller->State.Audio_InName, "Mic");
        EXPECT_EQ(h.controller->State.Audio_OutType, "Speaker");
        EXPECT_FALSE(h.controller->State.IsFeedbackProof);
        h.unit->setContextName(Marker() + "Audio Route|Headset|HeadsetMicWired|Headphones|Headphones");
        EXPECT_TRUE(h.controller->State.IsFeedbackProof);
        // The Intro message sets the controller's Intro state to 'init'.
        h.unit->setContextName(Marker() + "Intro");
        EXPECT_EQ(h.controller->State.Intro, FourCC("init"));
    }
}

// With no marker ever set, Start itself fills in the host route. An effect gets the input "AUDIO
// UNIT HOST"; an instrument gets input "NONE" and output type "Host".
TEST(ContextName, OutsideOurAppTheReadyStepSetsTheHostRoute)
{
    AUTestHost fx("aufx"), instrument("aumu");
    ASSERT_EQ(fx.Start(), 0);
    ASSERT_EQ(instrument.Start(), 0);
    EXPECT_EQ(fx.controller->State.Main, FourCC("on"));
    EXPECT_EQ(fx.controller->State.Audio_InName, "AUDIO UNIT HOST");
    EXPECT_EQ(instrument.controller->State.Audio_InName, "NONE");
    EXPECT_EQ(instrument.controller->State.Audio_OutType, "Host");
}
