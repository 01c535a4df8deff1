#pragma once
// Inputs and clocks shared by the benchmarks.

#include <cmath>
#include <cstddef>
#include <ctime>
#include <numbers>
#include <random>
#include <vector>

namespace lwbench {

// CPU time of the calling thread, for peers timed outside Google Benchmark.
inline double ThreadCpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + 1e-9 * static_cast<double>(ts.tv_nsec);
}

// Uniform white noise in +-amplitude.
inline std::vector<float> Noise(size_t n, unsigned seed, float amplitude)
{
    std::mt19937 gen(seed);
    std::uniform_real_distribution<float> d(-amplitude, amplitude);
    std::vector<float> x(n);
    for (auto& v : x)
        v = d(gen);
    return x;
}

// A sung-like tone: 20 harmonics falling 6 dB per octave with a slow 5.5 Hz
// vibrato of 0.3 semitones, so trackers and segmenters keep working.
inline std::vector<float> SungTone(double f0, size_t n, double fs = 44100.0)
{
    std::vector<float> v(n);
    double phase = 0;
    for (size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / fs;
        const double f = f0 * std::exp2(0.3 / 12 * std::sin(2 * std::numbers::pi * 5.5 * t));
        phase += 2 * std::numbers::pi * f / fs;
        double s = 0;
        for (int k = 1; k <= 20; ++k)
            s += std::sin(k * phase) / k;
        v[i] = static_cast<float>(0.3 * s);
    }
    return v;
}

} // namespace lwbench
