#include "dsp/filters/CFilter.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace lw {

namespace {

// Values this small are flushed from the history once per block, so a filter
// ringing out into silence never runs on denormals.
inline float Flush(float v) { return std::fabs(v) < 1e-20f ? 0.0f : v; }

// The recursion with the coefficient count fixed at compile time: state lives
// in registers and the loops unroll. Same arithmetic order as the general
// loop, so every form and count gives identical results.
template <int C, bool kUnitA0>
void RunFixedImpl(const float* a, const float* b, float* xs, float* ys, const float* in, float* out, int n)
{
    float x[C], y[C], ca[C], cb[C];
    for (int k = 0; k < C; ++k) {
        x[k] = xs[k];
        y[k] = ys[k];
        ca[k] = a[k];
        cb[k] = b[k];
    }
    for (int i = 0; i < n; ++i) {
        const float s = in[i];
        for (int k = C - 1; k >= 1; --k) {
            x[k] = x[k - 1];
            y[k] = y[k - 1];
        }
        x[0] = s;
        // The last output enters last, so the recursion's critical path is one
        // multiply and one subtraction per sample.
        float acc = cb[0] * s;
        for (int k = C - 1; k >= 2; --k)
            acc += cb[k] * x[k] - ca[k] * y[k];
        if (C > 1) {
            acc += cb[1] * x[1];
            acc -= ca[1] * y[1];
        }
        // Dividing by a unit a[0] changes nothing, so it is skipped: the
        // division would sit in the recursion's critical path.
        const float o = kUnitA0 ? acc : acc / ca[0];
        y[0] = o;
        if (out)
            out[i] = o;
    }
    for (int k = 0; k < C; ++k) {
        xs[k] = Flush(x[k]);
        ys[k] = Flush(y[k]);
    }
}

template <int C>
void RunFixed(const float* a, const float* b, float* xs, float* ys, const float* in, float* out, int n)
{
    if (a[0] == 1.0f)
        RunFixedImpl<C, true>(a, b, xs, ys, in, out, n);
    else
        RunFixedImpl<C, false>(a, b, xs, ys, in, out, n);
}

void RunGeneral(int c, const float* a, const float* b, float* x, float* y, const float* in, float* out, int n)
{
    for (int i = 0; i < n; ++i) {
        const float s = in[i];
        for (int k = c - 1; k >= 1; --k) {
            x[k] = x[k - 1];
            y[k] = y[k - 1];
        }
        x[0] = s;
        float acc = b[0] * s;
        for (int k = c - 1; k >= 2; --k)
            acc += b[k] * x[k] - a[k] * y[k];
        if (c > 1) {
            acc += b[1] * x[1];
            acc -= a[1] * y[1];
        }
        const float o = acc / a[0];
        y[0] = o;
        if (out)
            out[i] = o;
    }
    for (int k = 0; k < c; ++k) {
        x[k] = Flush(x[k]);
        y[k] = Flush(y[k]);
    }
}

inline int Mod(int a, int m)
{
    const int r = a % m;
    return r < 0 ? r + m : r;
}

} // namespace

void CFilter::Set(int mode, int count, const double* a, const double* b)
{
    m_filtertype = mode;
    m_nab = std::clamp(count, 0, kMaxCoefficients);
    for (int k = 0; k < m_nab; ++k) {
        m_a[k] = static_cast<float>(a[k]);
        m_b[k] = static_cast<float>(b[k]);
    }
    Clean();
}

void CFilter::Clean()
{
    std::fill(m_x, m_x + m_nab, 0.0f);
    std::fill(m_y, m_y + m_nab, 0.0f);
}

bool CFilter::Runs() const
{
    return m_nab > 0 && (m_filtertype == kFilterLow || m_filtertype == kFilterHigh || m_filtertype == kFilterBand);
}

void CFilter::RunBlock(const float* in, float* out, int n)
{
    switch (m_nab) {
    case 1: RunFixed<1>(m_a, m_b, m_x, m_y, in, out, n); break;
    case 2: RunFixed<2>(m_a, m_b, m_x, m_y, in, out, n); break;
    case 3: RunFixed<3>(m_a, m_b, m_x, m_y, in, out, n); break;
    case 4: RunFixed<4>(m_a, m_b, m_x, m_y, in, out, n); break;
    case 5: RunFixed<5>(m_a, m_b, m_x, m_y, in, out, n); break;
    case 6: RunFixed<6>(m_a, m_b, m_x, m_y, in, out, n); break;
    case 7: RunFixed<7>(m_a, m_b, m_x, m_y, in, out, n); break;
    case 8: RunFixed<8>(m_a, m_b, m_x, m_y, in, out, n); break;
    default: RunGeneral(m_nab, m_a, m_b, m_x, m_y, in, out, n); break;
    }
}

float CFilter::Act(float s)
{
    if (m_filtertype == kFilterZero)
        return 0;
    if (!Runs())
        return s;
    float o = 0;
    RunBlock(&s, &o, 1);
    return o;
}

void CFilter::Act(const float* in, float* out, int n)
{
    if (n <= 0)
        return;
    if (m_filtertype == kFilterZero) {
        if (out)
            std::fill(out, out + n, 0.0f);
        return;
    }
    if (!Runs()) {
        if (out && out != in)
            std::memmove(out, in, sizeof(float) * static_cast<size_t>(n));
        return;
    }
    RunBlock(in, out, n);
}

void CFilter::ActCircular(const float* ring, int ringSize, int start, float* out, int outSize, int outStart,
                          int decimation, int n)
{
    if (ringSize <= 0 || n <= 0)
        return;
    if (outSize <= 0)
        out = nullptr;
    decimation = std::max(decimation, 1);
    int idx = Mod(start, ringSize);
    int outIdx = out ? Mod(outStart, outSize) : 0;
    int phase = 0;
    const bool runs = Runs();
    const bool zero = m_filtertype == kFilterZero;

    // Contiguous stretches of the ring go through the block kernel in chunks,
    // then every decimation-th result is scattered to the output ring.
    constexpr int kChunk = 256;
    float tmp[kChunk];
    while (n > 0) {
        const int len = std::min({n, ringSize - idx, kChunk});
        const float* src = ring + idx;
        const float* res = src;
        if (zero) {
            std::fill(tmp, tmp + len, 0.0f);
            res = tmp;
        } else if (runs) {
            RunBlock(src, out ? tmp : nullptr, len);
            res = tmp;
        }
        if (out) {
            for (int i = 0; i < len; ++i) {
                if (++phase == decimation) {
                    phase = 0;
                    out[outIdx] = res[i];
                    if (++outIdx == outSize)
                        outIdx = 0;
                }
            }
        }
        n -= len;
        idx += len;
        if (idx == ringSize)
            idx = 0;
    }
}

void CFilter::ActCircular(const float* ring, float* out, int size, int position, int warmUp, int decimation)
{
    if (size <= 0)
        return;
    decimation = std::max(decimation, 1);
    Clean();
    ActCircular(ring, size, position - warmUp, nullptr, 0, 0, decimation, warmUp);
    ActCircular(ring, size, position, out, size / decimation, 0, decimation, size);
}

} // namespace lw
