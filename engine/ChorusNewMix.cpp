#include "engine/ValueFunctions.h"

#include <algorithm>
#include <cmath>

namespace lw {

float Chorus_NewMixFromDepthMix(float depth, float mix)
{
    // The knob law has no closed inverse over both halves, so search it:
    // a coarse pass over the whole knob, then a fine one around the best.
    // The depth error is weighted by the mix, as depth is inaudible without it.
    double best = 0.5, radius = 0.5;
    for (int pass = 0; pass < 2; ++pass) {
        const double lo = std::clamp(best - radius, 0.0, 1.0);
        const double hi = std::clamp(best + radius, 0.0, 1.0);
        const double step = (hi - lo) / 50.0;
        double bestError = INFINITY;
        double found = best;
        for (int i = 0; i <= 50; ++i) {
            const double x = lo + step * i;
            float d = 0.0f, m = 0.0f;
            Chorus_DepthMixFromNewMix(static_cast<float>(x), d, m);
            const double dd = depth - d, dm = mix - m;
            const double error = std::sqrt(dd * dd * m + dm * dm);
            if (error < bestError) {
                bestError = error;
                found = x;
            }
        }
        best = found;
        radius /= 25.0;
    }
    return static_cast<float>(best);
}

} // namespace lw
