#pragma once
// The designer synthesizer's parameters: one plain record of 32-bit fields
// without padding, so that "changed" can be decided by comparing bytes. Codes
// ('free'/'sync', 'WT'/'VC') are stored as the float value of their number.

#include <cstdint>

namespace lw {

struct CDesignerParams {
    float m_FS = 0;                  // rate for the noise filter design and the voiced-noise ratio, Hz
    float m_F_C0 = 0;                // pitch of the noise loop at ratio 1, Hz
    int32_t m_Lwave = 0;             // table length, a power of two, at most 1024
    float m_mix_plus = 0;            // weight of the additive mix
    float m_mix_max = 0;             // weight of the maximum mix
    float m_mix_prod = 0;            // weight of the multiplicative mix
    float m_mix_prod_phasetype = 0;  // 'free' or 'sync'
    float m_mix_prod_phasespeed = 0; // phase offset of the multiplicative mix, cycles
    float m_sine_amplitude = 0;      // 0 ... 1
    float m_sine_type = 0;           // 1 ... 5: cycles per period and clip hardness
    float m_sine_harmonics = 0;      // 0 ... 1
    float m_sine_clipflat = 0;       // -1 ... 1
    float m_trisaw_amplitude = 0;
    float m_trisaw_type = 0;
    float m_trisaw_skew = 0;         // -1 falling saw, 0 triangle, +1 rising saw
    float m_trisaw_clipflat = 0;
    float m_square_amplitude = 0;
    float m_square_type = 0;
    float m_square_dutycycle = 0;    // -1 ... 1
    float m_square_slew = 0;         // 0 ... 1, edge smoothing
    float m_noise_amplitude = 0;
    float m_noise_type = 0;          // 'WT' white or 'VC' voiced
    float m_noise_filter = 0;        // -1 ... 1: low pass below 0, band pass above
    float m_noise_clipflat = 0;
};

static_assert(sizeof(CDesignerParams) == 24 * 4, "CDesignerParams must have no padding");

} // namespace lw
