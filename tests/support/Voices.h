#pragma once
// Voice-like test signals for the vocoders: a vowel (harmonics shaped by two
// formant resonances), a flat buzz, and seeded white noise.

#include "support/Signals.h"
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <numbers>
#include <random>
#include <vector>

namespace lwtest {

// Harmonics of f0 below fmax with the amplitudes amp(f); spread phases keep
// the crest low.
template <typename Amp>
std::vector<float> Harmonics(double f0, double fs, size_t n, double fmax, Amp amp)
{
    std::vector<double> acc(n, 0.0);
    for (int h = 1; h * f0 < fmax; ++h) {
        const double f = h * f0, a = amp(f), phase = 0.7 * h * h;
        for (size_t i = 0; i < n; ++i)
            acc[i] += a * std::sin(2 * std::numbers::pi * f * static_cast<double>(i) / fs + phase);
    }
    return std::vector<float>(acc.begin(), acc.end());
}

// A vowel: each harmonic at peak x (resonance at F1 + resonance at F2 + a
// floor of 0.01), resonance bandwidths bw1 and bw2 in Hz.
inline std::vector<float> Vowel(double f0, double fs, size_t n, double F1, double F2, double peak = 0.1,
                                double bw1 = 90, double bw2 = 150, double fmax = 5000)
{
    return Harmonics(f0, fs, n, fmax, [&](double f) {
        return peak * (1 / (1 + std::pow((f - F1) / bw1, 2)) + 1 / (1 + std::pow((f - F2) / bw2, 2)) + 0.01);
    });
}

// Harmonics of f0 below fmax, all of amplitude a.
inline std::vector<float> Buzz(double f0, double fs, size_t n, double a, double fmax = 4000)
{
    return Harmonics(f0, fs, n, fmax, [a](double) { return a; });
}

// Something like speech for timing: syllables of 120 to 300 ms (vowels on a
// gliding pitch, 10 ms onsets) between pauses of 60 to 160 ms, seeded.
inline std::vector<float> Syllables(double fs, double seconds, unsigned seed)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    const size_t n = static_cast<size_t>(seconds * fs);
    std::vector<float> out(n, 0.0f);
    size_t pos = static_cast<size_t>(0.2 * fs);
    while (true) {
        const size_t length = static_cast<size_t>((0.12 + 0.18 * u(rng)) * fs);
        if (pos + length >= n)
            break;
        const double f0 = 110 + 70 * u(rng), F1 = 300 + 500 * u(rng), F2 = 1000 + 1500 * u(rng);
        const auto vowel = Vowel(f0, fs, length, F1, F2, 0.15);
        const double ramp = 0.01 * fs;
        for (size_t i = 0; i < length; ++i) {
            const double t = static_cast<double>(i), edge = std::min({1.0, t / ramp, (length - t) / ramp});
            out[pos + i] = static_cast<float>(vowel[i] * edge);
        }
        pos += length + static_cast<size_t>((0.06 + 0.1 * u(rng)) * fs);
    }
    return out;
}

inline std::vector<float> WhiteNoise(size_t n, unsigned seed, float amplitude = 0.5f)
{
    return Noise(n, seed, amplitude);
}

} // namespace lwtest
