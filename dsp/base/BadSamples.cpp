/*
 * Silences bad samples in place and counts them; the frame form applies this to each frame's
 * channels and counts frames, not samples.
 */
#include "dsp/base/BadSamples.h"

namespace lw {

int SilenceBadSamples(float* x, int n)
{
    int bad = 0;
    for (int i = 0; i < n; ++i) {
        if (IsBadSample(x[i])) {
            x[i] = 0.0f;
            ++bad;
        }
    }
    return bad;
}

int SilenceBadFrames(float* frames, int n, int channels)
{
    int bad = 0;
    for (int i = 0; i < n; ++i)
        bad += SilenceBadSamples(frames + static_cast<long>(i) * channels, channels) > 0;
    return bad;
}

} // namespace lw
