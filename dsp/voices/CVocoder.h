#pragma once
// Multi-rate channel vocoder on a filter-bank description (the BREATH,
// DESIGNER and DESIGNER TEST voices). Voice and carrier are split into
// octave pyramids; each band runs its sixth-order section on both at the
// pyramid level its record names, the voice's band envelope (instant attack,
// release slowed by the slew) is moved by the formant shift and scaled by
// the band gain, and the carrier band, weighted by it, is added into a
// synthesis pyramid that is summed back to the full rate.
//
// Test mode ignores the voice: the carrier passes band by band, weighted by
// the gains alone, and m_RCar shows the level of each carrier band.
//
// [audio thread]; fixed arrays, no allocation.

#include "dsp/filters/CSubSampler.h"

#include <cstdint>

namespace lw {

class CVocoder {
public:
    static constexpr int kMaxBands = 100;

    CVocoder();
    void Clean();

    // exc: n samples of voice; car: n samples of carrier; out: n samples (may
    // be exc or car) or null (the envelopes are measured, nothing written). bank: filter-
    // bank description; gains: one per band (null: all 1); formantshift in
    // bands, either sign; slew in (0, 1] (1: release as the bank's record
    // says); strobe: hold period in samples (below 2: no holding); pause
    // freezes the envelopes; t: envelope noise floor; envmix 1 applies the
    // envelopes fully (0: every band at the mean envelope); topmix mixes the
    // voice's own top band into the output instead of its vocoded one.
    void Act(const float* exc, const float* car, float* out, int n, const float* bank, const float* gains,
             float formantshift, float slew, int strobe, bool pause, float t, float envmix, float topmix, bool test);

    CSubSampler m_ssexc; // level pyramid of the voice
    CSubSampler m_sscar; // level pyramid of the carrier
    CSubSampler m_ssout; // synthesis pyramid of the output
    int32_t m_tstrobo;   // strobe counter, engine samples
    float m_xe[kMaxBands][7], m_xc[kMaxBands][7]; // band-filter inputs, [0] the newest
    float m_ye[kMaxBands][7], m_yc[kMaxBands][7]; // band-filter outputs (six used)
    float m_RS[kMaxBands];   // band envelope of the voice
    float m_pRS[kMaxBands];  // its value a block earlier
    float m_Z[kMaxBands];    // the envelope applied, held by the strobe
    float m_RCar[kMaxBands]; // level of the carrier band

private:
    void ActBlock(const float* exc, const float* car, float* out, int n, const float* bank, const float* gains,
                  float formantshift, float slew, int strobe, bool pause, float t, float envmix, float topmix,
                  bool test);
};

} // namespace lw
