#pragma once
// The last stage before the host: holds the output's sample peaks at or
// under -1 dBFS, so that a hot voice through a bright preset never reaches
// full scale, and leaves everything under that alone.
//
// It looks 64 frames ahead (1.45 ms at 44.1 kHz, 0.67 ms at 96 kHz): both
// channels pass a delay of that length while the gain they will meet is
// worked out from the samples still to come. The gain a peak needs is held for the whole
// look-ahead and then averaged over it, so the gain falls along a straight
// ramp that reaches the peak's value just as the peak comes out; afterwards
// it rises back with a 60 ms release. Left and right share one gain, so the
// image stays put. Where no sample ahead comes near the ceiling the gain is
// exactly 1 and the output is the input, delayed, to the bit.
//
// Init allocates nothing (the rings are fixed arrays); Clean and Act neither.
// [audio thread], except Init and Clean ([any non-audio thread], under the
// audio lock).

#include <cstdint>

namespace lw {

class CPeakLimiter {
public:
    // Frames the output lies behind the input.
    static constexpr int kLatency = 64;
    // -1 dBFS.
    static constexpr float kCeiling = 0.8912509f;

    // Sets the release for the rate fs and clears the state.
    void Init(float fs);
    // Empties the delay and lets go of any gain reduction.
    void Clean();
    // n frames in place.
    void Act(float* left, float* right, int n);

    // The smallest gain applied since the last Clean (1: it never acted).
    float LowestGain() const { return m_lowestGain; }

private:
    // The gain a peak needs is held this long and averaged over as long: a
    // peak's full reduction is in place kLatency frames after it came in.
    static constexpr int kWindow = kLatency + 1;
    static constexpr int kRing = 128; // power of two, at least kWindow

    double m_release = 0.0;
    // The delay line of both channels.
    float m_delayL[kRing] = {};
    float m_delayR[kRing] = {};
    // The sliding minimum of the needed gain: a queue of frames whose needed
    // gain only rises from front to back.
    float m_holdGain[kRing] = {};
    int64_t m_holdFrame[kRing] = {};
    uint32_t m_holdFront = 0, m_holdBack = 0;
    // The held gain after its release, and the sum of its last kWindow
    // values; m_reduced counts those under 1, so that the gain goes back to
    // exactly 1 as soon as the window holds no reduction.
    // (in double: a float stalls short of 1 once each step of the release
    // falls under its last digit)
    double m_envelope = 1.0;
    float m_box[kWindow] = {};
    int m_boxPos = 0;
    double m_boxSum = kWindow;
    int m_reduced = 0;
    int64_t m_frame = 0;
    float m_lowestGain = 1.0f;
};

} // namespace lw
