// Settings from the command line are checked against what each one takes,
// and a misspelt name gets a suggestion.

#include "support/RenderFixture.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

using RenderSettings = lwtest::RenderFixture;

// The input is valid, so a refusal can only come from the setting; 4410 frames at 44100 Hz is a
// tenth of a second, which keeps each of the thirteen runs short.
TEST_F(RenderSettings, WrongValuesAreRefusedWithWhatTheSettingTakes)
{
    const std::string in = WriteMono("voice.wav", lwtest::Sine(220, 44100, 4410, 0.3f), 44100);
    // Each case is one --set that must be refused, with a fragment of the expected message; the
    // fragment is matched as a substring, so "one of natu" stands for the full list. Values are
    // matched in their exact case ("ROBO" is refused though robo is listed), and a named setting
    // does not take an index ("Voice_Mode=1"). Eq24 is one past the last band address, since Eq23
    // is shown as "Eq 24".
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
        // Exit code 1 is required, not merely nonzero, so a crash or a usage error (code 2) does
        // not pass as a refusal.
        EXPECT_EQ(Run(std::string("-q --set ") + c.set + " " + in + " " + Path("out.wav"), err), 1) << c.set;
        EXPECT_NE(err.find(c.says), std::string::npos) << c.set << ": " << err;
        // The same output path serves every case, so a file left by one refusal would also fail
        // each case after it.
        EXPECT_FALSE(std::filesystem::exists(Path("out.wav")));
    }
}

// A host parameter given by its address takes what a host may set, as a
// named setting does: anything else is refused with the range, not clamped.
TEST_F(RenderSettings, ParameterValuesOutsideTheirRangeAreRefusedWithTheRange)
{
    const std::string in = WriteMono("voice.wav", lwtest::Sine(220, 44100, 4410, 0.3f), 44100);
    // Whole-number addresses refuse fractions as well as values out of range (Voco=2.5, ScSh=-3),
    // and inf and -nan are refused with the range, not clamped. The message echoes the value
    // given, as in "not '5'".
    const struct {
        const char* set;
        const char* says;
    } cases[] = {
        {"DeMi=5", "DeMi (Delay Mix) takes a number from 0 to 1, not '5'"},
        {"ScSh=-3", "ScSh (Scale Shift) takes a whole number from 0 to 11 (0 C, 1 G,"},
        {"PiSh=3.5", "PiSh (Pitch Shift) takes a number from -3 to 3"},
        {"Eq23=-0.1", "Eq23 (Eq 24) takes a number from 0 to 1"},
        {"Voco=2.5", "Voco (Voice) takes a whole number from 0 to 4 (0 NATURAL, 1 BREATH, 2 ROBOT, 3 DESIGNER, 4 DESIGNER TEST)"},
        {"ReMi=inf", "ReMi (Reverb Mix) takes a number from 0 to 1, not 'inf'"},
        {"ChMi=-nan", "ChMi (Chorus Mix) takes a number from 0 to 1"},
    };
    for (const auto& c : cases) {
        std::string err;
        EXPECT_EQ(Run(std::string("-q --set ") + c.set + " " + in + " " + Path("out.wav"), err), 1) << c.set;
        EXPECT_NE(err.find(c.says), std::string::npos) << c.set << ": " << err;
        EXPECT_FALSE(std::filesystem::exists(Path("out.wav")));
    }
    // The ends of the ranges are values like any other.
    std::string err;
    // All four values lie exactly on an end of their ranges (DeMi top 1, ScSh top 11, PiSh bottom
    // -3, Voco top 4), so exit 0 shows that the ranges include their ends.
    EXPECT_EQ(Run("-q --set DeMi=1 --set ScSh=11 --set PiSh=-3 --set Voco=4 " + in + " " + Path("out.wav"), err), 0) << err;
}

// A library preset is found by its name in any case, as one would type it;
// a misspelt one gets the nearest name.
TEST_F(RenderSettings, PresetNamesAreFoundInAnyCaseAndMisspeltOnesGetTheNearest)
{
    ::setenv("XDG_DATA_HOME", Path("data").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", Path("config").c_str(), 1);
    // These variables point the preset library at the test's own folders; half a second of input
    // is enough to compare two renders.
    const std::string in = WriteMono("voice.wav", lwtest::Sine(220, 44100, 22050, 0.3f), 44100);
    std::string err;
    // The quotes keep the two-word preset name together as one argument.
    ASSERT_EQ(Run("-q --preset CHIPMUNK " + in + " " + Path("upper.wav"), err), 0) << err;
    ASSERT_EQ(Run("-q --preset chipmunk " + in + " " + Path("lower.wav"), err), 0) << err;
    ASSERT_EQ(Run("-q --preset 'Echo Canyon' " + in + " " + Path("echo.wav"), err), 0) << err;
    const auto upper = Read(Path("upper.wav")), lower = Read(Path("lower.wav")), echo = Read(Path("echo.wav"));
    // Equal samples for CHIPMUNK and chipmunk show that the lookup ignores case. Echo Canyon must
    // differ, which proves that a preset changes the output at all.
    EXPECT_EQ(upper.samples, lower.samples) << "the same preset plays";
    EXPECT_NE(upper.samples, echo.samples);
    const struct {
        const char* name;
        // A near miss gets the nearest name, and 'chipmonk' also says that no file of that name
        // exists. A name near nothing gets no suggestion, only a pointer to --list-presets.
        const char* says;
    } cases[] = {
        {"chipmonk", "no file and no library preset named 'chipmonk'; did you mean CHIPMUNK?"},
        {"'ROBOT CHIOR'", "did you mean ROBOT CHOIR?"},
        {"nothing-like-it", "no library preset named 'nothing-like-it' (see --list-presets)"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Run(std::string("-q --preset ") + c.name + " " + in + " " + Path("x.wav"), err), 1) << c.name;
        EXPECT_NE(err.find(c.says), std::string::npos) << c.name << ": " << err;
    }
}

TEST_F(RenderSettings, EverySettingAndParameterIsListed)
{
    std::string out, err;
    ASSERT_EQ(Run("--list-settings", out, err), 0) << err;
    for (const char* name : {"Voice_Mode", "Delay_Mix", "Designer_Phase_Type", "Voco", "VoMi", "Eq23"})
        EXPECT_NE(out.find(name), std::string::npos) << name;
    // The enum line gives both the accepted values and the default, in the same form the refusal
    // messages quote.
    EXPECT_NE(out.find("one of natu, brea, robo, desi, test; default robo"), std::string::npos);
}

// Each argument set must either be refused with code 1 or render only finite samples; any other
// exit code, such as one from a crash, fails at once.
TEST_F(RenderSettings, HugeAndNonFiniteValuesNeitherCrashNorReachTheSound)
{
    const std::string in = WriteMono("voice.wav", lwtest::Sine(150, 44100, 44100, 0.3f), 44100);
    {
        // The inner braces close the stream, so the preset is flushed to disk before the render
        // reads it. Its values of 1e300 and -1e300 lie beyond float range, which tests the preset
        // reader as well as --set and --automate.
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
        // ASSERT stops at the first sample that is not finite instead of reporting every one.
        for (float v : out.samples)
            ASSERT_TRUE(std::isfinite(v)) << args;
    }
}

// The list says which settings make the sound and which are only the
// screen's, and what each host parameter's values mean.
TEST_F(RenderSettings, TheListSeparatesTheSoundFromTheScreenAndSaysWhatEachAddressMeans)
{
    std::string out, err;
    ASSERT_EQ(Run("--list-settings", out, err), 0) << err;
    const size_t screen = out.find("The screen's state");
    const size_t parameters = out.find("Host parameters");
    ASSERT_NE(screen, std::string::npos) << out;
    ASSERT_NE(parameters, std::string::npos) << out;
    // A missing name makes find return npos, the largest size_t, so the EXPECT_LT here also
    // catches a name that is absent. The two spaces and the parenthesis match a list entry, not a
    // mention in another entry's text such as "sets Delay_Mix".
    for (const char* sound : {"Delay_Mix  (", "Voice_Mode  (", "KeyHold  (", "Sample_Speed  ("})
        EXPECT_LT(out.find(sound), screen) << sound;
    for (const char* shown : {"Panel_Top  (", "Sample_ZoomStart  (", "Preset_Favorite  (", "MidiChannel  ("}) {
        // A missing name would pass this EXPECT_GT because npos is larger than any position; the
        // EXPECT_LT against "Host parameters" on the next line catches it.
        EXPECT_GT(out.find(shown), screen) << shown;
        EXPECT_LT(out.find(shown), parameters) << shown;
    }
    // These exact fragments fix the format: an address line with its label, range and default,
    // then an indented line that names the setting it sets.
    for (const char* line : {
             "Voco  Voice: a whole number from 0 to 4 (0 NATURAL, 1 BREATH, 2 ROBOT, 3 DESIGNER, 4 DESIGNER TEST); "
             "default 2 (ROBOT)\n    sets Voice_Mode",
             "DeMi  Delay Mix: a number from 0 to 1",
             "\n    sets Delay_Mix: delay level",
             "Eq00  Eq 1: a number from 0 to 1",
             "the level of equalizer band 1 of 24, below 80 Hz",
         })
        EXPECT_NE(out.find(line), std::string::npos) << line << "\n" << out;
}
