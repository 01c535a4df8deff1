/*
 * Builds a shaper from the knob with r = 2|q| - q^2; q = 0.5 gives r = 0.75, so Top = 1 - 0.75 h.
 */
#include "dsp/voices/ClipFlat.h"

#include <cmath>

namespace lw {

ClipFlat ClipFlat::Make(float q, float hardness)
{
    ClipFlat c;
    q = q < -1 ? -1 : (q > 1 ? 1 : q);
    const float r = 2 * std::fabs(q) - q * q;
    c.top = q > 0 ? 1 - hardness * r : 1;
    c.flat = q < 0 ? hardness * r * r * r : 0;
    c.shapes = c.top < 1 || c.flat > 0;
    return c;
}

} // namespace lw
