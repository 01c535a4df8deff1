/*
 * Checks the knob laws that turn a host value in 0..1 into engine quantities, and the settings'
 * get and set by four-letter address. It covers a two-sided knob with a dead zone at its middle, a
 * level knob in decibels, and the chorus knob split into depth and mix. It also checks that the
 * parameter table's addresses are distinct, and that a set followed by a get returns the value
 * given for each address.
 */
#include "engine/CSettings.h"
#include "engine/Parameters.h"
#include "engine/ValueFunctions.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace lw;

TEST(ValueFunctions, TwoSidedKnob)
{
    EXPECT_EQ(LeftRightKnob(0.5f), 0.0f); // dead zone
    EXPECT_EQ(LeftRightKnob(1.0f), 1.0f);
    EXPECT_EQ(LeftRightKnob(0.0f), -1.0f);
    // The right side starts at a tiny positive value rather than zero, so a position just past the
    // dead zone is still told apart from the middle.
    EXPECT_EQ(LeftRightKnob(0.53f), 1e-20f); // just right of the dead zone
    EXPECT_LT(LeftRightKnob(0.47f), 0.0f);

    float left = -1, right = -1;
    // The three-argument form splits the knob into a left and a right weight and returns which
    // side was chosen; at 0 the left weight is full and the right one is zero.
    EXPECT_EQ(LeftRightKnob(0.0f, left, right), FourCC("l"));
    EXPECT_EQ(left, 1.0f);
    EXPECT_EQ(right, 0.0f);
    EXPECT_EQ(LeftRightKnob(0.75f, left, right), FourCC("r"));
    // On the right side the weight follows (22x − 12) / 10: at 0.75 that is (16.5 − 12) / 10 =
    // 0.45.
    EXPECT_NEAR(right, (22 * 0.75 - 12) / 10, 1e-6);
    EXPECT_EQ(LeftRightKnob(0.5f, left, right), FourCC("m"));
    EXPECT_EQ(left + right, 0.0f);
}

TEST(ValueFunctions, LevelKnobInDecibels)
{
    // The expected values fit a law of (x − 1) · range dB, with 0 as silence: 0.5 with a range of
    // 50 gives −25 dB, and 0.9 with 30 gives −3 dB.
    EXPECT_EQ(db_fac(0.0f, 50), 0.0f);
    EXPECT_NEAR(db_fac(1.0f, 50), 1.0, 1e-7);
    EXPECT_NEAR(20 * std::log10(db_fac(0.5f, 50)), -25.0, 1e-4);
    EXPECT_NEAR(20 * std::log10(db_fac(0.9f, 30)), -3.0, 1e-4);
}

TEST(ValueFunctions, ChorusControlSplitsIntoDepthAndMix)
{
    const struct {
        float x, depth, mix;
    } cases[] = {{0.0f, 1.0f, 0.0f}, {0.25f, 0.5f, 0.5f}, {0.5f, 0.0f, 1.0f}, {1.0f, 1.0f, 1.0f}};
    for (const auto& c : cases) {
        float depth = -1, mix = -1;
        Chorus_DepthMixFromNewMix(c.x, depth, mix);
        EXPECT_FLOAT_EQ(depth, c.depth) << c.x;
        EXPECT_FLOAT_EQ(mix, c.mix) << c.x;
    }
}

TEST(Parameters, TableHoldsFiftySevenDistinctAddresses)
{
    const auto table = ParameterTable();
    ASSERT_EQ(table.size(), 57u);
    // Every pair is compared once, 57 · 56 / 2 = 1596 checks, so any two entries that share an
    // address fail.
    for (size_t i = 0; i < table.size(); ++i)
        for (size_t j = i + 1; j < table.size(); ++j)
            EXPECT_NE(table[i].address, table[j].address);
}

TEST(Parameters, ConversionsBothWays)
{
    CSettings s;
    // The host value of PiGe is an index: 0 stores a gear of −1 in Pitch_Exponent yet reads back
    // as 0, so get undoes the mapping that set applies.
    s.SetAudioUnitValueByParameter(static_cast<uint32_t>(FourCC("PiGe")), 0);
    EXPECT_EQ(s.Pitch_Exponent, -1.0f);
    EXPECT_EQ(s.GetAudioUnitValueByParameter(static_cast<uint32_t>(FourCC("PiGe"))), 0.0f);
    s.SetAudioUnitValueByParameter(static_cast<uint32_t>(FourCC("PiGe")), 1.5f);
    EXPECT_EQ(s.GetAudioUnitValueByParameter(static_cast<uint32_t>(FourCC("PiGe"))), 1.5f);

    // The scale shift is stored as a fraction of an octave, 7 semitones as 7/12, and read back in
    // semitones.
    s.SetAudioUnitValueByParameter(static_cast<uint32_t>(FourCC("ScSh")), 7);
    EXPECT_FLOAT_EQ(s.Scale_Shift, 7.0f / 12);
    EXPECT_EQ(s.GetAudioUnitValueByParameter(static_cast<uint32_t>(FourCC("ScSh"))), 7.0f);

    s.SetAudioUnitValueByParameter(static_cast<uint32_t>(FourCC("Voco")), 2.5f);
    EXPECT_EQ(s.Voice_Mode, FourCC("natu")); // only exact indices select the other voices
    s.SetAudioUnitValueByParameter(static_cast<uint32_t>(FourCC("Voco")), 3);
    EXPECT_EQ(s.Voice_Mode, FourCC("desi"));

    s.SetAudioUnitValueByParameter(static_cast<uint32_t>(FourCC("Eq05")), 0.8f);
    EXPECT_EQ(s.Equalizer[5], 0.8f);
    // A band number beyond the last band writes the last band, Equalizer[23].
    s.SetAudioUnitValueByParameter(static_cast<uint32_t>(FourCC("Eq99")), 0.1f);
    EXPECT_EQ(s.Equalizer[23], 0.1f);
    EXPECT_EQ(s.GetAudioUnitValueByParameter(static_cast<uint32_t>(FourCC("Eq05"))), 0.8f);

    EXPECT_EQ(s.GetAudioUnitValueByParameter(static_cast<uint32_t>(FourCC("Nope"))), 0.0f);
    // Neither an unknown code nor an address with bits above the low 32 may change a setting;
    // comparing the whole settings with a copy shows this.
    const CSettings before = s;
    s.SetAudioUnitValueByParameter(static_cast<uint32_t>(FourCC("Nope")), 1);
    s.SetAudioUnitValueByParameter((uint64_t{1} << 32) | static_cast<uint32_t>(FourCC("Eq01")), 1);
    EXPECT_TRUE(s == before);
}

TEST(Parameters, EveryAddressRoundTripsThroughItsSetting)
{
    for (const ParameterInfo& p : ParameterTable()) {
        CSettings s;
        const auto a = static_cast<uint64_t>(static_cast<uint32_t>(p.address));
        // A value inside the range that every conversion keeps exactly.
        const float v = p.address == FourCC("Voco") ? 3.0f
            : p.address == FourCC("ScSh") || p.address == FourCC("PiGe")                                          ? 2.0f
            : p.address == FourCC("PiTr") || p.address == FourCC("PiCo")                                          ? 1.0f
                                                                                                                   : 0.375f;
        s.SetAudioUnitValueByParameter(a, v);
        EXPECT_EQ(s.GetAudioUnitValueByParameter(a), v) << FourCCString(p.address);
        // Comparing with default settings shows that the set reached a stored field rather than
        // being dropped.
        EXPECT_FALSE(s == CSettings()) << FourCCString(p.address) << " wrote no setting";
    }
}
