/*
 * Drives the engine's MIDI input through a test harness and checks two kinds of key state: the
 * keys currently down (State.MidiKey, State.KeyDown) and the keys latched into the settings
 * (Settings.Key). The Keys fixture sends raw status and data bytes to HandleMidiEvent, marking
 * them as coming from the host unless a test says otherwise. Latched() reads the settings back so
 * each test can compare whole chords. Other tests cover pitch bend, controllers writing settings,
 * the pedals and all-notes-off, and which control the display follows after each change.
 */
#include "engine/CEngine.h"
#include "support/EngineHarness.h"

#include <gtest/gtest.h>

using namespace lw;
using lwtest::EngineHarness;

namespace {

struct Keys : ::testing::Test {
    EngineHarness h;
    CSettings& S() { return h.unit->Settings; }
    CState& St() { return h.unit->State; }
    // Each value is cast to a byte, and the low nibble of the status carries the MIDI channel, so
    // 0x91 is a note-on on channel 2 and 0xB3 a control change on channel 4.
    void Midi(int status, int d1, int d2, int source = kMidiSourceHost)
    {
        h.engine().HandleMidiEvent(static_cast<uint8_t>(status), static_cast<uint8_t>(d1), static_cast<uint8_t>(d2), source);
    }
    void NoteOn(int key) { Midi(0x90, key, 100); }
    void NoteOff(int key) { Midi(0x80, key, 0); }
    // Scans all 128 entries in ascending order, so every expected vector below must be sorted.
    std::vector<int> Latched()
    {
        std::vector<int> k;
        for (int i = 0; i < 128; ++i)
            if (S().Key[static_cast<size_t>(i)])
                k.push_back(i);
        return k;
    }
};

} // namespace

TEST_F(Keys, NoteOnWithVelocityZeroReleases)
{
    // By MIDI convention, a note-on with velocity 0 counts as a note-off, so the second call must
    // clear the key.
    Midi(0x91, 60, 90);
    EXPECT_TRUE(St().MidiKey[60]);
    Midi(0x91, 60, 0);
    EXPECT_FALSE(St().MidiKey[60]);
}

TEST_F(Keys, PolyHoldReplacesTheChordUnlessCombining)
{
    NoteOn(48);
    NoteOff(48);
    EXPECT_EQ(Latched(), std::vector<int>({48}));
    // With hold on and every key released, the next press starts a new chord and drops the old one
    // instead of adding to it.
    NoteOn(52);
    NoteOff(52);
    EXPECT_EQ(Latched(), std::vector<int>({52}));
    // keyCombine is state, not a setting; once set, the released chord is kept and the new key is
    // added to it.
    St().keyCombine = true;
    NoteOn(55);
    NoteOff(55);
    EXPECT_EQ(Latched(), std::vector<int>({52, 55}));
}

TEST_F(Keys, PolyWithoutHoldFollowsTheHeldKeys)
{
    // Without hold, Settings.Key mirrors the keys that are down, so a release removes the key at
    // once.
    S().KeyHold = false;
    NoteOn(60);
    NoteOn(64);
    EXPECT_EQ(Latched(), std::vector<int>({60, 64}));
    NoteOff(60);
    EXPECT_EQ(Latched(), std::vector<int>({64}));
}

TEST_F(Keys, MonoHoldKeepsOnlyTheLowestNewKey)
{
    S().KeyMode = FourCC("mono");
    // Both keys are marked down directly and then handled in one call, as if they arrived in the
    // same pass; HandleMidiEvent is bypassed here.
    St().MidiKey[52] = true;
    St().MidiKey[48] = true; // pressed together
    h.unit->keyHandleTriggerSampleArp();
    EXPECT_EQ(Latched(), std::vector<int>({48}));
    NoteOff(48);
    // Hold keeps the mono latch after both keys go up.
    NoteOff(52);
    EXPECT_EQ(Latched(), std::vector<int>({48}));
}

TEST_F(Keys, ScaleCorrectionIgnoresKeysOutsideTheScale)
{
    S().Enable_Scale = true; // C major
    NoteOn(49);              // C#
    EXPECT_FALSE(St().KeyDown[49]);
    EXPECT_EQ(Latched(), std::vector<int>({48})); // the default key stays
}

TEST_F(Keys, FirstKeyRestartsTheArpeggio)
{
    // A non-zero ArpTime makes the reset visible.
    St().ArpTime = 3.0;
    NoteOn(60);
    EXPECT_EQ(St().ArpTime, 0.0);
    St().ArpTime = 3.0;
    NoteOn(64); // another key while one is held: not the first key
    EXPECT_EQ(St().ArpTime, 3.0);
    // With the "anyk" trigger, every new key restarts the arpeggio, not only the first one.
    S().ArpTrigger = FourCC("anyk");
    NoteOn(67);
    EXPECT_EQ(St().ArpTime, 0.0);
}

TEST_F(Keys, PitchBendMovesThePitchShiftRelatively)
{
    // Pitch bend carries a 14-bit value, LSB first and then MSB, so (0, 64) is 8192, the centre,
    // and (127, 127) is 16383, the top.
    Midi(0xE0, 0, 64); // centre: only sets the reference
    EXPECT_EQ(S().Pitch_Shift, 0.0f);
    EXPECT_TRUE(St().HasLastMidiPitchShift);
    Midi(0xE0, 127, 127); // to the top
    EXPECT_GT(S().Pitch_Shift, 0.99f);
    EXPECT_LT(S().Pitch_Shift, 1.0f);
    EXPECT_EQ(St().strobeDisplayControl, &S().Pitch_Shift);

    // Clearing the keys drops the bend reference, so the next bend only re-anchors and cannot jump
    // the pitch.
    h.unit->midiClearKeys();
    EXPECT_FALSE(St().HasLastMidiPitchShift);
    const float before = S().Pitch_Shift;
    Midi(0xE0, 0, 0); // first bend after clearing: reference only
    EXPECT_EQ(S().Pitch_Shift, before);
}

TEST_F(Keys, ControllersWriteTheirSettings)
{
    // Member pointers let one loop check every controller-to-setting pair; some settings are
    // reached by two controllers (72 and 111, 10 and 94, 90 and 114).
    const struct {
        int controller;
        CRelaxed<float> CSettings::*field;
    } cases[] = {
        {92, &CSettings::Delay_Mix}, {16, &CSettings::Delay_Time}, {17, &CSettings::Delay_Loop},
        {91, &CSettings::Reverb_Mix}, {18, &CSettings::Reverb_Time}, {95, &CSettings::VoiceVocoderMix},
        {93, &CSettings::Chorus_NewMix}, {83, &CSettings::Chorus_Speed}, {72, &CSettings::Strobo_Slew},
        {111, &CSettings::Strobo_Slew}, {10, &CSettings::Auto_Pan}, {94, &CSettings::Auto_Pan},
        {90, &CSettings::Auto_Clip}, {114, &CSettings::Auto_Clip}, {7, &CSettings::Auto_Gain},
    };
    for (const auto& c : cases) {
        // Reset on each pass so the check below proves that this controller set the flag.
        St().strobeSyncControlsModified = false;
        Midi(0xB3, c.controller, 127);
        // Controller value 127 must map to exactly 1.0, and 0 to exactly 0.0.
        EXPECT_EQ(S().*(c.field), 1.0f) << c.controller;
        Midi(0xB3, c.controller, 0);
        EXPECT_EQ(S().*(c.field), 0.0f) << c.controller;
        EXPECT_TRUE(St().strobeSyncControlsModified);
        EXPECT_EQ(St().strobeDisplayControl, &(S().*(c.field)));
    }
}

TEST_F(Keys, ModulationFromTheHostNeedsAValue)
{
    // Controller 1 from the host with value 0 is ignored, while the same message from the core
    // source writes 0.
    S().Formant_Shift = 0.7f;
    Midi(0xB0, 1, 0, kMidiSourceHost);
    EXPECT_EQ(S().Formant_Shift, 0.7f);
    Midi(0xB0, 1, 0, kMidiSourceCore);
    EXPECT_EQ(S().Formant_Shift, 0.0f);
}

TEST_F(Keys, PedalsAndAllNotesOff)
{
    // Controller 64 sets MidiPause and 67 sets MidiMicThru; controller 123 (all notes off) must
    // clear the held key and both pedal states.
    Midi(0xB0, 64, 127);
    EXPECT_TRUE(St().MidiPause);
    Midi(0xB0, 67, 100);
    EXPECT_TRUE(St().MidiMicThru);
    NoteOn(60);
    Midi(0xB0, 123, 0);
    EXPECT_FALSE(St().MidiKey[60]);
    EXPECT_FALSE(St().MidiPause);
    EXPECT_FALSE(St().MidiMicThru);
}
