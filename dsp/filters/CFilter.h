#pragma once
// A general IIR filter in Direct Form I, run sample by sample, in blocks, or
// over a circular buffer with decimation. Coefficients are designed in double
// precision (ButterWorth) and run in single precision. Render thread; no
// allocation. Copy it by value for a private instance.

#include "dsp/filters/FilterKinds.h"

#include <cstdint>

namespace lw {

class CFilter {
public:
    static constexpr int kMaxCoefficients = 30;

    CFilter() = default;

    // mode: kFilterLow/High/Band run the recursion (the tag does not change
    // it), kFilterThru passes the input, kFilterZero outputs silence. count
    // coefficients of each array (0..30); a[0] normalises. Clears the history.
    void Set(int mode, int count, const double* a, const double* b);
    // Clears the history, keeps the coefficients.
    void Clean();

    // One sample.
    float Act(float s);
    // A block; out may be null (the state advances, nothing is written); out
    // may equal in.
    void Act(const float* in, float* out, int n);
    // n samples read circularly from ring (ringSize) starting at start (taken
    // modulo ringSize); every decimation-th result is written circularly into
    // out (outSize entries, from outStart modulo outSize). out may be null.
    void ActCircular(const float* ring, int ringSize, int start, float* out, int outSize, int outStart,
                     int decimation, int n);
    // One period of a periodic signal (size samples in ring) filtered in steady
    // state: Clean, warmUp samples from position - warmUp without output, then
    // size samples from position, every decimation-th result into out (a ring of
    // size / decimation entries from index 0).
    void ActCircular(const float* ring, float* out, int size, int position, int warmUp, int decimation);

    int Mode() const { return m_filtertype; }
    int Count() const { return m_nab; }
    float A(int k) const { return m_a[k]; }
    float B(int k) const { return m_b[k]; }

private:
    bool Runs() const;
    void RunBlock(const float* in, float* out, int n);

    int32_t m_nab = 0;
    int32_t m_filtertype = kFilterThru;
    float m_a[kMaxCoefficients] = {};
    float m_b[kMaxCoefficients] = {};
    float m_x[kMaxCoefficients] = {}; // x[0] the most recent input
    float m_y[kMaxCoefficients] = {}; // y[0] the most recent output
};

} // namespace lw
