#pragma once
// The BREATH voice's carrier: a loop of voiced noise, breath that pulses
// with the glottal cycle at 130.8 Hz, with a faint harmonic core. The loop
// holds a whole number of periods and is generated circularly, so it plays
// on without a seam.

#include <cstdint>
#include <vector>

namespace lw::assets {

inline constexpr double kNoiseLoopRate = 44100.0;
inline constexpr double kNoiseLoopPitch = 130.8;

struct LoopLength {
    int samples;
    int periods;
};

// The whole number of periods in about 1.5 s whose sample count gives a
// pitch closest to 130.8 Hz.
LoopLength NoiseLoopLength();

// The samples of the loop.
std::vector<int16_t> MakeNoiseLoop();

// The loop as a WAV file: the canonical 44-byte header, 16-bit mono.
std::vector<uint8_t> MakeNoiseLoopWav();

} // namespace lw::assets
