#include "dsp/effects/CNoiseGate.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace lw {

CNoiseGate::CNoiseGate()
    : db_min(-50.0f), db_max(0.0f), m_auto(true), m_hysterese(0.14f), m_setting(0.5f), m_noise_db_volume(0.0f),
      m_volume(0.0f), m_db_volume(0.0f), m_open(false)
{
}

void CNoiseGate::Init()
{
    Clean();
    m_auto = true;
    m_hysterese = 0.14f;
    m_setting = 0.5f;
}

void CNoiseGate::Clean()
{
    m_open = false;
    m_volume = 0.0f;
    m_db_volume = 0.0f;
}

void CNoiseGate::SetManual(float threshold)
{
    m_auto = false;
    m_setting = threshold;
}

float CNoiseGate::Normalised(float v) const
{
    const float db = 10.0f * std::log10(v + 1e-10f);
    const float span = db_max - db_min;
    if (!(span > 0.0f))
        return db >= db_max ? 1.0f : 0.0f;
    return std::clamp((db - db_min) / span, 0.0f, 1.0f);
}

void CNoiseGate::Act(const float* in, float* out, int n)
{
    n = std::max(n, 0);
    if (in) {
        double v = m_volume;
        for (int i = 0; i < n; ++i) {
            // A sample that is no number does not move the level: it would
            // keep the gate closed for good.
            if (!std::isfinite(in[i]))
                continue;
            const double a = std::fabs(in[i]);
            v += (a - v) * (a > v ? 0.003 : 0.001);
        }
        m_volume = static_cast<float>(v);
    } else {
        m_volume *= static_cast<float>(std::pow(0.999, n));
    }

    const float level = Normalised(m_volume);
    m_db_volume = level;

    // The estimate drops quickly into quiet passages and creeps up slowly,
    // slower still while the gate is closed, so held notes do not raise it.
    const double rate = level < m_noise_db_volume ? 1e-4 : (m_open ? 2e-6 : 1e-7);
    const float f = static_cast<float>(std::clamp(rate * n, 0.0, 1.0));
    m_noise_db_volume += f * (level - m_noise_db_volume);

    const float half = 0.5f * m_hysterese;
    if (m_auto)
        m_setting = std::clamp(m_noise_db_volume + half, half, std::max(half, 1.0f - half));

    const bool open = m_open ? level > m_setting - half : level > m_setting + half;

    if (out) {
        if (!in) {
            std::memset(out, 0, sizeof(float) * static_cast<size_t>(n));
        } else if (n > 0) {
            const float from = m_open ? 1.0f : 0.0f;
            const float to = open ? 1.0f : 0.0f;
            if (from == to) {
                if (to == 0.0f)
                    std::memset(out, 0, sizeof(float) * static_cast<size_t>(n));
                else if (out != in)
                    std::memcpy(out, in, sizeof(float) * static_cast<size_t>(n));
            } else {
                // The first sample keeps the previous state's gain.
                const float step = (to - from) / static_cast<float>(n);
                float g = from;
                for (int i = 0; i < n; ++i) {
                    out[i] = g * in[i];
                    g += step;
                }
            }
        }
    }
    m_open = open;
}

} // namespace lw
