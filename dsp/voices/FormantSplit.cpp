#include "dsp/voices/FormantSplit.h"

#include <cmath>

namespace lw {

void FormantSplit(int band, float shift, int bands, int size, const float* env, const float* penv, float& own,
                  float& start, float& slope)
{
    own = start = slope = 0.0f;
    float x = static_cast<float>(band) - shift;
    if (std::isnan(x))
        return;
    // Far outside the bank nothing is borrowed; the bound keeps the integer
    // conversion defined.
    x = std::fmin(std::fmax(x, -2.0f), static_cast<float>(bands) + 1.0f);
    const float floor0 = std::floor(x);
    const int i0 = static_cast<int>(floor0);
    const float w1 = x - floor0;
    const int idx[2] = {i0, i0 + 1};
    const float wt[2] = {1.0f - w1, w1};
    for (int k = 0; k < 2; ++k) {
        const int i = idx[k];
        const float w = wt[k];
        if (i < 0 || i >= bands)
            continue;
        if (i == band) {
            own += w;
        } else {
            start += w * penv[i];
            // A band level without samples in this block has no ramp; its
            // previous value simply holds.
            if (size > 0)
                slope += w * (env[i] - penv[i]) / static_cast<float>(size);
        }
    }
}

} // namespace lw
