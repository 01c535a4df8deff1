/*
 * Snaps each period after the first to its own octave times the kRatios entry nearest to the ratio
 * of its mantissa to the first period's mantissa.
 */
#include "engine/TimeEffects.h"

#include <cmath>

namespace lw {

namespace {

// 1, 1/2, 2/3, 3/4, 3/5, 4/5, 5/6, 5/8, 7/8
constexpr float kRatios[] = {1.0f, 0.5f, 0.666666f, 0.75f, 0.6f, 0.8f, 0.833333f, 0.625f, 0.875f};

void SplitOctave(float d, float& octave, float& mantissa)
{
    // For d = 3, log2 gives 1.58, which rounds to 2, so the octave is 4 and the mantissa 0.75.
    octave = std::exp2(std::round(std::log2(d)));
    mantissa = d / octave;
}

} // namespace

void SynchronisePeriods(float* periods, int count)
{
    if (count < 2)
        return;
    float o0 = 0, m0 = 0;
    SplitOctave(periods[0], o0, m0);
    for (int i = 1; i < count; ++i) {
        float o = 0, m = 0;
        SplitOctave(periods[i], o, m);
        const float r = m / m0;
        // Folding the ratio to at most 1 lets one table serve both directions.
        const float x = r < 1.0f ? r : 1.0f / r;
        float f = kRatios[0];
        for (float candidate : kRatios)
            if (std::fabs(candidate - x) < std::fabs(f - x))
                f = candidate;
        m = r < 1.0f ? m0 * f : m0 / f;
        periods[i] = o * m;
    }
}

} // namespace lw
