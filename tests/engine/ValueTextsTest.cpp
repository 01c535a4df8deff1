/*
 * Checks how values become display texts: the formatters for percent, decibels, seconds, hertz and
 * signed steps, and the two-sided texts with their dead zone. It also covers the names ParamString
 * gives each code within a kind, the text the settings show for each host parameter, and the
 * chorus knob rebuilt from depth and mix. Expected strings fix rounding, padding and sign, and an
 * unknown kind or address gives an empty text.
 */
#include "engine/CSettings.h"
#include "engine/Parameters.h"
#include "engine/ValueFunctions.h"
#include "engine/ValueTexts.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace lw;

TEST(ValueTexts, Formatters)
{
    // DV_String scales by its range and rounds, so 0.02 · 24 = 0.48 shows 0. StroboSlewText at
    // 0.25 takes the low-side weight (10 − 5.5) / 10 = 0.45 and squares it to 0.2025, shown as
    // 0.20 ST sec.
    const struct {
        std::string text, expected;
    } cases[] = {
        {strpercent(0.5f), "50 %"},
        {strpercent(0.125f), "13 %"}, // halves away from zero
        {strpercent(-0.25f), "-25 %"},
        {strdb(0.0f, 50), "OFF"},
        {strdb(0.5f, 50), "-25 dB"},
        {strdb(0.75f, 30), "-8 dB"},
        {strdb(1.0f, 30), "0 dB"},
        {stri(5, "%"), "5 %"},
        {stridb(-3), "-3 dB"},
        {strf(1.0f, "Hz"), " 1.0 Hz"},
        {strf(12.34f, "sec"), "12.3 sec"},
        {strf2(0.01f, "sec"), "0.01 sec"},
        {strf2(2.0f, "sec"), "2.00 sec"},
        {strip(0, "dB"), "0 dB"},
        {strip(3, "dB"), "+3 dB"},
        {strip(-4, "dB"), "-4 dB"},
        {DV_String(0.0f, 24), "0"},
        {DV_String(0.5f, 24), "+12"},
        {DV_String(-0.5f, 12), "-6"},
        {DV_String(0.02f, 24), "0"},
        {ClipFlatText(0.5f), "OFF"},
        {ClipFlatText(1.0f), "TOP 100 %"},
        {ClipFlatText(0.0f), "BOTTOM 100 %"},
        {ClipFlatText(0.75f), "TOP 45 %"},
        {ClipFlatText(0.53f), "TOP 0 %"}, // just outside the dead zone
        {LeftRightText(0.25f, "MID", "L", "R"), "L 45 %"},
        {SynthesisMixText(0.5f), "ADDITIVE"},
        {SynthesisMixText(0.0f), "MULTIPLICATIVE"},
        {SynthesisMixText(1.0f), "MAXIMUM"},
        {SynthesisMixText(0.25f), "ADD 55 % MUL 45 %"},
        {SynthesisMixText(0.75f), "ADD 55 % MAX 45 %"},
        {SynthesisMixText(0.53f), "ADDITIVE"},
        {StroboSlewText(0.5f), "OFF"},
        {StroboSlewText(1.0f), "2.00 SL sec"},
        {StroboSlewText(0.0f), "1.00 ST sec"},
        {StroboSlewText(0.25f), "0.20 ST sec"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.text, c.expected);
}

// ParamString names a code within its kind, so one code can have different names: test is DESIGNER
// TEST as a voice and DESIGNER as a play mode. Among these cases pitc names only −1, 0, 2, 9 and
// 12 and leaves 5, 13 and −2 empty, while an arp value with no name shows as its number.
TEST(ValueTexts, CodeNamesByKind)
{
    const struct {
        int value;
        const char* kind;
        const char* text;
    } cases[] = {
        {FourCC("test"), "voic", "DESIGNER TEST"},
        {FourCC("test"), "play", "DESIGNER"},
        {FourCC("repe"), "play", "REPEATED LIVE"},
        {FourCC("arp"), "keym", "ARPEGGIO"},
        {3, "arp", "3"},
        {FourCC("du"), "arp", "DOWN UP"},
        {FourCC("smpl"), "arp", "SAMPLER PLAY & LOOP"},
        {FourCC("none"), "arp", "OFF"},
        {FourCC("fi"), "samp", "FIRST KEY & IDLE"},
        {FourCC("Loop"), "samp", "LOOP"},
        {FourCC("WT"), "desi", "WHITE"},
        {FourCC("sync"), "desi", "SYNCED"},
        {-12, "regi", "LOW REGISTER"},
        {24, "regi", "HIGH HIGH REGISTER"},
        {7, "regi", "REGISTER 7"},
        {-5, "regi", "REGISTER -5"},
        {-1, "pitc", "REVERSE"},
        {0, "pitc", "FIXED"},
        {2, "pitc", "DOUBLE"},
        {5, "pitc", ""},
        {9, "pitc", "AUTO REVERSE"},
        {12, "pitc", "AUTO DOUBLE"},
        {13, "pitc", ""},
        {-2, "pitc", ""},
        {5, "voic", ""},
        {1, "xxxx", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ParamString(c.value, FourCC(c.kind)), c.text) << c.kind << " " << c.value;
}

// Pitch correction is off so that the pitch shift shows plain semitones; the checks after the loop
// turn it on.
TEST(ValueTexts, HostParameterTexts)
{
    CSettings s;
    s.Enable_Scale = false;
    // Host values are rounded before naming: Voco 2.5 shows DESIGNER, 7 shows the last voice and
    // −1 the first; PiGe 1.5 shows DOUBLE; the on/off switches show ON only above 0.5; PiSh 1.4 is
    // 16.8 semitones, shown as +17; and Eq07 at 0.45 is (0.45 − 0.5) · 24 = −1.2 dB, shown as −1.
    const struct {
        const char* address;
        float value;
        const char* text;
    } cases[] = {
        {"Voco", 2.5f, "DESIGNER"}, // rounded index, unlike the setter
        {"Voco", 7.0f, "DESIGNER TEST"},
        {"Voco", -1.0f, "NATURAL"},
        {"ScSh", 7.0f, "C#"},
        {"ScSh", 11.4f, "F"},
        {"PiGe", 0.0f, "REVERSE"},
        {"PiGe", 1.5f, "DOUBLE"},
        {"PiTr", 0.5f, "OFF"},
        {"PiCo", 0.51f, "ON"},
        {"FoSh", 0.5f, "0"},
        {"FoSh", 1.0f, "+12"},
        {"FoSh", 0.0f, "-12"},
        {"PiSh", 1.4f, "+17"},
        {"NoCl", 1.0f, "TOP 100 %"},
        {"SiCl", 0.5f, "OFF"},
        {"NoFi", 0.5f, "50 %"},
        {"XPha", 0.25f, "25 %"},
        {"MiMi", 0.0f, "MULTIPLICATIVE"},
        {"TrSk", 0.0f, "-100 %"},
        {"TrSk", 0.5f, "0 %"},
        {"AuGa", 0.5f, "+15 dB"},
        {"AuGa", 0.0f, "0 dB"},
        {"ChMi", 0.999f, "100 %"}, // rounded to nearest
        {"ChMi", 1.0f, "100 %"},
        {"ChSp", 1.0f, " 5.0 Hz"},
        {"DeMi", 0.0f, "OFF"},
        {"DeMi", 0.5f, "-25 dB"},
        {"DeTi", 1.0f, "2.00 sec"},
        {"DeTi", 0.0f, "0.01 sec"},
        {"ReMi", 0.5f, "-15 dB"},
        {"ReTi", 1.0f, " 4.0 sec"},
        {"StSl", 0.5f, "OFF"},
        {"VoMi", 1.0f, "100 %"},
        {"Eq05", 0.5f, "0 dB"},
        {"Eq00", 1.0f, "+12 dB"},
        {"Eq23", 0.0f, "-12 dB"},
        {"Eq07", 0.45f, "-1 dB"}, // -1.2 dB, rounded to nearest
        {"Eq07", 0.46f, "-1 dB"}, // -0.96 dB
        {"Eq99", 0.52f, "0 dB"},
        {"XXXX", 0.5f, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(s.GetAudioUnitStringByParameterValue(static_cast<uint32_t>(FourCC(c.address)), c.value), c.text)
            << c.address << " " << c.value;

    // With pitch correction the pitch shift moves by whole octaves.
    s.Enable_Scale = true;
    // 1.4 octaves shows one octave and −0.4 shows none, where the same 1.4 gave +17 without
    // correction.
    EXPECT_EQ(s.GetAudioUnitStringByParameterValue(static_cast<uint32_t>(FourCC("PiSh")), 1.4f), "+12");
    EXPECT_EQ(s.GetAudioUnitStringByParameterValue(static_cast<uint32_t>(FourCC("PiSh")), -0.4f), "0");
    // Bits above the 32-bit address make it no address at all.
    EXPECT_EQ(s.GetAudioUnitStringByParameterValue((uint64_t{1} << 32) | static_cast<uint32_t>(FourCC("DeMi")), 0.5f), "");
    // A NaN host value shows no text.
    EXPECT_EQ(s.GetAudioUnitStringByParameterValue(static_cast<uint32_t>(FourCC("DeMi")), std::nanf("")), "");
}

// Chorus_NewMixFromDepthMix inverts the split: depth 1 with mix 0 is the knob's bottom, depth 0
// with mix 1 is its middle, and both at full is its top.
TEST(ValueFunctions, ChorusControlFromOldDepthAndMix)
{
    EXPECT_EQ(Chorus_NewMixFromDepthMix(1, 0), 0.0f);
    EXPECT_NEAR(Chorus_NewMixFromDepthMix(0, 1), 0.5, 0.001);
    EXPECT_NEAR(Chorus_NewMixFromDepthMix(1, 1), 1.0, 0.001);
    // Any depth and mix the knob can produce lead back to that knob position.
    for (int i = 0; i <= 20; ++i) {
        const float x = static_cast<float>(i) / 20;
        float depth = 0, mix = 0;
        Chorus_DepthMixFromNewMix(x, depth, mix);
        EXPECT_NEAR(Chorus_NewMixFromDepthMix(depth, mix), x, 0.001) << x;
    }
}
