#pragma once
// Notices when someone starts singing: compares the smoothed input level
// with a noise floor that follows quiet passages quickly and loud ones only
// slowly, with hysteresis (on above three times the floor, off below twice
// the floor). A low-pass near 350 Hz keeps hiss and sibilants from counting
// as voice. Render thread; no allocation.

namespace lw {

class CDetect {
public:
    CDetect() = default;

    // fs <= 0 means 44100; then Clean.
    void Init(float fs);
    // Back to listening from scratch: filter history, level and detection
    // cleared, noise floor back to 0.25 (so the first detection needs a loud
    // voice or a quiet moment for the floor to settle); low-pass on. Keeps
    // the rate.
    void Clean();
    void SetUseLowPass(bool use) { m_uselowpass = use; }
    // Runs n samples; true while a voice is present.
    bool Act(const float* in, int n);

    bool m_uselowpass = true;
    float x0 = 0, x1 = 0, x2 = 0;
    float y0 = 0, y1 = 0, y2 = 0;
    float m_sqvolume = 0; // squared level, 50 ms smoothing
    float m_noise = 0.25f;
    float m_signal = 0;
    float m_FS = 44100;
    bool m_detect = false;
};

} // namespace lw
