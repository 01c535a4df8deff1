#pragma once
// Mono in, stereo out: automatic panning plus a two-voice chorus. Panning
// delays the far channel by up to 20 samples and changes the levels by up to
// +-20 %; each side adds a copy of itself read through a slowly swept delay
// (left swept by a cosine, right by a sine of a different rate, so the two
// sides never move together).

namespace lw {

class CAudioPanChorus {
public:
    static constexpr int kHistory = 256;
    static constexpr int kMaxBlock = 4096;

    CAudioPanChorus() { Init(0); }

    // fs 0 means 44100.
    void Init(float fs);
    // Back to the initial values, keeping the sample rate.
    void Clean();
    // Pan position -1 (left) ... +1 (right) reached at the end of the next
    // block, chorus depth 0 ... 1, chorus speed (0 ... 5 from the engine),
    // chorus mix 0 ... 1. Position and depth are held to their ranges: the
    // history only reaches that far back.
    void Set(float pos, float depth, float speed, float mix);
    // Blocks longer than 4096 samples are taken in pieces.
    void Act(const float* in, float* outL, float* outR, int n);

private:
    void ActBlock(const float* in, float* outL, float* outR, int n, double f, double df);

    float m_FS = 44100;
    // One guard sample past the block: the interpolation at the very last
    // position (pan +1) touches its right neighbour with weight zero.
    float m_buf[kHistory + kMaxBlock + 1] = {};
    float m_pos = 0;
    float m_depth = 0.5f;
    float m_speed = 0.1f;
    float m_mix = 0.5f;
    float m_ppos = 0;
    float m_cho1 = 0;
    float m_cho2 = 0;
};

} // namespace lw
