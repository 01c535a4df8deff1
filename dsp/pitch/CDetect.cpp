#include "dsp/pitch/CDetect.h"

#include <algorithm>
#include <cmath>

namespace lw {

void CDetect::Init(float fs)
{
    m_FS = fs > 0 ? fs : 44100.0f;
    Clean();
}

void CDetect::Clean()
{
    m_uselowpass = true;
    x0 = x1 = x2 = 0;
    y0 = y1 = y2 = 0;
    m_sqvolume = 0;
    m_noise = 0.25f;
    m_signal = 0;
    m_detect = false;
}

bool CDetect::Act(const float* in, int n)
{
    if (n < 0)
        n = 0;
    const double fs = m_FS > 0 ? m_FS : 44100.0;
    const double a = 1.0 / fs;
    const double k = a / 0.05;
    double sq = m_sqvolume;
    // The non-finite guard keeps one bad sample from silencing the detector
    // for good: the level would stay NaN and never pass a comparison again.
    if (!std::isfinite(sq))
        sq = 0;
    for (int i = 0; i < n; ++i) {
        double x = in[i];
        if (!std::isfinite(x))
            x = 0;
        double y = x;
        if (m_uselowpass) {
            y = 0.0012074 * (x + 2.0 * x1 + x2) + 1.8993 * y1 - 0.9042 * y2;
            x2 = x1;
            x1 = static_cast<float>(x);
            y2 = y1;
            y1 = static_cast<float>(y);
        }
        x0 = static_cast<float>(x);
        y0 = static_cast<float>(y);
        sq += k * (y * y - sq);
    }
    m_sqvolume = static_cast<float>(sq);

    const double level = std::sqrt(std::max(sq, 0.0));
    const double t = a * n;
    // Rates are capped at 1 so that an unusually long block settles on the
    // level instead of overshooting it.
    const double ks = std::min(t / (level >= m_signal ? 0.2 : 0.4), 1.0);
    m_signal = static_cast<float>(m_signal + ks * (level - m_signal));
    const double kn = std::min(t / (level < m_noise ? 0.3 : 10.0), 1.0);
    m_noise = static_cast<float>(std::max(m_noise + kn * (level - m_noise), 0.001));

    if (m_detect)
        m_detect = m_signal >= 2 * m_noise;
    else
        m_detect = m_signal > 3 * m_noise;
    return m_detect;
}

} // namespace lw
