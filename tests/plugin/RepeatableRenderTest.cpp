// A render is repeatable: the same input, settings and block sizes give the
// same output bit for bit, in a fresh unit and in two units alive and
// playing at the same time, for every voice and any setting of the knobs.

#include "engine/Parameters.h"
#include "support/AUTestHost.h"
#include "support/Voices.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <utility>
#include <vector>

using lwtest::AUTestHost;
using lwtest::Stereo;

namespace {

constexpr double kRate = 44100.0;
// Block sizes cycled through by every render: irregular, so state carried
// from call to call is exercised.
const std::vector<uint32_t> kBlocks = {256, 61, 512, 1};

using Setting = std::vector<std::pair<uint32_t, float>>;

// Every parameter at a random value in its range (the indexed ones at one
// of their values), the voice fixed.
Setting RandomSetting(int voice, std::mt19937& rng)
{
    Setting s;
    for (const lw::ParameterInfo& p : lw::ParameterTable()) {
        const auto address = static_cast<uint32_t>(p.address);
        float v;
        if (p.address == lw::FourCC("Voco"))
            v = static_cast<float>(voice);
        else if (!lw::ParameterValueStrings(p.address).empty())
            v = static_cast<float>(std::uniform_int_distribution<int>(static_cast<int>(p.minValue),
                static_cast<int>(p.maxValue))(rng));
        else
            v = std::uniform_real_distribution<float>(p.minValue, p.maxValue)(rng);
        s.emplace_back(address, v);
    }
    return s;
}

struct Unit {
    AUTestHost h{"aufx"};
    Stereo out;
    size_t pos = 0;

    explicit Unit(const Setting& s)
    {
        if (!h.unit || h.Start(kRate) != 0)
            return;
        for (const auto& [address, value] : s)
            h.unit->parameterTree()->parameterWithAddress(address)->setValue(value);
    }
    bool Started() const { return h.host != nullptr && h.controller != nullptr; }

    // Renders the next block of in; false at the end.
    bool Step(const std::vector<float>& in, size_t b)
    {
        if (pos >= in.size())
            return false;
        out.left.resize(in.size());
        out.right.resize(in.size());
        const auto n = static_cast<uint32_t>(std::min<size_t>(kBlocks[b % kBlocks.size()], in.size() - pos));
        const float* input[2] = {in.data() + pos, in.data() + pos};
        float* output[2] = {out.left.data() + pos, out.right.data() + pos};
        if (h.host->Render(input, n, output) != 0)
            return false;
        pos += n;
        lw::CMainQueue::Get().Pump();
        return true;
    }
};

// Samples where a and b differ (as bits: NaN equals NaN of the same bits).
size_t Differences(const std::vector<float>& a, const std::vector<float>& b)
{
    if (a.size() != b.size())
        return std::max(a.size(), b.size());
    size_t d = 0;
    for (size_t i = 0; i < a.size(); ++i)
        d += std::memcmp(&a[i], &b[i], sizeof(float)) != 0;
    return d;
}

// Settings per voice; LARKWELL_REPEAT_SETTINGS asks for more (200 for the
// full sweep).
int SettingsPerVoice()
{
    const char* n = std::getenv("LARKWELL_REPEAT_SETTINGS");
    return n ? std::max(1, std::atoi(n)) : 20;
}

// Renders in once in a fresh unit, then in two fresh units alive at once,
// block by block in turn; counts the samples where they differ.
size_t RenderThrice(const Setting& s, const std::vector<float>& in, double& level)
{
    Unit first(s);
    EXPECT_TRUE(first.Started());
    for (size_t b = 0; first.Step(in, b); ++b) {
    }
    Unit second(s), third(s);
    EXPECT_TRUE(second.Started() && third.Started());
    for (size_t b = 0; second.Step(in, b) | third.Step(in, b); ++b) {
    }
    level = std::max(lwtest::Rms(first.out.left), lwtest::Rms(first.out.right));
    return Differences(first.out.left, second.out.left) + Differences(first.out.right, second.out.right)
        + Differences(first.out.left, third.out.left) + Differences(first.out.right, third.out.right);
}

std::string Describe(const Setting& s)
{
    std::string text;
    for (const auto& [address, value] : s) {
        const char code[5] = {static_cast<char>(address >> 24), static_cast<char>(address >> 16),
            static_cast<char>(address >> 8), static_cast<char>(address), 0};
        text += std::string(code) + "=" + std::to_string(value) + " ";
    }
    return text;
}

const char* const kVoiceNames[5] = {"NATURAL", "BREATH", "ROBOT", "DESIGNER", "DESIGNER TEST"};

} // namespace

// The slew side of the strobe/slew knob dithers the natural voice's band
// envelopes: the case where two renders used to part.
TEST(RepeatableRender, NaturalVoiceWithFullSlewRendersTheSameTwice)
{
    const auto in = lwtest::Vowel(150, kRate, static_cast<size_t>(0.5 * kRate), 700, 1200);
    Setting s = {{lw::FourCC("Voco"), 0.0f}, {lw::FourCC("StSl"), 1.0f}};
    double level = 0;
    EXPECT_EQ(RenderThrice(s, in, level), 0u);
    EXPECT_GT(level, 1e-3);
}

class RepeatableRenderPerVoice : public ::testing::TestWithParam<int> {};

TEST_P(RepeatableRenderPerVoice, RandomSettingsRenderBitIdentically)
{
    const int voice = GetParam();
    // A vowel with a breath of noise, so every band and the fricatives sound.
    const size_t frames = static_cast<size_t>(0.3 * kRate);
    auto in = lwtest::Vowel(140, kRate, frames, 600, 1700);
    const auto breath = lwtest::Noise(frames, 7, 0.02f);
    for (size_t i = 0; i < frames; ++i)
        in[i] += breath[i];
    std::mt19937 rng(1000u + static_cast<unsigned>(voice));
    const int n = SettingsPerVoice();
    int sounding = 0;
    for (int i = 0; i < n; ++i) {
        const Setting s = RandomSetting(voice, rng);
        double level = 0;
        const size_t d = RenderThrice(s, in, level);
        EXPECT_EQ(d, 0u) << kVoiceNames[voice] << " setting " << i << ": " << Describe(s);
        sounding += level > 1e-4;
        if (d != 0)
            break; // one setting tells the fault
    }
    // The comparison means something only if the settings make sound.
    EXPECT_GE(sounding, n / 2) << kVoiceNames[voice];
}

std::string VoiceTestName(const ::testing::TestParamInfo<int>& param)
{
    static const char* const names[5] = {"Natural", "Breath", "Robot", "Designer", "DesignerTest"};
    return names[param.param];
}

INSTANTIATE_TEST_SUITE_P(EveryVoice, RepeatableRenderPerVoice, ::testing::Range(0, 5), VoiceTestName);
