#include "dsp/pitch/CScaleConverter.h"

#include <cmath>

namespace lw {

namespace {

// Floor division: step and semitone counts run on below zero without a seam.
void FloorDivMod(int a, int m, int& q, int& r)
{
    q = a / m;
    r = a - q * m;
    if (r < 0) {
        r += m;
        q -= 1;
    }
}

} // namespace

CScaleConverter::CScaleConverter()
{
    bool all[12];
    for (bool& b : all)
        b = true;
    Set(all);
}

void CScaleConverter::Set(const bool* notes)
{
    m_nscale = 0;
    for (int n = 0; n < 12; ++n) {
        m_inscale[n] = notes[n];
        if (notes[n]) {
            m_iscale[n] = m_nscale;
            m_ifull[m_nscale] = n;
            m_nscale += 1;
        } else {
            m_iscale[n] = 0;
        }
    }
    for (int k = m_nscale; k < 12; ++k)
        m_ifull[k] = 0;
}

bool CScaleConverter::IsInScale(int semitone) const
{
    int q, r;
    FloorDivMod(semitone, 12, q, r);
    return m_inscale[r];
}

int CScaleConverter::iScaleFromiFull(int semitone) const
{
    int q, r;
    FloorDivMod(semitone, 12, q, r);
    return m_iscale[r] + q * m_nscale;
}

int CScaleConverter::iFullFromiScale(int step) const
{
    // An empty scale has no octave of steps to divide by.
    if (m_nscale <= 0)
        return step;
    int q, r;
    FloorDivMod(step, m_nscale, q, r);
    return m_ifull[r] + 12 * q;
}

int CScaleConverter::iScaleFromfFull(float semitone) const
{
    // Keep the rounding defined for any input: a pitch beyond a million
    // semitones has no musical meaning, NaN counts as the reference C.
    constexpr float kLimit = 1 << 20;
    float x = std::isnan(semitone) ? 0.0f : semitone;
    x = x < -kLimit ? -kLimit : (x > kLimit ? kLimit : x);
    const int r = static_cast<int>(std::lround(x));
    const bool above = x >= static_cast<float>(r);
    for (int d = 0; d <= 6; ++d) {
        const int first = above ? r + d : r - d;
        const int second = above ? r - d : r + d;
        if (IsInScale(first))
            return iScaleFromiFull(first);
        if (IsInScale(second))
            return iScaleFromiFull(second);
    }
    return r;
}

} // namespace lw
