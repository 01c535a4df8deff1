#pragma once
// Spectrum measurements for synthesizer tests: a power spectrum under a
// four-term Blackman-Harris window (side lobes below -92 dB, so components
// 60 dB and more apart can be told apart), band powers, and how much of a
// signal's power lies on the harmonic series of a fundamental.

#include <cmath>
#include <complex>
#include <cstddef>
#include <numbers>
#include <utility>
#include <vector>

namespace lwtest {

// Power of bins 0 ... n/2 of the first n samples (n a power of two); bin k
// lies at k fs / n.
inline std::vector<double> PowerSpectrum(const float* x, size_t n)
{
    std::vector<std::complex<double>> a(n);
    const double pi = std::numbers::pi;
    for (size_t i = 0; i < n; ++i) {
        const double t = 2 * pi * static_cast<double>(i) / static_cast<double>(n);
        const double w = 0.35875 - 0.48829 * std::cos(t) + 0.14128 * std::cos(2 * t) - 0.01168 * std::cos(3 * t);
        a[i] = w * static_cast<double>(x[i]);
    }
    for (size_t i = 1, j = 0; i < n; ++i) {
        size_t bit = n >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j)
            std::swap(a[i], a[j]);
    }
    for (size_t len = 2; len <= n; len <<= 1) {
        const std::complex<double> wl = std::polar(1.0, -2 * pi / static_cast<double>(len));
        for (size_t i = 0; i < n; i += len) {
            std::complex<double> w = 1;
            for (size_t k = 0; k < len / 2; ++k) {
                const auto u = a[i + k];
                const auto v = a[i + k + len / 2] * w;
                a[i + k] = u + v;
                a[i + k + len / 2] = u - v;
                w *= wl;
            }
        }
    }
    std::vector<double> p(n / 2 + 1);
    for (size_t k = 0; k <= n / 2; ++k)
        p[k] = std::norm(a[k]);
    return p;
}

// Power summed over the bins from f1 to f2 Hz.
inline double BandPower(const std::vector<double>& p, double fs, double f1, double f2)
{
    const double n = 2.0 * static_cast<double>(p.size() - 1);
    double s = 0;
    for (size_t k = 0; k < p.size(); ++k) {
        const double f = static_cast<double>(k) * fs / n;
        if (f >= f1 && f <= f2)
            s += p[k];
    }
    return s;
}

// Share of the power above fLow that lies within width Hz of a multiple of f0.
inline double HarmonicFraction(const std::vector<double>& p, double fs, double f0, double width, double fLow = 20)
{
    const double n = 2.0 * static_cast<double>(p.size() - 1);
    double on = 0, all = 0;
    for (size_t k = 0; k < p.size(); ++k) {
        const double f = static_cast<double>(k) * fs / n;
        if (f < fLow)
            continue;
        all += p[k];
        const double h = std::round(f / f0);
        if (h >= 1 && std::fabs(f - h * f0) <= width)
            on += p[k];
    }
    return all > 0 ? on / all : 0;
}

} // namespace lwtest
