#pragma once
// Stereo feedback delay, in place. Each channel writes input + feedback x echo
// into its own power-of-two ring. A change of delay time crossfades from the
// old tap to the new one across the block, so time changes glide; a tap whose
// history has only just become available (after Clean) fades in over 256
// samples instead of clicking.

#include "dsp/base/ZeroedFloats.h"

namespace lw {

class CAudioDelay {
public:
    CAudioDelay() = default;
    ~CAudioDelay() = default;
    CAudioDelay(const CAudioDelay&) = delete;
    CAudioDelay& operator=(const CAudioDelay&) = delete;

    // Frees the rings.
    void Init();
    // 0 frees the rings; otherwise the rings hold at least samples + 256
    // (a power of two), reallocated only when that length changes. Resets
    // the counters and the gains either way. Not on the render thread.
    void SetMaxDelaySamples(int samples);
    // Forgets the history, keeps the rings.
    void Clean();
    // Delay in samples (at most the ring length - 256), feedback gain, wet gain.
    void Set(int delaySamples, float feedback, float mix);
    // Outputs may be the inputs. Without rings the input passes unchanged.
    void Act(const float* inL, const float* inR, float* outL, float* outR, int n);

    int RingLength() const { return m_nbuf; }
    // Peak magnitude written into the rings during the last block.
    float Amplitude() const { return m_amplitude; }

private:
    int m_nbuf = 0;
    int m_abuf = 0;
    ZeroedFloats m_pbuf_L;
    ZeroedFloats m_pbuf_R;
    int m_delaysamples = 0;
    int m_pdelaysamples = 0;
    int m_p = 0; // kept masked, so hours of running never overflow it
    int m_n = 0;
    float m_feedback = 0;
    float m_mix = 0;
    float m_amplitude = 0;
};

} // namespace lw
