#pragma once
// Output auto gain: raises quiet output towards a fixed level (peak envelope
// near 0.7), never above the maximum gain the user allows, turns louder
// output down to it the moment its envelope rises (and back up smoothly),
// and hard-limits the result to +-1. The input envelope starts high so that
// after a reset the gain rises from 0 instead of jumping. Render thread.

namespace lw {

class CAudioAutoGain {
public:
    CAudioAutoGain();
    void Init();
    // Restarts the envelopes and the gain; the maximum gain is kept.
    void Clean();
    void Set(float maxgain) { m_maxgain = maxgain; }

    // n frames taken every stride samples (1 plain, 2 interleaved); in and
    // out may be the same buffers.
    void Act(const float* inL, const float* inR, float* outL, float* outR, int n, int stride);

    float m_involume;   // peak envelope of the input
    float m_loutvolume; // envelope of |left output|
    float m_routvolume; // envelope of |right output|
    float m_maxgain;    // largest gain allowed
    float m_curgain;    // gain of the current sample
};

} // namespace lw
