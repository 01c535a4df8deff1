#pragma once
// An octave pyramid: each block of a signal is split into up to ten levels,
// level k at 1/2^k of the input rate, and modified levels can be added back
// together. One fifth-order low pass (flat within 0.8 dB to 0.15 of the finer
// rate, -34 dB at 0.25) serves decimation and interpolation. Filter state and
// decimation phase run on across blocks, so any block size streams seamlessly.
// All levels live in one fixed array; nothing allocates.

namespace lw {

class CSubSampler {
public:
    static constexpr int kLevels = 10;
    static constexpr int kCapacity = 12288;
    // The largest block whose levels all fit (about 2n + 9 samples).
    static constexpr int kMaxBlock = (kCapacity - kLevels) / 2;

    CSubSampler();
    void Clean();

    // Analysis of a new block of n samples (n beyond kMaxBlock is cut).
    void EnterData(const float* x, int n);
    // Sizes and phases exactly as EnterData(n) would give, all samples zero:
    // the synthesis pyramid that band outputs are added into.
    void EnterZero(int n);
    int Size(int level) const { return m_n[level]; }
    float* Data(int level) { return m_p + m_a[level]; }
    const float* Data(int level) const { return m_p + m_a[level]; }
    // Adds every level, upsampled, into the one below it, coarsest first;
    // afterwards level 0 holds the sum.
    void Up();

private:
    static constexpr int kOrder = 6; // coefficients per side

    void Layout(int n);
    float Filter(float x, float* hx, float* hy) const;

    float m_p[kCapacity];
    int m_n[kLevels];
    int m_a[kLevels + 1];
    int m_phase_pre[kLevels];
    int m_phase_post[kLevels];
    float m_ux[kLevels][kOrder];
    float m_uy[kLevels][kOrder];
    float m_dx[kLevels][kOrder];
    float m_dy[kLevels][kOrder];
    float a0, a1, a2, a3, a4, a5;
    float b0, b1, b2, b3, b4, b5;
};

} // namespace lw
