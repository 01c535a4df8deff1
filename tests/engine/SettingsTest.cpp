/*
 * Checks what fresh CSettings and CState hold, how Scale_Shift maps to a transposition in
 * semitones, and how the scale and equalizer lookups match the current notes or bands against the
 * preset tables in CConst, giving the preset index or -1.
 */
#include "engine/CConst.h"
#include "engine/CSettings.h"
#include "engine/CState.h"

#include <gtest/gtest.h>

using namespace lw;

TEST(Settings, FreshSettingsHoldOneKeyInTheCentralRegister)
{
    CSettings s;
    int keys = 0, registers = 0;
    for (bool k : s.Key)
        keys += k;
    for (bool r : s.Register)
        registers += r;
    EXPECT_EQ(keys, 1);
    EXPECT_TRUE(s.Key[48]);
    EXPECT_EQ(registers, 1);
    EXPECT_TRUE(s.Register[24]);
    EXPECT_EQ(s.KeyMode, FourCC("poly"));
    EXPECT_TRUE(s.KeyHold);
    EXPECT_EQ(s.Voice_Mode, FourCC("robo"));
    EXPECT_EQ(s.Play_Mode, FourCC("live"));
    EXPECT_EQ(s.MidiSourceID, static_cast<uint32_t>(FourCC("None")));
    EXPECT_FALSE(s.Tape_ID.has_value());
    EXPECT_EQ(s.Preset_ID, std::string());
    EXPECT_EQ(s.iCurrentScalePreset(), 0); // C major
    EXPECT_EQ(s.iCurrentEqualizerPreset(), 9); // "Flat"
}

TEST(Settings, ScaleShiftFollowsTheCircleOfFifths)
{
    const struct {
        float shift;
        int semitones;
    } cases[] = {{0.0f, 0}, {1.0f / 12, 7}, {2.0f / 12, 2}, {3.0f / 12, 9}, {7.0f / 12, 1}, {-1.0f / 12, 5}, {11.0f / 12, 5}, {1.0f, 0}};
    CSettings s;
    for (const auto& c : cases) {
        s.Scale_Shift = c.shift;
        EXPECT_EQ(s.GetScaleShift(), c.semitones) << "shift " << c.shift;
    }
}

// All twelve notes on match the Chromatic preset; a set that matches no preset, here only note 1,
// gives -1.
TEST(Settings, ScalePresetLookup)
{
    CSettings s;
    s.ScaleNotes.fill(true);
    EXPECT_EQ(s.iCurrentScalePreset(), 6);
    EXPECT_STREQ(CConst::Scale_Preset_Name[6], "Chromatic");
    s.ScaleNotes.fill(false);
    s.ScaleNotes[1] = true;
    EXPECT_EQ(s.iCurrentScalePreset(), -1);
}

// Each band may stray from a preset by at most 0.01. Every preset copied whole into the bands must
// then be found as its own index.
TEST(Settings, EqualizerPresetLookupToleratesOneHundredth)
{
    CSettings s;
    s.Equalizer[7] = 0.51f; // exactly 0.01 away still matches
    EXPECT_EQ(s.iCurrentEqualizerPreset(), 9);
    s.Equalizer[7] = 0.511f;
    EXPECT_EQ(s.iCurrentEqualizerPreset(), -1);
    for (int p = 0; p < CConst::kEqualizerPresets; ++p) {
        std::copy(CConst::Equalizer_Preset_Value[p].begin(), CConst::Equalizer_Preset_Value[p].end(), s.Equalizer.begin());
        EXPECT_EQ(s.iCurrentEqualizerPreset(), p) << CConst::Equalizer_Preset_Name[p];
    }
}

// The 24 bands of preset 1 are those of preset 0 in reverse, with two of its values pinned
// exactly.
TEST(Settings, HighBoostIsLowBoostReversed)
{
    const auto& low = CConst::Equalizer_Preset_Value[0];
    const auto& high = CConst::Equalizer_Preset_Value[1];
    for (int i = 0; i < 24; ++i)
        EXPECT_EQ(high[i], low[23 - i]);
    EXPECT_EQ(high[1], 0.04f);
    EXPECT_EQ(high[22], 0.96f);
}

// Pins the starting values that CState code relies on, among them the "off" states of sampler and
// tape and the -1 markers.
TEST(State, InitialValues)
{
    auto state = std::make_unique<CState>();
    EXPECT_EQ(state->Main, 0);
    EXPECT_EQ(state->Sampler, FourCC("off"));
    EXPECT_EQ(state->Tape, FourCC("off"));
    EXPECT_EQ(state->prepeatmode, -1);
    EXPECT_EQ(state->volumePre, 1.0f);
    EXPECT_EQ(state->volumePost, 1.0f);
    EXPECT_TRUE(state->IsFeedbackProof);
    EXPECT_EQ(state->ArpPhase, 1);
    EXPECT_EQ(state->TapeDuration, -1.0f);
    EXPECT_EQ(state->pVoiceMode, -1);
    EXPECT_EQ(state->Audio_InName, std::string("Audio In"));
    EXPECT_LT(state->text_time, -1e300);
}
