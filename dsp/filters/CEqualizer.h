#pragma once
// Multi-rate filter-bank processor. Each band of a filter-bank description
// runs its sixth-order section at the pyramid level the description gives
// (a band at level L computes n / 2^L samples a block), which is what makes a
// 24-band bank affordable per block.
//
// Processing mode (out given): every band's signal is re-imposed with a
// target envelope - its own, or one borrowed from the position band - shift
// (formant shift) - scaled by the band gain, optionally held in steps of the
// strobe period, with the release slowed by the slew factor; the bands are
// summed back through a synthesis pyramid. With shift 0, unit gains and slew
// 1 the target equals the band's own level and each band passes at its
// filtered level, so the bank acts as an equalizer of the band gains.
//
// Analysis mode (out null): only the band levels m_R are measured.
//
// [audio thread]; fixed arrays, no allocation.

#include "dsp/base/CMath.h"
#include "dsp/filters/CSubSampler.h"

namespace lw {

class CEqualizer {
public:
    static constexpr int kMaxBands = 100;

    CEqualizer();
    void Clean();

    // in: n samples (a small dither is added in place when slew < 1); out:
    // n samples or null for analysis; bank: filter-bank description; gains:
    // one per band or null (all 1); formantshift in bands, either sign; slew
    // factor c in (0, 1]; strobe period in samples (< 1 counts as 1);
    // threshold: the envelope noise floor.
    void Act(float* in, float* out, int n, const float* bank, const float* gains, float formantshift, float slew,
             int strobe, float threshold);

    // Band-pass correction applied to the feed-forward coefficients of band l.
    static float CorrectionFactor(int band);

    CSubSampler m_ssin;  // analysis pyramid of the input
    CSubSampler m_ssout; // synthesis pyramid the bands are added into
    int m_tstrobo;       // strobe phase in samples
    float m_x[kMaxBands][7];  // last seven band-filter inputs, [0] the newest
    float m_y[kMaxBands][7];  // last band-filter outputs (six used), [0] the newest
    float m_RS[kMaxBands];    // band envelope (processing)
    float m_R[kMaxBands];     // band peak level (both modes)
    float m_Z[kMaxBands];     // target envelope, held while strobing
    float m_Rstart[kMaxBands]; // envelope of the last block, weighted to its start
    float m_Rend[kMaxBands];   // envelope of the last block, weighted to its end
    // The dither's own source, restarted by Clean: a render repeats bit for
    // bit whatever other units in the process play.
    CMath::XorShift m_dither;

private:
    void ActBlock(float* in, float* out, int n, const float* bank, const float* gains, float formantshift,
                  float slew, int strobe, float threshold);
    void Band(int l, const float* record, const float* gains, float formantshift, float slew, int strobe,
              float threshold, int bands, bool process);
};

} // namespace lw
