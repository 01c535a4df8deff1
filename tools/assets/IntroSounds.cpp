#include "tools/assets/IntroSounds.h"

#include "tools/assets/MonoWav.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>

namespace lw::assets {

namespace {

constexpr double kRate = 44100.0;
constexpr double kPeak = 0.7 * 32767.0;

std::vector<int16_t> Normalised(const std::vector<double>& x)
{
    double peak = 1e-12;
    for (double v : x)
        peak = std::max(peak, std::fabs(v));
    std::vector<int16_t> out(x.size());
    for (size_t i = 0; i < x.size(); ++i)
        out[i] = static_cast<int16_t>(std::lround(x[i] / peak * kPeak));
    return out;
}

// Rises over attack seconds, holds, falls over release seconds.
double Envelope(double t, double length, double attack, double release)
{
    return std::clamp(std::min(t / attack, (length - t) / release), 0.0, 1.0);
}

} // namespace

std::vector<uint8_t> MakeIntroWav()
{
    // Band-limited saws (harmonics below 8 kHz) of C, E and G, through a
    // one-pole low-pass whose corner opens from 200 Hz to 6 kHz.
    const double length = 2.2;
    const size_t n = static_cast<size_t>(length * kRate);
    const double notes[] = {130.8, 164.8, 196.0, 261.6};
    std::vector<double> x(n);
    double state = 0;
    for (size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / kRate;
        double s = 0;
        for (double f : notes)
            for (int k = 1; k * f < 8000; ++k)
                s += std::sin(2 * std::numbers::pi * k * f * t) / k;
        const double corner = 200.0 * std::pow(30.0, std::min(1.0, t / 1.2));
        const double a = 1.0 - std::exp(-2 * std::numbers::pi * corner / kRate);
        state += a * (s - state);
        x[i] = state * Envelope(t, length, 0.4, 0.6);
    }
    return MonoWav16(Normalised(x), static_cast<uint32_t>(kRate));
}

std::vector<uint8_t> MakeHydroWav()
{
    // Seeded noise through a resonant band-pass (a state-variable filter)
    // sweeping from 300 Hz to 5 kHz: the same bytes every build.
    const double length = 1.5;
    const size_t n = static_cast<size_t>(length * kRate);
    std::vector<double> x(n);
    uint32_t seed = 0x4C57u;
    double low = 0, band = 0;
    for (size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / kRate;
        seed = seed * 1664525u + 1013904223u;
        const double noise = static_cast<double>(seed >> 8) / 8388608.0 - 1.0;
        const double f = 300.0 * std::pow(5000.0 / 300.0, t / length);
        const double g = 2 * std::sin(std::numbers::pi * f / kRate);
        const double q = 0.3;
        low += g * band;
        const double high = noise - low - q * band;
        band += g * high;
        x[i] = band * Envelope(t, length, 0.3, 0.7);
    }
    return MonoWav16(Normalised(x), static_cast<uint32_t>(kRate));
}

} // namespace lw::assets
