#pragma once
// The two sounds of the intro, made here so no recording ships: "LW Intro"
// (a C major chord of bright saws swelling open, as the screen lights up)
// and "LW Hydro" (a breath of filtered noise sweeping up, as the panels fly
// in). 16-bit mono WAV files at 44.1 kHz; the intro's name keeps its ".m4a"
// ending, and the audio reader goes by what a file holds, not by its name.

#include <cstdint>
#include <vector>

namespace lw::assets {

std::vector<uint8_t> MakeIntroWav();
std::vector<uint8_t> MakeHydroWav();

} // namespace lw::assets
