#include "dsp/filters/CSubSampler.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>

namespace lw {

CSubSampler::CSubSampler()
    : a0(1.0f), a1(-2.4274299f), a2(3.3508201f), a3(-2.73719f), a4(1.33518f), a5(-0.308608f),
      b0(0.010512319f), b1(0.036253672f), b2(0.061355628f), b3(0.061387975f), b4(0.036316488f),
      b5(0.010540607f)
{
    std::fill(std::begin(m_p), std::end(m_p), 0.0f);
    Clean();
}

void CSubSampler::Clean()
{
    std::fill(std::begin(m_n), std::end(m_n), 0);
    std::fill(std::begin(m_a), std::end(m_a), 0);
    std::fill(std::begin(m_phase_pre), std::end(m_phase_pre), 0);
    std::fill(std::begin(m_phase_post), std::end(m_phase_post), 0);
    std::memset(m_ux, 0, sizeof m_ux);
    std::memset(m_uy, 0, sizeof m_uy);
    std::memset(m_dx, 0, sizeof m_dx);
    std::memset(m_dy, 0, sizeof m_dy);
}

// One step of the fifth-order section; h[0] is the most recent value.
inline float CSubSampler::Filter(float x, float* hx, float* hy) const
{
    const float y = b0 * x + b1 * hx[0] + b2 * hx[1] + b3 * hx[2] + b4 * hx[3] + b5 * hx[4] -
                    a1 * hy[0] - a2 * hy[1] - a3 * hy[2] - a4 * hy[3] - a5 * hy[4];
    hx[4] = hx[3], hx[3] = hx[2], hx[2] = hx[1], hx[1] = hx[0], hx[0] = x;
    hy[4] = hy[3], hy[3] = hy[2], hy[2] = hy[1], hy[1] = hy[0], hy[0] = y;
    return y;
}

// Level sizes and decimation phases of a block of n samples: a level of m
// samples starting at phase p keeps ceil(m/2) (p = 0) or floor(m/2) (p = 1)
// samples, and the phase flips after an odd count.
void CSubSampler::Layout(int n)
{
    std::copy(std::begin(m_phase_post), std::end(m_phase_post), std::begin(m_phase_pre));
    m_n[0] = n;
    m_a[0] = 0;
    m_a[1] = n;
    for (int k = 1; k < kLevels; ++k) {
        const int m = m_n[k - 1];
        const int p = m_phase_pre[k - 1];
        m_n[k] = p == 0 ? (m + 1) / 2 : m / 2;
        m_phase_post[k - 1] = (m % 2 == 0) ? p : 1 - p;
        m_a[k + 1] = m_a[k] + m_n[k];
    }
}

void CSubSampler::EnterData(const float* x, int n)
{
    n = std::clamp(n, 0, kMaxBlock);
    Layout(n);
    std::copy(x, x + n, m_p);
    for (int k = 1; k < kLevels; ++k) {
        const float* src = m_p + m_a[k - 1];
        float* dst = m_p + m_a[k];
        float* hx = m_dx[k - 1];
        float* hy = m_dy[k - 1];
        int p = m_phase_pre[k - 1];
        int kept = 0;
        for (int i = 0; i < m_n[k - 1]; ++i) {
            const float y = Filter(src[i], hx, hy);
            if (p == 0)
                dst[kept++] = y;
            p ^= 1;
        }
        for (int j = 0; j < kOrder; ++j)
            if (std::fabs(hy[j]) < 1e-20f)
                hy[j] = 0;
    }
}

void CSubSampler::EnterZero(int n)
{
    n = std::clamp(n, 0, kMaxBlock);
    Layout(n);
    std::fill(m_p, m_p + m_a[kLevels], 0.0f);
}

void CSubSampler::Up()
{
    // Zero stuffing with gain 2 at the positions where decimation kept
    // samples, so a level that was not modified adds back in phase.
    for (int k = kLevels - 2; k >= 0; --k) {
        float* dst = m_p + m_a[k];
        const float* src = m_p + m_a[k + 1];
        float* hx = m_ux[k];
        float* hy = m_uy[k];
        int p = m_phase_pre[k];
        int next = 0;
        for (int i = 0; i < m_n[k]; ++i) {
            const float u = p == 0 ? 2.0f * src[next++] : 0.0f;
            dst[i] += Filter(u, hx, hy);
            p ^= 1;
        }
        for (int j = 0; j < kOrder; ++j)
            if (std::fabs(hy[j]) < 1e-20f)
                hy[j] = 0;
    }
}

} // namespace lw
