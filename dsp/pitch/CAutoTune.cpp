#include "dsp/pitch/CAutoTune.h"

#include <algorithm>
#include <cmath>

namespace lw {

namespace {

// Indices count down by one block length per block. After hours of silence
// they would overflow; held at this floor every distance they can still form
// is far beyond the longest accepted period, so nothing measurable changes.
constexpr int32_t kIndexFloor = -(1 << 24);

void Rebase(int32_t& index, int n)
{
    index = index - n < kIndexFloor ? kIndexFloor : index - n;
}

// A decaying resonator would otherwise crawl through denormals after the
// voice stops (slow on x86), and a non-finite input must not poison the
// tracker for good.
void Settle(float& v)
{
    if (!(std::fabs(v) >= 1e-20f) || !std::isfinite(v))
        v = 0;
}

// Where a margin that was a one sample ago and is b now crosses zero, in
// samples after the first of the two (0 ... 1; 1 when it did not change).
inline float Crossing(float a, float b)
{
    const float span = a - b;
    return span != 0 && std::isfinite(span) ? std::clamp(a / span, 0.0f, 1.0f) : 1.0f;
}

} // namespace

void CAutoTune::Init(float fs)
{
    m_FS = fs > 0 ? fs : 44100.0f;
    Clean();
}

void CAutoTune::Clean()
{
    ap_min = ap_max = 0;
    x0 = x1 = x2 = 0;
    y1p1 = y2p1 = y1p2 = y2p2 = 0;
    imax = pimax = imin = pimin = pdimin = pdimax = 0;
    fimax = fpimax = fimin = fpimin = fdimax = fdimin = 0;
    fmax = fmin = pgmax = pgmin = 0;
    T_mu = 0.01f;
    T_sq = 1;
    T_am = 0;
}

float CAutoTune::Frequency() const
{
    return std::clamp(1.0f / std::max(T_mu, 0.001f), 25.0f, 1000.0f);
}

float CAutoTune::Act(const float* in, int n)
{
    if (n < 0)
        n = 0;
    for (int i = 0; i < n; ++i) {
        const float x = in[i];
        const float y = ft_b * (x - x2) - (ft_a1p1 * y1p1 + ft_a2p1 * y2p1);
        // The second resonator differentiates over two samples of the first
        // one's output: y2p1 still holds the value from two samples ago.
        const float d = ft_b * (y - y2p1) - (ft_a1p2 * y1p2 + ft_a2p2 * y2p2);
        x2 = x1;
        x1 = x;
        x0 = x;
        y2p1 = y1p1;
        y1p1 = y;
        y2p2 = y1p2;
        y1p2 = d;

        // How far d lies beyond each decaying extremum. A tracked extremum
        // ends where this margin crosses zero, an event fires where it turns
        // positive again; reading both crossings between samples times every
        // period to a small fraction of a sample (a whole sample is 8 cents
        // at 220 Hz).
        const float gmax = d - ap_max;
        const float gmin = ap_min - d;
        if (gmax > 0) {
            ap_max = d;
            imax = i;
            fmax = gmax;
            if (imin != pimin) {
                // The first new maximum after a minimum: the minimum before
                // it is final, and this crossing repeats once a period.
                Pulse(static_cast<float>(imin - pimin) + (fimin - fpimin));
                pimin = imin;
                fpimin = fimin;
                const float at = Crossing(pgmax, gmax) - 1;
                Pulse(static_cast<float>(i - pdimax) + (at - fdimax));
                pdimax = i;
                fdimax = at;
            }
        } else if (i == imax + 1) {
            fimax = Crossing(fmax, gmax);
        }
        if (gmin > 0) {
            ap_min = d;
            imin = i;
            fmin = gmin;
            if (imax != pimax) {
                Pulse(static_cast<float>(imax - pimax) + (fimax - fpimax));
                pimax = imax;
                fpimax = fimax;
                const float at = Crossing(pgmin, gmin) - 1;
                Pulse(static_cast<float>(i - pdimin) + (at - fdimin));
                pdimin = i;
                fdimin = at;
            }
        } else if (i == imin + 1) {
            fimin = Crossing(fmin, gmin);
        }
        pgmax = d - ap_max * ft_w;
        pgmin = ap_min * ft_w - d;
        ap_min *= ft_w;
        ap_max *= ft_w;
        T_sq = std::min(T_sq + 1e-10f, 1.0f);
    }
    Rebase(imax, n);
    Rebase(pimax, n);
    Rebase(imin, n);
    Rebase(pimin, n);
    Rebase(pdimin, n);
    Rebase(pdimax, n);
    Settle(x0);
    Settle(x1);
    Settle(x2);
    Settle(y1p1);
    Settle(y2p1);
    Settle(y1p2);
    Settle(y2p2);
    Settle(ap_min);
    Settle(ap_max);
    for (float* f : {&fmax, &fmin, &pgmax, &pgmin})
        if (!std::isfinite(*f))
            *f = 0;
    return Frequency();
}

void CAutoTune::Pulse(float samples)
{
    const float t = samples / m_FS;
    if (t < 0.001f || t > 0.04f)
        return;
    const float c = (t - T_mu) * (t - T_mu);
    const float a = ap_max - ap_min;
    if (!std::isfinite(a))
        return;
    const float g = a * T_sq / std::max(a * T_sq + T_am * c, 1e-20f);
    T_mu = (1 - g) * T_mu + g * t;
    T_sq = (1 - g) * (1 - g) * T_sq + g * g * c;
    T_am = (1 - g) * T_am + g * a;
}

} // namespace lw
