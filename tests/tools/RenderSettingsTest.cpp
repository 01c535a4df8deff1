// Settings from the command line are checked against what each one takes,
// and a misspelt name gets a suggestion.

#include "support/RenderFixture.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <filesystem>

using RenderSettings = lwtest::RenderFixture;

TEST_F(RenderSettings, WrongValuesAreRefusedWithWhatTheSettingTakes)
{
    const std::string in = WriteMono("voice.wav", lwtest::Sine(220, 44100, 4410, 0.3f), 44100);
    const struct {
        const char* set;
        const char* says;
    } cases[] = {
        {"Voice_Mode=natr", "one of natu, brea, robo, desi, test"},
        {"Voice_Mode=ROBO", "one of natu"},
        {"Voice_Mode=1", "one of natu"},
        {"Delay_Mix=5", "from 0 to 1"},
        {"Delay_Loop=3", "from 0 to 1"},
        {"Delay_Mix=-1", "from 0 to 1"},
        {"Pitch_Exponent=1e30", "from -1 to 2"},
        {"ArpNumOctaves=9", "whole number from 1 to 4"},
        {"KeyHold=maybe", "true or false"},
        {"Dlay_Mix=0.5", "did you mean Delay_Mix?"},
        {"Eq24=0.5", "unknown setting or parameter 'Eq24'"},
        {"EqZZ=0.5", "unknown setting or parameter 'EqZZ'"},
        {"DeMi=nan", "takes a number"},
    };
    for (const auto& c : cases) {
        std::string err;
        EXPECT_EQ(Run(std::string("-q --set ") + c.set + " " + in + " " + Path("out.wav"), err), 1) << c.set;
        EXPECT_NE(err.find(c.says), std::string::npos) << c.set << ": " << err;
        EXPECT_FALSE(std::filesystem::exists(Path("out.wav")));
    }
}

TEST_F(RenderSettings, EverySettingAndParameterIsListed)
{
    std::string out, err;
    ASSERT_EQ(Run("--list-settings", out, err), 0) << err;
    for (const char* name : {"Voice_Mode", "Delay_Mix", "Designer_Phase_Type", "Voco", "VoMi", "Eq23"})
        EXPECT_NE(out.find(name), std::string::npos) << name;
    EXPECT_NE(out.find("one of natu, brea, robo, desi, test; default robo"), std::string::npos);
}
