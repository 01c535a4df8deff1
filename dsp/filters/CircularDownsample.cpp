#include "dsp/filters/CircularDownsample.h"

#include "dsp/filters/CFilter.h"
#include "dsp/base/CMath.h"

namespace lw {

namespace {
// Seventh-coefficient low pass: flat within +-0.35 dB up to 0.1 of the rate,
// at least 42 dB down from 0.12 on.
constexpr double kA[7] = {1.0, -4.69090122, 9.70070036, -11.2221463, 7.62861674, -2.88312714, 0.47299306};
constexpr double kB[7] = {0.00133348, 0.00123465, 0.0003756, -0.00001689, 0.00189007, 0.00062751, 0.00058068};
// Starting three samples in lines the reduced table up with the period; the
// warm-up brings the filter to its steady state on the periodic signal.
constexpr int kPosition = 3;
constexpr int kWarmUp = 125;
} // namespace

int CircularDownsampleTwofold(const float* period, int n, float* out)
{
    if (n <= 0 || n % 2 != 0)
        return 0;
    CFilter filter;
    filter.Set(kFilterLow, 7, kA, kB);
    filter.ActCircular(period, out, n, kPosition, kWarmUp, 2);
    return 1;
}

int CircularDownsampleTwofoldHierarchical(const float* period, int n, float* out)
{
    if (!CMath::isPowerOfTwo(n))
        return 0;
    const float* src = period;
    for (int size = n; size > 1; size /= 2) {
        CircularDownsampleTwofold(src, size, out);
        src = out;
        out += size / 2;
    }
    return 1;
}

void CircularAccess(float* mipmap, int n, float f, float*& table, int& size)
{
    table = mipmap;
    size = n;
    if (n <= 1)
        return;
    while (static_cast<float>(size) * f >= 4 && size > 1) {
        const bool last = size <= 3;
        table += size;
        size /= 2;
        if (last)
            break;
    }
}

} // namespace lw
