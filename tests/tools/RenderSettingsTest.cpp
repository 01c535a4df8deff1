// Settings from the command line are checked against what each one takes,
// and a misspelt name gets a suggestion.

#include "support/RenderFixture.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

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

TEST_F(RenderSettings, HugeAndNonFiniteValuesNeitherCrashNorReachTheSound)
{
    const std::string in = WriteMono("voice.wav", lwtest::Sine(150, 44100, 44100, 0.3f), 44100);
    {
        std::ofstream preset(Path("huge.plist"));
        preset << "<?xml version=\"1.0\"?><plist><dict><key>Version</key><dict><key>TarvData</key><string>LW4.0</string>"
                  "</dict><key>Preset</key><dict><key>Pitch Shift</key><real>1e300</real><key>Chorus Speed</key>"
                  "<real>-1e300</real><key>Pitch Exponent</key><real>1e30</real><key>Pitch Tracking</key><true/>"
                  "</dict></dict></plist>";
    }
    for (const std::string& args : std::vector<std::string>{"--set PiSh=1e30", "--automate PiSh=1e19@0.5", "--set PiGe=nan --set Pitch_Tracking=true",
             "--set Pitch_Exponent=1e30 --set Pitch_Tracking=true", "--set ChSp=nan", "--automate ChMi=1e38@0.2",
             "--preset " + Path("huge.plist")}) {
        std::string err;
        const int code = Run("-q " + args + " " + in + " " + Path("out.wav"), err);
        ASSERT_TRUE(code == 0 || code == 1) << args << " ended with " << code << ": " << err;
        if (code == 1)
            continue; // refused with a reason
        const auto out = Read(Path("out.wav"));
        for (float v : out.samples)
            ASSERT_TRUE(std::isfinite(v)) << args;
    }
}
