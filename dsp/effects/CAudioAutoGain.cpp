#include "dsp/effects/CAudioAutoGain.h"

#include <algorithm>
#include <cmath>

namespace lw {

namespace {

constexpr float kTargetLevel = 0.7f;

inline float Follow(float env, float v, float attack, float release)
{
    return env + (v - env) * (v > env ? attack : release);
}

} // namespace

CAudioAutoGain::CAudioAutoGain() { Init(); }

void CAudioAutoGain::Init()
{
    m_involume = 5.0f;
    m_loutvolume = 0.0f;
    m_routvolume = 0.0f;
    m_maxgain = 1.0f;
    m_curgain = 0.0f;
}

void CAudioAutoGain::Clean()
{
    m_curgain = 0.0f;
    m_involume = 5.0f;
    m_loutvolume = 0.0f;
    m_routvolume = 0.0f;
}

void CAudioAutoGain::Act(const float* inL, const float* inR, float* outL, float* outR, int n, int stride)
{
    stride = std::max(stride, 1);
    double inv = m_involume;
    float gain = m_curgain;
    float lv = m_loutvolume, rv = m_routvolume;
    for (int i = 0, k = 0; i < n; ++i, k += stride) {
        const float L = inL[k], R = inR[k];
        const double peak = std::max(std::fabs(L), std::fabs(R));
        const double d = peak - inv;
        inv += d * (d > 0.0 ? 0.1 : 0.0005);
        const float target = std::min(kTargetLevel / static_cast<float>(inv + 0.01), m_maxgain);
        // Down at once, up smoothly: a gain that eased down too would let
        // each louder period of a voice's onset through at the quieter
        // period's gain, some 2 dB over the target.
        if (target < gain)
            gain = target;
        else
            gain += (target - gain) * 0.05f;
        // Single precision stalls one step short of a steady target; landing
        // on it exactly makes a settled unit gain a true pass-through.
        if (std::fabs(target - gain) <= 1e-6f * std::fabs(target))
            gain = target;
        const float l = L * gain, r = R * gain;
        lv = Follow(lv, std::fabs(l), 0.003f, 0.0002f);
        rv = Follow(rv, std::fabs(r), 0.003f, 0.0002f);
        outL[k] = std::clamp(l, -1.0f, 1.0f);
        outR[k] = std::clamp(r, -1.0f, 1.0f);
    }
    m_involume = static_cast<float>(inv);
    m_curgain = gain;
    m_loutvolume = lv;
    m_routvolume = rv;
}

} // namespace lw
