// Every factory preset played on a sung phrase at a singer's level (-18 dBFS
// RMS): none clips, none is silent, and all sound within 6 dB of each other.
// Prints the table of levels.

#include "support/RenderFixture.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <numbers>
#include <sstream>

namespace {

constexpr int kFs = 44100;

// Ten sung notes with vibrato, each a harmonic tone under a soft envelope,
// with short breaths between.
std::vector<float> SungPhrase()
{
    const double notes[] = {220, 247, 262, 294, 330, 294, 262, 247, 220, 196};
    std::vector<float> x;
    for (double f : notes) {
        const size_t n = static_cast<size_t>(0.45 * kFs);
        double phase = 0;
        for (size_t i = 0; i < n; ++i) {
            const double t = static_cast<double>(i) / kFs;
            phase += 2 * std::numbers::pi * f * (1 + 0.01 * std::sin(2 * std::numbers::pi * 5.5 * t)) / kFs;
            double s = 0;
            for (int k = 1; k < 25 && k * f < 8000; ++k)
                s += std::sin(k * phase) / std::pow(k, 1.2);
            const double envelope = std::clamp(std::min(t / 0.03, (0.45 - t) / 0.05), 0.0, 1.0);
            x.push_back(static_cast<float>(s * envelope));
        }
        x.insert(x.end(), static_cast<size_t>(0.08 * kFs), 0.0f);
    }
    const auto scale = static_cast<float>(0.126 / lwtest::Rms(x));
    for (float& v : x)
        v *= scale;
    return x;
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

    const std::string in = WriteMono("sung.wav", SungPhrase(), kFs);
    double loudest = -200, quietest = 200;
    std::string loudestName, quietestName;
    std::printf("[presets] %-24s %9s %7s\n", "preset", "RMS dBFS", "peak");
    for (const std::string& name : names) {
        const std::string out = Path("out.wav");
        ASSERT_EQ(Run("-q --tail 1 --preset '" + name + "' " + in + " " + out, err), 0) << name << ": " << err;
        const auto audio = Read(out);
        const float peak = lwtest::Peak(audio.samples);
        const double level = lwtest::Db(lwtest::Rms(audio.samples));
        std::printf("[presets] %-24s %9.1f %7.2f\n", name.c_str(), level, static_cast<double>(peak));
        EXPECT_LT(peak, 0.99f) << name << " clips";
        EXPECT_GT(level, -30.0) << name << " is all but silent";
        if (level > loudest)
            loudest = level, loudestName = name;
        if (level < quietest)
            quietest = level, quietestName = name;
    }
    EXPECT_LE(loudest - quietest, 6.0) << loudestName << " against " << quietestName;
}
