/*
 * Maps each setting s to 2^(4(s - 0.5)), so 0 gives 0.25 and 1 gives 4, then divides all gains by
 * their mean. A null pointer or no bands writes nothing.
 */
#include "dsp/voices/VocoderGains.h"

#include <algorithm>
#include <cmath>

namespace lw {

void VocoderGains(const float* settings, int bands, float* gains)
{
    if (!settings || !gains || bands <= 0)
        return;
    double sum = 0;
    for (int i = 0; i < bands; ++i) {
        gains[i] = std::exp2((settings[i] - 0.5f) * 4.0f);
        sum += gains[i];
    }
    const float m = std::max(static_cast<float>(sum / bands), 0.001f);
    for (int i = 0; i < bands; ++i)
        gains[i] /= m;
}

} // namespace lw
