/*
 * Pans a mono signal into stereo and adds a swept-delay chorus to each side. Set only stores
 * clamped settings; Act spreads the pan move from the previous block's position to the new one
 * across the whole block and cuts long blocks into ActBlock calls of at most kMaxBlock samples.
 * ActBlock reads both dry and chorus taps from m_buf, where the last kHistory input samples sit
 * just before the new block, so taps may reach back into earlier blocks.
 */
#include "dsp/effects/CAudioPanChorus.h"

#include "dsp/base/CMath.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

namespace lw {

void CAudioPanChorus::Init(float fs)
{
    // Any non-positive rate, including 0, falls back to 44100.
    m_FS = fs > 0 ? fs : 44100.0f;
    Clean();
}

void CAudioPanChorus::Clean()
{
    std::memset(m_buf, 0, sizeof(float) * kHistory);
    m_pos = 0;
    m_depth = 0.5f;
    m_speed = 0.1f;
    m_mix = 0.5f;
    m_ppos = 0;
    m_cho1 = 0;
    m_cho2 = 0;
}

void CAudioPanChorus::Set(float pos, float depth, float speed, float mix)
{
    // The settings place the read taps in the history: a value that is no
    // number (a broken pitch drives the pan) would send them anywhere.
    auto sane = [](float v, float lo, float hi) { return std::isfinite(v) ? CMath::clipf(lo, v, hi) : 0.0f; };
    // Depth is held to 1 so the deepest tap fits the history. Example: pan +1 at sample 0 reads at
    // -40, and the chorus adds up to 1 + 85 * 2 = 171 more, giving -211, inside the 256 samples
    // kept.
    m_pos = sane(pos, -1, 1);
    m_depth = sane(depth, 0, 1);
    m_speed = sane(speed, 0, 10);
    m_mix = sane(mix, 0, 2);
}

void CAudioPanChorus::Act(const float* in, float* outL, float* outR, int n)
{
    if (n <= 0)
        return;
    // The pan ramps linearly from the last block's target to the new one. Example: previous 0, new
    // 1, n = 100 gives df = 0.01 per sample.
    const double p0 = m_ppos, p1 = m_pos;
    m_ppos = m_pos;
    constexpr double kTwoPi = 2 * std::numbers::pi;
    m_cho1 = static_cast<float>(CMath::HMod(m_cho1, kTwoPi));
    m_cho2 = static_cast<float>(CMath::HMod(m_cho2, kTwoPi));
    const double df = (p1 - p0) / n;
    for (int w = 0; w < n; w += kMaxBlock) {
        const int k = std::min(kMaxBlock, n - w);
        // Each piece starts the ramp where the previous piece left off.
        ActBlock(in + w, outL + w, outR + w, k, p0 + df * w, df);
    }
}

void CAudioPanChorus::ActBlock(const float* in, float* outL, float* outR, int n, double f, double df)
{
    // Negative positions fall into the history kept from earlier blocks.
    float* const buf = m_buf + kHistory; // position 0 = first new sample
    std::memcpy(buf, in, sizeof(float) * static_cast<size_t>(n));

    constexpr double kTwoPi = 2 * std::numbers::pi;
    const float d = 5 + 80 * m_depth;
    const double incL = (0.1 + 0.9 * m_speed) * kTwoPi / m_FS;
    const double incR = (0.2 + 1.1 * m_speed) * kTwoPi / m_FS;
    double phL = m_cho1, phR = m_cho2;
    // Mix 1 gives equal dry and wet; mix 2 gives wet only.
    const float dryWeight = 1 - m_mix / 2, wetWeight = m_mix / 2;

    for (int i = 0; i < n; ++i) {
        phL += incL;
        phR += incR;
        const float cL = static_cast<float>(std::cos(phL));
        const float sR = static_cast<float>(std::sin(phR));
        const float pan = static_cast<float>(f);
        const float x = static_cast<float>(i);
        const float atL = x - 20 - 20 * pan;
        const float atR = x - 20 + 20 * pan;
        const float dryL = CMath::Interpolate(buf, atL);
        const float choL = CMath::Interpolate(buf, atL - (1 + d * (cL + 1)));
        const float dryR = CMath::Interpolate(buf, atR);
        const float choR = CMath::Interpolate(buf, atR - (1 + d * (sR + 1)));
        const float gL = 1 - 0.2f * pan, gR = 1 + 0.2f * pan;
        outL[i] = gL * (dryWeight * dryL + wetWeight * choL);
        outR[i] = gR * (dryWeight * dryR + wetWeight * choR);
        f += df;
    }
    m_cho1 = static_cast<float>(phL);
    m_cho2 = static_cast<float>(phR);
    // Keeps the last kHistory samples (old history plus the new block) as the history for the next
    // call.
    std::memmove(m_buf, m_buf + n, sizeof(float) * kHistory);
}

} // namespace lw
