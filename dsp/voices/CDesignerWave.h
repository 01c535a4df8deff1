#pragma once
// One period of the designer waveform at table resolution: sine, triangle/saw
// and pulse components shaped by their controls and combined additively, by
// maximum, and multiplicatively (as a complex table whose phase counts the
// components' sign changes). Each mix in use is kept raw (for the display)
// and band-limited with its two-fold mip-map (for audio). Set also designs
// the per-voice noise filter. Plain data: copying a wave copies its tables.
// Set allocates nothing, so the render thread may rebuild a wave.

#include "dsp/voices/CDesignerParams.h"
#include "dsp/filters/CFilter.h"

#include <cstdint>

namespace lw {

class CDesignerWave {
public:
    static constexpr int kMaxLength = 1024;

    // Coefficient set D: a sixth-order elliptic low pass, flat within 0.3 dB
    // up to 0.2 of its rate, -40 dB at 0.25. It band-limits the tables and
    // decimates the synthesizer's doubled rate.
    static constexpr int filter_n = 7;
    static constexpr double filter_a[7] = {1.0, -2.62214755, 4.1397277, -4.12021802, 2.74157844, -1.13621881, 0.23453161};
    static constexpr double filter_b[7] = {0.00358289, -0.00070801, 0.03177109, 0.04612289, 0.06925441, 0.04829094, 0.03416218};
    static constexpr int filter_latency = 3;
    static constexpr int filter_preRun = 125;

    CDesignerWave();

    // Rebuilds every table in use and the noise filter coefficients.
    void Set(const CDesignerParams& params);

    // Table length actually built: m_Lwave brought to a power of two in
    // 2 ... 1024; 0 before the first Set (the wave is then silent).
    int Length() const { return m_length; }

    CDesignerParams m_params; // what the tables were built from
    CFilter m_filter;         // band-limiting low pass (set D)

    // One period: product magnitude, product phase count (cycles), additive
    // mix, maximum mix, product mix cosine and sine parts.
    float p_prod[kMaxLength] = {};
    float p_phase[kMaxLength] = {};
    float p_plus[kMaxLength] = {};
    float p_max[kMaxLength] = {};
    float p_prodc[kMaxLength] = {};
    float p_prods[kMaxLength] = {};
    // Band-limited copies followed by their mip-maps (L + L/2 + ... + 1).
    float w_plus[2 * kMaxLength] = {};
    float w_max[2 * kMaxLength] = {};
    float w_prodc[2 * kMaxLength] = {};
    float w_prods[2 * kMaxLength] = {};

    float m_prod_totalphase = 0;         // product phase count over one period
    float m_prod_totalphase_rounded = 0; // that count, nearest integer

    int32_t m_noise_filter_nab = 0;
    double m_noise_filter_a[10] = {};
    double m_noise_filter_b[10] = {};

private:
    void SetNoiseFilter();

    int32_t m_length = 0;
};

} // namespace lw
