/*
 * Knob laws: a two-sided knob with a centre dead zone, a decibel level gain, and the depth and mix
 * of the single chorus control.
 */
#include "engine/ValueFunctions.h"

#include "sys/foundation/FourCC.h"

#include <algorithm>
#include <cmath>

namespace lw {

int nearest(double x) { return static_cast<int>(std::round(x)); }

float LeftRightKnob(float x, int n)
{
    const int N = n != 0 ? n : 22;
    const int h = N / 2;
    const float y = static_cast<float>(N) * x;
    const int r = nearest(y);
    const float span = static_cast<float>(h - 1);
    // With 22 steps the right side starts at y = 11.5, where the ramp is still below 0; the 1e-20
    // floor keeps its sign there, and x = 1 reaches exactly 1.
    if (r > h)
        return std::clamp((y - static_cast<float>(h + 1)) / span, 1e-20f, 1.0f);
    if (r < h)
        return -std::clamp((static_cast<float>(h - 1) - y) / span, 1e-20f, 1.0f);
    return 0.0f;
}

int LeftRightKnob(float x, float& left, float& right, int n)
{
    const int N = n != 0 ? n : 22;
    const int h = N / 2;
    const float y = static_cast<float>(N) * x;
    const int r = nearest(y);
    const float span = static_cast<float>(h - 1);
    left = right = 0.0f;
    if (r > h) {
        right = std::clamp((y - static_cast<float>(h + 1)) / span, 0.0f, 1.0f);
        return FourCC("r");
    }
    if (r < h) {
        left = std::clamp((static_cast<float>(h - 1) - y) / span, 0.0f, 1.0f);
        return FourCC("l");
    }
    return FourCC("m");
}

float db_fac(float a, float range)
{
    // Exactly 0 is silence rather than -range dB.
    if (a == 0.0f)
        return 0.0f;
    return std::exp(-(1.0f - a) * range * 0.115129255f);
}

void Chorus_DepthMixFromNewMix(float x, float& depth, float& mix)
{
    // x = 0.25 gives depth 0.5 and mix 0.5, and x = 0.5 gives depth 0 at full mix.
    if (x < 0.5f) {
        depth = 1.0f - 2.0f * x;
        mix = 2.0f * x;
    } else {
        depth = 2.0f * (x - 0.5f);
        mix = 1.0f;
    }
}

} // namespace lw
