// Every factory preset played on a phrase with a voice's spectrum at a
// singer's level (-18 dBFS RMS, peaks at -0.85 dBFS): none goes over -1 dBFS
// or cuts its wave flat, none is silent, and all sound within 6 dB of each
// other. Prints the table of levels.

#include "support/RenderFixture.h"
#include "support/Signals.h"
#include "support/VoicedPhrase.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace {

constexpr int kFs = 44100;

// -1 dBFS and a hair for the file's rounding: the output's ceiling.
constexpr float kCeiling = 0.8923f;

// The longest run of consecutive samples of one magnitude above -6 dBFS: a
// wave cut flat by a hard clip somewhere in the chain (one such sample is a
// peak, two can happen by chance).
size_t LongestFlatTop(const std::vector<float>& x)
{
    size_t longest = 0, run = 0;
    for (size_t i = 1; i < x.size(); ++i) {
        const float a = std::fabs(x[i]), b = std::fabs(x[i - 1]);
        run = a > 0.5f && std::fabs(a - b) <= 1e-6f * a ? run + 1 : 0;
        longest = std::max(longest, run + 1);
    }
    return longest;
}

} // namespace

class FactoryPresets : public lwtest::RenderFixture {};

TEST_F(FactoryPresets, EachSoundsWithinSixDecibelsOfTheOthersWithoutClipping)
{
    // A library of its own, as on a fresh install: the factory presets alone,
    // and library files no other test touches while these render.
    const lwtest::ScopedEnv config("XDG_CONFIG_HOME", Path("fresh-config")), data("XDG_DATA_HOME", Path("fresh-data"));

    std::string listing, err;
    ASSERT_EQ(Run("--list-presets", listing, err), 0) << err;
    std::vector<std::string> names;
    std::istringstream lines(listing);
    for (std::string line; std::getline(lines, line);)
        if (line.size() > 2)
            names.push_back(line.substr(2));
    ASSERT_GE(names.size(), 24u);
    for (const char* start : {"CYLON SILVER", "CYLON BY YOUR COMMAND"})
        EXPECT_NE(std::find(names.begin(), names.end(), start), names.end()) << start;

    const std::string in = WriteMono("voice.wav", lwtest::VoicedPhrase(kFs, -18), kFs);
    double loudest = -200, quietest = 200;
    std::string loudestName, quietestName;
    std::printf("[presets] %-24s %9s %10s %5s\n", "preset", "RMS dBFS", "peak dBFS", "flat");
    for (const std::string& name : names) {
        const std::string out = Path("out.wav");
        ASSERT_EQ(Run("-q --tail 1 --preset '" + name + "' " + in + " " + out, err), 0) << name << ": " << err;
        const auto audio = Read(out);
        const float peak = lwtest::Peak(audio.samples);
        const double level = lwtest::Db(lwtest::Rms(audio.samples));
        const size_t flat = std::max(LongestFlatTop(Channel(audio, 0)), LongestFlatTop(Channel(audio, 1)));
        std::printf("[presets] %-24s %9.1f %10.2f %5zu\n", name.c_str(), level, lwtest::Db(peak), flat);
        EXPECT_LE(peak, kCeiling) << name << " goes over -1 dBFS";
        EXPECT_LE(flat, 2u) << name << " clips";
        EXPECT_GT(level, -30.0) << name << " is all but silent";
        if (level > loudest)
            loudest = level, loudestName = name;
        if (level < quietest)
            quietest = level, quietestName = name;
    }
    EXPECT_LE(loudest - quietest, 6.0) << loudestName << " against " << quietestName;
}
