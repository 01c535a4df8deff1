#include "tools/assets/NoiseLoop.h"

#include "tools/assets/MonoWav.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace lw::assets {

namespace {

// Share of the period in which the glottis is open and breath flows; the
// rest of the cycle keeps a little breath so the sound never gates.
constexpr double kOpenPhase = 0.6;
constexpr double kClosedLevel = 0.12;
// Level of the harmonic core against the breath (RMS ratio): enough to
// steady the pitch, little enough to keep it breathy.
constexpr double kHarmonicMix = 0.25;
constexpr double kHarmonicTop = 8000.0;
constexpr double kPeak = 0.9 * 32767.0;

// A small fixed generator: the loop must come out the same on every build.
class Noise {
public:
    double Gaussian()
    {
        // Box-Muller from two uniforms in (0, 1].
        const double u1 = (static_cast<double>(Next() >> 11) + 1.0) / 9007199254740992.0;
        const double u2 = static_cast<double>(Next() >> 11) / 9007199254740992.0;
        return std::sqrt(-2.0 * std::log(u1)) * std::cos(2.0 * std::numbers::pi * u2);
    }

private:
    uint64_t Next()
    {
        // splitmix64
        uint64_t z = (m_state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    uint64_t m_state = 0x4C61726B77656C6Cull;
};

// Pink-ish colouring (equal power per octave, like the vocoder's bands see
// it) followed by a 60 Hz high-pass against rumble. Run over the loop twice,
// keeping only the second pass, so the filters' memory at the start is what
// the end of the loop left: the filtered loop is circular.
std::vector<double> ColourCircular(const std::vector<double>& white)
{
    const size_t n = white.size();
    // High-pass: second-order Butterworth at 60 Hz.
    const double w0 = std::tan(std::numbers::pi * 60.0 / kNoiseLoopRate);
    const double k = 1.0 / (1.0 + std::numbers::sqrt2 * w0 + w0 * w0);
    const double b0 = k, b1 = -2.0 * k, b2 = k;
    const double a1 = 2.0 * (w0 * w0 - 1.0) * k, a2 = (1.0 - std::numbers::sqrt2 * w0 + w0 * w0) * k;

    double p0 = 0, p1 = 0, p2 = 0;
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    std::vector<double> out(n);
    for (int pass = 0; pass < 2; ++pass) {
        for (size_t i = 0; i < n; ++i) {
            const double w = white[i];
            p0 = 0.99765 * p0 + w * 0.0990460;
            p1 = 0.96300 * p1 + w * 0.2965164;
            p2 = 0.57000 * p2 + w * 1.0526913;
            const double pink = p0 + p1 + p2 + w * 0.1848;
            const double y = b0 * pink + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
            x2 = x1;
            x1 = pink;
            y2 = y1;
            y1 = y;
            out[i] = y;
        }
    }
    return out;
}

// Opening and closing of the glottis over one period (phase 0 ... 1).
double Envelope(double phase)
{
    if (phase >= kOpenPhase)
        return kClosedLevel;
    const double open = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * phase / kOpenPhase);
    return kClosedLevel + (1.0 - kClosedLevel) * open;
}

} // namespace

LoopLength NoiseLoopLength()
{
    const double period = kNoiseLoopRate / kNoiseLoopPitch;
    LoopLength best{0, 0};
    double bestError = 1e9;
    // 1.2 ... 1.8 s.
    for (int periods = static_cast<int>(1.2 * kNoiseLoopPitch); periods <= static_cast<int>(1.8 * kNoiseLoopPitch); ++periods) {
        const auto samples = static_cast<int>(std::lround(periods * period));
        const double error = std::fabs(periods * kNoiseLoopRate / samples - kNoiseLoopPitch);
        if (error < bestError) {
            bestError = error;
            best = {samples, periods};
        }
    }
    return best;
}

std::vector<int16_t> MakeNoiseLoop()
{
    const LoopLength len = NoiseLoopLength();
    const auto n = static_cast<size_t>(len.samples);
    // Cycles of the loop's pitch per sample: exactly `periods` cycles per loop.
    const double cycles = static_cast<double>(len.periods) / static_cast<double>(len.samples);

    Noise noise;
    std::vector<double> white(n);
    for (double& w : white)
        w = noise.Gaussian();
    const std::vector<double> breath = ColourCircular(white);

    std::vector<double> x(n, 0.0);
    double breathPower = 0;
    for (size_t i = 0; i < n; ++i) {
        // The phase is computed from the sample index, not accumulated, so
        // the envelope closes exactly at the loop point.
        const double phase = std::fmod(static_cast<double>(i) * cycles, 1.0);
        x[i] = Envelope(phase) * breath[i];
        breathPower += x[i] * x[i];
    }

    // The harmonic core: a soft sawtooth-like series (1/h), every harmonic a
    // whole number of cycles in the loop.
    std::vector<double> core(n, 0.0);
    double corePower = 0;
    const double f0 = cycles * kNoiseLoopRate;
    for (int h = 1; h * f0 < kHarmonicTop; ++h) {
        const long step = (static_cast<long>(h) * len.periods) % len.samples;
        long idx = 0;
        for (size_t i = 0; i < n; ++i) {
            core[i] += std::sin(2.0 * std::numbers::pi * static_cast<double>(idx) / len.samples) / h;
            idx += step;
            if (idx >= len.samples)
                idx -= len.samples;
        }
    }
    for (const double c : core)
        corePower += c * c;
    const double coreGain = kHarmonicMix * std::sqrt(breathPower / corePower);

    double mean = 0;
    for (size_t i = 0; i < n; ++i) {
        x[i] += coreGain * core[i];
        mean += x[i];
    }
    mean /= static_cast<double>(n);
    double peak = 0;
    for (double& v : x) {
        v -= mean;
        peak = std::max(peak, std::fabs(v));
    }
    std::vector<int16_t> out(n);
    const double gain = kPeak / peak;
    for (size_t i = 0; i < n; ++i)
        out[i] = static_cast<int16_t>(std::lround(x[i] * gain));
    return out;
}

std::vector<uint8_t> MakeNoiseLoopWav()
{
    return MonoWav16(MakeNoiseLoop(), static_cast<uint32_t>(kNoiseLoopRate));
}

} // namespace lw::assets
