/*
 * Runs each sample through the tracker's two resonators and follows their output with thresholds
 * that start at ±1 and decay every sample. A rise above the maximum records a candidate in i_seg.
 * A later fall below the minimum confirms it if it lies at least kMinPeriod after the last mark.
 * HandOut then releases the held samples up to that mark. Init comes first, and Exit releases the
 * rest.
 */
#include "dsp/pitch/CBaseSegmenter.h"

#include "dsp/pitch/CAutoTune.h"

#include <bit>
#include <cmath>
#include <initializer_list>

namespace lw {

namespace {

// Keeps the detector out of denormals in long silences and lets it recover
// from a non-finite sample.
inline void SettleValue(float& v)
{
    if (!(std::fabs(v) >= 1e-20f) || !std::isfinite(v))
        v = 0;
}

} // namespace

bool CBaseSegmenter::IsMarked(float v)
{
    return (std::bit_cast<uint32_t>(v) & 1u) != 0;
}

float CBaseSegmenter::WithMark(float v, bool mark)
{
    const uint32_t bits = std::bit_cast<uint32_t>(v);
    return std::bit_cast<float>(mark ? bits | 1u : bits & ~1u);
}

void CBaseSegmenter::Init(int version)
{
    y1p1 = y2p1 = y1p2 = y2p2 = 0;
    x0 = x1 = x2;
    // Far enough back that the first sample of the recording is a mark.
    pi_seg = -2 * kMaxPeriod;
    m_version = version;
    m_v = 0;
    vmax = 1;
    vmin = -1;
    trig = 0;
    m_is = m_ie = 0;
}

void CBaseSegmenter::HandOut(int32_t mark, float* dst, int& count)
{
    // Only the sample at mark gets the bit; every earlier one is cleared, so an input value whose
    // lowest bit happens to be set is not read as a mark.
    for (int32_t s = m_is; s <= mark; ++s)
        dst[count++] = WithMark(m_buf[s % kRing], s == mark);
    m_is = mark + 1;
    trig = 0;
    pi_seg = mark;
}

void CBaseSegmenter::Data(const float* src, int n, float* dst, int& count)
{
    count = 0;
    for (int j = 0; j < n; ++j) {
        const float g = src[j];
        const int32_t a = m_ie;
        m_buf[a % kRing] = g;
        const float y = CAutoTune::ft_b * (g - x2) - (CAutoTune::ft_a1p1 * y1p1 + CAutoTune::ft_a2p1 * y2p1);
        float z = CAutoTune::ft_b * (y - y2p1) - (CAutoTune::ft_a1p2 * y1p2 + CAutoTune::ft_a2p2 * y2p2);
        y2p1 = y1p1;
        y1p1 = y;
        y2p2 = y1p2;
        y1p2 = z;
        x2 = x1;
        x1 = g;
        y0 = z;
        x0 = g;
        if (m_version == 1) {
            // Moving a thousandth of the way each sample gives a time constant of about 1000
            // samples.
            m_v += (z - m_v) * 0.001f;
            z = m_v;
        }

        float newMax = vmax, newMin = vmin;
        if (z > vmax) {
            i_seg = a;
            trig = 1;
            newMax = z;
        }
        bool marked = false;
        int32_t mark = 0;
        if (z < vmin) {
            newMin = z;
            if (trig && i_seg - pi_seg >= kMinPeriod) {
                mark = i_seg;
                marked = true;
            }
        }
        // A forced mark falls on the current sample, so at most kMaxPeriod samples wait in m_buf,
        // far fewer than kRing, and nothing held is overwritten.
        if (!marked && a - pi_seg >= kMaxPeriod) {
            mark = a;
            i_seg = a;
            marked = true;
        }
        vmax = newMax * CAutoTune::ft_w;
        vmin = newMin * CAutoTune::ft_w;
        if (marked)
            HandOut(mark, dst, count);
        m_ie = a + 1;
    }
    for (float* v : {&x0, &x1, &x2, &y0, &y1p1, &y2p1, &y1p2, &y2p2, &vmax, &vmin, &m_v})
        SettleValue(*v);
}

void CBaseSegmenter::Exit(float* dst, int& count)
{
    count = 0;
    if (m_ie > 0 && m_is < m_ie)
        HandOut(m_ie - 1, dst, count);
    m_is = m_ie;
}

} // namespace lw
