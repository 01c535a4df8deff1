// The designer fields of the setting as synthesizer parameters, and the
// default setting played the way the engine plays it.

#include "dsp/voices/CDesignerSynth.h"
#include "engine/CSettings.h"
#include "engine/DesignerParams.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

using namespace lw;

TEST(SettingsToDesignerParams, MixKnobSharesWeightBetweenNeighbours)
{
    struct Case {
        float knob, prod, plus, max;
    };
    const Case cases[] = {
        {0, 1, 0, 0}, {5 / 22.0f, 0.5f, 0.5f, 0}, {0.5f, 0, 1, 0}, {17 / 22.0f, 0, 0.5f, 0.5f}, {1, 0, 0, 1},
    };
    for (const auto& c : cases) {
        CSettings s;
        s.Designer_Mix = c.knob;
        CDesignerParams p;
        SettingsToDesignerParams(s, p);
        EXPECT_NEAR(p.m_mix_prod, c.prod, 1e-5) << c.knob;
        EXPECT_NEAR(p.m_mix_plus, c.plus, 1e-5) << c.knob;
        EXPECT_NEAR(p.m_mix_max, c.max, 1e-5) << c.knob;
    }
}

TEST(SettingsToDesignerParams, FieldsOfTheDefaultSetting)
{
    CSettings s;
    s.Designer_Sine_Type = 3;
    s.Designer_Phase = 0.25f;
    s.Designer_Noise_Filter = 0.0f;
    CDesignerParams p;
    SettingsToDesignerParams(s, p);
    EXPECT_EQ(p.m_FS, 44100.0f);
    EXPECT_EQ(p.m_F_C0, 130.8f);
    EXPECT_EQ(p.m_Lwave, 1024);
    EXPECT_EQ(p.m_mix_prod_phasetype, static_cast<float>(FourCC("free")));
    EXPECT_EQ(p.m_mix_prod_phasespeed, 0.25f);
    EXPECT_EQ(p.m_sine_type, 3.0f);
    EXPECT_EQ(p.m_sine_clipflat, 0.0f);    // knob 0.5: centred
    EXPECT_EQ(p.m_trisaw_amplitude, 1.0f);
    EXPECT_EQ(p.m_trisaw_skew, 1.0f);      // knob 1: rising saw
    EXPECT_EQ(p.m_square_dutycycle, 1.0f); // knob 1
    EXPECT_EQ(p.m_square_slew, 0.5f);
    EXPECT_EQ(p.m_noise_amplitude, 0.25f);
    EXPECT_EQ(p.m_noise_type, 22356.0f); // 'WT'
    EXPECT_EQ(p.m_noise_filter, -1.0f);  // knob 0: left end
    EXPECT_EQ(p.m_noise_clipflat, 0.0f);
}

// The default setting is a rising saw with some white noise; played at the
// engine's frequencies it sounds at the voice pitch.
TEST(SettingsToDesignerParams, DefaultSettingPlaysAtTheVoicePitch)
{
    CSettings s;
    CDesignerParams p;
    SettingsToDesignerParams(s, p);
    auto synth = std::make_unique<CDesignerSynth>();
    const float f = static_cast<float>(0.0029659865 * std::exp2(12 / 12.0));
    std::vector<float> out(16384);
    for (size_t i = 0; i < out.size(); i += 128)
        synth->Act(out.data() + i, 128, 1, &f, p, false);
    EXPECT_NEAR(lwtest::EstimatePitch(out.data() + 4096, 8192, 44100, 50, 1000), 261.6, 2.6);
}
