#pragma once
// "Auto Clip": a soft clipper relative to the signal's own envelope. The
// envelope follows rising peaks within a few samples, so on sustained sound
// the ratio sample/envelope stays near 1 and loud waveform peaks are
// flattened relative to their surroundings, at any input level. Render thread.

namespace lw {

class CAudioDistortion {
public:
    CAudioDistortion() { Init(); }
    void Init() { Clean(); }
    void Clean();
    void SetStrength(float strength) { m_strength = strength; }
    // n mono samples; in and out may be the same buffer.
    void Act(const float* in, float* out, int n);

    float m_volume;   // envelope of |input|
    float m_strength; // 0..1
};

} // namespace lw
