#include "dsp/effects/CAudioDelay.h"

#include "dsp/base/CMath.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace lw {

namespace {

// An echo fed back at gain < 1 decays into the subnormal range, where every
// multiply is ~100x slower on x86; below 1e-20 it becomes zero instead.
inline float Snap(float x) { return std::fabs(x) < 1e-20f ? 0.0f : x; }

} // namespace

void CAudioDelay::Init() { SetMaxDelaySamples(0); }

void CAudioDelay::SetMaxDelaySamples(int samples)
{
    const int length = samples > 0 ? CMath::RoundUpToPowerOfTwo(samples + 256) : 0;
    if (length != m_nbuf) {
        m_pbuf_L.reset();
        m_pbuf_R.reset();
        if (length > 0) {
            m_pbuf_L = MakeZeroedFloats(static_cast<size_t>(length));
            m_pbuf_R = MakeZeroedFloats(static_cast<size_t>(length));
        }
        m_nbuf = length;
        m_abuf = length > 0 ? length - 1 : 0;
    }
    Clean();
}

void CAudioDelay::Clean()
{
    m_delaysamples = 0;
    m_pdelaysamples = 0;
    m_p = 0;
    m_n = 0;
    m_feedback = 0;
    m_mix = 0;
    m_amplitude = 0;
}

void CAudioDelay::Set(int delaySamples, float feedback, float mix)
{
    // A tap further back than the ring would read freshly written samples (a
    // much shorter echo than asked for), and one within 256 samples of the
    // ring's length would never finish its fade-in (the history count stops
    // at the ring length): the 256 samples of slack the ring was sized with
    // are the limit.
    m_delaysamples = std::min(delaySamples, std::max(m_nbuf - 256, 0));
    m_feedback = feedback;
    m_mix = mix;
}

void CAudioDelay::Act(const float* inL, const float* inR, float* outL, float* outR, int n)
{
    m_amplitude = 0;
    if (m_nbuf == 0) {
        if (inL != outL)
            std::memmove(outL, inL, sizeof(float) * static_cast<size_t>(std::max(n, 0)));
        if (inR != outR)
            std::memmove(outR, inR, sizeof(float) * static_cast<size_t>(std::max(n, 0)));
        return;
    }
    if (n <= 0)
        return;

    const int D = m_delaysamples, P = m_pdelaysamples;
    float* const L = m_pbuf_L.get();
    float* const R = m_pbuf_R.get();
    int a = m_n;
    float peak = 0;
    for (int i = 0; i < n; ++i) {
        float newL = 0, newR = 0, oldL = 0, oldR = 0;
        if (D > 0 && D < a) {
            const float f = CMath::clipf(0, static_cast<float>(a - D) / 256.0f, 1);
            const int k = (m_p - D) & m_abuf;
            newL = f * L[k];
            newR = f * R[k];
        }
        if (P > 0 && P < a) {
            const float f = CMath::clipf(0, static_cast<float>(a - P) / 256.0f, 1);
            const int k = (m_p - P) & m_abuf;
            oldL = f * L[k];
            oldR = f * R[k];
        }
        const float w = 1.0f - static_cast<float>(i) / static_cast<float>(n);
        const float wetL = w * oldL + (1 - w) * newL;
        const float wetR = w * oldR + (1 - w) * newR;
        const float xL = inL[i], xR = inR[i];
        outL[i] = xL + m_mix * wetL;
        outR[i] = xR + m_mix * wetR;
        const float wL = Snap(xL + m_feedback * wetL);
        const float wR = Snap(xR + m_feedback * wetR);
        L[m_p] = wL;
        R[m_p] = wR;
        peak = std::max(peak, std::max(std::fabs(wL), std::fabs(wR)));
        m_p = (m_p + 1) & m_abuf;
        ++a;
    }
    m_amplitude = peak;
    m_pdelaysamples = D;
    m_n = std::min(a, m_nbuf);
}

} // namespace lw
