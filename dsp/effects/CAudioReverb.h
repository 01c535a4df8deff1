#pragma once
// The engine's reverb stage: drives our stereo reverb unit (CFdnReverb) with
// the engine's decay time and mix, in pieces of at most 1024 frames, and
// passes the dry signal through whenever the unit cannot render.
//
// Settings mapping: decay time t -> decay at 0 Hz max(t, 0.001) s and at
// Nyquist max(t / 4, 0.001) s; mix m (0 ... 1) -> 75 m percent wet. A value
// is sent to the unit only when it changed, so calling Set every block is free.

#include "dsp/effects/CFdnReverb.h"

#include <memory>

namespace lw {

class CAudioReverb {
public:
    static constexpr int kPiece = 1024;

    CAudioReverb() = default;
    ~CAudioReverb();
    CAudioReverb(const CAudioReverb&) = delete;
    CAudioReverb& operator=(const CAudioReverb&) = delete;

    // Creates the unit (allocates); fs 0 means 44100. Not on the render thread.
    void Init(float fs);
    void Exit();
    // Clears the room; the next Set sends both values.
    void Clean();
    // Decay time in seconds, mix 0 ... 1.
    void Set(float time, float mix);
    // Outputs may be the inputs.
    void Act(const float* inL, const float* inR, float* outL, float* outR, int n);

    CFdnReverb* Unit() { return m_unit.get(); }
    const CFdnReverb* Unit() const { return m_unit.get(); }
    double SampleTime() const { return m_t; }

private:
    friend int CAudioReverb_Callback(void* context, int frames, float* left, float* right);

    std::unique_ptr<CFdnReverb> m_unit;
    const float* m_plin = nullptr;
    const float* m_prin = nullptr;
    float m_time = -1;
    float m_mix = -1;
    double m_t = 0;
    bool m_resting = false; // mix at 0: the unit is not run
};

// The unit's input: the piece of the block being rendered.
int CAudioReverb_Callback(void* context, int frames, float* left, float* right);

} // namespace lw
