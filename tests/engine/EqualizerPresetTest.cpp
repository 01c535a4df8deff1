// The equalizer presets as the voice applies them: band gains
// 2^((value - 0.5) * 4) normalised to unit mean, acting on the band levels.

#include "dsp/filters/CEqualizer.h"
#include "dsp/filters/FilterBanks.h"
#include "engine/CConst.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

using namespace lw;

namespace {

constexpr int kBlock = 128;

std::array<float, 24> Gains(const std::array<float, 24>& eq)
{
    std::array<float, 24> g{};
    float sum = 0;
    for (int i = 0; i < 24; ++i) {
        g[i] = std::pow(2.0f, (eq[i] - 0.5f) * 4.0f);
        sum += g[i];
    }
    const float mean = std::max(sum / 24.0f, 0.001f);
    for (auto& v : g)
        v /= mean;
    return g;
}

int Preset(const char* name)
{
    for (int p = 0; p < CConst::kEqualizerPresets; ++p)
        if (std::strcmp(CConst::Equalizer_Preset_Name[p], name) == 0)
            return p;
    return -1;
}

double Centre(int l) { return 0.5 * (CConst::FilterBankEdge(l - 1) + CConst::FilterBankEdge(l)); }

// Level of a tone at band l's centre after the equalizer with these gains.
double ToneThrough(int l, const float* gains)
{
    const double f = Centre(l);
    auto x = lwtest::Sine(f, 44100, 33024, 0.25);
    std::vector<float> y(x.size());
    auto eq = std::make_unique<CEqualizer>();
    for (size_t w = 0; w < x.size(); w += kBlock)
        eq->Act(x.data() + w, y.data() + w, kBlock, CConst::FilterBank(), gains, 0, 1, 1, 0.001f);
    return lwtest::ToneAmplitude(y.data() + 16384, 16384, f, 44100);
}

} // namespace

TEST(EqualizerPresets, FlatGivesEveryBandUnitGain)
{
    const int flat = Preset("Flat");
    ASSERT_GE(flat, 0);
    const auto g = Gains(CConst::Equalizer_Preset_Value[flat]);
    for (float v : g)
        EXPECT_EQ(v, 1.0f);
    // ... which is exactly the equalizer without gains.
    auto x = lwtest::Sine(700, 44100, 4096, 0.3), x2 = x;
    std::vector<float> a(x.size()), b(x.size());
    auto e1 = std::make_unique<CEqualizer>(), e2 = std::make_unique<CEqualizer>();
    for (size_t w = 0; w < x.size(); w += kBlock) {
        e1->Act(x.data() + w, a.data() + w, kBlock, CConst::FilterBank(), g.data(), 0, 1, 1, 0.001f);
        e2->Act(x2.data() + w, b.data() + w, kBlock, CConst::FilterBank(), nullptr, 0, 1, 1, 0.001f);
    }
    EXPECT_EQ(a, b);
}

// A tone in a band where the preset is level (its neighbours share the
// band's value) comes out scaled by that band's gain relative to Flat.
TEST(EqualizerPresets, PresetsScaleTonesByTheirBandGains)
{
    struct Case {
        const char* preset;
        int band;
    };
    const Case cases[] = {{"Low Pass", 2},  {"Low Pass", 12}, {"Damper", 8},    {"Damper", 2},
                          {"Telecom", 14},  {"Telecom", 5},   {"High Pass", 21}, {"High Pass", 8},
                          {"Low Boost", 4}, {"High Boost", 19}, {"Loudness", 11}};
    const auto flat = Gains(CConst::Equalizer_Preset_Value[Preset("Flat")]);
    for (const Case& c : cases) {
        const int p = Preset(c.preset);
        ASSERT_GE(p, 0) << c.preset;
        const auto g = Gains(CConst::Equalizer_Preset_Value[p]);
        const double ratio = ToneThrough(c.band, g.data()) / ToneThrough(c.band, flat.data());
        EXPECT_NEAR(lwtest::Db(ratio), lwtest::Db(g[c.band]), 0.5) << c.preset << " band " << c.band;
    }
}
