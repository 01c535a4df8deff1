#pragma once
// Tracks the fundamental frequency of the voice, block by block, cheaply
// enough to run on every sub-block. Two resonators low in the voice range
// turn the input into a near-sinusoid at its fundamental (each octave above
// them loses 12 dB more, so harmonics hardly disturb it); the distances
// between its successive extrema, read to a fraction of a sample, are
// periods, and a one-dimensional Kalman
// filter weighs each period by the amplitude it was measured at, so that a
// loud consistent voice moves the estimate quickly and a weak outlier hardly
// at all. Render thread; no allocation.

#include <cstdint>

namespace lw {

class CAutoTune {
public:
    // Resonator and decay constants for 44100 Hz: poles near 88.5 Hz
    // (44 Hz wide) and 53.2 Hz (27 Hz wide); the extremum trackers decay with
    // a time constant of about 11 ms.
    static constexpr float ft_b = 0.003553f;
    static constexpr float ft_a1p1 = -1.9935572f;
    static constexpr float ft_a2p1 = 0.9937257f;
    static constexpr float ft_a1p2 = -1.9961659f;
    static constexpr float ft_a2p2 = 0.9962267f;
    static constexpr float ft_w = 0.9979f;

    CAutoTune() { Clean(); }

    // fs <= 0 means 44100. Clears the estimate back to 100 Hz.
    void Init(float fs);
    // The estimate back to 100 Hz and all history cleared; keeps the rate.
    void Clean();
    // Runs n samples and returns the current estimate, 25 ... 1000 Hz. With
    // silence the last estimate is held.
    float Act(const float* in, int n);
    // One measured period in samples (fractions of a sample count); periods
    // outside 25 ... 1000 Hz are ignored.
    void Pulse(float samples);
    // The current estimate in Hz without processing anything.
    float Frequency() const;

    float m_FS = 44100;
    float ap_min = 0, ap_max = 0;
    float x0 = 0, x1 = 0, x2 = 0;
    float y1p1 = 0, y2p1 = 0;
    float y1p2 = 0, y2p2 = 0;
    // Sample indices relative to the start of the current block.
    int32_t imax = 0, pimax = 0;
    int32_t imin = 0, pimin = 0;
    int32_t pdimin = 0, pdimax = 0;
    // The part of a sample after each of the indices above where the event
    // really happened (the margin's zero crossing, read between samples).
    float fimax = 0, fpimax = 0;
    float fimin = 0, fpimin = 0;
    float fdimin = 0, fdimax = 0;
    // Margin of the newest update over its extremum, and of the last sample
    // over the threshold the next one meets.
    float fmax = 0, fmin = 0;
    float pgmax = 0, pgmin = 0;
    float T_mu = 0.01f; // period estimate, s
    float T_sq = 1;     // its variance
    float T_am = 0;     // running peak-to-peak amplitude (confidence)
};

} // namespace lw
