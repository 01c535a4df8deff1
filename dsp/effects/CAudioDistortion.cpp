#include "dsp/effects/CAudioDistortion.h"

#include <cmath>

namespace lw {

void CAudioDistortion::Clean()
{
    m_volume = 0.0f;
    m_strength = 0.0f;
}

void CAudioDistortion::Act(const float* in, float* out, int n)
{
    float e = m_volume;
    const float s = m_strength;
    for (int i = 0; i < n; ++i) {
        const float x = in[i];
        const double d = std::fabs(x) - static_cast<double>(e);
        e = static_cast<float>(e + d * (d > 0.0 ? 0.9 : 0.01));
        // At strength 0 the sample passes bit-exact, even where r*r would
        // overflow for absurd input levels.
        if (s == 0.0f) {
            out[i] = x;
            continue;
        }
        const float r = static_cast<float>(x / (static_cast<double>(e) + 0.001));
        out[i] = x - s * x * r * r;
    }
    m_volume = e;
}

} // namespace lw
