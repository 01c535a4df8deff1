/*
 * Copies the designer fields of a user setting into the synthesizer's parameter record, turning
 * the integer type switches into floats and passing each two-sided knob through LeftRightKnob.
 */
#include "engine/DesignerParams.h"

#include "dsp/base/CMath.h"
#include "engine/ValueFunctions.h"

namespace lw {

void SettingsToDesignerParams(const CSettings& s, CDesignerParams& p)
{
    // One knob value gives three weights, each a Trian of it shifted by one unit: the maximum's
    // Trian is centred one unit above the additive's, and the product's one unit below.
    const float x = LeftRightKnob(s.Designer_Mix, 0);
    p.m_FS = 44100;
    p.m_F_C0 = 130.8f;
    p.m_Lwave = 1024;
    p.m_mix_plus = CMath::Trian(x);
    p.m_mix_max = CMath::Trian(x - 1);
    p.m_mix_prod = CMath::Trian(x + 1);
    // The type switches are stored as integers, and the record takes every field as a float.
    p.m_mix_prod_phasetype = static_cast<float>(s.Designer_Phase_Type);
    p.m_mix_prod_phasespeed = s.Designer_Phase;
    p.m_sine_amplitude = s.Designer_Sine_Amplitude;
    p.m_sine_type = static_cast<float>(s.Designer_Sine_Type);
    p.m_sine_harmonics = s.Designer_Sine_Harmonics;
    p.m_sine_clipflat = LeftRightKnob(s.Designer_Sine_ClipFlat, 0);
    p.m_trisaw_amplitude = s.Designer_Trisaw_Amplitude;
    p.m_trisaw_type = static_cast<float>(s.Designer_Trisaw_Type);
    p.m_trisaw_skew = LeftRightKnob(s.Designer_Trisaw_Skew, 0);
    p.m_trisaw_clipflat = LeftRightKnob(s.Designer_Trisaw_ClipFlat, 0);
    p.m_square_amplitude = s.Designer_Square_Amplitude;
    p.m_square_type = static_cast<float>(s.Designer_Square_Type);
    p.m_square_dutycycle = LeftRightKnob(s.Designer_Square_Width, 0);
    p.m_square_slew = s.Designer_Square_Smooth;
    p.m_noise_amplitude = s.Designer_Noise_Amplitude;
    p.m_noise_type = static_cast<float>(s.Designer_Noise_Type);
    p.m_noise_filter = LeftRightKnob(s.Designer_Noise_Filter, 0);
    p.m_noise_clipflat = LeftRightKnob(s.Designer_Noise_ClipFlat, 0);
}

} // namespace lw
