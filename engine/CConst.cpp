/*
 * Defines the ten equalizer preset names and their rows of 24 band settings, matched index for
 * index; High Boost is Low Boost mirrored.
 */
#include "engine/CConst.h"

namespace lw::CConst {

namespace {

constexpr std::array<float, 24> kLowBoost = {1.0f, 0.96f, 0.91f, 0.87f, 0.83f, 0.78f, 0.74f, 0.7f, 0.65f, 0.61f, 0.57f, 0.52f,
    0.48f, 0.43f, 0.39f, 0.35f, 0.3f, 0.26f, 0.22f, 0.17f, 0.13f, 0.09f, 0.04f, 0.0f};

// Mirrors a row end to end: element i takes element 23 - i, so Low Boost's 1.0 at band 0 lands at
// band 23.
constexpr std::array<float, 24> Reversed(const std::array<float, 24>& row)
{
    std::array<float, 24> r{};
    for (int i = 0; i < 24; ++i)
        r[i] = row[23 - i];
    return r;
}

} // namespace

const std::array<const char*, kEqualizerPresets> Equalizer_Preset_Name = {
    "Low Boost", "High Boost", "Loudness", "Tube", "Low Pass", "Damper", "Telecom", "High Pass", "Tunnel", "Flat"};

// The row order must match Equalizer_Preset_Name; each entry is one band's setting in 0 ... 1, and
// Flat sets every band to 0.5.
const std::array<std::array<float, 24>, kEqualizerPresets> Equalizer_Preset_Value = {{
    kLowBoost,
    Reversed(kLowBoost),
    {1.0f, 0.83f, 0.68f, 0.55f, 0.43f, 0.32f, 0.23f, 0.15f, 0.09f, 0.05f, 0.02f, 0.0f,
        0.0f, 0.02f, 0.05f, 0.09f, 0.15f, 0.23f, 0.32f, 0.43f, 0.55f, 0.68f, 0.83f, 1.0f},
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {1, 1, 1, 1, 1, 0.66f, 0.33f, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {0, 0, 0, 0, 0, 0.33f, 0.66f, 1, 1, 1, 1, 0.66f, 0.33f, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0.33f, 0.66f, 1, 1, 1, 1, 0.66f, 0.33f, 0, 0, 0, 0, 0},
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0.33f, 0.66f, 1, 1, 1, 1, 1},
    {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 1},
    {0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f,
        0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f},
}};

} // namespace lw::CConst
